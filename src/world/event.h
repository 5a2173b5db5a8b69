// Events and the per-event object lists. A CEvent holds the code entry that runs when an object's event
// fires. ObjectLists says, for every event type and subtype, which object types have that event (with
// inheritance), so that a dispatcher touches only those objects; the collision pair table lists the pairs
// of object types with a Collision event between them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/code.h"
#include "core/value.h"
#include "runner/asset_file.h"

class CCode;
class CInstance;
class CObjectType;

// The OBJT body as the loader sees it: offsets are file offsets and every record read must lie inside
// [begin, end) of the chunk.
struct ObjectChunkView {
    const uint8_t* file;
    uint32_t begin, end;
    ChunkClaims* claims = nullptr;  // what the chunk's records may still take (none: no limit)
    bool Claim(uint64_t count, uint64_t size) const { return !claims || claims->Claim(count, size); }
    bool Holds(uint64_t offset, uint64_t length) const {
        return offset >= begin && offset <= end && length <= end - offset;
    }
    bool U32(uint64_t offset, uint32_t* out) const;
    bool I32(uint64_t offset, int32_t* out) const;
    bool F32(uint64_t offset, float* out) const;
};

// The records of a room or time-line chunk, read into a fresh table that the caller then takes in whole:
// read(view, file, i, at) reads record i at offset at (empty slots are passed over). The first record that
// does not fit is reported as "<reader>: the record of <noun> <i> does not fit the file" and leaves the
// table empty; false then, and for a record list that does not fit the chunk.
void ObjectChunk_ReportRecord(const char* reader, const char* noun, uint32_t index);
template <typename Table, typename Read>
bool ObjectChunk_ReadRecords(const ChunkContext& chunk, const char* reader, const char* noun, Table* table,
                             Read read) {
    ChunkClaims claims(chunk.length);
    const ObjectChunkView view{chunk.file, chunk.bodyOffset, chunk.bodyOffset + chunk.length, &claims};
    const AssetView file(chunk.file, chunk.fileSize);
    ChunkRecordList list;
    if (!ChunkRecordList_Read(chunk, reader, &claims, &list)) return false;
    table->Reset(list.count);
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t at = list.At(i);
        if (at == 0 || read(view, file, i, at)) continue;
        ObjectChunk_ReportRecord(reader, noun, i);
        table->Clear();
        return false;
    }
    return true;
}

class CEvent {
public:
    CCode* code = nullptr;     // belongs to the global list of code entries
    const char* name = nullptr;  // "" once loaded

    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Reads the event body at bodyOffset (u32 action count, then action offsets; the first action's
    // u32 at +32 is the code index). A body with no action, or a first offset of 0, leaves no code (the
    // event then counts as absent). False when the body or the action lies outside the chunk.
    bool Load(const ObjectChunkView& chunk, uint32_t bodyOffset);
    // Binds the event to a code index directly (tests and run-time made events).
    void SetCode(int32_t codeIndex);
    bool Compile() { return true; }
    // Runs the code with argument_relative held at 0 (in line: every event's run passes here).
    inline bool Execute(CInstance* self, CInstance* other);
    void Clear() {}
    bool Present() const { return code != nullptr; }
};


// ---- ObjectLists ----
constexpr int OBJECT_LIST_SUBTYPES = 256;

struct ObjectList {
    int32_t capacity = 0;
    int32_t* items = nullptr;
};

struct CollisionPair {
    int32_t a, b;
    CObjectType* typeA;
    CObjectType* typeB;
    uint8_t active;  // always 1
};

struct ObjectListsState {
    int32_t counts[15][OBJECT_LIST_SUBTYPES] = {};
    ObjectList lists[15][OBJECT_LIST_SUBTYPES] = {};
    CollisionPair* pairs = nullptr;
    int32_t pairCount = 0;
    int32_t pairCapacity = 0;
    uint32_t generation = 0;  // counts the rebuilds: an event found earlier may be stale once it moves
};
// The mouse's room position, refreshed at the start of every mouse pass.
struct MouseRoomPosition {
    int32_t x = 0, y = 0, previousX = 0, previousY = 0;
};
// The events' state (the object lists, argument_relative, the instances marked for destruction since the
// last removal pass, the PerformEvent calls in progress, the mouse's room position, async_load's map and
// the event-pass counter) as it is read, and the operations that change it.
const ObjectListsState& ObjectLists_State();
// The drag-and-drop actions' relative mode: set by action_set_relative, held at 0 while an event runs.
bool Event_RelativeOn();
void Event_SetRelative(bool on);
// One more PerformEvent call in progress: false, with nothing counted, past the nesting limit of 32.
bool Event_EnterPerform();
void Event_LeavePerform();
int32_t Event_PerformDepth();
// Instances marked for destruction since the last removal pass.
void Event_CountDestroyed();
int32_t Event_DestroyedCount();
void Event_ClearDestroyedCount();
// The mouse's room position: the position moved to, the one before kept as the previous one.
const MouseRoomPosition& Event_MouseRoomPosition();
void Event_MoveMouse(int32_t roomX, int32_t roomY);
// async_load's map (-1 outside an asynchronous event); setting it returns the one it replaced.
int32_t Event_AsyncLoad();
int32_t Event_SetAsyncLoad(int32_t map);
// Back to the start values (the object lists freed first by ObjectLists_Free).
void Event_ResetState();

// Rebuilds every list and the collision set-up from the object table. buildPairTable: whether the
// pair table is made (feature bit 57, an object using physics, or the collision tree off); without it
// only the collision flags are set.
void ObjectLists_Rebuild();
void ObjectLists_RebuildWith(bool buildPairTable);
void ObjectLists_Free();
// The count and items of (type, subtype); 0 outside the kept ranges.
inline int32_t ObjectLists_Count(int type, int subtype) {
    return type >= 0 && type < 15 && subtype >= 0 && subtype < OBJECT_LIST_SUBTYPES
               ? ObjectLists_State().counts[type][subtype] : 0;
}
inline const int32_t* ObjectLists_Items(int type, int subtype) {
    return ObjectLists_State().lists[type][subtype].items;
}

inline bool CEvent::Execute(CInstance* self, CInstance* other) {
    const bool saved = Event_RelativeOn();
    Event_SetRelative(false);
    RValue result;
    const bool ok = Code_ExecuteChecked(self, other, code, &result, 1);
    RValue_ReleaseToUndefined(&result);
    Event_SetRelative(saved);
    return ok;
}
