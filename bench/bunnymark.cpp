// Bunnymark: N sprites of one 26 x 37 image bouncing in an 800 x 600 window, drawn through the batcher
// each frame, beside the raw OpenGL program of peers/raw_gl_bunnymark.h that draws the same quads from one
// buffer with one draw call. Each iteration draws one frame of the peer and then one of ours, each on its
// own GL context on the same window, so that both meet the same load on a shared machine. A frame is the
// bounce step, clear, the quads, the swap (interval 0) and glFinish, so the rasteriser's work is inside
// every frame. Reported for each side: frames per second over its own frames, process CPU per frame (the
// software rasteriser's threads included) and main-thread CPU per frame; ratio = ours / peer in fps.
// Also the CPU cost per quad on the null device.
//
// The full-engine bunnymark: the runner itself (every subsystem installed as start-up does) runs a game
// of N instances of a bunny object whose Create and Step events are compiled bodies and which the room
// drawer draws by its default draw, in an 800 x 600 window, beside LOVE 11.4 running
// peers/bunnymark/main.lua with the same bounce step, for N = 1,000 to 20,000 and 26 x 37 and 4 x 4
// images. Both run as child processes in turn (LOVE, then ours, three rounds per case), each warming up
// for a second and then counting its frames for two seconds; both print "bunnymark fps F"; the figures are
// the rounds' means. Our child is this
// program run again with QD_BUNNYMARK_CHILD="N W H SECONDS" and only BM_EngineBunnymarkChild selected.
#include "peers/raw_gl_bunnymark.h"
#include "app/app.h"
#include "core/compiled_link.h"
#include "core/instance_fwd.h"
#include "core/ref_array.h"
#include "core/script_object.h"
#include "core/stack_trace_frame.h"
#include "core/variable_ids.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "gfx/png_io.h"
#include "gfx/textures.h"
#include "packer/lib/asset_text.h"
#include "runner/load_game.h"
#include "engine/winmain.h"
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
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
    GR_Display_ResetState();
    GR_Display_SetClientSize(800, 600);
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
    GR_Display_ResetState();
    GR_Display_SetClientSize(800, 600);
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

// ---- the full-engine bunnymark ----
struct EngineCase {
    int n = 1000, w = 26, h = 37;
    double seconds = 3;
};
EngineCase g_Engine;

// The names the compiled bodies use: vx and vy are the bunny's instance variables (slots 0 and 1), x and y
// built-in variables; game_end ends the run.
VariableNameRecord g_VarVx{"vx", -1}, g_VarVy{"vy", -1}, g_VarX{"x", -1}, g_VarY{"y", -1};
VariableNameRecord* g_VariableNames[] = {&g_VarVx, &g_VarVy, &g_VarX, &g_VarY, nullptr};
FunctionNameRecord g_FnGameEnd{"game_end", -1};
FunctionNameRecord* g_FunctionNames[] = {&g_FnGameEnd, nullptr};

double Real(const RValue& v) { return (v.kind & KIND_MASK) == VALUE_REAL ? v.val : 0.0; }

void BunnyCreate(CInstance* self, CInstance*) {
    static std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(0, 1);
    QDObjectBase* o = Instance_World()->AsObject(self);
    RValue_SetReal(o->GetSlot(g_VarVx.id - VARIABLE_SLOT_BASE), d(rng) * 10 - 5);
    RValue_SetReal(o->GetSlot(g_VarVy.id - VARIABLE_SLOT_BASE), d(rng) * 10 - 5);
}

// The bounce step of the other bunnymarks, on the instance's x and y and its own vx and vy.
void BunnyStep(CInstance* self, CInstance*) {
    const double maxX = 800 - g_Engine.w, maxY = 600 - g_Engine.h;
    QDObjectBase* o = Instance_World()->AsObject(self);
    RValue* vxSlot = o->GetSlot(g_VarVx.id - VARIABLE_SLOT_BASE);
    RValue* vySlot = o->GetSlot(g_VarVy.id - VARIABLE_SLOT_BASE);
    RValue xv, yv;
    Variable_GetValue_Direct(self, g_VarX.id, ARRAY_INDEX_WHOLE, &xv);
    Variable_GetValue_Direct(self, g_VarY.id, ARRAY_INDEX_WHOLE, &yv);
    double x = Real(xv), y = Real(yv), vx = Real(*vxSlot), vy = Real(*vySlot);
    x += vx;
    y += vy;
    vy += 0.75;
    if (x > maxX) { vx = -vx; x = maxX; } else if (x < 0) { vx = -vx; x = 0; }
    if (y > maxY) { vy *= -0.85; y = maxY; } else if (y < 0) { vy = 0; y = 0; }
    RValue_SetReal(vxSlot, vx);
    RValue_SetReal(vySlot, vy);
    RValue_SetReal(&xv, x);
    RValue_SetReal(&yv, y);
    Variable_SetValue_Direct(self, g_VarX.id, ARRAY_INDEX_WHOLE, &xv);
    Variable_SetValue_Direct(self, g_VarY.id, ARRAY_INDEX_WHOLE, &yv);
}

// The controller's Step: a second of warming up, then the frames of the measured seconds (at least three).
void ControlStep(CInstance* self, CInstance* other) {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point started = Clock::now(), counted;
    static int frames = -1;
    const Clock::time_point now = Clock::now();
    if (frames < 0) {
        if (now - started >= std::chrono::seconds(1)) {
            counted = now;
            frames = 0;
        }
        return;
    }
    const double elapsed = std::chrono::duration<double>(now - counted).count();
    if (elapsed >= g_Engine.seconds && frames >= 3) {
        std::printf("bunnymark fps %.2f\n", frames / elapsed);
        std::fflush(stdout);
        RValue result;
        Function_CallByIndex(self, other, result, 0, g_FnGameEnd.index, nullptr);
        frames = -1000000;
        return;
    }
    ++frames;
}

CompiledFunctionEntry g_EngineEntries[] = {
    {"tkl_Object_oBunny_Create_0", reinterpret_cast<void (*)()>(&BunnyCreate)},
    {"tkl_Object_oBunny_Step_0", reinterpret_cast<void (*)()>(&BunnyStep)},
    {"tkl_Object_oControl_Step_0", reinterpret_cast<void (*)()>(&ControlStep)},
};

std::vector<uint8_t> g_EngineAsset;

// The game: one W x H image, the bunny and controller objects, and one 800 x 600 room at an unbounded
// speed with N bunnies at the positions the other bunnymarks start from, on one instance layer.
bool BuildEngineGame(std::string* error) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qd_bunnymark_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<uint32_t> px(size_t(g_Engine.w * g_Engine.h), 0xFFC0A0A0u);
    write_png_file((dir / "page.png").c_str(), reinterpret_cast<const uint8_t*>(px.data()), g_Engine.w, g_Engine.h);
    std::ofstream((dir / "none.asm")) << "exit.i\n";
    std::ostringstream t;
    t << "[GEN8]\nbytecode_version = 17\nmajor_version = 2\ngame_name = Bunnymark\n"
         "window_width = 800\nwindow_height = 600\ngame_speed = 100000\nroom_order = 0\n";
    for (const auto& e : g_EngineEntries) t << "[CODE " << e.name << "]\nasm = none.asm\n";
    t << "[TXTR]\npage = 0 0 page.png\n[TPAG]\nitem = 0 0 " << g_Engine.w << " " << g_Engine.h << " 0 0 "
      << g_Engine.w << " " << g_Engine.h << " " << g_Engine.w << " " << g_Engine.h << " 0\n";
    t << "[SPRT spr_bunny]\nsize = " << g_Engine.w << " " << g_Engine.h << "\norigin = 0 0\nframe = 0\n";
    t << "[OBJT oBunny]\nsprite = 0\nvisible = 1\nevent = 0 0 tkl_Object_oBunny_Create_0\n"
         "event = 3 0 tkl_Object_oBunny_Step_0\n";
    t << "[OBJT oControl]\nevent = 3 0 tkl_Object_oControl_Step_0\n";
    t << "[ROOM rMain]\nwidth = 800\nheight = 600\nspeed = 100000\ncolour = 0\nshow_colour = 1\nformat = 2\n";
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(0, 1);
    std::ostringstream ids;
    t << "instance = 0 0 1 100001\n";
    ids << "100001";
    for (int i = 0; i < g_Engine.n; ++i) {
        const int x = int(d(rng) * (800 - g_Engine.w)), y = int(d(rng) * (600 - g_Engine.h));
        t << "instance = " << x << " " << y << " 0 " << 100002 + i << "\n";
        ids << " " << 100002 + i;
    }
    t << "layer = Instances 1 2 0\nlayer_instances = " << ids.str() << "\n";
    packer::AssetWriter w;
    const bool ok = packer::ParseAssetDescription(t.str(), dir.string(), &w, error);
    if (ok) {
        const fs::path file = dir / "bunnymark.win";
        w.WriteFile(file.string());
        std::ifstream in(file, std::ios::binary);
        g_EngineAsset.assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove_all(dir);
    return ok && !g_EngineAsset.empty();
}

void FillEngineLink(CompiledLinkRecord* r) {
    r->assetFile = g_EngineAsset.data();
    r->assetFileLength = uint32_t(g_EngineAsset.size());
    r->globalVariableCount = 2;
    r->instanceVariableCount = 2;
    r->entryCount = int32_t(sizeof g_EngineEntries / sizeof g_EngineEntries[0]);
    r->variableNames = g_VariableNames;
    r->functionNames = g_FunctionNames;
    r->functions = g_EngineEntries;
    r->stackTraceHead = nullptr;
}

// The child: the runner's start-up with this game as its own, run to its end.
void BM_EngineBunnymarkChild(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        if (!BuildEngineGame(&error)) {
            std::fprintf(stderr, "bunnymark game: %s\n", error.c_str());
            std::_Exit(2);
        }
        App_Install();
        {
            LoadGameHooks h = LoadGame_Hooks();
            h.compiledLinkFill = FillEngineLink;
            LoadGame_SetHooks(h);
        }
        char program[] = "bench_bunnymark";
        char* argv[] = {program, nullptr};
        std::fflush(stdout);
        std::_Exit(Runner_Main(1, argv));
    }
}

// Runs a command and returns the number after "bunnymark fps " in its output, or -1.
double ChildFps(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char line[512];
    double fps = -1;
    while (std::fgets(line, sizeof line, p))
        if (const char* at = std::strstr(line, "bunnymark fps ")) fps = std::atof(at + 14);
    pclose(p);
    return fps;
}

void BM_EngineBunnymarkVsLove(benchmark::State& state) {
    const int n = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
    if (std::system("command -v love >/dev/null 2>&1") != 0) {
        state.SkipWithError("love is not installed (scripts/setup.sh --bench)");
        return;
    }
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) {
        state.SkipWithError("no program path");
        return;
    }
    self[len] = 0;
    const std::string args = std::to_string(n) + " " + std::to_string(w) + " " + std::to_string(h) + " 2";
    const std::string love = "love " QD_SOURCE_DIR "/bench/peers/bunnymark " + args + " 2>/dev/null";
    const std::string ours = "QD_BUNNYMARK_CHILD='" + args + "' '" + self +
                             "' --benchmark_filter=^BM_EngineBunnymarkChild/ 2>/dev/null";
    double loveFps = 0, oursFps = 0;
    int rounds = 0;
    for (auto _ : state) {
        const double l = ChildFps(love), o = ChildFps(ours);
        if (l <= 0 || o <= 0) {
            state.SkipWithError(l <= 0 ? "the LOVE peer printed no figure" : "the runner printed no figure");
            return;
        }
        loveFps += l;
        oursFps += o;
        ++rounds;
    }
    state.counters["love_fps"] = loveFps / rounds;
    state.counters["ours_fps"] = oursFps / rounds;
    state.counters["ratio"] = oursFps / loveFps;
}

const bool g_EngineRegistered = [] {
    if (const char* c = std::getenv("QD_BUNNYMARK_CHILD")) {
        std::sscanf(c, "%d %d %d %lf", &g_Engine.n, &g_Engine.w, &g_Engine.h, &g_Engine.seconds);
        benchmark::RegisterBenchmark("BM_EngineBunnymarkChild", BM_EngineBunnymarkChild)->Iterations(1);
        return true;
    }
    auto* b = benchmark::RegisterBenchmark("BM_EngineBunnymarkVsLove", BM_EngineBunnymarkVsLove);
    for (int size : {0, 1})
        for (int n : {1000, 5000, 10000, 20000}) b->Args({n, size ? 4 : 26, size ? 4 : 37});
    // Three rounds each: the load of a shared machine moves single figures by a third or more.
    b->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();
}  // namespace
