// Saving and loading the whole game: the header's bytes, a round trip of rooms, tiles, instances and
// globals, the queue rules, and loads of cut and mutated saves that must leave the running game as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/script_object.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "gfx/cameras.h"
#include "io/buffer.h"
#include "engine/frame_loop.h"
#include "runner/gen8_header.h"
#include "runner/save_area.h"
#include "engine/startup.h"
#include "support/world_fixture.h"
#include "world/commands.h"
#include "families/saved_game.h"
#include "world/game_save.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/room_tiles.h"
#include "engine/game_step.h"
#include "world/run_values.h"

namespace {
// 5,000 mutations in the regular run; QD_SAVE_ROUNDS=100000 for the long one.
int kRounds = 5000;
class GameSave : public WorldFixture {
protected:
    void SetUp() override {
        if (const char* r = getenv("QD_SAVE_ROUNDS")) kRounds = atoi(r);
        WorldFixture::SetUp();
        Variable_InitTables(2, 2);
        savedGlobal_ = Variable_GlobalObject();
        Variable_SetGlobalObject(QDObjectBase_Alloc(2, VALUE_UNSET, true));
        GameSave_ClearQueue();
    }
    void TearDown() override {
        GameSave_ClearQueue();
        WorldFixture::TearDown();
        QDObjectBase_Free(Variable_GlobalObject());
        Variable_SetGlobalObject(savedGlobal_);
        Variable_FreeTables();
    }
    // A game of two rooms: room 1 running with two instances and a tile; a global and the score set.
    void BuildGame() {
        a_ = AddObject("A");
        StartGame(2);
        SwitchRoom(1);
        CInstance* i1 = Create(a_, 10, 20);
        i1->alarm[3] = 7;
        RValue hp(42.0);
        *i1->GetSlot(1) = hp;
        Room_Running()->AddInstanceAtDepth(30, 40, -5, a_);
        RoomTile t;
        t.x = 3;
        t.depth = 100;
        RoomTiles_Add(Room_Running(), t);
        *Variable_GlobalObject()->GetSlot(0) = RValue(9.0);
        Run_SetScore(12);
    }
    // What the running game looks like, to compare before and after a refused load.
    std::string Snapshot() {
        std::string s = "room " + std::to_string(Step_State().currentRoom) + " score " +
                        std::to_string(int(Run_Score())) + " g " + std::to_string(Variable_GlobalObject()->GetSlot(0)->val);
        CRoom* r = Room_Running();
        s += " tiles " + std::to_string(r->tileCount) + " ids " + std::to_string(Room_TileIdCounter()) + "/" +
             std::to_string(Room_InstanceIdCounter());
        for (CInstance* i = r->activeInstances.first; i; i = i->listNext)
            s += " [" + std::to_string(i->id) + " " + std::to_string(i->x) + " " + std::to_string(i->alarm[3]) + "]";
        s += " map " + std::to_string(InstanceMap_Count());
        return s;
    }
    int32_t a_ = -1;
    QDObjectBase* savedGlobal_ = nullptr;
};

TEST_F(GameSave, HeaderBlockBytes) {
    BuildGame();
    Run_SetLives(3);
    GeneralHeader_SetGameId(77);
    SaveBuffer out;
    SavedGame_Write(out);
    GeneralHeader_SetGameId(0);
    const uint8_t want[] = {
        0x53, 0x03, 0, 0,  // 851
        77, 0, 0, 0,       // game id
        1, 0, 0, 0,        // current room
        0xFF, 0xFF, 0xFF, 0xFF,  // room-change code: none
        0, 0, 0, 0,        // transition kind
        12, 0, 0, 0,       // score
        1, 0, 0, 0,        // show score
        0, 0, 0, 0,        // caption settings
        0,                 // score caption: no text
        3, 0, 0, 0,        // lives
        0, 0, 0, 0,        // show lives
        0,                 // lives caption
        0, 0, 0, 0, 0, 0, 0x59, 0x40,  // health 100.0
        0, 0, 0, 0,        // show health
        0,                 // health caption
    };
    ASSERT_GE(out.bytes.size(), sizeof want);
    EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin(), out.bytes.begin() + sizeof want),
              std::vector<uint8_t>(want, want + sizeof want));
}

TEST_F(GameSave, RoundTripRestoresRoomsInstancesTilesAndGlobals) {
    BuildGame();
    const std::string before = Snapshot();
    SaveBuffer out;
    SavedGame_Write(out);

    // Changes after the save: all undone by the load.
    Room_Running()->activeInstances.first->SetPosition(99, 99);
    Create(a_, 1, 1);
    Run_SetScore(0);
    *Variable_GlobalObject()->GetSlot(0) = RValue(1.0);
    RoomTiles_Add(Room_Running(), RoomTile{});
    ASSERT_NE(Snapshot(), before);

    ASSERT_TRUE(SavedGame_Apply(out.bytes.data(), out.bytes.size()));
    EXPECT_EQ(Snapshot(), before);
    CInstance* first = Room_Running()->activeInstances.first;
    EXPECT_EQ(first->depth, -5);  // inserted by depth
    EXPECT_EQ(InstanceMap_Find(first->id), first);
    EXPECT_EQ(first->listNext->GetSlot(1)->val, 42);
    EXPECT_EQ(RoomCopies().size(), 2u);
}

TEST_F(GameSave, QueueAppliesAtTheNextStepAndWarnsOnASecondLoad) {
    BuildGame();
    LoadSave_SetFolders((std::string(testing::TempDir()) + "/").c_str(), "");
    Command_GameSave("queue_test.sav");
    Room_Running()->activeInstances.first->SetPosition(99, 99);
    Command_GameLoad("queue_test.sav");
    Command_GameLoad("queue_test.sav");
    EXPECT_NE(debugTap.text.find("WARNING: Load game being ignored due to load game already queued\n"),
              std::string::npos);
    EXPECT_EQ(Room_Running()->activeInstances.first->x, 99);  // not before the step
    EXPECT_TRUE(Game_DoQueuedLoad());
    EXPECT_NE(Room_Running()->activeInstances.first->x, 99);
    EXPECT_FALSE(Game_DoQueuedLoad());  // nothing queued any more

    Command_GameLoad("missing.sav");
    EXPECT_NE(debugTap.text.find("not found"), std::string::npos);
    EXPECT_FALSE(Command_GameLoadBuffer(3));
    EXPECT_NE(debugTap.text.find("WARNING: No buffer available for 3\n"), std::string::npos);
    LoadSave_SetFolders("", "");
}

TEST_F(GameSave, EveryCutOfASaveIsRefusedAndChangesNothing) {
    BuildGame();
    SaveBuffer out;
    SavedGame_Write(out);
    const std::string before = Snapshot();
    for (size_t n = 0; n < out.bytes.size(); ++n) {
        ASSERT_FALSE(SavedGame_Apply(out.bytes.data(), n)) << n;
        ASSERT_EQ(Snapshot(), before) << n;
    }
}

TEST_F(GameSave, MutatedSavesNeverChangeTheGameUnlessTheyLoadWhole) {
    BuildGame();
    SaveBuffer out;
    SavedGame_Write(out);
    const std::vector<uint8_t> good = out.bytes;
    const std::string before = Snapshot();
    std::mt19937 rng(851);
    int loaded = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<uint8_t> bad = good;
        const int flips = 1 + int(rng() % 4);
        for (int k = 0; k < flips; ++k) bad[rng() % bad.size()] = uint8_t(rng());
        if (SavedGame_Apply(bad.data(), bad.size())) {
            // A mutation that still reads whole is a valid game: put the saved one back.
            ++loaded;
            ASSERT_TRUE(SavedGame_Apply(good.data(), good.size()));
        }
        ASSERT_EQ(Snapshot(), before) << round;
    }
    RecordProperty("loaded", loaded);
}

// Saved games with the camera manager's cameras and script buffers (the manager's cameras and the buffer
// table are emptied afterwards).
class GameSaveServices : public GameSave {
protected:
    void TearDown() override {
        GR_Camera_Clear();
        Buffer_DeleteAll();
        GameSave::TearDown();
    }
    static std::string Cameras() {
        std::string s;
        for (int32_t id = 0; id < 16; ++id)
            if (const CCamera* c = GR_Camera_Find(id))
                s += " [" + std::to_string(id) + " " + std::to_string(c->viewX) + " " + std::to_string(c->target) + "]";
        return s + " next " + std::to_string(GR_Camera_NextId());
    }
};

TEST_F(GameSaveServices, CamerasRoundTripAndACutSaveKeepsTheRunningOnes) {
    BuildGame();
    GR_Camera_Create()->viewX = 16;
    CCamera* kept = GR_Camera_Create();
    kept->viewX = 48;
    kept->target = 100001;
    GR_Camera_Destroy(0);
    const std::string before = Cameras();
    SaveBuffer out;
    SavedGame_Write(out);

    GR_Camera_Destroy(1);
    GR_Camera_Create()->viewX = 7;
    const std::string changed = Cameras();
    ASSERT_NE(changed, before);
    // Cut inside the camera block and after it: cameras, like everything else, stay as they run.
    for (size_t n = 0; n < out.bytes.size(); n += 7) {
        ASSERT_FALSE(SavedGame_Apply(out.bytes.data(), n)) << n;
        ASSERT_EQ(Cameras(), changed) << n;
    }
    ASSERT_TRUE(SavedGame_Apply(out.bytes.data(), out.bytes.size()));
    EXPECT_EQ(Cameras().substr(0, before.rfind(" next")), before.substr(0, before.rfind(" next")));
    // A camera made after the load never takes a loaded one's id.
    EXPECT_GT(GR_Camera_Create()->id, 1);
}

TEST_F(GameSaveServices, MutatedSavesWithCamerasNeverChangeTheGameUnlessTheyLoadWhole) {
    BuildGame();
    GR_Camera_Create()->viewX = 16;
    GR_Camera_Create()->viewX = 48;
    SaveBuffer out;
    SavedGame_Write(out);
    const std::vector<uint8_t> good = out.bytes;
    // The cameras' next id may move on with a mutated save that still loads whole; the rest may not.
    auto state = [this] {
        const std::string c = Cameras();
        return Snapshot() + c.substr(0, c.rfind(" next"));
    };
    const std::string before = state();
    std::mt19937 rng(4124);
    // A fifth of the rounds: the mutations above already cover the other blocks.
    for (int round = 0; round < kRounds / 5; ++round) {
        std::vector<uint8_t> bad = good;
        const int flips = 1 + int(rng() % 4);
        for (int k = 0; k < flips; ++k) bad[rng() % bad.size()] = uint8_t(rng());
        if (SavedGame_Apply(bad.data(), bad.size())) {
            ASSERT_TRUE(SavedGame_Apply(good.data(), good.size()));
        }
        ASSERT_EQ(state(), before) << round;
    }
}

TEST_F(GameSaveServices, SaveBufferThenLoadBufferFromItsStart) {
    BuildGame();
    const int32_t buf = Buffer_Create(16, eBuffer_Grow, 1);  // grows to hold the game
    const uint8_t lead[3] = {1, 2, 3};
    Buffer_Get(buf)->WriteBytes(lead, 1, 3);
    const std::string before = Snapshot();
    ASSERT_TRUE(Command_GameSaveBuffer(buf));
    EXPECT_GT(Buffer_Get(buf)->UsedSize(), 3 + 200);
    EXPECT_FALSE(Command_GameSaveBuffer(buf + 1));

    Room_Running()->activeInstances.first->SetPosition(99, 99);
    Run_SetScore(0);
    Buffer_Get(buf)->Seek(0, 3);  // the save began after the three bytes already there
    ASSERT_TRUE(Command_GameLoadBuffer(buf));
    EXPECT_NE(Snapshot(), before);  // queued, not applied
    ASSERT_TRUE(Game_DoQueuedLoad());
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(GameSaveServices, AQueuedBufferIsLookedUpWhenTheLoadApplies) {
    BuildGame();
    const int32_t first = Buffer_Create(64, eBuffer_Grow, 1), second = Buffer_Create(64, eBuffer_Grow, 1);
    ASSERT_TRUE(Command_GameSaveBuffer(first));
    ASSERT_TRUE(Command_GameSaveBuffer(second));
    Buffer_Get(first)->Seek(0, 0);
    Buffer_Get(second)->Seek(0, 0);
    Room_Running()->activeInstances.first->SetPosition(99, 99);
    const std::string changed = Snapshot();

    // Two loads in one step: the second buffer is the one queued; deleted before the step, nothing loads.
    ASSERT_TRUE(Command_GameLoadBuffer(first));
    ASSERT_TRUE(Command_GameLoadBuffer(second));
    ASSERT_TRUE(Buffer_Delete(second));
    EXPECT_FALSE(Game_DoQueuedLoad());
    EXPECT_NE(debugTap.text.find("WARNING: No buffer available for 1\n"), std::string::npos);
    EXPECT_EQ(Snapshot(), changed);

    // A new buffer in the freed slot is what the id names when the load applies.
    ASSERT_TRUE(Command_GameLoadBuffer(first));
    Buffer_Delete(first);
    const int32_t reused = Buffer_Create(4, eBuffer_Grow, 1);
    ASSERT_EQ(reused, first);
    const uint8_t junk[8] = {0x53, 3, 0, 0, 1, 2, 3, 4};
    Buffer_Get(reused)->WriteBytes(junk, 1, sizeof junk);
    Buffer_Get(reused)->Seek(0, 0);
    EXPECT_FALSE(Game_DoQueuedLoad());
    EXPECT_EQ(Snapshot(), changed);
}
}  // namespace
