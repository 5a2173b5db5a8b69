// Conversions: integers, number text, string, primitive, object.
#include "core/js_convert.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/error_report.h"
#include "core/function_object.h"
#include "core/js_call.h"
#include "core/js_chars.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/fresh_state.h"

namespace {
// Converts values between kinds for the script-object runtime. Numeric conversions start from
// F_JS_ToNumber and then truncate, wrap or format its result. Objects go through F_JS_ToPrimitive
// to JS_Object_DefaultValue, which calls their own methods, so these paths can run script code and
// end in JS_THROWN. In the other direction F_JS_ToObject wraps primitives through
// JS_NewWrapperObject, using the prototypes held in s_convert. Those have to be set with
// JS_SetWrapperPrototype before a wrapper is made, or it keeps the prototype of a plain object.
struct JSConvertState {
    QDObjectBase* wrapperPrototypes[JS_WRAP_COUNT] = {};
};
JSConvertState s_convert;

// Indexed by JSWrapperKind, so the entries must stay in the order of that enum.
const char* const kWrapperClass[JS_WRAP_COUNT] = {"Boolean", "Number", "String"};

// Drops the completion of the conversion: whatever does not end as a real counts as NaN.
double ConvertNumberOf(const RValue* v) {
    RValue n(JS_NaN());
    F_JS_ToNumber(&n, v);
    return n.Kind() == VALUE_REAL ? n.val : JS_NaN();
}

// ToInt32 and ToUint32 share this: NaN, infinities and zeros give 0; else truncation toward zero, the low
// 32 bits of its 64-bit integer (the magnitudes past 2^63 wrap through fmod, a defined outcome).
int ConvertLow32(RValue* out, const RValue* v, uint32_t* low) {
    RValue n(JS_NaN());
    const int rc = F_JS_ToNumber(&n, v);
    if (rc != JS_DONE) return rc;
    const double d = n.Kind() == VALUE_REAL ? n.val : JS_NaN();
    (void)out;
    if (d != d || std::isinf(d) || d == 0.0) {
        *low = 0;
        return JS_DONE;
    }
    double p = std::trunc(d);
    // Casting a double outside the int64 range is undefined, so large values are first reduced by
    // a multiple of 2^32, which leaves the low 32 bits unchanged. The limit lies a little under
    // 2^63, about 9.223e18.
    if (std::fabs(p) >= 9.2e18) p = std::fmod(p, 4294967296.0);
    *low = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(p)));
    return JS_DONE;
}

bool ConvertIsDate(const QDObjectBase* obj) { return obj->className && std::strcmp(obj->className, "Date") == 0; }
}  // namespace

double F_JS_ToInteger(const RValue* v) {
    const double n = ConvertNumberOf(v);
    if (n != n) return 0;
    // Infinities and zeros are returned as they are, so -0 keeps its sign.
    if (std::isinf(n) || n == 0) return n;
    return std::trunc(n);
}

int F_JS_ToInt32(RValue* out, const RValue* v) {
    uint32_t low = 0;
    const int rc = ConvertLow32(out, v, &low);
    if (rc != JS_DONE) return rc;
    // Reads the low 32 bits as signed: 4294967295 becomes -1 and 2147483648 becomes -2147483648.
    // F_JS_ToUint32 stores the same bits unsigned, so -1 gives 4294967295 there.
    RValue_SetReal(out, static_cast<int32_t>(low));
    return JS_DONE;
}

int F_JS_ToUint32(RValue* out, const RValue* v) {
    uint32_t low = 0;
    const int rc = ConvertLow32(out, v, &low);
    if (rc != JS_DONE) return rc;
    RValue_SetReal(out, low);
    return JS_DONE;
}

// Splits the number into n significant digits and a decimal exponent k, then picks a layout by k.
// 1234.5 gives the digits 12345 with n = 5 and k = 4, so the point goes after the fourth digit.
// The buffer must hold kJSNumberTextSize bytes.
size_t JS_NumberToText(double d, char* buffer) {
    if (d != d) return static_cast<size_t>(std::snprintf(buffer, kJSNumberTextSize, "NaN"));
    if (std::isinf(d)) return static_cast<size_t>(std::snprintf(buffer, kJSNumberTextSize, d > 0 ? "Infinity" : "-Infinity"));
    // Catches -0 as well, which is therefore written without a sign.
    if (d == 0) {
        buffer[0] = '0';
        buffer[1] = 0;
        return 1;
    }
    // Shortest round-trip digits in the form d[.ddd]e[+-]x.
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(d), std::chars_format::scientific);
    char digits[24];
    int n = 0;
    const char* p = sci;
    // Collects the digits without the point. A double needs at most 17 of them, so the array has
    // room to spare.
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int e = 0;
    // from_chars accepts a minus sign but not a plus, so a '+' has to be stepped over.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, e);
    const int k = e + 1;
    char* o = buffer;
    if (d < 0) *o++ = '-';
    // 1e21 has n = 1 and k = 22, above 21, and becomes "1e+21"; 1e-7 has k = -6 and becomes
    // "1e-7".
    if (k <= -6 || k > n + 20) {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = '.';
            for (int i = 1; i < n; ++i) *o++ = digits[i];
        }
        *o++ = 'e';
        *o++ = k - 1 >= 0 ? '+' : '-';
        // to_chars writes no terminator; the bound keeps one byte free for the one stored at the
        // end.
        o = std::to_chars(o, buffer + kJSNumberTextSize - 1, std::abs(k - 1)).ptr;
    } else if (k <= 0) {
        *o++ = '0';
        *o++ = '.';
        // 0.001 has k = -2, so two zeros follow the point before the digit 1.
        for (int i = 0; i < -k; ++i) *o++ = '0';
        for (int i = 0; i < n; ++i) *o++ = digits[i];
    } else {
        for (int i = 0; i < n; ++i) {
            if (i == k) *o++ = '.';
            *o++ = digits[i];
        }
        // Whole numbers with fewer digits than k are filled up: 1500 has the digits 15 and k = 4,
        // so two zeros are added and no point is written.
        for (int i = n; i < k; ++i) *o++ = '0';
    }
    *o = 0;
    return static_cast<size_t>(o - buffer);
}

int F_JS_ToString(RValue* out, const RValue* v) {
    char text[kJSNumberTextSize];
    switch (v->Kind()) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64:
        JS_NumberToText(ConvertNumberOf(v), text);
        RValue_SetString(out, text);
        return JS_DONE;
    case VALUE_STRING: {
        // The copy is complete before out is overwritten, so out and v may be the same value.
        RValue copy(*v);
        *out = std::move(copy);
        return JS_DONE;
    }
    case VALUE_UNDEFINED: RValue_SetString(out, "undefined"); return JS_DONE;
    case VALUE_NULL: RValue_SetString(out, "null"); return JS_DONE;
    case VALUE_BOOL: RValue_SetString(out, v->val != 0 ? "true" : "false"); return JS_DONE;
    case VALUE_OBJECT: {
        RValue prim = RValue::Undefined();
        // Hint 1 tries toString before valueOf. A successful result is a primitive, so the call
        // below recurses only once.
        const int rc = F_JS_ToPrimitive(&prim, v, 1);
        if (rc != JS_DONE) return rc;
        return F_JS_ToString(out, &prim);
    }
    default: RValue_SetString(out, "[[unknown]]"); return JS_DONE;
    }
}

bool JS_IsPrimitive(const RValue* v) {
    switch (v->Kind()) {
    case VALUE_REAL: case VALUE_STRING: case VALUE_UNDEFINED: case VALUE_INT32: case VALUE_INT64: case VALUE_NULL:
    case VALUE_BOOL:
        return true;
    default: return false;
    }
}

int F_JS_ToPrimitive(RValue* out, const RValue* v, int hint) {
    if (JS_IsPrimitive(v)) {
        RValue copy(*v);
        *out = std::move(copy);
        return JS_DONE;
    }
    if (v->Kind() == VALUE_OBJECT) {
        // A null object pointer has no methods to ask; this fails without throwing and leaves the
        // error to the caller.
        if (!v->pObj) return JS_FAILED;
        return JS_Object_DefaultValue(v->pObj, out, hint);
    }
    Error_Fatal("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(v->Kind()));
    return JS_FAILED;
}

int JS_Object_DefaultValue(QDObjectBase* obj, RValue* out, int hint) {
    bool stringFirst;
    if (hint == 1) stringFirst = true;
    else if (hint == 0 || hint == 7 || hint == 10) stringFirst = false;
    else stringFirst = ConvertIsDate(obj);
    // The two names are tried in this order, and the second only if the first is not callable or
    // returns an object.
    const char* order[2] = {stringFirst ? "toString" : "valueOf", stringFirst ? "valueOf" : "toString"};
    for (const char* name : order) {
        RValue method = RValue::Undefined();
        JS_Get(obj, &method, name);
        if (!JS_IsCallable(&method)) continue;
        RValue r = RValue::Undefined();
        // Only a throw ends the search here. For any other completion the value left in r decides.
        if (JS_CallFunction(obj, &r, static_cast<CScriptRef*>(method.pObj), 0, nullptr) == JS_THROWN) return JS_THROWN;
        if (JS_IsPrimitive(&r)) {
            *out = std::move(r);
            return JS_DONE;
        }
    }
    // Neither method gave a primitive. Nothing is thrown here, so a caller that needs a TypeError
    // raises it itself, as == does.
    return JS_FAILED;
}

void JS_SetWrapperPrototype(JSWrapperKind kind, QDObjectBase* proto) { s_convert.wrapperPrototypes[kind] = proto; }
QDObjectBase* JS_WrapperPrototype(JSWrapperKind kind) { return s_convert.wrapperPrototypes[kind]; }
void JS_ResetConvertState() { State_MakeFresh(&s_convert); }

// The primitive is converted to the wrapper's kind first, so the stored "[[PrimitiveValue]]" is a
// bool, a real or a string whatever was passed in.
QDObjectBase* JS_NewWrapperObject(RValue* out, JSWrapperKind kind, const RValue* primitive) {
    QDObjectBase* obj = JS_NewPlainObject(out);
    if (s_convert.wrapperPrototypes[kind]) JS_SetPrototype(obj, s_convert.wrapperPrototypes[kind]);
    obj->className = kWrapperClass[kind];
    RValue value;
    switch (kind) {
    case JS_WRAP_BOOLEAN: RValue_SetBool(&value, JS_ToBoolean(primitive)); break;
    case JS_WRAP_NUMBER: RValue_SetReal(&value, ConvertNumberOf(primitive)); break;
    case JS_WRAP_STRING: F_JS_ToString(&value, primitive); break;
    default: break;
    }
    obj->AddRValue("[[PrimitiveValue]]", &value, 0);
    if (kind == JS_WRAP_STRING) {
        // Its length in UTF-16 code units.
        double units = 0;
        for (const char* p = RValue_GetText(&value); p && *p;) {
            int len = 0;
            const uint32_t c = UTF8_DecodeAt(p, &len);
            // Code points from U+10000 up take a surrogate pair: "a" followed by U+1F600 has
            // length 3. The loop condition excludes the terminator, so len is at least 1 and p
            // moves forward each time.
            units += c >= 0x10000 ? 2 : 1;
            p += len;
        }
        obj->AddReal("length", units, 0);
    }
    JS_StoreObjectInSlot(obj, 0, JS_NewConstructorLink(obj), PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    return obj;
}

int F_JS_ToObject(RValue* out, const RValue* v) {
    switch (v->Kind()) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: JS_NewWrapperObject(out, JS_WRAP_NUMBER, v); return JS_DONE;
    case VALUE_STRING: JS_NewWrapperObject(out, JS_WRAP_STRING, v); return JS_DONE;
    case VALUE_BOOL: JS_NewWrapperObject(out, JS_WRAP_BOOLEAN, v); return JS_DONE;
    case VALUE_OBJECT: {
        RValue copy(*v);
        *out = std::move(copy);
        return JS_DONE;
    }
    // These two have no wrapper. out is left untouched and nothing is thrown.
    case VALUE_UNDEFINED: case VALUE_NULL: return JS_FAILED;
    default:
        Error_Fatal("unhandled type (%d) for F_JS_ToObject", static_cast<int>(v->Kind()));
        return JS_FAILED;
    }
}

// JS_DONE comes back for objects alone. For other kinds out is not written, so the completion must
// be checked before out is used.
int JS_RequireObject(RValue* out, const RValue* v) {
    switch (v->Kind()) {
    case VALUE_OBJECT: {
        RValue copy(*v);
        *out = std::move(copy);
        return JS_DONE;
    }
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64:
        DebugConsole()->Output("should be converting this to a Boolean or Number but they don't exist yet");
        return JS_FAILED;
    case VALUE_STRING:
        DebugConsole()->Output("should be converting this to a String but they don't exist yet");
        return JS_FAILED;
    case VALUE_UNDEFINED: case VALUE_NULL: return JS_FAILED;
    default:
        Error_Fatal("unhandled type for F_JS_ToObject");
        return JS_FAILED;
    }
}
