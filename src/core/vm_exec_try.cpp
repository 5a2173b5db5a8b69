// The interpreter's side of try, catch and finally: try records on the running call, the search for the
// handler of a throw across calls and frames, and the five built-ins of the try protocol.
#include <cstddef>
#include <cstring>
#include <string>

#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/js_convert.h"
#include "core/js_object.h"
#include "core/memory_manager.h"
#include "core/script_object.h"
#include "core/value_text.h"
#include "core/vm_exec.h"

namespace {
// The value thrown last, held while it is pending (and after, until a catch finishes or the next throw).
RValue& Thrown() {
    static RValue thrown;
    return thrown;
}

template <typename T>
T TryRecordGet(const uint8_t* record, size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}
template <typename T>
void TryRecordPut(uint8_t* record, size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// A call's try records (its record's field is written only once the call has some).
VMTryRecord* TriesOf(const uint8_t* record) {
    if (!(TryRecordGet<uint32_t>(record, offsetof(VMCallRecord, state)) & kVMRecordTries)) return nullptr;
    return static_cast<VMTryRecord*>(TryRecordGet<void*>(record, offsetof(VMCallRecord, exceptionRecord)));
}
void SetTries(uint8_t* record, VMTryRecord* tries) {
    TryRecordPut(record, offsetof(VMCallRecord, exceptionRecord), static_cast<void*>(tries));
    TryRecordPut(record, offsetof(VMCallRecord, state),
                 TryRecordGet<uint32_t>(record, offsetof(VMCallRecord, state)) | kVMRecordTries);
}

// The text of an uncaught value and its "callstack" property.
void ReportUncaught(const RValue& value) {
    RValue text = RValue::Undefined();
    // The script-object conversion (an error's toString) when it gives a text, else the value's printing.
    if (!JS_RuntimeStarted() || F_JS_ToString(&text, &value) != JS_DONE || text.Kind() != VALUE_STRING) {
        char* printed = RValue_ToNewText(&value);
        RValue_SetString(&text, printed ? printed : "");
        MemoryManager_Free(printed);
    }
    std::string callstack = "NO CALLSTACK";
    if (value.Kind() == VALUE_OBJECT && value.pObj) {
        RValue cs;
        bool found = false;
        if (const RValue* v = value.pObj->FindValue("callstack")) {
            cs = *v;
            found = true;
        }
        if (found && cs.Kind() == VALUE_STRING && cs.pRefString && cs.pRefString->text) callstack = cs.pRefString->text;
        RValue_ReleaseToUndefined(&cs);
    }
    const char* t = text.Kind() == VALUE_STRING && text.pRefString && text.pRefString->text ? text.pRefString->text : "";
    Error_Fatal("Unable to find a handler for exception %s\n%s\n", t, callstack.c_str());
    RValue_ReleaseToUndefined(&text);
}

// Sends the pending value to the innermost handler: along the running frame's call records from the
// innermost call outwards, then the frames around it. False when none takes it.
bool Dispatch() {
    for (VMExecFrame* f = VM_State().currentFrame; f; f = f->previous) {
        if (!f->callRecord) continue;
        const uint8_t* record = f->callRecord;
        for (int32_t depth = f->callDepth;; --depth) {
            for (const VMTryRecord* t = TriesOf(record); t; t = t->previous) {
                const int32_t offset = t->catchOffset != -1 ? t->catchOffset : t->finallyOffset;
                if (offset == -1) continue;
                VMExceptionState& e = VM_State().exception;
                e.unwinding = true;
                e.catchFrame = f;
                e.catchDepth = depth;
                e.catchSpDistance = t->spDistance;
                e.catchPc = offset;
                e.catchSelf = t->self;
                e.catchOther = t->other;
                VM_State().interrupt = true;
                return true;
            }
            if (depth == 0) break;
            const int32_t up = TryRecordGet<int32_t>(record, offsetof(VMCallRecord, callRecordDistance));
            if (up < 0) break;
            record += up;
        }
    }
    return false;
}

void Raise() {
    if (Dispatch()) return;
    RValue value(Thrown());
    ReportUncaught(value);
    RValue_ReleaseToUndefined(&value);
    // When the error routine returns (a game run by the player), the running code stops.
    if (VMExecFrame* f = VM_State().currentFrame) {
        f->stopped = true;
        VM_State().interrupt = true;
    }
}

int32_t ArgInt(int argc, RValue* args, int i) {
    if (i >= argc) return -1;
    const RValue& v = args[i];
    switch (v.Kind()) {
    case VALUE_REAL: case VALUE_BOOL: return int32_t(v.val);
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return int32_t(v.v64);
    default: return -1;
    }
}

QD_BUILTIN(TryHookBuiltin) {
    VM_TryHook(ArgInt(argc, args, 0), ArgInt(argc, args, 1));
}
QD_BUILTIN(TryUnhookBuiltin) { VM_TryUnhook(); }
QD_BUILTIN(ThrowBuiltin) {
    RValue undefined = RValue::Undefined();
    VM_Throw(argc > 0 ? &args[0] : &undefined);
}
QD_BUILTIN(FinishCatchBuiltin) { VM_FinishCatch(); }
QD_BUILTIN(FinishFinallyBuiltin) { VM_FinishFinally(&result); }
}  // namespace

void VM_TryHook(int32_t catchOffset, int32_t finallyOffset) {
    VMExecFrame* f = VM_State().currentFrame;
    if (!f || !f->callRecord || !f->builtinTop) return;
    auto* t = static_cast<VMTryRecord*>(QD_ALLOC(sizeof(VMTryRecord), true));
    t->previous = TriesOf(f->callRecord);
    t->catchOffset = catchOffset;
    t->finallyOffset = finallyOffset;
    t->spDistance = int32_t(f->stackBlock + f->blockSize - f->builtinTop);
    t->self = f->self;
    t->other = f->other;
    SetTries(f->callRecord, t);
}

void VM_TryUnhook() {
    VMExecFrame* f = VM_State().currentFrame;
    if (!f || !f->callRecord) return;
    VMTryRecord* t = TriesOf(f->callRecord);
    if (!t) return;
    SetTries(f->callRecord, t->previous);
    QD_FREE(t);
}

void VM_FreeTryRecords(void* records) {
    for (auto* t = static_cast<VMTryRecord*>(records); t;) {
        VMTryRecord* previous = t->previous;
        QD_FREE(t);
        t = previous;
    }
}

void VM_Throw(const RValue* value) {
    Thrown() = *value;
    VM_State().exception.pending = true;
    Raise();
}

// The catch that took the value is finished: its handler was given a counted copy, and nothing reads the
// pending value once the flag is clear (a finally block no longer throws it again), so it is let go here
// rather than kept until the next throw.
void VM_FinishCatch() {
    VM_State().exception.pending = false;
    RValue_ReleaseToUndefined(&Thrown());
}

bool VM_FinishFinally(RValue* out) {
    if (!VM_State().exception.pending) return false;
    if (out) *out = Thrown();
    Raise();
    return true;
}

void VM_RegisterTryBuiltins() {
    static const BuiltinRow kTryRows[] = {
        {"@@try_hook@@", TryHookBuiltin, 2, 1},
        {"@@try_unhook@@", TryUnhookBuiltin, 0, 1},
        {"@@throw@@", ThrowBuiltin, 1, 1},
        {"@@finish_catch@@", FinishCatchBuiltin, 0, 1},
        {"@@finish_finally@@", FinishFinallyBuiltin, 0, 1},
    };
    Function_AddRows(kTryRows);
}

const RValue* VM_PendingException() { return VM_State().exception.pending ? &Thrown() : nullptr; }

const RValue& VM_ThrownValue() { return Thrown(); }

void VM_ClearException() {
    VM_State().exception = VMExceptionState{};
    RValue_ReleaseToUndefined(&Thrown());
    Thrown() = RValue();  // as a fresh program has it
}
