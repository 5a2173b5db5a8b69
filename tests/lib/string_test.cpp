#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "core/ref_string_join.h"
#include "lib/fn_string.h"
#include "lib/utf8.h"
#include "support/builtin_calls.h"
#include "support/values.h"

using namespace testsupport;

namespace {
std::string S(BuiltinHandler h, std::vector<RValue> args) { return TextOf(Call(h, std::move(args))); }
double StrN(BuiltinHandler h, std::vector<RValue> args) { return Call(h, std::move(args)).val; }
RValue StrI(double d) { return RValue(d); }
const char* kE = "\xC3\xA9";        // é, 2 bytes
const char* kEuro = "\xE2\x82\xAC";  // €, 3 bytes
const char* kSmile = "\xF0\x9F\x98\x80";  // U+1F600, 4 bytes
}  // namespace

// ---- UTF-8 routines ----

TEST(Utf8, LengthDecodeAndEncode) {
    EXPECT_EQ(UTF8_Length(""), 0);
    EXPECT_EQ(UTF8_Length((std::string(kE) + kEuro).c_str()), 2);
    EXPECT_EQ(UTF8_Length((std::string("abcdefghij") + kE + "klmnopqrstuvwxyz").c_str()), 27);
    char buf[8];
    char* c = buf;
    UTF8_EncodeChar(&c, 0x7FF);
    EXPECT_EQ(c - buf, 2);
    c = buf;
    UTF8_EncodeChar(&c, 0x800);
    EXPECT_EQ(c - buf, 3);
    // 4-byte sequences decode and encode whole.
    const char* p = kSmile;
    EXPECT_EQ(UTF8_DecodeChar(&p), 0x1F600u);
    EXPECT_EQ(*p, 0);
    c = buf;
    UTF8_EncodeChar(&c, 0x1F600);
    *c = 0;
    EXPECT_STREQ(buf, kSmile);
    EXPECT_EQ(UTF8_Length((std::string("a") + kSmile + "b").c_str()), 3);
}

// The length counts the characters the one-at-a-time walk finds, also in malformed text (stray or
// missing continuation bytes, leads cut short by the end), whichever blocks the fast path takes.
TEST(Utf8, LengthMatchesTheCharacterWalkOnMixedAndBrokenText) {
    auto walk = [](const uint8_t* p, size_t n) {
        size_t i = 0;
        int32_t count = 0;
        while (i < n) {
            ++count;
            i += static_cast<size_t>(UTF8_SequenceLength(p[i]));
        }
        return count;
    };
    const char* pieces[] = {"a", "z", kE, kEuro, kSmile, "\x80", "\xBF", "\xC3", "\xE2\x82", "\xF0\x9F", "\xFF"};
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        std::string t;
        const size_t want = next() % 400;
        // Mostly well-formed text with a broken piece now and then (none in a third of the rounds).
        const uint32_t brokenOdds = round % 3 == 0 ? 0 : 1 + next() % 40;
        while (t.size() < want) {
            uint32_t k = next() % 5;
            if (brokenOdds && next() % brokenOdds == 0) k = 5 + next() % 6;
            t += pieces[k];
        }
        if (round % 7 == 0 && !t.empty()) t.pop_back();  // may cut the last character short
        // An exact-size block, so a read past the terminator would be caught by the address sanitizer.
        char* block = static_cast<char*>(malloc(t.size() + 1));
        memcpy(block, t.c_str(), t.size() + 1);
        const int32_t expected = walk(reinterpret_cast<const uint8_t*>(block), t.size());
        ASSERT_EQ(UTF8_Length(block), expected) << "round " << round;
        ASSERT_EQ(UTF8_LengthN(block, t.size()), expected) << "round " << round;
        free(block);
    }
}

TEST(Utf8, TruncatedSequencesStopAtTheTerminator) {
    // Each text ends inside a multi-byte character; the terminator is the last byte of an exact-size
    // block, so a read past it would be caught by the address sanitizer.
    const char* cut[] = {"\xC3", "ab\xE2\x82", "\xF0\x9F\x98", "\xF0", "\xE2"};
    for (const char* t : cut) {
        const size_t n = strlen(t) + 1;
        char* block = static_cast<char*>(malloc(n));
        memcpy(block, t, n);
        const char* p = block;
        int chars = 0;
        while (*p) {
            UTF8_DecodeChar(&p);
            ++chars;
        }
        EXPECT_EQ(p, block + n - 1);
        EXPECT_EQ(UTF8_Length(block), chars);
        EXPECT_EQ(UTF8_CompareN(block, block, 10), 0);
        EXPECT_EQ(UTF8_FindSubstring(block, "z"), nullptr);
        EXPECT_NE(UTF8_FindLastOf(block, '/', '\\'), block + n);
        free(block);
    }
}

TEST(Utf8, CompareFindAndFindLast) {
    EXPECT_EQ(UTF8_CompareN("abcX", "abcY", 3), 0);
    EXPECT_EQ(UTF8_CompareN("abc", "xyz", 0), 0);
    EXPECT_EQ(UTF8_CompareN("ab", "ab", 5), 0);
    EXPECT_LT(UTF8_CompareN("ab", "abc", 5), 0);
    EXPECT_EQ(UTF8_CompareN("abd", "abc", 3), 1);
    EXPECT_EQ(UTF8_CompareNoCase("Hello", "hELLO"), 0);
    EXPECT_NE(UTF8_CompareNoCase("Hello", "Help"), 0);
    const char* text = "x\xC3\xA9yz";
    EXPECT_EQ(UTF8_FindSubstring(text, "yz"), text + 3);
    EXPECT_EQ(UTF8_FindSubstring(text, "q"), nullptr);
    EXPECT_EQ(UTF8_FindSubstring(text, ""), text);
    const char* path = "dir\\sub/\xC3\xA9le.txt";
    EXPECT_EQ(UTF8_FindLastOf(path, '/', '\\'), path + 7);
    EXPECT_EQ(UTF8_FindLastOf("plain", '/', '\\'), nullptr);
}

TEST(Utf8, TextBufferGrowth) {
    TextBuffer b;
    b.Reserve(1);
    EXPECT_EQ(b.capacity, 1);
    b.Free();
    b.Reserve(8);
    ASSERT_EQ(b.capacity, 12);
    b.Free();
    b.data = static_cast<char*>(QD_ALLOC(8, true));
    b.capacity = 8;
    b.length = 3;
    b.Reserve(10);
    EXPECT_EQ(b.capacity, 19);
    b.Free();
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.capacity, 0);
}

// ---- string built-ins ----

TEST(StringBuiltins, PositionsAndBytes) {
    const RValue s3 = Str((std::string("a") + kE + "c").c_str());
    EXPECT_EQ(StrN(F_StringLength, {s3}), 3.0);
    EXPECT_EQ(StrN(F_StringByteLength, {s3}), 4.0);
    EXPECT_EQ(StrN(F_StringLength, {StrI(123)}), 3.0);
    EXPECT_EQ(S(F_StringCharAt, {s3, StrI(0)}), "a");
    EXPECT_EQ(S(F_StringCharAt, {s3, StrI(1)}), "a");
    EXPECT_EQ(S(F_StringCharAt, {s3, StrI(2)}), kE);
    EXPECT_EQ(S(F_StringCharAt, {s3, StrI(4)}), "");
    EXPECT_EQ(StrN(F_StringOrdAt, {s3, StrI(2)}), 0xE9);
    EXPECT_EQ(StrN(F_StringOrdAt, {s3, StrI(4)}), -1.0);
    EXPECT_EQ(StrN(F_StringByteAt, {Str(kE), StrI(2)}), 0xA9);
    EXPECT_EQ(StrN(F_StringByteAt, {s3, StrI(99)}), 'c');
    EXPECT_EQ(StrN(F_StringByteAt, {Str(""), StrI(1)}), 0.0);
    EXPECT_EQ(StrN(F_Ord, {Str(kEuro)}), 0x20AC);
    EXPECT_EQ(StrN(F_Ord, {Str("")}), 0.0);
    EXPECT_EQ(StrN(F_StringLength, {Str(kSmile)}), 1.0);
}

TEST(StringBuiltins, SetByteAt) {
    ErrorsReturn errors;
    EXPECT_EQ(S(F_StringSetByteAt, {Str("abc"), StrI(2), StrI(0x158)}), "aXc");
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(S(F_StringSetByteAt, {Str("abc"), StrI(4), StrI(65)}), "abc");
    EXPECT_EQ(errors.Last(), "string_set_byte_at : index beyond end of string");
}

TEST(StringBuiltins, CopyDeleteInsert) {
    const RValue s = Str((std::string("h") + kE + "llo").c_str());
    EXPECT_EQ(S(F_StringCopy, {s, StrI(0), StrI(2)}), std::string("h") + kE);
    EXPECT_EQ(S(F_StringCopy, {s, StrI(2), StrI(-1)}), "");
    EXPECT_EQ(S(F_StringCopy, {s, StrI(4), StrI(100)}), "lo");
    EXPECT_EQ(S(F_StringCopy, {s, StrI(9), StrI(1)}), "");
    EXPECT_EQ(S(F_StringDelete, {s, StrI(0), StrI(2)}), TextOf(s));
    EXPECT_EQ(S(F_StringDelete, {s, StrI(2), StrI(100)}), "h");
    EXPECT_EQ(S(F_StringDelete, {s, StrI(2), StrI(1)}), "hllo");
    EXPECT_EQ(S(F_StringInsert, {Str("XY"), s, StrI(100)}), TextOf(s) + "XY");
    EXPECT_EQ(S(F_StringInsert, {Str("XY"), s, StrI(-5)}), "XY" + TextOf(s));
    EXPECT_EQ(S(F_StringInsert, {Str("XY"), s, StrI(3)}), std::string("h") + kE + "XYllo");
}

TEST(StringBuiltins, SearchCountAndReplace) {
    EXPECT_EQ(StrN(F_StringPos, {Str(""), Str("abc")}), 0.0);
    EXPECT_EQ(StrN(F_StringPos, {Str("c"), Str((std::string(kE) + "bc").c_str())}), 3.0);
    EXPECT_EQ(StrN(F_StringPos, {Str("z"), Str("abc")}), 0.0);
    EXPECT_EQ(StrN(F_StringCount, {Str("aa"), Str("aaaa")}), 3.0);
    EXPECT_EQ(StrN(F_StringCount, {Str("aa"), Str("aaa")}), 2.0);
    EXPECT_EQ(StrN(F_StringCount, {Str(""), Str("abc")}), 3.0);
    EXPECT_EQ(S(F_StringReplaceAll, {Str("aaa"), Str("a"), Str("aa")}), "aaaaaa");
    EXPECT_EQ(S(F_StringReplace, {Str("abab"), Str("b"), Str(kEuro)}), std::string("a") + kEuro + "ab");
    EXPECT_EQ(S(F_StringReplaceAll, {Str("abab"), Str("ab"), Str("")}), "");
    EXPECT_EQ(S(F_StringReplaceAll, {Str("abc"), Str(""), Str("x")}), "abc");
    EXPECT_EQ(S(F_StringReplaceAll, {Str(""), Str("a"), Str("x")}), "");
    EXPECT_EQ(S(F_StringReplaceAll, {Str((std::string(kSmile) + "x" + kSmile).c_str()), Str(kSmile), Str("-")}), "-x-");
}

// A quadratic build (a new text per appended piece) would copy about 4 * 10^11 bytes here; the linear
// one copies each byte a few times.
TEST(StringBuiltins, ReplaceAllIsLinearOnLargeTexts) {
    std::string big;
    for (int i = 0; i < 500000; ++i) big += "ab.";
    std::string expected;
    for (int i = 0; i < 500000; ++i) expected += "XYZ.";
    const std::string got = S(F_StringReplaceAll, {Str(big.c_str()), Str("ab"), Str("XYZ")});
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(StrN(F_StringCount, {Str("b."), Str(big.c_str())}), 500000.0);
}

TEST(StringBuiltins, RepeatCaseAndFilters) {
    EXPECT_EQ(S(F_StringRepeat, {Str("ab"), StrI(3)}), "ababab");
    EXPECT_EQ(S(F_StringRepeat, {Str("ab"), StrI(0)}), "");
    EXPECT_EQ(S(F_StringUpper, {Str((std::string("abc") + kE + kSmile).c_str())}),
              std::string("ABC\xC3\x89") + kSmile);
    EXPECT_EQ(S(F_StringLower, {Str("ABC\xC3\x89z")}), std::string("abc") + kE + "z");
    EXPECT_EQ(S(F_StringLetters, {Str((std::string("a1") + kE + "B_2").c_str())}), "aB");
    EXPECT_EQ(S(F_StringDigits, {Str((std::string("a1") + kE + "B_2").c_str())}), "12");
    EXPECT_EQ(S(F_StringLettersDigits, {Str((std::string("a1") + kE + "B_2").c_str())}), "a1B2");
}

TEST(StringBuiltins, FormatHashNewlineAndCharacters) {
    EXPECT_EQ(S(F_StringFormat, {RValue(3.14159), StrI(5), StrI(2)}), "   3.14");
    EXPECT_EQ(S(F_StringFormat, {RValue(-1.4), StrI(-3), StrI(-1)}), "-1");
    RValue text = Str("as is");
    RValue same = Call(F_StringFormat, {text, StrI(10), StrI(2)});
    EXPECT_EQ(same.pRefString, text.pRefString);
    EXPECT_EQ(S(F_StringFormat, {RValue(1e300), StrI(1), StrI(2)}).size(), 304u);  // never cut
    EXPECT_EQ(S(F_StringHashToNewline, {Str("a#b\\#c")}), "a\r\nb\\#c");
    EXPECT_EQ(S(F_StringHashToNewline, {RValue(2.5)}), "2.50");
    EXPECT_EQ(S(F_Chr, {StrI(65)}), "A");
    EXPECT_EQ(S(F_Chr, {StrI(0)}), "");
    EXPECT_EQ(S(F_Chr, {StrI(233)}), kE);
    EXPECT_EQ(S(F_Chr, {StrI(70000)}), "\xE1\x85\xB0");  // 70000 - 65536 = 4464 = U+1170
    EXPECT_EQ(S(F_Chr, {StrI(-191)}), "A");              // low 7 bits
    EXPECT_EQ(S(F_AnsiChar, {StrI(0x1E9)}), "\xE9");
    EXPECT_EQ(S(F_AnsiChar, {StrI(256)}), "");
}

TEST(StringBuiltins, RoutinesForOtherParts) {
    char* out = nullptr;
    UTF8_Substring(&out, "h\xC3\xA9llo", 1, 2);
    EXPECT_STREQ(out, "\xC3\xA9l");
    UTF8_Substring(&out, "abc", 3, 1);
    EXPECT_EQ(out, nullptr);
    String_AppendText(&out, "ab");
    String_AppendText(&out, "cd");
    EXPECT_STREQ(out, "abcd");
    String_DeleteChars(out, 2, 2);
    EXPECT_STREQ(out, "ad");
    QD_FREE(out);
    EXPECT_EQ(UTF8_IndexOf("c", "abc"), 2);
    EXPECT_EQ(UTF8_IndexOf("", "abc"), -1);
}

// The character built-ins keep a string's character count and index one-byte text directly; their
// results are those of the walk from the start that each call used to make, on every text of the
// table (one-byte and multi-byte, long enough for the direct places, broken sequences, a sequence cut
// short at the end) and at every position, with the count cached from earlier calls or not, and for a
// number argument, which has no string of its own.
namespace {
// The character at pos and its code (-1 past the end).
std::string WalkCharAt(const char* s, int32_t pos, double* code) {
    const char* at = UTF8_Advance(s, (pos < 1 ? 1 : pos) - 1);
    const char* end = at;
    *code = *at ? double(UTF8_DecodeChar(&end)) : -1.0;
    return std::string(at, size_t(end - at));
}
std::string WalkCopy(const char* s, int32_t pos, int32_t count) {
    if (count < 0) count = 0;
    const char* from = UTF8_Advance(s, (pos < 1 ? 1 : pos) - 1);
    const char* to = from;
    for (int32_t k = 0; k < count && *to; ++k) UTF8_DecodeChar(&to);
    return std::string(from, size_t(to - from));
}
double WalkByteAt(const char* s, int32_t pos) {
    const size_t len = strlen(s);
    if (len == 0) return 0;
    size_t p = pos < 1 ? 1 : size_t(pos);
    if (p > len) p = len;
    return static_cast<unsigned char>(s[p - 1]);
}
std::string WalkInsert(const char* sub, const char* s, int32_t pos) {
    int64_t k = int64_t(pos) - 1;
    const int32_t n = UTF8_Length(s);
    if (k < 0) k = 0;
    if (k > n) k = n;
    const char* at = UTF8_Advance(s, int32_t(k));
    return std::string(s, size_t(at - s)) + sub + at;
}
}  // namespace

TEST(StringBuiltins, CharacterPlacesMatchTheWalkOnEveryText) {
    std::string ascii, twoByte, mixed, broken;
    for (int i = 0; i < 150; ++i) {
        ascii += char('a' + i % 26);
        twoByte += kE;
        mixed += (i % 7 == 3) ? kEuro : (i % 11 == 5) ? kSmile : std::string(1, char('A' + i % 26));
        broken += (i % 5 == 0) ? "\x80" : (i % 9 == 4) ? "\xE2\x82" : (i % 13 == 6) ? "\xFF" : "x";
    }
    const std::vector<std::string> texts = {"", "a", "abc", std::string("a") + kE + "c", ascii, twoByte, mixed,
                                            broken, ascii + "\xC3", ascii + "\xF0\x9F", twoByte + "z"};
    const std::vector<int32_t> positions = {-5, 0, 1, 2, 3, 63, 64, 65, 66, 100, 149, 150, 151, 152, 300, 1 << 30};
    for (const std::string& text : texts) {
        {
            const RValue s = Str(text.c_str());
            SCOPED_TRACE(text.size());
            EXPECT_EQ(StrN(F_StringLength, {s}), double(UTF8_Length(text.c_str())));
            EXPECT_EQ(StrN(F_StringByteLength, {s}), double(text.size()));
            for (const int32_t pos : positions) {
                SCOPED_TRACE(pos);
                double code = 0;
                const std::string c = WalkCharAt(text.c_str(), pos, &code);
                // Twice each: the first call may count the text, the second reads the count.
                for (int again = 0; again < 2; ++again) {
                    EXPECT_EQ(S(F_StringCharAt, {s, StrI(pos)}), c);
                    EXPECT_EQ(StrN(F_StringOrdAt, {s, StrI(pos)}), code);
                    EXPECT_EQ(StrN(F_StringByteAt, {s, StrI(pos)}), WalkByteAt(text.c_str(), pos));
                    for (const int32_t count : {-1, 0, 1, 2, 63, 64, 65, 200})
                        EXPECT_EQ(S(F_StringCopy, {s, StrI(pos), StrI(count)}), WalkCopy(text.c_str(), pos, count));
                    EXPECT_EQ(S(F_StringInsert, {Str(kEuro), s, StrI(pos)}), WalkInsert(kEuro, text.c_str(), pos));
                }
            }
        }
    }
    // A number has no string value of its own: its text is read and walked.
    EXPECT_EQ(S(F_StringCharAt, {StrI(12345), StrI(3)}), "3");
    EXPECT_EQ(StrN(F_StringLength, {StrI(-1.5)}), 5.0);  // "-1.50"
    EXPECT_EQ(S(F_StringCopy, {StrI(12345), StrI(2), StrI(70)}), "2345");
}

// A string grown in place forgets its count: the next count is of the longer text.
TEST(StringBuiltins, CountFollowsTheTextItKeeps) {
    RValue s = Str("abc");
    EXPECT_EQ(StrN(F_StringLength, {s}), 3.0);
    EXPECT_EQ(s.pRefString->chars, 3);
    RefString* tail = RefString_New(kE);
    ASSERT_TRUE(RefString_AppendInPlace(s.pRefString, tail));
    RefString_Release(tail);
    EXPECT_EQ(s.pRefString->chars, -1);
    EXPECT_EQ(StrN(F_StringLength, {s}), 4.0);
    EXPECT_EQ(S(F_StringCharAt, {s, StrI(4)}), kE);
}

// A multi-byte text remembers where the last look-up ended: places asked for in any order (forward,
// backward, jumping about) and after the text grew in place are those of the walk from the start.
TEST(StringBuiltins, PlacesInAnyOrderMatchTheWalk) {
    std::string mixed;
    for (int i = 0; i < 200; ++i) mixed += (i % 3 == 0) ? kEuro : (i % 7 == 1) ? "\xE2\x82" : std::string(1, char('a' + i % 26));
    std::vector<int32_t> forward, backward, jumping;
    for (int32_t p = 1; p <= 210; ++p) forward.push_back(p);
    backward.assign(forward.rbegin(), forward.rend());
    for (int32_t k = 0; k < 210; ++k) jumping.push_back(1 + (k * 97) % 210);
    for (const auto* order : {&forward, &backward, &jumping}) {
        const RValue s = Str(mixed.c_str());
        for (const int32_t pos : *order) {
            SCOPED_TRACE(pos);
            double code = 0;
            EXPECT_EQ(S(F_StringCharAt, {s, StrI(pos)}), WalkCharAt(mixed.c_str(), pos, &code));
            EXPECT_EQ(StrN(F_StringOrdAt, {s, StrI(pos)}), code);
            EXPECT_EQ(S(F_StringCopy, {s, StrI(pos), StrI(3)}), WalkCopy(mixed.c_str(), pos, 3));
        }
    }
    RValue grown = Str(mixed.c_str());
    double code = 0;
    EXPECT_EQ(S(F_StringCharAt, {grown, StrI(150)}), WalkCharAt(mixed.c_str(), 150, &code));
    RefString* tail = RefString_New((std::string(kSmile) + "xyz").c_str());
    ASSERT_TRUE(RefString_AppendInPlace(grown.pRefString, tail));
    RefString_Release(tail);
    const std::string longer = mixed + kSmile + "xyz";
    for (const int32_t pos : {160, 40, 201, 202, 203, 210})
        EXPECT_EQ(S(F_StringCharAt, {grown, StrI(pos)}), WalkCharAt(longer.c_str(), pos, &code)) << pos;
}
