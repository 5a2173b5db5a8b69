// The table of the ten best scores and the names of who made them, and its file hiscore.dat in the save
// area: read when the built-ins are registered, written at shutdown when the table changed.
//
// hiscore.dat (32-bit little-endian): "HISC", the file's total size, then the 10 entries from place 1:
// the name's length N, its N bytes padded with 0xF0 to a multiple of 4, the score (signed).
#pragma once
#include <cstdint>
#include <string>

constexpr int kHighScorePlaces = 10;

// Every place gets the default name (Interaction_HighScore().nobody) and 0; the table counts as unchanged.
void HighScore_Clear();
// The table as a process that has read no file has it: no names, scores 0, unchanged.
void HighScore_ResetState();
// Inserts before the first place whose score is lower; nothing when there is none.
void HighScore_Add(const char* name, int32_t score);
// Place 1 to 10; outside, no name (nullptr) and 0.
const char* HighScore_GetName(int place);
int32_t HighScore_GetScore(int place);
bool HighScore_Changed();
// The file by its full path: a missing, foreign or short file leaves the table; the changed flag clears.
void HighScore_Load(const char* path);
void HighScore_Save(const char* path);
// hiscore.dat in the save area.
void HighScore_LoadDefault();
void HighScore_SaveIfChanged();
// The file's bytes for the current table.
std::string HighScore_Serialise();
