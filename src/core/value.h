// RValue: the one value type of the runner (script variables, arguments, results, array cells, object slots).
// Kept small: included everywhere. Operators live in value_ops.h, printing in value_text.h, conversions and
// argument getters in value_convert.h, arrays in ref_array.h.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "platform/os/os_thread.h"

class QDObjectBase;  // script object (script_object.h)
class CScriptRef;    // function object (script_object.h)
class CInstance;     // instance

enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_UNSET = 0x00FFFFFF,
};

constexpr uint32_t KIND_MASK = 0x00FFFFFF;      // low 24 bits; bits 24-31 carry marks
constexpr uint32_t KIND_MARK_LIST = 1u << 30;   // data structures: refers to a nested list
constexpr uint32_t KIND_MARK_MAP = 1u << 31;    // data structures: refers to a nested map
constexpr uint32_t RVALUE_FLAG_OWNED = 8;       // a ptr value owns its pointee

// What an owning ptr value may point to: releasing the value destroys it through this destructor.
struct RValuePointee {
    virtual ~RValuePointee() = default;
};

// Reference counts are atomic once the process has a second thread (the collector, asynchronous
// workers); before that plain arithmetic is enough and much cheaper. glibc clears the flag before any
// second thread starts, so no count is ever touched non-atomically while another thread can see it.
inline void RefCount_Add(int32_t& count) {
    if (OS_SingleThreaded()) ++count;
    else std::atomic_ref<int32_t>(count).fetch_add(1, std::memory_order_relaxed);
}
// Returns true when this was the last reference.
inline bool RefCount_Drop(int32_t& count) {
    if (OS_SingleThreaded()) return --count == 0;
    return std::atomic_ref<int32_t>(count).fetch_sub(1, std::memory_order_acq_rel) == 1;
}

// Shared text holder, from the memory manager; a text made with its holder lies in the holder's block.
struct RefString {
    char* text;        // zero-terminated UTF-8, or null
    int32_t refCount;  // touched only atomically (RefString_Retain / RefString_Release)
    int32_t length;    // bytes without the terminator
    // Characters of the text (UTF-8 sequences as the string built-ins step over them), -1 until one of
    // them counts it; whatever changes the text sets it back to -1. Equal to length when every
    // character is one byte, so that a character's place is its index.
    int32_t chars = -1;
    // Where the last character look-up in a multi-byte text ended (a character place and its byte
    // offset), so that a loop over the characters steps on from there; trusted only while chars is
    // counted, and set back to the start whenever it is counted anew.
    int32_t cursorChar = 0;
    int32_t cursorByte = 0;

    void Retain() { RefCount_Add(refCount); }
    // Drops one reference; true when it was the last (the caller then destroys the holder).
    bool DropRef() { return RefCount_Drop(refCount); }
};
void RefString_Destroy(RefString* holder);  // frees text and holder

struct RValue;

struct ArrayRow {
    int32_t length;  // cell count
    RValue* cells;   // memory-manager block, null when empty
};

// Two-dimensional copy-on-write array (zero-filled memory-manager block). Routines: ref_array.h.
struct RefArray {
    int32_t refCount;  // touched only atomically
    ArrayRow* rows;    // memory-manager block, null while there are no rows
    RValue* owner;     // the value that may write in place while shared; null when none
    uint32_t visitStamp;
    int32_t rowCount;

    void Retain() { RefCount_Add(refCount); }
};

// Called for every copy of a non-null object value: the collector's write barrier with its current owner
// (nothing while the collector is off).
void GC_NoteObjectCopy(QDObjectBase* obj);

void RValue_Free(RValue* v);  // release by kind; kind word left as it is

struct RValue {
    union {
        double val;
        int64_t v64;
        int32_t v32;
        void* ptr;
        RefString* pRefString;
        RefArray* pRefArray;
        QDObjectBase* pObj;
    };
    uint32_t flags;
    uint32_t kind;

    // Sixteen zero bytes: the number 0.
    RValue() : v64(0), flags(0), kind(VALUE_REAL) {}
    explicit RValue(double d) : val(d), flags(0), kind(VALUE_REAL) {}
    explicit RValue(int d) : val(d), flags(0), kind(VALUE_REAL) {}
    // The undefined value (payload zero).
    static RValue Undefined() {
        RValue v;
        v.kind = VALUE_UNDEFINED;
        return v;
    }
    RValue(const RValue& o) : v64(0), flags(o.flags), kind(o.kind) { CopyPayloadFrom(o); }
    // A move takes the content without counting; the source becomes undefined.
    RValue(RValue&& o) noexcept : v64(o.v64), flags(o.flags), kind(o.kind) {
        if ((kind & KIND_MASK) == VALUE_ARRAY && pRefArray && pRefArray->owner == &o) pRefArray->owner = this;
        o.flags = 0; o.kind = VALUE_UNDEFINED; o.v64 = 0;
    }
    RValue& operator=(const RValue& o);
    RValue& operator=(RValue&& o) noexcept;
    // A value that still holds a string or array lets go of it. Cells inside memory-manager blocks are
    // never destroyed this way; their holders release them explicitly (RValue_ReleaseToUndefined).
    ~RValue() {
        if ((kind & KIND_MASK) == VALUE_STRING) {
            if (pRefString && pRefString->DropRef()) RefString_Destroy(pRefString);
        } else if (IsReferencing()) {
            RValue_Free(this);
        }
    }

    uint32_t Kind() const { return kind & KIND_MASK; }
    // The release test: kinds 1 to 4 (vec3 passes and releases nothing).
    bool IsReferencing() const { return ((kind - 1) & KIND_MASK) < 4; }

    // Compound operators of compiled code (value_ops.cpp).
    RValue& operator+=(const RValue& r);
    RValue& operator-=(const RValue& r);
    RValue& operator*=(const RValue& r);
    RValue& operator/=(const RValue& r);
    // Array read of compiled code (ref_array.cpp): the cell, or null after a bounds error;
    // a value that is not an array reports and gives itself.
    RValue* operator[](int32_t combinedIndex);

    // Copies the payload of o into this value as the copy rules say, taking the new references.
    void CopyPayloadFrom(const RValue& o) {
        switch (o.kind & KIND_MASK) {
        case VALUE_REAL: case VALUE_INT64: case VALUE_BOOL: v64 = o.v64; break;
        case VALUE_STRING: pRefString = o.pRefString; if (pRefString) pRefString->Retain(); break;
        case VALUE_ARRAY:
            pRefArray = o.pRefArray;
            if (pRefArray) { pRefArray->Retain(); if (!pRefArray->owner) pRefArray->owner = this; }
            break;
        case VALUE_INT32: v32 = o.v32; break;
        // Native pointers travel whole. A copy never owns the pointee: one owner, one destroy.
        case VALUE_PTR: ptr = o.ptr; flags &= ~RVALUE_FLAG_OWNED; break;
        case VALUE_ITERATOR: ptr = o.ptr; break;
        case VALUE_OBJECT:
            pObj = o.pObj;
            if (pObj) GC_NoteObjectCopy(pObj);
            break;
        default: break;  // nothing carried
        }
    }
};
// Assignment: the source's content gains its reference before the target's old content is released,
// so a source that lives inside that old content (a cell of the target's own array) survives.
inline RValue& RValue::operator=(const RValue& o) {
    if (this == &o) return *this;
    const uint32_t k = o.kind, f = o.flags;
    const int64_t p = o.v64;
    switch (k & KIND_MASK) {
    case VALUE_STRING: if (o.pRefString) o.pRefString->Retain(); break;
    case VALUE_ARRAY: if (o.pRefArray) o.pRefArray->Retain(); break;
    default: break;
    }
    if (IsReferencing()) RValue_Free(this);
    kind = k; flags = f; v64 = p;
    switch (k & KIND_MASK) {
    case VALUE_ARRAY: if (pRefArray && !pRefArray->owner) pRefArray->owner = this; break;
    case VALUE_PTR: flags &= ~RVALUE_FLAG_OWNED; break;
    case VALUE_OBJECT: if (pObj) GC_NoteObjectCopy(pObj); break;
    default: break;
    }
    return *this;
}

inline RValue& RValue::operator=(RValue&& o) noexcept {
    if (this == &o) return *this;
    const uint32_t k = o.kind, f = o.flags;
    const int64_t p = o.v64;
    o.flags = 0; o.kind = VALUE_UNDEFINED; o.v64 = 0;
    if (IsReferencing()) RValue_Free(this);
    kind = k; flags = f; v64 = p;
    if ((k & KIND_MASK) == VALUE_ARRAY && pRefArray && pRefArray->owner == &o) pRefArray->owner = this;
    return *this;
}

static_assert(sizeof(RValue) == 16, "RValue must stay 16 bytes");
static_assert(offsetof(RValue, flags) == 8 && offsetof(RValue, kind) == 12, "RValue layout");

// ---- lifetime ----
// Every owner releases a value before overwriting or discarding it: frees kinds 1-4, then undefined.
inline void RValue_ReleaseToUndefined(RValue* v) {
    if ((v->kind & KIND_MASK) == VALUE_STRING) {
        // The common case inline: one atomic decrement, a call only for the last holder.
        if (v->pRefString && v->pRefString->DropRef()) RefString_Destroy(v->pRefString);
    } else if (v->IsReferencing()) {
        RValue_Free(v);
    }
    v->flags = 0; v->kind = VALUE_UNDEFINED; v->v64 = 0;
}
const char* RValue_KindName(const RValue* v);

// ---- strings ----
void RValue_SetString(RValue* v, const char* text);   // copy text, release old, new holder
void RValue_SetStringN(RValue* v, const char* text, size_t length);  // the same from `length` bytes
RValue* RValue_InitString(RValue* v, const char* text);  // for a value that holds nothing yet
void RValue_SetFromHolder(RValue* v, const RefString* holder);
inline const char* RValue_GetText(const RValue* v) {
    return ((v->kind & KIND_MASK) == VALUE_STRING && v->pRefString) ? v->pRefString->text : nullptr;
}
void RefString_Release(RefString* holder);
RefString* RefString_New(const char* text);  // {copy, 1, length}
char* String_Duplicate(const char* text);    // memory-manager copy; null gives null
char* String_Concat(const char* a, const char* b);
const char* String_Empty();

// ---- convenience makers ----
inline void RValue_SetReal(RValue* v, double d) { RValue_ReleaseToUndefined(v); v->kind = VALUE_REAL; v->val = d; }
inline void RValue_SetBool(RValue* v, bool b) { RValue_ReleaseToUndefined(v); v->kind = VALUE_BOOL; v->val = b ? 1.0 : 0.0; }
inline void RValue_SetInt32(RValue* v, int32_t i) { RValue_ReleaseToUndefined(v); v->kind = VALUE_INT32; v->v32 = i; }
inline void RValue_SetInt64(RValue* v, int64_t i) { RValue_ReleaseToUndefined(v); v->kind = VALUE_INT64; v->v64 = i; }
inline void RValue_SetUndefined(RValue* v) { RValue_ReleaseToUndefined(v); }
inline void RValue_SetUnset(RValue* v) { RValue_ReleaseToUndefined(v); v->kind = VALUE_UNSET; }

// ---- objects (defined with the script-object runtime, script_object.cpp) ----
QDObjectBase* RValue_NewObject(RValue* v);
CScriptRef* RValue_NewScriptRef(RValue* v);
QDObjectBase* VM_CreateLocals(int count);

// ---- interpreter stack cells ----
// Fills v from a typed stack cell (type codes 0-9 of the bytecode); returns the pointer past the cell.
const uint8_t* RValue_FromStackCell(RValue* v, int type, const uint8_t* cell);
