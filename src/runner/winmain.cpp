#include "runner/winmain.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/value_convert.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/vm_exec.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/variable_ids.h"
#include "runner/timing.h"
#include "gfx/frame.h"
#include "gfx/texture_pages.h"
#include "input/gestures.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "lib/ds_builtins.h"
#include "lib/fn_date.h"
#include "lib/fn_debug.h"
#include "lib/fn_math.h"
#include "core/runner_flags.h"
#include "core/stack_trace_frame.h"
#include "platform/window/platform_window.h"
#include "runner/asset_file.h"
#include "runner/command_line.h"
#include "runner/debug_overlay.h"
#include "runner/frame_loop.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/runner_globals.h"
#include "runner/startup.h"
#include "runner/unpack_at.h"
#include "runner/window.h"

namespace {
void WriteOut(const char* text) {
    if (text) (void)!write(STDOUT_FILENO, text, strlen(text));
}

// Under -headless a crash is reported on standard output and ends the process with 1; no system
// dialog ever waits for a person.
void HeadlessExceptionFilter(int sig, siginfo_t* info, void*) {
    WriteOut("\n");
    WriteOut("Exception detected during headless!\n");
    WriteOut("TKL stack frame is!\n");
    for (const StackTraceFrame* f = g_StackTraceHead; f; f = f->previous) {
        WriteOut(f->name ? f->name : "");
        WriteOut("\n");
    }
    if (g_CurrentBuiltinName) {
        WriteOut("Failing function is\n");
        WriteOut(g_CurrentBuiltinName);
        WriteOut("\n");
    }
    char text[96];
    snprintf(text, sizeof text, "ERROR!!! :: Exception happened code=%08x address=%p\n", unsigned(sig),
             info ? info->si_addr : nullptr);
    WriteOut(text);
    _exit(1);
}

void InstallHeadlessHandlers() {
    struct sigaction sa {};
    sa.sa_sigaction = HeadlessExceptionFilter;
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(sig, &sa, nullptr);
}

// The subsystems on hand plug into the start-up once per process: the interpreter, and the built-in
// families of the script library in their slots.
void InstallSubsystems() {
    VM_Install();
    // push.s reads the game file's string table.
    VM_StringTableHook = [](int32_t index) { return index < 0 ? nullptr : Strings_Get(uint32_t(index)); };
    TKLFamily_Set(TKL_MATH, MathFunctions_Register);
    TKLFamily_Set(TKL_MISC, [] {
        DateFunctions_Register();
        DebugFunctions_Register();
    });
    TKLFamily_Set(TKL_DS, DSFunctions_Register);

    // Graphics: the device on the main window (the null device when there is none, as under
    // -headless), and the frame's begin, end and display reset.
    static FrameHooks frameHooks;
    frameHooks.newerMode = [] { return g_NewerMode; };
    GR_InstallHooks(&frameHooks);
    InstallInput(frameHooks);
    FrameLoop_SetHooks(frameHooks);
    Startup_Hooks().initGraphicsDevice = [](int width, int height, uint32_t infoFlags) {
        return GR_D3D_Init(PlatformWindow_Native(), width, height, infoFlags);
    };
    // The collector: on for games that use script objects (GEN8 info flag 0x8000).
    LoadGame_Hooks().collectorSetGenerations = [] {
        GC_SetClock([] { return uint64_t(Timing_Time()); });
        GC_Init(g_GeneralHeader.infoFlags);
    };
    LoadGame_Hooks().collectorStartThread = [] {
        GC_AdoptGlobalObject(g_GlobalObject);
        GC_StartThread();
    };
    ReleaseStep_Set(RELEASE_COLLECTOR_SHUTDOWN, GC_FinalPass);
    ReleaseStep_Set(RELEASE_COLLECTOR_RESET, [] {
        GC_Reset();
        GC_StopThread();
    });
    ReleaseStep_Set(RELEASE_DATA_STRUCTURES, DS_FreeAll);
    ReleaseStep_Set(RELEASE_TEXTURES, GR_Texture_FreeAll);
    ReleaseStep_Set(RELEASE_GRAPHICS, GR_D3D_Close);
}

void ConfigureConsoles() {
    ConsoleSettings cs;
    cs.headless = g_Headless;
    cs.newerMode = g_NewerMode;
    const StartupSettings& s = g_StartupSettings;
    cs.outputFile = s.outputFile.empty() ? nullptr : s.outputFile.c_str();
    cs.debugOutputFile = s.debugOutputFile.empty() ? nullptr : s.debugOutputFile.c_str();
    Console_Configure(cs);
}
}  // namespace

// Keyboard, mouse, input recording, virtual keys and gestures: the window's messages, the start and end
// of a run, the main loop's pointer copy, the game loader's options.ini, the frame's virtual keys and
// the clearing of input after errors, activation changes and saved-game loads. (The step's own calls,
// IO_StartFrame and ProcessGestures, and the room end's IO_ClearVirtualKeys join the world's step.)
void InstallInput(FrameHooks& frame) {
    WindowHooks& wh = Window_Hooks();
    wh.onKeyDown = IO_OnKeyDown;
    wh.onKeyUp = IO_OnKeyUp;
    wh.onChar = IO_OnChar;
    wh.onMouseDown = IO_OnMouseDown;
    wh.onMouseUp = IO_OnMouseUp;
    wh.onMouseMove = IO_OnMouseMove;
    wh.onWheelUp = IO_OnWheelUp;
    wh.onWheelDown = IO_OnWheelDown;
    wh.ioClear = IO_Clear;
    StartupHooks& sh = Startup_Hooks();
    sh.clearPointerEvents = IO_ClearPointerEvents;
    sh.ioInit = IO_Init;
    sh.copyPointerEvents = IO_CopyPointerEvents;
    sh.inputShutdown = IO_Shutdown;
    LoadGame_Hooks().virtualKeysFromIni = IO_LoadVirtualKeys;
    DebugOverlay_Hooks().mouseLeftReleased = [] { return IO_MouseButtonReleased(1, 0); };
    DebugOverlay_Hooks().mousePosition = [](int* x, int* y) {
        *x = IO_GetDeviceWindowX(0);
        *y = IO_GetDeviceWindowY(0);
    };
    frame.drawVirtualKeys = IO_DrawVirtualKeys;
    frame.clearInput = IO_Clear;
    g_ErrorHooks.clearInput = IO_Clear;
    ReleaseStep_Set(RELEASE_GESTURES, Gestures_Shutdown);
}

int WinMain(int argc, char** argv) {
    MessagePump_SetMainThread();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    UnpackAtSignPaths();
    InstallSubsystems();

    bool videoStarted = false;
    int exitStatus = 0;
    for (;;) {
        g_GameFilePath = DefaultGameFilePath();
        ParseCommandLineArgs(args);
        ConfigureConsoles();
        if (g_Headless) InstallHeadlessHandlers();
        if (!videoStarted) {
            PlatformWindow_Init(g_Headless);
            videoStarted = true;
        }
        if (!g_GameFilePath.empty()) g_GameFilePath = MakeAbsolutePath(g_GameFilePath);

        Runner_InitRuntime();
        const bool started = Runner_StartUp();
        Win32_BringToFront();
        while (Run_GetRunningState() == 1) {
            if (Startup_Hooks().copyPointerEvents) Startup_Hooks().copyPointerEvents();
            Run_Frame();
            Win32_ProcessMessages();
        }
        Run_EndGame();
        if (Startup_Hooks().inputShutdown) Startup_Hooks().inputShutdown();
        if (Startup_Hooks().profilerEndRun) Startup_Hooks().profilerEndRun();
        PostQuitToWindow();
        ReleaseAllSubsystems();
        // Messages of this run (its WM_QUIT included) do not reach the next one.
        PlatformWindow_ClearQueue();

        if (LoadGame_ExitRequested()) {
            // No game to run: the process ends here, with no relaunch.
            exitStatus = LoadGame_ExitCode();
            LoadGame_ClearExitRequest();
            Run_FreeState();
            break;
        }
        std::vector<std::string> next;
        const bool relaunch = BuildRelaunchCommandLine(&next);
        if (relaunch && !g_LaunchedByPlayer) g_ErrorFatalShown = false;  // returning through -exit
        Run_FreeState();
        g_Restarted = false;
        if (!relaunch) {
            // A game that could not be started is a failure of the process, not a success.
            exitStatus = started ? 0 : 1;
            break;
        }
        args = std::move(next);
    }
    if (videoStarted) PlatformWindow_Shutdown();
    return exitStatus;
}

int Runner_Main(int argc, char** argv) {
    // Small blocks come from the pools from the first piece of the runner's work on.
    MemoryManager_EnablePools();
    const int status = WinMain(argc, argv);
    fflush(nullptr);
    RunnerGlobals_Exit();
    return status;
}
