// Small routines of the script-object runtime that the interpreter and the conversions lean on: the
// truth value of a value, the Unicode character table (general category and simple case mappings of
// Unicode 8.0), the white-space and radix-digit tests, two bit tests on doubles, and UTF-8 decoding.
#pragma once
#include <cstdint>

struct RValue;

// General categories as the table numbers them.
enum UnicodeCategory : uint8_t {
    UC_Cn = 0, UC_Lu, UC_Ll, UC_Lt, UC_Lm, UC_Lo, UC_Mn, UC_Mc, UC_Me, UC_Nd, UC_Nl, UC_No, UC_Pc, UC_Pd, UC_Ps,
    UC_Pe, UC_Pi, UC_Pf, UC_Po, UC_Sm, UC_Sc, UC_Sk, UC_So, UC_Zs, UC_Zl, UC_Zp, UC_Cc, UC_Cf, UC_Cs, UC_Co,
};
struct UnicodeCharacterRecord {
    int32_t category;
    int32_t upper;  // simple uppercase mapping, -1 when the code point maps to itself
    int32_t lower;  // simple lowercase mapping, -1 likewise
};
// The record of a code point (the unassigned record above U+10FFFF).
const UnicodeCharacterRecord& Unicode_Record(uint32_t codePoint);
uint32_t Unicode_ToUpper(uint32_t codePoint);
uint32_t Unicode_ToLower(uint32_t codePoint);

// Fatal runtime error for kinds without a truth value (arrays, pointers, vectors, accessors, iterators,
// unset), which then count as false.
bool JS_ToBoolean(const RValue* v);
bool JS_IsWhiteSpace(uint32_t codePoint);
int JS_RadixDigitValue(uint32_t c, int radix);
bool JS_IsRadixDigit(uint32_t c, int radix);
bool Double_IsSignClear(double d);
bool JS_IsInfOrNaN(double d);

// One code point of UTF-8 text at p (classified by the lead byte, continuation bytes taken by their low
// six bits) and its length in bytes. A sequence cut short by the terminator reads only up to it: the
// terminator is never stepped over.
uint32_t UTF8_DecodeAt(const char* p, int* length);

// 0-15 for a hexadecimal digit of either case, -1 for any other character.
inline int Hex_DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
