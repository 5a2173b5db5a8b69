#include "engine/startup.h"

#include <cstring>
#include <ctime>
#include <string>

#include "core/c_random.h"
#include "core/code.h"
#include "core/compiled_link.h"
#include "core/console.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "platform/os/os_files.h"
#include "platform/window/platform_window.h"
#include "runner/asset_file.h"
#include "runner/command_line.h"
#include "runner/constants.h"
#include "core/crc_base64.h"
#include "core/run_state.h"
#include "runner/debug_overlay.h"
#include "runner/error_dialog.h"
#include "engine/frame_loop.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/options.h"
#include "core/timing.h"
#include "runner/window.h"

namespace {
StartupHooks g_Hooks;
int g_SplashFramesDrawn = 0;  // process-wide: from the second frame of the process on, each one waits

template <typename F, typename... A>
void CallWhenSet(F f, A... a) {
    if (f) f(a...);
}

bool WindowWanted() { return !g_Headless && PlatformWindow_HasDisplay(); }

void SplashSequence() {
    if (g_Headless || !Splash_IsAvailable()) return;
    for (int i = 0; i < 5; ++i) {
        if (g_SplashFramesDrawn > 0) Timing_SleepFor(500000);
        g_Hooks.showSplash(i);
        ++g_SplashFramesDrawn;
        Win32_ProcessMessages();
    }
    g_Hooks.showSplash(-1);
}
}  // namespace

StartupHooks& Startup_Hooks() { return g_Hooks; }

bool Runner_InitRuntime() {
    CallWhenSet(g_Hooks.runtimePreInit);
    Timing_InitClock();
    CRC32_BuildTable();
    CallWhenSet(g_Hooks.clearPointerEvents);
    Code_Constant_Init();
    Run_InitState();
    CallWhenSet(g_Hooks.registerBuiltinVariables);
    CallWhenSet(g_Hooks.runtimePostInit);
    CallWhenSet(g_Hooks.registerCameraFunctions);
    Win32_ProcessMessages();
    return true;
}

bool Runner_InitGraphics() {
    const GameOptions& o = g_GameOptions;
    // OPTN option 0 asks for a display-mode change (the value it has at this moment).
    if (o.Bit(0) && g_Hooks.setDisplayMode) {
        static const int kDepth[] = {-1, 16, 32};
        static const int kRes[][2] = {{-1, -1}, {320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
        static const int kFreq[] = {-1, 60, 70, 85, 100, 120};
        const int d = (o.colourDepth >= 1 && o.colourDepth <= 2) ? kDepth[o.colourDepth] : -1;
        const int r = (o.resolution >= 1 && o.resolution <= 6) ? o.resolution : 0;
        const int f = (o.frequency >= 1 && o.frequency <= 5) ? kFreq[o.frequency] : -1;
        g_Hooks.setDisplayMode(d, kRes[r][0], kRes[r][1], f);
    }
    QuietConsole->Output("GR_D3D_Init()\n");
    if (g_Hooks.initGraphicsDevice &&
        !g_Hooks.initGraphicsDevice(g_GeneralHeader.windowWidth, g_GeneralHeader.windowHeight, g_GeneralHeader.infoFlags))
        return false;
    QuietConsole->Output("Background_InitTextures()\n");
    CallWhenSet(g_Hooks.initBackgroundTextures);
    QuietConsole->Output("Sprite_InitTextures()\n");
    CallWhenSet(g_Hooks.initSpriteTextures);
    QuietConsole->Output("Font_InitTextures()\n");
    CallWhenSet(g_Hooks.initFontTextures);
    return true;
}

bool Runner_StartUp() {
    QuietConsole->Output("Create Error Form\n");
    ErrorForm_Init();
    MainConsole->Output("\n***************************************\n*     Quendar Games Runner v%d.%d(%d)[r%d]    *\n"
                        "***************************************\t \n",
                        kRunnerVersionMajor, kRunnerVersionMinor, kRunnerVersionBuild, kRunnerRevision);
    // Strings and arrays count their references atomically once a second thread exists, so there is
    // no global lock of them to create here.
    Runner_MarkMainThread();
    LoadGame_InstallHooks();
    if (!RunnerLoadGame()) return false;
    g_RunState.startTime = int64_t(time(nullptr));

    QuietConsole->Output("Get Resolution\n");
    ScanHeaderChunks(GameData_Data(), GameData_Size());
    // The header decides how console lines are printed; where each console goes stays as it is.
    ConsoleSettings cs = Console_Settings();
    cs.newerMode = g_NewerMode;
    tagIConsole *mainC = MainConsole, *debugC = DebugConsole, *quietC = QuietConsole;
    Console_Configure(cs);
    MainConsole = mainC;
    DebugConsole = debugC;
    QuietConsole = quietC;

    QuietConsole->Output("Create Window\n");
    if (WindowWanted()) {
        WindowConfig wc = Window_GetConfig();
        wc.infoFlags = g_StartupSettings.inAWindow ? (g_GeneralHeader.infoFlags & ~INFO_FULLSCREEN)
                                                   : g_GeneralHeader.infoFlags;
        Window_SetConfig(wc);
        Win32_CreateMainWindow(g_GeneralHeader.windowWidth, g_GeneralHeader.windowHeight);
    }
    QuietConsole->Output("Init Graphics\n");
    if (!Runner_InitGraphics()) return false;
    QuietConsole->Output("IO Init\n");
    if (g_Hooks.ioInit && !g_Hooks.ioInit()) return false;  // said why on the main console
    QuietConsole->Output("Process Messages\n");
    Win32_ProcessMessages();
    QuietConsole->Output("Splash!\n");
    SplashSequence();
    QuietConsole->Output("Start Frame\n");
    CallWhenSet(g_Hooks.startFrame);
    QuietConsole->Output("Part Create Textures\n");
    CallWhenSet(g_Hooks.particleTextures);
    QuietConsole->Output("Debug Init Remote Interface\n");
    CallWhenSet(g_Hooks.debuggerInit);
    QuietConsole->Output("VM Init\n");
    CallWhenSet(g_Hooks.vmInit);
    QuietConsole->Output("Create Score Form\n");
    CallWhenSet(g_Hooks.createScoreForm);
    QuietConsole->Output("Create Load Form\n");
    QuietConsole->Output("Do The Work\n");
    CRandom_Seed(kRestartRandomSeed);
    if (!LoadGameData()) {
        DebugConsole->Output("Failed to load the game\n");
        return false;
    }
    Variable_InitGlobalMarks();
    QuietConsole->Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    QuietConsole->Output("Run_Start\n");
    Run_Start();
    return true;
}

void Run_Start() {
    if (Run_GetRunningState() == 0) {
        Run_SetRunningState(1);
        if (g_Hooks.runStartGame) {
            g_Hooks.runStartGame();
        } else {
            // Until rooms can run there is no first room to start: the game ends at the end of its
            // first frame, as a game whose room order is empty.
            Run_RequestRoomChange(ROOM_CHANGE_END_GAME);
        }
    }
    Run_SetRunningState(1);
    g_RunState.pausedByDebugger = false;
    Run_ResetFrameTimers();
    if (g_GeneralHeader.debuggerDisabled == 0 && g_Hooks.startProfiler) {
        const std::string& f = g_StartupSettings.profileDumpFile;
        g_Hooks.startProfiler(f.empty() ? nullptr : f.c_str(), g_StartupSettings.profileDumpFrames);
    }
}

void Run_EndGame() { CallWhenSet(g_Hooks.runEndGame); }

bool Splash_IsAvailable() {
    if (!g_Hooks.showSplash) return false;
    const std::string path = std::string(LoadGame_WorkingFolder()) + "splash.png";
    return OS_IsRegularFile(path.c_str());
}

SplashRect Splash_Fit(float W, float H, float w, float h) {
    SplashRect r{0.0f, 0.0f, 1.0f, 1.0f};
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return r;
    const float buffer = W / H, image = w / h;
    if (buffer > image) {
        r.width = image / buffer;
        r.left = (1.0f - r.width) * 0.5f;
    } else if (buffer < image) {
        r.height = buffer / image;
        r.top = (1.0f - r.height) * 0.5f;
    }
    return r;
}
