/*
 * Implements the script's string built-ins over UTF-8 text, with a few text routines that other
 * code can call. A typical built-in reads its arguments through BuiltinArgs or ReadText, builds
 * the new text in a working block, stores it with RValue_SetString and frees the block. Script
 * positions start at 1 and count characters, except in the two byte built-ins, while the internal
 * helpers count from 0. For string values, CharCount and CharAt share a character count and a
 * cursor kept in the RefString, so a loop over a long text need not walk it from the start each
 * time. Taking the count resets the cursor, so it comes first.
 */
#include "lib/fn_string.h"

#include <cstdio>
#include <cstring>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "lib/fn_types.h"
#include "lib/utf8.h"
#include "platform/os/os_locale.h"

namespace {

// The result string takes the bytes [p, p + n).
void SetStringBytes(RValue& result, const char* p, size_t n) {
    // The bytes need no terminator at p + n, which lets callers pass a slice from the middle of a
    // text. A buffer without data stands for the empty text.
    TextBuffer b;
    b.Append(p, n);
    RValue_SetString(&result, b.data ? b.data : "");
    b.Free();
}

// First character position at or after p where the first k characters of sub match (UTF8_CompareN).
const char* FindFrom(const char* p, const char* sub, int32_t k) {
    const char* s = sub;
    // Comparing one decoded character first spares the full UTF8_CompareN at most places. sub must
    // not be empty; the callers deal with an empty needle before they get here.
    const uint32_t first = UTF8_DecodeChar(&s);
    while (*p) {
        const char* q = p;
        if (UTF8_DecodeChar(&q) == first && UTF8_CompareN(p, sub, k) == 0) return p;
        p = q;
    }
    return nullptr;
}

template <bool kUpper>
void ChangeCase(RValue& result, const char* s) {
    TextBuffer b;
    b.Reserve(static_cast<int32_t>(strlen(s)) + 1);
    for (const char* p = s; *p;) {
        uint32_t c = UTF8_DecodeChar(&p);
        c = kUpper ? OS_UpperCase(c) : OS_LowerCase(c);
        // Room is asked for at each character because a mapped character may take more or fewer
        // bytes than its source, so the first reservation is only an estimate. The length then
        // grows by the bytes really written.
        char* at = b.Reserve(5);
        char* cursor = at;
        UTF8_EncodeChar(&cursor, c);
        b.length += static_cast<int32_t>(cursor - at);
    }
    char* end = b.Reserve(1);
    *end = 0;
    RValue_SetString(&result, b.data);
    b.Free();
}

template <typename Keep>
void Filter(RValue& result, const char* s, Keep keep) {
    // Works byte by byte and writes straight into the buffer: the output is never longer than the
    // input, so the one reservation also covers the terminator. The tests used with it accept only
    // ASCII, so every byte of a multi-byte character is dropped.
    TextBuffer b;
    b.Reserve(static_cast<int32_t>(strlen(s)) + 1);
    for (const char* p = s; *p; ++p)
        if (keep(static_cast<unsigned char>(*p))) b.data[b.length++] = *p;
    b.data[b.length] = 0;
    RValue_SetString(&result, b.data);
    b.Free();
}

// A text argument: its text ("" when refused) and, when the argument is a string value, the holder
// that keeps its byte length and character count.
struct TextArg {
    const char* text;
    RefString* holder;
};
TextArg ReadText(RValue* args, int argc, int index) {
    const char* t = BuiltinArgs{args, argc}.At(index).TextOrEmpty();
    RefString* h = index < argc && (args[index].kind & KIND_MASK) == VALUE_STRING ? args[index].pRefString : nullptr;
    // The holder is kept only if its text is the very one returned; otherwise its length and count
    // would describe a different text.
    return {t, h && h->text == t ? h : nullptr};
}

size_t ByteLength(const TextArg& s) { return s.holder ? size_t(s.holder->length) : strlen(s.text); }

// Characters of the text, counted once per string value.
int32_t CharCount(const TextArg& s) {
    if (!s.holder) return UTF8_Length(s.text);
    // A negative count means not counted yet. The result is stored in the string value itself, so
    // later built-ins given the same value find it ready.
    if (s.holder->chars < 0) {
        s.holder->chars = UTF8_LengthN(s.text, size_t(s.holder->length));
        s.holder->cursorChar = 0;
        s.holder->cursorByte = 0;
    }
    return s.holder->chars;
}

// Every character is one byte: a character's place is its index.
bool OneBytePerChar(const TextArg& s) { return s.holder && CharCount(s) == s.holder->length; }

// Character `index` (0-based) of the text, or its terminator when the text is shorter: as
// UTF8_Advance, without the walk where the count answers. A place near the start is walked (and a
// short run of characters below), which costs less than counting a long text.
constexpr int32_t kWalkBelow = 64;
const char* CharAt(const TextArg& s, int32_t index) {
    if (index < kWalkBelow || !s.holder) return UTF8_Advance(s.text, index);
    // Besides catching places past the end, this call makes sure the count has been taken, and
    // with it that the cursor read below has been set.
    if (index >= CharCount(s)) return s.text + s.holder->length;
    if (OneBytePerChar(s)) return s.text + index;
    // A loop over the characters asks for the next place each time: step on from the last one.
    RefString* h = s.holder;
    // With the cursor at character 100, asking for 101 takes one step from there, while asking for
    // 80 walks 80 characters from the start, since the walk only goes forward.
    const bool ahead = index >= h->cursorChar;
    const char* at = UTF8_Advance(ahead ? s.text + h->cursorByte : s.text, ahead ? index - h->cursorChar : index);
    h->cursorChar = index;
    h->cursorByte = int32_t(at - s.text);
    return at;
}

// The end of `count` characters from `from` (a character place of s), or the terminator.
const char* CharsFrom(const TextArg& s, const char* from, int32_t count) {
    if (count >= kWalkBelow && OneBytePerChar(s)) {
        // The bytes left are also the characters left here. Comparing the count with them before
        // adding keeps the pointer from passing the terminator, however large the count is.
        const size_t left = size_t(s.text + s.holder->length - from);
        return from + (size_t(count) < left ? size_t(count) : left);
    }
    const char* to = from;
    for (int32_t k = 0; k < count && *to; ++k) UTF8_DecodeChar(&to);
    return to;
}

inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
}  // namespace

// ---- routines ----

int32_t UTF8_IndexOf(const char* needle, const char* text) {
    // The result is a 0-based character index, so -1 can stand for null, empty or not found.
    // UTF8_IndexOf("b", "éab") gives 2, though the match starts at byte 3 when é is U+00E9.
    if (!needle || !text || !*needle || !*text) return -1;
    const int32_t k = UTF8_Length(needle);
    int32_t index = 0;
    for (const char* p = text; *p; ++index) {
        if (UTF8_CompareN(p, needle, k) == 0) return index;
        UTF8_DecodeChar(&p);
    }
    return -1;
}

// *out must be null or a memory-manager block. It is freed before text is read, so text must not
// point into it. The result is null when start is negative or not inside the text; a count of 0 or
// less at a valid start gives an allocated empty text.
void UTF8_Substring(char** out, const char* text, int32_t start, int32_t count) {
    if (*out) QD_FREE(*out);
    *out = nullptr;
    if (!text || start < 0) return;
    const char* from = UTF8_Advance(text, start);
    if (!*from) return;
    const char* to = from;
    for (int32_t k = 0; k < count && *to; ++k) UTF8_DecodeChar(&to);
    const size_t n = static_cast<size_t>(to - from);
    char* t = static_cast<char*>(QD_ALLOC(n + 1, false));
    memcpy(t, from, n);
    t[n] = 0;
    *out = t;
}

void String_AppendText(char** out, const char* text) {
    // The joined text is built before the old block is freed, so text may point into *out.
    char* joined = String_Concat(*out ? *out : "", text ? text : "");
    if (*out) QD_FREE(*out);
    *out = joined;
}

void String_ReplaceText(char** out, const char* text, const char* old, const char* repl, bool all) {
    if (*out) QD_FREE(*out);
    *out = nullptr;
    if (!text) text = "";
    if (!repl) repl = "";
    // With nothing to search in or for, the result is a plain copy, so the caller still owns a
    // block of its own.
    if (!*text || !old || !*old) {
        *out = String_Duplicate(text);
        return;
    }
    // One growing buffer and a search that resumes where the last one ended: linear in the text
    // (for a needle of bounded length), where appending a new text per piece would be quadratic.
    const int32_t k = UTF8_Length(old);
    const size_t replLen = strlen(repl);
    TextBuffer b;
    const char* r = text;
    for (;;) {
        const char* hit = FindFrom(r, old, k);
        if (!hit) break;
        b.Append(r, static_cast<size_t>(hit - r));
        b.Append(repl, replLen);
        // The search goes on after the whole match and never looks at inserted text, so matches do
        // not overlap: replacing "aa" with "a" in "aaa" gives "a" and then the remaining "a",
        // which is "aa".
        r = UTF8_Advance(hit, k);
        if (!all) break;
    }
    b.Append(r);
    *out = b.data;  // handed over (memory-manager block)
}

// Edits the text in place, with pos counted from 1. A start outside the text changes nothing, and
// a count that is too large is cut: for "hello", 4, 10 the start is b = 3, n - b is 2, and "hel"
// remains.
void String_DeleteChars(char* text, int32_t pos, int32_t count) {
    if (!text || count <= 0) return;
    const int64_t b = int64_t(pos) - 1;  // a position of INT32_MIN stays far below 0
    const int32_t n = UTF8_Length(text);
    if (b < 0 || b >= n) return;
    const int32_t del = count < n - b ? count : int32_t(n - b);
    char* from = const_cast<char*>(UTF8_Advance(text, b));
    const char* to = UTF8_Advance(from, del);
    // Source and target overlap, which rules out memcpy; the extra byte carries the terminator
    // along.
    memmove(from, to, strlen(to) + 1);
}

// ---- built-ins ----

QD_BUILTIN(F_StringLength) { RValue_SetReal(&result, CharCount(ReadText(args, argc, 0))); }

QD_BUILTIN(F_StringByteLength) { RValue_SetReal(&result, static_cast<double>(ByteLength(ReadText(args, argc, 0)))); }

QD_BUILTIN(F_StringCharAt) {
    const TextArg s = ReadText(args, argc, 0);
    int32_t pos = BuiltinArgs{args, argc}.At(1).Int();
    if (pos < 1) pos = 1;
    const char* at = CharAt(s, pos - 1);
    const char* end = at;
    // At the terminator nothing is decoded, so end stays equal to at and a position past the end
    // gives the empty text.
    if (*end) UTF8_DecodeChar(&end);
    SetStringBytes(result, at, static_cast<size_t>(end - at));
}

QD_BUILTIN(F_StringOrdAt) {
    const TextArg s = ReadText(args, argc, 0);
    int32_t pos = BuiltinArgs{args, argc}.At(1).Int();
    if (pos < 1) pos = 1;
    const char* at = CharAt(s, pos - 1);
    // -1 marks a position past the end, which also covers any position in an empty text.
    RValue_SetReal(&result, *at ? static_cast<double>(UTF8_DecodeChar(&at)) : -1.0);
}

QD_BUILTIN(F_StringByteAt) {
    const TextArg s = ReadText(args, argc, 0);
    int32_t pos = BuiltinArgs{args, argc}.At(1).Int();
    const size_t len = ByteLength(s);
    double byte = 0.0;
    if (len > 0) {
        // Positions are clamped at both ends: in a text of 3 bytes, position 0 reads the first
        // byte and 9 the third. An empty text gives 0.
        size_t p = pos < 1 ? 1 : static_cast<size_t>(pos);
        if (p > len) p = len;
        byte = static_cast<unsigned char>(s.text[p - 1]);
    }
    RValue_SetReal(&result, byte);
}

QD_BUILTIN(F_StringSetByteAt) {
    const char* s = BuiltinArgs{args, argc}.TextOrEmpty();
    const int32_t pos = BuiltinArgs{args, argc}.At(1).Int();
    const int32_t byte = BuiltinArgs{args, argc}.At(2).Int();
    char* copy = String_Duplicate(s);
    const size_t len = strlen(copy);
    // Only the copy is written, so the argument keeps its text; a position outside it is reported
    // and the copy stays unchanged.
    if (pos >= 1 && static_cast<size_t>(pos) <= len) copy[pos - 1] = static_cast<char>(byte & 0xFF);
    else Error_Report("string_set_byte_at : index beyond end of string", false);
    RValue_SetString(&result, copy);
    QD_FREE(copy);
}

QD_BUILTIN(F_StringCopy) {
    const TextArg s = ReadText(args, argc, 0);
    const int32_t pos = BuiltinArgs{args, argc}.At(1).Int();
    int32_t count = BuiltinArgs{args, argc}.At(2).Int();
    if (count < 0) count = 0;
    // Raising the position to 1 does not shorten the count: copying 2 characters from position -1
    // of "abc" gives "ab".
    const char* from = CharAt(s, (pos < 1 ? 1 : pos) - 1);
    const char* to = CharsFrom(s, from, count);
    SetStringBytes(result, from, static_cast<size_t>(to - from));
}

QD_BUILTIN(F_StringDelete) {
    // String_DeleteChars edits in place, so it gets a copy and not the text of the argument.
    char* copy = String_Duplicate(BuiltinArgs{args, argc}.TextOrEmpty());
    String_DeleteChars(copy, BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int());
    RValue_SetString(&result, copy);
    QD_FREE(copy);
}

QD_BUILTIN(F_StringInsert) {
    const char* sub = BuiltinArgs{args, argc}.TextOrEmpty();
    const TextArg s = ReadText(args, argc, 1);
    int64_t k = int64_t(BuiltinArgs{args, argc}.At(2).Int()) - 1;  // a position of INT32_MIN stays far below 0, clamped
    const int32_t n = CharCount(s);
    if (k < 0) k = 0;
    // A position past the end appends: for "abc" and position 9, k goes from 8 to 3, the place of
    // the terminator.
    if (k > n) k = n;
    const char* at = CharAt(s, int32_t(k));
    TextBuffer b;
    b.Append(s.text, static_cast<size_t>(at - s.text));
    b.Append(sub);
    b.Append(at);
    RValue_SetString(&result, b.data);
    b.Free();
}

QD_BUILTIN(F_StringPos) {
    const char* sub = BuiltinArgs{args, argc}.Text();
    const char* s = BuiltinArgs{args, argc}.At(1).Text();
    // Text() may give null, which counts as not found; a missing piece turns -1 into 0, and a
    // found one becomes a 1-based position.
    RValue_SetReal(&result, (sub && s) ? UTF8_IndexOf(sub, s) + 1 : 0);
}

QD_BUILTIN(F_StringCount) {
    const char* sub = BuiltinArgs{args, argc}.TextOrEmpty();
    const char* s = BuiltinArgs{args, argc}.At(1).TextOrEmpty();
    double count = 0;
    if (!*sub) {
        count = UTF8_Length(s);  // the empty text matches at every character
    } else {
        // Matches may overlap here, unlike in a replacement: "aa" is counted twice in "aaa".
        const int32_t k = UTF8_Length(sub);
        // Each search resumes at the character after the start of the last match.
        for (const char* p = FindFrom(s, sub, k); p; p = *p ? FindFrom(p, sub, k) : nullptr) {
            ++count;
            UTF8_DecodeChar(&p);
        }
    }
    RValue_SetReal(&result, count);
}

namespace {
void Replace(RValue& result, int argc, RValue* args, bool all) {
    char* out = nullptr;
    // The searched piece is read with Text(), so it can be null; String_ReplaceText then returns
    // the text unchanged.
    String_ReplaceText(&out, BuiltinArgs{args, argc}.TextOrEmpty(), BuiltinArgs{args, argc}.At(1).Text(), BuiltinArgs{args, argc}.At(2).TextOrEmpty(), all);
    RValue_SetString(&result, out ? out : "");
    QD_FREE(out);
}
}  // namespace

QD_BUILTIN(F_StringReplace) { Replace(result, argc, args, false); }
QD_BUILTIN(F_StringReplaceAll) { Replace(result, argc, args, true); }

QD_BUILTIN(F_StringRepeat) {
    const char* s = BuiltinArgs{args, argc}.TextOrEmpty();
    const int32_t count = BuiltinArgs{args, argc}.At(1).Int();
    const size_t len = strlen(s);
    if (count <= 0 || len == 0) {
        RValue_SetString(&result, "");
        return;
    }
    // Multiplied in 64 bits so that the size test below sees the true total and not a wrapped one.
    const uint64_t total = static_cast<uint64_t>(len) * static_cast<uint64_t>(count);
    if (total >= static_cast<uint64_t>(INT32_MAX)) MemoryManager_OutOfMemory(static_cast<size_t>(total));
    // The loop fills exactly total bytes and writes no terminator, so the last byte has to come
    // from the block itself; the calls that pass false are followed by code that writes its own
    // end.
    char* t = static_cast<char*>(QD_ALLOC(static_cast<size_t>(total) + 1, true));
    for (int32_t i = 0; i < count; ++i) memcpy(t + static_cast<size_t>(i) * len, s, len);
    RValue_SetString(&result, t);
    QD_FREE(t);
}

QD_BUILTIN(F_StringLower) { ChangeCase<false>(result, BuiltinArgs{args, argc}.TextOrEmpty()); }
QD_BUILTIN(F_StringUpper) { ChangeCase<true>(result, BuiltinArgs{args, argc}.TextOrEmpty()); }

QD_BUILTIN(F_StringLetters) {
    Filter(result, BuiltinArgs{args, argc}.TextOrEmpty(), [](unsigned char c) { return IsLetter(c); });
}
QD_BUILTIN(F_StringDigits) {
    Filter(result, BuiltinArgs{args, argc}.TextOrEmpty(), [](unsigned char c) { return IsDigit(c); });
}
QD_BUILTIN(F_StringLettersDigits) {
    Filter(result, BuiltinArgs{args, argc}.TextOrEmpty(), [](unsigned char c) { return IsLetter(c) || IsDigit(c); });
}

QD_BUILTIN(F_StringFormat) {
    if (argc > 0 && args[0].kind == VALUE_STRING) {
        result = args[0];
        return;
    }
    const double x = BuiltinArgs{args, argc}.Real();
    int64_t total = BuiltinArgs{args, argc}.At(1).Int();
    int64_t decimals = BuiltinArgs{args, argc}.At(2).Int();
    if (total < 0) total = 0;
    if (decimals < 0) decimals = 0;
    // Formatted into a buffer of the size the text needs; width and precision are kept to sizes a
    // text can sensibly have.
    constexpr int64_t kLimit = 4096;
    // The field width is the sum of both arguments, added in 64 bits so that two large values
    // cannot overflow. For 3.14159 with 5 and 2 the format is %7.2f, giving "3.14" after three
    // spaces.
    int64_t width = total + decimals;
    if (width > kLimit) width = kLimit;
    if (decimals > kLimit) decimals = kLimit;
    const int w = static_cast<int>(width), d = static_cast<int>(decimals);
    // A first pass only measures: the width is a minimum, and a large number can need far more
    // characters than that.
    const int n = snprintf(nullptr, 0, "%*.*f", w, d, x);
    char* t = static_cast<char*>(QD_ALLOC(static_cast<size_t>(n > 0 ? n : 0) + 1, false));
    snprintf(t, static_cast<size_t>(n > 0 ? n : 0) + 1, "%*.*f", w, d, x);
    RValue_SetString(&result, t);
    QD_FREE(t);
}

QD_BUILTIN(F_StringHashToNewline) {
    char* converted = nullptr;
    const char* s;
    if (argc > 0 && (args[0].kind & KIND_MASK) == VALUE_STRING) {
        s = RValue_GetText(&args[0]);
        if (!s) s = "";
    } else {
        RValue unset;
        unset.kind = VALUE_UNSET;
        // A value that is not a string is turned into a new text, which this function owns and
        // frees at the end; a missing argument is converted as an unset value.
        converted = Value_ToNewText(argc > 0 ? &args[0] : &unset);
        s = converted;
    }
    TextBuffer b;
    b.Reserve(static_cast<int32_t>(strlen(s)) + 1);
    bool escaped = false;
    for (const char* p = s; *p;) {
        const char* start = p;
        const uint32_t c = UTF8_DecodeChar(&p);
        // The backslash stays in the output and shields the next character: "a#b" becomes a, CR,
        // LF, b, while "a\#b" comes out as it went in.
        if (c == '\\') {
            escaped = true;
            b.Append(start, static_cast<size_t>(p - start));
        } else if (c == '#' && !escaped) {
            b.Append("\r\n", 2);
        } else {
            escaped = false;
            b.Append(start, static_cast<size_t>(p - start));
        }
    }
    b.Append("", 0);  // terminated even when nothing was appended
    RValue_SetString(&result, b.data);
    b.Free();
    if (converted) QD_FREE(converted);
}

QD_BUILTIN(F_Chr) {
    const int32_t code = BuiltinArgs{args, argc}.Int();
    char buf[4] = {0, 0, 0, 0};
    if (code <= 127) {
        buf[0] = static_cast<char>(code & 0x7F);
    } else if (code <= 2047) {
        // Two bytes hold 11 bits. For 233 the upper part is 3 and the lower 0x29, which gives C3
        // A9.
        buf[0] = static_cast<char>(0xC0 | (code >> 6));
        buf[1] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // Three bytes hold 16 bits, so the code is cut to that, and the fourth byte of buf stays 0
        // as terminator. For 0x20AC the bytes are E2 82 AC.
        const uint32_t c = static_cast<uint32_t>(code) & 0xFFFF;
        buf[0] = static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
        buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    RValue_SetString(&result, buf);
}

QD_BUILTIN(F_AnsiChar) {
    const int32_t code = BuiltinArgs{args, argc}.Int();
    const char buf[2] = {static_cast<char>(code & 0xFF), 0};
    RValue_SetString(&result, buf);
}

QD_BUILTIN(F_Ord) {
    const char* s = BuiltinArgs{args, argc}.TextOrEmpty();
    // Only the first character counts. An empty text gives 0 here, where string_ord_at gives -1.
    RValue_SetReal(&result, *s ? static_cast<double>(UTF8_DecodeChar(&s)) : 0.0);
}
