// The breakpoints and the collector's entry points on the real interpreter, with assembled code.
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

// The word at the watched address as a built-in called from there reads it while it runs.
uint8_t* g_peekAt = nullptr;
std::vector<uint32_t> g_peeked;
QD_BUILTIN(PeekWord) {
    g_peeked.push_back(VM_ReadU32(g_peekAt));
    result.val = 0;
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

    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        VM_ClearBreakpoints();
        VM_SetStep(VMStepState{});
        VM_ClearInterrupt();
        g_peekAt = nullptr;
        g_peeked.clear();
    }
    double RunNumber(CCode* code) {
        RValue r;
        EXPECT_EQ(vm.Run(code, &r), "");
        EXPECT_EQ(r.Kind(), VALUE_REAL);
        return r.val;
    }
};

const char* kSum = ".locals 2\npush.d 3\nconv.d.v\npop.v.v $x$ scope=local\npush.v $x$ scope=local\npush.d 4\nadd.d.v\nret.v";

TEST_F(VMDebug, BreakpointRunsItsInstructionDisarmedThenArmsAgain) {
    vm.AddBuiltin("peek_word", PeekWord);
    CCode* code = vm.Code("push.d 3\npopz.d\ncall.i peek_word argc=0\npopz.v\npush.d 3\npush.d 4\nadd.d.d\nconv.d.v\nret.v");
    uint8_t* addr = At(code, 2);  // call.i peek_word
    g_peekAt = addr;
    const uint32_t original = VM_ReadU32(addr);
    VM_SetBreakpoint(addr, 0, nullptr);
    VM_SetBreakpoint(addr, 0, nullptr);
    EXPECT_EQ(VM_BreakpointsInUse(), 1);
    VM_ArmBreakpoints();
    EXPECT_EQ(VM_ReadU32(addr), VM_BREAK_ARMED_WORD);

    EXPECT_EQ(RunNumber(code), 7);
    ASSERT_EQ(g_peeked.size(), 1u) << "the instruction under the breakpoint ran once";
    EXPECT_EQ(g_peeked[0], original) << "breakpoints are disarmed while it runs";
    EXPECT_EQ(VM_ReadU32(addr), VM_BREAK_ARMED_WORD) << "armed again after the instruction ran";

    // Every run goes through it again; disarming restores the word and the code runs as before.
    EXPECT_EQ(RunNumber(code), 7);
    EXPECT_EQ(g_peeked, (std::vector<uint32_t>{original, original}));
    VM_DisarmBreakpoints();
    EXPECT_EQ(VM_ReadU32(addr), original);
    VM_RemoveBreakpoint(addr);
    ASSERT_FALSE(VM_DebugActive());
    // The fast loop now runs code that was pre-decoded with the break word in place.
    EXPECT_EQ(RunNumber(code), 7);
    EXPECT_EQ(g_peeked.size(), 3u);
}

TEST_F(VMDebug, BreakpointArmedAfterTheCodeRanRunsTheInstruction) {
    CCode* code = vm.Code(kSum);
    EXPECT_EQ(RunNumber(code), 7);  // pre-decoded without the break word
    VM_SetBreakpoint(At(code, 4), 0, nullptr);
    VM_ArmBreakpoints();
    EXPECT_EQ(RunNumber(code), 7);
    VM_DisarmBreakpoints();
}

// A built-in that arms a breakpoint further on in the code that calls it, as the debugger link can while
// the game runs.
uint8_t* g_armAt = nullptr;
QD_BUILTIN(ArmLater) {
    VM_SetBreakpoint(g_armAt, 0, nullptr);
    VM_ArmBreakpoints();
    result.val = 0;
}

TEST_F(VMDebug, BreakpointArmedWhileTheFastLoopRunsRunsTheInstruction) {
    vm.AddBuiltin("arm_later", ArmLater);
    CCode* code = vm.Code("call.i arm_later argc=0\npopz.v\npush.d 1\npush.d 2\nadd.d.d\nconv.d.v\nret.v");
    g_armAt = At(code, 3);
    const uint32_t original = VM_ReadU32(g_armAt);
    EXPECT_EQ(RunNumber(code), 3);
    EXPECT_EQ(VM_ReadU32(g_armAt), VM_BREAK_ARMED_WORD);
    VM_DisarmBreakpoints();
    VM_ClearBreakpoints();
    EXPECT_EQ(VM_ReadU32(g_armAt), original);
}

// The collector on: a call's "Locals" leave its remembered sets before they are freed.
QDObjectBase* g_seenLocals = nullptr;
QD_BUILTIN(RememberLocals) {
    g_seenLocals = VM_CurrentFrame()->locals;
    GC_Remember(0, g_seenLocals);
    result.val = 0;
}

TEST_F(VMDebug, CollectorForgetsLocalsOfAFinishedCall) {
    GC_Init(GC_INFO_FLAG_SCRIPT_OBJECTS);
    EXPECT_TRUE(VM_GenerationalGC());
    vm.AddBuiltin("remember_locals", RememberLocals);
    vm.Script("scr_locals", ".locals 2\npush.d 1\nconv.d.v\npop.v.v $x$ scope=local\ncall.i remember_locals argc=0\nret.v");
    CCode* code = vm.Code("call.i scr_locals argc=0\nret.v");
    RValue r;
    EXPECT_EQ(vm.Run(code, &r), "");
    ASSERT_NE(g_seenLocals, nullptr);
    EXPECT_FALSE(GC_State().gen[0].rememberedSet.Contains(g_seenLocals));
    GC_Init(0);
    EXPECT_FALSE(VM_GenerationalGC());
}

}  // namespace
