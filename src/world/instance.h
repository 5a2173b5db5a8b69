// Instances: a script object (its slots hold the instance's own variables) with the fixed fields behind
// the built-in instance variables, the links of the room's instance lists and of the collision tree's and
// the with-statement's lists, the setters that keep derived fields consistent, the object change in two
// halves (at once, and when the step applies its pending lists), copying, and the save record.
//
// Also here: InstanceList (ascending depth, equal depths in insertion order), the instance-id map that
// Instance_Find reads, the with-list, and the process-wide event-pass counter: every dispatcher pass takes
// its value and adds 1, a new instance takes its value as passStamp, and a pass skips instances whose
// stamp is greater than its value, so an instance made during a pass waits for the next one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/script_object.h"
#include "core/value_serialise.h"
#include "world/collision_tree.h"
#include "world/event.h"

class CObjectType;
class CPhysicsObject;
struct ObjectInstanceNode;
class CRoom;
class CSkeletonAnimation;
class CCode;

// Intrusive list membership: next and previous nodes, and the head it belongs to (null: in no list).
class CInstance;
struct InstanceNode {
    InstanceNode* next;
    InstanceNode* prev;
    void* list;
    CInstance* owner;  // the instance the node is part of
    void SelfLink() {
        next = prev = this;
        list = nullptr;
    }
};

struct InstanceBox {
    int32_t left, top, right, bottom;
    // The box of an instance without a place (a non-finite position): it meets nothing. Every other
    // box keeps right >= left - 1 (a zero scale gives the one-less right edge).
    bool Empty() const { return int64_t(right) < int64_t(left) - 1 || int64_t(bottom) < int64_t(top) - 1; }
};
constexpr InstanceBox kEmptyInstanceBox{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

// The typed writes and reads of the instance save record (s32, f32, u32 besides the value format).
struct SaveStateWriter : RValueWriter {
    virtual void WriteF32(float v) = 0;
    virtual void WriteU32(uint32_t v) = 0;
};
struct SaveStateReader : RValueReader {
    virtual float ReadF32() = 0;
    virtual uint32_t ReadU32() = 0;
    // True once a read ran past the end of the data (such reads give 0).
    virtual bool Exhausted() const = 0;
};

constexpr int INSTANCE_ALARM_COUNT = 12;

class CInstance : public QDObjectBase {
public:
    // What the walks of every step and every draw read or write of each instance comes first and
    // together: a room of thousands of instances is walked several times a frame, and each cache line
    // an instance's walked fields spread over is one more line per instance to fetch.
    uint8_t bboxDirty = 0;
    uint8_t inCollisionTree = 0;  // filed in the collision tree (set and cleared by the tree alone)
    uint8_t visible = 0;
    uint8_t solid = 0;
    uint8_t persistent = 0;
    uint8_t marked = 0;       // marked for destruction
    uint8_t deactivated = 0;
    uint8_t destroyed = 0;    // Destroy and Clean Up have run
    uint8_t carriedOver = 0;  // a persistent instance carried into the room being started
    uint8_t created = 0;      // its Create event has run
    uint8_t timeline_running = 0, timeline_loop = 0;
    uint64_t passStamp = 0;
    int32_t id = 0;
    int32_t object_index = 0;
    CObjectType* object = nullptr;
    CSkeletonAnimation* skeleton = nullptr;  // per-instance skeleton state, owned; made on first use
    float x = 0, y = 0;
    float xprevious = 0, yprevious = 0;
    float hspeed = 0, vspeed = 0;
    float friction = 0;
    float gravity = 0;
    int32_t sprite_index = -1;
    float image_index = 0;
    float image_speed = 1.0f;
    float image_xscale = 1.0f, image_yscale = 1.0f;
    float image_angle = 0;
    float image_alpha = 1.0f;
    uint32_t image_blend = 0xFFFFFF;
    int32_t path_index = -1;
    float path_position = 0, path_positionprevious = 0;
    float depth = 0;
    CInstance* listNext = nullptr;
    CInstance* listPrev = nullptr;
    InstanceNode boxDirtyNode;
    InstanceBox bbox{0, 0, 0, 0};
    // The rest: read by the code and the events that use them.
    CPhysicsObject* physicsObject = nullptr;  // owned by the physics layer
    int32_t mask_index = -1;
    uint8_t preciseCollision = 0;
    uint8_t outsideRoom = 0;
    uint8_t pendingLists = 0;  // a bit per step pending list the instance is on (kept by those lists alone)
    float xstart = 0, ystart = 0;
    float direction = 0;
    float speed = 0;
    float gravity_direction = 270.0f;
    int32_t alarm[INSTANCE_ALARM_COUNT];
    float path_speed = 0;
    float path_scale = 1.0f;
    float path_orientation = 0;
    int32_t path_endaction = 0;
    float pathStartX = 0, pathStartY = 0;
    int32_t timeline_index = -1;
    float timelinePrevPosition = 0;
    float timeline_position = 0;
    float timeline_speed = 1.0f;
    CCode* creationCode = nullptr;
    CCode* preCreateCode = nullptr;
    CObjectType* previousObject = nullptr;
    int32_t mouseOverState = 2;
    int32_t layer = -1;
    uint8_t onLayer = 0;
    float listDepth = 0;
    int32_t collisionStamp = -1;
    InstanceNode movedNode, withNode;
    // The rectangle this instance is filed under in the collision tree while inCollisionTree is set: its
    // box grown by a margin, so a small move inside it leaves the tree alone.
    RTreeRect treeRect{};
    CInstance* idNext = nullptr;  // the next instance of its bucket of the instance-id map
    // The nodes of the instance in object types' instance lists, in the order it joined them (kept by
    // those lists alone), so that leaving a list finds its node without searching the list.
    ObjectInstanceNode* objectNodes = nullptr;

    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);
    ~CInstance() override;
    // Instance blocks are recycled: rooms make and delete thousands a second.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);

    void SetObject(int32_t objectIndex, bool addToObjectLists);
    void ChangeObject(int32_t objectIndex);
    void ApplyObjectChange();
    void CopyFrom(const CInstance* source, bool addToObjectLists);

    void SetPosition(float nx, float ny);
    void SetHspeed(float v);
    void SetVspeed(float v);
    void SetSpeed(float v);
    void SetDirection(float degrees);
    void AddMotion(float degrees, float amount);
    void ApplyFrictionGravity();
    void SetImageXscale(float v);
    void SetImageYscale(float v);
    void SetImageAngle(float v);
    void SetMaskIndex(int32_t v);
    void SetSpriteIndex(int32_t s);
    void SetDeactivated(bool v);
    int32_t GetAlarm(int32_t index) const;
    void SetAlarm(int32_t index, int32_t value);
    void SetPathPosition(float v);
    void SetPathPositionPrevious(float v);
    void SetPathSpeed(float v) { path_speed = v; }
    int32_t GetImageNumber() const;
    // The instance's skeleton state, made on first use when its sprite is a skeleton sprite with skeleton
    // data; null otherwise.
    CSkeletonAnimation* GetSkeletonAnimation();
    void FreeSkeletonAnimation();
    void UpdateDirectionSpeed();
    void UpdateHVSpeed();
    void MarkBoxDirty();

    // The save record. Deserialise reads exactly the values the record holds (a stored variable count
    // that differs from this run's warns and keeps only the slots this run has) and sizes nothing from
    // the data; false when the data runs out.
    void Serialise(SaveStateWriter* out);
    bool Deserialise(SaveStateReader* in, bool addToObjectLists);

    void AddToWithList();
    bool AddToWithListWasPresent();

    bool Live() const { return !marked && !deactivated; }
};

// The instance itself when p is one; null for null and for other script objects that code can run with
// as self (the global object of room creation code, a struct of a with-statement).
inline CInstance* Instance_Of(CInstance* p) { return p && p->kind == OBJECT_KIND_INSTANCE ? p : nullptr; }

// The body of a new instance (or of one whose object changed) from its type's physics settings, when the
// type uses physics and the room has a world; made by the physics layer.
void Instance_CreatePhysicsBody(CRoom* room, CInstance* inst);

// Direction rule shared by the motion setters: an angle reduced into 0..360 (NaN and infinities give 0).
float Instance_WrapDegrees(float d);
// Frames per second of skeleton time: the game speed (truncated) in new-version mode, else the running
// room's speed, 30 without a room.
float Skeleton_FramesPerSecond();

// ---- InstanceList ----
struct InstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
    // Neighbouring pairs whose recorded depths are out of order (or NaN): none means the list ascends,
    // and an instance shallower than the head then goes to the head without the walk.
    int32_t disorder = 0;

    void InsertByDepth(CInstance* inst);
    // As InsertByDepth for each of the n instances in turn (none of them in the list), to the same
    // places: many at once are sorted and merged into the list in one pass.
    void InsertAllByDepth(CInstance* const* insts, size_t n);
    bool Remove(CInstance* inst);
    void Append(CInstance* inst);  // at the end, whatever the depth (the deactivated list)
};

// ---- the instance-id map ----
// Chained by id through each instance's idNext (a new instance goes to the tail of its bucket), so that
// entering and leaving it allocates nothing.
void InstanceMap_Add(CInstance* inst);
void InstanceMap_Remove(CInstance* inst);
CInstance* InstanceMap_Find(int32_t id);
int32_t InstanceMap_Count();
int32_t InstanceMap_HighestId();  // 0 when no instance exists
// Deletes every instance still in the map and empties it (end of a run).
void CInstance_DeleteAll();
// Gives the recycled instance blocks back to the memory manager (end of a run).
void Instance_ReleaseBlocks();

// ---- with-list ----
struct WithRecord {
    CInstance* pending = nullptr;
};
// Empties the with-list into out: a null entry, then every instance but the last in list order; the
// last goes to record->pending. Returns the end of the written entries.
CInstance** WithList_TakeAll(CInstance** out, WithRecord* record);
int32_t WithList_Count();

// ---- event-pass counter ----
// The next event pass's value, taken (each pass has its own), and read without taking it.
uint64_t EventPass_Take();
uint64_t EventPass_Next();
