// What the game step and the room changes keep in the world: the instance changes scripts asked for
// during a phase (PendingInstanceLists, applied after each phase), the runtime copies of the rooms and
// the persistent instances carried from one room to the next. The engine drives them.
#pragma once
#include <cstdint>
#include <vector>

class CInstance;
class CRoom;

// The three lists of one step; an instance is listed at most once per list. Each list has its bit in
// every instance's pendingLists flags, set while the instance is on it, so that adding once and leaving
// a list the instance is not on take no search.
enum PendingListBit : uint8_t {
    PENDING_ACTIVATION = 1,
    PENDING_OBJECT_CHANGE = 2,
    PENDING_DEPTH_CHANGE = 4,
};
struct PendingList {
    CInstance** items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    uint8_t bit;  // this list's flag in CInstance::pendingLists

    explicit PendingList(PendingListBit listBit) : bit(listBit) {}
    PendingList(const PendingList&) = delete;
    PendingList& operator=(const PendingList&) = delete;

    bool Contains(const CInstance* inst) const;
    void Add(CInstance* inst);  // once
    bool Remove(CInstance* inst);
    void Clear();
    void Free();
};
struct PendingInstanceLists {
    PendingList activation{PENDING_ACTIVATION};       // activation and deactivation built-ins, instance_copy
    PendingList objectChange{PENDING_OBJECT_CHANGE};  // instance_change
    PendingList depthChange{PENDING_DEPTH_CHANGE};    // instance_change in the older mode, depth setter, instance_copy
};

void UpdateActiveLists();
void Run_RemovePendingInstance(CInstance* inst);
void PendingLists_Free();

// Per-run step values: steps run, the step delta (delta_time) and the previous step time, microseconds.
struct StepState {
    int64_t delta = 0;
    int64_t previousStepTime = 0;
    int32_t currentRoom = -1;  // index of the running room
    uint8_t windowWasActive = 1;  // the window's focus at the last step: its loss registers a pause
};

// The pending lists and the step values as they stand, and what changes them.
const PendingInstanceLists& Step_PendingLists();
const StepState& Step_State();
void Step_PendActivation(CInstance* inst);    // once per step
void Step_PendObjectChange(CInstance* inst);  // once per step
void Step_PendDepthChange(CInstance* inst);   // once per step
void Step_ClearPendingActivation();
void Step_SetCurrentRoom(int32_t index);
// A step begins at `now`: delta_time becomes the time since the last one.
void Step_Begin(int64_t now);
void Step_SetPreviousStepTime(int64_t now);
// The window's focus at this step; returns the focus of the last one.
bool Step_NoteWindowActive(bool active);
// Frees the pending lists, the room copies and the carried instances, and puts the step values back.
void Step_ResetState();

// Runtime copies of the rooms by index (the kept copies of persistent rooms), and the carried
// persistent instances between a room's end and the next start.
CRoom* RoomCopy_Get(int32_t index);
// The whole table, read; a saved game's rooms replace it (the old rooms already deleted by the caller).
const std::vector<CRoom*>& RoomCopies();
void RoomCopies_Replace(std::vector<CRoom*>&& rooms);
// Copy `index` set (the table grows to hold it).
void RoomCopy_Set(int32_t index, CRoom* room);
void RoomCopies_FreeAll();
void CarriedInstances_FreeAll();
// The persistent instances carried between a room's end and the next start.
const std::vector<CInstance*>& CarriedInstances();
void CarriedInstances_Add(CInstance* copy);
// The list emptied without deleting: the next room took the copies over.
void CarriedInstances_Forget();
