#include "draw/room_draw.h"

#include <cmath>

#include <algorithm>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/error_report.h"
#include "core/profiler.h"
#include "core/run_state.h"
#include "core/script.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "draw/draw_direct.h"
#include "draw/draw_hooks.h"
#include "draw/draw_primitives.h"
#include "draw/draw_state.h"
#include "draw/layer_draw.h"
#include "draw/particles.h"
#include "draw/room_views.h"
#include "input/io_state.h"
#include "gfx/batcher.h"
#include "gfx/cameras.h"
#include "gfx/colour.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/state_manager.h"
#include "gfx/surfaces.h"
#include "gfx/textures.h"
#include "gfx/view_mapping.h"
#include "runner/gen8_header.h"
#include "runner/options.h"
#include "runner/shell_state.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/event_pass.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/instance_iterator.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/run_values.h"
#include "core/fresh_state.h"

namespace {
// The lists the event walk reuses from frame to frame: instances and layers in drawing order.
struct RoomEventScratch {
    std::vector<CInstance*> eventList;
    std::vector<CRoomLayer*> eventLayers;
};
RoomEventScratch g_RoomScratch;

const char kUnbalancedStack[] = "Unbalanced surface stack. You MUST use surface_reset_target() for each set.";

int32_t WindowW() { return GR_Display().targetWidth; }
int32_t WindowH() { return GR_Display().targetHeight; }
uint32_t WindowColour() { return Colour_ARGB(Runner_GameOptions().windowColour & 0xFFFFFF, 255); }

bool SurfaceExists(int32_t id) { return id != kNoAppSurface && id >= 0 && GR_Surface_Exists(id); }

// Whether the application surface, drawn at the end of the window pass with blending, alpha test, depth,
// stencil and fog off, will cover every pixel of the window: a window clear before it would only be
// overwritten (and costs a full-window fill).
bool AppSurfaceCoversWindow(int32_t id, int32_t w, int32_t h) {
    GR_Batch_Flush();  // brings the render states asked for into the state block
    const CTexture* t = GR_D3D_RenderTarget(0);
    if (!SurfaceExists(id) || !t || t->width != w || t->height != h || GR_Surface_GetWidth(id) != w ||
        GR_Surface_GetHeight(id) != h || GR_D3D_RenderTarget(1))
        return false;
    const D3DStateBlock& b = GR_StateManager().block;
    return (b.colorwriteenable & 15) == 15 && StateManager_Fill(b.fillmode) == GpuFill::Solid;
}

// Application surface upkeep: made lazily when enabled, freed when disabled.
void UpkeepApplicationSurface() {
    const AppSurfaceState& s = GR_AppSurface();
    if (s.enabled) {
        if (!s.active) GR_AppSurface_SetSize(s.savedWidth, s.savedHeight);
        if (s.width <= 0 || s.height <= 0) GR_AppSurface_SetSize(WindowW(), WindowH());
        if (!SurfaceExists(s.id)) GR_Surface_SetAppSurface(GR_Surface_Create(s.width, s.height, -1));
        if (s.resizePending) {
            const int32_t w = s.requestedWidth, h = s.requestedHeight;
            GR_AppSurface_ClearResize();
            GR_Surface_Resize(s.id, w, h);
            GR_AppSurface_SetSize(w, h);
        }
        GR_AppSurface_SetActive(SurfaceExists(s.id));
        return;
    }
    GR_AppSurface_SetSize(WindowW(), WindowH());
    if (SurfaceExists(s.id)) GR_Surface_Free(s.id, true);
    GR_Surface_SetAppSurface(kNoAppSurface);
    GR_AppSurface_SetActive(false);
}

void ShowRoomArea(float x, float y, float w, float h) {
    if (Runner_NewerMode()) View_SetProjection(x, y, w, h, 0);
    else GR_D3D_SetViewArea(x, y, w, h, 0);
}

void CurrentRect(int32_t r[4]) {
    for (int i = 0; i < 4; ++i) r[i] = GR_D3D_VisibleRect()[i];
}

bool ScriptObjectsOn() { return (Runner_GeneralHeader().infoFlags & 0x8000) != 0; }

// Whether layer scripts can run: the layer-script instance exists, or script objects are on.
bool LayerScriptsRun() { return Layer_State().scriptInstance || ScriptObjectsOn(); }

bool AnyObjectHasDrawEvent(int32_t subtype) { return ObjectLists_Count(EVENT_DRAW, subtype) > 0; }

// The instance's draw event of this subtype, found once for the test and the run (or taken from the walk's
// memo); none for an instance without an object.
FoundEvent FindDrawEvent(const CInstance* inst, int32_t subtype, DrawEventMemo* memo) {
    if (!inst->object) return FoundEvent{};
    if (!memo) return Event_Find(inst, EVENT_DRAW, subtype);
    const uint32_t generation = ObjectLists_State().generation;
    if (!memo->held || memo->object != inst->object_index || memo->generation != generation) {
        memo->found = Event_Find(inst, EVENT_DRAW, subtype);
        memo->object = inst->object_index;
        memo->generation = generation;
        memo->held = true;
    }
    return memo->found;
}
void PerformDrawEvent(CInstance* inst, const FoundEvent& found, int32_t subtype) {
    Event_PerformFound(inst, inst, found, EVENT_DRAW, subtype);
}

// One pass of a draw event over instances; when asked, the window is cleared before the first event
// the pass performs.
class DrawEventVisit {
public:
    DrawEventVisit(int32_t subtype, bool clear, DrawEventMemo* memo)
        : m_pass(EVENT_DRAW, subtype), m_subtype(subtype), m_clear(clear), m_memo(memo) {}
    void Visit(CInstance* inst) {
        const FoundEvent draw = FindDrawEvent(inst, m_subtype, m_memo);
        if (!draw.event) return;
        if (m_clear && !m_cleared) {
            GR_Draw_Clear(WindowColour());
            m_cleared = true;
        }
        m_pass.Perform(inst, draw);
    }
    bool Cleared() const { return m_cleared; }

private:
    EventPass m_pass;
    int32_t m_subtype;
    bool m_clear;
    DrawEventMemo* m_memo;
    bool m_cleared = false;
};

// The walk of one layer's instances for a draw event: it ends at the first deactivated instance.
bool EventWalkLayer(const CRoomLayer* layer, int32_t subtype, bool clear, DrawEventMemo* memo) {
    DrawEventVisit visit(subtype, clear, memo);
    for (const CRoomLayerElement* e = layer->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* inst = static_cast<const CRoomLayerInstance*>(e)->instance;
        if (!inst) continue;
        if (inst->deactivated) break;
        if (inst->marked || inst->destroyed || !inst->visible) continue;
        visit.Visit(inst);
    }
    return visit.Cleared();
}

// The draw-event walk: the legacy draw list, or every visible layer with its scripts.
bool EventWalk(const int32_t rect[4], int32_t subtype, bool clear) {
    DrawRoom_SetVisibleRect(rect[0], rect[1], rect[2], rect[3]);
    CRoom* room = Room_Running();
    if (!room) return false;
    bool cleared = false;
    DrawEventMemo memo;
    if (!DrawRoom_HasLayers(room)) {
        DrawRoom_DrawList(room, &g_RoomScratch.eventList);
        DrawEventVisit visit(subtype, clear, &memo);
        for (CInstance* inst : g_RoomScratch.eventList)
            if (DrawRoom_Drawable(inst)) visit.Visit(inst);
        return visit.Cleared();
    }
    DrawRoom_LayersInDrawOrder(room, &g_RoomScratch.eventLayers);
    for (const CRoomLayer* layer : g_RoomScratch.eventLayers) {
        if (!layer->visible) continue;
        DrawRoom_RunLayerScript(layer->id, layer->beginScript, EVENT_DRAW, subtype);
        cleared = EventWalkLayer(layer, subtype, clear && !cleared, &memo) || cleared;
        DrawRoom_RunLayerScript(layer->id, layer->endScript, EVENT_DRAW, subtype);
    }
    return cleared;
}

void DrawCursor() {
    CSprite* s = Sprite_Get(Run_CursorSprite());
    if (!s) return;
    SMatrix t;
    Matrix_BuildTranslation(&t, -float(WindowW()) / 2, -float(WindowH()) / 2, 16000.0f);
    GR_D3D_SetMatrix(MATRIX_VIEW, t);
    GR_D3D_InvalidateCullBounds();
    int32_t mx = 0, my = 0;
    IO_PointerFramePosition(0, &mx, &my);
    const int64_t steps = Run_StepCount();
    const uint8_t noCull = GR_D3D_NoCull();
    GR_D3D_SetNoCull(1);
    s->SpriteDraw(int32_t(steps & 0x7FFFFFFF), float(mx), float(my), 1, 1, 0, 0xFFFFFF, 1.0f);
    GR_D3D_SetNoCull(noCull);
}

// A view's camera made active, its begin script run and applied; false when there is no such camera.
bool BeginCamera(int32_t id) {
    CCamera* c = GR_Camera_SetActive(id);
    if (!c) return false;
    Camera_RunBeginScript(*c);
    Camera_Apply(*c);
    return true;
}

// The end script of the active camera; then no camera is active.
void EndCamera() {
    if (CCamera* c = GR_Camera_GetActive()) Camera_RunEndScript(*c);
    GR_Camera_SetActive(-1);
}

// One visible view: its target and viewport, its camera or view area, the room, then back.
void DrawView(const RoomView& v) {
    float sx, sy;
    DrawRoom_PortScale(&sx, &sy);
    bool viewSurface = false;
    if (v.surfaceId != -1 && SurfaceExists(v.surfaceId)) {
        GR_Batch_Flush();
        viewSurface = DrawRoom_SetSurfaceTarget(0, v.surfaceId);
        GR_D3D_SetViewport(0, 0, GR_Surface_GetWidth(v.surfaceId), GR_Surface_GetHeight(v.surfaceId));
    }
    if (!viewSurface)
        GR_D3D_SetViewport(int32_t(float(v.xport) * sx), int32_t(float(v.yport) * sy), int32_t(float(v.wport) * sx),
                           int32_t(float(v.hport) * sy));
    bool camera = false;
    if (Runner_NewerMode()) {
        camera = v.cameraId != -1 && BeginCamera(v.cameraId);
        // Without a camera of its own the view shows its rectangle through the default projection.
        if (!camera) View_SetProjection(v.xview, v.yview, v.wview, v.hview, v.angle);
    } else {
        GR_D3D_SetViewArea(v.xview, v.yview, v.wview, v.hview, v.angle);
    }
    int32_t rect[4];
    CurrentRect(rect);
    DrawTheRoom(rect);
    if (viewSurface) DrawRoom_ResetSurfaceTarget();
    DrawRoom_SetPortScale(sx, sy);
    if (camera) EndCamera();
}
}  // namespace

bool DrawRoom_HasLayers(CRoom* room) {
    const RoomLayers* layers = Layer_RoomState(room);
    return layers && layers->count > 0;
}

void DrawRoom_DrawList(const CRoom* room, std::vector<CInstance*>* out) {
    out->clear();
    if (!room) return;
    // The active list keeps ascending depth: drawing walks it from its end.
    for (CInstance* i = room->activeInstances.last; i; i = i->listPrev) out->push_back(i);
}

void DrawRoom_LayersInDrawOrder(CRoom* room, std::vector<CRoomLayer*>* out) {
    out->clear();
    const RoomLayers* rl = Layer_RoomState(room);
    if (!rl) return;
    // The room keeps its layers by ascending depth: drawing starts at the largest.
    for (CRoomLayer* l = rl->last; l; l = l->prev) out->push_back(l);
}

bool DrawRoom_Drawable(const CInstance* inst) {
    return !inst->marked && !inst->destroyed && !inst->deactivated && inst->visible != 0;
}

void DrawRoom_RunLayerScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype) {
    if (script == -1) return;
    CInstance* self = ScriptObjectsOn() ? reinterpret_cast<CInstance*>(Variable_GlobalObject()) : Layer_State().scriptInstance;
    if (!self) return;
    const ErrorEventContext saved = Error_EnterContext({layerId, type, subtype});
    RValue result;
    Script_Perform(script, self, self, 0, &result, nullptr);
    RValue_ReleaseToUndefined(&result);
    Error_LeaveContext(saved);
}

void DrawRoom_SetVisibleRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    GR_D3D_SetVisibleEdges(left, top, right, bottom);
    GR_Quad_SetVisibleRect(left, top, right, bottom);
    GR_D3D_InvalidateCullBounds();
}

void DrawRoom_DrawInstance(CInstance* inst, DrawEventMemo* memo) {
    if (!inst || !DrawRoom_Drawable(inst)) return;
    const FoundEvent draw = FindDrawEvent(inst, EVENT_DRAW_NORMAL, memo);
    if (draw.event) {
        if (memo && memo->pass) memo->pass->Perform(inst, draw);
        else PerformDrawEvent(inst, draw, EVENT_DRAW_NORMAL);
        return;
    }
    if (!Instance_Of(inst)) return;
    CSprite* sprite = Sprite_Get(inst->sprite_index);
    if (!sprite) return;
    Draw_SetCurrentInstance(inst);
    const double image = inst->image_index;
    if (inst->image_xscale == 1.0f && inst->image_yscale == 1.0f && inst->image_angle == 0.0f &&
        inst->image_blend == 0xFFFFFF && inst->image_alpha == 1.0f) {
        const double fl = std::floor(image);
        sprite->SpriteDrawSimple(fl >= -2147483648.0 && fl <= 2147483647.0 ? int32_t(fl) : 0, inst->x, inst->y);
    } else {
        const double tr = std::trunc(image);
        sprite->SpriteDraw(tr >= -2147483648.0 && tr <= 2147483647.0 ? int32_t(tr) : 0, inst->x, inst->y,
                           inst->image_xscale, inst->image_yscale, inst->image_angle, inst->image_blend,
                           inst->image_alpha);
    }
    Draw_SetCurrentInstance(nullptr);
}

void DrawRoom_PerformDrawEvent(const int32_t rect[4], int32_t type, int32_t subtype) {
    (void)type;
    CRoom* room = Room_Running();
    if (!room) return;
    // No object has the event: the walk (and the layer scripts) are skipped.
    if (DrawRoom_HasLayers(room) && !LayerScriptsRun() && !AnyObjectHasDrawEvent(subtype)) {
        DrawRoom_SetVisibleRect(rect[0], rect[1], rect[2], rect[3]);
        return;
    }
    EventWalk(rect, subtype, false);
}

bool DrawRoom_PerformPreDraw(const int32_t rect[4], int32_t type, int32_t subtype, bool clear) {
    (void)type;
    // As for the other draw events: with no object having it and no layer script to run, the walk would
    // find nothing to perform (nor clear for): every frame's pass over the instances is skipped.
    CRoom* room = Room_Running();
    if (room && DrawRoom_HasLayers(room) && !LayerScriptsRun() && !AnyObjectHasDrawEvent(subtype)) {
        DrawRoom_SetVisibleRect(rect[0], rect[1], rect[2], rect[3]);
        return false;
    }
    return EventWalk(rect, subtype, clear);
}

void DrawTheRoom(const int32_t rect[4]) {
    ProfilerScope marker(PM_DrawTheRoom);
    DrawRoom_SetVisibleRect(rect[0], rect[1], rect[2], rect[3]);
    CRoom* room = Room_Running();
    if (!room) return;
    uint32_t flags = (GR_D3D_Is3D() || Runner_NewerMode()) ? 2 : 0;
    if (room->showColour) flags |= 1;
    if (flags) GR_D3D_Clear(Colour_ARGB(room->colour & 0xFFFFFF, 255), 1.0f, 0, flags | 6);
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_BEGIN);
    if (DrawRoom_HasLayers(room)) {
        DrawRoom_DrawLayers(rect);
    } else {
        GR_Quad_SetDepth(12000);
        DrawRoom_DrawBackgrounds(rect, false);
        const bool anyParticles = ParticleSystem_AnyAutomaticDraw();
        DrawRoom_DrawList(room, &g_RoomScratch.eventList);
        if (DrawRoom_TileCount(room) == 0 && !g_RoomScratch.eventList.empty()) {
            if (anyParticles) DrawRoom_DrawInstancesAndParticles(rect);
            else DrawRoom_DrawInstances();
        } else {
            DrawRoom_DrawLegacyMerged(rect);
        }
        GR_Quad_SetDepth(-12000);
        DrawRoom_DrawBackgrounds(rect, true);
        GR_Quad_SetDepth(-13000);
    }
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_END);
}

int32_t DrawRoom_TileCount(const CRoom* room) {
    return int32_t(std::min(room->tiles.size(), size_t(std::max(0, room->tileCount))));
}

void DrawRoom() {
    DrawRoom_NextFrame();
    UpkeepApplicationSurface();
    GR_View_SetAppSurface(GR_AppSurface().active, GR_Display().keepAspect);
    const AppSurfaceState& app = GR_AppSurface();
    const int32_t W = WindowW(), H = WindowH();
    int32_t rect[4] = {0, 0, W, H};
    DrawRoom_SetVisibleRect(0, 0, W, H);
    GR_D3D_SetViewport(0, 0, W, H);
    ShowRoomArea(0, 0, float(W), float(H));
    DrawRoom_SetPortScale(1.0f, 1.0f);

    CRoom* room = Room_Running();
    // The room's switches as the frame starts.
    const bool viewsEnabled = room && room->enableViews, hasLayers = room && DrawRoom_HasLayers(room);
    const bool clearBeforeViews = room && room->clearViewBackground;
    // Pre-draw on the window.
    const bool clear = room && room->clearDisplayBuffer && app.active;
    const bool saved3D = GR_D3D_Is3D();
    if (Runner_NewerMode()) GR_D3D_Set3D(false);
    const bool cleared = DrawRoom_PerformPreDraw(rect, 8, EVENT_DRAW_PRE, clear);
    GR_D3D_Set3D(saved3D);
    const bool clearAfter = clear && !cleared;

    if (app.active) DrawRoom_SetSurfaceTarget(0, app.id);
    DrawRoom_UpdateViews();
    // Legacy tiles are drawn largest depth first.
    if (room && !hasLayers) {
        const size_t n = size_t(DrawRoom_TileCount(room));
        std::stable_sort(room->tiles.begin(), room->tiles.begin() + std::ptrdiff_t(n),
                         [](const RoomTile& a, const RoomTile& b) { return a.depth > b.depth; });
    }

    if (room && viewsEnabled) {
        if (clearBeforeViews) GR_Draw_Clear(WindowColour());
        for (int32_t i = 0; i < 8; ++i) {
            Run_SetViewCurrent(i);
            const RoomView v = room->views[i];
            if (v.visible) DrawView(v);
        }
        GR_Batch_Flush();
    } else if (room) {
        Run_SetViewCurrent(0);
        GR_Batch_Flush();
        GR_D3D_SetViewport(0, 0, app.width, app.height);
        ShowRoomArea(0, 0, float(room->width), float(room->height));
        CurrentRect(rect);
        DrawTheRoom(rect);
    }
    if (app.active) DrawRoom_ResetSurfaceTarget();

    // The window pass: post-draw.
    const bool window3D = GR_D3D_Is3D();
    GR_D3D_Set3D(false);
    rect[0] = rect[1] = 0;
    rect[2] = W;
    rect[3] = H;
    DrawRoom_SetVisibleRect(0, 0, W, H);
    GR_D3D_SetViewport(0, 0, W, H);
    GR_D3D_SetViewArea(0, 0, float(W), float(H), 0);
    float psx, psy;
    DrawRoom_PortScale(&psx, &psy);
    DrawRoom_SetPortScale(1.0f, 1.0f);
    if (clearAfter && !(app.autoDraw && app.active && AppSurfaceCoversWindow(app.id, W, H)))
        GR_Draw_Clear(WindowColour());
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_POST);

    if (GR_Surface_StackDepth() > 0) {
        Error_Show(kUnbalancedStack, false);
        // The stack goes back to the window so that the next frame starts clean.
        for (int32_t guard = 0; guard < 64 && GR_Surface_StackDepth() > 0; ++guard) DrawRoom_ResetSurfaceTarget();
        GR_D3D_Set3D(window3D);
        Run_SetViewCurrent(0);
        return;
    }
    DrawRoom_SetPortScale(psx, psy);
    if (Runner_NewerMode()) GR_Quad_SetDepth(0);
    if (app.autoDraw && app.active) DrawRoom_DrawAppSurface(app.id, 0, 0, float(W), float(H), GR_Display().keepAspect, true);

    // The GUI pass, in window space.
    GR_D3D_Set3D(false);
    if (!Runner_NewerMode()) GR_Quad_SetDepth(0);
    GUI_SetInPass(true);
    DrawRoom_SetGUIView();
    CurrentRect(rect);
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_GUI_BEGIN);
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_GUI);
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_GUI_END);
    GUI_SetInPass(false);
    DrawCursor();
    GR_D3D_Set3D(window3D);
    Run_SetViewCurrent(0);
}

void DrawRoom_PrepareApplicationSurface() { UpkeepApplicationSurface(); }

void DrawRoom_Reset() {
    GR_AppSurface_Reset();
    State_MakeFresh(&g_RoomScratch);
    DrawRoom_ResetViewState();
    DrawRoom_ResetLayerLists();
}
