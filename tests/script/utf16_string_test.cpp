// UTF-16 copies of UTF-8 text, the code point reader and the growing text appenders.
#include "script/utf16_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory_manager.h"

namespace {
std::vector<uint16_t> Units(const C_UTF16String& s) { return std::vector<uint16_t>(s.units, s.units + s.length); }
}  // namespace

TEST(UTF16String, UnitsOfEachSequenceLength) {
    const struct { const char* text; std::vector<uint16_t> units; } cases[] = {
        {"abc", {'a', 'b', 'c'}},
        {"\xE2\x82\xAC", {0x20AC}},              // three bytes, one unit
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},  // four bytes, a surrogate pair
        {"\xD0\x96", {0x416}},                   // Cyrillic, two bytes
        {"", {}},
        {"a\xE2\x82", {'a', 0x82 | (0x2 << 6)}},  // cut short: nothing read past the end
    };
    for (const auto& c : cases) {
        C_UTF16String s(c.text);
        EXPECT_EQ(s.length, static_cast<int32_t>(c.units.size())) << c.text;
        EXPECT_EQ(Units(s), c.units) << c.text;
        if (c.units.empty()) {
            EXPECT_EQ(s.units, nullptr);
        }
    }
}

TEST(UTF16String, IndexOf) {
    C_UTF16String abc("abc"), empty(""), bc("bc"), cd("cd"), c("c");
    EXPECT_EQ(abc.IndexOf(empty, 10), 3);
    EXPECT_EQ(abc.IndexOf(empty, 1), 1);
    EXPECT_EQ(abc.IndexOf(bc, 0), 1);
    EXPECT_EQ(abc.IndexOf(bc, 2), -1);
    EXPECT_EQ(abc.IndexOf(cd, 0), -1);  // would run past the end
    EXPECT_EQ(abc.IndexOf(c, 3), -1);
    C_UTF16String emoji("x\xF0\x9F\x98\x80y"), low("\xED\xB8\x80");  // a lone low surrogate's unit
    EXPECT_EQ(emoji.IndexOf(low, 0), 2);
}

TEST(UTF16String, CodePointReaderAndAppenders) {
    CodePointReader r("a\xF0\x9F\x98\x80");
    EXPECT_EQ(r.Next(), uint32_t('a'));
    EXPECT_EQ(r.Next(), 0x1F600u);
    EXPECT_EQ(r.Next(), 0u);
    char* buf = static_cast<char*>(QD_ALLOC(4, true));
    FixedText t{buf, 4};
    EXPECT_EQ(t.AppendChar('x'), 2u);
    EXPECT_EQ(t.AppendChar(0), 1u);
    EXPECT_EQ(t.AppendText("longer than four"), 17u);  // the buffer grows
    EXPECT_STREQ(t.text, "xlonger than four");
    EXPECT_GE(t.capacity, std::strlen(t.text) + 1);
    QD_FREE(t.text);
}
