// The built-ins that draw the world's own things: draw_tile and draw_tilemap (a tile or a tilemap of the
// room's layers, through the room drawer) and mp_grid_draw (a motion grid's cells as filled rectangles,
// forbidden cells red, free ones green). They live with the drawing so that the world needs no way up.
#pragma once

#include "core/builtin_handler.h"

QD_BUILTIN(F_DrawTile);
QD_BUILTIN(F_DrawTilemap);
QD_BUILTIN(F_MpGridDraw);

// draw_tilemap and draw_tile; mp_grid_draw is the game family's (see MotionGridDrawFunctions_Register).
void TileDrawFunctions_Register();
void MotionGridDrawFunctions_Register();
