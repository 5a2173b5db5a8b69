// Shapes and sprites of a frame drawn through the built-ins on the OpenGL device and read back from the
// screen texture: rectangles exactly over the whole image, lines, points and circles at probe pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/state_manager.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "support/builtin_calls.h"
#include "support/values.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libdbus\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\n";
}

namespace {
using testsupport::Call;
constexpr int W = 48, H = 40;

class DrawRoadGL : public ::testing::Test {
protected:
    void SetUp() override {
        static bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!video) GTEST_SKIP() << "no display";
        window = SDL_CreateWindow("draw", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        GR_Display_ResetState();
        GR_Display_SetClientSize(W, H);
        ASSERT_TRUE(GR_D3D_Init(window, W, H, 0));
        ASSERT_EQ(GR_D3D_Device()->Kind(), GpuDeviceKind::OpenGL);
        GR_Quad_ResetState();
        GR_Draw_ResetSettings();
        GR_Draw_InitCirclePrecision();
        ASSERT_TRUE(Start_Frame());
        Call(F_DrawClear, {RValue(0)});
    }
    void TearDown() override {
        if (!window) return;
        GR_Texture_FreeAll();
        GR_D3D_Close();
        SDL_DestroyWindow(window);
    }
    std::vector<uint32_t> ReadBack() {
        EXPECT_TRUE(End_Frame(true));
        std::vector<uint32_t> got(W * H);
        EXPECT_TRUE(Gpu_ReadTexture(GR_D3D_Device(), GR_D3D_ScreenTexture()->device->texture, got.data()));
        return got;
    }
    static void Fill(std::vector<uint32_t>& img, int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) img[y * W + x] = c;
    }
    SDL_Window* window = nullptr;
    testsupport::ErrorsReturn errors;
};

TEST_F(DrawRoadGL, RectanglesExactlyAndProbesOfLinesPointsAndCircles) {
    // Filled rectangle (2, 2, 5, 5) in red: left and top raw, right and bottom + 1: pixels 2..5.
    Call(F_DrawSetColour, {RValue(0x0000FF)});
    Call(F_DrawRectangle, {RValue(2), RValue(2), RValue(5), RValue(5), RValue(0)});
    // Corner colours all green: right and bottom edges offset and nudged: pixels 10..13 by 2..4.
    Call(F_DrawRectangleColour, {RValue(10), RValue(2), RValue(13), RValue(4), RValue(0x00FF00), RValue(0x00FF00),
                                 RValue(0x00FF00), RValue(0x00FF00), RValue(0)});
    // Half-transparent blue over the red one's right half.
    Call(F_DrawSetAlpha, {RValue(0.5)});
    Call(F_DrawSetColour, {RValue(0xFF0000)});
    Call(F_DrawRectangle, {RValue(4), RValue(2), RValue(5), RValue(5), RValue(0)});
    Call(F_DrawSetAlpha, {RValue(1)});
    // A point, a line along a pixel row, a filled circle.
    Call(F_DrawSetColour, {RValue(0xFFFFFF)});
    Call(F_DrawPoint, {RValue(19.5), RValue(19.5)});
    Call(F_DrawLineColour, {RValue(1), RValue(29.5), RValue(15), RValue(29.5), RValue(0x00FFFF), RValue(0x00FFFF)});
    Call(F_DrawCircleColour, {RValue(35), RValue(20), RValue(6), RValue(0xFF00FF), RValue(0xFF00FF), RValue(0)});
    const std::vector<uint32_t> got = ReadBack();

    // Everything outside the probes' rows and the circle's box is known exactly.
    std::vector<uint32_t> want(W * H, 0xFF000000u);
    Fill(want, 2, 2, 3, 5, 0xFF0000FFu);
    const uint32_t mixed = 0xFF000000u | (0x80u << 16) | 0x7Fu;  // blue 128 over red 255 at alpha 127
    Fill(want, 4, 2, 5, 5, mixed);
    Fill(want, 10, 2, 13, 4, 0xFF00FF00u);
    int bad = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t g = got[y * W + x], w = want[y * W + x];
            const bool close = x >= 4 && x <= 5 && y >= 2 && y <= 5;  // blending may round either way
            auto near = [](uint32_t a, uint32_t b) {
                for (int s = 0; s < 24; s += 8)
                    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 1) return false;
                return true;
            };
            if ((close ? !near(g, w) : g != w) && bad++ < 6)
                ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " got " << g << " want " << w;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(got[20 * W + 20], 0xFFFFFFFFu);  // the point, offset by one
    EXPECT_EQ(got[20 * W + 19], 0xFF000000u);
    for (int x = 3; x <= 12; ++x) EXPECT_EQ(got[30 * W + x], 0xFF00FFFFu) << x;
    EXPECT_EQ(got[29 * W + 8], 0xFF000000u);
    EXPECT_EQ(got[31 * W + 8], 0xFF000000u);
    // The circle: centre (36, 21) after the offset, radius 6.
    EXPECT_EQ(got[21 * W + 36], 0xFFFF00FFu);
    EXPECT_EQ(got[21 * W + 32], 0xFFFF00FFu);
    EXPECT_EQ(got[21 * W + 43], 0xFF000000u);
    EXPECT_EQ(got[13 * W + 36], 0xFF000000u);
    EXPECT_EQ(errors.Last(), "");
}

// A sprite of two 4 x 4 frames on one 8 x 4 page, drawn plainly, scaled, in part and through draw_self's
// road with a colour and alpha: every pixel of the frame as expected.
TEST_F(DrawRoadGL, SpritesExactlyWithPointSampling) {
    std::vector<uint32_t> page(8 * 4);
    for (int i = 0; i < 32; ++i) page[i] = 0xFF000000u | uint32_t(i * 8) | (uint32_t(255 - i * 8) << 8) | (uint32_t(i * 3) << 16);
    const int tex = GR_Texture_CreateFromPixels(8, 4, reinterpret_cast<uint8_t*>(page.data()), 128);
    STexturePageItem items[2] = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(tex)}, {4, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(tex)}};
    STexturePageItem* table[2] = {&items[0], &items[1]};
    Sprite_ClearTable();
    const int32_t index = Sprite_CreateEmpty();
    CSprite* s = Sprite_Get(index);
    s->frameCount = 2;
    s->width = s->height = 4;
    s->xOrigin = 1;
    s->yOrigin = 1;
    s->pageItems = table;
    s->pageItemCount = 2;
    s->ownsPageItems = 0;
    s->ComputeCullRadius();
    GR_D3D_SetCullBounds(0, 0, W, H);
    // Frame 3 wraps to frame 1, drawn with its origin at (3, 3): pixels 2..5.
    Call(F_DrawSprite, {RValue(index), RValue(3), RValue(3), RValue(3)});
    // Frame 0 at twice the size, origin (1, 1) scaled: from (10, 10) - 2 = 8 to 15.
    Call(F_DrawSpriteExt, {RValue(index), RValue(0), RValue(10), RValue(10), RValue(2), RValue(2), RValue(0),
                           RValue(0xFFFFFF), RValue(1)});
    // The 2 x 2 part at (1, 1) of frame 1 at (30, 4).
    Call(F_DrawSpritePart, {RValue(index), RValue(1), RValue(1), RValue(1), RValue(2), RValue(2), RValue(30), RValue(4)});
    // Mirrored: frame 0 flipped about x = 40 (origin 1): columns 36..39 read right to left.
    Call(F_DrawSpriteExt, {RValue(index), RValue(0), RValue(40), RValue(20), RValue(-1), RValue(1), RValue(0),
                           RValue(0xFFFFFF), RValue(1)});
    const std::vector<uint32_t> got = ReadBack();
    std::vector<uint32_t> want(W * H, 0xFF000000u);
    auto texel = [&](int frame, int x, int y) { return page[size_t(y) * 8 + size_t(frame) * 4 + size_t(x)]; };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) want[(2 + y) * W + 2 + x] = texel(1, x, y);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) want[(8 + y) * W + 8 + x] = texel(0, x / 2, y / 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) want[(4 + y) * W + 30 + x] = texel(1, 1 + x, 1 + y);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) want[(19 + y) * W + 41 - 1 - x] = texel(0, x, y);
    int bad = 0;
    for (int i = 0; i < W * H; ++i)
        if (got[i] != want[i] && bad++ < 6)
            ADD_FAILURE() << "pixel " << i % W << "," << i / W << std::hex << " got " << got[i] << " want " << want[i];
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(errors.Last(), "");
    s->pageItems = nullptr;
    s->pageItemCount = 0;
    Sprite_ClearTable();
    GR_D3D_InvalidateCullBounds();
}
}  // namespace
