// The drawing actions as they reach the device: every batch the null device is handed is recorded, so
// frames, positions, colours and primitive kinds show as drawn. Each action is also compared with the
// drawing service it wraps, called directly at the offset coordinates.
#include "draw/draw_road_test_util.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "draw/draw_primitives.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "platform/gpu/gpu_null.h"
#include "support/waiting_clock.h"
#include "families/action_functions.h"
#include "gfx/textures.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/run_values.h"

using drawtest::NullDeviceTest;

namespace {

struct Recorded {
    int kind;
    uint32_t stride;
    std::vector<uint8_t> bytes;
    size_t Count() const { return bytes.size() / stride; }
    // Position and colour of vertex i, of either layout.
    float X(size_t i) const { return Field<float>(i, stride == sizeof(SVertexTCP) ? 12 : 0); }
    float Y(size_t i) const { return Field<float>(i, stride == sizeof(SVertexTCP) ? 16 : 4); }
    float U(size_t i) const { return Field<float>(i, 0); }
    uint32_t Colour(size_t i) const { return Field<uint32_t>(i, stride == sizeof(SVertexTCP) ? 8 : 12); }
    template <typename T>
    T Field(size_t i, size_t at) const {
        T v;
        std::memcpy(&v, bytes.data() + i * stride + at, sizeof v);
        return v;
    }
};
std::vector<Recorded> g_Drawn;
void Record(const BatchDraw& d) {
    g_Drawn.push_back(Recorded{d.kind, d.stride, std::vector<uint8_t>(d.vertices, d.vertices + d.count * d.stride)});
}

RValue NumberArg(double v) {
    RValue r;
    RValue_SetReal(&r, v);
    return r;
}

BuiltinHandler ActionRow(const char* name) {
    for (auto rows : {ActionDraw_Rows(), ActionMedia_Rows()})
        for (const BuiltinRow& r : rows)
            if (std::strcmp(r.name, name) == 0) return r.handler;
    ADD_FAILURE() << "no row " << name;
    return nullptr;
}

class ActionDrawing : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        CRoom* room = Room_Get(Room_Add());
        room->width = 640;
        room->height = 480;
        Room_SetRunning(room);
        self = new CInstance(100, 50, 100001, -1, false);
        // A 4 x 1 page of 32 x 32 frames, each frame its own page item; the sprite's origin at (16, 16).
        std::vector<uint8_t> px(128 * 32 * 4, 255);
        page = GR_Texture_CreateFromPixels(128, 32, px.data(), uint32_t(px.size()));
        for (int i = 0; i < 4; ++i) {
            items[i] = STexturePageItem{int16_t(32 * i), 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(page)};
            itemTable[i] = &items[i];
        }
        Sprite_ClearTable();
        sprite = Sprite_CreateEmpty();
        CSprite* s = Sprite_Get(sprite);
        s->frameCount = 4;
        s->width = s->height = 32;
        s->xOrigin = s->yOrigin = 16;
        s->pageItems = itemTable;
        s->pageItemCount = 4;
        s->ownsPageItems = 0;
        s->ComputeCullRadius();
        GR_D3D_SetCullBounds(-1000, -1000, 2000, 2000);  // nothing drawn here is culled
        g_Drawn.clear();
        GR_Batch_SetDrawObserver(Record);
    }
    void TearDown() override {
        GR_Batch_SetDrawObserver(nullptr);
        GR_D3D_InvalidateCullBounds();
        Event_SetRelative(false);
        if (CSprite* s = Sprite_Get(sprite)) {
            s->pageItems = nullptr;
            s->pageItemCount = 0;
        }
        delete self;
        NullDeviceTest::TearDown();
    }
    void Act(const char* name, std::vector<double> values) {
        std::vector<RValue> args;
        for (double v : values) args.push_back(NumberArg(v));
        RValue r;
        if (BuiltinHandler h = ActionRow(name)) h(r, self, self, int(args.size()), args.data());
    }
    // Every batch drawn since the last call, the open one flushed first.
    std::vector<Recorded> Drawn() {
        GR_Batch_Flush();
        std::vector<Recorded> d = std::move(g_Drawn);
        g_Drawn.clear();
        return d;
    }
    // The frame a sprite quad shows (its left u on the 128-wide page over 32) and its left edge.
    static int FrameOf(const Recorded& r, size_t quad) { return int(r.U(6 * quad) * 128.0f / 32.0f + 0.5f); }
    static float LeftOf(const Recorded& r, size_t quad) {
        float left = r.X(6 * quad);
        for (size_t i = 6 * quad; i < 6 * quad + 6; ++i) left = std::min(left, r.X(i));
        return left;
    }
    static void ExpectSame(const std::vector<Recorded>& a, const std::vector<Recorded>& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].kind, b[i].kind) << what << " batch " << i;
            EXPECT_EQ(a[i].bytes, b[i].bytes) << what << " batch " << i;
        }
    }

    CInstance* self = nullptr;
    STexturePageItem items[4];
    STexturePageItem* itemTable[4];
    int page = -1;
    int32_t sprite = -1;
};

// A negative subimage draws the instance's image_index truncated; the relative flag offsets the position
// by the instance's; a missing sprite is reported and draws nothing.
TEST_F(ActionDrawing, SpriteFramesPositionsAndAMissingSprite) {
    self->image_index = 2.7f;
    const struct {
        double subimage;
        bool relative;
        int frame;
        float left;  // x 10 less the origin, plus 100 when relative
    } cases[] = {{-1, false, 2, -6}, {1, false, 1, -6}, {-1, true, 2, 94}, {0, true, 0, 94}};
    for (const auto& c : cases) {
        Event_SetRelative(c.relative);
        Act("action_draw_sprite", {double(sprite), 10, 20, c.subimage});
        const std::vector<Recorded> d = Drawn();
        ASSERT_EQ(d.size(), 1u) << c.subimage;
        ASSERT_EQ(d[0].Count(), 6u);
        EXPECT_EQ(FrameOf(d[0], 0), c.frame) << c.subimage;
        EXPECT_FLOAT_EQ(LeftOf(d[0], 0), c.left) << c.subimage << " " << c.relative;
        EXPECT_EQ(d[0].Colour(0), 0xFFFFFFFFu) << "white at full alpha whatever the draw colour";
    }
    Event_SetRelative(false);
    Act("action_draw_sprite", {double(sprite + 5), 10, 20, 0});
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(errors.Last(), "Trying to draw a non-existing sprite.");
}

// One frame-0 image per life, a sprite width apart; no life or a missing sprite draws nothing, silently.
TEST_F(ActionDrawing, LifeImagesOnePerLifeASpriteWidthApart) {
    const struct {
        double lives;
        size_t images;
    } cases[] = {{3, 3}, {1, 1}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        Run_SetLives(c.lives);
        Act("action_draw_life_images", {40, 20, double(sprite)});
        const std::vector<Recorded> d = Drawn();
        size_t quads = 0;
        for (const Recorded& r : d) quads += r.Count() / 6;
        ASSERT_EQ(quads, c.images) << c.lives;
        for (size_t i = 0; i < c.images; ++i) {
            EXPECT_EQ(FrameOf(d[0], i), 0);
            EXPECT_FLOAT_EQ(LeftOf(d[0], i), 40 - 16 + 32.0f * float(i)) << i;
        }
    }
    Run_SetLives(3);
    Act("action_draw_life_images", {40, 20, double(sprite + 9)});
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(errors.Last(), "");
}

// The health bar: back colour 0 draws no back and 1 a black one; bar colour 0 runs red, yellow, green
// (yellow at 50, the full green bar at 150), 1 black to white, 2..17 one colour each.
TEST_F(ActionDrawing, HealthBacksAndBarColours) {
    const struct {
        double health, back, bar;
        bool backDrawn;
        uint32_t backColour, barColour;
    } cases[] = {
        {50, 0, 0, false, 0, 0x00FFFF},  {150, 0, 0, false, 0, 0x00FF00}, {50, 1, 0, true, 0x000000, 0x00FFFF},
        {50, 5, 0, true, 0x000080, 0x00FFFF}, {100, 1, 1, true, 0x000000, 0xFFFFFF}, {30, 0, 12, false, 0, 0x0000FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.health) + " back " + std::to_string(int(c.back)) + " bar " +
                     std::to_string(int(c.bar)));
        Run_SetHealth(c.health);
        Act("action_draw_health", {10, 10, 110, 20, c.back, c.bar});
        std::vector<uint32_t> fills;  // the colour of each filled box (a batch of its own), in order
        for (const Recorded& r : Drawn())
            if (r.kind == PRIM_TRIANGLELIST) fills.push_back(r.Colour(0) & 0xFFFFFF);
        ASSERT_EQ(fills.size(), c.backDrawn ? 2u : 1u);
        if (c.backDrawn) {
            EXPECT_EQ(fills[0], c.backColour);
        }
        EXPECT_EQ(fills.back(), c.barColour);
    }
    // Nothing of the bar at 0 health: the back and its border only.
    Run_SetHealth(0);
    Act("action_draw_health", {10, 10, 110, 20, 4, 0});
    std::vector<uint32_t> fills;
    size_t lines = 0;
    for (const Recorded& r : Drawn()) {
        if (r.kind == PRIM_TRIANGLELIST) fills.push_back(r.Colour(0) & 0xFFFFFF);
        if (r.kind == PRIM_LINESTRIP) ++lines;
    }
    EXPECT_EQ(fills, std::vector<uint32_t>{0xFFFFFF});
    EXPECT_EQ(lines, 1u);
}

// Shapes go to the primitive they wrap with both corners offset in relative mode (sizes never), and the
// rectangle's outline flag is a number above 0.
TEST_F(ActionDrawing, ShapesMatchTheirPrimitivesAtTheOffsetCorners) {
    const struct {
        const char* action;
        std::vector<double> args;
        bool relative;
        void (*direct)();
    } cases[] = {
        {"action_draw_line", {0, 0, 10, 0}, true, [] { GR_Draw_Line(100, 50, 110, 50); }},
        {"action_draw_line", {0, 0, 10, 0}, false, [] { GR_Draw_Line(0, 0, 10, 0); }},
        {"action_draw_rectangle", {1, 2, 30, 40, 1}, false, [] { GR_Draw_Rectangle(1, 2, 30, 40, true); }},
        {"action_draw_rectangle", {1, 2, 30, 40, 0.4}, false, [] { GR_Draw_Rectangle(1, 2, 30, 40, true); }},
        {"action_draw_rectangle", {1, 2, 30, 40, 0}, false, [] { GR_Draw_Rectangle(1, 2, 30, 40, false); }},
        {"action_draw_rectangle", {1, 2, 30, 40, -1}, true, [] { GR_Draw_Rectangle(101, 52, 130, 90, false); }},
        {"action_draw_ellipse", {0, 0, 20, 10, 1}, true, [] { GR_Draw_Ellipse(100, 50, 120, 60, true); }},
        {"action_draw_arrow", {0, 0, 40, 0, 8}, true, [] { GR_Draw_Arrow(100, 50, 140, 50, 8); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.relative ? " relative" : ""));
        Event_SetRelative(c.relative);
        Act(c.action, c.args);
        const std::vector<Recorded> action = Drawn();
        Event_SetRelative(false);
        c.direct();
        const std::vector<Recorded> direct = Drawn();
        EXPECT_FALSE(action.empty());
        ExpectSame(action, direct, c.action);
    }
    // The outline is lines, the filled box triangles.
    Act("action_draw_rectangle", {1, 2, 30, 40, 1});
    EXPECT_EQ(Drawn()[0].kind, PRIM_LINESTRIP);
    Act("action_draw_rectangle", {1, 2, 30, 40, 0});
    EXPECT_EQ(Drawn()[0].kind, PRIM_TRIANGLELIST);
    // The relative line runs from the instance's position.
    Event_SetRelative(true);
    Act("action_draw_line", {0, 0, 10, 0});
    const std::vector<Recorded> line = Drawn();
    ASSERT_FALSE(line.empty());
    float minX = 1e9f, maxX = -1e9f;
    for (size_t i = 0; i < line[0].Count(); ++i) {
        minX = std::min(minX, line[0].X(i));
        maxX = std::max(maxX, line[0].X(i));
        EXPECT_NEAR(line[0].Y(i), 50, 1.01) << i;
    }
    EXPECT_NEAR(minX, 100, 1.01);
    EXPECT_NEAR(maxX, 110, 1.01);
}

// A sleep with redraw and no time presents one frame and does not wait; without redraw it waits on the
// clock and presents nothing.
TEST_F(ActionDrawing, SleepWithRedrawPresentsOneFrame) {
    testsupport::WaitingClock clock;
    auto* device = static_cast<GpuNullDevice*>(GR_D3D_Device());
    ASSERT_NE(device, nullptr);
    const struct {
        double ms, redraw;
        uint64_t presents;
        int64_t waited;  // microseconds the clock moved by sleeping
    } cases[] = {{0, 1, 1, 0}, {500, 0, 0, 500000}, {0.0004, 0, 0, 0}};
    for (const auto& c : cases) {
        const uint64_t presents = device->presents;
        const int64_t before = clock.now;
        Act("action_sleep", {c.ms, c.redraw});
        EXPECT_EQ(device->presents - presents, c.presents) << c.ms << " " << c.redraw;
        // Each reading of the clock moves it by 1 us: a few readings, no sleep.
        EXPECT_NEAR(double(clock.now - before), double(c.waited), 50) << c.ms << " " << c.redraw;
    }
}
}  // namespace
