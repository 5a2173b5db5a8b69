// Bunnymark: N sprites of one 26 x 37 image bouncing in an 800 x 600 window, drawn through the batcher
// each frame, beside the raw OpenGL program of peers/raw_gl_bunnymark.h that draws the same quads from one
// buffer with one draw call. Each iteration draws one frame of the peer and then one of ours, each on its
// own GL context on the same window, so that both meet the same load on a shared machine. A frame is the
// bounce step, clear, the quads, the swap (interval 0) and glFinish, so the rasteriser's work is inside
// every frame. Reported for each side: frames per second over its own frames, process CPU per frame (the
// software rasteriser's threads included) and main-thread CPU per frame; ratio = ours / peer in fps.
// Also the CPU cost per quad on the null device.
#include "peers/raw_gl_bunnymark.h"
#include "app/graphics_hooks.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <random>
#include <vector>

namespace {
struct Bunny { float x, y, vx, vy; };

std::vector<Bunny> MakeBunnies(int n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0, 1);
    std::vector<Bunny> b(static_cast<size_t>(n));
    for (auto& k : b) k = Bunny{d(rng) * 774, d(rng) * 563, d(rng) * 10 - 5, d(rng) * 10 - 5};
    return b;
}
void Step(std::vector<Bunny>& bs) {
    for (auto& b : bs) {
        b.x += b.vx;
        b.y += b.vy;
        b.vy += 0.75f;
        if (b.x > 774 || b.x < 0) { b.vx = -b.vx; b.x = b.x < 0 ? 0 : 774; }
        if (b.y > 563) { b.vy *= -0.85f; b.y = 563; }
        if (b.y < 0) { b.vy = 0; b.y = 0; }
    }
}

const std::vector<uint32_t>& Image() {
    static const std::vector<uint32_t> px(26 * 37, 0xFFC0A080u);
    return px;
}
int MakeImage() {
    return GR_Texture_CreateFromPixels(26, 37, reinterpret_cast<const uint8_t*>(Image().data()), 26 * 37 * 4);
}

void BM_QuadCpuNullDevice(benchmark::State& state) {
    g_Display = DisplayState{};
    g_Display.clientWidth = 800;
    g_Display.clientHeight = 600;
    App_InstallGraphicsHooks(nullptr);
    GR_D3D_Init(nullptr, 800, 600, 0);
    const int tex = MakeImage();
    STexturePageItem item{0, 0, 26, 37, 0, 0, 26, 37, 26, 37, int16_t(tex)};
    auto bunnies = MakeBunnies(10000);
    for (auto _ : state) {
        Start_Frame();
        for (auto& b : bunnies) GR_Texture_DrawItemSimple(&item, b.x, b.y);
        End_Frame(false);
    }
    state.counters["ns_per_quad"] =
        benchmark::Counter(double(state.iterations()) * 10000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    GR_Texture_FreeAll();
    GR_D3D_Close();
}
BENCHMARK(BM_QuadCpuNullDevice)->Unit(benchmark::kMillisecond);

SDL_Window* g_Window = nullptr;
SDL_Window* Window() {
    if (!g_Window) {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        g_Window = SDL_CreateWindow("bunnymark", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
    }
    return g_Window;
}

// Clocks of one side's frames: wall, process CPU and calling-thread CPU, in milliseconds.
struct SideClock {
    double wall = 0, process = 0, thread = 0;
    static double Ms(clockid_t id) {
        timespec ts;
        clock_gettime(id, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    template <typename Frame>
    void Time(Frame&& frame) {
        const auto w0 = std::chrono::steady_clock::now();
        const double p0 = Ms(CLOCK_PROCESS_CPUTIME_ID), t0 = Ms(CLOCK_THREAD_CPUTIME_ID);
        frame();
        thread += Ms(CLOCK_THREAD_CPUTIME_ID) - t0;
        process += Ms(CLOCK_PROCESS_CPUTIME_ID) - p0;
        wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
    }
};

void BM_Bunnymark(benchmark::State& state) {
    SDL_Window* w = Window();
    if (!w) { state.SkipWithError("no display"); return; }
    RawGLBunnymark raw;
    if (!raw.Init(w, 800, 600, Image().data(), 26, 37)) {
        raw.Shutdown();
        state.SkipWithError("no GL context");
        return;
    }
    SDL_GLContext rawContext = SDL_GL_GetCurrentContext();
    g_Display = DisplayState{};
    g_Display.clientWidth = 800;
    g_Display.clientHeight = 600;
    App_InstallGraphicsHooks(nullptr);
    if (!GR_D3D_Init(w, 800, 600, 0)) {
        raw.Shutdown();
        state.SkipWithError("no GL device");
        return;
    }
    SDL_GLContext ourContext = SDL_GL_GetCurrentContext();
    const int tex = MakeImage();
    STexturePageItem item{0, 0, 26, 37, 0, 0, 26, 37, 26, 37, int16_t(tex)};
    auto rawBunnies = MakeBunnies(int(state.range(0)));
    auto ourBunnies = rawBunnies;
    SideClock peer, ours;
    for (auto _ : state) {
        SDL_GL_MakeCurrent(w, rawContext);
        peer.Time([&] {
            Step(rawBunnies);
            raw.Frame(rawBunnies);
            glFinish();
        });
        SDL_GL_MakeCurrent(w, ourContext);
        ours.Time([&] {
            Step(ourBunnies);
            Start_Frame();
            GR_D3D_Clear(0, 1.0f, 0, 1);
            for (auto& b : ourBunnies) GR_Texture_DrawItemSimple(&item, b.x, b.y);
            End_Frame(true);
            glFinish();
        });
    }
    const double n = double(state.iterations());
    state.counters["peer_fps"] = peer.wall > 0 ? n * 1e3 / peer.wall : 0;
    state.counters["ours_fps"] = ours.wall > 0 ? n * 1e3 / ours.wall : 0;
    state.counters["ratio"] = ours.wall > 0 ? peer.wall / ours.wall : 0;
    state.counters["peer_cpu_ms"] = peer.process / n;
    state.counters["ours_cpu_ms"] = ours.process / n;
    state.counters["peer_main_ms"] = peer.thread / n;
    state.counters["ours_main_ms"] = ours.thread / n;
    GR_Texture_FreeAll();
    GR_D3D_Close();
    SDL_GL_MakeCurrent(w, rawContext);
    raw.Shutdown();
}
BENCHMARK(BM_Bunnymark)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();
}  // namespace
