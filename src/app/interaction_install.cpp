#include "app/interaction_install.h"

#include <cstdint>

#include "input/dialog_events.h"
#include "input/gamepad.h"
#include "input/input_hooks.h"
#include "input/interaction.h"
#include "lib/ds_map.h"
#include "platform/os/os_env.h"
#include "platform/pads/pads.h"
#include "runner/command_line.h"
#include "engine/startup.h"
#include "runner/window.h"
#include "world/dispatch.h"
#include "world/world_hooks.h"

namespace {
void (*g_previousIoInit)() = nullptr;

void MakeGamepadSlots() {
    if (const char* spec = OS_GetEnv("QD_TEST_VIRTUAL_PAD")) Gamepads_AttachVirtual(spec);
    Gamepad_Init(!g_StartupSettings.noDirectInput);
}

}  // namespace

void App_InstallInteraction() {
    TKLFamily_Set(TKL_INTERACTION, InteractionFunctions_Register);
    TKLFamily_Set(TKL_GAMEPAD, GamepadFunctions_Register);
    // The slots are made with the window, or with the input state when there is no window (-headless).
    // QD_TEST_VIRTUAL_PAD (tests of the whole program) attaches an SDL virtual joystick first.
    Window_Hooks().createGamepadSlots = MakeGamepadSlots;
    static bool chained = false;  // installing twice must not chain a hook to itself
    if (!chained) {
        chained = true;
        g_previousIoInit = Startup_Hooks().ioInit;
        Startup_Hooks().ioInit = [] {
            if (g_previousIoInit) g_previousIoInit();
            if (Gamepad_Count() == 0) MakeGamepadSlots();
        };
    }
    Input_Hooks().pollGamepads = Gamepad_Poll;
    Input_Hooks().shutdownGamepads = [] {
        Gamepad_Shutdown();
        Gamepads_Shutdown();
    };
}
