#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "core/code.h"
#include "core/console.h"
#include "core/runner_flags.h"
#include "core/timing.h"
#include "core/vm_exec.h"
#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "engine/frame_loop.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/save_area.h"
#include "engine/startup.h"
#include "engine/program_state.h"

namespace fs = std::filesystem;

extern "C" {
jmp_buf* g_FuzzExitJump = nullptr;

// The linker sends the code's calls of exit and _Exit here (-Wl,--wrap=exit,--wrap=_Exit). libFuzzer
// ends a timed-out input itself, from its alarm, with _Exit(kFuzzerTimeoutExit) (run_fuzzers.sh passes
// -timeout_exitcode): that exit is the fuzzer's, and jumping back into the input from the alarm would hang.
[[noreturn]] void __real_exit(int status);
[[noreturn]] void __real__Exit(int status);
[[noreturn]] void __wrap_exit(int status) {
    if (g_FuzzExitJump) longjmp(*g_FuzzExitJump, 1);
    __real_exit(status);
}
[[noreturn]] void __wrap__Exit(int status) {
    if (g_FuzzExitJump && status != kFuzzerTimeoutExit) longjmp(*g_FuzzExitJump, 1);
    __real__Exit(status);
}
}

FuzzVMState Fuzz_SaveVM() { return {const_cast<VMExecFrame*>(VM_CurrentFrame()), Code_CurrentArgs(), Code_CurrentArgCount()}; }
void Fuzz_RestoreVM(const FuzzVMState& state) {
    auto* const frame = static_cast<VMExecFrame*>(state.frame);
    VM_SetCurrentFrame(frame);
    if (frame) frame->inner = nullptr;
    Code_SetCurrentArgs(static_cast<RValue*>(state.args));
    Code_SetCurrentArgCount(state.argCount);
}

namespace {
bool g_Started = false;

// Game code may loop for ever (that is the game's own doing, not a fault): the interpreter calls the
// message pump every 4096 branches, and past a budget of calls per input the harness stops the input
// as it stops an exit. Code whose every step is costly (a throw caught and thrown again) reaches few
// pumps, so the input's time is bounded too.
constexpr int kPumpBudget = 400;
constexpr auto kTimeBudget = std::chrono::seconds(2);
int g_Pumps = 0;
std::chrono::steady_clock::time_point g_InputStart;
void (*g_ProgramPump)() = nullptr;
void BudgetedPump() {
    // The sleeps pump too: only a pump from inside running code counts.
    if (!VM_CurrentFrame()) {
        if (g_ProgramPump) g_ProgramPump();
        return;
    }
    const bool spent = ++g_Pumps > kPumpBudget || std::chrono::steady_clock::now() - g_InputStart > kTimeBudget;
    if (spent && g_FuzzExitJump) longjmp(*g_FuzzExitJump, 1);
    if (g_ProgramPump) g_ProgramPump();
    Timing_NoteDrain(0);  // the next 4,096 branches reach the budget again, however soon
}
void InstallPump() {
    g_Pumps = 0;
    g_InputStart = std::chrono::steady_clock::now();
    if (Timing_GetHooks().pump == BudgetedPump) return;
    g_ProgramPump = Timing_GetHooks().pump;
    Timing_SetHooks({.pump = BudgetedPump});
}

void Quiet() {
    ConsoleSettings cs;
    cs.headless = true;
    cs.outputFile = "/dev/null";
    Console_Configure(cs);
}
}  // namespace

const std::string& Fuzz_TempFolder() {
    // Never destroyed: the clean-up at exit still reads it.
    static const std::string& folder = *new std::string([] {
        const fs::path p = fs::temp_directory_path() / ("qd_fuzz_" + std::to_string(getpid()));
        fs::create_directories(p);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Fuzz_TempFolder(), ec);
        });
        return p.string() + "/";
    }());
    return folder;
}

std::string Fuzz_WriteTemp(const char* name, const uint8_t* data, size_t size) {
    const std::string path = Fuzz_TempFolder() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

void Fuzz_InitProgram() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("QD_TEST_CLOCK", "1000", 1);
    App_Install();
    unsetenv("QD_TEST_CLOCK");
    Runner_SetHeadless(true);
    PlatformWindow_Init(true);
    Quiet();
    Runner_SetLaunchedByPlayer(true);
    // Files the code under test names live in the harness's own folder, never the user's.
    setenv("XDG_DATA_HOME", (Fuzz_TempFolder() + "save").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Fuzz_TempFolder() + "config").c_str(), 1);
}

bool Fuzz_StartGame(const std::string& gameFile, const std::vector<std::string>& args) {
    Fuzz_InitProgram();
    g_Started = true;
    std::vector<std::string> all = {"-headless", "-game", gameFile, "-output", "/dev/null"};
    all.insert(all.end(), args.begin(), args.end());
    Runner_SetGameFilePath(gameFile);
    ParseCommandLineArgs(all);
    Runner_SetHeadless(true);
    Quiet();
    Runner_SetLaunchedByPlayer(true);
    LoadSave_SetFolders((Fuzz_TempFolder() + "save/").c_str(), Fuzz_TempFolder().c_str());
    bool started = false;
    FUZZ_GUARDED({
        Runner_InitRuntime();
        InstallPump();
        started = Runner_StartUp();
    });
    return started;
}

void Fuzz_RunFrames(int frames) {
    InstallPump();
    FUZZ_GUARDED({
        for (int i = 0; i < frames && Run_GetRunningState() == 1; ++i) Run_Frame();
    });
}

void Fuzz_StopGame() {
    if (!g_Started) return;
    g_Started = false;
    FUZZ_GUARDED({
        Run_SetRunningState(0);
        Run_EndGame();
        ReleaseAllSubsystems();
    });
    FUZZ_GUARDED(Run_FreeState());
    LoadGame_ClearExitRequest();
    // The next input starts in a fresh program, as the runner starts each game it launches: a run
    // ended by an uncaught throw may leave the script library's objects behind.
    FUZZ_GUARDED(Program_ResetState());
    Runner_SetHeadless(true);
    Quiet();
    Runner_SetLaunchedByPlayer(true);
    LoadSave_SetFolders("", "");
}

std::string Fuzz_SeedPath(const char* name) { return std::string(QD_FUZZ_SEED_DIR) + "/" + name; }

double FuzzReader::Number() {
    // A byte picks the kind: a small integer, a value near a limit, or any double.
    const uint8_t k = Byte();
    switch (k % 4) {
        case 0: return double(int8_t(Byte()));
        case 1: {
            static const double kEdges[] = {0, -1, 2147483647.0, -2147483648.0, 4294967296.0, 1e300, -1e300,
                                            -2.1e38, 9007199254740993.0, 0.5, -0.5, 1e-320};
            return kEdges[Byte() % (sizeof kEdges / sizeof kEdges[0])];
        }
        case 2: return double(int32_t(uint32_t(Byte()) | uint32_t(Byte()) << 8 | uint32_t(Byte()) << 16 | uint32_t(Byte()) << 24));
        default: {
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits |= uint64_t(Byte()) << (8 * i);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
    }
}

std::string FuzzReader::Text() {
    std::string t;
    while (n && *p) t += char(Byte());
    Byte();  // the zero
    return t;
}
