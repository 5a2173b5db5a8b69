// Views, cameras and GUI space: the per-frame view update (the legacy following of an instance), the port
// scale factors, the projection of a room rectangle with a cache of two-dimensional camera states, the
// sizing of the screen to the room, the copy of the application surface into the window (letterboxed when
// the aspect ratio is kept) and the GUI transform with its inverse for mapping window positions.
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/matrix.h"
#include "gfx/view_mapping.h"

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

class CCamera;
// A camera's step: its update script when it has one (which replaces following), else one step towards
// the first live instance of its target (an instance id, or an object with its descendants) inside the
// running room (1 x 1 without one); a changed camera is rebuilt.
void Camera_Update(CCamera& camera);
// A camera shown in the running room (1 x 1 without one).
void Camera_Apply(CCamera& camera);
// A camera's begin or end script, run with the camera as the error context's object.
void Camera_RunBeginScript(const CCamera& camera);
void Camera_RunEndScript(const CCamera& camera);
// Room start: the hidden instance the camera scripts run as (self and other) is made, and the cameras of
// the running room's views are found first. Room end: the instance goes.
void Cameras_RoomStart();
void Cameras_RoomEnd();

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


// How many entries of the camera cache hold a state.
int CameraCache_Count();

// The room drawer's view state from frame to frame: the port scale of the views drawn and the frame count
// the camera cache ages by. The view being drawn is the run state's (view_current reads it).
void DrawRoom_PortScale(float* sx, float* sy);
void DrawRoom_SetPortScale(float sx, float sy);
int64_t DrawRoom_FrameNumber();
// Advanced once per DrawRoom.
void DrawRoom_NextFrame();
// Port scale, camera cache and frame count back to their start.
void DrawRoom_ResetViewState();
// GUI space (kept with the window-view table, gfx/view_mapping.h): the display_set_gui_size settings,
// whether the GUI pass is drawing, and the inverse of the GUI transform (window pixels to GUI positions).
inline const GUISettings& GUI_Settings() { return GR_View_Gui(); }
inline bool GUI_InPass() { return GR_View_Gui().inGuiPass; }
inline const SMatrix& GUI_InverseMatrix() { return GR_View_WindowToGui(); }
void GUI_SetInPass(bool on);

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
// The surface target stack (gfx/surfaces.h) with the room drawer's view rule: a newer game's view goes
// through the camera cache, and a reset that empties the stack during the GUI pass goes back to GUI space.
bool DrawRoom_SetSurfaceTarget(int slot, int32_t id);
bool DrawRoom_ResetSurfaceTarget();
// A window position in GUI coordinates through the GUI inverse.
void GUI_WindowToGUI(float wx, float wy, float* gx, float* gy);
