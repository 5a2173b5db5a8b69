// The sprite table: every sprite the game can name, by index, with a name map (MurmurHash3 x86 32-bit,
// seed 0) from name to index. The SPRT chunk fills it at load; the run-time operations append, replace,
// copy and delete entries. An index stays valid for the run: deleting leaves an empty slot, new sprites
// are appended and named "__newsprite%d". Main thread only.
#pragma once
#include <cstdint>


class CSprite;
class CSkeletonSprite;
class TBitmap;
struct ChunkContext;

// ---- the table ------------------------------------------------------------------------------------
// Builds the table from a SPRT chunk. False (the load fails) when the body, a record or its data do not
// fit the file; the slots read so far stay.
bool Sprite_Load(const ChunkContext& chunk);
// Deletes every sprite and name and empties the table and the name map (start of load pass 2).
// The table emptied and its storage given back, as at process start.
void Sprite_ResetState();
void Sprite_ClearTable();
// Textures and page items of every sprite (after the graphics device exists).
void Sprite_InitTextures();
// End of a run: names, textures, sprites.
void Sprite_FreeAll();
CSprite* Sprite_Get(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_Count();
const char* Sprite_GetName(int32_t index);  // "<undefined>" for a bad or empty index
int32_t Sprite_FindByName(const char* name);

// ---- run-time sprites -------------------------------------------------------------------------------
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth, bool preload,
                   int32_t xOrigin, int32_t yOrigin);
int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xOrigin,
                        int32_t yOrigin);
int32_t Sprite_CreateEmpty();
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth,
                    bool preload, int32_t xOrigin, int32_t yOrigin);
// The reply of a fetch started for a URL name: tried as JPEG, GIF and PNG by their signatures into the
// slot's sprite ("Failed to decode data in Sprite_Add %s\n" when none decodes). False, and nothing
// done, when the slot no longer holds a sprite.
bool Sprite_LoadFetched(int32_t index, const char* url, const uint8_t* data, uint32_t length, int32_t frames,
                        bool precise, bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin);
bool Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload,
                         int32_t xOrigin, int32_t yOrigin);
bool Sprite_Assign(int32_t dest, int32_t source);
bool Sprite_Delete(int32_t index);
int32_t Sprite_Duplicate(int32_t index);
