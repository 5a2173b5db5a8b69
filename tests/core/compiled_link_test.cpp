#include "core/compiled_link.h"

#include <gtest/gtest.h>

#include "core/code.h"
#include "core/ref_array.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "core/with_iterator.h"
#include "support/fake_game.h"
#include "core/error_report.h"
#include "core/runner_flags.h"
#include "support/subsystem_reset.h"
#include <string>

namespace {
RValue g_seenResult;
int g_seenArgc = -1;
double g_seenSum = 0;
const char* g_seenBuiltin = nullptr;

QD_BUILTIN(FakeAdd) {
    g_seenResult = result;  // what the handler found on entry
    g_seenArgc = argc;
    g_seenBuiltin = Builtin_CurrentName();
    double s = 0;
    for (int i = 0; i < argc; ++i) s += args[i].val;
    g_seenSum = s;
    RValue_SetReal(&result, s);
}
bool GetX(CInstance*, int32_t, RValue* out) { RValue_SetReal(out, 1); return true; }

class CompiledLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeGame_Reset();
        BuiltinVariable_Add("x", GetX, nullptr);
        Function_Add("debug_get_callstack", F_DebugGetCallstack, 0, 0);
        Function_Add("fake_add", FakeAdd, 3, 0);
    }
    void TearDown() override {
        FakeGame_Reset();
        RValue_ReleaseToUndefined(&g_seenResult);
        testsupport::ResetCoreRegistries();
    }
};
}  // namespace

TEST_F(CompiledLinkTest, NamesResolveInOrder) {
    CompiledLinkRecord* r = CompiledLink_Load(FakeGame_Fill);
    EXPECT_TRUE(CompiledLink_Mode());
    EXPECT_EQ(r->entryCount, 4);
    CompiledLink_PrepareVariables();
    // Before the chunk pass: instance slots by record order, globals named, built-ins found.
    EXPECT_EQ(Variable_InstanceCount(), 2);
    EXPECT_EQ(Variable_LookupSlotByName("hp"), 0);
    EXPECT_EQ(Variable_LookupSlotByName("score"), 1);
    EXPECT_EQ(Variable_FindGlobalName("score"), 1);
    EXPECT_EQ(g_FakeVar_x.id, 0);        // built-in x
    EXPECT_EQ(g_FakeVar_bonus.id, -1);   // nothing yet
    EXPECT_EQ(g_FakeFn_add.index, 0);    // the generator's 0 until the end
    // After all chunks: ids and registry indices.
    EXPECT_EQ(CompiledLink_ResolveNames(), nullptr);
    EXPECT_EQ(g_FakeVar_x.id, 0);
    EXPECT_GE(g_FakeVar_hp.id, VARIABLE_SLOT_BASE);
    EXPECT_GE(g_FakeVar_bonus.id, VARIABLE_SLOT_BASE);
    EXPECT_EQ(g_FakeFn_add.index, 1);
    EXPECT_EQ(g_FakeFn_callstack.index, 0);
    // Code entries bind compiled bodies by index; the first code-table growth takes the entry count.
    int32_t id = Code_AddEntry(3, 0);
    EXPECT_EQ(Code_GetTableCapacity(), 4);
    EXPECT_STREQ(Code_GetCode(id)->name, "tkl_RoomCC_room0_1_Create");
    Code_FreeTable();
}

TEST_F(CompiledLinkTest, UnknownFunctionFailsTheLoad) {
    FakeGame_UseMissingFunction(true);
    CompiledLink_Load(FakeGame_Fill);
    CompiledLink_PrepareVariables();
    const char* err = CompiledLink_ResolveNames();
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err, "Error on load\nUnable to find function no_such_builtin\n");
}

TEST_F(CompiledLinkTest, CallByIndexEmptiesResultAndCopiesArgumentsBitwise) {
    CompiledLink_Load(FakeGame_Fill);
    CompiledLink_PrepareVariables();
    ASSERT_EQ(CompiledLink_ResolveNames(), nullptr);
    RValue a(1.0), b(2.0), c(4.0);
    RValue* args[3] = {&a, &b, &c};
    RValue scratch;
    RValue_SetString(&scratch, "left over");  // released before the call, seen undefined
    const CompiledFunctionEntry* e = CompiledLink_GetEntry(0);
    RValue& out = e->Script()(nullptr, nullptr, scratch, 3, args);
    EXPECT_EQ(&out, &scratch);
    EXPECT_EQ(g_seenResult.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(g_seenArgc, 3);
    EXPECT_EQ(g_seenSum, 7.0);
    EXPECT_STREQ(g_seenBuiltin, "fake_add");
    EXPECT_EQ(scratch.val, 7.0);
    EXPECT_EQ(StackTrace_Head(), nullptr);  // the body restored the head

    // A string argument is lent, not counted: the caller's reference count is unchanged.
    RValue s;
    RValue_SetString(&s, "lent");
    RValue* sargs[1] = {&s};
    Function_CallByIndex(nullptr, nullptr, scratch, 1, g_FakeFn_add.index, sargs);
    EXPECT_EQ(s.pRefString->refCount, 1);
    RValue_ReleaseToUndefined(&s);
}

TEST_F(CompiledLinkTest, DebugGetCallstackGivesNameLineEntries) {
    CompiledLink_Load(FakeGame_Fill);
    CompiledLink_PrepareVariables();
    ASSERT_EQ(CompiledLink_ResolveNames(), nullptr);
    StackTraceFrame outer{StackTrace_Head(), "tkl_Object_oPlayer_Step_0", 4};
    StackTrace_SetHead(&outer);
    StackTraceFrame builtin{StackTrace_Head(), "show_debug_message", -1};
    StackTrace_SetHead(&builtin);
    RValue result;
    CompiledLink_GetEntry(2)->Script()(nullptr, nullptr, result, 0, nullptr);
    StackTrace_SetHead(nullptr);
    const RValue& arr = g_FakeCallstackResult;
    ASSERT_EQ(arr.Kind(), VALUE_ARRAY);
    ASSERT_EQ(arr.pRefArray->rowCount, 1);
    ASSERT_EQ(arr.pRefArray->rows[0].length, 4);
    RValue* cells = arr.pRefArray->rows[0].cells;
    EXPECT_STREQ(RValue_GetText(&cells[0]), "tkl_Script_callstack:3");
    EXPECT_STREQ(RValue_GetText(&cells[1]), "show_debug_message");
    EXPECT_STREQ(RValue_GetText(&cells[2]), "tkl_Object_oPlayer_Step_0:5");
    EXPECT_EQ(cells[3].Kind(), VALUE_REAL);
    EXPECT_EQ(cells[3].val, 0.0);
}

TEST_F(CompiledLinkTest, EventBodyWritesInstanceVariablesThroughRecordIds) {
    CompiledLink_Load(FakeGame_Fill);
    CompiledLink_PrepareVariables();
    ASSERT_EQ(CompiledLink_ResolveNames(), nullptr);
    FakeWorld world;
    FakeInstance* p = world.Add(100001, 0);
    CCode code(1, 0);
    EXPECT_TRUE(Code_Execute(p->Inst(), p->Inst(), &code, nullptr, 0));
    EXPECT_TRUE(Code_Execute(p->Inst(), p->Inst(), &code, nullptr, 0));
    EXPECT_EQ(p->GetSlot(g_FakeVar_hp.id - VARIABLE_SLOT_BASE)->val, 2.0);  // unset + 1, then + 1
    EXPECT_EQ(p->GetSlot(g_FakeVar_score.id - VARIABLE_SLOT_BASE)->val, 10.0);
}

TEST(WithIteratorTest, VisitOrderTargetsAndRestore) {
    FakeWorld world;
    world.objectNames[0] = "oEnemy";
    world.objectNames[1] = "oWall";
    FakeInstance* a = world.Add(100001, 0);
    FakeInstance* b = world.Add(100002, 1);
    FakeInstance* c = world.Add(100003, 0);
    FakeInstance* gone = world.Add(100004, 0);
    gone->marked = true;
    CInstance* self0 = a->Inst();
    CInstance* other0 = b->Inst();

    auto visit = [&](int32_t target, int32_t* count) {
        std::vector<CInstance*> seen;
        CInstance* self = self0;
        CInstance* other = other0;
        WithIterator it;
        *count = WithIterator_Begin(&it, &self, &other, target);
        if (*count > 0) {
            do {
                seen.push_back(self);
                EXPECT_EQ(other, self0);
            } while (WithIterator_Next(&it, &self));
        }
        WithIterator_End(&it, &self, &other);
        EXPECT_EQ(self, self0);
        EXPECT_EQ(other, other0);
        return seen;
    };
    int32_t n;
    // all: the last instance of the room first, the first one last; marked ones skipped.
    EXPECT_EQ(visit(-3, &n), (std::vector<CInstance*>{c->Inst(), b->Inst(), a->Inst()}));
    EXPECT_EQ(n, 3);
    // An object whose instance is also in the pending change list: once.
    world.pendingChange.push_back(a);
    EXPECT_EQ(visit(0, &n), (std::vector<CInstance*>{a->Inst(), c->Inst()}));
    EXPECT_EQ(n, 2);
    world.pendingChange.clear();
    EXPECT_EQ(visit(100002, &n), (std::vector<CInstance*>{b->Inst()}));
    EXPECT_TRUE(visit(100004, &n).empty());  // marked
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(visit(-4, &n).empty());  // noone
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(visit(7, &n).empty());  // no such object
    EXPECT_EQ(n, 0);
    // self: runs once with other the previous self.
    EXPECT_EQ(visit(-1, &n), (std::vector<CInstance*>{a->Inst()}));
    // other: self becomes the old other (and other the old self, checked inside visit only for self0).
    {
        CInstance* self = self0;
        CInstance* other = other0;
        WithIterator it;
        EXPECT_EQ(WithIterator_Begin(&it, &self, &other, -2), 1);
        EXPECT_EQ(self, other0);
        EXPECT_EQ(other, self0);
        EXPECT_FALSE(WithIterator_Next(&it, &self));
        WithIterator_End(&it, &self, &other);
    }
    // An empty room runs no pass.
    FakeWorld empty;
    EXPECT_TRUE(visit(-3, &n).empty());
    EXPECT_EQ(n, 0);
    Instance_SetWorld(&world);
}

namespace {
int32_t IndexOf(const char* name) {
    int32_t index = -1;
    Function_Find(name, &index);
    return index;
}
const char* g_innerText = nullptr;
QD_BUILTIN(TakesString) {
    g_innerText = QDGetString(args, 0, argc);
}
// A handler that calls another built-in (as a script call inside a handler would) and then reads its own
// argument text again: the inner call must not free the outer handler's texts.
QD_BUILTIN(OuterTakesString) {
    const char* mine = QDGetString(args, 0, argc);
    RValue inner;
    RValue_SetReal(&inner, 7);
    RValue* innerArgs[] = {&inner};
    RValue innerResult;
    Function_CallByIndex(self, other, innerResult, 1, IndexOf("takes_string"), innerArgs);
    RValue_SetString(&result, mine);
}
}  // namespace

TEST_F(CompiledLinkTest, NestedCallsKeepOuterArgumentTextsAndReleaseTheirOwn) {
    Function_Add("takes_string", TakesString, 1, 0);
    Function_Add("outer_takes_string", OuterTakesString, 1, 0);
    RValue arg, result;
    RValue_SetReal(&arg, 42);
    RValue* args[] = {&arg};
    const size_t before = QDGetString_ScratchCount();
    Function_CallByIndex(nullptr, nullptr, result, 1, IndexOf("outer_takes_string"), args);
    EXPECT_STREQ(RValue_GetText(&result), "42");
    EXPECT_EQ(QDGetString_ScratchCount(), before);
    RValue_ReleaseToUndefined(&result);
}

TEST_F(CompiledLinkTest, CallThroughAnIndexOutsideTheRegistryReportsInsteadOfCrashing) {
    RValue result;
    RValue_SetReal(&result, 3);
    Runner_SetHeadless(true);
    Runner_SetLaunchedByPlayer(true);  // a fatal report ends the run through the room-change code, not the process
    Function_CallByIndex(nullptr, nullptr, result, 0, 100000, nullptr);
    EXPECT_EQ(result.kind & KIND_MASK, VALUE_UNDEFINED);
    EXPECT_NE(std::string(Error_LastMessage()).find("index 100000"), std::string::npos);
    Runner_SetLaunchedByPlayer(false);
    Error_ResetState();
}
