/*
 * Drives the debugger's breakpoint and stepping hooks with a small fake interpreter instead of the
 * real one. The fixture builds two pieces of bytecode, and VM_LoopDebugCore runs them through
 * FakeVM::RunHandler, which logs each real instruction and passes break words on to VM_DoBreak.
 * Arming writes break words straight into the fixture's bytes, so the tests compare both the log
 * and the bytes. The breakpoint table and step state are global and hold addresses into that
 * bytecode, so they are cleared before and after each test.
 */
#include "core/debugger_hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "core/vm_opcodes.h"

namespace {
// A piece of bytecode with its source and the line of every instruction word.
struct FakeCode {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> lineOfWord;  // per 4-byte word
    std::string source;

    // Appends the word in host byte order and one line entry with it, which keeps offset / 4 a
    // valid index into lineOfWord.
    void Emit(uint32_t word, int32_t line) {
        uint8_t b[4];
        memcpy(b, &word, 4);
        bytes.insert(bytes.end(), b, b + 4);
        lineOfWord.push_back(line);
    }
    // An operand is a word of its own and needs its own line entry, or the lines of all later
    // instructions would shift.
    void EmitOperand(int32_t value, int32_t line) { Emit(static_cast<uint32_t>(value), line); }
    uint32_t WordAt(int32_t offset) const {
        uint32_t w;
        memcpy(&w, bytes.data() + offset, 4);
        return w;
    }
};

struct Executed {
    int32_t code;
    int32_t offset;
    uint8_t opcode;
};

// A tiny interpreter over the real encoding: push.i, popz, call (operand: code number), ret and break.
// Script calls switch the running code in place, as the interpreter does, and raise the step depth.
class FakeVM : public VMDebugFrame {
public:
    // Borrowed from the fixture, not copied: breakpoints are set by address, so the VM must run
    // the very bytes that get patched.
    std::vector<FakeCode>* codes;
    int32_t cur = 0;
    int32_t pc = 0;
    struct Return {
        int32_t code;
        int32_t pc;
    };
    // Where to resume in each caller, innermost last. It is empty while the event itself runs.
    std::vector<Return> calls;
    bool stopped = false;
    std::vector<Executed> log;
    alignas(16) uint8_t stack[1024];

    explicit FakeVM(std::vector<FakeCode>* c) : codes(c) {}
    // The stack grows downwards, so an empty one starts one past the last byte.
    uint8_t* Top() { return stack + sizeof stack; }

    uint8_t* Code() override { return (*codes)[cur].bytes.data(); }
    int32_t CodeSize() override { return static_cast<int32_t>((*codes)[cur].bytes.size()); }
    // Returned by reference, because the loop and the call and ret handlers all work on the same
    // position.
    int32_t& PC() override { return pc; }
    const char* Source() override { return (*codes)[cur].source.c_str(); }
    int32_t LineAt(int32_t offset) override {
        const auto& lines = (*codes)[cur].lineOfWord;
        return offset >= 0 && offset / 4 < static_cast<int32_t>(lines.size()) ? lines[offset / 4] : -1;
    }
    // 1 in the event and 2 inside the called script.
    int32_t StepDepth() override { return 1 + static_cast<int32_t>(calls.size()); }
    void MakeCurrent() override {}
    bool Stopped() override { return stopped; }
    void* Native() override { return this; }

    uint8_t* RunHandler(uint32_t word, uint8_t* sp, const uint8_t* operand) override {
        const uint8_t op = static_cast<uint8_t>(word >> 24);
        // Handled before the logging, so the log holds real instructions and no break words.
        if (op == VMOP_BREAK) return VM_DoBreak(*this, word, sp, operand);
        // The operand pointer stands just past the instruction word, so stepping back 4 gives the
        // instruction's own offset: operand at 20, instruction at 16.
        const int32_t at = static_cast<int32_t>(operand - Code()) - 4;
        log.push_back({cur, at, op});
        switch (op) {
        case VMOP_PUSHI: {
            sp -= 4;
            // The immediate is the low 16 bits, sign-extended, so 0xFFFF would push -1.
            int32_t v = static_cast<int16_t>(word & 0xFFFF);
            memcpy(sp, &v, 4);
            return sp;
        }
        case VMOP_POPZ: return sp + 4;
        case VMOP_CALL:
            // The saved pc is where the caller goes on, so it must already be past the operand:
            // for the call at 4 with its operand at 8, that is 12.
            calls.push_back({cur, pc});
            cur = VM_ReadI32(operand);
            pc = 0;
            return sp;
        case VMOP_RET:
            // A ret with no caller left ends the whole run.
            if (calls.empty()) {
                stopped = true;
                return sp;
            }
            // Both fields are read before the entry is popped.
            cur = calls.back().code;
            pc = calls.back().pc;
            calls.pop_back();
            return sp;
        default: return sp;
        }
    }
};

class DebuggerHooksTest : public ::testing::Test {
protected:
    std::vector<FakeCode> codes;

    void SetUp() override {
        // Done before BuildProgram replaces the bytecode, as table entries point into the old
        // bytes.
        VM_ClearBreakpoints();
        VM_SetStep(VMStepState{});
        Error_SetFlag(false);
        BuildProgram();
    }
    void TearDown() override {
        VM_ClearBreakpoints();
        VM_SetStep(VMStepState{});
    }

    // Code 0 (the event):   line 1: push.i 1; call 1; popz     line 2: push.i 2; popz     line 3: ret
    // Code 1 (the script):  line 10: push.i 7; popz             line 11: ret
    void BuildProgram() {
        // Filling the byte vectors can move them, so breakpoint addresses may be taken after this
        // method has finished, not before.
        codes.assign(2, FakeCode{});
        FakeCode& ev = codes[0];
        ev.source = "event source";
        ev.Emit(VM_MakeWord(VMOP_PUSHI, VMT_INT, 0, 1), 1);                    // 0
        ev.Emit(VM_MakeWord(VMOP_CALL, VMT_INT, 0, 0), 1);                     // 4
        // The operand is the index of the code to call, here the script.
        ev.EmitOperand(1, 1);                                                  // 8
        ev.Emit(VM_MakeWord(VMOP_POPZ, VMT_VAR, 0, 0), 1);                     // 12
        ev.Emit(VM_MakeWord(VMOP_PUSHI, VMT_INT, 0, 2), 2);                    // 16
        ev.Emit(VM_MakeWord(VMOP_POPZ, VMT_VAR, 0, 0), 2);                     // 20
        ev.Emit(VM_MakeWord(VMOP_RET, VMT_VAR, 0, 0), 3);                      // 24
        FakeCode& sc = codes[1];
        sc.source = "script source";
        sc.Emit(VM_MakeWord(VMOP_PUSHI, VMT_INT, 0, 7), 10);                   // 0
        sc.Emit(VM_MakeWord(VMOP_POPZ, VMT_VAR, 0, 0), 10);                    // 4
        sc.Emit(VM_MakeWord(VMOP_RET, VMT_VAR, 0, 0), 11);                     // 8
    }
    std::vector<uint8_t> Run(FakeVM& vm) {
        // Runs from an empty stack until the VM reports that it has stopped, then reduces the log
        // to its opcodes.
        VM_LoopDebugCore(vm, vm.Top());
        std::vector<uint8_t> ops;
        for (const Executed& e : vm.log) ops.push_back(e.opcode);
        return ops;
    }
    static int UsedEntries() {
        int n = 0;
        // Free entries are marked by a special address, so anything else counts as used.
        for (const VMBreakpoint& b : VM_Breakpoints()) n += b.address != VM_BreakpointFree();
        return n;
    }
};

// The event's push and call, the script's push, popz and ret, then the event's remaining four
// instructions.
const std::vector<uint8_t> kFullRun = {VMOP_PUSHI, VMOP_CALL, VMOP_PUSHI, VMOP_POPZ, VMOP_RET,
                                       VMOP_POPZ,  VMOP_PUSHI, VMOP_POPZ, VMOP_RET};
}  // namespace

TEST_F(DebuggerHooksTest, ArmingAndDisarmingRestoreTheOriginalWords) {
    const std::vector<uint8_t> original = codes[0].bytes;
    uint8_t* code = codes[0].bytes.data();
    VM_SetBreakpoint(code + 4, 0, nullptr);
    VM_SetBreakpoint(code + 16, 0, nullptr);
    VM_SetBreakpoint(code + 4, 0, nullptr);  // the same address again: still one entry
    EXPECT_EQ(UsedEntries(), 2);
    EXPECT_EQ(codes[0].bytes, original);  // setting does not touch the code

    VM_ArmBreakpoints();
    EXPECT_EQ(codes[0].WordAt(4), VM_BREAK_ARMED_WORD);
    EXPECT_EQ(codes[0].WordAt(16), VM_BREAK_ARMED_WORD);
    EXPECT_EQ(codes[0].WordAt(8), 1u);  // the call's operand is untouched
    VM_ArmBreakpoints();                // arming twice keeps the remembered words
    // Had the second arming saved the word it found in place, it would have saved the break word,
    // and this would write that back instead of the original.
    VM_DisarmBreakpoints();
    EXPECT_EQ(codes[0].bytes, original);

    ASSERT_NE(VM_FindBreakpoint(code + 16), nullptr);
    // The entry survives disarming and still knows the instruction it stood in for.
    EXPECT_EQ(VM_FindBreakpoint(code + 16)->replacedWord, VM_MakeWord(VMOP_PUSHI, VMT_INT, 0, 2));
    EXPECT_EQ(VM_FindBreakpoint(code + 20), nullptr);
    VM_RemoveBreakpoint(code + 16);
    EXPECT_EQ(VM_FindBreakpoint(code + 16), nullptr);
    EXPECT_EQ(UsedEntries(), 1);
}

TEST_F(DebuggerHooksTest, AFullTableIgnoresFurtherBreakpoints) {
    std::vector<uint8_t> big(4 * 300, 0);
    // 300 requests meet room for 255, so words 0 to 254 get an entry and the last 45 requests are
    // dropped.
    for (int i = 0; i < 300; ++i) VM_SetBreakpoint(big.data() + 4 * i, 0, nullptr);
    EXPECT_EQ(UsedEntries(), 255);  // the last entry is always free
    EXPECT_EQ(VM_Breakpoints()[255].address, VM_BreakpointFree());
    EXPECT_EQ(VM_FindBreakpoint(big.data() + 4 * 255), nullptr);
    VM_ArmBreakpoints();
    // Word 254 has the last stored breakpoint and word 255 the first dropped one, so the two sides
    // of the limit are checked in the code itself.
    uint32_t w;
    memcpy(&w, big.data() + 4 * 254, 4);
    EXPECT_EQ(w, VM_BREAK_ARMED_WORD);
    memcpy(&w, big.data() + 4 * 255, 4);
    EXPECT_EQ(w, 0u);
    VM_DisarmBreakpoints();
    EXPECT_EQ(big, std::vector<uint8_t>(4 * 300, 0));
}

TEST_F(DebuggerHooksTest, ArmedBreakpointRunsTheRealInstructionAndIsArmedAgain) {
    uint8_t* code = codes[0].bytes.data();
    VM_SetBreakpoint(code + 16, 0, nullptr);
    VM_SetBreakpoint(codes[1].bytes.data() + 0, 0, nullptr);  // inside the called script
    VM_ArmBreakpoints();
    FakeVM vm(&codes);
    // The same nine instructions as without breakpoints: nothing is skipped, run twice or logged
    // as a break.
    EXPECT_EQ(Run(vm), kFullRun);
    // The logged offsets are those of the real instructions: each ran in its own place.
    ASSERT_EQ(vm.log.size(), kFullRun.size());
    // Log entry 2 is the script's first push and entry 6 the event's push at 16, the two places
    // that held a break word.
    EXPECT_EQ(vm.log[2].code, 1);
    EXPECT_EQ(vm.log[2].offset, 0);
    EXPECT_EQ(vm.log[6].code, 0);
    EXPECT_EQ(vm.log[6].offset, 16);
    EXPECT_EQ(codes[0].WordAt(16), VM_BREAK_ARMED_WORD);  // armed again afterwards
    EXPECT_EQ(codes[1].WordAt(0), VM_BREAK_ARMED_WORD);
}

// A pause request breaks at the next instruction; with no debugger to hold the game it runs on, the
// request taken and the code unchanged.
TEST_F(DebuggerHooksTest, APauseRequestWithoutADebuggerIsTakenAndTheRunGoesOn) {
    const std::vector<uint8_t> original = codes[0].bytes;
    VM_SetBreakRequest(true);
    VM_SetStepMode(VM_STEP_INTO);
    // No breakpoint is set here, so the request and the step mode alone make debugging active.
    EXPECT_TRUE(VM_DebugActive());
    FakeVM vm(&codes);
    EXPECT_EQ(Run(vm), kFullRun);
    EXPECT_FALSE(VM_Step().breakRequest);
    EXPECT_EQ(VM_Step().mode, VM_STEP_NONE);
    EXPECT_EQ(codes[0].bytes, original);
    VM_SetStep(VMStepState{});
    EXPECT_FALSE(VM_DebugActive());
}

TEST_F(DebuggerHooksTest, ArrayIndexCheckReportsOutOfRangeIndices) {
    Runner_SetHeadless(true);
    Runner_SetLaunchedByPlayer(true);  // the error ends the game, not the test process
    struct Case {
        int32_t index;
        const char* message;  // null: no error
    };
    const Case cases[] = {
        {0, nullptr}, {31999, nullptr}, {32000, "Array index must be < 32000"}, {-1, "Array index must be positive"}};
    FakeVM vm(&codes);
    // The low 16 bits choose the sub-operation, and 0xFFFF is the array index check.
    const uint32_t word = VM_MakeWord(VMOP_BREAK, VMT_IMM, 0, 0xFFFF);
    for (const Case& c : cases) {
        // Each case needs a fresh state: once a fatal error has been shown, later ones are
        // dropped, and -1 could not report after 32000.
        Error_ResetState();
        Error_SetFlag(false);
        alignas(4) uint8_t cell[4];
        memcpy(cell, &c.index, 4);
        // The index is looked at but not popped, so the same stack pointer comes back whether or
        // not it is in range.
        EXPECT_EQ(VM_DoBreak(vm, word, cell, nullptr), cell);
        if (c.message) {
            EXPECT_TRUE(Error_Flag()) << c.index;
            EXPECT_STREQ(Error_LastMessage(), c.message);
        } else {
            EXPECT_FALSE(Error_Flag()) << c.index;
        }
    }
    // Other sub-operations do nothing.
    uint8_t cell[4] = {};
    EXPECT_EQ(VM_DoBreak(vm, VM_MakeWord(VMOP_BREAK, VMT_IMM, 0, 5), cell, nullptr), cell);
    EXPECT_TRUE(vm.log.empty());
    Error_ResetState();
    // The flag is global and would otherwise change how fatal errors end in later tests.
    Runner_SetLaunchedByPlayer(false);
}
