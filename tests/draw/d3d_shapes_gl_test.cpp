// Lit and fogged three-dimensional shapes on the OpenGL device: a block drawn into a surface in the 3-D
// mode with an orthographic projection, its front face read back with the shade its light and the ambient
// colour give, and linear fog blending it towards the fog colour by the face's distance.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/function_registry.h"
#include "draw/d3d_builtins.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/surfaces.h"
#include "gfx/textures.h"
#include "gfx/texture_pages.h"
#include "support/builtin_calls.h"
#include "support/values.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libdbus\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\n";
}

namespace {
using testsupport::Call;
using testsupport::CallByName;
using testsupport::Num;

class D3DShapesGL : public ::testing::Test {
protected:
    void SetUp() override {
        static bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!video) GTEST_SKIP() << "no display";
        window = SDL_CreateWindow("d3d", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        GR_Display_ResetState();
        GR_Display_SetClientSize(64, 48);
        ASSERT_TRUE(GR_D3D_Init(window, 64, 48, 0));
        GR_Quad_ResetState();
        Function_FreeAll();
        GraphicFunctions_Register();
        ASSERT_TRUE(Start_Frame());
    }
    void TearDown() override {
        if (!window) return;
        GR_Surface_FreeAll();
        End_Frame(false);
        GR_Texture_FreeAll();
        GR_D3D_Close();
        SDL_DestroyWindow(window);
        Function_FreeAll();
        Draw_ResetState();
    }
    // Draws a block over the whole 64 x 48 surface, its front face at z = 0 seen from z = -16000, lit by
    // one directional light along +z; returns the surface's centre pixel (0xBBGGRR).
    uint32_t LitBlock(uint32_t ambient, uint32_t light, bool fog) {
        const double surf = CallByName("surface_create", {Num(64), Num(48)}).val;
        CallByName("surface_set_target", {Num(surf)});
        CallByName("draw_clear", {Num(0)});
        Call(F_D3DStart, {});
        Call(F_D3DSetProjectionOrtho, {Num(0), Num(0), Num(64), Num(48), Num(0)});
        GR_Draw_SetColour(0xFFFFFF);
        Call(F_LightDefineAmbient, {Num(ambient)});
        Call(F_LightDefineDirection, {Num(0), Num(0), Num(0), Num(1), Num(light)});
        Call(F_LightEnable, {Num(0), Num(1)});
        Call(F_SetLighting, {Num(1)});
        if (fog) Call(F_D3DSetFog, {Num(1), Num(0x0000FF), Num(0), Num(32000)});
        Call(F_D3DDrawBlock, {Num(0), Num(0), Num(0), Num(64), Num(48), Num(10), Num(-1), Num(1), Num(1)});
        Call(F_D3DSetFog, {Num(0), Num(0), Num(0), Num(0)});
        Call(F_SetLighting, {Num(0)});
        Call(F_D3DEnd, {});
        CallByName("surface_reset_target", {});
        const double px = CallByName("surface_getpixel", {Num(surf), Num(32), Num(24)}).val;
        CallByName("surface_free", {Num(surf)});
        return uint32_t(px);
    }
    SDL_Window* window = nullptr;
    testsupport::ErrorsReturn errors;
};

int ShadeChannel(uint32_t c, int i) { return int((c >> (8 * i)) & 0xFF); }

TEST_F(D3DShapesGL, FaceShadeIsLightPlusAmbient) {
    struct Case { uint32_t ambient, light; };
    const Case cases[] = {{0x202020, 0x808080}, {0x000000, 0xFF4020}, {0x400000, 0x004000}, {0x808080, 0xC0C0C0}};
    for (const Case& c : cases) {
        const uint32_t px = LitBlock(c.ambient, c.light, false);
        for (int i = 0; i < 3; ++i) {
            const int want = std::min(255, ShadeChannel(c.ambient, i) + ShadeChannel(c.light, i));
            EXPECT_NEAR(ShadeChannel(px, i), want, 2) << std::hex << c.ambient << " " << c.light << " channel " << i;
        }
    }
}

TEST_F(D3DShapesGL, FogBlendsTowardsItsColourByDistance) {
    // The face lies 16000 units in front of the eye: halfway through fog from 0 to 32000.
    const uint32_t px = LitBlock(0x202020, 0x808080, true);
    const int lit = 0x20 + 0x80;
    EXPECT_NEAR(ShadeChannel(px, 0), lit + (255 - lit) / 2.0, 2);
    EXPECT_NEAR(ShadeChannel(px, 1), lit / 2.0, 2);
    EXPECT_NEAR(ShadeChannel(px, 2), lit / 2.0, 2);
}
}  // namespace
