// UTF-16 copies of the runner's UTF-8 strings, as ECMAScript measures and indexes strings in UTF-16 code
// units: C_UTF16String (owned by a pointer value through COwnedObject), the code point reader over UTF-8
// text and the two appenders of replacement text.
// UTF-8 is decoded by its lead byte's class with the continuation bytes' low six bits (no validation); a
// sequence cut short by the end of the text reads only up to its terminator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/value.h"

// What a pointer value whose flags have RVALUE_FLAG_OWNED deletes when released.
class COwnedObject : public RValuePointee {
public:
    ~COwnedObject() override = default;
};

class C_UTF16String : public COwnedObject {
public:
    explicit C_UTF16String(const char* text);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    // The first position >= start where s occurs (code units compared), or -1; an empty s gives
    // min(start, length).
    int32_t IndexOf(const C_UTF16String& s, int32_t start) const;

    uint16_t* units = nullptr;  // null when empty; no terminator
    int32_t length = 0;
};

struct CodePointReader {
    const char* start;
    const char* cursor;
    explicit CodePointReader(const char* text) : start(text), cursor(text) {}
    // The next code point, 0 at the terminator (the cursor then stands past it).
    uint32_t Next();
};

// Appends behind the current end of a zero-terminated buffer the caller sized; the buffer grows (through
// the memory manager) when an append would not fit.
struct FixedText {
    char* text;
    size_t capacity;  // bytes the buffer holds, terminator included
    // Bytes written with the terminator: 2, or 1 for the character 0 (nothing appended).
    size_t AppendChar(char c);
    size_t AppendText(const char* s);

private:
    void Reserve(size_t more);
};

// Appends code units as UTF-8: a high surrogate followed by a low one is one code point, any other
// surrogate is written as the three-byte form of its own value, and a unit 0 ends the text there.
void JS_UTF16ToUTF8(std::string* out, const uint16_t* units, size_t count);
// Appends one code point as UTF-8 (one to four bytes; surrogates in their three-byte form).
void JS_AppendUTF8(std::string* out, uint32_t c);
