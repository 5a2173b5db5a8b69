#include "engine/startup.h"

#include <cstring>
#include <ctime>
#include <string>

#include "assets/background_table.h"
#include "assets/sprite_table.h"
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
#include "platform/audio/audio_sdl.h"
#include "platform/os/os_heap.h"
#include "platform/os/os_files.h"
#include "platform/window/platform_window.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/command_line.h"
#include "runner/constants.h"
#include "core/crc_base64.h"
#include "core/run_state.h"
#include "runner/debug_overlay.h"
#include "runner/error_dialog.h"
#include "draw/draw_state.h"
#include "draw/fn_camera.h"
#include "draw/font.h"
#include "draw/particles.h"
#include "draw/window_ops.h"
#include "engine/builtin_families.h"
#include "families/debug_link.h"
#include "engine/frame_loop.h"
#include "engine/game_load.h"
#include "engine/game_step.h"
#include "engine/test_clock.h"
#include "gfx/state_manager.h"
#include "io/profiler_dump.h"
#include "io/steam.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/png_io.h"
#include "gfx/view_mapping.h"
#include "input/gamepad.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "input/window_proc.h"
#include "runner/message_pump.h"
#include "runner/options.h"
#include "core/timing.h"
#include "runner/window.h"
#include "world/builtin_variables.h"
#include "families/variable_accessors.h"
#include "world/run_values.h"

namespace {
bool WindowWanted() { return !Runner_Headless() && PlatformWindow_HasDisplay(); }

// The gamepad slots are made with the window, or here with the input state when there is no window
// (-headless). QD_TEST_VIRTUAL_PAD (tests of the whole program) attaches a virtual pad first.
bool InitInput() {
    if (!IO_Init()) return false;
    if (Gamepad_Count() == 0) Gamepad_MakeSlots();
    return true;
}
}  // namespace

bool Runner_InitRuntime() {
    // Every run starts from the default draw state and circle tables, with no particle types or systems.
    GR_Text_ResetDrawState();
    GR_Draw_InitCirclePrecision();
    Particle_StartUp();
    Timing_InitClock();
    CRC32_BuildTable();
    IO_ClearPointerEvents();
    Code_Constant_Init();
    Run_InitState();
    RunValues_Start();
    Variable_BuiltIn_Init();
    Families_SetVariableAccessors();
    CameraFunctions_Register();
    Win32_ProcessMessages();
    return true;
}

bool Runner_InitGraphics() {
    QuietConsole()->Output("GR_D3D_Init()\n");
    // The device on the main window; the null device when there is none, as under -headless.
    if (!GR_D3D_Init(PlatformWindow_Native(), Runner_GeneralHeader().windowWidth, Runner_GeneralHeader().windowHeight,
                     Runner_GeneralHeader().infoFlags))
        return false;
    DebugOverlay_Init();
    // The null device has no vertical blank to wait for: frames are paced by the frame loop's sleep,
    // not by the present's swap interval.
    FrameLoop_SetVsyncPacing(GR_Display().kind != GpuDeviceKind::Null);
    // A drawing device allocates and frees its frame's megabytes anew every frame (a software rasteriser's
    // binned scene): the heap keeps them. Without one (-headless) the heap keeps its own adaptive policy,
    // which holds the peak lower.
    if (GR_Display().kind != GpuDeviceKind::Null) OS_KeepFreedHeap();
    QuietConsole()->Output("Background_InitTextures()\n");
    Background_InitTextures();
    QuietConsole()->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    QuietConsole()->Output("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}

bool Runner_StartUp() {
    QuietConsole()->Output("Create Error Form\n");
    MainConsole()->Output("\n***************************************\n*     Quendar Games Runner v%d.%d(%d)[r%d]    *\n"
                        "***************************************\t \n",
                        kRunnerVersionMajor, kRunnerVersionMinor, kRunnerVersionBuild, kRunnerRevision);
    // Strings and arrays count their references atomically once a second thread exists, so there is
    // no global lock of them to create here.
    MessagePump_SetMainThread();
    if (!RunnerLoadGame()) return false;
    // The virtual keys options.ini gives join the table before the game starts.
    if (IniFile* ini = LoadGame_OptionsIni()) IO_LoadVirtualKeys(ini);

    QuietConsole()->Output("Get Resolution\n");
    ScanHeaderChunks(GameData_Data(), GameData_Size());
    // Steam starts once the header has named the app id (0: it stays off, silently).
    Steam_Init();
    QuietConsole()->Output("InitTKLFunctions\n");
    InitTKLFunctions();
    // The header decides how console lines are printed; where each console goes stays as it is.
    ConsoleSettings cs = Console_Settings();
    cs.newerMode = Runner_NewerMode();
    GR_View_SetCameras(Runner_NewerMode());  // a newer game's views map window points through their cameras
    StateManager_SetNewVersionMode(Runner_NewerMode());  // depth writes, the frame's state flush, tiling in 3-D
    tagIConsole *mainC = MainConsole(), *debugC = DebugConsole(), *quietC = QuietConsole();
    Console_Configure(cs);
    Console_SetMain(mainC);
    Console_SetDebug(debugC);
    Console_SetQuiet(quietC);

    QuietConsole()->Output("Create Window\n");
    if (WindowWanted()) {
        // The first texture page is decoded on a worker while the window and its graphics device are
        // made; the first draw that needs the page takes its pixels from there.
        const TexturePageImage first = AssetFile_FirstTexturePage(GameData_Data(), GameData_Size());
        PNG_Prefetch(first.image, first.length);
        WindowConfig wc = Window_GetConfig();
        wc.infoFlags = Runner_StartupSettings().inAWindow ? (Runner_GeneralHeader().infoFlags & ~INFO_FULLSCREEN)
                                                   : Runner_GeneralHeader().infoFlags;
        Window_SetConfig(wc);
        Gamepad_MakeSlots();
        // The window brings the graphics driver, whose set-up and first frame fill tens of megabytes of
        // fresh heap: large pages fault that in a few hundred times fewer times. The reserve is more than
        // a start-up and its first frames fill; address space, not memory.
        constexpr size_t kWindowedHeapReserve = 64u * 1024 * 1024;
        OS_BackHeapWithLargePages(kWindowedHeapReserve);
        // The sound output a windowed run opens later probes its driver and opens its device on a worker
        // beside the window's making (milliseconds on the way to the first frame otherwise). The gamepads
        // above started their subsystems already; the wait comes before anything else starts one. With
        // the sound switched off no device is opened.
        AudioPlayback_StartEarly(Runner_StartupSettings().audio);
        const bool made = Win32_CreateMainWindow(Runner_GeneralHeader().windowWidth, Runner_GeneralHeader().windowHeight);
        AudioPlayback_FinishEarlyStart();
        if (made) {
            // A new window is titled with the game's name until the game sets a caption of its own.
            const char* name = Runner_GeneralHeader().displayName;
            GR_Window_SetCaption(name && *name ? name : Runner_GeneralHeader().gameName);
        }
    }
    QuietConsole()->Output("Init Graphics\n");
    if (!Runner_InitGraphics()) return false;
    QuietConsole()->Output("IO Init\n");
    if (!InitInput()) {  // said why on the main console
        Runner_SayWhyNotStarted("the input recording or playback file was refused (the main console, -output FILE, "
                                "says why)");
        return false;
    }
    QuietConsole()->Output("Process Messages\n");
    Win32_ProcessMessages();
    QuietConsole()->Output("Splash!\n");
    QuietConsole()->Output("Start Frame\n");
    QuietConsole()->Output("Part Create Textures\n");
    // The built-in shape textures are made when a particle first draws one.
    Particle_LoadShapeSprites();
    QuietConsole()->Output("Debug Init Remote Interface\n");
    Debug_InitRemoteInterface();
    // Only a run whose environment asks for it (QD_DEBUG_LINK) opens the link, on the loopback address.
    Debug_OpenFromEnvironment();
    QuietConsole()->Output("VM Init\n");
    QuietConsole()->Output("Create Score Form\n");
    QuietConsole()->Output("Create Load Form\n");
    QuietConsole()->Output("Do The Work\n");
    CRandom_Seed(kRestartRandomSeed);
    // The game's load and its first room take the memory manager's pools and the instances' slot blocks:
    // large blocks of which the start touches little. Large pages would make each whole block resident,
    // and there are few faults to save there: the heap grows in small pages until the first frame.
    if (WindowWanted()) OS_SetHeapGrowthLargePages(false);
    if (!LoadGameData()) {
        DebugConsole()->Output("Failed to load the game\n");
        const std::string why = AssetFile_WhyNotAGame(GameData_Data(), GameData_Size());
        if (!why.empty())
            Runner_SayWhyNotStarted("%s is not a game file: %s", Runner_GameFilePath().c_str(), why.c_str());
        else
            Runner_SayWhyNotStarted("the game in %s could not be loaded (the main console, -output FILE, says why)",
                                    Runner_GameFilePath().c_str());
        return false;
    }
    Variable_InitGlobalMarks();
    Window_SetShowCursorOption(Runner_GameOptions().Bit(asset::optn::kBitShowCursor));
    QuietConsole()->Output("PrepareGame()\n");
    if (!PrepareGame()) {
        Runner_SayWhyNotStarted("the game in %s could not be prepared (the main console, -output FILE, says why)",
                                Runner_GameFilePath().c_str());
        return false;
    }
    QuietConsole()->Output("Run_Start\n");
    Run_Start();
    // The first frame fills the driver's fresh blocks (its textures, the rasteriser's scene): large pages
    // again.
    if (WindowWanted()) OS_SetHeapGrowthLargePages(true);
    return true;
}

void Run_Start() {
    // A game built with its debugger byte 0 is profiled: to the -profiledump file when one is given,
    // otherwise only once a debugger asks for it.
    if (Runner_GeneralHeader().debuggerDisabled == 0) {
        const StartupSettings& s = Runner_StartupSettings();
        Profiler_StartRun(s.profileDumpFile.empty() ? nullptr : s.profileDumpFile.c_str(), s.profileDumpSeconds,
                          Runner_NewerMode());
    }
    if (Run_GetRunningState() == 0) {
        Run_SetRunningState(1);
        TestClock_StartGame();
        Run_StartGame();
    }
    Run_SetRunningState(1);
    Run_ResetFrameTimers();
}

void Run_EndGame() {
    Profiler_DumpAtEnd();
    World_EndGame();
    TestClock_EndGame();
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
