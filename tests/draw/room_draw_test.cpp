// Room drawing on the null device through a recording scene: the per-frame draw-event order with views
// on, off and on with none visible, the layer walk (order, deactivated instances), the default draw, the
// application surface's life and the unbalanced surface stack.
#include <algorithm>
#include <string>
#include <vector>

#include "assets/background.h"
#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "draw/draw_direct.h"
#include "draw/draw_hooks.h"
#include "draw/layer_draw.h"
#include "draw/room_draw.h"
#include "draw/room_views.h"
#include "draw_road_test_util.h"
#include "gfx/surfaces.h"
#include "runner/gen8_header.h"

using drawtest::NullDeviceTest;

namespace {
struct FakeInst {
    std::string name;
    RoomDrawInstanceState state;
    bool events = true;  // has every draw event
    DrawInstanceFields fields;
};
CInstance* AsInst(FakeInst* f) { return reinterpret_cast<CInstance*>(f); }
FakeInst* Of(CInstance* i) { return reinterpret_cast<FakeInst*>(i); }

struct FakeLayer {
    RoomDrawLayer layer;
    std::vector<RoomDrawElement> elements;
};

class FakeScene final : public RoomDrawScene {
public:
    RoomDrawInfo info;
    RoomDrawView views[8];
    std::vector<FakeInst*> drawList;
    std::vector<FakeLayer> layers;
    std::vector<std::string> log;  // "name:subtype" per event performed
    std::vector<RoomDrawTile> tiles;

    bool Info(RoomDrawInfo* out) override {
        *out = info;
        return true;
    }
    void GetView(int32_t i, RoomDrawView* out) override { *out = views[i]; }
    void SetViewPosition(int32_t i, float x, float y) override {
        views[i].xview = x;
        views[i].yview = y;
    }
    bool FollowTarget(int32_t, float*, float*) override { return false; }
    void DrawList(std::vector<CInstance*>* out) override {
        out->clear();
        for (FakeInst* f : drawList) out->push_back(AsInst(f));
    }
    RoomDrawInstanceState InstanceState(CInstance* i) override { return Of(i)->state; }
    bool HasDrawEvent(CInstance* i, int32_t) override { return Of(i)->events; }
    void PerformDrawEvent(CInstance* i, int32_t subtype) override {
        log.push_back(Of(i)->name + ":" + std::to_string(subtype) + (countBatch ? "@" + std::to_string(GR_Batch_Count()) : ""));
        if (onEvent) onEvent(subtype);
    }
    bool AnyObjectHasDrawEvent(int32_t) override { return true; }
    void SortTiles() override {}
    int32_t TileCount() override { return int32_t(tiles.size()); }
    const RoomDrawTile* Tiles() override { return tiles.data(); }
    void GetBackground(int32_t, RoomDrawBackground* out) override { *out = RoomDrawBackground{}; }
    int32_t LayerCount() override { return int32_t(layers.size()); }
    void GetLayer(int32_t i, RoomDrawLayer* out) override { *out = layers[size_t(i)].layer; }
    void WalkLayer(int32_t i, RoomElementVisitor* v) override {
        for (const RoomDrawElement& e : layers[size_t(i)].elements)
            if (!v->Visit(e)) return;
    }
    bool ForcedDepth(float*) override { return false; }
    uint32_t TilemapGlobalMask() override { return 0xFFFFFFFFu; }
    bool LayerScriptsRun() override { return true; }
    void RunLayerScript(int32_t id, int32_t script, int32_t, int32_t subtype) override {
        if (script != -1) log.push_back("layer" + std::to_string(id) + ":" + std::to_string(subtype));
    }
    int32_t CursorSprite() override { return -1; }
    int64_t StepCount() override { return 0; }
    void MouseWindowPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }

    void (*onEvent)(int32_t subtype) = nullptr;
    bool countBatch = false;  // log the open batch's vertex count with each event
};
FakeScene* g_Scene = nullptr;

// A surface module that records what the room drawer asks of it.
struct FakeSurfaces {
    int32_t nextId = 5;
    std::vector<int32_t> live;
    int32_t w = 0, h = 0;
    int32_t depth = 0;
    std::vector<std::string> calls;
};
FakeSurfaces* g_Surf = nullptr;

void InstallFakeSurfaces() {
    RoomDrawHooks& h = g_RoomDrawHooks;
    h.surfaceCreate = [](int32_t w, int32_t hh) {
        g_Surf->w = w, g_Surf->h = hh;
        g_Surf->calls.push_back("create " + std::to_string(w) + "x" + std::to_string(hh));
        g_Surf->live.push_back(g_Surf->nextId);
        return g_Surf->nextId++;
    };
    h.surfaceExists = [](int32_t id) {
        for (int32_t l : g_Surf->live)
            if (l == id) return true;
        return false;
    };
    h.surfaceFree = [](int32_t id, bool force) {
        g_Surf->calls.push_back(std::string("free ") + (force ? "force" : "soft"));
        std::erase(g_Surf->live, id);
    };
    h.surfaceResize = [](int32_t, int32_t w, int32_t hh) { g_Surf->w = w, g_Surf->h = hh; };
    h.surfaceSize = [](int32_t, int32_t* w, int32_t* hh) { *w = g_Surf->w, *hh = g_Surf->h; };
    h.surfaceSetTarget = [](int32_t) {
        ++g_Surf->depth;
        return true;
    };
    h.surfaceResetTarget = [] {
        if (g_Surf->depth > 0) --g_Surf->depth;
    };
    h.surfaceStackDepth = [] { return g_Surf->depth; };
    h.surfaceHasTexture = [](int32_t) { return true; };
    h.surfaceDrawStretched = [](int32_t, float x, float y, float w, float hh) {
        g_Surf->calls.push_back("copy " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " " +
                                std::to_string(int(w)) + "x" + std::to_string(int(hh)));
    };
}

class RoomDrawTest : public NullDeviceTest {
protected:
    FakeScene scene;
    FakeInst a{"a", {}, true, {}};
    FakeInst b{"b", {}, true, {}};
    FakeSurfaces surfaces;
    bool savedNewer = g_NewerMode;

    void SetUp() override {
        NullDeviceTest::SetUp();
        DrawRoom_Reset();
        g_RoomDrawHooks = RoomDrawHooks{};
        g_RoomDrawScene = &scene;
        g_Surf = &surfaces;
        scene.info.width = 64;
        scene.info.height = 48;
        a.state.depth = 10;
        b.state.depth = 0;
        scene.drawList = {&a};
    }
    void TearDown() override {
        g_RoomDrawScene = nullptr;
        g_RoomDrawHooks = RoomDrawHooks{};
        DrawRoom_Reset();
        g_NewerMode = savedNewer;
        NullDeviceTest::TearDown();
    }
    std::string Log() {
        std::string s;
        for (const std::string& e : scene.log) s += e + " ";
        scene.log.clear();
        return s;
    }
    void ShowView(int i) {
        scene.views[i].visible = 1;
        scene.views[i].wview = scene.views[i].wport = 32;
        scene.views[i].hview = scene.views[i].hport = 24;
    }
};

TEST_F(RoomDrawTest, EventOrderWithViewsOffOnAndNoneVisible) {
    DrawRoom();
    EXPECT_EQ(Log(), "a:76 a:72 a:0 a:73 a:77 a:74 a:64 a:75 ");
    scene.info.viewsEnabled = true;
    ShowView(0);
    ShowView(3);
    DrawRoom();
    EXPECT_EQ(Log(), "a:76 a:72 a:0 a:73 a:72 a:0 a:73 a:77 a:74 a:64 a:75 ");
    scene.views[0].visible = scene.views[3].visible = 0;
    DrawRoom();
    EXPECT_EQ(Log(), "a:76 a:77 a:74 a:64 a:75 ");
    // None visible: the port extent keeps its start values and the scale factors come out tiny and negative.
    EXPECT_LT(g_PortScaleX, 0.0f);
    EXPECT_GT(g_PortScaleX, -0.001f);
}

TEST_F(RoomDrawTest, SkippedInstancesAndDrawListOrder) {
    FakeInst hidden{"h", {}, true, {}};
    hidden.state.visible = false;
    FakeInst gone{"g", {}, true, {}};
    gone.state.destroyed = true;
    scene.drawList = {&a, &hidden, &gone, &b};
    DrawRoom();
    EXPECT_EQ(Log(), "a:76 b:76 a:72 b:72 a:0 b:0 a:73 b:73 a:77 b:77 a:74 b:74 a:64 b:64 a:75 b:75 ");
}

TEST_F(RoomDrawTest, LayersWalkInOrderAndStopAtADeactivatedInstance) {
    FakeInst c{"c", {}, true, {}};
    c.state.deactivated = true;
    FakeInst d{"d", {}, true, {}};
    scene.info.hasLayers = true;
    RoomDrawElement ea, eb, ec, ed;
    ea.kind = eb.kind = ec.kind = ed.kind = ELEMENT_INSTANCE;
    ea.instance = AsInst(&a), eb.instance = AsInst(&b), ec.instance = AsInst(&c), ed.instance = AsInst(&d);
    FakeLayer back{{1, 100, 0, 0, true, 7, -1, -1}, {ea, ec, ed}};  // d lies behind a deactivated instance
    FakeLayer front{{2, -100, 0, 0, true, -1, -1, -1}, {eb}};
    FakeLayer hiddenLayer{{3, -200, 0, 0, false, 8, 8, -1}, {ed}};
    scene.layers = {back, front, hiddenLayer};
    DrawRoom();
    EXPECT_EQ(Log(),
              "layer1:76 a:76 b:76 layer1:72 a:72 b:72 layer1:0 a:0 b:0 layer1:73 a:73 b:73 layer1:77 a:77 b:77 "
              "layer1:74 a:74 b:74 layer1:64 a:64 b:64 layer1:75 a:75 b:75 ");
}

TEST_F(RoomDrawTest, DefaultDrawUsesTheSpriteWithoutADrawEvent) {
    // 4 frames of 8 x 8 side by side on one 32 x 8 page.
    std::vector<uint8_t> px(32 * 8 * 4, 255);
    const int page = GR_Texture_CreateFromPixels(32, 8, px.data(), uint32_t(px.size()));
    STexturePageItem items[4];
    STexturePageItem* table[4];
    for (int i = 0; i < 4; ++i) {
        items[i] = STexturePageItem{int16_t(8 * i), 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(page)};
        table[i] = &items[i];
    }
    Sprite_ClearTable();
    const int32_t index = Sprite_CreateEmpty();
    CSprite* s = Sprite_Get(index);
    ASSERT_NE(s, nullptr);
    s->frameCount = 4;
    s->width = s->height = 8;
    s->pageItems = table;
    s->pageItemCount = 4;
    s->ownsPageItems = 0;
    s->ComputeCullRadius();
    g_DrawWorldHooks.instanceFields = [](CInstance* i, DrawInstanceFields* out) {
        *out = Of(i)->fields;
        return true;
    };
    DrawRoom_SetVisibleRect(0, 0, 64, 48);
    a.events = false;
    a.fields.spriteIndex = index;
    a.fields.x = 4;
    // (the smallest u of the quad, frame): image_index -0.5 with the default transform draws frame
    // floor(-0.5) = -1, which wraps to the last; any other transform truncates to frame 0.
    const struct {
        float xscale;
        double image;
        float u;
    } cases[] = {{1, -0.5, 24.0f / 32}, {2, -0.5, 0.0f}, {1, 2.7, 16.0f / 32}};
    for (const auto& c : cases) {
        GR_Batch_Flush();
        a.fields.xscale = c.xscale;
        a.fields.imageIndex = c.image;
        DrawRoom_DrawInstance(AsInst(&a));
        const std::vector<SVertexTCP> v = Verts<SVertexTCP>();
        ASSERT_EQ(v.size(), 6u);
        float u = 1;
        for (const SVertexTCP& x : v) u = std::min(u, x.u);
        EXPECT_FLOAT_EQ(u, c.u) << c.xscale << " " << c.image;
    }
    EXPECT_EQ(CurrentDrawInstance, nullptr);
    // An invisible instance and one with a Draw event of its own are not drawn from the sprite.
    GR_Batch_Flush();
    a.state.visible = false;
    DrawRoom_DrawInstance(AsInst(&a));
    a.state.visible = true;
    a.events = true;
    DrawRoom_DrawInstance(AsInst(&a));
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Log(), "a:0 ");
    s->pageItems = nullptr;
    s->pageItemCount = 0;
    s->frameCount = 0;
    Sprite_ClearTable();
    g_DrawWorldHooks = DrawWorldHooks{};
}

TEST_F(RoomDrawTest, ApplicationSurfaceKeepsItsSizeAcrossDisableAndIsFreedWithForce) {
    InstallFakeSurfaces();
    DrawRoom();
    EXPECT_EQ(g_AppSurface.id, 5);
    EXPECT_EQ(g_AppSurface.width, 64);
    g_AppSurface.resizePending = true;
    g_AppSurface.requestedWidth = 32;
    g_AppSurface.requestedHeight = 16;
    DrawRoom();
    EXPECT_EQ(g_AppSurface.width, 32);
    ApplicationSurface_Enable(false);
    DrawRoom();
    EXPECT_EQ(g_AppSurface.id, kNoAppSurface);
    EXPECT_EQ(g_AppSurface.width, 64);  // the window's size meanwhile
    ApplicationSurface_Enable(true);
    DrawRoom();
    EXPECT_EQ(g_AppSurface.id, 6);
    EXPECT_EQ(surfaces.w, 32);
    EXPECT_EQ(surfaces.h, 16);
    std::string calls;
    for (const std::string& c : surfaces.calls)
        if (c.rfind("copy", 0) != 0) calls += c + "; ";
    EXPECT_EQ(calls, "create 64x48; free force; create 32x16; ");
    EXPECT_EQ(surfaces.depth, 0);
}

TEST_F(RoomDrawTest, UnbalancedSurfaceStackSkipsTheGuiForThatFrameOnly) {
    InstallFakeSurfaces();
    scene.onEvent = [](int32_t subtype) {
        if (subtype == EVENT_DRAW_POST) g_RoomDrawHooks.surfaceSetTarget(9);
    };
    DrawRoom();
    EXPECT_EQ(Log(), "a:76 a:72 a:0 a:73 a:77 ");
    EXPECT_NE(errors.quiet.Text().find("Unbalanced surface stack. You MUST use surface_reset_target() for each set."),
              std::string::npos);
    EXPECT_EQ(surfaces.depth, 0);
    scene.onEvent = nullptr;
    surfaces.calls.clear();
    DrawRoom();
    EXPECT_EQ(Log(), "a:76 a:72 a:0 a:73 a:77 a:74 a:64 a:75 ");
    ASSERT_EQ(surfaces.calls.size(), 1u);
    EXPECT_EQ(surfaces.calls[0], "copy 0,0 64x48");
}

TEST_F(RoomDrawTest, LegacyTiesGoToInstancesThenParticlesThenTiles) {
    Background_ClearTable();
    const int32_t bgIndex = Background_CreateEmpty();
    CBackground* bg = Background_Get(bgIndex);
    std::vector<uint8_t> px(8 * 8 * 4, 255);
    bg->texture = GR_Texture_CreateFromPixels(8, 8, px.data(), uint32_t(px.size()));
    bg->width = bg->height = 8;
    RoomDrawTile tile;
    tile.image = bgIndex;
    tile.width = tile.height = 8;
    tile.depth = 5;
    a.state.depth = 5;
    scene.tiles = {tile};
    scene.countBatch = true;
    g_Scene = &scene;
    static float particles;
    particles = 5;
    g_RoomDrawHooks.particlesMaxDrawDepth = [] { return particles; };
    g_RoomDrawHooks.particlesDrawAtDepth = [](float d) {
        g_Scene->log.push_back("p" + std::to_string(int(d)) + "@" + std::to_string(GR_Batch_Count()));
    };
    g_RoomDrawHooks.particlesNextDrawDepthBelow = [](float) { return -1e9f; };
    DrawRoom_SetVisibleRect(0, 0, 64, 48);
    const int32_t rect[4] = {0, 0, 64, 48};
    std::vector<uint32_t> counts;
    static std::vector<uint32_t>* seen;
    seen = &counts;
    GR_Batch_SetDrawObserver([](const BatchDraw& d) { seen->push_back(d.count); });
    DrawRoom_DrawLegacyMerged(rect);
    GR_Batch_SetDrawObserver(nullptr);
    EXPECT_EQ(Log(), "a:0@0 p5@0 ");
    EXPECT_EQ(counts, std::vector<uint32_t>{6});  // the tile last
    // A tile above the instance comes first.
    scene.tiles[0].depth = 6;
    particles = -1e9f;
    GR_Batch_Flush();
    DrawRoom_DrawLegacyMerged(rect);
    EXPECT_EQ(Log(), "a:0@6 ");
    Background_ClearTable();
}

TEST_F(RoomDrawTest, PreDrawClearsOnceOnlyWhenAnInstanceReceivesIt) {
    int32_t rect[4] = {0, 0, 64, 48};
    scene.drawList = {&a, &b};
    EXPECT_TRUE(DrawRoom_PerformPreDraw(rect, 8, EVENT_DRAW_PRE, true));
    a.events = b.events = false;
    EXPECT_FALSE(DrawRoom_PerformPreDraw(rect, 8, EVENT_DRAW_PRE, true));
}
}  // namespace
