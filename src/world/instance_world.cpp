// The instance world the core runtime walks (with-statements, variable access by target, Instance_Find):
// the running room's active list, an object type's list of its own and its descendants' instances, and
// the step's pending object-change and activation lists.
#include "world/instance_world.h"

#include "core/instance_fwd.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/step.h"

namespace {
class RoomInstanceWorld : public InstanceWorld {
public:
    RoomInstanceWorld() { objectAtInstance = true; }
    // A plain conversion to the base class, so a null instance stays null.
    QDObjectBase* AsObject(CInstance* inst) override { return inst; }
    CInstance* Find(int32_t id) override { return InstanceMap_Find(id); }
    bool IsMarked(CInstance* inst) override { return inst->marked != 0; }
    bool IsDeactivated(CInstance* inst) override { return inst->deactivated != 0; }
    int32_t ObjectIndex(CInstance* inst) override { return inst->object_index; }
    int32_t InstanceId(CInstance* inst) override { return inst->id; }
    bool ObjectExists(int32_t objectIndex) override { return Object_Exists(objectIndex); }
    const char* ObjectName(int32_t objectIndex) override {
        CObjectType* t = Object_Get(objectIndex);
        return t ? t->name : nullptr;
    }
    bool ObjectIsOrInherits(int32_t instObjectIndex, int32_t objectIndex) override {
        // Equal indices are answered before the lookup, so they match even when no such object
        // exists.
        if (instObjectIndex == objectIndex) return true;
        CObjectType* t = Object_Get(instObjectIndex);
        return t && t->IsDescendantOf(objectIndex);
    }
    // Calls the visitor on one list until it returns false, which ends the walk. The object index
    // picks the list only for the Object kind: pending entries are passed unfiltered, so the
    // visitor must compare the object index itself.
    void Visit(InstanceListKind list, int32_t objectIndex, Visitor visit, void* context) override {
        switch (list) {
        case InstanceListKind::Room: {
            CRoom* room = Room_Running();
            for (CInstance* i = room ? room->activeInstances.first : nullptr; i;) {
                // The link is read before the visit, so the visitor may take the current instance
                // off the list.
                CInstance* next = i->listNext;
                if (!visit(i, context)) return;
                i = next;
            }
            return;
        }
        case InstanceListKind::Object: {
            CObjectType* t = Object_Get(objectIndex);
            // The list ends at a null node or at a node with a null item, the same test
            // InstanceIterator uses.
            for (auto* n = t ? t->allInstances.first : nullptr; n && n->item;) {
                auto* next = n->next;
                if (!visit(n->item, context)) return;
                n = next;
            }
            return;
        }
        case InstanceListKind::PendingChange:
        case InstanceListKind::PendingActivation: {
            const PendingList& l =
                list == InstanceListKind::PendingChange ? Step_PendingLists().objectChange : Step_PendingLists().activation;
            for (int32_t i = 0; i < l.count; ++i)
                if (!visit(l.items[i], context)) return;
            return;
        }
        }
    }
};

// Lives for the whole program. World_InstanceWorld hands out its address, so callers must not
// delete it.
RoomInstanceWorld g_World;
}  // namespace

InstanceWorld* World_InstanceWorld() { return &g_World; }
