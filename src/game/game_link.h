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

// An instance is about to be freed: what its body made and no event of its object frees goes with it,
// through the body file of its object.
void Game_InstanceFreed(CInstance* inst);
// A companion's lists, grid and paths.
void Companion_InstanceFreed(CInstance* inst);
// The control object's global motion grid and collision list, made anew by its every Create.
void Ctrl_InstanceFreed(CInstance* inst);
