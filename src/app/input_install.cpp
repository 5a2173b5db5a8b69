#include "app/input_install.h"

#include "core/error_report.h"
#include "draw/room_views.h"
#include "input/gestures.h"
#include "input/input_hooks.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "runner/debug_overlay.h"
#include "runner/load_game.h"
#include "input/window_proc.h"
#include "runner/message_pump.h"
#include "runner/shell_state.h"
#include "input/input_events.h"

// Keyboard, mouse, input recording, virtual keys and gestures: the window's messages, the game loader's options.ini, the frame's virtual keys and
// the clearing of input after errors, activation changes and saved-game loads. (The step's own calls,
// IO_StartFrame and ProcessGestures, and the room end's IO_ClearVirtualKeys join the world's step.)
void App_InstallInput() {
    MessagePump_Hooks().windowProc = Win32_MainWindowProc;
    // The virtual keys are placed in the GUI space that display_set_gui_size sets.
    Input_Hooks().guiSize = [](int* w, int* h) {
        const GUISettings& gui = GUI_Settings();
        if (gui.width < 0 || gui.height < 0) return false;
        *w = gui.width;
        *h = gui.height;
        return true;
    };
    // Window positions to GUI positions go through the GUI transform's inverse.
    Input_Hooks().windowToGuiMatrix = [](float m[16]) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[4 * r + c] = GUI_InverseMatrix().m[r][c];
    };
}
