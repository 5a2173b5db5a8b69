// The draw road's cost. On the null device: one draw_sprite call through the built-in registry, as
// compiled game code makes it (argument getters, sprite lookup, culling, the page-item quad writer, the
// batch), beside a naive loop that writes the same 6 vertices into a plain buffer. On llvmpipe: the
// bunnymark (N sprites of one 26 x 37 image bouncing in 800 x 600) drawn by draw_sprite calls, beside the
// raw OpenGL program of peers/raw_gl_bunnymark.h, in turn for each N in one run.
#include "peers/raw_gl_bunnymark.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/value.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"

namespace {
constexpr int kW = 26, kH = 37;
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
    static const std::vector<uint32_t> px(kW * kH, 0xFFC0A080u);
    return px;
}

// The graphics, the graphic built-ins and one sprite of one frame on its own page.
struct Road {
    STexturePageItem item{};
    STexturePageItem* items[1] = {&item};
    int32_t sprite = -1;
    int32_t drawSprite = -1;
    bool Open(void* window) {
        GR_Display_ResetState();
        GR_Display_SetClientSize(800, 600);
        if (!GR_D3D_Init(window, 800, 600, 0)) return false;
        GR_Text_ResetDrawState();
        GR_Draw_InitCirclePrecision();
        Function_FreeAll();
        GraphicFunctions_Register();
        if (!Function_Find("draw_sprite", &drawSprite)) return false;
        const int tex = GR_Texture_CreateFromPixels(kW, kH, reinterpret_cast<const uint8_t*>(Image().data()),
                                                    kW * kH * 4);
        item = STexturePageItem{0, 0, kW, kH, 0, 0, kW, kH, kW, kH, int16_t(tex)};
        Sprite_ClearTable();
        sprite = Sprite_CreateEmpty();
        CSprite* s = Sprite_Get(sprite);
        s->frameCount = 1;
        s->width = kW;
        s->height = kH;
        s->pageItems = items;
        s->pageItemCount = 1;
        s->ownsPageItems = 0;
        s->ComputeCullRadius();
        return true;
    }
    void Close() {
        if (CSprite* s = Sprite_Get(sprite)) {
            s->pageItems = nullptr;
            s->pageItemCount = 0;
        }
        Sprite_ClearTable();
        Function_FreeAll();
        GR_Texture_FreeAll();
        GR_D3D_Close();
    }
    // draw_sprite(sprite, 0, x, y) as compiled code calls it.
    void Draw(float x, float y) {
        RValue a0{double(sprite)}, a1{0.0}, a2{double(x)}, a3{double(y)}, result;
        RValue* args[4] = {&a0, &a1, &a2, &a3};
        Function_CallByIndex(nullptr, nullptr, result, 4, drawSprite, args);
    }
};

void BM_DrawSpriteCallNullDevice(benchmark::State& state) {
    Road road;
    if (!road.Open(nullptr)) { state.SkipWithError("no null device"); return; }
    auto bunnies = MakeBunnies(10000);
    for (auto _ : state) {
        Start_Frame();
        for (auto& b : bunnies) road.Draw(b.x, b.y);
        End_Frame(false);
    }
    state.counters["ns_per_call"] =
        benchmark::Counter(double(state.iterations()) * 10000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    road.Close();
}
BENCHMARK(BM_DrawSpriteCallNullDevice)->Unit(benchmark::kMillisecond);

// The peer: the same 6 vertices of each quad written by a plain loop into a buffer reused every frame.
void BM_NaiveSixVertices(benchmark::State& state) {
    auto bunnies = MakeBunnies(10000);
    std::vector<SVertexTCP> buffer(bunnies.size() * 6);
    for (auto _ : state) {
        SVertexTCP* v = buffer.data();
        for (auto& b : bunnies) {
            const float x0 = b.x, y0 = b.y, x1 = b.x + kW, y1 = b.y + kH;
            v[0] = SVertexTCP{0, 0, 0xFFFFFFFF, x0, y0, 0};
            v[1] = SVertexTCP{1, 0, 0xFFFFFFFF, x1, y0, 0};
            v[2] = SVertexTCP{1, 1, 0xFFFFFFFF, x1, y1, 0};
            v[3] = v[2];
            v[4] = SVertexTCP{0, 1, 0xFFFFFFFF, x0, y1, 0};
            v[5] = v[0];
            v += 6;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_call"] =
        benchmark::Counter(double(state.iterations()) * 10000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NaiveSixVertices)->Unit(benchmark::kMillisecond);

SDL_Window* g_Window = nullptr;
SDL_Window* Window() {
    if (!g_Window) {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        g_Window = SDL_CreateWindow("draw_sprite bunnymark", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
    }
    return g_Window;
}

void BM_BunnymarkDrawSprite(benchmark::State& state) {
    SDL_Window* w = Window();
    if (!w) { state.SkipWithError("no display"); return; }
    Road road;
    if (!road.Open(w)) { state.SkipWithError("no GL device"); return; }
    auto bunnies = MakeBunnies(int(state.range(0)));
    for (auto _ : state) {
        Step(bunnies);
        Start_Frame();
        GR_D3D_Clear(0, 1.0f, 0, 1);
        for (auto& b : bunnies) road.Draw(b.x, b.y);
        End_Frame(true);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    road.Close();
}

void BM_BunnymarkRawGLPeer(benchmark::State& state) {
    SDL_Window* w = Window();
    if (!w) { state.SkipWithError("no display"); return; }
    RawGLBunnymark raw;
    if (!raw.Init(w, 800, 600, Image().data(), kW, kH)) {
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
        const std::pair<const char*, Fn> runs[] = {{"BM_BunnymarkRawGLPeer", BM_BunnymarkRawGLPeer},
                                                   {"BM_BunnymarkDrawSprite", BM_BunnymarkDrawSprite}};
        for (auto [name, fn] : runs)
            benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
    }
    return true;
}();
}  // namespace
