// Surfaces on the OpenGL device: drawing into a surface and reading the pixels back through the
// built-ins, grabs that reach outside, copies that replace instead of blending, and screen saves of a
// clipped rectangle.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <iterator>
#include <vector>

#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "draw/draw_test_util.h"
#include "draw/fn_camera.h"
#include "draw/fn_graphic.h"
#include "families/debug_link.h"
#include "gfx/cameras.h"
#include "gfx/batcher.h"
#include "gfx/bitmap32.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/png_io.h"
#include "gfx/quads.h"
#include "gfx/render_state.h"
#include "gfx/state_manager.h"
#include "gfx/surfaces.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "io/buffer.h"
#include "io/net_protocol.h"
#include "support/builtin_calls.h"
#include "support/values.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libdbus\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\n";
}

namespace {
using testsupport::CallByName;
using testsupport::Num;
using testsupport::Str;

class SurfacesGL : public ::testing::Test {
protected:
    void SetUp() override {
        static bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!video) GTEST_SKIP() << "no display";
        window = SDL_CreateWindow("surfaces", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        GR_Display_ResetState();
        GR_Display_SetClientSize(64, 48);
        ASSERT_TRUE(GR_D3D_Init(window, 64, 48, 0));
        ASSERT_EQ(GR_D3D_Device()->Kind(), GpuDeviceKind::OpenGL);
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
    }
    // A 2 x 2 texture: red, green / blue, half-transparent white (R, G, B, A bytes).
    int Texture() {
        const uint32_t px[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu};
        return GR_Texture_CreateFromPixels(2, 2, reinterpret_cast<const uint8_t*>(px), 16);
    }
    double Px(double id, int x, int y) { return CallByName("surface_getpixel_ext", {Num(id), Num(x), Num(y)}).val; }
    SDL_Window* window = nullptr;
    testsupport::ErrorsReturn errors;
};

TEST_F(SurfacesGL, DrawnPixelsReadBack) {
    const double id = CallByName("surface_create", {Num(8), Num(8)}).val;
    ASSERT_EQ(CallByName("surface_set_target", {Num(id)}).val, 1);
    CallByName("draw_clear_alpha", {Num(0), Num(0)});
    GR_D3D_SetRenderState(RS_BLENDENABLE, 0);
    GR_Texture_DrawSimple(Texture(), 3, 4);
    GR_Batch_Flush();  // states reach the device with the batch
    GR_D3D_SetRenderState(RS_BLENDENABLE, 1);
    ASSERT_EQ(CallByName("surface_reset_target", {}).val, 1);
    EXPECT_EQ(Px(id, 3, 4), double(0xFF0000FFu));
    EXPECT_EQ(Px(id, 4, 4), double(0xFF00FF00u));
    EXPECT_EQ(Px(id, 3, 5), double(0xFFFF0000u));
    EXPECT_EQ(Px(id, 4, 5), double(0x80FFFFFFu));
    EXPECT_EQ(Px(id, 0, 0), 0);
    EXPECT_EQ(CallByName("surface_getpixel", {Num(id), Num(3), Num(4)}).val, double(0x0000FF));
    // Row 0 of the read-back is the surface's top row (no flip): the surface drawn to the screen at
    // (10, 10) keeps red above blue.
    CallByName("draw_surface", {Num(id), Num(10), Num(10)});
    GR_Batch_Flush();
    EXPECT_EQ(GR_Screen_GetPixel(13, 14) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(GR_Screen_GetPixel(13, 15) & 0xFFFFFF, 0xFF0000u);
}

// The debugger's surfaces-and-textures command reads the pixels back: a surface by its id, a texture by its
// index, and anything missing as -1 alone.
TEST_F(SurfacesGL, TheDebuggerReadsSurfaceAndTexturePixels) {
    const int32_t id = GR_Surface_Create(3, 2, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    GR_D3D_Clear(0xFF336699u, 1.0f, 0, 1);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    const int texture = Texture();
    const int32_t surfaceTexture = GR_Surface_Find(id)->texture;
    const uint32_t items[][2] = {{uint32_t(id), 0}, {uint32_t(texture), 1}, {999, 0}, {999, 1}};
    std::vector<uint8_t> request(20 + 8 * std::size(items));
    Net_PutU32(request.data(), kNetDebuggerMark);
    Net_PutU32(request.data() + 4, kNetDebuggerHeaderSize);
    Net_PutU32(request.data() + 8, uint32_t(request.size()));
    Net_PutU32(request.data() + 12, 18);
    Net_PutU32(request.data() + 16, uint32_t(std::size(items)));
    for (size_t i = 0; i < std::size(items); ++i) {
        Net_PutU32(request.data() + 20 + 8 * i, items[i][0]);
        Net_PutU32(request.data() + 24 + 8 * i, items[i][1]);
    }
    IBuffer reply(64, eBuffer_Grow, 1);
    ProcessDebugPacket(nullptr, &reply, request.data(), request.size());
    const uint8_t* p = reply.Data() + 12;  // past the mark, the size and the command
    auto word = [&p] {
        const uint32_t v = Net_GetU32(p);
        p += 4;
        return v;
    };
    EXPECT_EQ(word(), 4u);
    // The surface: its texture and id, 3 x 2, its cleared colour in R, G, B, A bytes.
    EXPECT_EQ(int32_t(word()), surfaceTexture);
    EXPECT_EQ(int32_t(word()), id);
    EXPECT_EQ(word(), 3u);
    EXPECT_EQ(word(), 2u);
    ASSERT_EQ(word(), 24u);
    for (int i = 0; i < 6; ++i, p += 4) EXPECT_EQ(Net_GetU32(p), 0xFF336699u) << i;
    // The texture: its index and -1, 2 x 2, its four pixels.
    EXPECT_EQ(int32_t(word()), texture);
    EXPECT_EQ(int32_t(word()), -1);
    EXPECT_EQ(word(), 2u);
    EXPECT_EQ(word(), 2u);
    ASSERT_EQ(word(), 16u);
    for (uint32_t expected : {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu}) {
        EXPECT_EQ(Net_GetU32(p), expected);
        p += 4;
    }
    EXPECT_EQ(int32_t(word()), -1);
    EXPECT_EQ(int32_t(word()), -1);
    EXPECT_EQ(p, reply.Data() + reply.Position());
}

TEST_F(SurfacesGL, GrabOutsideZeroFillsAndWhollyOutsideGivesNothing) {
    const int32_t id = GR_Surface_Create(10, 10, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    GR_D3D_Clear(0xFF336699u, 1.0f, 0, 1);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    TBitmap* b = GR_Surface_GrabBitmap(id, -5, 0, 10, 10);
    ASSERT_NE(b, nullptr);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(b->Lock());
    int bad = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (px[y * 10 + x] != (x < 5 ? 0u : 0xFF996633u)) ++bad;
    EXPECT_EQ(bad, 0);
    delete b;
    EXPECT_EQ(GR_Texture_ReadPixels(GR_Surface_GetD3DTexture(id), 10, 0, 4, 4), nullptr);
    EXPECT_EQ(GR_Texture_ReadPixels(GR_Surface_GetD3DTexture(id), -4, -4, 4, 4), nullptr);
}

TEST_F(SurfacesGL, CopyReplacesPixelsWithoutBlending) {
    const double dest = CallByName("surface_create", {Num(8), Num(8)}).val;
    const double src = CallByName("surface_create", {Num(4), Num(4)}).val;
    for (auto [id, colour, alpha] : {std::tuple{dest, 0x00FF00, 1.0}, std::tuple{src, 0x0000FF, 0.0}}) {
        CallByName("surface_set_target", {Num(id)});
        CallByName("draw_clear_alpha", {Num(colour), Num(alpha)});
        CallByName("surface_reset_target", {});
    }
    CallByName("surface_copy", {Num(dest), Num(2), Num(2), Num(src)});
    EXPECT_EQ(Px(dest, 3, 3), double(0x000000FFu));  // the source's transparent red, unblended
    EXPECT_EQ(Px(dest, 1, 1), double(0xFF00FF00u));
    CallByName("surface_copy_part", {Num(dest), Num(0), Num(0), Num(src), Num(1), Num(1), Num(1), Num(1)});
    EXPECT_EQ(Px(dest, 0, 0), double(0x000000FFu));
    EXPECT_EQ(Px(dest, 1, 0), double(0xFF00FF00u));
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
}

TEST_F(SurfacesGL, ScreenSavePartClipsToTheWindow) {
    drawtest::Folders folders;
    GR_D3D_Clear(0xFF102030u, 1.0f, 0, 1);
    CallByName("screen_save_part", {Str("shot.png"), Num(-10), Num(-10), Num(50), Num(50)});
    CallByName("screen_save_part", {Str("none.png"), Num(70), Num(0), Num(10), Num(10)});
    std::ifstream in(folders.save / "shot.png", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    int w = -1, h = -1;
    uint8_t* rows = PNG_DecodeFromMemory(bytes.data(), bytes.size(), &w, &h, false);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(rows[0], 0x30);
    EXPECT_EQ(rows[3], 0xFF);
    PNG_FreeDecoded();
    EXPECT_FALSE(std::filesystem::exists(folders.save / "none.png"));
}
}  // namespace

namespace {
// A camera's matrices move what the window shows: the same room position lands 10 pixels further left
// with the view moved 10 to the right.
TEST_F(SurfacesGL, CameraViewMovesTheDrawing) {
    CameraFunctions_Register();
    GR_Camera_Clear();
    const double cam = CallByName("camera_create_view", {Num(10), Num(0), Num(64), Num(48)}).val;
    const int tex = Texture();
    GR_D3D_SetRenderState(RS_BLENDENABLE, 0);
    for (const auto& [viewX, screenX] : {std::pair{10, 10}, std::pair{0, 20}}) {
        SCOPED_TRACE(viewX);
        CallByName("camera_set_view_pos", {Num(cam), Num(viewX), Num(0)});
        CallByName("camera_apply", {Num(cam)});
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
        GR_Texture_DrawSimple(tex, 20, 5);
        GR_Batch_Flush();
        EXPECT_EQ(GR_Screen_GetPixel(screenX, 5), 0xFF0000FFu);
        EXPECT_EQ(GR_Screen_GetPixel(screenX, 6), 0xFFFF0000u);
        EXPECT_EQ(GR_Screen_GetPixel(screenX - 1, 5), 0xFF000000u);
    }
    GR_D3D_SetRenderState(RS_BLENDENABLE, 1);
    GR_Camera_Clear();
}

// The snapshot command writes the whole back buffer: a red pixel and a blue one read back from the PNG
// with their channels where they were drawn; an empty name is reported and writes nothing.
TEST_F(SurfacesGL, SnapshotReadsBackRedAndBlueAsDrawn) {
    drawtest::Folders folders;
    CameraFunctions_Register();
    GR_Camera_Clear();
    const double cam = CallByName("camera_create_view", {Num(0), Num(0), Num(64), Num(48)}).val;
    CallByName("camera_apply", {Num(cam)});
    const int tex = Texture();
    GR_D3D_SetRenderState(RS_BLENDENABLE, 0);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
    GR_Texture_DrawSimple(tex, 20, 5);  // red at (20, 5), blue at (20, 6)
    Command_Snapshot("shots/snap.png");
    GR_D3D_SetRenderState(RS_BLENDENABLE, 1);
    GR_Camera_Clear();

    std::ifstream in(folders.save / "shots" / "snap.png", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    int w = -1, h = -1;
    uint8_t* rows = PNG_DecodeFromMemory(bytes.data(), bytes.size(), &w, &h, false);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    auto rgb = [&](int x, int y) {
        const uint8_t* p = rows + (size_t(y) * size_t(w) + size_t(x)) * 4;
        return std::tuple{int(p[0]), int(p[1]), int(p[2])};
    };
    EXPECT_EQ(rgb(20, 5), std::tuple(255, 0, 0));
    EXPECT_EQ(rgb(20, 6), std::tuple(0, 0, 255));
    EXPECT_EQ(rgb(21, 5), std::tuple(0, 255, 0));
    EXPECT_EQ(rgb(19, 5), std::tuple(0, 0, 0));
    PNG_FreeDecoded();

    errors.Clear();
    Command_Snapshot("");
    EXPECT_EQ(errors.Last(), "Trying to save screen to empty image file name.");
    Command_Snapshot(nullptr);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folders.save), {}), 1);  // only shots/
}
}  // namespace
