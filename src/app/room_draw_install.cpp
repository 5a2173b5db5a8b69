// Room drawing's view of the world: the running room, its instances, views, tiles and background slots as
// the room drawer reads them, the default draw's instance fields, draw_path, and the draw phase, screen
// sizing and GUI mapping hooks that connect the two.
#include "app/room_draw_install.h"

#include <algorithm>
#include <vector>

#include "draw/draw_hooks.h"
#include "draw/draw_primitives.h"
#include "draw/room_draw.h"
#include "draw/room_views.h"
#include "input/input_hooks.h"
#include "input/io_state.h"
#include "runner/startup.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/instance_iterator.h"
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
        out->hasLayers = false;  // layers join when the world keeps them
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
        return subtype >= 0 && subtype < OBJECT_LIST_SUBTYPES && g_ObjectLists.counts[8][subtype] > 0;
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
    int32_t LayerCount() override { return 0; }
    void GetLayer(int32_t, RoomDrawLayer* out) override { *out = RoomDrawLayer{}; }
    void WalkLayer(int32_t, RoomElementVisitor*) override {}
    bool ForcedDepth(float*) override { return false; }
    uint32_t TilemapGlobalMask() override { return 0xFFFFFFFFu; }
    bool LayerScriptsRun() override { return false; }
    void RunLayerScript(int32_t, int32_t, int32_t, int32_t) override {}
    int32_t CursorSprite() override { return g_RunState.cursorSprite; }
    int64_t StepCount() override { return g_RunState.stepCount; }
    void MouseWindowPosition(int32_t* x, int32_t* y) override {
        *x = g_PointerEventsFrame[0].x;
        *y = g_PointerEventsFrame[0].y;
    }

private:
    std::vector<RoomDrawTile> m_tiles;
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
}  // namespace

void App_InstallRoomDraw() {
    g_RoomDrawScene = &g_WorldRoomScene;
    g_WorldHooks.drawRoom = DrawRoom;
    g_WorldHooks.sizeScreenToRoom = Room_UpdateScreenSize;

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
    // Window positions to GUI positions go through the GUI transform's inverse.
    Input_Hooks().windowToGuiMatrix = [](float m[16]) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[4 * r + c] = g_GUIInverse.m[r][c];
    };
}
