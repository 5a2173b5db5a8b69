// The room as the game step sees it: a room resource (one per room of the asset file, kept for the run)
// or a runtime copy of one (the running room, and the kept copies of persistent rooms), with its size,
// speed, persistence, views, backgrounds, creation code and its two instance lists; and the room table
// with the room order.
//
// The world core carries a minimal implementation (room_minimal.cpp): the ROOM reader takes only the
// record's settings and creation code; instance definitions, layers, tiles, views and backgrounds of the
// record, and the layer and physics sides of a room, come with the rooms issue, which replaces that file.
// Until then a game gives a room instances through room_instance_add (from its global initialisation,
// say), which adds definitions that the room's start turns into instances with their Create events, or
// creates them in code that runs in a room.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/instance.h"

class CCode;
struct ChunkContext;

struct RoomView {
    uint8_t visible = 0;
    float xview = 0, yview = 0, wview = 640, hview = 480;
    float angle = 0;
    int32_t cameraId = -1;
};

// One instance a room makes at its start.
struct RoomInstanceDefinition {
    int32_t x = 0, y = 0;
    int32_t objectIndex = -1;
    int32_t id = 0;
    int32_t creationCode = -1;   // code ids of the room code table, -1 none
    int32_t preCreateCode = -1;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // low 24 bits blend, top byte alpha
    float angle = 0;
};

struct RoomBackground {
    float x = 0, y = 0;
    float hspeed = 0, vspeed = 0;
};

class CRoom {
public:
    char* name = nullptr;  // owned copy
    int32_t width = 640;
    int32_t height = 480;
    int32_t speed = 30;  // frames per second of the older timing mode
    uint8_t persistent = 0;
    uint32_t colour = 0xC0C0C0;
    uint8_t showColour = 1;
    uint8_t enableViews = 0;
    RoomView views[8];
    RoomBackground backgrounds[8];
    CCode* creationCode = nullptr;  // owned
    void* physicsWorld = nullptr;   // the physics layer's world, null without physics
    InstanceList activeInstances;
    InstanceList deactivatedInstances;
    std::vector<RoomInstanceDefinition> instanceDefinitions;
    // Ids of the instances the room's definitions created at its start, in definition order; the room
    // start runs their Create events and then empties it, so a kept room never creates twice.
    std::vector<int32_t> createdIds;

    CRoom() = default;
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // A runtime copy of a resource room, with its instances made from its definitions.
    static CRoom* CreateFromResource(const CRoom* resource);

    // A definition at (x, y) truncated toward zero, with the next instance id (its result); it takes
    // effect the next time the room starts.
    int32_t AddInstanceDefinition(float x, float y, int32_t objectIndex);
    // A new instance of the object at (x, y) with the next instance id, in the active list by depth and
    // in the id map. No event runs. Null when no object has that index.
    CInstance* AddInstance(float x, float y, int32_t objectIndex);
    CInstance* AddInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    // Takes an instance off its layer and out of the id map, unlinks it from its list and deletes it.
    void DeleteInstance(CInstance* inst);
    // Deletes every instance marked for destruction (their events have run); the step's destroyed count
    // goes back to 0.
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
void Room_ResetTables();
// The ROOM chunk reader. False when a record lies outside the chunk or its name is broken.
bool Room_Load(const ChunkContext& chunk);
// Takes the room order and the highest editor instance id from the general header.
bool Room_Prepare();
void Room_FreeAll();

// Ids of new instances continue above the highest one the room editor used.
void Room_SetMaxInstanceId(int32_t id);
int32_t Room_NextInstanceId();

// The running room (the runner keeps the pointer); null before the first room.
CRoom* Room_Running();
void Room_SetRunning(CRoom* room);
