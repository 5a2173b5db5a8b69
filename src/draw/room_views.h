// Views, cameras and GUI space: the per-frame view update (the legacy following of an instance), the port
// scale factors, the projection of a room rectangle with a cache of two-dimensional camera states, the
// sizing of the screen to the room, the copy of the application surface into the window (letterboxed when
// the aspect ratio is kept) and the GUI transform with its inverse for mapping window positions.
// Main thread only.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"

struct RoomView;

// The legacy follow rule for one axis: view position v, view size w, border b, followed position p (floored),
// room size, speed s (negative: unlimited).
float View_FollowAxis(float v, float w, int32_t border, float p, int32_t roomSize, int32_t speed);

// Views on: the legacy follow (or the cameras' update in new-version mode) and the port scale factors from
// the visible views' port extent. Views off: the factors stay as they are.
void DrawRoom_UpdateViews();
// The port scale factors for a set of views: application surface size over the visible ports' extent.
void View_PortScale(const RoomView* views, int32_t count, int32_t surfaceW, int32_t surfaceH, float* sx,
                    float* sy);

// A two-dimensional camera state.
struct CameraState {
    float x = 0, y = 0, w = 0, h = 0, angle = 0;
    SMatrix view, projection;
};
struct CameraCacheEntry {
    CameraState state;
    int64_t frame = -1;  // -1 empty
};
constexpr int kCameraCacheSize = 16;
extern CameraCacheEntry g_CameraCache[kCameraCacheSize];
extern int64_t g_DrawFrameNumber;  // advanced once per DrawRoom
const CameraCacheEntry* CameraCache_Find(float x, float y, float w, float h, float angle);
void CameraCache_Store(const CameraState& state);
void CameraCache_Clear();
// Show the room rectangle (x, y, w, h) turned by angle degrees: the cached state when one matches.
void View_SetProjection(float x, float y, float w, float h, float angle);

// The screen size a room asks for: views on, the visible ports' extent (at least 8); off, the room size;
// clamped to the back buffer.
void Room_ScreenSize(const RoomView* views, bool viewsEnabled, int32_t roomW, int32_t roomH, int32_t maxW,
                     int32_t maxH, int32_t* w, int32_t* h);
void Room_UpdateScreenSize();

// Where a surface of sw x sh lands in (x, y, w, h): letterboxed or pillarboxed when keepAspect is set.
void View_AppSurfaceRect(int32_t sw, int32_t sh, float x, float y, float w, float h, bool keepAspect, float out[4]);
void DrawRoom_DrawAppSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect, bool reset);

struct GUISettings {
    int32_t width = -1, height = -1;
    bool maximise = false;
    float xscale = 1, yscale = 1;
    float xoffset = 2147483648.0f, yoffset = 2147483648.0f;  // 2147483648: not given
    bool inGuiPass = false;
};
extern GUISettings g_GUISettings;
extern SMatrix g_GUIInverse;

struct GUITransform {
    SMatrix matrix, inverse;
    float sx = 1, sy = 1, ox = 0, oy = 0;
};
// windowW/H the window, appRect the application surface's rectangle in the window (left, top, right,
// bottom), appW/H its size (negative: no surface, the window size is used).
GUITransform GUI_ComputeTransform(const GUISettings& s, int32_t windowW, int32_t windowH, const float appRect[4],
                                  int32_t appW, int32_t appH);
void GUI_ApplyTransform();
void DrawRoom_SetGUIView();
// A window position in GUI coordinates through the GUI inverse.
void GUI_WindowToGUI(float wx, float wy, float* gx, float* gy);
