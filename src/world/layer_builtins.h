// The layer built-in family in three tables (layers and elements; background, sprite and tile
// elements; tilemaps, cell words and tile drawing), which LayerFunctions_Register puts into the
// registry in that order; every row has the registry flag 1.
#pragma once
#include <span>

#include "core/function_registry.h"

std::span<const BuiltinRow> LayerBuiltins_Layers();
std::span<const BuiltinRow> LayerBuiltins_Elements();
std::span<const BuiltinRow> LayerBuiltins_Tilemaps();
