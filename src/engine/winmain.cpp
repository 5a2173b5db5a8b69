#include "engine/winmain.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/hook_slots.h"
#include "core/value_convert.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/stack_trace_frame.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_crash.h"
#include "platform/os/os_signals.h"
#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "runner/debug_overlay.h"
#include "engine/frame_loop.h"
#include "physics/physics_world.h"
#include "engine/program_state.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "input/window_proc.h"
#include "runner/message_pump.h"
#include "runner/runner_globals.h"
#include "engine/startup.h"
#include "input/io_state.h"
#include "runner/unpack_at.h"
#include "runner/window.h"

namespace {
void WriteOut(const char* text) { OS_WriteStdout(text); }

// Under -headless a crash is reported on standard output and ends the process with 1; no system
// dialog ever waits for a person.
void HeadlessExceptionReport(int sig, void* address) {
    WriteOut("\n");
    WriteOut("Exception detected during headless!\n");
    WriteOut("TKL stack frame is!\n");
    for (const StackTraceFrame* f = StackTrace_Head(); f; f = f->previous) {
        WriteOut(f->name ? f->name : "");
        WriteOut("\n");
    }
    if (Builtin_CurrentName()) {
        WriteOut("Failing function is\n");
        WriteOut(Builtin_CurrentName());
        WriteOut("\n");
    }
    char text[96];
    snprintf(text, sizeof text, "ERROR!!! :: Exception happened code=%08x address=%p\n", unsigned(sig), address);
    WriteOut(text);
}

// The fatal signals' entry: only async-signal-safe work, then the process ends with 1.
void HeadlessCrashEntry(int sig, void* info, void*) {
    HeadlessExceptionReport(sig, OS_FaultAddress(info));
    OS_ExitNow(1);
}

void InstallHeadlessHandlers() { OS_SetCrashEntry(HeadlessCrashEntry); }

// -debugoutput FILE starts the file afresh once per process; a relaunch (-exit) naming the same file
// goes on appending to it.
void StartDebugOutputFile(const std::string& path) {
    static std::string started;
    if (path.empty() || path == started) return;
    started = path;
    if (FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
}

// The -output file is opened for appending before anything runs: a file that cannot be opened would
// lose every console line without a word.
bool OutputFileOpens() {
    const std::string& path = Runner_StartupSettings().outputFile;
    if (path.empty()) return true;
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        Runner_SayWhyNotStarted("cannot open the output file %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    std::fclose(f);
    return true;
}

void ConfigureConsoles() {
    StartDebugOutputFile(Runner_StartupSettings().debugOutputFile);
    ConsoleSettings cs;
    cs.headless = Runner_Headless();
    cs.newerMode = Runner_NewerMode();
    const StartupSettings& s = Runner_StartupSettings();
    cs.outputFile = s.outputFile.empty() ? nullptr : s.outputFile.c_str();
    cs.debugOutputFile = s.debugOutputFile.empty() ? nullptr : s.debugOutputFile.c_str();
    Console_Configure(cs);
}
}  // namespace

int WinMain(int argc, char** argv) {
    MessagePump_SetMainThread();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    UnpackAtSignPaths(UnpackAtSignFolder().c_str());

    bool videoStarted = false;
    int exitStatus = 0;
    for (;;) {
        Runner_SetGameFilePath(DefaultGameFilePath());
        ParseCommandLineArgs(args);
        if (!OutputFileOpens()) {
            exitStatus = kExitLoadFailure;
            break;
        }
        ConfigureConsoles();
        if (Runner_Headless()) InstallHeadlessHandlers();
        if (!videoStarted) {
            PlatformWindow_Init(Runner_Headless());
            videoStarted = true;
        }
        if (!Runner_GameFilePath().empty()) Runner_SetGameFilePath(MakeAbsolutePath(Runner_GameFilePath()));

        Runner_InitRuntime();
        const bool started = Runner_StartUp();
        // Debug mode (-debug or the options' Debug key) reports the physics checks.
        if (Runner_StartupSettings().physicsAssertErrors) Physics_SetAssertHandler();
        Win32_BringToFront();
        while (Run_GetRunningState() == 1 && !OS_TerminationSignal()) {
            IO_CopyPointerEvents();
            Run_Frame();
            Win32_ProcessMessages();
        }
        Run_EndGame();
        IO_Shutdown();
        PostQuitToWindow();
        ReleaseAllSubsystems();
        // Messages of this run (its WM_QUIT included) do not reach the next one.
        PlatformWindow_ClearQueue();

        if (const int sig = OS_TerminationSignal()) {
            // Ctrl-C or SIGTERM: no further run, and the status says which signal ended the process.
            exitStatus = 128 + sig;
            LoadGame_ClearExitRequest();
            Run_FreeState();
            break;
        }
        if (LoadGame_ExitRequested()) {
            // No game to run: the process ends here, with no relaunch.
            exitStatus = LoadGame_ExitCode();
            LoadGame_ClearExitRequest();
            Run_FreeState();
            break;
        }
        // A fatal error of the game's code (shown, or Abort chosen) ends the process with its status
        // unless a relaunch takes over.
        const bool fatalShown = Error_FatalShown();
        std::vector<std::string> next;
        const bool relaunch = BuildRelaunchCommandLine(&next);
        if (relaunch && !Runner_LaunchedByPlayer()) Error_ClearFatalShown();  // returning through -exit
        Run_FreeState();
        if (!relaunch) {
            // A game that could not be started is a failure of the process, not a success.
            exitStatus = !started ? kExitLoadFailure : fatalShown ? kExitFatalError : 0;
            break;
        }
        // The next game starts in a fresh program: nothing the last one set or made is left but what the
        // process itself keeps (the command line's options, who launched the game, the window).
        const CommandLineState commandLine = CommandLine_Copy();
        const bool launchedByPlayer = Runner_LaunchedByPlayer();
        Program_ResetState();
        CommandLine_Restore(commandLine);
        Runner_SetLaunchedByPlayer(launchedByPlayer);
        Runner_EndFirstRun();
        MessagePump_SetMainThread();
        args = std::move(next);
    }
    if (videoStarted) PlatformWindow_Shutdown();
    return exitStatus;
}

int Runner_Main(int argc, char** argv) {
    // Small blocks come from the pools from the first piece of the runner's work on.
    MemoryManager_EnablePools();
    // The frame loop's wait sleeps to within its fine spin of the deadline: the default timer slack
    // (50 us) would eat a quarter of that spin.
    OS_UsePreciseTimers();
    // A hook the program needs that its start-up left empty would fail silently later: stop here,
    // naming each one.
    const std::vector<std::string> emptyHooks = Hooks_EmptyRequired();
    for (const std::string& line : emptyHooks) WriteOut(line.c_str());
    if (!emptyHooks.empty()) {
        fflush(nullptr);
        return kExitLoadFailure;
    }
    const int status = WinMain(argc, argv);
    fflush(nullptr);
    RunnerGlobals_Exit();
    return status;
}
