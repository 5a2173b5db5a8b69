// A saved game whole: the world's blocks (world/game_save.h) and, after them, the input section (the
// virtual keys: mark 851, slot count, slots), which the input layer reads and writes. Composed here, above
// both, so that neither calls the other. The built-ins game_save, game_load, game_save_buffer and
// game_load_buffer (rows of the game family, families/game_register.h); a load is queued and done by the
// step (Game_DoQueuedLoad).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/builtin_handler.h"

class SaveBuffer;

void SavedGame_Write(SaveBuffer& out);
// Reads a whole saved game and, when it reads whole, commits it (the input section last); false (nothing
// changed) otherwise.
bool SavedGame_Apply(const uint8_t* data, size_t size);

// game_save: a file of the save area; game_save_buffer: at the buffer's position (false: no such buffer).
void Command_GameSave(const char* name);
bool Command_GameSaveBuffer(int32_t buffer);
// The queued load, if any; true when one was read whole and committed.
bool Game_DoQueuedLoad();

QD_BUILTIN(F_GameSave);
QD_BUILTIN(F_GameLoad);
QD_BUILTIN(F_GameSaveBuffer);
QD_BUILTIN(F_GameLoadBuffer);
