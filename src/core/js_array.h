// Script arrays as the interpreter and the library see them: an Array object keeps its elements in an
// element store (slot 1), a plain object whose dense slots are the elements (slot i is element i; its
// slotCount is the array's length, its capacity the slots allocated). A slot of kind unset is an absent
// element (a hole); every element stored carries attributes 7.
//
// Rules a reader must know:
// - Index names are runs of decimal digits; in these hooks the empty name is index 0 as well.
// - No store grows past kJSArrayMaxElements: a length or index that would is refused with a RangeError
//   "NoMessage" instead of allocating gigabytes.
// - The Arguments object of a call shares the store layout (its store keeps its elements sparse).
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"
#include "core/value.h"

class QDObjectBase;

// An object flag: an empty Array whose element store (slot 1) is not made yet. The first look at its
// slot 1 (JS_ElementStore, a member read or write of slot 1) makes the store.
constexpr uint32_t OBJECT_FLAG_STORE_LATER = 4;

// The largest element count a store may hold (2^26 elements, 1 GiB of slots).
constexpr uint32_t kJSArrayMaxElements = 1u << 26;

// Array.prototype and the "length" accessor pair every Array shares (set by the library's start-up; null
// before it, when each Array gets a pair of its own).
QDObjectBase* JS_ArrayPrototype();
void JS_SetArrayPrototype(QDObjectBase* proto, QDObjectBase* lengthPair);
void JS_ResetArrayState();

bool JS_IsArrayObject(const QDObjectBase* obj);
// An index name: digits only, or empty (index 0). Values past 2^32 - 1 are not index names.
bool JS_IndexName(const char* name, uint32_t* index);

// A new empty Array in out with room for capacity elements; null (RangeError thrown) past the limit.
// With no room asked for, the store is made when first needed (JS_ElementStore makes it).
QDObjectBase* JS_CreateArray(RValue* out, uint32_t capacity);
// Makes the store of an Array left without one (OBJECT_FLAG_STORE_LATER), and gives it.
QDObjectBase* JS_ArrayMakeStore(QDObjectBase* arr);
// The element store of an Array or Arguments object without making a store left for later: null then
// (an array without a store is empty).
QDObjectBase* JS_ElementStoreIfAny(QDObjectBase* obj);
// Element index of store = value with attributes 7, growing the store (by half, at least to the index);
// the slots passed over become undefined. False (RangeError thrown) past the limit.
bool JS_ArrayStoreSet(QDObjectBase* store, uint32_t index, const RValue* value);
// The store's slots resized to exactly n (capacity and count n; new slots absent). False past the limit.
bool JS_ArrayStoreResize(QDObjectBase* store, uint32_t n);
// Stores into an Array at a whole-number key from 0 to 2^31 - 1 and gives true (an index past the limit has
// thrown its RangeError); false, nothing done, for any other array or key.
bool JS_ArrayPutIndex(const RValue* array, const RValue* key, const RValue* value);
// "length" = n as the length setter does it; false (RangeError thrown) past the limit.
bool JS_ArraySetLength(QDObjectBase* array, uint32_t n);

void JS_ArrayGetOwnProperty(QDObjectBase* obj, RValue* out, const char* name);
int JS_ArrayDefineOwnProperty(QDObjectBase* obj, const char* name, RValue* value, bool throwFlag);
int JS_ArrayPutByName(QDObjectBase* obj, RValue* value, const char* name);
void JS_ArgumentsGetOwnProperty(QDObjectBase* obj, RValue* out, const char* name);
int JS_ArgumentsPutByName(QDObjectBase* obj, RValue* value, const char* name);
// Gives an Array its class, hooks, prototype and "length" (the store is the caller's).
void JS_MakeArrayShape(QDObjectBase* obj);

QD_BUILTIN(JS_ArrayLengthGet);
QD_BUILTIN(JS_ArrayLengthSet);
