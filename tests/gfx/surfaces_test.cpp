// Surfaces on the null device: the table, the target stack's rules, freeing and resizing targets, the
// application surface, and read-back through render-target clears (the null device keeps their pixels).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gfx/batcher.h"
#include "gfx/bitmap32.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/render_state.h"
#include "gfx/state_manager.h"
#include "gfx/surfaces.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "platform/gpu/gpu_null.h"
#include "support/builtin_calls.h"
#include "support/console_capture.h"

namespace {
using testsupport::CaptureConsole;

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = MainConsole();
        Console_SetMain(&console);
        GR_Display_ResetState();
        GR_Display_SetClientSize(64, 48);
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
        Start_Frame();
    }
    void TearDown() override {
        GR_Surface_FreeAll();
        GR_AppSurface_Reset();
        End_Frame(false);
        GR_Texture_FreeAll();
        GR_D3D_Close();
        Console_SetMain(saved);
    }
    // Clears the surface to a colour (0xAABBGGRR) as drawing into it would.
    static void Fill(int32_t id, uint32_t colour) {
        ASSERT_TRUE(GR_Surface_SetTarget(0, id));
        GR_D3D_Clear(colour, 1.0f, 0, 1);
        ASSERT_TRUE(GR_Surface_ResetTarget());
    }
    static uint32_t Pixel(int32_t id, int x, int y) {
        uint32_t v = 0;
        if (uint8_t* p = GR_Texture_ReadPixels(GR_Surface_GetD3DTexture(id), x, y, 1, 1)) {
            std::memcpy(&v, p, 4);
            QD_FREE(p);
        }
        return v;
    }
    CaptureConsole console;
    tagIConsole* saved = nullptr;
};

TEST_F(SurfaceTest, IdsSizesAndFailedCreation) {
    const int32_t a = GR_Surface_Create(16, 8, -1), b = GR_Surface_Create(4, 4, -1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(GR_Surface_GetWidth(a), 16);
    EXPECT_EQ(GR_Surface_GetHeight(a), 8);
    EXPECT_EQ(GR_Surface_GetWidth(99), -1);
    EXPECT_GE(GR_Surface_GetTexture(a), 0);
    // Creating with a size of 0 fails and leaves no entry behind; re-creating an unknown id fails.
    EXPECT_EQ(GR_Surface_Create(0, 5, -1), -1);
    EXPECT_FALSE(GR_Surface_Exists(2));
    EXPECT_EQ(GR_Surface_Create(4, 4, 77), -1);
    // Sizes past what the device or the read-back can hold are not tried.
    EXPECT_EQ(GR_Surface_Create(100000, 100000, -1), -1);
    EXPECT_EQ(GR_Surface_Create(16384, 16384, -1), -1);
    EXPECT_TRUE(GR_Surface_Free(a, false));
    EXPECT_FALSE(GR_Surface_Exists(a));
    // Freed ids below the counter are not reused.
    EXPECT_EQ(GR_Surface_Create(4, 4, -1), 5);
}

TEST_F(SurfaceTest, SameSurfaceTwiceNeedsTwoResets) {
    const int32_t a = GR_Surface_Create(16, 8, -1);
    const int32_t vp[4] = {GR_D3D_Viewport()[0], GR_D3D_Viewport()[1], GR_D3D_Viewport()[2], GR_D3D_Viewport()[3]};
    const int level = GR_D3D_RenderTargetLevel();
    ASSERT_TRUE(GR_Surface_SetTarget(0, a));
    EXPECT_EQ(GR_D3D_Viewport()[2], 16);
    EXPECT_EQ(GR_D3D_ViewArea().w, 16.0f);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a));
    EXPECT_EQ(GR_Surface_StackDepth(), 2);
    EXPECT_EQ(GR_D3D_RenderTargetLevel(), level + 1);  // the second set touched no device stack
    // The first reset only pops; the second restores target, viewport and view.
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_CurrentTarget(0), a);
    EXPECT_EQ(GR_D3D_Viewport()[2], 16);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_CurrentTarget(0), -1);
    EXPECT_EQ(GR_D3D_RenderTargetLevel(), level);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GR_D3D_Viewport()[i], vp[i]);
    EXPECT_EQ(GR_D3D_ViewArea().w, 64.0f);
    // An empty stack: false.
    EXPECT_FALSE(GR_Surface_ResetTarget());
}

TEST_F(SurfaceTest, StackLimits) {
    const int32_t a = GR_Surface_Create(4, 4, -1);
    {
        SCOPED_TRACE("the same surface: 36 entries, the 37th set is false without a message");
        for (int i = 0; i < 36; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, a)) << i;
        console.Clear();
        EXPECT_FALSE(GR_Surface_SetTarget(0, a));
        EXPECT_EQ(console.text, "");
        while (GR_Surface_ResetTarget()) {}
    }
    {
        SCOPED_TRACE("different surfaces: the ninth nested set fails with the stack-full message");
        testsupport::ErrorsReturn errors;
        int32_t ids[9];
        for (int32_t& id : ids) id = GR_Surface_Create(4, 4, -1);
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, ids[i])) << i;
        EXPECT_FALSE(GR_Surface_SetTarget(0, ids[8]));
        EXPECT_NE(errors.quiet.Text().find("surface stack is full - ensure surface_reset_target() is called for each "
                                     "surface_set_target()."),
                  std::string::npos);
        while (GR_Surface_ResetTarget()) {}
        EXPECT_EQ(GR_Surface_CurrentTarget(0), -1);
    }
    EXPECT_FALSE(GR_Surface_SetTarget(4, a));
    EXPECT_FALSE(GR_Surface_SetTarget(0, 1234));
}

TEST_F(SurfaceTest, FreeingTheTargetPopsFirst) {
    const int32_t a = GR_Surface_Create(4, 4, -1), b = GR_Surface_Create(4, 4, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a));
    ASSERT_TRUE(GR_Surface_SetTarget(0, b));
    EXPECT_TRUE(GR_Surface_Free(b, false));
    EXPECT_EQ(GR_Surface_CurrentTarget(0), a);
    EXPECT_EQ(GR_Surface_StackDepth(), 1);
    // A surface that stays a target on a lower level keeps its record and texture.
    testsupport::ErrorsReturn errors;
    ASSERT_TRUE(GR_Surface_SetTarget(0, a));
    EXPECT_FALSE(GR_Surface_Free(a, false));
    EXPECT_TRUE(GR_Surface_Exists(a));
    EXPECT_NE(GR_Surface_GetD3DTexture(a), nullptr);
    EXPECT_EQ(GR_Surface_StackDepth(), 1);
    // The last level goes with the next free.
    EXPECT_TRUE(GR_Surface_Free(a, false));
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
    EXPECT_EQ(GR_Surface_CurrentTarget(0), -1);
}

TEST_F(SurfaceTest, ApplicationSurfaceKeepsItsIdAndNeedsForce) {
    const int32_t app = GR_Surface_Create(64, 48, -1);
    GR_Surface_SetAppSurface(app);
    EXPECT_TRUE(GR_Surface_Resize(app, 32, 24));
    EXPECT_TRUE(GR_Surface_Exists(app));
    EXPECT_EQ(GR_Surface_GetWidth(app), 32);
    EXPECT_EQ(GR_AppSurface().height, 24);
    EXPECT_FALSE(GR_Surface_Free(app, false));
    EXPECT_TRUE(GR_Surface_Free(app, true));
    EXPECT_EQ(GR_AppSurface().id, kNoAppSurface);
}

TEST_F(SurfaceTest, ReadBackAndGrab) {
    const int32_t a = GR_Surface_Create(10, 10, -1);
    Fill(a, 0xFF336699u);
    EXPECT_EQ(Pixel(a, 3, 3), 0xFF336699u);
    EXPECT_EQ(GR_Texture_ReadPixels(GR_Surface_GetD3DTexture(a), 20, 20, 4, 4), nullptr);  // wholly outside
    console.Clear();
    TBitmap* b = GR_Surface_GrabBitmap(a, -5, 0, 10, 10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 10);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(b->Lock());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(px[y * 10 + x], x < 5 ? 0u : 0xFF996633u) << x << "," << y;
    delete b;
    EXPECT_NE(console.text.find("Trying to grab data from outside surface bounds: x = -5, y = 0, w = 10, h = 10"),
              std::string::npos);
    EXPECT_EQ(GR_Surface_GrabBitmap(77, 0, 0, 1, 1), nullptr);
}

TEST_F(SurfaceTest, WritePixelsClipsToTheTexture) {
    const int32_t a = GR_Surface_Create(4, 4, -1);
    Fill(a, 0);
    uint32_t block[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    GR_Texture_WritePixels(reinterpret_cast<uint8_t*>(block), GR_Surface_GetTexture(a), 3, 3, 2, 2);
    EXPECT_EQ(Pixel(a, 3, 3), 0xFF0000FFu);
    EXPECT_EQ(Pixel(a, 2, 3), 0u);
}

// A surface copied 1:1 over the whole screen texture is not copied while nothing needs the screen
// texture: a present with nothing drawn after it shows the surface itself. A draw, a read of the screen or
// a write into the surface first makes the copy, with the surface's pixels as they were at the copy; a
// clear of the whole screen makes the copy needless, and a clear of the whole surface exchanges the two
// textures' storage instead of copying.
TEST_F(SurfaceTest, CopyOverTheWholeScreenWaitsUntilTheScreenIsNeeded) {
    constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kWhite = 0xFFFFFFFFu;
    auto* dev = static_cast<GpuNullDevice*>(GR_D3D_Device());
    const auto raw = [dev](GpuTexture* t, int x, int y) {
        std::vector<uint32_t> px(size_t(t->desc.width) * t->desc.height);
        EXPECT_TRUE(Gpu_ReadTexture(dev, t, px.data()));
        return px[size_t(y) * t->desc.width + size_t(x)];
    };
    const int32_t s = GR_Surface_Create(64, 48, -1);
    enum After { kNothing, kDraw, kScreenRead, kSurfaceWrite, kScreenClear, kSurfaceClear };
    struct Case {
        const char* what;
        After after;
        uint32_t screen;  // the screen texture's own pixel before the present
        uint32_t shown;   // the back buffer's after it
    };
    const Case cases[] = {
        {"nothing: never copied", kNothing, kRed, kGreen},
        {"a draw", kDraw, kGreen, kGreen},
        {"a read of the screen", kScreenRead, kGreen, kGreen},
        {"a write into the surface", kSurfaceWrite, kGreen, kGreen},
        {"a clear of the whole screen", kScreenClear, kBlue, kBlue},
        {"a clear of the whole surface", kSurfaceClear, kGreen, kGreen},
    };
    GR_D3D_SetRenderState(RS_BLENDENABLE, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GR_D3D_Clear(kRed, 1.0f, 0, 1);
        Fill(s, kGreen);
        ASSERT_TRUE(GR_Surface_CopyToTarget(s, 0, 0, 64, 48));
        EXPECT_TRUE(GR_D3D_CopyDeferred());
        GpuTexture* const screen = GR_D3D_ScreenTexture()->device->texture;
        GpuTexture* const surface = GR_Surface_GetD3DTexture(s)->device->texture;
        EXPECT_EQ(raw(screen, 5, 5), kRed);
        const uint64_t draws = dev->draws;
        switch (c.after) {
            case kNothing: break;
            case kDraw:
                if (auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_TRIANGLESTRIP, nullptr, 16, 4)))
                    for (int i = 0; i < 4; ++i) v[i] = SVertexPC{float(i & 1) * 4, float(i >> 1) * 4, 0, kWhite};
                GR_Batch_Flush();
                EXPECT_EQ(dev->draws, draws + 1);
                break;
            case kScreenRead: EXPECT_EQ(GR_Screen_GetPixel(5, 5), kGreen); break;
            case kSurfaceWrite: {
                const uint32_t white[4] = {kWhite, kWhite, kWhite, kWhite};
                GR_Texture_WritePixels(reinterpret_cast<const uint8_t*>(white), GR_Surface_GetTexture(s), 5, 5, 2, 2);
                EXPECT_EQ(Pixel(s, 5, 5), kWhite);
                break;
            }
            case kScreenClear: GR_D3D_Clear(kBlue, 1.0f, 0, 1); break;
            case kSurfaceClear:
                Fill(s, kWhite);
                EXPECT_EQ(Pixel(s, 5, 5), kWhite);
                EXPECT_EQ(GR_D3D_ScreenTexture()->device->texture, surface);
                EXPECT_EQ(GR_Surface_GetD3DTexture(s)->device->texture, screen);
                break;
        }
        EXPECT_EQ(GR_D3D_CopyDeferred(), c.after == kNothing);
        EXPECT_EQ(raw(GR_D3D_ScreenTexture()->device->texture, 5, 5), c.screen);
        End_Frame(true);
        EXPECT_EQ(raw(dev->BackBuffer(), 5, 5), c.shown);
        Start_Frame();
    }
    // The copy left waiting at the present is made when the screen is read in the next frame.
    GR_D3D_Clear(kRed, 1.0f, 0, 1);
    Fill(s, kGreen);
    ASSERT_TRUE(GR_Surface_CopyToTarget(s, 0, 0, 64, 48));
    End_Frame(true);
    Start_Frame();
    EXPECT_EQ(GR_Screen_GetPixel(5, 5), kGreen);
    // Copied onto part of the screen, the surface is copied at once.
    const int32_t small = GR_Surface_Create(8, 8, -1);
    Fill(small, kBlue);
    ASSERT_TRUE(GR_Surface_CopyToTarget(small, 0, 0, 8, 8));
    EXPECT_FALSE(GR_D3D_CopyDeferred());
    EXPECT_EQ(raw(GR_D3D_ScreenTexture()->device->texture, 5, 5), kBlue);
}

TEST_F(SurfaceTest, FreeAllForgetsTheApplicationSurfaceAndEmptiesTheStack) {
    const int32_t a = GR_Surface_Create(4, 4, -1);
    GR_Surface_SetAppSurface(a);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a));
    GR_Surface_FreeAll();
    EXPECT_FALSE(GR_Surface_Exists(a));
    EXPECT_EQ(GR_AppSurface().id, kNoAppSurface);
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
}
}  // namespace
