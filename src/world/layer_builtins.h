// The layer built-in family's world rows in three tables (layers and elements; background, sprite and
// tile elements; tilemaps and cell words), which LayerFunctions_Register (draw/world_draw_builtins.h)
// puts into the registry in order, with the drawing's draw_tilemap and draw_tile in their places; every
// row has the registry flag 1.
#pragma once
#include <span>

#include "core/function_registry.h"

std::span<const BuiltinRow> LayerBuiltins_Layers();
std::span<const BuiltinRow> LayerBuiltins_Elements();
std::span<const BuiltinRow> LayerBuiltins_Tilemaps();
