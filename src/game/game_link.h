// The game's side of the link record: the embedded asset file, the variable counts, the name lists and
// the compiled function table, handed to the runner at load.
#pragma once
#include <cstdint>

#include "core/compiled_link.h"

class CInstance;
class QDObjectBase;

// Fills the record (CompiledLinkFillFn): the game's asset file when the program carries one, its 87
// variables, its 110 entries and its name lists (reset to their load-time ids).
void Game_FillLinkRecord(CompiledLinkRecord* record);
// At load, once the global object exists: every scratch value becomes undefined.
void Game_StartCallback(QDObjectBase* global);

// The asset file built from src/game/assets and linked into the runner program; null and 0 in programs
// that do not carry it (tests that link only the libraries).
const uint8_t* Game_AssetFile();
uint32_t Game_AssetFileLength();

// An instance is about to be freed: a companion's lists, grid and paths go with it (the object has no
// event of its own that frees them).
void Game_InstanceFreed(CInstance* inst);
