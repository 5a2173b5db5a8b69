// The graphics library's one reset: what a run changed in each unit is back to its start value, with
// an open device closed first.
#include <gtest/gtest.h>

#include "gfx/batcher.h"
#include "gfx/cameras.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/gfx_state.h"
#include "gfx/png_io.h"
#include "gfx/quads.h"
#include "gfx/render_state.h"
#include "gfx/state_manager.h"
#include "gfx/surfaces.h"
#include "gfx/view_mapping.h"

namespace {
// Every unit is first moved off its start value, then one reset is made and the values are read
// back. A setting given its start value here would pass even if the reset missed it, so a new
// check needs a differing value set before the reset.
TEST(GfxState, TheResetPutsEveryUnitBackAndClosesTheDevice) {
    ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
    // The surface and camera are kept as ids, not pointers, so they can still be looked up after
    // the reset has removed them.
    const int32_t surface = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(GR_Surface_Exists(surface));
    GR_Surface_SetAppSurface(surface);
    GR_Surface_SetDepthEnabled(false);
    GR_View_SetCameras(true);
    GR_View_SetSlot(0, 0, 0, 64, 48, 0, 0, 64, 48, 0, -1, -1);
    const int32_t camera = GR_Camera_Create()->id;
    GR_D3D_SetFog(true, 0x123456, 10, 20);
    GR_SetTextureGlobalScale(4);
    GR_D3D_SetPresentPacing(2, 30);
    GR_Batch_SetTextureStage(3);
    GR_D3D_Set3D(true);
    GR_D3D_SetNoCull(1);
    GR_D3D_SetViewArea(10, 20, 30, 40, 0);
    GR_Quad_SetDepth(-12000);
    GR_Quad_SetAlpha(0.5f);
    GR_Quad_SetCornerIds(true);
    GR_D3D_SetPresentCopy(false);
    // Asked for while the device is open, so that the -1 expected after the reset is a real
    // change.
    ASSERT_GE(GR_D3D_WhiteTexture(), 0);

    Gfx_ResetState();

    EXPECT_EQ(GR_D3D_Device(), nullptr);
    EXPECT_FALSE(GR_Surface_Exists(surface));
    EXPECT_EQ(GR_AppSurface().id, kNoAppSurface);
    EXPECT_EQ(GR_AppSurface().width, -1);
    EXPECT_TRUE(GR_Surface_DepthEnabled());
    EXPECT_FALSE(GR_ViewMapping().cameras);
    EXPECT_EQ(GR_ViewMapping().activeCount, 0);
    // No call above touches this flag or the interpolation entry below; these checks only pin
    // their start values.
    EXPECT_TRUE(GR_ViewMapping().appSurfaceEnabled);
    EXPECT_EQ(GR_Camera_Find(camera), nullptr);
    EXPECT_FALSE(GR_RenderStates().settings.fogEnable);
    // Fog was set to end at 20 and must return to 1.
    EXPECT_EQ(GR_RenderStates().settings.fogEnd, 1.0f);
    EXPECT_EQ(GR_RenderStates().settings.textureInterpolation[7], 1);
    EXPECT_EQ(GR_TextureGlobalScale(), 1);
    // Pacing goes from interval 2 and 30 fps back to 0 and 60, and the client width from the
    // device's 64 to 0.
    EXPECT_EQ(GR_Display().swapInterval, 0);
    EXPECT_EQ(GR_Display().targetFps, 60);
    EXPECT_EQ(GR_Display().clientWidth, 0);
    EXPECT_EQ(GR_Batch_TextureStage(), 0);
    EXPECT_FALSE(GR_D3D_Is3D());
    EXPECT_EQ(GR_D3D_NoCull(), 0);
    EXPECT_EQ(GR_D3D_ViewArea().w, 0.0f);
    EXPECT_EQ(GR_D3D_VisibleRect()[2], 0);
    EXPECT_EQ(GR_D3D_WhiteTexture(), -1);
    EXPECT_EQ(GR_Quad_Depth(), 0.0f);
    EXPECT_EQ(GR_Quad_Alpha(), 1.0f);
    EXPECT_FALSE(GR_Quad_CornerIds());
    EXPECT_TRUE(GR_Display().presentCopy);

    // A second reset with nothing open is harmless, and a device opens again afterwards.
    Gfx_ResetState();
    // Opening at another size shows that the reset leaves the library usable, not just empty.
    ASSERT_TRUE(GR_D3D_Init(nullptr, 32, 32, 0));
    EXPECT_NE(GR_D3D_Device(), nullptr);
    Gfx_ResetState();
    EXPECT_EQ(GR_D3D_Device(), nullptr);
}
}  // namespace
