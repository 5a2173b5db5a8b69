#include "app/interaction_install.h"

#include <cstdint>
#include <string>

#include "families/interaction.h"
#include "input/dialog_events.h"
#include "draw/text_draw.h"
#include "input/gamepad.h"
#include "families/highscore.h"
#include "input/input_hooks.h"
#include "lib/ds_map.h"
#include "platform/os/os_env.h"
#include "platform/pads/pads.h"
#include "runner/command_line.h"
#include "engine/startup.h"
#include "runner/window.h"
#include "world/dispatch.h"
#include "world/world_hooks.h"

namespace {
bool (*g_previousIoInit)() = nullptr;

void MakeGamepadSlots() {
    if (const char* spec = OS_GetEnv("QD_TEST_VIRTUAL_PAD")) Gamepads_AttachVirtual(spec);
    Gamepad_Init(!g_StartupSettings.noDirectInput);
}

}  // namespace

void App_InstallInteraction() {
    TKLFamily_Set(TKL_INTERACTION, InteractionFunctions_Register);
    // The high-score table: the saved one is read when the built-ins are registered, written at shutdown
    // when it changed; draw_highscore draws through the text drawing.
    TKLFamily_Set(TKL_HIGHSCORE, [] {
        HighScore_Clear();
        HighScore_LoadDefault();
    });
    ReleaseStep_Set(RELEASE_HIGHSCORE, HighScore_SaveIfChanged);
    Input_Hooks().drawText = [](float x, float y, const char* text) {
        std::string copy = text;
        GR_Text_Draw(x, y, copy.data(), -1, -1);
    };
    Input_Hooks().textWidth = [](const char* text) {
        std::string copy = text;
        return GR_Text_Width(copy.data(), -1);
    };
    TKLFamily_Set(TKL_GAMEPAD, GamepadFunctions_Register);
    // The slots are made with the window, or with the input state when there is no window (-headless).
    // QD_TEST_VIRTUAL_PAD (tests of the whole program) attaches an SDL virtual joystick first.
    Window_Hooks().createGamepadSlots = MakeGamepadSlots;
    static bool chained = false;  // installing twice must not chain a hook to itself
    if (!chained) {
        chained = true;
        g_previousIoInit = Startup_Hooks().ioInit;
        Startup_Hooks().ioInit = [] {
            if (g_previousIoInit && !g_previousIoInit()) return false;
            if (Gamepad_Count() == 0) MakeGamepadSlots();
            return true;
        };
    }
    Input_Hooks().pollGamepads = Gamepad_Poll;
    Input_Hooks().shutdownGamepads = [] {
        Gamepad_Shutdown();
        Gamepads_Shutdown();
    };
}
