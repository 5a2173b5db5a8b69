// The game's enemies run through the world's own step and event dispatch against the game's objects and
// sprites: hit points and removal, the view-0 activity flag, the drone's firing range, its path window,
// post search, node following and blocking, its shot against shield and player, and the boss from its
// sleep through waking, fans, punches and shock waves to its death and the victory message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "assets/sprite_table.h"
#include "core/compiled_link.h"
#include "core/console.h"
#include "core/function_registry.h"
#include "core/game_random.h"
#include "core/run_state.h"
#include "core/runner_flags.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "input/gamepad.h"
#include "input/input_test_util.h"
#include "lib/fn_math.h"
#include "engine/frame_loop.h"
#include "runner/asset_format.h"
#include "runner/command_line.h"
#include "runner/dialogs.h"
#include "runner/gen8_header.h"
#include "engine/startup.h"
#include "support/subsystem_reset.h"
#include "support/values.h"
#include "support/answering_dialogs.h"
#include "support/game_test_load.h"
#include "support/world_fixture.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/mp_grid.h"
#include "world/object_type.h"
#include "world/room.h"
#include "engine/game_step.h"
#include "world/world_hooks.h"
#include "gfx/cameras.h"

using testsupport::Num;

namespace {
// Object indices in the loaded game's data. Creating, counting and walking instances all go
// through them, so a change in the game's object order would break every test here.
constexpr int32_t kCtrl = 0, kPlayer = 2, kCompanion = 3, kCompShield = 4, kWall = 15, kGrunt = 21, kDrone = 22;
constexpr int32_t kDroneProj = 23, kBossHead = 24, kBossHand = 25, kShockwave = 26, kDoor = 29;
const char* const kVictory = "You killed the Fish! Congratulations, you won!";

// A node list as (x, y) pairs in list order.
using Nodes = std::vector<std::pair<double, double>>;

// Loads the game, starts it and creates one control object for each test. Tests then drive the
// world in two ways: DoAStep runs a whole frame for every instance, while Perform runs a single
// event of one instance and so keeps the rest of the world still. State is set and checked
// directly in the instances' variables.
class GameEnemies : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The view camera as the camera built-ins show it to the control object: 320 by 180 at the origin.
        ASSERT_NO_FATAL_FAILURE(GameTest_Load(&file_, GameTest_CameraBuiltins(false)));
        // The driver must be in place before the game starts, so that any message goes to
        // dialogs_, where a test can read it.
        InputQuery_SetDriver(&dialogs_);
        StartGame();
        // Seeding after the start keeps the tests' random sequence independent of how many numbers
        // the start itself draws.
        Random_SetSeed(12345);
        ctrl_ = Create(kCtrl);
    }
    // Undoes SetUp in reverse: the driver goes first because dialogs_ dies with the fixture, and
    // the world is torn down while the game is still loaded.
    void TearDown() override {
        InputQuery_SetDriver(nullptr);
        WorldFixture::TearDown();
        GameTest_Unload();
    }

    // The player without its companion, whose own behaviour stays out of these tests.
    CInstance* Player(double x, double y) {
        // The companion purge takes every companion in the world, so a test that wants one must
        // create it after calling this. Hit points are set to 100 so that the tests can check
        // losses as plain numbers, such as 99 after a shot.
        CInstance* p = Create(kPlayer, float(x), float(y));
        DestroyAll(kCompanion);
        SetVar(p, gamevar::hp, 100);
        return p;
    }
    // Collects the instances first and destroys them afterwards, so that the walk never runs over
    // a list that is being changed.
    void DestroyAll(int32_t object) {
        std::vector<CInstance*> all;
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        for (GameWith w(self, other, object); w.Next();) all.push_back(self);
        for (CInstance* i : all) Command_InstanceDestroy(i);
    }
    // Inserts at the front and so returns the reverse of the walk's order. Tests rely on this as
    // oldest first: the fan test reads shots by their order of firing, and the punch test takes
    // the last two entries as the newest shock waves.
    std::vector<CInstance*> All(int32_t object) {
        std::vector<CInstance*> all;
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        for (GameWith w(self, other, object); w.Next();) all.insert(all.begin(), self);
        return all;
    }
    int Count(int32_t object) { return int(All(object).size()); }
    CInstance* Wall(double x, double y, double xscale = 1, double yscale = 1) {
        CInstance* w = Create(kWall, float(x), float(y));
        Game_SetBuiltin(w, gamevar::image_xscale, Num(xscale));
        Game_SetBuiltin(w, gamevar::image_yscale, Num(yscale));
        return w;
    }

    // Var and SetVar reach the variables the game itself defines, such as hp or hspd. Engine
    // variables such as x or image_index go through Builtin and SetBuiltin instead, and the two
    // sets are not interchangeable.
    static double Var(CInstance* i, int var) { return Game_Real(*Game_SelfVar(i, var)); }
    static void SetVar(CInstance* i, int var, double d) { Game_SetNumber(Game_SelfVar(i, var), d); }
    static double Builtin(CInstance* i, int var) {
        RValue v;
        Game_GetBuiltin(i, var, &v);
        return Game_Real(v);
    }
    static void SetBuiltin(CInstance* i, int var, double d) { Game_SetBuiltin(i, var, Num(d)); }
    // Walks the instances that answer to the id and returns null when there are none, so callers
    // check the result before using it.
    static CInstance* ById(double id) {
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        CInstance* found = nullptr;
        for (GameWith w(self, other, int32_t(id)); w.Next();) found = self;
        return found;
    }
    // Calls a game function with the control object as both self and other. The arguments are
    // taken by value, so the pointers refer to this call's own copies, and they are collected from
    // the finished vector, which no longer moves its elements.
    RValue Fn(int fn, std::vector<RValue> args) {
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result;
        Function_CallByIndex(ctrl_, ctrl_, result, int(pointers.size()), GameFn_Index(fn), pointers.data());
        return result;
    }
    // Same call as Fn, but the function is found in the registry by its name instead of through
    // the game's own table of functions.
    RValue FnByName(const char* name, std::vector<RValue> args) {
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result;
        Function_CallByIndex(ctrl_, ctrl_, result, int(pointers.size()), index, pointers.data());
        return result;
    }
    // Reads the drone's list into plain pairs, so that tests can compare it as a whole and with
    // exact coordinates. Each entry is an array with x at 0 and y at 1.
    Nodes ListNodes(CInstance* drone) {
        Nodes out;
        RValue list = *Game_SelfVar(drone, gamevar::nodeList);
        const int n = int(Game_Real(Fn(gamefn::ds_list_size, {list})));
        for (int i = 0; i < n; ++i) {
            RValue node = Fn(gamefn::ds_list_find_value, {list, Num(i)});
            out.emplace_back(Game_Real(*Game_ArrayRead(node, 0)), Game_Real(*Game_ArrayRead(node, 1)));
        }
        return out;
    }
    // Refills the drone's existing list rather than making a new one, so the handle the drone
    // holds stays valid. The node value is declared inside the loop, which gives every entry its
    // own array.
    void SetNodes(CInstance* drone, const Nodes& nodes) {
        RValue list = *Game_SelfVar(drone, gamevar::nodeList);
        Fn(gamefn::ds_list_clear, {list});
        for (auto [x, y] : nodes) {
            RValue a = Num(x), b = Num(y), node;
            Game_NewArray(ctrl_, ctrl_, node, {&a, &b});
            Fn(gamefn::ds_list_add, {list, node});
        }
    }
    // A drone whose grid path stays as the test sets it (no refresh soon) and that holds its fire.
    CInstance* QuietDrone(double x, double y) {
        CInstance* d = Create(kDrone, float(x), float(y));
        // A fresh drone has its refresh timer at 0 and would rebuild its path on the first step,
        // overwriting what the test has set. The longest run with such a drone is 130 frames, far
        // below 10000.
        SetVar(d, gamevar::refreshTimer, 10000);
        SetVar(d, gamevar::shootTimer, 10000);
        return d;
    }
    // Replaces the drone's path by a straight line of that length from its position (no points for -1).
    void SetPathLength(CInstance* drone, double length) {
        RValue path = *Game_SelfVar(drone, gamevar::path);
        FnByName("path_clear_points", {path});
        // A closed path also counts the way back to its start, so a line of 200 would measure 400.
        // Opening it makes the length equal to the one asked for.
        FnByName("path_set_closed", {path, Num(0)});
        if (length < 0) return;
        const double x = drone->x, y = drone->y;
        FnByName("path_add_point", {path, Num(x), Num(y), Num(100)});
        if (length > 0) FnByName("path_add_point", {path, Num(x + length), Num(y), Num(100)});
        // Confirms the length the game will see, since the path window test depends on it to
        // within half a pixel. A length of 0 leaves a single point, which also measures 0.
        ASSERT_NEAR(Game_Real(Fn(gamefn::path_get_length, {path})), std::max(length, 0.0), 1e-9);
    }
    // Runs one event with the instance as both self and other. Type 3 with subtype 0, used
    // throughout, is the normal step event.
    void Perform(CInstance* i, int32_t type, int32_t subtype) { Event_Perform(i, i, type, subtype); }
    // The pause is a variable of the control object, so it works for whole steps and for single
    // performed events alike.
    void Pause(bool on) { SetVar(ctrl_, gamevar::pause, on ? 1 : 0); }
    // Only compares the pointer with those of the live instances and never reads through it, so it
    // can be asked about an instance that has already been removed.
    bool Alive(CInstance* i, int32_t object) {
        for (CInstance* a : All(object))
            if (a == i) return true;
        return false;
    }

    std::vector<uint8_t> file_;
    CInstance* ctrl_ = nullptr;
    AnsweringDialogs dialogs_;  // keeps the texts of the messages the game shows
};

// ---- the parent and the grunt ----

TEST_F(GameEnemies, EveryEnemyStartsWithTheParentsFieldsAndItsOwnKind) {
    const struct {
        int32_t object;
        double type, hp;
    } kKinds[] = {{kGrunt, 0, 10}, {kDrone, 1, 10}, {kBossHead, 2, 80}};
    for (const auto& k : kKinds) {
        CInstance* e = Create(k.object, 100, 100);
        EXPECT_EQ(Var(e, gamevar::type), k.type) << k.object;
        EXPECT_EQ(Var(e, gamevar::hp), k.hp) << k.object;
        for (int v : {gamevar::spd, gamevar::hspd, gamevar::vspd, gamevar::active}) EXPECT_EQ(Var(e, v), 0.0) << k.object;
        RValue* fraction = Game_SelfVar(e, gamevar::fraction);
        ASSERT_EQ(fraction->Kind(), VALUE_ARRAY);
        EXPECT_EQ(Game_Real(*Game_ArrayRead(*fraction, 0)), 0.0);
        EXPECT_EQ(Game_Real(*Game_ArrayRead(*fraction, 1)), 0.0);
    }
    CInstance* drone = All(kDrone)[0];
    EXPECT_EQ(Var(drone, gamevar::refreshTimer), 0.0);
    EXPECT_GE(Var(drone, gamevar::nodeList), 0.0);
    CInstance* head = All(kBossHead)[0];
    // State -1 is the sleeping boss. Its hand variable holds -4, the engine's value for no
    // instance, until waking creates the hands.
    EXPECT_EQ(Var(head, gamevar::state), -1.0);
    EXPECT_EQ(Var(head, gamevar::lArm), -4.0);
    // Asleep, the head stands still on its second image. Waking switches it to image 0, which the
    // waking test checks.
    EXPECT_EQ(Builtin(head, gamevar::image_index), 1.0);
    EXPECT_EQ(Builtin(head, gamevar::image_speed), 0.0);
}

TEST_F(GameEnemies, AGruntOutOfHitPointsGoesAfterItsNextStepPausedOrNot) {
    const struct {
        double hp;
        bool removed;
    } kCases[] = {{0, true}, {-1, true}, {1e-11, true}, {0.5, false}, {1e-9, false}};
    for (bool paused : {false, true}) {
        for (const auto& c : kCases) {
            Pause(paused);
            CInstance* grunt = Create(kGrunt, 200, 100);
            SetVar(grunt, gamevar::hp, c.hp);
            // Setting the hit points removes nothing by itself; the removal happens in the step
            // that follows.
            EXPECT_TRUE(Alive(grunt, kGrunt));
            DoAStep();
            EXPECT_EQ(Alive(grunt, kGrunt), !c.removed) << "hp " << c.hp << (paused ? " paused" : "");
            DestroyAll(kGrunt);
        }
    }
}

// Unlike the grunt, the drone does not look at its hit points while the game is paused. The player
// stands 400 across and 300 down, a distance of 500, so the drone has no reason to fire.
TEST_F(GameEnemies, APausedDroneKeepsItsEmptyHitPointsUntilThePauseEnds) {
    Player(500, 400);
    CInstance* drone = QuietDrone(100, 100);
    SetVar(drone, gamevar::hp, 0);
    Pause(true);
    DoAStep();
    EXPECT_TRUE(Alive(drone, kDrone));
    Pause(false);
    DoAStep();
    EXPECT_FALSE(Alive(drone, kDrone));
}

// A drone that dies on its path-refresh frame has already released its path: it goes without an error.
TEST_F(GameEnemies, ADroneDyingOnItsRefreshFrameGoesQuietly) {
    Player(500, 400);
    // Made without QuietDrone on purpose: the refresh timer stays at 0, so the very next step is
    // both the refresh frame and the one in which the drone dies.
    CInstance* drone = Create(kDrone, 100, 100);
    SetVar(drone, gamevar::hp, 0);
    ASSERT_EQ(Var(drone, gamevar::refreshTimer), 0.0);
    // Drops the output of the setup, so that the checks below see only what this step prints.
    mainTap.text.clear();
    DoAStep();
    EXPECT_FALSE(Alive(drone, kDrone));
    EXPECT_EQ(mainTap.text.find("ERROR"), std::string::npos) << mainTap.text;
    EXPECT_EQ(mainTap.text.find("non-existing path"), std::string::npos) << mainTap.text;
}

TEST_F(GameEnemies, AGruntNeverMoves) {
    CInstance* grunt = Create(kGrunt, 200, 100);
    // These are the game's own variables, which the engine does not apply by itself. The grunt
    // inherits them, but its step does not turn them into movement.
    SetVar(grunt, gamevar::hspd, 3);
    SetVar(grunt, gamevar::vspd, -2);
    SetVar(grunt, gamevar::spd, 5);
    for (int i = 0; i < 30; ++i) DoAStep();
    EXPECT_EQ(grunt->x, 200.0f);
    EXPECT_EQ(grunt->y, 100.0f);
}

TEST_F(GameEnemies, TheActivityFlagFollowsViewZero) {
    CRoom* room = Room_Running();
    ASSERT_NE(room, nullptr);
    room->enableViews = 1;
    room->views[0].visible = 1;
    // View 0's camera shows 320 by 180 at the origin.
    room->views[0].cameraId = GR_Camera_CreateFromRoomView(CameraViewDesc{0, 0, 320, 180, 0, 0, 0, 0, -1})->id;
    // On the view's right edge: the boundary event sets a false flag (0.4 too) to 1 and keeps a true one.
    const struct {
        // A number counts as true only above 0.5, so 0.5 itself is still false and becomes 1,
        // while 0.6 is true and keeps its value.
        double before, after;
    } kCases[] = {{0, 1}, {0.4, 1}, {0.5, 1}, {0.6, 0.6}, {1, 1}};
    for (const auto& c : kCases) {
        CInstance* grunt = Create(kGrunt, 320, 90);
        SetVar(grunt, gamevar::active, c.before);
        DoAStep();
        EXPECT_EQ(Var(grunt, gamevar::active), c.after) << c.before;
        // Wholly outside: 0 again.
        SetBuiltin(grunt, gamevar::x, 400);
        DoAStep();
        EXPECT_EQ(Var(grunt, gamevar::active), 0.0) << c.before;
        DestroyAll(kGrunt);
    }
    // Wholly inside: neither event.
    CInstance* inside = Create(kGrunt, 160, 90);
    // 0.4 shows up either event: the boundary event would make it 1 and the outside event 0, so an
    // unchanged value proves that neither ran.
    SetVar(inside, gamevar::active, 0.4);
    DoAStep();
    EXPECT_EQ(Var(inside, gamevar::active), 0.4);
}

// ---- the drone ----

TEST_F(GameEnemies, TheDroneFiresAtNinetySixButNotBeyond) {
    const struct {
        double distance;
        bool fires;
    } kCases[] = {{96, true}, {96.5, false}, {40, true}};
    for (const auto& c : kCases) {
        // Player and drone share the same y, so the distance between them is exactly the number in
        // the table.
        CInstance* player = Player(100 + c.distance, 300);
        CInstance* drone = Create(kDrone, 100, 300);
        // Only the refresh is put off. The shoot timer stays at 0, which lets the drone fire on
        // its first step if the player is in range.
        SetVar(drone, gamevar::refreshTimer, 10000);
        Perform(drone, 3, 0);
        EXPECT_EQ(Var(drone, gamevar::shootTimer), c.fires ? 75.0 : 0.0) << c.distance;
        ASSERT_EQ(Count(kDroneProj), c.fires ? 1 : 0) << c.distance;
        if (c.fires) {
            CInstance* shot = All(kDroneProj)[0];
            // The player is straight to the right, so the shot's speed of 1 lies wholly in hspd.
            EXPECT_NEAR(Var(shot, gamevar::hspd), 1, 1e-6);
            EXPECT_NEAR(Var(shot, gamevar::vspd), 0, 1e-6);
            // A lower depth is drawn later, so the shot appears in front of its drone.
            EXPECT_EQ(Builtin(shot, gamevar::depth), Builtin(drone, gamevar::depth) - 1);
            // Reloading: no test of the range for 75 frames, then it fires again.
            for (int i = 0; i < 75; ++i) Perform(drone, 3, 0);
            EXPECT_EQ(Count(kDroneProj), 1);
            EXPECT_EQ(Var(drone, gamevar::shootTimer), 0.0);
            // The 75 steps above brought the timer from 75 to 0 without a shot; the step that
            // finds it at 0 is the one that fires.
            Perform(drone, 3, 0);
            EXPECT_EQ(Count(kDroneProj), 2);
        }
        for (int32_t o : {kDroneProj, kDrone}) DestroyAll(o);
        Command_InstanceDestroy(player);
        // A full step clears away what was destroyed before the next case starts.
        DoAStep();
    }
}

TEST_F(GameEnemies, ThePathWindowDecidesWhetherTheDroneTakesItsPost) {
    Player(300, 300);
    // A node far from the drone, so it is not dropped as reached. If it is still the only entry
    // after the step, the drone has not looked for a post.
    const Nodes kKept = {{700, 200}};
    const struct {
        double length;
        bool engages;
    } kCases[] = {{-1, false}, {0, false}, {0.5, false}, {1, true}, {200, true}, {200.5, false}};
    for (const auto& c : kCases) {
        CInstance* drone = QuietDrone(150, 252);
        SetPathLength(drone, c.length);
        SetNodes(drone, kKept);
        Perform(drone, 3, 0);
        // Left of the player: the post is 64 to its left and 48 above, in sight, so the list is that post.
        EXPECT_EQ(ListNodes(drone), (c.engages ? Nodes{{236, 252}} : kKept)) << c.length;
        DestroyAll(kDrone);
    }
}

// Posts lie 48 above the player, at y 252, and are tried in a fixed order. For a drone on the left
// that starts with x 236 (64 to its side), then 332 (32 to the other side), then 300 (straight
// above). A candidate fails when a wall stands in the rectangle between it and the player: the
// wall at (250, 268) is inside 236 to 300 by 252 to 300 and rules out the first. A drone on the
// right mirrors this, so its first post is 364.
TEST_F(GameEnemies, ThePostAvoidsWallsAndFallsBackOnThePath) {
    Player(300, 300);
    const struct {
        const char* what;
        std::vector<std::vector<double>> walls;  // x, y, xscale, yscale
        // Decides which side of the player, who is at x 300, is tried first. It also matters for
        // sight: the wall at (200, 240) leaves the post at 236 free but cuts the line to it from
        // 150.
        double droneX;
        Nodes nodes;
    } kCases[] = {
        {"clear, drone on the right", {}, 450, {{364, 252}}},
        {"first candidate walled: the other side", {{250, 268}}, 150, {{332, 252}}},
        {"the first two walled: above the player", {{250, 268}, {316, 256}}, 150, {{300, 252}}},
        // Every rectangle holds the player's point: the sixth candidate, 96 to the drone's side.
        {"walls everywhere", {{296, 296}}, 150, {{204, 252}}},
        // The post is behind a wall: the grid path, without its first point.
        {"post out of sight", {{200, 240, 1, 2}}, 150, {{170, 252}, {170, 232}}},
    };
    for (const auto& c : kCases) {
        std::vector<CInstance*> walls;
        // Walls given by position alone get a scale of 1 in both directions.
        for (const auto& w : c.walls) walls.push_back(Wall(w[0], w[1], w.size() > 2 ? w[2] : 1, w.size() > 3 ? w[3] : 1));
        CInstance* drone = QuietDrone(c.droneX, 252);
        RValue path = *Game_SelfVar(drone, gamevar::path);
        FnByName("path_clear_points", {path});
        FnByName("path_set_closed", {path, Num(0)});
        // The path goes 20 right and 20 up, so its length is 40. That is inside the window of 1 to
        // 200, and the drone engages in every case. Its first point is the drone's own position,
        // which the fallback leaves out.
        for (auto [x, y] : Nodes{{c.droneX, 252}, {c.droneX + 20, 252}, {c.droneX + 20, 232}})
            FnByName("path_add_point", {path, Num(x), Num(y), Num(100)});
        Perform(drone, 3, 0);
        EXPECT_EQ(ListNodes(drone), c.nodes) << c.what;
        DestroyAll(kDrone);
        for (CInstance* w : walls) Command_InstanceDestroy(w);
        DoAStep();
    }
}

TEST_F(GameEnemies, TheDroneDropsANearNodeAndEasesIntoTheLast) {
    Player(600, 400);
    CInstance* drone = QuietDrone(100, 100);
    // The second node within 16: the first goes, and the size read before (2) means no easing this frame.
    SetNodes(drone, {{150, 100}, {110, 100}});
    Perform(drone, 3, 0);
    EXPECT_EQ(ListNodes(drone), (Nodes{{110, 100}}));
    EXPECT_NEAR(Var(drone, gamevar::spd), 0.15, 1e-9);
    // Cruising: 0.15 more per frame up to 1.5, whole pixels only, remainders kept.
    double previous = drone->x;
    for (int i = 0; i < 4; ++i) Perform(drone, 3, 0);
    // One step above and four here make five times 0.15, still below the limit of 1.5.
    EXPECT_NEAR(Var(drone, gamevar::spd), 0.75, 1e-6);
    EXPECT_EQ(drone->x, std::floor(drone->x));
    EXPECT_GT(drone->x, previous);
    // Within 8 of the last node: speed 0 and a tenth of the way per frame.
    SetBuiltin(drone, gamevar::x, 104);
    RValue* fraction = Game_SelfVar(drone, gamevar::fraction);
    RValue_SetReal(Game_ArrayWrite(*fraction, 0), 0);
    Perform(drone, 3, 0);
    EXPECT_EQ(Var(drone, gamevar::spd), 0.0);
    EXPECT_NEAR(drone->x, 104.6f, 1e-4);
    // An empty list: the step brakes by 0.2 towards 0.
    SetNodes(drone, {});
    // Braking by 0.2 leaves 0.3 of the 0.5, while -0.1 stops at 0 instead of crossing to 0.1. Both
    // results are below one pixel, so they show up in the cleared remainders and not in the
    // position.
    SetVar(drone, gamevar::hspd, 0.5);
    SetVar(drone, gamevar::vspd, -0.1);
    RValue_SetReal(Game_ArrayWrite(*fraction, 0), 0);
    RValue_SetReal(Game_ArrayWrite(*fraction, 1), 0);
    Perform(drone, 3, 0);
    EXPECT_NEAR(Game_Real(*Game_ArrayRead(*fraction, 0)), 0.3, 1e-9);
    EXPECT_NEAR(Game_Real(*Game_ArrayRead(*fraction, 1)), 0.0, 1e-9);
}

TEST_F(GameEnemies, TwoDronesBlockEachOther) {
    Player(600, 400);
    CInstance* parked = QuietDrone(100, 100);
    CInstance* mover = QuietDrone(160, 100);
    // The node is the parked drone's own position, so the mover can never reach it. It has 36
    // pixels to go before the boxes touch, which 120 frames amply cover.
    SetNodes(mover, {{100, 100}});
    for (int i = 0; i < 120; ++i) DoAStep();
    EXPECT_EQ(parked->x, 100.0f);
    // Boxes 24 wide: the mover halts where its next step would overlap.
    EXPECT_GE(mover->x - parked->x, 24.0f);
    // The mover advances by whole pixels at no more than 1.5 a frame, so it may stop up to two
    // pixels short of contact.
    EXPECT_LE(mover->x - parked->x, 26.0f);
    const float halted = mover->x;
    for (int i = 0; i < 10; ++i) DoAStep();
    EXPECT_EQ(mover->x, halted);
    EXPECT_LT(Var(mover, gamevar::hspd), 0.0);  // it still wants to go
}

TEST_F(GameEnemies, TheShotCostsShieldAndPlayerAPointEach) {
    const struct {
        const char* what;
        bool wall, shield, shutDown;
        double shieldAfter;
    } kCases[] = {
        {"player only", false, false, false, 5},
        {"wall and player in one frame", true, false, false, 5},
        {"shield and player", false, true, false, 4},
        {"a shut-down shield lets it through", false, true, true, 5},
    };
    for (const auto& c : kCases) {
        CInstance* player = Player(300, 300);
        // Created after the player, because Player removes every companion. The shield's strength
        // and timer live in the companion and not in the shield instance.
        CInstance* companion = Create(kCompanion, 0, 0);
        SetVar(companion, gamevar::shieldStrength, 5);
        SetVar(companion, gamevar::shieldTimer, 0);
        CInstance* wall = c.wall ? Wall(296, 296) : nullptr;
        CInstance* shield = nullptr;
        if (c.shield) {
            // Ten pixels from the shot, which itself sits on the player, so a single step of the
            // shot meets shield and player together.
            shield = Create(kCompShield, 290, 300);
            SetVar(shield, gamevar::shutDown, c.shutDown ? 1 : 0);
        }
        CInstance* shot = Create(kDroneProj, 300, 300);
        Perform(shot, 3, 0);
        EXPECT_EQ(Var(player, gamevar::hp), 99.0) << c.what;
        EXPECT_EQ(Var(companion, gamevar::shieldStrength), c.shieldAfter) << c.what;
        // A strength of 5 means that the shield was not hit and its timer stays at 0; a hit takes
        // one point and sets the timer to 60.
        EXPECT_EQ(Var(companion, gamevar::shieldTimer), c.shieldAfter == 5 ? 0.0 : 60.0) << c.what;
        // A destroyed instance is only marked at first, so it can still be read here. It is gone
        // after the full step at the end of the case.
        EXPECT_TRUE(shot->marked) << c.what;
        for (CInstance* i : {player, companion, wall, shield})
            if (i) Command_InstanceDestroy(i);
        DoAStep();
        EXPECT_EQ(Count(kDroneProj), 0);
    }
    // Paused, a shot on the player does nothing.
    CInstance* player = Player(300, 300);
    CInstance* shot = Create(kDroneProj, 300, 300);
    Pause(true);
    Perform(shot, 3, 0);
    EXPECT_EQ(Var(player, gamevar::hp), 100.0);
    EXPECT_FALSE(shot->marked);
}

// ---- the boss ----

class GameBoss : public GameEnemies {
protected:
    void SetUp() override {
        GameEnemies::SetUp();
        // The doors start at different heights so that the waking test can tell the rule apart:
        // both end at 100 + 48 = 148, where a shift of each door by itself would put the second at
        // 78.
        door1_ = Create(kDoor, 50, 100);
        door2_ = Create(kDoor, 500, 30);
        head_ = Create(kBossHead, 320, 200);
    }
    // Wakes the boss with the player's touch, then moves the player to (x, y).
    CInstance* Wake(double x, double y) {
        // Placed right on the head, so one step is enough for the touch. Moving the player only
        // after that step keeps the waking the same for every test, wherever the player goes next.
        CInstance* player = Player(320, 200);
        DoAStep();
        EXPECT_EQ(Var(head_, gamevar::state), 3.0);
        SetBuiltin(player, gamevar::x, x);
        SetBuiltin(player, gamevar::y, y);
        return player;
    }
    // Null while the boss sleeps, since the variable then names no instance.
    CInstance* Hand(int arm) { return ById(Var(head_, arm)); }

    CInstance* door1_ = nullptr;
    CInstance* door2_ = nullptr;
    CInstance* head_ = nullptr;
};

TEST_F(GameBoss, KilledAsleepItSinksAtOnceAndTheMessageComesOnTheSixtyFifthFrame) {
    SetVar(head_, gamevar::hp, 0);
    for (int frame = 1; frame <= 64; ++frame) {
        DoAStep();
        // The head sinks 2 pixels a frame from 200 and reaches 328 on frame 64. Frame 65 does not
        // move it any more but shows the message and asks for the restart.
        ASSERT_EQ(head_->y, 200.0f + 2 * frame) << frame;
        ASSERT_EQ(Var(head_, gamevar::state), 4.0);
        ASSERT_LE(std::fabs(Var(head_, gamevar::shakeXOffset)), 1.0);
    }
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_NONE);
    DoAStep();
    EXPECT_EQ(dialogs_.messages, std::vector<std::string>{kVictory});
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_RESTART);
    EXPECT_EQ(head_->y, 328.0f);
    // The boss never woke, so no hands were grown and both doors are where they were created.
    EXPECT_EQ(Count(kBossHand), 0);
    EXPECT_EQ(door1_->y, 100.0f);
    EXPECT_EQ(door2_->y, 30.0f);
}

TEST_F(GameBoss, WakingShutsEveryDoorAndGrowsTwoHands) {
    DoAStep();
    EXPECT_EQ(Var(head_, gamevar::state), -1.0);  // no player, no waking
    Wake(320, 200);
    EXPECT_EQ(Builtin(head_, gamevar::image_index), 0.0);
    EXPECT_EQ(Var(head_, gamevar::genTimer), 60.0);
    // Every door gets the first door's y plus 48.
    EXPECT_EQ(door1_->y, 148.0f);
    EXPECT_EQ(door2_->y, 148.0f);
    CInstance* left = Hand(gamevar::lArm);
    CInstance* right = Hand(gamevar::rArm);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(Count(kBossHand), 2);
    // The hands stand 64 to either side of the head: 320 - 64 = 256 and 320 + 64 = 384. They share
    // one sprite, which the right hand mirrors.
    EXPECT_EQ(left->x, 256.0f);
    EXPECT_EQ(right->x, 384.0f);
    EXPECT_EQ(Builtin(left, gamevar::image_xscale), 1.0);
    EXPECT_EQ(Builtin(right, gamevar::image_xscale), -1.0);
    // A higher depth is drawn earlier, so the hands appear behind the head.
    EXPECT_EQ(Builtin(left, gamevar::depth), Builtin(head_, gamevar::depth) + 1);
    // Still touching: it wakes once.
    DoAStep();
    EXPECT_EQ(Count(kBossHand), 2);
    EXPECT_EQ(door1_->y, 148.0f);
}

TEST_F(GameBoss, AttacksComeSixtyFramesAfterWakingThenOneTwentyAfterAFanAndOneEightyAfterAPunch) {
    CInstance* player = Wake(100, 300);
    struct Decision {
        int frame;
        int state;
    };
    std::vector<Decision> decisions;
    for (int frame = 1; frame <= 3000; ++frame) {
        // Clearing the shots before each step keeps them from ever reaching the player, and it
        // means that the shots found after a fan are that fan's alone.
        DestroyAll(kDroneProj);
        const double before = Var(head_, gamevar::genTimer);
        DoAStep();
        const double after = Var(head_, gamevar::genTimer);
        // The timer runs down between attacks, so a rise marks the frame in which a new attack was
        // chosen and the timer set again.
        if (after > before) {
            decisions.push_back({frame, int(Var(head_, gamevar::state))});
            if (decisions.back().state == 1) {
                // A fan: three shots, 45 degrees apart, centred on the player.
                std::vector<CInstance*> shots = All(kDroneProj);
                ASSERT_EQ(shots.size(), 3u);
                RValue a = Num(head_->x), b = Num(head_->y), c = Num(player->x), d = Num(player->y), dir;
                // Asks the game's own direction function, so the expected angles follow the same
                // convention as the ones the boss uses. With a direction of 200 the three shots
                // would be at 155, 200 and 245.
                Game_CallDirect(F_PointDirection, "point_direction", head_, head_, dir, {&a, &b, &c, &d});
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(Builtin(shots[size_t(i)], gamevar::image_angle), Game_Real(dir) - 45 + 45 * i, 1e-4);
            }
        }
    }
    // Even if every attack were a punch, decisions at 60, 240, 420 and so on would give 17 within
    // 3000 frames.
    ASSERT_GE(decisions.size(), 10u);
    EXPECT_EQ(decisions[0].frame, 60);
    int fans = 0, punches = 0;
    for (size_t i = 0; i < decisions.size(); ++i) {
        ASSERT_TRUE(decisions[i].state == 1 || decisions[i].state == 2) << decisions[i].state;
        (decisions[i].state == 1 ? fans : punches) += 1;
        if (i + 1 < decisions.size()) {
            // The gap depends on the earlier of the two attacks: a fan is followed by 120 frames,
            // a punch by 180.
            EXPECT_EQ(decisions[i + 1].frame - decisions[i].frame, decisions[i].state == 1 ? 120 : 180) << i;
        }
    }
    EXPECT_GT(fans, 0);
    EXPECT_GT(punches, 0);
    EXPECT_EQ(Var(player, gamevar::hp), 100.0);  // far from the hands, the shots removed
}

TEST_F(GameBoss, EachPunchLandsOnceAndHurtsAPlayerUnderTheHandByTwo) {
    // Under the right hand (mirrored: its punch box runs from x + 11 to x + 51 of the hand, 10 to 63 below).
    CInstance* player = Wake(320 + 64 + 30, 240);
    CInstance* right = Hand(gamevar::rArm);
    CInstance* left = Hand(gamevar::lArm);
    int punches = 0, landings = 0;
    double hpBefore = Var(player, gamevar::hp);
    // Ends as soon as the third punch begins, with a frame limit in case the punches do not come.
    for (int frame = 0; frame < 3000 && punches < 3; ++frame) {
        DestroyAll(kDroneProj);
        const int waves = Count(kShockwave);
        const double rightTimer = Var(right, gamevar::timer);
        DoAStep();
        EXPECT_EQ(Var(left, gamevar::timer), 0.0);  // the player is right of the head
        // A hand at rest has its timer at 0, so the change from 0 to a positive value is the start
        // of a punch.
        if (rightTimer == 0 && Var(right, gamevar::timer) > 0) ++punches;
        const double hp = Var(player, gamevar::hp);
        // New shock waves mark the landing. The two points are lost in that same frame, and the
        // other branch checks that no other frame costs any.
        if (Count(kShockwave) > waves) {
            ++landings;
            EXPECT_EQ(Count(kShockwave) - waves, 2);
            EXPECT_EQ(Var(right, gamevar::timer), 39.0);
            EXPECT_EQ(hp, hpBefore - 2);
            std::vector<CInstance*> all = All(kShockwave);
            // The list is oldest first, so the last two entries are the waves just made, in the
            // order of their creation.
            CInstance* first = all[all.size() - 2];
            CInstance* second = all.back();
            // Outwards from the mirrored hand: 48 and 32 to its right, 64 below.
            EXPECT_EQ(first->xstart, right->x + 48);
            EXPECT_EQ(second->xstart, right->x + 32);
            EXPECT_EQ(first->ystart, right->y + 64);
            EXPECT_EQ(Builtin(first, gamevar::image_xscale), 1.0);
            EXPECT_EQ(Builtin(second, gamevar::image_xscale), -1.0);
            // The hand's depth is the head's plus 1, so the wave's is the head's minus 1: it is
            // drawn in front of both.
            EXPECT_EQ(Builtin(first, gamevar::depth), Builtin(right, gamevar::depth) - 2);
        } else {
            EXPECT_EQ(hp, hpBefore) << frame;
        }
        hpBefore = hp;
    }
    EXPECT_EQ(punches, 3);
    EXPECT_GE(landings, 2);
    EXPECT_LE(landings, punches);
    EXPECT_GE(landings, punches - 1);  // the last one may still be in the air
}

TEST_F(GameBoss, APlayerLevelWithTheHeadBringsTheRightHand) {
    CInstance* player = Wake(320, 400);
    CInstance* right = Hand(gamevar::rArm);
    CInstance* left = Hand(gamevar::lArm);
    // Runs until the first punch starts. The left hand must stay at rest all the way, which shows
    // that equal x counts as the right side.
    for (int frame = 0; frame < 3000 && Var(right, gamevar::timer) == 0; ++frame) {
        DestroyAll(kDroneProj);
        DoAStep();
        ASSERT_EQ(Var(left, gamevar::timer), 0.0);
    }
    EXPECT_GT(Var(right, gamevar::timer), 0.0);
    EXPECT_EQ(player->x, head_->x);
}

TEST_F(GameBoss, PauseFreezesHeadHandsShockWavesAndTheTimer) {
    Wake(100, 400);
    CInstance* right = Hand(gamevar::rArm);
    // Gives the hand a running timer, so that there is something for the pause to hold. The step
    // after it proves nothing yet but brings all the values into motion before they are recorded.
    SetVar(right, gamevar::timer, 100);
    CInstance* wave = Create(kShockwave, 600, 300);
    DoAStep();
    const double genTimer = Var(head_, gamevar::genTimer), timer = Var(right, gamevar::timer);
    const float waveX = wave->x;
    Pause(true);
    for (int i = 0; i < 30; ++i) DoAStep();
    EXPECT_EQ(Var(head_, gamevar::genTimer), genTimer);
    EXPECT_EQ(Var(right, gamevar::timer), timer);
    EXPECT_EQ(wave->x, waveX);
    // Dying is frozen too.
    SetVar(head_, gamevar::hp, 0);
    DoAStep();
    EXPECT_EQ(head_->y, 200.0f);
    Pause(false);
    DoAStep();
    // The sinking starts with the first frame after the pause, and the hands go down with the
    // head.
    EXPECT_EQ(head_->y, 202.0f);
    EXPECT_EQ(Hand(gamevar::lArm)->y, 202.0f);
    EXPECT_EQ(right->y, 202.0f);
    EXPECT_EQ(wave->x, waveX - 2);
}

TEST_F(GameBoss, AShockWaveDiesOnItsFortyNinthStep) {
    CInstance* left = Create(kShockwave, 600, 300);
    CInstance* right = Create(kShockwave, 200, 300);
    SetBuiltin(right, gamevar::image_xscale, -1);
    for (int i = 0; i < 48; ++i) DoAStep();
    // A wave moves 2 pixels a frame, so 48 steps make 96: 600 - 96 = 504 and, for the mirrored
    // one, 200 + 96 = 296.
    EXPECT_EQ(left->x, 504.0f);
    EXPECT_EQ(right->x, 296.0f);
    EXPECT_EQ(Count(kShockwave), 2);
    DoAStep();
    EXPECT_EQ(Count(kShockwave), 0);
}

TEST_F(GameBoss, TheHandsRiseOnceAndRestOnTheirLastFrame) {
    Wake(100, 400);
    CInstance* left = Hand(gamevar::lArm);
    // Long enough for the rise to finish, yet before the first attack, which comes 60 frames after
    // waking.
    for (int i = 0; i < 40; ++i) DoAStep();
    EXPECT_EQ(Builtin(left, gamevar::image_index), 2.0);
    EXPECT_EQ(Builtin(left, gamevar::image_speed), 0.0);
    EXPECT_EQ(Builtin(left, gamevar::sprite_index), 21.0);
}

// The game built into the program, started in this process as a headless run with -output: room0's
// boss killed in its sleep sinks without waking, leaves the door where it is, and its victory message
// lands in the output file on the 65th frame, with the restart asked for.
TEST(GameVictory, Room0sBossKilledAsleepPrintsTheVictoryToTheOutputFile) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run side by side from writing to the same file.
    const fs::path out = fs::temp_directory_path() / ("qd_victory_" + std::to_string(getpid()) + ".txt");
    // The settings take a bare pointer to these characters, so the string has to be a variable
    // that outlives them.
    const std::string outPath = out.string();
    App_Install();
    Runner_SetHeadless(true);
    Runner_SetGameFilePath("");  // no game named: the program's own
    ConsoleSettings cs;
    cs.headless = true;
    cs.outputFile = outPath.c_str();
    Console_Configure(cs);
    Runner_InitRuntime();
    ASSERT_TRUE(Runner_StartUp());
    // Flushes every open output stream first, since text still in a buffer would be missing from
    // the file, and then reads the whole file anew.
    auto read = [&] {
        fflush(nullptr);
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    auto first = [](int32_t object) {
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        CInstance* found = nullptr;
        // Keeps the last instance of the walk, which matches the front entry of the fixture's All,
        // or null if the object has none.
        for (GameWith w(self, other, object); w.Next();) found = self;
        return found;
    };
    CInstance* head = first(kBossHead);
    CInstance* door = first(kDoor);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(door, nullptr);
    const float doorY = door->y, headY = head->y;
    Game_SetNumber(Game_SelfVar(head, gamevar::hp), 0);
    for (int frame = 1; frame <= 64; ++frame) DoAStep();
    EXPECT_EQ(read().find(kVictory), std::string::npos);
    // 64 frames at 2 pixels each.
    EXPECT_EQ(head->y, headY + 128);
    DoAStep();
    EXPECT_NE(read().find(kVictory), std::string::npos) << read();
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_RESTART);
    EXPECT_EQ(door->y, doorY);
    EXPECT_EQ(first(kBossHand), nullptr);
    // Withdraws the restart that the victory asked for, so that it does not stay pending when
    // later tests run in this process.
    Run_RequestRoomChange(ROOM_CHANGE_NONE);
    Run_EndGame();
    ReleaseAllSubsystems();
    Run_FreeState();
    // Sets the console back to its defaults before the output file is removed below, and restores
    // the other global settings for the tests that follow.
    Console_Configure(ConsoleSettings{});
    Runner_SetHeadless(false);
    testsupport::ResetCoreRegistries();
    fs::remove(out);
}
}  // namespace
