// Function.prototype (apply, call, bind, toString), the Function constructor, and Boolean with its
// prototype's toString and valueOf.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/function_object.h"
#include "core/gc.h"
#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_chars.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/library_objects.h"

namespace {
// More arguments than this an apply refuses (RangeError) rather than building a list of any length.
constexpr uint32_t kApplyArgumentLimit = 65535;

// A null object or a missing class name gives false, so the result of JS_ThisObject can be passed
// in unchecked.
bool FunctionHasClass(const QDObjectBase* obj, const char* cls) { return obj && obj->className && std::strcmp(obj->className, cls) == 0; }

CScriptRef* FunctionOfThis(CInstance* self) {
    QDObjectBase* obj = JS_ThisObject(self);
    // The kind is checked before the downcast; any other object, or none, gives null, which
    // callers must test.
    return obj && obj->kind == OBJECT_KIND_FUNCTION ? static_cast<CScriptRef*>(obj) : nullptr;
}

// The this of apply, call and bind from their first argument.
QDObjectBase* ThisValueOf(const RValue* thisArg) {
    if (!thisArg) return Variable_GlobalObject();
    // An object value is returned as it stands, even with a null pointer, so callers that store
    // the result have to test it.
    if (thisArg->Kind() == VALUE_OBJECT) return thisArg->pObj;
    if (JS_IsPrimitive(thisArg)) {
        // A primitive is boxed into an object. If the conversion does not finish, the global
        // object is used, as it is for undefined, null or a missing argument.
        RValue o = RValue::Undefined();
        if (F_JS_ToObject(&o, thisArg) == JS_DONE && o.Kind() == VALUE_OBJECT) return o.pObj;
        return Variable_GlobalObject();
    }
    return Variable_GlobalObject();
}

// The function apply, call and bind work on (this) and the this they give it (their first argument);
// false, with a TypeError thrown, when this is not callable.
bool BindingOf(CInstance* self, const BuiltinArgs& a, const char* method, CScriptRef** f, QDObjectBase** thisObj) {
    *f = FunctionOfThis(self);
    if (!*f) {
        char message[80];
        std::snprintf(message, sizeof message, "Using Function.prototype.%s on a non-callable object", method);
        JS_ThrowTypeError(message);
        return false;
    }
    *thisObj = ThisValueOf(JS_Arg(a, 0));
    return true;
}

// The function prototype is itself callable: it ignores its arguments and returns undefined.
QD_BUILTIN(JS_FunctionPrototypeCall) { RValue_SetUndefined(&result); }
QD_BUILTIN(JS_FunctionConstructor) {}
void JS_FunctionConstruct(RValue&, CScriptRef*, CInstance*, int, RValue*) {}

QD_BUILTIN(JS_Function_toString) {
    CScriptRef* f = FunctionOfThis(self);
    // The class test is stricter than the kind test: Function.prototype is a function by kind, but
    // JS_InitFunction gives it the class "[[Function]]", so calling toString on it throws a
    // TypeError.
    if (!f || !FunctionHasClass(f, "Function")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    char text[1024];
    // A script function is shown by name with an empty body, as in "function foo() {}". Functions
    // without a script name show their native handler's address instead. The buffer cuts longer
    // texts at 1023 characters.
    if (f->script && f->script->name) {
        std::snprintf(text, sizeof text, "function %s() {}", f->script->name);
    } else {
        // The address in the value text's pointer form: 16 upper-case hexadecimal digits.
        std::snprintf(text, sizeof text, "function %016llX() {}",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(f->nativeHandler)));
    }
    RValue_SetString(&result, text);
}

QD_BUILTIN(JS_Function_apply) {
    BuiltinArgs a{args, argc};
    CScriptRef* f = nullptr;
    QDObjectBase* thisObj = nullptr;
    if (!BindingOf(self, a, "apply", &f, &thisObj)) return;
    const RValue* list = JS_Arg(a, 1);
    // A missing, undefined or null list means a call without arguments; any other value that is
    // not an object is refused below.
    if (!list || list->Kind() == VALUE_UNDEFINED || list->Kind() == VALUE_NULL) {
        JS_CallFunction(thisObj, &result, f, 0, nullptr);
        return;
    }
    if (list->Kind() != VALUE_OBJECT || !list->pObj) {
        JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    RValue length = RValue::Undefined();
    JS_Get(list->pObj, &length, "length");
    RValue n = RValue::Undefined();
    // The conversion to an unsigned 32-bit number turns a length of -1 into 4294967295, which the
    // limit below then refuses.
    F_JS_ToUint32(&n, &length);
    // Reading "length" and converting it can both run script code, so an exception from either
    // stops here, before the count is used.
    if (JS_ExceptionInFlight()) return;
    const double count = n.Kind() == VALUE_REAL ? n.val : 0;
    // The limit is checked before the list is allocated; 65535 arguments are still accepted, 65536
    // are not.
    if (count > kApplyArgumentLimit) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    std::vector<RValue> callArgs(static_cast<size_t>(count));
    for (size_t i = 0; i < callArgs.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%d", static_cast<int>(i));
        // Each entry is made undefined before the property is read into it, so it holds a valid
        // value beforehand. The elements are fetched by decimal name ("0", "1" and so on), which
        // lets any object with a length serve as the list.
        callArgs[i].kind = VALUE_UNDEFINED;
        JS_Get(list->pObj, &callArgs[i], name);
    }
    JS_CallFunction(thisObj, &result, f, static_cast<int>(callArgs.size()), callArgs.empty() ? nullptr : callArgs.data());
}

QD_BUILTIN(JS_Function_call) {
    BuiltinArgs a{args, argc};
    CScriptRef* f = nullptr;
    QDObjectBase* thisObj = nullptr;
    if (!BindingOf(self, a, "call", &f, &thisObj)) return;
    // The arguments after the first are passed on in place, without a copy. f.call(o, 1, 2)
    // arrives with argc 3 and forwards 2 arguments from args + 1; with argc 0 or 1 the count is 0
    // and the pointer null.
    JS_CallFunction(thisObj, &result, f, argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
}

QD_BUILTIN(JS_Function_bind) {
    BuiltinArgs a{args, argc};
    CScriptRef* target = nullptr;
    QDObjectBase* thisObj = nullptr;
    if (!BindingOf(self, a, "bind", &target, &thisObj)) return;
    RValue made;
    // The bound function is a new function object that shares the target's handler, script, code,
    // scope and construct hook. What makes it bound is added further down: boundThis and the
    // "[[BoundArgs]]" array. `made` holds it until everything is in place.
    CScriptRef* bound = JS_NewNativeFunction(&made, target->nativeHandler, 0);
    bound->script = target->script;
    bound->code = target->code;
    bound->scope = target->scope;
    bound->constructHook = target->constructHook;
    // The target's own properties, copied ("length" among them).
    if (target->slotMap) {
        int32_t cursor = 0, key;
        RValue* v;
        // The push needs its matching pop after the loop, so the loop must not be left early by a
        // return.
        GC_PushOwner(bound);
        while (target->slotMap->Next(&cursor, &key, &v)) {
            if (v->kind == VALUE_UNSET) continue;
            RValue* s = bound->GetSlot(key);
            // An accessor's payload and kind are copied directly, so both functions refer to the
            // same accessor pair; other values go through RValue assignment.
            if (v->Kind() == VALUE_ACCESSOR) {
                s->v64 = v->v64;
                s->kind = v->kind;
            } else {
                *s = *v;
            }
            // The flags are set after either branch, so the copy ends up with the target's
            // attributes in both cases.
            s->flags = v->flags;
            // The bound function now refers to this object, and the collector has to be told of
            // the new reference.
            if ((v->Kind() == VALUE_OBJECT || v->Kind() == VALUE_ACCESSOR) && v->pObj) GC_WriteBarrier(bound, v->pObj);
        }
        GC_PopOwner();
    }
    // The same throwing function serves as getter and setter, so both reading and writing "caller"
    // or "arguments" on a bound function raise a TypeError.
    QDObjectBase* thrower = JS_CreateAccessorPair(JS_ThrowTypeErrorFunction, JS_ThrowTypeErrorFunction);
    bound->AddObject("caller", thrower, 0);
    bound->AddObject("arguments", JS_CreateAccessorPair(JS_ThrowTypeErrorFunction, JS_ThrowTypeErrorFunction), 0);
    // The first argument is the this value and is not counted: bind(o, 1, 2) gives 2, and bind()
    // gives 0 rather than -1.
    const int32_t boundCount = argc > 1 ? argc - 1 : 0;
    // This has to follow the property copy, since it adjusts the "length" taken over from the
    // target.
    if (RValue* len = JS_OwnSlot(bound, Variable_LookupSlot(bound, "length")); len && len->kind != VALUE_UNSET) {
        RValue asInt = RValue::Undefined();
        F_JS_ToInt32(&asInt, len);
        const double l = asInt.Kind() == VALUE_REAL ? asInt.val : 0;
        // The flags are saved and put back around the write so that "length" keeps its attributes.
        // A length of 3 with 2 bound arguments becomes 1; a length of 1 with 2 bound would be -1
        // and is held at 0.
        const uint32_t flags = len->flags;
        RValue_SetReal(len, std::max(0.0, l - boundCount));
        len->flags = flags;
    }
    bound->boundThis.kind = VALUE_OBJECT;
    bound->boundThis.pObj = thisObj;
    // boundThis is written directly, so the barrier is given by hand, and only when there is an
    // object to report.
    if (thisObj) GC_WriteBarrier(bound, thisObj);
    RValue boundArgs;
    // The array is made even when no arguments are bound, so each function made here carries
    // "[[BoundArgs]]", possibly empty.
    QDObjectBase* arr = JS_CreateArray(&boundArgs, static_cast<uint32_t>(boundCount));
    for (int32_t i = 0; i < boundCount; ++i) JS_ArrayStoreSet(JS_ElementStore(arr), static_cast<uint32_t>(i), &args[i + 1]);
    bound->AddObject("[[BoundArgs]]", arr, 0);
    GC_WriteBarrier(bound, arr);
    result = std::move(made);
}

QD_BUILTIN(JS_Boolean_Call) {
    BuiltinArgs a{args, argc};
    const RValue* v = JS_Arg(a, 0);
    // Called as a plain function, Boolean returns the converted value itself, and false without an
    // argument.
    RValue_SetBool(&result, v ? JS_ToBoolean(v) : false);
}

void JS_Boolean_Construct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const RValue* v = JS_Arg(a, 0);
    RValue b;
    RValue_SetBool(&b, v ? JS_ToBoolean(v) : false);
    RValue made;
    // Called with new, the same conversion is wrapped in an object, so new Boolean(false) yields
    // an object holding false and not the primitive.
    JS_NewWrapperObject(&made, JS_WRAP_BOOLEAN, &b);
    result = std::move(made);
}

// The value a Boolean object wraps (null when it has none); a TypeError when this is no Boolean.
bool BooleanOfThis(CInstance* self, const char* method, const RValue** primitive) {
    QDObjectBase* obj = JS_ThisObject(self);
    // Boolean.prototype passes this test too: JS_InitBoolean gives it the class "Boolean" and a
    // wrapped false, so its own toString returns "false".
    if (!FunctionHasClass(obj, "Boolean")) {
        char message[64];
        std::snprintf(message, sizeof message, "Boolean.%s : object is not a Boolean", method);
        JS_ThrowTypeError(message);
        return false;
    }
    // A Boolean object without a stored value is not an error here: the method still returns true
    // with a null primitive, and each caller must handle that.
    const RValue* p = JS_OwnSlot(obj, Variable_LookupSlot(obj, "[[PrimitiveValue]]"));
    *primitive = p && p->kind != VALUE_UNSET ? p : nullptr;
    return true;
}

QD_BUILTIN(JS_Boolean_toString) {
    const RValue* p = nullptr;
    if (!BooleanOfThis(self, "toString", &p)) return;
    RValue_SetString(&result, !p ? "unknown-bool" : p->val != 0 ? "true" : "false");
}

QD_BUILTIN(JS_Boolean_valueOf) {
    const RValue* p = nullptr;
    // Without a wrapped value the result is left as it was on entry; toString answers
    // "unknown-bool" in the same case.
    if (BooleanOfThis(self, "valueOf", &p) && p) RValue_SetBool(&result, p->v64 != 0);
}
}  // namespace

void JS_InitFunction() {
    RValue protoValue;
    CScriptRef* proto = JS_NewNativeFunction(&protoValue, JS_FunctionPrototypeCall, 0);
    proto->className = "[[Function]]";
    // JS_InitLibrary runs this before JS_Object_Init, so there is no Object.prototype to link to
    // yet.
    proto->prototype = nullptr;
    // The prototype is registered before any method is added, so it is already known when the
    // function objects for those methods are created.
    JS_SetFunctionPrototype(proto);
    JS_AddMethod(proto, "toString", JS_Function_toString, 0, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_AddMethod(proto, "apply", JS_Function_apply, 1, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_AddMethod(proto, "call", JS_Function_call, 1, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_AddMethod(proto, "bind", JS_Function_bind, 1, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    RValue ctorValue;
    CScriptRef* ctor = JS_NewConstructor(&ctorValue, proto, JS_FunctionConstructor, 0,
                                         JS_FunctionConstruct, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_BindGlobal("Function", ctor, 0);
}

void JS_InitBoolean() {
    RValue protoValue;
    QDObjectBase* proto = JS_NewClassObject(&protoValue, "Boolean");
    RValue f;
    RValue_SetBool(&f, false);
    proto->AddRValue("[[PrimitiveValue]]", &f, 0);
    // Registering the prototype here ties it to the Boolean wrappers, the same wrapper kind that
    // JS_Boolean_Construct asks for.
    JS_SetWrapperPrototype(JS_WRAP_BOOLEAN, proto);
    // Flags of 0 leave these methods without the configurable and writable bits that Function's
    // methods are given.
    JS_AddMethod(proto, "toString", JS_Boolean_toString, 0, 0);
    JS_AddMethod(proto, "valueOf", JS_Boolean_valueOf, 0, 0);
    RValue ctorValue;
    CScriptRef* ctor = JS_NewConstructor(&ctorValue, proto, JS_Boolean_Call, 0,
                                         JS_Boolean_Construct, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_BindGlobal("Boolean", ctor, 0);
}
