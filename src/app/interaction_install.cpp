#include "app/interaction_install.h"

#include <cstdint>
#include <string>

#include "families/interaction.h"
#include "input/dialog_events.h"
#include "draw/text_draw.h"
#include "input/gamepad.h"
#include "families/highscore.h"
#include "lib/ds_map.h"
#include "platform/pads/pads.h"
#include "world/dispatch.h"
#include "world/world_hooks.h"
#include "runner/shell_state.h"

void App_InstallInteraction() {
    TKLFamily_Set(TKL_INTERACTION, InteractionFunctions_Register);
    // The high-score table: the saved one is read when the built-ins are registered (the end of a run
    // writes it when it changed); draw_highscore draws through the text drawing.
    TKLFamily_Set(TKL_HIGHSCORE, [] {
        HighScore_Clear();
        HighScore_LoadDefault();
    });
    TKLFamily_Set(TKL_GAMEPAD, GamepadFunctions_Register);
}
