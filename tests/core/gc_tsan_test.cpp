// Background collection while the main thread keeps allocating: the collector thread releases the slots
// of dead objects (strings shared with live objects included) during the main thread's next steps.
// Built and run under ThreadSanitizer by `make tsan`.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/gc.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"

namespace {
class HeldValues : public GCRootSource {
public:
    std::vector<QDObjectBase*> held;
    bool RoomRunning() override { return false; }
    void VisitRoomInstances(ObjectVisitor, void*) override {}
    void VisitKeptRoomInstances(ObjectVisitor, void*) override {}
    void VisitDataStructureValues(ValueVisitor visit, void* ctx) override {
        for (QDObjectBase* o : held) {
            RValue v;
            v.kind = VALUE_OBJECT;
            v.pObj = o;
            visit(&v, ctx);
        }
    }
};

std::thread::id g_mainThread;
int g_probeDeletes = 0;
bool g_probeOffMain = false;
struct Probe : RValuePointee {
    ~Probe() override {
        ++g_probeDeletes;
        if (std::this_thread::get_id() != g_mainThread) g_probeOffMain = true;
    }
};
}  // namespace

TEST(GCBackground, CollectorThreadReleasesSlotsWhileTheMainThreadAllocates) {
    g_mainThread = std::this_thread::get_id();
    QDObjectTable::Reset();
    QDObjectBase_DeleteFreeList();
    Variable_InitTables(4, 4);
    HeldValues roots;
    GC_SetRoots(&roots);
    GC_Init(GC_INFO_FLAG_SCRIPT_OBJECTS);
    GC_SetBackground(true);
    ASSERT_TRUE(GC_StartThread());

    // One string shared by live objects (main thread) and dying ones (released on the thread).
    RValue shared;
    RValue_InitString(&shared, "shared between the threads");
    int probes = 0;
    for (int step = 0; step < 200; ++step) {
        for (int i = 0; i < 300; ++i) {
            QDObjectBase* obj = QDObjectBase_Alloc(0, VALUE_UNSET, false);
            obj->AddRValue("s", &shared, PROPERTY_ALL);
            obj->AddString("own", "a text of its own", PROPERTY_ALL);
            obj->AddReal("n", i, PROPERTY_ALL);
            if (i % 50 == 0) {
                RValue* p = obj->GetOrAddValue("native");
                p->kind = VALUE_PTR;
                p->ptr = new Probe();
                p->flags = RVALUE_FLAG_OWNED;
                ++probes;
            }
            if (i % 100 == 0) roots.held.push_back(obj);
        }
        if (roots.held.size() > 20) roots.held.erase(roots.held.begin(), roots.held.begin() + 10);
        GC_Step();
        // The main thread reads the shared string while the thread may be releasing copies of it.
        ASSERT_STREQ(RValue_GetText(&shared), "shared between the threads");
    }
    roots.held.clear();
    for (int i = 0; i < 4; ++i) GC_Step();  // generation-0 steps leave older objects alone
    GC_FullCollect();
    GC_WaitAndTakeBack();
    GC_Collect(3, 1000, true);
    GC_WaitAndTakeBack();
    EXPECT_EQ(Object_Table().count, 0);
    EXPECT_EQ(shared.pRefString->refCount, 1);  // every copy was released exactly once
    EXPECT_EQ(g_probeDeletes, probes);
    EXPECT_FALSE(g_probeOffMain);

    GC_StopThread();
    GC_Init(0);
    GC_SetRoots(nullptr);
    RValue_ReleaseToUndefined(&shared);
    QDObjectBase_DeleteFreeList();
    Variable_FreeTables();
}
