#include "world/instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/native_accessors.h"
#include "core/object_table.h"
#include "core/variable_ids.h"
#include "runner/gen8_header.h"
#include "world/commands.h"
#include "world/geometry.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/layers.h"
#include "world/step.h"
#include "world/world_hooks.h"
#include "assets/sprite_table.h"
#include "assets/sprite.h"
#include "assets/skeleton_sprite.h"
#include "core/run_state.h"


namespace {
// Stores a setter's value; false when the field already holds it (a setter then has nothing to update).
template <typename T>
bool Changed(T& field, T v) {
    if (v == field) return false;
    field = v;
    return true;
}

// A value within 0.0001 of an integer becomes that integer (ties to even); never -0.
float SnapToInteger(float v) {
    const float r = std::nearbyint(v);
    if (std::fabs(v - r) < 0.0001f) return r == 0.0f ? 0.0f : r;
    return v;
}

bool SpriteExists(int32_t s) { return Sprite_Exists(s); }
int32_t SpriteFrames(int32_t s) {
    const CSprite* sp = Sprite_Get(s);
    return sp ? sp->frameCount : 0;
}

// ---- with-list ----
struct WithListHead {
    InstanceNode* first = nullptr;
    InstanceNode* last = nullptr;
    int32_t count = 0;
};
struct IdBucket {
    CInstance* first;
    CInstance* last;
};
// An instance put back by depth, with its depth and its turn beside it for sorting.
struct DepthKey {
    float depth;
    uint32_t turn;
    CInstance* inst;
};
// The instances' tables in one place: the with-list, the recycled blocks, the id map, and the keys of
// the last many put back by depth (kept, so that a large step does not ask for the block every time).
struct InstanceTables {
    WithListHead withList;
    void* freeBlocks = nullptr;
    IdBucket* idBuckets = nullptr;
    uint32_t idMask = 0;
    int32_t idCount = 0;
    std::vector<DepthKey> depthKeys;
} g_Instances;

void WithList_Unlink(InstanceNode* n) {
    if (n->list != &g_Instances.withList) return;
    if (n->prev) n->prev->next = n->next; else g_Instances.withList.first = n->next;
    if (n->next) n->next->prev = n->prev; else g_Instances.withList.last = n->prev;
    --g_Instances.withList.count;
    n->SelfLink();
}

// ---- recycled instance blocks (linked through their first word) ----
// A build that routes every block to plain malloc keeps each instance its own block, so that the
// sanitizers see every use after delete.
#if defined(QD_PLAIN_MALLOC) && QD_PLAIN_MALLOC
constexpr bool kRecycleBlocks = false;
#else
constexpr bool kRecycleBlocks = true;
#endif

// ---- the id map ----

IdBucket& BucketOf(int32_t id) { return g_Instances.idBuckets[uint32_t(id) & g_Instances.idMask]; }

void IdMap_Grow() {
    const uint32_t old = g_Instances.idBuckets ? g_Instances.idMask + 1 : 0;
    const uint32_t size = old ? old * 2 : 8192;
    auto* buckets = static_cast<IdBucket*>(
        MemoryManager_Alloc(sizeof(IdBucket) * size, "Files\\Code\\Code_Instance.cpp", __LINE__, true));
    IdBucket* from = g_Instances.idBuckets;
    g_Instances.idBuckets = buckets;
    g_Instances.idMask = size - 1;
    // Buckets in order, each from first to last, keep every bucket's order.
    for (uint32_t b = 0; b < old; ++b)
        for (CInstance* i = from[b].first; i;) {
            CInstance* next = i->idNext;
            i->idNext = nullptr;
            IdBucket& to = BucketOf(i->id);
            if (to.last) to.last->idNext = i; else to.first = i;
            to.last = i;
            i = next;
        }
    MemoryManager_Free(from);
}
}  // namespace

float Instance_WrapDegrees(float d) {
    if (!std::isfinite(d)) return 0.0f;
    d = std::fmod(d, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;  // a tiny negative angle rounds up to 360 when 360 is added
    return d;
}

// ---------------------------------------------------------------- construction

void* CInstance::operator new(size_t size) {
    if (kRecycleBlocks && size == sizeof(CInstance) && g_Instances.freeBlocks) {
        void* block = g_Instances.freeBlocks;
        g_Instances.freeBlocks = *static_cast<void**>(block);
        return block;  // the constructors set every field
    }
    return MemoryManager_Alloc(size, "Files\\Code\\Code_Instance.cpp", __LINE__, true);
}

void CInstance::operator delete(void* p, size_t size) {
    if (!p) return;
    // Script values may still name the instance: while the collector runs, it frees the block.
    if (GC_KeepInstanceBlock(p)) return;
    if (!kRecycleBlocks || size != sizeof(CInstance)) {
        MemoryManager_Free(p);
        return;
    }
    *static_cast<void**>(p) = g_Instances.freeBlocks;
    g_Instances.freeBlocks = p;
}

void Instance_ReleaseBlocks() {
    while (void* block = g_Instances.freeBlocks) {
        g_Instances.freeBlocks = *static_cast<void**>(block);
        MemoryManager_Free(block);
    }
}

CInstance::CInstance(float nx, float ny, int32_t newId, int32_t objectIndex, bool addToObjectLists)
    : QDObjectBase(Variable_InstanceCount(), VALUE_UNSET) {
    movedNode.SelfLink();
    boxDirtyNode.SelfLink();
    withNode.SelfLink();
    movedNode.owner = boxDirtyNode.owner = withNode.owner = this;
    passStamp = EventPass_Next();
    for (int32_t& a : alarm) a = -1;
    SetObject(objectIndex, addToObjectLists);
    x = xstart = xprevious = nx;
    y = ystart = yprevious = ny;
    id = newId;
    tableIndex = QDObjectTable::Add(this);
    generation = 0;
    creationStamp = ScriptObject_CollectionCounter();
    if (tableIndex >= 0) GC_WidenGeneration0(tableIndex);
    kind = OBJECT_KIND_INSTANCE;
    // Seen as a script object, an instance shows its own built-in variables (x, speed ...) as accessors.
    if (GC_IsEnabled()) JS_AddInstanceAccessors(this);
    DropTrace(this);
}

CInstance::~CInstance() {
    World_Hooks().instanceFreed(this);
    Run_RemovePendingInstance(this);
    if (physicsObject) World_Hooks().freePhysicsBody(this);
    physicsObject = nullptr;
    // A pending object change leaves the instance on its former type's lists until the step applies it.
    if (previousObject) Object_RemoveInstance(previousObject, this);
    if (object) Object_RemoveInstance(object, this);
    // Nothing may keep naming a deleted instance, whatever lists its types' changes left it on.
    Object_ForgetInstance(this);
    FreeSkeletonAnimation();
    if (tableIndex >= 0) QDObjectTable::Remove(tableIndex);
    tableIndex = -1;
    GC_ForgetObject(this);
    RTree_RemoveInstance(this);
    WithList_Unlink(&withNode);
}

void CInstance::SetObject(int32_t index, bool addToObjectLists) {
    object_index = index;
    if (object) {
        Object_RemoveInstance(object, this);
        object = nullptr;
    }
    if (object_index == -1) object_index = 0;
    object = Object_Get(index);
    if (!object) return;
    if (addToObjectLists) Object_AddInstance(object, this);
    mask_index = object->mask;
    depth = float(object->depth);
    solid = (object->flags & OBJECT_FLAG_SOLID) ? 1 : 0;
    visible = (object->flags & OBJECT_FLAG_VISIBLE) ? 1 : 0;
    persistent = (object->flags & OBJECT_FLAG_PERSISTENT) ? 1 : 0;
    SetSpriteIndex(object->sprite);
    MarkBoxDirty();
}

void CInstance::ChangeObject(int32_t index) {
    Step_PendObjectChange(this);
    object_index = index;
    if (!previousObject) previousObject = object;
    object = Object_Get(index);
    if (!object) return;
    mask_index = object->mask;
    if (!Runner_NewerMode()) depth = float(object->depth);
    solid = (object->flags & OBJECT_FLAG_SOLID) ? 1 : 0;
    visible = (object->flags & OBJECT_FLAG_VISIBLE) ? 1 : 0;
    persistent = (object->flags & OBJECT_FLAG_PERSISTENT) ? 1 : 0;
    SetSpriteIndex(object->sprite);
    if (!Runner_NewerMode()) Step_PendDepthChange(this);
    // The body belonged to the former type; it goes rather than stay behind pointing at this instance,
    // and the new type's settings make its own.
    if (physicsObject) World_Hooks().freePhysicsBody(this);
    physicsObject = nullptr;
    Instance_CreatePhysicsBody(Room_Running(), this);
    MarkBoxDirty();
}

void Instance_CreatePhysicsBody(CRoom* room, CInstance* inst) {
    if (!room || !room->physicsWorld || !inst || !inst->object || !inst->object->usesPhysics) return;
    World_Hooks().createPhysicsBody(room, inst);
}

void CInstance::ApplyObjectChange() {
    if (previousObject) Object_RemoveInstance(previousObject, this);
    previousObject = nullptr;
    // A deactivated instance is off every object list; its reactivation puts it on the new type's.
    if (deactivated) return;
    Object_AddInstance(object, this);
    if (CRoom* room = Room_Running()) {
        room->activeInstances.Remove(this);
        room->activeInstances.InsertByDepth(this);
    }
}

void CInstance::CopyFrom(const CInstance* s, bool addToObjectLists) {
    if (object) Object_RemoveInstance(object, this);
    carriedOver = 0;
    id = s->id;
    sprite_index = s->sprite_index;
    FreeSkeletonAnimation();
    if (s->skeleton) skeleton = CSkeletonAnimation::Clone(*s->skeleton, Skeleton_FramesPerSecond()).release();
    image_index = s->image_index;
    image_speed = s->image_speed;
    image_xscale = s->image_xscale;
    image_yscale = s->image_yscale;
    image_angle = s->image_angle;
    image_alpha = s->image_alpha;
    image_blend = s->image_blend;
    mask_index = s->mask_index;
    depth = s->depth;
    preciseCollision = s->preciseCollision;
    x = s->x;
    y = s->y;
    xstart = s->xstart;
    ystart = s->ystart;
    xprevious = s->xprevious;
    yprevious = s->yprevious;
    direction = s->direction;
    speed = s->speed;
    friction = s->friction;
    gravity_direction = s->gravity_direction;
    gravity = s->gravity;
    hspeed = s->hspeed;
    vspeed = s->vspeed;
    bboxDirty = s->bboxDirty;
    if (bboxDirty) RTree_MarkDirty(this);
    bbox = s->bbox;
    visible = s->visible;
    solid = s->solid;
    persistent = s->persistent;
    object_index = s->object_index;
    object = s->object;
    if (object && addToObjectLists) Object_AddInstance(object, this);
    memcpy(alarm, s->alarm, sizeof alarm);
    if (s->slotMap) {
        // The target's own variables are released before the source's copies replace them.
        const int32_t keptCount = slotCount;
        const uint32_t keptCapacity = capacity;
        QDObjectBase::FreeSlots(this);
        slotCount = keptCount;
        capacity = keptCapacity;
        CreateSlotMap();
        int32_t cursor = 0, key = 0;
        RValue* v = nullptr;
        while (s->slotMap->Next(&cursor, &key, &v)) *FindOrAllocSlot(key) = *v;
    }
    marked = s->marked;
    deactivated = s->deactivated;
    path_index = s->path_index;
    path_position = s->path_position;
    path_positionprevious = s->path_positionprevious;
    path_speed = s->path_speed;
    path_scale = s->path_scale;
    path_orientation = s->path_orientation;
    path_endaction = s->path_endaction;
    pathStartX = s->pathStartX;
    pathStartY = s->pathStartY;
    timeline_index = s->timeline_index;
    timelinePrevPosition = s->timelinePrevPosition;
    timeline_position = s->timeline_position;
    timeline_speed = s->timeline_speed;
    timeline_running = s->timeline_running;
    timeline_loop = s->timeline_loop;
    creationCode = s->creationCode;
    preCreateCode = s->preCreateCode;
    outsideRoom = s->outsideRoom;
    layer = s->layer;
}

// ---------------------------------------------------------------- setters

void CInstance::MarkBoxDirty() {
    bboxDirty = 1;
    RTree_MarkDirty(this);
}

void CInstance::SetPosition(float nx, float ny) {
    if (nx == x && ny == y && skeleton == nullptr) return;
    x = nx;
    y = ny;
    MarkBoxDirty();
}

void CInstance::SetHspeed(float v) {
    if (Changed(hspeed, v)) UpdateDirectionSpeed();
}

void CInstance::SetVspeed(float v) {
    if (Changed(vspeed, v)) UpdateDirectionSpeed();
}

void CInstance::SetSpeed(float v) {
    if (Changed(speed, v)) UpdateHVSpeed();
}

void CInstance::SetDirection(float d) {
    direction = Instance_WrapDegrees(d);
    UpdateHVSpeed();
}

void CInstance::UpdateDirectionSpeed() {
    if (hspeed == 0.0f) {
        direction = vspeed > 0.0f ? 270.0f : (vspeed < 0.0f ? 90.0f : 0.0f);
    } else {
        const float d = std::atan2(vspeed, hspeed) * 180.0f / kPiSingle;
        direction = d <= 0.0f ? -d : 360.0f - d;
    }
    direction = SnapToInteger(direction);
    direction = std::fmod(direction, 360.0f);
    speed = SnapToInteger(std::sqrt(hspeed * hspeed + vspeed * vspeed));
    MarkBoxDirty();
}

void CInstance::UpdateHVSpeed() {
    const float a = direction * kPiSingle / 180.0f;
    hspeed = SnapToInteger(std::cos(a) * speed);
    vspeed = SnapToInteger(-std::sin(a) * speed);
    MarkBoxDirty();
}

void CInstance::AddMotion(float degrees, float amount) {
    const float a = degrees * kPiSingle / 180.0f;
    hspeed += std::cos(a) * amount;
    vspeed -= std::sin(a) * amount;
    UpdateDirectionSpeed();
}

void CInstance::ApplyFrictionGravity() {
    if (friction != 0.0f) {
        const float s = speed;
        const float c = s > 0.0f ? s - friction : s + friction;
        if ((s > 0.0f && c < 0.0f) || (s < 0.0f && c > 0.0f)) {
            speed = 0.0f;
            UpdateHVSpeed();
        } else if (s != 0.0f && c != s) {
            speed = c;
            UpdateHVSpeed();
        }
    }
    if (gravity != 0.0f) AddMotion(gravity_direction, gravity);
}

void CInstance::SetImageXscale(float v) {
    if (Changed(image_xscale, v)) MarkBoxDirty();
}
void CInstance::SetImageYscale(float v) {
    if (Changed(image_yscale, v)) MarkBoxDirty();
}
void CInstance::SetImageAngle(float v) {
    if (Changed(image_angle, v)) MarkBoxDirty();
}
void CInstance::SetMaskIndex(int32_t v) {
    if (Changed(mask_index, v)) MarkBoxDirty();
}

void CInstance::SetSpriteIndex(int32_t s) {
    sprite_index = s;
    int32_t frames = 0;
    if (SpriteExists(s)) {
        frames = SpriteFrames(s);
        FreeSkeletonAnimation();  // made again on demand for a skeleton sprite
    }
    if (std::trunc(image_index) >= float(frames)) image_index = 0.0f;
    MarkBoxDirty();
}

void CInstance::SetDeactivated(bool v) {
    if (Collision_TreeOn() && deactivated && !v) RTree_MarkDirty(this);
    deactivated = v ? 1 : 0;
    if (Runner_NewerMode() && onLayer) Layer_UpdateInstanceActivation(Room_Running(), this);
}

int32_t CInstance::GetAlarm(int32_t index) const {
    return index >= 0 && index < INSTANCE_ALARM_COUNT ? alarm[index] : -1;
}
void CInstance::SetAlarm(int32_t index, int32_t value) {
    if (index >= 0 && index < INSTANCE_ALARM_COUNT) alarm[index] = value;
}

void CInstance::SetPathPosition(float v) { path_position = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
void CInstance::SetPathPositionPrevious(float v) {
    path_positionprevious = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

int32_t CInstance::GetImageNumber() const {
    const CSprite* s = Sprite_Get(sprite_index);
    if (!s) return 0;
    if (s->kind != SPRITE_KIND_SKELETON) return s->frameCount;
    // A skeleton sprite's frames are those of its track-0 animation.
    CSkeletonAnimation* a = const_cast<CInstance*>(this)->GetSkeletonAnimation();
    return a ? a->GetFrameCount(0, Skeleton_FramesPerSecond()) : 0;
}

CSkeletonAnimation* CInstance::GetSkeletonAnimation() {
    if (skeleton) return skeleton;
    const CSprite* s = Sprite_Get(sprite_index);
    if (!s || s->kind != SPRITE_KIND_SKELETON || !s->skeleton || !s->skeleton->IsValid()) return nullptr;
    skeleton = new CSkeletonAnimation(s->skeleton);
    return skeleton;
}

void CInstance::FreeSkeletonAnimation() {
    delete skeleton;
    skeleton = nullptr;
}

float Skeleton_FramesPerSecond() {
    if (Runner_NewerMode()) return float(int32_t(Run_GameSpeed()));
    const CRoom* room = Room_Running();
    return room ? float(room->speed) : 30.0f;
}

// ---------------------------------------------------------------- the save record

void CInstance::Serialise(SaveStateWriter* out) {
    if (bboxDirty) Compute_BoundingBox(this);
    out->WriteS32(id);
    out->WriteS32(deactivated ? 1 : 0);
    out->WriteS32(object_index);
    out->WriteS32(sprite_index);
    for (float f : {image_index, image_speed, image_xscale, image_yscale, image_angle, image_alpha}) out->WriteF32(f);
    out->WriteU32(image_blend);
    out->WriteS32(mask_index);
    out->WriteF32(depth);
    out->WriteS32(preciseCollision ? 1 : 0);
    for (float f : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity_direction, gravity,
                    hspeed, vspeed})
        out->WriteF32(f);
    out->WriteS32(bbox.left);
    out->WriteS32(bbox.right);
    out->WriteS32(bbox.top);
    out->WriteS32(bbox.bottom);
    out->WriteS32(visible ? 1 : 0);
    out->WriteS32(solid ? 1 : 0);
    out->WriteS32(persistent ? 1 : 0);
    for (int32_t a : alarm) out->WriteS32(a);
    out->WriteS32(marked ? 1 : 0);
    out->WriteS32(path_index);
    for (float f : {path_position, path_positionprevious, path_speed, path_scale, path_orientation}) out->WriteF32(f);
    out->WriteS32(path_endaction);
    out->WriteF32(pathStartX);
    out->WriteF32(pathStartY);
    out->WriteS32(timeline_index);
    out->WriteF32(timelinePrevPosition);
    out->WriteF32(timeline_position);
    out->WriteF32(timeline_speed);
    out->WriteS32(timeline_running ? 1 : 0);
    out->WriteS32(timeline_loop ? 1 : 0);
    out->WriteS32(outsideRoom ? 1 : 0);
    out->WriteS32(layer);
    if (slotCount != 0) {
        out->WriteS32(Variable_InstanceCount());
        for (int32_t i = 0; i < Variable_InstanceCount(); ++i) RValue_Serialise(GetSlot(i), out);
    }
}

bool CInstance::Deserialise(SaveStateReader* in, bool addToObjectLists) {
    id = in->ReadS32();
    deactivated = in->ReadS32() != 0;
    const int32_t index = in->ReadS32();
    SetObject(index, !deactivated && addToObjectLists);
    sprite_index = in->ReadS32();
    for (float* f : {&image_index, &image_speed, &image_xscale, &image_yscale, &image_angle, &image_alpha})
        *f = in->ReadF32();
    image_blend = in->ReadU32();
    mask_index = in->ReadS32();
    depth = in->ReadF32();
    preciseCollision = in->ReadS32() != 0;
    for (float* f : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction,
                     &gravity_direction, &gravity, &hspeed, &vspeed})
        *f = in->ReadF32();
    bbox.left = in->ReadS32();
    bbox.right = in->ReadS32();
    bbox.top = in->ReadS32();
    bbox.bottom = in->ReadS32();
    visible = in->ReadS32() != 0;
    solid = in->ReadS32() != 0;
    persistent = in->ReadS32() != 0;
    for (int32_t& a : alarm) a = in->ReadS32();
    marked = in->ReadS32() != 0;
    path_index = in->ReadS32();
    for (float* f : {&path_position, &path_positionprevious, &path_speed, &path_scale, &path_orientation})
        *f = in->ReadF32();
    path_endaction = in->ReadS32();
    pathStartX = in->ReadF32();
    pathStartY = in->ReadF32();
    timeline_index = in->ReadS32();
    timelinePrevPosition = in->ReadF32();
    timeline_position = in->ReadF32();
    timeline_speed = in->ReadF32();
    timeline_running = in->ReadS32() != 0;
    timeline_loop = in->ReadS32() != 0;
    outsideRoom = in->ReadS32() != 0;
    layer = in->ReadS32();
    if (in->Exhausted()) return false;
    if (slotCount != 0) {
        const int32_t stored = in->ReadS32();
        if (in->Exhausted() || stored < 0) return false;
        if (stored != Variable_InstanceCount())
            DebugConsole()->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
        // Read one value at a time: the count only says how many follow, it sizes nothing. Values past
        // this run's variables are read and dropped.
        for (int32_t i = 0; i < stored; ++i) {
            RValue v = RValue::Undefined();
            const bool ok = RValue_Deserialise(&v, in);
            if (!ok || in->Exhausted()) {
                RValue_ReleaseToUndefined(&v);
                return false;
            }
            if (i < Variable_InstanceCount()) {
                RValue* slot = GetSlot(i);
                RValue_ReleaseToUndefined(slot);
                *slot = std::move(v);
            } else {
                RValue_ReleaseToUndefined(&v);
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------- InstanceList

namespace {
// 1 when a node's recorded depth is not at most its successor's: the pair breaks the ascending order.
int32_t OutOfOrder(const CInstance* a, const CInstance* b) {
    return a && b && !(a->listDepth <= b->listDepth) ? 1 : 0;
}
}  // namespace

void InstanceList::InsertByDepth(CInstance* inst) {
    ++count;
    inst->listDepth = inst->depth;
    if (!first) {
        first = last = inst;
        inst->listNext = inst->listPrev = nullptr;
        return;
    }
    CInstance* n = last;
    // In an ascending list the walk from the tail passes every node when the instance is shallower than
    // the head; creating at ever smaller depths would otherwise cost the whole list each time.
    if (disorder == 0 && inst->depth < first->listDepth) n = nullptr;
    while (n && inst->depth < n->listDepth) n = n->listPrev;
    if (!n) {
        inst->listPrev = nullptr;
        inst->listNext = first;
        first->listPrev = inst;
        first = inst;
        disorder += OutOfOrder(inst, inst->listNext);
        return;
    }
    CInstance* next = n->listNext;
    disorder += OutOfOrder(n, inst) + OutOfOrder(inst, next) - OutOfOrder(n, next);
    inst->listPrev = n;
    inst->listNext = next;
    if (next) next->listPrev = inst; else last = inst;
    n->listNext = inst;
}

void InstanceList::InsertAllByDepth(CInstance* const* insts, size_t n) {
    // A few go in by the walk: it ends near the tail, where a merge would pass every node.
    constexpr size_t kWalkAtMost = 8;
    bool merge = n > kWalkAtMost;
    // The walk puts an instance after the last node from the tail whose recorded depth is not greater
    // than its own. In a list of ascending depths that is after every node of its depth or less, so
    // the moved instances sorted stably by depth and merged in behind the nodes of equal depth take
    // exactly the walk's places. A NaN depth stops the walk at whatever node it meets, and a list that
    // is not in order (one walked past such a node) has no such rule: those keep the walk.
    for (size_t k = 0; merge && k < n; ++k) merge = !std::isnan(insts[k]->depth);
    // No disordered pair leaves no NaN in a list of two or more; a list of one is looked at.
    merge = merge && disorder == 0 && !(first && std::isnan(first->listDepth));
    if (!merge) {
        for (size_t k = 0; k < n; ++k) InsertByDepth(insts[k]);
        return;
    }
    // Sorted by depth, equal depths in their turn (a stable sort that needs no block of its own), the
    // keys beside one another: the comparisons read no instance.
    std::vector<DepthKey>& moved = g_Instances.depthKeys;
    moved.resize(n);
    for (size_t k = 0; k < n; ++k) moved[k] = {insts[k]->depth, uint32_t(k), insts[k]};
    std::sort(moved.begin(), moved.end(), [](const DepthKey& a, const DepthKey& b) {
        return a.depth < b.depth || (!(b.depth < a.depth) && a.turn < b.turn);
    });
    CInstance* node = first;
    first = last = nullptr;
    const auto push = [this](CInstance* i) {
        i->listPrev = last;
        i->listNext = nullptr;
        if (last) last->listNext = i; else first = i;
        last = i;
    };
    size_t k = 0;
    while (node || k < n) {
        if (node && (k == n || node->listDepth <= moved[k].depth)) {
            CInstance* next = node->listNext;
            push(node);
            node = next;
        } else {
            moved[k].inst->listDepth = moved[k].depth;
            push(moved[k++].inst);
        }
    }
    count += int32_t(n);
}

void InstanceList::Append(CInstance* inst) {
    ++count;
    inst->listDepth = inst->depth;
    disorder += OutOfOrder(last, inst);
    inst->listNext = nullptr;
    inst->listPrev = last;
    if (last) last->listNext = inst; else first = inst;
    last = inst;
}

bool InstanceList::Remove(CInstance* inst) {
    disorder += OutOfOrder(inst->listPrev, inst->listNext) - OutOfOrder(inst->listPrev, inst) -
                OutOfOrder(inst, inst->listNext);
    if (inst->listPrev) inst->listPrev->listNext = inst->listNext; else if (first == inst) first = inst->listNext;
    if (inst->listNext) inst->listNext->listPrev = inst->listPrev; else if (last == inst) last = inst->listPrev;
    inst->listNext = inst->listPrev = nullptr;
    --count;
    return true;
}

// ---------------------------------------------------------------- the id map

void InstanceMap_Add(CInstance* inst) {
    if (!g_Instances.idBuckets || uint32_t(g_Instances.idCount) >= 2 * (g_Instances.idMask + 1)) IdMap_Grow();
    IdBucket& b = BucketOf(inst->id);
    inst->idNext = nullptr;
    if (b.last) b.last->idNext = inst; else b.first = inst;
    b.last = inst;
    ++g_Instances.idCount;
}

void InstanceMap_Remove(CInstance* inst) {
    if (!g_Instances.idBuckets) return;
    IdBucket& b = BucketOf(inst->id);
    CInstance* prev = nullptr;
    for (CInstance* i = b.first; i; prev = i, i = i->idNext) {
        if (i != inst) continue;
        if (prev) prev->idNext = i->idNext; else b.first = i->idNext;
        if (b.last == i) b.last = prev;
        i->idNext = nullptr;
        --g_Instances.idCount;
        return;
    }
}

CInstance* InstanceMap_Find(int32_t id) {
    if (!g_Instances.idBuckets) return nullptr;
    for (CInstance* i = BucketOf(id).first; i; i = i->idNext)
        if (i->id == id) return i;
    return nullptr;
}

int32_t InstanceMap_Count() { return g_Instances.idCount; }

int32_t InstanceMap_HighestId() {
    int32_t highest = 0;
    if (!g_Instances.idBuckets) return highest;
    for (uint32_t b = 0; b <= g_Instances.idMask; ++b)
        for (CInstance* i = g_Instances.idBuckets[b].first; i; i = i->idNext) highest = std::max(highest, i->id);
    return highest;
}

void CInstance_DeleteAll() {
    if (!g_Instances.idBuckets) return;
    std::vector<CInstance*> all;
    for (uint32_t b = 0; b <= g_Instances.idMask; ++b)
        for (CInstance* i = g_Instances.idBuckets[b].first; i; i = i->idNext) all.push_back(i);
    MemoryManager_Free(g_Instances.idBuckets);
    g_Instances.idBuckets = nullptr;
    g_Instances.idMask = 0;
    g_Instances.idCount = 0;
    for (CInstance* inst : all) delete inst;
}

// ---------------------------------------------------------------- with-list

bool CInstance::AddToWithListWasPresent() {
    const bool present = withNode.list == &g_Instances.withList;
    WithList_Unlink(&withNode);
    withNode.list = &g_Instances.withList;
    withNode.next = nullptr;
    withNode.prev = g_Instances.withList.last;
    if (g_Instances.withList.last) g_Instances.withList.last->next = &withNode; else g_Instances.withList.first = &withNode;
    g_Instances.withList.last = &withNode;
    ++g_Instances.withList.count;
    return present;
}

void CInstance::AddToWithList() { AddToWithListWasPresent(); }

CInstance** WithList_TakeAll(CInstance** out, WithRecord* record) {
    *out++ = nullptr;
    record->pending = nullptr;
    while (InstanceNode* n = g_Instances.withList.first) {
        CInstance* inst = n->owner;
        WithList_Unlink(n);
        if (g_Instances.withList.first) *out++ = inst;
        else record->pending = inst;
    }
    return out;
}

int32_t WithList_Count() { return g_Instances.withList.count; }
