#include "app/app.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/collector_roots.h"
#include "app/extension_install.h"
#include "app/game_install.h"
#include "core/code.h"
#include "core/error_report.h"
#include "core/gc.h"
#include "core/instance_fwd.h"
#include "core/script.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"
#include "families/buffer_register.h"
#include "engine/game_step.h"
#include "core/timing.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/texture_pages.h"
#include "lib/ds_builtins.h"
#include "lib/fn_date.h"
#include "lib/fn_debug.h"
#include "lib/fn_math.h"
#include "platform/dialogs/message_box.h"
#include "platform/os/os_signals.h"
#include "platform/window/platform_window.h"
#include "runner/asset_file.h"
#include "runner/error_dialog.h"
#include "engine/frame_loop.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "input/window_proc.h"
#include "runner/message_pump.h"
#include "engine/startup.h"
#include "engine/test_clock.h"
#include "engine/test_screenshot.h"
#include "world/timeline.h"
#include "world/world_install.h"
#include "runner/window.h"
#include "engine/winmain.h"
#include "input/io_state.h"

namespace {
// The interpreter and what it reads of the loaded game and of the shell.
void InstallInterpreter() {
    VMHooks h = VM_GetHooks();
    h.stackOverflowMessage = [](const char* text, const char* caption) {
        const MessageBoxButton ok{1, "OK", true};
        if (MessageBox_Show(caption, text, &ok, 1, MESSAGEBOX_ERROR) == MESSAGEBOX_CANNOT_OPEN)
            Runner_MessageBox(text);
    };
    VM_SetHooks(h);
}

// Error reports: the header names the object or time line, the dialog shows them, the input held is
// forgotten, and a fatal error posts the quit.
void InstallErrors() {
    ErrorHooks h;
    h.timelineName = TimeLine_GetName;
    h.showDialog = ErrorDialog_Show;
    h.clearInput = IO_Clear;
    h.postQuit = PostQuitToWindow;
    Error_SetHooks(h);
}

// The clock's sleeps and long code keep the window answering.
void InstallTiming() { Timing_SetHooks({.pump = Win32_ProcessMessages}); }
}  // namespace

void App_Install() {
    OS_InstallTerminationSignals();
    InstallInterpreter();
    InstallErrors();
    InstallTiming();
    World_Install();  // the instance world the interpreter walks
    App_InstallCollectorRoots();  // the world's instances and the data structures are the collector's roots
    App_InstallGame();
    App_InstallExtensions();  // the interpreter calls extension functions by id and finds them by name
    TestClock_InstallFromEnvironment();
    TestScreenshot_InstallFromEnvironment();
}

int App_Main(int argc, char** argv) {
    App_Install();
    return Runner_Main(argc, argv);
}
