/*
 * Checks CStream, a byte buffer with a position that grows as it is written, and the inflate
 * functions that work on it. Most tests write, move the position, then compare raw bytes or what
 * the readers return. A stream can also look at memory it does not own, marked by m_notOwner, and
 * must copy that block before writing to it. The compression tests make their input with zlib
 * itself and expect either the original bytes or a null stream.
 */
#include "core/stream.h"
#include "core/memory_manager.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Takes the first n bytes whatever the position; n must not exceed the stream's size.
std::vector<uint8_t> Bytes(const CStream& s, int64_t n) { return {s.m_buffer, s.m_buffer + n}; }

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    // compressBound gives an upper limit; compress2 then stores the true length in len, and the
    // vector is cut to it.
    uLongf len = compressBound(data.size());
    std::vector<uint8_t> out(len);
    EXPECT_EQ(compress2(out.data(), &len, data.data(), data.size(), 6), Z_OK);
    out.resize(len);
    return out;
}

std::vector<uint8_t> Sample(size_t n) {
    std::vector<uint8_t> v(n);
    // The fixed seed gives the same bytes on every run.
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>((i % 7 == 0) ? (x >> 24) : i / 13);  // part noise, part runs
    }
    return v;
}

// A stream holding [u32 length][zlib data] the way savers lay it out.
void PutPrefixed(CStream& s, const std::vector<uint8_t>& z, uint32_t length) {
    // The length is given apart from the data so that a test can state a wrong one.
    s.WriteInteger(static_cast<int32_t>(length));
    s.Write(z.data(), static_cast<int64_t>(z.size()));
    s.SetPosition(0);
}
}  // namespace

TEST(Stream, WritersGrowByDoublingAndZeroFill) {
    CStream s(0);
    EXPECT_EQ(s.GetMemory(), nullptr);
    s.WriteInteger(1);
    EXPECT_EQ(s.GetSize(), 4);
    EXPECT_EQ(s.GetPosition(), 4);
    s.WriteInteger(2);
    EXPECT_EQ(s.GetSize(), 8);
    s.WriteInteger(3);
    // The size is that of the whole block, not of the bytes written: 12 bytes are needed, 8
    // doubles to 16, and the last four stay zero.
    EXPECT_EQ(s.GetSize(), 16);
    EXPECT_EQ(s.GetPosition(), 12);
    EXPECT_EQ(Bytes(s, 16), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));

    // A write past the end after seeking leaves a zero gap.
    s.Seek(4, 2);
    // Origin 2 counts from the size: 16 + 4 = 20. The 8 bytes written there need 28, so the block
    // doubles to 32.
    EXPECT_EQ(s.GetPosition(), 20);
    s.WriteInteger64(-2);
    EXPECT_EQ(s.GetSize(), 32);
    EXPECT_EQ(Bytes(s, 20)[16], 0);
    s.SetPosition(20);
    EXPECT_EQ(s.ReadInteger64(), -2);

    EXPECT_EQ(s.Write(nullptr, 4), 0);
    EXPECT_EQ(s.Write("x", -1), 0);
}

TEST(Stream, NumbersAndStringsRoundTrip) {
    CStream s(0);
    s.WriteString("abc");
    // A four-byte length comes first and no terminator is stored.
    EXPECT_EQ(Bytes(s, 7), (std::vector<uint8_t>{3, 0, 0, 0, 97, 98, 99}));
    s.WriteReal(-1.5);
    s.WriteInteger(-7);
    s.WriteString(nullptr);
    s.SetPosition(0);
    char* text = nullptr;
    s.ReadString(&text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    MemoryManager_Free(text);
    EXPECT_EQ(s.ReadReal(), -1.5);
    EXPECT_EQ(s.ReadInteger(), -7);
    // A null string still has its place in the stream and reads back as null.
    s.ReadString(&text);
    EXPECT_EQ(text, nullptr);
}

TEST(Stream, ReadsAtOrPastTheEndReturnZeroAndStay) {
    CStream s(0);
    // One integer fills the first block exactly, so the position is already at the end.
    s.WriteInteger(0x01020304);
    EXPECT_EQ(s.GetSize(), s.GetPosition());
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.GetPosition(), 4);

    CStream t(16);
    EXPECT_EQ(t.Seek(4, 2), 20);
    EXPECT_EQ(t.ReadInteger(), 0);
    EXPECT_EQ(t.GetPosition(), 20);
    uint8_t buf[4];
    EXPECT_EQ(t.Read(buf, 4), 0);
    EXPECT_EQ(t.Read(nullptr, 4), 0);
    // Origin 1 counts from the current position: 20 - 30 = -10.
    EXPECT_EQ(t.Seek(-30, 1), -10);  // a negative position reads nothing
    EXPECT_EQ(t.Read(buf, 4), 0);
    EXPECT_EQ(t.Seek(3, 0x10000 | 0), 3);  // only the low 16 bits of the origin count
    // An unknown origin leaves the position where it was.
    EXPECT_EQ(t.Seek(0, 7), 3);

    // A number or string cut short by the end never reads past the buffer.
    uint8_t two[] = {0x34, 0x12};
    CStream v(0);
    v.SetMemory(two, 2);
    // The array is on the stack, so the stream must not free it.
    v.m_notOwner = 1;
    EXPECT_EQ(v.ReadInteger(), 0x1234);
    uint8_t three[] = {0x01, 0x02, 0x83};
    v.SetMemory(three, 3);
    EXPECT_EQ(v.ReadInteger64(), 0x830201);  // zero-extended, the top bit of the last byte read is no sign
    // The length claims 0x7FFFFFFF bytes but only two follow; the text is cut to those two and
    // terminated.
    uint8_t longString[] = {0xFF, 0xFF, 0xFF, 0x7F, 'h', 'i'};
    v.SetMemory(longString, sizeof longString);
    char* text = nullptr;
    v.ReadString(&text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hi");
    MemoryManager_Free(text);
}

TEST(Stream, HexForms) {
    CStream s(0);
    char* hex = nullptr;
    s.WriteHexString(&hex);
    EXPECT_EQ(hex, nullptr);
    s.WriteInteger(1);
    s.WriteHexString(&hex);
    ASSERT_NE(hex, nullptr);
    EXPECT_STREQ(hex, "01000000");  // only up to the position, though the size is larger later
    MemoryManager_Free(hex);
    // Stored low byte first, so 0xABCDEF becomes EF CD AB 00.
    s.WriteInteger(0xABCDEF);
    s.WriteHexString(&hex);
    EXPECT_STREQ(hex, "01000000EFCDAB00");
    MemoryManager_Free(hex);

    struct Case { const char* text; std::vector<uint8_t> bytes; };
    // An odd last digit is dropped: "abc" gives only 0xAB, which is 171.
    const Case cases[] = {{"0a0B", {10, 11}}, {"abc", {171}}, {"FF00", {255, 0}}};
    for (const auto& c : cases) {
        CStream t(0);
        t.ReadHexString(c.text);
        EXPECT_EQ(t.GetSize(), static_cast<int32_t>(c.bytes.size())) << c.text;
        EXPECT_EQ(t.GetPosition(), 0);
        EXPECT_EQ(Bytes(t, t.GetSize()), c.bytes) << c.text;
    }
    CStream e(8);
    e.ReadHexString("");
    EXPECT_EQ(e.GetSize(), 8);  // an empty text changes nothing
}

TEST(Stream, CopyFromWholeViewAndPart) {
    CStream src(0);
    // The integers 1 to 4 lie at 0, 4, 8 and 12, so the first value read from a copy tells where
    // it started.
    for (int i = 0; i < 4; ++i) src.WriteInteger(i + 1);  // size 16
    src.SetPosition(8);

    CStream whole(0);
    // A count of 0 asks for everything.
    EXPECT_EQ(whole.CopyFrom(&src, 0, false), 16);  // the entire buffer, whatever the position
    EXPECT_EQ(src.GetPosition(), 16);
    EXPECT_EQ(whole.GetPosition(), 16);
    whole.SetPosition(0);
    EXPECT_EQ(whole.ReadInteger(), 1);

    src.SetPosition(4);
    CStream view(0);
    EXPECT_EQ(view.CopyFrom(&src, 8, true), 8);
    EXPECT_EQ(view.m_notOwner, 1);
    // The view points into the source's own block, so the source has to outlive it and keep that
    // block in place.
    EXPECT_EQ(view.GetMemory(), src.GetMemory() + 4);
    EXPECT_EQ(view.GetPosition(), 8);
    EXPECT_EQ(src.GetPosition(), 12);
    view.SetPosition(0);
    EXPECT_EQ(view.ReadInteger(), 2);

    // A view asked for more than the source holds stays inside it.
    CStream over(0);
    // The source stands at 12 of 16, which leaves 4 bytes.
    EXPECT_EQ(over.CopyFrom(&src, 100, true), 4);
    EXPECT_EQ(over.GetSize(), 4);

    src.SetPosition(12);
    CStream part(0);
    EXPECT_EQ(part.CopyFrom(&src, 100, false), 4);
    EXPECT_EQ(src.GetPosition(), 16);
    part.SetPosition(0);
    EXPECT_EQ(part.ReadInteger(), 4);
}

TEST(Stream, WritingIntoALentBlockCopiesItFirst) {
    uint8_t lent[4] = {9, 9, 9, 9};
    CStream s(0);
    s.SetMemory(lent, 4);
    s.m_notOwner = 1;
    s.SetPosition(2);
    s.WriteInteger(0x01010101);
    EXPECT_EQ(s.m_notOwner, 0);
    EXPECT_EQ(lent[2], 9);  // the lender's block was not touched or reallocated
    // Writing 4 bytes at 2 needs 6, more than the lent block has; the two bytes before the
    // position are carried over into the stream's own block.
    EXPECT_EQ(Bytes(s, 6), (std::vector<uint8_t>{9, 9, 1, 1, 1, 1}));
}

TEST(Stream, LoadFromFile) {
    std::string path = std::string(QD_BINARY_DIR) + "/stream_test_load.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The count is explicit because the text holds zero bytes: 4 for the length and 5 for the
    // word.
    std::fwrite("\x05\x00\x00\x00hello", 1, 9, f);
    std::fclose(f);

    // Starts with a size of 32, so the 9 below shows that loading replaces the old block.
    CStream s(32);
    s.LoadFromFile(path.c_str());
    EXPECT_EQ(s.GetSize(), 9);
    char* text = nullptr;
    s.ReadString(&text);
    EXPECT_STREQ(text, "hello");
    MemoryManager_Free(text);
    std::remove(path.c_str());

    s.LoadFromFile(path.c_str());  // missing: empty
    EXPECT_EQ(s.GetMemory(), nullptr);
    EXPECT_EQ(s.GetSize(), 0);
}

TEST(Stream, InflateRoundTripsAgainstZlib) {
    for (size_t n : {size_t(1), size_t(1000), size_t(16384), size_t(100000)}) {
        const auto data = Sample(n);
        const auto z = Compress(data);

        CStream prefixed(0);
        prefixed.WriteInteger(7);  // something before the block
        prefixed.WriteInteger(static_cast<int32_t>(z.size()));
        prefixed.Write(z.data(), static_cast<int64_t>(z.size()));
        prefixed.WriteInteger(99);  // and after it
        // Skips the leading 7, so that the block's length is the next thing read.
        prefixed.SetPosition(4);
        CStream* out = ZDecompressStream(&prefixed);
        ASSERT_NE(out, nullptr) << n;
        EXPECT_EQ(out->GetPosition(), 0);
        EXPECT_EQ(Bytes(*out, static_cast<int64_t>(n)), data) << n;
        // The output block may be larger than the data, which is why only the first n bytes are
        // compared.
        EXPECT_GE(out->GetSize(), static_cast<int32_t>(n));
        EXPECT_EQ(prefixed.ReadInteger(), 99);  // the source is left just past the block
        // The returned stream belongs to the caller.
        delete out;

        // Length 0 form: the whole source from its first byte.
        CStream bare(0);
        bare.Write(z.data(), static_cast<int64_t>(z.size()));
        bare.SetMemory(bare.m_buffer, static_cast<int64_t>(z.size()));  // size = the data exactly
        bare.SetPosition(0);
        CStream dest(0);
        EXPECT_EQ(Stream_Inflate(&bare, &dest), 0);
        EXPECT_EQ(Bytes(dest, static_cast<int64_t>(n)), data);
    }
}

TEST(Stream, DamagedZlibDataFailsCleanly) {
    const auto data = Sample(40000);
    const auto z = Compress(data);

    // Every truncation of the compressed block fails; the length prefix may also overstate it.
    for (size_t cut = 0; cut < z.size(); cut += (cut < 64 ? 1 : 97)) {
        // Tries each of the first 64 cuts, then every 97th, to keep the run short.
        std::vector<uint8_t> part(z.begin(), z.begin() + static_cast<long>(cut));
        CStream s(0);
        PutPrefixed(s, part, static_cast<uint32_t>(z.size()));
        // Ends the stream right after the cut data while the prefix still claims the full length.
        s.SetMemory(s.m_buffer, 4 + static_cast<int64_t>(cut));
        EXPECT_EQ(ZDecompressStream(&s), nullptr) << cut;
    }

    // A corrupted byte inside the deflate data, a preset dictionary, and a length-0 source that
    // starts with the zero length itself.
    auto bad = z;
    // Damages only the middle; the zlib header and the closing checksum stay as they were.
    bad[z.size() / 2] ^= 0xFF;
    bad[z.size() / 2 + 1] ^= 0x55;
    CStream c(0);
    PutPrefixed(c, bad, static_cast<uint32_t>(bad.size()));
    EXPECT_EQ(ZDecompressStream(&c), nullptr);

    // Zeroed fields make zlib use its default allocator, and deflateInit reads them.
    z_stream d{};
    ASSERT_EQ(deflateInit(&d, 6), Z_OK);
    const char dict[] = "dictionary";
    // Has to come after deflateInit and before the first deflate. The zlib header then says that a
    // dictionary is needed, and inflating cannot go on without it.
    deflateSetDictionary(&d, reinterpret_cast<const Bytef*>(dict), sizeof dict);
    std::vector<uint8_t> dz(256);
    d.next_in = const_cast<Bytef*>(data.data());
    d.avail_in = 100;
    d.next_out = dz.data();
    d.avail_out = static_cast<uInt>(dz.size());
    // 256 bytes are ample for 100 bytes of input, so one call finishes the stream.
    ASSERT_EQ(deflate(&d, Z_FINISH), Z_STREAM_END);
    dz.resize(d.total_out);
    deflateEnd(&d);
    CStream withDict(0);
    PutPrefixed(withDict, dz, static_cast<uint32_t>(dz.size()));
    EXPECT_EQ(ZDecompressStream(&withDict), nullptr);

    CStream zeroLength(0);
    // Length 0 means the whole source from its first byte, so the four zero bytes of the prefix
    // stand where the zlib header should be.
    PutPrefixed(zeroLength, z, 0);
    EXPECT_EQ(ZDecompressStream(&zeroLength), nullptr);
    // Even after the failure the source is left at its end.
    EXPECT_EQ(zeroLength.GetPosition(), zeroLength.GetSize());

    CStream empty(0);
    EXPECT_EQ(ZDecompressStream(&empty), nullptr);
}
