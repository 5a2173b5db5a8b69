#include "app/app.h"

#include <cstdint>

#include "app/graphics_hooks.h"
#include "core/gc.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"
#include "gfx/frame.h"
#include "gfx/texture_pages.h"
#include "lib/ds_builtins.h"
#include "lib/fn_date.h"
#include "lib/fn_debug.h"
#include "lib/fn_math.h"
#include "platform/window/platform_window.h"
#include "runner/asset_file.h"
#include "runner/frame_loop.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "runner/startup.h"
#include "core/timing.h"
#include "runner/winmain.h"

namespace {
// The interpreter and what it reads of the loaded game.
void InstallInterpreter() {
    VM_Install();
    // push.s reads the game file's string table.
    VM_StringTableHook = [](int32_t index) { return index < 0 ? nullptr : Strings_Get(uint32_t(index)); };
}

// The built-in families of the script library, in the slots InitTKLFunctions walks.
void InstallFamilies() {
    TKLFamily_Set(TKL_MATH, MathFunctions_Register);
    TKLFamily_Set(TKL_MISC, [] {
        DateFunctions_Register();
        DebugFunctions_Register();
    });
    TKLFamily_Set(TKL_DS, DSFunctions_Register);
}

// Graphics: the device on the main window (the null device when there is none, as under -headless),
// and the frame's begin, end and display reset.
void InstallGraphics() {
    static FrameHooks frameHooks;
    frameHooks.newerMode = [] { return g_NewerMode; };
    App_InstallGraphicsHooks(&frameHooks);
    FrameLoop_SetHooks(frameHooks);
    Startup_Hooks().initGraphicsDevice = [](int width, int height, uint32_t infoFlags) {
        return GR_D3D_Init(PlatformWindow_Native(), width, height, infoFlags);
    };
}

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
    InstallInterpreter();
    InstallFamilies();
    InstallGraphics();
    InstallCollector();
    InstallReleaseSteps();
}

int App_Main(int argc, char** argv) {
    App_Install();
    return Runner_Main(argc, argv);
}
