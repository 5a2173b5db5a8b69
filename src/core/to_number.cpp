// ToNumber: the string grammar and the primitive kinds.
#include "core/to_number.h"
#include "core/js_chars.h"
#include "core/js_convert.h"
#include "core/value.h"
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

double JS_NaN() { return std::bit_cast<double>(UINT64_C(0x7FFFFFFFFFFFFFFF)); }


namespace {
// White space of the string grammar: JS_IsWhiteSpace over the text's code points.
const char* SkipSpace(const char* p) {
    while (*p) {
        int length = 0;
        if (!JS_IsWhiteSpace(UTF8_DecodeAt(p, &length)) || length == 0) break;
        p += length;
    }
    return p;
}
}  // namespace

double JS_StringToNumber(const char* text) {
    if (!text || !*text) return 0.0;
    const char* p = SkipSpace(text);
    if (!*p) return 0.0;
    double result = 0.0;
    bool read = false;
    const char c = *p;
    if (c == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (Hex_DigitValue(*p) < 0) return JS_NaN();
        uint32_t v = 0;  // modulo 2^32, then taken as signed
        for (int d; (d = Hex_DigitValue(*p)) >= 0; ++p) v = v * 16u + static_cast<uint32_t>(d);
        result = static_cast<int32_t>(v);
        read = true;
    } else if (c == 'I' && strncmp(p, "Infinity", 8) == 0) {
        result = HUGE_VAL; p += 8; read = true;
    } else if (c == '-' && strncmp(p, "-Infinity", 9) == 0) {
        result = -HUGE_VAL; p += 9; read = true;
    } else if (c == '+' && strncmp(p, "+Infinity", 9) == 0) {
        result = HUGE_VAL; p += 9; read = true;
    } else if (c == '.' || c == '+' || c == '-' || (c >= '0' && c <= '9')) {
        // A decimal literal: a sign, then a digit or a point. Read past the sign, since the readers
        // would otherwise also take "inf", "nan" and (strtod) hexadecimal after it, which the
        // grammar does not have.
        const bool negative = c == '-';
        const char* q = p + (c == '+' || c == '-');
        if ((*q >= '0' && *q <= '9') || *q == '.') {
            const char* last = q + strlen(q);
            auto [end, ec] = std::from_chars(q, last, result);
            if (ec == std::errc::result_out_of_range) {
                // from_chars leaves the value alone there; strtod gives the infinity or zero.
                char* stop = nullptr;
                result = strtod(q, &stop);
                end = stop;
                ec = std::errc();
            }
            if (ec == std::errc() && end != q) {
                if (negative) result = -result;
                p = end;
                read = true;
            }
        }
    }
    if (!read) return JS_NaN();
    if (*SkipSpace(p)) return JS_NaN();
    return std::isnan(result) ? JS_NaN() : result;
}

int F_JS_ToNumber(RValue* out, const RValue* v) {
    double d;
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: d = v->val; break;
    case VALUE_STRING: d = JS_StringToNumber(RValue_GetText(v)); break;
    case VALUE_UNDEFINED: d = JS_NaN(); break;
    case VALUE_NULL: d = 0.0; break;
    case VALUE_INT32: d = v->v32; break;
    case VALUE_INT64: d = static_cast<double>(v->v64); break;
    case VALUE_OBJECT: {
        RValue prim = RValue::Undefined();
        const int rc = F_JS_ToPrimitive(&prim, v, 0);
        if (rc != JS_DONE) return rc;
        return F_JS_ToNumber(out, &prim);
    }
    default: return JS_DONE;  // no number form: out stays as the caller set it
    }
    RValue_ReleaseToUndefined(out);
    out->kind = VALUE_REAL;
    out->val = d;
    return JS_DONE;
}
