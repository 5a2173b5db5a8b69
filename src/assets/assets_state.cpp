/*
 * Calls each table's own reset, sprites first, then backgrounds.
 */
#include "assets/assets_state.h"

#include "assets/background_table.h"
#include "assets/sprite_table.h"

void Assets_ResetState() {
    Sprite_ResetState();
    Background_ClearTable();
}
