// The run commands behind the world's built-ins and event phases: event performing with inheritance,
// instance creation, change and destruction, counting and finding, the room and game commands, the
// collision, placement and movement queries, motion planning, and the services of instance geometry,
// the collision tree, time lines and layers that the step and the built-ins call.
//
// Every command goes through one table, g_WorldCommands, so that each issue fills its own entries and a
// test can put a fake in place of any of them (save the table, replace entries, restore it). The world
// core fills event performing, the instance, room and game commands; the other entries stay null until
// their owners land: a null entry does nothing and answers no, none (null) or 0.
//
// Call the commands through the inline functions below, which carry the names scripts' docs use.
#pragma once
#include <cstdint>

class CInstance;
class CRoom;
struct RValue;
struct InstanceHits;

struct WorldCommands {
    // ---- event performing ----
    bool (*performEvent)(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
    bool (*eventPerformForObject)(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                                  int32_t subtype);
    bool (*eventPerform)(CInstance* inst, CInstance* other, int32_t type, int32_t subtype);
    void (*eventPerformAll)(int32_t type, int32_t subtype);
    void (*timelinePerformMoment)(CInstance* inst, CInstance* other, int32_t timeline, int32_t moment);

    // ---- instances ----
    CInstance* (*instanceCreate)(int32_t objectIndex, float x, float y);
    CInstance* (*instanceCreateDepth)(int32_t objectIndex, float x, float y, int32_t depth);
    CInstance* (*instanceCreateLayer)(int32_t objectIndex, float x, float y, int32_t layerId);
    CInstance* (*instanceCreateLayerNamed)(int32_t objectIndex, float x, float y, const char* layerName);
    void (*instanceChange)(CInstance* inst, int32_t objectIndex, bool perf);
    void (*instanceDestroy)(CInstance* inst);
    void (*positionDestroy)(float x, float y);
    void (*positionChange)(float x, float y, int32_t objectIndex, bool perf);
    CInstance* (*instanceNearest)(float x, float y, int32_t target);
    CInstance* (*instanceFurthest)(float x, float y, int32_t target);
    int32_t (*instanceNumber)(int32_t target);
    void (*setSprite)(CInstance* inst, int32_t sprite);

    // ---- rooms and the game ----
    void (*roomGoto)(int32_t room);
    void (*roomGotoNext)();
    void (*roomGotoPrevious)();
    void (*roomRestart)();
    void (*gameSave)(const char* fileName);
    void (*gameLoad)(const char* fileName);
    bool (*gameSaveBuffer)(int32_t buffer);
    bool (*gameLoadBuffer)(int32_t buffer);
    bool (*gameDoQueuedLoad)();

    // ---- collision and placement queries (hits: the list every hit is appended to, or null
    // for the first hit only) ----
    CInstance* (*collisionPoint)(CInstance* inst, float x, float y, int32_t target, bool prec, bool notme,
                                 InstanceHits* hits);
    CInstance* (*collisionRectangle)(CInstance* inst, float x1, float y1, float x2, float y2, int32_t target,
                                     bool prec, bool notme, InstanceHits* hits);
    CInstance* (*collisionEllipse)(CInstance* inst, float x1, float y1, float x2, float y2, int32_t target,
                                   bool prec, bool notme, InstanceHits* hits);
    CInstance* (*collisionLine)(CInstance* inst, float x1, float y1, float x2, float y2, int32_t target,
                                bool prec, bool notme, InstanceHits* hits);
    CInstance* (*instancePosition)(float x, float y, int32_t target, InstanceHits* hits);
    CInstance* (*instancePlace)(CInstance* inst, float x, float y, int32_t target, InstanceHits* hits);
    bool (*placeEmpty)(CInstance* inst, float x, float y);
    bool (*placeFree)(CInstance* inst, float x, float y);

    // ---- movement and motion planning ----
    void (*moveContact)(CInstance* inst, float direction, float maxdist, bool all);
    void (*moveOutside)(CInstance* inst, float direction, float maxdist, bool all);
    void (*moveBounce)(CInstance* inst, bool advanced, bool all);
    void (*moveSnap)(CInstance* inst, float hsnap, float vsnap);
    void (*moveTowardsPoint)(CInstance* inst, float x, float y, float speed);
    bool (*motionLinearStep)(CInstance* inst, float x, float y, float stepsize, int32_t target, bool checkall);
    bool (*motionPotentialStep)(CInstance* inst, float x, float y, float stepsize, int32_t target, bool checkall);
    bool (*motionLinearPath)(CInstance* inst, int32_t path, float x, float y, float stepsize, int32_t target,
                             bool checkall);
    bool (*motionPotentialPath)(CInstance* inst, int32_t path, float x, float y, float stepsize, float factor,
                                int32_t target, bool checkall);
    void (*motionPotentialSettings)(float maxrot, float rotstep, float ahead, bool onspot);

    // ---- instance geometry, the collision tree and the collision pass ----
    void (*computeBoundingBox)(CInstance* inst);
    bool (*instanceContainsPoint)(CInstance* inst, float x, float y, bool precise);  // Collision_Point
    bool (*advancePath)(CInstance* inst);  // true when the path reached its end
    void (*createPhysicsBody)(CInstance* inst, CRoom* room);  // in that room's physics world
    void (*destroyPhysicsBody)(CInstance* inst);
    bool (*collisionTreeOn)();
    void (*treeMarkDirty)(CInstance* inst);
    void (*treeRemoveInstance)(CInstance* inst);
    void (*treeReset)();
    void (*treeRebuild)();
    void (*handleCollision)();  // the step's collision pass

    // ---- time lines (count -1: no time line of that index) ----
    int32_t (*timelineMomentCount)(int32_t timeline);
    float (*timelineMomentTime)(int32_t timeline, int32_t moment);
    int32_t (*timelineFindMoment)(int32_t timeline, float t);      // first at or after t
    int32_t (*timelineFindLastMoment)(int32_t timeline, float t);  // last at or before t, -1 none

    // ---- layers of the running room ----
    void* (*layerGetById)(CRoom* room, int32_t layerId);
    void* (*layerGetByName)(CRoom* room, const char* name);
    CInstance* (*roomAddInstanceOnLayer)(CRoom* room, float x, float y, void* layer, int32_t objectIndex);
    void (*layerAddInstance)(CRoom* room, CInstance* inst);
    void (*layerRemoveInstance)(CRoom* room, CInstance* inst);
    void (*layerUpdateInstanceActivation)(CRoom* room, CInstance* inst);
    void (*layersRoomStart)(CRoom* room);
    void (*layersReleaseElements)(CRoom* room);
    void (*roomUpdateLayers)(CRoom* room);
};
extern WorldCommands g_WorldCommands;
// The table as the world core fills it (tests restore it from here).
WorldCommands WorldCommands_Defaults();

// Instances marked for destruction since the last removal pass.
extern int32_t g_DestroyCount;
// PerformEvent calls in progress (at most 32).
extern int32_t g_EventDepth;

// ---- the calls ----
#define QD_CMD(entry, fallback, ...) (g_WorldCommands.entry ? g_WorldCommands.entry(__VA_ARGS__) : fallback)
#define QD_CMD_VOID(entry, ...) \
    do {                                                   \
        if (g_WorldCommands.entry) g_WorldCommands.entry(__VA_ARGS__); \
    } while (0)

inline bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    return QD_CMD(performEvent, false, self, other, objectIndex, type, subtype);
}
inline bool Event_PerformForObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                                   int32_t subtype) {
    return QD_CMD(eventPerformForObject, false, self, other, objectIndex, type, subtype);
}
inline bool Event_Perform(CInstance* inst, CInstance* other, int32_t type, int32_t subtype) {
    return QD_CMD(eventPerform, false, inst, other, type, subtype);
}
inline void Event_PerformAll(int32_t type, int32_t subtype) { QD_CMD_VOID(eventPerformAll, type, subtype); }
inline void TimeLine_PerformMoment(CInstance* inst, CInstance* other, int32_t timeline, int32_t moment) {
    QD_CMD_VOID(timelinePerformMoment, inst, other, timeline, moment);
}

inline CInstance* Command_InstanceCreate(int32_t obj, float x, float y) {
    return QD_CMD(instanceCreate, nullptr, obj, x, y);
}
inline CInstance* Command_InstanceCreateDepth(int32_t obj, float x, float y, int32_t depth) {
    return QD_CMD(instanceCreateDepth, nullptr, obj, x, y, depth);
}
inline CInstance* Command_InstanceCreateLayer(int32_t obj, float x, float y, int32_t layerId) {
    return QD_CMD(instanceCreateLayer, nullptr, obj, x, y, layerId);
}
inline CInstance* Command_InstanceCreateLayerNamed(int32_t obj, float x, float y, const char* name) {
    return QD_CMD(instanceCreateLayerNamed, nullptr, obj, x, y, name);
}
inline void Command_InstanceChange(CInstance* inst, int32_t obj, bool perf) {
    QD_CMD_VOID(instanceChange, inst, obj, perf);
}
inline void Command_InstanceDestroy(CInstance* inst) { QD_CMD_VOID(instanceDestroy, inst); }
inline void Command_PositionDestroy(float x, float y) { QD_CMD_VOID(positionDestroy, x, y); }
inline void Command_PositionChange(float x, float y, int32_t obj, bool perf) {
    QD_CMD_VOID(positionChange, x, y, obj, perf);
}
inline CInstance* Command_InstanceNearest(float x, float y, int32_t target) {
    return QD_CMD(instanceNearest, nullptr, x, y, target);
}
inline CInstance* Command_InstanceFurthest(float x, float y, int32_t target) {
    return QD_CMD(instanceFurthest, nullptr, x, y, target);
}
inline int32_t Command_InstanceNumber(int32_t target) { return QD_CMD(instanceNumber, 0, target); }
inline void Command_SetSprite(CInstance* inst, int32_t sprite) { QD_CMD_VOID(setSprite, inst, sprite); }

inline void Command_RoomGoto(int32_t room) { QD_CMD_VOID(roomGoto, room); }
inline void Command_RoomGotoNext() { QD_CMD_VOID(roomGotoNext); }
inline void Command_RoomGotoPrevious() { QD_CMD_VOID(roomGotoPrevious); }
inline void Command_RoomRestart() { QD_CMD_VOID(roomRestart); }
inline void Command_GameSave(const char* name) { QD_CMD_VOID(gameSave, name); }
inline void Command_GameLoad(const char* name) { QD_CMD_VOID(gameLoad, name); }
inline bool Command_GameSaveBuffer(int32_t buffer) { return QD_CMD(gameSaveBuffer, false, buffer); }
inline bool Command_GameLoadBuffer(int32_t buffer) { return QD_CMD(gameLoadBuffer, false, buffer); }
inline bool Game_DoQueuedLoad() { return QD_CMD(gameDoQueuedLoad, false); }

inline CInstance* Command_CollisionPoint(CInstance* inst, float x, float y, int32_t target, bool prec, bool notme,
                                         InstanceHits* hits) {
    return QD_CMD(collisionPoint, nullptr, inst, x, y, target, prec, notme, hits);
}
inline CInstance* Command_CollisionRectangle(CInstance* inst, float x1, float y1, float x2, float y2,
                                             int32_t target, bool prec, bool notme, InstanceHits* hits) {
    return QD_CMD(collisionRectangle, nullptr, inst, x1, y1, x2, y2, target, prec, notme, hits);
}
inline CInstance* Command_CollisionEllipse(CInstance* inst, float x1, float y1, float x2, float y2,
                                           int32_t target, bool prec, bool notme, InstanceHits* hits) {
    return QD_CMD(collisionEllipse, nullptr, inst, x1, y1, x2, y2, target, prec, notme, hits);
}
inline CInstance* Command_CollisionLine(CInstance* inst, float x1, float y1, float x2, float y2, int32_t target,
                                        bool prec, bool notme, InstanceHits* hits) {
    return QD_CMD(collisionLine, nullptr, inst, x1, y1, x2, y2, target, prec, notme, hits);
}
inline CInstance* Command_InstancePosition(float x, float y, int32_t target, InstanceHits* hits) {
    return QD_CMD(instancePosition, nullptr, x, y, target, hits);
}
inline bool Command_PositionOccupied(float x, float y, int32_t target) {
    return Command_InstancePosition(x, y, target, nullptr) != nullptr;
}
inline CInstance* Command_InstancePlace(CInstance* inst, float x, float y, int32_t target, InstanceHits* hits) {
    return QD_CMD(instancePlace, nullptr, inst, x, y, target, hits);
}
inline bool Command_PlaceMeeting(CInstance* inst, int32_t target, float x, float y) {
    return Command_InstancePlace(inst, x, y, target, nullptr) != nullptr;
}
inline bool Command_PlaceEmpty(CInstance* inst, float x, float y) { return QD_CMD(placeEmpty, false, inst, x, y); }
inline bool Command_PlaceFree(CInstance* inst, float x, float y) { return QD_CMD(placeFree, false, inst, x, y); }

inline void Command_MoveContact(CInstance* inst, float dir, float maxdist, bool all) {
    QD_CMD_VOID(moveContact, inst, dir, maxdist, all);
}
inline void Command_MoveOutside(CInstance* inst, float dir, float maxdist, bool all) {
    QD_CMD_VOID(moveOutside, inst, dir, maxdist, all);
}
inline void Command_MoveBounce(CInstance* inst, bool advanced, bool all) { QD_CMD_VOID(moveBounce, inst, advanced, all); }
inline void Command_MoveSnap(CInstance* inst, float h, float v) { QD_CMD_VOID(moveSnap, inst, h, v); }
inline void Command_MoveTowardsPoint(CInstance* inst, float x, float y, float speed) {
    QD_CMD_VOID(moveTowardsPoint, inst, x, y, speed);
}

inline void Compute_BoundingBox(CInstance* inst) { QD_CMD_VOID(computeBoundingBox, inst); }
inline bool Collision_Point(CInstance* inst, float x, float y, bool precise) {
    return QD_CMD(instanceContainsPoint, false, inst, x, y, precise);
}
inline bool Collision_TreeOn() { return QD_CMD(collisionTreeOn, false); }
inline void RTree_MarkDirty(CInstance* inst) { QD_CMD_VOID(treeMarkDirty, inst); }
inline void RTree_RemoveInstance(CInstance* inst) { QD_CMD_VOID(treeRemoveInstance, inst); }

#undef QD_CMD
#undef QD_CMD_VOID
