// The room as the game step sees it: a room resource (one per room of the asset file, kept for the run)
// or a runtime copy of one (the running room, and the kept copies of persistent rooms), with its size,
// speed, persistence, views, backgrounds, physics settings, creation code, legacy tiles and its two
// instance lists; and the room table with the room order.
//
// Each ROOM record becomes a RoomDefinition (the instance and tile definitions as vectors, their code
// ids already translated into the room code table): the loaded file is never patched. Resource rooms
// and the rooms room_assign makes share one definition; a room room_duplicate makes owns a copy. A room
// start builds its instances and tiles from the definition (CRoom::Assign).
//
// The layer records of a format-2 record are loaded by the layer loader (world/layers.h); cameras and the physics world go through WorldHooks and are absent until their owners fill
// them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/instance.h"

class CCode;
class CPhysicsWorld;
struct ChunkContext;
struct RoomLayers;

struct RoomView {
    uint8_t visible = 0;  // enabled
    float xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1;     // the object followed
    int32_t surfaceId = -1;  // the room drawer renders the view into this surface when it exists
    int32_t cameraId = -1;
};

// One instance a room makes at its start.
struct RoomInstanceDefinition {
    int32_t x = 0, y = 0;
    int32_t objectIndex = -1;
    int32_t id = 0;
    int32_t creationCode = -1;   // ids of the room code table (Code_AddEntry), -1 none
    int32_t preCreateCode = -1;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // low 24 bits blend, top byte alpha
    float angle = 0;
};

// One legacy tile a room makes at its start.
struct RoomTileDefinition {
    int32_t x = 0, y = 0;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0;
    int32_t id = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // low 24 bits blend, top byte alpha
};

// A legacy tile of a running room.
struct RoomTile {
    float x = 0, y = 0;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    float depth = 0;
    int32_t id = 0;
    float xscale = 1.0f, yscale = 1.0f;
    int32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
    uint8_t visible = 1;
};

// What a ROOM record defines beyond the room's settings.
struct RoomDefinition {
    int32_t speed = 30;
    std::vector<RoomInstanceDefinition> instances;
    std::vector<RoomTileDefinition> tiles;
};

struct RoomBackground {
    uint8_t visible = 0, foreground = 0;
    int32_t index = -1;
    float x = 0, y = 0;
    uint8_t htiled = 1, vtiled = 1;
    float hspeed = 0, vspeed = 0;
    float xscale = 1.0f, yscale = 1.0f;
    int32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
};

class CRoom {
public:
    char* name = nullptr;  // owned copy
    char* caption = nullptr;  // owned copy, or null
    int32_t width = 640;
    int32_t height = 480;
    int32_t speed = 30;  // frames per second of the older timing mode
    uint8_t persistent = 0;
    uint32_t colour = 0xC0C0C0;
    uint8_t showColour = 1;
    uint8_t enableViews = 0;
    uint8_t clearViewBackground = 0;
    uint8_t clearDisplayBuffer = 0;
    RoomView views[8];
    RoomBackground backgrounds[8];
    CCode* creationCode = nullptr;  // owned
    // The creation-code text room_set_code stores (owned copy, or null); the room keeps it with its
    // settings, but only code of the game file runs.
    char* codeText = nullptr;
    uint8_t physicsWorldEnabled = 0;
    int32_t gravityX = 0, gravityY = 0;  // truncated toward zero from the record's floats
    float pixelsToMetres = 0;
    CPhysicsWorld* physicsWorld = nullptr;  // the physics layer's, null without physics
    InstanceList activeInstances;
    InstanceList deactivatedInstances;
    // The definitions the room starts from: shared by a resource room and the rooms built from it,
    // owned by a room that ownsDefinitions (room_duplicate). Null for a room built without them.
    std::shared_ptr<RoomDefinition> definition;
    uint8_t ownsDefinitions = 0;
    uint32_t layerListOffset = 0;  // file offset of the record's layer list (format 2), 0 none
    RoomLayers* layers = nullptr;  // the layer list and id maps (world/layers.h); made on first use
    // Legacy tiles of a running room; a resource room has none (its tile count mirrors its definitions).
    std::vector<RoomTile> tiles;
    int32_t tileCount = 0;
    int32_t tileCapacity = 0;    // grows by 10 (room_tiles.h)
    int32_t lastTileIndex = -1;  // search hint of the lookups by id
    // Ids of the instances the room's definitions created at its start, in definition order; the room
    // start runs their Create events and then empties it, so a kept room never creates twice.
    std::vector<int32_t> createdIds;

    CRoom() = default;
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Copies a room: settings, background and view slots (surface ids stay -1), physics world and
    // definitions (shared, or copied when this room ownsDefinitions); with buildInstances the source's
    // tiles and instances are built from its definitions, in definition order, and their ids listed in
    // createdIds. Without it only the tiles are built.
    void Assign(const CRoom* source, bool buildInstances);
    // A runtime copy of a resource room, with its instances made from its definitions.
    static CRoom* CreateFromResource(const CRoom* resource);
    // A room made by room_add: speed 30 and empty definitions of its own.
    void CreateOwnedDefinitions();

    // A definition at (x, y) truncated toward zero, with the next instance id (its result); it takes
    // effect the next time the room starts.
    int32_t AddInstanceDefinition(float x, float y, int32_t objectIndex);
    // A tile definition with the next tile id (its result).
    int32_t AddTileDefinition(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, float x,
                              float y, float depth, float xscale, float yscale, uint32_t colour);
    void ClearTileDefinitions();
    // A new instance of the object at (x, y) with the next instance id, in the active list by depth and
    // in the id map. No event runs. Null when no object has that index.
    CInstance* AddInstance(float x, float y, int32_t objectIndex);
    CInstance* AddInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    // Takes an instance off its layer and out of the id map, unlinks it from its list and deletes it.
    void DeleteInstance(CInstance* inst);
    // Deletes every instance marked for destruction (their events have run); the step's destroyed count
    // goes back to 0. After more than 250 marks the collision tree is dropped and rebuilt once.
    void RemoveDestroyedInstances();
    // Clean Up for every active instance not destroyed yet; for every active persistent instance.
    void PerformCleanUp();
    void PerformCleanUpForPersistent();
    // Moves instances between the active and the deactivated list by their deactivated flag.
    void ReactivateInstances();
    void RemoveFromDeactivated(CInstance* inst);
    void ScrollBackgrounds();
    void UpdateLayers();
};

// ---- the room table and the room order ----
CRoom* Room_Get(int32_t index);
int32_t Room_Count();
bool Room_Exists(int32_t index);
const char* Room_GetName(int32_t index);  // "<undefined>" when there is none
int32_t Room_Find(const char* name);
// The order: -1 for an empty order (First, Last) and for a room not in it or at its end (Next, Previous).
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
void Room_SetOrder(const std::vector<int32_t>& order);
// A new room named "__newroom<index>" (speed 30, no definitions); its index.
int32_t Room_Add();
// Replaces room index by a room built from source (settings, tiles, the shared definitions; no live
// instances: its next start builds them). False unless both rooms exist.
bool Room_Assign(int32_t index, int32_t source);
// A new room "__newroom<index>" with its own copy of the source's definitions; its index, or -1.
int32_t Room_Duplicate(int32_t source);
void Room_ResetTables();
// The rooms freed and the table back to its start, the id counters with it.
void Room_ResetState();
// The ROOM chunk reader. False (the load fails) when a record, a list, a string or a list entry lies
// outside the chunk.
bool Room_Load(const ChunkContext& chunk);
// Takes the room order and the highest editor instance and tile ids from the general header.
bool Room_Prepare();
void Room_FreeAll();

// Ids of new instances continue above the highest one the room editor used.
void Room_SetMaxInstanceId(int32_t id);
int32_t Room_NextInstanceId();
void Room_SetTileCounter(int32_t id);
int32_t Room_NextTileId();
// The counters themselves (saved games keep them).
int32_t Room_InstanceIdCounter();
int32_t Room_TileIdCounter();

// The running room (the runner keeps the pointer); null before the first room.
CRoom* Room_Running();
// A sprite whose box or masks changed: the boxes of the running room's instances (active or not) that
// collide with it are out of date.
void Room_MarkSpriteBoxesDirty(int32_t sprite);
void Room_SetRunning(CRoom* room);
