// Buffers: typed writes and reads at the alignment, the fixed, grow and wrap rules at the end, seek, peek,
// fill, digests across a wrap's end, Base64, zlib, the fast kind; the table's ids.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "io/buffer.h"
#include "io/digest.h"
#include "support/console_capture.h"

namespace {
// Drives the buffer kinds directly through IBuffer and compares raw bytes, result codes, positions
// and ids with literal expectations. Buffers from the fixture's Make start filled with EE, so a
// byte that no write reached shows in the hex dump. Most tests place the position with Seek, act
// once and then look at the position as well as the data, since a refused operation must leave
// both alone. The buffer table and the inflate limit are shared by the whole process, so the
// teardown resets them.
RValue BufNum(double d) { return RValue(d); }
// RValue_InitString gives the value its own string; the write loop lets it go with
// RValue_SetUndefined.
RValue BufText(const char* s) {
    RValue v;
    RValue_InitString(&v, s);
    return v;
}
std::string BufHex(const IBuffer& b) {
    std::string s;
    // Two hex digits and the terminating zero.
    char t[3];
    // Runs over Size() and ignores the position, so bytes behind the last write are in the dump
    // too.
    for (int64_t i = 0; i < b.Size(); ++i) {
        std::snprintf(t, sizeof t, "%02X", b.Data()[i]);
        s += t;
    }
    return s;
}

class Buffers : public ::testing::Test {
protected:
    void TearDown() override {
        // The table test expects its first buffer to get id 0, so no buffer may be left over from
        // an earlier test.
        Buffer_DeleteAll();
        // InflateStopsAtItsLimit changes this limit for the whole process; it must not reach the
        // tests that run after it.
        Buffer_SetInflateLimit(0);
    }
    IBuffer* Make(int64_t size, int32_t kind, int32_t alignment) {
        // A refused size gives id -1, for which Buffer_Get returns null. The expectation then
        // reports it, the fill is skipped and the null goes on to the caller.
        IBuffer* b = Buffer_Get(Buffer_Create(size, kind, alignment));
        EXPECT_NE(b, nullptr);
        if (b) std::memset(b->Data(), 0xEE, size_t(size));  // untouched bytes show as EE
        return b;
    }
};

// Typed writes: where the bytes land, the results, the position and the wrap offset after them.
struct BufferWriteCase {
    const char* what;
    int32_t kind;
    int64_t size;
    int32_t alignment;
    // Offset from the start, set with Seek before the first write.
    int64_t start;
    // Numbers are parsed with base 0, so "258", "-1" and "0x04030201" all work.
    std::vector<std::pair<int32_t, const char*>> writes;  // type, value (text for the string types, else a number)
    // One result per write, in order: 0 for done, -1 for a type that is refused, -2 for no room.
    std::vector<int> results;
    // Hex of the whole buffer, or of its leading bytes for a grow buffer that started with 0 or 1
    // byte.
    const char* bytes;
    int64_t position;
    // What is added to the position so that alignment follows the endless stream when a wrap
    // buffer's size is no multiple of it. With size 6 and alignment 4, after 8 bytes the position
    // is 2 and the offset 2, and 2 + 2 is aligned; after 12 bytes both are 0.
    int32_t wrapOffset;
};

TEST_F(Buffers, TypedWritesAlignGrowAndWrapAsTheKindSays) {
    // Values are stored low byte first: 0x04030201 at 6 in a wrap buffer of 8 puts 01 02 at 6 and
    // 7, 03 04 at 0 and 1, and leaves the position at 2. Bytes gained by growing show as 00, not
    // EE, because Make marks only the first allocation.
    const BufferWriteCase cases[] = {
        {"alignment 4: u8 then u32 at 4", eBuffer_Fixed, 8, 4, 0, {{eBuffer_U8, "1"}, {eBuffer_U32, "2"}}, {0, 0},
         "01EEEEEE02000000", 8, 0},
        {"alignment 512 acts as 1", eBuffer_Fixed, 5, 512, 0, {{eBuffer_U8, "1"}, {eBuffer_U32, "2"}}, {0, 0}, "0102000000",
         5, 0},
        {"alignment 1024 acts as 1", eBuffer_Fixed, 5, 1024, 0, {{eBuffer_U8, "1"}, {eBuffer_U32, "2"}}, {0, 0},
         "0102000000", 5, 0},
        {"fixed 4 at 2: u32 refused, u16 fits, u8 at the end refused", eBuffer_Fixed, 4, 1, 2,
         {{eBuffer_U32, "7"}, {eBuffer_U16, "258"}, {eBuffer_U8, "1"}}, {-2, 0, -2}, "EEEE0201", 4, 0},
        {"grow 1 doubles to 4 for \"abc\"", eBuffer_Grow, 1, 1, 0, {{eBuffer_String, "abc"}}, {0}, "61626300", 4, 0},
        {"empty grow takes the width it needs", eBuffer_Grow, 0, 1, 0, {{eBuffer_U32, "1"}, {eBuffer_U8, "2"}}, {0, 0},
         "0100000002000000", 5, 0},
        {"wrap 8 at 6: u32 split over the end", eBuffer_Wrap, 8, 1, 6, {{eBuffer_U32, "0x04030201"}}, {0},
         "0304EEEEEEEE0102", 2, 0},
        {"wrap 8 at 6, alignment 4: aligned 8 wraps to 0", eBuffer_Wrap, 8, 4, 6, {{eBuffer_U32, "0x04030201"}}, {0},
         "01020304EEEEEEEE", 4, 0},
        {"wrap 6, alignment 4: second u32 at 4,5,0,1; third at 2", eBuffer_Wrap, 6, 4, 0,
         {{eBuffer_U32, "0x11111111"}, {eBuffer_U32, "0x22222222"}}, {0, 0}, "222211112222", 2, 2},
        {"wrap 6, alignment 4: the third u32 continues the stream at 8", eBuffer_Wrap, 6, 4, 0,
         {{eBuffer_U32, "0x11111111"}, {eBuffer_U32, "0x22222222"}, {eBuffer_U32, "0x33333333"}}, {0, 0, 0},
         "222233333333", 0, 0},
        {"f16 and unknown types are refused", eBuffer_Fixed, 4, 1, 0, {{eBuffer_F16, "1"}, {99, "1"}}, {-1, -1}, "EEEEEEEE",
         0, 0},
        {"every numeric type's layout", eBuffer_Grow, 1, 1, 0,
         {{eBuffer_S8, "-1"}, {eBuffer_S16, "-2"}, {eBuffer_F32, "1"}, {eBuffer_Bool, "1"}, {eBuffer_U64, "-1"}}, {0, 0, 0, 0, 0},
         "FFFEFF0000803F01FFFFFFFFFFFFFFFF", 16, 0},
    };
    for (const BufferWriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        IBuffer* b = Make(c.size, c.kind, c.alignment);
        b->Seek(0, c.start);
        for (size_t i = 0; i < c.writes.size(); ++i) {
            const auto [type, text] = c.writes[i];
            // The number goes through a double, which holds every value in the table exactly.
            RValue v = (type == eBuffer_String || type == eBuffer_Text) ? BufText(text) : BufNum(double(std::strtoll(text, nullptr, 0)));
            EXPECT_EQ(b->Write(type, v), c.results[i]) << "write " << i;
            RValue_SetUndefined(&v);
        }
        // A buffer that grew by doubling can be larger than the bytes a case lists, so only the
        // prefix is compared.
        if (c.kind == eBuffer_Grow && c.size <= 1) {
            EXPECT_EQ(BufHex(*b).substr(0, std::strlen(c.bytes)), c.bytes);
        } else {
            EXPECT_EQ(BufHex(*b), c.bytes);
        }
        EXPECT_EQ(b->Position(), c.position);
        EXPECT_EQ(b->WrapOffset(), c.wrapOffset);
        // Frees the case's buffer before the next one; b must not be used after this.
        Buffer_DeleteAll();
    }
}

TEST_F(Buffers, ReadsGiveTheTypesValuesAndRefuseOutsideTheBuffer) {
    IBuffer* b = Make(4, eBuffer_Fixed, 1);
    // The same four FF bytes give a different value for each type: 4294967295 as u32, -1 as s32
    // and a NaN as f32.
    std::memset(b->Data(), 0xFF, 4);
    RValue out;
    ASSERT_EQ(b->Read(eBuffer_U32, &out), 0);
    // The upper half of the u32 range does not fit in an int32, so the value comes back as an
    // int64.
    EXPECT_EQ(out.kind, uint32_t(VALUE_INT64));
    EXPECT_EQ(out.v64, 4294967295);
    // Each read of four bytes moves the position to the end, so it has to go back before the next
    // type.
    b->Seek(0, 0);
    ASSERT_EQ(b->Read(eBuffer_S32, &out), 0);
    EXPECT_EQ(out.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(out.v32, -1);
    b->Seek(0, 0);
    ASSERT_EQ(b->Read(eBuffer_F32, &out), 0);
    EXPECT_TRUE(std::isnan(out.val));
    // At the end: -1 with real -3. Part of a value left: the same, the position stays.
    EXPECT_EQ(b->Read(eBuffer_U8, &out), -1);
    EXPECT_EQ(out.val, -3.0);
    b->Seek(0, 2);
    EXPECT_EQ(b->Read(eBuffer_U32, &out), -1);
    EXPECT_EQ(out.val, -3.0);
    EXPECT_EQ(b->Position(), 2);

    // A string without a zero byte before the used size: up to it, and one past.
    IBuffer* s = Make(8, eBuffer_Fixed, 1);
    std::memcpy(s->Data(), "abcdefgh", 8);
    ASSERT_EQ(s->Read(eBuffer_String, &out), 0);
    EXPECT_STREQ(RValue_GetText(&out), "abcdefgh");
    EXPECT_EQ(s->Position(), 9);
    RValue_SetUndefined(&out);
}

TEST_F(Buffers, SeekAndPeekCases) {
    IBuffer* fixed = Make(10, eBuffer_Fixed, 1);
    // Base 0 counts from the start, 1 from the position and 2 back from the end, here 10 - 3 = 7.
    // In a fixed buffer a target below 0 is held at 0.
    EXPECT_EQ(fixed->Seek(2, 3), 7);
    EXPECT_EQ(fixed->Seek(0, -5), 0);
    EXPECT_EQ(fixed->Seek(1, -5), 0);
    EXPECT_EQ(fixed->Seek(7, 4), 0);  // an unknown base changes nothing
    IBuffer* wrap = Make(10, eBuffer_Wrap, 1);
    wrap->Seek(0, 1);
    // A wrap buffer takes the target modulo its size: 1 - 3 = -2 becomes 8, and then 8 + 25 = 33
    // becomes 3.
    EXPECT_EQ(wrap->Seek(1, -3), 8);
    EXPECT_EQ(wrap->Seek(1, 25), 3);

    fixed->Data()[9] = 0x34;
    fixed->Data()[0] = 0x12;
    // 42 is a marker: a refused Peek must leave the output value as it was, unlike a refused Read,
    // which sets -3.
    RValue out = BufNum(42);
    // A u16 at 9 needs bytes 9 and 10, and a fixed buffer of 10 ends at 9.
    fixed->Peek(9, eBuffer_U16, &out);
    EXPECT_EQ(out.val, 42.0);  // untouched
    fixed->Peek(-1, eBuffer_U8, &out);
    EXPECT_EQ(out.val, 42.0);
    wrap->Data()[9] = 0x34;
    wrap->Data()[0] = 0x12;
    // The low byte 34 comes from the last place and the high byte 12 from place 0, which makes
    // 0x1234. Offset 19 is 9 modulo 10 and reads the same pair.
    wrap->Peek(9, eBuffer_U16, &out);
    EXPECT_EQ(out.v32, 0x1234);
    wrap->Peek(19, eBuffer_U16, &out);
    EXPECT_EQ(out.v32, 0x1234);
    // Poke never grows and keeps the position.
    IBuffer* grow = Make(2, eBuffer_Grow, 1);
    // A u16 at 1 would end at 3, past the size of 2.
    grow->Poke(1, eBuffer_U16, BufNum(1));
    EXPECT_EQ(grow->Size(), 2);
    grow->Poke(0, eBuffer_U16, BufNum(0x0102));
    EXPECT_EQ(BufHex(*grow), "0201");
    EXPECT_EQ(grow->Position(), 0);
}

TEST_F(Buffers, FillPadsToTheAlignment) {
    IBuffer* a1 = Make(10, eBuffer_Fixed, 1);
    // A size of -1 fills to the end. The u32 values go in every 4 bytes, at 0 and 4; the last 2
    // bytes cannot hold a third one and become 00 instead of keeping EE.
    a1->Fill(0, -1, eBuffer_U32, BufNum(7), -1, true);
    EXPECT_EQ(BufHex(*a1), "07000000070000000000");
    IBuffer* a8 = Make(10, eBuffer_Fixed, 8);
    // With alignment 8 the second value would start at 8, where only 2 bytes are left, so all
    // after the first value is zeros.
    a8->Fill(0, -1, eBuffer_U32, BufNum(7), -1, true);
    EXPECT_EQ(BufHex(*a8), "07000000000000000000");
    // A wrap buffer goes round from an offset taken modulo the size.
    IBuffer* w = Make(4, eBuffer_Wrap, 1);
    // Offset -1 is 3 modulo 4: 01 goes to 3, 02 to 0, then 01 to 1 and 02 to 2.
    w->Fill(-1, 4, eBuffer_U16, BufNum(0x0201), -1, true);
    EXPECT_EQ(BufHex(*w), "02010201");
    // Outside a fixed buffer: nothing.
    a1->Fill(10, 2, eBuffer_U8, BufNum(1), -1, true);
    a1->Fill(-1, 2, eBuffer_U8, BufNum(1), -1, true);
    EXPECT_EQ(BufHex(*a1), "07000000070000000000");
}

TEST_F(Buffers, DigestsRunAcrossAWrapsEndAndStopAtAFixedOne) {
    IBuffer* w = Make(8, eBuffer_Wrap, 1);
    IBuffer* f = Make(8, eBuffer_Fixed, 1);
    std::memcpy(w->Data(), "ABCDEFGH", 8);
    std::memcpy(f->Data(), "ABCDEFGH", 8);
    RValue out;
    w->MD5(&out, 6, 4);  // G H A B
    // The expected text is the digest of the same letters hashed in one contiguous piece.
    Md5 m;
    m.Update(reinterpret_cast<const uint8_t*>("GHAB"), 4);
    EXPECT_STREQ(RValue_GetText(&out), m.HexDigest().c_str());
    w->SHA1(&out, 6, 4);
    Sha1 s;
    s.Update(reinterpret_cast<const uint8_t*>("GHAB"), 4);
    EXPECT_STREQ(RValue_GetText(&out), s.HexDigest().c_str());
    f->MD5(&out, 6, 4);  // cut at the end: G H
    Md5 m2;
    m2.Update(reinterpret_cast<const uint8_t*>("GH"), 2);
    EXPECT_STREQ(RValue_GetText(&out), m2.HexDigest().c_str());
    RValue_SetUndefined(&out);
}

// The published vectors of both digests (SHA-1 on the SHA instructions where the processor has them and on
// the portable rounds), whole and fed in pieces that split blocks.
TEST(Digests, PublishedVectorsOnEveryPathAndInAnyPieces) {
    struct Case {
        std::string text;
        const char* md5;
        const char* sha1;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // 63, 64 and 65 stand around the 64-byte block of both digests, and size_t(-1) feeds the whole
    // text at once because the minimum below cuts it to what is left.
    const size_t pieces[] = {1, 63, 64, 65, 999, size_t(-1)};
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.text.data());
        for (size_t piece : pieces) {
            if (piece < 64 && c.text.size() > 100000) continue;  // byte-sized pieces of the long text add nothing
            Md5 md5;
            Sha1 best, portable(Sha1::Path::Portable);
            // The empty text makes no Update call at all, so its digest comes from the padding
            // alone. The largest piece cannot overflow the counter, as it is added only once, to
            // 0.
            for (size_t at = 0; at < c.text.size(); at += piece) {
                const size_t n = std::min(piece, c.text.size() - at);
                md5.Update(bytes + at, n);
                best.Update(bytes + at, n);
                portable.Update(bytes + at, n);
            }
            SCOPED_TRACE(c.text.substr(0, 20) + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(md5.HexDigest(), c.md5);
            EXPECT_EQ(best.HexDigest(), c.sha1);
            EXPECT_EQ(portable.HexDigest(), c.sha1);
        }
    }
}

// Lengths around the padding's edges (55, 56, 63, 64 mod 64) on random bytes: both SHA-1 paths agree, and a
// digest fed in one piece equals one fed in two.
TEST(Digests, PathsAgreeAtEveryPaddingEdge) {
    std::vector<uint8_t> bytes(64 * 40);
    // A fixed seed gives the same bytes on every run; it must not be 0, because the xorshift below
    // would then give zeros forever.
    uint32_t x = 2463534242u;
    for (uint8_t& b : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = uint8_t(x);
    }
    // 7 shares no factor with 64, so the lengths pass through every remainder of the block size:
    // 119 leaves 55 and 56 leaves 56.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        Sha1 best, portable(Sha1::Path::Portable), split;
        best.Update(bytes.data(), n);
        portable.Update(bytes.data(), n);
        // The cut at a third is rarely on a block boundary, and for n = 0 both parts are empty.
        split.Update(bytes.data(), n / 3);
        split.Update(bytes.data() + n / 3, n - n / 3);
        const std::string digest = best.HexDigest();
        EXPECT_EQ(portable.HexDigest(), digest) << n;
        EXPECT_EQ(split.HexDigest(), digest) << n;
        Md5 whole, halves;
        whole.Update(bytes.data(), n);
        halves.Update(bytes.data(), n / 2);
        halves.Update(bytes.data() + n / 2, n - n / 2);
        EXPECT_EQ(whole.HexDigest(), halves.HexDigest()) << n;
    }
}

TEST_F(Buffers, CompressRoundTripAndAStreamThatIsNotZlib) {
    IBuffer* b = Make(1000, eBuffer_Fixed, 1);
    for (int i = 0; i < 1000; ++i) b->Data()[i] = uint8_t(i % 7);
    int64_t n = 0;
    uint8_t* z = b->Compress(0, -1, &n);
    ASSERT_NE(z, nullptr);
    // The compressed block is handed to the new buffer with true and not freed here, whereas the
    // results that stay with the test are released with std::free.
    IBuffer* zb = Buffer_Get(Buffer_WrapMemory(z, n, true));
    int64_t m = 0;
    uint8_t* back = zb->Decompress(&m);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(m, 1000);
    EXPECT_EQ(std::memcmp(back, b->Data(), 1000), 0);
    std::free(back);
    // One byte compresses too (the old n + n/100 + 12 room is short for it).
    ASSERT_NE(z = b->Compress(0, 1, &n), nullptr);
    std::free(z);

    // Capturing starts after the successful calls, so the text compared below is from the failing
    // one alone.
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    std::memcpy(b->Data(), "not a zlib stream", 17);
    EXPECT_EQ(b->Decompress(&m), nullptr);
    EXPECT_EQ(debug.Text(), "inflate failed with error:{0}\n");
}

TEST_F(Buffers, InflateStopsAtItsLimit) {
    std::vector<uint8_t> zeros(1 << 20, 0);
    // compressBound gives the room for the worst case; compress2 then lowers n to the length
    // really written, which is the size the buffer gets.
    uLongf n = compressBound(uLong(zeros.size()));
    auto* z = static_cast<uint8_t*>(std::malloc(n));
    ASSERT_EQ(compress2(z, &n, zeros.data(), uLong(zeros.size()), 9), Z_OK);
    IBuffer* bomb = Buffer_Get(Buffer_WrapMemory(z, int64_t(n), true));
    // The limit is on the inflated size: 1 MiB of zeros is over 64 KiB however small the stream
    // is, and it fails with the message a broken stream gives.
    Buffer_SetInflateLimit(64 * 1024);
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    int64_t m = 0;
    EXPECT_EQ(bomb->Decompress(&m), nullptr);
    EXPECT_EQ(debug.Text(), "inflate failed with error:{0}\n");
    // 2 MiB is above the 1 MiB result, so the same stream now inflates in full.
    Buffer_SetInflateLimit(2 << 20);
    uint8_t* whole = bomb->Decompress(&m);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(m, 1 << 20);
    std::free(whole);
}

TEST_F(Buffers, Base64DecodeKeepsItsTrailingZeros) {
    IBuffer* e = Buffer_Get(Buffer_CreateEmpty());
    ASSERT_TRUE(e->Base64Decode("", 0, -1));
    EXPECT_EQ(BufHex(*e), "00000000");
    IBuffer* f = Buffer_Get(Buffer_CreateEmpty());
    ASSERT_TRUE(f->Base64Decode("AAAA", 0, -1));
    // Four characters decode to 3 bytes, and the size is 4 more than that.
    EXPECT_EQ(f->Size(), 7);
    IBuffer* g = Make(3, eBuffer_Fixed, 1);
    std::memcpy(g->Data(), "abc", 3);
    RValue out;
    g->Base64Encode(&out, 0, -1);
    EXPECT_STREQ(RValue_GetText(&out), "YWJj");
    RValue_SetUndefined(&out);
}

TEST_F(Buffers, FastBuffersTakeOnlyBytes) {
    // The alignment of 4 has no effect on this kind: two u8 writes fill both bytes, where an
    // aligned second write would start at 4.
    IBuffer* b = Make(2, eBuffer_Fast, 4);
    EXPECT_EQ(b->Write(eBuffer_U16, BufNum(1)), -4);
    // Only the low byte is kept: 0x1FF is stored as 0xFF and read back as 255.
    EXPECT_EQ(b->Write(eBuffer_U8, BufNum(0x1FF)), 0);
    EXPECT_EQ(b->Write(eBuffer_U8, BufNum(2)), 0);
    EXPECT_EQ(b->Write(eBuffer_U8, BufNum(3)), -2);
    b->Seek(0, 0);
    RValue out;
    EXPECT_EQ(b->Read(eBuffer_U8, &out), 0);
    // This kind returns a real, where the typed reads of the other kinds return integers for
    // integer types.
    EXPECT_EQ(out.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(out.val, 255.0);
    EXPECT_EQ(b->Read(eBuffer_S8, &out), -4);
    b->Seek(0, 2);
    // At the end it gives -2 and the value 0, not the -1 and -3 of a fixed buffer.
    EXPECT_EQ(b->Read(eBuffer_U8, &out), -2);
    EXPECT_EQ(out.val, 0.0);
}

TEST_F(Buffers, RefusedSizesAndCountsChangeNothing) {
    IBuffer* b = Make(4, eBuffer_Grow, 1);
    EXPECT_FALSE(b->Resize(-1));
    EXPECT_FALSE(b->Resize(kBufferMaxSize + 1));
    EXPECT_EQ(b->Size(), 4);
    EXPECT_EQ(Buffer_Create(-5, eBuffer_Fixed, 1), -1);
    EXPECT_EQ(b->WriteBytes("x", INT64_MAX / 2, 4), 0);
    b->Seek(0, INT64_MAX);  // held inside 32 bits
    // Even a grow buffer refuses a write that far out instead of growing to reach it.
    EXPECT_EQ(b->Write(eBuffer_U8, BufNum(1)), -2);
    EXPECT_EQ(b->Size(), 4);
    uint8_t src[4] = {1, 2, 3, 4};
    EXPECT_EQ(IBuffer::CopyIn(b, src, 4, 0, 4, kBufferMaxSize, true, false, false), -1);
}

TEST_F(Buffers, TableIdsAreLowestFreeSlotsAndTheTableDoubles) {
    EXPECT_EQ(Buffer_Create(4, eBuffer_Fixed, 1), 0);
    EXPECT_EQ(Buffer_Create(4, eBuffer_Fixed, 1), 1);
    EXPECT_EQ(Buffer_Create(4, eBuffer_Fixed, 1), 2);
    EXPECT_TRUE(Buffer_Delete(1));
    EXPECT_EQ(Buffer_Create(4, eBuffer_Fixed, 1), 1);
    EXPECT_EQ(Buffer_TableCapacity(), 32u);
    // Ids 0, 1 and 2 are in use, so these 29 buffers take 3 to 31 and fill the table exactly
    // without making it grow.
    for (int i = 3; i < 32; ++i) Buffer_Create(1, eBuffer_Grow, 1);
    EXPECT_EQ(Buffer_TableCapacity(), 32u);
    EXPECT_EQ(Buffer_Create(1, eBuffer_Grow, 1), 32);  // the 33rd
    EXPECT_EQ(Buffer_TableCapacity(), 64u);
    // 33 lies inside the new capacity but is a free slot, 64 is the first index past the table,
    // and the two extremes are far outside it.
    for (int32_t bad : {-1, 33, 64, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(Buffer_Get(bad), nullptr) << bad;
        EXPECT_FALSE(Buffer_Delete(bad)) << bad;
    }
}
}  // namespace
