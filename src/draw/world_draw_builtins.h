// The built-ins that draw the world's own things: draw_tile and draw_tilemap (a tile or a tilemap of the
// room's layers, through the room drawer) and mp_grid_draw (a motion grid's cells as filled rectangles,
// forbidden cells red, free ones green). They live with the drawing so that the world needs no way up.
#pragma once

#include "core/builtin_handler.h"

QD_BUILTIN(F_DrawTile);
QD_BUILTIN(F_DrawTilemap);
QD_BUILTIN(F_MpGridDraw);

// The layer family, 153 rows in their order (scripts' function indices follow it): the world's tables
// (world/layer_builtins.h) with draw_tilemap after tilemap_get_cell_y_at_pixel and draw_tile after
// tilemap_set_at_pixel. mp_grid_draw is a row of the game family (families/game_register.h).
void LayerFunctions_Register();
