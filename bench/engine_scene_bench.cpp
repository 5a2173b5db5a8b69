// The full-engine scene beside a raw OpenGL peer in the same process set-up and window: N instances of a
// bunny object whose Create, Step and (in one form) Draw events are bytecode, bouncing in an 800 x 600
// window as the other bunnymarks do. Two forms: "draw", a Draw event calling draw_sprite(spr_bunny, 0, x,
// y), and "default", no Draw event, so the room drawer draws the instance's sprite itself.
//
// Both sides are this program run again as a child, and both start the same way: the runner's start-up
// with the scene as its game (every subsystem installed as the runner program installs them, the same
// window, the same OpenGL 3.3 context, the same swap interval). Then per frame:
// - ours (QD_SCENE_CHILD="FORM N SECONDS"): the runner's whole frame: the event pump, the step (N
//   bytecode Step events and the controller's), the draw (the room's clear, N Draw events or default
//   draws through the batcher), the application surface onto the window, the swap.
// - the peer (QD_SCENE_PEER="N SECONDS", peers/raw_gl_bunnymark.h): after the runner has presented its
//   first frame, the controller's second step hands the window and context over and the frame loop never
//   runs again; each frame drains SDL's events, steps the same bounce over a plain array, writes every
//   quad into one buffer, clears, uploads it and draws it with one call, and swaps.
// The children run in turn (peer, then ours, three rounds per case) so that both meet the same load on a
// shared machine: each warms up for a second, counts its frames for two seconds and prints "bunnymark
// fps F" and "bunnymark cpu_us C", its main thread's CPU time per frame. Figures are the rounds' medians;
// ratio = ours / peer. The frames are counted by one built-in of
// this bench, bunnymark_frame(), that the controller object's Step calls.
// QD_SCENE_CHILD="FORM N SECONDS headless" runs our side without a window (BM_EngineSceneHeadless; also
// the form to profile the interpreter's and the events' share under callgrind or perf without the
// rasteriser).
#include "peers/raw_gl_bunnymark.h"

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/value.h"
#include "gfx/png_io.h"
#include "packer/lib/asset_text.h"
#include "runner/load_game.h"
#include "engine/startup.h"
#include "engine/winmain.h"

namespace {
constexpr int kW = 26, kH = 37, kMaxX = 800 - kW, kMaxY = 600 - kH;

struct SceneCase {
    std::string form = "draw";
    int n = 1000;
    double seconds = 2;
    bool headless = false;  // no window: the null drawing device, so the frame is the CPU's work alone
    bool peer = false;      // the runner's start-up, then the raw OpenGL frames in its window
};
SceneCase g_Scene;

using Clock = std::chrono::steady_clock;

// The main thread's CPU time in seconds: what a frame costs it, whatever the machine's other load lets it
// run (wall-clock frame rates on a shared machine move by a third from run to run).
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Frame counting shared by both children: a second of warming up from the first frame on (each side's
// start-up, window and context are not part of it), then the frames of the measured seconds (at least
// three). Returns true once the figures are printed: the frame rate, and the main thread's CPU time per
// frame in microseconds (the rasteriser's threads are not in it).
struct FrameCounter {
    Clock::time_point started, counted;
    double cpuCounted = 0;
    bool begun = false;
    int frames = -1;
    bool Tick() {
        const Clock::time_point now = Clock::now();
        if (!begun) {
            begun = true;
            started = now;
        }
        if (frames < 0) {
            if (now - started >= std::chrono::seconds(1)) {
                counted = now;
                cpuCounted = ThreadCpuSeconds();
                frames = 0;
            }
            return false;
        }
        const double elapsed = std::chrono::duration<double>(now - counted).count();
        if (elapsed >= g_Scene.seconds && frames >= 3) {
            const double cpu = ThreadCpuSeconds() - cpuCounted;
            std::printf("bunnymark fps %.2f\nbunnymark cpu_us %.1f\n", frames / elapsed, cpu * 1e6 / frames);
            std::fflush(stdout);
            return true;
        }
        ++frames;
        return false;
    }
};

// ---- the peer

struct Bunny { float x, y, vx, vy; };

// The peer's frames, on the runner's own window and context as the runner left them after presenting
// its first frame (its swap interval too): the frame loop never runs again, so nothing of the engine's
// is in the peer's frames. Ends the process.
[[noreturn]] void RunPeerFrames() {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    int width = 0, height = 0;
    if (w) SDL_GL_GetDrawableSize(w, &width, &height);
    const std::vector<uint32_t> px(size_t(kW * kH), 0xFFC0A0A0u);
    RawGLBunnymark raw;
    if (!w || !raw.InitOnCurrentContext(w, width, height, px.data(), kW, kH)) {
        std::fprintf(stderr, "the peer found no OpenGL context to draw on\n");
        std::_Exit(2);
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0, 1);
    std::vector<Bunny> bs(size_t(g_Scene.n));
    for (auto& b : bs) b = Bunny{d(rng) * kMaxX, d(rng) * kMaxY, d(rng) * 10 - 5, d(rng) * 10 - 5};
    FrameCounter counter;
    SDL_Event e;
    while (!counter.Tick()) {
        while (SDL_PollEvent(&e)) {
        }
        for (auto& b : bs) {
            b.x += b.vx;
            b.y += b.vy;
            b.vy += 0.75f;
            if (b.x > kMaxX) { b.vx = -b.vx; b.x = kMaxX; } else if (b.x < 0) { b.vx = -b.vx; b.x = 0; }
            if (b.y > kMaxY) { b.vy *= -0.85f; b.y = kMaxY; } else if (b.y < 0) { b.vy = 0; b.y = 0; }
        }
        raw.Frame(bs);
    }
    raw.ShutdownObjects();
    std::_Exit(0);
}

// ---- our side

// The bounce step of the other bunnymarks on x, y and the instance's own vx and vy.
std::string StepAsm() {
    const std::string mx = std::to_string(kMaxX), my = std::to_string(kMaxY);
    return ".builtin x\n.builtin y\n"
           "push.v $x$\npush.v $vx$\nadd.v.v\npop.v.v $x$\n"
           "push.v $y$\npush.v $vy$\nadd.v.v\npop.v.v $y$\n"
           "push.v $vy$\npush.d 0.75\nconv.d.v\nadd.v.v\npop.v.v $vy$\n"
           // if (x > maxX) { vx = -vx; x = maxX } else if (x < 0) { vx = -vx; x = 0 }
           "push.v $x$\npush.d " + mx + "\nconv.d.v\nset.v.v gt\nbf xlow\n"
           "push.v $vx$\nneg.v.v\npop.v.v $vx$\npush.d " + mx + "\nconv.d.v\npop.v.v $x$\nb ycheck\n"
           "xlow:\npush.v $x$\npush.d 0\nconv.d.v\nset.v.v lt\nbf ycheck\n"
           "push.v $vx$\nneg.v.v\npop.v.v $vx$\npush.d 0\nconv.d.v\npop.v.v $x$\n"
           // if (y > maxY) { vy *= -0.85; y = maxY } else if (y < 0) { vy = 0; y = 0 }
           "ycheck:\npush.v $y$\npush.d " + my + "\nconv.d.v\nset.v.v gt\nbf ylow\n"
           "push.v $vy$\npush.d -0.85\nconv.d.v\nmul.v.v\npop.v.v $vy$\npush.d " + my +
           "\nconv.d.v\npop.v.v $y$\nb done\n"
           "ylow:\npush.v $y$\npush.d 0\nconv.d.v\nset.v.v lt\nbf done\n"
           "push.d 0\nconv.d.v\npop.v.v $vy$\npush.d 0\nconv.d.v\npop.v.v $y$\n"
           "done:\n";
}

// vx = random(10) - 5; vy = random(10) - 5
const char* kCreateAsm =
    "push.d 10\nconv.d.v\ncall.i random argc=1\npush.d 5\nconv.d.v\nsub.v.v\npop.v.v $vx$\n"
    "push.d 10\nconv.d.v\ncall.i random argc=1\npush.d 5\nconv.d.v\nsub.v.v\npop.v.v $vy$\n";

// draw_sprite(0, 0, x, y)
const char* kDrawAsm =
    ".builtin x\n.builtin y\n"
    "push.v $y$\npush.v $x$\npush.i 0\nconv.i.v\npush.i 0\nconv.i.v\ncall.i draw_sprite argc=4\npopz.v\n";

const char* kControlAsm = "call.i bunnymark_frame argc=0\npopz.v\n";

std::vector<uint8_t> g_Asset;

// The game: one image, the bunny and controller objects and one 800 x 600 room at an unbounded speed
// with N bunnies at random places on one instance layer.
bool BuildScene(std::string* error) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qd_scene_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<uint32_t> px(size_t(kW * kH), 0xFFC0A0A0u);
    write_png_file((dir / "page.png").c_str(), reinterpret_cast<const uint8_t*>(px.data()), kW, kH);
    std::ofstream(dir / "create.asm") << kCreateAsm;
    std::ofstream(dir / "step.asm") << StepAsm();
    std::ofstream(dir / "draw.asm") << kDrawAsm;
    std::ofstream(dir / "control.asm") << kControlAsm;
    const bool drawEvent = g_Scene.form == "draw";
    std::ostringstream t;
    t << "[GEN8]\nbytecode_version = 17\nmajor_version = 2\ngame_name = Scene\n"
         "window_width = 800\nwindow_height = 600\ngame_speed = 100000\nroom_order = 0\n";
    t << "[CODE tkl_Object_oBunny_Create_0]\nasm = create.asm\n[CODE tkl_Object_oBunny_Step_0]\nasm = step.asm\n"
         "[CODE tkl_Object_oControl_Step_0]\nasm = control.asm\n";
    if (drawEvent) t << "[CODE tkl_Object_oBunny_Draw_0]\nasm = draw.asm\n";
    t << "[TXTR]\npage = 0 0 page.png\n[TPAG]\nitem = 0 0 " << kW << " " << kH << " 0 0 " << kW << " " << kH
      << " " << kW << " " << kH << " 0\n";
    t << "[SPRT spr_bunny]\nsize = " << kW << " " << kH << "\norigin = 0 0\nframe = 0\n";
    t << "[OBJT oBunny]\nsprite = 0\nvisible = 1\nevent = 0 0 tkl_Object_oBunny_Create_0\n"
         "event = 3 0 tkl_Object_oBunny_Step_0\n";
    if (drawEvent) t << "event = 8 0 tkl_Object_oBunny_Draw_0\n";
    t << "[OBJT oControl]\nevent = 3 0 tkl_Object_oControl_Step_0\n";
    t << "[ROOM rMain]\nwidth = 800\nheight = 600\nspeed = 100000\ncolour = 0\nshow_colour = 1\nformat = 2\n";
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(0, 1);
    std::ostringstream ids;
    t << "instance = 0 0 1 100001\n";
    ids << "100001";
    for (int i = 0; i < g_Scene.n; ++i) {
        t << "instance = " << int(d(rng) * kMaxX) << " " << int(d(rng) * kMaxY) << " 0 " << 100002 + i << "\n";
        ids << " " << 100002 + i;
    }
    t << "layer = Instances 1 2 0\nlayer_instances = " << ids.str() << "\n";
    packer::AssetWriter w;
    const bool ok = packer::ParseAssetDescription(t.str(), dir.string(), &w, error);
    if (ok) {
        const fs::path file = dir / "scene.win";
        w.WriteFile(file.string());
        std::ifstream in(file, std::ios::binary);
        g_Asset.assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove_all(dir);
    return ok && !g_Asset.empty();
}

// The asset file alone: no compiled code, so every event runs as bytecode.
void FillLink(CompiledLinkRecord* r) {
    *r = CompiledLinkRecord{};
    r->assetFile = g_Asset.data();
    r->assetFileLength = uint32_t(g_Asset.size());
    r->stackTraceHead = nullptr;
}

FrameCounter* g_Counter = nullptr;
int32_t g_GameEnd = -1;

int g_Steps = 0;

QD_BUILTIN(F_BunnymarkFrame) {
    // The peer takes the window over in the second step, after the runner has presented a frame.
    if (g_Scene.peer && ++g_Steps == 2) RunPeerFrames();
    if (!g_Counter->Tick()) return;
    if (g_GameEnd < 0) Function_Find("game_end", &g_GameEnd);
    BuiltinHandler end = nullptr;
    Function_Get(g_GameEnd, nullptr, &end, nullptr, nullptr);
    if (end) end(result, self, other, 0, nullptr);
    g_Counter->frames = -1000000;
}

int RunOurs() {
    std::string error;
    if (!BuildScene(&error)) {
        std::fprintf(stderr, "scene game: %s\n", error.c_str());
        return 2;
    }
    App_Install();
    {
        LoadGameHooks h = LoadGame_Hooks();
        h.compiledLinkFill = FillLink;
        LoadGame_SetHooks(h);
    }
    // The scene's own built-in, known before the program's families are registered.
    Function_Add("bunnymark_frame", F_BunnymarkFrame, 0, 0);
    static FrameCounter counter;
    g_Counter = &counter;
    char program[] = "bench_engine_scene";
    char headless[] = "-headless";
    char* argv[] = {program, headless, nullptr};
    std::fflush(stdout);
    return Runner_Main(g_Scene.headless ? 2 : 1, argv);
}

// ---- the parent

// A child's figures: its frame rate and its main thread's CPU time per frame (-1 when not printed).
struct ChildFigures {
    double fps = -1, cpuUs = -1;
};

// Runs a command and reads the figures "bunnymark fps " and "bunnymark cpu_us " from its output.
ChildFigures RunChild(const std::string& command) {
    ChildFigures f;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return f;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        if (const char* at = std::strstr(line, "bunnymark fps ")) f.fps = std::atof(at + 14);
        if (const char* at = std::strstr(line, "bunnymark cpu_us ")) f.cpuUs = std::atof(at + 17);
    }
    pclose(p);
    return f;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string SelfPath() {
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return {};
    self[len] = 0;
    return self;
}

void BM_EngineSceneVsRawGL(benchmark::State& state, const char* form) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run (scripts/run_benches.sh)");
        return;
    }
    const std::string self = SelfPath();
    const std::string n = std::to_string(state.range(0));
    const std::string peer = "QD_SCENE_PEER='" + n + " 2' '" + self + "' 2>/dev/null";
    const std::string ours = "QD_SCENE_CHILD='" + std::string(form) + " " + n + " 2' '" + self + "' 2>/dev/null";
    std::vector<double> peerFps, oursFps, peerCpu, oursCpu;
    for (auto _ : state) {
        const ChildFigures p = RunChild(peer), o = RunChild(ours);
        if (p.fps <= 0 || o.fps <= 0) {
            state.SkipWithError(p.fps <= 0 ? "the raw OpenGL peer printed no figure" : "the runner printed no figure");
            return;
        }
        peerFps.push_back(p.fps);
        oursFps.push_back(o.fps);
        peerCpu.push_back(p.cpuUs);
        oursCpu.push_back(o.cpuUs);
    }
    const double pm = Median(peerFps), om = Median(oursFps);
    state.counters["peer_fps"] = pm;
    state.counters["ours_fps"] = om;
    state.counters["ratio"] = pm > 0 ? om / pm : 0;
    // Each side's main thread per frame: the part of the gap that is not the rasteriser's.
    state.counters["peer_cpu_us"] = Median(peerCpu);
    state.counters["ours_cpu_us"] = Median(oursCpu);
}

// The same scene without a window (the null drawing device): the frame is the main thread's CPU work
// alone (events, interpreter, built-in calls, the batcher's vertex writes), without the rasteriser's
// noise. Three rounds; the median frame rate and its time per frame.
void BM_EngineSceneHeadless(benchmark::State& state, const char* form) {
    const std::string ours = "QD_SCENE_CHILD='" + std::string(form) + " " + std::to_string(state.range(0)) +
                             " 2 headless' '" + SelfPath() + "' 2>/dev/null";
    std::vector<double> fps, cpu;
    for (auto _ : state) {
        const ChildFigures o = RunChild(ours);
        if (o.fps <= 0) {
            state.SkipWithError("the runner printed no figure");
            return;
        }
        fps.push_back(o.fps);
        cpu.push_back(o.cpuUs);
    }
    const double m = Median(fps);
    state.counters["ours_fps"] = m;
    state.counters["frame_us"] = m > 0 ? 1e6 / m : 0;
    // The frame's CPU time on the main thread: steadier than the wall clock's frame_us under load.
    state.counters["cpu_us"] = Median(cpu);
}

const bool g_Registered = [] {
    if (const char* c = std::getenv("QD_SCENE_PEER")) {
        std::sscanf(c, "%d %lf", &g_Scene.n, &g_Scene.seconds);
        g_Scene.form = "default";
        g_Scene.peer = true;
        return true;
    }
    if (const char* c = std::getenv("QD_SCENE_CHILD")) {
        char form[32] = {}, mode[32] = {};
        std::sscanf(c, "%31s %d %lf %31s", form, &g_Scene.n, &g_Scene.seconds, mode);
        g_Scene.form = form;
        g_Scene.headless = std::strcmp(mode, "headless") == 0;
        return true;
    }
    for (const char* form : {"draw", "default"}) {
        auto* b = benchmark::RegisterBenchmark((std::string("BM_EngineSceneVsRawGL/") + form).c_str(),
                                               BM_EngineSceneVsRawGL, form);
        for (int n : {1000, 5000, 10000, 20000}) b->Arg(n);
        // Three rounds each: the load of a shared machine moves single figures by a third or more.
        b->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    for (const char* form : {"draw", "default"}) {
        auto* b = benchmark::RegisterBenchmark((std::string("BM_EngineSceneHeadless/") + form).c_str(),
                                               BM_EngineSceneHeadless, form);
        for (int n : {1000, 10000}) b->Arg(n);
        b->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return true;
}();
}  // namespace

// The child runs the runner from main, after static initialisation (the runner's own globals) is done.
int main(int argc, char** argv) {
    if (std::getenv("QD_SCENE_PEER") || std::getenv("QD_SCENE_CHILD")) std::_Exit(RunOurs());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
