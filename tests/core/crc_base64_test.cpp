/*
 * Checks the CRC-32, Base64 and wide-to-narrow helpers against fixed vectors, with zlib as a
 * second opinion for the CRC. The Base64 tests fill each output buffer with a marker byte before
 * the call, so a missing terminator or a write past the limit shows up as a wrong value. Decoding
 * is tried with and without the terminator flag and with output sizes down to zero.
 */
#include "core/crc_base64.h"
#include "core/memory_manager.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

TEST(Crc32, NoFinalInversion) {
    // 0x340BC6D9 is the bitwise complement of 0xCBF43926, the standard CRC-32 check value for
    // these nine digits.
    EXPECT_EQ(CRC32_Buffer("123456789", 9), 0x340BC6D9u);
    EXPECT_EQ(CRC32_String("123456789"), 0x340BC6D9u);
    // With no bytes to process, the result is the untouched starting register, all ones. Null,
    // zero and negative lengths must end there too.
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Buffer("abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Buffer("abc", -5), 0xFFFFFFFFu);
    // Against zlib's standard CRC-32, which inverts at the end.
    std::string all;
    // Every byte value is covered, so a signed char of 0x80 or more used wrongly as a table index
    // would change the result.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    all += "The quick brown fox";
    const uint32_t standard = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(all.data()), static_cast<uInt>(all.size())));
    EXPECT_EQ(CRC32_Buffer(all.data(), static_cast<int64_t>(all.size())), ~standard);
}

TEST(Base64, EncodesRfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}};
    for (const auto& [plain, coded] : vectors) {
        char out[16];
        std::memset(out, 'X', sizeof out);
        Base64_Encode(plain, static_cast<int64_t>(std::strlen(plain)), out);
        EXPECT_STREQ(out, coded) << plain;
    }
    // The bits regroup as 111110 111111 111110 111111, that is 62, 63, 62, 63, which reach the
    // last two alphabet characters.
    const uint8_t high[] = {0xFB, 0xFF, 0xBF};
    char out[8];
    Base64_Encode(high, 3, out);
    EXPECT_STREQ(out, "+/+/");
}

TEST(Base64, DecodesAndStopsWhereTheTextEnds) {
    struct Case { const char* text; std::string bytes; };
    const Case cases[] = {
        {"Zm9vYmFy", "foobar"}, {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"YWJj", "abc"},
        {"YWI", "ab"},           {"YWI=", "ab"},         {"YQ", "a"},            {"Y", ""},
        {"YWJj\nYWJj", "abc"},  {"YWJj YWJj", "abc"},   {"YW=Jj", "a"},         {"YWJj\xC3\xA9YQ", "abc"},
        {"+/+/", "\xFB\xFF\xBF"}, {"", ""}};
    for (const auto& c : cases) {
        uint8_t out[32];
        std::memset(out, 0xEE, sizeof out);
        Base64_Decode(c.text, sizeof out, out, true);
        // The string is built up to the first zero byte, so this also proves that the terminator
        // was written over the 0xEE filling.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), c.bytes) << c.text;
    }

    // Without the flag nothing follows the decoded bytes.
    uint8_t raw[8];
    std::memset(raw, 0xEE, sizeof raw);
    Base64_Decode("YWJj", sizeof raw, raw, false);
    EXPECT_EQ(raw[3], 0xEE);

    // Out size 2: one byte and its terminator; out size 1: only the terminator.
    uint8_t small[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    Base64_Decode("YWJj", 2, small, true);
    EXPECT_EQ(small[0], 'a');
    EXPECT_EQ(small[1], 0);
    EXPECT_EQ(small[2], 0xEE);
    Base64_Decode("YWJj", 1, small, true);
    EXPECT_EQ(small[0], 0);
    Base64_Decode("YWJj", 0, small + 2, true);  // no room at all: nothing written
    EXPECT_EQ(small[2], 0xEE);
}

TEST(SmallUtilities, WideToNarrowKeepsLowBytes) {
    const char16_t wide[] = {u'G', u'a', 0x00E9, 0x0142, 0};
    char* narrow = Common_WideToNarrow(wide);
    ASSERT_NE(narrow, nullptr);
    // One byte per UTF-16 unit: 0x0142 becomes 0x42, its high byte dropped.
    EXPECT_EQ(std::strlen(narrow), 4u);
    EXPECT_EQ(static_cast<unsigned char>(narrow[2]), 0xE9);
    EXPECT_EQ(static_cast<unsigned char>(narrow[3]), 0x42);
    // The caller owns the returned string and gives it back to the memory manager.
    MemoryManager_Free(narrow);
    EXPECT_EQ(Common_WideToNarrow(nullptr), nullptr);
}
