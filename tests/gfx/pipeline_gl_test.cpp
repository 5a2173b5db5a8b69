// A frame drawn through the batcher on the OpenGL device: texture-page items, then present; the screen
// texture read back, and the window's back buffer after the present's strip, equal the expected image
// exactly with point sampling.
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/render_state.h"
#include "gfx/state_manager.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libdbus\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\n";
}

namespace {
TEST(PipelineGL, PageItemsDrawnAndPresentedExactly) {
    static bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video) GTEST_SKIP() << "no display";
    SDL_Window* window = SDL_CreateWindow("pipeline", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    GR_Display_ResetState();
    GR_Display_SetClientSize(32, 32);
    ASSERT_TRUE(GR_D3D_Init(window, 32, 32, 0));
    ASSERT_EQ(GR_D3D_Device()->Kind(), GpuDeviceKind::OpenGL);
    // A 4 x 4 page: each texel a distinct opaque colour.
    std::vector<uint32_t> page(16);
    for (int i = 0; i < 16; ++i) page[i] = 0xFF000000u | uint32_t(i * 16) | (uint32_t(255 - i * 16) << 8) | (uint32_t(i * 5) << 16);
    const int tex = GR_Texture_CreateFromPixels(4, 4, reinterpret_cast<uint8_t*>(page.data()), 64);
    STexturePageItem whole{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(tex)};
    STexturePageItem part{1, 1, 2, 2, 1, 1, 2, 2, 4, 4, int16_t(tex)};
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
    GR_Texture_DrawItemSimple(&whole, 2, 3);                       // 4 x 4 at (2, 3)
    GR_Texture_DrawItem(&whole, 0, 0, 10, 10, 2, 2, 0, 0xFFFFFF, 1);  // 8 x 8 at (10, 10), each texel 2 x 2
    GR_Texture_DrawItemSimple(&part, 20, 20);                      // texels (1..2, 1..2) at (21, 21)
    ASSERT_TRUE(End_Frame(true));
    std::vector<uint32_t> got(32 * 32);
    ASSERT_TRUE(Gpu_ReadTexture(GR_D3D_Device(), GR_D3D_ScreenTexture()->device->texture, got.data()));
    std::vector<uint32_t> want(32 * 32, 0xFF000000u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) want[(3 + y) * 32 + 2 + x] = page[y * 4 + x];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) want[(10 + y) * 32 + 10 + x] = page[(y / 2) * 4 + x / 2];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) want[(21 + y) * 32 + 21 + x] = page[(1 + y) * 4 + 1 + x];
    int bad = 0;
    for (int i = 0; i < 32 * 32; ++i)
        if (got[i] != want[i] && bad++ < 5) ADD_FAILURE() << "pixel " << i % 32 << "," << i / 32 << std::hex << " got " << got[i] << " want " << want[i];
    EXPECT_EQ(bad, 0);
    // The present puts the screen texture into the window's back buffer unchanged, copied (the strip
    // would be a plain copy here) and drawn alike. The window keeps no alpha of its own.
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copied" : "drawn");
        GR_D3D_SetPresentCopy(copy);
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
        GR_D3D_Device()->ClearRenderTarget(GR_D3D_Device()->BackBuffer(), grey);
        GR_D3D_BlitScreenTexture();
        ASSERT_TRUE(Gpu_ReadTexture(GR_D3D_Device(), GR_D3D_Device()->BackBuffer(), got.data()));
        bad = 0;
        for (int i = 0; i < 32 * 32; ++i)
            if ((got[i] & 0xFFFFFFu) != (want[i] & 0xFFFFFFu) && bad++ < 5)
                ADD_FAILURE() << "window pixel " << i % 32 << "," << i / 32 << std::hex << " got " << got[i] << " want " << want[i];
        EXPECT_EQ(bad, 0);
    }
    GR_D3D_SetPresentCopy(true);
    GR_Texture_FreeAll();
    GR_D3D_Close();
    SDL_DestroyWindow(window);
}

// A batch whose every vertex is opaque white uses the textured shader without the multiply by the vertex
// colour: the frame must come out bit for bit as with the general shader, with blending, alpha test and
// fog (the shader variants) alike; a batch with one tinted sprite keeps the general shader.
TEST(PipelineGL, WhiteVertexShaderMatchesTheGeneralOne) {
    static bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video) GTEST_SKIP() << "no display";
    SDL_Window* window = SDL_CreateWindow("white", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    GR_Display_ResetState();
    GR_Display_SetClientSize(32, 32);
    ASSERT_TRUE(GR_D3D_Init(window, 32, 32, 0));
    // Texels of every alpha, so that blending and the alpha test both matter.
    std::vector<uint32_t> page(64);
    for (int i = 0; i < 64; ++i)
        page[i] = (uint32_t(i * 4 + 3) << 24) | uint32_t(i * 37 % 256) | (uint32_t(255 - i * 3) << 8) | (uint32_t(i * 11 % 256) << 16);
    const int tex = GR_Texture_CreateFromPixels(8, 8, reinterpret_cast<uint8_t*>(page.data()), 256);
    STexturePageItem item{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(tex)};
    auto frame = [&](bool white, bool tinted) {
        GR_Batch_AllowWhiteShaders(white);
        EXPECT_TRUE(Start_Frame());
        GR_D3D_Clear(0xFF402010u, 1.0f, 0, 1);
        for (int k = 0; k < 6; ++k) GR_Texture_DrawItemSimple(&item, float(k * 5), float(k * 4));  // overlapping
        if (tinted) GR_Texture_DrawItem(&item, 0, 0, 20, 2, 1, 1, 0, 0x80FF40, 1);
        GR_Batch_Flush();
        std::vector<uint32_t> px(32 * 32);
        EXPECT_TRUE(Gpu_ReadTexture(GR_D3D_Device(), GR_D3D_ScreenTexture()->device->texture, px.data()));
        EXPECT_TRUE(End_Frame(false));
        return px;
    };
    struct Case { const char* what; int state; int32_t value; };
    const Case cases[] = {{"blending", 0, 0}, {"alpha test", RS_ALPHATESTENABLE, 1}, {"fog", RS_FOGENABLE, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.state) GR_D3D_SetRenderState(c.state, c.value);
        if (c.state == RS_ALPHATESTENABLE) GR_D3D_SetRenderState(RS_ALPHATESTREF, 100);
        if (c.state == RS_FOGENABLE) GR_D3D_SetRenderState(RS_FOGCOLOR, 0x00FF00);
        const auto general = frame(false, false);
        EXPECT_EQ(frame(true, false), general);
        const auto tintedGeneral = frame(false, true);
        EXPECT_NE(tintedGeneral, general);
        EXPECT_EQ(frame(true, true), tintedGeneral);
        if (c.state) GR_D3D_SetRenderState(c.state, 0);
    }
    GR_Batch_AllowWhiteShaders(true);
    GR_Texture_FreeAll();
    GR_D3D_Close();
    SDL_DestroyWindow(window);
}

// The display built-ins against the virtual display (1280 x 1024 x 24 under xvfb-run -s).
TEST(PipelineGL, DisplayQueriesAndModes) {
    static bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video) GTEST_SKIP() << "no display";
    SDL_Window* window = SDL_CreateWindow("display", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    GR_Display_ResetState();
    ASSERT_TRUE(GR_D3D_Init(window, 32, 32, 0));
    SDL_Rect r;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &r), 0);
    EXPECT_EQ(GR_Display_GetWidth(), r.x + r.w);
    EXPECT_EQ(GR_Display_GetHeight(), r.y + r.h);
    SDL_DisplayMode m;
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &m), 0);
    EXPECT_EQ(GR_Display_GetColourDepth(), int32_t(SDL_BITSPERPIXEL(m.format)));
    EXPECT_EQ(GR_Display_GetFrequency(), m.refresh_rate);
    EXPECT_TRUE(GR_Display_TestAll(m.w, m.h, 0, 0));
    EXPECT_TRUE(GR_Display_TestAll(0, 0, 0, 0));        // nothing asked: the system still answers
    EXPECT_TRUE(GR_Display_SetAll(-1, 0, -5, 0));
    EXPECT_FALSE(GR_Display_TestAll(m.w + 1, m.h, 0, 0));
    EXPECT_FALSE(GR_Display_SetSize(m.w + 1, m.h));     // no such mode: refused
    EXPECT_TRUE(GR_Display_SetSize(m.w, m.h));
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    EXPECT_EQ(GR_Display_GetMouseX(), gx);
    EXPECT_EQ(GR_Display_GetMouseY(), gy);
    EXPECT_TRUE(GR_Shader_IsSupported());
    GR_D3D_Close();
    SDL_DestroyWindow(window);
}
}  // namespace
