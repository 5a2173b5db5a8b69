#include "app/app.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/audio_install.h"
#include "app/collector_roots.h"
#include "app/commands_install.h"
#include "app/draw_install.h"
#include "app/game_install.h"
#include "app/graphics_hooks.h"
#include "app/input_install.h"
#include "app/interaction_install.h"
#include "app/layers_install.h"
#include "app/particle_install.h"
#include "app/resource_install.h"
#include "app/surfaces_install.h"
#include "app/room_draw_install.h"
#include "app/variables_install.h"
#include "app/world_links.h"
#include "core/code.h"
#include "core/error_report.h"
#include "core/gc.h"
#include "core/instance_fwd.h"
#include "core/script.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"
#include "engine/game_step.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/texture_pages.h"
#include "lib/ds_builtins.h"
#include "lib/fn_date.h"
#include "lib/fn_debug.h"
#include "lib/fn_math.h"
#include "platform/dialogs/message_box.h"
#include "platform/os/os_crash.h"
#include "platform/os/os_signals.h"
#include "platform/window/platform_window.h"
#include "runner/asset_file.h"
#include "engine/frame_loop.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "engine/startup.h"
#include "engine/test_clock.h"
#include "engine/test_screenshot.h"
#include "world/world_install.h"
#include "runner/window.h"
#include "engine/winmain.h"

namespace {
FrameHooks g_FrameHooks;

// Messages are pumped every 4096 interpreter branches. A signal while code runs cannot wait for the
// code to return (it may never): the process ends there, its output files already complete.
void PumpFromInterpreter() {
    Win32_ProcessMessages();
    if (const int sig = OS_TerminationSignal()) {
        fflush(nullptr);
        OS_ExitNow(128 + sig);
    }
}

// The interpreter and what it reads of the loaded game and of the shell.
void InstallInterpreter() {
    VM_Install();
    // push.s reads the game file's string table.
    VM_StringTableHook = [](int32_t index) { return index < 0 ? nullptr : Strings_Get(uint32_t(index)); };
    VM_ProcessMessagesHook = PumpFromInterpreter;
    VM_StackOverflowMessageHook = [](const char* text, const char* caption) {
        const MessageBoxButton ok{1, "OK", true};
        if (MessageBox_Show(caption, text, &ok, 1, MESSAGEBOX_ERROR) == MESSAGEBOX_CANNOT_OPEN)
            Runner_MessageBox(text);
    };
    // Every code execution starts with the error flag clear.
    Code_ClearErrorFlagHook = [] { g_ErrorFlag = false; };
    // A script that cannot be bound to code is a fatal report.
    Script_LastErrorHook = [] {
        const char* t = Error_LastText();
        return t ? t : "";
    };
    Script_ShowFatalHook = [](const char* text) { Error_Show(text, true); };
}

// Error reports: the header names the object, a fatal error ends the game with -400 and posts the
// quit, and a game launched by the player ends with -100.
void InstallErrors() {
    ErrorHooks& h = g_ErrorHooks;
    h.objectName = [](int32_t objectIndex) -> const char* {
        const char* name = g_InstanceWorld ? g_InstanceWorld->ObjectName(objectIndex) : nullptr;
        return name ? name : "<undefined>";
    };
    h.postQuit = PostQuitToWindow;
}

// The built-in families of the script library, in the slots InitTKLFunctions walks.
void InstallFamilies() {
    TKLFamily_Set(TKL_MATH, MathFunctions_Register);
    TKLFamily_Set(TKL_DS, DSFunctions_Register);
    // tkl_release_mode switches ds_grid_get and ds_grid_set between their checked and bare handlers.
    SetBoundsTesting_Handler(DS_SelectGridHandlers);
}

// Graphics: the frame's begin, end and display reset, and what the present reads of the frame pacing.
void InstallGraphics() {
    g_FrameHooks.newerMode = [] { return g_NewerMode; };
    g_FrameHooks.verticalSync = [] { return g_Display.verticalSync; };
    g_FrameHooks.refreshRate = [] { return g_Display.refreshRate; };
    App_InstallGraphicsHooks(&g_FrameHooks);
}

// The clock's sleeps keep the window answering.
void InstallTiming() { Timing_SetPumpHook(Win32_ProcessMessages); }

// The collector: on for games that use script objects (GEN8 info flag 0x8000).
void InstallCollector() {
    LoadGame_Hooks().collectorSetGenerations = [] {
        GC_SetClock([] { return uint64_t(Timing_Time()); });
        GC_Init(g_GeneralHeader.infoFlags);
    };
    LoadGame_Hooks().collectorStartThread = [] {
        GC_AdoptGlobalObject(g_GlobalObject);
        GC_StartThread();
    };
}

// The owners of the release steps that are not the shell's own.
void InstallReleaseSteps() {
    ReleaseStep_Set(RELEASE_COLLECTOR_SHUTDOWN, GC_FinalPass);
    ReleaseStep_Set(RELEASE_COLLECTOR_RESET, [] {
        GC_Reset();
        GC_StopThread();
    });
    ReleaseStep_Set(RELEASE_DATA_STRUCTURES, DS_FreeAll);
    ReleaseStep_Set(RELEASE_TEXTURES, GR_Texture_FreeAll);
    ReleaseStep_Set(RELEASE_GRAPHICS, GR_D3D_Close);
}
}  // namespace

void App_Install() {
    OS_InstallTerminationSignals();
    InstallInterpreter();
    InstallErrors();
    InstallFamilies();
    InstallGraphics();
    InstallTiming();
    InstallCollector();
    InstallReleaseSteps();
    App_InstallInput(g_FrameHooks);
    App_InstallDraw();              // after the release steps: it takes over the textures' step
    App_InstallParticles();  // after the draw road: it chains the run's pre-initialisation
    App_InstallResources();
    App_InstallAudio();
    App_InstallSurfaces();
    GameStep_Install(&g_FrameHooks);  // the game step, room changes, the game start and end
    World_Install();  // object and room chunks, the game family
    App_InstallLayers();
    App_LinkWorld();
    App_InstallCollectorRoots();  // the world's instances and the data structures are the collector's roots
    App_InstallCommands();  // the run commands' lists, grids, sprite sizes and grid drawing
    App_InstallVariables();  // after the world: the misc family and the variables' services
    App_InstallRoomDraw();
    App_InstallInteraction();  // after the world: it joins the asynchronous phase
    App_InstallGame();
    TestClock_InstallFromEnvironment(&g_FrameHooks);
    TestScreenshot_InstallFromEnvironment(&g_FrameHooks);
    FrameLoop_SetHooks(g_FrameHooks);
}

int App_Main(int argc, char** argv) {
    App_Install();
    return Runner_Main(argc, argv);
}
