// The debugger hooks and the collector's entry points on the real interpreter, with assembled code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code.h"
#include "core/debugger_hooks.h"
#include "core/error_report.h"
#include "core/gc.h"
#include "core/script_object.h"
#include "core/vm_exec.h"
#include "core/vm_list.h"
#include "core/vm_opcodes.h"
#include "support/vm_harness.h"

namespace {

struct Pause {
    std::string code;
    int32_t offset;
    uint32_t word;  // the word at the paused instruction while paused
    int32_t line;
};
std::vector<Pause> g_debugPauses;
void (*g_onPause)() = nullptr;
double g_conditionValue = 0;
bool g_conditionRaises = false;

int32_t FrameLine(const VMExecFrame* f) {
    if (!f->lineTable) return -1;
    const VMLineEntry* e = LineTable_Find(reinterpret_cast<const VMLineEntry*>(f->lineTable->code),
                                          uint32_t(f->lineTable->size / 8), f->pc);
    return Code_GetLineNumber(e, f->source, nullptr);
}

// What the debugger link would do while the game is held.
void DebugPauseLoop() {
    const VMExecFrame* f = g_VM.currentFrame;
    g_debugPauses.push_back({f->name, f->pc, VM_ReadU32(f->code + f->pc), FrameLine(f)});
    if (g_onPause) g_onPause();
}
bool Yes() { return true; }
void Evaluate(const uint8_t*, int32_t, RValue* out) {
    out->kind = VALUE_REAL;
    out->val = g_conditionValue;
    if (g_conditionRaises) Error_Flag() = true;
}

int32_t StepDepthNow() {
    int32_t depth = 0;
    for (const VMExecFrame* p = g_VM.currentFrame; p; p = p->previous) depth += 1 + p->callDepth;
    return depth;
}

// Byte offset of an instruction by its index.
int32_t OffsetOf(CCode* code, int32_t index) {
    int32_t offset = 0;
    for (int32_t i = 0; i < index; ++i) offset += VM_InstructionSize(VM_ReadU32(code->code->code + offset));
    return offset;
}
uint8_t* At(CCode* code, int32_t index) { return code->code->code + OffsetOf(code, index); }

class VMDebug : public ::testing::Test {
protected:
    VMHarness vm;
    std::vector<std::vector<VMLineEntry>> lineTables;

    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        VM_ClearBreakpoints();
        VM_Step() = VMStepState{};
        VM_Debug() = VMDebugServices{};
        g_VM.interrupt = false;
        g_debugPauses.clear();
        g_onPause = nullptr;
        g_conditionValue = 0;
        g_conditionRaises = false;
    }
    static void ServerExists() {
        VM_Debug().serverExists = Yes;
        VM_Debug().pauseLoop = DebugPauseLoop;
    }
    double RunNumber(CCode* code) {
        RValue r;
        EXPECT_EQ(vm.Run(code, &r), "");
        EXPECT_EQ(r.Kind(), VALUE_REAL);
        return r.val;
    }
    // Gives a code entry its source text and a line table of {instruction index, source position}.
    void AddLines(CCode* code, const char* source, const std::vector<std::pair<int32_t, int32_t>>& lines) {
        lineTables.emplace_back();
        for (const auto& [index, position] : lines) lineTables.back().push_back({OffsetOf(code, index), position});
        std::vector<VMLineEntry>& t = lineTables.back();
        code->lineTable = VM_MakeBuffer(reinterpret_cast<uint8_t*>(t.data()), int32_t(t.size() * 8), 0, 0);
        code->sourceCopy = source;
    }
};

const char* kSum = ".locals 2\npush.d 3\nconv.d.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\npush.d 4\nadd.d.v\nret.v";

TEST_F(VMDebug, BreakpointPausesAtItsInstructionThenRunsIt) {
    ServerExists();
    CCode* code = vm.Code(kSum);
    uint8_t* addr = At(code, 3);  // push.v $x$
    const uint32_t original = VM_ReadU32(addr);
    VM_SetBreakpoint(addr, 0, nullptr);
    VM_SetBreakpoint(addr, 0, nullptr);
    EXPECT_EQ(VM_BreakpointsInUse(), 1);
    VM_ArmBreakpoints();
    EXPECT_EQ(VM_ReadU32(addr), VM_BREAK_ARMED_WORD);

    EXPECT_EQ(RunNumber(code), 7);
    ASSERT_EQ(g_debugPauses.size(), 1u);
    EXPECT_EQ(g_debugPauses[0].offset, OffsetOf(code, 3));
    EXPECT_EQ(g_debugPauses[0].word, original) << "breakpoints are disarmed while paused";
    EXPECT_EQ(VM_ReadU32(addr), VM_BREAK_ARMED_WORD) << "armed again after the instruction ran";

    // Every run pauses again; disarming restores the word and the code runs as before.
    EXPECT_EQ(RunNumber(code), 7);
    EXPECT_EQ(g_debugPauses.size(), 2u);
    VM_DisarmBreakpoints();
    EXPECT_EQ(VM_ReadU32(addr), original);
    VM_RemoveBreakpoint(addr);
    VM_Debug() = VMDebugServices{};
    ASSERT_FALSE(VM_DebugActive());
    // The fast loop now runs code that was pre-decoded with the break word in place.
    EXPECT_EQ(RunNumber(code), 7);
    EXPECT_EQ(g_debugPauses.size(), 2u);
}

TEST_F(VMDebug, BreakpointWithoutServerRunsTheInstructionWithoutPausing) {
    CCode* code = vm.Code(kSum);
    EXPECT_EQ(RunNumber(code), 7);  // pre-decoded without the break word
    VM_SetBreakpoint(At(code, 4), 0, nullptr);
    VM_ArmBreakpoints();
    VM_Debug().pauseLoop = DebugPauseLoop;
    EXPECT_EQ(RunNumber(code), 7);
    EXPECT_TRUE(g_debugPauses.empty());
    VM_DisarmBreakpoints();
}

// A built-in that arms a breakpoint further on in the code that calls it, as the debugger link can while
// the game runs.
uint8_t* g_armAt = nullptr;
void ArmLater(RValue& result, CInstance*, CInstance*, int, RValue*) {
    VM_SetBreakpoint(g_armAt, 0, nullptr);
    VM_ArmBreakpoints();
    result.val = 0;
}

TEST_F(VMDebug, BreakpointArmedWhileTheFastLoopRunsPauses) {
    ServerExists();
    VM_Debug().serverExists = nullptr;  // no server yet: the fast loop runs
    vm.AddBuiltin("arm_later", ArmLater);
    CCode* code = vm.Code("call.i arm_later argc=0\npopz.v\npush.d 1\npush.d 2\nadd.d.d\nconv.d.v\nret.v");
    g_armAt = At(code, 3);
    const uint32_t original = VM_ReadU32(g_armAt);
    EXPECT_EQ(RunNumber(code), 3);
    EXPECT_TRUE(g_debugPauses.empty()) << "without a server the break only runs the instruction";
    VM_DisarmBreakpoints();
    VM_ClearBreakpoints();
    EXPECT_EQ(VM_ReadU32(g_armAt), original);

    VM_Debug().serverExists = Yes;
    VM_Step() = VMStepState{};
    // With a server the interpreter starts in the debug loop; a breakpoint armed later still pauses.
    EXPECT_EQ(RunNumber(code), 3);
    ASSERT_EQ(g_debugPauses.size(), 1u);
    EXPECT_EQ(g_debugPauses[0].offset, OffsetOf(code, 3));
    VM_DisarmBreakpoints();
}

TEST_F(VMDebug, ConditionsDecideWhetherABreakpointPauses) {
    ServerExists();
    VM_Debug().newerMode = Yes;
    VM_Debug().evaluateCondition = Evaluate;
    CCode* code = vm.Code(kSum);
    static const uint8_t kCondition[1] = {0};
    VM_SetBreakpoint(At(code, 2), 1, kCondition);
    VM_ArmBreakpoints();
    struct Case {
        double value;
        bool raises;
        bool pauses;
    };
    for (const Case& c : {Case{0.5, false, false}, Case{0.51, false, true}, Case{0, true, true}, Case{0, false, false}}) {
        g_debugPauses.clear();
        g_conditionValue = c.value;
        g_conditionRaises = c.raises;
        EXPECT_EQ(RunNumber(code), 7) << c.value;
        EXPECT_EQ(g_debugPauses.size(), c.pauses ? 1u : 0u) << c.value << " raises " << c.raises;
        EXPECT_FALSE(Error_Flag()) << "the condition's error is cleared";
    }
    VM_DisarmBreakpoints();
}

// The step a debugger starts where it paused.
VMStepMode g_stepMode = VM_STEP_OVER;
void StartStep() {
    if (g_debugPauses.size() != 1) return;
    const VMExecFrame* f = g_VM.currentFrame;
    VM_Step().mode = g_stepMode;
    VM_Step().line = FrameLine(f);
    VM_Step().source = f->source;
    VM_Step().depth = StepDepthNow();
}

TEST_F(VMDebug, SteppingFromACallLine) {
    static const char kMain[] = "a = 1\nscr()\nb = 2\n";
    static const char kCallee[] = "x\ny\n";
    const int32_t index = vm.Script("callee", "push.d 5\npopz.d\npush.d 6\nconv.d.v\nret.v");
    CCode* callee = g_scripts[size_t(index)]->code;
    AddLines(callee, kCallee, {{0, 0}, {2, 2}});
    CCode* main = vm.Code("push.d 1\npopz.d\ncall.i callee argc=0\npopz.v\npush.d 2\nconv.d.v\nret.v", "main");
    AddLines(main, kMain, {{0, 0}, {2, 6}, {4, 12}});
    ServerExists();
    g_onPause = StartStep;
    struct Case {
        VMStepMode mode;
        const char* code;
        int32_t offset;
        int32_t line;
    };
    // Paused at the call (line 2); over goes on to line 3, into stops at the callee's first line.
    for (const Case& c : {Case{VM_STEP_OVER, "main", OffsetOf(main, 4), 3}, Case{VM_STEP_INTO, "callee", 0, 1}}) {
        g_debugPauses.clear();
        g_stepMode = c.mode;
        VM_SetBreakpoint(At(main, 2), 0, nullptr);
        VM_ArmBreakpoints();
        EXPECT_EQ(RunNumber(main), 2);
        ASSERT_EQ(g_debugPauses.size(), 2u) << c.mode;
        EXPECT_EQ(g_debugPauses[0].line, 2);
        EXPECT_EQ(g_debugPauses[1].code, c.code) << c.mode;
        EXPECT_EQ(g_debugPauses[1].offset, c.offset) << c.mode;
        EXPECT_EQ(g_debugPauses[1].line, c.line) << c.mode;
        EXPECT_EQ(VM_Step().mode, VM_STEP_NONE) << "the break ends the step";
        VM_DisarmBreakpoints();
        VM_ClearBreakpoints();
    }
}

// The collector on: a call's "Locals" leave its remembered sets before they are freed.
QDObjectBase* g_seenLocals = nullptr;
void RememberLocals(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_seenLocals = g_VM.currentFrame->locals;
    g_GC.gen[0].Remember(g_seenLocals);
    result.val = 0;
}

TEST_F(VMDebug, CollectorForgetsLocalsOfAFinishedCall) {
    GC_Init(GC_INFO_FLAG_SCRIPT_OBJECTS);
    EXPECT_TRUE(g_VM.generationalGC);
    vm.AddBuiltin("remember_locals", RememberLocals);
    vm.Script("scr_locals", ".locals 2\npush.d 1\nconv.d.v\npop.v.v $x$ scope=local\ncall.i remember_locals argc=0\nret.v");
    CCode* code = vm.Code("call.i scr_locals argc=0\nret.v");
    RValue r;
    EXPECT_EQ(vm.Run(code, &r), "");
    ASSERT_NE(g_seenLocals, nullptr);
    EXPECT_FALSE(g_GC.gen[0].rememberedSet.Contains(g_seenLocals));
    GC_Init(0);
    EXPECT_FALSE(g_VM.generationalGC);
}

}  // namespace
