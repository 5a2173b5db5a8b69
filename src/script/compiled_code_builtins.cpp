// The built-ins that compiled code calls for the language itself.
#include "script/compiled_code_builtins.h"

#include <algorithm>

#include "core/console.h"
#include "core/error_report.h"
#include "core/function_object.h"
#include "core/gc.h"
#include "core/instance_fwd.h"
#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_chars.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/for_in_iterator.h"

namespace {
constexpr const char* kForInImbalance =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

// The script object of self or other (a room instance's object part, the global object in global code).
QDObjectBase* SpecialObjectOf(CInstance* inst) {
    // A null instance gives a null object, which F_This and F_Other still wrap as VALUE_OBJECT.
    // Code that reads such a value must test pObj before following it, as F_TypeOf, F_New and
    // F_InstanceOf do.
    if (!inst) return nullptr;
    InstanceWorld* const w = Instance_World();
    // With no world, or with objectAtInstance set, the instance pointer is itself taken as the
    // object pointer. Otherwise the world has to map the instance to its object part, and a plain
    // cast would give the wrong address.
    return !w || w->objectAtInstance ? reinterpret_cast<QDObjectBase*>(inst) : w->AsObject(inst);
}

void SetObjectValue(RValue& out, QDObjectBase* obj) {
    // The old value is released before kind and pObj are overwritten, because afterwards nothing
    // would remember what the slot had held.
    RValue_ReleaseToUndefined(&out);
    out.kind = VALUE_OBJECT;
    out.pObj = obj;
}

QD_BUILTIN(F_Print) {
    BuiltinArgs a{args, argc};
    // The script's text goes in as an argument to "%s", not as the format, so a percent sign in it
    // prints as itself.
    DebugConsole()->Output("%s", a.TextOrEmpty());
}

QD_BUILTIN(F_Fail) {
    BuiltinArgs a{args, argc};
    Error_Fatal("%s", a.TextOrEmpty());
}

QD_BUILTIN(F_TypeOf) {
    // A call without arguments leaves v null and keeps the preset "undefined", the same answer as
    // for an unset value.
    const RValue* v = argc > 0 ? &args[0] : nullptr;
    const char* text = "undefined";
    if (v) {
        switch (v->Kind()) {
        case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: text = "number"; break;
        case VALUE_STRING: text = "string"; break;
        case VALUE_UNDEFINED: case VALUE_UNSET: text = "undefined"; break;
        // Functions are objects with their own kind, so the kind decides between the two names.
        // The null test comes first because a VALUE_OBJECT may carry no object, and that case
        // reads as "object".
        case VALUE_OBJECT: text = v->pObj && v->pObj->kind == OBJECT_KIND_FUNCTION ? "function" : "object"; break;
        case VALUE_NULL: text = "object"; break;
        case VALUE_BOOL: text = "boolean"; break;
        default: text = "[[unknown]]"; break;
        }
    }
    RValue_SetString(&result, text);
}

// Argument 0 is the constructor and the rest are passed on to it. The checks run from the outside
// in: present, an object, a function, then one with a construct hook. Each failure throws its own
// error and returns before the cast or the call that relies on it.
QD_BUILTIN(F_New) {
    if (argc < 1 || args[0].kind == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    const RValue& c = args[0];
    if (c.Kind() != VALUE_OBJECT) {
        JS_ThrowTypeError("Trying to construct something which isn't an object");
        return;
    }
    if (!c.pObj || c.pObj->kind != OBJECT_KIND_FUNCTION) {
        JS_ThrowTypeError("Trying to construct something that isn't a function");
        return;
    }
    auto* f = static_cast<CScriptRef*>(c.pObj);
    if (!f->constructHook) {
        JS_ThrowTypeError("Trying to construct something that does not have a constructor");
        return;
    }
    // The function is the GC owner for exactly as long as its hook runs. The push and pop must
    // stay paired, so an early return added between them would leave the owner stack unbalanced.
    GC_PushOwner(f);
    // The constructor itself is dropped from the list: with argc 3 the hook gets 2 arguments
    // starting at args + 1. With argc 1 it gets a count of 0 and a null pointer.
    f->constructHook(result, f, other, argc - 1, argc > 1 ? args + 1 : nullptr);
    GC_PopOwner();
}

// The operands arrive in reverse: args[0] is the constructor on the right of instanceof and
// args[1] is the value being tested. The constructor's hasInstanceHook gives the verdict.
QD_BUILTIN(F_InstanceOf) {
    if (argc < 2 || args[1].kind == VALUE_UNSET) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (args[0].kind == VALUE_UNSET) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    // The answer is set to false before the type checks, so the null object case below can simply
    // return.
    RValue_SetBool(&result, false);
    const RValue& c = args[0];
    if (c.Kind() != VALUE_OBJECT) {
        JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (!c.pObj) return;
    if (c.pObj->kind != OBJECT_KIND_FUNCTION) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* f = static_cast<CScriptRef*>(c.pObj);
    if (!f->hasInstanceHook) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    // The hook has three outcomes: 1 means an instance, 2 means the left side was not an object
    // and becomes a TypeError, and anything else counts as false.
    const int r = f->hasInstanceHook(f, &args[1]);
    if (r == 2) JS_ThrowTypeError("Left-hand side of instanceof is not an object");
    else RValue_SetBool(&result, r == 1);
}

// Deletion itself goes through the [[Delete]] hook from the interpreter: this only lets go of its argument.
QD_BUILTIN(F_Delete) {
    if (argc > 0) RValue_ReleaseToUndefined(&args[0]);
    RValue_SetUndefined(&result);
}

// Script references arrive shifted by 100000, so an argument of 100007 looks up script 7. With no
// argument or no such script, the result is left as the caller passed it.
QD_BUILTIN(F_ScriptRef) {
    BuiltinArgs a{args, argc};
    if (!a.Has()) return;
    CScript* s = Script_Get(a.Int() - 100000);
    if (!s) return;
    JS_NewScriptFunction(&result, s);
}

QD_BUILTIN(F_This) { SetObjectValue(result, SpecialObjectOf(self)); }
QD_BUILTIN(F_Other) { SetObjectValue(result, SpecialObjectOf(other)); }
QD_BUILTIN(F_Null) {
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_NULL;
}
QD_BUILTIN(F_GlobalScope) { SetObjectValue(result, Variable_GlobalObject()); }

QD_BUILTIN(F_NewObject) {
    QDObjectBase* obj = JS_NewPlainObject(&result);
    // The new object is the GC owner while its properties are filled in, and the pop after the
    // loop must match this push.
    GC_PushOwner(obj);
    // Arguments come as name and value pairs. The test on i + 1 ignores a name left without a
    // value: with argc 5 the loop handles pairs 0 and 2 and stops at 4.
    for (int i = 0; i + 1 < argc; i += 2) {
        const char* name = RValue_GetText(&args[i]);
        if (!name) continue;
        RValue* slot = obj->GetSlot(Variable_FindSlot(obj, name));
        // The value is copied first and the copy is moved into the slot, which leaves the caller's
        // argument intact. The flags are written after the move so that the slot ends up with
        // PROPERTY_ALL whatever the assignment did to them.
        RValue copy(args[i + 1]);
        *slot = std::move(copy);
        slot->flags = PROPERTY_ALL;
    }
    GC_PopOwner();
}

QD_BUILTIN(F_NewArray) {
    RValue made;
    // The clamp matters because the length is unsigned: an argc of -1 would otherwise ask for
    // 4294967295 elements. The array is built in a local and moved to result at the end, so a
    // failed creation leaves result untouched.
    QDObjectBase* arr = JS_CreateArray(&made, static_cast<uint32_t>(std::max(argc, 0)));
    if (!arr) return;
    JS_StoreObjectInSlot(arr, 0, JS_NewConstructorLink(arr), PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    // An empty literal leaves its element store to be made when the array is first filled.
    if (argc > 0) {
        QDObjectBase* store = JS_ElementStore(arr);
        for (int32_t i = 0; i < argc; ++i) JS_ArrayStoreSet(store, static_cast<uint32_t>(i), &args[i]);
    }
    result = std::move(made);
}

QD_BUILTIN(F_NewProperty) {
    QDObjectBase* pair = JS_NewAccessorPair();
    // An accessor that is missing or is not an object becomes null, so a property may have one
    // half without the other.
    auto functionOf = [&](int i) -> QDObjectBase* {
        return i < argc && args[i].Kind() == VALUE_OBJECT ? args[i].pObj : nullptr;
    };
    // The order is swapped on purpose of the layout: argument 1 goes to accessor 0 and argument 0
    // to accessor 1.
    JS_SetAccessor(pair, 0, functionOf(1));
    JS_SetAccessor(pair, 1, functionOf(0));
    SetObjectValue(result, pair);
}

// Starts a for-in loop. A missing, unset, undefined or null subject gives undefined instead of an
// iterator. F_ForInIteratorDelete accepts that value, but F_ForInIteratorGetNext treats it as
// fatal, so the loop must test for it before asking for a key.
QD_BUILTIN(F_ForInIterator) {
    if (argc < 1 || args[0].kind == VALUE_UNSET || args[0].Kind() == VALUE_UNDEFINED || args[0].Kind() == VALUE_NULL) {
        RValue_SetUndefined(&result);
        return;
    }
    RValue obj = RValue::Undefined();
    if (F_JS_ToObject(&obj, &args[0]) != JS_DONE || obj.Kind() != VALUE_OBJECT || !obj.pObj) {
        JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    // The iterator is allocated here and stored as a raw pointer in result. F_ForInIteratorDelete
    // frees it, so each loop has to reach that call, including when it is left early.
    auto* it = new ForInIterator(obj.pObj, 1);
    it->walkPrototypes = true;
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_ITERATOR;
    result.ptr = it;
}

ForInIterator* IteratorArgument(int argc, RValue* args) {
    if (argc < 1 || args[0].Kind() != VALUE_ITERATOR || !args[0].ptr) {
        Error_Fatal("%s", kForInImbalance);
        return nullptr;
    }
    return static_cast<ForInIterator*>(args[0].ptr);
}

QD_BUILTIN(F_ForInIteratorGetNext) {
    ForInIterator* it = IteratorArgument(argc, args);
    if (!it) return;
    // Undefined marks the end of the loop, and the caller stops on it.
    if (!it->Next(&result)) RValue_SetUndefined(&result);
}

QD_BUILTIN(F_ForInIteratorDelete) {
    if (argc > 0 && args[0].Kind() == VALUE_UNDEFINED) return;
    ForInIterator* it = IteratorArgument(argc, args);
    if (!it) return;
    delete it;
    // The argument is turned into undefined once the iterator is freed, so a second delete through
    // the same value returns at the top instead of freeing it again.
    args[0].ptr = nullptr;
    args[0].kind = VALUE_UNDEFINED;
}

// Maps the names used by compiled code to their handlers. The four failure names share F_Fail, so
// tests written for different harnesses end in the same fatal error. The table has static storage,
// which keeps the span handed out by ScriptObject_SpecialRows valid.
const BuiltinRow kSpecialRows[] = {
    {"$PRINT", F_Print, 1, 1},
    {"$FAIL", F_Fail, 1, 1},
    {"$ERROR", F_Fail, 1, 1},
    {"ERROR", F_Fail, 1, 1},
    {"testFailed", F_Fail, 1, 1},
    {"@@typeof@@", F_TypeOf, 1, 1},
    {"@@new@@", F_New, 1, 1},
    {"@@delete@@", F_Delete, 1, 1},
    {"@@script_ref@@", F_ScriptRef, 0, 1},
    {"@@instanceof@@", F_InstanceOf, 2, 1},
    {"@@This@@", F_This, 0, 1},
    {"@@Null@@", F_Null, 0, 1},
    {"@@Other@@", F_Other, 0, 1},
    {"@@GlobalScope@@", F_GlobalScope, 0, 1},
    {"@@NewArray@@", F_NewArray, 0, 1},
    {"@@NewObject@@", F_NewObject, 0, 1},
    {"@@NewProperty@@", F_NewProperty, 0, 1},
    {"@@ForInIterator@@", F_ForInIterator, 0, 1},
    {"@@ForInIteratorGetNext@@", F_ForInIteratorGetNext, 0, 1},
    {"@@ForInIteratorDelete@@", F_ForInIteratorDelete, 0, 1},
};
}  // namespace

std::span<const BuiltinRow> ScriptObject_SpecialRows() { return kSpecialRows; }
