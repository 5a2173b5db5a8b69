// Time lines: the TMLN reader and its checks, the table's additions and deletions, the moment
// lookups and edits, and performing a moment through the step's time-line phase.
#include <gtest/gtest.h>

#include <cstring>

#include "core/code.h"
#include "core/error_report.h"
#include "core/run_state.h"
#include "packer/lib/asset_writer.h"
#include "engine/frame_loop.h"
#include "support/world_fixture.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/timeline.h"

namespace {
// Time lines enter the table either from a built image read through ReadChunk or through
// TimeLine_Add. A moment given to the writer is a time and a code index; c0 and c1 supply indices
// 0 and 1. The table is global, so it is set up and freed around each test.
class TimeLines : public WorldFixture {
protected:
    packer::AssetWriter w;
    void SetUp() override {
        WorldFixture::SetUp();
        TimeLine_Init();
        for (const char* name : {"c0", "c1"}) w.AddCode({.name = name, .bytecode = {0, 0, 0, 0}});
    }
    void TearDown() override {
        TimeLine_Free();
        WorldFixture::TearDown();
    }
    bool Load() {
        std::string error;
        bytes_ = w.Build(&error);
        // A failed expectation does not stop the function, so callers must still assert the
        // returned result.
        EXPECT_FALSE(bytes_.empty()) << error;
        return ReadChunk(bytes_, "TMLN", TimeLine_Load);
    }
    std::vector<uint8_t> bytes_;
};

std::vector<int32_t> Times(const CTimeLine* t) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < t->GetCount(); ++i) out.push_back(t->GetMomentTime(i));
    return out;
}

TEST_F(TimeLines, ReaderAndTable) {
    w.AddTimeline({.name = "tA", .moments = {{0, 0}, {10, 1}, {20, -1}}});
    // An absent entry still takes its slot: tC lands at index 2 and the count is 3, though index 1
    // does not exist.
    w.AddTimeline({.present = false});
    w.AddTimeline({.name = "tC"});
    ASSERT_TRUE(Load());
    EXPECT_EQ(TimeLine_Count(), 3);
    ASSERT_TRUE(TimeLine_Exists(0));
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_FALSE(TimeLine_Exists(3));
    EXPECT_EQ(Times(TimeLine_Get(0)), (std::vector<int32_t>{0, 10, 20}));
    const auto* e = std::get_if<TimeLineEvent>(TimeLine_Get(0)->GetEvent(1));
    // Guards the dereferences below: the entry must hold an event, the event must be set and it
    // must have code.
    ASSERT_TRUE(e && *e && (*e)->code);
    EXPECT_EQ((*e)->code->codeIndex, 1);
    EXPECT_EQ(TimeLine_Get(0)->GetEvent(3), nullptr);
    EXPECT_EQ(TimeLine_Find("tC"), 2);
    EXPECT_EQ(TimeLine_Find("tc"), -1);
    EXPECT_STREQ(TimeLine_GetName(1), "<undefined>");
    // A new time line goes to the end, not into the empty slot 1, and its default name carries its
    // index.
    EXPECT_EQ(TimeLine_Add(), 3);
    EXPECT_STREQ(TimeLine_GetName(3), "__newtimeline3");
    EXPECT_EQ(TimeLine_Find("__newtimeline3"), 3);
    EXPECT_TRUE(TimeLine_Prepare());
    EXPECT_EQ(Error_EventContext().eventType, 100000);
}

TEST_F(TimeLines, DeletingShiftsLaterOnesDown) {
    for (int i = 0; i < 4; ++i) TimeLine_Add();
    ASSERT_TRUE(TimeLine_Delete(1));
    EXPECT_EQ(TimeLine_Count(), 3);
    // Names move with their time lines and are not renumbered: 0, 1, 2, 3 becomes 0, 2, 3.
    EXPECT_STREQ(TimeLine_GetName(1), "__newtimeline2");
    EXPECT_STREQ(TimeLine_GetName(2), "__newtimeline3");
    EXPECT_FALSE(TimeLine_Delete(3));
    EXPECT_FALSE(TimeLine_Delete(-1));
}

TEST_F(TimeLines, DamagedChunksFailTheLoad) {
    w.AddTimeline({.name = "good", .moments = {{0, 0}}});
    ASSERT_TRUE(Load());
    packer::AssetWriter bad;
    bad.AddCode({.name = "c0", .bytecode = {0, 0, 0, 0}});
    // The record holds one moment but claims 0x20000000 (536870912) of them.
    bad.AddTimeline({.name = "bad", .moments = {{0, 0}}, .momentCountWord = 0x20000000u});
    auto bytes = bad.Build();
    ASSERT_FALSE(bytes.empty());
    EXPECT_FALSE(ReadChunk(bytes, "TMLN", TimeLine_Load));
    EXPECT_EQ(TimeLine_Find("good"), 0);  // the table as it was
    bad = packer::AssetWriter{};
    bad.AddTimeline({.name = "bad", .moments = {{0, -1}}});
    bytes = bad.Build();
    // The moment's event offset points past the chunk.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        uint32_t len = 0;
        memcpy(&len, bytes.data() + at + 4, 4);
        if (memcmp(bytes.data() + at, "TMLN", 4) == 0) {
            // The word 12 bytes into the chunk is the first record's offset, counted from the
            // start of the image; 12 bytes into that record lies the event offset to overwrite.
            uint32_t record = 0;
            memcpy(&record, bytes.data() + at + 12, 4);
            const uint32_t past = 0x7FFFFFFFu;
            memcpy(bytes.data() + record + 12, &past, 4);
            break;
        }
        at += 8 + len;
    }
    EXPECT_FALSE(ReadChunk(bytes, "TMLN", TimeLine_Load));
}

TEST_F(TimeLines, MomentLookupsAndEdits) {
    CTimeLine* t = TimeLine_Get(TimeLine_Add());
    EXPECT_EQ(t->FindMoment(5), 0);
    EXPECT_EQ(t->FindLastMoment(5), -1);
    t->DeleteMoment(3);  // no moments: nothing happens
    EXPECT_EQ(t->GetCount(), 0);
    t->AddMomentScript(0, 1);
    t->AddMomentScript(20, 2);
    // Added last but placed between 0 and 20, because moments are kept in time order.
    t->AddMomentScript(10, 3);
    EXPECT_EQ(Times(t), (std::vector<int32_t>{0, 10, 20}));
    const auto* s = std::get_if<TimeLineScript>(t->GetEvent(1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->index, 3);
    t->AddMomentScript(10, 9);  // an existing moment stays as it is
    EXPECT_EQ(std::get_if<TimeLineScript>(t->GetEvent(1))->index, 3);
    // Between two moments FindMoment gives the later index and FindLastMoment the earlier; beyond
    // the last time FindMoment gives the count.
    EXPECT_EQ(t->FindMoment(15), 2);
    EXPECT_EQ(t->FindMoment(25), 3);
    EXPECT_EQ(t->FindLastMoment(15), 1);
    EXPECT_EQ(t->FindLastMoment(-1), -1);
    EXPECT_EQ(t->FindTime(20), 2);
    EXPECT_EQ(t->FindTime(15), -1);
    // An index out of range reads as time 0, the same as the real moment at index 0, so the result
    // alone does not show a bad index.
    EXPECT_EQ(t->GetMomentTime(7), 0);
    // Deleting needs the exact time: 15 falls between moments and 25 after them, so both leave the
    // list alone.
    t->DeleteMoment(15);
    EXPECT_EQ(t->GetCount(), 3);
    t->DeleteMoment(25);
    EXPECT_EQ(t->GetCount(), 3);
    t->DeleteMoment(10);
    EXPECT_EQ(Times(t), (std::vector<int32_t>{0, 20}));
}

TEST_F(TimeLines, PerformingAMomentRestoresTheEventContext) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* inst = Create(a);
    w.AddTimeline({.name = "t", .moments = {{3, 0}}});
    ASSERT_TRUE(Load());
    // The moment's code runs through the fixture's logging body, which names the event context.
    CEvent* e = std::get_if<TimeLineEvent>(const_cast<TimeLineEntry*>(TimeLine_Get(0)->GetEvent(0)))->get();
    CEvent* logging = On(a, 7, 99);
    std::swap(e->code, logging->code);
    Error_EnterContext({42, 3, 1});
    const size_t before = log.size();
    TimeLine_PerformMoment(inst, inst, 0, 0);
    ASSERT_EQ(log.size(), before + 1);
    // The event subtype is the moment's time, 3, not its index, 0.
    EXPECT_EQ(log.back(), "A " + EventName(100000, 3));
    EXPECT_EQ(Error_EventContext().objectIndex, 42);
    EXPECT_EQ(Error_EventContext().eventType, 3);
    EXPECT_EQ(Error_EventContext().eventSubtype, 1);
    // A pending room change runs nothing.
    Run_RequestRoomChange(0);
    TimeLine_PerformMoment(inst, inst, 0, 0);
    EXPECT_EQ(log.size(), before + 1);
    Run_RequestRoomChange(ROOM_CHANGE_NONE);
    // Each event takes back the code it started with before the time line and the object are torn
    // down.
    std::swap(e->code, logging->code);
}
}  // namespace
