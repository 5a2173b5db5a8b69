// Value lifetime, kind names, shared strings and stack cells.
#include "core/value.h"
#include "core/ref_string_join.h"
#include "core/ref_array.h"
#include "core/memory_manager.h"
#include "core/script_object.h"
#include "core/vm_stack.h"
#include <bit>
#include <cstring>
#include <new>


void RValue_Free(RValue* v) {
    switch (v->kind & KIND_MASK) {
    case VALUE_STRING:
        RefString_Release(v->pRefString);
        v->pRefString = nullptr;
        break;
    case VALUE_ARRAY:
        if (v->pRefArray && RefArray_Release(v->pRefArray, v)) v->pRefArray = nullptr;
        break;
    case VALUE_PTR:
        if ((v->flags & RVALUE_FLAG_OWNED) && v->ptr) {
            // An owned pointee is an object with a virtual destructor; the flag goes first so a
            // second release cannot destroy it again.
            RValuePointee* p = static_cast<RValuePointee*>(v->ptr);
            v->flags &= ~RVALUE_FLAG_OWNED;
            v->ptr = nullptr;
            delete p;
        }
        break;
    default:
        break;
    }
}

const char* RValue_KindName(const RValue* v) {
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: return "number";
    case VALUE_STRING: return "string";
    case VALUE_ARRAY: return "array";
    case VALUE_PTR: return "ptr";
    case VALUE_VEC3: return "vec3";
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_OBJECT:
        return (v->pObj && v->pObj->kind == OBJECT_KIND_FUNCTION) ? "method" : "object";
    case VALUE_INT32: return "int32";
    case VALUE_VEC4: return "vec4";
    case VALUE_VEC44: return "vec44";
    case VALUE_INT64: return "int64";
    case VALUE_ACCESSOR: return "accessor";
    case VALUE_NULL: return "null";
    case VALUE_BOOL: return "bool";
    case VALUE_ITERATOR: return "iterator";
    default: return "unknown";
    }
}

// ---- strings ----

char* String_Duplicate(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* copy = static_cast<char*>(QD_ALLOC(n + 1, false));
    memcpy(copy, text, n + 1);
    return copy;
}

char* String_Concat(const char* a, const char* b) {
    if (!a) return String_Duplicate(b);
    if (!b) return String_Duplicate(a);
    size_t na = strlen(a), nb = strlen(b);
    char* out = static_cast<char*>(QD_ALLOC(na + nb + 1, false));
    memcpy(out, a, na);
    memcpy(out + na, b, nb + 1);
    return out;
}

const char* String_Empty() {
    static const char empty[1] = {0};
    return empty;
}

// A holder and, when it is made with its text, the text itself come from one block of the memory
// manager: a string value then costs one allocation from the thread's cache, not a general-heap holder
// and a second block. A text that grows later moves to a block of its own (see
// RefString_AppendInPlace); RefString_Destroy tells the two apart by where the text lies.
namespace {
char* InlineText(RefString* h) { return reinterpret_cast<char*>(h + 1); }

// A holder of `length` bytes with room for `inlineBytes` of text in its block (none: no text).
RefString* NewHolder(size_t length, size_t inlineBytes) {
    void* block = QD_ALLOC(sizeof(RefString) + inlineBytes, false);
    RefString* h = new (block) RefString;
    h->text = inlineBytes ? InlineText(h) : nullptr;
    h->refCount = 1;
    h->length = static_cast<int32_t>(length);
    return h;
}

// A holder of the first `n` bytes of `text` (which hold no zero byte) with the text in its block.
RefString* MakeWithText(const char* text, size_t n) {
    if (n >= size_t(INT32_MAX)) MemoryManager_OutOfMemory(n + 1);
    RefString* h = NewHolder(n, n + 1);
    if (n) memcpy(h->text, text, n);
    h->text[n] = 0;
    return h;
}
}  // namespace

RefString* RefString_New(const char* text) { return text ? MakeWithText(text, strlen(text)) : NewHolder(0, 0); }

RefString* RefString_Join(const RefString* a, const RefString* b) {
    const size_t la = a && a->text ? size_t(a->length) : 0, lb = b && b->text ? size_t(b->length) : 0;
    if (la + lb >= size_t(INT32_MAX)) MemoryManager_OutOfMemory(la + lb + 1);
    RefString* h = NewHolder(la + lb, la + lb + 1);
    if (la) memcpy(h->text, a->text, la);
    if (lb) memcpy(h->text + la, b->text, lb);
    h->text[la + lb] = 0;
    return h;
}

bool RefString_AppendInPlace(RefString* holder, const RefString* tail) {
    const size_t lb = tail && tail->text ? size_t(tail->length) : 0;
    if (lb == 0) return true;
    const size_t la = holder->text ? size_t(holder->length) : 0;
    const size_t need = la + lb + 1;
    if (need > size_t(INT32_MAX)) return false;
    // The block is asked for the next power of two of what the text needs: the manager keeps a block
    // that is already that large (it never shrinks one) and moves the text only when it doubles.
    size_t room = std::bit_ceil(need);
    if (room < 32) room = 32;
    if (room > size_t(INT32_MAX)) room = need;
    char* text;
    if (holder->text && holder->text != InlineText(holder)) {
        text = static_cast<char*>(QD_REALLOC(holder->text, room));
    } else {
        // A text kept in the holder's block cannot grow there: it moves to a block of its own.
        text = static_cast<char*>(QD_ALLOC(room, false));
        if (la) memcpy(text, holder->text, la);
    }
    memcpy(text + la, tail->text, lb);
    text[la + lb] = 0;
    holder->text = text;
    holder->length = static_cast<int32_t>(la + lb);
    holder->chars = -1;
    return true;
}

void RefString_Destroy(RefString* holder) {
    if (holder->text && holder->text != InlineText(holder)) QD_FREE(holder->text);
    holder->text = nullptr;
    holder->length = 0;
    holder->~RefString();
    QD_FREE(holder);
}

void RefString_Release(RefString* holder) {
    // Atomic decrement: exactly one releaser sees the count go from 1 to 0 and frees.
    if (holder && holder->DropRef()) RefString_Destroy(holder);
}

namespace {
// v becomes the string of `h` (its one reference). The holder is made before v is released: the text it
// was made from may belong to v's own string.
void TakeHolder(RValue* v, RefString* h) {
    RValue_ReleaseToUndefined(v);
    v->pRefString = h;
    v->flags = 0;
    v->kind = VALUE_STRING;
}
}  // namespace

void RValue_SetString(RValue* v, const char* text) { TakeHolder(v, RefString_New(text)); }

void RValue_SetStringN(RValue* v, const char* text, size_t length) {
    // The text stops at its first zero byte, as every string value does. A short one (a match's group,
    // a word) is looked at here: the call would cost more than its few bytes.
    size_t n = length > 16 ? strnlen(text, length) : 0;
    if (length <= 16)
        while (n < length && text[n]) ++n;
    TakeHolder(v, MakeWithText(text, n));
}

RValue* RValue_InitString(RValue* v, const char* text) {
    v->pRefString = RefString_New(text);
    v->kind = VALUE_STRING;
    return v;
}

void RValue_SetFromHolder(RValue* v, const RefString* holder) {
    RefString* copy = holder ? RefString_New(holder->text) : nullptr;  // before the release, as above
    RValue_ReleaseToUndefined(v);
    v->kind = VALUE_STRING;
    v->pRefString = copy;
}

// ---- interpreter stack cells ----

const uint8_t* RValue_FromStackCell(RValue* v, int type, const uint8_t* cell) {
    switch (type) {
    case 0: { double d; memcpy(&d, cell, 8); v->val = d; v->kind = VALUE_REAL; return cell + 8; }
    case 1: { float f; memcpy(&f, cell, 4); v->val = f; v->kind = VALUE_REAL; return cell + 4; }
    case 2: { int32_t i; memcpy(&i, cell, 4); v->val = i; v->kind = VALUE_REAL; return cell + 4; }
    case 3: { int64_t i; memcpy(&i, cell, 8); v->val = static_cast<double>(i); v->kind = VALUE_REAL; return cell + 8; }
    case 4: { int32_t i; memcpy(&i, cell, 4); v->val = i; v->kind = VALUE_BOOL; return cell + 4; }
    case 5: memcpy(static_cast<void*>(v), cell, sizeof(RValue)); return cell + sizeof(RValue);
    case 6: {
        // A 4-byte cell names a holder in the interpreter's own encoding; it decodes it.
        uint32_t word; memcpy(&word, cell, 4);
        v->pRefString = VMString_Get(word);
        v->kind = VALUE_STRING; return cell + 4;
    }
    case 9: v->v64 = 0; v->kind = VALUE_UNDEFINED; return cell;
    default: return cell;
    }
}
