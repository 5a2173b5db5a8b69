// RValue_ToText: the one printer of values (show_debug_message, error texts, QDGetString, the debugger).
#pragma once
#include <cstddef>
#include <cstdint>
#include "core/value.h"

// Appends v's text at *cursor in the block *start of *capacity bytes, growing it through the memory
// manager. *start may be null with capacity 0.
void RValue_ToText(char** cursor, char** start, size_t* capacity, const RValue* v);
void ValueText_Append(char** cursor, char** start, size_t* capacity, const char* text);

// A new memory-manager text of the value (caller frees with MemoryManager_Free), built in a block that
// starts at `capacity` bytes (a caller that expects long texts saves the block's growth).
char* RValue_ToNewText(const RValue* v, size_t capacity = 16);

