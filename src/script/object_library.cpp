// Object.prototype, the Object constructor with its thirteen functions, and the helpers the library's
// builders share (library_objects.h).
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/error_report.h"
#include "core/function_object.h"
#include "core/gc.h"
#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/to_number.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/for_in_iterator.h"
#include "script/library_objects.h"

// The old value is released first, since overwriting kind and pObj directly would lose a string or
// other reference the result still held. obj may be null: the result is then of object kind with
// no object in it, so code that reads such a value has to test pObj as well as the kind.
void JS_SetObjectResult(RValue& result, QDObjectBase* obj) {
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_OBJECT;
    result.pObj = obj;
}

// The class name decides later behaviour: the Number methods test it on their receiver, and
// Object.prototype.toString prints it, so an object made with "Math" reads "[object Math]".
QDObjectBase* JS_NewClassObject(RValue* holder, const char* className) {
    QDObjectBase* obj = JS_NewPlainObject(holder);
    obj->className = className;
    return obj;
}

CScriptRef* JS_AddMethod(QDObjectBase* target, const char* name, BuiltinHandler handler, int32_t length,
                         uint32_t attributes) {
    // This local holds the new function only until the return; after that the property on target
    // is what keeps it alive, and the returned pointer is good for as long as that property stays.
    RValue fn;
    CScriptRef* f = JS_NewNativeFunction(&fn, handler, length);
    target->AddObject(name, f, attributes);
    // The collector has to be told that target now refers to f. An AddObject that stores a newly
    // made object is paired with this call.
    GC_WriteBarrier(target, f);
    return f;
}

void JS_AddMethods(QDObjectBase* target, std::span<const JSMethodRow> rows, uint32_t attributes) {
    for (const JSMethodRow& m : rows) JS_AddMethod(target, m.name, m.handler, m.length, attributes);
}

// The construct hook is set apart from the call handler, so that calling the function and using it
// with new can differ, as they do for Number. Slot 0 of a function is its prototype slot. The back
// link "constructor" gets attributes 0 whatever prototypeAttributes says.
CScriptRef* JS_NewConstructor(RValue* holder, QDObjectBase* proto, BuiltinHandler call, int32_t length,
                              ConstructHook construct, uint32_t prototypeAttributes) {
    CScriptRef* ctor = JS_NewNativeFunction(holder, call, length);
    ctor->constructHook = construct;
    JS_StoreObjectInSlot(ctor, 0, proto, prototypeAttributes);
    proto->AddObject("constructor", ctor, 0);
    GC_WriteBarrier(proto, ctor);
    return ctor;
}

bool JS_ConvertFirstArg(bool toNumber, int argc, const RValue* args, const char* message, RValue* out) {
    if (argc < 1) return true;
    // The conversion goes into a local, so out keeps the caller's default when it fails.
    RValue converted = RValue::Undefined();
    const int rc = toNumber ? F_JS_ToNumber(&converted, &args[0]) : F_JS_ToString(&converted, &args[0]);
    // After JS_THROWN the script's own exception is in flight and must not be replaced by the
    // TypeError below; message serves only the failures that threw nothing.
    if (rc == JS_THROWN) return false;
    if (rc != JS_DONE) {
        JS_ThrowTypeError(message);
        return false;
    }
    *out = std::move(converted);
    return true;
}

void JS_BindGlobal(const char* name, QDObjectBase* obj, uint32_t attributes) {
    // The caller's holder goes away when its builder returns, so this property is what makes the
    // library object reachable from then on.
    if (QDObjectBase* global = Variable_GlobalObject()) {
        global->AddObject(name, obj, attributes);
        GC_WriteBarrier(global, obj);
    }
}

// Throws nothing itself for undefined and null: the 1 leaves the choice of error to the caller. A
// failed wrapper conversion is folded into the same 1, and an object is handed back as itself, not
// as a copy.
int JS_ObjectFromValue(RValue* out, const RValue* v) {
    switch (v->Kind()) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_STRING: case VALUE_BOOL:
        return F_JS_ToObject(out, v) == JS_DONE ? 0 : 1;
    case VALUE_OBJECT: *out = *v; return 0;
    case VALUE_UNDEFINED: case VALUE_NULL: return 1;
    default:
        Error_Fatal("Calling ToObject on an unhandled type %d", static_cast<int>(v->Kind()));
        return 0;
    }
}

namespace {
// Null means the TypeError is already thrown, so the caller has only to return.
QDObjectBase* ThisOrThrow(CInstance* self) {
    QDObjectBase* obj = JS_ThisObject(self);
    if (!obj) JS_ThrowTypeError("NoMessage");
    return obj;
}

// The first argument when it is an object, else null with TypeError "NoMessage" thrown.
QDObjectBase* RequireObjectArgument(const BuiltinArgs& a) {
    const RValue* v = JS_Arg(a, 0);
    // The kind alone is not enough, since an object value can hold no object:
    // Object.getPrototypeOf(Object.prototype) gives one. Passing that on to Object.keys throws
    // here instead of following a null pointer.
    if (!v || v->Kind() != VALUE_OBJECT || !v->pObj) {
        JS_ThrowTypeError("NoMessage");
        return nullptr;
    }
    return v->pObj;
}

// The names of obj's own properties (mask 1: enumerable ones only), in the for-in order.
std::vector<std::string> OwnNames(QDObjectBase* obj, uint32_t mask) {
    std::vector<std::string> names;
    // The names are gathered into a list of their own before anyone acts on them, so callers can
    // run getters or redefine properties without an iterator still walking the object.
    ForInIterator it(obj, mask);
    RValue name = RValue::Undefined();
    while (it.Next(&name)) {
        // t points into the text held by name, so it has to be copied into the list before name is
        // released.
        const char* t = RValue_GetText(&name);
        names.emplace_back(t ? t : "");
        RValue_ReleaseToUndefined(&name);
    }
    return names;
}

// The text of a value through ToString; the completion.
int NameOf(const RValue* v, std::string* out) {
    RValue t = RValue::Undefined();
    RValue undefinedValue = RValue::Undefined();
    const int rc = F_JS_ToString(&t, v ? v : &undefinedValue);
    if (rc == JS_DONE) {
        const char* s = RValue_GetText(&t);
        out->assign(s ? s : "");
    }
    return rc;
}

// Defines each enumerable own property of props (a descriptor) on target; all are read and converted
// before the first is defined. False with the TypeError thrown (or an exception in flight).
bool DefineFromProperties(QDObjectBase* target, const RValue* props) {
    RValue p = RValue::Undefined();
    if (!props || JS_RequireObject(&p, props) != JS_DONE || p.Kind() != VALUE_OBJECT) {
        // The check on props may already have thrown, and that exception is kept; the TypeError is
        // only for a refusal that raised nothing.
        if (!JS_ExceptionInFlight()) JS_ThrowTypeError("NoMessage");
        return false;
    }
    std::vector<std::pair<std::string, RValue>> list;
    for (const std::string& name : OwnNames(p.pObj, 1)) {
        RValue d = RValue::Undefined();
        JS_Get(p.pObj, &d, name.c_str());
        // Reading a property can run a getter, and JS_Get returns no completion here, so the
        // exception state is the way to notice that it threw.
        if (JS_ExceptionInFlight()) return false;
        RValue descriptor;
        if (JS_ToPropertyDescriptor(&descriptor, &d) != JS_DONE) {
            JS_ThrowTypeError("NoMessage");
            return false;
        }
        list.emplace_back(name, std::move(descriptor));
    }
    // By now every descriptor has been converted, so a malformed one leaves target untouched. A
    // definition refused in this loop is different: with a, b and c to define and b refused, a
    // stays defined and c is not tried.
    for (auto& [name, descriptor] : list) {
        if (JS_DefineOwnProperty(target, name.c_str(), &descriptor, true) == 2) {
            JS_ThrowTypeError("NoMessage");
            return false;
        }
    }
    return true;
}

// Array of strings in out (attributes 7), the names in order.
void NamesArray(RValue& result, const std::vector<std::string>& names) {
    // The array is built in a local and moved to the result once filled. Its elements live in a
    // store separate from the array object, and each is written by index: names "a" and "b" become
    // elements 0 and 1.
    RValue made;
    QDObjectBase* arr = JS_CreateArray(&made, static_cast<uint32_t>(names.size()));
    QDObjectBase* store = JS_ElementStore(arr);
    for (size_t i = 0; i < names.size(); ++i) {
        RValue s;
        RValue_InitString(&s, names[i].c_str());
        JS_ArrayStoreSet(store, static_cast<uint32_t>(i), &s);
    }
    result = std::move(made);
}

QD_BUILTIN(JS_Object_Call) {
    BuiltinArgs a{args, argc};
    const RValue* v = JS_Arg(a, 0);
    // Undefined, null and a missing argument all skip the conversion and get a new empty object,
    // so the TypeError inside is left for a value whose conversion to an object fails.
    if (v && v->Kind() != VALUE_UNDEFINED && v->Kind() != VALUE_NULL) {
        RValue out = RValue::Undefined();
        if (JS_ObjectFromValue(&out, v) == 1) {
            JS_ThrowTypeError("NoMessage");
            return;
        }
        result = std::move(out);
        return;
    }
    JS_NewPlainObject(&result);
}

void JS_Object_Construct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const RValue* v = JS_Arg(a, 0);
    if (v) {
        switch (v->Kind()) {
        case VALUE_REAL: case VALUE_STRING: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: {
            RValue out = RValue::Undefined();
            if (F_JS_ToObject(&out, v) != JS_DONE) {
                JS_ThrowTypeError("Could not convert argument to new Object");
                return;
            }
            result = std::move(out);
            return;
        }
        // new Object(o) gives o itself, so changes made through the result show in o. Undefined,
        // null and the remaining kinds leave the switch and get a new plain object.
        case VALUE_OBJECT: result = *v; return;
        default: break;
        }
    }
    JS_NewPlainObject(&result);
}

QD_BUILTIN(JS_Object_create) {
    BuiltinArgs a{args, argc};
    const RValue* proto = JS_Arg(a, 0);
    // Null is allowed and asks for an object without a prototype; a missing argument or a
    // primitive is refused.
    if (!proto || (proto->Kind() != VALUE_OBJECT && proto->Kind() != VALUE_NULL)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue made;
    QDObjectBase* n = JS_NewPlainObject(&made);
    // The new object's initial prototype is cleared before the chosen one is set, so nothing of it
    // remains after Object.create(null).
    n->prototype = nullptr;
    JS_SetPrototype(n, proto->Kind() == VALUE_OBJECT ? proto->pObj : nullptr);
    // Whether there are properties to define goes by the argument count, not by the value. On
    // failure the half-built object is dropped with made and the result is not written.
    if (argc >= 2 && !DefineFromProperties(n, JS_Arg(a, 1))) return;
    result = std::move(made);
}

QD_BUILTIN(JS_Object_defineProperties) {
    BuiltinArgs a{args, argc};
    QDObjectBase* o = RequireObjectArgument(a);
    // Either failure has already thrown, so a plain return is enough. On success the result is the
    // object passed in, not a copy.
    if (!o || !DefineFromProperties(o, JS_Arg(a, 1))) return;
    JS_SetObjectResult(result, o);
}

// The object (first argument) and the property name (second) of defineProperty and
// getOwnPropertyDescriptor; null, with an exception in flight, when either cannot be had.
QDObjectBase* ObjectAndNameArgs(const BuiltinArgs& a, const char* nameError, std::string* name) {
    QDObjectBase* o = RequireObjectArgument(a);
    if (!o) return nullptr;
    const int rc = NameOf(JS_Arg(a, 1), name);
    // JS_THROWN already has its exception, so only JS_FAILED needs one here; both then give null,
    // which tells the caller to return at once.
    if (rc == JS_FAILED) JS_ThrowTypeError(nameError);
    return rc == JS_DONE ? o : nullptr;
}

QD_BUILTIN(JS_Object_defineProperty) {
    BuiltinArgs a{args, argc};
    std::string name;
    QDObjectBase* o = ObjectAndNameArgs(a, "NoMessage", &name);
    if (!o) return;
    RValue descriptor;
    RValue undefinedValue = RValue::Undefined();
    const RValue* d = JS_Arg(a, 2);
    // The descriptor is converted in full before the object is touched, so a bad one leaves o as
    // it was. A missing third argument is converted as undefined.
    if (JS_ToPropertyDescriptor(&descriptor, d ? d : &undefinedValue) != JS_DONE) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    if (JS_DefineOwnProperty(o, name.c_str(), &descriptor, true) == 2) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    JS_SetObjectResult(result, o);
}

// Clears bits of every own property (enumerable or not) and the object's extensible flag.
void Restrict(RValue& result, int argc, RValue* args, uint32_t clearedBits) {
    BuiltinArgs a{args, argc};
    QDObjectBase* o = RequireObjectArgument(a);
    if (!o) return;
    // Mask 0 takes in the properties that are not enumerable as well. The list is complete before
    // the first property is redefined, so redefining cannot disturb the walk.
    for (const std::string& name : OwnNames(o, 0)) {
        JSPropertyView current;
        JS_GetOwnProperty(o, &current.v, name.c_str());
        // A listed name for which the lookup finds no property has nothing to redefine.
        if (current.v.kind == VALUE_UNSET) continue;
        RValue v;
        if (JS_IsAccessorPair(&current.v)) {
            v.v64 = current.v.v64;
            v.kind = current.v.kind;
            clearedBits &= ~PROPERTY_WRITABLE;  // accessors have no writable bit
        } else {
            v = current.v;
        }
        v.flags = current.v.flags & ~clearedBits;
        if (JS_DefaultDefineOwnProperty(o, name.c_str(), &v, true) == 2) {
            JS_ThrowTypeError("NoMessage");
            return;
        }
    }
    // Comes last, after all properties have been redefined. If one of them is refused, the
    // function returns earlier: those already done keep their new attributes and the object is
    // still extensible.
    o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    JS_SetObjectResult(result, o);
}

QD_BUILTIN(JS_Object_freeze) { Restrict(result, argc, args, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE); }
QD_BUILTIN(JS_Object_seal) { Restrict(result, argc, args, PROPERTY_CONFIGURABLE); }

// Touches the object's flag alone, and the properties keep their attributes. For an object with no
// properties that is already enough for Object.isFrozen and Object.isSealed to give true.
QD_BUILTIN(JS_Object_preventExtensions) {
    BuiltinArgs a{args, argc};
    QDObjectBase* o = RequireObjectArgument(a);
    if (!o) return;
    o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    JS_SetObjectResult(result, o);
}

QD_BUILTIN(JS_Object_isExtensible) {
    BuiltinArgs a{args, argc};
    QDObjectBase* o = RequireObjectArgument(a);
    if (o) RValue_SetBool(&result, o->IsExtensible());
}

template <bool Frozen>
void TestRestricted(RValue& result, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    QDObjectBase* o = RequireObjectArgument(a);
    if (!o) return;
    for (const std::string& name : OwnNames(o, 1)) {
        JSPropertyView p;
        JS_GetOwnProperty(o, &p.v, name.c_str());
        // Accessors are exempt from this test because they have no writable bit; for them the
        // configurable test below decides alone, in both forms of the template.
        if (Frozen && p.v.kind != VALUE_UNSET && !JS_IsAccessorPair(&p.v) && (p.v.flags & PROPERTY_WRITABLE)) {
            RValue_SetBool(&result, false);
            return;
        }
        if (p.v.flags & PROPERTY_CONFIGURABLE) {
            RValue_SetBool(&result, false);
            return;
        }
    }
    // Reached when no property stood in the way. The extensible flag still decides, so
    // Object.isFrozen({}) is false although there was no property to test.
    RValue_SetBool(&result, !o->IsExtensible());
}

QD_BUILTIN(JS_Object_isFrozen) { TestRestricted<true>(result, argc, args); }
QD_BUILTIN(JS_Object_isSealed) { TestRestricted<false>(result, argc, args); }

QD_BUILTIN(JS_Object_getOwnPropertyDescriptor) {
    BuiltinArgs a{args, argc};
    std::string name;
    QDObjectBase* o = ObjectAndNameArgs(a, "Could not convert property name to a string", &name);
    if (!o) return;
    JSPropertyView d;
    JS_GetOwnProperty(o, &d.v, name.c_str());
    // A property that is missing, or found only on a prototype, gives undefined and no error,
    // since the lookup asks for own properties.
    if (d.v.kind == VALUE_UNSET) {
        RValue_SetUndefined(&result);
        return;
    }
    RValue out;
    JS_FromPropertyDescriptor(&out, &d.v);
    result = std::move(out);
}

// Mask 0 is the one difference from Object.keys, which passes 1: a property defined as not
// enumerable appears here but not there.
QD_BUILTIN(JS_Object_getOwnPropertyNames) {
    BuiltinArgs a{args, argc};
    if (QDObjectBase* o = RequireObjectArgument(a)) NamesArray(result, OwnNames(o, 0));
}

QD_BUILTIN(JS_Object_keys) {
    BuiltinArgs a{args, argc};
    if (QDObjectBase* o = RequireObjectArgument(a)) NamesArray(result, OwnNames(o, 1));
}

QD_BUILTIN(JS_Object_getPrototypeOf) {
    BuiltinArgs a{args, argc};
    QDObjectBase* o = RequireObjectArgument(a);
    if (!o) return;
    // An object without a prototype gives an object value holding no object (typeof "object").
    JS_SetObjectResult(result, o->prototype);
}

// ---------------------------------------------------------------- Object.prototype

// The own property of this through its hook; true when there is one. A name whose conversion fails has
// no property (the conversion's exception stays in flight).
bool OwnPropertyOfThis(CInstance* self, const BuiltinArgs& a, RValue* view) {
    QDObjectBase* obj = JS_ThisObject(self);
    std::string name;
    // Without a this object the answer is simply false, whereas toLocaleString and valueOf throw
    // through ThisOrThrow.
    if (!obj) return false;
    const int rc = NameOf(JS_Arg(a, 0), &name);
    if (rc == JS_FAILED) JS_ThrowTypeError("NoMessage");  // as ES: a key without a text is an error
    if (rc != JS_DONE) return false;
    // Going through the hook lets computed properties count: a String object for "abc" has its own
    // "0", "1" and "2", although they are not stored as named properties.
    JS_GetOwnProperty(obj, view, name.c_str());
    return view->kind != VALUE_UNSET;
}

QD_BUILTIN(JS_Object_hasOwnProperty) {
    BuiltinArgs a{args, argc};
    JSPropertyView p;
    RValue_SetBool(&result, OwnPropertyOfThis(self, a, &p.v));
}

QD_BUILTIN(JS_Object_propertyIsEnumerable) {
    BuiltinArgs a{args, argc};
    JSPropertyView p;
    const bool own = OwnPropertyOfThis(self, a, &p.v) && p.v.Kind() != VALUE_UNDEFINED;
    // The answer is the number 1 or 0, while hasOwnProperty gives a boolean. The flags are read
    // only when the property was found.
    RValue_SetReal(&result, own && (p.v.flags & PROPERTY_ENUMERABLE) ? 1 : 0);
}

QD_BUILTIN(JS_Object_isPrototypeOf) {
    BuiltinArgs a{args, argc};
    QDObjectBase* obj = JS_ThisObject(self);
    const RValue* v = JS_Arg(a, 0);
    bool found = false;
    // The walk starts at the prototype of v, not at v, so an object is not its own prototype. It
    // stops at the first match or at the null that ends the chain; a missing or primitive argument
    // gives false.
    if (obj && v && v->Kind() == VALUE_OBJECT && v->pObj)
        for (QDObjectBase* o = v->pObj->prototype; o && !found; o = o->prototype) found = o == obj;
    RValue_SetBool(&result, found);
}

QD_BUILTIN(JS_Object_toLocaleString) {
    QDObjectBase* obj = ThisOrThrow(self);
    if (!obj) return;
    JSPropertyView f;
    // The lookup includes the prototype chain, so a toString defined by a script is found before
    // the one on Object.prototype.
    JS_GetProperty(obj, &f.v, "toString");
    if (f.v.kind == VALUE_UNSET || !JS_IsCallable(&f.v)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // The cast to a function holds only because JS_IsCallable passed above. obj becomes the this
    // of the call, which gets no arguments.
    JS_CallFunction(obj, &result, static_cast<CScriptRef*>(f.v.pObj), 0, nullptr);
}

QD_BUILTIN(JS_Object_valueOf) {
    QDObjectBase* obj = ThisOrThrow(self);
    if (obj) JS_SetObjectResult(result, obj);
}

const JSMethodRow kPrototypeMethods[] = {
    {"toString", JS_Object_ToString, 0},          {"toLocaleString", JS_Object_toLocaleString, 0},
    {"valueOf", JS_Object_valueOf, 0},            {"hasOwnProperty", JS_Object_hasOwnProperty, 0},
    {"isPrototypeOf", JS_Object_isPrototypeOf, 0}, {"propertyIsEnumerable", JS_Object_propertyIsEnumerable, 0},
};
// The last column is the length the function reports to scripts. The handlers do not rely on it:
// they read their arguments through JS_Arg, which gives null for one that is missing.
const JSMethodRow kObjectFunctions[] = {
    {"getPrototypeOf", JS_Object_getPrototypeOf, 1},
    {"getOwnPropertyDescriptor", JS_Object_getOwnPropertyDescriptor, 2},
    {"getOwnPropertyNames", JS_Object_getOwnPropertyNames, 1},
    {"create", JS_Object_create, 2},
    {"defineProperty", JS_Object_defineProperty, 3},
    {"defineProperties", JS_Object_defineProperties, 2},
    {"seal", JS_Object_seal, 1},
    {"freeze", JS_Object_freeze, 1},
    {"preventExtensions", JS_Object_preventExtensions, 1},
    {"isSealed", JS_Object_isSealed, 1},
    {"isFrozen", JS_Object_isFrozen, 1},
    {"isExtensible", JS_Object_isExtensible, 1},
    {"keys", JS_Object_keys, 1},
};
}  // namespace

// Stands outside the unnamed namespace because Array.prototype.toString uses it too. With no this
// object, or one without a class name, the text is "[object Object]".
QD_BUILTIN(JS_Object_ToString) {
    QDObjectBase* obj = JS_ThisObject(self);
    const char* cls = obj && obj->className ? obj->className : "Object";
    const std::string text = std::string("[object ") + cls + "]";
    RValue_SetString(&result, text.c_str());
}

void JS_Object_Init() {
    RValue ctorValue;
    CScriptRef* ctor = JS_NewNativeFunction(&ctorValue, JS_Object_Call, 0);
    QDObjectBase* proto = QDObjectBase_Alloc(static_cast<uint32_t>(Variable_InstanceCount()), VALUE_UNSET, false);
    proto->flags |= OBJECT_FLAG_EXTENSIBLE;
    // This object ends the prototype chains that lead to it, and the null is what stops loops such
    // as the one in isPrototypeOf.
    proto->prototype = nullptr;
    proto->className = "[[Object]]";
    proto->AddObject("constructor", ctor, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_SetObjectPrototype(proto);
    JS_AddMethods(proto, kPrototypeMethods, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_SetDefaultHooks(proto);
    // Function.prototype was made earlier, so it is attached to the new object afterwards; without
    // this link functions would not find the methods of Object.prototype.
    if (QDObjectBase* fp = JS_FunctionPrototype()) JS_SetPrototype(fp, proto);
    // The functions made before Object.prototype existed (Function's own) reach it through Function.prototype.
    RValue length(1.0);
    // The function was created with length 0, and the 1 that scripts see is added here as a
    // property they cannot change.
    ctor->AddRValue("length", &length, 0);
    JS_AddMethods(ctor, kObjectFunctions, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    ctor->constructHook = JS_Object_Construct;
    // Closes the pair: proto already names ctor as its constructor, and slot 0 now gives ctor its
    // prototype.
    JS_StoreObjectInSlot(ctor, 0, proto, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_BindGlobal("Object", ctor, 0);
}
