// The collector's costs: a generation-0 collection with 100,000 live objects, and the allocation rate of
// short-lived script objects with the collector on (background sweeping, one step per 1,000 objects).
// Peers in the same run: a bare walk over the same live objects (the least any marking must touch),
// timed inside the collection's benchmark, and the same allocations freed explicitly with the collector
// off.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "core/gc.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"

namespace {
constexpr int kLive = 100000;

class YoungRoots : public GCRootSource {
public:
    std::vector<QDObjectBase*> young;
    bool RoomRunning() override { return false; }
    void VisitRoomInstances(ObjectVisitor, void*) override {}
    void VisitKeptRoomInstances(ObjectVisitor, void*) override {}
    void VisitDataStructureValues(ValueVisitor visit, void* ctx) override {
        RValue v;
        v.kind = VALUE_OBJECT;
        for (QDObjectBase* o : young) {
            v.pObj = o;
            visit(&v, ctx);
        }
    }
};
YoungRoots g_roots;

void StartRun(bool collector) {
    QDObjectTable::Reset();
    QDObjectBase_DeleteFreeList();
    Variable_InitTables(4, 4);
    g_roots.young.clear();
    GC_SetRoots(&g_roots);
    GC_Init(collector ? GC_INFO_FLAG_SCRIPT_OBJECTS : 0);
}

void EndRun() {
    GC_SetBackground(false);
    Variable_SetGlobalObject(nullptr);
    GC_WaitAndTakeBack();
    GC_FinalPass();
    GC_Init(0);
    for (int32_t i = 0; i < Object_Table().capacity; ++i)
        if (QDObjectBase* o = Object_Table().items[i]) QDObjectBase_Free(o);
    QDObjectBase_DeleteFreeList();
    Variable_FreeTables();
}

// A holder with a dense array of kLive objects, each with two number slots and a link to the next one.
void BuildLiveSet() {
    QDObjectBase* holder = QDObjectBase_Alloc(kLive, VALUE_UNSET, true);
    QDObjectBase* prev = nullptr;
    for (int i = 0; i < kLive; ++i) {
        QDObjectBase* o = QDObjectBase_Alloc(0, VALUE_UNSET, false);
        o->AddReal("x", i, PROPERTY_ALL);
        o->AddReal("y", -i, PROPERTY_ALL);
        if (prev) o->AddObject("prev", prev, PROPERTY_ALL);
        holder->slots[i].kind = VALUE_OBJECT;
        holder->slots[i].pObj = o;
        prev = o;
    }
    // Reachable from the global object (generation 3), as a game keeps its long-lived data.
    Variable_SetGlobalObject(QDObjectBase_Alloc(0, VALUE_UNSET, false));
    GC_AdoptGlobalObject(Variable_GlobalObject());
    Variable_GlobalObject()->AddObject("holder", holder, PROPERTY_ALL);
}

// Bare walk: touch each live object once through the holder (no marking, no sweep), the least any
// marking must touch.
uint64_t WalkLive(QDObjectBase* holder) {
    uint64_t sum = 0;
    for (int i = 0; i < kLive; ++i) {
        QDObjectBase* o = holder->slots[i].pObj;
        uint32_t stamp = o->visitStamp;
        sum += stamp + static_cast<uint64_t>(o->slotMap->count);
        // Written back unchanged (the collector reads the stamps), but written: marking writes it too.
        benchmark::DoNotOptimize(stamp);
        o->visitStamp = stamp;
    }
    return sum;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Every live object in generation 0 (the holder is in generation 0's remembered set, stored into the
// global object): the collection marks all of them and walks the whole table. The peer, the bare walk
// over the same objects, runs in the same iterations; each side is timed on its second run so that it
// meets the cache state its own previous run left. Reported time: the collection; walk_ms and ratio
// (collection / walk) beside it.
void BM_Gen0Collect_100kLiveYoung(benchmark::State& state) {
    StartRun(true);
    GC_SetBackground(false);
    BuildLiveSet();
    QDObjectBase* holder = Variable_GlobalObject()->FindValue("holder")->pObj;
    int32_t seq = 0;
    double collectTotal = 0, walkTotal = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WalkLive(holder));
        auto a = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(WalkLive(holder));
        auto b = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(GC_Collect(0, seq++, true));
        auto c = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(GC_Collect(0, seq++, true));
        auto d = std::chrono::steady_clock::now();
        walkTotal += Seconds(a, b);
        collectTotal += Seconds(c, d);
        state.SetIterationTime(Seconds(c, d));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["marked"] = GC_State().gen[0].lastMarked;
    state.counters["walk_ms"] = walkTotal / n * 1e3;
    state.counters["ratio"] = walkTotal > 0 ? collectTotal / walkTotal : 0;
    EndRun();
}
BENCHMARK(BM_Gen0Collect_100kLiveYoung)->UseManualTime()->Unit(benchmark::kMillisecond);

// The usual case: the live set has been promoted by a major collection; each step's generation-0
// collection meets 1,000 new objects, half of them still held by a data structure.
void BM_Gen0Collect_100kLiveOld(benchmark::State& state) {
    StartRun(true);
    GC_SetBackground(false);
    BuildLiveSet();
    GC_Collect(2, 0, true);
    int32_t seq = 1;
    for (auto _ : state) {
        state.PauseTiming();
        g_roots.young.clear();
        for (int i = 0; i < 1000; ++i) {
            QDObjectBase* o = QDObjectBase_Alloc(0, VALUE_UNSET, false);
            o->AddReal("x", i, PROPERTY_ALL);
            if (i & 1) g_roots.young.push_back(o);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(GC_Collect(0, seq++, true));
    }
    state.counters["marked"] = GC_State().gen[0].lastMarked;
    state.counters["freed"] = GC_State().gen[0].freed;
    g_roots.young.clear();
    EndRun();
}
BENCHMARK(BM_Gen0Collect_100kLiveOld)->Unit(benchmark::kMillisecond);

void MakeShortLived(QDObjectBase* o, int i) {
    o->AddReal("x", i, PROPERTY_ALL);
    o->AddReal("y", i, PROPERTY_ALL);
    o->AddString("name", "short-lived", PROPERTY_ALL);
}

// Short-lived objects with the collector on: dropped at once, reclaimed by the step collections
// (background mode: the collector thread releases their slots).
void BM_AllocShortLived_CollectorOn(benchmark::State& state) {
    StartRun(true);
    GC_SetBackground(true);
    GC_StartThread();
    int i = 0;
    for (auto _ : state) {
        MakeShortLived(QDObjectBase_Alloc(0, VALUE_UNSET, false), i);
        if (++i % 1000 == 0) GC_Step();
    }
    state.SetItemsProcessed(state.iterations());
    GC_StopThread();
    EndRun();
}
BENCHMARK(BM_AllocShortLived_CollectorOn);

// Same objects in foreground mode (the main thread releases the slots in the sweep).
void BM_AllocShortLived_CollectorForeground(benchmark::State& state) {
    StartRun(true);
    GC_SetBackground(false);
    int i = 0;
    for (auto _ : state) {
        MakeShortLived(QDObjectBase_Alloc(0, VALUE_UNSET, false), i);
        if (++i % 1000 == 0) GC_Step();
    }
    state.SetItemsProcessed(state.iterations());
    EndRun();
}
BENCHMARK(BM_AllocShortLived_CollectorForeground);

// Peer: collector off, every object freed explicitly right after use.
void BM_AllocShortLived_ExplicitFree(benchmark::State& state) {
    StartRun(false);
    int i = 0;
    for (auto _ : state) {
        QDObjectBase* o = QDObjectBase_Alloc(0, VALUE_UNSET, false);
        MakeShortLived(o, i++);
        QDObjectBase_Free(o);
    }
    state.SetItemsProcessed(state.iterations());
    EndRun();
}
BENCHMARK(BM_AllocShortLived_ExplicitFree);
}  // namespace
