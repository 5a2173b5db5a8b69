// Bunnymark: N sprites of one 26 x 37 image bouncing in an 800 x 600 window, drawn through the batcher
// each frame, beside a raw OpenGL program that draws the same quads from one buffer with one draw call.
// Also the CPU cost per quad on the null device.
#define GL_GLEXT_PROTOTYPES 1
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include <SDL.h>
#include <SDL_opengl.h>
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

int MakeImage() {
    std::vector<uint32_t> px(26 * 37, 0xFFC0A080u);
    return GR_Texture_CreateFromPixels(26, 37, reinterpret_cast<uint8_t*>(px.data()), 26 * 37 * 4);
}

void BM_QuadCpuNullDevice(benchmark::State& state) {
    g_Display = DisplayState{};
    g_Display.clientWidth = 800;
    g_Display.clientHeight = 600;
    GR_InstallHooks(nullptr);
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
    GR_InstallHooks(nullptr);
    if (!GR_D3D_Init(w, 800, 600, 0)) { state.SkipWithError("no GL device"); return; }
    const int tex = MakeImage();
    STexturePageItem item{0, 0, 26, 37, 0, 0, 26, 37, 26, 37, int16_t(tex)};
    auto bunnies = MakeBunnies(int(state.range(0)));
    for (auto _ : state) {
        Step(bunnies);
        Start_Frame();
        for (auto& b : bunnies) GR_Texture_DrawItemSimple(&item, b.x, b.y);
        End_Frame(true);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    GR_Texture_FreeAll();
    GR_D3D_Close();
}

// The raw program: one buffer of all quads, one draw call, one texture, straight to the window.
void BM_BunnymarkRawGL(benchmark::State& state) {
    SDL_Window* w = Window();
    if (!w) { state.SkipWithError("no display"); return; }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) { state.SkipWithError("no GL context"); return; }
    SDL_GL_MakeCurrent(w, ctx);
    SDL_GL_SetSwapInterval(0);
    const char* vs = "#version 330 core\nlayout(location=0) in vec2 p; layout(location=1) in vec2 t; out vec2 uv;"
                     "void main(){ uv=t; gl_Position=vec4(p.x/400.0-1.0, 1.0-p.y/300.0, 0, 1);}";
    const char* fs = "#version 330 core\nin vec2 uv; uniform sampler2D s; out vec4 c; void main(){ c=texture(s,uv);}";
    GLuint prog = glCreateProgram();
    for (auto [kind, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
        GLuint sh = glCreateShader(kind);
        glShaderSource(sh, 1, &src, nullptr);
        glCompileShader(sh);
        glAttachShader(prog, sh);
    }
    glLinkProgram(prog);
    glUseProgram(prog);
    GLuint vao, vbo, tex;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    std::vector<uint32_t> px(26 * 37, 0xFFC0A080u);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 26, 37, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    auto bunnies = MakeBunnies(int(state.range(0)));
    std::vector<float> verts(bunnies.size() * 24);
    for (auto _ : state) {
        Step(bunnies);
        float* v = verts.data();
        for (auto& b : bunnies) {
            const float x0 = b.x, y0 = b.y, x1 = b.x + 26, y1 = b.y + 37;
            const float q[24] = {x0, y0, 0, 0, x1, y0, 1, 0, x1, y1, 1, 1, x1, y1, 1, 1, x0, y1, 0, 1, x0, y0, 0, 0};
            for (float f : q) *v++ = f;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * 4), verts.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(bunnies.size() * 6));
        SDL_GL_SwapWindow(w);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    glDeleteTextures(1, &tex);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(prog);
    SDL_GL_DeleteContext(ctx);
}

// Peer and ours in turn for each N.
void Args(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 5000, 10000, 20000}) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
}
BENCHMARK(BM_BunnymarkRawGL)->Apply(Args);
BENCHMARK(BM_BunnymarkBatcher)->Apply(Args);
}  // namespace
