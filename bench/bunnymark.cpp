// Bunnymark: N sprites of one 26 x 37 image bouncing in an 800 x 600 window, drawn through the batcher
// each frame, beside the raw OpenGL program of peers/raw_gl_bunnymark.h that draws the same quads from one
// buffer with one draw call. For each N the peer runs, then ours, timed alike: a frame is the bounce step,
// clear, the quads, the swap (interval 0) and glFinish, so the rasteriser's work is inside every frame.
// Also the CPU cost per quad on the null device.
#include "peers/raw_gl_bunnymark.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include <benchmark/benchmark.h>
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
    GR_InstallHooks();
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

void BM_BunnymarkBatcher(benchmark::State& state) {
    SDL_Window* w = Window();
    if (!w) { state.SkipWithError("no display"); return; }
    g_Display = DisplayState{};
    g_Display.clientWidth = 800;
    g_Display.clientHeight = 600;
    GR_InstallHooks();
    if (!GR_D3D_Init(w, 800, 600, 0)) { state.SkipWithError("no GL device"); return; }
    const int tex = MakeImage();
    STexturePageItem item{0, 0, 26, 37, 0, 0, 26, 37, 26, 37, int16_t(tex)};
    auto bunnies = MakeBunnies(int(state.range(0)));
    for (auto _ : state) {
        Step(bunnies);
        Start_Frame();
        GR_D3D_Clear(0, 1.0f, 0, 1);
        for (auto& b : bunnies) GR_Texture_DrawItemSimple(&item, b.x, b.y);
        End_Frame(true);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    GR_Texture_FreeAll();
    GR_D3D_Close();
}

void BM_BunnymarkRawGL(benchmark::State& state) {
    SDL_Window* w = Window();
    if (!w) { state.SkipWithError("no display"); return; }
    RawGLBunnymark raw;
    if (!raw.Init(w, 800, 600, Image().data(), 26, 37)) {
        raw.Shutdown();
        state.SkipWithError("no GL context");
        return;
    }
    auto bunnies = MakeBunnies(int(state.range(0)));
    for (auto _ : state) {
        Step(bunnies);
        raw.Frame(bunnies);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    raw.Shutdown();
}

// Peer and ours in turn for each N.
const bool g_Registered = [] {
    for (int n : {1000, 5000, 10000, 20000}) {
        using Fn = void (*)(benchmark::State&);
        const std::pair<const char*, Fn> runs[] = {{"BM_BunnymarkRawGL", BM_BunnymarkRawGL}, {"BM_BunnymarkBatcher", BM_BunnymarkBatcher}};
        for (auto [name, fn] : runs)
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(n)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
    }
    return true;
}();
}  // namespace
