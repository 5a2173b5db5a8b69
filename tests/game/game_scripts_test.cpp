// The game's scripts run against the game's own sprites and objects with every built-in registered:
// the numeric helpers, the key names, nested arrays, the projectile spawner, the menu reset and the
// path nodes placed around the ends of walls.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/variable_registry.h"
#include "draw/sprite_table.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "runner/asset_format.h"
#include "runner/gen8_header.h"
#include "runner/startup.h"
#include "support/subsystem_reset.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/instance.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/object_type.h"

using testsupport::Num;
using testsupport::Str;

namespace {
// These index the object table as the game's own OBJT chunk fills it, so they must follow any
// renumbering of the game's objects.
constexpr int32_t kWall = 15, kNodeGenerator = 19, kCompProjectile = 6;

// Each test gets a world holding the game's real sprites and objects, plus one plain instance that
// the scripts run as. Scripts are called straight through their compiled bodies, and built-ins
// through the function registry, so no room of the game has to be started.
class GameScripts : public WorldFixture {
protected:
    // The order matters: the built-ins are registered before their names are looked up, and the
    // link record is loaded before its name entries are filled in. The sprites and objects come
    // next, and only then is the caller created.
    void SetUp() override {
        WorldFixture::SetUp();
        App_Install();
        InitTKLFunctions();
        Variable_BuiltIn_Init();
        std::string error;
        ASSERT_TRUE(gameasset::BuildGameAsset(QD_SOURCE_DIR "/src/game/assets", &file_, &error)) << error;
        // A single byte of the built file is read here, and it is set before the chunk readers
        // below run.
        g_GeneralHeader.bytecodeVersion = file_[16 + asset::gen8::kBytecodeVersion];
        g_NewerMode = true;
        CompiledLink_Load(Game_FillLinkRecord);
        // What the load does for the names: built-in variables by their index, built-ins by registry index.
        for (int i = gamevar::kGameVariableCount; i <= gamevar::bbox_left; ++i) {
            // The scripts reach built-in variables through these ids. A name the registry lacks
            // stops the set-up at once and is printed, rather than surfacing later as a wrong
            // value in some script.
            g_GameVariableNames[i]->id = BuiltinVariable_Find(g_GameVariableNames[i]->name);
            ASSERT_GE(g_GameVariableNames[i]->id, 0) << g_GameVariableNames[i]->name;
        }
        // (Built-ins another part of the program has not registered yet stay -1; the scripts use none.)
        for (int i = 0; i < gamefn::kCount; ++i) {
            // The entry is written only when the name is found, so a missing built-in keeps the
            // index it had after the load.
            int32_t index = -1;
            if (Function_Find(g_GameFunctionNames[i]->name, &index)) g_GameFunctionNames[i]->index = index;
        }
        ASSERT_TRUE(ReadChunk(file_, "SPRT", Sprite_Load));
        ASSERT_TRUE(ReadChunk(file_, "OBJT", Object_Load));
        // The test's own object is added after the game's objects are loaded, because the tests
        // name those by fixed index, such as 15 for the wall.
        caller_ = AddObject("oTestCaller");
        StartGame();
        self_ = Create(caller_);
    }
    void TearDown() override {
        Sprite_FreeAll();
        WorldFixture::TearDown();
        CompiledLink_Free();
        Function_FreeAll();
        testsupport::ResetStartupSlots();
        testsupport::ResetCoreRegistries();
    }

    // The argument pointers point into the by-value vector, which stays unchanged until the script
    // returns. The result starts as the string "old", so a script that never writes its result
    // gives that back instead of a plausible empty value. The same instance serves as self and
    // other.
    RValue Call(CompiledScriptBody script, std::vector<RValue> args) {
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result = Str("old");
        script(self_, self_, result, int(pointers.size()), pointers.data());
        return result;
    }
    double Real(CompiledScriptBody script, std::vector<RValue> args) { return Game_Real(Call(script, std::move(args))); }
    // Here fn is a gamefn constant, not a registry index; GameFn_Index translates it, which relies
    // on the indices stored during set-up.
    RValue Fn(int fn, std::vector<RValue> args) {
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result;
        Function_CallByIndex(self_, self_, result, int(pointers.size()), GameFn_Index(fn), pointers.data());
        return result;
    }
    // GameWith moves self_ itself from instance to instance while counting, so the loop body must
    // not treat it as the test's caller.
    int InstanceCount(int32_t object) {
        int n = 0;
        for (GameWith w(self_, other_, object); w.Next();) ++n;
        return n;
    }
    // The nodes of a list, as (x, y) pairs in list order.
    std::vector<std::pair<double, double>> Nodes(const RValue& list) {
        // Each list entry is itself an array with x at 0 and y at 1. List order is kept, so
        // comparisons with the result also pin the order in which the script adds nodes.
        std::vector<std::pair<double, double>> out;
        const int n = int(Game_Real(Fn(gamefn::ds_list_size, {list})));
        for (int i = 0; i < n; ++i) {
            RValue node = Fn(gamefn::ds_list_find_value, {list, Num(i)});
            out.emplace_back(Game_Real(*Game_ArrayRead(node, 0)), Game_Real(*Game_ArrayRead(node, 1)));
        }
        return out;
    }
    // The scales are set once the instance exists, and they stretch a 16-pixel cell: xscale 3 at x
    // 100 covers 100 up to 148.
    CInstance* Wall(double x, double y, double xscale = 1, double yscale = 1) {
        CInstance* w = Create(kWall, float(x), float(y));
        Game_SetBuiltin(w, gamevar::image_xscale, Num(xscale));
        Game_SetBuiltin(w, gamevar::image_yscale, Num(yscale));
        return w;
    }

    std::vector<uint8_t> file_;
    int32_t caller_ = -1;
    CInstance* self_ = nullptr;
    // Only a slot for GameWith to use; script calls pass self_ as other instead.
    CInstance* other_ = nullptr;
};

// Approach never oversteps its goal: 9 plus 4 would be 13 but stops at 10, and 4 minus 4 would be
// 0 but stops at 3. Wrap excludes its upper end, so 4 in 0 to 4 becomes 0 and -1 becomes 3.
// isBetween takes its bounds in either order and includes them unless a fourth argument of 0 is
// given. round_n goes to the nearest multiple: 1.2 is 3.6 thirds, so it becomes 4 thirds.
TEST_F(GameScripts, NumericHelpers) {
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
        // The tolerance is there for the steps of one third, which a double can't hold exactly.
        EXPECT_NEAR(Real(c.script, args), c.expected, 1e-9) << c.args.size() << " args, first " << (c.args.empty() ? 0 : c.args[0]);
    }
}

TEST_F(GameScripts, KeyNames) {
    const std::pair<int, const char*> kNames[] = {{65, "A"},        {0, "<none>"},   {27, "Esc"},      {44, "Prnt Scrn/Sys Rq"},
                                                  {96, "Numpad 0"}, {105, "Numpad 9"}, {110, "Numpad ,"}, {112, "F1"},
                                                  {123, "F12"},     {160, "Shift"},  {165, "Alt Gr"},  {48, "0"}};
    for (const auto& [code, name] : kNames) {
        RValue r = Call(tkl_Script_kbGetKeyName, {Num(code)});
        // The kind is asserted first because the next check reads the value as text.
        ASSERT_EQ(r.Kind(), VALUE_STRING) << code;
        EXPECT_STREQ(RValue_GetText(&r), name) << code;
    }
    // The side-neutral Shift is not in the table: its one-character string.
    RValue shift = Call(tkl_Script_kbGetKeyName, {Num(16)});
    EXPECT_EQ(std::string(RValue_GetText(&shift)), std::string(1, char(16)));
}

TEST_F(GameScripts, ArrayChainWalksOneLevelPerIndex) {
    RValue a0 = Num(5), a1 = Num(6), inner, b, outer;
    Game_NewArray(self_, self_, inner, {&a0, &a1});
    RValue seven = Num(7);
    Game_NewArray(self_, self_, b, {&seven});
    // The outer array is {{7}, {5, 6}}, so indices 1, 0 reach 5 and indices 0, 0 reach 7.
    Game_NewArray(self_, self_, outer, {&b, &inner});
    EXPECT_EQ(Real(tkl_Script_arrayChain, {outer, Num(1), Num(0)}), 5.0);
    EXPECT_EQ(Real(tkl_Script_arrayChain, {outer, Num(0), Num(0)}), 7.0);
    RValue whole = Call(tkl_Script_arrayChain, {outer});
    EXPECT_EQ(whole.Kind(), VALUE_ARRAY);
    // With no index the chain returns the very same array, not a copy, hence the pointer
    // comparison.
    EXPECT_EQ(whole.pRefArray, outer.pRefArray);
}

// Angle 90 points up while y grows downwards, so speed 2 gives vspd -2 and an hspd that is zero
// only within rounding. The maker's depth of 10 becomes 9, since lower depths are drawn in front.
TEST_F(GameScripts, ProjectileCreateSetsSpeedAndAngleInFrontOfItsMaker) {
    Game_SetBuiltin(self_, gamevar::depth, Num(10));
    RValue id = Call(tkl_Script_projectileCreate, {Num(kCompProjectile), Num(40), Num(50), Num(2), Num(90)});
    // Starts null because GameWith points it at the projectile with the returned id.
    CInstance* p = nullptr;
    for (GameWith w(p, other_, RValue_ToInt32(&id)); w.Next();) {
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
    // The loop above would check nothing if it found no instance; this count shows that exactly
    // one was made.
    EXPECT_EQ(InstanceCount(kCompProjectile), 1);
    RValue still = Call(tkl_Script_projectileCreate, {Num(kCompProjectile), Num(0), Num(0), Num(0), Num(45)});
    CInstance* q = nullptr;
    for (GameWith w(q, other_, RValue_ToInt32(&still)); w.Next();) {
        EXPECT_EQ(Game_Real(*Game_SelfVar(q, gamevar::hspd)), 0.0);
        EXPECT_EQ(Game_Real(*Game_SelfVar(q, gamevar::vspd)), 0.0);
    }
}

TEST_F(GameScripts, MenuResetAndAnIdlePad) {
    // Values other than the expected ones are stored first, so the zeros below prove that the
    // script wrote them.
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

// The wall covers x 100 to 115 and y 200 to 215. Nodes lie 8 before its left and top edges (92,
// 192), 8 past the right edge at 116 (124) and 7 past the bottom edge at 216 (223).
TEST_F(GameScripts, ASingleWallGetsFourNodesAndTheGeneratorGoes) {
    Wall(100, 200);
    RValue list = Call(tkl_Script_pathGenerateNodes, {});
    EXPECT_EQ(Nodes(list), (NodeList{{92, 192}, {92, 223}, {124, 192}, {124, 223}}));
    EXPECT_EQ(InstanceCount(kNodeGenerator), 0);
    EXPECT_EQ(mainTap.text, "100 115\n");  // one line per horizontal or square wall
}

// In the corner case the second wall's top-left node is 132 - 8, 231 - 8, which is 124, 223: the
// first wall's bottom-right node. Two walls of four nodes therefore give seven. For the vertical
// wall the lower nodes sit at 200 + 48 + 8 = 256.
TEST_F(GameScripts, NodesOnlyAtFreeEndsAndNeverTwice) {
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
        // The cases share one world, so walls left standing would add or block nodes in the next
        // case.
        for (CInstance* w : made) Command_InstanceDestroy(w);
    }
}
}  // namespace
