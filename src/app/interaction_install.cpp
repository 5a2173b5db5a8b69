#include "app/interaction_install.h"

#include <cstdint>

#include "input/dialog_events.h"
#include "input/gamepad.h"
#include "input/input_hooks.h"
#include "input/interaction.h"
#include "lib/ds_map.h"
#include "platform/pads/pads.h"
#include "runner/command_line.h"
#include "runner/startup.h"
#include "runner/window.h"
#include "world/dispatch.h"
#include "world/world_hooks.h"

namespace {
void (*g_previousAsync)() = nullptr;

// The gamepad System events wait for the step's asynchronous phase; each map lives for its event.
void ProcessAsync() {
    if (g_previousAsync) g_previousAsync();
    DialogEvents_Process();
    for (int32_t map : Gamepad_TakeSystemEvents()) {
        PerformAsyncEvent(kSystemAsyncEvent);
        DsMap_Destroy(map);
    }
}
}  // namespace

void App_InstallInteraction() {
    TKLFamily_Set(TKL_INTERACTION, InteractionFunctions_Register);
    TKLFamily_Set(TKL_GAMEPAD, GamepadFunctions_Register);
    // The slots are made with the window; SDL's device events reach them through the poll.
    Window_Hooks().createGamepadSlots = [] { Gamepad_Init(!g_StartupSettings.noDirectInput); };
    Input_Hooks().pollGamepads = Gamepad_Poll;
    Input_Hooks().shutdownGamepads = [] {
        Gamepad_Shutdown();
        Gamepads_Shutdown();
    };
    DialogEvents_SetDispatch([](int subtype, int) { PerformAsyncEvent(subtype); });
    if (g_WorldHooks.processAsyncRequests != ProcessAsync) {
        g_previousAsync = g_WorldHooks.processAsyncRequests;
        g_WorldHooks.processAsyncRequests = ProcessAsync;
    }
}
