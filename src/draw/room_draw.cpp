#include "draw/room_draw.h"

#include <cmath>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/error_report.h"
#include "draw/draw_direct.h"
#include "draw/draw_hooks.h"
#include "draw/draw_primitives.h"
#include "draw/layer_draw.h"
#include "draw/room_views.h"
#include "gfx/batcher.h"
#include "gfx/colour.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/surfaces.h"
#include "gfx/view_mapping.h"
#include "runner/gen8_header.h"
#include "runner/options.h"
#include "runner/shell_state.h"

RoomDrawHooks g_RoomDrawHooks;
RoomDrawScene* g_RoomDrawScene = nullptr;
ApplicationSurface g_ApplicationSurface;
int32_t view_current = 0;
float g_PortScaleX = 1.0f, g_PortScaleY = 1.0f;

namespace {
const char kUnbalancedStack[] = "Unbalanced surface stack. You MUST use surface_reset_target() for each set.";

int32_t WindowW() { return g_Display.targetWidth; }
int32_t WindowH() { return g_Display.targetHeight; }
uint32_t WindowColour() { return Colour_ARGB(Runner_GameOptions().windowColour & 0xFFFFFF, 255); }

bool SurfaceExists(int32_t id) {
    return id != kNoAppSurface && id >= 0 && g_RoomDrawHooks.surfaceExists && g_RoomDrawHooks.surfaceExists(id);
}

// Application surface upkeep: made lazily when enabled, freed when disabled. Without a surface module the
// room is drawn straight into the window, as with the surface disabled.
void UpkeepApplicationSurface() {
    ApplicationSurface& a = g_ApplicationSurface;
    AppSurfaceState& s = g_AppSurface;
    const RoomDrawHooks& h = g_RoomDrawHooks;
    if (a.enabled && h.surfaceCreate) {
        if (!a.active) {
            s.width = a.savedWidth;
            s.height = a.savedHeight;
        }
        if (s.width <= 0 || s.height <= 0) {
            s.width = WindowW();
            s.height = WindowH();
        }
        if (!SurfaceExists(s.id)) {
            a.creating = true;
            s.id = h.surfaceCreate(s.width, s.height);
            a.creating = false;
        }
        if (s.resizePending) {
            s.resizePending = false;
            if (h.surfaceResize) h.surfaceResize(s.id, s.requestedWidth, s.requestedHeight);
            s.width = s.requestedWidth;
            s.height = s.requestedHeight;
        }
        a.active = SurfaceExists(s.id);
        Run_State().appSurfaceId = uint32_t(s.id);  // what application_surface reads
        return;
    }
    s.width = WindowW();
    s.height = WindowH();
    if (SurfaceExists(s.id) && h.surfaceFree) h.surfaceFree(s.id, true);
    s.id = kNoAppSurface;
    a.active = false;
    Run_State().appSurfaceId = uint32_t(kNoAppSurface);
}

void ShowRoomArea(float x, float y, float w, float h) {
    if (Runner_NewerMode()) View_SetProjection(x, y, w, h, 0);
    else GR_D3D_SetViewArea(x, y, w, h, 0);
}

void CurrentRect(int32_t r[4]) {
    for (int i = 0; i < 4; ++i) r[i] = GR_VisibleRect[i];
}

// The walk of one layer's instances for a draw event.
struct EventVisitor final : RoomElementVisitor {
    RoomDrawScene* scene;
    int32_t subtype;
    bool clear;        // pre-draw: clear the target before the first instance
    bool cleared = false;
    bool Visit(const RoomDrawElement& e) override {
        if (e.kind != ELEMENT_INSTANCE || !e.instance) return true;
        const RoomDrawInstanceState s = scene->InstanceState(e.instance);
        if (s.deactivated) return false;
        if (s.destroyed || !s.visible || !scene->HasDrawEvent(e.instance, subtype)) return true;
        if (clear && !cleared) {
            GR_Draw_Clear(WindowColour());
            cleared = true;
        }
        scene->PerformDrawEvent(e.instance, subtype);
        return true;
    }
};

std::vector<CInstance*> g_EventList;

// The draw-event walk: the legacy draw list, or every visible layer with its shader and scripts.
bool EventWalk(const int32_t rect[4], int32_t subtype, bool clear) {
    RoomDrawScene* scene = g_RoomDrawScene;
    DrawRoom_SetVisibleRect(rect[0], rect[1], rect[2], rect[3]);
    RoomDrawInfo info;
    if (!scene || !scene->Info(&info)) return false;
    bool cleared = false;
    if (!info.hasLayers) {
        scene->DrawList(&g_EventList);
        for (CInstance* inst : g_EventList) {
            const RoomDrawInstanceState s = scene->InstanceState(inst);
            if (s.destroyed || s.deactivated || !s.visible || !scene->HasDrawEvent(inst, subtype)) continue;
            if (clear && !cleared) {
                GR_Draw_Clear(WindowColour());
                cleared = true;
            }
            scene->PerformDrawEvent(inst, subtype);
        }
        return cleared;
    }
    const int32_t n = scene->LayerCount();
    for (int32_t i = 0; i < n; ++i) {
        RoomDrawLayer layer;
        scene->GetLayer(i, &layer);
        if (!layer.visible) continue;
        if (layer.shader != -1 && g_RoomDrawHooks.shaderSet) g_RoomDrawHooks.shaderSet(layer.shader);
        scene->RunLayerScript(layer.id, layer.beginScript, 8, subtype);
        EventVisitor v;
        v.scene = scene;
        v.subtype = subtype;
        v.clear = clear && !cleared;
        scene->WalkLayer(i, &v);
        cleared = cleared || v.cleared;
        scene->RunLayerScript(layer.id, layer.endScript, 8, subtype);
        if (layer.shader != -1 && g_RoomDrawHooks.shaderReset) g_RoomDrawHooks.shaderReset();
    }
    return cleared;
}

void DrawCursor() {
    RoomDrawScene* scene = g_RoomDrawScene;
    if (!scene) return;
    CSprite* s = Sprite_Get(scene->CursorSprite());
    if (!s) return;
    SMatrix t;
    Matrix_BuildTranslation(&t, -float(WindowW()) / 2, -float(WindowH()) / 2, 16000.0f);
    GR_D3D_SetMatrix(MATRIX_VIEW, t);
    GR_D3D_InvalidateCullBounds();
    int32_t mx = 0, my = 0;
    scene->MouseWindowPosition(&mx, &my);
    const int64_t steps = scene->StepCount();
    const uint8_t noCull = GR_NoCull;
    GR_NoCull = 1;
    s->SpriteDraw(int32_t(steps & 0x7FFFFFFF), float(mx), float(my), 1, 1, 0, 0xFFFFFF, 1.0f);
    GR_NoCull = noCull;
}

// One visible view: its target and viewport, its camera or view area, the room, then back.
void DrawView(int32_t index, const RoomDrawView& v) {
    const RoomDrawHooks& h = g_RoomDrawHooks;
    const float sx = g_PortScaleX, sy = g_PortScaleY;
    bool viewSurface = false;
    if (v.surfaceId != -1 && SurfaceExists(v.surfaceId) && h.surfaceSetTarget) {
        GR_Batch_Flush();
        viewSurface = h.surfaceSetTarget(v.surfaceId);
        int32_t w = 0, hh = 0;
        if (h.surfaceSize) h.surfaceSize(v.surfaceId, &w, &hh);
        GR_D3D_SetViewport(0, 0, w, hh);
    }
    if (!viewSurface)
        GR_D3D_SetViewport(int32_t(float(v.xport) * sx), int32_t(float(v.yport) * sy), int32_t(float(v.wport) * sx),
                           int32_t(float(v.hport) * sy));
    bool camera = false;
    if (Runner_NewerMode()) {
        camera = v.cameraId != -1 && h.cameraBegin && h.cameraBegin(v.cameraId);
        // Without a camera of its own the view shows its rectangle through the default projection.
        if (!camera) View_SetProjection(v.xview, v.yview, v.wview, v.hview, v.angle);
    } else {
        GR_D3D_SetViewArea(v.xview, v.yview, v.wview, v.hview, v.angle);
    }
    (void)index;
    int32_t rect[4];
    CurrentRect(rect);
    DrawTheRoom(rect);
    if (viewSurface && h.surfaceResetTarget) h.surfaceResetTarget();
    g_PortScaleX = sx;
    g_PortScaleY = sy;
    if (camera && h.cameraEnd) h.cameraEnd();
}
}  // namespace

void DrawRoom_SetVisibleRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    GR_VisibleRect[0] = g_QuadState.visibleRect[0] = left;
    GR_VisibleRect[1] = g_QuadState.visibleRect[1] = top;
    GR_VisibleRect[2] = g_QuadState.visibleRect[2] = right;
    GR_VisibleRect[3] = g_QuadState.visibleRect[3] = bottom;
    GR_D3D_InvalidateCullBounds();
}

void ApplicationSurface_Enable(bool on) {
    ApplicationSurface& a = g_ApplicationSurface;
    if (a.enabled && !on) {
        a.savedWidth = g_AppSurface.width;
        a.savedHeight = g_AppSurface.height;
    }
    a.enabled = on;
}

void DrawRoom_DrawInstance(CInstance* inst) {
    RoomDrawScene* scene = g_RoomDrawScene;
    if (!inst || !scene) return;
    const RoomDrawInstanceState s = scene->InstanceState(inst);
    if (s.destroyed || s.deactivated || !s.visible) return;
    if (scene->HasDrawEvent(inst, EVENT_DRAW_NORMAL)) {
        scene->PerformDrawEvent(inst, EVENT_DRAW_NORMAL);
        return;
    }
    DrawInstanceFields f;
    if (!g_DrawWorldHooks.instanceFields || !g_DrawWorldHooks.instanceFields(inst, &f)) return;
    CSprite* sprite = Sprite_Get(f.spriteIndex);
    if (!sprite) return;
    CurrentDrawInstance = inst;
    if (f.xscale == 1.0f && f.yscale == 1.0f && f.angle == 0.0f && f.blend == 0xFFFFFF && f.alpha == 1.0f) {
        const double fl = std::floor(f.imageIndex);
        sprite->SpriteDrawSimple(fl >= -2147483648.0 && fl <= 2147483647.0 ? int32_t(fl) : 0, f.x, f.y);
    } else {
        const double tr = std::trunc(f.imageIndex);
        sprite->SpriteDraw(tr >= -2147483648.0 && tr <= 2147483647.0 ? int32_t(tr) : 0, f.x, f.y, f.xscale, f.yscale,
                           f.angle, f.blend, f.alpha);
    }
    CurrentDrawInstance = nullptr;
}

void DrawRoom_PerformDrawEvent(const int32_t rect[4], int32_t type, int32_t subtype) {
    (void)type;
    RoomDrawScene* scene = g_RoomDrawScene;
    RoomDrawInfo info;
    if (!scene || !scene->Info(&info)) return;
    // No object has the event: the walk (and the layer scripts) are skipped.
    if (info.hasLayers && !scene->LayerScriptsRun() && !scene->AnyObjectHasDrawEvent(subtype)) {
        DrawRoom_SetVisibleRect(rect[0], rect[1], rect[2], rect[3]);
        return;
    }
    EventWalk(rect, subtype, false);
}

bool DrawRoom_PerformPreDraw(const int32_t rect[4], int32_t type, int32_t subtype, bool clear) {
    (void)type;
    return EventWalk(rect, subtype, clear);
}

void DrawTheRoom(const int32_t rect[4]) {
    RoomDrawScene* scene = g_RoomDrawScene;
    DrawRoom_SetVisibleRect(rect[0], rect[1], rect[2], rect[3]);
    RoomDrawInfo info;
    if (!scene || !scene->Info(&info)) return;
    uint32_t flags = (GR_3DMode || Runner_NewerMode()) ? 2 : 0;
    if (info.showColour) flags |= 1;
    if (flags) GR_D3D_Clear(Colour_ARGB(info.colour & 0xFFFFFF, 255), 1.0f, 0, flags | 6);
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_BEGIN);
    if (info.hasLayers) {
        DrawRoom_DrawLayers(rect);
    } else {
        g_QuadState.depth = 12000;
        DrawRoom_DrawBackgrounds(rect, false);
        const bool anyParticles = g_RoomDrawHooks.particlesAnyAutomatic && g_RoomDrawHooks.particlesAnyAutomatic();
        scene->DrawList(&g_EventList);
        if (scene->TileCount() == 0 && !g_EventList.empty()) {
            if (anyParticles) DrawRoom_DrawInstancesAndParticles(rect);
            else DrawRoom_DrawInstances();
        } else {
            DrawRoom_DrawLegacyMerged(rect);
        }
        g_QuadState.depth = -12000;
        DrawRoom_DrawBackgrounds(rect, true);
        g_QuadState.depth = -13000;
    }
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_END);
}

void DrawRoom() {
    RoomDrawScene* scene = g_RoomDrawScene;
    const RoomDrawHooks& h = g_RoomDrawHooks;
    ++g_DrawFrameNumber;
    UpkeepApplicationSurface();
    g_ViewMapping.appSurfaceEnabled = g_ApplicationSurface.active;
    g_ViewMapping.letterbox = g_Display.keepAspect;
    ApplicationSurface& app = g_ApplicationSurface;
    AppSurfaceState& appSurface = g_AppSurface;
    const int32_t W = WindowW(), H = WindowH();
    int32_t rect[4] = {0, 0, W, H};
    DrawRoom_SetVisibleRect(0, 0, W, H);
    GR_D3D_SetViewport(0, 0, W, H);
    ShowRoomArea(0, 0, float(W), float(H));
    g_PortScaleX = g_PortScaleY = 1.0f;

    RoomDrawInfo info;
    const bool haveRoom = scene && scene->Info(&info);
    // Pre-draw on the window.
    const bool clear = haveRoom && info.clearDisplay && app.active;
    const bool saved3D = GR_3DMode;
    if (Runner_NewerMode()) GR_3DMode = false;
    const bool cleared = DrawRoom_PerformPreDraw(rect, 8, EVENT_DRAW_PRE, clear);
    GR_3DMode = saved3D;
    const bool clearAfter = clear && !cleared;

    if (app.active && h.surfaceSetTarget) h.surfaceSetTarget(appSurface.id);
    DrawRoom_UpdateViews();
    if (haveRoom && !info.hasLayers) scene->SortTiles();

    if (haveRoom && info.viewsEnabled) {
        if (info.clearBeforeViews) GR_Draw_Clear(WindowColour());
        for (int32_t i = 0; i < 8; ++i) {
            view_current = i;
            RoomDrawView v;
            scene->GetView(i, &v);
            if (v.visible) DrawView(i, v);
        }
        GR_Batch_Flush();
    } else if (haveRoom) {
        view_current = 0;
        GR_Batch_Flush();
        GR_D3D_SetViewport(0, 0, appSurface.width, appSurface.height);
        ShowRoomArea(0, 0, float(info.width), float(info.height));
        CurrentRect(rect);
        DrawTheRoom(rect);
    }
    if (app.active && h.surfaceResetTarget) h.surfaceResetTarget();

    // The window pass: post-draw.
    const bool window3D = GR_3DMode;
    GR_3DMode = false;
    rect[0] = rect[1] = 0;
    rect[2] = W;
    rect[3] = H;
    DrawRoom_SetVisibleRect(0, 0, W, H);
    GR_D3D_SetViewport(0, 0, W, H);
    GR_D3D_SetViewArea(0, 0, float(W), float(H), 0);
    const float psx = g_PortScaleX, psy = g_PortScaleY;
    g_PortScaleX = g_PortScaleY = 1.0f;
    if (clearAfter) GR_Draw_Clear(WindowColour());
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_POST);

    if (h.surfaceStackDepth && h.surfaceStackDepth() > 0) {
        Error_Show(kUnbalancedStack, false);
        // The stack goes back to the window so that the next frame starts clean.
        for (int32_t guard = 0; guard < 64 && h.surfaceResetTarget && h.surfaceStackDepth() > 0; ++guard)
            h.surfaceResetTarget();
        GR_3DMode = window3D;
        view_current = 0;
        return;
    }
    g_PortScaleX = psx;
    g_PortScaleY = psy;
    if (Runner_NewerMode()) g_QuadState.depth = 0;
    if (app.autoDraw && app.active) DrawRoom_DrawAppSurface(appSurface.id, 0, 0, float(W), float(H), g_Display.keepAspect, true);

    // The GUI pass, in window space.
    GR_3DMode = false;
    if (!Runner_NewerMode()) g_QuadState.depth = 0;
    g_GUISettings.inGuiPass = true;
    DrawRoom_SetGUIView();
    CurrentRect(rect);
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_GUI_BEGIN);
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_GUI);
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_GUI_END);
    g_GUISettings.inGuiPass = false;
    DrawCursor();
    GR_3DMode = window3D;
    view_current = 0;
}

void DrawRoom_PrepareApplicationSurface() { UpkeepApplicationSurface(); }

void DrawRoom_Reset() {
    g_ApplicationSurface = ApplicationSurface{};
    g_AppSurface = AppSurfaceState{};
    view_current = 0;
    g_PortScaleX = g_PortScaleY = 1.0f;
    g_GUISettings = GUISettings{};
    CameraCache_Clear();
    g_DrawFrameNumber = 0;
}
