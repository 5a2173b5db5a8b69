// Array objects: the element store, the index-name hooks, "length" and the Arguments hooks.
#include "core/js_array.h"

#include <cmath>
#include <cstring>

#include "core/gc.h"
#include "core/js_call.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/memory_manager.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/fresh_state.h"

namespace {
struct JSArrayState {
    QDObjectBase* prototype = nullptr;
    QDObjectBase* lengthPair = nullptr;
    VariableSlotCache lengthSlot;  // the slot of the name "length", found once per name-table change
};
JSArrayState s_array;

bool HasClass(const QDObjectBase* obj, const char* cls) { return obj && obj->className && std::strcmp(obj->className, cls) == 0; }

void SetAbsent(RValue* v) {
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNSET;
}

// The dense slots of a store grown or cut to n (new slots absent; cut slots released first).
void StoreReallocate(QDObjectBase* store, uint32_t n) {
    const uint32_t old = store->slots ? store->capacity : 0;
    for (uint32_t i = n; i < old; ++i) {
        RValue_ReleaseToUndefined(&store->slots[i]);
        SetAbsent(&store->slots[i]);
    }
    if (n > old) {
        // A small store keeps its elements in its own block's room until it outgrows it.
        QDObjectBase_GrowSlotArray(store, n);
        for (uint32_t i = old; i < n; ++i) SetAbsent(&store->slots[i]);
    }
    store->capacity = n;
}

// A new element store of room for capacity elements, none present, in the array's slot 1.
QDObjectBase* MakeStore(QDObjectBase* arr, uint32_t capacity) {
    QDObjectBase* store = QDObjectBase_Alloc(0, VALUE_UNSET, false);
    store->className = nullptr;
    store->prototype = nullptr;
    StoreReallocate(store, capacity);
    store->slotCount = 0;
    JS_StoreObjectInSlot(arr, 1, store, 0);
    return store;
}

QDObjectBase* LengthPair() {
    if (s_array.lengthPair) return s_array.lengthPair;
    return JS_CreateAccessorPair(JS_ArrayLengthGet, JS_ArrayLengthSet);
}
}  // namespace

QDObjectBase* JS_ArrayPrototype() { return s_array.prototype; }
void JS_SetArrayPrototype(QDObjectBase* proto, QDObjectBase* lengthPair) {
    s_array.prototype = proto;
    s_array.lengthPair = lengthPair;
}
void JS_ResetArrayState() { State_MakeFresh(&s_array); }

bool JS_IsArrayObject(const QDObjectBase* obj) { return HasClass(obj, "Array"); }

bool JS_IndexName(const char* name, uint32_t* index) {
    if (!name) return false;
    uint64_t v = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        if (v > 0xFFFFFFFFull) return false;
    }
    *index = static_cast<uint32_t>(v);
    return true;
}

void JS_MakeArrayShape(QDObjectBase* obj) {
    obj->className = "Array";
    obj->flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetPrototype(obj, s_array.prototype ? s_array.prototype : JS_ObjectPrototype());
    obj->getOwnPropertyHook = JS_ArrayGetOwnProperty;
    obj->defineOwnPropertyHook = JS_ArrayDefineOwnProperty;
    obj->deleteHook = JS_DefaultDelete;
    // A new Array is never the global object: the name's slot is the one every other object has.
    const int32_t slot = Variable_FindSlotCached("length", &s_array.lengthSlot);
    QDObjectBase* pair = LengthPair();
    if (obj->slotMap || obj->slots) {
        JS_StoreObjectInSlot(obj, slot, pair, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
        return;
    }
    // A new object: the pair's record is the first of a new map, and the object is younger than the pair.
    RValue* s = obj->FirstSlot(slot);
    s->kind = VALUE_OBJECT;
    s->pObj = pair;
    s->flags = PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
    if (obj->generation > pair->generation) GC_WriteBarrier(obj, pair);
}

QDObjectBase* JS_CreateArray(RValue* out, uint32_t capacity) {
    if (capacity > kJSArrayMaxElements) {
        JS_ThrowRangeError("NoMessage");
        return nullptr;
    }
    // The plain object JS_NewPlainObject would make, less what the Array's shape sets over it (its class,
    // prototype and hooks; the prototype's barrier does nothing for a new object).
    RValue_ReleaseToUndefined(out);
    QDObjectBase* arr = RValue_NewObject(out);
    JS_MakeArrayShape(arr);
    if (capacity == 0)
        arr->flags |= OBJECT_FLAG_STORE_LATER;
    else
        MakeStore(arr, capacity);
    return arr;
}

QDObjectBase* JS_ArrayMakeStore(QDObjectBase* arr) {
    arr->flags &= ~OBJECT_FLAG_STORE_LATER;
    return MakeStore(arr, 0);
}

bool JS_ArrayStoreResize(QDObjectBase* store, uint32_t n) {
    if (n > kJSArrayMaxElements) {
        JS_ThrowRangeError("NoMessage");
        return false;
    }
    StoreReallocate(store, n);
    store->slotCount = static_cast<int32_t>(n);
    return true;
}

bool JS_ArrayStoreSet(QDObjectBase* store, uint32_t index, const RValue* value) {
    if (index >= kJSArrayMaxElements) {
        JS_ThrowRangeError("NoMessage");
        return false;
    }
    if (!store->slots || index >= store->capacity) {
        // Doubling: a store filled one element at a time is moved about once per element in all, and
        // each move touches fresh pages, so fewer, larger moves cost less.
        const uint32_t cap = store->slots ? store->capacity : 0;
        uint32_t grown = cap * 2;
        if (grown < index + 1) grown = index + 1;
        if (grown > kJSArrayMaxElements) grown = kJSArrayMaxElements;
        StoreReallocate(store, grown);
    }
    const uint32_t count = static_cast<uint32_t>(store->slotCount);
    if (index >= count) {
        for (uint32_t i = count; i < index; ++i)
            if (store->slots[i].kind == VALUE_UNSET) store->slots[i].kind = VALUE_UNDEFINED;
        store->slotCount = static_cast<int32_t>(index + 1);
    }
    GC_PushOwner(store);
    RValue* e = &store->slots[index];
    if (value->Kind() == VALUE_OBJECT && value->pObj) GC_WriteBarrier(store, value->pObj);
    *e = *value;
    e->flags = PROPERTY_ALL;
    GC_PopOwner();
    return true;
}

bool JS_ArrayPutIndex(const RValue* array, const RValue* key, const RValue* value) {
    if (array->Kind() != VALUE_OBJECT || !JS_IsArrayObject(array->pObj)) return false;
    double d;
    switch (key->Kind()) {
    case VALUE_REAL: d = key->val; break;
    case VALUE_INT32: d = key->v32; break;
    case VALUE_INT64: d = static_cast<double>(key->v64); break;
    default: return false;
    }
    if (!(d >= 0 && d <= 2147483647.0) || d != std::floor(d)) return false;
    QDObjectBase* store = JS_ElementStore(array->pObj);
    if (!store) return false;
    JS_ArrayStoreSet(store, static_cast<uint32_t>(d), value);  // a refused index has thrown its RangeError
    return true;
}

bool JS_ArraySetLength(QDObjectBase* array, uint32_t n) {
    // Length 0 of an array with no store yet leaves it as it is.
    if (n == 0 && (array->flags & OBJECT_FLAG_STORE_LATER)) return true;
    QDObjectBase* store = JS_IsArrayObject(array) ? JS_ElementStore(array) : nullptr;
    if (!store) return true;
    if (n > kJSArrayMaxElements) {
        JS_ThrowRangeError("NoMessage");
        return false;
    }
    const uint32_t oldCapacity = store->slots ? store->capacity : 0;
    if (n < oldCapacity) {
        for (uint32_t i = n; i < oldCapacity; ++i) {
            RValue_ReleaseToUndefined(&store->slots[i]);
            SetAbsent(&store->slots[i]);
        }
        store->slotCount = static_cast<int32_t>(n);
    }
    if (n != oldCapacity) StoreReallocate(store, n);
    if (n > oldCapacity) {
        for (uint32_t i = oldCapacity; i < n; ++i) store->slots[i].kind = VALUE_UNDEFINED;
        store->slotCount = static_cast<int32_t>(n);
    }
    return true;
}

void JS_ArrayGetOwnProperty(QDObjectBase* obj, RValue* out, const char* name) {
    uint32_t index;
    if (!JS_IndexName(name, &index)) {
        JS_DefaultGetOwnProperty(obj, out, name);
        return;
    }
    QDObjectBase* store = JS_ElementStoreIfAny(obj);
    out->v64 = 0;
    out->flags = 0;
    if (store && index < static_cast<uint32_t>(store->slotCount) && store->slots) {
        const RValue& e = store->slots[index];
        out->v64 = e.v64;  // a view, as every [[GetOwnProperty]] result
        out->flags = e.flags;
        out->kind = e.kind;
        return;
    }
    out->kind = VALUE_UNDEFINED;
}

int JS_ArrayDefineOwnProperty(QDObjectBase* obj, const char* name, RValue* value, bool throwFlag) {
    uint32_t index;
    if (!JS_IndexName(name, &index)) return JS_DefaultDefineOwnProperty(obj, name, value, throwFlag);
    QDObjectBase* store = JS_ElementStore(obj);
    if (store) JS_ArrayStoreSet(store, index, value);
    return 1;
}

int JS_ArrayPutByName(QDObjectBase* obj, RValue* value, const char* name) {
    uint32_t index;
    if (JS_IndexName(name, &index)) {
        QDObjectBase* store = JS_ElementStore(obj);
        return store && JS_ArrayStoreSet(store, index, value) ? 1 : 0;
    }
    return JS_DefineOwnProperty(obj, name, value, false);
}

void JS_ArgumentsGetOwnProperty(QDObjectBase* obj, RValue* out, const char* name) {
    uint32_t index;
    QDObjectBase* store = JS_ElementStore(obj);
    if (store && JS_IndexName(name, &index) && index < static_cast<uint32_t>(store->slotCount)) {
        const RValue* e = JS_OwnSlot(store, static_cast<int32_t>(index));
        out->v64 = e ? e->v64 : 0;
        out->flags = e ? e->flags : 0;
        out->kind = e ? e->kind : VALUE_UNSET;
        return;
    }
    JS_DefaultGetOwnProperty(obj, out, name);
}

int JS_ArgumentsPutByName(QDObjectBase* obj, RValue* value, const char* name) {
    uint32_t index;
    QDObjectBase* store = JS_ElementStore(obj);
    if (store && JS_IndexName(name, &index) && index < static_cast<uint32_t>(store->slotCount)) {
        GC_PushOwner(store);
        *store->GetSlot(static_cast<int32_t>(index)) = *value;
        GC_PopOwner();
        return 1;
    }
    return JS_DefineOwnProperty(obj, name, value, false);
}

QD_BUILTIN(JS_ArrayLengthGet) {
    auto* obj = reinterpret_cast<QDObjectBase*>(self);
    QDObjectBase* store = JS_IsArrayObject(obj) ? JS_ElementStoreIfAny(obj) : nullptr;
    RValue_SetReal(&result, store ? static_cast<double>(static_cast<uint32_t>(store->slotCount)) : 0.0);
}

QD_BUILTIN(JS_ArrayLengthSet) {
    BuiltinArgs a{args, argc};
    const uint32_t n = a.Uint(0);
    JS_ArraySetLength(reinterpret_cast<QDObjectBase*>(self), n);
}
