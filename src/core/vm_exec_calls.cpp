// The general calls and returns: built-ins (their arguments as an aligned array of values), extensions,
// scripts by id, function values (callv, bound functions, declared arguments, the arguments object), and
// ret and exit. The loop's own fast calls and returns, and the call records both use, are in vm_exec.cpp.
#include <alloca.h>

#include <algorithm>
#include <cstring>

#include "core/code.h"
#include "core/function_object.h"
#include "core/function_registry.h"
#include "core/gc.h"
#include "core/js_convert.h"
#include "core/profiler.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/stack_trace_frame.h"
#include "core/value_convert.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"
#include "core/vm_fast.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack.h"
#include "core/vm_unwind.h"

CScript* VM_LookupScript(int32_t index) { return Script_Get(index); }

// ---------------------------------------------------------------- call

namespace {
// A ret or exit at offset that leaves its call with items still below its own inputs, down to sp from the
// call's record at base: code that returns from inside with-environments without popping them first, from
// inside a switch or a repeat, or damaged code. What they hold is let go (a list's instance array, values,
// strings). A return the pre-decoder cannot show to leave nothing below its value has no fast form, so it
// comes here (VM_LeavesNothingBelow). True when everything down to sp was let go (the caller may drop
// it). Out of line: a return with nothing left below its value never comes here.
[[gnu::noinline, gnu::cold]] bool ReleaseLeft(CCode* code, int32_t offset, uint8_t* sp, uint8_t* base) {
    return VM_ReleaseLeft(code->code, code->startOffset, offset, sp, base);
}

// Built-in handlers get their arguments as an array of values; when the cells lie 4 bytes off the values'
// alignment (a 4-byte item below them), they are handed an aligned copy.
uint8_t* FinishNativeCall(uint8_t* sp, int32_t argc, RValue* result) {
    for (int32_t i = 0; i < argc; ++i)
        if (!vm_fast::PlainKind(VMCell_Kind(sp + 16 * i))) VMCell_ReleaseVar(sp + 16 * i);
    sp = sp + 16 * argc - 16;
    VMCell_StoreVar(sp, result);
    return sp;
}

uint8_t* CallBuiltin(int32_t id, int32_t argc, uint8_t* sp, VMExecFrame* f) {
    if (id < 0 || id >= Function_Count()) {
        VM_Fail(f, "DoCall :: Execution Engine type error");
        return sp;
    }
    const FunctionRecord* rec = &Function_Records()[id];
    StackTraceFrame stf{StackTrace_Head(), rec->name, -1};
    StackTrace_SetHead(&stf);
    GC_PushOwner(nullptr);
    RValue result;  // the real 0
    RValue* args = reinterpret_cast<RValue*>(sp);
    const bool aligned = (reinterpret_cast<uintptr_t>(sp) & 7) == 0;
    if (!aligned && argc > 0) {
        args = static_cast<RValue*>(alloca(16 * size_t(argc)));
        std::memcpy(static_cast<void*>(args), sp, 16 * size_t(argc));
    }
    const char* savedName = Builtin_CurrentName();
    const size_t scratch = QDGetString_ScratchMark();
    f->builtinTop = sp + 16 * argc;
    Builtin_SetCurrentName(rec->name);
    if (__builtin_expect(VM_State().profiling, 0)) {
        Profiler_Push(PROFILER_BUILTIN, id);
        rec->handler(result, f->self, f->other, argc, argc > 0 ? args : nullptr);
        if (VM_State().profiling) Profiler_Pop();
    } else {
        rec->handler(result, f->self, f->other, argc, argc > 0 ? args : nullptr);
    }
    Builtin_SetCurrentName(savedName);
    QDGetString_ReleaseScratchTo(scratch);
    if (!aligned && argc > 0) std::memcpy(sp, static_cast<const void*>(args), 16 * size_t(argc));
    GC_PopOwner();
    VM_State().currentFrame = f;
    if (VM_State().exception.unwinding) {
        VM_State().interrupt = true;
        StackTrace_SetHead(stf.previous);
        RValue_ReleaseToUndefined(&result);
        return sp;
    }
    sp = FinishNativeCall(sp, argc, &result);
    StackTrace_SetHead(stf.previous);
    return sp;
}

uint8_t* CallExtension(int32_t index, int32_t argc, uint8_t* sp) {
    // The real 0 when no extension function has that index (or none are installed).
    RValue result;
    if (VM_GetHooks().extensionCall) {
        RValue* args = reinterpret_cast<RValue*>(sp);
        const bool aligned = (reinterpret_cast<uintptr_t>(sp) & 7) == 0;
        if (!aligned && argc > 0) {
            args = static_cast<RValue*>(alloca(16 * size_t(argc)));
            std::memcpy(static_cast<void*>(args), sp, 16 * size_t(argc));
        }
        VM_GetHooks().extensionCall(index, argc, argc > 0 ? args : nullptr, &result);
        if (!aligned && argc > 0) std::memcpy(sp, static_cast<const void*>(args), 16 * size_t(argc));
    }
    return FinishNativeCall(sp, argc, &result);
}

uint8_t* CallScriptId(int32_t id, int32_t argc, uint8_t* sp, VMExecFrame* f) {
    return VM_CallScript(VM_LookupScript(id - VM_FUNC_SCRIPT_BASE), argc, sp, f, nullptr, nullptr);
}

bool IsFunctionObject(const RValue& v) {
    return (v.kind & KIND_MASK) == VALUE_OBJECT && v.pObj && v.pObj->kind == OBJECT_KIND_FUNCTION;
}

// The elements of an Array object (its element store in slot 1, count = length); false for anything else.
bool ArrayObjectElements(const RValue& v, QDObjectBase** store) {
    if (v.Kind() != VALUE_OBJECT || !v.pObj || !v.pObj->className || std::strcmp(v.pObj->className, "Array") != 0)
        return false;
    RValue* s = v.pObj->GetSlot(1);
    if (!s || s->Kind() != VALUE_OBJECT || !s->pObj) return false;
    *store = s->pObj;
    return true;
}

// The "Arguments" object of a call: "length", the arguments as elements of the store in slot 1 (declared
// but missing ones present as undefined), "callee".
QDObjectBase* MakeArgumentsObject(CScriptRef* fn, int32_t argc, const uint8_t* args, int32_t declared) {
    RValue holder;
    QDObjectBase* obj = RValue_NewObject(&holder);
    obj->className = "Arguments";
    obj->AddReal("length", argc, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    const int32_t count = std::max(argc, declared);
    QDObjectBase* store = QDObjectBase_Alloc(uint32_t(count), VALUE_UNDEFINED, false);
    GC_PushOwner(store);
    for (int32_t i = 0; i < argc; ++i) {
        RValue raw;
        std::memcpy(static_cast<void*>(&raw), args + 16 * i, 16);
        RValue* e = store->GetSlot(i);
        *e = raw;
        e->flags = PROPERTY_ALL;
        raw.kind = VALUE_UNDEFINED;  // the cell keeps what it holds
    }
    GC_PopOwner();
    RValue* s1 = obj->GetSlot(1);
    s1->kind = VALUE_OBJECT;
    s1->pObj = store;
    s1->flags = 0;
    GC_WriteBarrier(obj, store);
    obj->AddObject("callee", fn, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    holder.kind = VALUE_UNDEFINED;
    return obj;
}

// Whether a function value's call makes "Locals" for its code: when the code reaches them, keeps them,
// has an arguments object to keep in them, or the function value has a scope to chain them to. Any other
// call's Locals nothing could see (the collector's copy of the call's object included: collections run
// between steps, never inside a call), so none are made.
bool CallNeedsLocals(CCode* code, const CScriptRef* ref) {
    if ((code->flags & 3) || (ref->scope.kind & KIND_MASK) == VALUE_OBJECT || !code->code) return true;
    if (!code->code->handlers) code->code->Predecode();
    return code->code->usesLocals;
}

// callv: the function value on top, the value to call it on below it, then the arguments.
uint8_t* CallValue(int32_t argc, uint8_t* sp, VMExecFrame* f) {
    RValue fn, target;
    VMCell_LoadVar(&fn, sp);
    if (!IsFunctionObject(fn)) {
        const uint32_t k = fn.kind & KIND_MASK;
        sp += 16;
        if (k == VALUE_OBJECT) VM_Raise(f, VMErrorKind::TypeError, "Invalid callv target #1");
        else if (fn.kind == VALUE_UNSET) VM_Raise(f, VMErrorKind::ReferenceError, "Invalid callv target");
        else if (!VM_State().badRefsIgnore) VM_Raise(f, VMErrorKind::TypeError, "Invalid callv target #2");
        RValue_ReleaseToUndefined(&fn);
        return sp;
    }
    CScriptRef* ref = static_cast<CScriptRef*>(fn.pObj);
    VMCell_LoadVar(&target, sp + 16);
    QDObjectBase* self = nullptr;
    const bool bound = (ref->boundThis.kind & KIND_MASK) == VALUE_OBJECT && ref->boundThis.pObj;
    if (bound) {
        self = ref->boundThis.pObj;
    } else if ((target.kind & KIND_MASK) == VALUE_OBJECT || (target.kind & KIND_MASK) == VALUE_PTR) {
        self = static_cast<QDObjectBase*>(target.ptr);
    } else if (RValue wrapper; JS_IsPrimitive(&target) && F_JS_ToObject(&wrapper, &target) == JS_DONE &&
                                (wrapper.kind & KIND_MASK) == VALUE_OBJECT && wrapper.pObj) {
        // a string, number or bool runs the function on its wrapper object
        self = wrapper.pObj;
    } else {
        VM_Fail(f, "could not convert rvalue of kind=%d to object", int(target.kind & KIND_MASK));
        RValue_ReleaseToUndefined(&fn);
        RValue_ReleaseToUndefined(&target);
        return sp + 32;
    }
    // The function and target cells go; the arguments stay where they are.
    RValue_ReleaseToUndefined(&target);
    sp += 32;
    // A bound function's bound arguments come first, in order, before the call's own.
    QDObjectBase* boundArgs = nullptr;
    if (bound) {
        if (RValue* ba = ref->FindValue("[[BoundArgs]]")) {
            if (!ArrayObjectElements(*ba, &boundArgs)) boundArgs = nullptr;
        }
    }
    if (boundArgs && boundArgs->slotCount > 0) {
        const int32_t k = boundArgs->slotCount;
        if (sp - f->stackBlock < 16 * k + VM_STACK_MARGIN) sp = VM_GrowStack(sp, f, 16 * k + VM_STACK_MARGIN);
        sp -= 16 * k;
        for (int32_t i = 0; i < k; ++i) {
            RValue copy(*boundArgs->GetSlot(i));
            if (copy.kind == VALUE_UNSET) copy.kind = VALUE_UNDEFINED;  // a hole passes undefined
            VMCell_StoreVar(sp + 16 * i, &copy);
        }
        argc += k;
    }
    CInstance* selfInst = reinterpret_cast<CInstance*>(self);
    if (ref->script || ref->code) {
        CCode* code = ref->code ? ref->code : (ref->script ? ref->script->GetCode() : nullptr);
        // Declared arguments the call did not pass are there as undefined: the passed ones move down.
        const int32_t declared = VM_DeclaredArguments(ref);
        if (declared > argc) {
            const int32_t pad = declared - argc;
            if (sp - f->stackBlock < 16 * pad + VM_STACK_MARGIN) sp = VM_GrowStack(sp, f, 16 * pad + VM_STACK_MARGIN);
            std::memmove(sp - 16 * pad, sp, 16 * size_t(argc));
            sp -= 16 * pad;
            for (int32_t i = argc; i < declared; ++i) {
                std::memset(sp + 16 * i, 0, 12);
                VMCell_SetI32(sp + 16 * i + 12, VALUE_UNDEFINED);
            }
            argc = declared;
        }
        QDObjectBase* locals = nullptr;
        if (code && !(code->flags & 4) && CallNeedsLocals(code, ref)) {
            locals = VM_CreateLocals(std::max(code->locals, VM_State().localVariableCount));
            if ((ref->scope.kind & KIND_MASK) == VALUE_OBJECT) locals->enclosing = ref->scope.pObj;
            // The body's arguments object lives in its locals under the name `arguments`, where the
            // argument scope of nested functions finds it.
            if (code->flags & 1) {
                QDObjectBase* args = MakeArgumentsObject(ref, argc, sp, declared);
                RValue* slot = locals->FindOrAllocSlot(VARIABLE_ID_ARGUMENTS - VARIABLE_SLOT_BASE);
                slot->kind = VALUE_OBJECT;
                slot->pObj = args;
                slot->flags = 0;
                GC_WriteBarrier(locals, args);
            }
        }
        if (ref->script) {
            sp = VM_CallScript(ref->script, argc, sp, f, locals, self);
        } else {
            CScript tmp;
            tmp.code = code;
            sp = VM_CallScript(&tmp, argc, sp, f, locals, self);
            tmp.code = nullptr;
        }
        if (locals) {
            // The locals the call made go with its return unless the code keeps them (flag 2).
            if (!(code->flags & 2) && f->callDepth > 0 && f->locals == locals) f->localsGiven = 0;
        }
        f->self = selfInst;
        RValue_ReleaseToUndefined(&fn);
        return sp;
    }
    RValue result;
    if (ref->nativeHandler) {
        RValue* args = static_cast<RValue*>(alloca(16 * size_t(argc) + 16));
        std::memcpy(static_cast<void*>(args), sp, 16 * size_t(argc));
        GC_PushOwner(nullptr);
        f->builtinTop = sp + 16 * argc;
        ref->nativeHandler(result, selfInst, f->other, argc, argc ? args : nullptr);
        GC_PopOwner();
        std::memcpy(sp, static_cast<const void*>(args), 16 * size_t(argc));
    }
    RValue_ReleaseToUndefined(&fn);
    if (VM_State().exception.unwinding) {
        VM_State().interrupt = true;
        return sp;
    }
    return FinishNativeCall(sp, argc, &result);
}
}  // namespace

uint8_t* VM_DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    VMOpcode op{word};
    int32_t argc = op.Imm();
    if (op.Type1() == VMT_VAR) return CallValue(argc, sp, f);
    if (op.Type1() != VMT_INT || !op.HasOperand()) {
        VM_Fail(f, "DoCall :: Execution Engine type error");
        return sp;
    }
    int32_t id = VM_ReadI32(operand);
    switch (VM_ClassifyFunctionId(id)) {
    case VMCallKind::Builtin: return CallBuiltin(id, argc, sp, f);
    case VMCallKind::Script: return CallScriptId(id, argc, sp, f);
    case VMCallKind::ScriptExecute: {
        if (argc < 1) {
            VM_Fail(f, "call to non-existent script\n");
            return sp;
        }
        RValue arg0;
        VMCell_LoadVar(&arg0, sp);
        const int32_t index = QDGetInt32(&arg0, 0, 1);
        RValue_ReleaseToUndefined(&arg0);
        sp += 16;
        return VM_CallScript(VM_LookupScript(index), argc - 1, sp, f, nullptr, nullptr);
    }
    case VMCallKind::Extension: return CallExtension(id - VM_FUNC_EXTENSION_BASE, argc, sp);
    default:
        VM_Fail(f, "DoCall :: Execution Engine type error");
        return sp;
    }
}

uint8_t* VM_DoCallBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    return CallBuiltin(VM_ReadI32(operand), int32_t(word & 0xFFFF), sp, f);
}

uint8_t* VM_DoCallScript(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    return CallScriptId(VM_ReadI32(operand), int32_t(word & 0xFFFF), sp, f);
}

// ---------------------------------------------------------------- ret, exit

uint8_t* VM_DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* f) {
    const int type = int((word >> 16) & 0xFF);
    RValue value;  // the returned item as a value: the caller (or the code's result) always gets a value cell
    value.kind = VALUE_UNDEFINED;
    bool has = true;
    switch (type) {
    case VMT_DOUBLE: case VMT_LONG: case VMT_FLOAT: case VMT_INT: case VMT_BOOL: case VMT_STRING: case VMT_VAR:
        sp = const_cast<uint8_t*>(VMCell_TakeValue(&value, type, sp));
        break;
    case VMT_IMM: break;  // undefined
    default: has = false; break;
    }
    if (__builtin_expect(sp < f->callRecord, 0) && ReleaseLeft(f->ccode, f->currentOffset, sp, f->callRecord))
        sp = f->callRecord;
    if (f->callDepth > 0) {
        sp = VM_Return(sp, f);
        if (has) {
            sp -= 16;
            VMCell_StoreVar(sp, &value);
        }
        return sp;
    }
    f->pc = f->codeSize;
    f->ended = true;
    if (has) {
        sp -= 16;
        VMCell_StoreVar(sp, &value);
        f->returned = true;
    }
    return sp;
}

uint8_t* VM_DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame* f) {
    // (What was let go is dropped: at the top it is no result of the code.)
    if (__builtin_expect(sp < f->callRecord, 0) && ReleaseLeft(f->ccode, f->currentOffset, sp, f->callRecord))
        sp = f->callRecord;
    if (f->callDepth > 0) {
        sp = VM_Return(f->callRecord, f);
        sp -= 16;
        VMCell_StoreReal(sp, 0.0);
        return sp;
    }
    f->pc = f->codeSize;
    f->ended = true;
    return sp;
}
