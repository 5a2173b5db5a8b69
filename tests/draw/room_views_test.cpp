// Views, cameras and GUI space: the legacy follow rule, the port scale and screen size, the camera cache,
// letterbox and pillarbox rectangles, and the GUI transform with its inverse.
#include <cmath>

#include "draw/room_draw.h"
#include "draw/room_views.h"
#include "draw_road_test_util.h"
#include "world/room.h"

using drawtest::NullDeviceTest;

namespace {
TEST(RoomViews, LegacyFollowTable) {
    // v, w, border, p, room, speed -> new position
    const struct {
        float v, w;
        int32_t border;
        float p;
        int32_t room, speed;
        float expected;
    } cases[] = {
        {0, 100, 50, 300, 1000, -1, 250},   // border at least half the view: centred
        {0, 100, 60, 300, 1000, -1, 250},
        {0, 800, 32, 100, 640, -1, -160},   // wider than the room: negative
        {0, 100, 10, 500, 1000, 0, 0},      // speed 0 freezes
        {0, 100, 10, 500, 1000, -1, 410},   // -1 jumps
        {0, 100, 10, 500, 1000, 5, 5},      // limited to 5 a step
        {400, 100, 10, 300, 1000, 5, 395},  // and to the left
        {200, 100, 10, 250, 1000, -1, 200}, // inside the borders: stays
        {0, 100, 10, 5, 1000, -1, 0},       // clamped at the room's left edge
        {900, 100, 10, 995, 1000, -1, 900}, // and its right edge
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(View_FollowAxis(c.v, c.w, c.border, c.p, c.room, c.speed), c.expected)
            << c.v << " " << c.w << " " << c.border << " " << c.p << " " << c.speed;
}

TEST(RoomViews, PortScaleAndScreenSize) {
    RoomView views[8];
    views[1].visible = 1;
    views[1].xport = 0, views[1].yport = 0, views[1].wport = 320, views[1].hport = 240;
    views[4].visible = 1;
    views[4].xport = 320, views[4].yport = 0, views[4].wport = 320, views[4].hport = 480;
    float sx, sy;
    View_PortScale(views, 8, 1280, 960, &sx, &sy);
    EXPECT_FLOAT_EQ(sx, 2.0f);
    EXPECT_FLOAT_EQ(sy, 2.0f);
    int32_t w, h;
    Room_ScreenSize(views, true, 100, 100, 2000, 2000, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    Room_ScreenSize(views, true, 100, 100, 600, 400, &w, &h);  // clamped to the back buffer
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 400);
    Room_ScreenSize(views, false, 100, 90, 2000, 2000, &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 90);
    RoomView none[8];
    Room_ScreenSize(none, true, 100, 90, 2000, 2000, &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
}

TEST(RoomViews, CameraCacheHitsAndReplacesTheLeastRecentlyUsed) {
    DrawRoom_ResetViewState();
    CameraState s;
    s.w = 320, s.h = 240;
    for (int i = 0; i < 16; ++i) {
        DrawRoom_NextFrame();  // frame i + 1
        s.x = float(i);
        CameraCache_Store(s);
    }
    while (DrawRoom_FrameNumber() < 20) DrawRoom_NextFrame();
    ASSERT_NE(CameraCache_Find(0, 0, 320, 240, 0), nullptr);  // entry 0 is used again
    EXPECT_EQ(CameraCache_Find(0, 0, 320, 240, 1), nullptr);
    EXPECT_EQ(CameraCache_Find(0, 0.5f, 320, 240, 0), nullptr);
    DrawRoom_NextFrame();
    s.x = 100;
    CameraCache_Store(s);  // the 17th replaces x = 1, now the least recently used
    EXPECT_EQ(CameraCache_Find(1, 0, 320, 240, 0), nullptr);
    EXPECT_NE(CameraCache_Find(0, 0, 320, 240, 0), nullptr);
    EXPECT_NE(CameraCache_Find(2, 0, 320, 240, 0), nullptr);
    EXPECT_NE(CameraCache_Find(100, 0, 320, 240, 0), nullptr);
    DrawRoom_ResetViewState();
}

class RoomViewsDevice : public NullDeviceTest {};

TEST_F(RoomViewsDevice, RepeatedProjectionComesFromTheCache) {
    CameraCache_Clear();
    View_SetProjection(10, 20, 64, 48, 0);
    SMatrix first;
    GR_D3D_GetMatrix(MATRIX_VIEW, &first);
    EXPECT_EQ(CameraCache_Count(), 1);
    View_SetProjection(0, 0, 64, 48, 0);
    View_SetProjection(10, 20, 64, 48, 0);
    EXPECT_EQ(CameraCache_Count(), 2);
    SMatrix again;
    GR_D3D_GetMatrix(MATRIX_VIEW, &again);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(again.m[r][c], first.m[r][c]);
    EXPECT_EQ(GR_D3D_VisibleRect()[0], 9);
    EXPECT_EQ(GR_D3D_VisibleRect()[3], 68);
    CameraCache_Clear();
}

TEST(RoomViews, LetterboxAndPillarbox) {
    float r[4];
    View_AppSurfaceRect(640, 480, 0, 0, 1280, 720, true, r);  // 4:3 into 16:9: bars left and right
    EXPECT_FLOAT_EQ(r[0], 160);
    EXPECT_FLOAT_EQ(r[1], 0);
    EXPECT_FLOAT_EQ(r[2], 960);
    EXPECT_FLOAT_EQ(r[3], 720);
    View_AppSurfaceRect(1280, 720, 0, 0, 640, 480, true, r);  // 16:9 into 4:3: bars above and below
    EXPECT_FLOAT_EQ(r[0], 0);
    EXPECT_FLOAT_EQ(r[1], 60);
    EXPECT_FLOAT_EQ(r[2], 640);
    EXPECT_FLOAT_EQ(r[3], 360);
    View_AppSurfaceRect(1280, 720, 0, 0, 640, 480, false, r);  // stretched
    EXPECT_FLOAT_EQ(r[2], 640);
    EXPECT_FLOAT_EQ(r[3], 480);
}

// Window pixel of a GUI point: through the GUI matrix into the centred view space, then to pixels.
void ToWindow(const GUITransform& t, int32_t W, int32_t H, float gx, float gy, float* wx, float* wy) {
    *wx = gx * t.matrix.m[0][0] + t.matrix.m[3][0] + float(W) / 2;
    *wy = gy * t.matrix.m[1][1] + t.matrix.m[3][1] + float(H) / 2;
}
void Inverse(const GUITransform& t, float wx, float wy, float* gx, float* gy) {
    *gx = wx * t.inverse.m[0][0] + t.inverse.m[3][0];
    *gy = wy * t.inverse.m[1][1] + t.inverse.m[3][1];
}

TEST(RoomViews, GuiTransformAndItsInverse) {
    const float letterboxed[4] = {0, 60, 640, 420};  // a 16:9 surface in a 640 x 480 window
    GUISettings s;
    const GUITransform t = GUI_ComputeTransform(s, 640, 480, letterboxed, 1280, 720);
    EXPECT_FLOAT_EQ(t.sx, 0.5f);
    EXPECT_FLOAT_EQ(t.sy, 0.5f);
    SMatrix product;
    Matrix_Multiply(&product, &t.matrix, &t.inverse);
    for (const auto& g : {std::pair{0.0f, 0.0f}, {1280.0f, 720.0f}, {300.0f, 17.0f}}) {
        float wx, wy, gx, gy;
        ToWindow(t, 640, 480, g.first, g.second, &wx, &wy);
        Inverse(t, wx, wy, &gx, &gy);
        EXPECT_NEAR(gx, g.first, 1e-3);
        EXPECT_NEAR(gy, g.second, 1e-3);
    }
    EXPECT_FLOAT_EQ(product.m[2][2], 1.0f);  // z' = z + 1 and back
    EXPECT_FLOAT_EQ(product.m[3][2], 0.0f);

    // Maximise with scale 1 and no offsets: GUI coordinates are window pixels.
    s.maximise = true;
    const GUITransform m = GUI_ComputeTransform(s, 640, 480, letterboxed, 1280, 720);
    float gx, gy;
    Inverse(m, 100, 50, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 100);
    EXPECT_FLOAT_EQ(gy, 50);

    // A GUI of no size or an empty surface rectangle maps without dividing by zero.
    GUISettings zero;
    zero.width = 0, zero.height = 0;
    const float empty[4] = {5, 5, 5, 5};
    for (const GUITransform& z : {GUI_ComputeTransform(zero, 640, 480, letterboxed, 1280, 720),
                                  GUI_ComputeTransform(GUISettings{}, 640, 480, empty, 1280, 720)}) {
        Inverse(z, 100, 50, &gx, &gy);
        EXPECT_TRUE(std::isfinite(gx) && std::isfinite(gy));
    }
}
}  // namespace
