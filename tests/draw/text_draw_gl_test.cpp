// Text of a frame drawn through the text built-ins on the OpenGL device and read back from the screen
// texture: the glyphs of a packed font cut from their page exactly (point sampling), one after the
// other by their advances, centred lines placed by the truncating half width.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "draw/draw_hooks.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "draw/font.h"
#include "draw/text_draw.h"
#include "draw_test_util.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "runner/gen8_header.h"
#include "support/builtin_calls.h"
#include "support/values.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libdbus\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\n";
}

namespace {
using testsupport::Call;
using testsupport::Str;
constexpr int W = 48, H = 32;

packer::FontGlyphSpec G(uint16_t code, int16_t x, int16_t w, int16_t h, int16_t shift, int16_t offset) {
    packer::FontGlyphSpec g;
    g.code = code;
    g.x = x;
    g.width = w;
    g.height = h;
    g.shift = shift;
    g.offset = offset;
    return g;
}

class TextGL : public ::testing::Test {
protected:
    void SetUp() override {
        static bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!video) GTEST_SKIP() << "no display";
        window = SDL_CreateWindow("text", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        GR_Display_ResetState();
        GR_Display_SetClientSize(W, H);
        ASSERT_TRUE(GR_D3D_Init(window, W, H, 0));
        ASSERT_EQ(GR_D3D_Device()->Kind(), GpuDeviceKind::OpenGL);
        GR_Quad_ResetState();
        GR_Draw_ResetSettings();
        GeneralHeader_SetNewerMode(true);
        GR_Draw_InitCirclePrecision();
        ASSERT_TRUE(Start_Frame());
        Call(F_DrawClear, {RValue(0)});
        // An 8 x 4 page of two 4 x 4 glyphs, each texel a colour of its own, opaque.
        for (int i = 0; i < 32; ++i)
            page[size_t(i)] = 0xFF000000u | uint32_t(40 + i * 6) | (uint32_t(250 - i * 7) << 8) | (uint32_t(i * 5) << 16);
        const int tex = GR_Texture_CreateFromPixels(8, 4, reinterpret_cast<uint8_t*>(page.data()), 128);
        packer::AssetWriter w;
        w.AddTexturePageItem(packer::TexturePageItemSpec{0, 0, 8, 4, 0, 0, 8, 4, 8, 4, int16_t(tex)});
        packer::FontSpec f;
        f.name = "fnt";
        f.face = "Face";
        f.item = 0;
        // 'A' advances 5 and sits 1 right of the pen; 'B' advances 6.
        f.glyphs = {G(32, 0, 0, 0, 3, 0), G('A', 0, 4, 4, 5, 1), G('B', 4, 4, 4, 6, 0)};
        w.AddFont(f);
        file = std::make_unique<drawtest::GameFile>(w);
        ASSERT_TRUE(Font_Load(file->Chunk(asset::kTagFONT)));
        Call(F_DrawSetFont, {RValue(0)});
        Call(F_DrawSetColour, {RValue(0xFFFFFF)});
    }
    void TearDown() override {
        if (!window) return;
        GR_Text_Shutdown();
        Font_FreeAll();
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
    // The glyph's 4 x 4 texels at (x, y) of the wanted image.
    void Put(std::vector<uint32_t>& want, int glyph, int x, int y) {
        for (int v = 0; v < 4; ++v)
            for (int u = 0; u < 4; ++u) want[size_t((y + v) * W + x + u)] = page[size_t(v * 8 + glyph * 4 + u)];
    }
    SDL_Window* window = nullptr;
    std::vector<uint32_t> page = std::vector<uint32_t>(32);
    std::unique_ptr<drawtest::GameFile> file;
    testsupport::ErrorsReturn errors;
};

TEST_F(TextGL, GlyphsReadBackExactly) {
    // "AB A" at (2, 3): A at 3, B at 7, the space advances 3, A again at 17.
    Call(F_DrawText, {RValue(2), RValue(3), Str("AB A")});
    // Two lines, centred on x = 30 from y = 20: "B" is 6 wide (-3), "AB" 11 wide (-5).
    Call(F_DrawSetHalign, {RValue(1)});
    Call(F_DrawText, {RValue(30), RValue(20), Str("B\nAB")});
    const std::vector<uint32_t> got = ReadBack();
    std::vector<uint32_t> want(W * H, 0xFF000000u);
    Put(want, 0, 3, 3);
    Put(want, 1, 7, 3);
    Put(want, 0, 17, 3);
    Put(want, 1, 27, 20);
    Put(want, 0, 26, 24);
    Put(want, 1, 30, 24);
    int bad = 0;
    for (int i = 0; i < W * H; ++i)
        if (got[size_t(i)] != want[size_t(i)] && bad++ < 6)
            ADD_FAILURE() << "pixel " << i % W << "," << i / W << std::hex << " got " << got[size_t(i)] << " want "
                          << want[size_t(i)];
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(errors.Last(), "");
}
}  // namespace
