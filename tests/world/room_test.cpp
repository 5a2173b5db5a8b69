// Rooms: the ROOM reader (every field, version and format rows, list checks), the room start built
// from definitions, the room table and order, and the room operations scripts reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/code.h"
#include "core/compiled_link.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_file.h"
#include "runner/gen8_header.h"
#include "support/world_fixture.h"
#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/world_hooks.h"

namespace {
// Builds a whole asset file in memory from specs, then hands only its ROOM chunk to Room_Load, so
// the reader runs on real packed bytes. A test fills w, calls BuildAndLoad and looks at the room
// table by index; tests that damage a file call Build and edit the bytes before reading them.
class Rooms : public WorldFixture {
protected:
    // Specs pile up here and building does not use them up: a second BuildAndLoad packs the same
    // rooms again, which the physics test relies on.
    packer::AssetWriter w;
    void SetUp() override {
        WorldFixture::SetUp();
        // Three dummy code entries, because FullRoom refers to the code indices 0, 1 and 2.
        for (const char* name : {"c0", "c1", "c2"}) w.AddCode({.name = name, .bytecode = {0, 0, 0, 0}});
    }
    // The bytecode version and the code table are global, so they are put back before the next
    // test runs.
    void TearDown() override {
        GeneralHeader_SetBytecodeVersion(0);
        Code_FreeTable();
        WorldFixture::TearDown();
    }
    // The version goes into a single header byte, so it has to stay below 256. A packing error is
    // reported here as a test failure and an empty vector comes back.
    std::vector<uint8_t> Build(int version = 16) {
        w.header.bytecodeVersion = uint8_t(version);
        std::string error;
        auto bytes = w.Build(&error);
        EXPECT_FALSE(bytes.empty()) << error;
        return bytes;
    }
    // GEN8 is not read on this path, so the version the reader goes by is set by hand; it should
    // match the one the bytes were built with.
    bool Load(std::vector<uint8_t>& bytes, int version = 16) {
        GeneralHeader_SetBytecodeVersion(version);
        return ReadChunk(bytes, "ROOM", Room_Load);
    }
    // The bytes are freed on return, so nothing a test looks at afterwards may depend on this
    // buffer.
    bool BuildAndLoad(int version = 16) {
        auto bytes = Build(version);
        return Load(bytes, version);
    }
    // Copies the word out with memcpy because the offset need not be aligned. There is no bounds
    // check: four bytes from the offset must lie inside the buffer.
    static uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
        uint32_t v = 0;
        memcpy(&v, b.data() + at, 4);
        return v;
    }
    // Overwrites a word in place, so the file keeps its size and every other offset in it still
    // holds.
    static void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }
    // Gives the offset of a chunk's first body byte. The walk starts after the 8 byte file header
    // and steps over each chunk's tag, length and body: a chunk at 8 with length 100 is followed
    // by one at 8 + 8 + 100 = 116. A missing tag gives 0, which no real body can have, as the
    // first possible one is at 16.
    static size_t ChunkBody(const std::vector<uint8_t>& b, const char* tag) {
        for (size_t at = 8; at + 8 <= b.size(); at += 8 + U32(b, at + 4))
            if (memcmp(b.data() + at, tag, 4) == 0) return at + 8;
        return 0;
    }
};

// A room with each part of the record filled in. Its code indices need the fixture's three code
// entries, or the same entries added to another writer.
packer::RoomSpec FullRoom() {
    packer::RoomSpec r;
    r.name = "rFull";
    r.caption = "The caption";
    r.width = 800;
    r.height = 600;
    r.speed = 45;
    r.persistent = true;
    r.colour = 0x123456;
    r.showColour = false;
    r.creationCode = 1;
    // In order: visible, foreground, index, x, y, htiled, vtiled, hspeed and vspeed, as the field
    // test reads them back; that test does not check the last value.
    r.backgrounds.push_back({1, 1, 4, 10, 20, 0, 1, 2, 3, 0});
    // Visible, the view rectangle, the port rectangle, the two borders, the two speeds and the
    // followed object. The borders and speeds run from 11 to 14, so two swapped reads fail a
    // check.
    r.views.push_back({1, 5, 6, 320, 240, 7, 8, 640, 480, 11, 12, 13, 14, 2});
    r.instances.push_back({.x = 16, .y = 32, .object = 0, .id = 100001, .creationCode = 2, .xscale = 2.0f,
                           .yscale = -1.0f, .colour = 0x80FF0000u, .angle = 45.0f, .preCreateCode = 0});
    r.tiles.push_back({.x = 1, .y = 2, .background = 3, .left = 4, .top = 5, .width = 16, .height = 8, .depth = 100,
                       .id = 10000001, .xscale = 1.5f, .yscale = 0.5f, .colour = 0x40123456u});
    r.physics = true;
    // Fractions above one half tell truncation from rounding: 2.7 and 9.8 must load as 2 and 9,
    // where rounding would give 3 and 10.
    r.gravityX = 2.7f;
    r.gravityY = 9.8f;
    r.pixelsToMetres = 0.25f;
    return r;
}

TEST_F(Rooms, EveryFieldOfTheRecordIsRead) {
    w.AddRoom(FullRoom());
    CompiledLink_SetMode(true);  // code entries exist only with code to run
    const bool loaded = BuildAndLoad();
    // Switched back before the ASSERT, which leaves the test on failure and would otherwise keep
    // the mode on for later tests.
    CompiledLink_SetMode(false);
    ASSERT_TRUE(loaded);
    CRoom* r = Room_Get(0);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "rFull");
    EXPECT_STREQ(r->caption, "The caption");
    EXPECT_EQ(r->width, 800);
    EXPECT_EQ(r->height, 600);
    EXPECT_EQ(r->speed, 45);
    EXPECT_EQ(r->persistent, 1);
    EXPECT_EQ(r->colour, 0x123456u);
    EXPECT_EQ(r->showColour, 0);
    // The room holds its code entry by pointer, while the instance definitions below hold ids that
    // go through Code_GetCode.
    ASSERT_NE(r->creationCode, nullptr);
    EXPECT_EQ(r->creationCode->codeIndex, 1);
    const RoomBackground& b = r->backgrounds[0];
    EXPECT_EQ(b.visible, 1);
    EXPECT_EQ(b.foreground, 1);
    EXPECT_EQ(b.index, 4);
    EXPECT_EQ(b.x, 10.0f);
    EXPECT_EQ(b.y, 20.0f);
    EXPECT_EQ(b.htiled, 0);
    EXPECT_EQ(b.vtiled, 1);
    EXPECT_EQ(b.hspeed, 2.0f);
    EXPECT_EQ(b.vspeed, 3.0f);
    // FullRoom sets neither blend nor alpha: a loaded background starts white and opaque.
    EXPECT_EQ(b.blend, 0xFFFFFF);
    EXPECT_EQ(b.alpha, 1.0f);
    EXPECT_EQ(r->backgrounds[1].index, -1);  // slots the list does not reach stay cleared
    const RoomView& v = r->views[0];
    EXPECT_EQ(v.visible, 1);
    EXPECT_EQ(v.xview, 5.0f);
    EXPECT_EQ(v.yview, 6.0f);
    EXPECT_EQ(v.wview, 320.0f);
    EXPECT_EQ(v.hview, 240.0f);
    EXPECT_EQ(v.xport, 7);
    EXPECT_EQ(v.yport, 8);
    EXPECT_EQ(v.wport, 640);
    EXPECT_EQ(v.hport, 480);
    EXPECT_EQ(v.hborder, 11);
    EXPECT_EQ(v.vborder, 12);
    EXPECT_EQ(v.hspeed, 13);
    EXPECT_EQ(v.vspeed, 14);
    EXPECT_EQ(v.object, 2);
    EXPECT_EQ(v.surfaceId, -1);
    ASSERT_TRUE(r->definition);
    ASSERT_EQ(r->definition->instances.size(), 1u);
    const RoomInstanceDefinition& d = r->definition->instances[0];
    EXPECT_EQ(d.x, 16);
    EXPECT_EQ(d.y, 32);
    EXPECT_EQ(d.id, 100001);
    EXPECT_EQ(d.xscale, 2.0f);
    EXPECT_EQ(d.yscale, -1.0f);
    // The definition keeps alpha packed in the top byte; it is split into blend and alpha only
    // when a live room is built.
    EXPECT_EQ(d.colour, 0x80FF0000u);
    EXPECT_EQ(d.angle, 45.0f);
    // Code indices become ids of the room code table.
    ASSERT_NE(Code_GetCode(d.creationCode), nullptr);
    EXPECT_EQ(Code_GetCode(d.creationCode)->codeIndex, 2);
    ASSERT_NE(Code_GetCode(d.preCreateCode), nullptr);
    EXPECT_EQ(Code_GetCode(d.preCreateCode)->codeIndex, 0);
    ASSERT_EQ(r->definition->tiles.size(), 1u);
    const RoomTileDefinition& t = r->definition->tiles[0];
    EXPECT_EQ(t.background, 3);
    EXPECT_EQ(t.left, 4);
    EXPECT_EQ(t.width, 16);
    EXPECT_EQ(t.depth, 100);
    EXPECT_EQ(t.id, 10000001);
    EXPECT_EQ(t.xscale, 1.5f);
    EXPECT_EQ(t.colour, 0x40123456u);
    EXPECT_EQ(r->tileCount, 1);
    EXPECT_TRUE(r->tiles.empty());  // a resource holds definitions only
    EXPECT_EQ(r->physicsWorldEnabled, 1);
    EXPECT_EQ(r->gravityX, 2);
    EXPECT_EQ(r->gravityY, 9);  // 9.8 truncated
    EXPECT_EQ(r->pixelsToMetres, 0.25f);
}

TEST_F(Rooms, FlagBitsGiveTheViewAndClearSettings) {
    struct Case {
        // Bit 1 turns views on and bit 2 clears the view background. Bit 4 works the other way
        // round: setting it turns the display buffer clear off, so flags 0 gives 0, 0, 1 and flags
        // 7 gives 1, 1, 0.
        uint32_t flags;
        uint8_t views, clearView, clearDisplay;
    } cases[] = {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 1, 1}, {4, 0, 0, 0}, {7, 1, 1, 0}};
    for (const Case& c : cases) {
        // One room per case, added in case order, so the room index below is also the case index.
        packer::RoomSpec r;
        r.name = "r" + std::to_string(c.flags);
        r.flags = c.flags;
        w.AddRoom(r);
    }
    ASSERT_TRUE(BuildAndLoad());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CRoom* r = Room_Get(int32_t(i));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->enableViews, cases[i].views) << cases[i].flags;
        EXPECT_EQ(r->clearViewBackground, cases[i].clearView) << cases[i].flags;
        EXPECT_EQ(r->clearDisplayBuffer, cases[i].clearDisplay) << cases[i].flags;
    }
}

TEST_F(Rooms, PhysicsIsReadFromVersionSix) {
    w.AddRoom(FullRoom());
    ASSERT_TRUE(BuildAndLoad(5));
    EXPECT_EQ(Room_Get(0)->physicsWorldEnabled, 0);
    EXPECT_EQ(Room_Get(0)->pixelsToMetres, 0.0f);
    // The second load replaces the table, so index 0 is now the room read as version 6.
    ASSERT_TRUE(BuildAndLoad(6));
    EXPECT_EQ(Room_Get(0)->physicsWorldEnabled, 1);
    EXPECT_EQ(Room_Get(0)->pixelsToMetres, 0.25f);
    EXPECT_EQ(Room_Get(0)->gravityX, 2);
    EXPECT_EQ(Room_Get(0)->gravityY, 9);  // truncated
    Room_ResetTables();
}

TEST_F(Rooms, LayerListIsReadFromFormatTwo) {
    packer::RoomSpec r = FullRoom();
    r.format = 2;
    w.AddRoom(r);
    // Both rooms sit in one file with one bytecode version, so the layer list has to be decided by
    // each record's own format.
    r.format = 1;
    r.name = "rOld";
    w.AddRoom(r);
    ASSERT_TRUE(BuildAndLoad());
    EXPECT_NE(Room_Get(0)->layerListOffset, 0u);
    EXPECT_EQ(Room_Get(1)->layerListOffset, 0u);
}

TEST_F(Rooms, EmptySlotAndEmptyInstanceList) {
    packer::RoomSpec r;
    r.name = "rEmpty";
    w.AddRoom(r);
    // An absent room still takes up a slot: it counts in Room_Count, but it does not exist and has
    // the same placeholder name as an index past the end.
    r.present = false;
    w.AddRoom(r);
    ASSERT_TRUE(BuildAndLoad());
    EXPECT_EQ(Room_Count(), 2);
    EXPECT_TRUE(Room_Exists(0));
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    EXPECT_STREQ(Room_GetName(2), "<undefined>");
    EXPECT_TRUE(Room_Get(0)->definition->instances.empty());
    // The caller owns the room built here and has to delete it.
    CRoom* running = CRoom::CreateFromResource(Room_Get(0));
    EXPECT_EQ(running->activeInstances.first, nullptr);
    EXPECT_TRUE(running->createdIds.empty());
    delete running;
    EXPECT_EQ(Room_Find("rEmpty"), 0);
    EXPECT_EQ(Room_Find("REMPTY"), -1);
}

// Every offset, count and list entry is checked against the chunk; a damaged record fails the load
// and keeps the table as it was.
TEST_F(Rooms, DamagedRecordsFailTheLoad) {
    struct Case {
        const char* what;
        // Changes the spec before packing: the word fields replace the offset or count that the
        // writer would have worked out itself.
        void (*damage)(packer::RoomSpec&);
    } cases[] = {
        {"instance list offset past the chunk", [](packer::RoomSpec& r) { r.instanceListWord = 0x7FFFFFF0u; }},
        {"instance count past the chunk", [](packer::RoomSpec& r) { r.instanceCountWord = 1000000u; }},
        {"huge instance count", [](packer::RoomSpec& r) { r.instanceCountWord = 0xFFFFFFFFu; }},
        {"layer list past the chunk", [](packer::RoomSpec& r) {
             r.format = 2;
             r.layerListWord = 0xFFFFFFF0u;
         }},
    };
    for (const Case& c : cases) {
        Room_ResetTables();
        packer::AssetWriter good;
        for (const char* name : {"c0", "c1", "c2"}) good.AddCode({.name = name, .bytecode = {0, 0, 0, 0}});
        good.AddRoom(FullRoom());
        GeneralHeader_SetBytecodeVersion(16);
        auto ok = good.Build();
        // A good table has to be in place first, so that the failed load below has something to
        // preserve.
        ASSERT_TRUE(ReadChunk(ok, "ROOM", Room_Load));
        packer::AssetWriter bad;
        packer::RoomSpec r = FullRoom();
        // This writer has no code entries, so the code references are cleared; the damaged word is
        // then the only thing wrong with the record.
        r.creationCode = -1;
        r.instances[0].creationCode = r.instances[0].preCreateCode = -1;
        c.damage(r);
        bad.AddRoom(r);
        std::string error;
        auto bytes = bad.Build(&error);
        // The writer must still produce a file, so that the refusal comes from the reader.
        ASSERT_FALSE(bytes.empty()) << error;
        EXPECT_FALSE(ReadChunk(bytes, "ROOM", Room_Load)) << c.what;
        // A table emptied by the failed load would give the undefined name here.
        EXPECT_STREQ(Room_GetName(0), "rFull") << c.what;  // the table as it was
    }
    // A record offset past the chunk, and a chunk too short for its count.
    auto bytes = Build();
    w.AddRoom(FullRoom());
    bytes = Build();
    const size_t body = ChunkBody(bytes, "ROOM");
    auto broken = bytes;
    // The chunk body starts with the room count, so the word at body + 4 is the first record
    // offset. The new value lies past the end of the whole file.
    Put(broken, body + 4, uint32_t(bytes.size() + 16));
    EXPECT_FALSE(ReadChunk(broken, "ROOM", Room_Load));
    broken = bytes;
    // With four bytes per offset this count needs 0x100000000 bytes, which wraps to 0 in 32 bits,
    // so a size check done in 32 bits would let it through.
    Put(broken, body, 0x40000000u);
    EXPECT_FALSE(ReadChunk(broken, "ROOM", Room_Load));
}

TEST_F(Rooms, RoomStartBuildsInstancesInDefinitionOrder) {
    const int32_t a = AddObject("A"), b = AddObject("B");
    // Set before the room is built, since the instance's place in the depth ordered list comes
    // from it.
    Object_Get(b)->depth = -10;
    packer::RoomSpec r;
    r.name = "r";
    r.instances.push_back({.x = 1, .y = 2, .object = a, .id = 100005, .colour = 0x80FF00FFu});
    r.instances.push_back({.x = 3, .y = 4, .object = -1, .id = 100006});  // skipped
    r.instances.push_back({.x = 5, .y = 6, .object = b, .id = 100007, .xscale = 3.0f, .angle = 90.0f});
    r.tiles.push_back({.x = 10, .y = 20, .depth = 5, .id = 7, .colour = 0x80102030u});
    w.AddRoom(r);
    ASSERT_TRUE(BuildAndLoad());
    Room_SetMaxInstanceId(100010);
    CRoom* room = CRoom::CreateFromResource(Room_Get(0));
    // The ids keep definition order, while the active list checked below is sorted by depth and so
    // runs the other way.
    EXPECT_EQ(room->createdIds, (std::vector<int32_t>{100005, 100007}));
    CInstance* ia = InstanceMap_Find(100005);
    CInstance* ib = InstanceMap_Find(100007);
    ASSERT_NE(ia, nullptr);
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(InstanceMap_Find(100006), nullptr);
    EXPECT_EQ(ia->x, 1.0f);
    // 0x80FF00FF splits into alpha 0x80, which is 128 of 255, and the blend colour 0xFF00FF in the
    // low 24 bits.
    EXPECT_EQ(ia->image_blend, 0xFF00FFu);
    EXPECT_FLOAT_EQ(ia->image_alpha, 128.0f / 255.0f);
    EXPECT_EQ(ib->image_xscale, 3.0f);
    EXPECT_EQ(ib->image_angle, 90.0f);
    EXPECT_EQ(room->activeInstances.first, ib);  // ascending depth: -10 before 0
    EXPECT_EQ(ib->listNext, ia);
    ASSERT_EQ(room->tiles.size(), 1u);
    EXPECT_EQ(room->tiles[0].depth, 5.0f);
    EXPECT_EQ(room->tiles[0].blend, 0x102030);
    EXPECT_FLOAT_EQ(room->tiles[0].alpha, 128.0f / 255.0f);
    EXPECT_EQ(room->tiles[0].visible, 1);
    // New ids continue after the header's counter.
    CInstance* fresh = room->AddInstance(0, 0, a);
    EXPECT_EQ(fresh->id, 100011);
    delete room;
}

TEST_F(Rooms, InstanceDefinitionsAddedByScripts) {
    packer::RoomSpec r;
    r.name = "r";
    w.AddRoom(r);
    ASSERT_TRUE(BuildAndLoad());
    const int32_t a = AddObject("A");
    Room_SetMaxInstanceId(200);
    // The id is the counter plus one, 200 to 201. The position is cut toward zero, so -3.7 becomes
    // -3 where rounding down would give -4.
    EXPECT_EQ(Room_Get(0)->AddInstanceDefinition(10.9f, -3.7f, a), 201);
    const RoomInstanceDefinition& d = Room_Get(0)->definition->instances.back();
    EXPECT_EQ(d.x, 10);
    EXPECT_EQ(d.y, -3);
    // A definition added by script has no code, so looking up its ids gives null.
    EXPECT_EQ(Code_GetCode(d.creationCode), nullptr);
    EXPECT_EQ(Code_GetCode(d.preCreateCode), nullptr);
    EXPECT_EQ(d.colour, 0xFFFFFFFFu);
}

TEST_F(Rooms, ManyDestroyedInstancesRebuildTheTreeOnce) {
    GeneralHeader_SetNewerMode(true);  // the collision tree is on
    AddSprite({.right = 3, .bottom = 3});
    const int32_t a = AddObject("A");
    Object_Get(a)->sprite = 0;
    StartGame();
    // The tree is built while the room is still empty, so the boxes of the instances added next
    // queue up as dirty.
    RTree_Rebuild();
    CRoom* room = Room_Running();
    for (int i = 0; i < 260; ++i) room->AddInstance(float(i), 0, a);
    ASSERT_EQ(BBoxDirty_Count(), 260);  // new boxes wait to be filed
    int marked = 0;
    // Marks 251 of the 260 instances, one more than the 250 that are still removed one at a time.
    // The mark picks which instances go; the separate counter picks between single removal and a
    // rebuild.
    for (CInstance* inst = room->activeInstances.first; inst && marked < 251; inst = inst->listNext, ++marked) {
        inst->marked = 1;
        Event_CountDestroyed();
    }
    room->RemoveDestroyedInstances();
    // Rebuilt: the survivors are filed at once and nothing waits.
    EXPECT_EQ(BBoxDirty_Count(), 0);
    EXPECT_EQ(Event_DestroyedCount(), 0);
    int left = 0;
    for (CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext, ++left)
        EXPECT_TRUE(inst->inCollisionTree);
    EXPECT_EQ(left, 9);
    // 250 marks go one by one: a new instance's box still waits.
    for (CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext) inst->marked = 1;
    // Added after the marking loop, so it is the only unmarked instance and the only one to
    // survive.
    CInstance* fresh = room->AddInstance(500, 0, a);
    // Only nine instances are marked, but the counter is raised to exactly 250 to test the upper
    // end of the path without a rebuild.
    for (int i = 0; i < 250; ++i) Event_CountDestroyed();
    room->RemoveDestroyedInstances();
    EXPECT_EQ(room->activeInstances.first, fresh);
    EXPECT_EQ(BBoxDirty_Count(), 1);
    EXPECT_FALSE(fresh->inCollisionTree);
}

TEST_F(Rooms, TableOperations) {
    packer::RoomSpec r;
    r.name = "r0";
    r.tiles.push_back({.id = 1});
    r.instances.push_back({.x = 1, .object = 0, .id = 100001});
    w.AddRoom(r);
    r.name = "r1";
    r.tiles.clear();
    r.instances.clear();
    w.AddRoom(r);
    ASSERT_TRUE(BuildAndLoad());
    // Object 0 is made only after the load: reading a definition does not need its object, but
    // starting the room does.
    AddObject("A");
    // New rooms go at the end of the table and are named after their index.
    EXPECT_EQ(Room_Add(), 2);
    EXPECT_STREQ(Room_GetName(2), "__newroom2");
    EXPECT_EQ(Room_Get(2)->speed, 30);
    ASSERT_TRUE(Room_Get(2)->definition);
    EXPECT_TRUE(Room_Get(2)->definition->instances.empty());

    // Assign builds settings and tiles and shares the definitions; it makes no live instance, and a
    // later start builds them once.
    EXPECT_FALSE(Room_Assign(1, 7));
    EXPECT_FALSE(Room_Assign(9, 0));
    ASSERT_TRUE(Room_Assign(1, 0));
    CRoom* assigned = Room_Get(1);
    EXPECT_STREQ(assigned->name, "r1");
    // Both rooms point at the same definition object, whereas the duplicate further down gets its
    // own.
    EXPECT_EQ(assigned->definition, Room_Get(0)->definition);
    EXPECT_EQ(assigned->tiles.size(), 1u);
    EXPECT_EQ(assigned->activeInstances.first, nullptr);
    EXPECT_EQ(InstanceMap_Find(100001), nullptr);
    CRoom* started = CRoom::CreateFromResource(assigned);
    int count = 0;
    for (CInstance* i = started->activeInstances.first; i; i = i->listNext) ++count;
    EXPECT_EQ(count, 1);
    delete started;

    // Duplicate owns a copy: adding to it leaves the source alone.
    const int32_t dup = Room_Duplicate(0);
    EXPECT_EQ(dup, 3);
    EXPECT_STREQ(Room_GetName(3), "__newroom3");
    EXPECT_NE(Room_Get(3)->definition, Room_Get(0)->definition);
    Room_Get(3)->AddInstanceDefinition(0, 0, 0);
    EXPECT_EQ(Room_Get(3)->definition->instances.size(), 2u);
    EXPECT_EQ(Room_Get(0)->definition->instances.size(), 1u);
    EXPECT_EQ(Room_Duplicate(42), -1);
}

TEST_F(Rooms, OrderLookups) {
    struct Case {
        std::vector<int32_t> order;
        // Expected results of Room_First, Room_Last, Room_Next(0), Room_Previous(1) and
        // Room_Next(5). The arguments are room indices, not positions: in the order 2, 0, 1 the
        // room after 0 is 1 and the room before 1 is 0. The ends do not wrap around but give -1.
        int32_t first, last, next0, previous1, next5;
    } cases[] = {
        {{}, -1, -1, -1, -1, -1},
        {{0}, 0, 0, -1, -1, -1},
        {{0, 1}, 0, 1, 1, 0, -1},
        {{2, 0, 1}, 2, 1, 1, 0, -1},
    };
    for (const Case& c : cases) {
        Room_SetOrder(c.order);
        EXPECT_EQ(Room_First(), c.first);
        EXPECT_EQ(Room_Last(), c.last);
        EXPECT_EQ(Room_Next(0), c.next0);
        EXPECT_EQ(Room_Previous(1), c.previous1);
        EXPECT_EQ(Room_Next(5), c.next5);  // a room not in the order
        EXPECT_EQ(Room_Previous(5), -1);
    }
    // The order is global, so it is emptied for the tests that follow.
    Room_SetOrder({});
}

TEST_F(Rooms, OrderComesFromEveryHeaderRow) {
    for (int version : {7, 8, 9, 10, 11, 12, 13, 14, 16}) {
        packer::AssetWriter hw;
        hw.header.bytecodeVersion = uint8_t(version);
        hw.header.roomOrder = {0, 1};
        auto bytes = hw.Build();
        ASSERT_FALSE(bytes.empty());
        // Each version uses the same order, so without this reset a header left from the previous
        // pass could hide a failed read.
        GeneralHeader_Reset();
        ASSERT_TRUE(ReadChunk(bytes, "GEN8", ScanGeneralHeader)) << version;
        // GEN8 is read twice, first by the scan and then by the apply step; Room_Prepare has to
        // come after both for the order to reach the room lookups.
        ASSERT_TRUE(ReadChunk(bytes, "GEN8", ApplyGeneralHeader)) << version;
        Room_Prepare();
        EXPECT_EQ(Room_First(), 0) << version;
        EXPECT_EQ(Room_Last(), 1) << version;
    }
    GeneralHeader_Reset();
    Room_SetOrder({});
}
}  // namespace
