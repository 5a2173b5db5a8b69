// The background table: backgrounds by index with their names (no name map). The BGND chunk fills it at
// load; run-time operations append ("__newbackground%d"), replace, copy and delete entries; a deleted
// slot stays as an empty index. Main thread only.
#pragma once
#include <cstdint>

class CBackground;
struct ChunkContext;

bool Background_Load(const ChunkContext& chunk);
void Background_ClearTable();
void Background_InitTextures();
void Background_FreeAll();
CBackground* Background_Get(int32_t index);
bool Background_Exists(int32_t index);
int32_t Background_Count();
const char* Background_GetName(int32_t index);  // "<undefined>" for a bad or empty index
// The first index from 0 whose slot holds a background of exactly that name, else -1.
int32_t Background_FindByName(const char* name);

int32_t Background_Add(const char* name, bool removeBackground, bool smooth, bool preload);
int32_t Background_AddAlpha(const char* name, bool preload);
int32_t Background_CreateEmpty();
void Background_AppendSlot();
bool Background_Replace(int32_t index, const char* name, bool removeBackground, bool smooth, bool preload);
// The reply of a fetch started for a URL name, decoded by its signature into the slot's background
// ("Failed to decode background data in %s\n" when none decodes); false when the slot is empty.
bool Background_LoadFetched(int32_t index, const char* url, const uint8_t* data, uint32_t length,
                            bool removeBackground, bool smooth, bool preload);
bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload);
bool Background_Assign(int32_t dest, int32_t source);
bool Background_Delete(int32_t index);
int32_t Background_Duplicate(int32_t index);
