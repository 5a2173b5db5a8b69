#include "core/gc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/console.h"
#include "core/function_object.h"
#include "core/object_table.h"
#include "core/ref_array.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "support/fake_game.h"

namespace {
// The collector's view of a running game: the room's instances, kept persistent-room instances and the
// values of the data structures.
class FakeRoots : public GCRootSource {
public:
    bool running = true;
    std::vector<QDObjectBase*> room, kept;
    std::vector<RValue> ds;
    int forgetCalls = 0;

    bool RoomRunning() override { return running; }
    void VisitRoomInstances(ObjectVisitor visit, void* ctx) override {
        for (QDObjectBase* o : room) visit(o, ctx);
    }
    void VisitKeptRoomInstances(ObjectVisitor visit, void* ctx) override {
        for (QDObjectBase* o : kept) visit(o, ctx);
    }
    void VisitDataStructureValues(ValueVisitor visit, void* ctx) override {
        for (const RValue& v : ds) visit(&v, ctx);
    }
    void ForgetRuntimeObjects() override { ++forgetCalls; }

    void Hold(QDObjectBase* o) {
        RValue v;
        v.kind = VALUE_OBJECT;
        v.pObj = o;
        ds.push_back(v);
    }
};

int g_disposeCalls = 0;
QDObjectBase* g_disposeSelf = nullptr;
QD_BUILTIN(DisposeHandler) {
    ++g_disposeCalls;
    g_disposeSelf = reinterpret_cast<QDObjectBase*>(self);
}

bool OnFreeList(const QDObjectBase* obj) { return ObjectPools_IsFree(obj); }

class GCTest : public ::testing::Test {
protected:
    FakeRoots roots;

    void SetUp() override {
        QDObjectTable::Reset();
        QDObjectBase_DeleteFreeList();
        Variable_InitTables(4, 4);
        Variable_SetGlobalObject(nullptr);
        g_disposeCalls = 0;
        g_disposeSelf = nullptr;
        GC_Init(GC_INFO_FLAG_SCRIPT_OBJECTS);
        GC_SetBackground(false);
        GC_SetRoots(&roots);
    }
    void TearDown() override {
        GC_StopThread();
        roots.ds.clear();
        for (int32_t i = 0; i < Object_Table().capacity; ++i) {
            QDObjectBase* o = Object_Table().items[i];
            if (!o) continue;
            if (o->kind == OBJECT_KIND_INSTANCE) {
                QDObjectTable::Remove(i);
                o->tableIndex = -1;
            } else {
                QDObjectBase_Free(o);
            }
        }
        GC_Init(0);
        GC_SetRoots(nullptr);
        Variable_SetGlobalObject(nullptr);
        QDObjectBase_DeleteFreeList();
        Variable_FreeTables();
    }

    static QDObjectBase* New() { return QDObjectBase_Alloc(0, VALUE_UNSET, false); }
    QDObjectBase* MakeGlobal() {
        Variable_SetGlobalObject(New());
        GC_AdoptGlobalObject(Variable_GlobalObject());
        return Variable_GlobalObject();
    }
    // A plain object whose "dispose" is a native function object.
    static QDObjectBase* NewDisposable() {
        QDObjectBase* obj = New();
        RValue fnv;
        CScriptRef* fn = RValue_NewScriptRef(&fnv);
        fn->nativeHandler = DisposeHandler;
        obj->AddObject("dispose", fn, PROPERTY_ALL);
        return obj;
    }
    static bool Registered(const QDObjectBase* o) {
        return o->tableIndex >= 0 && Object_Table().items[o->tableIndex] == o;
    }
};
}  // namespace

TEST_F(GCTest, FlagOffMakesEveryEntryANoOp) {
    GC_Init(0);
    QDObjectBase* global = New();
    global->generation = 3;
    QDObjectBase* child = New();
    QDObjectBase* garbage = New();
    roots.Hold(child);

    EXPECT_EQ(GC_PushOwner(global), global);
    EXPECT_EQ(GC_CurrentOwner(), nullptr);  // never pushed
    GC_WriteBarrier(global, child);
    for (int k = 0; k < GC_GENERATIONS; ++k) EXPECT_EQ(GC_State().gen[k].rememberedSet.count, 0);
    EXPECT_EQ(GC_Collect(0, 0, true), 0u);
    GC_Step();
    GC_FullCollect();
    GC_FinalPass();
    GC_Reset();
    EXPECT_EQ(GC_State().collectionCounter, 0u);
    EXPECT_EQ(GC_State().sequence, 0);
    EXPECT_TRUE(Registered(garbage));
    EXPECT_TRUE(Registered(child));
    EXPECT_FALSE(GC_StartThread());
    EXPECT_FALSE(GC_ThreadRunning());
    // Nothing of the collector runs from the objects: storing a young object into an old one remembers nothing.
    global->AddObject("child", child, PROPERTY_ALL);
    for (int k = 0; k < GC_GENERATIONS; ++k) EXPECT_EQ(GC_State().gen[k].rememberedSet.count, 0);
    EXPECT_EQ(GC_CurrentOwner(), nullptr);
}

TEST_F(GCTest, WriteBarrierRemembersYoungObjectStoredIntoGlobal) {
    QDObjectBase* global = MakeGlobal();
    EXPECT_TRUE(GC_State().gen[3].rememberedSet.Contains(global));
    QDObjectBase* child = New();
    QDObjectBase* garbage = New();
    global->AddObject("child", child, PROPERTY_ALL);

    EXPECT_TRUE(GC_State().gen[0].rememberedSet.Contains(child));
    EXPECT_FALSE(GC_State().gen[0].rememberedSet.Contains(global));
    EXPECT_TRUE(GC_State().gen[1].rememberedSet.Contains(global));
    EXPECT_TRUE(GC_State().gen[2].rememberedSet.Contains(global));
    EXPECT_FALSE(GC_State().gen[1].rememberedSet.Contains(child));

    // An older object stored into a younger one, or equal generations, records nothing.
    QDObjectBase* young = New();
    young->AddObject("g", global, PROPERTY_ALL);
    young->AddObject("c", child, PROPERTY_ALL);
    EXPECT_FALSE(GC_State().gen[0].rememberedSet.Contains(young));
    EXPECT_EQ(GC_State().gen[0].rememberedSet.count, 1);

    // A generation-0 collection finds the child through the remembered set and frees the rest.
    GC_Step();
    EXPECT_TRUE(Registered(child));
    EXPECT_TRUE(Registered(global));
    EXPECT_FALSE(Registered(garbage));
    EXPECT_FALSE(Registered(young));
    EXPECT_TRUE(OnFreeList(garbage));
}

TEST_F(GCTest, PointerSetKeepsOneEntryAndShiftsBackOnRemoval) {
    GCPointerSet set;
    set.Init(16);
    std::vector<QDObjectBase*> objs;
    for (int i = 0; i < 40; ++i) objs.push_back(New());
    for (QDObjectBase* o : objs) set.Insert(o);
    set.Insert(objs[3]);
    EXPECT_EQ(set.count, 40);
    EXPECT_EQ(set.capacity, 128);  // 16 -> 32 -> 64 -> 128 at the 0.6 load limit
    for (int i = 0; i < 40; i += 2) set.Remove(objs[i]);
    set.Remove(objs[0]);  // absent: nothing
    EXPECT_EQ(set.count, 20);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(set.Contains(objs[i]), i % 2 == 1) << i;
    int n = 0, cur = 0;
    while (set.Next(&cur)) ++n;
    EXPECT_EQ(n, 20);
    set.Release();
}

TEST_F(GCTest, OwnerStackDrivesTheBarrierOfValueCopies) {
    QDObjectBase* a = New();
    QDObjectBase* b = New();
    EXPECT_EQ(GC_CurrentOwner(), nullptr);
    EXPECT_EQ(GC_PushOwner(a), a);
    EXPECT_EQ(GC_PushOwner(nullptr), nullptr);  // a null owner is pushed too
    EXPECT_EQ(GC_CurrentOwner(), nullptr);
    GC_PopOwner();
    EXPECT_EQ(GC_CurrentOwner(), a);
    GC_PushOwner(b);
    EXPECT_EQ(GC_CurrentOwner(), b);
    GC_PopOwner();
    GC_PopOwner();
    GC_PopOwner();  // empty: nothing
    EXPECT_EQ(GC_CurrentOwner(), nullptr);
    EXPECT_EQ(GC_OwnerDepth(), 0);

    // AddRValue pushes its object as owner around the copy: the copy runs the barrier with it.
    QDObjectBase* old = New();
    old->generation = 2;
    QDObjectBase* young = New();
    RValue v;
    v.kind = VALUE_OBJECT;
    v.pObj = young;
    old->AddRValue("p", &v, PROPERTY_ALL);
    EXPECT_TRUE(GC_State().gen[0].rememberedSet.Contains(young));
    EXPECT_TRUE(GC_State().gen[1].rememberedSet.Contains(old));
    EXPECT_EQ(GC_OwnerDepth(), 0);
    // A plain copy with the owner pushed by hand runs the barrier as well.
    QDObjectBase* other = New();
    GC_PushOwner(old);
    RValue w;
    w.kind = VALUE_OBJECT;
    w.pObj = other;
    RValue copy(w);
    GC_PopOwner();
    EXPECT_TRUE(GC_State().gen[0].rememberedSet.Contains(other));
}

TEST_F(GCTest, DisposeRunsOnceAndTheObjectSurvivesOneBackgroundSweep) {
    ASSERT_TRUE(GC_StartThread());
    GC_SetBackground(true);
    QDObjectBase* obj = NewDisposable();
    QDObjectBase* fn = obj->FindValue("dispose")->pObj;

    GC_Step();  // unreachable: dispose is called, the object is kept
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_disposeSelf, obj);
    EXPECT_TRUE(Registered(obj));
    EXPECT_TRUE(obj->flags & OBJECT_FLAG_DISPOSED);
    // The function the dispose call ran is reachable only through the object: it is still alive.
    EXPECT_TRUE(Registered(fn));

    GC_Step();  // still unreachable: handed to the collector thread, no second call
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_FALSE(Registered(obj));
    GC_WaitAndTakeBack();
    EXPECT_TRUE(OnFreeList(obj));
    EXPECT_EQ(obj->slotMap, nullptr);  // its slots were released by the thread
}

TEST_F(GCTest, AnObjectReachableAgainGetsItsDisposeCallAgainLater) {
    QDObjectBase* obj = NewDisposable();
    GC_SetBackground(true);  // no thread: the batch runs on the main thread, same protocol
    GC_Step();
    EXPECT_EQ(g_disposeCalls, 1);
    roots.Hold(obj);  // resurrected by its dispose call, say
    GC_Step();
    EXPECT_FALSE(obj->flags & OBJECT_FLAG_DISPOSED);  // marking cleared the bit
    roots.ds.clear();
    GC_Step();
    EXPECT_EQ(g_disposeCalls, 2);
    EXPECT_TRUE(Registered(obj));
}

TEST_F(GCTest, ForegroundSweepFreesAndDisposesAtOnce) {
    QDObjectBase* obj = NewDisposable();
    QDObjectBase* plain = New();
    GC_Step();
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_FALSE(Registered(obj));
    EXPECT_FALSE(Registered(plain));
    EXPECT_TRUE(OnFreeList(obj));
    EXPECT_EQ(GC_State().gen[0].freed, 2);  // obj and plain; the dispose function survives this sweep
    GC_Step();
    EXPECT_EQ(GC_State().gen[0].freed, 1);  // now the function object
    EXPECT_EQ(Object_Table().count, 0);
}

namespace {
struct DecisionCase {
    int firstLive;
    int secondLive;
    int secondGarbage;
    int expectedTarget;
};
}  // namespace

TEST_F(GCTest, DecisionRuleChoosesTheNextGeneration) {
    const DecisionCase cases[] = {
        {150, 150, 0, 0},     // at most 200 marked: always back to 0
        {200, 500, 0, 1},     // the live set grew 2.5 times: generation 1 next
        {200, 300, 2000, 0},  // grew 1.5 times and most new objects died: stay at 0
        {200, 300, 0, 1},     // grew 1.5 times and nothing died: survivors pile up, generation 1
    };
    for (const DecisionCase& c : cases) {
        TearDown();
        SetUp();
        for (int i = 0; i < c.firstLive; ++i) roots.Hold(New());
        GC_Step();
        EXPECT_EQ(GC_State().targetGeneration, 0);
        EXPECT_EQ(GC_State().gen[0].refMarked, c.firstLive);
        for (int i = c.firstLive; i < c.secondLive; ++i) roots.Hold(New());
        for (int i = 0; i < c.secondGarbage; ++i) New();
        GC_Step();
        EXPECT_EQ(GC_State().gen[0].lastMarked, c.secondLive);
        EXPECT_EQ(GC_State().targetGeneration, c.expectedTarget)
            << c.firstLive << " -> " << c.secondLive << " with " << c.secondGarbage << " dead";
        EXPECT_EQ(GC_State().sequence, 2);
    }
}

TEST_F(GCTest, GenerationTwoCollectionPromotesAndCompacts) {
    QDObjectBase* global = MakeGlobal();
    std::vector<QDObjectBase*> objs;
    for (int i = 0; i < 60; ++i) objs.push_back(New());
    QDObjectBase* older = objs[5];
    older->generation = 1;
    GC_ExtendGenerationRange(1, older->tableIndex);
    roots.Hold(older);
    std::vector<QDObjectBase*> live;
    for (int i = 0; i < 60; i += 3)
        if (objs[i] != older) {
            roots.Hold(objs[i]);
            live.push_back(objs[i]);
        }
    GC_Collect(2, 0, true);

    for (QDObjectBase* o : live) {
        EXPECT_TRUE(Registered(o));
        EXPECT_EQ(o->generation, 1);
    }
    EXPECT_EQ(older->generation, 1);  // only generations below g - 1 move up
    EXPECT_EQ(global->generation, 3);
    const int32_t count = Object_Table().count;
    EXPECT_EQ(count, static_cast<int32_t>(live.size()) + 2);
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_NE(Object_Table().items[i], nullptr) << "gap at " << i;
        EXPECT_EQ(Object_Table().items[i]->tableIndex, i);
    }
    EXPECT_EQ(Object_Table().items[0], global);  // the order is kept
    EXPECT_EQ(GC_State().gen[0].maxIndex, -1);
    EXPECT_EQ(GC_State().gen[1].minIndex, 1);
    EXPECT_EQ(GC_State().gen[1].maxIndex, count - 1);
    EXPECT_EQ(GC_State().gen[3].minIndex, 0);
    // New objects fill the first empty entry after the compacted ones.
    EXPECT_EQ(New()->tableIndex, count);
}

TEST_F(GCTest, FinalPassFreesEverythingWithoutDispose) {
    MakeGlobal();
    QDObjectBase* obj = NewDisposable();
    roots.Hold(obj);
    auto* inst = new FakeInstance(100001, 0);
    inst->tableIndex = QDObjectTable::Add(inst);
    for (int i = 0; i < 10; ++i) New();
    GC_FinalPass();
    EXPECT_EQ(Object_Table().count, 0);
    EXPECT_EQ(g_disposeCalls, 0);
    EXPECT_EQ(Variable_GlobalObject(), nullptr);
    EXPECT_EQ(roots.forgetCalls, 1);
    EXPECT_TRUE(ObjectPools_DisposeEnabled());
    EXPECT_TRUE(OnFreeList(obj));
    // The instance left the table but was not recycled: its room deletes it.
    EXPECT_EQ(inst->tableIndex, -1);
    EXPECT_FALSE(OnFreeList(inst));
    delete inst;
    GC_Reset();
    EXPECT_EQ(GC_State().gen[0].lastSequence, -1);
    EXPECT_EQ(GC_State().gen[0].maxIndex, -1);
    EXPECT_FLOAT_EQ(GC_State().gen[0].refRatio, 4096.0f);
}

TEST_F(GCTest, FullCollectFreesWhatNoRootReachesWhateverItsGeneration) {
    QDObjectBase* global = MakeGlobal();
    QDObjectBase* kept = New();
    global->AddObject("k", kept, PROPERTY_ALL);
    QDObjectBase* old = New();
    old->generation = 2;
    QDObjectBase* inDs = New();
    roots.Hold(inDs);
    GC_FullCollect();
    EXPECT_TRUE(Registered(global));
    EXPECT_TRUE(Registered(kept));
    EXPECT_TRUE(Registered(inDs));
    EXPECT_FALSE(Registered(old));
    // Unlink the child: the next full collection frees it and it leaves the remembered sets.
    global->AddReal("k", 1.0, PROPERTY_ALL);
    GC_FullCollect();
    EXPECT_FALSE(Registered(kept));
    EXPECT_FALSE(GC_State().gen[0].rememberedSet.Contains(kept));
}

TEST_F(GCTest, InstancesOfKeptPersistentRoomsAreRoots) {
    auto* inst = new FakeInstance(100002, 0);
    inst->tableIndex = QDObjectTable::Add(inst);
    QDObjectBase* held = New();
    inst->AddObject("held", held, PROPERTY_ALL);
    roots.running = false;
    roots.room.push_back(inst);  // a room that is not running does not count ...
    roots.kept.push_back(inst);  // ... but the kept copy of a persistent room does
    for (int step = 0; step < 3; ++step) GC_Step();
    GC_Collect(3, 10, true);
    GC_FullCollect();
    EXPECT_TRUE(Registered(inst));
    EXPECT_TRUE(Registered(held));
    EXPECT_FALSE(OnFreeList(inst));

    roots.kept.clear();
    GC_Collect(3, 11, true);  // the earlier major collection promoted both
    EXPECT_FALSE(Registered(held));
    EXPECT_TRUE(Registered(inst));  // never swept: its room deletes it
    QDObjectTable::Remove(inst->tableIndex);
    delete inst;
}

TEST_F(GCTest, EntryInWrongSlotIsReportedAndSweptAtItsPlace) {
    TErrStreamConsole capture;
    tagIConsole* saved = DebugConsole();
    Console_SetDebug(&capture);
    QDObjectBase* keep = New();
    QDObjectBase* wrong = New();
    roots.Hold(keep);
    const int32_t place = wrong->tableIndex;
    wrong->tableIndex = keep->tableIndex;
    GC_Step();
    Console_SetDebug(saved);
    char expected[96];
    snprintf(expected, sizeof expected, "Entry in wrong slot - entry = %d, actual = %d\n", keep->tableIndex, place);
    EXPECT_STREQ(capture.Text(), expected);
    EXPECT_TRUE(Registered(keep));  // the other object's entry was not removed
    EXPECT_EQ(Object_Table().items[place], nullptr);
}

TEST_F(GCTest, IdleCollectorThreadWaitsInsteadOfSpinning) {
    ASSERT_TRUE(GC_StartThread());
    EXPECT_TRUE(GC_ThreadRunning());
    GC_SetBackground(true);
    for (int i = 0; i < 5; ++i) New();
    GC_Step();
    GC_WaitAndTakeBack();
    const uint64_t before = GC_ThreadWakeCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A spinning thread would have looped millions of times; a waiting one wakes at most for its timeout.
    EXPECT_LE(GC_ThreadWakeCount() - before, 2u);
    // A new cycle still wakes it at once.
    for (int i = 0; i < 5; ++i) New();
    GC_Step();
    GC_Step();
    GC_WaitAndTakeBack();
    EXPECT_EQ(Object_Table().count, 0);
}

namespace {
std::thread::id g_deleteThread;
int g_deletes = 0;
struct OwnedProbe : RValuePointee {
    ~OwnedProbe() override {
        g_deleteThread = std::this_thread::get_id();
        ++g_deletes;
    }
};
}  // namespace

TEST_F(GCTest, OwnedPointeesOfBackgroundSweptObjectsAreDeletedOnTheMainThread) {
    ASSERT_TRUE(GC_StartThread());
    GC_SetBackground(true);
    g_deletes = 0;
    QDObjectBase* obj = New();
    RValue* slot = obj->GetOrAddValue("native");
    slot->kind = VALUE_PTR;
    slot->ptr = new OwnedProbe();
    slot->flags = RVALUE_FLAG_OWNED;
    obj->AddString("text", "released by the thread", PROPERTY_ALL);
    GC_Step();  // handed to the thread
    GC_WaitAndTakeBack();
    EXPECT_EQ(g_deletes, 1);
    EXPECT_EQ(g_deleteThread, std::this_thread::get_id());
    EXPECT_TRUE(OnFreeList(obj));
}

TEST_F(GCTest, DeepChainsAreMarkedWithoutRecursion) {
    QDObjectBase* head = New();
    roots.Hold(head);
    QDObjectBase* cur = head;
    for (int i = 0; i < 100000; ++i) {
        QDObjectBase* n = New();
        cur->AddObject("next", n, PROPERTY_ALL);
        cur = n;
    }
    GC_Step();
    EXPECT_EQ(GC_State().gen[0].lastMarked, 100001);
    EXPECT_TRUE(Registered(cur));
}

// Marking runs through prefetch queues and takes the roots in one run: on a mixed graph (sparse maps
// wide, grown and narrow, dense arrays short and wide (a wide one hands out its children a few at a
// time, nested in one another), prototypes, function scopes, older objects reached only through the
// remembered set, shared and cyclic links) it must mark exactly what a plain traversal reaches.
TEST_F(GCTest, QueuedMarkingMarksExactlyWhatIsReachable) {
    constexpr int kCount = 3000;
    std::vector<QDObjectBase*> objs;
    std::vector<std::vector<int>> edges(kCount);
    uint32_t seed = 12345;
    auto rnd = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < kCount; ++i) {
        switch (i % 5) {
            case 0: objs.push_back(QDObjectBase_Alloc(i % 10 ? 40 : 6, VALUE_UNSET, true)); break;  // dense
            case 1: {
                RValue fv;
                objs.push_back(RValue_NewScriptRef(&fv));  // function object
                break;
            }
            default: objs.push_back(New()); break;
        }
    }
    for (int i = 0; i < kCount; ++i) {
        QDObjectBase* o = objs[static_cast<size_t>(i)];
        auto link = [&](int to) { edges[static_cast<size_t>(i)].push_back(to); };
        if (o->kind == OBJECT_KIND_FUNCTION) {
            const int to = static_cast<int>(rnd(kCount));
            auto* f = static_cast<CScriptRef*>(o);
            f->scope.kind = VALUE_OBJECT;
            f->scope.pObj = objs[static_cast<size_t>(to)];
            link(to);
        } else if (o->slots) {
            static const int kShort[] = {0, 2, 4}, kWide[] = {1, 17, 30, 38, 39};
            const bool wide = o->slotCount > 6;
            for (int s : wide ? std::vector<int>(std::begin(kWide), std::end(kWide))
                              : std::vector<int>(std::begin(kShort), std::end(kShort))) {
                const int to = static_cast<int>(rnd(kCount));
                o->slots[s].kind = VALUE_OBJECT;
                o->slots[s].pObj = objs[static_cast<size_t>(to)];
                link(to);
            }
        } else {
            // Every 50th object is wide (a map of many entries); the rest hold one to three links.
            const int n = i % 50 == 2 ? 40 : 1 + static_cast<int>(rnd(3));
            for (int k = 0; k < n; ++k) {
                const int to = static_cast<int>(rnd(kCount));
                char name[16];
                snprintf(name, sizeof name, "p%d", k);
                if (k % 2) {
                    o->AddReal(name, k, PROPERTY_ALL);
                } else {
                    o->AddObject(name, objs[static_cast<size_t>(to)], PROPERTY_ALL);
                    link(to);
                }
            }
        }
        if (i % 7 == 3) {
            const int to = static_cast<int>(rnd(kCount));
            o->prototype = objs[static_cast<size_t>(to)];
            link(to);
        }
    }
    // Some objects become older; what they hold is remembered, as the barrier does for older containers.
    std::vector<bool> older(kCount, false);
    for (int i = 4; i < kCount; i += 97) {
        objs[static_cast<size_t>(i)]->generation = 1;
        older[static_cast<size_t>(i)] = true;
    }
    std::vector<int> rootIdx;
    for (int i = 4; i < kCount; i += 97)
        for (int to : edges[static_cast<size_t>(i)])
            if (!older[static_cast<size_t>(to)]) {
                GC_WriteBarrier(objs[static_cast<size_t>(i)], objs[static_cast<size_t>(to)]);
                rootIdx.push_back(to);
            }
    for (int k = 0; k < 20; ++k) {
        const int r = static_cast<int>(rnd(kCount));
        roots.Hold(objs[static_cast<size_t>(r)]);
        rootIdx.push_back(r);
    }
    // Plain traversal: roots are forced, older objects are not entered otherwise.
    std::vector<bool> reached(kCount, false);
    std::vector<std::pair<int, bool>> work;
    for (int r : rootIdx) work.push_back({r, true});
    int marked = 0;
    while (!work.empty()) {
        auto [i, force] = work.back();
        work.pop_back();
        if (reached[static_cast<size_t>(i)] || (!force && older[static_cast<size_t>(i)])) continue;
        reached[static_cast<size_t>(i)] = true;
        ++marked;
        for (int to : edges[static_cast<size_t>(i)]) work.push_back({to, false});
    }
    ASSERT_GT(marked, 100);
    ASSERT_LT(marked, kCount - 100);

    std::vector<int32_t> slotOf(kCount);
    for (int i = 0; i < kCount; ++i) slotOf[static_cast<size_t>(i)] = objs[static_cast<size_t>(i)]->tableIndex;
    GC_Collect(0, 0, true);
    EXPECT_EQ(GC_State().gen[0].lastMarked, marked);
    for (int i = 0; i < kCount; ++i) {
        const bool kept = Object_Table().items[slotOf[static_cast<size_t>(i)]] == objs[static_cast<size_t>(i)];
        EXPECT_EQ(kept, reached[static_cast<size_t>(i)] || older[static_cast<size_t>(i)]) << "object " << i;
    }
}

namespace {
RValue ObjectValue(QDObjectBase* o) {
    RValue v;
    v.kind = VALUE_OBJECT;
    v.pObj = o;
    return v;
}

// The ways an array holds the object: in a cell, in a cell of an array in a cell, or in a cell of an
// array that also holds itself. The array is made with no owner, as the array-literal built-in makes it.
enum class Shape { Direct, Nested, HoldsItself };
RValue ArrayHolding(QDObjectBase* obj, Shape shape) {
    GC_PushOwner(nullptr);
    RValue arr;
    const RValue v = ObjectValue(obj);
    Array_SetValue(&arr, &v, 0);
    if (shape == Shape::Nested) {
        RValue outer;
        Array_SetValue(&outer, &arr, 1);
        arr = outer;
    } else if (shape == Shape::HoldsItself) {
        Array_SetValue(&arr, &arr, 1);
    }
    GC_PopOwner();
    return arr;
}
// A script's assignment of a whole value to a variable of o (its owner pushed, as the interpreter does).
void Assign(QDObjectBase* o, int32_t slot, const RValue& v) {
    GC_PushOwner(o);
    Array_SetValue(o->GetSlot(slot), &v, ARRAY_INDEX_WHOLE);
    GC_PopOwner();
}
// Undoes HoldsItself's loop (the array would otherwise keep itself for ever).
void BreakLoop(RValue* arr, Shape shape) {
    if (shape != Shape::HoldsItself) return;
    const RValue zero;
    Array_SetElement(arr, &zero, 1);
}
}  // namespace

// An object named only by an array, whoever holds the array and however deep the object sits, lives
// through collections of every generation, and is freed once the array no longer names it.
TEST_F(GCTest, ObjectsHeldOnlyInArraysLiveWhileTheArrayNamesThem) {
    enum class Holder { Global, DataStructure, Instance };
    QDObjectBase* global = MakeGlobal();
    auto* inst = new FakeInstance(100003, 0);
    inst->tableIndex = QDObjectTable::Add(inst);
    roots.room.push_back(inst);
    int32_t sequence = 0;
    for (Holder holder : {Holder::Global, Holder::DataStructure, Holder::Instance}) {
        for (Shape shape : {Shape::Direct, Shape::Nested, Shape::HoldsItself}) {
            SCOPED_TRACE(testing::Message() << "holder " << int(holder) << ", shape " << int(shape));
            QDObjectBase* obj = New();
            obj->AddReal("v", 7.0, PROPERTY_ALL);
            RValue* held = nullptr;
            {
                RValue arr = ArrayHolding(obj, shape);
                if (holder == Holder::DataStructure) {
                    roots.ds.push_back(arr);
                } else {
                    QDObjectBase* o = holder == Holder::Global ? global : inst;
                    Assign(o, 5, arr);
                    held = o->GetSlot(5);
                }
            }
            for (int32_t g : {0, 1, 2, 3, 0, 1, 0}) {
                GC_Collect(g, sequence++, true);
                ASSERT_TRUE(Registered(obj)) << "after a collection of generation " << g;
            }
            if (held) {
                BreakLoop(held, shape);
                RValue_SetReal(held, 0.0);
            } else {
                BreakLoop(&roots.ds.back(), shape);
                roots.ds.clear();
            }
            for (int32_t g : {0, 1, 2, 3}) GC_Collect(g, sequence++, true);
            EXPECT_FALSE(Registered(obj));
        }
    }
    QDObjectTable::Remove(inst->tableIndex);
    delete inst;
}

// A holder that has grown older than the youngest generation keeps a young object stored into its array
// by a path that does not name the holder (a built-in writing through its argument's copy of the array,
// a write into a nested array through a copy of it, or a whole array filled elsewhere).
TEST_F(GCTest, AnOlderHolderKeepsAYoungObjectStoredIntoItsArray) {
    enum class Store { ThroughACopy, IntoANestedArray, WholeArray };
    QDObjectBase* global = MakeGlobal();
    int32_t sequence = 0;
    for (Store store : {Store::ThroughACopy, Store::IntoANestedArray, Store::WholeArray}) {
        SCOPED_TRACE(testing::Message() << "store " << int(store));
        QDObjectBase* holder = New();
        global->AddObject("holder", holder, PROPERTY_ALL);
        const int32_t slot = 3;
        if (store != Store::WholeArray) {
            RValue arr;
            const RValue zero;
            Array_SetValue(&arr, &zero, 0);
            if (store == Store::IntoANestedArray) {
                RValue outer;
                Array_SetValue(&outer, &arr, 0);
                arr = outer;
            }
            Assign(holder, slot, arr);
        }
        GC_Collect(2, sequence++, true);  // promotes the holder
        ASSERT_EQ(holder->generation, 1);

        QDObjectBase* young = New();
        const RValue v = ObjectValue(young);
        GC_PushOwner(nullptr);
        if (store == Store::ThroughACopy) {
            RValue copy(*holder->GetSlot(slot));
            Array_SetElement(&copy, &v, 1);
        } else if (store == Store::IntoANestedArray) {
            RValue inner(*Array_GetReadableElement(holder->GetSlot(slot), 0));
            Array_SetElement(&inner, &v, 1);
        }
        GC_PopOwner();
        if (store == Store::WholeArray) {
            Assign(holder, slot, ArrayHolding(young, Shape::Direct));
        }
        for (int32_t g : {0, 0, 1, 0, 2, 0}) {
            GC_Collect(g, sequence++, true);
            ASSERT_TRUE(Registered(young)) << "after a collection of generation " << g;
        }
        RValue_SetReal(holder->GetSlot(slot), 0.0);
        for (int32_t g : {0, 1, 2, 3}) GC_Collect(g, sequence++, true);
        EXPECT_FALSE(Registered(young));
        EXPECT_TRUE(Registered(holder));
    }
}

// A full collection over more objects than its sweep fetches ahead, with and without a "dispose" name in
// the game: the survivors keep every property, the rest are freed (a disposable one disposed once), and
// the objects made next start empty although they take the freed objects' slot maps.
TEST_F(GCTest, FullCollectKeepsSurvivorsWholeAndTheNextObjectsStartEmpty) {
    struct Case {
        const char* name;
        bool withDispose;
        int objects;
    };
    const Case cases[] = {{"no dispose name", false, 100}, {"a disposable among the garbage", true, 100}, {"fewer than fetched ahead", false, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<QDObjectBase*> all;
        for (int i = 0; i < c.objects; ++i) {
            QDObjectBase* o = New();
            o->AddReal("a", i, PROPERTY_ALL);
            o->AddReal("b", 2 * i, PROPERTY_ALL);
            if (i % 3 == 0) roots.Hold(o);
            all.push_back(o);
        }
        QDObjectBase* disposable = c.withDispose ? NewDisposable() : nullptr;
        GC_FullCollect();
        for (int i = 0; i < c.objects; ++i) {
            QDObjectBase* o = all[static_cast<size_t>(i)];
            if (i % 3 != 0) {
                EXPECT_FALSE(Registered(o)) << i;
                continue;
            }
            ASSERT_TRUE(Registered(o)) << i;
            ASSERT_TRUE(o->HasValue("a") && o->HasValue("b")) << i;
            EXPECT_EQ(o->FindValue("a")->val, i);
            EXPECT_EQ(o->FindValue("b")->val, 2 * i);
        }
        if (disposable) {
            EXPECT_FALSE(Registered(disposable));
        }
        EXPECT_EQ(g_disposeCalls, c.withDispose ? 1 : 0);
        for (int i = 0; i < c.objects; ++i) {
            QDObjectBase* fresh = New();
            EXPECT_FALSE(fresh->HasValue("a"));
            fresh->AddReal("b", -1, PROPERTY_ALL);
            EXPECT_FALSE(fresh->HasValue("a"));
            ASSERT_NE(fresh->slotMap, nullptr);
            EXPECT_EQ(fresh->slotMap->count, 1);
        }
        // The survivors are untouched by the new objects.
        for (int i = 0; i < c.objects; i += 3) EXPECT_EQ(all[static_cast<size_t>(i)]->FindValue("b")->val, 2 * i);
    }
}
