#include "core/debugger_hooks.h"

#include <cstring>

#include "core/error_report.h"
#include "core/profiler.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"
#include "core/fresh_state.h"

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

struct DebuggerCalls {
    VMDebuggerHooks hooks;
    const std::vector<std::string>* strings = nullptr;
    int32_t sincePoll = 0;
};
DebuggerCalls g_debuggerCalls;
QD_HOOKS_TABLE(g_debuggerCalls.hooks);

// Every entry starts free.
struct BreakpointTable {
    BreakpointTable() {
        for (VMBreakpoint& b : entries) b = VMBreakpoint{0, VM_BreakpointFree(), 0, nullptr};
    }
    VMBreakpoint entries[VM_BREAKPOINT_TABLE_SIZE]{};
};
BreakpointTable g_breakpoints;

VMBreakpoint* FindEntry(const uint8_t* address) {
    for (int32_t i = 0; i < VM_BREAKPOINT_TABLE_SIZE - 1; ++i)
        if (g_breakpoints.entries[i].address == address) return &g_breakpoints.entries[i];
    return nullptr;
}

}  // namespace

void VM_SetDebuggerHooks(const VMDebuggerHooks& hooks) { g_debuggerCalls.hooks = hooks; }
const VMDebuggerHooks& VM_GetDebuggerHooks() { return g_debuggerCalls.hooks; }

void VM_SetDebuggerStrings(const std::vector<std::string>* strings) { g_debuggerCalls.strings = strings; }

const char* VM_DebuggerString(int32_t index) {
    const std::vector<std::string>* s = g_debuggerCalls.strings;
    if (!s || index < 0 || size_t(index) >= s->size()) return nullptr;
    return (*s)[size_t(index)].c_str();
}

// ---------------------------------------------------------------- breakpoint table

void VM_ClearBreakpoints() {
    State_MakeFresh(&g_breakpoints);
    VM_InlineContext().breakpointsInUse = 0;
}

std::span<const VMBreakpoint> VM_Breakpoints() { return g_breakpoints.entries; }

std::vector<uint8_t*> VM_LiftArmedBreakpoints(uint8_t* code, int32_t size) {
    std::vector<uint8_t*> armed;
    if (VM_BreakpointsInUse() <= 0) return armed;
    for (VMBreakpoint& bp : g_breakpoints.entries) {
        if (bp.address == VM_BreakpointFree() || bp.address < code || bp.address + 4 > code + size) continue;
        if (ReadWord(bp.address) != VM_BREAK_ARMED_WORD) continue;
        WriteWord(bp.address, bp.replacedWord);
        armed.push_back(bp.address);
    }
    return armed;
}

bool VM_DebugActive() { return VM_DebugActiveInline(); }

const VMBreakpoint* VM_FindBreakpoint(const uint8_t* address) { return FindEntry(address); }

void VM_SetBreakpoint(uint8_t* address, int32_t length, const uint8_t* bytes) {
    if (!address || address == VM_BreakpointFree() || VM_FindBreakpoint(address)) return;
    for (int32_t i = 0; i < VM_BREAKPOINT_TABLE_SIZE - 1; ++i) {
        VMBreakpoint& b = g_breakpoints.entries[i];
        if (b.address != VM_BreakpointFree()) continue;
        b.replacedWord = ReadWord(address);
        b.address = address;
        b.conditionLength = length;
        b.condition = bytes;
        ++VM_InlineContext().breakpointsInUse;
        return;
    }
}

void VM_RemoveBreakpoint(const uint8_t* address) {
    if (!address || address == VM_BreakpointFree()) return;
    if (VMBreakpoint* b = FindEntry(address)) {
        *b = MakeFree();
        --VM_InlineContext().breakpointsInUse;
    }
}

void VM_DisarmBreakpoints() {
    for (VMBreakpoint& b : g_breakpoints.entries)
        if (b.address != VM_BreakpointFree()) WriteWord(b.address, b.replacedWord);
}

void VM_ArmBreakpoints() {
    for (VMBreakpoint& b : g_breakpoints.entries)
        if (b.address != VM_BreakpointFree()) WriteWord(b.address, VM_BREAK_ARMED_WORD);
    // Code running in the fast loop (whose pre-decoded table does not know the new words) moves to the
    // debug loop at its next look at the interrupt flag.
    if (VM_BreakpointsInUse() > 0) VM_State().interrupt = true;
}

// ---------------------------------------------------------------- stepping and the loop

bool VM_StepStops(VMDebugFrame& f, int32_t offset) {
    const VMStepState& s = VM_Step();
    if (s.mode < 0) return false;
    const char* source = f.Source();
    // Lines are known only in code that came with its source.
    if (!source || !*source) return false;
    const int32_t line = f.LineAt(offset);
    if (source == s.source && line == s.line) return false;
    switch (s.mode) {
    case VM_STEP_INTO: return true;
    case VM_STEP_OVER: return f.StepDepth() <= s.depth;
    case VM_STEP_OUT: return f.StepDepth() <= s.depth && source != s.source;
    default: return false;
    }
}

uint8_t* VM_DebugExecuteOne(VMDebugFrame& f, uint8_t* sp) {
    const int32_t offset = f.PC();
    const uint8_t* at = f.Code() + offset;
    uint32_t word = ReadWord(at);
    f.PC() += 4;
    if (g_debuggerCalls.hooks.poll && ++g_debuggerCalls.sincePoll > VM_DEBUG_POLL_INSTRUCTIONS) {
        g_debuggerCalls.sincePoll = 0;
        g_debuggerCalls.hooks.poll();
    }
    VMStepState& s = VM_InlineContext().step;
    if (__builtin_expect(s.mode >= 0 || s.breakRequest, 0) && (s.breakRequest || VM_StepStops(f, offset))) {
        s.breakRequest = false;
        s.mode = VM_STEP_NONE;
        word = VM_BREAK_STEP_WORD;
    }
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

    // The real instruction runs with the breakpoints disarmed, and they are armed again after it. A
    // breakpoint's condition decides whether it stops (a step's break always does); a stop holds the game
    // in the debugger's pause loop first, when a debugger is there to hold it.
    f.PC() -= 4;
    VM_DisarmBreakpoints();
    const VMDebuggerHooks& hooks = g_debuggerCalls.hooks;
    if (hooks.pauseLoop) {
        bool stop = true;
        if (word == VM_BREAK_ARMED_WORD && hooks.condition) {
            const VMBreakpoint* b = VM_FindBreakpoint(f.Code() + f.PC());
            if (b && b->condition && b->conditionLength > 0) stop = hooks.condition(b->condition, b->conditionLength);
        }
        if (stop) {
            Profiler_Pause(true);
            const bool step = hooks.pauseLoop();
            Profiler_Pause(false);
            // The debugger may have set breakpoints while it held the game: the instruction here runs as
            // it is in the game's code.
            VM_DisarmBreakpoints();
            // A step goes on in the debug loop: code in the fast loop moves there at its next look.
            if (step) VM_State().interrupt = true;
            f.MakeCurrent();
        }
    }
    const uint8_t* at = f.Code() + f.PC();
    const uint32_t real = ReadWord(at);
    f.PC() += 4;
    if ((real >> 24) == VMOP_BREAK && static_cast<int16_t>(real & 0xFFFF) == 0) {
        // The game's own code holds this break word where no breakpoint is set: it does nothing, as a
        // break of another kind does (running it again here would call this without end).
        if (real & VM_WORD_HAS_OPERAND) f.PC() += VM_OperandSize((real >> 16) & 0xF);
        VM_ArmBreakpoints();
        return sp;
    }
    uint8_t* out = Execute(f, real, sp, at + 4);
    VM_ArmBreakpoints();
    return out;
}
