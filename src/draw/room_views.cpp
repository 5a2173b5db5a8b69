/*
 * Decides which part of the room each view shows, where it lands in the window, and how surfaces
 * and the GUI are projected. DrawRoom_UpdateViews moves the views or their cameras, fills the
 * window view slots and sets the port scale. View_SetProjection turns a rectangle into matrices,
 * reusing cached ones where it can, and shows it through the default camera. Camera scripts need
 * Cameras_RoomStart to have run, and GUI_WindowToGUI relies on the inverse that GUI_ApplyTransform
 * stored last.
 */
#include "draw/room_views.h"

#include <algorithm>
#include <cmath>

#include "core/error_report.h"
#include "core/script.h"
#include "core/value.h"
#include "draw/room_draw.h"
#include "gfx/batcher.h"
#include "gfx/cameras.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/render_state.h"
#include "gfx/surfaces.h"
#include "gfx/view_mapping.h"
#include "runner/gen8_header.h"
#include "runner/shell_state.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/instance_iterator.h"
#include "world/room.h"
#include "world/run_values.h"
#include "core/fresh_state.h"

namespace {
struct RoomViewState {
    float portScaleX = 1.0f, portScaleY = 1.0f;
    CameraCacheEntry cameraCache[kCameraCacheSize];
    int64_t frameNumber = 0;
};
RoomViewState g_RoomDraw;
}  // namespace

void DrawRoom_PortScale(float* sx, float* sy) {
    *sx = g_RoomDraw.portScaleX;
    *sy = g_RoomDraw.portScaleY;
}
void DrawRoom_SetPortScale(float sx, float sy) {
    g_RoomDraw.portScaleX = sx;
    g_RoomDraw.portScaleY = sy;
}
int64_t DrawRoom_FrameNumber() { return g_RoomDraw.frameNumber; }
void DrawRoom_NextFrame() { ++g_RoomDraw.frameNumber; }
// The cache and the frame count have to restart together: an entry stamped 500 that outlived a
// count going back to 0 would look newer than fresh ones and be the last to be evicted.
void DrawRoom_ResetViewState() { State_MakeFresh(&g_RoomDraw); }

// ---------------------------------------------------------------- cameras' steps and scripts

namespace {
// The hidden instance camera scripts run as (self and other), alive from room start to room end.
struct CameraScriptState {
    CInstance* instance = nullptr;
};
CameraScriptState g_CameraScripts;

// The instance a camera follows: an instance id, or the first live instance of an object (with its
// descendants).
bool CameraTargetPosition(int32_t target, float* x, float* y) {
    if (target < 0) return false;
    InstanceIterator it(target, nullptr, nullptr);
    while (CInstance* inst = it.Get()) {
        it.Next();
        if (!inst->Live()) continue;
        *x = inst->x;
        *y = inst->y;
        return true;
    }
    return false;
}

// Does nothing for a negative script or while the hidden instance does not exist. The error
// context names this camera but keeps the running event's type and subtype, and the old context is
// put back afterwards so that later errors are not blamed on the camera.
void RunCameraScript(const CCamera& c, int32_t script) {
    CInstance* self = g_CameraScripts.instance;
    if (script < 0 || !self) return;
    const ErrorEventContext& now = Error_EventContext();
    const ErrorEventContext saved = Error_EnterContext({c.id, now.eventType, now.eventSubtype});
    RValue result;
    Script_Perform(script, self, self, 0, &result, nullptr);
    RValue_ReleaseToUndefined(&result);
    Error_LeaveContext(saved);
}
}  // namespace

void Camera_Update(CCamera& c) {
    float x, y;
    if (c.updateScript >= 0) {
        RunCameraScript(c, c.updateScript);
    } else if (c.target >= 0 && CameraTargetPosition(c.target, &x, &y)) {
        const CRoom* room = Room_Running();
        c.Follow(x, y, room ? room->width : 1, room ? room->height : 1);
    }
    // Comes last, so that changes made by the script or by the follow step reach the matrices in
    // the same update.
    if (c.dirty) c.Rebuild();
}

void Camera_Apply(CCamera& c) {
    const CRoom* room = Room_Running();
    c.Apply(room ? room->width : 1, room ? room->height : 1);
}

void Camera_RunBeginScript(const CCamera& c) { RunCameraScript(c, c.beginScript); }
void Camera_RunEndScript(const CCamera& c) { RunCameraScript(c, c.endScript); }

void Cameras_RoomStart() {
    if (!g_CameraScripts.instance) g_CameraScripts.instance = new CInstance(0, 0, 0, -1, false);
    int32_t ids[8];
    const CRoom* room = Room_Running();
    for (int i = 0; i < 8; ++i) ids[i] = room ? room->views[i].cameraId : -1;
    GR_Camera_SetViewCameras(ids);
}

void Cameras_RoomEnd() {
    delete g_CameraScripts.instance;
    // Clears the pointer as well: a dangling one would pass the null tests in RunCameraScript and
    // Cameras_RoomStart.
    State_MakeFresh(&g_CameraScripts);
}

// ---------------------------------------------------------------- the view update

float View_FollowAxis(float v, float w, int32_t border, float p, int32_t roomSize, int32_t speed) {
    const float b = float(border);
    float n;
    // A border of half the view or more leaves no free zone, so p is centred. Otherwise the view
    // moves just far enough to keep p a border away from the edge: with v 100, w 320, b 32 and p
    // 400, p + b is 432, past the edge at 420, so n becomes 432 - 320 = 112.
    if (w <= 2 * b) n = p - w / 2;
    else if (v > p - b) n = p - b;
    else if (p + b > v + w) n = p + b - w;
    else n = v;
    // The far edge is clamped second and therefore wins: a view 320 wide in a room of 200 ends at
    // 200 - 320 = -120, not at 0.
    n = std::max(0.0f, n);
    if (n + w > float(roomSize)) n = float(roomSize) - w;
    // The limit comes after the room clamp, so a view outside the room returns at its speed
    // instead of jumping. In the example above a speed of 4 gives 104 rather than 112, and a speed
    // of 0 holds the view still.
    if (speed >= 0) {
        const float s = float(speed);
        if (n < v && v - n > s) n = v - s;
        if (v < n && n - v > s) n = v + s;
    }
    return n;
}

void View_PortScale(const RoomView* views, int32_t count, int32_t surfaceW, int32_t surfaceH, float* sx,
                    float* sy) {
    // Ports covering 0 to 320 and 320 to 640 span 640 together, so a surface 1280 wide gives a
    // factor of 2. Gaps between ports count as part of the extent.
    int32_t minX = 999999, maxX = -999999, minY = 999999, maxY = -999999;
    for (int32_t i = 0; i < count; ++i) {
        const RoomView& v = views[i];
        if (!v.visible) continue;
        minX = std::min(minX, v.xport);
        maxX = std::max(maxX, v.xport + v.wport);
        minY = std::min(minY, v.yport);
        maxY = std::max(maxY, v.yport + v.hport);
    }
    // Never a zero extent: views whose ports all have no size keep the factors finite.
    *sx = float(surfaceW) / float(maxX - minX != 0 ? maxX - minX : 1);
    *sy = float(surfaceH) / float(maxY - minY != 0 ? maxY - minY : 1);
}

namespace {
CInstance* Live(CInstance* inst) { return inst && !inst->marked && !inst->destroyed && !inst->deactivated ? inst : nullptr; }

// The position of the instance a legacy view follows: a value of 100000 or more is an instance id, else the
// first live instance of that object. Brings its box up to date; false when none is found.
bool FollowTarget(int32_t object, float* x, float* y) {
    CInstance* found = nullptr;
    if (object >= 100000) {
        found = Live(InstanceMap_Find(object));
    } else {
        InstanceIterator it(object, nullptr, nullptr);
        while (CInstance* i = it.Get()) {
            it.Next();
            if ((found = Live(i))) break;
        }
    }
    if (!found) return false;
    if (found->bboxDirty) Geometry_ComputeBoundingBox(found, true);
    *x = found->x;
    *y = found->y;
    return true;
}

// The camera of a view brought up to date; nothing when there is no such camera.
void UpdateCamera(int32_t id) {
    if (CCamera* c = GR_Camera_Find(id)) Camera_Update(*c);
}
}  // namespace

void DrawRoom_UpdateViews() {
    CRoom* room = Room_Running();
    // Views off: the window view slots are left to the surface module's whole-room mapping.
    if (!room || !room->enableViews) return;
    RoomView views[8];
    for (int32_t i = 0; i < 8; ++i) {
        views[i] = room->views[i];
        RoomView& v = views[i];
        if (!v.visible) continue;
        if (Runner_NewerMode()) {
            // Makes view_current read i while the camera's script runs; it goes back to 0 before
            // the next view. The legacy follow below is skipped in this mode.
            Run_SetViewCurrent(i);
            if (v.cameraId != -1) UpdateCamera(v.cameraId);
            Run_SetViewCurrent(0);
            continue;
        }
        float px, py;
        if (v.object < 0 || !FollowTarget(v.object, &px, &py)) continue;
        // Fractions of the followed position are dropped downwards, 10.7 to 10 and -0.5 to -1, so
        // movement within one unit does not shift the view.
        px = std::floor(px);
        py = std::floor(py);
        v.xview = View_FollowAxis(v.xview, v.wview, v.hborder, px, room->width, v.hspeed);
        v.yview = View_FollowAxis(v.yview, v.hview, v.vborder, py, room->height, v.vspeed);
        room->views[i].xview = v.xview;
        room->views[i].yview = v.yview;
    }
    // The window view slots: where each view lands, for the mouse and the surface code.
    for (int32_t i = 0; i < 8; ++i) {
        // Turned off first, since a view that has become invisible would otherwise keep the slot
        // it had last frame.
        GR_View_Disable(i);
        const RoomView& v = views[i];
        if (v.visible)
            GR_View_SetSlot(i, float(v.xport), float(v.yport), float(v.wport), float(v.hport), v.xview, v.yview,
                            v.wview, v.hview, v.angle, v.surfaceId, v.cameraId);
    }
    View_PortScale(views, 8, GR_AppSurface().width, GR_AppSurface().height, &g_RoomDraw.portScaleX,
                   &g_RoomDraw.portScaleY);
    GR_View_SetPortScale(g_RoomDraw.portScaleX, g_RoomDraw.portScaleY);
}

// ---------------------------------------------------------------- projection and the camera cache

const CameraCacheEntry* CameraCache_Find(float x, float y, float w, float h, float angle) {
    // Neighbouring floats near 1 are already about 1e-7 apart, so for ordinary room values this
    // tolerance amounts to equality. A view that moves by a small fraction of a pixel is a miss.
    constexpr double eps = 1e-10;
    for (CameraCacheEntry& e : g_RoomDraw.cameraCache) {
        if (e.frame < 0) continue;
        const CameraState& s = e.state;
        if (std::fabs(double(s.h) - h) <= eps && std::fabs(double(s.w) - w) <= eps &&
            std::fabs(double(x) - s.x) <= eps && std::fabs(double(y) - s.y) <= eps &&
            std::fabs(double(angle) - s.angle) <= eps) {
            // A hit renews the stamp, which makes CameraCache_Store evict the least recently used
            // entry. The returned pointer leads into the cache itself, so it holds this state just
            // until a later store, clear or reset overwrites the slot.
            e.frame = g_RoomDraw.frameNumber;
            return &e;
        }
    }
    return nullptr;
}

void CameraCache_Store(const CameraState& state) {
    CameraCacheEntry* slot = nullptr;
    for (CameraCacheEntry& e : g_RoomDraw.cameraCache)
        if (e.frame < 0) {
            slot = &e;
            break;
        }
    if (!slot) {
        // With no empty entry left, the lowest stamp loses, and among equal stamps the first in
        // the array: stamps 7, 5, 5 give up the second entry.
        slot = &g_RoomDraw.cameraCache[0];
        for (CameraCacheEntry& e : g_RoomDraw.cameraCache)
            if (e.frame < slot->frame) slot = &e;
    }
    slot->state = state;
    slot->frame = g_RoomDraw.frameNumber;
}

void CameraCache_Clear() {
    for (CameraCacheEntry& e : g_RoomDraw.cameraCache) e = CameraCacheEntry{};
}

int CameraCache_Count() {
    int used = 0;
    for (const CameraCacheEntry& e : g_RoomDraw.cameraCache) used += e.frame >= 0;
    return used;
}

namespace {
// The default camera is the one the room is seen through when no camera of its own draws it: it takes the
// rectangle and the matrices just set and becomes the active camera.
void ShowThroughDefaultCamera(float x, float y, float w, float h, float angle) {
    // Has to run after the device matrices are set, because they are read back below; called
    // earlier, it would store the previous view's matrices. Without a default camera the active
    // camera is left alone.
    const int32_t id = GR_Camera_Default();
    CCamera* c = id >= 0 ? GR_Camera_Find(id) : nullptr;
    if (!c) return;
    c->viewX = x, c->viewY = y, c->viewW = w, c->viewH = h, c->angle = angle;
    SMatrix view, projection;
    GR_D3D_GetMatrix(MATRIX_VIEW, &view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &projection);
    c->SetViewMatrix(&view.m[0][0]);
    c->SetProjMatrix(&projection.m[0][0]);
    GR_Camera_SetActive(id);
}
}  // namespace

void View_SetProjection(float x, float y, float w, float h, float angle) {
    // Perspective views keep the legacy area's own matrices; only two-dimensional states are cached.
    if (GR_D3D_Is3D()) {
        GR_D3D_SetViewArea(x, y, w, h, angle);
    } else if (const CameraCacheEntry* e = CameraCache_Find(x, y, w, h, angle)) {
        GR_D3D_SetViewAreaMatrices(x, y, w, h, angle, e->state.view, e->state.projection);
    } else {
        GR_D3D_SetViewArea(x, y, w, h, angle);
        CameraState s;
        s.x = x, s.y = y, s.w = w, s.h = h, s.angle = angle;
        GR_D3D_GetMatrix(MATRIX_VIEW, &s.view);
        GR_D3D_GetMatrix(MATRIX_PROJECTION, &s.projection);
        CameraCache_Store(s);
    }
    ShowThroughDefaultCamera(x, y, w, h, angle);
}

// ---------------------------------------------------------------- the screen and the application surface

void Room_ScreenSize(const RoomView* views, bool viewsEnabled, int32_t roomW, int32_t roomH, int32_t maxW,
                     int32_t maxH, int32_t* w, int32_t* h) {
    int32_t sw = roomW, sh = roomH;
    if (viewsEnabled) {
        // The extent is measured from the origin, not from the leftmost port as in View_PortScale:
        // a single port at 100 and 300 wide asks for 400. Starting at 8 also covers a room with no
        // visible view.
        sw = sh = 8;
        for (int32_t i = 0; i < 8; ++i) {
            if (!views[i].visible) continue;
            sw = std::max(sw, views[i].xport + views[i].wport);
            sh = std::max(sh, views[i].yport + views[i].hport);
        }
    }
    // A limit of 0 or less is ignored.
    if (maxW > 0) sw = std::min(sw, maxW);
    if (maxH > 0) sh = std::min(sh, maxH);
    *w = sw;
    *h = sh;
}

void Room_UpdateScreenSize() {
    const CRoom* room = Room_Running();
    if (!room) return;
    int32_t w, h;
    Room_ScreenSize(room->views, room->enableViews != 0, room->width, room->height, GR_Display().backBufferWidth,
                    GR_Display().backBufferHeight, &w, &h);
    if (w == GR_Display().clientWidth && h == GR_Display().clientHeight) return;
    GR_D3D_SetViewSize(w, h);
}

// The result is left, top, width and height, unlike the left, top, right, bottom rectangle
// GUI_ComputeTransform takes. Keeping 320 x 240 in 800 x 480 would need a height of 600 at full
// width, so the height rules: dw = 480 * 320 / 240 = 640 and left = 80. A surface of no size fills
// the whole rectangle.
void View_AppSurfaceRect(int32_t sw, int32_t sh, float x, float y, float w, float h, bool keepAspect, float out[4]) {
    float dw = w, dh = h, left = 0, top = 0;
    if (keepAspect && sw > 0 && sh > 0) {
        const float v = w / (float(sw) / float(sh));
        if (h > v) {
            dh = w * float(sh) / float(sw);
            top = (h - dh) / 2;
        } else if (h < v) {
            dw = h * float(sw) / float(sh);
            left = (w - dw) / 2;
        }
    }
    out[0] = x + left;
    out[1] = y + top;
    out[2] = dw;
    out[3] = dh;
}

void DrawRoom_DrawAppSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect, bool reset) {
    GR_Batch_Flush();
    if (!GR_Surface_GetD3DTexture(surface)) return;
    if (reset) {
        GR_RS_PushState();
        GR_RS_SetRenderState(RS_CULLMODE, 0);  // none
        GR_RS_SetRenderState(RS_ZTESTENABLE, 0);
        GR_RS_SetRenderState(RS_LIGHTING, 0);
        GR_RS_SetRenderState(RS_FOGENABLE, 0);
        GR_RS_SetRenderState(RS_BLENDENABLE, 0);
        GR_RS_SetRenderState(RS_ALPHATESTENABLE, 0);
        GR_RS_SetRenderState(RS_STENCILENABLE, 0);
    }
    float r[4];
    View_AppSurfaceRect(GR_Surface_GetWidth(surface), GR_Surface_GetHeight(surface), x, y, w, h, keepAspect, r);
    // Drawn 1:1 and opaque, the surface is copied: a software rasteriser copies rows instead of shading them.
    if (!GR_Surface_CopyToTarget(surface, r[0], r[1], r[2], r[3]))
        GR_Surface_DrawStretched(surface, r[0], r[1], r[2], r[3], 0xFFFFFF, 1.0f);
    // The stretched quad may still be queued, and it has to be drawn before the pop brings back
    // the caller's blending, culling and other states.
    GR_Batch_Flush();
    if (reset) {
        GR_RS_PopState();
        GR_RS_FlushAll();
    }
}

// ---------------------------------------------------------------- GUI space

GUITransform GUI_ComputeTransform(const GUISettings& s, int32_t windowW, int32_t windowH, const float appRect[4],
                                  int32_t appW, int32_t appH) {
    GUITransform t;
    float gw = float(s.width), gh = float(s.height);
    if (gw < 0) gw = float(appW >= 0 ? appW : windowW);
    if (gh < 0) gh = float(appH >= 0 ? appH : windowH);
    const float rw = appRect[2] - appRect[0], rh = appRect[3] - appRect[1];
    if (s.maximise) {
        // View space has its origin at the window's centre, so half the window is subtracted to
        // put GUI (0, 0) at the top left. An offset of 2147483648 counts as none. The application
        // surface's rectangle plays no part in this branch.
        t.ox = -std::floor(float(windowW) / 2) + (s.xoffset != 2147483648.0f ? s.xoffset : 0.0f);
        t.oy = -std::floor(float(windowH) / 2) + (s.yoffset != 2147483648.0f ? s.yoffset : 0.0f);
        t.sx = s.xscale;
        t.sy = s.yscale;
    } else {
        // A GUI of no size shows nothing rather than dividing by zero.
        t.sx = gw != 0 ? rw / gw : 0.0f;
        t.sy = gh != 0 ? rh / gh : 0.0f;
        // The rectangle's size is used but not its position, so the GUI is centred in the window:
        // a rectangle 640 wide in a window of 800 gives ox = -320, and GUI x 0 lands at window
        // pixel 80.
        t.ox = -std::floor(rw / 2);
        t.oy = -std::floor(rh / 2);
    }
    Matrix_BuildIdentity(&t.matrix);
    t.matrix.m[0][0] = t.sx;
    t.matrix.m[1][1] = t.sy;
    t.matrix.m[3][0] = t.ox;
    t.matrix.m[3][1] = t.oy;
    // Moves GUI depth 0 out to 1, the near distance DrawRoom_SetGUIView gives its projection.
    t.matrix.m[3][2] = 1;
    // The inverse maps window pixels (origin top-left) to GUI positions; a zero scale maps every position
    // to the GUI origin instead of dividing by zero.
    const float ix = t.sx != 0 && std::isfinite(t.sx) ? 1 / t.sx : 0.0f;
    const float iy = t.sy != 0 && std::isfinite(t.sy) ? 1 / t.sy : 0.0f;
    Matrix_BuildIdentity(&t.inverse);
    t.inverse.m[0][0] = ix;
    t.inverse.m[1][1] = iy;
    // Undoes the offset in scaled units. For a window 1280 wide and a GUI of 640 filling it, sx is
    // 2 and ox is -640: GUI x 100 is drawn at pixel 200, and 200 * 0.5 + 0 gives 100 again.
    t.inverse.m[3][0] = -(float(windowW) / 2 + t.ox) * ix;
    t.inverse.m[3][1] = -(float(windowH) / 2 + t.oy) * iy;
    t.inverse.m[3][2] = -1;
    return t;
}

namespace {
void WindowSize(int32_t* w, int32_t* h) {
    *w = GR_Display().targetWidth;
    *h = GR_Display().targetHeight;
}
}  // namespace

void GUI_ApplyTransform() {
    int32_t W, H;
    WindowSize(&W, &H);
    const AppSurfaceState& app = GR_AppSurface();
    const bool hasApp = app.active && app.id != kNoAppSurface && app.width > 0 && app.height > 0;
    int32_t l = 0, t0 = 0, rr = W, b = H;
    GR_D3D_GetAppSurfaceRect(&l, &t0, &rr, &b);
    const float r[4] = {float(l), float(t0), float(rr), float(b)};
    const GUITransform t =
        GUI_ComputeTransform(GR_View_Gui(), W, H, r, hasApp ? app.width : -1, hasApp ? app.height : -1);
    GR_View_SetWindowToGui(t.inverse);
    GR_D3D_SetMatrix(MATRIX_VIEW, t.matrix);
    // A zero scale becomes 1 so that the divisions below work. The window's corners taken back to
    // GUI space bound what is visible, rounded outwards so that a partly shown unit still counts.
    const float sx = t.sx != 0 ? t.sx : 1.0f, sy = t.sy != 0 ? t.sy : 1.0f;
    DrawRoom_SetVisibleRect(int32_t(std::floor((-float(W) / 2 - t.ox) / sx)),
                            int32_t(std::floor((-float(H) / 2 - t.oy) / sy)),
                            int32_t(std::ceil((float(W) / 2 - t.ox) / sx)),
                            int32_t(std::ceil((float(H) / 2 - t.oy) / sy)));
}

void DrawRoom_SetGUIView() {
    int32_t W, H;
    WindowSize(&W, &H);
    GR_D3D_SetViewport(0, 0, W, H);
    SMatrix proj;
    Matrix_BuildOrtho(&proj, float(W), -float(H), 1.0f, 32000.0f);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, proj);
    GUI_ApplyTransform();
}

namespace {
void ShowSurfaceView(const float v[5]) {
    if (Runner_NewerMode()) View_SetProjection(v[0], v[1], v[2], v[3], v[4]);
    else GR_D3D_SetViewArea(v[0], v[1], v[2], v[3], v[4]);
}
}  // namespace

void GUI_SetInPass(bool on) {
    // The settings are read and written back whole, so the GUI size, scale and offsets survive the
    // switch.
    GUISettings s = GR_View_Gui();
    s.inGuiPass = on;
    GR_View_SetGui(s);
}

bool DrawRoom_SetSurfaceTarget(int slot, int32_t id) {
    SurfaceViewRequest r;
    const bool ok = GR_Surface_SetTarget(slot, id, &r);
    if (r.show) {
        ShowSurfaceView(r.view);
        GR_D3D_InvalidateCullBounds();
    }
    return ok;
}

bool DrawRoom_ResetSurfaceTarget() {
    SurfaceViewRequest r;
    const bool ok = GR_Surface_ResetTarget(&r);
    // Emptying the stack during the GUI pass has to lead back to GUI space; applying the request's
    // view instead would place the rest of the GUI in that view's coordinates.
    if (r.stackEmptied && GUI_InPass()) {
        DrawRoom_SetGUIView();
        if (r.changed) GR_D3D_InvalidateCullBounds();
    } else if (r.show) {
        GR_D3D_SetViewport(r.viewport[0], r.viewport[1], r.viewport[2], r.viewport[3]);
        ShowSurfaceView(r.view);
        GR_D3D_InvalidateCullBounds();
    }
    return ok;
}

// A row vector times the matrix, so the translation sits in row 3, where GUI_ComputeTransform put
// it.
void GUI_WindowToGUI(float wx, float wy, float* gx, float* gy) {
    const SMatrix& m = GR_View_WindowToGui();
    *gx = wx * m.m[0][0] + wy * m.m[1][0] + m.m[3][0];
    *gy = wx * m.m[0][1] + wy * m.m[1][1] + m.m[3][1];
}
