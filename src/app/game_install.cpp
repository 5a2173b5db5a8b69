#include "app/game_install.h"

#include "game/game_link.h"
#include "game/array_literal.h"
#include "runner/load_game.h"
#include "runner/startup.h"
#include "world/world_hooks.h"

void App_InstallGame() {
    LoadGameHooks& h = LoadGame_Hooks();
    h.compiledLinkFill = Game_FillLinkRecord;
    h.compiledStartCallback = Game_StartCallback;
    g_WorldHooks.instanceFreed = Game_InstanceFreed;  // the companion's lists, grid and paths go with it
    // The platform family's slot: its registration starts with the special built-ins; until that family
    // is built, the slot holds them alone.
    TKLFamily_Set(TKL_QUENDAR, ScriptObject_RegisterSpecials);
}
