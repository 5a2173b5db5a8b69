// The TKL interpreter: frames, call records, the loop, script calls and returns, and the services the
// handlers reach outside the core (message pump, extensions, the script-object runtime).
#pragma once
#include <cstdint>
#include <type_traits>

#include "core/hook_slots.h"
#include "core/value.h"
#include "core/vm_buffer.h"

class CCode;
class CScript;
class CInstance;
class QDObjectBase;
struct ErrorBytecodeLocation;

// Pushed on the VM stack directly below a called script's arguments (the bottom record of a frame below
// the frame's own): a call's arguments are always the cells right above its record, so neither the
// arguments nor the caller's are saved. The words of the 32-bit layout hold native pointers here; the
// link to the caller's record is a distance from the record itself, so that growing (moving) the block
// keeps it valid. The caller's buffer, line table, source and name are those of its code entry, so the
// record keeps the entry alone. Fields read together are written together (resume point and index; link
// and state). Its size is a multiple of 16, so the argument cells above it keep their alignment.
struct alignas(16) VMCallRecord {
    int32_t pc;                  // the caller's resume point
    int32_t nextIndex;           // the caller's next instruction index, kept with its pc
    int32_t callRecordDistance;  // -1: none
    uint32_t state;              // the caller's localsGiven (bit 0), kVMRecordSelfSaved, kVMRecordTries,
                                 // kVMRecordLocalsKept, kVMRecordBottom;
                                 // this call's argument count from bit kVMRecordArgShift
    CCode* code;                 // null: the bottom record of a frame
    QDObjectBase* locals;        // the caller's locals object
    void* exceptionRecord;       // the call's try records (VMTryRecord), innermost first, with kVMRecordTries
    CInstance* self;             // the caller's, with kVMRecordSelfSaved
    CInstance* other;
};
// A call record's state bits. Self and other are saved and come back on return: a call of code that cannot
// change them (no with-environment) saves neither and returns with them as they were.
constexpr uint32_t kVMRecordSelfSaved = 2;
// The call has try records (the field is not written otherwise).
constexpr uint32_t kVMRecordTries = 4;
// The call left the frame's locals as they were (the caller has none and the callee reaches none): the
// return has none to free or bring back, and the record's locals field is not written.
constexpr uint32_t kVMRecordLocalsKept = 8;
// The frame's own record at the bottom of its stack (no code, no caller).
constexpr uint32_t kVMRecordBottom = 16;
constexpr int kVMRecordArgShift = 8;
inline uint32_t VM_RecordArgCount(uint32_t state) { return state >> kVMRecordArgShift; }
static_assert(sizeof(VMCallRecord) % 16 == 0, "call records keep argument cells aligned");

struct VMExecFrame {
    VMExecFrame() = default;
    // An execution's frame on a stack block whose arguments start at top (the bottom record below them),
    // running pre-decoded code from pc (its instruction index idx). Every member is given its value once.
    VMExecFrame(VMExecFrame* previousFrame, uint8_t* block, int32_t size, bool fromPool, CInstance* selfInstance,
                CInstance* otherInstance, uint8_t* top, int32_t argc, CCode* codeEntry, const char* codeName,
                int32_t startPc, int32_t startIndex);
    VMExecFrame* inner = nullptr;
    VMExecFrame* previous = nullptr;
    uint8_t* stackBlock = nullptr;
    int32_t localsGiven = 0;
    QDObjectBase* locals = nullptr;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    RValue* args = nullptr;
    int32_t argCount = 0;
    const uint8_t* code = nullptr;
    uint8_t* callRecord = nullptr;
    VMBuffer* buffer = nullptr;
    CCode* ccode = nullptr;  // the code entry running now (names, locals count)
    const char* name = "";
    VMBuffer* lineTable = nullptr;
    const char* source = "";
    int32_t blockSize = 0;
    bool blockFromPool = true;
    bool stopped = false;     // an error ended the run: the loop unwinds and stops
    bool returned = false;    // ret at top level left the result on the stack
    bool ended = false;       // a ret or exit at top level ended the code (not a run off its end)
    int32_t pc = 0;
    int32_t nextIndex = 0;
    int32_t callDepth = 0;
    int32_t codeSize = 0;
    int32_t currentOffset = 0;
    VMHandler* handlers = nullptr;
    int32_t* wordMap = nullptr;
    const uint8_t* slots = nullptr;
    // While a built-in called from this frame runs: the stack position above its arguments (where the
    // call leaves the stack once its result is dropped). A try hook saves it.
    uint8_t* builtinTop = nullptr;
};

// The interpreter calls back to its host, the shell above core: the overflow dialog and the extensions.
#define QD_VM_HOOKS(X)                                                                                   \
    /* the message box of a native stack overflow outside headless mode (text, caption) */              \
    X(required, void, stackOverflowMessage, (const char* text, const char* caption))                    \
    /* extension packages live above core (io): a call of id 500000 + e runs extension function e,    */ \
    /* giving false when none has that id; a name lookup gives e or -1. Empty: no extension functions */ \
    X(optional, bool, extensionCall, (int32_t index, int32_t argc, RValue* args, RValue* result))       \
    X(optional, int32_t, extensionFind, (const char* name))
struct VMHooks {
    QD_HOOK_SLOTS(VMHooks, QD_VM_HOOKS)
};
// Start-up installs them (tests save and restore them around a change).
void VM_SetHooks(const VMHooks& hooks);
const VMHooks& VM_GetHooks();
// Every 4,096 branches: the host's message pump, and the budget of a debugger evaluation that is running.
void VM_BranchBatch();

// ---- with-environments ----
// The bytes a with-environment's record takes on the stack (pushenv pushes it, popenv pops it), whatever
// instances it visits.
constexpr int32_t kVMEnvRecordSize = 5 * int32_t(sizeof(void*));
// Lets go of what a record holds (a list's instance array) when an error or a throw drops it.
void VM_ReleaseEnvRecord(uint8_t* record);

// ---- exceptions ----
enum class VMErrorKind { TypeError, ReferenceError };
// A try region of one call, opened by @@try_hook@@ and closed by @@try_unhook@@ or by the call's return.
// The stack position is a distance from the block's end, so growing (moving) the block keeps it; self and
// other are those of the hook, given back to a catch reached from inside a with-environment.
struct VMTryRecord {
    VMTryRecord* previous;
    int32_t catchOffset;    // -1: none
    int32_t finallyOffset;  // -1: none
    int32_t spDistance;
    CInstance* self;
    CInstance* other;
};
// The thrown value and where it is on its way to. A throw picks the innermost try record along the call
// records of the running frame and then of the frames around it; every frame's loop that does not hold it
// returns from its calls and ends, the one that holds it returns to the catching call's depth and goes on
// at the handler with the thrown value on the stack.
struct VMExceptionState {
    bool unwinding = false;
    VMExecFrame* catchFrame = nullptr;  // the frame holding the catching handler
    int32_t catchDepth = 0;             // the call depth of the catching call in that frame
    int32_t catchSpDistance = 0;        // the try's stack position, from the block's end
    int32_t catchPc = 0;
    CInstance* catchSelf = nullptr;
    CInstance* catchOther = nullptr;
    bool pending = false;  // thrown and not yet finished by a catch (a finally block re-throws it);
                           // the value itself is VM_ThrownValue()
};
struct VMListNames;
// The interpreter's state: one instance, VM_State() (its loop reads it at fixed places, as fast as loose
// globals). Plain values only, so that it is constant-initialised and needs no destructor.
struct VMState {
    VMExecFrame* currentFrame = nullptr;
    // Set when a handler stopped its frame or an exception unwinds: the loop looks after each instruction.
    bool interrupt = false;
    // Whether script calls and returns go to their handlers for the trace or the profiler: worked out when the loop starts
    // and after each handler, so its fast calls and returns test one flag.
    bool callHooks = false;
    // Whether pre-decoding picks fast paths (on; tests turn it off to run the general handlers alone).
    bool fastPaths = true;
    // -trace: prints the names of code entries and script calls.
    bool scriptTrace = false;
    // The profiler's markers are pushed around calls and code entries (the profiler switches it per frame).
    bool profiling = false;
    // Listing switch (off; nothing in the runner turns it on).
    bool listing = false;
    // Whether the generational collector runs (unset reads are then left on the stack).
    bool generationalGC = false;
    // debug_event("VMBadRefsIgnore"): bad object references read as undefined instead of raising.
    bool badRefsIgnore = false;
    // Branches counted by b, bt and bf; the message pump is called at every multiple of 4096.
    uint32_t branchCount = 0;
    // The comparison epsilon of typed comparisons (math_set_epsilon); 1e-10 at start.
    double compareEpsilon = 1e-10;
    // The game's local variable count (VARI).
    int32_t localVariableCount = 0;
    // Names for listings (none: numbers only).
    VMListNames* listNames = nullptr;
    VMExceptionState exception;

    // Every member back to its start value.
    void Reset() { *this = VMState{}; }
};
static_assert(std::is_trivially_destructible_v<VMState>, "the state needs no guard and no destructor");
// Core only (the interpreter's hot paths): the one state object. A constant-initialised function-local
// static with no destructor, so that a read is a plain load, no guard and no call. Other libraries use
// the named operations below.
inline VMState& VM_State() {
    constinit static VMState state;
    return state;
}
// The interpreter's state and its string handles and spare stack block back to the start.
void VM_ResetState();

// For the other libraries.
inline double VM_CompareEpsilon() { return VM_State().compareEpsilon; }
inline void VM_SetCompareEpsilon(double value) { VM_State().compareEpsilon = value; }
inline bool VM_ScriptTrace() { return VM_State().scriptTrace; }
inline void VM_SetScriptTrace(bool value) { VM_State().scriptTrace = value; }
inline bool VM_ProfilerMarkers() { return VM_State().profiling; }
inline void VM_SetProfilerMarkers(bool value) { VM_State().profiling = value; }
inline bool VM_BadRefsIgnore() { return VM_State().badRefsIgnore; }
inline void VM_SetBadRefsIgnore(bool value) { VM_State().badRefsIgnore = value; }
inline int32_t VM_LocalVariableCount() { return VM_State().localVariableCount; }
inline void VM_SetLocalVariableCount(int32_t value) { VM_State().localVariableCount = value; }
// The running interpreter frame (null: none).
inline const VMExecFrame* VM_CurrentFrame() { return VM_State().currentFrame; }
// Makes a frame the running one: a host whose run was cut short puts back the one it saved.
inline void VM_SetCurrentFrame(VMExecFrame* frame) { VM_State().currentFrame = frame; }
// Whether the generational collector runs (set by the collector's own switch).
inline bool VM_GenerationalGC() { return VM_State().generationalGC; }
// Lowers the loop's interrupt flag (a host's clean start once breakpoints and steps are cleared).
inline void VM_ClearInterrupt() { VM_State().interrupt = false; }
// Sends code in the fast loop to the general one at its next look (a step or hold decided outside the loop).
inline void VM_RequestInterrupt() { VM_State().interrupt = true; }
// Whether pre-decoding picks the fast paths (tests turn them off to run the general handlers alone);
// code decoded before a change keeps its choice.
inline bool VM_FastPaths() { return VM_State().fastPaths; }
inline void VM_SetFastPaths(bool on) { VM_State().fastPaths = on; }
// Branches counted so far (the message pump runs at every multiple of 4096), and its setting.
inline uint32_t VM_BranchCount() { return VM_State().branchCount; }
inline void VM_SetBranchCount(uint32_t count) { VM_State().branchCount = count; }
// The value thrown last while it is pending (not yet finished by a catch); null when none is.
const RValue* VM_PendingException();
// The value thrown last (core: a catch gets a counted copy of it).
const RValue& VM_ThrownValue();
// Forgets a pending or unwinding exception and lets its value go (a host's clean start after a run).
void VM_ClearException();
// The try protocol on the running call of the current frame (nothing outside bytecode).
void VM_TryHook(int32_t catchOffset, int32_t finallyOffset);
void VM_TryUnhook();
// Throws a counted copy of the value: the innermost handler takes it, or "Unable to find a handler for
// exception" ends the game.
void VM_Throw(const RValue* value);
void VM_FinishCatch();
// Throws the pending value again when there is one (out receives a copy); false when nothing was pending.
bool VM_FinishFinally(RValue* out);
// The five try-protocol built-ins (@@try_hook@@, @@try_unhook@@, @@throw@@, @@finish_catch@@,
// @@finish_finally@@), registered with the other built-in families at start-up.
void VM_RegisterTryBuiltins();
// Frees a call record's try records (a call's return, the end of a frame).
void VM_FreeTryRecords(void* records);

// Reports a TypeError or ReferenceError through the VM error routine; the code stops.
void VM_Raise(VMExecFrame* frame, VMErrorKind kind, const char* format, ...) __attribute__((format(printf, 3, 4)));

// ---- interfaces ----
// Runs a code entry's bytecode; result (may be null) receives the value the code leaves.
void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, QDObjectBase* locals, int32_t argc,
                RValue* args, QDObjectBase* thisObject);
void VM_Loop(VMExecFrame* frame, RValue* result);
// The debugger's loop (VM_Loop runs it while the debugger hooks are active): decodes every word itself and
// lets breakpoints and steps break. With freeLocals, locals the frame was given are freed at the end.
void VM_LoopDebug(VMExecFrame* frame, RValue* result, bool freeLocals);
uint8_t* VM_CallScript(CScript* script, int32_t argc, uint8_t* sp, VMExecFrame* frame, QDObjectBase* locals,
                       QDObjectBase* thisObject);
uint8_t* VM_Return(uint8_t* sp, VMExecFrame* frame);
// The arguments a function value declares (its "length": a number, else 0), read by the name's slot
// without adding it; the general call pads a call that passes fewer.
int32_t VM_DeclaredArguments(const CScriptRef* ref);
uint8_t* VM_GrowStack(uint8_t* sp, VMExecFrame* frame, int32_t need = 1024);
// The end of a run whose VM stack or native stack overflowed: "Stack overflow..." and a fatal exit.
[[noreturn]] void VM_StopOnStackOverflow(const char* name);
// The script of an index, through the host's look-up when it has one.
CScript* VM_LookupScript(int32_t index);
CInstance* Instance_Find(int32_t id);
// Reports through VM_Error and stops the frame (the loop unwinds it at its next check).
void VM_Fail(VMExecFrame* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The bytecode buffer for a code entry, as the code entries make them, and its release (null: nothing).
VMBuffer* VM_MakeBuffer(uint8_t* code, int32_t size, int32_t locals, int32_t argumentWord);
void VM_DeleteBuffer(VMBuffer* buffer);
// Runs a code entry with the current argument globals.
void VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result);
// Runs of one code entry for one instance after another, each as VM_ExecuteCode runs it (an event's walk
// over instances): the native stack is checked once, when made, and a stack block is held from one run
// to the next with the frame a run starts from on it. Made and run on one thread, by one caller at one
// native stack depth.
struct VMCodeRuns {
    explicit VMCodeRuns(CCode* entry);
    ~VMCodeRuns();
    VMCodeRuns(const VMCodeRuns&) = delete;
    VMCodeRuns& operator=(const VMCodeRuns&) = delete;
    void Run(CInstance* self, CInstance* other, RValue* result);
    CCode* code = nullptr;
    uint8_t* block = nullptr;  // the pool block held between runs, or null
    VMExecFrame start;         // a run's frame as it starts on that block (its self and other apart)

private:
    // VM_ExecuteCode's way on the held block; then the start frame is made anew.
    [[gnu::noinline, gnu::cold]] void RunWholeWay(CInstance* self, CInstance* other, RValue* result);
};
// The running frame's code name (null: no frame) and, for error reports, where it is.
const char* VM_CurrentFrameCodeName();
bool VM_BytecodeLocation(ErrorBytecodeLocation* out);  // false when no bytecode frame is current
// Stops an interpreter frame (pc = code size, call depth 0): the loop unwinds it at its next check.
void VM_StopFrame(void* frame);

// Branch target of a branch-form word at the instruction's offset; sets pc and next index, or stops the
// frame for a target that starts no instruction.
void VM_BranchTo(VMExecFrame* frame, uint32_t word);

// Handlers of the instruction families (vm_exec_*.cpp).
uint8_t* VM_DoMul(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoDiv(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoRem(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoMod(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoAdd(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoSub(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoAnd(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoOr(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoXor(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoShl(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoShr(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoNeg(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoNot(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoSet(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoConv(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_ConvIntToVar(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_Push(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoPushLocal(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoPushGlobal(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoPushBuiltin(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoPushI(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_Pop(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
// The reports of push.v and pop.v.v of a whole built-in variable of self or other (the scope in the word)
// whose getter failed or gave no value, or whose setter failed, as the general handlers make them; the
// loop's fast path reads and writes such variables through their accessors and calls these only then.
// The value a failed read left is pushed after its report, as the general handler pushes it.
void VM_ReportInstanceBuiltinRead(uint32_t word, const uint8_t* operand, VMExecFrame* f, bool read, const RValue& v);
void VM_ReportInstanceBuiltinWrite(uint32_t word, const uint8_t* operand, VMExecFrame* f);
uint8_t* VM_PopLocal(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoDup(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoPopNull(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
// Calls, returns and exit (vm_exec_calls.cpp); branches and with-environments (vm_exec_flow.cpp).
uint8_t* VM_DoCall(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoCallBuiltin(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoCallScript(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoRet(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoExit(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoBranch(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoBranchTrue(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoBranchFalse(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoPushEnv(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
uint8_t* VM_DoPopEnv(uint32_t, uint8_t*, const uint8_t*, VMExecFrame*);
