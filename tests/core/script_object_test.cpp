#include "core/script_object.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/function_object.h"
#include "core/hash_map.h"
#include "core/object_table.h"
#include "core/variable_ids.h"
#include "support/subsystem_reset.h"

namespace {
class ScriptObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDObjectTable::Reset();
        QDObjectBase_DeleteFreeList();
        Variable_InitTables(4, 4);
        Variable_SetGlobalObject(nullptr);
        ObjectPools_SetDisposeEnabled(true);
    }
    void TearDown() override {
        testsupport::ResetCoreRegistries();
    }
};

int g_objectDisposeCalls = 0;
CInstance* g_objectDisposeSelf = nullptr;
QD_BUILTIN(ObjectDisposeHandler) {
    ++g_objectDisposeCalls;
    g_objectDisposeSelf = self;
}
}  // namespace

TEST_F(ScriptObjectTest, TableReusesLowestFreedIndexAndGrowsByThreeHalves) {
    std::vector<QDObjectBase*> objs;
    for (int i = 0; i < 10; ++i) objs.push_back(QDObjectBase_Alloc(0, VALUE_UNSET, false));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(objs[i]->tableIndex, i);
    QDObjectBase_Free(objs[7]);
    QDObjectBase_Free(objs[3]);
    QDObjectBase* a = QDObjectBase_Alloc(0, VALUE_UNSET, false);
    QDObjectBase* b = QDObjectBase_Alloc(0, VALUE_UNSET, false);
    EXPECT_EQ(a->tableIndex, 3);
    EXPECT_EQ(b->tableIndex, 7);
    // Freed objects are recycled: the two new ones are the two freed ones.
    EXPECT_TRUE((a == objs[3] && b == objs[7]) || (a == objs[7] && b == objs[3]));

    while (Object_Table().count < 128) QDObjectBase_Alloc(0, VALUE_UNSET, false);
    EXPECT_EQ(Object_Table().capacity, 128);
    QDObjectBase_Alloc(0, VALUE_UNSET, false);  // the 129th
    EXPECT_EQ(Object_Table().capacity, 192);
    while (Object_Table().count < 192) QDObjectBase_Alloc(0, VALUE_UNSET, false);
    QDObjectBase_Alloc(0, VALUE_UNSET, false);  // the 193rd
    EXPECT_EQ(Object_Table().capacity, 288);
    for (int i = 0; i < Object_Table().capacity; ++i)
        if (Object_Table().items[i]) QDObjectBase_Free(Object_Table().items[i]);
    EXPECT_EQ(Object_Table().count, 0);
}

TEST_F(ScriptObjectTest, DenseAndSparseSlots) {
    QDObjectBase* none = QDObjectBase_Alloc(0, VALUE_UNSET, true);
    EXPECT_EQ(none->slots, nullptr);  // slot count 0: sparse even when dense was asked for
    RValue* s = none->GetSlot(5);
    EXPECT_EQ(s->Kind(), VALUE_UNSET);
    EXPECT_EQ(none->FindOrAllocSlot(5), s);  // same record twice

    QDObjectBase* dense = QDObjectBase_Alloc(3, VALUE_UNSET, true);
    ASSERT_NE(dense->slots, nullptr);
    EXPECT_EQ(dense->GetSlot(2), &dense->slots[2]);
    EXPECT_EQ(dense->GetSlot(2)->Kind(), VALUE_UNSET);
    EXPECT_EQ(dense->slotMap, nullptr);
    // A slot past the dense array grows it instead of indexing past the block.
    RValue* far = dense->GetSlot(10);
    EXPECT_EQ(far, &dense->slots[10]);
    EXPECT_EQ(far->Kind(), VALUE_UNSET);

    // The sparse map: 5 slots fit capacity 8; the 6th doubles it first.
    QDObjectBase* sp = QDObjectBase_Alloc(0, VALUE_UNSET, false);
    for (int i = 0; i < 5; ++i) sp->FindOrAllocSlot(i * 7);
    EXPECT_EQ(sp->slotMap->capacity, 8);
    sp->FindOrAllocSlot(99);
    EXPECT_EQ(sp->slotMap->capacity, 16);
    for (int i = 0; i < 5; ++i) EXPECT_NE(sp->slotMap->Find(i * 7), nullptr);
    EXPECT_NE(sp->slotMap->Find(99), nullptr);
    EXPECT_EQ(sp->slotMap->Find(98), nullptr);
}

// The sparse map keeps its own storage layout (record pointers and keys in one block, the first block
// inside the map's allocation) but the integer map's rules: the same places, so the same walk order, the
// same growth points and the same look-ups, before and after it outgrows its first block.
TEST_F(ScriptObjectTest, SparseMapKeepsTheIntegerMapsPlacesAcrossGrowth) {
    std::mt19937 rng(11);
    for (int32_t range : {12, 40, 5000}) {
        SlotMap* map = SlotMap_Create(8);
        HashMap<int32_t, RValue*> ref;
        std::vector<RValue> records(300);
        for (size_t n = 0; n < records.size(); ++n) {
            const int32_t key = static_cast<int32_t>(rng() % static_cast<uint32_t>(range));
            if (map->Find(key)) {
                ASSERT_EQ(map->Find(key), *ref.FindValue(key));
                continue;
            }
            map->Insert(key, &records[n]);
            ref.Insert(key, &records[n]);
            ASSERT_EQ(map->capacity, ref.Capacity()) << "after " << n << " insertions, range " << range;
            ASSERT_EQ(map->count, ref.Count());
            // Walk orders agree, key and record alike.
            int32_t cur = 0, key2 = 0, refCur = 0, refKey = 0;
            RValue* v = nullptr;
            while (map->Next(&cur, &key2, &v)) {
                RValue** rv = ref.Next(refCur, &refKey);
                ASSERT_NE(rv, nullptr);
                ASSERT_EQ(key2, refKey);
                ASSERT_EQ(v, *rv);
                ASSERT_EQ(cur, refCur);
            }
            ASSERT_EQ(ref.Next(refCur, &refKey), nullptr);
            // The in-line look-up from a key's home place finds what the probe finds, colliding and absent
            // keys too.
            for (int32_t k = -1; k < range + 8; ++k) ASSERT_EQ(map->FindAtHome(k), map->Find(k)) << "key " << k;
        }
        EXPECT_EQ(map->Inline(), map->capacity == 8) << "the first block is the map's own until it grows";
        for (int32_t k = range; k < range + 50; ++k) EXPECT_EQ(map->Find(k), nullptr);
        SlotMap_Destroy(map);
    }
}

// A plain object's first record and first map live in the object's own block, and past its first places
// the map's record pointers move to a block of their own. Neither changes the map's places: the walk is
// that of a map made alone. Every pooled record goes back on the main thread's free and on the collector
// thread's, the one in the block never (the sanitizers report a grown block left behind or freed twice),
// and the recycled block gets an empty map and its record again in the same places.
TEST_F(ScriptObjectTest, AMapInTheObjectsBlockWalksAsAMapOfItsOwnAcrossGrowthAndFrees) {
    for (bool collectorFrees : {false, true}) {
        for (int32_t keys : {1, 5, 6, 40}) {
            SCOPED_TRACE(testing::Message() << keys << " keys, collector frees " << collectorFrees);
            QDObjectBase* obj = QDObjectBase_Alloc(0, VALUE_UNSET, false);
            const auto* room = reinterpret_cast<const RValue*>(reinterpret_cast<char*>(obj) + sizeof(QDObjectBase));
            const auto* inBlock = reinterpret_cast<const SlotMap*>(room + 1);
            SlotMap* alone = SlotMap_Create(8);
            std::vector<RValue> records(static_cast<size_t>(keys));
            std::mt19937 rng(static_cast<uint32_t>(keys));
            for (int32_t i = 0; i < keys; ++i) {
                const int32_t key = static_cast<int32_t>(rng() % 1000u);
                RValue* v = obj->FindOrAllocSlot(key);
                if (i == 0) {
                    EXPECT_EQ(v, room) << "the first record is the block's";
                } else if (!alone->Find(key)) {
                    EXPECT_NE(v, room);
                }
                v->kind = VALUE_REAL;
                v->val = i;
                if (!alone->Find(key)) alone->Insert(key, &records[static_cast<size_t>(i)]);
            }
            ASSERT_EQ(obj->slotMap, inBlock);
            EXPECT_EQ(obj->slotMap->capacity, alone->capacity);
            EXPECT_EQ(obj->slotMap->Inline(), obj->slotMap->capacity == 8);
            int32_t cur = 0, aloneCur = 0, key = 0, aloneKey = 0;
            RValue *v = nullptr, *aloneV = nullptr;
            while (obj->slotMap->Next(&cur, &key, &v)) {
                ASSERT_TRUE(alone->Next(&aloneCur, &aloneKey, &aloneV));
                EXPECT_EQ(key, aloneKey);
            }
            EXPECT_FALSE(alone->Next(&aloneCur, &aloneKey, &aloneV));
            const int32_t distinct = alone->count;
            SlotMap_Destroy(alone);

            if (collectorFrees) {
                // What the sweep and the collector's thread do with a dead object.
                QDObjectTable::Remove(obj->tableIndex);
                obj->tableIndex = -1;
                ObjectPoolReturns returns;
                QDObjectBase::FreeSlots(obj, &returns);
                EXPECT_EQ(returns.recordCount, distinct - 1);
                for (int32_t r = 0; r < returns.recordCount; ++r) EXPECT_NE(returns.records[r], room);
                returns.AddObject(obj);
                ObjectPools_TakeBack(&returns);
                EXPECT_EQ(returns.objectCount, 0);
                returns.Release();
            } else {
                QDObjectBase_Free(obj);
            }
            EXPECT_EQ(obj->slotMap, nullptr);
            ASSERT_TRUE(ObjectPools_IsFree(obj));
            QDObjectBase* again = QDObjectBase_Alloc(0, VALUE_UNSET, false);
            ASSERT_EQ(again, obj);
            EXPECT_EQ(again->slotMap, nullptr);
            RValue* first = again->FindOrAllocSlot(3);
            EXPECT_EQ(first, room);
            first->kind = VALUE_UNDEFINED;
            ASSERT_EQ(again->slotMap, inBlock);
            EXPECT_EQ(again->slotMap->count, 1);
            EXPECT_TRUE(again->slotMap->Inline());
            QDObjectBase_Free(again);
        }
    }
    // An object made elsewhere (an instance, a function object, one on the stack) has no such room: its map
    // is a block of its own, freed with it.
    QDObjectBase local(0, VALUE_UNSET);
    local.FindOrAllocSlot(2);
    EXPECT_EQ(local.flags & OBJECT_FLAG_MAP_ROOM, 0u);
    EXPECT_NE(reinterpret_cast<char*>(local.slotMap), reinterpret_cast<char*>(&local) + sizeof(QDObjectBase));
}

TEST_F(ScriptObjectTest, FindValueCreatesHasValueDoesNot) {
    QDObjectBase* o = QDObjectBase_Alloc(0, VALUE_UNSET, false);
    EXPECT_EQ(o->FindValue("never_registered"), nullptr);
    Variable_FindSlot(o, "known");  // the registry holds the name now
    EXPECT_FALSE(o->HasValue("known"));
    EXPECT_EQ(o->slotMap, nullptr);  // HasValue made nothing
    RValue* v = o->FindValue("known");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Kind(), VALUE_UNSET);
    EXPECT_EQ(o->slotMap->count, 1);
    EXPECT_FALSE(o->HasValue("known"));  // present but unset
    o->AddReal("known", 2.5, PROPERTY_ALL);
    EXPECT_TRUE(o->HasValue("known"));
}

TEST_F(ScriptObjectTest, AddersStoreKindsAndFlagsAndRespectExtensible) {
    QDObjectBase* o = QDObjectBase_Alloc(0, VALUE_UNSET, false);
    o->AddBool("b", true, PROPERTY_ENUMERABLE);
    o->AddInt("i", 5, PROPERTY_ALL);
    o->AddString("s", "text", PROPERTY_WRITABLE);
    RValue* b = o->FindValue("b");
    EXPECT_EQ(b->Kind(), VALUE_BOOL);
    EXPECT_EQ(b->val, 1.0);
    EXPECT_EQ(b->flags, PROPERTY_ENUMERABLE);
    EXPECT_EQ(o->FindValue("i")->Kind(), VALUE_REAL);
    EXPECT_EQ(o->FindValue("i")->val, 5.0);
    EXPECT_STREQ(RValue_GetText(o->FindValue("s")), "text");
    // Replacing a string releases the old one (the sanitizer would see a leak otherwise).
    o->AddString("s", "other", PROPERTY_ALL);
    EXPECT_STREQ(RValue_GetText(o->FindValue("s")), "other");

    o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    o->AddInt("i", 9, PROPERTY_ALL);
    EXPECT_EQ(o->FindValue("i")->val, 5.0);
    QDObjectBase_Free(o);  // releases the string
}

TEST_F(ScriptObjectTest, DisposeCalledOnceOnPlainSparseObjectsOnly) {
    RValue fn;
    CScriptRef* ref = RValue_NewScriptRef(&fn);
    ref->nativeHandler = ObjectDisposeHandler;

    QDObjectBase* o = QDObjectBase_Alloc(0, VALUE_UNSET, false);
    o->AddObject("dispose", ref, PROPERTY_ALL);
    g_objectDisposeCalls = 0;
    QDObjectBase_Free(o);
    EXPECT_EQ(g_objectDisposeCalls, 1);
    EXPECT_EQ(g_objectDisposeSelf, reinterpret_cast<CInstance*>(o));

    // A dense object is never asked.
    QDObjectBase* d = QDObjectBase_Alloc(2, VALUE_UNSET, true);
    d->AddObject("dispose", ref, PROPERTY_ALL);
    g_objectDisposeCalls = 0;
    QDObjectBase_Free(d);
    EXPECT_EQ(g_objectDisposeCalls, 0);

    // Nor while the dispose switch is off (the collector's final pass).
    QDObjectBase* off = QDObjectBase_Alloc(0, VALUE_UNSET, false);
    off->AddObject("dispose", ref, PROPERTY_ALL);
    ObjectPools_SetDisposeEnabled(false);
    QDObjectBase_Free(off);
    ObjectPools_SetDisposeEnabled(true);
    EXPECT_EQ(g_objectDisposeCalls, 0);
    QDObjectBase_Free(ref);
}

TEST_F(ScriptObjectTest, RecycledObjectComesBackCleanAndSlotRecordsAreReused) {
    QDObjectBase* o = QDObjectBase_Alloc(0, VALUE_UNSET, false);
    o->FindOrAllocSlot(0);  // the record in the block
    RValue* rec = o->FindOrAllocSlot(1);
    o->className = "Locals";
    QDObjectBase_Free(o);
    EXPECT_EQ(ObjectPools_FreeObjects(), o);
    EXPECT_EQ(ObjectPools_RecycledSlots(), rec);
    QDObjectBase* again = QDObjectBase_Alloc(4, 0, true);
    EXPECT_EQ(again, o);
    EXPECT_EQ(again->className, nullptr);
    // Only what tells of the block itself stays.
    EXPECT_EQ(again->flags & ~(OBJECT_FLAG_IN_COLLECTOR_SET | OBJECT_FLAG_MAP_ROOM), OBJECT_FLAG_EXTENSIBLE);
    EXPECT_EQ(again->slotMap, nullptr);
    ASSERT_NE(again->slots, nullptr);
    EXPECT_EQ(again->GetSlot(3)->Kind(), 0u);
    QDObjectBase* other = QDObjectBase_Alloc(0, VALUE_UNSET, false);
    other->FindOrAllocSlot(7);
    EXPECT_EQ(other->FindOrAllocSlot(8), rec);  // the recycled record first
}

TEST_F(ScriptObjectTest, FunctionObjectsAreDeletedNeverRecycled) {
    RValue v;
    CScriptRef* f = RValue_NewScriptRef(&v);
    EXPECT_EQ(v.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(RValue_KindName(&v), "method");
    EXPECT_EQ(f->kind, OBJECT_KIND_FUNCTION);
    EXPECT_EQ(f->scope.Kind(), VALUE_UNSET);
    EXPECT_EQ(f->boundThis.Kind(), VALUE_UNSET);
    int32_t index = f->tableIndex;
    ASSERT_GE(index, 0);
    EXPECT_EQ(Object_Table().items[index], f);
    QDObjectBase_Free(f);  // ASan reports a leak if this did not delete it
    EXPECT_EQ(Object_Table().items[index], nullptr);
    EXPECT_EQ(ObjectPools_FreeObjects(), nullptr);
}

// The record in an object's block holds its first slot: every way of dropping the slots releases its value
// once (the string's count shows it), alone in its map or beside a pooled record, and none gives it to the
// pooled records; the block's next object takes it again. Objects made under -vmtrace carry their record of
// where they were made until deleted.
TEST_F(ScriptObjectTest, TheRecordInTheBlockIsReleasedByEveryFreeAndNeverPooled) {
    enum Path { kFree, kCollectorThread, kCopyOver, kDelete };
    for (bool traced : {false, true}) {
        for (bool alone : {false, true}) {
            for (Path path : {kFree, kCollectorThread, kCopyOver, kDelete}) {
                SCOPED_TRACE(testing::Message() << "path " << path << ", alone " << alone << ", traced " << traced);
                QDObjectBase_DeleteFreeList();  // a new block, made under the trace switch
                VM_SetTraceObjects(traced);
                QDObjectBase* o = QDObjectBase_Alloc(0, VALUE_UNSET, false);
                VM_SetTraceObjects(false);
                ASSERT_EQ(o->trace != nullptr, traced);
                if (traced) {
                    EXPECT_STREQ(o->trace->site, "");
                }
                const auto* room = reinterpret_cast<const RValue*>(reinterpret_cast<char*>(o) + sizeof(QDObjectBase));
                RValue held;
                RValue_InitString(&held, "held");
                RValue* first = o->FindOrAllocSlot(5);
                ASSERT_EQ(first, room);
                *first = held;
                ASSERT_EQ(held.pRefString->refCount, 2);
                RValue* second = nullptr;
                if (!alone) {
                    second = o->FindOrAllocSlot(6);
                    ASSERT_NE(second, room);
                    second->kind = VALUE_REAL;
                }
                RValue* const pooledTop = ObjectPools_RecycledSlots();
                switch (path) {
                case kFree:
                    QDObjectBase_Free(o);
                    break;
                case kCollectorThread: {
                    QDObjectTable::Remove(o->tableIndex);
                    o->tableIndex = -1;
                    ObjectPoolReturns returns;
                    QDObjectBase::FreeSlots(o, &returns);
                    ASSERT_EQ(returns.recordCount, alone ? 0 : 1);
                    if (!alone) {
                        EXPECT_EQ(returns.records[0], second);
                    }
                    returns.AddObject(o);
                    ObjectPools_TakeBack(&returns);
                    returns.Release();
                    break;
                }
                case kCopyOver: {
                    QDObjectBase* source = QDObjectBase_Alloc(0, VALUE_UNSET, false);
                    source->FindOrAllocSlot(9)->kind = VALUE_BOOL;
                    o->CopySlotsFrom(source);
                    EXPECT_EQ(o->slotMap->count, 1);
                    EXPECT_EQ(o->slotMap->Find(9), room);
                    QDObjectBase_Free(source);
                    QDObjectBase_Free(o);
                    break;
                }
                case kDelete:
                    QDObjectTable::Remove(o->tableIndex);
                    delete o;  // the sanitizers see a trace record left behind or a record freed with its block
                    break;
                }
                EXPECT_EQ(held.pRefString->refCount, 1);
                EXPECT_EQ(ObjectPools_RecycledSlots(), alone ? pooledTop : second);
                if (path == kDelete) continue;
                QDObjectBase* again = QDObjectBase_Alloc(0, VALUE_UNSET, false);
                ASSERT_EQ(again, o);
                EXPECT_EQ(again->FindOrAllocSlot(1), room);
                if (!alone) {
                    EXPECT_EQ(again->FindOrAllocSlot(2), second);
                }
                QDObjectBase_Free(again);
            }
        }
    }
}
