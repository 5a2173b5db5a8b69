// The window-view table: where each view of the current room was drawn (its room rectangle, its port on
// the application surface, its angle, target surface and camera). It turns window positions (the mouse)
// into room coordinates and room positions back into application-surface coordinates. The room drawer
// fills slots 0..7 every step; the window's client size is the display's, the room's size is the caller's.
// GUI space is kept here too: the settings of display_set_gui_size and display_set_gui_maximise, and the
// window-to-GUI matrix the room drawer computes from them, which the input services place positions by.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"

struct SWindowView {
    uint8_t active;
    float viewX, viewY, viewW, viewH;
    float portX, portY, portW, portH;
    float angle;
    int32_t surfaceId;
    int32_t cameraId;
};

constexpr int kWindowViewSlots = 32;

struct ViewMappingState {
    SWindowView slots[kWindowViewSlots];
    int32_t activeCount;
    bool appSurfaceEnabled;
    bool letterbox;
    float scaleX, scaleY;  // application surface size over the extent of the visible ports
    bool cameras;          // views map through their cameras (a newer game's do)
};
const ViewMappingState& GR_ViewMapping();
// How the application surface is shown this frame: whether it is in use and whether it keeps its aspect.
void GR_View_SetAppSurface(bool enabled, bool letterbox);
void GR_View_SetPortScale(float scaleX, float scaleY);

// GUI space as display_set_gui_size, display_set_gui_maximise and the GUI pass set it.
struct GUISettings {
    int32_t width = -1, height = -1;  // -1: not set
    bool maximise = false;
    float xscale = 1, yscale = 1;
    float xoffset = 2147483648.0f, yoffset = 2147483648.0f;  // 2147483648: not given
    bool inGuiPass = false;
};
const GUISettings& GR_View_Gui();
void GR_View_SetGui(const GUISettings& settings);
// The inverse of the GUI transform: window pixels to GUI positions (identity until the transform is set).
const SMatrix& GR_View_WindowToGui();
void GR_View_SetWindowToGui(const SMatrix& inverse);

// The table and GUI space back to their start.
void GR_View_InitTable();
// Whether the views map through their cameras: the start-up sets it once the game's header is read.
void GR_View_SetCameras(bool on);
void GR_View_SetSlot(int slot, float portX, float portY, float portW, float portH, float viewX, float viewY,
                     float viewW, float viewH, float angle, int32_t surfaceId, int32_t cameraId);
void GR_View_Disable(int slot);
// Where the application surface is shown in the back buffer: left, top, right, bottom.
void GR_D3D_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void GR_View_WindowToRoom(int slot, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
void GR_View_RoomToWindow(int slot, float x, float y, int32_t* outX, int32_t* outY);
// The running room's size, which the window-to-room mappings below scale by; they take null when no room
// runs (then no view is found, and a window position maps 1:1 past the letterbox).
struct ViewRoomSize {
    int32_t width = 1, height = 1;
};
void GR_Window_MouseToRoom(int32_t x, int32_t y, const ViewRoomSize* room, int32_t* outX, int32_t* outY);
int GR_View_FindAtPoint(int32_t x, int32_t y, const ViewRoomSize* room);
