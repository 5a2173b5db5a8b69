/*
 * Converts points between the window, the application surface and the room. A window point loses
 * the letterbox margin, is scaled to application-surface pixels, made relative to a view's port
 * and then taken into the room by the view's rectangle and angle or by its camera. The conversions
 * read the slots, flags and scale in g_ViewMapping together with the current display and surface
 * sizes, so these must be set first. A window point that has no valid mapping leaves the outputs
 * as they were, so callers should preset them.
 */
#include "gfx/view_mapping.h"

#include <cmath>
#include <cstring>

#include "core/fresh_state.h"
#include "gfx/cameras.h"
#include "gfx/device.h"
#include "gfx/surfaces.h"

// As GR_View_InitTable leaves it: the application surface in use and letterboxed, scale 1.
namespace {
ViewMappingState g_ViewMapping = {{}, 0, true, true, 1.0f, 1.0f, false};
}  // namespace

const ViewMappingState& GR_ViewMapping() { return g_ViewMapping; }
void GR_View_SetAppSurface(bool enabled, bool letterbox) {
    g_ViewMapping.appSurfaceEnabled = enabled;
    g_ViewMapping.letterbox = letterbox;
}
void GR_View_SetPortScale(float scaleX, float scaleY) {
    g_ViewMapping.scaleX = scaleX;
    g_ViewMapping.scaleY = scaleY;
}

namespace {
bool UsesCameras() { return g_ViewMapping.cameras; }
constexpr double kPi = 3.141592653589793;

// Truncation toward zero that never leaves the int range (NaN gives 0).
int32_t Trunc(double v) {
    // The range test is negated so that NaN, which fails both comparisons, lands here too: 1e12
    // gives INT32_MAX, -1e12 INT32_MIN and NaN 0. Casting such values directly would be undefined.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return v > 0 ? INT32_MAX : v < 0 ? INT32_MIN : 0;
    return int32_t(v);
}
// Nearest integer, halves to even.
int32_t Nearest(double v) { return Trunc(std::nearbyint(v)); }
// Truncation of a value that went through a float matrix: within the float error of a whole number it is
// that number (the port's left edge is the view's left edge, not one pixel before it).
int32_t TruncFloatResult(double v) {
    const double whole = std::nearbyint(v);
    // 99.9999 is within the tolerance of 100 and gives 100, where plain truncation gives 99; 99.5
    // still gives 99.
    return std::fabs(v - whole) <= 1e-3 + std::fabs(v) * 1e-6 ? Trunc(whole) : Trunc(v);
}

const SWindowView* Usable(int slot) {
    if (slot < 0 || slot >= kWindowViewSlots) return nullptr;
    const SWindowView& v = g_ViewMapping.slots[slot];
    return v.active ? &v : nullptr;
}

// L and T are the letterbox margins, aw and ah the application surface's size, cw and ch the
// window's client size, sx and sy the port scale. Doubles keep the divisions below from being
// integer ones.
struct Frame {
    double L, T, aw, ah, cw, ch, sx, sy;
};
Frame WindowFrame() {
    int32_t l, t, r, b;
    GR_D3D_GetAppSurfaceRect(&l, &t, &r, &b);
    Frame f;
    f.L = l;
    f.T = t;
    f.aw = GR_AppSurface().width;
    f.ah = GR_AppSurface().height;
    f.cw = GR_Display().clientWidth;
    f.ch = GR_Display().clientHeight;
    f.sx = g_ViewMapping.scaleX;
    f.sy = g_ViewMapping.scaleY;
    return f;
}

// A view with its own target surface isn't on the application surface, so a window point can't hit
// it. The caller keeps slot in range.
bool Qualifies(int slot) {
    const SWindowView& v = g_ViewMapping.slots[slot];
    return v.active && v.surfaceId == -1;
}

// The walk from the top view down: the slot of the first hit (its room point in *x, *y), or -1 with the
// conversion through the last slot tried.
int Walk(int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool* any) {
    *any = false;
    const Frame f = WindowFrame();
    for (int slot = kWindowViewSlots - 1; slot >= 0; --slot) {
        if (!Qualifies(slot)) continue;
        *any = true;
        const SWindowView& v = g_ViewMapping.slots[slot];
        GR_View_WindowToRoom(slot, x, y, outX, outY);
        bool hit;
        // Camera views are hit by their port, the others by their room rectangle. Both tests leave
        // out the right and bottom edges, so a point on the border of two adjoining rectangles
        // belongs to one of them.
        if (UsesCameras()) {
            const double dx = f.cw - 2 * f.L, dy = f.ch - 2 * f.T;
            if (dx == 0 || dy == 0 || f.sx == 0 || f.sy == 0) continue;
            const int32_t px = Trunc((f.aw / dx) / f.sx * x), py = Trunc((f.ah / dy) / f.sy * y);
            hit = v.portX <= px && px < v.portX + v.portW && v.portY <= py && py < v.portY + v.portH;
        } else {
            hit = v.viewX <= *outX && *outX < v.viewX + v.viewW && v.viewY <= *outY && *outY < v.viewY + v.viewH;
        }
        if (hit) return slot;
    }
    return -1;
}
}  // namespace

namespace {
struct GuiSpace {
    GUISettings settings;
    SMatrix windowToGui = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};
GuiSpace g_GuiSpace;
}  // namespace

const GUISettings& GR_View_Gui() { return g_GuiSpace.settings; }
void GR_View_SetGui(const GUISettings& settings) { g_GuiSpace.settings = settings; }
const SMatrix& GR_View_WindowToGui() { return g_GuiSpace.windowToGui; }
void GR_View_SetWindowToGui(const SMatrix& inverse) { g_GuiSpace.windowToGui = inverse; }

void GR_View_InitTable() {
    State_MakeFresh(&g_GuiSpace);
    // This clears the cameras flag too, so GR_View_SetCameras has to come after it.
    std::memset(&g_ViewMapping, 0, sizeof g_ViewMapping);
    g_ViewMapping.appSurfaceEnabled = true;
    g_ViewMapping.letterbox = true;
    g_ViewMapping.scaleX = g_ViewMapping.scaleY = 1.0f;
}

void GR_View_SetCameras(bool on) { g_ViewMapping.cameras = on; }

void GR_View_SetSlot(int slot, float portX, float portY, float portW, float portH, float viewX, float viewY,
                     float viewW, float viewH, float angle, int32_t surfaceId, int32_t cameraId) {
    if (slot < 0 || slot >= kWindowViewSlots) return;
    SWindowView& v = g_ViewMapping.slots[slot];
    // Refilling an active slot must not count it again.
    if (!v.active) ++g_ViewMapping.activeCount;
    // The struct lists the view before the port, while the parameters have the port first.
    v = SWindowView{1, viewX, viewY, viewW, viewH, portX, portY, portW, portH, angle, surfaceId, cameraId};
}

// The slot's numbers stay in place, since active alone decides whether it is used. A second call
// doesn't lower the count again.
void GR_View_Disable(int slot) {
    if (slot < 0 || slot >= kWindowViewSlots) return;
    SWindowView& v = g_ViewMapping.slots[slot];
    if (v.active) --g_ViewMapping.activeCount;
    v.active = 0;
}

void GR_D3D_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    const int32_t W = GR_Display().targetWidth, H = GR_Display().targetHeight;
    const AppSurfaceState& app = GR_AppSurface();
    const bool inUse = g_ViewMapping.appSurfaceEnabled && app.id != kNoAppSurface && app.width > 0 && app.height > 0;
    *left = *top = 0;
    *right = W;
    *bottom = H;
    if (!inUse || !g_ViewMapping.letterbox) return;
    const double sw = app.width, sh = app.height, a = sw / sh;
    // The target is taller than the surface's shape, so there are bars above and below. A 640x480
    // surface in an 800x1000 target uses 800 * 480 / 640 = 600 rows, so top is 200 and bottom 800.
    if (H > W / a) {
        const int32_t used = Trunc(W * sh / sw);
        *top = Trunc((H - used) / 2.0);
        *bottom = *top + used;
    } else {
        // Bars left and right: a 400x400 surface in an 800x600 target uses 600 columns, from 100
        // to 700.
        const int32_t used = Trunc(H * a);
        *left = Trunc((W - used) / 2.0);
        *right = *left + used;
    }
}

void GR_View_WindowToRoom(int slot, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
    const SWindowView* v = Usable(slot);
    if (!v || v->portW == 0 || v->portH == 0) return;
    const Frame f = WindowFrame();
    const double dx = f.cw - 2 * f.L, dy = f.ch - 2 * f.T;
    // A zero-size client area or a zero scale has no mapping: the outputs stay as they are.
    if (dx == 0 || dy == 0 || f.sx == 0 || f.sy == 0) return;
    // Truncated to a whole surface pixel before the port is subtracted. With an 800-wide client, a
    // 400-wide surface, no margin, scale 1 and a port at 0, x = 200 gives 100.
    const double px = double(Trunc((f.aw / dx) / f.sx * (x - f.L))) - Trunc(v->portX);
    const double py = double(Trunc((y - f.T) * ((f.ah / dy) / f.sy))) - Trunc(v->portY);
    if (UsesCameras()) {
        CCamera* c = GR_Camera_Find(v->cameraId);
        if (!c) {
            *outX = Trunc(px);
            *outY = Trunc(py);
            return;
        }
        // The port spans -1..1 here, with 0 in its middle. The inverse matrix then takes the point
        // at depth 0, with no divide by w.
        const double cx = px / v->portW * 2 - 1, cy = py / v->portH * 2 - 1;
        const SMatrix& M = c->invViewProj;
        *outX = TruncFloatResult(double(M.m[0][0]) * cx + double(M.m[1][0]) * cy + double(M.m[3][0]));
        *outY = TruncFloatResult(double(M.m[0][1]) * cx + double(M.m[1][1]) * cy + double(M.m[3][1]));
        return;
    }
    // Continuing that example, an unrotated 200-wide view at 1000 on a 400-wide port gives rx = 50
    // and room x 1050.
    const double rx = px * v->viewW / v->portW, ry = py * v->viewH / v->portH;
    if (std::fabs(v->angle) < 0.0001) {
        *outX = Nearest(v->viewX + rx);
        *outY = Nearest(v->viewY + ry);
        return;
    }
    // The point turns about the view's centre by the negated angle; GR_View_RoomToWindow turns by
    // the angle itself.
    const double r = v->angle * -kPi / 180.0;
    const double ddx = rx - v->viewW / 2.0, ddy = ry - v->viewH / 2.0;
    *outX = Nearest(std::cos(r) * ddx + v->viewX + v->viewW / 2.0 + std::sin(r) * ddy);
    *outY = Nearest(v->viewH / 2.0 + v->viewY - std::sin(r) * ddx + std::cos(r) * ddy);
}

// The rounded input is the answer unless a usable view replaces it.
void GR_View_RoomToWindow(int slot, float x, float y, int32_t* outX, int32_t* outY) {
    *outX = Nearest(x);
    *outY = Nearest(y);
    const SWindowView* v = Usable(slot);
    if (!v || v->viewW == 0 || v->viewH == 0) return;
    if (UsesCameras()) {
        CCamera* c = GR_Camera_Find(v->cameraId);
        if (!c) return;
        const SMatrix& M = c->viewProj;
        // The divide by w allows for perspective, and w = 0 has no image. The quotient runs -1..1
        // over the port, hence * 0.5 + 0.5.
        const double w = M.m[0][3] * x + M.m[1][3] * y + M.m[3][3];
        if (w == 0) return;
        *outX = Trunc(((M.m[0][0] * x + M.m[1][0] * y + M.m[3][0]) / w * 0.5 + 0.5) * v->portW + v->portX);
        *outY = Trunc(((M.m[0][1] * x + M.m[1][1] * y + M.m[3][1]) / w * 0.5 + 0.5) * v->portH + v->portY);
        return;
    }
    const double ax = (double(x) - v->viewX) * v->portW / v->viewW, ay = (double(y) - v->viewY) * v->portH / v->viewH;
    if (std::fabs(v->angle) < 0.01) {
        *outX = Nearest(v->portX + ax);
        *outY = Nearest(v->portY + ay);
        return;
    }
    const double r = v->angle * kPi / 180.0;
    const double dx = ax - v->portW / 2.0, dy = ay - v->portH / 2.0;
    *outX = Nearest(std::cos(r) * dx + v->portX + v->portW / 2.0 + std::sin(r) * dy);
    *outY = Nearest(v->portH / 2.0 + v->portY - std::sin(r) * dx + std::cos(r) * dy);
}

// Once a view qualifies, the walk's result stands even if no view was hit. Otherwise the room is
// stretched over the shown area: for a 640-wide room on 1280 pixels with no margin, x = 300 gives
// 150.
void GR_Window_MouseToRoom(int32_t x, int32_t y, const ViewRoomSize* room, int32_t* outX, int32_t* outY) {
    const int32_t rw = room ? room->width : 1, rh = room ? room->height : 1;
    if (room) {
        bool any;
        Walk(x, y, outX, outY, &any);
        if (any) return;
    }
    const Frame f = WindowFrame();
    const double dx = f.cw - 2 * f.L, dy = f.ch - 2 * f.T;
    if (room && (dx == 0 || dy == 0)) return;
    *outX = Trunc((x - f.L) * (room ? rw / dx : 1.0));
    *outY = Trunc((y - f.T) * (room ? rh / dy : 1.0));
}

int GR_View_FindAtPoint(int32_t x, int32_t y, const ViewRoomSize* room) {
    if (!room) return -1;
    // Preset because the walk compares them even when a conversion wrote nothing.
    int32_t ox = 0, oy = 0;
    bool any;
    return Walk(x, y, &ox, &oy, &any);
}
