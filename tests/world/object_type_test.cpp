// Object types: the OBJT reader by bytecode version and its checks, the event lookups with inheritance,
// the table's walking order, and run-time additions and deletions.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "core/code.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_file.h"
#include "runner/gen8_header.h"
#include "support/world_fixture.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
// Checks how object types are read from OBJT bytes, looked up, walked, added and deleted. The
// reader tests describe objects to an asset writer, build a file image, in some cases overwrite
// single words at offsets found by following the image's own pointers, and run the object reader
// on the OBJT chunk alone. The other tests use event tables directly or objects made at run time.
// The object table and the bytecode version are global, so a build and its load must use the same
// version, and a failed load can be checked against the table an earlier one left.
class ObjectTypes : public WorldFixture {
protected:
    packer::AssetWriter w;
    void SetUp() override {
        WorldFixture::SetUp();
        // Events name their code by index, so these entries give actions 0, 1 and 2 something to
        // refer to. A test that swaps in another writer has to add its own.
        for (const char* name : {"c0", "c1", "c2"}) w.AddCode({.name = name, .bytecode = {0, 0, 0, 0}});
    }
    void TearDown() override {
        // The version is global and would otherwise carry over into the next test.
        GeneralHeader_SetBytecodeVersion(0);
        WorldFixture::TearDown();
    }
    // Serializes all that w holds, in the layout of the given version. The header field has 8
    // bits, so versions must stay below 256. A writer error is recorded as a failure, but the test
    // goes on with an empty vector.
    std::vector<uint8_t> Build(int version) {
        w.header.bytecodeVersion = uint8_t(version);
        std::string error;
        auto bytes = w.Build(&error);
        EXPECT_FALSE(bytes.empty()) << error;
        return bytes;
    }
    // Sets the reader's version by hand, since only the OBJT chunk is read here and not the header
    // that carries it. False means the chunk was refused.
    bool Load(std::vector<uint8_t>& bytes, int version) {
        GeneralHeader_SetBytecodeVersion(version);
        return ReadChunk(bytes, "OBJT", Object_Load);
    }
    // Copies with memcpy because a file offset need not be aligned for uint32_t. The caller must
    // keep at + 4 within the vector.
    static uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
        uint32_t v = 0;
        memcpy(&v, b.data() + at, 4);
        return v;
    }
    static void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }
    // Returns the file offset of a chunk's contents, or 0 if the tag is not found. The walk starts
    // past the container's 8-byte header; a chunk is a 4-byte tag, a 4-byte length and the body,
    // so the next tag is 8 + length further on. Callers rely on this to read a chunk's length at
    // body - 4.
    static size_t ChunkBody(const std::vector<uint8_t>& b, const char* tag) {
        for (size_t at = 8; at + 8 <= b.size(); at += 8 + U32(b, at + 4))
            if (memcmp(b.data() + at, tag, 4) == 0) return at + 8;
        return 0;
    }
};

// The values differ from the reader's defaults, so a field that was skipped can be told from one
// that was read: friction 0.7 against 0.2, awake false against 1, kinematic true against 0. An
// event is type, subtype and code index, and each has its own code so that a mix-up shows.
packer::ObjectSpec Full() {
    packer::ObjectSpec o;
    o.name = "oFull";
    o.sprite = 3;
    o.visible = false;
    o.solid = true;
    o.persistent = true;
    o.depth = -5;
    o.parent = -1;
    o.mask = 2;
    o.usesPhysics = true;
    o.sensor = true;
    o.shape = 2;
    o.density = 0.25f;
    o.collisionGroup = 7;
    o.friction = 0.7f;
    o.awake = false;
    o.kinematic = true;
    o.shapePoints = {{1, 2}, {3, 4}, {5, 6}};
    o.events = {{0, 0, 0}, {2, 3, 1}, {3, 2, 2}};
    return o;
}

// Reads one object in three layouts. Version 5 yields no physics and no shape points; version 8
// yields both but falls back to 0.2, 1 and 0 for friction, awake and kinematic; version 16 reads
// those three as well.
TEST_F(ObjectTypes, RecordsReadByBytecodeVersionWithTheirDefaults) {
    struct Case {
        int version;
        bool physics;
        int points;
        float friction;
        uint8_t awake, kinematic;
    };
    for (const Case c : {Case{5, false, 0, 0.2f, 1, 0}, Case{8, true, 3, 0.2f, 1, 0}, Case{16, true, 3, 0.7f, 0, 1}}) {
        SCOPED_TRACE(c.version);
        packer::AssetWriter local;
        for (const char* name : {"c0", "c1", "c2"}) local.AddCode({.name = name, .bytecode = {0, 0, 0, 0}});
        local.AddObject(Full());
        // Replaces the whole writer. Adding to w instead would keep the objects of earlier rounds,
        // and the count of 1 below would fail.
        w = std::move(local);
        auto bytes = Build(c.version);
        ASSERT_TRUE(Load(bytes, c.version));
        CObjectType* t = Object_Get(0);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, "oFull");
        EXPECT_EQ(t->sprite, 3);
        // The comparison is exact, so a flag set for visible, which Full() turns off, would show
        // up here.
        EXPECT_EQ(t->flags, uint32_t(OBJECT_FLAG_SOLID | OBJECT_FLAG_PERSISTENT | OBJECT_FLAG_IN_TREE));
        EXPECT_EQ(t->depth, -5);
        EXPECT_EQ(t->mask, 2);
        EXPECT_EQ(t->usesPhysics, c.physics);
        EXPECT_EQ(t->shapePointCount, c.points);
        if (c.points) { EXPECT_EQ(t->shapePoints[2].y, 6.0f); }
        EXPECT_FLOAT_EQ(t->friction, c.friction);
        EXPECT_EQ(t->awake, c.awake);
        EXPECT_EQ(t->kinematic, c.kinematic);
        // The event list follows the shape points in every layout.
        EXPECT_NE(t->FindOwnEvent(0, 0), nullptr);
        EXPECT_NE(t->FindOwnEvent(2, 3), nullptr);
        // Subtype 3 is reached by index, so the array runs from 0 to 3 although only one event is
        // in it.
        EXPECT_EQ(t->events[2].count, 4);
        EXPECT_EQ(t->FindOwnEvent(2, 3)->code->codeIndex, 1);
        EXPECT_EQ(t->FindOwnEvent(3, 2)->code->codeIndex, 2);
        EXPECT_EQ(Object_Count(), 1);
    }
}

TEST_F(ObjectTypes, EventsWithoutCodeEmptySlotsRepeatedSubtypesAndTheMarkerBit) {
    packer::ObjectSpec a;
    a.name = "oA";
    a.sprite = 5;
    a.marker = true;
    a.events = {{3, 0, -1}, {2, 1, 0}, {2, 1, 2}};  // a Step without action; Alarm 1 given twice
    w.AddObject(a);
    // An absent object still takes its slot, so oB lands at index 2 and the count is 3.
    w.AddObject({.present = false});
    packer::ObjectSpec b;
    b.name = "oB";
    b.sprite = 0x70000001;  // a marker bit with bits 28-30 set is part of the value
    b.marker = true;
    w.AddObject(b);
    auto bytes = Build(16);
    ASSERT_TRUE(Load(bytes, 16));
    EXPECT_EQ(Object_Count(), 3);
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_STREQ(Object_GetName(1), "<undefined>");
    CObjectType* t = Object_Get(0);
    // Bits 28 to 30 of 5 are clear, so the marker bit is taken off the value and reported by
    // Object_MarkerFlag. For oB, 0x70000001 with bit 31 added stays 0xF0000001.
    EXPECT_EQ(t->sprite, 5);
    EXPECT_TRUE(Object_MarkerFlag());
    EXPECT_EQ(uint32_t(Object_Get(2)->sprite), 0xF0000001u);
    ASSERT_NE(t->events[3].events[0], nullptr);  // the slot exists ...
    EXPECT_EQ(t->FindOwnEvent(3, 0), nullptr);     // ... but counts as absent
    EXPECT_EQ(t->FindOwnEvent(2, 1)->code->codeIndex, 2);  // the second record loaded into the same event
}

// Loads one good version 5 file, then offers the reader copies with a single word changed. After
// each refusal slot 0 must still be oA, so a refused chunk may not leave a partly filled or
// emptied table behind.
TEST_F(ObjectTypes, DamagedChunksAreRefusedAndLeaveTheTableAsItWas) {
    packer::ObjectSpec a;
    a.name = "oA";
    a.events = {{2, 1, 0}};
    w.AddObject(a);
    auto good = Build(5);
    ASSERT_TRUE(Load(good, 5));
    // Offsets stored in the chunk count from the start of the file, so they index the bytes
    // directly. The body starts with the slot count, followed by one record offset per slot; body
    // + 4 is slot 0's.
    const size_t body = ChunkBody(good, "OBJT");
    const size_t record = U32(good, body + 4);
    const size_t events = record + 32;  // the event list of a version 5 record
    // The event list is a count and then one offset per event type, which puts type 2 at events +
    // 4 + 8. That offset leads to another count with entry offsets; an entry starts with its
    // subtype and has its action's offset 8 bytes in.
    const size_t list = U32(good, events + 4 + 4 * 2);
    const size_t entry = U32(good, list + 4);
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Damage cases[] = {
        {"record outside the chunk", body + 4, uint32_t(good.size() + 64)},
        {"slot count past the chunk", body, 0x00FFFFFF},
        {"sixteen event types", events, 16},
        {"negative subtype", entry, 0xFFFFFFFF},
        {"subtype past the object limit", entry, uint32_t(OBJECT_SUBTYPE_LIMIT)},
        {"action outside the chunk", entry + 8, 0xFFFFFF00u},
        {"entry list count past the chunk", list, 0x40000000},
        {"name inside the container header", record, 4},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // A fresh copy each time, so a refusal can only come from this case's word.
        auto bad = good;
        Put(bad, d.at, d.value);
        EXPECT_FALSE(Load(bad, 5));
        ASSERT_TRUE(Object_Exists(0));
        EXPECT_STREQ(Object_GetName(0), "oA");
    }
    // Shape points of a version 16 record: a count that would run past the chunk.
    packer::AssetWriter v16;
    v16.AddObject(Full());
    for (const char* name : {"c0", "c1", "c2"}) v16.AddCode({.name = name, .bytecode = {0, 0, 0, 0}});
    w = std::move(v16);
    auto bytes = Build(16);
    const size_t rec16 = U32(bytes, ChunkBody(bytes, "OBJT") + 4);
    // The point count is at byte 64 of this record. 0x10000000 is 268,435,456 points, more than
    // the file could hold even at one byte each.
    Put(bytes, rec16 + 64, 0x10000000);
    EXPECT_FALSE(Load(bytes, 16));
    // Still the version 5 table, since no load has succeeded after it.
    EXPECT_STREQ(Object_GetName(0), "oA");
}

// A table is as large as the events it holds, whatever their subtypes; lookups find each event at its
// subtype in either part, and the walk gives them in ascending order.
TEST(ObjectEventTables, SubtypesFarApartTakeRoomForTheirEventsOnly) {
    std::vector<int32_t> descending, ascending;
    // Gives 300 neighbouring subtypes, 99999 down to 99700, each smaller than the one before.
    for (int32_t s = 99999; s > 99999 - 300; --s) descending.push_back(s);
    for (int32_t s = 0; s < 300; ++s) ascending.push_back(s);
    const struct {
        const char* what;
        std::vector<int32_t> subtypes;
    } cases[] = {
        {"one far subtype", {99999}},
        {"near and far", {0, 99999, 2, 64}},
        {"far ones the index array later covers", {40, 30, 20, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}},
        {"descending far subtypes", descending},
        {"ascending from 0", ascending},
        {"a repeated subtype", {7, 99999, 7, 99999}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectEventTable table;
        std::map<int32_t, CEvent*> made;
        for (int32_t s : c.subtypes) {
            // Slot returns a reference to the pointer kept for a subtype, null at first, which the
            // caller fills. A repeated subtype must give back the same event even after other
            // insertions have made the table grow.
            CEvent*& slot = table.Slot(s);
            if (!slot) slot = new CEvent();
            EXPECT_TRUE(!made.count(s) || made[s] == slot) << s;
            made[s] = slot;
        }
        EXPECT_EQ(table.filled, int32_t(made.size()));
        // For the single subtype 99999, filled is 1 and the bound is 18; for the 300 ascending
        // ones it is 616.
        EXPECT_LE(table.count, 16 + 2 * table.filled);  // never the largest subtype + 1
        for (const auto& [s, e] : made) {
            EXPECT_EQ(table.Find(s), e) << s;
            // Probes the gap behind each subtype: {0, 99999, 2, 64} asks for 1, 3, 65 and 100000.
            // If s + 1 was made too, its own turn checks it.
            if (!made.count(s + 1)) {
                EXPECT_EQ(table.Find(s + 1), nullptr) << s + 1;
            }
        }
        EXPECT_EQ(table.Find(-1), nullptr);
        std::vector<int32_t> walked;
        table.ForEach([&](int32_t s, CEvent* e) {
            walked.push_back(s);
            EXPECT_EQ(made[s], e);
        });
        std::vector<int32_t> expected;
        // The map is sorted by key, so this is the ascending list of distinct subtypes, whatever
        // the insertion order.
        for (const auto& kv : made) expected.push_back(kv.first);
        EXPECT_EQ(walked, expected);
        table.Free();
        EXPECT_EQ(table.Find(c.subtypes[0]), nullptr);
    }
}

// Objects whose 15 event types each list one event of subtype 99,999: the tables they make stay within a
// small multiple of the chunk's bytes, when every object has its own record and when the slots name one
// record (its bytes then are claimed once per slot, so such a chunk is refused before that multiple).
TEST_F(ObjectTypes, EventsOfFarSubtypesMakeTablesWithinTheChunksBytes) {
    for (const int objects : {200, 645}) {
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(testing::Message() << objects << (shared ? " slots naming one record" : " records"));
            packer::AssetWriter local;
            local.AddCode({.name = "c0", .bytecode = {0, 0, 0, 0}});
            for (int i = 0; i < objects; ++i) {
                packer::ObjectSpec o;
                o.name = "o" + std::to_string(i);
                // Indexed plainly by subtype, each of these tables would need 100,000 pointers, or
                // 800,000 bytes at 8 bytes a pointer.
                for (int32_t type = 0; type < OBJECT_EVENT_TYPES; ++type) o.events.push_back({type, 99999, 0});
                local.AddObject(o);
            }
            w = std::move(local);
            auto bytes = Build(16);
            const size_t body = ChunkBody(bytes, "OBJT");
            const uint32_t chunk = U32(bytes, body - 4);
            // Points the other slots at slot 0's record. The chunk keeps its length, so the memory
            // limit below stays the same as without sharing.
            if (shared)
                for (int i = 1; i < objects; ++i) Put(bytes, body + 4 + 4 * size_t(i), U32(bytes, body + 4));
            // Empties the table before measuring; otherwise memory freed by replacing the previous
            // round's objects would make the growth look smaller.
            Object_Init();
            const int64_t before = MemoryManager_HeapBytes();
            const bool loaded = Load(bytes, 16);
            const int64_t taken = MemoryManager_HeapBytes() - before;
            EXPECT_LT(taken, 8 * int64_t(chunk)) << chunk << " bytes of chunk";
            // A refusal is an accepted result, but the memory bound above has to hold for it as
            // well.
            if (!loaded) continue;
            EXPECT_EQ(Object_Count(), objects);
            for (int32_t type = 0; type < OBJECT_EVENT_TYPES; ++type) {
                EXPECT_NE(Object_Get(objects - 1)->FindOwnEvent(type, 99999), nullptr) << type;
                EXPECT_EQ(Object_Get(objects - 1)->FindOwnEvent(type, 99998), nullptr) << type;
            }
        }
    }
}

// For a collision event, type 4, the subtype is the other object's index. Looking up B against C
// therefore has two chains to climb: B to A for the owner, and C to P for the other side.
TEST_F(ObjectTypes, EventLookupWalksParentsAndTheOtherObjectsAncestors) {
    const int32_t p = AddObject("P");
    const int32_t a = AddObject("A");
    const int32_t b = AddObject("B", a);
    const int32_t c = AddObject("C", p);
    const int32_t d = AddObject("D");
    CEvent* aVsP = On(a, 4, p);
    EXPECT_EQ(Object_GetEvent(Object_Get(b), 4, c), aVsP);  // B inherits A's event against C's parent
    CEvent* aVsC = On(a, 4, c);
    EXPECT_EQ(Object_GetEvent(Object_Get(b), 4, c), aVsC);  // one against C itself wins
    EXPECT_FALSE(Object_HasEvent(Object_Get(a), 4, d));
    // Presence has no collision rule: D's event against P does not make one against P's child C.
    On(d, 4, p);
    EXPECT_FALSE(Object_HasEvent(Object_Get(d), 4, c));
    EXPECT_NE(Object_GetEvent(Object_Get(d), 4, c), nullptr);

    // A slot without code is absent: the lookup goes on to the parent.
    CEvent* parentStep = On(a, 3, 0);
    CEvent* childStep = On(b, 3, 0);
    // Keeps the event on B but takes its code away, so the slot is occupied and still counts as
    // absent. The pointer must be nulled, as the lookup goes by it.
    delete childStep->code;
    childStep->code = nullptr;
    const CObjectType* owner = nullptr;
    EXPECT_EQ(Object_GetEventWithOwner(Object_Get(b), 3, 0, &owner), parentStep);
    EXPECT_EQ(owner, Object_Get(a));

    Object_Get(a)->FindOwnEvent(3, -1);
    EXPECT_STREQ(Error_LastMessage(), "Invalid event argument");
}

// Types are filed by index in 512 buckets, so 0 and 512 share one, and 88 buckets hold two of the
// 600 types. Both the walk and the name search go bucket by bucket: the order starts 0, 512, 1,
// 513, 2, 514, 3, 515, 4.
TEST_F(ObjectTypes, TheTableWalksBucketsInOrder) {
    for (int i = 0; i < 600; ++i) AddObject(("o" + std::to_string(i)).c_str());
    Object_Get(3)->SetName("twin");
    Object_Get(515)->SetName("twin");
    Object_Get(4)->SetName("twin");
    EXPECT_EQ(Object_FindByName("twin"), 3);
    Object_Get(3)->SetName("other");
    EXPECT_EQ(Object_FindByName("twin"), 515);  // bucket 3 holds 3 and 515, before bucket 4
    std::vector<int32_t> walk;
    Object_ForEach([&](CObjectType* t) { walk.push_back(t->index); });
    ASSERT_EQ(walk.size(), 600u);
    EXPECT_EQ((std::vector<int32_t>{walk[0], walk[1], walk[2], walk[6], walk[7], walk[8]}),
              (std::vector<int32_t>{0, 512, 1, 3, 515, 4}));
    EXPECT_EQ(Object_FindByName("nothing"), -1);
}

TEST_F(ObjectTypes, AddAndDeleteAtRunTime) {
    for (int i = 0; i < 40; ++i) w.AddObject({.name = "o" + std::to_string(i)});
    auto bytes = Build(16);
    ASSERT_TRUE(Load(bytes, 16));
    EXPECT_EQ(Object_Add(), 40);
    EXPECT_STREQ(Object_GetName(40), "__newobject40");
    Object_Delete(40);
    // A deleted index is not handed out again, even when it was the last one, so a kept 40 does
    // not come to mean the new type.
    EXPECT_EQ(Object_Add(), 41);
}

// B is the middle of the chain, so deleting it has to cut links both ways: C's parent pointer, the
// object pointer of B's instance, and the entries on A's allInstances, which also holds the
// instances of descendants.
TEST_F(ObjectTypes, DeletingATypeLeavesNoPointerToIt) {
    const int32_t a = AddObject("A");
    const int32_t b = AddObject("B", a);
    const int32_t c = AddObject("C", b);
    StartGame();
    CInstance* ib = Create(b);
    CInstance* ic = Create(c);
    Object_Delete(b);
    EXPECT_EQ(ib->object, nullptr);
    EXPECT_EQ(Object_Get(c)->parent, nullptr);
    EXPECT_EQ(Object_Get(a)->allInstances.Count(), 0);  // neither B's nor C's instance stays on A's list
    Command_InstanceDestroy(ic);
    // Destroying must also work for an instance whose object is already null.
    Command_InstanceDestroy(ib);
    Room_Running()->RemoveDestroyedInstances();
    EXPECT_EQ(Object_Get(c)->ownInstances.Count(), 0);
}
// Changes one word of the chunk per round. A stray read has no assertion of its own; it would show
// as a crash or in a memory checker. The seed is fixed, so a failing round can be repeated.
TEST_F(ObjectTypes, RandomDamageNeverReadsOutsideTheFile) {
    packer::ObjectSpec a = Full();
    a.events.push_back({4, 1, 0});
    w.AddObject(a);
    packer::ObjectSpec b;
    b.name = "oB";
    b.parent = 0;
    b.events = {{5, 65, 1}, {7, 4, 2}};
    w.AddObject(b);
    auto good = Build(16);
    const size_t body = ChunkBody(good, "OBJT");
    const size_t length = U32(good, body - 4);
    std::mt19937 rng(17);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        auto bad = good;
        // Picks one of the length / 4 whole words, so the four bytes written stay inside the
        // chunk.
        const size_t at = body + (rng() % (length / 4)) * 4;
        // 15 and 16 lie on either side of the event type limit, the file size is the first offset
        // outside the file, and the last two shift a stored offset by one word; the subtraction
        // wraps for words below 4.
        const uint32_t values[] = {0u, 1u, 15u, 16u, 0xFFFFFFFFu, uint32_t(rng()), uint32_t(good.size()),
                                   U32(good, at) + 4, U32(good, at) - 4};
        Put(bad, at, values[rng() % 9]);
        if (!Load(bad, 16)) ++refused;
    }
    // Not every change is refused, since another sprite or depth still makes a valid record.
    EXPECT_GT(refused, 0);
}
}  // namespace
