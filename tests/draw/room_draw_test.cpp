// Room drawing of a real running room on the null device: the per-frame draw-event order with views on,
// off and on with none visible, the layer walk (order, layer scripts, deactivated instances, hidden
// layers), the default draw, the application surface's life and the unbalanced surface stack, and the
// legacy interleaving of instances, particles and tiles.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/background.h"
#include "assets/assets_state.h"
#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/code.h"
#include "core/compiled_link.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/script.h"
#include "draw/draw_direct.h"
#include "draw/draw_primitives.h"
#include "draw/draw_state.h"
#include "draw/layer_draw.h"
#include "draw/particles.h"
#include "draw/room_draw.h"
#include "draw/room_views.h"
#include "draw_road_test_util.h"
#include "gfx/bitmap32.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/state_manager.h"
#include "gfx/surfaces.h"
#include "gfx/textures.h"
#include "platform/gpu/gpu_device.h"
#include "runner/gen8_header.h"
#include "runner/shell_state.h"
#include "support/world_fixture.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
constexpr int32_t kDrawSubtypes[] = {EVENT_DRAW_NORMAL, EVENT_DRAW_GUI,   EVENT_DRAW_BEGIN,     EVENT_DRAW_END,
                                     EVENT_DRAW_GUI_BEGIN, EVENT_DRAW_GUI_END, EVENT_DRAW_PRE, EVENT_DRAW_POST};

// The layer script: logs "layer<id of the layer in the error context>:<subtype>".
std::vector<std::string>* g_ScriptLog = nullptr;
RValue& tkl_Script_layer_log(CInstance*, CInstance*, RValue& result, int, RValue**) {
    if (g_ScriptLog)
        g_ScriptLog->push_back("layer" + std::to_string(Error_EventContext().objectIndex) + " Draw" +
                               std::to_string(Error_EventContext().eventSubtype));
    RValue_SetReal(&result, 0);
    return result;
}
CompiledFunctionEntry g_ScriptTable[] = {
    {"tkl_Script_layer_log", reinterpret_cast<void (*)()>(tkl_Script_layer_log)}};
void FillScripts(CompiledLinkRecord* r) {
    r->entryCount = 1;
    r->functions = g_ScriptTable;
    r->stackTraceHead = nullptr;
}

// An SCPT body with the one script "layer_log" (index 0).
bool LoadLayerScript() {
    std::vector<uint8_t> file(4 + 4 + 8, 0);
    const uint32_t count = 1, entry = 8, name = uint32_t(file.size());
    const char text[] = "layer_log";
    file.insert(file.end(), text, text + sizeof text);
    memcpy(&file[0], &count, 4);
    memcpy(&file[4], &entry, 4);
    memcpy(&file[8], &name, 4);
    return Script_Load(file.data(), file.size(), file.data(), file.size()) && Script_Prepare();
}

class RoomDrawTest : public WorldFixture {
protected:
    int32_t objA = -1, objB = -1, objC = -1, objD = -1, objQuiet = -1;
    CRoom* room = nullptr;

    void SetUp() override {
        WorldFixture::SetUp();
        Layer_InitPools();  // as a run's first room load makes them, before any layer-script instance
        drawtest::OpenNullDevice();
        Draw_ResetState();
        objA = AddObject("a");
        objB = AddObject("b");
        objC = AddObject("c");
        objD = AddObject("d");
        objQuiet = AddObject("q");  // no draw events: drawn from its sprite
        for (int32_t object : {objA, objB, objC, objD})
            for (int32_t subtype : kDrawSubtypes) On(object, EVENT_DRAW, subtype);
        StartGame();
        room = Room_Running();
        ASSERT_NE(room, nullptr);
        room->width = 64;
        room->height = 48;
    }
    void TearDown() override {
        GR_Batch_SetDrawObserver(nullptr);
        g_ScriptLog = nullptr;
        drawtest::CloseNullDevice();
        WorldFixture::TearDown();
    }
    CInstance* Add(int32_t object, float depth) {
        CInstance* inst = room->AddInstanceAtDepth(0, 0, depth, object);
        inst->visible = 1;
        return inst;
    }
    // The events run since the last call: "a:76 b:76 layer3:0 ...".
    std::string Log() {
        std::string s;
        for (std::string e : log) {
            const size_t at = e.find(" Draw");
            if (at != std::string::npos) e.replace(at, 5, ":");
            s += e + " ";
        }
        log.clear();
        return s;
    }
    void ShowView(int i) {
        room->views[i].visible = 1;
        room->views[i].wview = float(room->views[i].wport = 32);
        room->views[i].hview = float(room->views[i].hport = 24);
    }
};

TEST_F(RoomDrawTest, EventOrderWithViewsOffOnAndNoneVisible) {
    Add(objA, 10);
    DrawRoom();
    EXPECT_EQ(Log(), "a:76 a:72 a:0 a:73 a:77 a:74 a:64 a:75 ");
    room->enableViews = 1;
    ShowView(0);
    ShowView(3);
    DrawRoom();
    EXPECT_EQ(Log(), "a:76 a:72 a:0 a:73 a:72 a:0 a:73 a:77 a:74 a:64 a:75 ");
    room->views[0].visible = room->views[3].visible = 0;
    DrawRoom();
    EXPECT_EQ(Log(), "a:76 a:77 a:74 a:64 a:75 ");
    // None visible: the port extent keeps its start values and the scale factors come out tiny and negative.
    float sx, sy;
    DrawRoom_PortScale(&sx, &sy);
    EXPECT_LT(sx, 0.0f);
    EXPECT_GT(sx, -0.001f);
}

TEST_F(RoomDrawTest, SkippedInstancesAndDrawListOrder) {
    Add(objB, 0);
    Add(objA, 10);
    Add(objC, 8)->visible = 0;
    Add(objD, 5)->marked = true;  // destroyed this step
    DrawRoom();
    EXPECT_EQ(Log(), "a:76 b:76 a:72 b:72 a:0 b:0 a:73 b:73 a:77 b:77 a:74 b:74 a:64 b:64 a:75 b:75 ");
}

TEST_F(RoomDrawTest, LayersWalkInOrderWithTheirScriptsAndStopAtADeactivatedInstance) {
    g_ScriptLog = &log;
    CompiledLink_Load(FillScripts);
    ASSERT_TRUE(LoadLayerScript());
    Layer_EnsureScriptInstance();
    CInstance* a = Add(objA, 0);
    CInstance* b = Add(objB, 0);
    CInstance* c = Add(objC, 0);
    CInstance* d = Add(objD, 0);
    CInstance* e = Add(objD, 0);
    CRoomLayer* back = Layer_Create(room, 100, "back");
    CRoomLayer* front = Layer_Create(room, -100, "front");
    CRoomLayer* hidden = Layer_Create(room, -200, "hidden");
    // A new element goes to the front of its layer: back lists a, c, d; d lies behind c, deactivated.
    Layer_AttachInstance(room, back, d);
    Layer_AttachInstance(room, back, c);
    Layer_AttachInstance(room, back, a);
    Layer_AttachInstance(room, front, b);
    Layer_AttachInstance(room, hidden, e);
    c->deactivated = 1;
    back->beginScript = 0;
    hidden->visible = 0;
    hidden->beginScript = hidden->endScript = 0;
    DrawRoom();
    const std::string L = "layer" + std::to_string(back->id);
    EXPECT_EQ(Log(), L + ":76 a:76 b:76 " + L + ":72 a:72 b:72 " + L + ":0 a:0 b:0 " + L + ":73 a:73 b:73 " + L +
                         ":77 a:77 b:77 " + L + ":74 a:74 b:74 " + L + ":64 a:64 b:64 " + L + ":75 a:75 b:75 ");
    EXPECT_EQ(Error_EventContext().objectIndex, -1);  // the layer scripts' context is put back
    c->deactivated = 0;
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
    DrawRoom_SetVisibleRect(0, 0, 64, 48);
    CInstance* q = Add(objQuiet, 0);
    q->sprite_index = index;
    q->x = 4;
    // (the smallest u of the quad, frame): image_index -0.5 with the default transform draws frame
    // floor(-0.5) = -1, which wraps to the last; any other transform truncates to frame 0.
    const struct {
        float xscale;
        float image;
        float u;
    } cases[] = {{1, -0.5f, 24.0f / 32}, {2, -0.5f, 0.0f}, {1, 2.7f, 16.0f / 32}};
    for (const auto& c : cases) {
        GR_Batch_Flush();
        q->image_xscale = c.xscale;
        q->image_index = c.image;
        DrawRoom_DrawInstance(q);
        const std::vector<SVertexTCP> v = drawtest::BatchVerts<SVertexTCP>();
        ASSERT_EQ(v.size(), 6u);
        float u = 1;
        for (const SVertexTCP& x : v) u = std::min(u, x.u);
        EXPECT_FLOAT_EQ(u, c.u) << c.xscale << " " << c.image;
    }
    EXPECT_EQ(Draw_CurrentInstance(), nullptr);
    // An invisible instance and one with a Draw event of its own are not drawn from the sprite.
    GR_Batch_Flush();
    q->visible = 0;
    DrawRoom_DrawInstance(q);
    CInstance* a = Add(objA, 0);
    a->sprite_index = index;
    DrawRoom_DrawInstance(a);
    EXPECT_EQ(GR_Batch_Count(), 0);
    EXPECT_EQ(Log(), "a:0 ");
    s->pageItems = nullptr;
    s->pageItemCount = 0;
    s->frameCount = 0;
    Sprite_ClearTable();
}

TEST_F(RoomDrawTest, ApplicationSurfaceKeepsItsSizeAcrossDisableAndIsFreedWithForce) {
    DrawRoom();
    const AppSurfaceState& app = GR_AppSurface();
    const int32_t first = app.id;
    EXPECT_TRUE(GR_Surface_Exists(first));
    EXPECT_EQ(app.width, 64);
    EXPECT_TRUE(app.active);
    GR_AppSurface_RequestResize(32, 16);
    DrawRoom();
    EXPECT_EQ(app.width, 32);
    EXPECT_FALSE(app.resizePending);
    EXPECT_EQ(GR_Surface_GetWidth(first), 32);
    GR_AppSurface_Enable(false);
    DrawRoom();
    EXPECT_EQ(app.id, kNoAppSurface);
    EXPECT_FALSE(app.active);
    EXPECT_FALSE(GR_Surface_Exists(first));
    EXPECT_EQ(app.width, 64);  // the window's size meanwhile
    GR_AppSurface_Enable(true);
    DrawRoom();
    ASSERT_TRUE(GR_Surface_Exists(app.id));
    EXPECT_TRUE(app.active);
    EXPECT_EQ(GR_Surface_GetWidth(app.id), 32);
    EXPECT_EQ(GR_Surface_GetHeight(app.id), 16);
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
}

std::vector<BatchDraw> g_RoomDraws;

TEST_F(RoomDrawTest, UnbalancedSurfaceStackSkipsTheGuiForThatFrameOnly) {
    Add(objA, 0);
    static int32_t target;
    target = GR_Surface_Create(8, 8, -1);
    On(objA, EVENT_DRAW, EVENT_DRAW_POST, [](CInstance*) { GR_Surface_SetTarget(0, target); });
    DrawRoom();
    EXPECT_EQ(Log(), "a:76 a:72 a:0 a:73 a:77 ");
    EXPECT_NE(mainTap.text.find("Unbalanced surface stack. You MUST use surface_reset_target() for each set."),
              std::string::npos);
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
    // Post-draw paints the window; the application surface then covers all of it.
    On(objA, EVENT_DRAW, EVENT_DRAW_POST, [](CInstance*) { GR_Draw_Clear(0xFF123456u); });
    g_RoomDraws.clear();
    GR_Batch_SetDrawObserver([](const BatchDraw& d) { g_RoomDraws.push_back(d); });
    DrawRoom();
    GR_Batch_Flush();
    EXPECT_EQ(Log(), "a:76 a:72 a:0 a:73 a:77 a:74 a:64 a:75 ");
    // Drawn 1:1 and opaque, the application surface reaches the window as a copy, not a shaded draw.
    CTexture* app = GR_Surface_GetD3DTexture(GR_AppSurface().id);
    ASSERT_NE(app, nullptr);
    int draws = 0;
    for (const BatchDraw& d : g_RoomDraws) draws += d.texture == app;
    EXPECT_EQ(draws, 0);
    ASSERT_TRUE(GR_D3D_ScreenTexture() && GR_D3D_ScreenTexture()->device && app->device);
    const int32_t w = app->width, h = app->height;
    ASSERT_EQ(GR_D3D_ScreenTexture()->width, w);
    ASSERT_EQ(GR_D3D_ScreenTexture()->height, h);
    std::vector<uint32_t> window(size_t(w) * size_t(h)), surface(window.size());
    // With nothing drawn after it, the copy waits for the present: the screen texture itself still
    // holds the post-draw paint.
    EXPECT_TRUE(GR_D3D_CopyDeferred());
    ASSERT_TRUE(Gpu_ReadTexture(GR_D3D_Device(), GR_D3D_ScreenTexture()->device->texture, window.data()));
    ASSERT_TRUE(Gpu_ReadTexture(GR_D3D_Device(), app->device->texture, surface.data()));
    EXPECT_EQ(window[0], 0xFF123456u);  // the post-draw paint, in memory order
    EXPECT_NE(surface[0], 0xFF123456u);
    // Read as the game reads the screen, it holds the surface: the read makes the copy first.
    uint8_t* screenPixels = GR_Screen_ReadPixels(0, 0, w, h);
    uint8_t* surfacePixels = GR_Texture_ReadPixels(app, 0, 0, w, h);
    ASSERT_TRUE(screenPixels && surfacePixels);
    EXPECT_FALSE(GR_D3D_CopyDeferred());
    EXPECT_EQ(std::memcmp(screenPixels, surfacePixels, size_t(w) * size_t(h) * 4), 0);
    QD_FREE(screenPixels);
    QD_FREE(surfacePixels);
    ASSERT_TRUE(Gpu_ReadTexture(GR_D3D_Device(), GR_D3D_ScreenTexture()->device->texture, window.data()));
    EXPECT_EQ(window, surface);
    // Scaled, it is drawn: one textured draw.
    g_RoomDraws.clear();
    DrawRoom_DrawAppSurface(GR_AppSurface().id, 0, 0, float(w) / 2, float(h) / 2, false, true);
    draws = 0;
    for (const BatchDraw& d : g_RoomDraws) draws += d.texture == app;
    EXPECT_EQ(draws, 1);
}

TEST_F(RoomDrawTest, LegacyTiesGoToInstancesThenParticlesThenTiles) {
    Background_ClearTable();
    const int32_t bgIndex = Background_CreateEmpty();
    CBackground* bg = Background_Get(bgIndex);
    std::vector<uint8_t> px(8 * 8 * 4, 255);
    bg->texture = GR_Texture_CreateFromPixels(8, 8, px.data(), uint32_t(px.size()));
    bg->width = bg->height = 8;
    RoomTile tile;
    tile.background = bgIndex;
    tile.width = tile.height = 8;
    tile.depth = 5;
    room->tiles = {tile};
    room->tileCount = 1;
    Add(objA, 5);
    // One shape particle in a system at the same depth.
    Particle_StartUp();
    Particle_CreateTextures();
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleType_Shape(type, 1);
    ParticleSystem_SetDepth(ps, 5);
    ParticleSystem_CreateParticles(ps, 10, 10, type, 1);
    ASSERT_FLOAT_EQ(ParticleSystem_MaxDrawDepth(), 5.0f);
    CTexture* tileTexture = GR_Texture_GetD3DTexture(bg->texture);

    // The batch's vertex count as each Draw event runs.
    static std::vector<std::string>* events;
    events = &log;
    On(objA, EVENT_DRAW, EVENT_DRAW_NORMAL,
       [](CInstance*) { events->back() += "@" + std::to_string(GR_Batch_Count()); });
    DrawRoom_SetVisibleRect(0, 0, 64, 48);
    const int32_t rect[4] = {0, 0, 64, 48};
    g_RoomDraws.clear();
    GR_Batch_SetDrawObserver([](const BatchDraw& d) { g_RoomDraws.push_back(d); });
    DrawRoom_DrawLegacyMerged(rect);
    EXPECT_EQ(Log(), "a:0@0 ");
    // The particle (6 vertices of its own texture), then the tile.
    ASSERT_EQ(g_RoomDraws.size(), 2u);
    EXPECT_NE(g_RoomDraws[0].texture, tileTexture);
    EXPECT_EQ(g_RoomDraws[0].count, 6u);
    EXPECT_EQ(g_RoomDraws[1].texture, tileTexture);
    EXPECT_EQ(g_RoomDraws[1].count, 6u);

    // A tile above the instance comes first.
    room->tiles[0].depth = 6;
    ParticleSystem_Destroy(ps);
    g_RoomDraws.clear();
    DrawRoom_DrawLegacyMerged(rect);
    EXPECT_EQ(Log(), "a:0@6 ");
    ASSERT_EQ(g_RoomDraws.size(), 1u);
    EXPECT_EQ(g_RoomDraws[0].texture, tileTexture);
    Background_ClearTable();
}

TEST_F(RoomDrawTest, PreDrawClearsOnceOnlyWhenAnInstanceReceivesIt) {
    int32_t rect[4] = {0, 0, 64, 48};
    CInstance* a = Add(objA, 0);
    CInstance* b = Add(objB, 1);
    EXPECT_TRUE(DrawRoom_PerformPreDraw(rect, 8, EVENT_DRAW_PRE, true));
    EXPECT_EQ(Log(), "b:76 a:76 ");
    a->visible = b->visible = 0;
    Add(objQuiet, 0);
    EXPECT_FALSE(DrawRoom_PerformPreDraw(rect, 8, EVENT_DRAW_PRE, true));
    EXPECT_EQ(Log(), "");
}

// A layer room where no object has the pre-draw event: nothing is performed or cleared, yet the visible
// rectangle is the one given, as after a walk; a layer script still runs for it.
TEST_F(RoomDrawTest, PreDrawWithoutTheEventInALayerRoomStillRunsLayerScripts) {
    for (int32_t object : {objA, objB, objC, objD}) {
        CEvent*& e = Object_Get(object)->events[EVENT_DRAW].Slot(EVENT_DRAW_PRE);
        delete e;
        e = nullptr;
    }
    ObjectLists_Rebuild();
    CRoomLayer* layer = Layer_Create(room, 0, "only");
    Layer_AttachInstance(room, layer, Add(objA, 0));
    Layer_AttachInstance(room, layer, Add(objQuiet, 0));
    int32_t rect[4] = {3, 4, 40, 30};
    EXPECT_FALSE(DrawRoom_PerformPreDraw(rect, 8, EVENT_DRAW_PRE, true));
    EXPECT_EQ(Log(), "");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GR_D3D_VisibleRect()[i], rect[i]) << i;

    g_ScriptLog = &log;
    CompiledLink_Load(FillScripts);
    ASSERT_TRUE(LoadLayerScript());
    Layer_EnsureScriptInstance();
    layer->beginScript = 0;
    EXPECT_FALSE(DrawRoom_PerformPreDraw(rect, 8, EVENT_DRAW_PRE, true));
    EXPECT_EQ(Log(), "layer" + std::to_string(layer->id) + ":76 ");
    // The other draw events still reach the object that has them.
    DrawRoom_PerformDrawEvent(rect, 8, EVENT_DRAW_BEGIN);
    EXPECT_EQ(Log(), "layer" + std::to_string(layer->id) + ":72 a:72 ");
}
}  // namespace
