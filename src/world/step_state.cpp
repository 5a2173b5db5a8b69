/*
 * Keeps what the step carries between phases and rooms in one object, g_WorldStep. Scripts'
 * instance changes are queued on three pending lists, and UpdateActiveLists applies them in a
 * fixed order: activation, object change, depth change. Each list mirrors its membership in a bit
 * of the instance's pendingLists, so entries and bits must change together. The room copies and
 * carried instances are raw pointers that the FreeAll functions delete, whereas replacing, setting
 * or forgetting them deletes nothing.
 */
#include "world/step.h"

#include "core/fresh_state.h"

#include <vector>

#include "core/memory_manager.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/world_hooks.h"

namespace {
// The step's state in one place: the pending lists, the step values, the room copies and the carried
// instances.
struct WorldStepState {
    PendingInstanceLists pendingLists;
    StepState step;
    std::vector<CRoom*> roomCopies;
    std::vector<CInstance*> carried;
    std::vector<CInstance*> moved;  // the depth changes being applied (kept: a large step reuses its block)
};
WorldStepState g_WorldStep;
}  // namespace

const PendingInstanceLists& Step_PendingLists() { return g_WorldStep.pendingLists; }
const StepState& Step_State() { return g_WorldStep.step; }
void Step_PendActivation(CInstance* inst) { g_WorldStep.pendingLists.activation.Add(inst); }
void Step_PendObjectChange(CInstance* inst) { g_WorldStep.pendingLists.objectChange.Add(inst); }
void Step_PendDepthChange(CInstance* inst) { g_WorldStep.pendingLists.depthChange.Add(inst); }
void Step_ClearPendingActivation() { g_WorldStep.pendingLists.activation.Clear(); }
void Step_SetCurrentRoom(int32_t index) { g_WorldStep.step.currentRoom = index; }
void Step_Begin(int64_t now) {
    // The delta has to be taken before the previous time is overwritten: 1,000,000 then 1,016,667
    // gives 16,667 microseconds.
    g_WorldStep.step.delta = now - g_WorldStep.step.previousStepTime;
    g_WorldStep.step.previousStepTime = now;
}
// Leaves delta alone; time that passed before `now` is simply not counted by the next Step_Begin.
void Step_SetPreviousStepTime(int64_t now) { g_WorldStep.step.previousStepTime = now; }
bool Step_NoteWindowActive(bool active) {
    // Read before it is overwritten, so a caller sees the loss of focus as a true result on a call
    // with false.
    const bool was = g_WorldStep.step.windowWasActive != 0;
    g_WorldStep.step.windowWasActive = active ? 1 : 0;
    return was;
}
namespace {
WorldHooks g_Hooks;
QD_HOOKS_TABLE(g_Hooks);
}  // namespace
const WorldHooks& World_Hooks() { return g_Hooks; }
// Assigns into the one table, so a reference taken earlier from World_Hooks() stays valid and sees
// the new entries.
void World_SetHooks(const WorldHooks& hooks) { g_Hooks = WorldHooks(hooks).KeepStandIns(); }


// ---------------------------------------------------------------- pending lists

bool PendingList::Contains(const CInstance* inst) const { return (inst->pendingLists & bit) != 0; }

void PendingList::Add(CInstance* inst) {
    if (inst->pendingLists & bit) return;
    if (count >= capacity) {
        // Room for 32 entries at first, then doubled: 32, 64, 128.
        capacity = capacity ? capacity * 2 : 32;
        items = static_cast<CInstance**>(MemoryManager_Realloc(items, sizeof(CInstance*) * size_t(capacity),
                                                               "Files\\Run\\Run_Step.cpp", __LINE__));
    }
    items[count++] = inst;
    inst->pendingLists |= bit;
}

bool PendingList::Remove(CInstance* inst) {
    if (!(inst->pendingLists & bit)) return false;
    inst->pendingLists &= uint8_t(~bit);
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == inst) {
            // Closes the gap by shifting, which keeps the remaining entries in the order they were
            // added.
            for (int32_t k = i + 1; k < count; ++k) items[k - 1] = items[k];
            --count;
            return true;
        }
    return false;
}

void PendingList::Clear() {
    // Every listed instance is alive: a deleted instance leaves the lists first.
    for (int32_t i = 0; i < count; ++i) items[i]->pendingLists &= uint8_t(~bit);
    count = 0;
}

void PendingList::Free() {
    // Clear reads the entries to drop their bits, so it must run before the block is freed. Null
    // items and zero capacity let a later Add start over.
    Clear();
    MemoryManager_Free(items);
    items = nullptr;
    capacity = count = 0;
}

void PendingLists_Free() {
    g_WorldStep.pendingLists.activation.Free();
    g_WorldStep.pendingLists.objectChange.Free();
    g_WorldStep.pendingLists.depthChange.Free();
}

// Has to run before an instance is deleted, because Clear writes to every listed instance. For an
// instance on no list it costs three bit tests.
void Run_RemovePendingInstance(CInstance* inst) {
    g_WorldStep.pendingLists.activation.Remove(inst);
    g_WorldStep.pendingLists.objectChange.Remove(inst);
    g_WorldStep.pendingLists.depthChange.Remove(inst);
}

void UpdateActiveLists() {
    CRoom* room = Room_Running();
    PendingInstanceLists& p = g_WorldStep.pendingLists;
    if (p.activation.count > 0) {
        if (room) room->ReactivateInstances();
        // Cleared only afterwards, so the list is still filled while ReactivateInstances runs.
        // Without a running room the requests are dropped.
        p.activation.Clear();
    }
    if (p.objectChange.count > 0) {
        // Applying may not add to the list; take the entries first.
        std::vector<CInstance*> changed(p.objectChange.items, p.objectChange.items + p.objectChange.count);
        p.objectChange.Clear();
        for (CInstance* inst : changed) inst->ApplyObjectChange();
    }
    // Looked at last, so depth changes queued while object changes were applied above still take
    // effect in this call.
    if (p.depthChange.count > 0) {
        std::vector<CInstance*>& moved = g_WorldStep.moved;
        moved.clear();
        for (int32_t i = 0; i < p.depthChange.count; ++i) {
            CInstance* inst = p.depthChange.items[i];
            // A deactivated instance is not moved, though its entry and bit are still cleared
            // below.
            if (inst->deactivated || !room) continue;
            room->activeInstances.Remove(inst);
            moved.push_back(inst);
        }
        p.depthChange.Clear();
        // All moved instances have left the active list before the first goes back in, so they are
        // inserted as one batch.
        room->activeInstances.InsertAllByDepth(moved.data(), moved.size());
    }
}

// ---------------------------------------------------------------- room copies

CRoom* RoomCopy_Get(int32_t index) {
    // Null stands both for an index outside the table and for a slot with no copy.
    return index >= 0 && size_t(index) < g_WorldStep.roomCopies.size() ? g_WorldStep.roomCopies[size_t(index)] : nullptr;
}

const std::vector<CRoom*>& RoomCopies() { return g_WorldStep.roomCopies; }
void RoomCopies_Replace(std::vector<CRoom*>&& rooms) { g_WorldStep.roomCopies = std::move(rooms); }
void RoomCopy_Set(int32_t index, CRoom* room) {
    if (index < 0) return;
    // New slots in between are null: a table of 2 set at index 5 grows to 6, with 2 to 4 empty.
    if (size_t(index) >= g_WorldStep.roomCopies.size()) g_WorldStep.roomCopies.resize(size_t(index) + 1, nullptr);
    g_WorldStep.roomCopies[size_t(index)] = room;
}

void RoomCopies_FreeAll() {
    for (CRoom*& r : g_WorldStep.roomCopies) {
        // The running room may be one of the copies; Room_Running() must not go on naming it once
        // it is deleted.
        if (r == Room_Running()) Room_SetRunning(nullptr);
        delete r;
        r = nullptr;
    }
    g_WorldStep.roomCopies.clear();
}

void CarriedInstances_FreeAll() {
    for (CInstance* c : g_WorldStep.carried) delete c;
    g_WorldStep.carried.clear();
}

const std::vector<CInstance*>& CarriedInstances() { return g_WorldStep.carried; }
// From here the list is responsible for the copy: CarriedInstances_FreeAll deletes it unless
// CarriedInstances_Forget drops it first.
void CarriedInstances_Add(CInstance* copy) { g_WorldStep.carried.push_back(copy); }
void CarriedInstances_Forget() { g_WorldStep.carried.clear(); }

void Step_ResetState() {
    RoomCopies_FreeAll();
    CarriedInstances_FreeAll();
    PendingLists_Free();
    // Comes last, because the vectors hold raw pointers and dropping them would delete no room or
    // instance. Plain assignment of a new WorldStepState is not possible, as PendingList deletes
    // its copy operations.
    State_MakeFresh(&g_WorldStep);
}
