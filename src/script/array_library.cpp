// The Array constructor, Array.isArray and the 21 methods of Array.prototype.
// Generic methods go through "length" and named properties (an Array's elements are read from its store
// directly, which gives the same answers faster); store methods work on an Array's element store and
// refuse any other this with a TypeError.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/function_object.h"
#include "core/gc.h"
#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_chars.h"
#include "core/js_compare.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/library_objects.h"

namespace {
// Both codes lie outside the -1, 0 and 1 that the comparisons give as an order, yet are negative,
// so QuickSort must test for them before it reads a negative result as "less". kSortThrown means
// an exception is already in flight; kSortNotText leaves it to JS_Array_sort to throw one.
constexpr int kSortThrown = -4;
constexpr int kSortNotText = -5;

// An element index as the decimal property name the object calls take. The largest 64-bit value
// has 20 digits, so 32 bytes hold any index with its terminator. The text lives inside the object,
// so callers keep it in a named local for the length of the call.
struct IndexName {
    char text[32];
    explicit IndexName(uint64_t i) { std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(i)); }
};

// Null when the call has no usable this. The two string conversions and join answer that with a
// TypeError; pop, push, reverse, shift, slice and splice return with the result untouched.
QDObjectBase* ObjectOfThis(CInstance* self) { return JS_ThisObject(self); }

// A null object becomes undefined, so the kind and the pointer never disagree.
RValue ObjectValue(QDObjectBase* obj) {
    RValue v;
    v.kind = obj ? VALUE_OBJECT : VALUE_UNDEFINED;
    v.pObj = obj;
    return v;
}

// "length" read through [[Get]] as the unsigned 32-bit argument getter reads it.
uint32_t LengthOf(QDObjectBase* obj) {
    // An Array with a store answers from its slot count without a property lookup; everything else
    // takes the general path, where a missing "length" counts as 0.
    if (JS_IsArrayObject(obj))
        if (QDObjectBase* store = JS_ElementStore(obj)) return static_cast<uint32_t>(store->slotCount);
    RValue v = RValue::Undefined();
    JS_Get(obj, &v, "length");
    if (v.Kind() == VALUE_UNDEFINED) return 0;
    BuiltinArgs a{&v, 1};
    return a.Uint();
}

// Element k: true with its value when present, false for an absent element.
bool ElementAt(QDObjectBase* obj, uint64_t k, RValue* out) {
    // The store answers only for a slot that is present. An absent slot, or an index past the end,
    // falls through to the lookup by name, which has the last word.
    if (JS_IsArrayObject(obj)) {
        QDObjectBase* store = JS_ElementStore(obj);
        if (store && k < static_cast<uint64_t>(store->slotCount) && store->slots) {
            const RValue& e = store->slots[k];
            if (e.kind != VALUE_UNSET) {
                *out = e;
                return true;
            }
        }
    }
    const IndexName n(k);
    JSPropertyView view;
    // Presence is asked before the value is read, because a read alone cannot tell an absent
    // element from one that holds undefined. On false *out is left as it was, so callers set it to
    // undefined beforehand.
    if (JS_GetProperty(obj, &view.v, n.text) == VALUE_UNSET) return false;
    JS_Get(obj, out, n.text);
    return true;
}

// The index is 64 bits wide because push and splice can write past a 32-bit length: pushing two
// values on an object whose length is 4294967295 puts the second one at 4294967296. The put works
// on a copy, so the caller's value stays as it is.
void PutAt(QDObjectBase* obj, uint64_t k, const RValue* value) {
    const IndexName n(k);
    RValue v(*value);
    JS_Put(obj, &v, n.text, false);
}

void DeleteAt(QDObjectBase* obj, uint64_t k) {
    const IndexName n(k);
    RValue out;
    JS_DefaultDelete(obj, &out, n.text, true);
}

// The length is passed as a double, which holds sums beyond 32 bits exactly, such as 4294967295 +
// 1.
void PutLength(QDObjectBase* obj, double n) {
    RValue v(n);
    JS_Put(obj, &v, "length", false);
}

// Defines element j of a new Array through its own define hook.
void DefineAt(QDObjectBase* arr, uint64_t j, const RValue* value) {
    const IndexName n(j);
    RValue v(*value);
    // The flags travel in the value itself, so they are set on the copy and not on the source
    // element, whose own flags may differ.
    v.flags = PROPERTY_ALL;
    JS_DefineOwnProperty(arr, n.text, &v, false);
}

// The store of an Array this, or null with the TypeError thrown.
QDObjectBase* StoreOfThis(CInstance* self) {
    // An object that merely has a "length" is refused here, unlike in the generic methods. Callers
    // must return at once on null, since the exception is already in flight.
    QDObjectBase* obj = ObjectOfThis(self);
    QDObjectBase* store = JS_IsArrayObject(obj) ? JS_ElementStore(obj) : nullptr;
    if (!store) JS_ThrowTypeError("NoMessage");
    return store;
}

// Slot i of a store as it is now (null past its end, after a callback shrank it).
const RValue* StoreSlot(QDObjectBase* store, uint32_t i) {
    // Slots and count are read afresh at each call, as a resize may change both. The pointer is
    // good only until the store next changes, so a caller copies the value or asks again once
    // script has run.
    return store->slots && i < static_cast<uint32_t>(store->slotCount) ? &store->slots[i] : nullptr;
}

// Text of a value through ToString: JS_DONE with the text, else the completion.
int TextOf(const RValue* v, std::string* text) {
    // On any completion but JS_DONE *text keeps its old content. A caller turns JS_FAILED into a
    // TypeError of its own and passes the other completions on quietly.
    RValue t = RValue::Undefined();
    const int rc = F_JS_ToString(&t, v);
    if (rc != JS_DONE) return rc;
    const char* s = RValue_GetText(&t);
    text->assign(s ? s : "");
    return JS_DONE;
}

// The result takes over the only reference to the array, so the returned pointer is valid for as
// long as the caller leaves the result alone.
QDObjectBase* NewResultArray(RValue& result) {
    RValue made;
    QDObjectBase* arr = JS_CreateArray(&made, 0);
    result = std::move(made);
    return arr;
}

// ---------------------------------------------------------------- constructor

QD_BUILTIN(JS_ArrayConstructor) {
    BuiltinArgs a{args, argc};
    RValue made;
    // A single number is a length and not an element: Array(3) has length 3, while Array("3")
    // holds one string and Array(1, 2) holds two numbers.
    if (argc == 1) {
        const RValue* v = JS_Arg(a, 0);
        double n = -1;
        bool numeric = true;
        switch (v->Kind()) {
        case VALUE_REAL: n = v->val; break;
        case VALUE_INT32: n = v->v32; break;
        case VALUE_INT64: n = static_cast<double>(v->v64); break;
        default: numeric = false; break;
        }
        if (numeric) {
            // The range test is written as a negation so that NaN, which fails every comparison,
            // is refused too. Negative numbers, fractions such as 2.5 and anything above
            // 4294967295 also end in the RangeError.
            if (!(n >= 0 && n <= 4294967295.0) || n != std::floor(n)) {
                JS_ThrowRangeError("NoMessage");
                return;
            }
            QDObjectBase* arr = JS_CreateArray(&made, static_cast<uint32_t>(std::min(n, 4294967295.0)));
            if (!arr) return;
            JS_ArrayStoreResize(JS_ElementStore(arr), static_cast<uint32_t>(n));
            result = std::move(made);
            return;
        }
    }
    QDObjectBase* arr = JS_CreateArray(&made, static_cast<uint32_t>(argc));
    if (!arr) return;
    QDObjectBase* store = JS_ElementStore(arr);
    // Every argument becomes an element in its place; with no arguments the loop does not run and
    // the array stays empty.
    for (int i = 0; i < argc; ++i) JS_ArrayStoreSet(store, static_cast<uint32_t>(i), JS_Arg(a, i));
    result = std::move(made);
}

QD_BUILTIN(JS_ArrayIsArray) {
    BuiltinArgs a{args, argc};
    const RValue* v = JS_Arg(a, 0);
    // The order of the tests matters: the object pointer is read only once the argument is known
    // to exist and to be an object.
    RValue_SetBool(&result, v && v->Kind() == VALUE_OBJECT && JS_IsArrayObject(v->pObj));
}

// ---------------------------------------------------------------- generic methods

QD_BUILTIN(JS_Array_join);

QD_BUILTIN(JS_Array_toString) {
    QDObjectBase* obj = ObjectOfThis(self);
    if (!obj) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // The join is looked up on the object rather than called directly, so a script that replaces
    // it changes toString as well. When it is not callable, the text is that of a plain object.
    RValue join = RValue::Undefined();
    JS_Get(obj, &join, "join");
    if (JS_IsCallable(&join)) {
        JS_CallFunction(obj, &result, static_cast<CScriptRef*>(join.pObj), 0, nullptr);
        return;
    }
    JS_Object_ToString(result, self, other, argc, args);
}

QD_BUILTIN(JS_Array_join) {
    QDObjectBase* obj = ObjectOfThis(self);
    if (!obj) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    BuiltinArgs a{args, argc};
    std::string separator = ",";
    if (const RValue* s = JS_Arg(a, 0)) {
        // The separator is converted before the length is read, so script run by its toString can
        // still change how many elements are joined.
        const int rc = TextOf(s, &separator);
        if (rc == JS_FAILED) JS_ThrowTypeError("Array.join : toString on seperator caused exception");
        if (rc != JS_DONE) return;
    }
    const uint32_t n = LengthOf(obj);
    std::string text, item;
    bool previousAbsent = false;
    for (uint32_t k = 0; k < n; ++k) {
        if (k > 0 && !previousAbsent) text += separator;
        RValue e = RValue::Undefined();
        previousAbsent = !ElementAt(obj, k, &e);
        // Undefined and null add no text, but their separators stay: [1, null, 2] gives "1,,2".
        if (previousAbsent || e.Kind() == VALUE_UNDEFINED || e.Kind() == VALUE_NULL) continue;
        const int rc = TextOf(&e, &item);
        if (rc == JS_FAILED) JS_ThrowTypeError("Array.join : toString on element caused exception");
        if (rc != JS_DONE) return;
        text += item;
    }
    RValue_SetString(&result, text.c_str());
}

QD_BUILTIN(JS_Array_toLocaleString) {
    QDObjectBase* obj = ObjectOfThis(self);
    if (!obj) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    const uint32_t n = LengthOf(obj);
    std::string text;
    bool previousAbsent = false;
    for (uint32_t k = 0; k < n; ++k) {
        if (k > 0 && !previousAbsent) text += ",";
        RValue e = RValue::Undefined();
        previousAbsent = !ElementAt(obj, k, &e);
        if (previousAbsent || e.Kind() == VALUE_UNDEFINED || e.Kind() == VALUE_NULL) continue;
        RValue o = RValue::Undefined();
        // Each element is wrapped as an object so that a primitive has a toLocaleString to look
        // up. That method may return any value, so what it gives goes through TextOf as well.
        if (F_JS_ToObject(&o, &e) != JS_DONE || o.Kind() != VALUE_OBJECT) {
            JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
            return;
        }
        RValue f = RValue::Undefined();
        JS_Get(o.pObj, &f, "toLocaleString");
        if (!JS_IsCallable(&f)) continue;
        RValue r = RValue::Undefined();
        if (JS_CallFunction(o.pObj, &r, static_cast<CScriptRef*>(f.pObj), 0, nullptr) != JS_DONE) return;
        std::string item;
        if (TextOf(&r, &item) != JS_DONE) return;
        text += item;
    }
    RValue_SetString(&result, text.c_str());
}

QD_BUILTIN(JS_Array_concat) {
    BuiltinArgs a{args, argc};
    RValue made;
    QDObjectBase* arr = JS_CreateArray(&made, 0);
    QDObjectBase* out = JS_ElementStore(arr);
    // The result refers to the new array before anything is converted, so an early return leaves
    // the items gathered so far in it.
    result = made;
    uint32_t next = 0;
    const RValue self0 = ObjectValue(ObjectOfThis(self));
    // Position -1 stands for this, which goes in ahead of the arguments through the same steps.
    for (int i = -1; i < argc; ++i) {
        const RValue* item = i < 0 ? &self0 : JS_Arg(a, i);
        if (item->Kind() == VALUE_OBJECT && JS_IsArrayObject(item->pObj)) {
            QDObjectBase* store = JS_ElementStore(item->pObj);
            const uint32_t c = store ? static_cast<uint32_t>(store->slotCount) : 0;
            for (uint32_t k = 0; k < c; ++k) {
                const RValue* e = StoreSlot(store, k);
                if (!e || e->kind == VALUE_UNSET) continue;
                const RValue copy(*e);
                if (!JS_ArrayStoreSet(out, next++, &copy)) return;
            }
            continue;
        }
        RValue text = RValue::Undefined();
        const int rc = F_JS_ToString(&text, item);
        if (rc == JS_FAILED) JS_ThrowTypeError("Array.concat : toString on element caused exception");
        if (rc != JS_DONE) return;
        if (!JS_ArrayStoreSet(out, next++, &text)) return;
    }
}

QD_BUILTIN(JS_Array_pop) {
    QDObjectBase* obj = ObjectOfThis(self);
    if (!obj) return;
    const uint32_t n = LengthOf(obj);
    RValue_SetUndefined(&result);
    if (n == 0) return;
    // The result is already undefined, and ElementAt leaves it so when the last element is absent.
    // The value must be read before the delete: with length 3, element 2 is read, then deleted,
    // and the length becomes 2.
    ElementAt(obj, n - 1, &result);
    DeleteAt(obj, n - 1);
    PutLength(obj, n - 1);
}

QD_BUILTIN(JS_Array_push) {
    QDObjectBase* obj = ObjectOfThis(self);
    if (!obj) return;
    BuiltinArgs a{args, argc};
    // The common push of one value on an Array appends straight to the store. The slot one past
    // the last is written, and the slot count afterwards is the new length to return.
    if (JS_IsArrayObject(obj) && argc == 1) {
        if (QDObjectBase* store = JS_ElementStore(obj)) {
            if (!JS_ArrayStoreSet(store, static_cast<uint32_t>(store->slotCount), JS_Arg(a, 0))) return;
            RValue_SetReal(&result, static_cast<uint32_t>(store->slotCount));
            return;
        }
    }
    const uint32_t n = LengthOf(obj);
    for (int i = 0; i < argc; ++i) PutAt(obj, static_cast<uint64_t>(n) + static_cast<uint64_t>(i), JS_Arg(a, i));
    // A put that threw leaves "length" as it was and the result unset.
    if (JS_ExceptionInFlight()) return;
    const double length = static_cast<double>(n) + argc;
    PutLength(obj, length);
    RValue_SetReal(&result, length);
}

QD_BUILTIN(JS_Array_reverse) {
    QDObjectBase* obj = ObjectOfThis(self);
    if (!obj) return;
    const uint32_t n = LengthOf(obj);
    // Elements are exchanged in pairs from both ends: with length 5 these are 0 with 4 and 1 with
    // 3, and the middle one stays. Both values are read before either is written. An absent
    // element moves as an absence, so its partner's old place is deleted rather than set to
    // undefined.
    for (uint32_t lower = 0; lower < n / 2; ++lower) {
        const uint32_t upper = n - lower - 1;
        RValue lv, uv;
        lv.kind = uv.kind = VALUE_UNDEFINED;
        const bool lp = ElementAt(obj, lower, &lv);
        const bool up = ElementAt(obj, upper, &uv);
        if (lp && up) {
            PutAt(obj, upper, &lv);
            PutAt(obj, lower, &uv);
        } else if (lp) {
            PutAt(obj, upper, &lv);
            DeleteAt(obj, lower);
        } else if (up) {
            PutAt(obj, lower, &uv);
            DeleteAt(obj, upper);
        }
    }
    JS_SetObjectResult(result, obj);
}

QD_BUILTIN(JS_Array_shift) {
    QDObjectBase* obj = ObjectOfThis(self);
    if (!obj) return;
    const uint32_t n = LengthOf(obj);
    RValue_SetUndefined(&result);
    // An empty this still gets its length written, so an object that had no "length" has 0 after
    // the call.
    if (n == 0) {
        PutLength(obj, 0);
        return;
    }
    ElementAt(obj, 0, &result);
    // Going upwards, each place is read before the next round overwrites it. Gaps move down with
    // the rest, through the delete.
    for (uint32_t k = 1; k < n; ++k) {
        RValue e = RValue::Undefined();
        if (ElementAt(obj, k, &e)) PutAt(obj, k - 1, &e);
        else DeleteAt(obj, k - 1);
    }
    DeleteAt(obj, n - 1);
    PutLength(obj, n - 1);
}

// A relative position (negative counts from the end) clamped to 0..n.
uint32_t RelativeIndex(int32_t v, uint32_t n) {
    // The sum is made in 64 bits, as a length may exceed what a signed 32-bit value holds. With n
    // = 5, -2 gives 3, -9 gives 0 and 7 gives 5.
    if (v < 0) return static_cast<uint32_t>(std::max<int64_t>(static_cast<int64_t>(n) + v, 0));
    return std::min(static_cast<uint32_t>(v), n);
}

QD_BUILTIN(JS_Array_slice) {
    QDObjectBase* obj = ObjectOfThis(self);
    if (!obj) return;
    BuiltinArgs a{args, argc};
    const uint32_t n = LengthOf(obj);
    const uint32_t start = RelativeIndex(a.Int(0), n);
    const uint32_t end = argc < 2 ? n : RelativeIndex(a.Int(), n);
    QDObjectBase* arr = NewResultArray(result);
    uint64_t j = 0;
    // A start at or after the end copies nothing and gives an empty array. The places in the new
    // array count from 0, and j advances over absent elements too, so gaps keep their position.
    for (uint32_t k = start; k < end; ++k, ++j) {
        RValue e = RValue::Undefined();
        if (ElementAt(obj, k, &e)) DefineAt(arr, j, &e);
    }
    // Absent elements at the end of the range define nothing, so the new array could come out too
    // short. If only the first of three copied places is present, the store has one slot while j
    // is 3, and the length is raised to 3.
    if (j > 0) {
        QDObjectBase* store = JS_ElementStore(arr);
        if (static_cast<uint64_t>(store->slotCount) < j) JS_ArraySetLength(arr, static_cast<uint32_t>(j));
    }
}

QD_BUILTIN(JS_Array_splice) {
    QDObjectBase* obj = ObjectOfThis(self);
    if (!obj) return;
    BuiltinArgs a{args, argc};
    const uint32_t n = LengthOf(obj);
    // As ES: no arguments delete nothing, a start alone deletes to the end.
    const uint32_t start = argc > 0 ? RelativeIndex(a.Int(), n) : 0;
    uint32_t deleteCount = 0;
    if (argc == 1) deleteCount = n - start;
    else if (argc >= 2) deleteCount = static_cast<uint32_t>(std::clamp<int64_t>(a.Int(), 0, n - start));
    QDObjectBase* arr = NewResultArray(result);
    // The removed elements are copied out first, because the moves below write over their places.
    for (uint32_t k = 0; k < deleteCount; ++k) {
        RValue e = RValue::Undefined();
        if (ElementAt(obj, start + k, &e)) DefineAt(arr, k, &e);
    }
    const uint32_t itemCount = argc > 2 ? static_cast<uint32_t>(argc - 2) : 0;
    // Moves one element, or its absence: a gap at the source deletes the target, which would
    // otherwise keep its old value.
    auto move = [&](uint64_t from, uint64_t to) {
        RValue e = RValue::Undefined();
        if (ElementAt(obj, from, &e)) PutAt(obj, to, &e);
        else DeleteAt(obj, to);
    };
    // The tail moves down, so it is walked upwards to read each source before it is overwritten.
    // With n = 5, start 1, two deleted and one inserted, 3 goes to 2 and 4 to 3; then the leftover
    // place 4 is deleted and the length becomes 4.
    if (itemCount < deleteCount) {
        for (uint32_t k = start; k < n - deleteCount; ++k) move(k + deleteCount, k + itemCount);
        for (uint64_t k = n; k > static_cast<uint64_t>(n) - deleteCount + itemCount; --k) DeleteAt(obj, k - 1);
    } else if (itemCount > deleteCount) {
        // The tail moves up, so it is walked from its end. With n = 5, start 1, one deleted and
        // two inserted, 4 goes to 5, 3 to 4 and 2 to 3, which frees places 1 and 2. Walked
        // upwards, the first move would destroy the next source.
        for (uint64_t k = n - deleteCount; k > start; --k) move(k + deleteCount - 1, k + itemCount - 1);
    }
    // The new items go in last, once the tail has left their places; the first two arguments are
    // the start and the count.
    for (uint32_t i = 0; i < itemCount; ++i) PutAt(obj, static_cast<uint64_t>(start) + i, JS_Arg(a, static_cast<int>(i) + 2));
    PutLength(obj, static_cast<double>(n) - deleteCount + itemCount);
}

// ---------------------------------------------------------------- store methods

QD_BUILTIN(JS_Array_unshift) {
    QDObjectBase* store = StoreOfThis(self);
    if (!store) return;
    BuiltinArgs a{args, argc};
    const uint32_t c = static_cast<uint32_t>(store->slotCount);
    RValue_SetReal(&result, static_cast<double>(c) + argc);
    if (argc <= 0) return;
    if (!JS_ArrayStoreResize(store, c + static_cast<uint32_t>(argc))) return;
    // Moved as whole values: their references go with them.
    std::memmove(static_cast<void*>(store->slots + argc), store->slots, sizeof(RValue) * c);
    for (int i = 0; i < argc; ++i) {
        // After the move the front slots still hold the bytes of values that now live further up.
        // Marking them absent first keeps the set from releasing references that belong to the
        // moved elements.
        store->slots[i].kind = VALUE_UNSET;
        JS_ArrayStoreSet(store, static_cast<uint32_t>(i), JS_Arg(a, i));
    }
}

// indexOf and lastIndexOf: the value searched for (undefined when none is given), and whether element i
// is present and strictly equal to it.
const RValue* SearchValue(BuiltinArgs& a) {
    // The value is static because a pointer to it is returned and must outlive this call.
    static const RValue undefinedValue = [] {
        RValue v = RValue::Undefined();
        return v;
    }();
    return a.argc > 0 ? JS_Arg(a, 0) : &undefinedValue;
}
bool HoldsAt(QDObjectBase* store, uint32_t i, const RValue* search) {
    const RValue* e = StoreSlot(store, i);
    // An absent slot matches nothing, not even a search for undefined.
    return e && e->kind != VALUE_UNSET && JS_StrictEquality(e, search);
}

// indexOf (forward from the start argument, 0 when none is given) and lastIndexOf (backward from it, the
// last element when none is given or it lies past the end): the place of the first match, else -1.
template <bool Last>
void FindElement(RValue& result, CInstance* self, int argc, RValue* args) {
    QDObjectBase* store = StoreOfThis(self);
    if (!store) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, -1);
    const uint32_t c = static_cast<uint32_t>(store->slotCount);
    if (c == 0) return;
    const RValue* search = SearchValue(a);
    // Positions are signed and 64 bits wide so that the backward walk can step to -1 and stop; an
    // unsigned index would wrap round instead.
    const int64_t last = static_cast<int64_t>(c) - 1;
    int64_t start = Last ? last : 0;
    if (argc >= 2) start = Last ? std::min<int64_t>(a.At(1).Int(), last) : a.At(1).Int();
    if (start < 0) return;
    for (int64_t i = start; Last ? i >= 0 : i <= last; i += Last ? -1 : 1) {
        if (HoldsAt(store, static_cast<uint32_t>(i), search)) {
            RValue_SetReal(&result, static_cast<double>(i));
            return;
        }
    }
}

QD_BUILTIN(JS_Array_indexOf) { FindElement<false>(result, self, argc, args); }
QD_BUILTIN(JS_Array_lastIndexOf) { FindElement<true>(result, self, argc, args); }

// The callable first argument of a callback method, or null with the method's TypeError thrown.
CScriptRef* CallbackOf(const BuiltinArgs& a, const char* method) {
    const RValue* f = JS_Arg(a, 0);
    if (!f || !JS_IsCallable(f)) {
        const std::string message = std::string("Could not call comparison function from Array.prototype.") + method;
        JS_ThrowTypeError(message.c_str());
        return nullptr;
    }
    return static_cast<CScriptRef*>(f->pObj);
}

// The this of each callback: the second argument's object; without one, the global object.
QDObjectBase* CallbackThis(const BuiltinArgs& a) {
    const RValue* t = JS_Arg(a, 1);
    // A second argument that is not an object is ignored, and the global object is used then too.
    if (t && t->Kind() == VALUE_OBJECT && t->pObj) return t->pObj;
    return Variable_GlobalObject();
}

// Calls f with (element, i, store); false when an exception is in flight.
bool CallOnElement(CScriptRef* f, QDObjectBase* thisObj, QDObjectBase* store, uint32_t i, RValue* out) {
    // The slot must be present: the pointer is not tested here, so callers check it just before.
    // The arguments are copies, so the callback can change the array without disturbing them.
    const RValue* e = StoreSlot(store, i);
    RValue callArgs[3];
    callArgs[0] = *e;
    callArgs[1] = RValue(static_cast<double>(i));
    callArgs[2] = ObjectValue(store);
    return JS_CallFunction(thisObj, out, f, 3, callArgs) == JS_DONE;
}

enum class Visit { Every, Some, ForEach };

// The shared walk of every, some and forEach. The count is taken once, so elements a callback
// appends are not visited, while those it removes are skipped when their slot is looked up again.
template <Visit V>
void VisitElements(RValue& result, CInstance* self, int argc, RValue* args, const char* method) {
    QDObjectBase* store = StoreOfThis(self);
    if (!store) return;
    BuiltinArgs a{args, argc};
    // The answer of an early stop is set in advance: false for every, true for some. Only a walk
    // that reaches the end turns it round, so an empty array gives true for every and false for
    // some.
    if (V == Visit::Every) RValue_SetBool(&result, false);
    if (V == Visit::Some) RValue_SetBool(&result, true);
    CScriptRef* f = CallbackOf(a, method);
    if (!f) return;
    QDObjectBase* thisObj = CallbackThis(a);
    const uint32_t c = static_cast<uint32_t>(store->slotCount);
    for (uint32_t i = 0; i < c; ++i) {
        const RValue* e = StoreSlot(store, i);
        if (!e || e->kind == VALUE_UNSET) continue;
        RValue r = RValue::Undefined();
        if (!CallOnElement(f, thisObj, store, i, &r)) return;
        if (V == Visit::Every && !JS_ToBoolean(&r)) return;
        if (V == Visit::Some && JS_ToBoolean(&r)) return;
    }
    if (V == Visit::Every) RValue_SetBool(&result, true);
    if (V == Visit::Some) RValue_SetBool(&result, false);
    if (V == Visit::ForEach) RValue_SetUndefined(&result);
}

QD_BUILTIN(JS_Array_every) { VisitElements<Visit::Every>(result, self, argc, args, "every"); }
QD_BUILTIN(JS_Array_some) { VisitElements<Visit::Some>(result, self, argc, args, "some"); }
QD_BUILTIN(JS_Array_forEach) { VisitElements<Visit::ForEach>(result, self, argc, args, "forEach"); }

// A new array of the callback's results at the same places (map), or of the elements it accepts, as they
// are after the call, one after another (filter).
template <bool Filter>
void CollectElements(RValue& result, CInstance* self, int argc, RValue* args, const char* method) {
    QDObjectBase* store = StoreOfThis(self);
    if (!store) return;
    BuiltinArgs a{args, argc};
    CScriptRef* f = CallbackOf(a, method);
    if (!f) return;
    QDObjectBase* thisObj = CallbackThis(a);
    const uint32_t c = static_cast<uint32_t>(store->slotCount);
    QDObjectBase* arr = NewResultArray(result);
    QDObjectBase* out = JS_ElementStore(arr);
    // For map the new array gets its full size up front, so its length matches the source even
    // when the last elements are absent and never reach the callback.
    if (!Filter && !JS_ArrayStoreResize(out, c)) return;
    for (uint32_t i = 0; i < c; ++i) {
        const RValue* e = StoreSlot(store, i);
        if (!e || e->kind == VALUE_UNSET) continue;
        RValue r = RValue::Undefined();
        if (!CallOnElement(f, thisObj, store, i, &r)) return;
        if (!Filter) {
            JS_ArrayStoreSet(out, i, &r);
        } else if (JS_ToBoolean(&r)) {
            // The callback may have shrunk the array, so the slot is fetched again; an accepted
            // element that is gone by then is left out. Accepted ones are appended at the current
            // end, which closes the gaps left by the refused ones.
            if (const RValue* again = StoreSlot(store, i)) {
                const RValue copy(*again);
                JS_ArrayStoreSet(out, static_cast<uint32_t>(out->slotCount), &copy);
            }
        }
    }
}

QD_BUILTIN(JS_Array_map) { CollectElements<false>(result, self, argc, args, "map"); }
QD_BUILTIN(JS_Array_filter) { CollectElements<true>(result, self, argc, args, "filter"); }

// Both directions share one loop over signed 64-bit positions, which lets reduceRight run down to
// -1. Without an initial value the first element in the walk's direction is the start: for [1, 2,
// 3], reduceRight begins with 3 and calls back at places 1 and 0.
template <bool Right>
void Reduce(RValue& result, CInstance* self, int argc, RValue* args, const char* method) {
    QDObjectBase* store = StoreOfThis(self);
    if (!store) return;
    BuiltinArgs a{args, argc};
    RValue_SetUndefined(&result);
    CScriptRef* f = CallbackOf(a, method);
    if (!f) return;
    const int64_t c = store->slotCount;
    RValue accumulator = RValue::Undefined();
    int64_t i = Right ? c - 1 : 0;
    if (argc >= 2) {
        accumulator = *JS_Arg(a, 1);
    } else {
        // As ES: nothing to start from is an error, not a read past the elements.
        if (c == 0) {
            JS_ThrowTypeError("Reduce of empty array with no initial value");
            return;
        }
        accumulator = store->slots[i];
        if (accumulator.kind == VALUE_UNSET) accumulator.kind = VALUE_UNDEFINED;
        i += Right ? -1 : 1;
    }
    for (; Right ? i >= 0 : i < c; i += Right ? -1 : 1) {
        const RValue* e = StoreSlot(store, static_cast<uint32_t>(i));
        if (!e || e->kind == VALUE_UNSET) continue;
        RValue callArgs[4];
        callArgs[0] = accumulator;
        callArgs[1] = *e;
        callArgs[2] = RValue(static_cast<double>(i));
        callArgs[3] = ObjectValue(store);
        RValue r = RValue::Undefined();
        // An exception ends the walk with the result still undefined, since the accumulator is
        // handed over only at the end.
        if (JS_CallFunction(Variable_GlobalObject(), &r, f, 4, callArgs) != JS_DONE) return;
        accumulator = std::move(r);
    }
    result = std::move(accumulator);
}

QD_BUILTIN(JS_Array_reduce) { Reduce<false>(result, self, argc, args, "reduce"); }
QD_BUILTIN(JS_Array_reduceRight) { Reduce<true>(result, self, argc, args, "reduceRight"); }

// ---------------------------------------------------------------- sort

// One element of a sort: the value and, for the default order of primitives, its text made once.
struct SortItem {
    RValue value;
    std::string text;
};

// The quicksort of the store's slots: pivot the middle slot, partition, both halves in turn. The smaller
// half recurses and the larger one loops, so a hostile order cannot exhaust the stack; each half is
// sorted independently, so the order the halves are done in does not change the result.
template <typename Compare>
int QuickSort(std::vector<SortItem>& s, int64_t first, int64_t last, Compare& cmp) {
    while (first < last) {
        // The middle item is brought to the front and stays there as the pivot while the rest is
        // partitioned; i marks the last item found smaller. In 3, 1, 2 the pivot is 1, nothing is
        // smaller, and the loop goes on with 3, 2.
        std::swap(s[static_cast<size_t>(first)], s[static_cast<size_t>((first + last) / 2)]);
        int64_t i = first;
        for (int64_t j = first + 1; j <= last; ++j) {
            const int rc = cmp(s[static_cast<size_t>(j)], s[static_cast<size_t>(first)]);
            if (rc == kSortThrown || rc == kSortNotText) return rc;
            if (rc < 0) std::swap(s[static_cast<size_t>(++i)], s[static_cast<size_t>(j)]);
        }
        // Puts the pivot between the two parts, at its final place. It belongs to neither half, so
        // each round shrinks the range and the sort ends even when a script comparison contradicts
        // itself.
        std::swap(s[static_cast<size_t>(first)], s[static_cast<size_t>(i)]);
        // The recursion takes at most half of the range each time, so its depth grows only with
        // the logarithm of the length.
        if (i - first < last - i) {
            const int rc = QuickSort(s, first, i - 1, cmp);
            if (rc) return rc;
            first = i + 1;
        } else {
            const int rc = QuickSort(s, i + 1, last, cmp);
            if (rc) return rc;
            last = i - 1;
        }
    }
    return 0;
}

// Compares the common part byte by byte, and when that is equal the shorter text comes first: "ab"
// before "abc". By this order 10 sorts before 9, as their texts are "10" and "9".
int CompareBytes(const std::string& a, const std::string& b) {
    const int r = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (r != 0) return r < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

QD_BUILTIN(JS_Array_sort) {
    // The array object is kept beside its store because sort returns the array itself.
    QDObjectBase* obj = ObjectOfThis(self);
    QDObjectBase* store = StoreOfThis(self);
    if (!store) return;
    BuiltinArgs a{args, argc};
    const RValue* fn = JS_Arg(a, 0);
    if (fn && !JS_IsCallable(fn)) {
        JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
        return;
    }
    const uint32_t c = static_cast<uint32_t>(store->slotCount);
    // The sort works on counted copies, so that a comparison function that changes the array cannot pull
    // the slots from under it; the sorted values are written back over the slots that are still there.
    std::vector<SortItem> items(c);
    for (uint32_t i = 0; i < c; ++i) {
        items[i].value = store->slots[i];
        // The absent mark is set explicitly on the copy, as the write-back relies on it to tell an
        // absent element from an undefined one.
        if (store->slots[i].kind == VALUE_UNSET) items[i].value.kind = VALUE_UNSET;
    }
    int rc = 0;
    if (!fn) {
        // Texts of primitives are made once (their conversion has no effects); objects convert at each
        // comparison, as their toString may run script.
        for (SortItem& it : items) {
            const uint32_t k = it.value.Kind();
            if (k == VALUE_OBJECT || k == VALUE_UNDEFINED) continue;
            if (TextOf(&it.value, &it.text) != JS_DONE) it.text.clear();
        }
        auto textOf = [](SortItem& it, std::string* out) -> int {
            if (it.value.Kind() != VALUE_OBJECT) {
                *out = it.text;
                return JS_DONE;
            }
            return TextOf(&it.value, out);
        };
        auto cmp = [&](SortItem& x, SortItem& y) -> int {
            // Undefined values gather at the end: one is never less than the pivot, and any other
            // value is less than an undefined pivot. No text is made for them.
            if (x.value.Kind() == VALUE_UNDEFINED) return 1;
            if (y.value.Kind() == VALUE_UNDEFINED) return -1;
            if (x.value.Kind() != VALUE_OBJECT && y.value.Kind() != VALUE_OBJECT) return CompareBytes(x.text, y.text);
            std::string tx, ty;
            int r = textOf(x, &tx);
            if (r == JS_DONE) r = textOf(y, &ty);
            if (r == JS_FAILED) return kSortNotText;
            if (r == JS_THROWN) return kSortThrown;
            return CompareBytes(tx, ty);
        };
        rc = QuickSort(items, 0, static_cast<int64_t>(c) - 1, cmp);
    } else {
        auto* f = static_cast<CScriptRef*>(fn->pObj);
        auto cmp = [&](SortItem& x, SortItem& y) -> int {
            RValue callArgs[2];
            callArgs[0] = x.value;
            callArgs[1] = y.value;
            // Script is handed undefined in place of the internal mark for an absent element. Only
            // the argument copies change; the items keep the mark.
            if (callArgs[0].kind == VALUE_UNSET) callArgs[0].kind = VALUE_UNDEFINED;
            if (callArgs[1].kind == VALUE_UNSET) callArgs[1].kind = VALUE_UNDEFINED;
            RValue r = RValue::Undefined();
            if (JS_CallFunction(Variable_GlobalObject(), &r, f, 2, callArgs) != JS_DONE) return kSortThrown;
            RValue num = RValue::Undefined();
            F_JS_ToNumber(&num, &r);
            const double d = num.Kind() == VALUE_REAL ? num.val : JS_NaN();
            const int32_t t = (d >= -2147483648.0 && d <= 2147483647.0) ? static_cast<int32_t>(d) : INT32_MIN;
            return t < 0 ? -1 : t > 0 ? 1 : 0;
        };
        rc = QuickSort(items, 0, static_cast<int64_t>(c) - 1, cmp);
    }
    // Only a failed conversion needs an exception made here. In both failing cases the sort has
    // worked on its copies alone, so nothing has been written back to the array.
    if (rc == kSortNotText) {
        JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
        return;
    }
    if (rc == kSortThrown) return;
    // If the comparison shrank the array from 5 elements to 3, only the first 3 sorted values are
    // written; slots it added beyond the original count are left alone.
    const uint32_t now = std::min(c, static_cast<uint32_t>(store->slotCount));
    // The push must be matched by the pop after the loop, so no return may come between them.
    GC_PushOwner(store);
    for (uint32_t i = 0; i < now; ++i) {
        RValue& slot = store->slots[i];
        if (items[i].value.kind == VALUE_UNSET) {
            // The old value is released before the slot is marked absent; setting the mark alone
            // would lose its reference.
            RValue_ReleaseToUndefined(&slot);
            slot.kind = VALUE_UNSET;
            continue;
        }
        slot = items[i].value;
        slot.flags = PROPERTY_ALL;
    }
    GC_PopOwner();
    for (SortItem& it : items)
        if (it.value.kind == VALUE_UNSET) it.value.kind = VALUE_UNDEFINED;
    JS_SetObjectResult(result, obj);
}

// Script reaches a method only through its row here, which ties the property name to the function
// that serves it.
const JSMethodRow kArrayMethods[] = {
    {"toString", JS_Array_toString, 0},   {"toLocaleString", JS_Array_toLocaleString, 0},
    {"concat", JS_Array_concat, 1},       {"join", JS_Array_join, 0},
    {"pop", JS_Array_pop, 0},             {"push", JS_Array_push, 1},
    {"reverse", JS_Array_reverse, 0},     {"shift", JS_Array_shift, 0},
    {"slice", JS_Array_slice, 2},         {"sort", JS_Array_sort, 1},
    {"splice", JS_Array_splice, 2},       {"unshift", JS_Array_unshift, 1},
    {"indexOf", JS_Array_indexOf, 1},     {"lastIndexOf", JS_Array_lastIndexOf, 1},
    {"every", JS_Array_every, 1},         {"some", JS_Array_some, 1},
    {"forEach", JS_Array_forEach, 1},     {"map", JS_Array_map, 1},
    {"filter", JS_Array_filter, 1},       {"reduce", JS_Array_reduce, 1},
    {"reduceRight", JS_Array_reduceRight, 1},
};
}  // namespace

// The prototype comes first, since the constructor is built around it, and the global name is
// bound last, when both are complete.
void JS_InitArray() {
    RValue holder;
    QDObjectBase* proto = JS_NewClassObject(&holder, "[[Array]]");
    // Every Array shares one "length" accessor pair; the prototype keeps it alive for the run.
    QDObjectBase* lengthPair = JS_CreateAccessorPair(JS_ArrayLengthGet, JS_ArrayLengthSet);
    proto->AddObject("[[LengthAccessor]]", lengthPair, 0);
    JS_SetArrayPrototype(proto, lengthPair);
    // The methods can be replaced and deleted by script but are not given the enumerable
    // attribute, so a for-in loop over an array does not list them.
    JS_AddMethods(proto, kArrayMethods, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    RValue ctorValue;
    // The same function serves the plain call and the construction, so Array(3) and new Array(3)
    // give the same result.
    CScriptRef* ctor = JS_NewConstructor(&ctorValue, proto, JS_ArrayConstructor, 0,
                                         JS_ConstructWith<JS_ArrayConstructor>, 0);
    JS_AddMethod(ctor, "isArray", JS_ArrayIsArray, 0, 0);
    JS_BindGlobal("Array", ctor, 0);
}
