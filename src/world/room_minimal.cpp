// The world core's minimal rooms, until the rooms issue replaces this file: the ROOM reader takes each
// record's name, size, speed, persistence, colour and creation code (the background, view, instance,
// tile and layer lists are not read), the room order comes from the general header, and a runtime copy
// starts with no instances of its own. A game makes its instances in a room's creation code, or in code
// that runs in a room (events of instances made there).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/code.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "runner/asset_file.h"
#include "runner/gen8_header.h"
#include "runner/startup.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/world_hooks.h"

namespace {
// The table owns these rooms, and a room's index is its position here. A slot may be null (a
// record with offset 0), so code that walks the table must test each entry.
std::vector<CRoom*> g_Rooms;
// Room indices in playing order, apart from the table's own order. A room made by Room_Add is not
// in it until Room_SetOrder puts it there.
std::vector<int32_t> g_Order;
// The last id handed out, not the next free one: Room_NextInstanceId increments before it returns,
// so the first id from this start value is 100001.
int32_t g_InstanceIdCounter = 100000;

// Frees a whole list without unlinking node by node, since the list is reset at the end. Each
// instance leaves its layer and the id map while it is still alive, and the next pointer is read
// before the delete.
void DeleteList(CRoom* room, InstanceList& list) {
    for (CInstance* inst = list.first; inst;) {
        CInstance* next = inst->listNext;
        if (g_WorldCommands.layerRemoveInstance) g_WorldCommands.layerRemoveInstance(room, inst);
        InstanceMap_Remove(inst);
        inst->listNext = inst->listPrev = nullptr;
        delete inst;
        inst = next;
    }
    list = InstanceList{};
}

// Looks for the instance itself because its deactivated flag does not tell which list holds it:
// the flag can change before ReactivateInstances moves the instance.
bool InDeactivatedList(const CRoom* room, const CInstance* inst) {
    for (CInstance* i = room->deactivatedInstances.first; i; i = i->listNext)
        if (i == inst) return true;
    return false;
}
}  // namespace

void* CRoom::operator new(size_t size) { return MemoryManager_Alloc(size, "Files\\Room\\Room_Class.cpp", __LINE__, true); }
void CRoom::operator delete(void* p) { MemoryManager_Free(p); }

// In newer mode the Clean Up events run first, while every instance of the room still exists; only
// then are the two lists freed. Marked, deactivated and persistent instances get no event here.
CRoom::~CRoom() {
    if (g_NewerMode && activeInstances.first) {
        CRoom* saved = Room_Running();
        // The events must see this room as the running one, even when another room is current.
        Room_SetRunning(this);
        for (CInstance* inst = activeInstances.first; inst; inst = inst->listNext)
            if (!inst->marked && !inst->deactivated && !inst->persistent) Event_Perform(inst, inst, 12, 0);
        // If this room was the running one, the pointer becomes null rather than going back to
        // memory about to be freed.
        Room_SetRunning(saved == this ? nullptr : saved);
    }
    DeleteList(this, activeInstances);
    DeleteList(this, deactivatedInstances);
    delete creationCode;
    MemoryManager_Free(name);
}

CRoom* CRoom::CreateFromResource(const CRoom* r) {
    auto* room = new CRoom();
    room->name = String_Duplicate(r->name);
    room->width = r->width;
    room->height = r->height;
    room->speed = r->speed;
    room->persistent = r->persistent;
    room->colour = r->colour;
    room->showColour = r->showColour;
    room->enableViews = r->enableViews;
    for (int i = 0; i < 8; ++i) {
        room->views[i] = r->views[i];
        room->backgrounds[i] = r->backgrounds[i];
    }
    // The copy gets its own code object for the same code index. Sharing the pointer would make
    // both destructors delete it.
    if (r->creationCode) room->creationCode = new CCode(r->creationCode->codeIndex, 0);
    for (const RoomInstanceDefinition& d : r->instanceDefinitions) {
        // A definition with no object makes no instance and leaves no id in createdIds.
        if (d.objectIndex < 0) continue;
        // The id comes from the definition, not the counter, so an id returned by
        // AddInstanceDefinition is the one the instance carries.
        auto* inst = new CInstance(float(d.x), float(d.y), d.id, d.objectIndex, true);
        inst->creationCode = Code_GetCode(d.creationCode);
        inst->preCreateCode = Code_GetCode(d.preCreateCode);
        inst->image_xscale = d.xscale;
        inst->image_yscale = d.yscale;
        // One word holds both values: 0x80FF0000 gives blend 0xFF0000 and alpha 128/255, about
        // 0.5.
        inst->image_blend = d.colour & 0xFFFFFFu;
        inst->image_alpha = float(d.colour >> 24) / 255.0f;
        inst->image_angle = d.angle;
        if (inst->object && inst->object->usesPhysics && room->physicsWorld && g_WorldCommands.createPhysicsBody)
            g_WorldCommands.createPhysicsBody(inst);
        if (g_WorldCommands.layerAddInstance) g_WorldCommands.layerAddInstance(room, inst);
        room->activeInstances.InsertByDepth(inst);
        InstanceMap_Add(inst);
        // The active list is sorted by depth, so definition order would be lost without this
        // separate list.
        room->createdIds.push_back(d.id);
    }
    return room;
}

int32_t CRoom::AddInstanceDefinition(float x, float y, int32_t objectIndex) {
    RoomInstanceDefinition d;
    // Truncation, not floor: 3.9 becomes 3 and -3.9 becomes -3.
    d.x = int32_t(std::trunc(x));
    d.y = int32_t(std::trunc(y));
    d.objectIndex = objectIndex;
    d.id = Room_NextInstanceId();
    instanceDefinitions.push_back(d);
    return d.id;
}

// Leaves createdIds alone, so the room start will not run a Create event for this instance; that
// is left to the caller.
CInstance* CRoom::AddInstance(float x, float y, int32_t objectIndex) {
    auto* inst = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
    if (inst->object && inst->object->usesPhysics && physicsWorld && g_WorldCommands.createPhysicsBody)
        g_WorldCommands.createPhysicsBody(inst);
    activeInstances.InsertByDepth(inst);
    InstanceMap_Add(inst);
    if (g_WorldCommands.layerAddInstance) g_WorldCommands.layerAddInstance(this, inst);
    return inst;
}

CInstance* CRoom::AddInstanceAtDepth(float x, float y, float depth, int32_t objectIndex) {
    auto* inst = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
    // The depth has to be set before InsertByDepth, which places the instance by it.
    inst->depth = depth;
    if (inst->object && inst->object->usesPhysics && physicsWorld && g_WorldCommands.createPhysicsBody)
        g_WorldCommands.createPhysicsBody(inst);
    activeInstances.InsertByDepth(inst);
    InstanceMap_Add(inst);
    if (g_WorldCommands.layerAddInstance) g_WorldCommands.layerAddInstance(this, inst);
    return inst;
}

// The delete comes last because the layer, the id map and the list all need the live instance. The
// caller's pointer is dead afterwards.
void CRoom::DeleteInstance(CInstance* inst) {
    if (g_WorldCommands.layerRemoveInstance) g_WorldCommands.layerRemoveInstance(this, inst);
    InstanceMap_Remove(inst);
    // An instance deactivated this step is still on the active list until the lists are updated.
    if (inst->deactivated && InDeactivatedList(this, inst)) deactivatedInstances.Remove(inst);
    else activeInstances.Remove(inst);
    delete inst;
}

// Walks the active list only: a marked instance already on the deactivated list stays there until
// it is moved back.
void CRoom::RemoveDestroyedInstances() {
    // Decided once, before the loop, so that the tree's reset and rebuild come as a pair. A count
    // of 250 keeps the tree, 251 rebuilds it.
    const bool rebuild = Collision_TreeOn() && g_DestroyCount > 250;
    if (rebuild && g_WorldCommands.treeReset) g_WorldCommands.treeReset();
    for (CInstance* inst = activeInstances.first; inst;) {
        CInstance* next = inst->listNext;
        if (inst->marked) DeleteInstance(inst);
        inst = next;
    }
    if (rebuild && g_WorldCommands.treeRebuild) g_WorldCommands.treeRebuild();
    g_DestroyCount = 0;
}

void CRoom::PerformCleanUp() {
    for (CInstance* inst = activeInstances.first; inst;) {
        CInstance* next = inst->listNext;
        if (!inst->destroyed) Event_Perform(inst, inst, 12, 0);
        inst = next;
    }
}

void CRoom::PerformCleanUpForPersistent() {
    for (CInstance* inst = activeInstances.first; inst;) {
        CInstance* next = inst->listNext;
        if (inst->persistent) Event_Perform(inst, inst, 12, 0);
        inst = next;
    }
}

// The flag says where an instance belongs, and the lists catch up here. An instance the first pass
// activates has its flag clear, so the second pass leaves it in place. Object type lists follow
// along, so they hold active instances only.
void CRoom::ReactivateInstances() {
    for (CInstance* inst = deactivatedInstances.first; inst;) {
        // Read before the move, which relinks the instance into the other list.
        CInstance* next = inst->listNext;
        if (!inst->deactivated) {
            deactivatedInstances.Remove(inst);
            activeInstances.InsertByDepth(inst);
            // With an object change pending the instance joins its former type, as an active instance
            // that changed would be; the change then moves it.
            Object_AddInstance(inst->previousObject ? inst->previousObject : inst->object, inst);
        }
        inst = next;
    }
    for (CInstance* inst = activeInstances.first; inst;) {
        CInstance* next = inst->listNext;
        if (inst->deactivated) {
            activeInstances.Remove(inst);
            // Depth order is not kept here; InsertByDepth restores it when the instance comes
            // back.
            deactivatedInstances.Append(inst);
            Object_RemoveInstance(inst->previousObject ? inst->previousObject : inst->object, inst);
        }
        inst = next;
    }
}

// Does nothing when the instance is not on that list, so a caller need not know where it is.
void CRoom::RemoveFromDeactivated(CInstance* inst) {
    if (InDeactivatedList(this, inst)) deactivatedInstances.Remove(inst);
}

// One step of movement per call for all eight slots, visible or not. Positions are not wrapped.
void CRoom::ScrollBackgrounds() {
    for (RoomBackground& b : backgrounds) {
        b.x += b.hspeed;
        b.y += b.vspeed;
    }
}

void CRoom::UpdateLayers() {
    if (g_NewerMode && g_WorldCommands.roomUpdateLayers) g_WorldCommands.roomUpdateLayers(this);
}

// ---------------------------------------------------------------- the table

CRoom* Room_Get(int32_t index) {
    return index >= 0 && size_t(index) < g_Rooms.size() ? g_Rooms[size_t(index)] : nullptr;
}
int32_t Room_Count() { return int32_t(g_Rooms.size()); }
bool Room_Exists(int32_t index) { return Room_Get(index) != nullptr; }
const char* Room_GetName(int32_t index) {
    const CRoom* r = Room_Get(index);
    return r && r->name ? r->name : "<undefined>";
}
// Exact, case-sensitive match; with duplicate names the lowest index wins.
int32_t Room_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_Rooms.size(); ++i)
        if (g_Rooms[i] && g_Rooms[i]->name && strcmp(g_Rooms[i]->name, name) == 0) return int32_t(i);
    return -1;
}

int32_t Room_First() { return g_Order.empty() ? -1 : g_Order.front(); }
int32_t Room_Last() { return g_Order.empty() ? -1 : g_Order.back(); }
int32_t Room_Next(int32_t room) {
    if (g_Order.size() < 2) return -1;
    // Searches backwards from the last but one entry, since the last has no successor. For a
    // repeated room the later place counts: in the order 4, 7, 4, 9 the room after 4 is 9.
    for (size_t i = g_Order.size() - 1; i-- > 0;)
        if (g_Order[i] == room) return g_Order[i + 1];
    return -1;
}
int32_t Room_Previous(int32_t room) {
    if (g_Order.size() < 2) return -1;
    // Searches forwards from the second entry: in the order 4, 7, 4, 9 the room before 4 is 7.
    for (size_t i = 1; i < g_Order.size(); ++i)
        if (g_Order[i] == room) return g_Order[i - 1];
    return -1;
}
void Room_SetOrder(const std::vector<int32_t>& order) { g_Order = order; }

int32_t Room_Add() {
    // Taken before the push, so name and slot agree: with 12 rooms in the table the new one is
    // "__newroom12" at index 12.
    const int32_t index = int32_t(g_Rooms.size());
    auto* room = new CRoom();
    char name[128];
    snprintf(name, sizeof name, "__newroom%d", index);
    room->name = String_Duplicate(name);
    g_Rooms.push_back(room);
    return index;
}

void Room_ResetTables() {
    for (CRoom* r : g_Rooms) delete r;
    g_Rooms.clear();
    g_Order.clear();
}

// Builds the new rooms in a local vector and replaces the table only after every record has been
// read, so a failed load leaves the old rooms in place.
bool Room_Load(const ChunkContext& chunk) {
    const ObjectChunkView v{chunk.file, chunk.bodyOffset, chunk.bodyOffset + chunk.length};
    const AssetView file(chunk.file, chunk.fileSize);
    uint32_t n = 0;
    // The size is computed in 64 bits: a count of 0x40000001 times 4 would wrap to 4 in 32 bits
    // and pass the check.
    if (!v.U32(chunk.bodyOffset, &n) || !v.Holds(uint64_t(chunk.bodyOffset) + 4, uint64_t(n) * 4)) return false;
    std::vector<CRoom*> rooms(n, nullptr);
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; ++i) {
        uint32_t at = 0;
        v.U32(uint64_t(chunk.bodyOffset) + 4 + 4ull * i, &at);
        // The slot stays null, so the rooms after it keep their indices.
        if (at == 0) continue;
        uint32_t nameOffset = 0, colour = 0, flags = 0;
        int32_t width = 0, height = 0, speed = 0, persistent = 0, showColour = 0, code = -1;
        const char* name = nullptr;
        // The 40 bytes cover every field read below, up to the flags at offset 36, which is why
        // those reads are not tested one by one.
        ok = v.Holds(at, 40) && file.String((v.U32(at, &nameOffset), nameOffset), &name);
        if (!ok) break;
        v.I32(uint64_t(at) + 8, &width);
        v.I32(uint64_t(at) + 12, &height);
        v.I32(uint64_t(at) + 16, &speed);
        v.I32(uint64_t(at) + 20, &persistent);
        v.U32(uint64_t(at) + 24, &colour);
        v.I32(uint64_t(at) + 28, &showColour);
        v.I32(uint64_t(at) + 32, &code);
        v.U32(uint64_t(at) + 36, &flags);
        auto* room = new CRoom();
        room->name = String_Duplicate(name ? name : "");
        room->width = width;
        room->height = height;
        room->speed = speed;
        room->persistent = persistent != 0;
        room->colour = colour;
        room->showColour = showColour != 0;
        room->enableViews = (flags & 1) != 0;
        if (code >= 0) room->creationCode = new CCode(code, 0);
        rooms[i] = room;
    }
    if (!ok) {
        for (CRoom* r : rooms) delete r;
        return false;
    }
    for (CRoom* r : g_Rooms) delete r;
    g_Rooms = std::move(rooms);
    return true;
}

// The general header must have been read before this. The counter takes the header's last id
// itself, so the first new instance gets the id one above it.
bool Room_Prepare() {
    std::vector<int32_t> order;
    for (uint32_t i = 0; i < g_GeneralHeader.roomOrderCount; ++i) order.push_back(int32_t(GeneralHeader_RoomOrder(i)));
    Room_SetOrder(order);
    Room_SetMaxInstanceId(int32_t(g_GeneralHeader.lastInstanceId));
    return true;
}

void Room_FreeAll() {
    // Cleared before the rooms are deleted, so the runner is not left with a pointer to a freed
    // room.
    Room_SetRunning(nullptr);
    Room_ResetTables();
}

void Room_SetMaxInstanceId(int32_t id) { g_InstanceIdCounter = id; }
int32_t Room_NextInstanceId() { return ++g_InstanceIdCounter; }

CRoom* Room_Running() { return static_cast<CRoom*>(Run_GetCurrentRoom()); }
void Room_SetRunning(CRoom* room) { Run_SetCurrentRoom(room); }
