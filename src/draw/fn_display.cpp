// Display and window built-ins: the desktop mode, the frame-timing options, the game window (caption,
// colour, cursor, position, size, limits, full screen) and the mouse in window, display and room
// coordinates. Window requests are recorded for the display reset (gfx); the cursor and the size limits
// are the main window's (runner); mapping into the room goes through the window-view table.
#include <algorithm>
#include <string>

#include "core/fresh_state.h"
#include "core/timing.h"
#include "core/value.h"
#include "draw/draw_hooks.h"
#include "draw/builtin_call.h"
#include "draw/fn_graphic.h"
#include "core/builtin_handler.h"
#include "draw/window_ops.h"
#include "gfx/device.h"
#include "input/io_state.h"
#include "gfx/frame.h"
#include "gfx/view_mapping.h"
#include "platform/window/platform_window.h"
#include "runner/window.h"
#include "world/room.h"

namespace {
// Gives scripts control of the desktop mode and the game window, and reports the mouse in window,
// display and room coordinates. Handlers unpack the script arguments and pass them to window or
// display functions, which act on the platform window or record a setting. Only the caption, the
// colour and a rectangle flag are kept here; other values are read back from the display record,
// the main window or the platform. The mode setters reset the display directly, while
// display_reset arms a countdown. Room coordinates start from the mouse position in the window and
// pass through the view mapping.
struct WindowOpsState {
    std::string caption;
    uint32_t colour = 0xFF000000u;
    bool pendingRectangle = false;
};
WindowOpsState g_WindowOps;
}  // namespace

// Covers only the record above. The title already given to the platform window is not changed
// here.
void GR_Window_ResetState() { State_MakeFresh(&g_WindowOps); }

// Both pointers are written unconditionally, so neither may be null. The device number is passed
// on as it is; GR_Window_DeviceMouseToRoom limits it to 0 to 9 before calling.
void GR_Window_GetMousePos(int device, int32_t* x, int32_t* y) {
    *x = IO_GetDeviceWindowX(device);
    *y = IO_GetDeviceWindowY(device);
}

namespace {
void Real(RValue& r, double v) { RValue_SetReal(&r, v); }

// The system cursor slot a cursor constant selects: -1 none, -2 a constant that is only stored.
int CursorSlot(int32_t c) {
    // The mapping is a table, not a formula: -4 gives slot 3 while -6 gives 4, and the six
    // constants from -13 to -18 share slot 11.
    switch (c) {
        case 0: case -2: return 0;
        case -1: case -5: return -1;
        case -3: return 2;
        case -4: return 3;
        case -6: return 4;
        case -7: return 5;
        case -8: return 6;
        case -9: return 7;
        case -10: return 8;   // up arrow: an arrow on this system
        case -11: return 9;
        case -12: case -21: return 10;
        case -13: case -14: case -15: case -16: case -17: case -18: return 11;
        case -19: return 12;
        case -20: return 13;  // help: an arrow on this system
        case -22: return 14;
        // This -2 is a return code and has nothing to do with the cursor constant -2, which
        // selects slot 0 above.
        default: return -2;
    }
}

// Sets the reset countdown instead of calling GR_D3D_ResetDisplay at once, as the mode setters
// below do.
void ArmDisplayReset() { GR_Display_SetResetCountdown(1); }

// A position or size, read by the routines below as a pair.
struct Point {
    // Starts at zero, so the pair has defined values before its members are handed out as output
    // pointers.
    int32_t x = 0, y = 0;
};
// The client size: the display's record of it while no window exists.
Point ClientSize() {
    // The recorded size is loaded first and then replaced by the real one when a window exists, so
    // callers get a usable size in both cases.
    Point p{GR_Display().clientWidth, GR_Display().clientHeight};
    if (PlatformWindow_Exists()) PlatformWindow_GetClientSize(&p.x, &p.y);
    return p;
}
Point WindowPosition() {
    Point p;
    PlatformWindow_GetPosition(&p.x, &p.y);
    return p;
}
// The mouse in the window, in the room through view `slot`, and in the room through the views.
Point WindowMouse() {
    // Device 0 stands for the mouse here and in the lookup through the views below.
    Point p;
    GR_Window_GetMousePos(0, &p.x, &p.y);
    return p;
}
// Converts through the one view the caller names, unlike the lookup below, which leaves the choice
// of view to the mapping.
Point ViewMouse(int32_t slot) {
    const Point w = WindowMouse();
    Point p;
    GR_View_WindowToRoom(slot, w.x, w.y, &p.x, &p.y);
    return p;
}
Point ViewsMouse() {
    Point p;
    GR_Window_DeviceMouseToRoom(0, &p.x, &p.y);
    return p;
}
}  // namespace

// Window operations.
void GR_Window_SetCaption(const char* text) {
    // A null text becomes an empty caption. The text is copied before the title is set, so the
    // platform call works on this record's own string.
    g_WindowOps.caption = text ? text : "";
    PlatformWindow_SetTitle(g_WindowOps.caption.c_str());
}
// The pointer refers to the stored string and may stop being valid once the caption is set again,
// so callers should not keep it.
const char* GR_Window_GetCaption() { return g_WindowOps.caption.c_str(); }
// Drops whatever is in the top byte and forces it to 0xFF: 0x12345678 is stored as 0xFF345678, and
// the getter returns 0x345678.
void GR_Window_SetColour(uint32_t colour) { g_WindowOps.colour = 0xFF000000u | (colour & 0xFFFFFF); }
uint32_t GR_Window_GetColour() { return g_WindowOps.colour & 0xFFFFFF; }

void GR_Window_SetCursor(int32_t c) {
    // Stored before any test, so window_get_cursor returns the constant last set even when the
    // cursor is hidden or has no slot.
    Window_SetCursorValue(c);
    const WindowConfig& cfg = Window_GetConfig();
    // The cursor is touched only when both the game's flag and the option allow it to be shown.
    if (!((cfg.infoFlags & INFO_SHOW_CURSOR) && cfg.optShowCursor)) return;
    const int slot = CursorSlot(c);
    // Only the code for a constant without a slot is held back. Slot -1 is passed on, since that
    // is how the cursor is turned off.
    if (slot != -2) Window_SetCursorSlot(slot);
}
int32_t GR_Window_GetCursor() { return Window_Get().cursorValue; }

int32_t GR_Window_GetWidth() { return ClientSize().x; }
int32_t GR_Window_GetHeight() { return ClientSize().y; }
int32_t GR_Window_GetX() { return WindowPosition().x; }
int32_t GR_Window_GetY() { return WindowPosition().y; }

// SDL places the client area itself: no border arithmetic is needed here.
void GR_Window_SetPosition(int32_t x, int32_t y) {
    // While full screen is wanted the request is dropped, not saved for a later return to windowed
    // mode.
    if (!GR_Display().fullScreenWanted) PlatformWindow_SetPosition(x, y);
}

void GR_Window_SetRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    GR_Window_SetPosition(x, y);
    GR_Window_SetSize(w, h);
    g_WindowOps.pendingRectangle = true;
}

void GR_Window_Center() {
    // Full screen leaves nothing to centre, and without a window there is no outer size to
    // measure.
    if (GR_Display().fullScreenWanted || !PlatformWindow_Exists()) return;
    int sw = 0, sh = 0, ow = 0, oh = 0;
    PlatformWindow_GetScreenSize(&sw, &sh);
    PlatformWindow_GetOuterSize(&ow, &oh);
    // Half of the space left over goes on each side: a 1296 by 759 window on a 1920 by 1080 screen
    // lands at 312, 160. A window wider than the screen gets a negative x, so it overhangs both
    // sides equally.
    PlatformWindow_SetPosition((sw - ow) / 2, (sh - oh) / 2);
}

// The platform of this change is one call that takes all four limits, so the current ones are
// copied, one is replaced and all are sent back. The index which must be 0 to 3: minimum width,
// minimum height, maximum width, maximum height.
void GR_Window_SetMinMax(int which, int32_t value) {
    const MainWindowState& s = Window_Get();
    int32_t v[4] = {s.minWidth, s.minHeight, s.maxWidth, s.maxHeight};
    v[which] = value;
    Window_SetSizeLimits(v[0], v[1], v[2], v[3]);
}

int GR_Window_GetVisibleRects(double x1, double y1, double x2, double y2, std::vector<double>& out) {
    const std::vector<DisplayRect> displays = PlatformWindow_DisplayBounds();
    // Old contents are discarded, so a caller may reuse the same vector.
    out.clear();
    for (const DisplayRect& d : displays) {
        // The overlap starts at the larger of the left and top edges and ends at the smaller of
        // the right and bottom ones. A rectangle from 100, 100 to 2100, 900 on a display from 0, 0
        // to 1920, 1080 gives 100, 100, 1920, 900.
        const double l = std::max<double>(x1, d.left), t = std::max<double>(y1, d.top);
        const double r = std::min<double>(x2, d.right), b = std::min<double>(y2, d.bottom);
        // The comparison is strict, so rectangles that merely share an edge do not meet.
        const bool meet = l < r && t < b;
        // A display that is not touched still gets four zeros, followed by its own bounds. This
        // keeps eight numbers per display, so readers can step through the list evenly.
        for (double v : {meet ? l : 0.0, meet ? t : 0.0, meet ? r : 0.0, meet ? b : 0.0}) out.push_back(v);
        for (int v : {d.left, d.top, d.right, d.bottom}) out.push_back(v);
    }
    // Counts displays, not numbers: two displays return 2 and leave 16 values in the vector.
    return int(displays.size());
}

void GR_Window_SetMousePos(int32_t x, int32_t y) {
    // The pointer is moved only while the window is active, so a game in the background does not
    // pull it away from another program.
    if (Window_Get().windowActive) PlatformWindow_WarpMouse(x, y);
}

void GR_Window_DeviceMouseToRoom(int device, int32_t* x, int32_t* y) {
    *x = *y = 0;
    // The outputs are already zero at this point, so a device outside 0 to 9 reports 0, 0.
    if (device < 0 || device > 9) return;
    int32_t wx, wy;
    GR_Window_GetMousePos(device, &wx, &wy);
    *x = wx;
    *y = wy;
    // Without a running room the mapping receives a null size. The size is a local copy that lives
    // until the call returns.
    const CRoom* room = Room_Running();
    const ViewRoomSize size = room ? ViewRoomSize{room->width, room->height} : ViewRoomSize{};
    GR_Window_MouseToRoom(wx, wy, room ? &size : nullptr, x, y);
}

// Display.
QD_BUILTIN(F_DisplayGetWidth) { Real(result, GR_Display_GetWidth()); }
QD_BUILTIN(F_DisplayGetHeight) { Real(result, GR_Display_GetHeight()); }
QD_BUILTIN(F_DisplayGetColordepth) { Real(result, GR_Display_GetColourDepth()); }
QD_BUILTIN(F_DisplayGetFrequency) { Real(result, GR_Display_GetFrequency()); }
QD_BUILTIN(F_DisplayGetOrientation) { Real(result, 0); }

QD_BUILTIN(F_DisplaySetSize) {
    BuiltinArgs a{args, argc};
    const int32_t w = a.Int(), h = a.Int();
    // The outcome of the request is kept across the reset, because the script is told whether the
    // mode was accepted. The reset runs even when it was refused; the other mode setters below
    // follow the same order.
    const bool ok = GR_Display_SetSize(w, h);
    GR_D3D_ResetDisplay();
    Real(result, ok ? 1 : 0);
}
QD_BUILTIN(F_DisplaySetColordepth) {
    const bool ok = GR_Display_SetColourDepth(BuiltinArgs{args, argc}.Int());
    GR_D3D_ResetDisplay();
    Real(result, ok ? 1 : 0);
}
QD_BUILTIN(F_DisplaySetFrequency) {
    const bool ok = GR_Display_SetFrequency(BuiltinArgs{args, argc}.Int());
    GR_D3D_ResetDisplay();
    Real(result, ok ? 1 : 0);
}
QD_BUILTIN(F_DisplaySetAll) {
    BuiltinArgs a{args, argc};
    // The frequency comes before the colour depth in the script's argument order, and
    // display_test_all reads its arguments the same way.
    const int32_t w = a.Int(), h = a.Int(), hz = a.Int(), bits = a.Int();
    const bool ok = GR_Display_SetAll(w, h, hz, bits);
    GR_D3D_ResetDisplay();
    Real(result, ok ? 1 : 0);
}
QD_BUILTIN(F_DisplayTestAll) {
    BuiltinArgs a{args, argc};
    const int32_t w = a.Int(), h = a.Int(), hz = a.Int(), bits = a.Int();
    // Only asks whether the mode would do; no display reset follows.
    Real(result, GR_Display_TestAll(w, h, hz, bits) ? 1 : 0);
}
QD_BUILTIN(F_DisplayReset) {
    BuiltinArgs a{args, argc};
    const int32_t aa = a.Int();
    // A missing second argument means false, so calling with the antialias level alone turns
    // vertical sync off instead of keeping its setting.
    const bool vsync = a.Has() ? a.Bool() : false;
    // Only the low byte is kept, so 260 becomes 4.
    GR_Display_SetAntialias(aa & 0xFF);
    GR_Display_SetVSync(vsync);
    ArmDisplayReset();
}
QD_BUILTIN(F_DisplayMouseGetX) { Real(result, GR_Display_GetMouseX()); }
QD_BUILTIN(F_DisplayMouseGetY) { Real(result, GR_Display_GetMouseY()); }
QD_BUILTIN(F_DisplayMouseSet) {
    BuiltinArgs a{args, argc};
    const int32_t x = a.Int(), y = a.Int();
    // Held back while the window is inactive, as in GR_Window_SetMousePos.
    if (Window_Get().windowActive) GR_Display_SetMousePos(x, y);
}
QD_BUILTIN(F_DisplayReturnsZero) { Real(result, 0); }
QD_BUILTIN(F_DisplaySetTimingMethod) {
    const int32_t m = BuiltinArgs{args, argc}.Int();
    if (m == 0) GR_Display_SetSleepTiming(true);
    else if (m == 1) GR_Display_SetSleepTiming(false);
}
QD_BUILTIN(F_DisplayGetTimingMethod) {
    Real(result, GR_Display().sleepTimingMethod ? 1 : 0);
}
QD_BUILTIN(F_DisplaySetSleepMargin) {
    Timing_SetSleepMargin(BuiltinArgs{args, argc}.Int());
}
QD_BUILTIN(F_DisplayGetSleepMargin) {
    // Goes through an unsigned type first, so a stored margin of -1 would read as 4294967295 and
    // not as a negative number.
    Real(result, double(uint32_t(Timing_GetSleepMargin())));
}

// Window.
QD_BUILTIN(F_WindowNothing) {}
QD_BUILTIN(F_WindowGetVisible) { Real(result, 1); }
QD_BUILTIN(F_WindowSetFullscreen) {
    GR_Window_SetFullscreen(BuiltinArgs{args, argc}.Bool());
}
QD_BUILTIN(F_WindowGetFullscreen) { Real(result, GR_Window_GetFullscreen() ? 1 : 0); }
QD_BUILTIN(F_WindowSetCaption) {
    GR_Window_SetCaption(BuiltinArgs{args, argc}.Text());
}
QD_BUILTIN(F_WindowGetCaption) { RValue_SetString(&result, GR_Window_GetCaption()); }
QD_BUILTIN(F_WindowSetCursor) {
    GR_Window_SetCursor(BuiltinArgs{args, argc}.Int());
}
QD_BUILTIN(F_WindowGetCursor) { Real(result, GR_Window_GetCursor()); }
QD_BUILTIN(F_WindowSetColour) {
    // The cast keeps the bit pattern, and the setter then drops everything above the low 24 bits.
    GR_Window_SetColour(uint32_t(BuiltinArgs{args, argc}.Int()));
}
QD_BUILTIN(F_WindowGetColour) { Real(result, GR_Window_GetColour()); }
// The numbers 0 to 3 in these four handlers are positions in the array of limits inside
// GR_Window_SetMinMax, so the two must change together.
QD_BUILTIN(F_WindowSetMinWidth) { GR_Window_SetMinMax(0, BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_WindowSetMinHeight) { GR_Window_SetMinMax(1, BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_WindowSetMaxWidth) { GR_Window_SetMinMax(2, BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_WindowSetMaxHeight) { GR_Window_SetMinMax(3, BuiltinArgs{args, argc}.Int()); }
// The target function is given as a template argument, so this handler does no unpacking of its
// own.
QD_BUILTIN(F_WindowSetPosition) { Draw_CallWithArgs<GR_Window_SetPosition>(args, argc); }
QD_BUILTIN(F_WindowSetSize) { Draw_CallWithArgs<GR_Window_SetSize>(args, argc); }
QD_BUILTIN(F_WindowSetRectangle) { Draw_CallWithArgs<GR_Window_SetRectangle>(args, argc); }
QD_BUILTIN(F_WindowCenter) { GR_Window_Center(); }
QD_BUILTIN(F_WindowGetX) { Real(result, GR_Window_GetX()); }
QD_BUILTIN(F_WindowGetY) { Real(result, GR_Window_GetY()); }
QD_BUILTIN(F_WindowGetWidth) { Real(result, GR_Window_GetWidth()); }
QD_BUILTIN(F_WindowGetHeight) { Real(result, GR_Window_GetHeight()); }
QD_BUILTIN(F_WindowGetVisibleRects) {
    BuiltinArgs a{args, argc};
    const double x1 = a.Real(), y1 = a.Real(), x2 = a.Real(), y2 = a.Real();
    std::vector<double> values;
    GR_Window_GetVisibleRects(x1, y1, x2, y2, values);
    // The script receives one flat array with eight numbers per display; the number of displays is
    // its length divided by eight.
    MakeRealArrayResult(result, int(values.size()), values.data());
}
// The x and y handlers each read the mouse anew, so a script that calls both gets two separate
// samples.
QD_BUILTIN(F_WindowMouseGetX) { Real(result, WindowMouse().x); }
QD_BUILTIN(F_WindowMouseGetY) { Real(result, WindowMouse().y); }
QD_BUILTIN(F_WindowMouseSet) { Draw_CallWithArgs<GR_Window_SetMousePos>(args, argc); }
// Argument 0 is the view slot to convert through, while the two handlers after this pair take no
// argument.
QD_BUILTIN(F_WindowViewMouseGetX) { Real(result, ViewMouse(BuiltinArgs{args, argc}.Int()).x); }
QD_BUILTIN(F_WindowViewMouseGetY) { Real(result, ViewMouse(BuiltinArgs{args, argc}.Int()).y); }
QD_BUILTIN(F_WindowViewsMouseGetX) { Real(result, ViewsMouse().x); }
QD_BUILTIN(F_WindowViewsMouseGetY) { Real(result, ViewsMouse().y); }
