// The interpreter's debugger hooks: the breakpoint table the debugger fills, the break instruction
// (opcode 0xff) with its two sub-operations, stepping, and the debug loop that decodes every word itself.
// Breakpoints patch instruction words in the bytecode in place (the asset file lives in writable memory).
//
// The loop works on any interpreter frame through VMDebugFrame, so that the hooks do not depend on the
// interpreter's frame layout; the interpreter supplies an adapter over its own frame.
#pragma once
#include "core/vm_inline_context.h"
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/hook_slots.h"

struct RValue;

constexpr int32_t VM_BREAKPOINT_TABLE_SIZE = 256;
// Written over an instruction to arm a breakpoint.
constexpr uint32_t VM_BREAK_ARMED_WORD = 0xFFFF0000u;
// Run in place of the next instruction when a step stops (the code is not changed).
constexpr uint32_t VM_BREAK_STEP_WORD = 0xFF0F0000u;
// The debug loop offers the link a poll after this many instructions (the link decides whether it is due).
constexpr int32_t VM_DEBUG_POLL_INSTRUCTIONS = 20000;

// The debugger link lives above the interpreter, and a break must hold the game inside the running code
// until the debugger lets it go: the interpreter calls up into the link through these. The link fills
// them while it is open; with them empty a break runs on as if nothing were set.
#define QD_VM_DEBUGGER_HOOKS(X)                                                                          \
    /* holds the game at a break until the debugger resumes (false) or asks for a step (true) */        \
    X(optional, bool, pauseLoop, ())                                                                    \
    /* a breakpoint's condition bytes: true when the break stops. Empty: it always stops */             \
    X(optional, bool, condition, (const uint8_t* bytes, int32_t length))                                \
    /* offered while long code runs in the debug loop, so that the debugger is answered */              \
    X(optional, void, poll, ())                                                                         \
    /* a runtime error: a connected debugger gets its text and holds the game until it resumes; true */ \
    /* when held (no error dialog then). Empty: the error shows as usual */                             \
    X(optional, bool, errorHold, (const char* text))
struct VMDebuggerHooks {
    QD_HOOK_SLOTS(VMDebuggerHooks, QD_VM_DEBUGGER_HOOKS)
};
// The link installs them while it is open and empties them when it closes.
void VM_SetDebuggerHooks(const VMDebuggerHooks& hooks);
const VMDebuggerHooks& VM_GetDebuggerHooks();

// The strings of an expression the debugger is evaluating, read by the push of a debugger string; none
// outside an evaluation (the push then gives a null string).
void VM_SetDebuggerStrings(const std::vector<std::string>* strings);
const char* VM_DebuggerString(int32_t index);

struct VMBreakpoint {
    uint32_t replacedWord;        // 0 when free
    uint8_t* address;             // the instruction word in a bytecode buffer; VM_BreakpointFree() when free
    int32_t conditionLength;
    const uint8_t* condition;     // condition bytes, or null
};
inline uint8_t* VM_BreakpointFree() { return reinterpret_cast<uint8_t*>(~uintptr_t(0)); }

// Game preparation: every entry free.
void VM_ClearBreakpoints();
// Adds an entry for the address unless one exists; a full table ignores it. The code is not touched
// until VM_ArmBreakpoints.
void VM_SetBreakpoint(uint8_t* address, int32_t conditionLength, const uint8_t* condition);
// Frees the entry of the address; the code is not touched (the debugger disarms first).
void VM_RemoveBreakpoint(const uint8_t* address);
const VMBreakpoint* VM_FindBreakpoint(const uint8_t* address);
void VM_ArmBreakpoints();     // writes the break word at every entry's address
void VM_DisarmBreakpoints();  // writes every entry's replaced word back

// ---- stepping (set by the debugger link when a step command arrives) ----
enum VMStepMode : int32_t { VM_STEP_NONE = -1, VM_STEP_INTO = 0, VM_STEP_OVER = 1, VM_STEP_OUT = 2 };

// Breakpoint entries in use (the interpreter runs its debug loop while any exist) and the step: every
// execution's entry tests them in line (VM_DebugActiveInline).
inline int32_t VM_BreakpointsInUse() { return VM_InlineContext().breakpointsInUse; }
inline const VMStepState& VM_Step() { return VM_InlineContext().step; }
inline void VM_SetStep(const VMStepState& step) { VM_InlineContext().step = step; }
inline void VM_SetStepMode(int32_t mode) { VM_InlineContext().step.mode = mode; }
// The debugger's pause command (the next instruction in the debug loop stops).
inline void VM_SetBreakRequest(bool on) { VM_InlineContext().step.breakRequest = on; }
// The breakpoint table (free entries included).
std::span<const VMBreakpoint> VM_Breakpoints();
// Before code in [code, code + size) is decoded: writes back the word each armed breakpoint there replaced
// and returns their addresses (the caller arms them again after).
std::vector<uint8_t*> VM_LiftArmedBreakpoints(uint8_t* code, int32_t size);

// The interpreter frame as the debug loop sees it. Code, size and PC follow script calls and returns
// (they describe the code running now).
class VMDebugFrame {
public:
    virtual ~VMDebugFrame() = default;
    virtual uint8_t* Code() = 0;
    virtual int32_t CodeSize() = 0;
    virtual int32_t& PC() = 0;
    virtual const char* Source() = 0;                  // null or "" when the code has no source
    virtual int32_t LineAt(int32_t offset) = 0;        // line number of the offset, -1 when unknown
    // Sum over all frames from the current one outwards of 1 + the frame's call depth.
    virtual int32_t StepDepth() = 0;
    virtual void MakeCurrent() = 0;
    // The raw handler of the word's opcode (not the pre-decoded table); opcode 0xff goes to VM_DoBreak.
    virtual uint8_t* RunHandler(uint32_t word, uint8_t* sp, const uint8_t* operand) = 0;
    // The frame stopped (error, unwinding to another frame, top-level return).
    virtual bool Stopped() = 0;
    // The interpreter's own frame, for error reports.
    virtual void* Native() = 0;
};

// Whether bytecode must run in the debug loop: a breakpoint is set, a step or a pause request is
// pending. Otherwise the interpreter's fast loop runs, which does not look at them.
bool VM_DebugActive();
// The same test in line, for every execution's entry (the loop's own rare checks call the one above).
inline bool VM_DebugActiveInline() {
    const VMInlineContext& c = VM_InlineContext();
    return c.breakpointsInUse > 0 || c.step.mode >= 0 || c.step.breakRequest;
}

// Starts a step of the mode from where the running frame stands (its line, source and depth). The debug
// loop then stops at the next line for step into, at the next line not deeper for step over, and at the
// next line not deeper in another source for step out. Without a running frame every mode stops at the
// first line that runs next. Lines are known only in code that came with its source and line table.
void VM_StartStep(int32_t mode);
// Whether a step that started at the step state stops at this instruction of the frame.
bool VM_StepStops(VMDebugFrame& frame, int32_t offset);
// Runs the debugger's prepared code (its strings for the push of a debugger string) in a frame of its
// own named "watch", with self, other and the locals of the running frame (none when no frame runs), in
// capture mode: no error is shown. False when it raised an error; the result is then unset.
bool VM_EvaluateForDebugger(const uint8_t* code, int32_t size, const std::vector<std::string>& strings,
                            RValue* result);

// One turn of the debug loop: read the word at PC, check, advance, run the raw handler.
uint8_t* VM_DebugExecuteOne(VMDebugFrame& frame, uint8_t* sp);
// Runs until PC reaches the end of the code or the frame stops; returns the stack pointer.
uint8_t* VM_LoopDebugCore(VMDebugFrame& frame, uint8_t* sp);
// The handler of opcode 0xff (PC already past the word).
uint8_t* VM_DoBreak(VMDebugFrame& frame, uint32_t word, uint8_t* sp, const uint8_t* operand);
