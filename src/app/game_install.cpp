#include "app/game_install.h"

#include "game/game_link.h"
#include "game/game_state.h"
#include "runner/load_game.h"
#include "world/world_hooks.h"

void App_InstallGame() {
    LoadGameHooks& h = LoadGame_Hooks();
    h.compiledLinkFill = Game_FillLinkRecord;
    h.compiledStartCallback = Game_StartCallback;
    h.compiledReset = Game_ResetState;
    World_Hooks().instanceFreed = Game_InstanceFreed;  // the companion's lists, grid and paths go with it
}
