// The layer built-in family in four tables (layers and elements; background, sprite and tile
// elements; tilemaps, cell words and tile drawing), which LayerFunctions_Register puts into the
// registry with their argument counts and the registry flag 1.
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
