// The value printer and its growable-block append.
#include "core/value_text.h"
#include "core/error_report.h"
#include "core/function_object.h"
#include "core/js_call.h"
#include "core/js_object.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/value_convert.h"
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
struct PrintState {
    // Visit state of the printer (main thread only).
    uint32_t stampCounter = 0;
    int32_t printDepth = 0;
    uint32_t outerStamp = 0;
    // Arrays and objects being printed right now, outermost first: one met again inside itself is a cycle
    // and is not entered again (an object whose "toString" prints itself prints nothing the second time).
    std::vector<const void*> printPath;
    // "toString" calls running inside prints: a chain of them that never ends (each printing a new object)
    // is cut at a fixed depth instead of running the native stack out.
    int32_t toStringDepth = 0;
};
constexpr int32_t kMaxToStringDepth = 64;
PrintState s_print;

bool OnPrintPath(const void* p) {
    for (const void* q : s_print.printPath)
        if (q == p) return true;
    return false;
}

void AppendNumber(char** cursor, char** start, size_t* cap, double d) {
    if (std::isnan(d)) { ValueText_Append(cursor, start, cap, "NaN"); return; }
    char buf[400];
    std::to_chars_result r;
    const int64_t i = Double_ToInt64(d);
    if (static_cast<double>(i) == d) r = std::to_chars(buf, buf + sizeof buf - 1, i);
    else r = std::to_chars(buf, buf + sizeof buf - 1, d, std::chars_format::fixed, 2);
    *r.ptr = 0;
    ValueText_Append(cursor, start, cap, buf);
}

void AppendInt(char** cursor, char** start, size_t* cap, int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr = 0;
    ValueText_Append(cursor, start, cap, buf);
}

// An object's text is what its "toString", found along its prototypes, gives when called on it with no
// arguments: a string result is the text, anything else (or no callable "toString") prints nothing.
// A throw inside it goes on to its handler as any other throw does; the object then prints nothing.
// The object's own visit stamp is the collector's mark, so the printer keeps its cycle check in its path.
void AppendObject(char** cursor, char** start, size_t* cap, QDObjectBase* obj) {
    if (OnPrintPath(obj) || s_print.toStringDepth >= kMaxToStringDepth || JS_ExceptionInFlight()) return;
    RValue method = RValue::Undefined();
    JS_Get(obj, &method, "toString");
    if ((method.kind & KIND_MASK) != VALUE_OBJECT || !JS_IsFunctionObject(method.pObj)) {
        RValue_ReleaseToUndefined(&method);
        return;
    }
    RValue result = RValue::Undefined();
    // The call may print values of its own: those are prints of their own, with the cycle path kept.
    const int32_t depth = s_print.printDepth;
    const uint32_t outer = s_print.outerStamp;
    s_print.printDepth = 0;
    s_print.printPath.push_back(obj);
    ++s_print.toStringDepth;
    const int rc = JS_CallFunction(obj, &result, static_cast<CScriptRef*>(method.pObj), 0, nullptr);
    --s_print.toStringDepth;
    s_print.printPath.pop_back();
    s_print.printDepth = depth;
    s_print.outerStamp = outer;
    if (rc == JS_DONE && (result.kind & KIND_MASK) == VALUE_STRING) {
        if (const char* t = RValue_GetText(&result)) ValueText_Append(cursor, start, cap, t);
    }
    RValue_ReleaseToUndefined(&result);
    RValue_ReleaseToUndefined(&method);
}
}  // namespace

void ValueText_Append(char** cursor, char** start, size_t* capacity, const char* text) {
    if (!text) return;
    const size_t len = strlen(text);
    const size_t used = *start ? static_cast<size_t>(*cursor - *start) : 0;
    const size_t needed = len + used + 1;
    if (*capacity < needed || !*start) {
        size_t newCap = *capacity * 2;
        if (newCap < needed + 1) newCap = needed + 1;
        *start = static_cast<char*>(*start ? QD_REALLOC(*start, newCap) : QD_ALLOC(newCap, false));
        *capacity = newCap;
        *cursor = *start + used;
    }
    memcpy(*cursor, text, len + 1);
    *cursor += len;
}

void RValue_ToText(char** cursor, char** start, size_t* cap, const RValue* v) {
    ++s_print.stampCounter;
    if (s_print.printDepth == 0) s_print.outerStamp = s_print.stampCounter;
    ++s_print.printDepth;
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: AppendNumber(cursor, start, cap, v->val); break;
    case VALUE_STRING: {
        const char* t = RValue_GetText(v);
        if (t) ValueText_Append(cursor, start, cap, t);
        break;
    }
    case VALUE_ARRAY: {
        RefArray* a = v->pRefArray;
        ValueText_Append(cursor, start, cap, "{ ");
        if (a && a->visitStamp < s_print.outerStamp && !OnPrintPath(a)) {
            a->visitStamp = s_print.stampCounter;
            s_print.printPath.push_back(a);
            // A cell's object runs script ("toString") that may change or let go of the array: the print
            // holds a reference, and indexes through a each time (rows may move).
            a->Retain();
            for (int32_t r = 0; r < a->rowCount; ++r) {
                ValueText_Append(cursor, start, cap, "{ ");
                for (int32_t c = 0; c < a->rows[r].length; ++c) {
                    if (c > 0) {
                        ValueText_Append(cursor, start, cap, ",");
                        s_print.outerStamp = s_print.stampCounter;
                    }
                    RValue_ToText(cursor, start, cap, &a->rows[r].cells[c]);
                }
                ValueText_Append(cursor, start, cap, " }, ");
            }
            RefArray_Release(a, nullptr);
            s_print.printPath.pop_back();
        }
        ValueText_Append(cursor, start, cap, " }");
        break;
    }
    case VALUE_PTR: {
        char buf[20];
        const auto p = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v->ptr));
        static const char hex[] = "0123456789ABCDEF";
        for (int k = 0; k < 16; ++k) buf[k] = hex[(p >> (60 - 4 * k)) & 0xF];
        buf[16] = 0;
        ValueText_Append(cursor, start, cap, buf);
        break;
    }
    case VALUE_UNDEFINED: ValueText_Append(cursor, start, cap, "undefined"); break;
    case VALUE_OBJECT:
        if (!v->pObj) ValueText_Append(cursor, start, cap, "null");
        else AppendObject(cursor, start, cap, v->pObj);
        break;
    case VALUE_INT32: AppendInt(cursor, start, cap, v->v32); break;
    case VALUE_INT64: AppendInt(cursor, start, cap, v->v64); break;
    case VALUE_BOOL: ValueText_Append(cursor, start, cap, v->val == 0.0 ? "0" : "1"); break;
    case VALUE_UNSET: Error_Fatal("STRING argument is unset"); break;
    default: break;  // vectors, accessor, null, iterator print nothing
    }
    --s_print.printDepth;
}

char* RValue_ToNewText(const RValue* v, size_t capacity) {
    size_t cap = capacity > 0 ? capacity : 1;
    char* start = static_cast<char*>(QD_ALLOC(cap, false));
    start[0] = 0;
    char* cursor = start;
    RValue_ToText(&cursor, &start, &cap, v);
    return start;
}
