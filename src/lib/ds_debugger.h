// A debugger's edits of data-structure elements: each checks that the index names a live structure of
// its kind and that the position (and the grid's row) lies inside it, then releases the old value and
// stores a counted copy of the new one; false, with nothing changed, otherwise.
#pragma once
#include <cstdint>

#include "core/value.h"

// Positions: a list's and a priority queue's in storage order, a stack's from the top (0 the top), a
// queue's from the head, a map's n-th entry in its walk order (its value replaced, not its key); a grid
// takes a column and a row.
bool DsList_SetForDebugger(int32_t index, int32_t position, const RValue& value);
bool DsMap_SetForDebugger(int32_t index, int32_t n, const RValue& value);
bool DsStack_SetForDebugger(int32_t index, int32_t position, const RValue& value);
bool DsQueue_SetForDebugger(int32_t index, int32_t position, const RValue& value);
bool DsPriority_SetForDebugger(int32_t index, int32_t position, const RValue& value);
bool DsGrid_SetForDebugger(int32_t index, int32_t column, int32_t row, const RValue& value);
