/*
 * Releases the bodies' scratch values, then empties the name tables.
 */
#include "game/game_state.h"

#include "game/game_code.h"
#include "game/game_names.h"

void Game_ResetState() {
    Game_ResetScratch();
    GameNames_Clear();
}
