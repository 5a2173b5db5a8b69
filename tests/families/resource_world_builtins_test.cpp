// The path, time-line and parent/event object built-ins of the resource family: clamped settings, point
// edits by index, assign and append with their reports, moments kept sorted and replaced, the parent
// relation without cycles, and events and objects really removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/background_table.h"
#include "core/ref_array.h"
#include "core/value.h"
#include "families/resource_builtins.h"
#include "packer/lib/asset_writer.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/builtins.h"
#include "world/event.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/room.h"
#include "world/timeline.h"

using testsupport::Call;

namespace {
// Keeps only the numeric field of the result, so it suits built-ins that answer with a number;
// text and array results go through Call directly.
double R(BuiltinHandler h, std::vector<RValue> args) { return Call(h, std::move(args)).val; }
RValue N(double d) { return RValue(d); }

class ResourceWorld : public WorldFixture {
protected:
    // Frees the paths and time-lines a test made before the base class takes the world down, so
    // the indices one test creates do not carry into the next.
    void TearDown() override {
        Path_FreeAll();
        TimeLine_Free();
        WorldFixture::TearDown();
    }
    // Lives as long as the fixture and keeps the latest report readable through Last(). A test
    // calls Clear() before a step where an older message could be mistaken for a new one.
    testsupport::ErrorsReturn errors;
};

TEST_F(ResourceWorld, PathSettingsPointsAndMissingPaths) {
    const double p = R(F_PathAdd, {});
    RValue name = Call(F_PathGetName, {N(p)});
    // The default name ends in the path's own index, so index 0 gives "__newpath0".
    EXPECT_EQ(std::string(RValue_GetText(&name)), "__newpath" + std::to_string(int(p)));
    // Points at x 0, 10 and 20, all at y 5 and speed 100: the length and the position halfway can
    // be worked out by hand.
    for (int i = 0; i < 3; ++i) Call(F_PathAddPoint, {N(p), N(10.0 * i), N(5), N(100)});
    Call(F_PathSetKind, {N(p), N(5)});
    EXPECT_EQ(R(F_PathGetKind, {N(p)}), 0);
    // Kind is set to 1 first so that reading 0 after the -1 shows the bad value was turned into 0,
    // not ignored.
    Call(F_PathSetKind, {N(p), N(1)});
    Call(F_PathSetKind, {N(p), N(-1)});
    EXPECT_EQ(R(F_PathGetKind, {N(p)}), 0);
    // A precision above the range is clamped to its upper end: 20 reads back as 8.
    Call(F_PathSetPrecision, {N(p), N(20)});
    EXPECT_EQ(R(F_PathGetPrecision, {N(p)}), 8);
    EXPECT_EQ(R(F_PathGetClosed, {N(p)}), 1);
    // A new path is closed. It is opened before measuring, because a closed one would also count
    // the way back from x 20 to x 0.
    Call(F_PathSetClosed, {N(p), N(0)});
    EXPECT_EQ(R(F_PathGetClosed, {N(p)}), 0);
    EXPECT_EQ(R(F_PathGetLength, {N(p)}), 20);
    // Halfway along a length of 20 that starts at x 0 is x 10.
    EXPECT_EQ(R(F_PathGetX, {N(p), N(0.5)}), 10);
    // A bad point index on an existing path reads 0, whereas a missing path reads -1 further down.
    EXPECT_EQ(R(F_PathGetPointX, {N(p), N(99)}), 0);
    EXPECT_EQ(R(F_PathGetPointSpeed, {N(p), N(99)}), 0);
    // Inserting at the count appends; one further does nothing.
    Call(F_PathInsertPoint, {N(p), N(3), N(30), N(5), N(100)});
    // The insert at 3 raised the count to 4, so index 5 lies one beyond the append position and is
    // ignored.
    Call(F_PathInsertPoint, {N(p), N(5), N(99), N(5), N(100)});
    EXPECT_EQ(R(F_PathGetNumber, {N(p)}), 4);
    EXPECT_EQ(R(F_PathGetPointX, {N(p), N(3)}), 30);
    // Deleting the first point moves the others down, leaving x 10, 20 and 30.
    Call(F_PathDeletePoint, {N(p), N(0)});
    EXPECT_EQ(R(F_PathGetPointX, {N(p), N(0)}), 10);
    // Appending and its reports.
    const double q = R(F_PathDuplicate, {N(p)});
    // The duplicate has the three points left in p, so appending it gives 3 + 3 = 6.
    Call(F_PathAppend, {N(p), N(q)});
    EXPECT_EQ(R(F_PathGetNumber, {N(p)}), 6);
    // Index 77 names no path here. It is tried as the source and then as the target, since each
    // has its own message.
    Call(F_PathAppend, {N(p), N(77)});
    EXPECT_EQ(errors.Last(), "Appending a non-existing path.");
    Call(F_PathAppend, {N(77), N(p)});
    EXPECT_EQ(errors.Last(), "Appending to non-existing path.");
    // Deleted: the missing values.
    EXPECT_EQ(R(F_PathDelete, {N(q)}), 1);
    EXPECT_EQ(R(F_PathDelete, {N(q)}), 0);
    EXPECT_EQ(errors.Last(), "Trying to delete non-existing path.");
    EXPECT_EQ(R(F_PathGetPointX, {N(q), N(0)}), -1);
    EXPECT_EQ(R(F_PathGetLength, {N(q)}), -1);
    EXPECT_EQ(R(F_PathGetKind, {N(q)}), -1);
    // Closed and exists are yes-or-no answers, so a missing path gives 0 here and not the -1 of
    // the value getters.
    EXPECT_EQ(R(F_PathGetClosed, {N(q)}), 0);
    EXPECT_EQ(R(F_PathExists, {N(q)}), 0);
    EXPECT_EQ(R(F_PathDuplicate, {N(q)}), -1);
    EXPECT_EQ(errors.Last(), "Trying to duplicate non-existing path.");
}

TEST_F(ResourceWorld, PathAssignedToItselfReportsTwice) {
    const double p = R(F_PathAdd, {});
    Call(F_PathAddPoint, {N(p), N(1), N(2), N(100)});
    Call(F_PathAssign, {N(p), N(p)});
    const std::string log = mainTap.text;
    const size_t first = log.find("ERROR: Can not assign a path to itself!");
    ASSERT_NE(first, std::string::npos);
    // The search starts at the first message, so this also checks that the general report comes
    // after the specific one.
    EXPECT_NE(log.find("Error assigning a path.", first), std::string::npos);
    // Into a deleted slot: the slot gets a copy.
    const double q = R(F_PathAdd, {});
    Call(F_PathDelete, {N(q)});
    errors.Clear();
    Call(F_PathAssign, {N(q), N(p)});
    // The log was cleared after the deletion, so an empty text means that assigning into the
    // deleted slot reported nothing.
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(R(F_PathGetPointY, {N(q), N(0)}), 2);
}

TEST_F(ResourceWorld, MomentsStaySortedAndAreReplacedInPlace) {
    const double t = R(F_TimelineAdd, {});
    EXPECT_EQ(R(F_TimelineMaxMoment, {N(t)}), 0);
    // Added out of order, 30 before 10, so that position 1 holds moment 30 only if the list is
    // sorted.
    Call(F_TimelineMomentAddScript, {N(t), N(30), N(1)});
    Call(F_TimelineMomentAddScript, {N(t), N(10), N(2)});
    EXPECT_EQ(R(F_TimelineMaxMoment, {N(t)}), 30);
    EXPECT_EQ(R(F_TimelineSize, {N(t)}), 2);
    // Moment 30 exists already: its script changes from 1 to 3 and the size stays 2.
    Call(F_TimelineMomentAddScript, {N(t), N(30), N(3)});
    EXPECT_EQ(R(F_TimelineSize, {N(t)}), 2);
    // GetEvent takes a position in the sorted list, not a moment; position 1 is moment 30.
    const TimeLineEntry* e = TimeLine_Get(int32_t(t))->GetEvent(1);
    ASSERT_NE(e, nullptr);
    // The entry is a variant, and std::get throws on the wrong alternative, so the type is
    // asserted first.
    ASSERT_TRUE(std::holds_alternative<TimeLineScript>(*e));
    EXPECT_EQ(std::get<TimeLineScript>(*e).index, 3);
    Call(F_TimelineMomentClear, {N(t), N(10)});
    EXPECT_EQ(R(F_TimelineSize, {N(t)}), 1);
    Call(F_TimelineClear, {N(t)});
    EXPECT_EQ(R(F_TimelineSize, {N(t)}), 0);
    Call(F_TimelineMomentAdd, {N(t), N(5), N(1)});
    EXPECT_NE(mainTap.text.find("timeline_moment_add :: deprecated function\n"), std::string::npos);
    EXPECT_EQ(R(F_TimelineDelete, {N(t)}), 1);
    EXPECT_EQ(R(F_TimelineDelete, {N(t)}), 0);
    EXPECT_EQ(errors.Last(), "Trying to delete non-existing timeline.");
    // A deleted time-line gives -1, which tells it apart from an empty one, whose size is 0.
    EXPECT_EQ(R(F_TimelineSize, {N(t)}), -1);
}

TEST_F(ResourceWorld, ParentsWithoutCyclesAndClearing) {
    // b starts as a child of a, so making b the parent of a would close the loop a, b, a.
    const int32_t a = AddObject("a"), b = AddObject("b", a), c = AddObject("c");
    Call(F_ObjectSetParent, {N(a), N(b)});
    EXPECT_EQ(errors.Last(), "Creating a cycle in the parent relation.");
    // The refused call leaves the old relation in place.
    EXPECT_EQ(Object_Get(a)->parentIndex, -1);
    errors.Clear();
    Call(F_ObjectSetParent, {N(a), N(a)});
    Call(F_ObjectSetParent, {N(c), N(99)});
    EXPECT_EQ(errors.Last(), "Setting a non-existing parent.");
    Call(F_ObjectSetParent, {N(c), N(b)});
    EXPECT_EQ(Object_Get(c)->parent, Object_Get(b));
    // a is reached through b, so the ancestor test has to follow the whole chain, not just the
    // direct parent.
    EXPECT_EQ(R(F_ObjectIsAncestor, {N(c), N(a)}), 1);
    // -1 clears the index and the cached parent: c no longer inherits a's events.
    On(a, 3, 0);
    StartGame();
    EXPECT_TRUE(Object_HasEvent(Object_Get(c), 3, 0));
    Call(F_ObjectSetParent, {N(c), N(-1)});
    EXPECT_EQ(Object_Get(c)->parent, nullptr);
    EXPECT_FALSE(Object_HasEvent(Object_Get(c), 3, 0));
}

TEST_F(ResourceWorld, EventsAndObjectsAreReallyRemoved) {
    const int32_t a = AddObject("a"), b = AddObject("b", a);
    On(a, 3, 0);
    StartGame();
    ASSERT_TRUE(Object_HasEvent(Object_Get(a), 3, 0));
    Call(F_ObjectEventClear, {N(a), N(3), N(0)});
    EXPECT_FALSE(Object_HasEvent(Object_Get(a), 3, 0));
    // Event type 15 is rejected with a report.
    Call(F_ObjectEventClear, {N(a), N(15), N(0)});
    EXPECT_EQ(errors.Last(), "Invalid event argument");
    // An object with a live instance is kept; without, it goes and its child loses its parent.
    errors.Clear();
    Create(a);
    // The live instance of a blocks the deletion, which answers 0 and keeps the object.
    EXPECT_EQ(R(F_ObjectDelete, {N(a)}), 0);
    EXPECT_TRUE(Object_Exists(a));
    const int32_t lone = AddObject("lone", a);
    // b has no instance of its own, so the one of its parent a does not protect it.
    EXPECT_EQ(R(F_ObjectDelete, {N(b)}), 1);
    EXPECT_FALSE(Object_Exists(b));
    const int32_t p = AddObject("p"), k = AddObject("k", p);
    EXPECT_EQ(R(F_ObjectDelete, {N(p)}), 1);
    EXPECT_EQ(Object_Get(k)->parentIndex, -1);
    EXPECT_EQ(R(F_ObjectDelete, {N(p)}), 0);
    EXPECT_EQ(errors.Last(), "Trying to delete non-existing object.");
    (void)lone;
}

TEST_F(ResourceWorld, RoomSlotsViewportsTilesAndAssign) {
    StartGame(2);
    Call(F_RoomSetBackground, {N(0), N(8), N(1), N(0), N(0), N(5), N(5), N(1), N(1), N(0), N(0), N(1)});
    // The fifth value, 3, lands in the slot's index and the last, 0.5, in its alpha.
    Call(F_RoomSetBackground, {N(0), N(2), N(1), N(0), N(3), N(5), N(6), N(0), N(1), N(0), N(0), N(0.5)});
    EXPECT_EQ(Room_Get(0)->backgrounds[2].index, 3);
    EXPECT_FLOAT_EQ(Room_Get(0)->backgrounds[2].alpha, 0.5f);
    // The view form sets the view, the port from argument 7 and the borders, speeds and object after it.
    std::vector<RValue> view = {N(0), N(3), N(1)};
    // Each argument from 3 on is ten times its position, so a field's value tells which argument
    // filled it: xport 70 came from argument 7.
    for (int i = 3; i <= 15; ++i) view.push_back(N(i * 10));
    Call(F_RoomSetView, view);
    const RoomView& v3 = Room_Get(0)->views[3];
    EXPECT_EQ(v3.xview, 30);
    EXPECT_EQ(v3.hview, 60);
    EXPECT_EQ(v3.xport, 70);
    EXPECT_EQ(v3.hport, 100);
    EXPECT_EQ(v3.hborder, 110);
    EXPECT_EQ(v3.object, 150);
    Call(F_RoomSetViewport, {N(0), N(1), N(1), N(4), N(5), N(60), N(70)});
    RValue vp = Call(F_RoomGetViewport, {N(0), N(1)});
    // View 9 does not exist, yet the result is still an array of five elements, all 0.
    RValue none = Call(F_RoomGetViewport, {N(0), N(9)});
    const double want[5] = {1, 4, 5, 60, 70};
    for (int i = 0; i < 5; ++i) {
        RValue item, nothing;
        ASSERT_TRUE(Array_GetElement(&item, &vp, i));
        ASSERT_TRUE(Array_GetElement(&nothing, &none, i));
        EXPECT_EQ(item.val, want[i]);
        EXPECT_EQ(nothing.val, 0);
    }
    Call(F_RoomSetCaption, {N(1), testsupport::Str("Level")});
    EXPECT_STREQ(Room_Get(1)->caption, "Level");

    // Tiles need an existing background: reported first, even for a missing room.
    EXPECT_EQ(R(F_RoomTileAdd, {N(9), N(42), N(0), N(0), N(16), N(16), N(0), N(0), N(1000)}), -1);
    EXPECT_EQ(errors.Last(), "Background does not exist.");
    packer::AssetWriter w;
    w.AddTexturePageItem(packer::TexturePageItemSpec{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0});
    packer::BackgroundSpec b;
    b.name = "bg";
    // Refers to the texture page item added just above, the first one in the file.
    b.item = 0;
    w.AddBackground(b);
    std::vector<uint8_t> file = w.Build();
    ASSERT_TRUE(ReadChunk(file, "BGND", Background_Load));
    const double id = R(F_RoomTileAddExt, {N(1), N(0), N(0), N(0), N(16), N(16), N(0), N(0), N(1000), N(1), N(1), N(0.5)});
    EXPECT_GE(id, 0);
    ASSERT_EQ(Room_Get(1)->definition->tiles.size(), 1u);
    // Alpha 0.5 becomes the top byte: 0.5 * 255 = 127.5, cut to 127 or 0x7F. The lower three bytes
    // stay white.
    EXPECT_EQ(Room_Get(1)->definition->tiles[0].colour, 0x7FFFFFFFu);
    // The assigned room has definitions of its own and no live instances.
    Call(F_RoomAssign, {N(0), N(1)});
    EXPECT_EQ(Room_Get(0)->activeInstances.count, 0);
    // Clearing room 1 must not touch room 0; if the two shared one definition, the tile count of
    // room 0 would drop as well.
    Call(F_RoomTileClear, {N(1)});
    EXPECT_EQ(Room_Get(1)->definition->tiles.size(), 0u);
    EXPECT_EQ(Room_Get(0)->definition->tiles.size(), 1u);
    Call(F_RoomAssign, {N(0), N(7)});
    EXPECT_EQ(errors.Last(), "Error assigning a room.");
    Background_ClearTable();
}
}  // namespace

namespace {
TEST_F(ResourceWorld, RoomCodeTextAndInstanceDefinitions) {
    StartGame(2);
    // The creation-code text is a copy, replaced whole, carried by a duplicate; a missing room is left alone.
    std::string text = "x = 1";
    Call(F_RoomSetCode, {N(1), testsupport::Str(text.c_str())});
    text[0] = 'y';
    EXPECT_STREQ(Room_Get(1)->codeText, "x = 1");
    Call(F_RoomSetCode, {N(1), testsupport::Str("score = 2")});
    EXPECT_STREQ(Room_Get(1)->codeText, "score = 2");
    Call(F_RoomSetCode, {N(9), testsupport::Str("z")});
    EXPECT_EQ(Room_Get(0)->codeText, nullptr);
    const double copy = R(F_RoomDuplicate, {N(1)});
    // Rooms 0 and 1 exist already, so a duplicate gets index 2 or higher; the assert also keeps a
    // failed -1 from being used as a room index.
    ASSERT_GE(copy, 2);
    EXPECT_STREQ(Room_Get(int32_t(copy))->codeText, "score = 2");
    // Same text at different addresses: each room has its own copy.
    EXPECT_NE(Room_Get(int32_t(copy))->codeText, Room_Get(1)->codeText);

    // Instance definitions: truncated position, a new id each time, white and unscaled; -1 without a room.
    const int32_t o = AddObject("thing");
    const double a = R(F_RoomInstanceAdd, {N(1), N(10.9), N(20.2), N(o)});
    // Truncation goes towards zero, so -3.7 becomes -3, where rounding down would give -4.
    const double b = R(F_RoomInstanceAdd, {N(1), N(-3.7), N(0), N(o)});
    EXPECT_GT(b, a);
    EXPECT_EQ(R(F_RoomInstanceAdd, {N(9), N(0), N(0), N(o)}), -1);
    const auto& defs = Room_Get(1)->definition->instances;
    ASSERT_GE(defs.size(), 2u);
    // Counted from the end, so definitions the room already had do not matter: the last two are
    // those added here.
    const RoomInstanceDefinition& d = defs[defs.size() - 2];
    EXPECT_EQ(d.x, 10);
    EXPECT_EQ(d.y, 20);
    EXPECT_EQ(d.id, int32_t(a));
    EXPECT_EQ(d.objectIndex, o);
    EXPECT_EQ(d.colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(d.xscale, 1.0f);
    EXPECT_EQ(defs.back().x, -3);
}
}  // namespace
