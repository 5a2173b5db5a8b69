// Room drawing's view of the world: the running room, its instances, views, tiles and background slots as
// the room drawer reads them, the default draw's instance fields, draw_path, and the draw phase, screen
// sizing and GUI mapping hooks that connect the two.
#include "app/room_draw_install.h"

#include <algorithm>
#include <vector>

#include "assets/background.h"
#include "assets/background_table.h"
#include "core/error_report.h"
#include "core/run_state.h"
#include "core/script.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "draw/draw_hooks.h"
#include "draw/draw_primitives.h"
#include "draw/layer_draw.h"
#include "draw/room_draw.h"
#include "draw/room_views.h"
#include "gfx/cameras.h"
#include "gfx/frame.h"
#include "gfx/surfaces.h"
#include "input/input_hooks.h"
#include "input/io_state.h"
#include "lib/fn_debug.h"
#include "engine/startup.h"
#include "runner/gen8_header.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/instance_iterator.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/room.h"
#include "world/world_hooks.h"

namespace {
CInstance* Live(CInstance* inst) { return inst && !inst->marked && !inst->destroyed && !inst->deactivated ? inst : nullptr; }

class WorldRoomScene final : public RoomDrawScene {
public:
    bool Info(RoomDrawInfo* out) override {
        const CRoom* r = Room_Running();
        if (!r) return false;
        out->width = r->width;
        out->height = r->height;
        out->colour = r->colour;
        out->showColour = r->showColour != 0;
        out->viewsEnabled = r->enableViews != 0;
        out->clearBeforeViews = r->clearViewBackground != 0;
        out->clearDisplay = r->clearDisplayBuffer != 0;
        const RoomLayers* layers = Layer_RoomState(const_cast<CRoom*>(r));
        out->hasLayers = layers && layers->count > 0;
        return true;
    }
    void GetView(int32_t i, RoomDrawView* out) override {
        const CRoom* r = Room_Running();
        if (!r || i < 0 || i >= 8) {
            *out = RoomDrawView{};
            return;
        }
        const RoomView& v = r->views[i];
        *out = RoomDrawView{v.visible, v.xview,   v.yview,   v.wview,   v.hview,  v.xport,    v.yport,   v.wport,
                            v.hport,   v.angle,   v.hborder, v.vborder, v.hspeed, v.vspeed,   v.object,  v.surfaceId,
                            v.cameraId};
    }
    void SetViewPosition(int32_t i, float x, float y) override {
        if (CRoom* r = Room_Running(); r && i >= 0 && i < 8) {
            r->views[i].xview = x;
            r->views[i].yview = y;
        }
    }
    bool FollowTarget(int32_t object, float* x, float* y) override {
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
    void DrawList(std::vector<CInstance*>* out) override {
        out->clear();
        const CRoom* r = Room_Running();
        if (!r) return;
        // The active list keeps ascending depth: drawing walks it from its end.
        for (CInstance* i = r->activeInstances.last; i; i = i->listPrev) out->push_back(i);
    }
    RoomDrawInstanceState InstanceState(CInstance* inst) override {
        RoomDrawInstanceState s;
        s.destroyed = inst->marked || inst->destroyed;
        s.deactivated = inst->deactivated;
        s.visible = inst->visible != 0;
        s.depth = inst->depth;
        return s;
    }
    bool HasDrawEvent(CInstance* inst, int32_t subtype) override {
        return inst->object && Object_HasEvent(inst->object, 8, subtype);
    }
    void PerformDrawEvent(CInstance* inst, int32_t subtype) override { Event_Perform(inst, inst, 8, subtype); }
    bool AnyObjectHasDrawEvent(int32_t subtype) override {
        return subtype >= 0 && subtype < OBJECT_LIST_SUBTYPES && ObjectLists_State().counts[8][subtype] > 0;
    }
    void SortTiles() override {
        CRoom* r = Room_Running();
        if (!r) return;
        const size_t n = std::min(r->tiles.size(), size_t(std::max(0, r->tileCount)));
        std::stable_sort(r->tiles.begin(), r->tiles.begin() + std::ptrdiff_t(n),
                         [](const RoomTile& a, const RoomTile& b) { return a.depth > b.depth; });
        m_tiles.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const RoomTile& t = r->tiles[i];
            m_tiles[i] = RoomDrawTile{t.x,     t.y,      t.background, t.left,     t.top,     t.width, t.height,
                                      t.depth, t.xscale, t.yscale,     uint32_t(t.blend), t.alpha, t.visible};
        }
    }
    int32_t TileCount() override { return int32_t(m_tiles.size()); }
    const RoomDrawTile* Tiles() override { return m_tiles.data(); }
    void GetBackground(int32_t i, RoomDrawBackground* out) override {
        const CRoom* r = Room_Running();
        if (!r || i < 0 || i >= 8) {
            *out = RoomDrawBackground{};
            return;
        }
        const RoomBackground& b = r->backgrounds[i];
        *out = RoomDrawBackground{b.visible, b.foreground, b.index,  b.x,      b.y,
                                  b.htiled,  b.vtiled,     b.xscale, b.yscale, uint32_t(b.blend),
                                  b.alpha};
    }
    // Layers in drawing order: the room keeps them by ascending depth, drawing starts at the largest.
    int32_t LayerCount() override {
        m_layers.clear();
        const RoomLayers* rl = Layer_RoomState(Room_Running());
        if (!rl) return 0;
        for (CRoomLayer* l = rl->last; l; l = l->prev) m_layers.push_back(l);
        return int32_t(m_layers.size());
    }
    void GetLayer(int32_t i, RoomDrawLayer* out) override {
        const CRoomLayer* l = m_layers[size_t(i)];
        *out = RoomDrawLayer{l->id, l->depth, l->x, l->y, l->visible != 0, l->beginScript, l->endScript, l->shader};
    }
    void WalkLayer(int32_t i, RoomElementVisitor* v) override {
        for (const CRoomLayerElement* e = m_layers[size_t(i)]->elements.first; e; e = e->next) {
            RoomDrawElement d;
            if (!Describe(e, &d)) continue;
            if (!v->Visit(d)) return;
        }
    }
    bool ForcedDepth(float* depth) override {
        if (!Layer_State().forceDrawDepth) return false;
        *depth = float(Layer_State().forcedDepth);
        return true;
    }
    uint32_t TilemapGlobalMask() override { return Layer_State().tilemapGlobalMask; }
    bool LayerScriptsRun() override { return Layer_State().scriptInstance || ScriptObjectsOn(); }
    void RunLayerScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype) override {
        if (script == -1) return;
        CInstance* self = ScriptObjectsOn() ? reinterpret_cast<CInstance*>(g_GlobalObject) : Layer_State().scriptInstance;
        if (!self) return;
        const ErrorEventContext saved = g_ErrorContext;
        g_ErrorContext.objectIndex = layerId;
        g_ErrorContext.eventType = type;
        g_ErrorContext.eventSubtype = subtype;
        RValue result;
        Script_Perform(script, self, self, 0, &result, nullptr);
        RValue_ReleaseToUndefined(&result);
        g_ErrorContext.objectIndex = saved.objectIndex;
        g_ErrorContext.eventType = saved.eventType;
        g_ErrorContext.eventSubtype = saved.eventSubtype;
    }
    int32_t CursorSprite() override { return g_RunState.cursorSprite; }
    int64_t StepCount() override { return Run_StepCount(); }
    void MouseWindowPosition(int32_t* x, int32_t* y) override {
        *x = g_PointerEventsFrame[0].x;
        *y = g_PointerEventsFrame[0].y;
    }

private:
    static bool ScriptObjectsOn() { return (g_GeneralHeader.infoFlags & 0x8000) != 0; }
    static bool Describe(const CRoomLayerElement* e, RoomDrawElement* d) {
        d->kind = e->kind;
        switch (e->kind) {
            case LAYER_ELEMENT_BACKGROUND: {
                const LayerBackgroundSettings* b = static_cast<const CRoomLayerBackground*>(e)->settings;
                if (!b) return false;
                d->visible = b->visible != 0;
                d->sprite = b->sprite;
                d->htiled = b->htiled != 0;
                d->vtiled = b->vtiled != 0;
                d->xscale = b->xscale;
                d->yscale = b->yscale;
                d->stretch = b->stretch != 0;
                d->colour = uint32_t(b->blend) & 0xFFFFFF;
                d->alpha = b->alpha;
                d->frame = b->imageIndex;
                return true;
            }
            case LAYER_ELEMENT_INSTANCE: d->instance = static_cast<const CRoomLayerInstance*>(e)->instance; return true;
            case LAYER_ELEMENT_SPRITE: {
                const auto* s = static_cast<const CRoomLayerSprite*>(e);
                d->sprite = s->sprite;
                d->frame = s->imageIndex;
                d->xscale = s->xscale;
                d->yscale = s->yscale;
                d->angle = s->angle;
                d->colour = s->blend & 0xFFFFFF;
                d->alpha = s->alpha;
                d->x = s->x;
                d->y = s->y;
                return true;
            }
            case LAYER_ELEMENT_TILEMAP: {
                const auto* t = static_cast<const CRoomLayerTilemap*>(e);
                d->tilemap = RoomDrawTilemap{t->tileset, t->x, t->y, t->width, t->height, t->frame, t->cells, t->mask};
                return true;
            }
            case LAYER_ELEMENT_PARTICLES:
                d->particleSystem = static_cast<const CRoomLayerParticleSystem*>(e)->system;
                return true;
            case LAYER_ELEMENT_TILE: {
                const auto* t = static_cast<const CRoomLayerTile*>(e);
                d->visible = t->visible != 0;
                d->sprite = t->sprite;
                d->x = t->x;
                d->y = t->y;
                d->width = t->width;
                d->height = t->height;
                d->xscale = t->xscale;
                d->yscale = t->yscale;
                d->colour = t->blend & 0xFFFFFF;
                d->alpha = t->alpha;
                d->left = t->left;
                d->top = t->top;
                return true;
            }
            default: return false;
        }
    }

    std::vector<RoomDrawTile> m_tiles;
    std::vector<CRoomLayer*> m_layers;
};

WorldRoomScene g_WorldRoomScene;

bool InstanceFields(CInstance* p, DrawInstanceFields* out) {
    CInstance* inst = Instance_Of(p);
    if (!inst) return false;
    out->spriteIndex = inst->sprite_index;
    out->imageIndex = inst->image_index;
    out->x = inst->x;
    out->y = inst->y;
    out->xscale = inst->image_xscale;
    out->yscale = inst->image_yscale;
    out->angle = inst->image_angle;
    out->blend = inst->image_blend;
    out->alpha = inst->image_alpha;
    return true;
}
// The application surface and view surfaces through the surface module; views' cameras through the camera
// manager; the surface stack's view set-up and GUI view through the room drawer.
void InstallSurfacesAndCameras() {
    RoomDrawHooks& h = g_RoomDrawHooks;
    // The application_surface variable reads the run state's id: it follows the surface the drawer makes
    // and frees, so that scripts name the live surface (a restarted game's Create resizes it).
    h.surfaceCreate = [](int32_t w, int32_t hh) {
        const int32_t id = GR_Surface_Create(w, hh, -1);
        GR_Surface_SetAppSurface(id);
        g_RunState.appSurfaceId = uint32_t(id);
        return id;
    };
    h.surfaceExists = GR_Surface_Exists;
    h.surfaceFree = [](int32_t id, bool force) {
        GR_Surface_Free(id, force);
        if (g_RunState.appSurfaceId == uint32_t(id)) g_RunState.appSurfaceId = uint32_t(kNoAppSurface);
    };
    h.surfaceResize = [](int32_t id, int32_t w, int32_t hh) { GR_Surface_Resize(id, w, hh); };
    h.surfaceSize = [](int32_t id, int32_t* w, int32_t* hh) {
        *w = GR_Surface_GetWidth(id);
        *hh = GR_Surface_GetHeight(id);
    };
    h.surfaceSetTarget = [](int32_t id) { return GR_Surface_SetTarget(0, id); };
    h.surfaceResetTarget = [] { GR_Surface_ResetTarget(); };
    h.surfaceStackDepth = [] { return int32_t(GR_Surface_StackDepth()); };
    h.surfaceHasTexture = [](int32_t id) { return GR_Surface_GetD3DTexture(id) != nullptr; };
    h.surfaceDrawStretched = [](int32_t id, float x, float y, float w, float hh) {
        GR_Surface_DrawStretched(id, x, y, w, hh, 0xFFFFFF, 1.0f);
    };
    h.cameraUpdate = [](int32_t id) {
        CCamera* c = g_CameraManager.Find(id);
        if (c) c->Update();
        return c != nullptr;
    };
    h.cameraBegin = [](int32_t id) {
        CCamera* c = g_CameraManager.SetActive(id);
        if (!c) return false;
        c->RunBeginScript();
        c->Apply();
        return true;
    };
    h.cameraEnd = [] {
        if (CCamera* c = g_CameraManager.GetActive()) c->RunEndScript();
        g_CameraManager.SetActive(-1);
    };
    g_SurfaceHooks.setView = [](float x, float y, float w, float hh, float angle) {
        if (g_NewerMode) View_SetProjection(x, y, w, hh, angle);
        else GR_D3D_SetViewArea(x, y, w, hh, angle);
    };
    g_SurfaceHooks.drawingGui = [] { return g_GUISettings.inGuiPass; };
    g_SurfaceHooks.setGuiView = DrawRoom_SetGUIView;
}

// Tile sets and the drawing of tiles and tilemaps for the layer built-ins (draw_tile, draw_tilemap).
void InstallTileDrawing() {
    WorldHooks& l = World_Hooks();
    l.drawTile = [](int32_t tileset, uint32_t data, int32_t frame, float x, float y, float depth) {
        DrawRoom_DrawTile(GR_VisibleRect, tileset, data, frame, x, y, depth, Layer_State().tilemapGlobalMask);
    };
    l.drawTilemap = [](const CRoomLayerTilemap* t, float x, float y, float depth) {
        const RoomDrawTilemap m{t->tileset, t->x, t->y, t->width, t->height, t->frame, t->cells, t->mask};
        DrawRoom_DrawTilemap(GR_VisibleRect, nullptr, m, x, y, depth, Layer_State().tilemapGlobalMask);
    };
}
}  // namespace

void App_InstallRoomDraw() {
    g_RoomDrawScene = &g_WorldRoomScene;

    DrawWorldHooks& d = g_DrawWorldHooks;
    d.instanceFields = InstanceFields;
    d.roomSize = [](int32_t* w, int32_t* h) {
        const CRoom* r = Room_Running();
        if (!r) return false;
        *w = r->width;
        *h = r->height;
        return true;
    };
    d.pathExists = Path_Exists;
    d.pathDraw = [](int32_t path, float x, float y, bool absolute) {
        const CPath* p = Path_Get(path);
        if (!p) return;
        const std::vector<float> xy = p->DrawVertices(x, y, absolute);
        GR_Draw_LineStrip(xy.data(), int(xy.size() / 2));
    };
    // Surface tags go where show_debug_message's go: to the debugger link, when one takes them.
    d.debugTag = [](int type, const char* text) {
        if (Debug_AddTagHook) Debug_AddTagHook(type, text);
    };
    InstallSurfacesAndCameras();
    InstallTileDrawing();
    // Window positions to GUI positions go through the GUI transform's inverse.
    Input_Hooks().windowToGuiMatrix = [](float m[16]) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[4 * r + c] = g_GUIInverse.m[r][c];
    };
}
