// What the world calls back in the layers above it, filled in one place by the program's start-up.
#pragma once
#include <cstdint>

#include "core/hook_slots.h"

class CInstance;
class SaveBuffer;
struct CRoomLayerTilemap;

// instanceFreed: an instance is about to be freed (destroyed, or gone with its room or the game); the
// compiled game lets go of the structures it made for it.
// writeInput, readInput: the input state's section of a saved game (the virtual keys: mark 851, slot
// count, slots) belongs to the input layer; a save writes it last, and a load that read whole reads it
// from its start.
// drawTile, drawTilemap: the drawing of tiles for draw_tile and draw_tilemap, which the room drawer owns:
// one tile (cell word with its mirror, flip and rotate bits) at (x, y) in the current view, or a whole
// tilemap with its top-left cell at (x, y) (the layer offset is not added).
// drawFilledRectangle: the motion grids' drawing (mp_grid_draw): a filled rectangle with one 0xBBGGRR
// colour at every corner, in the draw alpha.
#define QD_WORLD_HOOKS(X)                                                                                      \
    X(required, void, instanceFreed, (CInstance * inst))                                                        \
    X(required, void, writeInput, (SaveBuffer & out))                                                          \
    X(required, bool, readInput, (SaveBuffer & in))                                                            \
    X(required, void, drawTile, (int32_t tileset, uint32_t data, int32_t frame, float x, float y, float depth)) \
    X(required, void, drawTilemap, (const CRoomLayerTilemap* tilemap, float x, float y, float depth))            \
    X(required, void, drawFilledRectangle, (float x1, float y1, float x2, float y2, uint32_t colour))
struct WorldHooks {
    QD_HOOK_SLOTS(WorldHooks, QD_WORLD_HOOKS)
};
WorldHooks& World_Hooks();
