// The world core's commands: event performing with inheritance and the nesting limit, instance creation,
// change, destruction, counting and finding, and the room and game commands.
#include "world/timeline.h"
#include "world/commands.h"
#include "world/event_pass.h"
#include "world/motion_planning.h"
#include "world/movement.h"
#include "world/place_queries.h"

#include <cfloat>
#include <cstdio>
#include <string>

#include "core/console.h"
#include "core/error_report.h"
#include "core/run_state.h"
#include "core/run_state.h"
#include "runner/shell_state.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/step.h"
#include "world/game_save.h"
#include "world/world_hooks.h"
#include "assets/sprite_table.h"
#include "world/run_values.h"


namespace {

std::string AppendNumber(const char* message, int32_t n) { return std::string(message) + std::to_string(n); }
}  // namespace

// ---- event performing ----
namespace {
// The error context of an event of this owner, type and subtype, kept from the last event that named the
// same: events run in long walks of one object's instances, and a context built anew at each one is read
// back whole right after its field stores, which waits for them to leave the store buffer.
const ErrorEventContext& EventContext(int32_t owner, int32_t type, int32_t subtype) {
    static ErrorEventContext kept;
    if (kept.objectIndex != owner || kept.eventType != type || kept.eventSubtype != subtype)
        kept = ErrorEventContext{owner, type, subtype};
    return kept;
}

// An event performed past the nesting limit: the walks' passes report it too.
[[gnu::cold]] void ReportNestingLimit() {
    Error_Report("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting", true);
}

// Runs a found event's code with the error context naming its owner; false past the nesting limit.
// Inlined into its two callers: it runs once for every event performed.
inline __attribute__((always_inline)) bool RunEvent(CInstance* self, CInstance* other, CEvent* e, const CObjectType* owner, int32_t type, int32_t subtype) {
    if (!Event_EnterPerform()) {
        ReportNestingLimit();
        return false;
    }
    const ErrorEventContext saved = Error_EnterContext(EventContext(owner->index, type, subtype));
    const bool result = e->Execute(self, other);
    Error_LeaveContext(saved);
    Event_LeavePerform();
    return result;
}

// Whether an event of this type may run now: the clean-up event not after an error; while a room change
// waits, only types 0, 1, 2, 7 and 14, and only for a persistent instance or in a persistent room.
bool EventMayRun(const CInstance* self, int32_t type) {
    if (type == 12) return !Error_Flag();
    if (Run_RoomChangeRequest() == ROOM_CHANGE_NONE) return true;
    const CRoom* room = Room_Running();
    if (!(self && self->persistent) && !(room && room->persistent)) return false;
    return type == 0 || type == 1 || type == 2 || type == 7 || type == 14;
}
}  // namespace

bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    const CObjectType* owner = nullptr;
    CEvent* e = Object_GetEventWithOwner(Object_Get(objectIndex), type, subtype, &owner);
    if (!e) return false;
    return RunEvent(self, other, e, owner, type, subtype);
}

bool Event_PerformForObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    if (!EventMayRun(self, type)) return false;
    return PerformEvent(self, other, objectIndex, type, subtype);
}

bool Event_Perform(CInstance* inst, CInstance* other, int32_t type, int32_t subtype) {
    if (!inst) return false;
    return Event_PerformForObject(inst, other, inst->object_index, type, subtype);
}

FoundEvent Event_Find(const CInstance* inst, int32_t type, int32_t subtype) {
    FoundEvent found;
    if (inst) found.event = Object_GetEventWithOwner(Object_Get(inst->object_index), type, subtype, &found.owner);
    return found;
}

bool Event_PerformFound(CInstance* inst, CInstance* other, const FoundEvent& found, int32_t type, int32_t subtype) {
    if (!inst || !found.event || !EventMayRun(inst, type)) return false;
    return RunEvent(inst, other, found.event, found.owner, type, subtype);
}

void EventPass::Open(const FoundEvent& found) {
    Close();
    open_ = true;
    found_ = found;
    code_ = found.event->code;
    savedContext_ = Error_EnterContext(EventContext(found.owner->index, type_, subtype_));
    savedRelative_ = Event_RelativeOn();
    // Bytecode only (Code_Run's second way): a compiled body or code without a body takes the whole way.
    CCode* const c = code_;
    if (Code_ExecutionEnabled() && c && c->kind > 0 && !c->compiledEntry && c->code && c->codeLength != 0)
        runs_.emplace(c);
}

void EventPass::Close() {
    if (!open_) return;
    runs_.reset();
    Event_SetRelative(savedRelative_);
    Error_LeaveContext(savedContext_);
    open_ = false;
    found_ = FoundEvent{};
    code_ = nullptr;
}

// Out of line, so that the bytecode runs' way keeps few registers to save: RunEvent's whole way (compiled
// bodies, code without a body) and the nesting limit's report.
bool EventPass::PerformApart(CInstance* inst, const FoundEvent& found) {
    return RunEvent(inst, inst, found.event, found.owner, type_, subtype_);
}

bool EventPass::ReportNesting() {
    // (reported in the context around the pass, as RunEvent reports it)
    const ErrorEventContext ours = Error_EnterContext(savedContext_);
    ReportNestingLimit();
    Error_EnterContext(ours);
    return false;
}

bool EventPass::Perform(CInstance* inst, const FoundEvent& found) {
    if (!inst || !found.event || !EventMayRun(inst, type_)) return false;
    // (a closed pass holds no event: its first performance opens it)
    if (found.event != found_.event || found.owner != found_.owner || found.event->code != code_) Open(found);
    if (!runs_) return PerformApart(inst, found);
    if (__builtin_expect(!Event_EnterPerform(), 0)) return ReportNesting();
    // Each performance starts absolute: a relative action of the one before left the flag set.
    Event_SetRelative(false);
    Error_SetFlag(false);
    RValue result;
    runs_->Run(inst, inst, &result);
    // (a real, what events mostly leave, holds nothing to let go)
    if (result.Kind() != VALUE_REAL) RValue_ReleaseToUndefined(&result);
    Event_LeavePerform();
    return true;
}

bool Event_PerformAnimationEnd(CInstance* inst) {
    if (ObjectLists_Count(7, 7) == 0) return false;
    return Event_Perform(inst, inst, 7, 7);
}

void Event_PerformAll(int32_t type, int32_t subtype) {
    CRoom* room = Room_Running();
    if (Run_RoomChangeRequest() != ROOM_CHANGE_NONE || !room) return;
    for (CInstance* inst = room->activeInstances.first; inst;) {
        CInstance* next = inst->listNext;
        if (inst->Live()) Event_PerformForObject(inst, inst, inst->object_index, type, subtype);
        inst = next;
    }
}

// ---- instances ----
static CInstance* Finish(CInstance* inst) {
    if (!inst) return nullptr;
    Event_Perform(inst, inst, 14, 0);
    Event_Perform(inst, inst, 0, 0);
    inst->created = 1;
    return inst;
}

static bool ObjectChecked(int32_t obj) {
    if (Object_Exists(obj)) return true;
    Error_Report(AppendNumber("Creating instance for non-existing object: ", obj).c_str(), false);
    return false;
}

CInstance* Command_InstanceCreate(int32_t obj, float x, float y) {
    if (!ObjectChecked(obj)) return nullptr;
    CRoom* room = Room_Running();
    return room ? Finish(room->AddInstance(x, y, obj)) : nullptr;
}

CInstance* Command_InstanceCreateMoving(int32_t obj, float x, float y, float speed, float direction) {
    if (!ObjectChecked(obj)) return nullptr;
    CRoom* room = Room_Running();
    CInstance* inst = room ? room->AddInstance(x, y, obj) : nullptr;
    if (!inst) return nullptr;
    inst->SetSpeed(speed);
    inst->SetDirection(direction);
    return Finish(inst);
}

CInstance* Command_InstanceCreateDepth(int32_t obj, float x, float y, int32_t depth) {
    if (!ObjectChecked(obj)) return nullptr;
    CRoom* room = Room_Running();
    return room ? Finish(room->AddInstanceAtDepth(x, y, float(depth), obj)) : nullptr;
}

CInstance* Command_InstanceCreateLayer(int32_t obj, float x, float y, int32_t layerId) {
    if (!ObjectChecked(obj)) return nullptr;
    CRoom* room = Room_Running();
    CRoomLayer* layer = room ? Layer_GetById(room, layerId) : nullptr;
    if (!layer) {
        DebugConsole()->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return Finish(Layer_AddInstanceOnLayer(room, x, y, layer, obj));
}

CInstance* Command_InstanceCreateLayerNamed(int32_t obj, float x, float y, const char* name) {
    if (!ObjectChecked(obj)) return nullptr;
    CRoom* room = Room_Running();
    CRoomLayer* layer = room ? Layer_GetByName(room, name) : nullptr;
    if (!layer) {
        Error_Fatal("instance_create_layer :: specified layer \"%s\" does not exist", name ? name : "");
        return nullptr;
    }
    return Finish(Layer_AddInstanceOnLayer(room, x, y, layer, obj));
}

void Command_InstanceChange(CInstance* inst, int32_t obj, bool perf) {
    if (!Object_Exists(obj)) {
        Error_Report(AppendNumber("Asking to change into non-existing object: ", obj).c_str(), false);
        return;
    }
    if (!inst || obj == inst->object_index) return;
    if (perf && !inst->destroyed) {
        Event_Perform(inst, inst, 1, 0);
        Event_Perform(inst, inst, 12, 0);
    }
    inst->ChangeObject(obj);
    if (perf) {
        Event_Perform(inst, inst, 14, 0);
        Event_Perform(inst, inst, 0, 0);
    }
}

void Command_InstanceDestroy(CInstance* inst) {
    if (!inst || inst->destroyed) return;
    inst->destroyed = 1;
    Event_Perform(inst, inst, 1, 0);
    Event_Perform(inst, inst, 12, 0);
    inst->marked = 1;
    Event_CountDestroyed();
}

void Command_PositionDestroy(float x, float y) {
    CRoom* room = Room_Running();
    if (!room) return;
    for (CInstance* inst = room->activeInstances.first; inst;) {
        CInstance* next = inst->listNext;
        if (!inst->destroyed && Collision_Point(inst, x, y, true)) Command_InstanceDestroy(inst);
        inst = next;
    }
}

void Command_PositionChange(float x, float y, int32_t obj, bool perf) {
    if (!Object_Exists(obj)) {
        Error_Report(AppendNumber("Asking to change into non-existing object: ", obj).c_str(), false);
        return;
    }
    CRoom* room = Room_Running();
    if (!room) return;
    for (CInstance* inst = room->activeInstances.first; inst;) {
        CInstance* next = inst->listNext;
        if (Collision_Point(inst, x, y, true)) Command_InstanceChange(inst, obj, perf);
        inst = next;
    }
}

template <typename Better>
static CInstance* Extreme(float x, float y, int32_t target, float start, Better better) {
    float best = start;
    CInstance* found = nullptr;
    auto consider = [&](CInstance* inst) {
        if (!inst->Live()) return;
        const float dx = inst->x - x, dy = inst->y - y;
        const float d = dx * dx + dy * dy;
        if (better(d, best)) {
            best = d;
            found = inst;
        }
    };
    if (target == -3) {
        CRoom* room = Room_Running();
        if (!room) return nullptr;
        for (CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext) consider(inst);
    } else if (target >= 0 && target < 100000) {
        CObjectType* t = Object_Get(target);
        if (!t) return nullptr;
        for (auto* n = t->allInstances.first; n; n = n->next) consider(n->item);
    }
    return found;
}

CInstance* Command_InstanceNearest(float x, float y, int32_t target) {
    return Extreme(x, y, target, FLT_MAX, [](float d, float best) { return d < best; });
}
CInstance* Command_InstanceFurthest(float x, float y, int32_t target) {
    return Extreme(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}

int32_t Command_InstanceNumber(int32_t target) {
    if (target == -3) {
        CRoom* room = Room_Running();
        int32_t n = 0;
        if (room)
            for (CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext) n += inst->Live();
        return n;
    }
    if (target >= 100000) {
        CInstance* inst = InstanceMap_Find(target);
        return inst && inst->Live() ? 1 : 0;
    }
    CObjectType* t = Object_Get(target);
    if (!t) return 0;
    int32_t n = 0;
    for (auto* node = t->allInstances.first; node; node = node->next) n += node->item->Live();
    const PendingList& changes = Step_PendingLists().objectChange;
    for (int32_t i = 0; i < changes.count; ++i)
        if (changes.items[i]->object_index == target && changes.items[i]->Live()) ++n;
    return n;
}

void Command_SetSprite(CInstance* inst, int32_t sprite) {
    if (Sprite_Exists(sprite)) {
        if (inst) inst->SetSpriteIndex(sprite);
    } else {
        Error_Report(AppendNumber("Setting instance to non-existing sprite: ", sprite).c_str(), false);
    }
}

// ---- rooms ----
// ---- score, lives and health ----
void Command_SetLives(int32_t lives) {
    const double old = Run_Lives();
    Run_SetLives(lives);
    if (old > 0 && lives <= 0) Event_PerformAll(7, 6);
}

void Command_SetHealth(double health) {
    const double old = Run_Health();
    Run_SetHealth(health);
    if (old > 0 && health <= 0) Event_PerformAll(7, 9);
}

void Command_RoomGoto(int32_t room) {
    Run_RequestRoomChange(room);
    Run_SetTransitionKind(0);
    if (!Room_Exists(room)) {
        Error_Report(AppendNumber("Unexisting room number: ", room).c_str(), true);
        Run_RequestRoomChange(ROOM_CHANGE_QUIT);
    }
}

namespace {
// Goes one room along the order; at the end of the order (the room `end`) it reports and quits.
template <typename End, typename Neighbour>
void GotoNeighbour(End end, Neighbour neighbour, const char* pastEnd) {
    const int32_t current = Step_State().currentRoom;
    if (current == end()) {
        Error_Report(pastEnd, true);
        Run_RequestRoomChange(ROOM_CHANGE_QUIT);
        return;
    }
    Command_RoomGoto(neighbour(current));
}
}  // namespace

void Command_RoomGotoNext() { GotoNeighbour(Room_Last, Room_Next, "Moving to next room after the last room."); }

void Command_RoomGotoPrevious() {
    GotoNeighbour(Room_First, Room_Previous, "Moving to previous room before the first room.");
}

void Command_RoomRestart() { Command_RoomGoto(Step_State().currentRoom); }
