// The window-view table: the letterbox rectangle, window-to-room and room-to-window through legacy views
// and cameras, the top view winning, and the unusable cases that leave outputs alone.
#include <gtest/gtest.h>

#include "gfx/cameras.h"
#include "gfx/device.h"
#include "gfx/surfaces.h"
#include "gfx/view_mapping.h"

namespace {
bool g_Room = true;
// The running room of 320 x 240, or null while g_Room is off.
const ViewRoomSize* Room() {
    static const ViewRoomSize size{320, 240};
    return g_Room ? &size : nullptr;
}

class ViewMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        GR_View_InitTable();
        GR_Display_ResetState();
        GR_AppSurface_Reset();
        GR_Camera_Clear();
        g_Room = true;
        Window(640, 480, 640, 480);
    }
    void TearDown() override {
        GR_AppSurface_Reset();
        GR_Camera_Clear();
    }
    // A window of cw x ch showing an application surface of aw x ah.
    static void Window(int cw, int ch, int aw, int ah) {
        GR_Display_SetClientSize(cw, ch);
        GR_Display_SetTargetSize(cw, ch);
        GR_Surface_SetAppSurface(0);
        GR_AppSurface_SetSize(aw, ah);
    }
};

TEST_F(ViewMappingTest, LetterboxedWindowWithoutViewsMapsToTheRoom) {
    Window(800, 480, 640, 480);  // bars of 80 at the left and right
    int32_t l, t, r, b;
    GR_D3D_GetAppSurfaceRect(&l, &t, &r, &b);
    EXPECT_EQ(l, 80);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 720);
    EXPECT_EQ(b, 480);
    int32_t x = -1, y = -1;
    GR_Window_MouseToRoom(400, 240, Room(), &x, &y);  // the centre: room (160, 120)
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 120);
    GR_Window_MouseToRoom(80, 0, Room(), &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(ViewMappingTest, OverlappingViewsTheHigherNumberWins) {
    GR_View_SetSlot(0, 0, 0, 640, 480, 0, 0, 320, 240, 0, -1, -1);
    GR_View_SetSlot(1, 0, 0, 320, 240, 1000, 1000, 320, 240, 0, -1, -1);
    EXPECT_EQ(GR_View_FindAtPoint(100, 100, Room()), 1);
    int32_t x, y;
    GR_Window_MouseToRoom(100, 100, Room(), &x, &y);
    EXPECT_EQ(x, 1100);
    EXPECT_EQ(y, 1100);
    // Outside view 1 only view 0 takes it.
    EXPECT_EQ(GR_View_FindAtPoint(500, 400, Room()), 0);
    GR_Window_MouseToRoom(500, 400, Room(), &x, &y);
    EXPECT_EQ(x, 250);
    EXPECT_EQ(y, 200);
    // A view drawing into its own surface does not count.
    GR_View_SetSlot(1, 0, 0, 320, 240, 1000, 1000, 320, 240, 0, 5, -1);
    EXPECT_EQ(GR_View_FindAtPoint(100, 100, Room()), 0);
    g_Room = false;
    EXPECT_EQ(GR_View_FindAtPoint(100, 100, Room()), -1);
}

TEST_F(ViewMappingTest, APointOutsideEveryViewMapsThroughTheLowestOne) {
    GR_View_SetSlot(2, 0, 0, 320, 240, 100, 100, 320, 240, 0, -1, -1);
    GR_View_SetSlot(5, 320, 0, 320, 240, 900, 900, 320, 240, 0, -1, -1);
    int32_t x = 0, y = 0;
    GR_Window_MouseToRoom(100, 400, Room(), &x, &y);
    EXPECT_EQ(GR_View_FindAtPoint(100, 400, Room()), -1);
    EXPECT_EQ(x, 200);  // through slot 2: 100 + 100, 100 + 400
    EXPECT_EQ(y, 500);
}

TEST_F(ViewMappingTest, RotationThresholdsDifferByDirection) {
    struct Case {
        float angle;
        bool rotatesToRoom, rotatesToWindow;
    };
    for (const Case c : {Case{0.00005f, false, false}, Case{0.005f, true, false}, Case{90.0f, true, true}}) {
        SCOPED_TRACE(c.angle);
        GR_View_SetSlot(0, 0, 0, 640, 480, 0, 0, 64000, 48000, c.angle, -1, -1);
        int32_t x = 0, y = 0;
        GR_View_WindowToRoom(0, 0, 0, &x, &y);
        EXPECT_EQ(x != 0 || y != 0, c.rotatesToRoom) << x << "," << y;
        GR_View_RoomToWindow(0, 0, 0, &x, &y);
        EXPECT_EQ(x != 0 || y != 0, c.rotatesToWindow) << x << "," << y;
    }
}

TEST_F(ViewMappingTest, UnusableMappingsLeaveOutputsAlone) {
    GR_View_SetSlot(0, 0, 0, 640, 480, 0, 0, 320, 240, 0, -1, -1);
    int32_t x = 7, y = 9;
    GR_View_WindowToRoom(40, 10, 10, &x, &y);  // no such slot
    GR_View_WindowToRoom(3, 10, 10, &x, &y);   // inactive
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    // A zero-size client area and a zero scale have no mapping.
    Window(0, 0, 640, 480);
    GR_View_WindowToRoom(0, 10, 10, &x, &y);
    EXPECT_EQ(x, 7);
    Window(640, 480, 640, 480);
    GR_View_SetPortScale(0, GR_ViewMapping().scaleY);
    GR_View_WindowToRoom(0, 10, 10, &x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    // Room to window of an unusable slot is the rounded input (halves to even).
    GR_View_RoomToWindow(5, 2.5f, 3.5f, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 4);
}

TEST_F(ViewMappingTest, CameraViewsMapThroughTheirMatrices) {
    GR_View_SetCameras(true);
    CCamera* c = GR_Camera_CreateFromRoomView(CameraViewDesc{100, 50, 320, 240, -1, -1, 0, 0, -1});
    GR_View_SetSlot(0, 0, 0, 640, 480, 100, 50, 320, 240, 0, -1, c->id);
    int32_t x, y;
    // The view's corner maps to the port's; an inner point scales by 2 (points off the pixel grid, so
    // float rounding cannot move the truncation).
    GR_View_RoomToWindow(0, 100, 50, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    GR_View_RoomToWindow(0, 341.3f, 231.3f, &x, &y);
    EXPECT_EQ(x, 482);
    EXPECT_EQ(y, 362);
    GR_View_WindowToRoom(0, 333, 245, &x, &y);
    EXPECT_EQ(x, 266);
    EXPECT_EQ(y, 172);
    // Window pixels on the room's grid land on their room pixel, whatever the float inverse's error.
    struct Case {
        int32_t wx, wy, rx, ry;
    } cases[] = {{0, 0, 100, 50}, {2, 2, 101, 51}, {4, 6, 102, 53}, {638, 478, 419, 289}, {200, 100, 200, 100}};
    for (const Case& k : cases) {
        GR_View_WindowToRoom(0, k.wx, k.wy, &x, &y);
        EXPECT_EQ(x, k.rx) << k.wx;
        EXPECT_EQ(y, k.ry) << k.wy;
    }
    // Without a camera of that id the outputs are the port position.
    GR_View_SetSlot(0, 0, 0, 640, 480, 100, 50, 320, 240, 0, -1, 99);
    GR_View_WindowToRoom(0, 333, 245, &x, &y);
    EXPECT_EQ(x, 333);
    EXPECT_EQ(y, 245);
}
}  // namespace
