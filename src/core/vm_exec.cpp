// The interpreter loop and what it runs inline: executions and their frames, the records of script calls
// and returns, method calls, the native stack guard, and the table of general handlers. The general calls
// are in vm_exec_calls.cpp, the VM stack's growth in vm_exec_stack.cpp, branches and with-environments in
// vm_exec_flow.cpp.
#include "core/timing.h"
#include "core/vm_exec.h"

#include <alloca.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "core/code.h"
#include "core/console.h"
#include "core/debugger_hooks.h"
#include "core/error_report.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/function_registry.h"
#include "core/gc.h"
#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/profiler.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/stack_trace_frame.h"
#include "core/value_convert.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "core/function_object.h"
#include "core/vm_list.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack.h"
#include "core/vm_fast.h"
#include "core/vm_unwind.h"
#include "platform/os/os_thread.h"

namespace {
VMHooks g_VMHooks;
QD_HOOKS_TABLE(g_VMHooks);
}  // namespace

void VM_SetHooks(const VMHooks& hooks) { g_VMHooks = VMHooks(hooks).KeepStandIns(); }
const VMHooks& VM_GetHooks() { return g_VMHooks; }

void VM_ResetState() {
    VM_ClearException();
    VM_State().Reset();
    VMStack_ResetState();
}

namespace {
// An array index from a real, as Double_ToInt32 makes it, with the common in-range case inline.
inline int32_t IndexOfReal(double x) {
    if (__builtin_expect(x > -2147483649.0 && x < 2147483648.0, 1)) return static_cast<int32_t>(x);
    return Double_ToInt32(x);
}
constexpr uint8_t kOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};

uint8_t* BlockEnd(VMExecFrame* f) { return f->stackBlock + f->blockSize; }

// Call records lie in the stack at any 4-byte alignment: their fields are written and read one by one.
template <typename T>
inline void RecordPut(uint8_t* record, size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}
template <typename T>
inline T RecordGet(const uint8_t* record, size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}
// The resume word (pc and next index) and the link word (distance to the caller's record and state) are
// each one 8-byte store and one load.
static_assert(offsetof(VMCallRecord, nextIndex) == offsetof(VMCallRecord, pc) + 4 &&
              offsetof(VMCallRecord, state) == offsetof(VMCallRecord, callRecordDistance) + 4);
inline void PutResume(uint8_t* record, int32_t pc, int32_t nextIndex) {
    RecordPut(record, offsetof(VMCallRecord, pc), uint64_t(uint32_t(pc)) | uint64_t(uint32_t(nextIndex)) << 32);
}
inline void PutLink(uint8_t* record, int32_t distance, uint32_t state) {
    RecordPut(record, offsetof(VMCallRecord, callRecordDistance), uint64_t(uint32_t(distance)) | uint64_t(state) << 32);
}
inline uint32_t RecordState(const uint8_t* record) { return RecordGet<uint32_t>(record, offsetof(VMCallRecord, state)); }

}  // namespace

void VM_StopFrame(void* frame) {
    if (!frame) return;
    VMExecFrame* f = static_cast<VMExecFrame*>(frame);
    f->stopped = true;
    VM_State().interrupt = true;
}

namespace {

// ---- native stack guard ----
// Deep native recursion (bytecode -> built-in -> bytecode ...) is stopped before the thread's stack runs
// out: every execution checks how much of the stack is left.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStackReserve = 512 * 1024;
#else
constexpr size_t kStackReserve = 128 * 1024;
#endif
thread_local uintptr_t t_stackLow = 0;

uintptr_t StackLow() {
    if (t_stackLow == 0) {
        t_stackLow = OS_CurrentStackLow() + 1;
    }
    return t_stackLow - 1;
}

void CheckNativeStack(const char* name) {
    char probe;
    const uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
    const uintptr_t low = StackLow();
    if (low != 0 && here < low + kStackReserve) VM_StopOnStackOverflow(name ? name : "");
}

// A finished call's "Locals" are freed directly: the collector must not keep them in a remembered set.
void FreeLocals(QDObjectBase* locals) {
    if (!locals) return;
    if (GC_IsEnabled()) GC_ForgetObject(locals);
    else if (VM_RecycleLocals(locals)) return;
    QDObjectBase_Free(locals);
}

// Gives a frame back its callee state when an error or an uncaught exception ends it, with what each of
// its calls still held on the stack released (the running one stands at point, the others at their calls).
uint8_t* UnwindCalls(uint8_t* sp, VMExecFrame* f, VMHeldPoint point) {
    for (;;) {
        VM_ReleaseHeld(f, sp, f->callRecord, point);
        if (f->callDepth <= 0) return sp;
        sp = VM_Return(f->callRecord, f);
        point = VMHeldPoint::Resumed;
    }
}

void StoreThisInLocals(QDObjectBase* locals, QDObjectBase* thisObject) {
    if (!VM_State().generationalGC || !locals) return;
    GC_PushOwner(locals);
    RValue* slot = locals->GetSlot(0);
    RValue_ReleaseToUndefined(slot);
    slot->kind = VALUE_OBJECT;
    slot->flags = 5;
    slot->pObj = thisObject;
    if (thisObject) GC_WriteBarrier(locals, thisObject);
    GC_PopOwner();
}

// The call's "Locals": none when the code says it needs none (flag 4) or reaches no local (its buffer
// was pre-decoded), the given ones, or new ones. True when the call does not own what it got.
inline bool MakeLocals(CCode* code, QDObjectBase* given, QDObjectBase** out) {
    if (code && ((code->flags & 4) || !code->code->usesLocals)) {
        *out = given;
        return true;
    }
    if (given) {
        *out = given;
        return true;
    }
    *out = VM_CreateLocals(std::max(code ? code->locals : 0, VM_State().localVariableCount));
    return false;
}

// The frame's code state for a code entry whose buffer is pre-decoded (pc and next index apart).
void SwitchCode(VMExecFrame* f, CCode* code) {
    VMBuffer* b = code->code;
    f->ccode = code;
    f->buffer = b;
    f->code = b->code;
    f->codeSize = b->runSize;
    f->handlers = b->handlers;
    f->wordMap = b->wordMap;
    f->slots = b->slots;
    f->lineTable = code->lineTable;
    f->source = code->sourceCopy ? code->sourceCopy : "";
    f->name = code->name ? code->name : "";
}

// Where a pre-decoded code entry's run starts: its start offset and that instruction's index; the run's
// end (index 0) when the offset is past it or starts no instruction.
inline void EntryPoint(const CCode* code, const VMBuffer* b, int32_t* pc, int32_t* idx) {
    // Offset 0 is always instruction 0 (or the end of empty code, also index 0): no read of the word map,
    // which an event's entry between other instances' work finds out of the cache.
    if (code->startOffset == 0) {
        *pc = 0;
        *idx = 0;
        return;
    }
    const int32_t start = code->startOffset <= b->runSize ? code->startOffset : b->runSize;
    const int32_t i = b->IndexAt(start);
    *pc = i < 0 ? b->runSize : start;
    *idx = i < 0 ? 0 : i;
}

[[gnu::noinline, gnu::cold]] void RefuseDamaged(VMExecFrame* f, const VMBuffer* b) {
    VM_Fail(f, "Damaged code: the instruction at %d takes an item that its code pushed as another kind", b->clashAt);
}

inline __attribute__((always_inline)) void SwitchTo(VMExecFrame* f, CCode* code) {
    VMBuffer* b = code->code;
    if (!b->handlers) b->Predecode();
    if (__builtin_expect(b->clashAt >= 0, 0)) RefuseDamaged(f, b);
    SwitchCode(f, code);
    EntryPoint(code, b, &f->pc, &f->nextIndex);
}
}  // namespace

CInstance* Instance_Find(int32_t id) {
    if (id < 0 || !Instance_World()) return nullptr;
    return Instance_World()->Find(id);
}

void VM_Fail(VMExecFrame* frame, const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    VM_Error(frame, "%s", buf);
    // When the error routine returns (debugger evaluation, a game run by the player), the code stops.
    VM_StopFrame(frame ? frame : VM_State().currentFrame);
}

// With the script-object runtime started the error is a thrown TypeError or ReferenceError object that a
// catch can take; without it the code stops with the text as an execution error.
void VM_Raise(VMExecFrame* frame, VMErrorKind kind, const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (JS_RuntimeStarted()) {
        JS_ThrowError(kind == VMErrorKind::TypeError ? JS_TYPE_ERROR : JS_REFERENCE_ERROR, buf);
        return;
    }
    VM_Fail(frame, "%s", buf);
}

// ---------------------------------------------------------------- calls and returns

namespace {
// Enters a script's code in the frame: the call record below the argc argument cells at sp, the callee's
// code, arguments and locals. Returns the record's address, the new stack pointer. The caller checked
// that the code has bytecode and that the stack has room for the record.
inline __attribute__((always_inline)) uint8_t* EnterScript(VMExecFrame* f, CCode* code, int32_t argc, uint8_t* sp,
                                                           QDObjectBase* locals, QDObjectBase* thisObject) {
    uint8_t* at = sp - sizeof(VMCallRecord);
    // Field by field into the stack: a record built aside and copied whole would be read back in pieces
    // the size of the whole (a store-forwarding stall on every call and return).
    PutResume(at, f->pc, f->nextIndex);
    PutLink(at, f->callRecord ? int32_t(f->callRecord - at) : -1,
            uint32_t(f->localsGiven) | kVMRecordSelfSaved | uint32_t(argc) << kVMRecordArgShift);
    RecordPut(at, offsetof(VMCallRecord, self), f->self);
    RecordPut(at, offsetof(VMCallRecord, other), f->other);
    RecordPut(at, offsetof(VMCallRecord, code), f->ccode);
    RecordPut(at, offsetof(VMCallRecord, locals), f->locals);
    Code_SetCurrentArgs(reinterpret_cast<RValue*>(sp));
    Code_SetCurrentArgCount(argc);
    f->callRecord = at;
    SwitchTo(f, code);
    QDObjectBase* newLocals = nullptr;
    f->localsGiven = MakeLocals(code, locals, &newLocals) ? 1 : 0;
    f->locals = newLocals;
    if (locals) StoreThisInLocals(newLocals, thisObject);
    ++f->callDepth;
    return at;
}

// Leaves the frame's current call: the caller's state back, the callee's locals, try records and
// arguments let go. Returns the stack pointer just above the callee's arguments.
inline __attribute__((always_inline)) uint8_t* LeaveScript(VMExecFrame* f) {
    uint8_t* recAt = f->callRecord;
    --f->callDepth;
    const uint32_t state = RecordState(recAt);
    if (state & kVMRecordTries) {
        VM_FreeTryRecords(RecordGet<void*>(recAt, offsetof(VMCallRecord, exceptionRecord)));
        RecordPut(recAt, offsetof(VMCallRecord, state), state & ~kVMRecordTries);
    }
    CCode* code = RecordGet<CCode*>(recAt, offsetof(VMCallRecord, code));
    if (!code) return recAt + sizeof(VMCallRecord);
#define QD_RECORD(field) RecordGet<decltype(VMCallRecord::field)>(recAt, offsetof(VMCallRecord, field))
    if (state & kVMRecordSelfSaved) {
        f->self = QD_RECORD(self);
        f->other = QD_RECORD(other);
    }
    const int32_t pc = QD_RECORD(pc);
    const int32_t recordDistance = QD_RECORD(callRecordDistance);
    f->callRecord = recordDistance < 0 ? nullptr : recAt + recordDistance;
    if (!(state & kVMRecordLocalsKept)) {
        if (!f->localsGiven) FreeLocals(f->locals);
        f->locals = QD_RECORD(locals);
        f->localsGiven = int32_t(state & 1);
    }
    VMBuffer* b = code->code;
    f->ccode = code;
    f->buffer = b;
    f->code = b->code;
    f->codeSize = b->runSize;
    f->handlers = b->handlers;
    f->wordMap = b->wordMap;
    f->slots = b->slots;
    f->lineTable = code->lineTable;
    f->source = code->sourceCopy ? code->sourceCopy : "";
    f->name = code->name ? code->name : "";
    f->pc = pc;
    f->nextIndex = QD_RECORD(nextIndex);
#undef QD_RECORD
    // The callee's arguments (the cells above its record) lose what they hold.
    const int32_t argc = int32_t(VM_RecordArgCount(state));
    uint8_t* args = recAt + sizeof(VMCallRecord);
    // (Plain values hold nothing to release, and their cells are popped with the call.)
    for (int32_t i = 0; i < argc; ++i) {
        uint8_t* cell = args + 16 * i;
        if (!vm_fast::PlainKind(VMCell_Kind(cell))) VMCell_ReleaseVar(cell);
    }
    // The caller's arguments are the cells above its record.
    if (f->callRecord) {
        Code_SetCurrentArgs(reinterpret_cast<RValue*>(f->callRecord + sizeof(VMCallRecord)));
        Code_SetCurrentArgCount(int32_t(VM_RecordArgCount(RecordState(f->callRecord))));
    } else {
        Code_SetCurrentArgs(nullptr);
        Code_SetCurrentArgCount(0);
    }
    return args + 16 * size_t(argc);
}
}  // namespace

uint8_t* VM_CallScript(CScript* script, int32_t argc, uint8_t* sp, VMExecFrame* f, QDObjectBase* locals,
                       QDObjectBase* thisObject) {
    if (!script) {
        VM_Fail(f, "call to non-existent script\n");
        return sp;
    }
    CCode* code = script->GetCode();
    if (!code || !code->code || code->codeLength == 0) {
        // Nothing to run: the arguments go and the call's value, 0, takes their place.
        for (int32_t i = 0; i < argc; ++i) VMCell_ReleaseVar(sp + 16 * i);
        sp += 16 * argc - 16;
        VMCell_StoreReal(sp, 0.0);
        return sp;
    }
    if (VM_State().scriptTrace) DebugConsole()->Output("script call = %s\n", code->name ? code->name : "");
    if (VM_State().profiling) Profiler_Push(PROFILER_CODE, code->codeIndex);
    if (__builtin_expect(sp - f->stackBlock < int32_t(sizeof(VMCallRecord)) + VM_STACK_MARGIN, 0))
        sp = VM_GrowStack(sp, f, int32_t(sizeof(VMCallRecord)) + VM_STACK_MARGIN);
    return EnterScript(f, code, argc, sp, locals, thisObject);
}

uint8_t* VM_Return(uint8_t* sp, VMExecFrame* f) {
    (void)sp;
    // Script calls enter through VM_CallScript while the profiler's markers are on (they go to the
    // handlers then), so each return closes the call's marker.
    if (VM_State().profiling) Profiler_Pop();
    return LeaveScript(f);
}

// ---------------------------------------------------------------- the loop

namespace {
// After a handler raised the interrupt flag: true when the frame is done (stopped, or an exception
// leaves it); a caught exception moves the frame to its handler.
bool HandleInterrupt(VMExecFrame* f, uint8_t*& sp) {
    if (f->stopped) {
        sp = UnwindCalls(sp, f, VMHeldPoint::Failed);
        return true;
    }
    if (VM_State().exception.unwinding) {
        if (VM_State().exception.catchFrame != f) {
            sp = UnwindCalls(sp, f, VMHeldPoint::Thrown);
            return true;
        }
        // Back to the call that holds the try; its handler starts at the try's stack position with the
        // thrown value on top (a copy: the value stays pending for a finally block). What the calls left
        // and the try's own call held above that position is released.
        VMHeldPoint point = VMHeldPoint::Thrown;
        while (f->callDepth > VM_State().exception.catchDepth) {
            VM_ReleaseHeld(f, sp, f->callRecord, point);
            sp = VM_Return(sp, f);
            point = VMHeldPoint::Resumed;
        }
        uint8_t* const trySp = BlockEnd(f) - VM_State().exception.catchSpDistance;
        VM_ReleaseHeld(f, sp, trySp, point);
        sp = trySp - 16;
        RValue copy(VM_ThrownValue());
        VMCell_StoreVar(sp, &copy);
        VM_State().exception.unwinding = false;
        VM_State().exception.catchFrame = nullptr;
        f->self = VM_State().exception.catchSelf;
        f->other = VM_State().exception.catchOther;
        f->pc = VM_State().exception.catchPc;
        const int32_t idx = f->buffer->IndexAt(f->pc);
        f->nextIndex = idx < 0 ? 0 : idx;
        if (idx < 0) f->pc = f->codeSize;
        // The jump to the handler counts as a branch: code that throws and catches for ever, with no
        // branch of its own, still reaches the message pump (and so a termination signal).
        if ((++VM_State().branchCount & 4095u) == 0) VM_BranchBatch();
    }
    return false;
}

// A call.i site's entry for the fast call: its callee resolved, pre-decoded and its entry point checked.
// Null when the callee has no bytecode or its entry starts no instruction (the handler deals with it).
// The buffer made its table of call sites when it was pre-decoded.
[[gnu::noinline]] const VMCallSite* ResolveCallSite(VMBuffer* b, int32_t idx, int32_t pc, int32_t function,
                                                    int32_t argc) {
    CScript* script = VM_LookupScript(function - VM_FUNC_SCRIPT_BASE);
    CCode* callee = script ? script->GetCode() : nullptr;
    if (!callee || !callee->code || callee->codeLength == 0) return nullptr;
    VMBuffer* cb = callee->code;
    if (!cb->handlers) cb->Predecode();
    const int32_t start = callee->startOffset;
    const int32_t startIdx = cb->IndexAt(start);
    if (startIdx < 0 || start >= cb->runSize) return nullptr;
    VMCallSite& site = *VM_CallSiteAt(b->slots, idx);
    site.buffer = cb;
    site.start = start;
    site.startIdx = startIdx;
    site.needsLocals = !(callee->flags & 4) && cb->usesLocals;
    site.savesSelf = cb->changesSelf;
    site.lean = !site.needsLocals && !site.savesSelf;
    // (call.i is one word and its operand: the caller goes on 8 bytes on, at the next instruction.)
    site.resume = uint64_t(uint32_t(pc + 8)) | uint64_t(uint32_t(idx + 1)) << 32;
    site.state = uint32_t(argc) << kVMRecordArgShift | (site.savesSelf ? kVMRecordSelfSaved : 0u);
    // A body of arithmetic alone over the arguments this site passes runs here, without a call: the site
    // takes a slot of its own, so that the other calls test nothing for it.
    const VMPureBody* pure = VM_PureBodyAt(cb, start);
    site.pure = pure && pure->argumentsNeeded <= argc ? pure : nullptr;
    VMLeafGuard guard;
    if (!site.pure && VM_LeafGuardAt(cb, start, &guard) && guard.argument < argc && guard.returned < argc)
        site.guard = guard;
    if (site.pure) b->slots[idx] = VM_SLOT_CALL_PURE;
    if (site.guard.argument != kVMNoLeafGuard) b->slots[idx] = VM_SLOT_CALL_GUARD;
    site.callee = callee;
    return &site;
}

}  // namespace

int32_t VM_DeclaredArguments(const CScriptRef* ref) {
    // A function value without variables has none to look up (the name's slot is not needed).
    if (!ref->slots && !ref->slotMap) return 0;
    static VariableSlotCache cache;
    const int32_t s = Variable_LookupSlotCached("length", &cache);
    if (s < 0) return 0;
    const RValue* len = ref->slots ? (uint32_t(s) < ref->capacity ? &ref->slots[s] : nullptr)
                                   : ref->slotMap ? ref->slotMap->FindAtHome(s) : nullptr;
    if (!len) return 0;
    switch (len->Kind()) {
    case VALUE_REAL: case VALUE_BOOL: {
        // (a whole number in range, the usual length, converts as it stands)
        const double d = len->val;
        if (d > -2147483649.0 && d < 2147483648.0) return int32_t(d);
        return Double_ToInt32(d);
    }
    case VALUE_INT32: return len->v32;
    case VALUE_INT64: return int32_t(len->v64);
    default: return 0;
    }
}

namespace {
// A call.v the loop makes itself: the callee's code entry and where it starts.
struct MethodEntry {
    CCode* callee;
    int32_t start, startIdx;
};

// The call record of a call.v the loop makes (below the argc arguments, over the function value and the
// object it is called on), the frame's self the object; the caller's self and other come back on return.
inline __attribute__((always_inline)) void PushMethodRecord(VMExecFrame* f, uint8_t* sp, uint32_t argc, CCode* cur,
                                                            int32_t resumePc, int32_t resumeIdx) {
    uint8_t* const rec = sp + 32 - sizeof(VMCallRecord);
    PutResume(rec, resumePc, resumeIdx);
    PutLink(rec, int32_t(f->callRecord - rec), uint32_t(f->localsGiven) | kVMRecordSelfSaved | argc << kVMRecordArgShift);
    RecordPut(rec, offsetof(VMCallRecord, self), f->self);
    RecordPut(rec, offsetof(VMCallRecord, other), f->other);
    RecordPut(rec, offsetof(VMCallRecord, code), cur);
    RecordPut(rec, offsetof(VMCallRecord, locals), f->locals);
    f->callRecord = rec;
    ++f->callDepth;
}

// Whether a function value is a plain call of its script, as the loop enters it itself: a script whose
// code entry it names (if it names one) and no bound self, and a call that passes every argument it
// declares (the general call pads the missing ones). A script function made by the script-object runtime
// names its code and declares its length in a variable of its own; that read costs a slot look-up.
inline __attribute__((always_inline)) bool PlainScriptCall(const CScriptRef* ref, const CCode* callee, uint32_t argc) {
    return (!ref->code || ref->code == callee) && (ref->boundThis.kind & KIND_MASK) != VALUE_OBJECT &&
           (!(reinterpret_cast<uintptr_t>(ref->slots) | reinterpret_cast<uintptr_t>(ref->slotMap)) ||
            VM_DeclaredArguments(ref) <= int32_t(argc));
}

// Whether a call.v of a function value on an object is the site's cached call that the loop enters
// itself: the same script with the same code, on a plain call of it (PlainScriptCall).
inline __attribute__((always_inline)) bool CachedMethod(const CScriptRef* ref, const QDObjectBase* target,
                                                        const VMMethodSite* site, uint32_t argc) {
    return ref && target && ref->kind == OBJECT_KIND_FUNCTION && ref->script == site->script && site->callee &&
           site->script->GetCode() == site->callee && PlainScriptCall(ref, site->callee, argc);
}

// The "Locals" of a method call that gets its own: new ones, chained to the function value's scope, with
// the object for the generational collector; code that keeps its locals keeps them past the return.
[[gnu::noinline]] void MakeMethodLocals(VMExecFrame* f, const CCode* callee, const CScriptRef* ref, QDObjectBase* target) {
    QDObjectBase* const made = VM_CreateLocals(std::max(callee->locals, VM_State().localVariableCount));
    if ((ref->scope.kind & KIND_MASK) == VALUE_OBJECT) made->enclosing = ref->scope.pObj;
    f->locals = made;
    StoreThisInLocals(made, target);
    f->localsGiven = (callee->flags & 2) ? 1 : 0;
}

// A method call's "Locals" (after its record keeps the caller's): none for a callee that reaches none,
// keeps none and has no scope to chain to (nothing can see them), else its own. The object the generational
// collector's Locals would hold is no reason to make them: collections run between steps, never inside a
// call, and the callee is this frame's self meanwhile.
inline __attribute__((always_inline)) void EnterMethodLocals(VMExecFrame* f, uint8_t mode, CCode* callee,
                                                             const CScriptRef* ref, QDObjectBase* target) {
    if (__builtin_expect(mode == kMethodNoLocals ||
                             (mode == kMethodLocalsIfScoped && (ref->scope.kind & KIND_MASK) != VALUE_OBJECT),
                         1)) {
        f->locals = nullptr;
        f->localsGiven = 1;
    } else {
        MakeMethodLocals(f, callee, ref, target);
    }
}

// Enters a script's function value called on an object (call.v: the function on top, the object below
// it, then the argc arguments, which stay where they lie as the callee's) as the general call does, less
// what nothing can see: a callee that reaches no "Locals" object, keeps none and has no scope to chain to
// one gets none. False, with nothing changed, for anything else (the general call decides). The site
// keeps the callee for the loop's own entry of the next call (see L_CALL_VALUE). Out of line: the loop's
// own code stays small.
[[gnu::noinline]] bool EnterMethod(VMExecFrame* f, uint8_t* sp, uint32_t word, CCode* cur, int32_t pc, int32_t idx,
                                   VMMethodSite* site, MethodEntry* out) {
    if (VMCell_Kind(sp) != VALUE_OBJECT || VMCell_Kind(sp + 16) != VALUE_OBJECT) return false;
    CScriptRef* const ref = static_cast<CScriptRef*>(VMCell_Ptr(sp));
    QDObjectBase* const target = static_cast<QDObjectBase*>(VMCell_Ptr(sp + 16));
    if (!ref || ref->kind != OBJECT_KIND_FUNCTION || !ref->script || !target) return false;
    CCode* const callee = ref->script->GetCode();
    const uint32_t argc = word & 0xFFFF;
    if (!callee || !callee->code || callee->codeLength == 0 || (callee->flags & 1) || !PlainScriptCall(ref, callee, argc))
        return false;
    VMBuffer* const cb = callee->code;
    if (!cb->handlers) cb->Predecode();
    const int32_t start = callee->startOffset;
    const int32_t startIdx = cb->IndexAt(start);
    if (startIdx < 0 || start >= cb->runSize) return false;
    // (Code entries keep their buffer, start and flags: what is worked out here holds for every call of
    // the same code.)
    const uint8_t locals = (callee->flags & 4) ? kMethodNoLocals
                           : (!cb->usesLocals && !(callee->flags & 2)) ? kMethodLocalsIfScoped
                                                                       : kMethodOwnLocals;
    *site = {ref->script, callee, start, startIdx, locals, nullptr, site->fills + 1};
    // A body that is a run over self's variables and the arguments this site passes: the loop may run it
    // here (RunFieldBody). Its own locals (temporaries) it keeps in registers: not for code that keeps its
    // "Locals" past the call.
    if (!(callee->flags & 2)) {
        const VMFieldBody* const body = VM_FieldBodyAt(cb, start);
        if (body && body->argumentsNeeded <= int32_t(argc) && (body->localCount == 0 || locals == kMethodOwnLocals))
            site->body = body;
    }
    PushMethodRecord(f, sp, argc, cur, pc + VM_InstructionSize(word), idx + 1);
    EnterMethodLocals(f, locals, callee, ref, target);
    f->self = reinterpret_cast<CInstance*>(target);
    *out = {callee, start, startIdx};
    return true;
}

// A field body's steps over value cells, with the handlers' integer and bool rules (RunFieldBody, once its
// values are checked). Out of line: the register form stays lean.
[[gnu::noinline]] bool RunFieldSteps(const VMFieldBody* body, RValue* const* vars, const uint8_t* args,
                                     uint8_t* result, uint32_t* branches, bool keepFlags) {
    using namespace vm_fast;
    const int32_t count = body->count;
    alignas(16) uint8_t stack[16 * kVMFieldDepthMax];
    uint8_t* top = stack;  // the next item's cell
    alignas(16) uint8_t locals[16 * kVMFieldLocalsMax];
    uint32_t ran = 0;
    for (int32_t k = 0; k < count; ++k) {
        const VMFieldStep& step = body->steps[k];
        switch (step.kind) {
        case VMFieldStep::kCompareBranch: {
            // (as set.v.v then bt or bf: the items are numbers)
            top -= 32;
            const uint32_t kl = VMCell_Kind(top), kr = VMCell_Kind(top + 16);
            const double d = RealKind(kl) && RealKind(kr) ? VMCell_F64(top) - VMCell_F64(top + 16)
                                                          : MixedDiff(top, kl, top + 16, kr);
            ++ran;
            if (TestDiff(step.op & 7, d) == ((step.op & 8) != 0)) k = int32_t(step.argument) - 1;
            break;
        }
        case VMFieldStep::kField: std::memcpy(top, static_cast<const void*>(vars[step.argument]), 16); top += 16; break;
        case VMFieldStep::kArgument: std::memcpy(top, args + 16 * size_t(step.argument), 16); top += 16; break;
        case VMFieldStep::kReal: StoreRealCell(top, step.c); top += 16; break;
        case VMFieldStep::kOperation: {
            top -= 16;
            uint8_t* const l = top - 16;
            const uint32_t kl = VMCell_Kind(l), kr = VMCell_Kind(top);
            if (__builtin_expect(RealKind(kl) && RealKind(kr), 1)) {
                const double a = VMCell_F64(l), b = VMCell_F64(top);
                StoreRealCell(l, LoopOp(step.op, a, b));
            } else {
                MixedArith(step.op, l, kl, top, kr, l);
            }
            break;
        }
        case VMFieldStep::kStore: {
            top -= 16;
            RValue* const y = vars[step.argument];
            const uint32_t flags = y->flags;
            std::memcpy(static_cast<void*>(y), top, 16);
            if (keepFlags) y->flags = flags;  // (KeepsFlags)
            break;
        }
        case VMFieldStep::kLocal: std::memcpy(top, locals + 16 * size_t(step.argument), 16); top += 16; break;
        case VMFieldStep::kLocalStore: top -= 16; std::memcpy(locals + 16 * size_t(step.argument), top, 16); break;
        }
    }
    ClearReadErrors();
    if (body->returns) std::memcpy(result, stack, 16);
    else StoreRealCell(result, 0.0);
    *branches = ran;
    return true;
}

// Whether every argument cell is a plain value (nothing a return would let go).
[[gnu::noinline]] bool PlainArguments(const uint8_t* args, uint32_t argc) {
    for (uint32_t i = 0; i < argc; ++i)
        if (!vm_fast::PlainKind(VMCell_Kind(args + 16 * i))) return false;
    return true;
}

// A field body's register form (realOps) over registers holding its variables' and arguments' reals:
// the constants loaded, the operations run, the read errors cleared and the body's value in the result.
// (Store(v, x) writes variable v.)
template <typename Store>
inline __attribute__((always_inline)) void RunFieldOps(const VMFieldBody* body, double* regs, Store store,
                                                       uint8_t* result, uint32_t* branches) {
    using namespace vm_fast;
    // (the first constants as one fixed copy: a copy of the count's size is a string move, slow to start)
    std::memcpy(regs + kVMFieldConstBase, body->constants, 4 * sizeof(double));
    if (__builtin_expect(body->constCount > 4, 0))
        std::memcpy(regs + kVMFieldConstBase + 4, body->constants + 4, sizeof(double) * size_t(body->constCount - 4));
    // A store writes its variable's register and the variable itself (nothing sees the order).
    uint32_t ran = 0;
    const int32_t opCount = body->opCount;
    for (int32_t k = 0; k < opCount;) {
        const VMPureOp& op = body->ops[k];
        const double l = regs[op.l], r = regs[op.r];
        if (__builtin_expect(op.op & kVMFieldBranchOp, 0)) {
            ++ran;
            k = TestDiff(op.op & 7, l - r) == ((op.op & 8) != 0) ? op.dst : k + 1;
            continue;
        }
        const double x = op.op == VMOP_ADD ? l + r : op.op == VMOP_SUB ? l - r : op.op == VMOP_MUL ? l * r : l;
        regs[op.dst] = x;
        if (op.dst < kVMFieldVariablesMax) store(op.dst, x);
        ++k;
    }
    *branches = ran;
    ClearReadErrors();
    StoreRealCell(result, body->returns ? regs[body->result] : 0.0);
}
inline __attribute__((always_inline)) void RunFieldRegisters(const VMFieldBody* body, double* regs, RValue* const* vars,
                                                             uint8_t* result, uint32_t* branches, uint32_t keptFlags) {
    RunFieldOps(
        body, regs,
        [vars, keptFlags](uint32_t v, double x) __attribute__((always_inline)) {
            vm_fast::StoreRealVariable(vars[v], x, keptFlags);
        },
        result, branches);
}

// Whether a method call's body may run where it is called (FieldBodyRun's first two tests): its call would
// make no "Locals" another could see, and its branches do not reach the loop's next message pump.
inline __attribute__((always_inline)) bool FieldBodyMayRun(const VMMethodSite* site, const CScriptRef* ref, uint32_t bc) {
    if (site->locals != kMethodNoLocals && (ref->scope.kind & KIND_MASK) == VALUE_OBJECT)
        return false;
    const VMFieldBody* const body = site->body;
    return body->branches == 0 || (bc & 4095u) + uint32_t(body->branches) < 4096u;
}

// A cached method whose body is a run over self's variables (VMFieldBody), run where it is called over the
// call's argument cells: self's variables changed as the body changes them, the read errors cleared and the
// call's value in the result cell, all the call would do when its "Locals" (if any) hold only the body's
// temporaries and its arguments hold nothing to let go. False, with nothing changed, when a variable is missing, one it reads
// holds no number or one it stores a value to let go: the call is made, and its handlers decide and report.
// A body's branches count as the loop's (bc on entry; the branches run in *branches): one that would be a
// multiple of 4096 goes to the general path there (the message pump), so such a run makes the call.
inline __attribute__((always_inline)) bool FieldBodyRun(const VMMethodSite* site, const CScriptRef* ref,
                                                        QDObjectBase* target, const uint8_t* args, uint32_t argc,
                                                        uint8_t* result, uint32_t bc, uint32_t* branches) {
    using namespace vm_fast;
    if (!FieldBodyMayRun(site, ref, bc)) return false;
    const VMFieldBody* const body = site->body;
    // Every value checked first, so that once the body runs nothing can fail: its operations then see
    // numbers alone, and its stores plain values. Reals alone (a real's kind word is 0) run in registers.
    // The arguments it reads are numbers; the others hold nothing to let go (the call would release them).
    // (Each value's double goes to its register on the way, for the register form.)
    double regs[kVMFieldRegisters];
    uint32_t kinds = 0;
    const uint32_t needed = uint32_t(body->argumentsNeeded);
    // (NumberKind and PlainKind as masks, so that nothing here is a call)
    constexpr uint32_t kNumbers = (1u << VALUE_REAL) | (1u << VALUE_BOOL) | (1u << VALUE_INT32) | (1u << VALUE_INT64);
    constexpr uint32_t kPlain = kNumbers | (1u << VALUE_UNDEFINED);
    auto number = [](uint32_t kind) __attribute__((always_inline)) { return kind < 32 && ((kNumbers >> kind) & 1u); };
    auto plain = [](uint32_t kind) __attribute__((always_inline)) {
        const uint32_t k = kind & KIND_MASK;
        return k < 32 && ((kPlain >> k) & 1u);
    };
    for (uint32_t n = 0; n < argc; ++n) {
        const uint8_t* const cell = args + 16 * size_t(n);
        const uint32_t kind = VMCell_Kind(cell);
        if (n < needed) {
            if (!number(kind)) return false;
            kinds |= kind;
        } else if (!plain(kind)) {
            return false;
        }
        if (n < 8) regs[kVMFieldArgBase + n] = VMCell_F64(cell);
    }
    // (self as the call would make it: FieldObject's reading of it)
    CInstance* const self = reinterpret_cast<CInstance*>(target);
    QDObjectBase* const o = Instance_World() ? Instance_World()->AsObject(self) : target;
    RValue* vars[kVMFieldVariablesMax];
    // A variable read first holds a number; one stored first, a plain value.
    auto take = [&](int32_t v, RValue* y) __attribute__((always_inline)) {
        const uint32_t kind = y->kind;
        if (body->readFirst[v]) {
            if (!number(kind)) return false;
            kinds |= kind;
        } else if (!plain(kind)) {
            return false;
        }
        vars[v] = y;
        regs[v] = y->val;
        return true;
    };
    if (o && o->slots && o->slotCount != 0) {
        // (FieldSlot's reading of the dense slots: one bounds test for them all)
        RValue* const dense = o->slots;
        if (body->slotLimit > o->capacity) return false;
        for (int32_t v = 0; v < body->variableCount; ++v)
            if (!take(v, dense + body->variableSlots[v])) return false;
    } else {
        for (int32_t v = 0; v < body->variableCount; ++v) {
            RValue* const y = FieldSlot(o, body->variableRefs[v]);
            if (!y || !take(v, y)) return false;
        }
    }
    static_assert(VALUE_REAL == 0, "a real's kind word is 0");
    if (kinds == VALUE_REAL && body->realOps) {
        RunFieldRegisters(body, regs, vars, result, branches, KeptFlagsMask(o));
        return true;
    }
    return RunFieldSteps(body, vars, args, result, branches, KeepsFlags(o));
}

// RunFieldBody out of line, for the member call and call.v paths: the loop's own registers stay its own.
[[gnu::noinline]] bool RunFieldBody(const VMMethodSite* site, const CScriptRef* ref, QDObjectBase* target,
                                    const uint8_t* args, uint32_t argc, uint8_t* result, uint32_t bc,
                                    uint32_t* branches) {
    return FieldBodyRun(site, ref, target, args, argc, result, bc, branches);
}

// A method call statement whose body has a register form, run with its operands read straight into the
// registers, with no argument cells made and checked again: every operand and every variable the body
// reads first a real, every variable it stores first a plain value. False, with nothing changed, for
// anything else (the cells are then made and FieldBodyRun decides).
inline __attribute__((always_inline)) bool RunRealStatement(const VMMethodRun* run, const VMMethodSite* site,
                                                            const CScriptRef* ref, QDObjectBase* target,
                                                            RValue* lslots, uint32_t lcap, vm_fast::VMArgs args,
                                                            uint8_t* result, uint32_t bc, uint32_t* branches) {
    using namespace vm_fast;
    const VMFieldBody* const body = site->body;
    if (!body->realOps || !FieldBodyMayRun(site, ref, bc)) return false;
    double regs[kVMFieldRegisters];
    // (argument 0 the last pushed; a statement's operands all fit the argument registers)
    static_assert(kVMCallRunArgsMax <= 8, "a statement's arguments fit the registers");
    const int32_t argc = run->argc;
    for (int32_t k = 0; k < argc; ++k) {
        const VMCallOperand& op = run->operands[k];
        double& reg = regs[kVMFieldArgBase + argc - 1 - k];
        if (!op.variable) {
            reg = op.c;
            continue;
        }
        const uint8_t* const c = VarCellAt(lslots, lcap, args, op.word, op.ref);
        if (!c || VMCell_Kind(c) != VALUE_REAL) return false;
        reg = VMCell_F64(c);
    }
    // (self as FieldBodyRun finds it)
    InstanceWorld* const w = Instance_World();
    QDObjectBase* const o =
        !w || w->objectAtInstance ? target : w->AsObject(reinterpret_cast<CInstance*>(target));
    if (!o || o->slotCount == 0) return false;
    const int32_t count = body->variableCount;
    // (a real first: the common kind passes one test)
    auto usable = [body](const RValue* y, int32_t v) __attribute__((always_inline)) {
        return y->kind == VALUE_REAL || (!body->readFirst[v] && PlainKind(y->kind));
    };
    if (RValue* const dense = o->slots) {
        // Dense slots: one bounds test for every variable, and the stores find theirs from the slot list.
        if (body->slotLimit > o->capacity) return false;
        for (int32_t v = 0; v < count; ++v) {
            const RValue* const y = dense + body->variableSlots[v];
            if (!usable(y, v)) return false;
            regs[v] = y->val;
        }
        const uint32_t keptFlags = KeptFlagsMask(o);
        RunFieldOps(
            body, regs,
            [dense, body, keptFlags](uint32_t v, double x) __attribute__((always_inline)) {
                StoreRealVariable(dense + body->variableSlots[v], x, keptFlags);
            },
            result, branches);
        return true;
    }
    RValue* vars[kVMFieldVariablesMax];
    for (int32_t v = 0; v < count; ++v) {
        RValue* const y = FieldSlot(o, body->variableRefs[v]);
        if (!y || !usable(y, v)) return false;
        vars[v] = y;
        regs[v] = y->val;
    }
    RunFieldRegisters(body, regs, vars, result, branches, KeptFlagsMask(o));
    return true;
}

// What a method call statement's run (VMMethodRun) found when its call is the site's cached method: the
// function value, the object it is called on and the arguments' cells as the pushes would leave them.
struct MethodStatement {
    const CScriptRef* ref;
    QDObjectBase* target;
    uint32_t branches;  // the body's branches run (kStatementRan)
    alignas(16) uint8_t cells[16 * kVMCallRunArgsMax];
};
enum : int { kStatementGeneral, kStatementRan, kStatementEnter };

// A method call statement bound to its site's body (VMMethodRun::bound), run from the operands, the object's
// dense slots and the run's registers: what RunRealStatement does when every operand and every variable the
// body reaches holds a real (kind and marks 0) and self's variables are dense slots, with what holds for
// every call of the binding checked once by it. False, with nothing changed, for anything else: the object
// or its member not as the site cached them, "Locals" the call would make, a branch reaching the message
// pump, a value of another kind, slots too few. The general run then decides.
inline __attribute__((always_inline)) bool BoundMethodRun(const VMMethodRun* run, const VMMethodSite* site,
                                                          RValue* lslots, uint32_t lcap, vm_fast::VMArgs args,
                                                          uint8_t* result, uint32_t bc, uint32_t* branches) {
    using namespace vm_fast;
    const uint8_t* const oc = VarCellAt(lslots, lcap, args, run->objectWord, run->objectRef);
    if (!oc || VMCell_Kind(oc) != VALUE_OBJECT) return false;
    QDObjectBase* const target = static_cast<QDObjectBase*>(VMCell_Ptr(oc));
    // (self as FieldBodyRun finds it: the object itself unless the instances keep their variables apart)
    InstanceWorld* const w = Instance_World();
    const bool direct = !w || w->objectAtInstance;
    // (the member as FieldSlot reads a dense slot; when self is the object, one test covers the member's
    // slot and the body's)
    if (!target || !target->slots || target->slotCount == 0 ||
        (direct ? run->boundCapacity : run->boundMemberSlot + 1) > target->capacity)
        return false;
    const RValue& m = target->slots[run->boundMemberSlot];
    if (m.kind != VALUE_OBJECT) return false;
    const CScriptRef* const ref = static_cast<const CScriptRef*>(m.pObj);
    // (CachedMethod, for a plain function value alone: the object is there, and a site with a body has its
    // callee. A function value with variables of its own, or one naming its code, takes the run over
    // cells, which checks its declared arguments: that look-up here, a call, made every bound run slower.)
    if (!ref || ref->kind != OBJECT_KIND_FUNCTION || ref->script != site->script ||
        site->script->GetCode() != site->callee ||
        (reinterpret_cast<uintptr_t>(ref->code) | reinterpret_cast<uintptr_t>(ref->slots) |
         reinterpret_cast<uintptr_t>(ref->slotMap)) ||
        (ref->boundThis.kind & KIND_MASK) == VALUE_OBJECT)
        return false;
    // (FieldBodyMayRun)
    if (run->boundLocalsTest && (ref->scope.kind & KIND_MASK) == VALUE_OBJECT)
        return false;
    if (run->boundBranches != 0 && (bc & 4095u) + uint32_t(run->boundBranches) >= 4096u) return false;
    QDObjectBase* o = target;
    if (__builtin_expect(!direct, 0)) {
        o = w->AsObject(reinterpret_cast<CInstance*>(target));
        if (!o || !o->slots || o->slotCount == 0 || run->boundSlotLimit > o->capacity) return false;
    }
    if (run->boundLocalLimit > lcap) return false;
    RValue* const dense = o->slots;
    if (run->boundArgumentLimit != 0 && run->boundArgumentLimit > args.Count()) return false;
    // Every value read (its kind or'ed: a real's is 0, so one test passes them all).
    const uint8_t* const from[] = {reinterpret_cast<const uint8_t*>(lslots), args.Cells(),
                                   reinterpret_cast<const uint8_t*>(dense)};
    double* const regs = run->boundRegs;
    uint32_t kinds = 0;
    const int32_t reads = run->boundReads;
    auto read = [&](const VMBoundMethodRead& r) __attribute__((always_inline)) {
        const uint8_t* const c = from[r.from] + 16 * size_t(r.index);
        kinds |= VMCell_Kind(c);
        regs[r.reg] = VMCell_F64(c);
    };
    // (a statement reads an operand and a variable or two: the first two without the loop's count)
    int32_t k = 0;
    if (__builtin_expect(reads >= 2, 1)) {
        read(run->boundReadList[0]);
        read(run->boundReadList[1]);
        k = 2;
    }
    for (; k < reads; ++k) read(run->boundReadList[k]);
    static_assert(VALUE_REAL == 0, "a real's kind word is 0");
    if (kinds != VALUE_REAL) return false;
    // The operations (RunFieldOps'), a store writing its register and its slot.
    const uint32_t keptFlags = KeptFlagsMask(o);
    uint32_t ran = 0;
    const VMBoundMethodOp* const ops = run->boundOps;
    const VMBoundMethodOp* const end = ops + run->boundOpCount;
    for (const VMBoundMethodOp* at = ops; at != end;) {
        const VMBoundMethodOp& op = *at;
        const double l = regs[op.l], r = regs[op.r];
        double x;
        switch (op.kind) {
        case kBoundAdd: x = l + r; break;
        case kBoundSub: x = l - r; break;
        case kBoundMul: x = l * r; break;
        case kBoundCopy: x = l; break;
        case kBoundAddStore: x = l + r; StoreRealVariable(dense + op.slot, x, keptFlags); break;
        case kBoundSubStore: x = l - r; StoreRealVariable(dense + op.slot, x, keptFlags); break;
        case kBoundMulStore: x = l * r; StoreRealVariable(dense + op.slot, x, keptFlags); break;
        case kBoundCopyStore: x = l; StoreRealVariable(dense + op.slot, x, keptFlags); break;
        case kBoundBranch:
            ++ran;
            at = TestDiff(op.slot & 7, l - r) == ((op.slot & 8) != 0) ? ops + op.dst : at + 1;
            continue;
        default: __builtin_unreachable();
        }
        regs[op.dst] = x;
        ++at;
    }
    *branches = ran;
    ClearReadErrors();
    // (a statement that pops the call's value has no use for it)
    if (!run->pops) StoreRealCell(result, run->boundReturns ? regs[run->boundResult] : 0.0);
    return true;
}

// RunMethodStatement's run over cells, for a statement its bound run does not take.
[[gnu::noinline]] int MethodStatementCells(const VMMethodRun* run, const VMMethodSite* site, RValue* lslots,
                                           uint32_t lcap, vm_fast::VMArgs args, uint8_t* result, uint32_t bc,
                                           MethodStatement* out) {
    using namespace vm_fast;
    const uint8_t* const o = VarCellAt(lslots, lcap, args, run->objectWord, run->objectRef);
    if (!o || VMCell_Kind(o) != VALUE_OBJECT) return kStatementGeneral;
    QDObjectBase* const target = static_cast<QDObjectBase*>(VMCell_Ptr(o));
    const RValue* const m = MemberSlot(target, run->memberRef);
    if (!m || m->kind != VALUE_OBJECT) return kStatementGeneral;
    const CScriptRef* const ref = static_cast<const CScriptRef*>(m->pObj);
    if (!CachedMethod(ref, target, site, uint32_t(run->argc))) return kStatementGeneral;
    if (site->body && RunRealStatement(run, site, ref, target, lslots, lcap, args, result, bc, &out->branches))
        return kStatementRan;
    // The arguments' cells as the pushes would leave them (argument 0 the last pushed).
    const int32_t argc = run->argc;
    for (int32_t k = 0; k < argc; ++k) {
        const VMCallOperand& op = run->operands[k];
        uint8_t* const cell = out->cells + 16 * (argc - 1 - k);
        if (!op.variable) {
            StoreRealCell(cell, op.c);
            continue;
        }
        const uint8_t* const c = VarCellAt(lslots, lcap, args, op.word, op.ref);
        if (!c || !PlainKind(VMCell_Kind(c))) return kStatementGeneral;
        std::memcpy(cell, c, 16);
    }
    if (site->body && FieldBodyRun(site, ref, target, out->cells, uint32_t(argc), result, bc, &out->branches))
        return kStatementRan;
    out->ref = ref;
    out->target = target;
    return kStatementEnter;
}

// A method call statement: kStatementRan when the site's body ran from the arguments' values (its value in
// *result), kStatementEnter when the site's cached method is to be entered (what for in *out),
// kStatementGeneral for anything else (the statement's own instructions decide). The run is bound again
// whenever its site is filled again. Out of line, as RunFieldBody.
[[gnu::noinline]] int RunMethodStatement(const VMMethodRun* run, const VMMethodSite* site, RValue* lslots,
                                         uint32_t lcap, vm_fast::VMArgs args, uint8_t* result, uint32_t bc,
                                         MethodStatement* out) {
    if (__builtin_expect(run->boundFills != site->fills, 0)) VM_BindMethodRun(const_cast<VMMethodRun*>(run), site);
    if (run->bound == kMethodRunBound && BoundMethodRun(run, site, lslots, lcap, args, result, bc, &out->branches))
        return kStatementRan;
    return MethodStatementCells(run, site, lslots, lcap, args, result, bc, out);
}

[[gnu::noinline]] void ReleaseArguments(uint8_t* args, int32_t argc) {
    for (int32_t i = 0; i < argc; ++i) {
        uint8_t* cell = args + 16 * i;
        if (!vm_fast::PlainKind(VMCell_Kind(cell))) VMCell_ReleaseVar(cell);
    }
}

// An instruction that would take items the running call does not have.
[[gnu::noinline, gnu::cold]] void StackUnderflow(VMExecFrame* f) { VM_Fail(f, "Stack underflow"); }

// Whether the frame's result is the cell at sp (CopyResult takes it).
bool TakesResult(const VMExecFrame* f, const uint8_t* sp, const RValue* result) {
    if (!result || f->stopped || VM_State().exception.unwinding || sp + 16 > f->callRecord) return false;
    const uint32_t kind = VMCell_Kind(sp) & KIND_MASK;
    return f->returned || kind <= VALUE_ITERATOR || kind == VALUE_UNSET;
}

// Out of line, as the loop's other exits are: inlined at the loop's end, gcc gave the loop's registers out
// worse.
[[gnu::noinline]] void CopyResult(VMExecFrame* f, uint8_t* sp, RValue* result) {
    if (TakesResult(f, sp, result)) {
        RValue_ReleaseToUndefined(result);
        VMCell_LoadVar(result, sp);
    }
}

// Code that ran off its end with items left on the stack: what the code decides they are is let go, but
// for the cell the frame takes as its result (at the top of the frame, with `result`). A called script's
// stack is then empty; the top keeps sp for its result. Not after a ret or exit at the top (its handler
// dealt with what was left). Out of line: compiler-written code ends with nothing left.
[[gnu::noinline, gnu::cold]] uint8_t* ReleaseLeftAtEnd(VMExecFrame* f, uint8_t* sp, RValue* result) {
    if (f->ended || !f->ccode || !f->ccode->code) return sp;
    const VMBuffer* b = f->ccode->code;
    if (f->callDepth > 0 || !TakesResult(f, sp, result))
        return VM_ReleaseLeft(b, f->ccode->startOffset, b->runSize, sp, f->callRecord) ? f->callRecord : sp;
    VM_ReleaseLeft(b, f->ccode->startOffset, b->runSize, sp, f->callRecord, 16);
    return sp;
}

// The interpreter frame as the debugger hooks see it.
class ExecDebugFrame final : public VMDebugFrame {
public:
    explicit ExecDebugFrame(VMExecFrame* f) : f_(f) {}
    uint8_t* Code() override { return const_cast<uint8_t*>(f_->code); }
    int32_t CodeSize() override { return f_->codeSize; }
    int32_t& PC() override { return f_->pc; }
    const char* Source() override { return f_->source; }
    int32_t LineAt(int32_t offset) override {
        if (!f_->lineTable || !f_->lineTable->code) return -1;
        const VMLineEntry* e = LineTable_Find(reinterpret_cast<const VMLineEntry*>(f_->lineTable->code),
                                              uint32_t(f_->lineTable->size / 8), offset);
        return Code_GetLineNumber(e, f_->source, nullptr);
    }
    int32_t StepDepth() override {
        int32_t depth = 0;
        for (const VMExecFrame* p = f_; p; p = p->previous) depth += 1 + p->callDepth;
        return depth;
    }
    void MakeCurrent() override { VM_State().currentFrame = f_; }
    uint8_t* RunHandler(uint32_t word, uint8_t* sp, const uint8_t* operand) override {
        // The handlers find the instruction's own offset (branches, error reports) in the frame.
        f_->currentOffset = int32_t(operand - f_->code) - 4;
        if (__builtin_expect(sp + VM_StackNeed(word, operand) > f_->callRecord, 0)) {
            StackUnderflow(f_);
            return sp;
        }
        if ((word >> 24) == VMOP_BREAK) return VM_DoBreak(*this, word, sp, operand);
        return g_VMHandlers[(word >> 24) & 0x1F](word, sp, operand, f_);
    }
    bool Stopped() override { return f_->stopped; }
    void* Native() override { return f_; }

private:
    VMExecFrame* f_;
};

// The debug loop from the frame's PC on: every word decoded here, through the raw handlers.
uint8_t* DebugLoopBody(VMExecFrame* f, uint8_t* sp) {
    ExecDebugFrame d(f);
    for (;;) {
        // runSize covers whole instructions only, so a word's operand is always inside the code.
        while (f->pc >= 0 && f->pc + 4 <= f->codeSize) {
            sp = VM_DebugExecuteOne(d, sp);
            if (__builtin_expect(sp - f->stackBlock < VM_STACK_MARGIN, 0)) sp = VM_GrowStack(sp, f, VM_STACK_MARGIN);
            if (VM_State().interrupt) {
                if (HandleInterrupt(f, sp)) return sp;
                VM_State().interrupt = VM_State().exception.unwinding || VM_DebugActive();
            }
        }
        if (f->callDepth > 0) {
            if (sp < f->callRecord) sp = ReleaseLeftAtEnd(f, sp, nullptr);
            sp = VM_Return(sp, f);
            sp -= 16;
            VMCell_StoreReal(sp, 0.0);
            continue;
        }
        return sp;
    }
}

// Passes of a loop plan with element runs among its stores, whose operands were checked as for the others
// (an index a real, an element store's value plain, an element operation's value a real): the element
// is looked up on every pass, the array being the script's to change. 0: the test left the loop; 1: the
// message pump is due before the test; 2: before the branch back; 3 + k: store k's element is not one its
// run takes as it stands (no array, out of reach, shared, not a real), and that run goes on from there.
template <int Cmp>
int RunElementPasses(const vm_fast::VMLoopPlan* plan, const uint8_t* iv, const uint8_t* nv, uint8_t* const* xs,
                     uint8_t* const* ws, RValue* const* ys, RValue* lslots, uint32_t& counter) {
    using namespace vm_fast;
    uint32_t bc = counter;
    const int32_t count = plan->count;
    const double n = plan->n;
    const bool exitWhen = plan->exitWhen;
    const double e = VM_State().compareEpsilon;
    int out = 0;
    for (;;) {
        if (((bc + 1) & 4095u) == 0) {
            out = 1;
            break;
        }
        ++bc;
        if (TestDiff(Cmp, VMCell_F64(iv) - (nv ? VMCell_F64(nv) : n), e) == exitWhen) break;
        for (int32_t k = 0; k < count; ++k) {
            const VMLoopStore& st = plan->stores[k];
            if (st.element == 1) {
                RValue* const cell = WritableElement(&lslots[st.a], IndexOfReal(VMCell_F64(ws[k])));
                if (!cell) {
                    counter = bc;
                    return 3 + k;
                }
                std::memcpy(static_cast<void*>(cell), xs[k], 16);
                continue;
            }
            double r;
            if (st.element == 2) {
                const RValue* const cell = ReadableElement(&lslots[st.a], IndexOfReal(VMCell_F64(ws[k])));
                if (!cell || !RealKind(cell->kind)) {
                    counter = bc;
                    return 3 + k;
                }
                r = LoopOp(st.op, VMCell_F64(xs[k]), cell->val);
            } else {
                // (w read before x, as the run pushes them)
                const double w = st.sum ? VMCell_F64(ws[k]) : 0.0;
                r = LoopOp(st.op, VMCell_F64(xs[k]), st.c);
                if (st.sum) r = w + r;
            }
            StoreRealCell(reinterpret_cast<uint8_t*>(ys[k]), r);
        }
        if (((bc + 1) & 4095u) == 0) {
            out = 2;
            break;
        }
        ++bc;
    }
    counter = bc;
    return out;
}
// The same for the commonest shape: an element run at the index the loop counts with, then the step of that
// local (a[i] = x or y = x op a[i]; i = i op c), the counter kept in a register and written through.
template <int Cmp, int Element>
int RunElementStepPasses(const vm_fast::VMLoopPlan* plan, const uint8_t* nv, RValue* iy, const uint8_t* x0, RValue* y0,
                         RValue* s, uint32_t& counter) {
    using namespace vm_fast;
    uint32_t bc = counter;
    const double n = plan->n;
    const bool exitWhen = plan->exitWhen;
    const double e = VM_State().compareEpsilon;
    const uint8_t op0 = plan->stores[0].op, op1 = plan->stores[1].op;
    const double c1 = plan->stores[1].c;
    double v = iy->val;
    int out = 0;
    for (;;) {
        if (((bc + 1) & 4095u) == 0) {
            out = 1;
            break;
        }
        ++bc;
        if (TestDiff(Cmp, v - (nv ? VMCell_F64(nv) : n), e) == exitWhen) break;
        const int32_t index = IndexOfReal(v);
        if (Element == 1) {
            RValue* const cell = WritableElement(s, index);
            if (!cell) {
                out = 3;
                break;
            }
            std::memcpy(static_cast<void*>(cell), x0, 16);
        } else {
            const RValue* const cell = ReadableElement(s, index);
            if (!cell || !RealKind(cell->kind)) {
                out = 3;
                break;
            }
            StoreRealCell(reinterpret_cast<uint8_t*>(y0), LoopOp(op0, VMCell_F64(x0), cell->val));
        }
        v = LoopOp(op1, v, c1);
        StoreRealCell(reinterpret_cast<uint8_t*>(iy), v);
        if (((bc + 1) & 4095u) == 0) {
            out = 2;
            break;
        }
        ++bc;
    }
    counter = bc;
    return out;
}
template <int Cmp>
int RunElementPassesOf(const vm_fast::VMLoopPlan* plan, const uint8_t* iv, const uint8_t* nv, uint8_t* const* xs,
                       uint8_t* const* ws, RValue* const* ys, RValue* lslots, uint32_t& bc) {
    const vm_fast::VMLoopStore& s0 = plan->stores[0];
    const vm_fast::VMLoopStore& s1 = plan->stores[1];
    const int32_t i = plan->i;
    if (plan->count == 2 && i >= 0 && s0.element && s0.i == i && !s1.element && !s1.sum && s1.x == i &&
        int32_t(s1.y) == i && (s0.element == 1 || int32_t(s0.y) != i)) {
        return s0.element == 1 ? RunElementStepPasses<Cmp, 1>(plan, nv, ys[1], xs[0], nullptr, &lslots[s0.a], bc)
                               : RunElementStepPasses<Cmp, 2>(plan, nv, ys[1], xs[0], ys[0], &lslots[s0.a], bc);
    }
    return RunElementPasses<Cmp>(plan, iv, nv, xs, ws, ys, lslots, bc);
}
int RunElementLoop(const vm_fast::VMLoopPlan* plan, const uint8_t* iv, const uint8_t* nv, uint8_t* const* xs,
                   uint8_t* const* ws, RValue* const* ys, RValue* lslots, uint32_t& bc) {
    switch (plan->cmp) {
    case VMCMP_LT: return RunElementPassesOf<VMCMP_LT>(plan, iv, nv, xs, ws, ys, lslots, bc);
    case VMCMP_LE: return RunElementPassesOf<VMCMP_LE>(plan, iv, nv, xs, ws, ys, lslots, bc);
    case VMCMP_EQ: return RunElementPassesOf<VMCMP_EQ>(plan, iv, nv, xs, ws, ys, lslots, bc);
    case VMCMP_NE: return RunElementPassesOf<VMCMP_NE>(plan, iv, nv, xs, ws, ys, lslots, bc);
    case VMCMP_GE: return RunElementPassesOf<VMCMP_GE>(plan, iv, nv, xs, ws, ys, lslots, bc);
    case VMCMP_GT: return RunElementPassesOf<VMCMP_GT>(plan, iv, nv, xs, ws, ys, lslots, bc);
    default: return RunElementPassesOf<0>(plan, iv, nv, xs, ws, ys, lslots, bc);
    }
}

// A loop plan with element runs: its operands checked as the other plans' are (an index a real, an element
// store's value plain, an element operation's value a real), then its passes (RunElementLoop's results),
// or -1 with nothing done when the runs must take the loop.
__attribute__((noinline)) int RunElementPlan(const vm_fast::VMLoopPlan* plan, RValue* lslots, uint32_t lcap, vm_fast::VMArgs args,
                                             uint32_t& bc) {
    using namespace vm_fast;
    uint8_t* xs[kLoopStoresMax];
    uint8_t* ws[kLoopStoresMax];
    RValue* ys[kLoopStoresMax];
    const uint8_t* iv = LoopSlot(lslots, lcap, args, plan->i);
    if (!iv || !RealKind(VMCell_Kind(iv))) return -1;
    const uint8_t* nv = plan->nRead ? LoopSlot(lslots, lcap, args, plan->nAt) : nullptr;
    if (plan->nRead && (!nv || !RealKind(VMCell_Kind(nv)))) return -1;
    for (int32_t k = 0; k < plan->count; ++k) {
        const VMLoopStore& st = plan->stores[k];
        xs[k] = LoopSlot(lslots, lcap, args, st.x);
        if (!xs[k]) return -1;
        if (st.element) {
            // (the index's cell in ws; an element store has no y)
            ws[k] = LoopSlot(lslots, lcap, args, st.i);
            ys[k] = st.element == 2 && st.y < lcap ? &lslots[st.y] : nullptr;
            if (!ws[k] || !RealKind(VMCell_Kind(ws[k])) || uint32_t(st.a) >= lcap) return -1;
            if (st.element == 1 ? !PlainKind(VMCell_Kind(xs[k]))
                                : !RealKind(VMCell_Kind(xs[k])) || !ys[k] || !PlainKind(ys[k]->kind))
                return -1;
            continue;
        }
        ys[k] = st.y < lcap ? &lslots[st.y] : nullptr;
        if (!RealKind(VMCell_Kind(xs[k])) || !ys[k] || !PlainKind(ys[k]->kind)) return -1;
        ws[k] = st.sum ? LoopSlot(lslots, lcap, args, st.w) : xs[k];
        if (!ws[k] || !RealKind(VMCell_Kind(ws[k]))) return -1;
    }
    ClearReadErrors();
    return RunElementLoop(plan, iv, nv, xs, ws, ys, lslots, bc);
}

// Whether script calls and returns go to their handlers for the trace or the profiler: only handlers
// switch them, so the loop works this out when it starts and after each handler, and its fast calls and
// returns test one flag.
inline void NoteCallHooks() { VM_State().callHooks = VM_State().scriptTrace || VM_State().profiling; }

// The loop, made once with the fast paths and once without them (every instruction to its handler, the
// loop's own forms too): each has its dispatch table at a fixed place. Cross-jumping would merge the fast
// paths' dispatch jumps back into one. Registers are given out over the function as one region: given out
// by regions, the slots every dispatch reads were kept on the stack and read again at each dispatch.
// (gcc's own options; clang has no per-function optimisation options.)
#if defined(__clang__)
#define QD_LOOP_OPTIONS
#else
#define QD_LOOP_OPTIONS __attribute__((optimize("no-crossjumping", "no-gcse", "ira-region=one", "no-tree-slp-vectorize")))
#endif
template <bool Fast>
QD_LOOP_OPTIONS void LoopOf(VMExecFrame* f, RValue* result) {
    using namespace vm_fast;
    // Threaded dispatch: every fast path ends in its own indirect jump to the next instruction's label
    // (labels as values), which predicts far better than one shared switch jump.
    static void* table[VM_SLOT_END + 1];
    // The compare-and-branch blocks' entries past the read of their variable (any other slot's own entry):
    // a loop's step that stored that variable goes on there with the value it stored.
    static void* knownEntry[VM_SLOT_END + 1];
    static bool tableMade = false;
    if (__builtin_expect(!tableMade, 0)) {
        for (void*& t : table) t = &&general;
        table[VM_SLOT_END] = &&end_of_code;
    }
    if (Fast && __builtin_expect(!tableMade, 0)) {
        // The compare-and-branch blocks of a form, in slot order (kind, then branch).
#define QD_COMPARE_SLOTS(P, FIRST, LAST)                                                                    \
    {                                                                                                       \
        void* const compares[] = {&&L_##P##_LT_BF, &&L_##P##_LT_BT, &&L_##P##_LE_BF, &&L_##P##_LE_BT,       \
                                  &&L_##P##_EQ_BF, &&L_##P##_EQ_BT, &&L_##P##_NE_BF, &&L_##P##_NE_BT,       \
                                  &&L_##P##_GE_BF, &&L_##P##_GE_BT, &&L_##P##_GT_BF, &&L_##P##_GT_BT};      \
        void* const known[] = {&&K_##P##_LT_BF, &&K_##P##_LT_BT, &&K_##P##_LE_BF, &&K_##P##_LE_BT,          \
                               &&K_##P##_EQ_BF, &&K_##P##_EQ_BT, &&K_##P##_NE_BF, &&K_##P##_NE_BT,          \
                               &&K_##P##_GE_BF, &&K_##P##_GE_BT, &&K_##P##_GT_BF, &&K_##P##_GT_BT};         \
        static_assert(LAST - FIRST + 1 == sizeof compares / sizeof compares[0]);                           \
        for (int i = 0; i <= LAST - FIRST; ++i) table[FIRST + i] = compares[i];                            \
        for (int i = 0; i <= LAST - FIRST; ++i) knownEntry[FIRST + i] = known[i];                          \
    }
        table[VM_SLOT_FUSED_COMPARE_BRANCH] = &&L_VM_SLOT_FUSED_COMPARE_BRANCH;
        knownEntry[VM_SLOT_FUSED_COMPARE_BRANCH] = &&K_VM_SLOT_FUSED_COMPARE_BRANCH;
        QD_COMPARE_SLOTS(CMP, VM_SLOT_FUSED_COMPARE_FIRST, VM_SLOT_FUSED_COMPARE_LAST)
        table[VM_SLOT_FUSED_ARITH_STORE] = &&L_VM_SLOT_FUSED_ARITH_STORE;
        table[VM_SLOT_FUSED_STORE_LOOP] = &&L_VM_SLOT_FUSED_STORE_LOOP;
        table[VM_SLOT_FUSED_LOOP] = &&L_VM_SLOT_FUSED_LOOP;
        table[VM_SLOT_FUSED_ARITH_PUSH] = &&L_ARITH_PUSH_ADD;
        table[VM_SLOT_FUSED_ARITH_PUSH_SUB] = &&L_ARITH_PUSH_SUB;
        table[VM_SLOT_FUSED_ARITH_PUSH_MUL] = &&L_ARITH_PUSH_MUL;
        table[VM_SLOT_FUSED_PUSH_INDEX] = &&L_VM_SLOT_FUSED_PUSH_INDEX;
        table[VM_SLOT_PUSH_VAR] = &&L_VM_SLOT_PUSH_VAR;
        table[VM_SLOT_PUSH_LOCAL_INDEXED] = &&L_VM_SLOT_PUSH_LOCAL_INDEXED;
        table[VM_SLOT_POP_LOCAL_INDEXED] = &&L_VM_SLOT_POP_LOCAL_INDEXED;
        table[VM_SLOT_POP_LOCAL_WHOLE] = &&L_VM_SLOT_POP_LOCAL_WHOLE;
        table[VM_SLOT_ADD_DV] = &&L_VM_SLOT_ADD_DV;
        table[VM_SLOT_SUB_DV] = &&L_VM_SLOT_SUB_DV;
        table[VM_SLOT_MUL_DV] = &&L_VM_SLOT_MUL_DV;
        table[VM_SLOT_SET_DV] = &&L_VM_SLOT_SET_DV;
        table[VM_SLOT_ADD_VV] = &&L_ADD_VV;
        table[VMOP_PUSH & 0x1F] = &&L_VMOP_PUSH_0x1F;
        table[VMOP_B & 0x1F] = &&L_VMOP_B_0x1F;
        table[VMOP_BT & 0x1F] = &&L_VMOP_BT_0x1F;
        table[VMOP_BF & 0x1F] = &&L_VMOP_BF_0x1F;
        table[VM_SLOT_RET_VAR] = &&L_RET;
        table[VM_SLOT_K_COMPARE_BRANCH] = &&L_K_COMPARE_BRANCH;
        knownEntry[VM_SLOT_K_COMPARE_BRANCH] = &&K_K_COMPARE_BRANCH;
        QD_COMPARE_SLOTS(K, VM_SLOT_K_COMPARE_FIRST, VM_SLOT_K_COMPARE_LAST)
#undef QD_COMPARE_SLOTS
        {
            void* const compares[] = {&&L_KV_LT_BF, &&L_KV_LE_BF, &&L_KV_EQ_BF,
                                      &&L_KV_NE_BF, &&L_KV_GE_BF, &&L_KV_GT_BF};
            void* const known[] = {&&K_KV_LT_BF, &&K_KV_LE_BF, &&K_KV_EQ_BF,
                                   &&K_KV_NE_BF, &&K_KV_GE_BF, &&K_KV_GT_BF};
            static_assert(VM_SLOT_KV_COMPARE_BF_LAST - VM_SLOT_KV_COMPARE_BF_FIRST + 1 == std::size(compares));
            for (size_t i = 0; i < std::size(compares); ++i) {
                table[VM_SLOT_KV_COMPARE_BF_FIRST + i] = compares[i];
                knownEntry[VM_SLOT_KV_COMPARE_BF_FIRST + i] = known[i];
            }
        }
        table[VM_SLOT_K_ARITH_STORE] = &&L_K_ARITH_STORE;
        table[VM_SLOT_K_STORE_LOOP] = &&L_K_STORE_LOOP;
        table[VM_SLOT_K_ARITH_PUSH] = &&L_K_ARITH_PUSH_ADD;
        table[VM_SLOT_K_ARITH_PUSH_SUB] = &&L_K_ARITH_PUSH_SUB;
        table[VM_SLOT_K_ARITH_PUSH_MUL] = &&L_K_ARITH_PUSH_MUL;
        table[VM_SLOT_KV_ARITH_PUSH] = &&L_KV_ARITH_PUSH_ADD;
        table[VM_SLOT_KV_ARITH_PUSH_SUB] = &&L_KV_ARITH_PUSH_SUB;
        table[VM_SLOT_KV_ARITH_PUSH_MUL] = &&L_KV_ARITH_PUSH_MUL;
        table[VM_SLOT_PUSH_INT] = &&L_PUSH_INT;
        table[VM_SLOT_PUSH_LONG] = &&L_PUSH_LONG;
        table[VM_SLOT_PUSH_IMM] = &&L_PUSH_IMM;
        table[VM_SLOT_CONV_INT_VAR] = &&L_CONV_INT_VAR;
        table[VM_SLOT_CONV_DOUBLE_VAR] = &&L_CONV_DOUBLE_VAR;
        table[VM_SLOT_SUB_VV] = &&L_SUB_VV;
        table[VM_SLOT_MUL_VV] = &&L_MUL_VV;
        table[VM_SLOT_SET_VV] = &&L_SET_VV;
        table[VM_SLOT_K_PUSH_VAR] = &&L_K_PUSH_VAR;
        table[VM_SLOT_VV_ARITH_PUSH] = &&L_VV_ARITH_PUSH;
        table[VM_SLOT_CALL_SCRIPT] = &&L_CALL_SCRIPT;
        table[VM_SLOT_CALL_RUN] = &&L_CALL_RUN;
        table[VM_SLOT_CALL_PURE] = &&L_CALL_PURE;
        table[VM_SLOT_CALL_GUARD] = &&L_CALL_GUARD;
        table[VM_SLOT_RETURN_VAR] = &&L_RETURN_VAR;
        table[VM_SLOT_PUSH_FIELD] = &&L_PUSH_FIELD;
        table[VM_SLOT_POP_FIELD] = &&L_POP_FIELD;
        table[VM_SLOT_PUSH_FIELD_INDEXED] = &&L_PUSH_FIELD_INDEXED;
        table[VM_SLOT_POP_FIELD_INDEXED] = &&L_POP_FIELD_INDEXED;
        table[VM_SLOT_PUSH_MEMBER] = &&L_PUSH_MEMBER;
        table[VM_SLOT_CALL_VALUE] = &&L_CALL_VALUE;
        table[VM_SLOT_POPZ_VAR] = &&L_POPZ_VAR;
        table[VM_SLOT_FIELD_ARITH_STORE] = &&L_FIELD_ARITH_STORE;
        table[VM_SLOT_MEMBER_CALL] = &&L_MEMBER_CALL;
        table[VM_SLOT_METHOD_RUN] = &&L_METHOD_RUN;
        table[VM_SLOT_FIELD_K_COMPARE] = &&L_FIELD_K_COMPARE;
        table[VM_SLOT_FIELD_UPDATE] = &&L_FIELD_UPDATE;
        table[VM_SLOT_FIELD_V_COMPARE] = &&L_FIELD_V_COMPARE;
        table[VM_SLOT_ELEMENT_ARITH] = &&L_ELEMENT_ARITH;
        table[VM_SLOT_ELEMENT_STORE] = &&L_ELEMENT_STORE;
        table[VM_SLOT_ELEMENT_LOOP] = &&L_ELEMENT_LOOP;
        table[VM_SLOT_CALL_THIS] = &&L_CALL_THIS;
        table[VM_SLOT_POP_MEMBER] = &&L_POP_MEMBER;
        table[VM_SLOT_DUP_VAR] = &&L_DUP_VAR;
    }
    if (__builtin_expect(!tableMade, 0)) {
        // Any other slot: a step goes on at its own entry.
        for (int s = 0; s <= VM_SLOT_END; ++s)
            if (!knownEntry[s]) knownEntry[s] = table[s];
    }
    tableMade = true;
    // The fast paths keep the position (at: the instruction's address, its offset at - code) and idx
    // together, so the end of the code is the end slot after the last instruction and needs no test of
    // its own; the word is read where the instruction is known to be inside the code (the end has none).
    // A handler may leave the pc past the end: after one the position is checked (CHECKED_DISPATCH).
// The lowest a push may take the stack pointer (read from the frame: the block grows only in handlers).
#define QD_LIMIT (f->stackBlock + VM_STACK_MARGIN)
// What a handler reads of the loop's state, left in the frame: the fast calls and returns leave the frame's
// code state and the current arguments behind, the handlers find them there.
#define QD_HAND_STATE(PC)                                                \
    do {                                                                 \
        if (cur != f->ccode) SwitchCode(f, cur);                         \
        Code_SetCurrentArgs(reinterpret_cast<RValue*>(args.Cells()));    \
        Code_SetCurrentArgCount(int32_t(args.Count()));                  \
        VM_State().branchCount = bc;                                           \
        f->currentOffset = (PC);                                         \
    } while (0)
// A method call's record and locals made: the loop goes on in the callee (its arguments above the record).
#define QD_ENTER_METHOD(CALLEE, START, START_IDX)                  \
    do {                                                           \
        args = ArgsOf(f->callRecord);                              \
        sp = f->callRecord;                                        \
        lslots = f->locals ? f->locals->slots : nullptr;           \
        lcap = lslots ? uint32_t(f->locals->capacity) : 0;         \
        if ((CALLEE) != cur) {                                     \
            cur = (CALLEE);                                        \
            code = cur->code->code;                                \
            slots = cur->code->slots;                              \
            wordMap = cur->code->wordMap;                          \
        }                                                          \
        at = code + (START);                                       \
        idx = (START_IDX);                                         \
        DISPATCH();                                                \
    } while (0)
// A resolved call.i of a script whose checks passed: the callee's record, then the loop goes on in it.
#define QD_ENTER_SCRIPT(SITE)                                                                                   \
    do {                                                                                                        \
        const VMCallSite* const es = (SITE);                                                                    \
        CCode* const callee = es->callee;                                                                       \
        VMBuffer* const cb = es->buffer;                                                                        \
        uint8_t* rec = sp - sizeof(VMCallRecord);                                                               \
        RecordPut(rec, offsetof(VMCallRecord, pc), es->resume);                                                 \
        uint32_t state = es->state;                                                                             \
        QDObjectBase* const callerLocals = f->locals;                                                           \
        if (__builtin_expect(es->lean && !callerLocals, 1)) {                                                   \
            /* A callee that changes neither self nor locals, called from code without locals: the */           \
            /* frame's and the loop's stay as they are. */                                                      \
            state |= kVMRecordLocalsKept;                                                                       \
        } else {                                                                                                \
            /* Self and other only for a callee that may change them. */                                        \
            if (es->savesSelf) {                                                                                \
                RecordPut(rec, offsetof(VMCallRecord, self), f->self);                                          \
                RecordPut(rec, offsetof(VMCallRecord, other), f->other);                                        \
            }                                                                                                   \
            if (!es->needsLocals && !callerLocals) {                                                            \
                state |= kVMRecordLocalsKept;                                                                   \
            } else {                                                                                            \
                state |= uint32_t(f->localsGiven);                                                              \
                RecordPut(rec, offsetof(VMCallRecord, locals), callerLocals);                                   \
                if (!es->needsLocals) {                                                                         \
                    f->locals = nullptr;                                                                        \
                    f->localsGiven = 1;                                                                         \
                    lslots = nullptr;                                                                           \
                    lcap = 0;                                                                                   \
                } else {                                                                                        \
                    f->locals = VM_CreateLocals(std::max(callee->locals, VM_State().localVariableCount));             \
                    f->localsGiven = 0;                                                                         \
                    lslots = f->locals->slots;                                                                  \
                    lcap = lslots ? uint32_t(f->locals->capacity) : 0;                                          \
                }                                                                                               \
            }                                                                                                   \
        }                                                                                                       \
        PutLink(rec, int32_t(f->callRecord - rec), state);                                                      \
        RecordPut(rec, offsetof(VMCallRecord, code), cur);                                                      \
        args = ArgsOf(rec);                                                                                     \
        f->callRecord = rec;                                                                                    \
        ++f->callDepth;                                                                                         \
        sp = rec;                                                                                               \
        if (callee != cur) {                                                                                    \
            cur = callee;                                                                                       \
            code = cb->code;                                                                                    \
            slots = cb->slots;                                                                                  \
            wordMap = cb->wordMap;                                                                              \
        }                                                                                                       \
        at = code + es->start;                                                                                  \
        idx = es->startIdx;                                                                                     \
        DISPATCH();                                                                                             \
    } while (0)
#define DISPATCH()                  \
    do {                            \
        goto* table[slots[idx]];    \
    } while (0)
#define CHECKED_DISPATCH(pc)                                        \
    do {                                                            \
        at = code + (pc);                                           \
        if (__builtin_expect((pc) >= cur->code->runSize, 0)) goto end_of_code; \
        DISPATCH();                                                 \
    } while (0)
    const int32_t savedArgc = Code_CurrentArgCount();
    VM_State().currentFrame = f;
    uint8_t* sp = f->callRecord;
    // The branch counter stays in a register while the fast paths run; the handlers see the shared one,
    // written back before each handler and read again after it.
    uint32_t bc = VM_State().branchCount;
    NoteCallHooks();
    for (;;) {
        // The hot state lives in locals. The commonest instructions run here when their operands allow;
        // everything else goes to its handler with the frame's state written back, and the locals are
        // read again after it (a call or return switches the code, a branch moves the counter).
        // The running code entry (its buffer: cur->code). Script calls and returns in the loop change it and
        // the locals derived from it only; the frame's copy is brought up to date before anything else runs.
        CCode* cur = f->ccode;
        const uint8_t* code = f->code;
        const uint8_t* slots = f->slots;
        const int32_t* wordMap = f->wordMap;
        // Offset and index at full register width: no widening before every table read.
        intptr_t idx = f->nextIndex;
        // The locals' dense slots: the fast paths write plain values into them and never move them.
        RValue* lslots = f->locals ? f->locals->slots : nullptr;
        uint32_t lcap = lslots ? uint32_t(f->locals->capacity) : 0;
        // The current arguments. The fast calls and returns keep them here only: the shared ones
        // (Code_CurrentArgs(), Code_CurrentArgCount()) are brought up to date before anything else runs.
        VMArgs args = ArgsOf(f->callRecord);
        const uint8_t* at;
        uint32_t word;
        // The value a fast return gives the caller, read before the callee's locals and arguments go.
        alignas(16) uint8_t returned[16];
        // The variable a compare-and-branch run tests (read there, or stored by the loop's step before it).
        double tested = 0;
        CHECKED_DISPATCH(f->pc);
        {
            // A compare-and-branch run: push.v X, a constant C, the comparison and bt|bf (target checked by
            // the pre-decoder). C, where the branch goes and the run's length come from the form: push.d's
            // run reads them from its words, a run over a constant in any other form from its record. One
            // block per comparison kind and branch, so that the test is a single compare; the generic block
            // of each form reads both.
// The end of a fused compare-and-branch run (VMFusedRun RUN) whose comparison gave HOLDS: the branch counted
// as its bt|bf counts it, then to the target or past the run.
#define QD_FUSED_BRANCH(RUN, HOLDS)                      \
    ++bc;                                                \
    ClearReadErrors();                                   \
    if ((HOLDS) == ((RUN)->taken != 0)) {                \
        at = code + (RUN)->targetPc;                     \
        idx = (RUN)->targetIdx;                          \
    } else {                                             \
        at += (RUN)->len;                                \
        idx += (RUN)->count;                             \
    }                                                    \
    DISPATCH()
#define QD_COMPARE_RUN(KIND, TAKEN, C, TARGET_AT, TARGET_IDX, LEN, COUNT, KNOWN)           \
    {                                                                                   \
        word = VM_ReadU32(at);                                                          \
        if (!ReadRealAt(lslots, lcap, args, word, VM_ReadU32(at + 4), &tested)) goto general; \
        ClearReadErrors();                                                              \
    KNOWN: /* (a loop's step enters here with X's value in hand, the read errors cleared) */ \
        if (((bc + 1) & 4095u) == 0) goto general; /* the message pump: the general path */ \
        ++bc;                                                                           \
        if (TestValues(KIND, tested, C) == (TAKEN)) {                                   \
            at = TARGET_AT;                                                             \
            idx = TARGET_IDX;                                                           \
        } else {                                                                        \
            at += LEN;                                                                  \
            idx += COUNT;                                                               \
            /* `if (x < C) return v`: the return without a dispatch between */         \
            if (slots[idx] == VM_SLOT_RETURN_VAR) goto L_RETURN_VAR;                    \
        }                                                                               \
        DISPATCH();                                                                     \
    }
// push.v X; push.d C; set.d.v; bt|bf
#define QD_D_COMPARE(KIND, TAKEN, KNOWN)                                                                         \
    QD_COMPARE_RUN(KIND, TAKEN, VM_ReadF64(at + 12), at + 24 + 4 * VMOpcode{VM_ReadU32(at + 24)}.BranchOffset(), \
                   wordMap[(at - code) >> 2], 28, 4, KNOWN)
// (the record read where it is used: a loop's step enters past the read of X)
#define QD_K_COMPARE(KIND, TAKEN, KNOWN)                                                                    \
    QD_COMPARE_RUN(KIND, TAKEN, VM_FusedRunAt(slots, idx)->c, code + VM_FusedRunAt(slots, idx)->targetPc,   \
                   VM_FusedRunAt(slots, idx)->targetIdx, VM_FusedRunAt(slots, idx)->len,                    \
                   VM_FusedRunAt(slots, idx)->count, KNOWN)
// The twelve blocks of a form: a label per comparison kind and branch, and each one's entry with X known.
#define QD_COMPARE_BLOCKS(P, RUN)                                                                       \
    L_##P##_LT_BF: RUN(VMCMP_LT, false, K_##P##_LT_BF) L_##P##_LT_BT: RUN(VMCMP_LT, true, K_##P##_LT_BT) \
    L_##P##_LE_BF: RUN(VMCMP_LE, false, K_##P##_LE_BF) L_##P##_LE_BT: RUN(VMCMP_LE, true, K_##P##_LE_BT) \
    L_##P##_EQ_BF: RUN(VMCMP_EQ, false, K_##P##_EQ_BF) L_##P##_EQ_BT: RUN(VMCMP_EQ, true, K_##P##_EQ_BT) \
    L_##P##_NE_BF: RUN(VMCMP_NE, false, K_##P##_NE_BF) L_##P##_NE_BT: RUN(VMCMP_NE, true, K_##P##_NE_BT) \
    L_##P##_GE_BF: RUN(VMCMP_GE, false, K_##P##_GE_BF) L_##P##_GE_BT: RUN(VMCMP_GE, true, K_##P##_GE_BT) \
    L_##P##_GT_BF: RUN(VMCMP_GT, false, K_##P##_GT_BF) L_##P##_GT_BT: RUN(VMCMP_GT, true, K_##P##_GT_BT)
            QD_COMPARE_BLOCKS(CMP, QD_D_COMPARE)
            L_VM_SLOT_FUSED_COMPARE_BRANCH:
                QD_D_COMPARE(int((VM_ReadU32(at + 20) >> 8) & 0xF), (VM_ReadU32(at + 24) >> 24) == VMOP_BT,
                             K_VM_SLOT_FUSED_COMPARE_BRANCH)
            QD_COMPARE_BLOCKS(K, QD_K_COMPARE)
            L_K_COMPARE_BRANCH: QD_K_COMPARE(VM_FusedRunAt(slots, idx)->op, VM_FusedRunAt(slots, idx)->taken != 0,
                                             K_K_COMPARE_BRANCH)
// bf over a converted constant: five instructions
#define QD_KV_COMPARE(KIND, KNOWN)                                                                            \
    QD_COMPARE_RUN(KIND, false, VM_FusedRunAt(slots, idx)->c, code + VM_FusedRunAt(slots, idx)->targetPc,      \
                   VM_FusedRunAt(slots, idx)->targetIdx, VM_FusedRunAt(slots, idx)->len, 5, KNOWN)
            L_KV_LT_BF: QD_KV_COMPARE(VMCMP_LT, K_KV_LT_BF)
            L_KV_LE_BF: QD_KV_COMPARE(VMCMP_LE, K_KV_LE_BF)
            L_KV_EQ_BF: QD_KV_COMPARE(VMCMP_EQ, K_KV_EQ_BF)
            L_KV_NE_BF: QD_KV_COMPARE(VMCMP_NE, K_KV_NE_BF)
            L_KV_GE_BF: QD_KV_COMPARE(VMCMP_GE, K_KV_GE_BF)
            L_KV_GT_BF: QD_KV_COMPARE(VMCMP_GT, K_KV_GT_BF)
#undef QD_KV_COMPARE
#undef QD_COMPARE_BLOCKS
#undef QD_K_COMPARE
#undef QD_D_COMPARE
#undef QD_COMPARE_RUN
            L_VM_SLOT_FUSED_LOOP: {
                // A whole loop of arithmetic stores, each pass doing what the runs do one by one (the same
                // reads, stores and branch counts). It runs only when every operand is a plain real in
                // reach (a store's target plain): a pass stores reals and runs nothing else, so they stay
                // so, and the reads' error marks, cleared here, stay clear. Otherwise, and when the
                // message pump is due, the runs take over.
                const VMLoopPlan* plan = static_cast<const VMLoopPlan*>(cur->code->loopPlans[idx]);
                uint8_t* xs[kLoopStoresMax];
                uint8_t* ws[kLoopStoresMax];
                RValue* ys[kLoopStoresMax];
                const uint8_t* iv = LoopSlot(lslots, lcap, args, plan->i);
                if (!iv || !RealKind(VMCell_Kind(iv))) goto general;
                const int32_t count = plan->count;
                for (int32_t k = 0; k < count; ++k) {
                    const VMLoopStore& st = plan->stores[k];
                    xs[k] = LoopSlot(lslots, lcap, args, st.x);
                    ys[k] = st.y < lcap ? &lslots[st.y] : nullptr;
                    if (!xs[k] || !RealKind(VMCell_Kind(xs[k])) || !ys[k] || !PlainKind(ys[k]->kind)) goto general;
                    ws[k] = st.sum ? LoopSlot(lslots, lcap, args, st.w) : xs[k];
                    if (!ws[k] || !RealKind(VMCell_Kind(ws[k]))) goto general;
                }
                ClearReadErrors();
                bool atBack = false;
                // A copy whose address the loop may take: the counter itself stays in a register.
                uint32_t passes = bc;
                const bool left = RunLoop(plan, iv, xs, ws, ys, passes, &atBack);
                bc = passes;
                if (left) {
                    at = code + plan->exitPc;
                    idx = plan->exitIdx;
                } else if (atBack) {
                    at = code + plan->backPc;
                    idx = plan->backIdx;
                } else {
                    goto general;
                }
                DISPATCH();
            }
            L_ELEMENT_LOOP: {
                // The same for a loop of element runs or with its bound in a variable (checked and run out of
                // the loop's own code).
                const VMLoopPlan* plan = static_cast<const VMLoopPlan*>(cur->code->loopPlans[idx]);
                uint32_t passes = bc;
                const int r = RunElementPlan(plan, lslots, lcap, args, passes);
                bc = passes;
                if (r < 0 || r == 1) goto general;
                const int32_t pc = r == 0 ? plan->exitPc : r == 2 ? plan->backPc : plan->stores[r - 3].pc;
                idx = r == 0 ? plan->exitIdx : r == 2 ? plan->backIdx : plan->stores[r - 3].idx;
                at = code + pc;
                DISPATCH();
            }
            L_VM_SLOT_FUSED_ARITH_STORE: {
                word = VM_ReadU32(at);
                // push.v X; push.d C; add|sub|mul.d.v; pop.v.v Y
                RValue* y = LocalAt(lslots, lcap, VM_ReadU32(at + 28));
                double x;
                if (!y || !PlainKind(y->kind) || !ReadRealAt(lslots, lcap, args, word, VM_ReadU32(at + 4), &x))
                    goto general;
                ClearReadErrors();
                const double c = VM_ReadF64(at + 12);
                const uint8_t op = at[23];
                StoreRealCell(reinterpret_cast<uint8_t*>(y), LoopOp(op, x, c));
                at += 32;
                idx += 4;
                // The last statement of a loop's body before the loop's step: no dispatch between them.
                if (slots[idx] == VM_SLOT_FUSED_STORE_LOOP) goto L_VM_SLOT_FUSED_STORE_LOOP;
                if (slots[idx] == VM_SLOT_K_STORE_LOOP) goto L_K_STORE_LOOP;
                DISPATCH();
            }
// The end of a loop's step that stored the real VALUE in the whole local REF, at the loop's test: a test of
// that local goes on with the value (the read would find it there, a real), anything else is dispatched.
// Back into the whole-loop step when the test heads one: a loop that left it for the message pump returns
// to it on its next pass.
#define QD_STEP_TO_TEST(REF, VALUE)                                                                \
    do {                                                                                           \
        if (int16_t(VM_ReadU32(at) & 0xFFFF) == VM_SCOPE_LOCAL &&                                  \
            ((VM_ReadU32(at + 4) ^ (REF)) & VMREF_ID_MASK) == 0) {                                 \
            tested = (VALUE);                                                                      \
            goto* knownEntry[slots[idx]];                                                          \
        }                                                                                          \
        goto* table[slots[idx]];                                                                   \
    } while (0)
            L_VM_SLOT_FUSED_STORE_LOOP: {
                word = VM_ReadU32(at);
                // push.v X; push.d C; add|sub|mul.d.v; pop.v.v Y; b L, where L is a compare-and-branch run
                // (both checked by the pre-decoder): the loop's step and its test without a dispatch between.
                const uint32_t yref = VM_ReadU32(at + 28);
                RValue* y = LocalAt(lslots, lcap, yref);
                double x;
                if (!y || !PlainKind(y->kind) || !ReadRealAt(lslots, lcap, args, word, VM_ReadU32(at + 4), &x))
                    goto general;
                ClearReadErrors();
                const double c = VM_ReadF64(at + 12);
                const uint8_t op = at[23];
                const double stored = LoopOp(op, x, c);
                StoreRealCell(reinterpret_cast<uint8_t*>(y), stored);
                at += 32;
                idx += 4;
                // The message pump is due: the branch goes through its general handler.
                if (__builtin_expect(((bc + 1) & 4095u) == 0, 0)) DISPATCH();
                ++bc;
                at += 4 * VMOpcode{VM_ReadU32(at)}.BranchOffset();
                idx = wordMap[(at - code) >> 2];
                QD_STEP_TO_TEST(yref, stored);
            }
            // push.v X; push.d C; add|sub|mul.d.v, a block per operation
#define QD_ARITH_PUSH(OP)                                                                                   \
    {                                                                                                       \
        word = VM_ReadU32(at);                                                                              \
        double x;                                                                                           \
        if (sp - 16 < QD_LIMIT || !ReadRealAt(lslots, lcap, args, word, VM_ReadU32(at + 4), &x)) goto general; \
        ClearReadErrors();                                                                                  \
        const double c = VM_ReadF64(at + 12);                                                               \
        sp -= 16;                                                                                           \
        StoreRealCell(sp, LoopOp(OP, x, c));                                                                \
        at += 24;                                                                                           \
        idx += 3;                                                                                           \
        /* An argument computed for a script call: the call without a dispatch between. */                 \
        if (slots[idx] == VM_SLOT_CALL_SCRIPT) goto L_CALL_SCRIPT;                                          \
        if (slots[idx] == VM_SLOT_CALL_GUARD) goto L_CALL_GUARD;                                            \
        DISPATCH();                                                                                         \
    }
            L_ARITH_PUSH_ADD: QD_ARITH_PUSH(VMOP_ADD)
            L_ARITH_PUSH_SUB: QD_ARITH_PUSH(VMOP_SUB)
            L_ARITH_PUSH_MUL: QD_ARITH_PUSH(VMOP_MUL)
#undef QD_ARITH_PUSH
            L_VM_SLOT_FUSED_PUSH_INDEX: {
                word = VM_ReadU32(at);
                // push.v X; conv.v.i (X a real, or an int32 that is the index as it stands)
                const uint8_t* const c = VarCellAt(lslots, lcap, args, word, VM_ReadU32(at + 4));
                if (sp - 4 < QD_LIMIT || !c) goto general;
                const uint32_t kind = VMCell_Kind(c);
                int32_t index;
                if (__builtin_expect(kind == VALUE_INT32, 0)) index = VMCell_I32(c);
                else if (RealKind(kind)) index = IndexOfReal(VMCell_F64(c));
                else goto general;
                ClearReadErrors();
                // a[i] read or written next (a a local): the element moves with no index on the stack and no
                // dispatch between. When its fast case does not hold, the index is pushed and the access's
                // own slot decides, as it would have.
                if (const uint8_t access = slots[idx + 2];
                    access == VM_SLOT_PUSH_LOCAL_INDEXED || access == VM_SLOT_POP_LOCAL_INDEXED) {
                    RValue* const local = LocalAt(lslots, lcap, VM_ReadU32(at + 16));
                    if (access == VM_SLOT_PUSH_LOCAL_INDEXED) {
                        const RValue* const cell = sp - 16 < QD_LIMIT ? nullptr : ReadableElement(local, index);
                        if (cell) {
                            sp -= 16;
                            std::memcpy(sp, static_cast<const void*>(cell), 16);
                            at += 20;
                            idx += 3;
                            DISPATCH();
                        }
                    } else if (sp + 16 <= f->callRecord && PlainKind(VMCell_Kind(sp))) {
                        if (RValue* const cell = WritableElement(local, index)) {
                            std::memcpy(static_cast<void*>(cell), sp, 16);
                            sp += 16;
                            at += 20;
                            idx += 3;
                            DISPATCH();
                        }
                    }
                }
                sp -= 4;
                VMCell_SetI32(sp, index);
                at += 12;
                idx += 2;
                DISPATCH();
            }
            L_VM_SLOT_PUSH_VAR: {
                word = VM_ReadU32(at);
                // A plain value, or an object (a struct a method is called on), read as it stands.
                const uint8_t* const c = VarCellAt(lslots, lcap, args, word, VM_ReadU32(at + 4));
                if (sp - 16 < QD_LIMIT || !c) goto general;
                const uint32_t kind = VMCell_Kind(c);
                if (!ReadableKind(kind)) goto general;
                ClearReadErrors();
                sp -= 16;
                std::memcpy(sp, c, 16);
                at += 8;
                ++idx;
                // A variable returned: the return without a dispatch between (the value is plain).
                if (slots[idx] == VM_SLOT_RET_VAR && kind != VALUE_OBJECT) goto L_RET_PLAIN;
                DISPATCH();
            }
            L_RETURN_VAR: {
                // push.v of a whole local or argument and ret.v: a plain value goes to the caller from where
                // it lies, with no push.
                word = VM_ReadU32(at);
                const uint8_t* const c = VarCellAt(lslots, lcap, args, word, VM_ReadU32(at + 4));
                if (!c || !PlainKind(VMCell_Kind(c)) || VM_State().callHooks) goto general;
                ClearReadErrors();
                std::memcpy(returned, c, 16);
                goto L_RET_VALUE;
            }
            L_VM_SLOT_PUSH_LOCAL_INDEXED: {
                const RValue* cell = sp - 12 < QD_LIMIT || sp + 4 > f->callRecord ? nullptr
                                                     : ReadableElement(LocalAt(lslots, lcap, VM_ReadU32(at + 4)), VMCell_I32(sp));
                if (!cell) goto general;
                ClearReadErrors();
                sp -= 12;  // the index (4 bytes) gives way to the value (16)
                std::memcpy(sp, static_cast<const void*>(cell), 16);
                at += 8;
                ++idx;
                DISPATCH();
            }
            L_VM_SLOT_POP_LOCAL_INDEXED: {
                if (sp + 20 > f->callRecord || !PlainKind(VMCell_Kind(sp + 4))) goto general;
                RValue* cell = WritableElement(LocalAt(lslots, lcap, VM_ReadU32(at + 4)), VMCell_I32(sp));
                if (!cell) goto general;
                std::memcpy(static_cast<void*>(cell), sp + 4, 16);
                sp += 20;
                at += 8;
                ++idx;
                DISPATCH();
            }
            L_VM_SLOT_POP_LOCAL_WHOLE: {
                RValue* y = LocalAt(lslots, lcap, VM_ReadU32(at + 4));
                if (sp + 16 > f->callRecord || !y || !PlainKind(y->kind) || !PlainKind(VMCell_Kind(sp))) goto general;
                std::memcpy(static_cast<void*>(y), sp, 16);
                sp += 16;
                at += 8;
                ++idx;
                DISPATCH();
            }
            L_VM_SLOT_ADD_DV: L_VM_SLOT_SUB_DV: L_VM_SLOT_MUL_DV: {
                word = VM_ReadU32(at);
                if (sp + 24 > f->callRecord || !RealKind(VMCell_Kind(sp + 8))) goto general;
                const double r = VMCell_F64(sp), l = VMCell_F64(sp + 8);
                const uint8_t op = uint8_t(word >> 24);
                sp += 8;
                StoreRealCell(sp, LoopOp(op, l, r));
                at += 4;
                ++idx;
                DISPATCH();
            }
            L_VM_SLOT_SET_DV: {
                word = VM_ReadU32(at);
                if (sp + 24 > f->callRecord || !RealKind(VMCell_Kind(sp + 8))) goto general;
                const bool b = TestDiff(int((word >> 8) & 0xF), VMCell_F64(sp + 8) - VMCell_F64(sp));
                sp += 20;
                VMCell_SetI32(sp, b ? 1 : 0);
                at += 4;
                ++idx;
                DISPATCH();
            }
            L_ADD_VV: {
                // add.v.v of two numbers (reals, bools, int32 and int64 values)
                if (sp + 32 > f->callRecord) goto general;
                const uint32_t kr = VMCell_Kind(sp), kl = VMCell_Kind(sp + 16);
                if (__builtin_expect(kr == VALUE_REAL && kl == VALUE_REAL, 1)) {
                    StoreRealCell(sp + 16, VMCell_F64(sp + 16) + VMCell_F64(sp));
                } else if (!MixedArith(VMOP_ADD, sp + 16, kl, sp, kr, sp + 16)) {
                    goto general;
                }
                sp += 16;
                at += 4;
                ++idx;
                if (slots[idx] == VM_SLOT_RET_VAR) goto L_RET_PLAIN;  // (a number)
                DISPATCH();
            }
            // ---- runs over a constant in any form: what they read was worked out by the pre-decoder ----
            // (their compare-and-branch runs are with push.d's above)
// An arith-store run's read of X and its target Y (one cell for `y = y op c`), or the general path.
#define QD_K_STORE_OPERANDS(U, Y, X)                                                                            \
    RValue* const Y = LocalAt(lslots, lcap, (U)->ref);                                                          \
    double X;                                                                                                   \
    if (__builtin_expect((U)->selfStore, 1)) {                                                                 \
        if (!Y || !RealKind(Y->kind)) goto general;                                                             \
        X = Y->val;                                                                                             \
    } else if (!Y || !PlainKind(Y->kind) || !ReadRealAt(lslots, lcap, args, word, VM_ReadU32(at + 4), &X)) { \
        goto general;                                                                                           \
    }
            L_K_ARITH_STORE: {
                const VMFusedRun* u = VM_FusedRunAt(slots, idx);
                word = VM_ReadU32(at);
                QD_K_STORE_OPERANDS(u, y, x)
                ClearReadErrors();
                StoreRealCell(reinterpret_cast<uint8_t*>(y), LoopOp(u->op, x, u->c));
                at += u->len;
                idx += u->count;
                if (slots[idx] == VM_SLOT_K_STORE_LOOP) goto L_K_STORE_LOOP;
                if (slots[idx] == VM_SLOT_FUSED_STORE_LOOP) goto L_VM_SLOT_FUSED_STORE_LOOP;
                DISPATCH();
            }
            L_K_STORE_LOOP: {
                // The arith-store run, then its b to the loop's test without a dispatch between.
                const VMFusedRun* u = VM_FusedRunAt(slots, idx);
                word = VM_ReadU32(at);
                QD_K_STORE_OPERANDS(u, y, x)
                ClearReadErrors();
                const double stored = LoopOp(u->op, x, u->c);
                StoreRealCell(reinterpret_cast<uint8_t*>(y), stored);
                at += u->len;
                idx += u->count;
                // The message pump is due: the branch goes through its general handler.
                if (__builtin_expect(((bc + 1) & 4095u) == 0, 0)) DISPATCH();
                ++bc;
                at = code + u->targetPc;
                idx = u->targetIdx;
                // (whether the test reads the stored local was worked out by the pre-decoder)
                if (u->testsStored) {
                    tested = stored;
                    goto* knownEntry[slots[idx]];
                }
                DISPATCH();
            }
#undef QD_STEP_TO_TEST
#undef QD_K_STORE_OPERANDS
            // push.v X; a constant; add|sub|mul, a block per operation
#define QD_K_ARITH_PUSH(OP, COUNT)                                                                          \
    {                                                                                                       \
        const VMFusedRun* u = VM_FusedRunAt(slots, idx);                                                    \
        word = VM_ReadU32(at);                                                                              \
        double x;                                                                                           \
        if (sp - 16 < QD_LIMIT || !ReadRealAt(lslots, lcap, args, word, VM_ReadU32(at + 4), &x)) goto general; \
        ClearReadErrors();                                                                                  \
        sp -= 16;                                                                                           \
        StoreRealCell(sp, LoopOp(OP, x, u->c));                                                             \
        at += u->len;                                                                                       \
        idx += (COUNT);                                                                                     \
        /* An argument computed for a script call: the call without a dispatch between. */                 \
        if (slots[idx] == VM_SLOT_CALL_SCRIPT) goto L_CALL_SCRIPT;                                          \
        if (slots[idx] == VM_SLOT_CALL_GUARD) goto L_CALL_GUARD;                                            \
        DISPATCH();                                                                                         \
    }
            L_K_ARITH_PUSH_ADD: QD_K_ARITH_PUSH(VMOP_ADD, u->count)
            L_K_ARITH_PUSH_SUB: QD_K_ARITH_PUSH(VMOP_SUB, u->count)
            L_K_ARITH_PUSH_MUL: QD_K_ARITH_PUSH(VMOP_MUL, u->count)
            // (a constant converted to a value: four instructions, where the run goes on known without a read)
            L_KV_ARITH_PUSH_ADD: QD_K_ARITH_PUSH(VMOP_ADD, 4)
            L_KV_ARITH_PUSH_SUB: QD_K_ARITH_PUSH(VMOP_SUB, 4)
            L_KV_ARITH_PUSH_MUL: QD_K_ARITH_PUSH(VMOP_MUL, 4)
#undef QD_K_ARITH_PUSH
            L_K_PUSH_VAR: {
                // a constant and its conversion to a number value
                if (sp - 16 < QD_LIMIT) goto general;
                const VMFusedRun* u = VM_FusedRunAt(slots, idx);
                sp -= 16;
                StoreRealCell(sp, u->c);
                at += u->len;
                idx += 2;
                DISPATCH();
            }
            L_VV_ARITH_PUSH: {
                // push.v X; push.v Y; add|sub|mul.v.v of two reals (a bool reads as a real)
                word = VM_ReadU32(at);
                double x, y;
                if (sp - 16 < QD_LIMIT || !ReadRealAt(lslots, lcap, args, word, VM_ReadU32(at + 4), &x) ||
                    !ReadRealAt(lslots, lcap, args, VM_ReadU32(at + 8), VM_ReadU32(at + 12), &y))
                    goto general;
                ClearReadErrors();
                const uint8_t op = at[19];
                sp -= 16;
                StoreRealCell(sp, LoopOp(op, x, y));
                at += 20;
                idx += 3;
                if (slots[idx] == VM_SLOT_RET_VAR) goto L_RET_PLAIN;  // (a real)
                DISPATCH();
            }
            // x op a[i] and a[i] = x, with a a local and x, i whole locals or arguments: the element is read or
            // written at the cost of a whole local (in a loop's body, straight on into the loop's step).
#define QD_ELEMENT_INDEX(REF_WORD_AT, OUT)                                                                  \
    int32_t OUT;                                                                                            \
    {                                                                                                       \
        const uint8_t* const ic = VarCellAt(lslots, lcap, args, VM_ReadU32(REF_WORD_AT), VM_ReadU32((REF_WORD_AT) + 4)); \
        if (!ic) goto general;                                                                              \
        const uint32_t ik = VMCell_Kind(ic);                                                                \
        if (__builtin_expect(ik == VALUE_INT32, 0)) OUT = VMCell_I32(ic);                                   \
        else if (RealKind(ik)) OUT = IndexOfReal(VMCell_F64(ic));                                           \
        else goto general;                                                                                  \
    }
#define QD_ON_TO_STEP()                                                                                     \
    do {                                                                                                    \
        if (slots[idx] == VM_SLOT_FUSED_STORE_LOOP) goto L_VM_SLOT_FUSED_STORE_LOOP;                        \
        if (slots[idx] == VM_SLOT_K_STORE_LOOP) goto L_K_STORE_LOOP;                                        \
        DISPATCH();                                                                                         \
    } while (0)
            L_ELEMENT_ARITH: {
                // push.v X; push.v I; conv.v.i; push.v A index; add|sub|mul.v.v, X and the element reals (a
                // bool reads as a real); the result stored at once when a pop.v.v to a whole local follows.
                word = VM_ReadU32(at);
                double x;
                if (sp - 16 < QD_LIMIT || !ReadRealAt(lslots, lcap, args, word, VM_ReadU32(at + 4), &x)) goto general;
                QD_ELEMENT_INDEX(at + 8, index)
                const RValue* const cell = ReadableElement(LocalAt(lslots, lcap, VM_ReadU32(at + 24)), index);
                if (!cell || !RealKind(cell->kind)) goto general;
                ClearReadErrors();
                const double r = LoopOp(at[31], x, cell->val);
                at += 32;
                idx += 5;
                if (slots[idx] == VM_SLOT_POP_LOCAL_WHOLE) {
                    RValue* const y = LocalAt(lslots, lcap, VM_ReadU32(at + 4));
                    if (y && PlainKind(y->kind)) {
                        StoreRealCell(reinterpret_cast<uint8_t*>(y), r);
                        at += 8;
                        ++idx;
                        QD_ON_TO_STEP();
                    }
                }
                sp -= 16;
                StoreRealCell(sp, r);
                DISPATCH();
            }
            L_ELEMENT_STORE: {
                // push.v X; push.v I; conv.v.i; pop.v.v A index, X a plain value
                word = VM_ReadU32(at);
                const uint8_t* const x = VarCellAt(lslots, lcap, args, word, VM_ReadU32(at + 4));
                if (!x || !PlainKind(VMCell_Kind(x))) goto general;
                QD_ELEMENT_INDEX(at + 8, index)
                RValue* const cell = WritableElement(LocalAt(lslots, lcap, VM_ReadU32(at + 24)), index);
                if (!cell) goto general;
                ClearReadErrors();
                std::memcpy(static_cast<void*>(cell), x, 16);
                at += 28;
                idx += 4;
                QD_ON_TO_STEP();
            }
#undef QD_ON_TO_STEP
#undef QD_ELEMENT_INDEX
            // ---- single instructions of the other constant forms ----
            L_PUSH_INT: {
                if (sp - 4 < QD_LIMIT) goto general;
                sp -= 4;
                std::memcpy(sp, at + 4, 4);
                at += 8;
                ++idx;
                DISPATCH();
            }
            L_PUSH_LONG: {
                if (sp - 8 < QD_LIMIT) goto general;
                sp -= 8;
                std::memcpy(sp, at + 4, 8);
                at += 12;
                ++idx;
                DISPATCH();
            }
            L_PUSH_IMM: {
                // (push.e has the operand bit with an operand of no bytes: both forms are one word)
                word = VM_ReadU32(at);
                if (sp - 4 < QD_LIMIT) goto general;
                sp -= 4;
                VMCell_SetI32(sp, int16_t(word & 0xFFFF));
                at += 4;
                ++idx;
                DISPATCH();
            }
            L_CONV_INT_VAR: {
                // conv.i.v: the int32 becomes a number value in place
                word = VM_ReadU32(at);
                if (sp - 12 < QD_LIMIT || sp + 4 > f->callRecord || (word & VM_WORD_HAS_OPERAND)) goto general;
                const double v = VMCell_I32(sp);
                sp -= 12;
                StoreRealCell(sp, v);
                at += 4;
                ++idx;
                DISPATCH();
            }
            L_CONV_DOUBLE_VAR: {
                word = VM_ReadU32(at);
                if (sp - 8 < QD_LIMIT || sp + 8 > f->callRecord || (word & VM_WORD_HAS_OPERAND)) goto general;
                const double v = VMCell_F64(sp);
                sp -= 8;
                StoreRealCell(sp, v);
                at += 4;
                ++idx;
                DISPATCH();
            }
            L_SUB_VV: L_MUL_VV: {
                // sub.v.v, mul.v.v of two numbers (reals, bools, int32 and int64 values)
                word = VM_ReadU32(at);
                if (sp + 32 > f->callRecord) goto general;
                const uint32_t kr = VMCell_Kind(sp), kl = VMCell_Kind(sp + 16);
                if (__builtin_expect(RealKind(kr) && RealKind(kl), 1)) {
                    const double r = VMCell_F64(sp), l = VMCell_F64(sp + 16);
                    StoreRealCell(sp + 16, (word >> 24) == VMOP_SUB ? l - r : l * r);
                } else if (!MixedArith(uint8_t(word >> 24), sp + 16, kl, sp, kr, sp + 16)) {
                    goto general;
                }
                sp += 16;
                at += 4;
                ++idx;
                DISPATCH();
            }
            L_SET_VV: {
                // set.v.v of two numbers (reals, bools, int32 and int64 values)
                word = VM_ReadU32(at);
                if (sp + 32 > f->callRecord) goto general;
                const uint32_t kr = VMCell_Kind(sp), kl = VMCell_Kind(sp + 16);
                double d;
                if (__builtin_expect(RealKind(kr) && RealKind(kl), 1)) d = VMCell_F64(sp + 16) - VMCell_F64(sp);
                else if (NumberKind(kr) && NumberKind(kl)) d = MixedDiff(sp + 16, kl, sp, kr);
                else goto general;
                const bool b = TestDiff(int((word >> 8) & 0xF), d);
                sp += 28;
                VMCell_SetI32(sp, b ? 1 : 0);
                at += 4;
                ++idx;
                DISPATCH();
            }
            L_VMOP_PUSH_0x1F: {
                word = VM_ReadU32(at);
                // push.d
                if ((word & 0xFF0F0000u) != 0xC0000000u || sp - 8 < QD_LIMIT) goto general;
                sp -= 8;
                std::memcpy(sp, at + 4, 8);
                at += 12;
                ++idx;
                DISPATCH();
            }
            L_VMOP_B_0x1F: L_VMOP_BT_0x1F: L_VMOP_BF_0x1F: {
                word = VM_ReadU32(at);
                if ((word >> 24) < VMOP_B || (word >> 24) > VMOP_BF) goto general;
                if ((word >> 24) != VMOP_B && sp + 4 > f->callRecord) goto general;
                if (((bc + 1) & 4095u) == 0) goto general;  // the message pump: the general path
                const intptr_t target = (at - code) + 4 * VMOpcode{word}.BranchOffset();
                if (target < 0 || target > cur->code->runSize || (target & 3) || wordMap[target >> 2] < 0) goto general;
                ++bc;
                bool take = true;
                if ((word >> 24) != VMOP_B) {
                    take = (VMCell_I32(sp) != 0) == ((word >> 24) == VMOP_BT);
                    sp += 4;
                }
                if (take) {
                    at = code + target;
                    idx = wordMap[target >> 2];
                } else {
                    at += 4;
                    ++idx;
                }
                DISPATCH();
            }
            L_RET: {
                // ret.v (its own slot) of a plain value from a script call: the value goes to the caller as it
                // stands, and the caller's code state comes back into the loop's locals only (see `cur`).
                if (sp + 16 > f->callRecord || !PlainKind(VMCell_Kind(sp))) goto general;
            L_RET_PLAIN:
                if (VM_State().callHooks) goto general;
                std::memcpy(returned, sp, 16);
            L_RET_VALUE:
                uint8_t* rec = f->callRecord;
                const uint64_t link = RecordGet<uint64_t>(rec, offsetof(VMCallRecord, callRecordDistance));
                const uint32_t state = uint32_t(link >> 32);
                // The common return has one test: no try records, self and other as they were, the locals
                // left alone (the loop's copies are the caller's already). A return from the frame itself
                // (its bottom record) is general.
                constexpr uint32_t kRareBits = kVMRecordTries | kVMRecordSelfSaved | kVMRecordLocalsKept | kVMRecordBottom;
                if (__builtin_expect((state & kRareBits) != kVMRecordLocalsKept, 0)) {
                    if (state & kVMRecordBottom) goto general;
                    if (state & kVMRecordTries)
                        VM_FreeTryRecords(RecordGet<void*>(rec, offsetof(VMCallRecord, exceptionRecord)));
                    if (state & kVMRecordSelfSaved) {
                        f->self = RecordGet<CInstance*>(rec, offsetof(VMCallRecord, self));
                        f->other = RecordGet<CInstance*>(rec, offsetof(VMCallRecord, other));
                    }
                    if (!(state & kVMRecordLocalsKept)) {
                        if (!f->localsGiven) FreeLocals(f->locals);
                        QDObjectBase* const locals = RecordGet<QDObjectBase*>(rec, offsetof(VMCallRecord, locals));
                        f->locals = locals;
                        f->localsGiven = int32_t(state & 1);
                        lslots = locals ? locals->slots : nullptr;
                        lcap = lslots ? uint32_t(locals->capacity) : 0;
                    }
                }
                CCode* const back = RecordGet<CCode*>(rec, offsetof(VMCallRecord, code));
                const uint64_t resume = RecordGet<uint64_t>(rec, offsetof(VMCallRecord, pc));
                // A call's record always has the caller's record above it.
                uint8_t* const caller = rec + int32_t(uint32_t(link));
                --f->callDepth;
                f->callRecord = caller;
                const int32_t backPc = int32_t(uint32_t(resume));
                idx = int32_t(resume >> 32);
                // The callee's arguments (a call made its cells the current ones, with their count).
                const int32_t argc = int32_t(VM_RecordArgCount(state));
                uint8_t* cells = rec + sizeof(VMCallRecord);
                // Arguments that hold something are let go out of line: the common plain ones then cost a
                // scan with no call in it. A real's kind word is 0, so arguments that are all reals OR to 0;
                // anything else goes to the release, which lets go of the ones that hold something.
                // One argument, the commonest count, is looked at without the loop.
                bool held = false;
                if (__builtin_expect(argc == 1, 1)) {
                    held = !PlainKind(VMCell_Kind(cells));
                } else {
                    static_assert(VALUE_REAL == 0, "a real's kind word is 0");
                    uint32_t kinds = 0;
                    for (int32_t i = 0; i < argc; ++i) kinds |= VMCell_Kind(cells + 16 * i);
                    held = kinds != VALUE_REAL;
                }
                if (__builtin_expect(held, 0)) ReleaseArguments(cells, argc);
                // The caller's arguments: the cells above its record.
                args = ArgsOf(caller);
                // The value goes over the callee's first argument (or the record's end).
                sp = rec + sizeof(VMCallRecord) + 16 * size_t(argc) - 16;
                std::memcpy(sp, returned, 16);
                // A recursive call returns to the code it ran: its code state is the caller's already.
                if (back != cur) {
                    cur = back;
                    code = back->code->code;
                    slots = back->code->slots;
                    wordMap = back->code->wordMap;
                }
                at = code + backPc;
                DISPATCH();
            }
            L_CALL_SCRIPT: {
                word = VM_ReadU32(at);
                // call.i of a script with bytecode: the callee starts here, no handler in between. The code
                // state of the callee lives in the loop's locals only (see `cur`).
                // The script table does not change while code runs: the entry is resolved and checked once
                // per call site (ResolveCallSite); a site that cannot take the fast call stays unresolved.
                const VMCallSite* site = VM_CallSiteAt(slots, idx);
                if (__builtin_expect(!site->callee, 0)) {
                    site = ResolveCallSite(cur->code, idx, int32_t(at - code), VM_ReadI32(at + 4), int32_t(word & 0xFFFF));
                    if (!site) goto general;
                }
                // (The record below the arguments leaves the margin above the block's start.)
                if (VM_State().callHooks || sp - sizeof(VMCallRecord) < QD_LIMIT || sp + 16 * (word & 0xFFFF) > f->callRecord)
                    goto general;
                QD_ENTER_SCRIPT(site);
            }
            L_CALL_GUARD: {
                // call.i of a script whose entry is `if (X <cmp> C) return Y` over its arguments (ResolveCallSite
                // gave the site this slot, so that the other calls test nothing for it).
                word = VM_ReadU32(at);
                const VMCallSite* const site = VM_CallSiteAt(slots, idx);
                if (VM_State().callHooks || sp - sizeof(VMCallRecord) < QD_LIMIT || sp + 16 * (word & 0xFFFF) > f->callRecord)
                    goto general;
                // `if (X <cmp> C) return Y` at the callee's entry: with X a real that takes the return, Y
                // plain, the other arguments plain (nothing for the return to let go) and the message
                // pump not due at the branch, the call's value is Y, as the return would leave it.
                // (One argument: X itself, a real.)
                const VMLeafGuard& g = site->guard;
                const uint8_t* const cx = sp + 16 * size_t(g.argument);
                const uint32_t argc = VM_RecordArgCount(site->state);
                if (RealKind(VMCell_Kind(cx)) && TestValues(g.kind, VMCell_F64(cx), g.c) == g.when &&
                    ((bc + 1) & 4095u) != 0 && (argc == 1 || PlainArguments(sp, argc))) {
                    ++bc;
                    ClearReadErrors();
                    alignas(16) uint8_t value[16];
                    std::memcpy(value, sp + 16 * size_t(g.returned), 16);
                    sp += 16 * size_t(argc) - 16;
                    std::memcpy(sp, value, 16);
                    at += 8;
                    ++idx;
                    DISPATCH();
                }
                QD_ENTER_SCRIPT(site);
            }
            L_CALL_PURE: {
                // call.i of a script whose body is arithmetic alone (ResolveCallSite gave the site this
                // slot): its value takes the arguments' place as the return would leave it; the call itself
                // for values the arithmetic here does not take.
                word = VM_ReadU32(at);
                const VMPureBody* const pure = VM_CallSiteAt(slots, idx)->pure;
                const uint32_t argc = word & 0xFFFF;
                if (VM_State().callHooks || sp - 16 < QD_LIMIT || sp + 16 * argc > f->callRecord) goto general;
                double v;
                // Arguments all reals (a real's kind word is 0): the operations over registers.
                uint32_t kinds = 0;
                for (uint32_t k = 0; k < argc; ++k) kinds |= VMCell_Kind(sp + 16 * k);
                bool done = kinds == VALUE_REAL && pure->realOps;
                if (done) {
                    double regs[kVMPureRegisters];
                    for (int32_t k = 0; k < pure->argumentsNeeded; ++k) regs[k] = VMCell_F64(sp + 16 * k);
                    v = RunPureOps(pure, regs);
                } else {
                    done = RunPureBody(pure, sp, argc, &v);
                }
                if (!done) goto L_CALL_SCRIPT;
                if (pure->argumentsRead) ClearReadErrors();
                sp += 16 * size_t(argc);
                sp -= 16;
                StoreRealCell(sp, v);
                at += 8;
                ++idx;
                DISPATCH();
            }
            L_CALL_RUN: {
                // Argument pushes, a call.i and maybe the pop of its result (VMCallRun): a callee whose body
                // is arithmetic alone runs from the operands where they lie, with nothing pushed; any other
                // case goes on at the first push's own slot.
                const VMFusedRun* const rec = VM_FusedRunAt(slots, idx);
                const VMCallRun* run = static_cast<const VMCallRun*>(rec->plan);
                if (__builtin_expect(run->bound == kCallRunUnbound, 0)) {
                    const VMCallSite* site = VM_CallSiteAt(slots, run->callIdx);
                    if (!site->callee)
                        site = ResolveCallSite(cur->code, run->callIdx, run->callPc,
                                               VM_ReadI32(code + run->callPc + 4), run->argc);
                    if (!site || !site->pure) {
                        // For good: the script table does not change while code runs.
                        const_cast<uint8_t*>(slots)[idx] = run->firstSlot;
                        goto* table[run->firstSlot];
                    }
                    VM_BindCallRun(const_cast<VMCallRun*>(run), site->pure);
                }
                RValue* y = nullptr;
                if (run->pops) {
                    if (run->popSlot >= lcap) goto* table[run->firstSlot];
                    y = &lslots[run->popSlot];
                    if (!y) __builtin_unreachable();  // (in the slots: no null test left for the store)
                    if (!PlainKind(y->kind)) goto* table[run->firstSlot];
                } else if (sp - 16 < QD_LIMIT) {
                    goto* table[run->firstSlot];
                }
                if (VM_State().callHooks) goto* table[run->firstSlot];
                double v;
                bool clears;
                if (__builtin_expect(run->bound == kCallRunBound, 1)) {
                    // The variables read straight into the run's registers, its constants there already: the
                    // body's operations over them when all are reals (a real's kind is 0: one test for all),
                    // one entry per count and opcodes of the operations. Any other kind: the run over cells.
                    double* const regs = run->boundRegs;
                    const int32_t reads = run->boundReads;
                    const int32_t localReads = run->boundLocalReads;
                    if (run->boundLocalLimit > lcap) goto call_run_cells;
                    uint32_t kinds = 0;
                    for (int32_t k = 0; k < localReads; ++k) {
                        const RValue& c = lslots[run->boundCell[k]];
                        kinds |= c.kind;
                        regs[k] = c.val;
                    }
                    for (int32_t k = localReads; k < reads; ++k) {
                        const uint32_t n = run->boundCell[k];
                        if (n >= args.Count()) goto call_run_cells;
                        kinds |= VMCell_Kind(args.Cells() + 16 * n);
                        regs[k] = VMCell_F64(args.Cells() + 16 * n);
                    }
                    if (__builtin_expect(kinds != VALUE_REAL, 0) && !BoundReadsReal(run, lslots, args))
                        goto call_run_cells;
                    const VMPureOp* const ops = run->boundOps;
                    // (a dense switch: one jump through its table)
#define QD_BOUND_OP(OP, L, R) (OP == 0 ? (L) + (R) : OP == 1 ? (L) - (R) : OP == 2 ? (L) * (R) : (L) / (R))
#define QD_BOUND_1(A)                                           \
    case A: v = QD_BOUND_OP(A, regs[ops[0].l], regs[ops[0].r]); \
        break;
#define QD_BOUND_2(A, B)                                                                \
    case 4 + 4 * A + B:                                                                 \
        regs[ops[0].dst] = QD_BOUND_OP(A, regs[ops[0].l], regs[ops[0].r]);              \
        v = QD_BOUND_OP(B, regs[ops[1].l], regs[ops[1].r]);                             \
        break;
#define QD_BOUND_2S(A) QD_BOUND_2(A, 0) QD_BOUND_2(A, 1) QD_BOUND_2(A, 2) QD_BOUND_2(A, 3)
                    switch (run->boundShape) {
                        QD_BOUND_1(0) QD_BOUND_1(1) QD_BOUND_1(2) QD_BOUND_1(3)
                        QD_BOUND_2S(0) QD_BOUND_2S(1) QD_BOUND_2S(2) QD_BOUND_2S(3)
                    case kVMBoundShapes - 1: v = RunBoundOps(run, regs); break;
                    default: __builtin_unreachable();
                    }
#undef QD_BOUND_2S
#undef QD_BOUND_2
#undef QD_BOUND_1
#undef QD_BOUND_OP
                    clears = run->boundClears;
                } else {
                call_run_cells:
                    // Any value through cells as the pushes would leave them (argument 0 the last pushed).
                    const VMPureBody* const pure = VM_CallSiteAt(slots, run->callIdx)->pure;
                    const int32_t argc = run->argc;
                    alignas(16) uint8_t cells[16 * kVMCallRunArgsMax];
                    for (int32_t k = 0; k < argc; ++k) {
                        const VMCallOperand& o = run->operands[k];
                        uint8_t* const cell = cells + 16 * (argc - 1 - k);
                        if (!o.variable) StoreRealCell(cell, o.c);
                        else if (!ReadPlainAt(lslots, lcap, args, o.word, o.ref, cell)) goto* table[run->firstSlot];
                    }
                    if (!RunPureBody(pure, cells, uint32_t(argc), &v)) goto* table[run->firstSlot];
                    clears = run->reads || pure->argumentsRead;
                }
                if (clears) ClearReadErrors();
                if (y) {
                    StoreRealCell(reinterpret_cast<uint8_t*>(y), v);
                } else {
                    sp -= 16;
                    StoreRealCell(sp, v);
                }
                at += rec->planLen;
                idx += rec->planCount;
                // A loop's step after the statement: no dispatch between.
                if (slots[idx] == VM_SLOT_K_STORE_LOOP) goto L_K_STORE_LOOP;
                if (slots[idx] == VM_SLOT_FUSED_STORE_LOOP) goto L_VM_SLOT_FUSED_STORE_LOOP;
                DISPATCH();
            }
            // ---- variables of self, other and the global object, as the locals' forms ----
            L_PUSH_FIELD: {
                word = VM_ReadU32(at);
                if (sp - 16 < QD_LIMIT) goto general;
                if ((VM_ReadU32(at + 4) & VMREF_ID_MASK) < uint32_t(VARIABLE_BUILTIN_LIMIT)) {
                    // (an update's F goes on to its setter in builtin_field)
                    double member;
                    if (slots[idx] == VM_SLOT_FIELD_UPDATE ||
                        !ReadFloatBuiltin(f, int16_t(word & 0xFFFF), VM_ReadU32(at + 4) & VMREF_ID_MASK, &member))
                        goto builtin_field;
                    ClearReadErrors();
                    sp -= 16;
                    StoreRealCell(sp, member);
                    at += 8;
                    ++idx;
                    DISPATCH();
                }
                const RValue* v = FieldSlot(FieldObject(f, int16_t(word & 0xFFFF)), VM_ReadU32(at + 4));
                if (!v || !ReadableKind(v->kind)) goto general;
                ClearReadErrors();
                sp -= 16;
                std::memcpy(sp, static_cast<const void*>(v), 16);
                at += 8;
                ++idx;
                if (slots[idx] == VM_SLOT_RET_VAR && PlainKind(v->kind)) goto L_RET_PLAIN;
                DISPATCH();
            }
            L_POP_FIELD: {
                // A plain value over a plain one: nothing to count or release. A script object's variables
                // (the global object's too) keep their property flags (KeepsFlags).
                word = VM_ReadU32(at);
                if (sp + 16 > f->callRecord || !PlainKind(VMCell_Kind(sp))) goto general;
                if ((VM_ReadU32(at + 4) & VMREF_ID_MASK) < uint32_t(VARIABLE_BUILTIN_LIMIT)) goto builtin_field;
                const int16_t scope = int16_t(word & 0xFFFF);
                QDObjectBase* const o = FieldObject(f, scope);
                RValue* y = FieldSlot(o, VM_ReadU32(at + 4));
                if (!y || !PlainKind(y->kind)) goto general;
                const uint32_t flags = y->flags;
                std::memcpy(static_cast<void*>(y), sp, 16);
                if (KeepsFlags(o)) y->flags = flags;
                sp += 16;
                at += 8;
                ++idx;
                DISPATCH();
            }
            // ---- runs over a variable of self, other or the global object (VMFusedRun) ----
            // Whatever they cannot take (a built-in variable's access, a value that is no real, a missing
            // variable, the message pump's count) goes to the push's own form, which then goes on at the next
            // instruction; a built-in variable's push comes back to the run's rest (builtin_field).
            L_FIELD_K_COMPARE: {
                // push.v F; constant; set; bt|bf
                word = VM_ReadU32(at);
                const uint32_t ref = VM_ReadU32(at + 4);
                if ((ref & VMREF_ID_MASK) < uint32_t(VARIABLE_BUILTIN_LIMIT)) {
                    if (!ReadFloatBuiltin(f, int16_t(word & 0xFFFF), ref & VMREF_ID_MASK, &tested) ||
                        ((bc + 1) & 4095u) == 0)
                        goto L_PUSH_FIELD;
                    goto field_compare;
                }
                const RValue* v = FieldSlot(FieldObject(f, int16_t(word & 0xFFFF)), ref);
                if (!v || !RealKind(v->kind) || ((bc + 1) & 4095u) == 0) goto L_PUSH_FIELD;
                tested = v->val;
                goto field_compare;
            }
            field_compare: {
                // (tested: F's value; the branch counted as the bt|bf counts it)
                const VMFusedRun* const run = VM_FusedRunAt(slots, idx);
                QD_FUSED_BRANCH(run, TestValues(run->op, tested, run->c));
            }
            L_FIELD_V_COMPARE: {
                // push.v F; push.v G; set; bt|bf over reals, G a whole variable of self, other or the global
                // object (or a float built-in one), or a whole local or argument
                word = VM_ReadU32(at);
                const uint32_t ref = VM_ReadU32(at + 4);
                const int16_t scope = int16_t(word & 0xFFFF);
                double l, r;
                if ((ref & VMREF_ID_MASK) < uint32_t(VARIABLE_BUILTIN_LIMIT)) {
                    if (!ReadFloatBuiltin(f, scope, ref & VMREF_ID_MASK, &l)) goto L_PUSH_FIELD;
                } else {
                    const RValue* v = FieldSlot(FieldObject(f, scope), ref);
                    if (!v || !RealKind(v->kind)) goto L_PUSH_FIELD;
                    l = v->val;
                }
                const VMFusedRun* const run = VM_FusedRunAt(slots, idx);
                const int16_t gs = run->scope;
                if (gs == VM_SCOPE_LOCAL || gs == VM_SCOPE_ARGUMENT) {
                    if (!ReadRealAt(lslots, lcap, args, uint16_t(gs), run->ref, &r)) goto L_PUSH_FIELD;
                } else if ((run->ref & VMREF_ID_MASK) < uint32_t(VARIABLE_BUILTIN_LIMIT)) {
                    if (!ReadFloatBuiltin(f, gs, run->ref & VMREF_ID_MASK, &r)) goto L_PUSH_FIELD;
                } else {
                    const RValue* g = FieldSlot(FieldObject(f, gs), run->ref);
                    if (!g || !RealKind(g->kind)) goto L_PUSH_FIELD;
                    r = g->val;
                }
                if (((bc + 1) & 4095u) == 0) goto L_PUSH_FIELD;  // the message pump: instruction by instruction
                QD_FUSED_BRANCH(run, TestDiff(run->op, l - r));
            }
            L_FIELD_UPDATE: {
                // push.v F; constant or push.v G; add|sub|mul; pop.v.v F, over reals: F written in place (a
                // script object's variables keep their property flags).
                word = VM_ReadU32(at);
                const uint32_t ref = VM_ReadU32(at + 4);
                const int16_t scope = int16_t(word & 0xFFFF);
                if ((ref & VMREF_ID_MASK) < uint32_t(VARIABLE_BUILTIN_LIMIT)) {
                    // (a float built-in variable with a setter; any other takes the push's way)
                    if (!ReadFloatBuiltin(f, scope, ref & VMREF_ID_MASK, &tested) ||
                        !BuiltinVariable_Records()[ref & VMREF_ID_MASK].setter)
                        goto L_PUSH_FIELD;
                    ClearReadErrors();
                    goto builtin_update;
                }
                QDObjectBase* const fo = FieldObject(f, scope);
                RValue* const y = FieldSlot(fo, ref);
                if (!y || !RealKind(y->kind)) goto L_PUSH_FIELD;
                const VMFusedRun* const run = VM_FusedRunAt(slots, idx);
                double r = run->c;
                if (run->scope != 0) {
                    const RValue* g = FieldSlot(FieldObject(f, run->scope), run->ref);
                    if (!g || !RealKind(g->kind)) goto L_PUSH_FIELD;
                    r = g->val;
                }
                ClearReadErrors();
                const double l = y->val;
                StoreRealVariable(y, run->op == VMOP_ADD ? l + r : run->op == VMOP_SUB ? l - r : l * r, KeptFlagsMask(fo));
                at += run->len;
                idx += run->count;
                DISPATCH();
            }
            builtin_field: {
                // A whole built-in variable of self or other (x, image_index ...): its getter or setter is
                // called here with the frame's state written back as for a handler (a report reads it),
                // and the loop goes on in place unless the access stopped the code. The stack was checked
                // by the push or pop above; a pop's value is plain, so nothing is left to release. A getter
                // that gives a float member of a room instance is not called: the member is read in place.
                const int16_t scope = int16_t(word & 0xFFFF);
                const uint32_t id = VM_ReadU32(at + 4) & VMREF_ID_MASK;
                CInstance* const inst =
                    scope == VM_SCOPE_SELF ? f->self : scope == VM_SCOPE_OTHER ? f->other : nullptr;
                if (!inst || id >= uint32_t(BuiltinVariable_Count())) goto general;
                const BuiltinVariableRecord& rec = BuiltinVariable_Records()[id];
                const bool push = (word >> 24) == VMOP_PUSH;
                if (!(push ? rec.getter != nullptr : rec.setter != nullptr)) goto general;
                if (push && ReadFloatMember(inst, rec, &tested)) {
                    ClearReadErrors();
                    // A run that starts here goes on with the value read.
                    if (slots[idx] == VM_SLOT_FIELD_K_COMPARE && ((bc + 1) & 4095u) != 0) goto field_compare;
                    if (slots[idx] == VM_SLOT_FIELD_UPDATE && rec.setter) goto builtin_update;
                    sp -= 16;
                    StoreRealCell(sp, tested);
                    goto field_pushed;
                }
                {
                    const int32_t pc = int32_t(at - code);
                    QD_HAND_STATE(pc);
                    f->pc = pc + 8;
                    f->nextIndex = idx + 1;
                }
                {
                    // The value's scope ends before the dispatch below: no jump leaves it unreleased.
                    RValue v;
                    if (push) {
                        v.kind = VALUE_UNSET;
                        ClearReadErrors();
                        const bool read = rec.getter(inst, ARRAY_INDEX_WHOLE, &v);
                        if (__builtin_expect(!read || v.kind == VALUE_UNSET, 0))
                            VM_ReportInstanceBuiltinRead(word, at + 4, f, read, v);
                        sp -= 16;
                        VMCell_StoreVar(sp, &v);
                        if (__builtin_expect(VM_State().interrupt, 0)) goto after_handler;
                        // A run that starts here goes on with the value read.
                        if (!RealKind(VMCell_Kind(sp))) goto field_pushed;
                        if (slots[idx] == VM_SLOT_FIELD_K_COMPARE && ((bc + 1) & 4095u) != 0) {
                            tested = VMCell_F64(sp);
                            sp += 16;
                            goto field_compare;
                        }
                        if (slots[idx] == VM_SLOT_FIELD_UPDATE && rec.setter) {
                            tested = VMCell_F64(sp);
                            sp += 16;
                            goto builtin_update;
                        }
                        goto field_pushed;
                    }
                    VMCell_LoadVar(&v, sp);
                    Array_ClearRangeErrorFlag();
                    if (__builtin_expect(!rec.setter(inst, ARRAY_INDEX_WHOLE, &v), 0))
                        VM_ReportInstanceBuiltinWrite(word, at + 4, f);
                    sp += 16;
                    if (__builtin_expect(VM_State().interrupt, 0)) goto after_handler;
                }
            field_pushed:
                at += 8;
                ++idx;
                DISPATCH();
            }
            builtin_update: {
                // push.v F; constant or push.v G; add|sub|mul; pop.v.v F, F a float built-in variable of self or
                // other with a setter (word: the push's), its value in tested: F's setter stores the result with
                // the frame's state at the pop, as the pop's own form calls it. A G that is no real leaves F
                // pushed, and the run goes on instruction by instruction.
                const int16_t scope = int16_t(word & 0xFFFF);
                CInstance* const inst = scope == VM_SCOPE_SELF ? f->self : f->other;
                const BuiltinVariableRecord& rec = BuiltinVariable_Records()[VM_ReadU32(at + 4) & VMREF_ID_MASK];
                const VMFusedRun* const run = VM_FusedRunAt(slots, idx);
                const double l = tested;
                double r = run->c;
                if (run->scope != 0) {
                    const RValue* g = FieldSlot(FieldObject(f, run->scope), run->ref);
                    if (!g || !RealKind(g->kind)) {
                        sp -= 16;
                        StoreRealCell(sp, l);
                        at += 8;
                        ++idx;
                        DISPATCH();
                    }
                    r = g->val;
                    ClearReadErrors();
                }
                const uint8_t* const popAt = at + run->len - 8;
                const int32_t popPc = int32_t(popAt - code);
                QD_HAND_STATE(popPc);
                f->pc = popPc + 8;
                f->nextIndex = int32_t(idx + run->count);
                Array_ClearRangeErrorFlag();
                {
                    // Scoped: the dispatch below must not leave a live value behind. Filled field by field:
                    // through the constructor gcc gave the loop's registers out worse (fib's calls took 0.9%
                    // more instructions).
                    RValue v;
                    v.val = run->op == VMOP_ADD ? l + r : run->op == VMOP_SUB ? l - r : l * r;
                    v.flags = 0;
                    v.kind = VALUE_REAL;
                    if (__builtin_expect(!rec.setter(inst, ARRAY_INDEX_WHOLE, &v), 0))
                        VM_ReportInstanceBuiltinWrite(VM_ReadU32(popAt), popAt + 4, f);
                }
                if (__builtin_expect(VM_State().interrupt, 0)) goto after_handler;
                at += run->len;
                idx += run->count;
                DISPATCH();
            }
            L_PUSH_FIELD_INDEXED: {
                word = VM_ReadU32(at);
                const RValue* cell =
                    sp - 12 < QD_LIMIT || sp + 4 > f->callRecord
                        ? nullptr
                        : ReadableElement(FieldSlot(FieldObject(f, int16_t(word & 0xFFFF)), VM_ReadU32(at + 4)),
                                          VMCell_I32(sp));
                if (!cell) goto general;
                ClearReadErrors();
                sp -= 12;  // the index (4 bytes) gives way to the value (16)
                std::memcpy(sp, static_cast<const void*>(cell), 16);
                at += 8;
                ++idx;
                DISPATCH();
            }
            L_POP_FIELD_INDEXED: {
                word = VM_ReadU32(at);
                if (sp + 20 > f->callRecord || !PlainKind(VMCell_Kind(sp + 4))) goto general;
                RValue* cell = WritableElement(FieldSlot(FieldObject(f, int16_t(word & 0xFFFF)), VM_ReadU32(at + 4)),
                                               VMCell_I32(sp));
                if (!cell) goto general;
                std::memcpy(static_cast<void*>(cell), sp + 4, 16);
                sp += 20;
                at += 8;
                ++idx;
                DISPATCH();
            }
            L_PUSH_MEMBER: {
                // push.v of a struct's member by its slot: the object on top gives way to the value (an
                // object value holds no count to let go).
                if (sp + 16 > f->callRecord || VMCell_Kind(sp) != VALUE_OBJECT) goto general;
                const RValue* v = MemberSlot(static_cast<QDObjectBase*>(VMCell_Ptr(sp)), VM_ReadU32(at + 4));
                if (!v || !ReadableMember(v)) goto general;
                ClearReadErrors();
                std::memcpy(sp, static_cast<const void*>(v), 16);
                at += 8;
                ++idx;
                DISPATCH();
            }
            L_CALL_THIS: {
                // call.i @@This@@ argc=0: self's object, as the built-in gives it (FieldObject's reading of
                // self), with no call made. The profiler's markers and the call hooks see every built-in
                // call: those take the call.
                if (VM_State().profiling || VM_State().callHooks || sp - 16 < QD_LIMIT) goto general;
                CInstance* const self = f->self;
                InstanceWorld* const w = Instance_World();
                QDObjectBase* const o = !self                        ? nullptr
                                        : !w || w->objectAtInstance ? reinterpret_cast<QDObjectBase*>(self)
                                                                    : w->AsObject(self);
                sp -= 16;
                StoreValueCell(sp, uint64_t(reinterpret_cast<uintptr_t>(o)), VALUE_OBJECT);
                at += 8;
                ++idx;
                DISPATCH();
            }
            L_DUP_VAR: {
                // dup.v 0 of a value whose copy is its 16 bytes: a real, bool, int64 or object (whose copy
                // notes it to the collector, as a value's copy does). Anything else the general dup copies
                // (an int32's or undefined's copy leaves the unused payload bytes zero).
                if (sp + 16 > f->callRecord || sp - 16 < QD_LIMIT) goto general;
                const uint32_t kind = VMCell_Kind(sp) & KIND_MASK;
                if (kind == VALUE_OBJECT) {
                    if (QDObjectBase* const o = static_cast<QDObjectBase*>(VMCell_Ptr(sp))) GC_NoteObjectCopy(o);
                } else if (kind != VALUE_REAL && kind != VALUE_BOOL && kind != VALUE_INT64) {
                    goto general;
                }
                std::memcpy(sp - 16, sp, 16);
                sp -= 16;
                at += 4;
                ++idx;
                DISPATCH();
            }
            L_POP_MEMBER: {
                // pop.v.v of a member the object on top has, a plain value below the object over a plain
                // one, as the general store writes it: through [[Put]] of an own data property while the
                // script-object runtime runs (its attributes kept; a read-only one the general path
                // refuses), else the value whole. A function's members take the general path (its
                // "prototype" lives in a slot of its own).
                if (sp + 32 > f->callRecord || VMCell_Kind(sp) != VALUE_OBJECT || !PlainKind(VMCell_Kind(sp + 16)))
                    goto general;
                QDObjectBase* const o = static_cast<QDObjectBase*>(VMCell_Ptr(sp));
                if (!o || o->kind == OBJECT_KIND_FUNCTION) goto general;
                RValue* const y = MemberSlot(o, VM_ReadU32(at + 4));
                if (!y || !PlainKind(y->kind)) goto general;
                const uint32_t flags = y->flags;
                if (JS_RuntimeStarted()) {
                    if (flags != 0 && !(flags & PROPERTY_WRITABLE)) goto general;
                    std::memcpy(static_cast<void*>(y), sp + 16, 16);
                    y->flags = flags;
                } else {
                    std::memcpy(static_cast<void*>(y), sp + 16, 16);
                }
                sp += 32;
                at += 8;
                ++idx;
                DISPATCH();
            }
            L_FIELD_ARITH_STORE: {
                // push.v F; push.v Y; add|sub|mul.v.v; pop.v.v F: the field's number and the local's or
                // argument's give the general handlers' result (MixedArith), stored back in place. A script
                // object's variables keep their property flags.
                word = VM_ReadU32(at);
                const int16_t scope = int16_t(word & 0xFFFF);
                QDObjectBase* const fo = FieldObject(f, scope);
                RValue* const y = FieldSlot(fo, VM_ReadU32(at + 4));
                const uint8_t* const c = VarCellAt(lslots, lcap, args, VM_ReadU32(at + 8), VM_ReadU32(at + 12));
                if (!y || !c) goto general;
                const uint8_t op = at[19];
                const uint32_t kl = y->kind, kr = VMCell_Kind(c);
                uint8_t* const cell = reinterpret_cast<uint8_t*>(y);
                const uint32_t flags = y->flags;
                if (__builtin_expect(RealKind(kl) && RealKind(kr), 1)) {
                    const double l = y->val, r = VMCell_F64(c);
                    StoreRealCell(cell, LoopOp(op, l, r));
                } else if (!MixedArith(op, cell, kl, c, kr, cell)) {
                    goto general;
                }
                if (KeepsFlags(fo)) y->flags = flags;
                ClearReadErrors();
                at += 28;
                idx += 4;
                DISPATCH();
            }
            L_POPZ_VAR: {
                if (sp + 16 > f->callRecord || !ReadableKind(VMCell_Kind(sp))) goto general;
                sp += 16;
                at += 4;
                ++idx;
                DISPATCH();
            }
            L_MEMBER_CALL: {
                // push.v M; call.v, M a member of the object on top: the site's cached call (CachedMethod) is
                // entered with the function value read where it lies, not pushed first. Anything else pushes
                // the member as L_PUSH_MEMBER does and goes on with the call.v's own path.
                if (sp + 16 > f->callRecord || VMCell_Kind(sp) != VALUE_OBJECT) goto general;
                const RValue* const m = MemberSlot(static_cast<QDObjectBase*>(VMCell_Ptr(sp)), VM_ReadU32(at + 4));
                if (!m || !ReadableMember(m)) goto general;
                ClearReadErrors();
                word = VM_ReadU32(at + 8);
                const uint32_t argc = word & 0xFFFF;
                const VMMethodSite* const site = VM_MethodSiteAt(slots, idx + 1);
                if (__builtin_expect(m->kind == VALUE_OBJECT && m->pObj && m->pObj->kind == OBJECT_KIND_FUNCTION &&
                                         !VM_State().callHooks && sp - 32 >= QD_LIMIT &&
                                         sp + 32 + 16 * argc <= f->callRecord && VMCell_Kind(sp + 16) == VALUE_OBJECT,
                                     1)) {
                    // (The record is written over the object's cells: the object is read first.)
                    QDObjectBase* const target = static_cast<QDObjectBase*>(VMCell_Ptr(sp + 16));
                    const CScriptRef* const ref = static_cast<const CScriptRef*>(m->pObj);
                    if (__builtin_expect(CachedMethod(ref, target, site, argc), 1)) {
                        uint32_t branches;
                        if (site->body &&
                            RunFieldBody(site, ref, target, sp + 32, argc, sp + 16 + 16 * size_t(argc), bc, &branches)) {
                            bc += branches;
                            // The call's value in place of its function value, object and arguments; a popz.v
                            // after it takes it at once.
                            sp += 16 + 16 * size_t(argc);
                            at += 8 + VM_InstructionSize(word);
                            idx += 2;
                            if (slots[idx] == VM_SLOT_POPZ_VAR) {
                                sp += 16;
                                at += 4;
                                ++idx;
                            }
                            DISPATCH();
                        }
                        PushMethodRecord(f, sp, argc, cur, int32_t(at - code) + 8 + VM_InstructionSize(word),
                                         int32_t(idx + 2));
                        EnterMethodLocals(f, site->locals, site->callee, ref, target);
                        f->self = reinterpret_cast<CInstance*>(target);
                        QD_ENTER_METHOD(site->callee, site->start, site->startIdx);
                    }
                }
                std::memcpy(sp, static_cast<const void*>(m), 16);
                at += 8;
                ++idx;
                goto L_CALL_VALUE;
            }
            L_METHOD_RUN: {
                // A method call statement (VMMethodRun) whose call is the site's cached method (CachedMethod):
                // the body runs from the arguments' values when it allows (RunFieldBody), else the method is
                // entered as the member call enters it, the arguments written where the pushes would leave
                // them. Any other case goes on at the first push's own slot.
                const VMMethodRun* const run = static_cast<const VMMethodRun*>(cur->code->loopPlans[idx]);
                const VMMethodSite* const site = VM_MethodSiteAt(slots, run->callIdx);
                if (VM_State().callHooks || (!run->pops && sp - 16 < QD_LIMIT)) goto* table[run->firstSlot];
                MethodStatement call;
                alignas(16) uint8_t value[16];
                uint8_t* const into = run->pops ? value : sp - 16;
                int ran;
                uint32_t branches;  // (kStatementRan: the body's branches run)
                // The run bound to the site as it is first (BoundMethodRun, in line); the rest, the binding too, after.
                if (__builtin_expect(run->bound == kMethodRunBound && run->boundFills == site->fills, 1)) {
                    if (BoundMethodRun(run, site, lslots, lcap, args, into, bc, &branches)) {
                        ran = kStatementRan;
                    } else {
                        ran = MethodStatementCells(run, site, lslots, lcap, args, into, bc, &call);
                        if (ran == kStatementRan) branches = call.branches;
                    }
                } else {
                    ran = RunMethodStatement(run, site, lslots, lcap, args, into, bc, &call);
                    if (ran == kStatementRan) branches = call.branches;
                }
                if (ran == kStatementGeneral) goto* table[run->firstSlot];
                if (ran == kStatementRan) {
                    bc += branches;
                    if (!run->pops) sp -= 16;
                    at += run->len;
                    idx += run->count;
                    // A loop's step after the statement: no dispatch between.
                    if (slots[idx] == VM_SLOT_K_STORE_LOOP) goto L_K_STORE_LOOP;
                    if (slots[idx] == VM_SLOT_FUSED_STORE_LOOP) goto L_VM_SLOT_FUSED_STORE_LOOP;
                    DISPATCH();
                }
                const int32_t argc = run->argc;
                // Entered: the cells go where the pushes would leave them, above the function value's (the
                // call's record goes over that and the object's, as the member call writes it).
                uint8_t* const fn = sp - 16 * size_t(argc + 2);
                if (fn - 32 < QD_LIMIT) goto* table[run->firstSlot];
                std::memcpy(fn + 32, call.cells, 16 * size_t(argc));
                ClearReadErrors();
                PushMethodRecord(f, fn, uint32_t(argc), cur, run->resumePc, run->callIdx + 1);
                EnterMethodLocals(f, site->locals, site->callee, call.ref, call.target);
                f->self = reinterpret_cast<CInstance*>(call.target);
                QD_ENTER_METHOD(site->callee, site->start, site->startIdx);
            }
            L_CALL_VALUE: {
                // call.v of a script's function value on an object: the arguments become the callee's as
                // they lie; its code state lives in the loop's locals only (see `cur`). The common call, the
                // site's cached script again on a plain function value (CachedMethod), is entered here; any
                // other goes through EnterMethod, which refreshes the site.
                word = VM_ReadU32(at);
                const uint32_t argc = word & 0xFFFF;
                if (VM_State().callHooks || sp - 32 < QD_LIMIT || sp + 32 + 16 * argc > f->callRecord ||
                    VMCell_Kind(sp) != VALUE_OBJECT || VMCell_Kind(sp + 16) != VALUE_OBJECT)
                    goto general;
                const CScriptRef* const ref = static_cast<const CScriptRef*>(VMCell_Ptr(sp));
                QDObjectBase* const target = static_cast<QDObjectBase*>(VMCell_Ptr(sp + 16));
                VMMethodSite* const site = VM_MethodSiteAt(slots, idx);
                CCode* callee = site->callee;
                int32_t start = site->start;
                intptr_t startIdx = site->startIdx;
                if (__builtin_expect(CachedMethod(ref, target, site, argc), 1)) {
                    uint32_t branches;
                    if (site->body &&
                        RunFieldBody(site, ref, target, sp + 32, argc, sp + 16 + 16 * size_t(argc), bc, &branches)) {
                        bc += branches;
                        // (as the member call's run of the body)
                        sp += 16 + 16 * size_t(argc);
                        at += VM_InstructionSize(word);
                        ++idx;
                        if (slots[idx] == VM_SLOT_POPZ_VAR) {
                            sp += 16;
                            at += 4;
                            ++idx;
                        }
                        DISPATCH();
                    }
                    PushMethodRecord(f, sp, argc, cur, int32_t(at - code) + VM_InstructionSize(word), int32_t(idx + 1));
                    EnterMethodLocals(f, site->locals, callee, ref, target);
                    f->self = reinterpret_cast<CInstance*>(target);
                } else {
                    MethodEntry entry;
                    if (!EnterMethod(f, sp, word, cur, int32_t(at - code), int32_t(idx), site, &entry)) goto general;
                    callee = entry.callee;
                    start = entry.start;
                    startIdx = entry.startIdx;
                }
                QD_ENTER_METHOD(callee, start, startIdx);
            }
        }
    general: {
            word = VM_ReadU32(at);
            const int32_t pc = int32_t(at - code);
            QD_HAND_STATE(pc);
            f->pc = pc + 4 + ((word & VM_WORD_HAS_OPERAND) ? kOperandSize[(word >> 16) & 0xF] : 0);
            f->nextIndex = idx + 1;
            // An armed breakpoint written after pre-decoding: the word decides, not the table.
            // Code may not take items from below the running call's record (its own arguments and the
            // caller's stack): that is a damaged file, reported before any item is touched.
            if (__builtin_expect(sp + f->buffer->stackNeeds[idx] > f->callRecord, 0))
                StackUnderflow(f);
            else
                sp = (__builtin_expect((word >> 24) == VMOP_BREAK, 0) ? g_VMHandlers[VMOP_BREAK & 0x1F] : f->handlers[idx])(
                    word, sp, at + 4, f);
        }
    after_handler: {
            bc = VM_State().branchCount;
            NoteCallHooks();
            // Every handler pushes less than the margin, so checking here keeps pushes inside the block.
            if (__builtin_expect(sp - f->stackBlock < VM_STACK_MARGIN, 0)) sp = VM_GrowStack(sp, f, VM_STACK_MARGIN);
            if (__builtin_expect(VM_State().interrupt, 0)) {
                // Through a copy: the stack pointer's address must not escape, or it leaves its register.
                uint8_t* moved = sp;
                const bool finished = HandleInterrupt(f, moved);
                sp = moved;
                bc = VM_State().branchCount;  // a caught exception counts as a branch
                if (finished) goto done;
                // Kept raised while the debugger is active, so that frames below this one in the fast loop
                // see it too when their handler returns.
                VM_State().interrupt = VM_State().exception.unwinding || VM_DebugActive();
                if (VM_State().interrupt && !VM_State().exception.unwinding) {
                    // Breakpoints or a step arrived while this code ran: the rest runs in the debug loop.
                    sp = DebugLoopBody(f, sp);
                    goto done;
                }
            }
            cur = f->ccode;
            code = f->code;
            slots = f->slots;
            wordMap = f->wordMap;
            idx = f->nextIndex;
            lslots = f->locals ? f->locals->slots : nullptr;
            lcap = lslots ? uint32_t(f->locals->capacity) : 0;
            args = ArgsOf(f->callRecord);
            CHECKED_DISPATCH(f->pc);
        }
    end_of_code:
        // A script that runs off its end returns the real 0: as a ret.v of it, when the fast return may
        // (with nothing left on its stack: items damaged code left there go to the general end, which lets
        // them go).
        if (Fast && f->callDepth > 0 && !VM_State().callHooks && sp == f->callRecord && sp - 16 >= QD_LIMIT) {
            sp -= 16;
            StoreRealCell(sp, 0.0);
            goto L_RET_PLAIN;
        }
        if (cur != f->ccode) SwitchCode(f, cur);
        Code_SetCurrentArgs(reinterpret_cast<RValue*>(args.Cells()));
        Code_SetCurrentArgCount(int32_t(args.Count()));
        VM_State().branchCount = bc;
        f->pc = int32_t(at - code);
        f->nextIndex = idx;
        if (sp < f->callRecord) sp = ReleaseLeftAtEnd(f, sp, result);
        if (f->callDepth > 0) {
            // A script that ran off its end returns the real 0.
            sp = VM_Return(sp, f);
            sp -= 16;
            VMCell_StoreReal(sp, 0.0);
            continue;
        }
        break;
    }
done:
#undef DISPATCH
#undef QD_FUSED_BRANCH
#undef CHECKED_DISPATCH
#undef QD_HAND_STATE
#undef QD_ENTER_METHOD
#undef QD_LIMIT
    Code_SetCurrentArgCount(savedArgc);
    CopyResult(f, sp, result);
}
}  // namespace

namespace {
// The loop an execution runs: the debugger's while its hooks are active, else the fast or the general one.
inline __attribute__((always_inline)) void RunLoop(VMExecFrame* f, RValue* result) {
    if (VM_DebugActiveInline()) {
        VM_LoopDebug(f, result, false);
        return;
    }
    if (VM_State().fastPaths) LoopOf<true>(f, result);
    else LoopOf<false>(f, result);
}
}  // namespace

void VM_Loop(VMExecFrame* f, RValue* result) { RunLoop(f, result); }

void VM_LoopDebug(VMExecFrame* f, RValue* result, bool freeLocals) {
    const int32_t savedArgc = Code_CurrentArgCount();
    VM_State().currentFrame = f;
    uint8_t* sp = DebugLoopBody(f, f->callRecord);
    Code_SetCurrentArgCount(savedArgc);
    CopyResult(f, sp, result);
    if (freeLocals && f->localsGiven && f->locals) {
        FreeLocals(f->locals);
        f->locals = nullptr;
    }
}

// Each member written once: a default-built frame is cleared whole first and then mostly written over, on
// every execution.
VMExecFrame::VMExecFrame(VMExecFrame* previousFrame, uint8_t* block, int32_t size, bool fromPool,
                         CInstance* selfInstance, CInstance* otherInstance, uint8_t* top, int32_t argc,
                         CCode* codeEntry, const char* codeName, int32_t startPc, int32_t startIndex)
    : previous(previousFrame),
      stackBlock(block),
      self(selfInstance),
      other(otherInstance),
      args(reinterpret_cast<RValue*>(top)),
      argCount(argc),
      code(codeEntry->code->code),
      callRecord(top - sizeof(VMCallRecord)),
      buffer(codeEntry->code),
      ccode(codeEntry),
      name(codeName),
      lineTable(codeEntry->lineTable),
      source(codeEntry->sourceCopy ? codeEntry->sourceCopy : ""),
      blockSize(size),
      blockFromPool(fromPool),
      pc(startPc),
      nextIndex(startIndex),
      codeSize(codeEntry->code->runSize),
      handlers(codeEntry->code->handlers),
      wordMap(codeEntry->code->wordMap),
      slots(codeEntry->code->slots) {}

namespace {
// One execution of a code entry, from its frame's making to its end; VM_Execute and the events' and other
// callers' VM_ExecuteCode each hold a copy, so that an event's run takes no call more than it needs.
template <bool Held>
inline __attribute__((always_inline)) void RunFrame(VMExecFrame& f, CCode* code, VMBuffer* b, RValue* result,
                                                    QDObjectBase* locals, int32_t argc, QDObjectBase* thisObject,
                                                    RValue* savedArgs, int32_t savedCount, uint8_t** held);

// Held: one of a series of runs (VMCodeRuns) that checked the native stack once and hold a pool block
// between runs in *held (null: none held now); a run whose stack grew gives the grown block back and holds
// none.
template <bool Held = false>
inline __attribute__((always_inline)) void Execute(CCode* code, CInstance* self, CInstance* other, RValue* result,
                                                   QDObjectBase* locals, int32_t argc, RValue* args,
                                                   QDObjectBase* thisObject, uint8_t** held = nullptr) {
    if (!code || !code->code) return;
    const char* name = code->name ? code->name : "";
    if (!Held) CheckNativeStack(name);
    if (VM_State().scriptTrace) DebugConsole()->Output("script = %s\n", name);
    if (VM_State().listing) VM_ListCode(name, code->code->code, uint32_t(code->code->size), DebugConsole());
    uint8_t* block = Held && *held ? *held : VMStack_TakeBlock();
    if (Held) *held = block;
    int32_t blockSize = VM_STACK_BLOCK_SIZE;
    bool blockFromPool = true;
    if (argc < 0 || !args) argc = 0;
    // Arguments at the top of the block, 16 bytes below its end, and the bottom record below them. A call
    // with more arguments than fit starts on a grown block.
    const size_t need = 16 + 16 * size_t(argc) + sizeof(VMCallRecord) + VM_STACK_MARGIN;
    if (need > size_t(blockSize)) {
        VMStack_GiveBlock(block, true);
        blockSize = int32_t((need + VM_STACK_GROW_STEP - 1) / VM_STACK_GROW_STEP * VM_STACK_GROW_STEP);
        block = static_cast<uint8_t*>(QD_ALLOC(size_t(blockSize), true));
        blockFromPool = false;
    }
    uint8_t* top = block + blockSize - 16 - 16 * size_t(argc);
    if (argc) std::memcpy(top, static_cast<const void*>(args), 16 * size_t(argc));
    RValue* savedArgs = Code_CurrentArgs();
    const int32_t savedCount = Code_CurrentArgCount();
    // The code's state, as SwitchTo gives it.
    VMBuffer* b = code->code;
    if (!b->handlers) b->Predecode();
    int32_t pc, idx;
    EntryPoint(code, b, &pc, &idx);
    VMExecFrame f(VM_State().currentFrame, block, blockSize, blockFromPool, self, other, top, argc, code, name, pc, idx);
    RunFrame<Held>(f, code, b, result, locals, argc, thisObject, savedArgs, savedCount, held);
}

// The run of a made frame (its code pre-decoded): its bottom record, its locals, the loop, and what the
// frame gives back after it. savedArgs and savedCount: the current arguments to give back.
template <bool Held>
inline __attribute__((always_inline)) void RunFrame(VMExecFrame& f, CCode* code, VMBuffer* b, RValue* result,
                                                    QDObjectBase* locals, int32_t argc, QDObjectBase* thisObject,
                                                    RValue* savedArgs, int32_t savedCount, uint8_t** held) {
    Code_SetCurrentArgs(f.args);
    Code_SetCurrentArgCount(argc);
    // Written in place: a record built aside and copied is read back as a block right after its field
    // stores, which waits for them to leave the store buffer.
    std::memset(f.callRecord, 0, sizeof(VMCallRecord));
    PutLink(f.callRecord, -1, uint32_t(argc) << kVMRecordArgShift | kVMRecordBottom);
    if (f.previous) f.previous->inner = &f;
    VM_State().currentFrame = &f;
    if (__builtin_expect(b->clashAt >= 0, 0)) RefuseDamaged(&f, b);
    QDObjectBase* made = nullptr;
    f.localsGiven = MakeLocals(code, locals, &made) ? 1 : 0;
    f.locals = made;
    StoreThisInLocals(f.locals, thisObject);

    // The code entry's marker; an error that ends the run may leave its calls' markers open: they close
    // here with it.
    int32_t markers = -1;
    if (__builtin_expect(VM_State().profiling, 0)) {
        markers = Profiler_Depth();
        Profiler_Push(PROFILER_CODE, code->codeIndex);
    }
    RunLoop(&f, result);
    if (__builtin_expect(markers >= 0, 0) && VM_State().profiling) Profiler_PopTo(markers);

    // The frame's own try records sit on its bottom record (the loop returned from every call).
    if (f.callDepth == 0 && (RecordState(f.callRecord) & kVMRecordTries))
        VM_FreeTryRecords(RecordGet<void*>(f.callRecord, offsetof(VMCallRecord, exceptionRecord)));
    // A handler in a frame that an error ended is gone with it.
    if (VM_State().exception.unwinding && VM_State().exception.catchFrame == &f) {
        VM_State().exception.unwinding = false;
        VM_State().exception.catchFrame = nullptr;
    }
    if (f.previous) f.previous->inner = nullptr;
    VM_State().currentFrame = f.previous;
    Code_SetCurrentArgs(savedArgs);
    Code_SetCurrentArgCount(savedCount);
    if (!Held || f.stackBlock != *held) {
        if (Held) *held = nullptr;  // (the growth gave the held block back)
        VMStack_GiveExecutionBlock(f.stackBlock, f.blockFromPool, f.blockSize);
    }
    if (!f.localsGiven) FreeLocals(f.locals);
    f.locals = nullptr;
}
}  // namespace

void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, QDObjectBase* locals, int32_t argc,
                RValue* args, QDObjectBase* thisObject) {
    Execute(code, self, other, result, locals, argc, args, thisObject);
}

// ---------------------------------------------------------------- break, popz

// Opcode 0xff: the debugger hooks' break (array index check, breakpoints and step breaks). A slot
// pre-decoded while a breakpoint was armed may meet the restored instruction later: its own handler runs.
static uint8_t* DoBreakSlot(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    if ((word >> 24) == VMOP_BREAK) {
        ExecDebugFrame d(f);
        return VM_DoBreak(d, word, sp, operand);
    }
    VMHandler h = g_VMHandlers[(word >> 24) & 0x1F];
    if (h == DoBreakSlot) h = VM_DoPopNull;
    return h(word, sp, operand, f);
}

uint8_t* VM_DoPopNull(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* f) {
    const int type = int((word >> 16) & 0xF);
    switch (type) {
    case VMT_DOUBLE: case VMT_LONG: return sp + 8;
    case VMT_FLOAT: case VMT_INT: case VMT_BOOL: return sp + 4;
    case VMT_STRING:
        VMString_Release(VMCell_U32(sp));
        return sp + 4;
    case VMT_VAR:
        if (VMCell_Kind(sp) == VALUE_UNSET) {
            VM_Raise(f, VMErrorKind::ReferenceError, "DoPopNull : Could not find variable");
        }
        VMCell_ReleaseVar(sp);
        return sp + 16;
    default: return sp;
    }
}

const VMHandler g_VMHandlers[VM_SLOT_FIRST_FAST] = {
    VM_Push,          // 0
    VM_DoPushLocal,   // 1
    VM_DoPushGlobal,  // 2
    VM_DoPushBuiltin, // 3
    VM_DoPushI,       // 4
    VM_Pop,           // 5
    VM_DoDup,         // 6
    VM_DoConv,        // 7
    VM_DoMul, VM_DoDiv, VM_DoRem, VM_DoMod, VM_DoAdd, VM_DoSub, VM_DoAnd, VM_DoOr, VM_DoXor,  // 8-16
    VM_DoNeg, VM_DoNot, VM_DoShl, VM_DoShr, VM_DoSet,  // 17-21
    VM_DoBranch, VM_DoBranchTrue, VM_DoBranchFalse,  // 22-24
    VM_DoCall,        // 25
    VM_DoPushEnv,     // 26
    VM_DoPopEnv,      // 27
    VM_DoRet,         // 28
    VM_DoExit,        // 29
    VM_DoPopNull,     // 30
    DoBreakSlot,      // 31: break
    VM_PopLocal,      // 32
    VM_ConvIntToVar,  // 33
    VM_DoCallBuiltin, // 34
    VM_DoCallScript,  // 35
};

// ---------------------------------------------------------------- installation

VMBuffer* VM_MakeBuffer(uint8_t* code, int32_t size, int32_t locals, int32_t argumentWord) {
    return new VMBuffer(code, size, locals, argumentWord);
}

void VM_DeleteBuffer(VMBuffer* b) { delete b; }

void VM_StartStep(int32_t mode) {
    VMStepState s;
    if (VMExecFrame* f = VM_State().currentFrame) {
        ExecDebugFrame d(f);
        s.line = d.LineAt(f->pc);
        s.source = d.Source() && *d.Source() ? d.Source() : nullptr;
        s.depth = d.StepDepth();
    } else {
        // Between frames there is no depth to step over or out of: the first line that runs next stops.
        mode = VM_STEP_INTO;
    }
    s.mode = mode;
    VM_SetStep(s);
}

namespace {
// A loop in the debugger's expression must not hold the game for ever: past this many branches the
// evaluation stops with an error. It is looked at with the message pump, every 4,096 branches in every
// loop (VM_BranchBatch).
constexpr uint32_t kEvaluationBranches = 1u << 22;
struct EvaluationBudget {
    bool running = false;
    VMExecFrame* outer = nullptr;  // the frame that ran when the evaluation began
    uint32_t startBranches = 0;
};
EvaluationBudget g_evaluationBudget;
}  // namespace

void VM_BranchBatch() {
    Timing_PumpFromLongCode();
    if (!g_evaluationBudget.running ||
        VM_State().branchCount - g_evaluationBudget.startBranches <= kEvaluationBranches)
        return;
    // Every frame of the evaluation stops (a caller that loops around a stopped callee stops too).
    for (VMExecFrame* f = VM_State().currentFrame; f && f != g_evaluationBudget.outer; f = f->previous) f->stopped = true;
    VM_State().interrupt = true;
    Error_SetFlag(true);
}

bool VM_EvaluateForDebugger(const uint8_t* bytes, int32_t size, const std::vector<std::string>& strings,
                            RValue* result) {
    RValue_ReleaseToUndefined(result);
    result->kind = VALUE_UNSET;
    // Whole words only: the loop reads the code a word at a time.
    if (!bytes || size <= 0 || size % 4 != 0) return false;
    // Zero bytes after the code: a last instruction whose operand the sender cut short reads them, not
    // past the copy.
    std::vector<uint8_t> copy(bytes, bytes + size);
    copy.resize(size_t(size) + 16, 0);
    CCode code(-1, 0);
    code.name = "watch";
    code.code = VM_MakeBuffer(copy.data(), size, 0, 0);
    code.codeLength = size;
    code.codeData = copy.data();
    VMExecFrame* const current = VM_State().currentFrame;
    // Self, other and the locals of the running frame; none between frames.
    CInstance* self = current ? current->self : nullptr;
    CInstance* other = current ? current->other : nullptr;
    QDObjectBase* locals = current ? current->locals : nullptr;
    const VMStepState savedStep = VM_Step();
    VM_SetStepMode(VM_STEP_NONE);
    const bool savedCapture = Error_CaptureMode();
    const bool savedFlag = Error_Flag();
    Error_SetCaptureMode(true);
    Error_SetFlag(false);
    VM_SetDebuggerStrings(&strings);
    const EvaluationBudget savedBudget = g_evaluationBudget;
    g_evaluationBudget = EvaluationBudget{true, current, VM_State().branchCount};
    VM_Execute(&code, self, other, result, locals, 0, nullptr, nullptr);
    g_evaluationBudget = savedBudget;
    VM_SetDebuggerStrings(nullptr);
    const bool raised = Error_Flag() || VM_State().exception.unwinding;
    Error_SetFlag(savedFlag);
    Error_SetCaptureMode(savedCapture);
    VM_SetStep(savedStep);
    VM_State().currentFrame = current;
    if (raised) {
        RValue_ReleaseToUndefined(result);
        result->kind = VALUE_UNSET;
    }
    return !raised;
}
void VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result) {
    Execute(code, self, other, result, nullptr, Code_CurrentArgCount(), Code_CurrentArgs(), nullptr);
}

VMCodeRuns::VMCodeRuns(CCode* entry) : code(entry) {
    if (code && code->code) CheckNativeStack(code->name ? code->name : "");
}

VMCodeRuns::~VMCodeRuns() {
    if (block) VMStack_GiveExecutionBlock(block, true, VM_STACK_BLOCK_SIZE);
}

void VMCodeRuns::RunWholeWay(CInstance* self, CInstance* other, RValue* result) {
    Execute<true>(code, self, other, result, nullptr, 0, nullptr, nullptr, &block);
    if (block && code->code && code->code->handlers && code->code->clashAt < 0) {
        int32_t pc, idx;
        EntryPoint(code, code->code, &pc, &idx);
        start = VMExecFrame(nullptr, block, VM_STACK_BLOCK_SIZE, true, nullptr, nullptr,
                            block + VM_STACK_BLOCK_SIZE - 16, 0, code, code->name ? code->name : "", pc, idx);
    }
}

void VMCodeRuns::Run(CInstance* self, CInstance* other, RValue* result) {
    // Current arguments (a run inside a call that has some) are copied onto the stack: the whole way.
    if (__builtin_expect(Code_CurrentArgCount() > 0 && Code_CurrentArgs(), 0)) {
        VM_ExecuteCode(code, self, other, result);
        return;
    }
    // The frame every run starts from, made on the held block by the first run: each later run copies it.
    // A run that lost the block (its stack grew), code whose buffer changed, a trace or a listing: the
    // whole way, which makes the start again.
    VMBuffer* const b = code->code;
    if (__builtin_expect(!block || start.stackBlock != block || start.buffer != b || VM_State().scriptTrace ||
                             VM_State().listing,
                         0)) {
        RunWholeWay(self, other, result);
        return;
    }
    RValue* const savedArgs = Code_CurrentArgs();
    const int32_t savedCount = Code_CurrentArgCount();
    VMExecFrame f = start;
    f.previous = VM_State().currentFrame;
    f.self = self;
    f.other = other;
    RunFrame<true>(f, code, b, result, nullptr, 0, nullptr, savedArgs, savedCount, &block);
}
const char* VM_CurrentFrameCodeName() { return VM_State().currentFrame ? VM_State().currentFrame->name : nullptr; }
bool VM_BytecodeLocation(ErrorBytecodeLocation* out) {
    VMExecFrame* f = VM_State().currentFrame;
    if (!f) return false;
    out->codeName = f->name;
    out->hasLineTable = f->lineTable != nullptr;
    if (f->lineTable) {
        const VMLineEntry* e = LineTable_Find(reinterpret_cast<const VMLineEntry*>(f->lineTable->code),
                                              uint32_t(f->lineTable->size / 8), f->currentOffset);
        out->line = Code_GetLineNumber(e, f->source, nullptr);
        out->sourceLine = Code_GetSourceLine(e, f->source);
    }
    return true;
}
