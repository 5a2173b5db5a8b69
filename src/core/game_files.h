// Where the readers of every layer find the game's files: names are plain paths relative to the
// working folder, which holds both the save area and the game's own files.
#pragma once
#include <cstdint>

// Whole file as a new memory-manager block (caller frees) with one spare zero byte after it, so text
// readers may treat it as terminated; null when there is no such regular file.
void* Support_ReadGameFile(const char* name, int64_t* length);
