#include "core/debugger_hooks.h"

#include <cstring>

#include "core/error_report.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"

namespace {
VMBreakpoint MakeFree() { return VMBreakpoint{0, VM_BreakpointFree(), 0, nullptr}; }


inline uint32_t ReadWord(const uint8_t* p) {
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
}
inline void WriteWord(uint8_t* p, uint32_t w) { memcpy(p, &w, 4); }

// Reads the word at PC, steps PC past it and its operand, runs the raw handler with the frame current.
uint8_t* Execute(VMDebugFrame& f, uint32_t word, uint8_t* sp, const uint8_t* operand) {
    f.MakeCurrent();
    if (word & VM_WORD_HAS_OPERAND) f.PC() += VM_OperandSize((word >> 16) & 0xF);
    uint8_t* out = f.RunHandler(word, sp, operand);
    f.MakeCurrent();
    return out;
}

}  // namespace

VMDebugState g_VMDebugState;

// ---------------------------------------------------------------- breakpoint table

void VM_ClearBreakpoints() {
    for (VMBreakpoint& b : VM_Breakpoints()) b = MakeFree();
    VM_BreakpointsInUse() = 0;
}

bool VM_DebugActive() { return VM_DebugActiveInline(); }

VMBreakpoint* VM_FindBreakpoint(const uint8_t* address) {
    for (int32_t i = 0; i < VM_BREAKPOINT_TABLE_SIZE - 1; ++i)
        if (VM_Breakpoints()[i].address == address) return &VM_Breakpoints()[i];
    return nullptr;
}

void VM_SetBreakpoint(uint8_t* address, int32_t length, const uint8_t* bytes) {
    if (!address || address == VM_BreakpointFree() || VM_FindBreakpoint(address)) return;
    for (int32_t i = 0; i < VM_BREAKPOINT_TABLE_SIZE - 1; ++i) {
        VMBreakpoint& b = VM_Breakpoints()[i];
        if (b.address != VM_BreakpointFree()) continue;
        b.replacedWord = ReadWord(address);
        b.address = address;
        b.conditionLength = length;
        b.condition = bytes;
        ++VM_BreakpointsInUse();
        return;
    }
}

void VM_RemoveBreakpoint(const uint8_t* address) {
    if (!address || address == VM_BreakpointFree()) return;
    if (VMBreakpoint* b = VM_FindBreakpoint(address)) {
        *b = MakeFree();
        --VM_BreakpointsInUse();
    }
}

void VM_DisarmBreakpoints() {
    for (VMBreakpoint& b : VM_Breakpoints())
        if (b.address != VM_BreakpointFree()) WriteWord(b.address, b.replacedWord);
}

void VM_ArmBreakpoints() {
    for (VMBreakpoint& b : VM_Breakpoints())
        if (b.address != VM_BreakpointFree()) WriteWord(b.address, VM_BREAK_ARMED_WORD);
    // Code running in the fast loop (whose pre-decoded table does not know the new words) moves to the
    // debug loop at its next look at the interrupt flag.
    if (VM_BreakpointsInUse() > 0) g_VM.interrupt = true;
}

// ---------------------------------------------------------------- stepping and the loop

uint8_t* VM_DebugExecuteOne(VMDebugFrame& f, uint8_t* sp) {
    const int32_t offset = f.PC();
    const uint8_t* at = f.Code() + offset;
    uint32_t word = ReadWord(at);
    f.PC() += 4;
    return Execute(f, word, sp, at + 4);
}

uint8_t* VM_LoopDebugCore(VMDebugFrame& f, uint8_t* sp) {
    // A word (and its operand) must lie inside the code; a cut-off last instruction ends the run.
    while (!f.Stopped() && f.PC() >= 0 && f.PC() + 4 <= f.CodeSize()) {
        const uint32_t word = ReadWord(f.Code() + f.PC());
        if ((word & VM_WORD_HAS_OPERAND) && f.PC() + 4 + VM_OperandSize((word >> 16) & 0xF) > f.CodeSize()) break;
        sp = VM_DebugExecuteOne(f, sp);
    }
    return sp;
}

uint8_t* VM_DoBreak(VMDebugFrame& f, uint32_t word, uint8_t* sp, const uint8_t* operand) {
    const int16_t sub = static_cast<int16_t>(word & 0xFFFF);
    if (sub == -1) {
        int32_t index;
        memcpy(&index, sp, 4);
        if (index < 0)
            VM_Error(f.Native(), "Array index must be positive");
        else if (index > 31999)
            VM_Error(f.Native(), "Array index must be < %d", 32000);
        return sp;
    }
    if (sub != 0) return sp;

    // No debugger holds the game here: the real instruction runs with the breakpoints disarmed, and they
    // are armed again after it.
    f.PC() -= 4;
    VM_DisarmBreakpoints();
    const uint8_t* at = f.Code() + f.PC();
    const uint32_t real = ReadWord(at);
    f.PC() += 4;
    uint8_t* out = Execute(f, real, sp, at + 4);
    VM_ArmBreakpoints();
    return out;
}
