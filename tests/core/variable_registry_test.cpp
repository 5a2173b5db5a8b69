/*
 * Exercises how variables are registered, named, read, written and saved, with a fake world in
 * place of the game. Built-in variables go through getter and setter callbacks found by index,
 * while instance and global variables live in slots whose ids are VARIABLE_SLOT_BASE plus the
 * slot. The registries, the global object and the launch flag are shared process state, so the
 * fixture builds the tables before each test and tears them down afterwards. Save tests pass
 * globals through an in-memory buffer that writes and reads the same typed fields in order.
 */
#include "core/variable_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/function_object.h"
#include "core/function_registry.h"
#include "core/ref_array.h"
#include "core/runner_flags.h"
#include "core/value_serialise.h"
#include "core/variable_ids.h"
#include "support/console_capture.h"
#include "support/fake_game.h"
#include "support/subsystem_reset.h"

namespace {

// Backs "speed" and also the filler variables registered in the limit test, which share its
// getter.
float g_speed = 0;
bool GetSpeed(CInstance*, int32_t, RValue* out) { RValue_SetReal(out, g_speed); return true; }
bool SetSpeed(CInstance*, int32_t, RValue* v) { g_speed = static_cast<float>(v->val); return true; }
// Finds the fake behind the instance pointer, so the result depends on which instance the access
// was made for.
bool GetId(CInstance* self, int32_t, RValue* out) { RValue_SetReal(out, FakeInstance::Of(self)->id); return true; }
QD_BUILTIN(Abs) { RValue_SetReal(&result, args[0].val < 0 ? -args[0].val : args[0].val); }

// In-memory typed buffer.
struct MemBuffer : RValueWriter, RValueReader {
    std::vector<uint8_t> data;
    size_t pos = 0;
    template <typename T> void Put(T v) { const auto* p = reinterpret_cast<const uint8_t*>(&v); data.insert(data.end(), p, p + sizeof v); }
    // Past the end this yields zero and still advances, so a truncated save reads as zeros.
    template <typename T> T Get() { T v{}; if (pos + sizeof v <= data.size()) memcpy(&v, &data[pos], sizeof v); pos += sizeof v; return v; }
    void WriteS32(int32_t v) override { Put(v); }
    void WriteF64(double v) override { Put(v); }
    void WriteU64(uint64_t v) override { Put(v); }
    // Strings carry a length in front instead of a terminator. Null is saved as length 0 and so
    // loads as empty.
    void WriteString(const char* t) override { std::string s = t ? t : ""; Put<int32_t>(static_cast<int32_t>(s.size())); data.insert(data.end(), s.begin(), s.end()); }
    int32_t ReadS32() override { return Get<int32_t>(); }
    double ReadF64() override { return Get<double>(); }
    uint64_t ReadU64() override { return Get<uint64_t>(); }
    char* ReadString() override {
        int32_t n = Get<int32_t>();
        // A negative length is ruled out before it is added to the unsigned position. A length
        // beyond the data gives null, with only the prefix consumed.
        if (n < 0 || pos + n > data.size()) return nullptr;
        std::string s(reinterpret_cast<char*>(&data[pos]), static_cast<size_t>(n));
        pos += static_cast<size_t>(n);
        return String_Duplicate(s.c_str());
    }
};

class VariableTest : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_InitTables(3, 4);
        Variable_InitGlobalMarks();
        Runner_SetHeadless(true);
        Runner_SetLaunchedByPlayer(true);  // a fatal error ends the game, not the test process
    }
    void TearDown() override {
        // Not every test creates a global object, hence the check. It is freed before the pointer
        // is cleared, and the pointer is cleared so that the next test does not find a freed
        // object.
        if (Variable_GlobalObject()) QDObjectBase_Free(Variable_GlobalObject());
        Variable_SetGlobalObject(nullptr);
        // The tests count on empty registries: the limit test, for one, expects its first variable
        // to get index 0.
        testsupport::ResetCoreRegistries();
        Runner_SetLaunchedByPlayer(false);
    }
};
}  // namespace

TEST_F(VariableTest, RegistryLimitAndReadOnlyWrites) {
    BuiltinVariable_Add("speed", GetSpeed, SetSpeed);
    BuiltinVariable_Add("id", GetId, nullptr);
    {
        testsupport::ConsoleCapture capture;
        // Two variables exist already, so numbers 2 to 499 fill the table to exactly 500, and each
        // "vN" lands at index N. The next one is reported and dropped, leaving the count
        // unchanged.
        for (int i = 2; i < 500; ++i) BuiltinVariable_Add(("v" + std::to_string(i)).c_str(), GetSpeed, nullptr);
        EXPECT_EQ(BuiltinVariable_Count(), 500);
        EXPECT_EQ(capture.Text(), "");
        BuiltinVariable_Add("one_too_many", GetSpeed, nullptr);
        EXPECT_EQ(capture.Text(), "INTERNAL ERROR: Adding too many variables\n");
    }
    EXPECT_EQ(BuiltinVariable_Count(), 500);
    EXPECT_EQ(BuiltinVariable_Find("one_too_many"), -1);
    EXPECT_EQ(BuiltinVariable_Find("v499"), 499);
    EXPECT_STREQ(BuiltinVariable_GetName(1), "id");
    EXPECT_STREQ(BuiltinVariable_GetName(500), "<unknown built-in variable>");
    // Registering without a setter is what makes a variable read-only, and the write to index 1
    // below fails for that reason.
    EXPECT_EQ(BuiltinVariable_Records()[1].writable, 0);

    FakeWorld world;
    FakeInstance* p = world.Add(100001, 0);
    RValue v(3.0);
    g_speed = 1;
    // The direct calls take the built-in's index here, 0 for "speed" and 1 for "id", and the
    // instance itself instead of a target number.
    EXPECT_TRUE(Variable_SetValue_Direct(p->Inst(), 0, ARRAY_INDEX_WHOLE, &v));
    EXPECT_EQ(g_speed, 3.0f);
    EXPECT_FALSE(Variable_SetValue_Direct(p->Inst(), 1, ARRAY_INDEX_WHOLE, &v));  // read-only
    RValue out;
    EXPECT_TRUE(Variable_GetValue_Direct(p->Inst(), 1, ARRAY_INDEX_WHOLE, &out));
    EXPECT_EQ(out.val, 100001.0);
}

TEST_F(VariableTest, AccessByTargetThroughTheWorld) {
    FakeWorld world;
    world.objectNames[0] = "oEnemy";
    world.objectNames[1] = "oBoss";
    world.parents[1] = 0;
    FakeInstance* a = world.Add(100001, 0);
    FakeInstance* b = world.Add(100002, 0);
    a->deactivated = true;
    int32_t slot = Variable_FindSlot(a, "hp");
    // Variable_GetValue and Variable_SetValue take this id, while the InstanceValue calls further
    // down take the bare slot.
    int32_t id = VARIABLE_SLOT_BASE + slot;
    RValue v10(10.0), v20(20.0), out;

    // Instance id: a deactivated instance counts.
    EXPECT_TRUE(Variable_SetValue(100001, id, ARRAY_INDEX_WHOLE, &v10));
    EXPECT_TRUE(Variable_GetValue(100001, id, ARRAY_INDEX_WHOLE, &out));
    EXPECT_EQ(out.val, 10.0);
    // Object index: deactivated instances are skipped.
    EXPECT_TRUE(Variable_SetValue(0, id, ARRAY_INDEX_WHOLE, &v20));
    // The write through object 0 reached only b: a is deactivated and keeps the 10 written through
    // its instance id.
    EXPECT_EQ(a->GetSlot(slot)->val, 10.0);
    EXPECT_EQ(b->GetSlot(slot)->val, 20.0);
    EXPECT_TRUE(Variable_GetValue(0, id, ARRAY_INDEX_WHOLE, &out));
    EXPECT_EQ(out.val, 20.0);
    // A descendant waiting in the pending activation list is found by its ancestor's index.
    b->marked = true;
    FakeInstance* boss = world.Add(100003, 1);
    // Taken out of its object list and, as the last one added, off the end of the room, the boss
    // can be reached only through the pending list. Its object 1 has object 0 as parent, and b is
    // marked, so reading object 0 must give the boss's 30.
    world.objectLists[1].clear();
    world.room.pop_back();
    world.pendingActivation.push_back(boss);
    RValue v30(30.0);
    boss->GetSlot(slot)->kind = VALUE_REAL;
    boss->GetSlot(slot)->val = 30.0;
    EXPECT_TRUE(Variable_GetValue(0, id, ARRAY_INDEX_WHOLE, &out));
    EXPECT_EQ(out.val, 30.0);
    // all: the first active instance of the room.
    b->marked = false;
    // Target -3 passes over a, which comes first but is deactivated, and settles on b. The write
    // below changes b alone.
    EXPECT_TRUE(Variable_GetInstanceValue(-3, slot, ARRAY_INDEX_WHOLE, &out));
    EXPECT_EQ(out.val, 20.0);
    EXPECT_TRUE(Variable_SetInstanceValue(-3, slot, ARRAY_INDEX_WHOLE, &v30));
    EXPECT_EQ(b->GetSlot(slot)->val, 30.0);
    EXPECT_EQ(a->GetSlot(slot)->val, 10.0);
    EXPECT_FALSE(Variable_GetValue(-4, id, ARRAY_INDEX_WHOLE, &out));

    // No instance: the not-found flag, and the error texts name the target.
    EXPECT_FALSE(Variable_GetValue(100099, id, ARRAY_INDEX_WHOLE, &out));
    // The flag tells a missing instance apart from other failed reads.
    EXPECT_TRUE(Variable_NotFound());
    EXPECT_FALSE(Variable_SetValue(100099, id, ARRAY_INDEX_WHOLE, &v10));
    EXPECT_STREQ(Error_LastMessage(), "Unable to find any instance for object index '100099'");
    // The text depends on the target: an instance id is shown as a bare number, an object index
    // also gets its name, and an index without a name shows '(null)'.
    world.objectNames[5] = "oEmpty";
    EXPECT_FALSE(Variable_SetValue(5, id, ARRAY_INDEX_WHOLE, &v10));
    EXPECT_STREQ(Error_LastMessage(), "Unable to find any instance for object index '5' name 'oEmpty'");
    EXPECT_FALSE(Variable_SetValue(6, id, ARRAY_INDEX_WHOLE, &v10));
    EXPECT_STREQ(Error_LastMessage(), "Unable to find any instance for object index '6' name '(null)'");
    // An instance id is resolved to the name of its object, here object 0.
    EXPECT_STREQ(Variable_GetTargetObjectName(100002), "oEnemy");
    EXPECT_STREQ(Variable_GetTargetObjectName(100099), "<unknown_object>");
}

TEST_F(VariableTest, NamesAndIds) {
    EXPECT_EQ(Variable_Define("g0", -5, 0), VARIABLE_SLOT_BASE + 0);
    EXPECT_EQ(Variable_Define("g1", -5, 1), VARIABLE_SLOT_BASE + 1);
    EXPECT_STREQ(Variable_GetName(nullptr, -5, VARIABLE_SLOT_BASE + 1), "g1");
    // Slot 3 was never defined, so it gets the placeholder name and not a null pointer.
    EXPECT_STREQ(Variable_GetName(nullptr, -5, VARIABLE_SLOT_BASE + 3), "<unknown variable>");
    EXPECT_EQ(Variable_Define("late", -1, 40), VARIABLE_SLOT_BASE + 40);  // beyond the table: map only
    EXPECT_EQ(Variable_LookupSlotByName("late"), 40);
    EXPECT_STREQ(Variable_GetName(nullptr, -1, VARIABLE_SLOT_BASE + 40), "late");
    // With scope -6 the name is looked up among those already defined and the slot argument has no
    // effect: "g1" is asked for with 0 and answers slot 1. An unknown name gives -1 and is not
    // added.
    EXPECT_EQ(Variable_Define("g1", -6, 0), VARIABLE_SLOT_BASE + 1);
    EXPECT_EQ(Variable_Define("nothing", -6, 0), -1);
    // The first request for a name hands out an id, a repeat returns the same one, and the next
    // new name gets the following number.
    int32_t first = Variable_FindId("legacy_a");
    EXPECT_EQ(Variable_FindId("legacy_a"), first);
    EXPECT_EQ(Variable_FindId("legacy_b"), first + 1);
}

TEST_F(VariableTest, GlobalsSavedLoadedAndMismatchRefused) {
    Variable_SetGlobalObject(QDObjectBase_Alloc(4, VALUE_UNSET, true));
    Variable_Define("gnum", -5, 0);
    Variable_Define("gstr", -5, 1);
    RValue n(42.0), s;
    RValue_SetString(&s, "saved");
    Variable_SetGlobal(VARIABLE_SLOT_BASE + 0, ARRAY_INDEX_WHOLE, &n);
    Variable_SetGlobal(VARIABLE_SLOT_BASE + 1, ARRAY_INDEX_WHOLE, &s);
    // The first write to an unset global also gives the slot its property flags.
    EXPECT_EQ(Variable_GlobalObject()->GetSlot(0)->flags, static_cast<uint32_t>(PROPERTY_ALL));
    MemBuffer buf;
    Variable_SaveGlobals(&buf);

    // Changed after the save, so the 42 read back can only have come from the buffer.
    RValue changed(1.0);
    Variable_SetGlobal(VARIABLE_SLOT_BASE + 0, ARRAY_INDEX_WHOLE, &changed);
    ASSERT_TRUE(Variable_LoadGlobals(&buf));
    EXPECT_EQ(Variable_GlobalObject()->GetSlot(0)->val, 42.0);
    EXPECT_STREQ(RValue_GetText(Variable_GlobalObject()->GetSlot(1)), "saved");
    EXPECT_FALSE(Variable_IsMarkedGlobal(VARIABLE_SLOT_BASE + 0));

    // A save made with another global count is refused before anything is read into the tables.
    MemBuffer other;
    // The count comes first in the stream, so a mismatch shows before any value is read.
    other.WriteS32(5000);
    Variable_SetGlobal(VARIABLE_SLOT_BASE + 0, ARRAY_INDEX_WHOLE, &changed);
    EXPECT_FALSE(Variable_LoadGlobals(&other));
    EXPECT_STREQ(Error_LastMessage(), "Save game format has changed");
    EXPECT_EQ(Variable_GlobalObject()->GetSlot(0)->val, 1.0);
    // A mark count larger than the marks table is refused too, leaving the globals as they were.
    MemBuffer marks;
    // This count equals the one given to Variable_InitTables, so loading gets past it to three
    // values of 42. Global 0 must still be 1 afterwards: the values may not be stored before the
    // mark count has been checked.
    marks.WriteS32(3);
    for (int i = 0; i < 3; ++i) RValue_Serialise(&n, &marks);
    marks.WriteS32(1 << 30);
    EXPECT_FALSE(Variable_LoadGlobals(&marks));
    EXPECT_EQ(Variable_GlobalObject()->GetSlot(0)->val, 1.0);
    RValue_ReleaseToUndefined(&s);
}

TEST_F(VariableTest, UnsetGlobalNamedLikeABuiltinGivesAFunctionObject) {
    Function_Add("abs", Abs, 1, 0);
    Variable_SetGlobalObject(QDObjectBase_Alloc(3, VALUE_UNSET, true));
    // The slot stays unset, and its name matches the function registered above. Reading it
    // therefore produces a function object instead of an unset value.
    Variable_Define("abs", -5, 2);
    RValue out;
    ASSERT_TRUE(Variable_GetGlobal(VARIABLE_SLOT_BASE + 2, ARRAY_INDEX_WHOLE, &out));
    ASSERT_EQ(out.Kind(), VALUE_OBJECT);
    auto* f = static_cast<CScriptRef*>(out.pObj);
    EXPECT_EQ(f->kind, OBJECT_KIND_FUNCTION);
    RValue r, arg(-3.0);
    // The handler is called directly with no instances, which works because Abs looks only at its
    // argument.
    f->nativeHandler(r, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(r.val, 3.0);
    // Freed by hand, so `out` must not be used after this point.
    QDObjectBase_Free(f);
}
