// Cameras: following a target (borders, speed, the room's edges), matrices and the view area they show,
// the manager's ids and slots, and the camera stream's round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/stream.h"
#include "gfx/cameras.h"
#include "gfx/frame.h"

namespace {
float g_TargetX = 0, g_TargetY = 0;
int32_t g_RoomW = 2000, g_RoomH = 2000;

// The camera list is global, so it is cleared on both sides of a test: each one starts with no
// cameras, which is what lets the tests expect ids counted from 0. The room size is set back too,
// since a following case leaves it at 500.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        GR_Camera_Clear();
        g_RoomW = g_RoomH = 2000;
    }
    void TearDown() override {
        GR_Camera_Clear();
    }
    // Speed and border apply to both axes alike, at y 0 with a height of 480; 100001 is the target
    // id that the stream test reads back.
    static CCamera* View(float x, float w, float border, float speed) {
        return GR_Camera_CreateFromRoomView(CameraViewDesc{x, 0, w, 480, speed, speed, border, border, 100001});
    }
};

TEST_F(CameraTest, FollowingTheTarget) {
    struct Case {
        const char* what;
        float viewX, viewW, border, speed, targetX;
        int32_t roomW;
        std::vector<float> xs;  // view x after each update
    };
    // With view width 640 and border 32 the target may stand up to 608 into the view, so a target
    // at 1000 pulls x to 1000 - 608 = 392. A border of 300 on both sides exceeds a width of 400,
    // hence the centred 1000 - 200 = 800. In the 500-wide room the view's right edge ends on the
    // room's, 500 - 640 = -140, and is not held at 0.
    const Case cases[] = {
        {"border covers the view: centred", 0, 400, 300, -1, 1000, 2000, {800}},
        {"speed 4 moves 4 per update towards 392", 0, 640, 32, 4, 1000, 2000, {4, 8, 12}},
        {"unlimited speed jumps at once", 0, 640, 32, -1, 1000, 2000, {392}},
        {"target inside the borders: no move", 100, 640, 32, -1, 400, 2000, {100}},
        {"a room narrower than the view: negative x", 0, 640, 32, -1, 100, 500, {-140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_RoomW = c.roomW;
        g_TargetX = c.targetX;
        // 240 is the middle of the 480-high view, so only x has a reason to move.
        g_TargetY = 240;
        CCamera* cam = View(c.viewX, c.viewW, c.border, c.speed);
        for (float want : c.xs) {
            cam->Follow(g_TargetX, g_TargetY, g_RoomW, g_RoomH);
            EXPECT_FLOAT_EQ(cam->viewX, want);
        }
        GR_Camera_Destroy(cam->id);
    }
}

TEST_F(CameraTest, SizeChangeRebuildsOnApplyAndTheViewAreaMatches) {
    CCamera* c = View(100, 320, 0, -1);
    // The fields are written directly, so dirty is set by hand to make Apply rebuild the matrices
    // from them.
    c->viewX = 50;
    c->viewY = 60;
    c->viewW = 200;
    c->viewH = 100;
    c->dirty = 1;
    c->Apply(g_RoomW, g_RoomH);
    EXPECT_EQ(c->dirty, 0);
    // The visible rectangle derived from the matrices is the set one.
    EXPECT_EQ(GR_D3D_VisibleRect()[0], 49);
    // Left and top come out one below the set 50 and 60, while right and bottom are exactly 50 +
    // 200 and 60 + 100.
    EXPECT_EQ(GR_D3D_VisibleRect()[1], 59);
    EXPECT_EQ(GR_D3D_VisibleRect()[2], 250);
    EXPECT_EQ(GR_D3D_VisibleRect()[3], 160);
    EXPECT_EQ(c->is2D, 1);
    EXPECT_FALSE(c->IsPerspective());
}

TEST_F(CameraTest, ManagerIdsSlotsAndActive) {
    CCamera* a = GR_Camera_Create();
    CCamera* b = GR_Camera_Create();
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(b->id, 1);
    EXPECT_EQ(GR_Camera_Find(1), b);
    EXPECT_EQ(GR_Camera_Find(-1), nullptr);
    // Camera 0 is made both default and active, so destroying it has to empty both slots as well
    // as the list.
    GR_Camera_SetDefault(0);
    EXPECT_EQ(GR_Camera_SetActive(0), a);
    GR_Camera_Destroy(0);
    EXPECT_EQ(GR_Camera_GetActive(), nullptr);
    EXPECT_EQ(GR_Camera_Find(0), nullptr);  // nor through the default slot
    CCamera* c = GR_Camera_Clone(1);
    ASSERT_NE(c, nullptr);
    // The clone takes the next id; the 0 freed just before is not handed out again.
    EXPECT_EQ(c->id, 2);
    EXPECT_EQ(GR_Camera_Clone(42), nullptr);
}

TEST_F(CameraTest, StreamRoundTripAndIdsAfterLoad) {
    CCamera* a = View(10, 300, 20, 3);
    a->angle = 30;
    a->beginScript = 4;
    a->endScript = 5;
    a->updateScript = 6;
    a->Rebuild();
    GR_Camera_Create();
    CCamera* far = GR_Camera_Create();
    far->id = 40;  // as a saved game from a longer run might hold
    CStream stream;
    CameraStreamBuffer out(stream);
    GR_Camera_WriteAll(out);
    // Copied by value before the clear, so the comparisons below do not read through a.
    const CCamera saved = *a;

    GR_Camera_Clear();
    // This extra camera must be replaced by the load: the count below is the 3 written ones, not
    // 4.
    GR_Camera_Create();
    stream.SetPosition(0);
    CameraStreamBuffer in(stream);
    ASSERT_TRUE(GR_Camera_ReadAll(in));
    EXPECT_EQ(GR_Camera_Count(), 3);
    CCamera* back = GR_Camera_Find(saved.id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(&back->view, &saved.view, sizeof(SMatrix)), 0);
    EXPECT_EQ(std::memcmp(&back->invViewProj, &saved.invViewProj, sizeof(SMatrix)), 0);
    EXPECT_EQ(back->viewW, 300);
    EXPECT_EQ(back->speedX, 3);
    EXPECT_EQ(back->borderY, 20);
    EXPECT_EQ(back->angle, 30);
    EXPECT_EQ(back->target, 100001);
    EXPECT_EQ(back->beginScript, 4);
    EXPECT_EQ(back->endScript, 5);
    EXPECT_EQ(back->updateScript, 6);
    EXPECT_EQ(back->is2D, saved.is2D);
    ASSERT_NE(GR_Camera_Find(40), nullptr);
    // A camera made after the load never takes a loaded id.
    EXPECT_EQ(GR_Camera_Create()->id, 41);
    // A stream cut short stops the load without inventing cameras.
    CStream cut;
    // Only the first 40 bytes are kept. The count of 0 also shows that the cameras already present
    // are dropped even when the load brings in nothing.
    cut.Write(stream.GetMemory(), 40);
    cut.SetPosition(0);
    CameraStreamBuffer damaged(cut);
    GR_Camera_ReadAll(damaged);
    EXPECT_EQ(GR_Camera_Count(), 0);
}

}  // namespace
