// Function objects: calls, the arguments object, construct and hasInstance.
#include "core/js_call.h"

#include <algorithm>
#include <vector>

#include "core/code.h"
#include "core/error_report.h"
#include "core/gc.h"
#include "core/js_array.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/script.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "core/vm_exec.h"

namespace {
// A finished call's locals object: the collector forgets it (it must not stay in a remembered set), or
// the interpreter's pool takes it back.
void CallFreeCallLocals(QDObjectBase* locals) {
    // The pool is tried only with the collector off; a pooled object must not be freed as well,
    // hence the return.
    if (GC_IsEnabled()) GC_ForgetObject(locals);
    else if (VM_RecycleLocals(locals)) return;
    QDObjectBase_Free(locals);
}

// Bool shares the val field with real; any kind not listed, strings included, counts as 0.
double CallNumberOf(const RValue* v) {
    switch (v->Kind()) {
    case VALUE_REAL: case VALUE_BOOL: return v->val;
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return static_cast<double>(v->v64);
    default: return 0;
    }
}

// The declared parameter count kept in "length" (its slot number found once per name-table change).
int32_t CallDeclaredLength(CScriptRef* f) {
    static VariableSlotCache cache;
    const int32_t slot = Variable_LookupSlotCached("length", &cache);
    if (slot < 0 || !f->slotMap) return 0;
    const RValue* v = f->slotMap->Find(slot);
    if (!v) return 0;
    const double d = CallNumberOf(v);
    // The range test comes before the cast: NaN fails it and gives 0, as do negatives and values
    // from 1e6 up, which also bounds the padding in JS_CallFunction. 2.7 gives 2.
    return d > 0 && d < 1e6 ? static_cast<int32_t>(d) : 0;
}

// Runs a script function's body with self as both instances. Code without bytecode goes to the
// script's own entry; otherwise a locals object is built as the code's flags ask, and the
// interpreter runs on it.
void CallRunScript(CScriptRef* f, CCode* code, QDObjectBase* self, RValue* out, int argc, RValue* args) {
    auto* inst = reinterpret_cast<CInstance*>(self);
    if (!code->code) {  // compiled code: the script's own entry
        if (!f->script) return;
        // The entry works on its own copies, so a parameter it assigns does not change the
        // caller's array; no arguments go in as null.
        std::vector<RValue> copies(args, args + argc);
        CScript_Run(f->script, inst, inst, argc, out, copies.empty() ? nullptr : copies.data());
        return;
    }
    QDObjectBase* locals = nullptr;
    // Flag 4 means the code runs with no locals object, and the interpreter gets null.
    if (!(code->flags & 4)) {
        locals = VM_CreateLocals(std::max(code->locals, VM_LocalVariableCount()));
        // Links the new locals to those of the call that made the function, captured in
        // JS_NewScriptFunction.
        if (f->scope.Kind() == VALUE_OBJECT && f->scope.pObj) locals->enclosing = f->scope.pObj;
        if (code->flags & 1) {
            RValue argsObject;
            JS_CreateArgumentsObject(&argsObject, f, argc, args, false);
            JS_StoreObjectInSlot(locals, VARIABLE_ID_ARGUMENTS - VARIABLE_SLOT_BASE, argsObject.pObj, 0);
        }
    }
    GC_PushOwner(self);
    VM_Execute(code, inst, inst, out, locals, argc, args, self);
    GC_PopOwner();
    // Flag 2 locals may be the scope of a function made during the call, and flag 1 locals hold an
    // arguments object, so both outlive the return. Freeing them here would leave such a scope
    // dangling; with flags 0 they go at once.
    if (locals && !(code->flags & 3)) CallFreeCallLocals(locals);
}
}  // namespace

bool JS_ExceptionInFlight() { return VM_State().exception.unwinding; }

// Picks the first thing f can run: its own code, its script's code, a native handler, and last,
// for getter and setter modes only, a built-in variable's record. When none applies, out stays as
// it was and no error is raised.
void JS_RunFunction(CScriptRef* f, QDObjectBase* self, RValue* out, int argc, RValue* args, JSRunMode mode) {
    if (!f) return;
    CCode* code = f->code ? f->code : (f->script ? f->script->GetCode() : nullptr);
    if (code) {
        CallRunScript(f, code, self, out, argc, args);
        return;
    }
    auto* inst = reinterpret_cast<CInstance*>(self);
    if (f->nativeHandler) {
        GC_PushOwner(self);
        // A handler called with argc 0 gets null args, so it must check argc before reading them.
        f->nativeHandler(*out, inst, inst, argc, argc ? args : nullptr);
        GC_PopOwner();
        return;
    }
    if (mode == JS_RUN_CALL) return;
    const RValue* cpp = f->FindValue("[[Call_Cpp_Builtin]]");
    if (!cpp || cpp->Kind() != VALUE_PTR || !cpp->ptr) return;
    GC_PushOwner(self);
    const auto* record = static_cast<const BuiltinVariableRecord*>(cpp->ptr);
    if (mode == JS_RUN_GETTER && record->getter) record->getter(inst, 0, out);
    // A setter run without a value does nothing.
    if (mode == JS_RUN_SETTER && record->setter && argc > 0) record->setter(inst, 0, &args[0]);
    GC_PopOwner();
}

// Calls f and reports whether an exception is unwinding afterwards. A bound this replaces the self
// passed in.
int JS_CallFunction(QDObjectBase* self, RValue* out, CScriptRef* f, int argc, RValue* args) {
    if (f->boundThis.Kind() == VALUE_OBJECT && f->boundThis.pObj) self = f->boundThis.pObj;
    // Only script functions are padded; a native function gets exactly the arguments given,
    // whatever its "length" says.
    const int32_t declared = (f->script || f->code) ? CallDeclaredLength(f) : 0;
    // With 3 declared and 1 passed, the callee sees argc 3: the caller's value, then two
    // undefined. Extra arguments are never cut.
    if (declared > argc) {
        // Declared parameters the call did not pass are there as undefined (the given ones are not copied).
        std::vector<RValue> padded(static_cast<size_t>(declared));
        for (int32_t i = 0; i < declared; ++i) {
            if (i < argc) {
                padded[static_cast<size_t>(i)].v64 = args[i].v64;
                padded[static_cast<size_t>(i)].flags = args[i].flags;
                padded[static_cast<size_t>(i)].kind = args[i].kind;
            } else {
                padded[static_cast<size_t>(i)].kind = VALUE_UNDEFINED;
            }
        }
        JS_RunFunction(f, self, out, declared, padded.data(), JS_RUN_CALL);
        // Must come before the vector is destroyed, so that its elements no longer refer to values
        // the caller owns.
        for (auto& p : padded) p.kind = VALUE_UNDEFINED;  // views of the caller's arguments
    } else {
        JS_RunFunction(f, self, out, argc, args, JS_RUN_CALL);
    }
    // The answer comes from the interpreter's state, so an exception already unwinding before the
    // call gives JS_THROWN too.
    return JS_ExceptionInFlight() ? JS_THROWN : JS_DONE;
}

// JS_FAILED means v was not a function: nothing ran and out is untouched. The kind test is what
// makes the cast to CScriptRef valid.
int JS_CallIfFunction(QDObjectBase* self, RValue* out, const RValue* v, int argc, RValue* args) {
    if (v->Kind() != VALUE_OBJECT || !v->pObj || v->pObj->kind != OBJECT_KIND_FUNCTION) return JS_FAILED;
    return JS_CallFunction(self, out, static_cast<CScriptRef*>(v->pObj), argc, args);
}

// Builds the object in out with its elements in a separate store in slot 1, where the Arguments
// hooks look for them. "length" is the count passed, but the store is sized for the declared
// parameters too: 3 declared and 1 passed gives length 1 and a store made for 3.
void JS_CreateArgumentsObject(RValue* out, CScriptRef* f, int argc, const RValue* args, bool strict) {
    QDObjectBase* obj = JS_NewPlainObject(out);
    GC_PushOwner(obj);
    obj->className = "Arguments";
    obj->flags |= OBJECT_FLAG_EXTENSIBLE;
    obj->getOwnPropertyHook = JS_ArgumentsGetOwnProperty;
    obj->AddReal("length", argc, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    const int32_t count = std::max<int32_t>(CallDeclaredLength(f), argc);
    QDObjectBase* store = QDObjectBase_Alloc(static_cast<uint32_t>(count), VALUE_UNDEFINED, false);
    JS_StoreObjectInSlot(obj, 1, store, 0);
    // The owners nest: the store is the owner while elements are written, then obj again for
    // "callee". Each push needs its pop in reverse order.
    GC_PushOwner(store);
    for (int i = argc - 1; i >= 0; --i) {
        RValue* e = store->GetSlot(i);
        *e = args[i];
        e->flags = PROPERTY_ALL;
    }
    GC_PopOwner();
    if (!strict) {
        RValue callee;
        callee.kind = VALUE_OBJECT;
        callee.pObj = f;
        JS_DefineValue(obj, "callee", &callee, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    }
    GC_PopOwner();
}

// The value the function returns is always discarded: `new` gives the new object.
void JS_DefaultConstruct(RValue& out, CScriptRef* f, CInstance*, int argc, RValue* args) {
    // The object is made before f is checked, so even a call without a valid function leaves a
    // plain object in out.
    QDObjectBase* obj = JS_NewPlainObject(&out);
    if (!f || f->kind != OBJECT_KIND_FUNCTION) return;
    // "prototype" lives in slot 0, which is in the dense array or in the map, depending on how f
    // keeps its slots.
    const RValue* proto = f->slots ? (f->capacity > 0 ? &f->slots[0] : nullptr) : (f->slotMap ? f->slotMap->Find(0) : nullptr);
    JS_SetPrototype(obj, proto && proto->Kind() == VALUE_OBJECT ? proto->pObj : nullptr);
    // A function with neither script nor code has no body to run here; the result is just the
    // object with its prototype set.
    if (!f->script && !f->code) return;
    RValue discarded = RValue::Undefined();
    // The status is not passed on; a caller learns of an exception from JS_ExceptionInFlight.
    JS_CallFunction(obj, &discarded, f, argc, args);
    RValue_ReleaseToUndefined(&discarded);
}

// Gives 1 for an instance, 0 for none, and 2 when f has no prototype object to compare with, so
// the result cannot be used as a plain bool.
int JS_DefaultHasInstance(CScriptRef* f, RValue* v) {
    if (v->Kind() != VALUE_OBJECT || !v->pObj) return 0;
    const RValue* proto = f->slotMap ? f->slotMap->Find(0) : (f->slots && f->capacity > 0 ? &f->slots[0] : nullptr);
    if (!proto || proto->Kind() != VALUE_OBJECT || !proto->pObj) return 2;
    // Starts at v's prototype, not v itself: f's own prototype object is not an instance of f
    // through itself.
    for (QDObjectBase* o = v->pObj->prototype; o; o = o->prototype)
        if (o == proto->pObj) return 1;
    return 0;
}

bool JS_IsCallable(const RValue* v) {
    switch (v->Kind()) {
    case VALUE_REAL: case VALUE_STRING: case VALUE_UNDEFINED: case VALUE_INT32: case VALUE_INT64: case VALUE_NULL:
    case VALUE_BOOL: case VALUE_UNSET:
        return false;
    case VALUE_OBJECT: return v->pObj && v->pObj->kind == OBJECT_KIND_FUNCTION;
    default:
        // Kinds outside the two groups above, VALUE_PTR among them, are a fatal error rather than
        // a plain false.
        Error_Fatal("unhandled type for JS_IsCallable %d", static_cast<int>(v->Kind()));
        return false;
    }
}

bool JS_IsFunctionObject(const QDObjectBase* obj) { return obj && obj->kind == OBJECT_KIND_FUNCTION; }

QD_BUILTIN(JS_ThrowTypeErrorFunction) { JS_ThrowTypeError("NoMessage"); }

namespace {
// The part common to script and native functions. The result has nothing to run yet: the caller
// sets the script or handler and adds "length".
CScriptRef* CallNewFunctionObject(RValue* out) {
    RValue_ReleaseToUndefined(out);
    CScriptRef* f = RValue_NewScriptRef(out);
    JS_SetPrototype(f, JS_FunctionPrototype());
    f->flags |= OBJECT_FLAG_EXTENSIBLE;
    f->className = "Function";
    JS_SetDefaultHooks(f);
    // Set after the default hooks, so that they cannot overwrite it.
    f->hasInstanceHook = JS_DefaultHasInstance;
    return f;
}
}  // namespace

CScriptRef* JS_NewScriptFunction(RValue* out, CScript* script) {
    CScriptRef* f = CallNewFunctionObject(out);
    f->constructHook = JS_DefaultConstruct;
    // The making call's locals become the function's scope when that code keeps them past its return.
    if (VMExecFrame* frame = VM_State().currentFrame) {
        // Flag 2 is the same one that keeps CallRunScript from freeing these locals; capturing
        // them without it would leave the scope pointing at freed memory.
        if (frame->locals && frame->ccode && (frame->ccode->flags & 2)) {
            f->scope.kind = VALUE_OBJECT;
            f->scope.pObj = frame->locals;
            // The scope field is written directly, not through a slot helper, so the collector has
            // to be told of the reference here.
            GC_WriteBarrier(f, frame->locals);
        }
    }
    f->script = script;
    f->code = script ? script->GetCode() : nullptr;
    // CallDeclaredLength reads this back at each call to decide the padding. Without code it is 0,
    // so such a function is never padded.
    f->AddReal("length", f->code ? f->code->argumentCount : 0, 0);
    // Each script function gets a prototype object of its own. It and the function refer to each
    // other, through "constructor" and slot 0; JS_DefaultConstruct and JS_DefaultHasInstance read
    // slot 0.
    QDObjectBase* proto = QDObjectBase_Alloc(static_cast<uint32_t>(Variable_InstanceCount()), VALUE_UNSET, false);
    proto->className = "FunctionPrototype";
    JS_SetPrototype(proto, JS_ObjectPrototype());
    JS_SetDefaultHooks(proto);
    proto->AddObject("constructor", f, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_StoreObjectInSlot(f, 0, proto, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    return f;
}

// Sets no construct hook and no prototype object in slot 0, unlike a script function. The length
// is only what the property reports.
CScriptRef* JS_NewNativeFunction(RValue* out, BuiltinHandler handler, int32_t length) {
    CScriptRef* f = CallNewFunctionObject(out);
    f->nativeHandler = handler;
    f->AddReal("length", length, 0);
    return f;
}

QDObjectBase* JS_CreateAccessorPair(BuiltinHandler getter, BuiltinHandler setter) {
    QDObjectBase* pair = JS_NewAccessorPair();
    // One holder serves both functions: making the setter releases the getter from it, by which
    // time the pair already has the getter. A null handler leaves that side of the pair null.
    RValue holder;
    JS_SetAccessor(pair, 0, getter ? JS_NewNativeFunction(&holder, getter, 0) : nullptr);
    JS_SetAccessor(pair, 1, setter ? JS_NewNativeFunction(&holder, setter, 0) : nullptr);
    return pair;
}
