// The game's compiled bodies run against the game's own sprites and objects with every built-in
// registered: the scripts (numeric helpers, key names, nested arrays, the projectile spawner, the menu
// reset, path nodes around the ends of walls) and the control object (input flags fed through the
// window-side input handlers, pause and help switches, the camera).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "assets/sprite_table.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "input/gamepad.h"
#include "input/input_test_util.h"
#include "input/io_state.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"
#include "engine/startup.h"
#include "support/game_test_load.h"
#include "support/subsystem_reset.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/object_type.h"

using testsupport::Num;
using testsupport::Str;

#include "game/game_objects.h"

using namespace game_objects;

namespace {


// Runs the compiled scripts and object events directly and checks what they leave in variables,
// lists and instances. SetUp loads the game and creates self_, a plain instance on whose behalf
// the scripts and built-ins are called. Tests of behaviour over time step the events by hand: key
// or pad input first, then CtrlStep, which turns it into flags on the control object, then the
// player's step, which acts on them. No whole frame is run, so an event that a test does not call
// does not happen.
class GameScripts : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // A fatal failure inside the helper would only return from the helper; this wrapper also
        // ends SetUp, so no test runs on a half-loaded game.
        ASSERT_NO_FATAL_FAILURE(GameTest_Load(&file_, GameTest_CameraBuiltins(true)));
        // The caller's type is added before the game starts and its instance is created after.
        caller_ = AddObject("oTestCaller");
        StartGame();
        self_ = Create(caller_);
    }
    void TearDown() override {
        // The order mirrors SetUp: the world built on the game's objects goes first, then the game
        // itself.
        WorldFixture::TearDown();
        GameTest_Unload();
    }

    // The body takes an array of pointers to its arguments. They point into args, which is the
    // function's own copy and is complete before the first pointer is taken, so none of them goes
    // stale during the call.
    RValue Call(CompiledScriptBody script, std::vector<RValue> args) {
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        // The result starts out holding a leftover string, so a script has to write its own result
        // and cannot lean on an empty one.
        RValue result = Str("old");
        script(self_, self_, result, int(pointers.size()), pointers.data());
        return result;
    }
    double Real(CompiledScriptBody script, std::vector<RValue> args) { return Game_Real(Call(script, std::move(args))); }
    RValue Fn(int fn, std::vector<RValue> args) {
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result;
        // The game's number for a built-in is not its place in the function registry, so
        // GameFn_Index translates it first.
        Function_CallByIndex(self_, self_, result, int(pointers.size()), GameFn_Index(fn), pointers.data());
        return result;
    }
    int InstanceCount(int32_t object) {
        int n = 0;
        // GameWith sets the pointer it is given to each matching instance in turn. Here that is
        // self_ itself, so inside the loop it is not the caller.
        for (GameWith w(self_, other_, object); w.Next();) ++n;
        return n;
    }
    // The nodes of a list, as (x, y) pairs in list order.
    std::vector<std::pair<double, double>> Nodes(const RValue& list) {
        std::vector<std::pair<double, double>> out;
        // A list is a number that only the built-ins can resolve, so its size and elements are
        // fetched through them. Each element is an array with x at 0 and y at 1.
        const int n = int(Game_Real(Fn(gamefn::ds_list_size, {list})));
        for (int i = 0; i < n; ++i) {
            RValue node = Fn(gamefn::ds_list_find_value, {list, Num(i)});
            out.emplace_back(Game_Real(*Game_ArrayRead(node, 0)), Game_Real(*Game_ArrayRead(node, 1)));
        }
        return out;
    }
    // The wall sprite is 16 x 16 with its origin at the top left, so the scales count cells: x 100
    // with xscale 20 covers 100 to 100 + 320 - 1 = 419.
    CInstance* Wall(double x, double y, double xscale = 1, double yscale = 1) {
        CInstance* w = Create(kWall, float(x), float(y));
        Game_SetBuiltin(w, gamevar::image_xscale, Num(xscale));
        Game_SetBuiltin(w, gamevar::image_yscale, Num(yscale));
        return w;
    }

    // Reads a variable the game defines itself, straight from its slot. Engine properties such as
    // x or bbox_right go through Builtin, which asks their getter.
    double Var(CInstance* i, int var) { return Game_Real(*Game_SelfVar(i, var)); }
    double Builtin(CInstance* i, int var) {
        RValue v;
        Game_GetBuiltin(i, var, &v);
        return Game_Real(v);
    }
    // One step of the control object's begin step after the window-side input of the step.
    void CtrlStep(CInstance* ctrl) {
        // The input has to be advanced first: the event reads the state of the current step, and a
        // key reported since the last one would otherwise not be seen yet.
        inputtest::Step();
        tkl_Object_Ctrl_Step_1(ctrl, ctrl);
    }

    std::vector<uint8_t> file_;
    int32_t caller_ = -1;
    CInstance* self_ = nullptr;
    // Stays null until a GameWith loop uses it; it is a member because the loop needs a variable
    // to work on.
    CInstance* other_ = nullptr;
};

TEST_F(GameScripts, NumericHelpers) {
    // The rows cover the edges. approach stops at its goal: 9 towards 10 by 4 gives 10. wrap
    // leaves out the upper end, so 4 in 0 to 4 gives 0. isBetween takes its limits in either order
    // and counts them as inside unless a fourth argument of 0 excludes them. round_n goes to the
    // nearest multiple: 1.2 is 3.6 thirds, which rounds to 4 thirds.
    const struct {
        CompiledScriptBody script;
        std::vector<double> args;
        double expected;
    } kCases[] = {
        {tkl_Script_approach, {3, 10, 4}, 7},    {tkl_Script_approach, {9, 10, 4}, 10},
        {tkl_Script_approach, {10, 3, 4}, 6},    {tkl_Script_approach, {4, 3, 4}, 3},
        {tkl_Script_approach, {10, 10, 2}, 10},  {tkl_Script_wrap, {-1, 0, 4}, 3},
        {tkl_Script_wrap, {4, 0, 4}, 0},          {tkl_Script_wrap, {370, 0, 360}, 10},
        {tkl_Script_isBetween, {7, 9, 5}, 1},     {tkl_Script_isBetween, {5, 5, 9}, 1},
        {tkl_Script_isBetween, {5, 5, 9, 0}, 0},  {tkl_Script_isBetween, {6, 5, 9, 0}, 1},
        {tkl_Script_isBetween, {10, 5, 9}, 0},    {tkl_Script_round_n, {7, 4}, 8},
        {tkl_Script_round_n, {1.2, 1.0 / 3}, 1.0 + 1.0 / 3},
        {tkl_Script_ease, {}, 0},                 {tkl_Script____definitions, {}, 0},
    };
    for (const auto& c : kCases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        EXPECT_NEAR(Real(c.script, args), c.expected, 1e-9) << c.args.size() << " args, first " << (c.args.empty() ? 0 : c.args[0]);
    }
}

TEST_F(GameScripts, KeyNames) {
    const std::pair<int, const char*> kNames[] = {{65, "A"},        {0, "<none>"},   {27, "Esc"},      {44, "Prnt Scrn/Sys Rq"},
                                                  {96, "Numpad 0"}, {105, "Numpad 9"}, {110, "Numpad ,"}, {112, "F1"},
                                                  {123, "F12"},     {160, "Shift"},  {165, "Alt Gr"},  {48, "0"}};
    for (const auto& [code, name] : kNames) {
        RValue r = Call(tkl_Script_kbGetKeyName, {Num(code)});
        // The kind is checked first, because the text may be read only from a string.
        ASSERT_EQ(r.Kind(), VALUE_STRING) << code;
        EXPECT_STREQ(RValue_GetText(&r), name) << code;
    }
    // The side-neutral Shift is not in the table: its one-character string.
    RValue shift = Call(tkl_Script_kbGetKeyName, {Num(16)});
    EXPECT_EQ(std::string(RValue_GetText(&shift)), std::string(1, char(16)));
}

TEST_F(GameScripts, ArrayChainWalksOneLevelPerIndex) {
    RValue a0 = Num(5), a1 = Num(6), inner, b, outer;
    // Builds inner = {5, 6} and b = {7}, then outer = {b, inner}. The path 1, 0 therefore leads to
    // 5 and the path 0, 0 to 7.
    Game_NewArray(self_, self_, inner, {&a0, &a1});
    RValue seven = Num(7);
    Game_NewArray(self_, self_, b, {&seven});
    Game_NewArray(self_, self_, outer, {&b, &inner});
    EXPECT_EQ(Real(tkl_Script_arrayChain, {outer, Num(1), Num(0)}), 5.0);
    EXPECT_EQ(Real(tkl_Script_arrayChain, {outer, Num(0), Num(0)}), 7.0);
    RValue whole = Call(tkl_Script_arrayChain, {outer});
    EXPECT_EQ(whole.Kind(), VALUE_ARRAY);
    // Without an index the script hands back the very same array, not a copy with equal contents.
    EXPECT_EQ(whole.pRefArray, outer.pRefArray);
}

TEST_F(GameScripts, ProjectileCreateSetsSpeedAndAngleInFrontOfItsMaker) {
    // The depth of the maker is given so that the projectile's can be told from it: 10 becomes 9,
    // and a lower depth is drawn in front.
    Game_SetBuiltin(self_, gamevar::depth, Num(10));
    RValue id = Call(tkl_Script_projectileCreate, {Num(kCompProjectile), Num(40), Num(50), Num(2), Num(90)});
    CInstance* p = nullptr;
    for (GameWith w(p, other_, RValue_ToInt32(&id)); w.Next();) {
        // Speed 2 at 90 degrees gives 2 x cos 90 = 0 across and -2 x sin 90 = -2 down, which is
        // upwards, as y grows downwards. The cosine is not exactly zero in floating point, hence
        // the tolerance.
        EXPECT_NEAR(Game_Real(*Game_SelfVar(p, gamevar::hspd)), 0, 1e-9);
        EXPECT_NEAR(Game_Real(*Game_SelfVar(p, gamevar::vspd)), -2, 1e-9);
        RValue v;
        Game_GetBuiltin(p, gamevar::image_angle, &v);
        EXPECT_EQ(Game_Real(v), 90.0);
        Game_GetBuiltin(p, gamevar::depth, &v);
        EXPECT_EQ(Game_Real(v), 9.0);
        Game_GetBuiltin(p, gamevar::x, &v);
        EXPECT_EQ(Game_Real(v), 40.0);
    }
    // The checks in the loop would be skipped without notice if the returned id matched no
    // instance; this count shows that one was made.
    EXPECT_EQ(InstanceCount(kCompProjectile), 1);
    RValue still = Call(tkl_Script_projectileCreate, {Num(kCompProjectile), Num(0), Num(0), Num(0), Num(45)});
    CInstance* q = nullptr;
    for (GameWith w(q, other_, RValue_ToInt32(&still)); w.Next();) {
        EXPECT_EQ(Game_Real(*Game_SelfVar(q, gamevar::hspd)), 0.0);
        EXPECT_EQ(Game_Real(*Game_SelfVar(q, gamevar::vspd)), 0.0);
    }
}

TEST_F(GameScripts, MenuResetAndAnIdlePad) {
    // Both variables start away from zero, so the zeros expected afterwards come from the script.
    Game_SetNumber(Game_SelfVar(self_, gamevar::menuSelection), 3);
    Game_SetNumber(Game_SelfVar(self_, gamevar::refreshTargets), 1);
    Call(tkl_Script_compChangeState, {});
    EXPECT_EQ(Game_Real(*Game_SelfVar(self_, gamevar::useState)), 1.0);
    EXPECT_EQ(Game_Real(*Game_SelfVar(self_, gamevar::menuSelection)), 0.0);
    EXPECT_EQ(Game_Real(*Game_SelfVar(self_, gamevar::selectState)), 0.0);
    EXPECT_EQ(Game_Real(*Game_SelfVar(self_, gamevar::refreshTargets)), 0.0);
    EXPECT_EQ(Real(tkl_Script_gpAnyButton, {Num(0)}), 0.0);  // no pad connected
}

using NodeList = std::vector<std::pair<double, double>>;

TEST_F(GameScripts, ASingleWallGetsFourNodesAndTheGeneratorGoes) {
    Wall(100, 200);
    RValue list = Call(tkl_Script_pathGenerateNodes, {});
    // The wall covers 100 to 115 and 200 to 215. The nodes lie 8 pixels off it: x is 100 - 8 = 92
    // and 116 + 8 = 124, y is 200 - 8 = 192 and 215 + 8 = 223.
    EXPECT_EQ(Nodes(list), (NodeList{{92, 192}, {92, 223}, {124, 192}, {124, 223}}));
    EXPECT_EQ(InstanceCount(kNodeGenerator), 0);
    EXPECT_EQ(mainTap.text, "100 115\n");  // one line per horizontal or square wall
}

TEST_F(GameScripts, NodesOnlyAtFreeEndsAndNeverTwice) {
    // The distances are those of the single wall. Three cells wide ends at 148, so the right nodes
    // are at 156. Three cells high ends at 248, so the lower nodes are at 256, while to the right
    // of a vertical wall x is 115 + 8 = 123. In the corner case both walls yield (124, 223), so 4
    // + 4 nodes come to 7.
    const struct {
        std::vector<std::vector<double>> walls;  // x, y, xscale, yscale
        NodeList nodes;
    } kCases[] = {
        // Two walls side by side: one end each.
        {{{100, 200, 1, 1}, {116, 200, 1, 1}}, {{92, 192}, {92, 223}, {140, 192}, {140, 223}}},
        // Two cells thick: the cell below the first row is the wall itself.
        {{{100, 200, 2, 2}}, {}},
        // A long horizontal wall: nodes beyond its last cell.
        {{{100, 200, 3, 1}}, {{92, 192}, {92, 223}, {156, 192}, {156, 223}}},
        // A vertical wall: left and right of its top, and below its last cell.
        {{{100, 200, 1, 3}}, {{92, 192}, {123, 192}, {92, 256}, {123, 256}}},
        // Corner nodes on the same point: added once.
        {{{100, 200, 1, 1}, {132, 231, 1, 1}}, {{92, 192}, {92, 223}, {124, 192}, {124, 223}, {124, 254}, {156, 223}, {156, 254}}},
        // No walls: an empty list.
        {{}, {}},
    };
    for (const auto& c : kCases) {
        std::vector<CInstance*> made;
        for (const auto& w : c.walls) made.push_back(Wall(w[0], w[1], w[2], w[3]));
        RValue list = Call(tkl_Script_pathGenerateNodes, {});
        EXPECT_EQ(Nodes(list), c.nodes) << c.walls.size() << " walls";
        EXPECT_EQ(InstanceCount(kNodeGenerator), 0);
        // The walls must go before the next case, or its nodes would be worked out around them as
        // well.
        for (CInstance* w : made) Command_InstanceDestroy(w);
    }
}
TEST_F(GameScripts, ControlStartsWithTheGlobalStructures) {
    // Set before the control object is made, because creating it runs its Create event, and that
    // has to find the width in place.
    Game_SetBuiltin(self_, gamevar::room_width, Num(1024));
    CInstance* ctrl = Create(kCtrl);
    EXPECT_NEAR(Var(ctrl, gamevar::viewRounding), 1.0 / 3, 1e-14);
    EXPECT_EQ(Var(ctrl, gamevar::gpad), 4.0);
    for (int v : {gamevar::pause, gamevar::hideInst, gamevar::bLeft, gamevar::bShoot, gamevar::bTargetP})
        EXPECT_EQ(Var(ctrl, v), 0.0) << v;
    EXPECT_EQ(Game_GlobalVar(gamevar::mpGrid)->Kind(), VALUE_REAL);
    EXPECT_GE(Game_Real(*Game_GlobalVar(gamevar::collList)), 0.0);
    // A handle of 0 or more does not prove that the list exists; asking for its size shows that it
    // is there and empty.
    EXPECT_EQ(Game_Real(Fn(gamefn::ds_list_size, {*Game_GlobalVar(gamevar::collList)})), 0.0);
}

TEST_F(GameScripts, ControlTurnsKeysIntoFlags) {
    CInstance* ctrl = Create(kCtrl);
    IO_OnKeyDown('A', false);
    IO_OnKeyDown('D', false);
    IO_OnKeyDown(9, false);  // Tab
    IO_OnKeyDown('1', false);
    CtrlStep(ctrl);
    EXPECT_EQ(Var(ctrl, gamevar::bLeft), 1.0);
    EXPECT_EQ(Var(ctrl, gamevar::bRight), 1.0);
    EXPECT_EQ(Var(ctrl, gamevar::bSwapWeapon), 1.0);
    EXPECT_EQ(Var(ctrl, gamevar::bSelect0), 1.0);
    // W was not pressed, so this flag shows that the step does not simply raise them all.
    EXPECT_EQ(Var(ctrl, gamevar::bUp), 0.0);
    // Pressed flags last one step; held ones stay.
    CtrlStep(ctrl);
    EXPECT_EQ(Var(ctrl, gamevar::bSwapWeapon), 0.0);
    EXPECT_EQ(Var(ctrl, gamevar::bSelect0), 0.0);
    EXPECT_EQ(Var(ctrl, gamevar::bLeft), 1.0);
    IO_OnKeyUp('A');
    CtrlStep(ctrl);
    EXPECT_EQ(Var(ctrl, gamevar::bLeft), 0.0);
    EXPECT_EQ(Var(ctrl, gamevar::bRight), 1.0);

    // Esc toggles pause, F3 the help, once per press.
    for (double expected : {1.0, 0.0}) {
        IO_OnKeyDown(27, false);
        IO_OnKeyDown(114, false);
        CtrlStep(ctrl);
        EXPECT_EQ(Var(ctrl, gamevar::pause), expected);
        EXPECT_EQ(Var(ctrl, gamevar::hideInst), expected);
        // The keys are still down in this second step. The switches must not flip back, which
        // shows that they react to the press and not to the key being held.
        CtrlStep(ctrl);
        EXPECT_EQ(Var(ctrl, gamevar::pause), expected);
        IO_OnKeyUp(27);
        IO_OnKeyUp(114);
        // This step lets the release take effect, so that the next round's key down counts as a
        // new press.
        CtrlStep(ctrl);
    }
}

TEST_F(GameScripts, ControlReadsThePadOnDeviceFour) {
    CInstance* ctrl = Create(kCtrl);
    Gamepad_Init(true);
    // Four is the number the control object keeps in gpad after its creation; a pad on another
    // device would go unread.
    CGamepad* pad = Gamepad_Get(4);
    ASSERT_NE(pad, nullptr);
    pad->SetConnected(true);
    std::vector<float> buttons(pad->buttons.size(), 0.0f), axes(pad->axes.size(), 0.0f);
    // Translates the button constant into an index of the pad's raw button list. The result is
    // checked for being negative before the cast to size_t, which would turn -1 into a huge index.
    const int face1 = Gamepad_MapButton(4, 32769);
    ASSERT_GE(face1, 0);
    buttons[size_t(face1)] = 1.0f;
    pad->Update(buttons, axes);
    CtrlStep(ctrl);
    EXPECT_EQ(Var(ctrl, gamevar::bShoot), 1.0);
    EXPECT_EQ(Var(ctrl, gamevar::bSelect3), 1.0);
    EXPECT_EQ(Var(ctrl, gamevar::bSelect0), 0.0);
    // A held face button selects again every step.
    pad->Update(buttons, axes);
    CtrlStep(ctrl);
    EXPECT_EQ(Var(ctrl, gamevar::bSelect3), 1.0);
}

TEST_F(GameScripts, TheCameraRestsAheadOfThePlayerOnThirds) {
    CInstance* ctrl = Create(kCtrl);
    CInstance* player = Create(kPlayer, 500, 300);
    // Standing still, the player is 160 from the left edge, half of the 320-pixel view. At speed 1
    // it is at 144, so the camera looks 16 pixels ahead. The second round starts from where the
    // camera came to rest in the first.
    for (double hspd : {0.0, 1.0}) {
        Game_SetNumber(Game_SelfVar(player, gamevar::hspd), hspd);
        for (int i = 0; i < 300; ++i) {
            tkl_Object_Ctrl_Step_2(ctrl, ctrl);
            // Positions must be multiples of a third, so three times the value has to be whole.
            // With a view shown at three times its size, such a step is one pixel on the screen.
            EXPECT_NEAR(GameTestCamera::x * 3, std::round(GameTestCamera::x * 3), 1e-6) << GameTestCamera::x;
            EXPECT_NEAR(GameTestCamera::y * 3, std::round(GameTestCamera::y * 3), 1e-6) << GameTestCamera::y;
        }
        // At rest the remaining tenth of the way rounds to no move: within 5/3 of a pixel.
        EXPECT_NEAR(500 - GameTestCamera::x, 160 - 16 * hspd, 5.0 / 3) << hspd;
        // The tolerance follows from the rounding: a move below half of a third, 1/6, rounds to
        // none, and as a move is a tenth of the way left, the camera can stop up to 10/6 = 5/3
        // short.
        EXPECT_NEAR(300 - GameTestCamera::y, 108, 5.0 / 3);
    }
}
TEST_F(GameScripts, ThePlayerAcceleratesAndStopsAtTheLedge) {
    CInstance* ctrl = Create(kCtrl);
    Wall(100, 200, 20, 1);  // floor from 100 to 419
    CInstance* player = Create(kPlayer, 200, 188);
    // Confirms that the player stands on the floor: its origin is 12 below the sprite's top and
    // the box ends at row 23, so 188 - 12 + 23 = 199, right above the floor at 200.
    ASSERT_EQ(Builtin(player, gamevar::bbox_bottom), 199.0);
    EXPECT_EQ(Var(player, gamevar::hp), 5.0);
    EXPECT_EQ(InstanceCount(3), 1);  // the companion came with it
    IO_OnKeyDown('D', false);
    std::vector<double> deltas;
    for (int i = 0; i < 5; ++i) {
        const double before = Builtin(player, gamevar::x);
        // The control object goes first, because the player's step reads the flags that it has
        // just set.
        CtrlStep(ctrl);
        tkl_Object_oPlayer_Step_0(player, player);
        deltas.push_back(Builtin(player, gamevar::x) - before);
    }
    // Moves are whole pixels even while the speed is fractional, so the gain in speed shows as
    // steps of 0, 1 and then 2.
    EXPECT_EQ(deltas, (std::vector<double>{0, 1, 1, 2, 2}));
    for (int i = 0; i < 200; ++i) {
        CtrlStep(ctrl);
        tkl_Object_oPlayer_Step_0(player, player);
    }
    // At 2 pixels a step the ledge is about 100 steps away, so the key is still held long after
    // the player has reached it.
    EXPECT_EQ(Builtin(player, gamevar::bbox_right), 419.0);  // the leading foot corner still on the floor
    // Released on an ordinary floor: stops at once (the carried half pixel aside).
    IO_OnKeyUp('D');
    IO_OnKeyDown('A', false);
    IO_OnKeyDown('D', false);
    CtrlStep(ctrl);
    tkl_Object_oPlayer_Step_0(player, player);
    EXPECT_EQ(Var(ctrl, gamevar::bLeft), 1.0);
    EXPECT_EQ(Builtin(player, gamevar::image_xscale), 1.0);  // both held: keeps its facing
}
TEST_F(GameScripts, ThePlayerStopsAgainstAWall) {
    CInstance* ctrl = Create(kCtrl);
    Wall(100, 200, 20, 1);
    // The odd position matters. The player's right edge starts at 207, 33 pixels short of 240. The
    // first five steps cover 6 and leave 27, so after 13 steps of 2 the last move has to be cut to
    // 1.
    Wall(241, 184);  // in the player's way, its left side at 241
    CInstance* player = Create(kPlayer, 200, 188);
    IO_OnKeyDown('D', false);
    for (int i = 0; i < 60; ++i) {
        CtrlStep(ctrl);
        tkl_Object_oPlayer_Step_0(player, player);
    }
    EXPECT_EQ(Builtin(player, gamevar::bbox_right), 240.0);  // touching, never inside
    EXPECT_EQ(Var(player, gamevar::hspd), 2.0);  // the speed stays when the move is cut short
}
TEST_F(GameScripts, OnASlipperyFloorReleasedSpeedDropsATenthPerStep) {
    CInstance* ctrl = Create(kCtrl);
    CInstance* floor = Create(16, 100, 200);  // oWallSlippery
    // Forty cells of 16 pixels reach from 100 to 739, so the player stays on the slippery floor
    // for the whole test.
    Game_SetBuiltin(floor, gamevar::image_xscale, Num(40));
    CInstance* player = Create(kPlayer, 200, 188);
    IO_OnKeyDown('D', false);
    for (int i = 0; i < 20; ++i) {
        CtrlStep(ctrl);
        tkl_Object_oPlayer_Step_0(player, player);
    }
    // The slide is measured from full speed; if that was not reached, the numbers below mean
    // nothing.
    ASSERT_EQ(Var(player, gamevar::hspd), 2.0);
    IO_OnKeyUp('D');
    std::vector<double> speeds, deltas;
    for (int i = 0; i < 12; ++i) {
        const double before = Builtin(player, gamevar::x);
        CtrlStep(ctrl);
        tkl_Object_oPlayer_Step_0(player, player);
        RValue* fraction = Game_SelfVar(player, gamevar::fraction);
        // The speed and the carried fraction are added, because what is left of the speed can
        // stand in either: at the end hspd is 0 and the rest is in fraction. Rounding to a tenth
        // removes the error that repeated subtraction of 0.1 builds up.
        speeds.push_back(std::round((Var(player, gamevar::hspd) + Game_Real(*Game_ArrayRead(*fraction, 0))) * 10) / 10);
        deltas.push_back(Builtin(player, gamevar::x) - before);
    }
    // Ten tenths off 2 leave a hair under 1: no whole pixel, and at speed 0 the remainder stays in fraction.
    EXPECT_EQ(speeds, (std::vector<double>{1.9, 1.8, 1.7, 1.6, 1.5, 1.4, 1.3, 1.2, 1.1, 1.0, 1.0, 1.0}));
    // Nine steps still move one pixel, from 1.9 down to 1.1. The tenth does not, and the two after
    // it show that the player stays at rest.
    EXPECT_EQ(deltas, (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(Var(player, gamevar::hspd), 0.0);
}
}  // namespace
