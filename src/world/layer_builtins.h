// The layer built-in family's world rows in three tables (layers and elements; background, sprite and
// tile elements; tilemaps and cell words), which LayerFunctions_Register (draw/world_draw_builtins.h)
// puts into the registry in order, with the drawing's draw_tilemap and draw_tile in their places, their
// argument counts and the registry flag 1.
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"

struct LayerBuiltinEntry {
    const char* name;
    BuiltinHandler handler;
    int32_t argc;
};
struct LayerBuiltinTable {
    const LayerBuiltinEntry* entries;
    int count;
};

LayerBuiltinTable LayerBuiltins_Layers();
LayerBuiltinTable LayerBuiltins_Elements();
LayerBuiltinTable LayerBuiltins_Tilemaps();
