// The run commands behind the world's built-ins and event phases: event performing with inheritance,
// instance creation, change and destruction, counting and finding, the room and game commands, the
// collision, placement and movement queries, and the services of instance geometry and the collision
// tree that the step and the built-ins call. The names are the ones scripts' docs use.
#pragma once
#include <cstdint>

#include "world/event.h"

class CInstance;
class CObjectType;
class CRoom;
struct RValue;
struct InstanceHits;

// ---- event performing ----
bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
bool Event_PerformForObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
bool Event_Perform(CInstance* inst, CInstance* other, int32_t type, int32_t subtype);
void Event_PerformAll(int32_t type, int32_t subtype);
// An instance's event looked up once (a parent's when inherited, with the object that owns it) and then
// run: the walks that test for an event before they run it find it only once.
struct FoundEvent {
    CEvent* event = nullptr;
    const CObjectType* owner = nullptr;
};
FoundEvent Event_Find(const CInstance* inst, int32_t type, int32_t subtype);
// Event_Perform with the event already found for the instance's object.
bool Event_PerformFound(CInstance* inst, CInstance* other, const FoundEvent& found, int32_t type, int32_t subtype);
// The animation-end event (Other 7) of the instance's object. The step asks for it for every instance every
// frame: when no object has one, the object lists say so without a look-up.
bool Event_PerformAnimationEnd(CInstance* inst);
void TimeLine_PerformMoment(CInstance* inst, CInstance* other, int32_t timeline, int32_t moment);

// ---- instances ----
CInstance* Command_InstanceCreate(int32_t obj, float x, float y);
// Created with its speed and then its direction set before its Pre-Create and Create events run.
CInstance* Command_InstanceCreateMoving(int32_t obj, float x, float y, float speed, float direction);
CInstance* Command_InstanceCreateDepth(int32_t obj, float x, float y, int32_t depth);
CInstance* Command_InstanceCreateLayer(int32_t obj, float x, float y, int32_t layerId);
CInstance* Command_InstanceCreateLayerNamed(int32_t obj, float x, float y, const char* name);
void Command_InstanceChange(CInstance* inst, int32_t obj, bool perf);
void Command_InstanceDestroy(CInstance* inst);
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t obj, bool perf);
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);
int32_t Command_InstanceNumber(int32_t target);
void Command_SetSprite(CInstance* inst, int32_t sprite);

// ---- score, lives and health ----
// lives and health stored; when the old value was above 0 and the new one is not, No More Lives (7, 6) or
// No More Health (7, 9) runs on every active instance.
void Command_SetLives(int32_t lives);
void Command_SetHealth(double health);

// ---- rooms and the game ----
void Command_RoomGoto(int32_t room);
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();
void Command_RoomRestart();
// Queue a saved game's load (done by the step: families/saved_game.h); saving is families/saved_game.h's.
void Command_GameLoad(const char* name);
bool Command_GameLoadBuffer(int32_t buffer);

// ---- collision and placement queries (hits: the list every hit is appended to, or null for the first
// hit only) ----
CInstance* Command_CollisionPoint(CInstance* inst, float x, float y, int32_t target, bool prec, bool notme,
                                  InstanceHits* hits);
CInstance* Command_CollisionRectangle(CInstance* inst, float x1, float y1, float x2, float y2, int32_t target,
                                      bool prec, bool notme, InstanceHits* hits);
CInstance* Command_CollisionEllipse(CInstance* inst, float x1, float y1, float x2, float y2, int32_t target,
                                    bool prec, bool notme, InstanceHits* hits);
CInstance* Command_CollisionLine(CInstance* inst, float x1, float y1, float x2, float y2, int32_t target, bool prec,
                                 bool notme, InstanceHits* hits);
CInstance* Command_InstancePosition(float x, float y, int32_t target, InstanceHits* hits);
inline bool Command_PositionOccupied(float x, float y, int32_t target) {
    return Command_InstancePosition(x, y, target, nullptr) != nullptr;
}
CInstance* Command_InstancePlace(CInstance* inst, float x, float y, int32_t target, InstanceHits* hits);
inline bool Command_PlaceMeeting(CInstance* inst, int32_t target, float x, float y) {
    return Command_InstancePlace(inst, x, y, target, nullptr) != nullptr;
}
bool Command_PlaceEmpty(CInstance* inst, float x, float y);
bool Command_PlaceFree(CInstance* inst, float x, float y);

// ---- movement ----
void Command_MoveContact(CInstance* inst, float dir, float maxdist, bool all);
void Command_MoveOutside(CInstance* inst, float dir, float maxdist, bool all);
void Command_MoveBounce(CInstance* inst, bool advanced, bool all);
void Command_MoveSnap(CInstance* inst, float h, float v);
// Moves an instance that left the room more than margin past an edge to the opposite side, horizontally
// and vertically as asked.
void Command_WrapAroundRoom(CInstance* inst, bool horizontal, bool vertical, float margin);
// Up to `attempts` random spots inside the room (the instance's box kept inside when it has a sprite or
// mask), snapped down to hsnap and vsnap when above 0; moves to the first one free of solid instances.
void Command_MoveRandom(CInstance* inst, int32_t hsnap, int32_t vsnap, int attempts);
void Command_MoveTowardsPoint(CInstance* inst, float x, float y, float speed);

// ---- instance geometry and the collision tree (the owners' functions, under the names the commands use) ----
void Geometry_ComputeBoundingBox(CInstance* inst, bool updateTree);
bool Geometry_CollisionPoint(CInstance* inst, float x, float y, bool precise);
bool Collision_TreeIsOn();
void CollisionTree_MarkDirty(CInstance* inst);
void CollisionTree_RemoveInstance(CInstance* inst);
inline void Compute_BoundingBox(CInstance* inst) { Geometry_ComputeBoundingBox(inst, true); }
inline bool Collision_Point(CInstance* inst, float x, float y, bool precise) {
    return Geometry_CollisionPoint(inst, x, y, precise);
}
inline bool Collision_TreeOn() { return Collision_TreeIsOn(); }
inline void RTree_MarkDirty(CInstance* inst) { CollisionTree_MarkDirty(inst); }
inline void RTree_RemoveInstance(CInstance* inst) { CollisionTree_RemoveInstance(inst); }
