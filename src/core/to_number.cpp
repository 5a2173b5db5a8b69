// ToNumber: the string grammar and the primitive kinds.
#include "core/to_number.h"
#include "core/value.h"
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

double JS_NaN() { return std::bit_cast<double>(UINT64_C(0x7FFFFFFFFFFFFFFF)); }


namespace {
// White space without the Unicode table: the fixed list, then the separators and format, surrogate and
// private-use ranges that the table marks (spacing combining marks need the table).
bool DefaultIsWhiteSpace(uint32_t c) {
    switch (c) {
    case 9: case 10: case 11: case 12: case 13: case 32: case 0xA0: case 0x2028: return true;
    default: break;
    }
    if (c <= 0xA0) return false;
    if (c == 0xAD || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) || c == 0x2029 || (c >= 0x202A && c <= 0x202F) ||
        c == 0x205F || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0x3000 ||
        c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD ||
        c == 0x70F || c == 0x180E)
        return true;
    return (c >= 0xD800 && c <= 0xF8FF);  // surrogates and the private use area
}

// One code point as the runner's UTF-8 reader takes it (1, 2 or 3 bytes by the lead byte), never
// stepping over the terminator.
uint32_t DecodeChar(const char*& p) {
    const auto b0 = static_cast<unsigned char>(*p);
    if (b0 < 0x80) { ++p; return b0; }
    if (b0 & 0x20) {
        const auto b1 = static_cast<unsigned char>(p[1]);
        if (!b1) { ++p; return b0; }
        const auto b2 = static_cast<unsigned char>(p[2]);
        if (!b2) { p += 2; return ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6); }
        p += 3;
        return ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    }
    const auto b1 = static_cast<unsigned char>(p[1]);
    if (!b1) { ++p; return (b0 & 0x1Fu) << 6; }
    p += 2;
    return ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu);
}

bool IsSpace(uint32_t c) { return DefaultIsWhiteSpace(c); }

const char* SkipSpace(const char* p) {
    while (*p) {
        const char* q = p;
        if (!IsSpace(DecodeChar(q))) break;
        p = q;
    }
    return p;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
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
        if (HexValue(*p) < 0) return JS_NaN();
        uint32_t v = 0;  // modulo 2^32, then taken as signed
        for (int d; (d = HexValue(*p)) >= 0; ++p) v = v * 16u + static_cast<uint32_t>(d);
        result = static_cast<int32_t>(v);
        read = true;
    } else if (c == 'I' && strncmp(p, "Infinity", 8) == 0) {
        result = HUGE_VAL; p += 8; read = true;
    } else if (c == '-' && strncmp(p, "-Infinity", 9) == 0) {
        result = -HUGE_VAL; p += 9; read = true;
    } else if (c == '+' && strncmp(p, "+Infinity", 9) == 0) {
        result = HUGE_VAL; p += 9; read = true;
    } else if (c == '.' || c == '+' || c == '-' || (c >= '0' && c <= '9')) {
        // The C library's reading of a decimal number (the runner never changes the locale).
        char* end = nullptr;
        result = strtod(p, &end);
        if (end != p) { p = end; read = true; }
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
    case VALUE_OBJECT: return JS_FAILED;  // objects have no primitive form without the script-object runtime
    default: return JS_DONE;  // no number form: out stays as the caller set it
    }
    RValue_ReleaseToUndefined(out);
    out->kind = VALUE_REAL;
    out->val = d;
    return JS_DONE;
}
