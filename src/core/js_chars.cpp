// Truth value, the Unicode table and the character tests.
#include "core/js_chars.h"

#include <bit>

#include "core/error_report.h"
#include "core/value.h"

namespace {
#include "unicode_table.inc"

// Answers questions about single characters and raw doubles for the script-object runtime. Case
// mapping and the category part of the white-space test go through Unicode_Record, which reads the
// constant tables of the included file. JS_IsRadixDigit rests on JS_RadixDigitValue and the two
// digit strings, where a character's index is its value. Nothing here keeps state between calls.
const char kDigitsLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kDigitsUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
}  // namespace

const UnicodeCharacterRecord& Unicode_Record(uint32_t c) {
    if (c > 0x10FFFF) return kUnicodeRecords[0];
    // Two-stage lookup: the first table gives the start of a 256-entry block in the second, which
    // gives the record's index. For U+0141 the block comes from entry 1 and the offset in it is
    // 0x41.
    return kUnicodeRecords[kUnicodeStage2[kUnicodeStage1[c >> 8] + (c & 0xFF)]];
}

uint32_t Unicode_ToUpper(uint32_t c) {
    const int32_t m = Unicode_Record(c).upper;
    return m < 0 ? c : static_cast<uint32_t>(m);
}

uint32_t Unicode_ToLower(uint32_t c) {
    const int32_t m = Unicode_Record(c).lower;
    return m < 0 ? c : static_cast<uint32_t>(m);
}

bool JS_ToBoolean(const RValue* v) {
    switch (v->Kind()) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: {
        // The payload tested as a double, whatever the numeric kind (as the runtime does).
        const double d = v->Kind() == VALUE_REAL ? v->val : v->Kind() == VALUE_INT32 ? v->v32 : static_cast<double>(v->v64);
        // d != d holds only for NaN, so NaN and zeros of either sign are false.
        return !(d == 0.0 || d != d);
    }
    case VALUE_STRING: {
        const char* t = RValue_GetText(v);
        return t && *t;
    }
    case VALUE_UNDEFINED: case VALUE_NULL: return false;
    case VALUE_OBJECT: return true;
    case VALUE_BOOL: return v->val != 0.0;
    default:
        Error_Fatal("unhandled type (%d) for JS_ToBoolean", static_cast<int>(v->Kind()));
        return false;
    }
}

bool JS_IsWhiteSpace(uint32_t c) {
    switch (c) {
    case 9: case 10: case 11: case 12: case 13: case 32: case 0xA0: case 0x2028: return true;
    default: break;
    }
    if (c <= 0xA0) return false;
    const int32_t cat = Unicode_Record(c).category;
    return cat == UC_Mc || (cat >= UC_Zs && cat <= UC_Co);
}

// A radix above 36 is clamped to the length of the digit strings, and one of 0 or less matches
// nothing. With radix 16, 'f' and 'F' give 15 and 'g' gives -1.
int JS_RadixDigitValue(uint32_t c, int radix) {
    if (radix > 36) radix = 36;
    for (int i = 0; i < radix; ++i)
        if (c == static_cast<unsigned char>(kDigitsLower[i]) || c == static_cast<unsigned char>(kDigitsUpper[i])) return i;
    return -1;
}

bool JS_IsRadixDigit(uint32_t c, int radix) { return JS_RadixDigitValue(c, radix) >= 0; }

// Reads the sign bit itself, so -0.0 gives false although it compares equal to 0.0.
bool Double_IsSignClear(double d) { return (std::bit_cast<uint64_t>(d) >> 63) == 0; }

bool JS_IsInfOrNaN(double d) { return (std::bit_cast<uint64_t>(d) & UINT64_C(0x7FF0000000000000)) == UINT64_C(0x7FF0000000000000); }

uint32_t UTF8_DecodeAt(const char* p, int* length) {
    const auto b0 = static_cast<unsigned char>(p[0]);
    int n;
    uint32_t c;
    // The terminator reports length 0, which tells a loop over the text to stop.
    if (b0 < 0x80) { *length = b0 ? 1 : 0; return b0; }
    if ((b0 & 0xE0) == 0xC0) { n = 2; c = b0 & 0x1Fu; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; c = b0 & 0x0Fu; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; c = b0 & 0x07u; }
    else { *length = 1; return b0; }  // a stray continuation or invalid lead byte stands for itself
    int i = 1;
    for (; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (!b) break;  // cut short at the end of the text
        // For the bytes C3 A9, c starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (b & 0x3Fu);
    }
    *length = i;
    return c;
}
