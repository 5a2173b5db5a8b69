// The layer every compiled body of the game stands on: conditions, epsilon comparisons, with blocks,
// variables of other objects, the stack-trace frames in error reports, array literals and elements, and
// the link record the game hands to the runner.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/value_convert.h"
#include "core/vm_exec.h"
#include "families/array_literal.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "game/game_state.h"
#include "lib/fn_math.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/instance.h"

using testsupport::Num;

namespace {

TEST(GameConditions, TruthIsAboveOneHalfAndComparisonsUseTheEpsilon) {
    EXPECT_FALSE(Game_Truth(0.5));
    EXPECT_TRUE(Game_Truth(0.5000001));
    EXPECT_FALSE(Game_Truth(testsupport::Undef()));  // an unread variable is 0
    EXPECT_TRUE(Game_Truth(Num(1)));
    // A plain left operand of && is truncated first: 0.9 passes a condition but not that test.
    EXPECT_TRUE(Game_Truth(Num(0.9)));
    EXPECT_FALSE(Game_AndOperand(Num(0.9)));
    EXPECT_TRUE(Game_AndOperand(Num(1.2)));
    EXPECT_FALSE(Game_AndOperand(Num(-3)));

    const double saved = VM_CompareEpsilon();
    VM_SetCompareEpsilon(1e-10);
    EXPECT_TRUE(Game_Eq(1.0, 1.0 + 1e-11));
    EXPECT_FALSE(Game_Eq(1.0, 1.0 + 1e-9));
    const double n = 5, i = n - 1e-11;
    EXPECT_FALSE(Game_Lt(i, n));  // a loop i < n ends
    EXPECT_TRUE(Game_Ge(i, n));
    EXPECT_TRUE(Game_Le(n, i));
    EXPECT_EQ(Game_Compare(Num(2), Num(2 + 1e-11)), 0);
    // The epsilon is read at every comparison: math_set_epsilon changes the outcome at once.
    VM_SetCompareEpsilon(1e-12);
    EXPECT_FALSE(Game_Eq(1.0, 1.0 + 1e-11));
    EXPECT_TRUE(Game_Lt(i, n));
    VM_SetCompareEpsilon(saved);
}

TEST(GameConditions, IntegerDivisionTruncatesTheLeftOperand) {
    EXPECT_EQ(Game_IntDiv(Num(1024), Num(16)), 64);
    EXPECT_EQ(Game_IntDiv(Num(1030), Num(16)), 64);
    EXPECT_EQ(Game_IntDiv(Num(-7.9), Num(2)), -3);
}

// ---- arrays ----
class GameArrays : public ::testing::Test {
protected:
    void SetUp() override {
        GameNames_Reset();
        int32_t before = Function_Count();
        ScriptObject_RegisterSpecials();
        ASSERT_EQ(Function_Count(), before + 26);  // the compiled-code built-ins with the array literal
        ASSERT_TRUE(Function_Find("@@NewTKLArray@@", &index_));
        GameFn_SetIndex(gamefn::NewTKLArray, index_);
    }
    void TearDown() override { Game_ResetState(); }
    int32_t index_ = -1;
};

int32_t Rows(const RValue& v) { return v.pRefArray ? v.pRefArray->rowCount : -1; }
int32_t Row0Length(const RValue& v) { return v.pRefArray->rows[0].length; }

TEST_F(GameArrays, LiteralsMakeOneRowOfCountedCopies) {
    RValue empty;
    Game_NewArray(nullptr, nullptr, empty);
    ASSERT_EQ(empty.Kind(), VALUE_ARRAY);
    EXPECT_EQ(Rows(empty), 0);

    RValue one = Num(1), two = Num(2), three = Num(3), a, b, outer;
    Game_NewArray(nullptr, nullptr, a, {&one, &two});
    Game_NewArray(nullptr, nullptr, b, {&three});
    Game_NewArray(nullptr, nullptr, outer, {&a, &b});
    ASSERT_EQ(Rows(outer), 1);  // [[1, 2], [3]]: one row of two arrays, not two rows
    ASSERT_EQ(Row0Length(outer), 2);
    RValue* first = Game_ArrayRead(outer, 0);
    ASSERT_EQ(first->Kind(), VALUE_ARRAY);
    EXPECT_EQ(first->pRefArray, a.pRefArray);  // a second reference, not a copy yet
    EXPECT_EQ(Row0Length(*first), 2);
    EXPECT_EQ(Game_ArrayRead(outer, 1)->pRefArray, b.pRefArray);

    // Writing through the outer array's element copies the shared inner array first.
    RValue* inner = Game_ArrayWrite(outer, 0);
    RValue* cell = Game_ArrayWrite(*inner, 1);
    RValue_SetReal(cell, 9);
    EXPECT_NE(Game_ArrayRead(outer, 0)->pRefArray, a.pRefArray);
    EXPECT_EQ(Game_ArrayRead(a, 1)->val, 2.0);
    EXPECT_EQ(Game_ArrayRead(*Game_ArrayRead(outer, 0), 1)->val, 9.0);

    // A string element is a counted copy: the source may go.
    RValue text = testsupport::Str("hi"), holder;
    Game_NewArray(nullptr, nullptr, holder, {&text, &one});
    RValue_ReleaseToUndefined(&text);
    EXPECT_STREQ(RValue_GetText(Game_ArrayRead(holder, 0)), "hi");

    for (RValue* v : {&empty, &a, &b, &outer, &holder}) RValue_ReleaseToUndefined(v);
}

TEST_F(GameArrays, WritingAnElementGrowsTheRowAndMakesAnArray) {
    RValue v = Num(3);
    RValue_SetReal(Game_ArrayWrite(v, 4), 7);
    ASSERT_EQ(v.Kind(), VALUE_ARRAY);
    EXPECT_EQ(Row0Length(v), 5);
    EXPECT_EQ(Game_ArrayRead(v, 4)->val, 7.0);
    RValue_ReleaseToUndefined(&v);
}

// ---- frames and error reports ----
int g_errorCalls = 0;
QD_BUILTIN(ReportingBuiltin) {
    ++g_errorCalls;
    Error_Report("boom", false);
    RValue_SetReal(&result, 1);
}

TEST(GameFrames, TheReportListsEveryBodyWithItsLine) {
    Error_ResetState();
    GameNames_Reset();
    Function_Add("game_test_report", ReportingBuiltin, 0, 0);
    int32_t index = -1;
    ASSERT_TRUE(Function_Find("game_test_report", &index));
    GameFn_SetIndex(gamefn::show_message, index);
    StackTraceFrame* const before = StackTrace_Head();
    {
        GameFrame outer(kEntry_Ctrl_Step_1);
        outer.Line(12);
        RValue result;
        GameScriptFrame inner(kEntry_Script_isBetween, result);
        EXPECT_EQ(result.Kind(), VALUE_REAL);  // a script without return gives 0
        inner.Line(3);
        Game_Call(nullptr, nullptr, Game_Scratch(kEntry_Script_isBetween), gamefn::show_message);
        EXPECT_EQ(Game_Scratch(kEntry_Script_isBetween).val, 1.0);
        Game_TakeScratch(Game_Scratch(kEntry_Script_isBetween), &result);
        EXPECT_EQ(Game_Scratch(kEntry_Script_isBetween).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(result.val, 1.0);
    }
    EXPECT_EQ(StackTrace_Head(), before);  // every way out unlinks the frames
    ASSERT_EQ(g_errorCalls, 1);
    const std::string text = Error_LastText() ? Error_LastText() : "";
    const size_t inner = text.find("called from - tkl_Script_isBetween (line 3)\n");
    const size_t outer = text.find("called from - tkl_Object_Ctrl_Step_1 (line 12)\n");
    EXPECT_NE(inner, std::string::npos) << text;
    EXPECT_NE(outer, std::string::npos) << text;
    EXPECT_LT(inner, outer);  // innermost first
    GameNames_Reset();
    Error_ResetState();
}

TEST(GameFrames, DirectCallsLendTheirArgumentsAndNameTheBuiltin) {
    RValue text = testsupport::Str("kept"), result = testsupport::Str("old");
    static const char* seenName = nullptr;
    static int seenArgc = -1;
    auto probe = [](RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
        seenName = Builtin_CurrentName();
        seenArgc = argc;
        EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);  // emptied before the call
        RValue_SetString(&r, RValue_GetText(&args[0]));
    };
    Game_CallDirect(probe, "draw_self", nullptr, nullptr, result, {&text});
    EXPECT_STREQ(seenName, "draw_self");
    EXPECT_EQ(seenArgc, 1);
    EXPECT_STREQ(RValue_GetText(&result), "kept");
    EXPECT_STREQ(RValue_GetText(&text), "kept");  // the argument is still the caller's
    EXPECT_EQ(text.pRefString->refCount, 1);
    RValue a = Num(-3);
    Game_CallDirect(F_Abs, "abs", nullptr, nullptr, result, {&a});
    EXPECT_EQ(result.val, 3.0);
    RValue_ReleaseToUndefined(&text);
}

// ---- the link record ----
TEST(GameLink, TheRecordCarriesTheTablesOfTheGame) {
    CompiledLinkRecord r{};
    Game_FillLinkRecord(&r);
    EXPECT_EQ(r.globalVariableCount, 87);
    EXPECT_EQ(r.instanceVariableCount, 87);
    ASSERT_EQ(r.entryCount, 110);
    EXPECT_EQ(r.stackTraceHead, nullptr);

    // Entry names: the scripts, the object events object by object, the creation codes.
    const struct {
        int index;
        const char* name;
    } kNames[] = {{0, "tkl_Script____definitions"},        {14, "tkl_Script_compChangeState"},
                  {15, "tkl_Object_Ctrl_Create_0"},         {21, "tkl_Object_Ctrl_PreCreate_0"},
                  {22, "tkl_Object_oCharacter_PreCreate_0"}, {62, "tkl_Object_oWall_PreCreate_0"},
                  {100, "tkl_Object_oDoor_Create_0"},       {103, "tkl_Object_oDoor_PreCreate_0"},
                  {104, "tkl_RoomCC_room0_0_Create"},       {109, "tkl_RoomCC_room1_0_Create"}};
    for (const auto& n : kNames) EXPECT_STREQ(r.functions[n.index].name, n.name) << n.index;
    std::set<std::string> unique;
    for (int i = 0; i < r.entryCount; ++i) {
        ASSERT_NE(r.functions[i].function, nullptr);
        unique.insert(r.functions[i].name);
    }
    EXPECT_EQ(unique.size(), 110u);

    int vars = 0, fns = 0;
    while (r.variableNames[vars]) ++vars;
    while (r.functionNames[fns]) ++fns;
    EXPECT_EQ(vars, 123);
    EXPECT_EQ(fns, 68);
    EXPECT_STREQ(r.variableNames[0]->name, "collList");
    EXPECT_STREQ(r.variableNames[57]->name, "pause");
    EXPECT_EQ(r.variableNames[57]->id, 57);
    EXPECT_STREQ(r.variableNames[86]->name, "vspd");
    EXPECT_STREQ(r.variableNames[87]->name, "depth");
    EXPECT_EQ(r.variableNames[87]->id, -1);
    EXPECT_STREQ(r.variableNames[122]->name, "_targetCentre");
    EXPECT_STREQ(r.functionNames[0]->name, "draw_set_colour");
    EXPECT_STREQ(r.functionNames[13]->name, "@@NewTKLArray@@");
    EXPECT_STREQ(r.functionNames[67]->name, "mp_grid_clear_cell");

    // Bodies run: an empty event body leaves the stack as it was; a script gives 0.
    StackTraceFrame* const before = StackTrace_Head();
    r.functions[kEntry_Ctrl_Step_0].Event()(nullptr, nullptr);  // the control object's step is empty
    RValue result = testsupport::Str("old");
    EXPECT_EQ(&r.functions[kEntry_Script_ease].Script()(nullptr, nullptr, result, 0, nullptr), &result);
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.val, 0.0);
    EXPECT_EQ(StackTrace_Head(), before);
}

// ---- with blocks and variables of other instances ----
class GameWorld : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        GameNames_Reset();
    }
};

TEST_F(GameWorld, WithVisitsLastToFirstAndRestoresSelfAndOther) {
    const int32_t parent = AddObject("oCompShield");
    const int32_t child = AddObject("oChild", parent);
    StartGame();
    CInstance* a = Create(parent);
    CInstance* b = Create(child);
    CInstance* c = Create(parent);
    CInstance* self = a;
    CInstance* other = nullptr;
    std::vector<int32_t> seen;
    for (GameWith w(self, other, parent); w.Next();) {
        seen.push_back(self->id);
        EXPECT_EQ(other, a);
    }
    EXPECT_EQ(self, a);
    EXPECT_EQ(other, nullptr);
    ASSERT_EQ(seen.size(), 3u);
    std::set<int32_t> ids(seen.begin(), seen.end());
    EXPECT_EQ(ids, (std::set<int32_t>{a->id, b->id, c->id}));
    // Against the collection order of the plain iterator: reversed.
    WithIterator it;
    CInstance* s = nullptr;
    CInstance* o = nullptr;
    ASSERT_EQ(WithIterator_Begin(&it, &s, &o, parent), 3);
    std::vector<int32_t> collected{s->id};
    while (WithIterator_Next(&it, &s)) collected.push_back(s->id);
    WithIterator_End(&it, &s, &o);
    EXPECT_EQ(seen, collected);

    // A target with no instances skips the block.
    const int32_t none = AddObject("oNone");
    int runs = 0;
    for (GameWith w(self, other, none); w.Next();) ++runs;
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(self, a);
}

TEST_F(GameWorld, AVariableOfAnObjectWithoutInstancesReadsZero) {
    const int32_t ctrl = AddObject("Ctrl");
    const int32_t player = AddObject("oPlayer");
    StartGame();
    CInstance* p = Create(player);
    RValue pause = testsupport::Undef();  // a local starts undefined
    Game_GetOtherVar(ctrl, gamevar::pause, &pause);
    EXPECT_EQ(pause.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Game_Real(pause), 0.0);
    EXPECT_FALSE(Game_Truth(pause));

    CInstance* c = Create(ctrl);
    Game_SetNumber(Game_SelfVar(c, gamevar::pause), 1);
    Game_GetOtherVar(ctrl, gamevar::pause, &pause);
    EXPECT_TRUE(Game_Truth(pause));
    // The player's own slot of the same name is its own.
    EXPECT_EQ(Game_Real(*Game_SelfVar(p, gamevar::pause)), 0.0);
    Game_SetOtherVar(c->id, gamevar::hp, Num(4));
    EXPECT_EQ(Game_Real(*Game_SelfVar(c, gamevar::hp)), 4.0);
}
}  // namespace
