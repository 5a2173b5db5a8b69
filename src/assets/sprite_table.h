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
bool Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload,
                         int32_t xOrigin, int32_t yOrigin);
bool Sprite_Assign(int32_t dest, int32_t source);
bool Sprite_Delete(int32_t index);
int32_t Sprite_Duplicate(int32_t index);
// Marks dirty the boxes of the running room's instances that use the sprite (through the hooks).
void Sprite_MarkInstanceBoxesDirty(int32_t index);

// ---- what the sprites and backgrounds call in other subsystems ------------------------------------
// A finished HTTP request as its completion routine sees it.
struct HttpRequestContext {
    const char* url;
    int32_t httpStatus;
    const uint8_t* data;  // reply bytes, null when none
    uint32_t length;
    int32_t asyncMap;     // set by the completion: the map the asynchronous event carries (-1 none)
};
// Returns the Other-event subtype to fire (60 for an image).
using HttpCompletion = int (*)(HttpRequestContext* request, void* payload);
using HttpCleanup = void (*)(void* payload);

struct SpriteServiceHooks {
    // Queues a GET; the completion runs later on the main thread. False when it could not be started
    // (the cleanup is then called at once by the caller).
    bool (*httpGet)(const char* url, HttpCompletion completion, HttpCleanup cleanup, void* payload) = nullptr;
    void (*setHttpErrorLogging)(bool on) = nullptr;
    // A new map with the pairs (text null: the number); its index.
    int32_t (*createAsyncMap)(int count, const char* const* keys, const double* numbers,
                              const char* const* texts) = nullptr;
    // Marks dirty the boxes of the running room's instances (active or not) whose sprite is `sprite`.
    void (*markInstanceBoxesDirty)(int32_t sprite) = nullptr;
    // Skeleton data from a SPRT record (texts restored in place) or from a ".json" file; null when the
    // skeleton runtime is missing or the data give no skeleton.
    CSkeletonSprite* (*skeletonFromChunk)(uint8_t* data, uint32_t jsonLength, uint32_t atlasLength,
                                          uint32_t imageLength, uint32_t pageWidth, uint32_t pageHeight) = nullptr;
    CSkeletonSprite* (*skeletonFromFile)(const char* path) = nullptr;
    void (*deleteSkeleton)(CSkeletonSprite* skeleton) = nullptr;
};
SpriteServiceHooks& Sprite_Hooks();
