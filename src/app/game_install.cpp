#include "app/game_install.h"

#include "draw/fn_gui_display.h"
#include "families/array_literal.h"
#include "game/game_link.h"
#include "game/game_state.h"
#include "runner/load_game.h"
#include "engine/startup.h"
#include "world/world_hooks.h"

void App_InstallGame() {
    LoadGameHooks& h = LoadGame_Hooks();
    h.compiledLinkFill = Game_FillLinkRecord;
    h.compiledStartCallback = Game_StartCallback;
    h.compiledReset = Game_ResetState;
    World_Hooks().instanceFreed = Game_InstanceFreed;  // the companion's lists, grid and paths go with it
    // The platform family's slot: the rows of its table that are built, in order, then the special
    // built-ins of the script-object runtime.
    TKLFamily_Set(TKL_QUENDAR, [] {
        PlatformDisplayFunctions_Register();
        ScriptObject_RegisterSpecials();
    });
}
