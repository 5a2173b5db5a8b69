// Surfaces and image decoding. On llvmpipe: 10,000 sprite quads (26 x 37, one page) drawn into an
// 800 x 600 surface, the surface stretched to the window and presented, beside the raw OpenGL program of
// peers/raw_gl_bunnymark.h doing the same: the quads into an 800 x 600 render target, that target
// stretched over its window; frame by frame in turn in one run (ratio = ours / peer in fps).
// Decoding: a 2048 x 2048 colour JPEG through Image_DecodeJPEG beside a direct libjpeg loop that
// decodes the same data into the same R, G, B, A rows.
#include "peers/raw_gl_bunnymark.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <jpeglib.h>

#include "core/memory_manager.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/image_decode.h"
#include "gfx/quads.h"
#include "gfx/state_manager.h"
#include "gfx/surfaces.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"

namespace {
constexpr int kW = 26, kH = 37, kQuads = 10000;
struct Pos { float x, y; };

std::vector<Pos> Positions() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0, 1);
    std::vector<Pos> p(kQuads);
    for (auto& k : p) k = Pos{d(rng) * 774, d(rng) * 563};
    return p;
}
const std::vector<uint32_t>& Image() {
    static const std::vector<uint32_t> px(kW * kH, 0xFFC0A080u);
    return px;
}

SDL_Window* g_Window = nullptr;
SDL_Window* Window() {
    if (!g_Window) {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        g_Window = SDL_CreateWindow("surface bench", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
    }
    return g_Window;
}

// Clocks of one side's frames, in milliseconds of wall time.
struct SideClock {
    double wall = 0;
    template <typename Frame>
    void Time(Frame&& frame) {
        const auto w0 = std::chrono::steady_clock::now();
        frame();
        wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
    }
};

// Both sides do the same work each frame: clear an 800 x 600 target, draw the 10,000 quads into it,
// stretch it over the window with one more quad, swap, glFinish. One frame of the peer, then one of ours,
// each on its own GL context on the same window, so both meet the same load on a shared machine.
void BM_SurfaceStretched(benchmark::State& state) {
    SDL_Window* w = Window();
    if (!w) { state.SkipWithError("no display"); return; }
    RawGLBunnymark raw;
    if (!raw.Init(w, 800, 600, Image().data(), kW, kH) || !raw.InitTarget(800, 600)) {
        raw.Shutdown();
        state.SkipWithError("no GL context");
        return;
    }
    SDL_GLContext rawContext = SDL_GL_GetCurrentContext();
    GR_Display_ResetState();
    GR_Display_SetClientSize(800, 600);
    if (!GR_D3D_Init(w, 800, 600, 0) || GR_D3D_Device()->Kind() != GpuDeviceKind::OpenGL) {
        raw.Shutdown();
        state.SkipWithError("no GL device");
        return;
    }
    SDL_GLContext ourContext = SDL_GL_GetCurrentContext();
    GR_Quad_ResetState();
    const int tex = GR_Texture_CreateFromPixels(kW, kH, reinterpret_cast<const uint8_t*>(Image().data()), kW * kH * 4);
    STexturePageItem item{0, 0, kW, kH, 0, 0, kW, kH, kW, kH, int16_t(tex)};
    const int32_t surface = GR_Surface_Create(800, 600, -1);
    const auto at = Positions();
    SideClock peer, ours;
    for (auto _ : state) {
        SDL_GL_MakeCurrent(w, rawContext);
        peer.Time([&] {
            raw.FrameThroughTarget(at);
            glFinish();
        });
        SDL_GL_MakeCurrent(w, ourContext);
        ours.Time([&] {
            Start_Frame();
            GR_Surface_SetTarget(0, surface);
            GR_D3D_Clear(0, 1.0f, 0, 1);
            for (const Pos& p : at) GR_Texture_DrawItemSimple(&item, p.x, p.y);
            GR_Surface_ResetTarget();
            GR_Surface_DrawStretched(surface, 0, 0, 800, 600, 0xFFFFFF, 1.0f);
            End_Frame(true);
            glFinish();
        });
    }
    const double n = double(state.iterations());
    state.counters["peer_fps"] = peer.wall > 0 ? n * 1e3 / peer.wall : 0;
    state.counters["ours_fps"] = ours.wall > 0 ? n * 1e3 / ours.wall : 0;
    state.counters["ratio"] = ours.wall > 0 ? peer.wall / ours.wall : 0;
    GR_Surface_FreeAll();
    GR_Texture_FreeAll();
    GR_D3D_Close();
    SDL_GL_MakeCurrent(w, rawContext);
    raw.Shutdown();
}

// A 2048 x 2048 colour JPEG of smooth gradients with some noise, as photographs hold.
const std::vector<uint8_t>& Jpeg() {
    static const std::vector<uint8_t> bytes = [] {
        constexpr int n = 2048;
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* mem = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &mem, &size);
        c.image_width = c.image_height = n;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        std::mt19937 rng(3);
        std::vector<uint8_t> row(n * 3);
        while (c.next_scanline < c.image_height) {
            const int y = int(c.next_scanline);
            for (int x = 0; x < n; ++x) {
                row[x * 3] = uint8_t(x / 8 + int(rng() % 9));
                row[x * 3 + 1] = uint8_t(y / 8 + int(rng() % 9));
                row[x * 3 + 2] = uint8_t((x + y) / 16);
            }
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
        std::vector<uint8_t> out(mem, mem + size);
        jpeg_destroy_compress(&c);
        free(mem);
        return out;
    }();
    return bytes;
}

void BM_DecodeJpeg2048(benchmark::State& state) {
    const auto& data = Jpeg();
    for (auto _ : state) {
        int32_t w, h;
        uint8_t* px = Image_DecodeJPEG(data.data(), data.size(), &w, &h);
        benchmark::DoNotOptimize(px);
        QD_FREE(px);
    }
}

// The peer: libjpeg straight into one block of R, G, B, A rows, no checks.
void BM_DirectLibjpegPeer(benchmark::State& state) {
    const auto& data = Jpeg();
    for (auto _ : state) {
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, data.data(), data.size());
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&d);
        uint8_t* px = static_cast<uint8_t*>(malloc(size_t(d.output_width) * d.output_height * 4));
        while (d.output_scanline < d.output_height) {
            JSAMPROW r = px + size_t(d.output_scanline) * d.output_width * 4;
            jpeg_read_scanlines(&d, &r, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(px);
        free(px);
    }
}

const bool g_Registered = [] {
    benchmark::RegisterBenchmark("BM_SurfaceStretched", BM_SurfaceStretched)
        ->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();
    benchmark::RegisterBenchmark("BM_DirectLibjpegPeer", BM_DirectLibjpegPeer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_DecodeJpeg2048", BM_DecodeJpeg2048)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    return true;
}();
}  // namespace
