// The legacy tile built-ins (tile_* and tile_layer_*) of the running room, registered after the rest of
// the graphic family.
#pragma once

void TileFunctions_Register();
int TileFunctions_Count();  // 35
