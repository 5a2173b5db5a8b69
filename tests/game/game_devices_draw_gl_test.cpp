// The devices' draw bodies on the OpenGL device, read back from the screen texture: a switch shows the
// frame its step chose (used, blocked), an elevator stays on its first frame however long it runs, and a
// door is drawn where it has risen to. The sprites are made here, one solid colour per frame, at the
// game's sprite indices, so every pixel of the frame is known.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/state_manager.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "runner/asset_format.h"
#include "runner/debug_overlay.h"
#include "runner/gen8_header.h"
#include "engine/startup.h"
#include "support/game_test_load.h"
#include "support/subsystem_reset.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/builtin_variables.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "engine/game_step.h"

// Draws one frame of devices into a hidden 128 by 96 window and compares the screen texture, pixel
// for pixel, with an image painted on the CPU. SetUp builds the device and the sprites and opens
// the frame; the test then steps and draws its instances, and ReadBack closes the frame and copies
// it out. The engine's sprite table points into the fixture's own vectors, so those must outlive
// it and TearDown detaches them first. The function here hands LeakSanitizer the library names
// whose leaks it ignores.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libdbus\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\n";
}

namespace {
constexpr int W = 128, H = 96;
constexpr int32_t kSwitch = 14, kElevator = 28, kDoor = 29;
// One above the highest sprite index used, 36: it sizes both the sprite table and the fixture's
// array.
constexpr int32_t kTriggers = 32, kSprElevator = 35, kSprDoor = 36, kSpriteCount = 37;

// A sprite of solid frames side by side on one page: frame f is colours[f].
struct SolidSprite {
    std::vector<uint32_t> colours;
    int w = 0, h = 0;
    std::vector<STexturePageItem> items;
    // Holds pointers into items, so items must not grow once this is filled.
    std::vector<STexturePageItem*> table;
};

class DevicesDrawGL : public WorldFixture {
protected:
    void SetUp() override {
        // Static, so video starts once per process. When it fails the test is skipped with window_
        // still null, which makes TearDown return early.
        static bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!video) GTEST_SKIP() << "no display";
        WorldFixture::SetUp();
        DebugOverlay_SetFlags(0);  // a run without -debug: nothing drawn over the game
        // A fatal failure inside a helper only leaves the helper; the macro makes SetUp stop too.
        ASSERT_NO_FATAL_FAILURE(GameTest_LoadCode(&file_, {}));

        window_ = SDL_CreateWindow("devices", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr);
        GR_Display_ResetState();
        GR_Display_SetClientSize(W, H);
        ASSERT_TRUE(GR_D3D_Init(window_, W, H, 0));
        GR_Quad_ResetState();
        GR_Draw_ResetSettings();

        Sprite_ClearTable();
        for (int i = 0; i < kSpriteCount; ++i) Sprite_CreateEmpty();
        // The origin 8,8 centres the switch: placed at 12,12 it covers pixels 4 to 19 both ways.
        Make(kTriggers, 16, 16, 8, 8, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u});
        Make(kSprElevator, 64, 24, 0, 8, {0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFF00u, 0xFF808080u});
        Make(kSprDoor, 16, 48, 0, 0, {0xFF4080C0u});
        ASSERT_TRUE(ReadChunk(file_, "OBJT", Object_Load));
        StartGame();
        GR_D3D_SetCullBounds(0, 0, W, H);
        // Opens the frame that End_Frame in ReadBack closes; the clear and all the draw calls have
        // to fall between the two.
        ASSERT_TRUE(Start_Frame());
        RValue black(0.0), r;
        Game_CallDirect(F_DrawClear, "draw_clear", nullptr, nullptr, r, {&black});
    }
    void TearDown() override {
        if (!window_) return;
        if (Room_Running()) World_EndGame();
        // The frames point into this test's tables: the fixture's emptying of the sprite table must not free them.
        for (int32_t index : {kTriggers, kSprElevator, kSprDoor}) {
            CSprite* s = Sprite_Get(index);
            s->pageItems = nullptr;
            s->pageItemCount = 0;
        }
        WorldFixture::TearDown();
        Sprite_ClearTable();
        GR_D3D_InvalidateCullBounds();
        // Textures go while the device is still open, and the window goes after the device that
        // was started on it.
        GR_Texture_FreeAll();
        GR_D3D_Close();
        SDL_DestroyWindow(window_);
        GameTest_Unload();
    }

    // Paints all frames into one strip texture, then points an existing sprite slot at rectangles
    // of it. The colours are kept in sprites_ for the expected image.
    void Make(int32_t index, int w, int h, int ox, int oy, std::vector<uint32_t> colours) {
        SolidSprite& s = sprites_[index];
        s.colours = std::move(colours);
        s.w = w;
        s.h = h;
        const int frames = int(s.colours.size());
        std::vector<uint32_t> page(size_t(w * frames * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * frames; ++x) page[size_t(y * w * frames + x)] = s.colours[size_t(x / w)];
        const int tex = GR_Texture_CreateFromPixels(w * frames, h, reinterpret_cast<uint8_t*>(page.data()),
                                                    uint32_t(page.size() * 4));
        for (int f = 0; f < frames; ++f)
            s.items.push_back({int16_t(f * w), 0, int16_t(w), int16_t(h), 0, 0, int16_t(w), int16_t(h), int16_t(w),
                               int16_t(h), int16_t(tex)});
        // A separate loop, because a push_back on items may move its elements and leave earlier
        // pointers dangling.
        for (STexturePageItem& item : s.items) s.table.push_back(&item);
        CSprite* sp = Sprite_Get(index);
        sp->frameCount = frames;
        sp->width = w;
        sp->height = h;
        sp->xOrigin = ox;
        sp->yOrigin = oy;
        sp->bboxLeft = 0;
        sp->bboxTop = 0;
        // The box edges are inclusive, hence the minus one: 16 wide runs from 0 to 15.
        sp->bboxRight = w - 1;
        sp->bboxBottom = h - 1;
        sp->pageItems = s.table.data();
        sp->pageItemCount = frames;
        sp->ownsPageItems = 0;
        sp->playbackSpeed = 15;
        sp->ComputeCullRadius();
    }
    std::vector<uint32_t> ReadBack() {
        // EXPECT instead of ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(End_Frame(true));
        std::vector<uint32_t> got(W * H);
        EXPECT_TRUE(Gpu_ReadTexture(GR_D3D_Device(), GR_D3D_ScreenTexture()->device->texture, got.data()));
        return got;
    }
    static void Fill(std::vector<uint32_t>& img, int x0, int y0, int w, int h, uint32_t c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (x >= 0 && x < W && y >= 0 && y < H) img[size_t(y * W + x)] = c;
    }
    static void SetVar(CInstance* i, int var, double d) { Game_SetNumber(Game_SelfVar(i, var), d); }

    std::vector<uint8_t> file_;
    SDL_Window* window_ = nullptr;
    SolidSprite sprites_[kSpriteCount];
};

TEST_F(DevicesDrawGL, SwitchesShowTheirChosenFrameAndTheElevatorItsFirst) {
    // A door that has opened (blocked for good) and one that has not.
    CInstance* openDoor = Create(kDoor, 100, 8);
    SetVar(openDoor, gamevar::canMove, 0);
    CInstance* closedDoor = Create(kDoor, 100, 8);
    CInstance* blocked = Create(kSwitch, 12, 12);
    SetVar(blocked, gamevar::device, openDoor->id);
    CInstance* used = Create(kSwitch, 36, 12);
    SetVar(used, gamevar::device, closedDoor->id);
    SetVar(used, gamevar::activate, 1);
    CInstance* idle = Create(kSwitch, 60, 12);
    CInstance* elevator = Create(kElevator, 8, 60);
    // If it did animate, 7.5 wrapped over four frames would be 3.5, the grey last frame and not
    // the first.
    for (int i = 0; i < 30; ++i) AdvanceAnimation(elevator);  // seven and a half frames' worth at 15 per second
    for (CInstance* s : {blocked, used, idle}) tkl_Object_oTriggerParent_Step_0(s, s);
    // Moved only after the switches have stepped. The closed door shares the old spot but is never
    // drawn, so nothing may show there.
    Game_SetBuiltin(openDoor, gamevar::y, RValue(40.0));

    for (CInstance* s : {blocked, used, idle}) tkl_Object_oTriggerParent_Draw_0(s, s);
    tkl_Object_oPlatformParent_Draw_0(elevator, elevator);
    tkl_Object_oDoor_Draw_0(openDoor, openDoor);
    const std::vector<uint32_t> got = ReadBack();

    // Starts as the opaque black of draw_clear; a stray pixel outside the five rectangles
    // therefore fails as well.
    std::vector<uint32_t> want(W * H, 0xFF000000u);
    const std::vector<uint32_t>& sw = sprites_[kTriggers].colours;
    Fill(want, 4, 4, 16, 16, sw[2]);
    Fill(want, 28, 4, 16, 16, sw[1]);
    Fill(want, 52, 4, 16, 16, sw[0]);
    // The origin lies 8 down, so y 60 puts the top at 52.
    Fill(want, 8, 52, 64, 24, sprites_[kSprElevator].colours[0]);
    Fill(want, 100, 40, 16, 48, sprites_[kSprDoor].colours[0]);
    int bad = 0;
    for (int i = 0; i < W * H; ++i)
        if (got[size_t(i)] != want[size_t(i)] && bad++ < 6)
            ADD_FAILURE() << "pixel " << i % W << "," << i / W << std::hex << " got " << got[size_t(i)] << " want "
                          << want[size_t(i)];
    EXPECT_EQ(bad, 0);
}
}  // namespace
