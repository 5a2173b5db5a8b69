// The room class: copying a room and building its instances and tiles from its definitions, instance
// creation and removal at the room level, and the per-step list upkeep. The table, the order and the
// ROOM reader are in room_table.cpp.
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
#include "runner/shell_state.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/collision_tree.h"
#include "world/world_hooks.h"
#include "world/view_cameras.h"

namespace {
// Frees every instance on the list. Each is taken out of its layer and the id map first, so
// neither keeps a pointer to freed memory; the list head is reset once at the end instead of
// unlinking one by one.
void DeleteList(CRoom* room, InstanceList& list) {
    for (CInstance* inst = list.first; inst;) {
        CInstance* next = inst->listNext;
        Layer_RemoveInstance(room, inst);
        InstanceMap_Remove(inst);
        inst->listNext = inst->listPrev = nullptr;
        delete inst;
        inst = next;
    }
    list = InstanceList{};
}

// A full walk is needed because the deactivated flag can change before the instance is moved
// between the lists.
bool InDeactivatedList(const CRoom* room, const CInstance* inst) {
    for (CInstance* i = room->deactivatedInstances.first; i; i = i->listNext)
        if (i == inst) return true;
    return false;
}
}  // namespace

// Paired with the operator delete below: both go through the memory manager, so a room made with
// new must be released with delete.
void* CRoom::operator new(size_t size) { return MemoryManager_Alloc(size, "Files\\Room\\Room_Class.cpp", __LINE__, true); }
void CRoom::operator delete(void* p) { MemoryManager_Free(p); }

CRoom::~CRoom() {
    if (Runner_NewerMode() && activeInstances.first) {
        CRoom* saved = Room_Running();
        // The events run with this room as the running one, and before anything is freed, so that
        // handlers work on a complete room.
        Room_SetRunning(this);
        for (CInstance* inst = activeInstances.first; inst; inst = inst->listNext)
            if (!inst->marked && !inst->deactivated && !inst->persistent) Event_Perform(inst, inst, 12, 0);
        // If this room was already the running one, the running room becomes null, since a pointer
        // to it would soon dangle.
        Room_SetRunning(saved == this ? nullptr : saved);
    }
    // The instances go before the layer state, because DeleteList still takes each one out of its
    // layer.
    DeleteList(this, activeInstances);
    DeleteList(this, deactivatedInstances);
    if (physicsWorld) World_Hooks().freePhysicsWorld(physicsWorld);
    physicsWorld = nullptr;
    Layer_FreeRoomState(this);
    for (RoomView& view : views)
        if (view.cameraId >= 0) ViewCamera_Destroy(view.cameraId);
    delete creationCode;
    MemoryManager_Free(codeText);
    MemoryManager_Free(caption);
    MemoryManager_Free(name);
}

// Replaces this room's settings with copies of the source's, then builds tiles and, if asked,
// instances from the source's definition. A null source changes nothing.
void CRoom::Assign(const CRoom* r, bool buildInstances) {
    if (!r) return;
    MemoryManager_Free(caption);
    caption = r->caption ? String_Duplicate(r->caption) : nullptr;
    // A room that already has a name keeps it; the caption above is replaced each time.
    if (!name && r->name) name = String_Duplicate(r->name);
    width = r->width;
    height = r->height;
    speed = r->speed;
    persistent = r->persistent;
    colour = r->colour;
    showColour = r->showColour;
    enableViews = r->enableViews;
    clearViewBackground = r->clearViewBackground;
    clearDisplayBuffer = r->clearDisplayBuffer;
    for (int i = 0; i < 8; ++i) {
        backgrounds[i] = r->backgrounds[i];
        // Both ids are saved because the whole-view copy below overwrites them: the surface id is
        // put back, and the old camera must still be destroyed.
        const int32_t surface = views[i].surfaceId, camera = views[i].cameraId;
        views[i] = r->views[i];
        views[i].surfaceId = surface;
        // A copy's view has a camera of its own, a clone of the source view's.
        if (camera >= 0) ViewCamera_Destroy(camera);
        views[i].cameraId = Runner_NewerMode() && r->views[i].cameraId >= 0 ? ViewCamera_Clone(r->views[i].cameraId) : -1;
    }
    delete creationCode;
    // Each room deletes its own code object, so a new one is made from the same index rather than
    // sharing the pointer.
    creationCode = r->creationCode ? new CCode(r->creationCode->codeIndex, 0) : nullptr;
    MemoryManager_Free(codeText);
    codeText = r->codeText ? String_Duplicate(r->codeText) : nullptr;
    physicsWorldEnabled = r->physicsWorldEnabled;
    gravityX = r->gravityX;
    gravityY = r->gravityY;
    pixelsToMetres = r->pixelsToMetres;
    layerListOffset = r->layerListOffset;
    Layer_CopyRoomLayers(this, r);
    if (ownsDefinitions) {
        // A room that owns its definitions takes a deep copy, so later additions to it leave the
        // source alone.
        definition = std::make_shared<RoomDefinition>(r->definition ? *r->definition : RoomDefinition{});
        definition->speed = r->definition ? r->definition->speed : r->speed;
        tileCount = int32_t(definition->tiles.size());
    } else {
        // The definition is shared here, so adding to it through either room changes what both
        // see.
        definition = r->definition;
    }
    if (!r->definition) return;
    const RoomDefinition& def = *r->definition;

    tileCount = int32_t(def.tiles.size());
    tileCapacity = tileCount;
    tiles.clear();
    tiles.reserve(def.tiles.size());
    for (const RoomTileDefinition& d : def.tiles) {
        RoomTile t;
        t.x = float(d.x);
        t.y = float(d.y);
        t.background = d.background;
        t.left = d.left;
        t.top = d.top;
        t.width = d.width;
        t.height = d.height;
        t.depth = float(d.depth);
        t.id = d.id;
        t.xscale = d.xscale;
        t.yscale = d.yscale;
        // The packed colour holds alpha in its top byte: 0x80FFFFFF gives blend 0xFFFFFF and alpha
        // 128/255, about 0.5.
        t.blend = int32_t(d.colour & 0xFFFFFFu);
        t.alpha = float(d.colour >> 24) / 255.0f;
        tiles.push_back(t);
    }
    lastTileIndex = -1;
    if (!buildInstances) return;

    createdIds.reserve(def.instances.size());
    for (const RoomInstanceDefinition& d : def.instances) {
        // An entry with a negative object index builds nothing, so createdIds can end up shorter
        // than the definition's list.
        if (d.objectIndex < 0) continue;
        // The instance takes the id stored in its definition rather than a new one.
        auto* inst = new CInstance(float(d.x), float(d.y), d.id, d.objectIndex, true);
        inst->creationCode = Code_GetCode(d.creationCode);
        inst->preCreateCode = Code_GetCode(d.preCreateCode);
        inst->image_xscale = d.xscale;
        inst->image_yscale = d.yscale;
        inst->image_blend = d.colour & 0xFFFFFFu;
        inst->image_alpha = float(d.colour >> 24) / 255.0f;
        inst->image_angle = d.angle;
            Layer_AddInstance(this, inst);
        activeInstances.InsertByDepth(inst);
        InstanceMap_Add(inst);
        // Marks the box as changed so that the collision tree picks the instance up at a refresh.
        RTree_MarkDirty(inst);
        createdIds.push_back(d.id);
    }
}

// The caller owns the returned room, which has its instances built. A null source yields a room
// with its defaults.
CRoom* CRoom::CreateFromResource(const CRoom* r) {
    auto* room = new CRoom();
    room->Assign(r, true);
    return room;
}

// Starts an empty definition of the room's own; the flag makes a later Assign copy definitions
// into it instead of sharing them. The speed is set both in the definition and on the room so that
// the two agree.
void CRoom::CreateOwnedDefinitions() {
    ownsDefinitions = 1;
    definition = std::make_shared<RoomDefinition>();
    definition->speed = 30;
    speed = 30;
    tileCount = 0;
}

int32_t CRoom::AddTileDefinition(int32_t background, int32_t left, int32_t top, int32_t w, int32_t h, float x,
                                 float y, float depth, float xscale, float yscale, uint32_t tileColour) {
    if (!definition) definition = std::make_shared<RoomDefinition>();
    RoomTileDefinition d;
    // Positions and depth are stored as whole numbers, cut toward zero: 10.9 becomes 10 and -3.5
    // becomes -3.
    d.x = int32_t(std::trunc(x));
    d.y = int32_t(std::trunc(y));
    d.background = background;
    d.left = left;
    d.top = top;
    d.width = w;
    d.height = h;
    d.depth = int32_t(std::trunc(depth));
    d.id = Room_NextTileId();
    d.xscale = xscale;
    d.yscale = yscale;
    d.colour = tileColour;
    definition->tiles.push_back(d);
    // Only the definition and the count change here. The room's tiles vector is filled by Assign,
    // when a room is built from this definition.
    tileCount = int32_t(definition->tiles.size());
    return d.id;
}

void CRoom::ClearTileDefinitions() {
    if (definition) definition->tiles.clear();
    tileCount = 0;
}

// Records an instance without creating one; it comes into being when Assign builds instances from
// this definition. The returned id is the one that instance will carry.
int32_t CRoom::AddInstanceDefinition(float x, float y, int32_t objectIndex) {
    RoomInstanceDefinition d;
    d.x = int32_t(std::trunc(x));
    d.y = int32_t(std::trunc(y));
    d.objectIndex = objectIndex;
    d.id = Room_NextInstanceId();
    if (!definition) definition = std::make_shared<RoomDefinition>();
    definition->instances.push_back(d);
    return d.id;
}

// Creates an instance at once with a fresh id and enters it in the active list, the id map and a
// layer, the same places DeleteInstance clears.
CInstance* CRoom::AddInstance(float x, float y, int32_t objectIndex) {
    auto* inst = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
    Instance_CreatePhysicsBody(this, inst);
    activeInstances.InsertByDepth(inst);
    InstanceMap_Add(inst);
    Layer_AddInstance(this, inst);
    return inst;
}

CInstance* CRoom::AddInstanceAtDepth(float x, float y, float depth, int32_t objectIndex) {
    auto* inst = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
    // The depth has to be set before the insertion below, which places the instance by it.
    inst->depth = depth;
    Instance_CreatePhysicsBody(this, inst);
    activeInstances.InsertByDepth(inst);
    InstanceMap_Add(inst);
    Layer_AddInstance(this, inst);
    return inst;
}

// Takes the instance out of the layer, the id map and its list before freeing it; the pointer is
// invalid afterwards.
void CRoom::DeleteInstance(CInstance* inst) {
    Layer_RemoveInstance(this, inst);
    InstanceMap_Remove(inst);
    // An instance deactivated this step is still on the active list until the lists are updated.
    if (inst->deactivated && InDeactivatedList(this, inst)) deactivatedInstances.Remove(inst);
    else activeInstances.Remove(inst);
    delete inst;
}

void CRoom::RemoveDestroyedInstances() {
    // With more than 250 destroyed instances the tree is dropped and rebuilt once after the
    // removals; at exactly 250 it is kept.
    const bool rebuild = Collision_TreeOn() && Event_DestroyedCount() > 250;
    if (rebuild) RTree_Reset();
    for (CInstance* inst = activeInstances.first; inst;) {
        // Read before the deletion, which frees inst along with its link.
        CInstance* next = inst->listNext;
        if (inst->marked) DeleteInstance(inst);
        inst = next;
    }
    if (rebuild) RTree_Rebuild();
    Event_ClearDestroyedCount();
}

void CRoom::PerformCleanUp() {
    for (CInstance* inst = activeInstances.first; inst;) {
        CInstance* next = inst->listNext;
        // Instances already flagged as destroyed are passed over, so this event is not performed
        // on them here.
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

// Brings the lists into line with the deactivated flags in two passes: first reactivated instances
// return to the active list, then deactivated ones leave it. Until this runs, an instance's flag
// and its list can disagree.
void CRoom::ReactivateInstances() {
    for (CInstance* inst = deactivatedInstances.first; inst;) {
        // Read first because moving the instance to another list changes its links.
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
            // Appended without regard to depth; InsertByDepth finds its place again when it
            // returns to the active list.
            deactivatedInstances.Append(inst);
            // The type must be the one the instance is currently filed under, which is the former
            // one while an object change is pending.
            Object_RemoveInstance(inst->previousObject ? inst->previousObject : inst->object, inst);
        }
        inst = next;
    }
}

// An instance that is not on the deactivated list is left alone, so the call is harmless for an
// active one.
void CRoom::RemoveFromDeactivated(CInstance* inst) {
    if (InDeactivatedList(this, inst)) deactivatedInstances.Remove(inst);
}

void CRoom::ScrollBackgrounds() {
    for (RoomBackground& b : backgrounds) {
        // Speeds are in units per call: x = 10 with hspeed = -2 is 4 after three calls. The offset
        // is not wrapped here.
        b.x += b.hspeed;
        b.y += b.vspeed;
    }
}

void CRoom::UpdateLayers() {
    if (Runner_NewerMode()) Layer_UpdateRoom(this);
}

