// The drag-and-drop action family: its rows, the relative flag scoped to each event run, the motion,
// instance, sprite, alarm and time-line actions on a live world, the tests and game values, the text the
// drawing actions hand to the text module, the particle slots and the room requests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/builtin_calls.h"
#include "support/waiting_clock.h"
#include "support/world_fixture.h"
#include "core/function_registry.h"
#include "core/game_random.h"
#include "core/run_state.h"
#include "core/script.h"
#include "core/timing.h"
#include "draw/draw_hooks.h"
#include "draw/text_draw.h"
#include "gfx/batcher.h"
#include "gfx/frame.h"
#include "gfx/textures.h"
#include "draw/particle_data.h"
#include "draw/particles.h"
#include "draw/window_ops.h"
#include "families/action_functions.h"
#include "families/highscore.h"
#include "gfx/device.h"
#include "input/io_state.h"
#include "runner/gen8_header.h"
#include "runner/line_breaks.h"
#include "runner/window.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/path_follow.h"
#include "world/room.h"
#include "world/run_values.h"
#include "world/timeline.h"

namespace {
using testsupport::ErrorsReturn;

RValue Num(double v) {
    RValue r;
    RValue_SetReal(&r, v);
    return r;
}
RValue Text(const char* s) {
    RValue r;
    RValue_SetString(&r, s);
    return r;
}

// The handler of a row, found in the family's own tables.
BuiltinHandler HandlerOf(const char* name) {
    // The action rows are split over four tables, so each lookup scans them in turn and takes the
    // first handler whose name matches exactly. The global registry is not consulted, so tests can
    // call actions without registering them.
    for (auto rows : {ActionMotion_Rows(), ActionTest_Rows(), ActionDraw_Rows(), ActionMedia_Rows()})
        for (const BuiltinRow& r : rows)
            if (std::strcmp(r.name, name) == 0) return r.handler;
    // ADD_FAILURE marks the test as failed but lets it run on, so callers must expect the null
    // returned below. Act does, and leaves its result undefined.
    ADD_FAILURE() << "no row " << name;
    return nullptr;
}

// Calls an action as the interpreter does: the result starts undefined.
RValue Act(const char* name, CInstance* self, std::vector<RValue> args = {}) {
    // A handler that writes no result leaves this value in place; the tests of the missing script
    // and of the empty names rely on seeing VALUE_UNDEFINED.
    RValue r = RValue::Undefined();
    if (BuiltinHandler h = HandlerOf(name)) h(r, self, self, int(args.size()), args.data());
    QDGetString_ReleaseScratch();
    return r;
}
// For actions that answer with a number. The kind is checked before val is read, because val means
// nothing as a number in a string or undefined result.
double Answer(const char* name, CInstance* self, std::vector<RValue> args = {}) {
    const RValue r = Act(name, self, std::move(args));
    EXPECT_EQ(r.Kind(), VALUE_REAL) << name;
    return r.val;
}

// Runs each action against a live world. The action module's own state, such as its particle
// slots, is global, so it is reset on both sides of every test and one test's slots cannot show up
// in the next.
class Actions : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Action_ResetState();
    }
    // Goes in the reverse order of SetUp: the action state and the registry filled by the
    // registration test are dropped while the world still exists, then the world itself.
    void TearDown() override {
        Action_ResetState();
        Function_FreeAll();
        WorldFixture::TearDown();
    }
    // A game with one room of the given size, started.
    void Start(int32_t w = 640, int32_t h = 480) {
        // The game has to be started first, since Room_Running() is dereferenced right after. The
        // size matters to actions that place things by the room, such as the random move and the
        // high score table.
        StartGame();
        Room_Running()->width = w;
        Room_Running()->height = h;
    }
    // Collects reported errors. Last() is the latest message and equals "" when none was reported
    // since Clear(), which is how the tests check that an action stayed silent.
    ErrorsReturn errors;
};

// ---- registration ----
TEST_F(Actions, TheHundredAndThirtySixInTheirOrderWithTheirCounts) {
    // The four tables add up to 42 + 24 + 19 + 51 = 136, the span of ids checked at the end of
    // this test. Adding a row means changing its table's count and that total.
    EXPECT_EQ(ActionMotion_Rows().size(), 42u);
    EXPECT_EQ(ActionTest_Rows().size(), 24u);
    EXPECT_EQ(ActionDraw_Rows().size(), 19u);
    EXPECT_EQ(ActionMedia_Rows().size(), 51u);
    // Emptying the registry first means the ids found below come from this one registration.
    Function_FreeAll();
    ActionFunctions_Register();
    const struct {
        const char* name;
        int32_t argc;
    } anchors[] = {{"action_set_relative", 1}, {"action_create_object_random", 6}, {"action_timeline_stop", 0},
                   {"action_if", 1},           {"action_execute_script", 6},       {"action_highscore_show", 11},
                   {"action_draw_sprite", 4},  {"action_font", 2},                 {"action_another_room", 1},
                   {"action_sleep", 2},        {"action_effect", 6},               {"action_highscore", 0}};
    int32_t first = -1;
    ASSERT_TRUE(Function_Find("action_set_relative", &first));
    // One below the first id, so that the first anchor, action_set_relative itself, passes the
    // strict "greater than previous" check in the loop.
    int32_t previous = first - 1;
    for (const auto& a : anchors) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(a.name, &id)) << a.name;
        // Starts at a value no anchor expects, so a lookup that failed to fill it in would show as
        // a mismatch.
        int32_t argc = -2;
        Function_Get(id, nullptr, nullptr, &argc, nullptr);
        EXPECT_EQ(argc, a.argc) << a.name;
        EXPECT_GT(id, previous) << a.name;
        previous = id;
    }
    int32_t last = -1;
    ASSERT_TRUE(Function_Find("action_highscore", &last));
    // Together with the loop below, this shows that the ids form one unbroken block: 136 ids from
    // first to last, each an action_ name with a handler, and no other function in between.
    EXPECT_EQ(last - first + 1, 136);
    for (int32_t id = first; id <= last; ++id) {
        const char* name = nullptr;
        BuiltinHandler h = nullptr;
        Function_Get(id, &name, &h, nullptr, nullptr);
        EXPECT_EQ(std::strncmp(name, "action_", 7), 0) << name;
        EXPECT_NE(h, nullptr) << name;
    }
    // Registering makes no particle system; that waits for the first action that needs one.
    EXPECT_EQ(Action_ParticleSystem(), -1);
}

// ---- the relative flag ----
TEST_F(Actions, RelativeModeLastsToTheEndOfItsEventAndNeverReachesANestedCreate) {
    // Both flags start at the opposite of what is expected, so an event that did not run would
    // fail the checks as surely as a wrong flag.
    const int32_t a = AddObject("A"), b = AddObject("B");
    bool nestedRelative = true, creatorRelativeAfter = false;
    On(b, 0, 0, [&](CInstance*) { nestedRelative = Event_RelativeOn(); });
    On(a, 7, 10, [&](CInstance* self) {
        // With the flag on, the two speed actions add up: 0 + 2 + 2 = 4. The nested create then
        // runs B's own create event, which must see the flag off, and A must find it on again
        // afterwards.
        Act("action_set_relative", self, {Num(1)});
        Act("action_set_hspeed", self, {Num(2)});
        Act("action_set_hspeed", self, {Num(2)});
        Act("action_create_object", self, {Num(b), Num(5), Num(6)});
        creatorRelativeAfter = Event_RelativeOn();
    });
    // This event does not set the flag. Had it leaked from the earlier event, the speed would
    // become 4 + 2 = 6 instead of 2.
    On(a, 7, 11, [&](CInstance* self) { Act("action_set_hspeed", self, {Num(2)}); });
    Start();
    CInstance* inst = Create(a, 100, 200);
    Event_Perform(inst, inst, 7, 10);
    EXPECT_FLOAT_EQ(inst->hspeed, 4);
    EXPECT_FALSE(nestedRelative);
    EXPECT_TRUE(creatorRelativeAfter);
    EXPECT_FALSE(Event_RelativeOn());
    Event_Perform(inst, inst, 7, 11);
    EXPECT_FLOAT_EQ(inst->hspeed, 2);
    // The created instance stood at the creator's position plus the arguments.
    CInstance* made = nullptr;
    // The action's result does not give the new instance, so it is looked up by object in the
    // room's active list; only one B exists.
    for (CInstance* i = Room_Running()->activeInstances.first; i; i = i->listNext)
        if (i->object_index == b) made = i;
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->x, 105);
    EXPECT_FLOAT_EQ(made->y, 206);
}

// ---- motion ----
TEST_F(Actions, MoveTakesTheKeypadDirectionsOrNothing) {
    const int32_t a = AddObject("A");
    Start();
    CInstance* inst = Create(a);
    inst->SetSpeed(3);
    inst->SetDirection(90);
    // No direction is marked, so the action changes nothing: the speed stays 3 and the 4 passed in
    // is not used.
    Act("action_move", inst, {Text("000000000"), Num(4)});
    EXPECT_FLOAT_EQ(inst->speed, 3);
    EXPECT_FLOAT_EQ(inst->direction, 90);
    // The fifth of the nine characters is the middle of the keypad and means stop, which here also
    // leaves the direction at 0.
    Act("action_move", inst, {Text("000010000"), Num(4)});
    EXPECT_FLOAT_EQ(inst->speed, 0);
    EXPECT_FLOAT_EQ(inst->direction, 0);
    int left = 0, right = 0;
    // The characters start from the bottom row of the keypad: the first is down-left, 225, and the
    // third down-right, 315. One marked direction is picked at random per call. With even odds
    // about 200 of 400 go each way with a deviation of 10, so a count of 140 or less is six
    // deviations out and will not fail by chance.
    for (int i = 0; i < 400; ++i) {
        Act("action_move", inst, {Text("101000000"), Num(4)});
        EXPECT_FLOAT_EQ(inst->speed, 4);
        if (inst->direction == 225) ++left;
        else if (inst->direction == 315) ++right;
    }
    // Catches a direction other than the two marked ones, which neither counter would have picked
    // up.
    EXPECT_EQ(left + right, 400);
    EXPECT_GT(left, 140);
    EXPECT_GT(right, 140);
    // Eight, ten and no characters: a pattern that is not nine long is reported and ignored, so
    // the speed stays at the 4 left by the loop rather than becoming 9.
    for (const char* bad : {"10100000", "1010000001", ""}) {
        errors.Clear();
        Act("action_move", inst, {Text(bad), Num(9)});
        EXPECT_EQ(errors.Last(), "Wrong argument to action_move().") << bad;
        EXPECT_FLOAT_EQ(inst->speed, 4) << bad;
    }
}

TEST_F(Actions, AlarmsSpritesAndTimeLines) {
    const int32_t a = AddObject("A");
    Start();
    CInstance* inst = Create(a);
    Event_SetRelative(true);
    // An alarm that is off holds -1, and a relative set does not add to that: -1 with 10 gives 10,
    // not 9. A running alarm at 5 gives 15.
    const struct {
        int32_t before, value, after;
    } alarms[] = {{-1, 10, 10}, {5, 10, 15}, {0, 3, 3}};
    for (const auto& c : alarms) {
        inst->SetAlarm(3, c.before);
        Act("action_set_alarm", inst, {Num(c.value), Num(3)});
        EXPECT_EQ(inst->GetAlarm(3), c.after) << c.before;
    }
    Act("action_set_alarm", inst, {Num(7), Num(12)});  // outside 0..11: ignored
    Event_SetRelative(false);

    const int32_t spr = AddSprite(TestSprite{0, 0, 15, 15});
    // A scale of 0 sets the sprite but leaves the instance's scale alone, here at its starting 1.
    Act("action_set_sprite", inst, {Num(spr), Num(0)});
    EXPECT_EQ(inst->sprite_index, spr);
    EXPECT_FLOAT_EQ(inst->image_xscale, 1);
    Act("action_set_sprite", inst, {Num(spr), Num(2)});
    EXPECT_FLOAT_EQ(inst->image_xscale, 2);
    EXPECT_FLOAT_EQ(inst->image_yscale, 2);
    // The last argument 3 mirrors both ways, which shows as negative scales: 2 and 3 become -2 and
    // -3. The angle is taken as given.
    Act("action_sprite_transform", inst, {Num(2), Num(3), Num(45), Num(3)});
    EXPECT_FLOAT_EQ(inst->image_xscale, -2);
    EXPECT_FLOAT_EQ(inst->image_yscale, -3);
    EXPECT_FLOAT_EQ(inst->image_angle, 45);
    Act("action_set_sprite", inst, {Num(spr + 40), Num(3)});  // missing sprite: reported, scale still applied
    EXPECT_EQ(inst->sprite_index, spr);
    EXPECT_FLOAT_EQ(inst->image_xscale, 3);

    Act("action_timeline_set", inst, {Num(4), Num(0), Num(1), Num(1)});
    EXPECT_EQ(inst->timeline_index, 4);
    EXPECT_EQ(inst->timeline_running, 0);
    EXPECT_EQ(inst->timeline_loop, 1);
    Act("action_timeline_start", inst);
    EXPECT_EQ(inst->timeline_running, 1);
    // Moved off 0 by hand, so that the reset done by the stop action can be seen.
    inst->timeline_position = 7;
    Act("action_timeline_stop", inst);
    EXPECT_FLOAT_EQ(inst->timeline_position, 0);
    EXPECT_EQ(inst->timeline_running, 0);
}

// A path started relative to the instance leaves it where it is and moves it from there; started absolute
// the instance goes to the path's own start. Either way the speed and end action are the arguments'.
TEST_F(Actions, PathsStartRelativeOrAtTheirOwnCoordinates) {
    const int32_t a = AddObject("A");
    Start();
    const int32_t p = Path_Add();
    CPath* path = Path_Get(p);
    path->SetClosed(false);
    path->AddPoint(200, 300, 100);
    path->AddPoint(260, 300, 100);
    const struct {
        double absolute;
        float x0, y0, x1;  // where the instance stands at the start, and after one step of 4 pixels
    } cases[] = {{0, 10, 20, 14}, {1, 200, 300, 204}};
    for (const auto& c : cases) {
        CInstance* inst = Create(a, 10, 20);
        Act("action_path", inst, {Num(p), Num(4), Num(2), Num(c.absolute)});
        EXPECT_EQ(inst->path_index, p) << c.absolute;
        EXPECT_FLOAT_EQ(inst->path_speed, 4);
        EXPECT_EQ(inst->path_endaction, 2);
        EXPECT_FLOAT_EQ(inst->x, c.x0) << c.absolute;
        EXPECT_FLOAT_EQ(inst->y, c.y0) << c.absolute;
        // Advances the path by one step directly, without running a whole frame, so the expected x
        // is the start plus 4: 14 or 204.
        Instance_AdvancePath(inst);
        EXPECT_NEAR(inst->x, c.x1, 1e-3) << c.absolute;
        EXPECT_FLOAT_EQ(inst->y, c.y0) << c.absolute;
        Act("action_path_end", inst);
        EXPECT_EQ(inst->path_index, -1);
    }
}

// A room covered by one solid instance: every spot is taken, so the instance stays; in an empty room the
// spot found lies on the 32 grid.
TEST_F(Actions, MoveRandomStaysInAFullRoomAndSnapsInAnEmptyOne) {
    const int32_t a = AddObject("A"), wall = AddObject("Wall");
    // The bounds are inclusive, so 0..15 is a box of 16 x 16 and 0..999 one of 1000 x 1000, larger
    // than the whole 640 x 480 room.
    const int32_t small = AddSprite(TestSprite{0, 0, 15, 15});
    const int32_t big = AddSprite(TestSprite{0, 0, 999, 999});
    Start();
    CInstance* inst = Create(a, 3, 5);
    inst->SetSpriteIndex(small);
    CInstance* w = Create(wall, 0, 0);
    w->SetSpriteIndex(big);
    w->solid = 1;
    Act("action_move_random", inst, {Num(32), Num(32)});
    EXPECT_FLOAT_EQ(inst->x, 3);
    EXPECT_FLOAT_EQ(inst->y, 5);
    // Only solid instances block the move: the big one still covers the room, but clearing its
    // flag frees every spot.
    w->solid = 0;
    for (int i = 0; i < 20; ++i) {
        Act("action_move_random", inst, {Num(32), Num(32)});
        EXPECT_EQ(std::fmod(inst->x, 32.0f), 0.0f);
        EXPECT_EQ(std::fmod(inst->y, 32.0f), 0.0f);
        // The box must fit inside the room, so x goes no higher than 640 - 16 = 624 and y no
        // higher than 480 - 16 = 464.
        EXPECT_LE(inst->x, 640 - 16);
        EXPECT_LE(inst->y, 480 - 16);
    }
    // A box as wide as the room leaves an empty range: the bound itself is used.
    Room_Running()->width = 16;
    Act("action_move_random", inst, {Num(0), Num(0)});
    EXPECT_FLOAT_EQ(inst->x, 0);
}

// ---- tests and game values ----
TEST_F(Actions, DiceAlignmentAndVariableComparisons) {
    const int32_t a = AddObject("A");
    Start();
    CInstance* inst = Create(a);
    // One side or fewer is a sure hit, so repeated draws must agree.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Answer("action_if_dice", inst, {Num(1)}), 1);
        EXPECT_EQ(Answer("action_if_dice", inst, {Num(0.5)}), 1);
    }
    // Sides whose thousands pass the 32-bit range: a draw that almost never lands on 0..1000.
    double hits = 0;
    for (int i = 0; i < 50; ++i) hits += Answer("action_if_dice", inst, {Num(1e12)});
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(Answer("action_if_dice", inst, {Num(INFINITY)}), 0);

    // A position counts as aligned within a small tolerance: 0.0004 off the 32 grid passes and
    // 0.002 off does not. A snap of 0 or less switches that axis off, so 63 and 70 pass whatever
    // their value.
    const struct {
        float x;
        double hsnap, vsnap, expected;
    } aligned[] = {{64.0004f, 32, 0, 1}, {64.002f, 32, 0, 0}, {63.0f, 0, 0, 1}, {70.0f, -5, 0, 1}};
    for (const auto& c : aligned) {
        inst->x = c.x;
        inst->y = 3.5f;  // never looked at with vsnap 0
        EXPECT_EQ(Answer("action_if_aligned", inst, {Num(c.hsnap), Num(c.vsnap)}), c.expected) << c.x;
    }

    // The operators are 0 equal, 1 less, 2 greater, 3 less or equal, 4 greater or equal. Strings
    // compare by their order. Equality of numbers has a tolerance, because 0.1 + 0.2 in doubles is
    // slightly more than 0.3.
    const struct {
        RValue a, b;
        int op;
        double expected;
    } variables[] = {{Text("abc"), Text("abd"), 1, 1}, {Text("abc"), Text("abd"), 2, 0},
                     {Num(0.1 + 0.2), Num(0.3), 0, 1}, {Num(3), Num(3), 3, 1},
                     {Num(2), Num(3), 4, 0},           {Num(4), Num(3), 4, 1}};
    for (const auto& c : variables)
        EXPECT_EQ(Answer("action_if_variable", inst, {c.a, c.b, Num(c.op)}), c.expected) << c.op;

    const int32_t b = AddObject("B");
    for (int i = 0; i < 3; ++i) Create(b);
    // The count of instances is the left side of the comparison: 3 = 3 holds, 3 < 4 holds, 3 > 3
    // does not.
    EXPECT_EQ(Answer("action_if_number", inst, {Num(b), Num(3), Num(0)}), 1);
    EXPECT_EQ(Answer("action_if_number", inst, {Num(b), Num(4), Num(1)}), 1);
    EXPECT_EQ(Answer("action_if_number", inst, {Num(b), Num(3), Num(2)}), 0);

    IO_Clear();
    IO_StartFrame();  // the first frame takes the window side as it is
    EXPECT_EQ(Answer("action_if_mouse", inst, {Num(0)}), 1);
    EXPECT_EQ(Answer("action_if_mouse", inst, {Num(1)}), 0);
    // A press reaches the action in three steps: the window side records it, the copy hands it
    // over, and the start of a frame makes it current. Button 0 asks whether no button is down, so
    // its answer flips to 0.
    IO_OnMouseDown(1, 0, 0);
    IO_CopyPointerEvents();
    IO_StartFrame();
    EXPECT_EQ(Answer("action_if_mouse", inst, {Num(0)}), 0);
    EXPECT_EQ(Answer("action_if_mouse", inst, {Num(1)}), 1);
    EXPECT_EQ(Answer("action_if_mouse", inst, {Num(2)}), 0);
    IO_Clear();

    // The argument comes back as it is, even a string, so this uses Act: Answer would fail on a
    // result that is not a real.
    const RValue copied = Act("action_if", inst, {Text("kept")});
    ASSERT_EQ(copied.Kind(), VALUE_STRING);
    EXPECT_STREQ(RValue_GetText(&copied), "kept");
}

TEST_F(Actions, LivesAndHealthFireTheirEventOnceWhenTheyFallToZero) {
    const int32_t a = AddObject("A");
    On(a, 7, 6);
    On(a, 7, 9);
    Start();
    CInstance* inst = Create(a);
    log.clear();
    Run_SetLives(3);
    // The first call takes the lives from 3 to 0 and fires event 7, 6. The second finds them at 0
    // already, so the log holds a single entry.
    Act("action_set_life", inst, {Num(0)});
    Act("action_set_life", inst, {Num(0)});
    EXPECT_EQ(Joined(), "A Other6");
    log.clear();
    Run_SetHealth(5);
    Event_SetRelative(true);
    // Passing below zero counts as well: 5 - 10 = -5 fires event 7, 9, and the negative value is
    // kept.
    Act("action_set_health", inst, {Num(-10)});
    EXPECT_DOUBLE_EQ(Run_Health(), -5);
    EXPECT_EQ(Joined(), "A Other9");
    Run_SetScore(7);
    Act("action_set_score", inst, {Num(5)});
    EXPECT_DOUBLE_EQ(Run_Score(), 12);
    // Adding 2000 would give 2147485000, which is 1353 past the largest signed 32-bit value, so
    // the score stops at 2147483647.
    Run_SetScore(2147483000);
    Act("action_set_score", inst, {Num(2000)});  // kept inside 32 bits
    EXPECT_DOUBLE_EQ(Run_Score(), 2147483647.0);
    Event_SetRelative(false);
    EXPECT_EQ(Answer("action_if_score", inst, {Num(2147483647.0), Num(0)}), 1);
    // Lives are still 0 from above, so "less than 1" holds; health is -5, so "greater than -5"
    // does not.
    EXPECT_EQ(Answer("action_if_life", inst, {Num(1), Num(1)}), 1);
    EXPECT_EQ(Answer("action_if_health", inst, {Num(-5), Num(2)}), 0);

    // The arguments are pairs of a show flag and a caption, for score, lives and health in that
    // order.
    Act("action_set_caption", inst, {Num(0), Text("S:"), Num(1), Text("L:"), Num(1), Text("H:")});
    EXPECT_FALSE(Run_Shown(RunPanel::Score));
    EXPECT_TRUE(Run_Shown(RunPanel::Lives));
    EXPECT_STREQ(Run_Caption(RunPanel::Health), "H:");
    EXPECT_TRUE(Run_ShowScoreSetByScript());
}

TEST_F(Actions, ExecuteScriptOfAMissingScriptLeavesTheResultUndefinedSilently) {
    Start();
    const RValue r = Act("action_execute_script", nullptr, {Num(12345), Num(1), Num(2), Num(3), Num(4), Num(5)});
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(errors.Last(), "");
}

// ---- the text the drawing actions hand to the text module ----
// The glyph vertices a call leaves in the batch (the default font has one texture).
std::vector<uint8_t> TextDrawnBy(const std::function<void()>& draw) {
    // Flushing first empties the batch, so what is in it after the draw came from that draw alone.
    // The copy has to be taken before the closing flush. A draw that switched textures midway
    // would flush its earlier glyphs and lose them here, which is why the single texture matters.
    GR_Batch_Flush();
    draw();
    std::vector<uint8_t> out(size_t(GR_Batch_Count()) * sizeof(SVertexTCP));
    if (!out.empty()) std::memcpy(out.data(), GR_Batch_Memory(), out.size());
    GR_Batch_Flush();
    return out;
}
// The text is taken by value because the module wants a writable buffer, and each call then has
// its own.
std::vector<uint8_t> ModuleDraws(float x, float y, std::string text) {
    return TextDrawnBy([&] { GR_Text_Draw(x, y, text.data(), -1, -1); });
}

TEST_F(Actions, DrawnTextsTheirCaptionsNumbersAndPositions) {
    const bool newer = Runner_NewerMode();
    // The mode decides how '#' is read, and it is global, so the old value is kept and put back at
    // the end.
    GeneralHeader_SetNewerMode(false);
    GR_Display_SetClientSize(640, 480);
    ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0));
    Start_Frame();
    const int32_t a = AddObject("A");
    Start();
    CInstance* inst = Create(a, 100, 50);
    Run_SetScore(5);
    Run_SetLives(3);
    // Each action draws what the module draws for its text at its place ('#' is a line break here).
    struct Case {
        const char* action;
        std::vector<RValue> args;
        bool relative;
        float x, y;
        const char* text;
    } cases[] = {
        {"action_draw_score", {Num(1), Num(2), Text("Points#")}, false, 1, 2, "Points\n5"},
        {"action_draw_variable", {Text("a#b"), Num(1), Num(2)}, false, 1, 2, "a\\#b"},
        {"action_draw_text", {Text("c#d"), Num(1), Num(2)}, false, 1, 2, "c#d"},
        {"action_draw_life", {Num(1), Num(2), Text("Lives ")}, true, 101, 52, "Lives 3"},
    };
    // Comparing whole vertices covers place, glyphs and colour at once. The score caption's '#'
    // breaks the line before the 5; a drawn variable has its '#' escaped so that it shows as a
    // character; drawn text is passed on untouched. The relative case lands at 100 + 1, 50 + 2.
    for (const Case& c : cases) {
        Event_SetRelative(c.relative);
        const std::vector<uint8_t> drawn = TextDrawnBy([&] { Act(c.action, inst, c.args); });
        Event_SetRelative(false);
        EXPECT_FALSE(drawn.empty()) << c.action;
        EXPECT_EQ(drawn, ModuleDraws(c.x, c.y, c.text)) << c.action;
    }
    // The table in a 640 by 480 room: ten rows from the box's top, 140, 20 apart; the name at its left,
    // 220, the score ending at its right, 420.
    HighScore_Clear();
    const std::vector<uint8_t> table =
        TextDrawnBy([&] { Act("action_highscore_show", inst, std::vector<RValue>(11, Num(0))); });
    // The box is 200 x 200 and centred: (640 - 200) / 2 = 220 and (480 - 200) / 2 = 140. The tenth
    // row is at 140 + 20 * 9 = 320.
    const std::vector<uint8_t> rows = TextDrawnBy([] {
        for (int place = 1; place <= 10; ++place) {
            const float y = float(140 + 20 * (place - 1));
            const char* name = HighScore_GetName(place);
            std::string line = name ? name : "";
            GR_Text_Draw(220, y, line.data(), -1, -1);
            std::string score = std::to_string(HighScore_GetScore(place));
            // Right-aligned by measuring first: a score 8 pixels wide starts at 412. The width is
            // taken from a temporary copy, so measuring cannot alter the text about to be drawn.
            GR_Text_Draw(float(420 - GR_Text_Width(std::string(score).data(), -1)), y, score.data(), -1, -1);
        }
    });
    EXPECT_FALSE(table.empty());
    EXPECT_EQ(table, rows);
    GeneralHeader_SetNewerMode(newer);
    // The frame is ended first, then the font and the textures are released while the device that
    // holds them is still open.
    End_Frame(false);
    GR_Text_Shutdown();
    GR_Texture_FreeAll();
    GR_D3D_Close();
}

// ---- particles ----
TEST_F(Actions, ParticleSlotsAreMadeOnUseAndForgottenByANewSystem) {
    Start();
    Particle_StartUp();
    // Setting the life of a type in an unused slot makes both the particle system and the type.
    // Slot 1 was not touched and still reads -1.
    Act("action_parttype_life", nullptr, {Num(2), Num(30), Num(60)});
    const int32_t ps = Action_ParticleSystem();
    EXPECT_GE(ps, 0);
    EXPECT_TRUE(ParticleSystem_Exists(ps));
    EXPECT_TRUE(ParticleType_Exists(Action_TypeSlot(2)));
    EXPECT_EQ(Action_TypeSlot(1), -1);

    const char* missing = "The particle emitter must first be created.";
    Act("action_partemit_burst", nullptr, {Num(0), Num(2), Num(10)});
    EXPECT_EQ(errors.Last(), missing);
    errors.Clear();
    Act("action_partemit_create", nullptr, {Num(0), Num(0), Num(0), Num(10), Num(0), Num(10)});
    Act("action_partemit_burst", nullptr, {Num(0), Num(2), Num(10)});
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 10);
    // Destroying the emitter empties its slot, so the next burst is reported just as it was before
    // the first create.
    Act("action_partemit_destroy", nullptr, {Num(0)});
    Act("action_partemit_burst", nullptr, {Num(0), Num(2), Num(10)});
    EXPECT_EQ(errors.Last(), missing);
    errors.Clear();
    Act("action_partemit_create", nullptr, {Num(0), Num(0), Num(0), Num(10), Num(0), Num(10)});
    // The emitter is made again just before, so that this call has something to forget: a new
    // system empties the type and emitter slots, and the old particles are gone too.
    Act("action_partsyst_create", nullptr, {Num(5)});
    EXPECT_EQ(Action_TypeSlot(2), -1);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 0);
    Act("action_partemit_burst", nullptr, {Num(0), Num(0), Num(5)});
    EXPECT_EQ(errors.Last(), missing);

    // Slot numbers outside 0..15 touch nothing: the emitter is reported missing, no type is made.
    for (double slot : {-1.0, 16.0, 1e6}) {
        errors.Clear();
        // Slots run from 0 to 15, so 16 is the first one too high and -1 the first too low.
        Act("action_partemit_create", nullptr, {Num(slot), Num(0), Num(0), Num(10), Num(0), Num(10)});
        EXPECT_EQ(errors.Last(), missing) << slot;
        Act("action_parttype_life", nullptr, {Num(slot), Num(1), Num(2)});
        EXPECT_EQ(Action_TypeSlot(int32_t(slot)), -1) << slot;
    }
    Act("action_partsyst_destroy", nullptr);
    EXPECT_EQ(Action_ParticleSystem(), -1);
    EXPECT_FALSE(ParticleSystem_Exists(ps));
    Particle_FreeAll();
}

// An effect below the instances goes to the system drawn under them and one above to the system over
// them; in relative mode at the instance's position.
TEST_F(Actions, EffectsBelowOrAboveTheInstancesAtTheirPositions) {
    const int32_t a = AddObject("A");
    Start();
    Particle_StartUp();
    CInstance* inst = Create(a, 100, 50);
    const struct {
        bool relative;
        double below, ax, ay;  // the action's arguments
        float x, y;            // where the effect's particle stands
    } cases[] = {{true, 1, 0, 0, 100, 50}, {false, 1, 5, 6, 5, 6}, {true, 0, 5, 6, 105, 56}};
    for (const auto& c : cases) {
        // Clears the previous case's effect, so the count of 1 below belongs to this case alone.
        Effect_ClearAll();
        Event_SetRelative(c.relative);
        Act("action_effect", inst, {Num(6), Num(c.ax), Num(c.ay), Num(1), Num(0xFF), Num(c.below)});
        Event_SetRelative(false);
        const ParticleSystem* drawn = ParticleSystem_Get(Effect_System(c.below != 0));
        // The opposite system may not have been made yet, so a null here is as good as an empty
        // one.
        const ParticleSystem* other = ParticleSystem_Get(Effect_System(c.below == 0));
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->count, 1) << c.below;
        EXPECT_TRUE(other == nullptr || other->count == 0) << c.below;
        // Greater depths are drawn first, so a system under the instance needs a depth above the
        // instance's.
        EXPECT_EQ(drawn->depth > inst->depth, c.below != 0) << "drawn before (under) the instance";
        // The list can hold entries that are no longer alive, and their positions mean nothing.
        for (const Particle& p : drawn->particles)
            if (p.alive) {
                EXPECT_FLOAT_EQ(p.x, c.x) << c.relative;
                EXPECT_FLOAT_EQ(p.y, c.y) << c.relative;
            }
    }
    Particle_FreeAll();
}

// ---- rooms, media ----
TEST_F(Actions, RoomRequestsWaitForTheFrameAndAMissingRoomEndsTheGame) {
    StartGame(2);
    const CRoom* before = Room_Running();
    // The request is only recorded: the running room stays the same object until the frame loop
    // acts on it.
    Act("action_another_room", nullptr, {Num(1)});
    EXPECT_EQ(Run_RoomChangeRequest(), 1);
    EXPECT_EQ(Room_Running(), before);
    Act("action_another_room", nullptr, {Num(99)});
    EXPECT_NE(errors.Last().find("Unexisting room number: 99"), std::string::npos);
}

TEST_F(Actions, SleepWaitsOnTheClockWithoutDrawing) {
    // Must be in place before the first reading. Sleeping moves this clock forward instead of
    // holding up the test, and each reading adds a microsecond, so the times are checked within 10
    // ms rather than exactly.
    testsupport::WaitingClock clock;
    const int64_t start = Timing_Time();
    Act("action_sleep", nullptr, {Num(500), Num(0)});
    const int64_t slept = Timing_Time() - start;
    EXPECT_GE(slept, 500000);
    EXPECT_LT(slept, 510000);
    const int64_t again = Timing_Time();
    Act("action_sleep", nullptr, {Num(60000), Num(0)});  // at most 3 s
    EXPECT_LT(Timing_Time() - again, 3010000);
}

TEST_F(Actions, CreateWithMotionIsMovingInItsCreateEvent) {
    const int32_t b = AddObject("B");
    float speed = -1, direction = -1;
    // The values are captured inside the create event, so they show that speed and direction were
    // set before it ran and not just by the time the action returned.
    On(b, 0, 0, [&](CInstance* self) {
        speed = self->speed;
        direction = self->direction;
    });
    Start();
    Act("action_create_object_motion", nullptr, {Num(b), Num(1), Num(2), Num(3), Num(90)});
    EXPECT_FLOAT_EQ(speed, 3);
    EXPECT_FLOAT_EQ(direction, 90);
    Act("action_create_object_motion", nullptr, {Num(b + 7), Num(1), Num(2), Num(3), Num(90)});
    EXPECT_EQ(errors.Last(), "Creating instance for non-existing object: " + std::to_string(b + 7));
    errors.Clear();
    Act("action_create_object_random", nullptr, {Num(-1), Num(b + 7), Num(-4), Num(99), Num(0), Num(0)});
    EXPECT_EQ(errors.Last(), "");  // four missing objects: nothing, silently
}

TEST_F(Actions, FullScreenSwitchesAndTheCursorSettings) {
    // Each row starts from the state the row above left: 0 toggles, 1 goes to a window, 2 to full
    // screen and stays there when repeated. The last row leaves the window mode on for later
    // tests.
    const struct {
        int mode;
        bool after;
    } modes[] = {{0, true}, {0, false}, {1, false}, {2, true}, {2, true}, {1, false}, {7, true}, {1, false}};
    for (const auto& m : modes) {
        Act("action_fullscreen", nullptr, {Num(m.mode)});
        EXPECT_EQ(GR_Window_GetFullscreen(), m.after) << m.mode;
    }
    // The sprite and the system cursor are set apart: hiding the system cursor gives -1 and
    // showing it gives the default, 0, while a sprite of -1 means none.
    Act("action_set_cursor", nullptr, {Num(4), Num(0)});
    EXPECT_EQ(Run_CursorSprite(), 4);
    EXPECT_FALSE(Window_GetConfig().optShowCursor);
    EXPECT_EQ(GR_Window_GetCursor(), -1);
    Act("action_set_cursor", nullptr, {Num(-1), Num(1)});
    EXPECT_EQ(Run_CursorSprite(), -1);
    EXPECT_TRUE(Window_GetConfig().optShowCursor);
    EXPECT_EQ(GR_Window_GetCursor(), 0);
}

TEST_F(Actions, EmptyNamesAcceptTheirArgumentsAndDoNothing) {
    for (const char* name : {"action_path_old", "action_draw_font", "action_draw_font_old", "action_fill_color",
                             "action_fill_colour", "action_line_color", "action_line_colour", "action_highscore"}) {
        // The handlers are called directly, so six arguments reach even action_highscore, whose
        // row declares none, and it must ignore them.
        const RValue r = Act(name, nullptr, std::vector<RValue>(6, Num(1)));
        EXPECT_EQ(r.Kind(), VALUE_UNDEFINED) << name;
    }
    EXPECT_EQ(errors.Last(), "");
}
}  // namespace
