/*
 * Gives the garbage collector one static root source, which walks the running room's instances,
 * the instances in kept room copies and the values inside data structures. Each walk hands what it
 * finds to the collector's visitor along with the caller's context pointer.
 */
#include "app/collector_roots.h"

#include "core/gc.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/step.h"
#include "world/world_hooks.h"

namespace {
void VisitList(const InstanceList& list, GCRootSource::ObjectVisitor visit, void* ctx) {
    for (CInstance* inst = list.first; inst; inst = inst->listNext) visit(inst, ctx);
}

class WorldRoots final : public GCRootSource {
public:
    bool RoomRunning() override { return Room_Running() != nullptr; }

    void VisitRoomInstances(ObjectVisitor visit, void* ctx) override {
        CRoom* room = Room_Running();
        if (!room) return;
        VisitList(room->activeInstances, visit, ctx);
        // Deactivated instances sit in a list of their own, so walking the active one alone would
        // miss them.
        VisitList(room->deactivatedInstances, visit, ctx);
    }

    // Kept copies of persistent rooms hold instances that come back when the room is entered again.
    void VisitKeptRoomInstances(ObjectVisitor visit, void* ctx) override {
        CRoom* running = Room_Running();
        for (int32_t i = 0; i < Room_Count(); ++i) {
            CRoom* copy = RoomCopy_Get(i);
            // A copy that is also the running room is skipped because VisitRoomInstances walks it.
            if (!copy || copy == running) continue;
            VisitList(copy->activeInstances, visit, ctx);
            VisitList(copy->deactivatedInstances, visit, ctx);
        }
    }

    void VisitDataStructureValues(ValueVisitor visit, void* ctx) override {
        struct Forward {
            ValueVisitor visit;
            void* ctx;
        } forward{visit, ctx};
        // The lambda captures nothing, so the visitor and its context reach it through `forward`,
        // which stays on the stack until the walk returns.
        const DsValueVisitor each = [](RValue* value, void* c) {
            auto* f = static_cast<Forward*>(c);
            f->visit(value, f->ctx);
        };
        DsMutexHold hold;
        DS_VisitAllValues(each, &forward);
    }
};

WorldRoots g_Roots;
}  // namespace

void App_InstallCollectorRoots() {
    GC_SetRoots(&g_Roots);
}
