/*
 * Holds bytes in one block with a single position that reads and writes both advance. The block is
 * either the stream's own or borrowed, as m_notOwner tells, and a write that fits goes straight
 * into it in both cases. Numbers and strings are built on Read and Write, and Write relies on
 * Reserve for room. Decompression uses the same calls: it reads compressed chunks from one stream
 * and appends the inflated bytes to another.
 */
#include "core/stream.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/game_files.h"
#include "core/js_chars.h"

#include <cstring>
#include <new>
#include <zlib.h>

namespace {
// Sizes and positions stay far below this; anything larger is a caller's mistake.
constexpr int64_t kMaxStreamSize = int64_t(1) << 40;
constexpr int kChunk = 16384;
}  // namespace

// A capacity of 0 or less, or one at the limit or above, leaves the stream without a block until
// the first write.
CStream::CStream(int64_t capacity) {
    if (capacity > 0 && capacity < kMaxStreamSize) {
        m_size = capacity;
        m_buffer = static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    }
}

CStream::~CStream() { FreeOwned(); }

// The position and m_notOwner stay as they were; a borrowed block is only let go.
void CStream::FreeOwned() {
    if (!m_notOwner && m_buffer) MemoryManager_Free(m_buffer);
    m_buffer = nullptr;
    m_size = 0;
}

// Makes room for count bytes at the position, not at the end of the data. On false the stream is
// unchanged.
bool CStream::Reserve(int64_t count) {
    if (m_position < 0 || count < 0 || m_position + count > kMaxStreamSize) return false;
    const int64_t need = m_position + count;
    if (need <= m_size && m_buffer) return true;
    // At least doubling keeps runs of small writes cheap: a 16384-byte stream that needs 20000
    // grows to 32768. m_size therefore counts reserved bytes, which can be more than were written.
    const int64_t newSize = need > 2 * m_size ? need : 2 * m_size;
    uint8_t* block;
    if (m_notOwner) {
        // A borrowed block is never reallocated: the stream takes its own copy instead.
        block = static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(newSize), __FILE__, __LINE__, true));
        if (!block) return false;
        if (m_buffer && m_size > 0) std::memcpy(block, m_buffer, static_cast<size_t>(m_size));
        m_notOwner = 0;
    } else {
        block = static_cast<uint8_t*>(MemoryManager_Realloc(m_buffer, static_cast<size_t>(newSize), __FILE__, __LINE__));
        if (!block) return false;
    }
    // Growth is zero-filled, so a gap left by seeking past the end reads as zeros.
    const int64_t keep = m_buffer ? m_size : 0;
    // m_buffer is still the old pointer here and serves only as a null test: without an old block,
    // clearing starts at byte 0.
    std::memset(block + keep, 0, static_cast<size_t>(newSize - keep));
    m_buffer = block;
    m_size = newSize;
    return true;
}

// Neither frees the previous block nor touches m_notOwner. With the flag at 0 the destructor frees
// the given block, so a lender has to set it to 1.
void CStream::SetMemory(void* block, int64_t size) {
    m_buffer = static_cast<uint8_t*>(block);
    m_size = block && size > 0 ? size : 0;
    m_position = 0;
}

// The old content goes first, so a failed read, or an offset at or past the file's end, leaves the
// stream empty.
void CStream::LoadFromFile(const char* name, int64_t offset) {
    FreeOwned();
    int64_t length = 0;
    void* file = Support_ReadGameFile(name, &length);
    if (!file) return;
    if (offset >= 0 && offset < length) {
        const int64_t size = length - offset;
        m_buffer = static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(size), __FILE__, __LINE__, true));
        std::memcpy(m_buffer, static_cast<uint8_t*>(file) + offset, static_cast<size_t>(size));
        m_size = size;
        m_notOwner = 0;  // the new block is the stream's own
    }
    MemoryManager_Free(file);
}

// A count of 0 means the whole source from byte 0, whatever its position, and ignores share. Other
// counts start at the source's position and advance it.
int64_t CStream::CopyFrom(CStream* source, int64_t count, bool share) {
    if (!source || count < 0) return 0;
    if (count == 0) {
        source->m_position = 0;
        const int64_t n = source->m_size;
        if (n > 0) Write(source->m_buffer, n);
        source->m_position = source->m_size;
        return n;
    }
    int64_t available = source->m_size - source->m_position;
    if (source->m_position < 0 || available < 0 || !source->m_buffer) available = 0;
    // With 100 bytes, position 90 and count 20, n is 10.
    const int64_t n = count < available ? count : available;
    if (share) {
        // A view never reaches past the source's bytes.
        FreeOwned();
        // The view points into the source's block, so it is valid only as long as the source keeps
        // that block.
        m_buffer = n > 0 ? source->m_buffer + source->m_position : nullptr;
        m_size = n;
        // The position ends up behind the last byte, as after a real copy; rewind before reading
        // the view.
        m_position = n;
        m_notOwner = 1;
        source->m_position += n;
        return n;
    }
    if (n <= 0) return 0;
    Write(source->m_buffer + source->m_position, n);
    source->m_position += n;
    return n;
}

// Only the low 16 bits of origin count: 0 from the start, 1 from the position, 2 from the end. The
// result is not range-checked: Read returns 0 for a position outside the data, and Reserve refuses
// a negative one.
int64_t CStream::Seek(int64_t offset, int origin) {
    switch (origin & 0xFFFF) {
        case 0: m_position = offset; break;
        case 1: m_position += offset; break;
        case 2: m_position = m_size + offset; break;
        default: break;
    }
    return m_position;
}

int64_t CStream::Read(void* dest, int64_t count) {
    if (!dest || !m_buffer || m_position < 0) return 0;
    int64_t n = m_size - m_position;
    if (count < n) n = count;
    if (n <= 0) return 0;
    std::memcpy(dest, m_buffer + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

// A little-endian number; one cut short by the end of the buffer reads its remaining bytes, zero-extended.
namespace {
template <typename Unsigned>
Unsigned ReadLittleEndian(CStream& s) {
    Unsigned v = 0;
    uint8_t b[sizeof(Unsigned)] = {};
    s.Read(b, sizeof(Unsigned));
    // Works from the highest byte down: 34 12 00 00 becomes 0, 0, 0x12 and then 0x1234.
    for (int i = static_cast<int>(sizeof(Unsigned)) - 1; i >= 0; --i) v = static_cast<Unsigned>((v << 8) | b[i]);
    return v;
}
}  // namespace

int32_t CStream::ReadInteger() { return static_cast<int32_t>(ReadLittleEndian<uint32_t>(*this)); }

int64_t CStream::ReadInteger64() { return static_cast<int64_t>(ReadLittleEndian<uint64_t>(*this)); }

double CStream::ReadReal() {
    uint64_t bits = static_cast<uint64_t>(ReadInteger64());
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void CStream::ReadString(char** out) {
    if (!out) return;
    *out = nullptr;
    const uint32_t length = static_cast<uint32_t>(ReadInteger());
    if (length == 0) return;
    // Never allocate more than the bytes that can actually follow.
    int64_t available = m_buffer && m_position >= 0 ? m_size - m_position : 0;
    if (available < 0) available = 0;
    // A length word of 1000 with 10 bytes left yields a 10-byte text, so a damaged length cannot
    // force a huge allocation.
    const int64_t take = static_cast<int64_t>(length) < available ? length : available;
    char* text = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(take) + 1, __FILE__, __LINE__, true));
    Read(text, take);
    text[take] = 0;
    *out = text;
}

// All or nothing: the result is count or 0.
int64_t CStream::Write(const void* data, int64_t count) {
    if (!data || count <= 0) return 0;
    if (!Reserve(count)) return 0;
    std::memmove(m_buffer + m_position, data, static_cast<size_t>(count));
    m_position += count;
    return count;
}

void CStream::WriteInteger(int32_t value) {
    uint8_t b[4];
    uint32_t v = static_cast<uint32_t>(value);
    // Shifting fixes the byte order on every host: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    Write(b, 4);
}

void CStream::WriteInteger64(int64_t value) {
    uint8_t b[8];
    uint64_t v = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    Write(b, 8);
}

void CStream::WriteReal(double value) {
    int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteInteger64(bits);
}

// No terminator is written. Null and empty text both become length 0, which ReadString returns as
// null.
void CStream::WriteString(const char* text) {
    const size_t len = text ? std::strlen(text) : 0;
    WriteInteger(static_cast<int32_t>(static_cast<uint32_t>(len)));
    if (len) Write(text, static_cast<int64_t>(len));
}

void CStream::WriteHexString(char** out) {
    if (!out) return;
    *out = nullptr;
    int64_t n = m_position < m_size ? m_position : m_size;  // never past the bytes held
    if (n <= 0 || !m_buffer) return;
    static const char kDigits[] = "0123456789ABCDEF";
    char* text = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(n) * 2 + 1, __FILE__, __LINE__, false));
    for (int64_t i = 0; i < n; ++i) {
        // High half first: byte 0x3A becomes "3A".
        text[2 * i] = kDigits[m_buffer[i] >> 4];
        text[2 * i + 1] = kDigits[m_buffer[i] & 15];
    }
    text[2 * n] = 0;
    *out = text;
}

// Null or empty text leaves the stream alone. Digits are taken in pairs, so "414" gives the one
// byte 0x41 and the odd last digit is dropped.
void CStream::ReadHexString(const char* text) {
    if (!text || !*text) return;
    const size_t len = std::strlen(text);
    int64_t count = 0;
    for (size_t i = 0; i + 1 < len; i += 2)
        if (Hex_DigitValue(text[i]) >= 0 && Hex_DigitValue(text[i + 1]) >= 0) ++count;
    if (count > 0) {
        // A borrowed block is replaced by a new one, never resized or overwritten here.
        if (m_notOwner || !m_buffer) {
            m_buffer = static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(count), __FILE__, __LINE__, true));
            m_notOwner = 0;
        } else {
            m_buffer = static_cast<uint8_t*>(MemoryManager_Realloc(m_buffer, static_cast<size_t>(count), __FILE__, __LINE__));
        }
    }
    m_size = count;
    m_position = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int hi = Hex_DigitValue(text[2 * i]), lo = Hex_DigitValue(text[2 * i + 1]);
        m_buffer[i] = static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    }
}

// The result is the one static table, so the next call overwrites it for all holders, and calls
// must not overlap between threads.
const uint8_t* Stream_BuildDescrambleTable(int seed) {
    static uint8_t table[256];
    uint8_t perm[256];
    for (int i = 0; i < 256; ++i) perm[i] = static_cast<uint8_t>(i);
    // 1024 swaps of neighbours at places stepped by the seed's LCG sequence.
    uint32_t x = static_cast<uint32_t>(seed);
    for (int k = 0; k < 1024; ++k) {
        x = x * 214013u + 2531011u;
        // The remainder is 0 to 254, which keeps at + 1 inside the table.
        const int at = static_cast<int>((x >> 16) % 255u);
        const uint8_t t = perm[at];
        perm[at] = perm[at + 1];
        perm[at + 1] = t;
    }
    // Stores the inverse of the permutation: if perm[5] is 9, table[9] is 5.
    for (int i = 0; i < 256; ++i) table[perm[i]] = static_cast<uint8_t>(i);
    return table;
}

void CStream::Descramble(int seed, int64_t start, int64_t count) {
    const uint8_t* table = Stream_BuildDescrambleTable(seed);
    if (!m_buffer || start < 0 || start >= m_size) return;
    // Comparing with the bytes left avoids overflow in start + count. A count of 0 or less runs to
    // the end; size 100, start 90 and count 20 also stop at 100.
    int64_t end = count <= 0 || count > m_size - start ? m_size : start + count;
    for (int64_t i = start; i < end; ++i) m_buffer[i] = table[m_buffer[i]];
}

namespace {
voidpf Stream_ZAlloc(voidpf, uInt items, uInt size) {
    const size_t bytes = static_cast<size_t>(items) * size;
    if (bytes == 0) return Z_NULL;
    return MemoryManager_Alloc(bytes, __FILE__, __LINE__, true);
}
void Stream_ZFree(voidpf, voidpf block) { MemoryManager_Free(block); }
}  // namespace

// Once inflateInit has succeeded, each way out passes inflateEnd, which releases zlib's state.
int Stream_Inflate(CStream* source, CStream* dest) {
    if (!source || !dest) return Z_DATA_ERROR;
    z_stream strm{};
    strm.zalloc = Stream_ZAlloc;
    strm.zfree = Stream_ZFree;
    strm.opaque = Z_NULL;
    int ret = inflateInit(&strm);
    if (ret != Z_OK) return ret == Z_MEM_ERROR ? Z_MEM_ERROR : Z_DATA_ERROR;

    unsigned char in[kChunk];
    unsigned char out[kChunk];
    do {
        std::memset(in, 0, sizeof in);
        std::memset(out, 0, sizeof out);
        const int64_t got = source->Read(in, kChunk);
        // Input that runs out before the end marker leaves ret short of Z_STREAM_END, so the last
        // line reports damaged data.
        if (got <= 0) break;
        strm.avail_in = static_cast<uInt>(got);
        strm.next_in = in;
        // A full output chunk may mean that zlib holds more, so it is called again before new
        // input is read. If nothing was pending it answers Z_BUF_ERROR, which is deliberately not
        // among the errors below.
        do {
            strm.avail_out = kChunk;
            strm.next_out = out;
            ret = inflate(&strm, Z_NO_FLUSH);
            if (ret == Z_NEED_DICT || ret == Z_STREAM_ERROR) ret = Z_DATA_ERROR;
            if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR) {
                inflateEnd(&strm);
                return ret;
            }
            const int64_t have = kChunk - static_cast<int64_t>(strm.avail_out);
            if (have > 0 && dest->Write(out, have) != have) {
                inflateEnd(&strm);
                return -1;
            }
        } while (strm.avail_out == 0);
    } while (ret != Z_STREAM_END);
    inflateEnd(&strm);
    return ret == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

CStream* ZDecompressStream(CStream* source) {
    if (!source) return nullptr;
    auto* output = new CStream(0);
    CStream temp(0);
    uint32_t length = 0;
    if (source->m_position < source->m_size) length = static_cast<uint32_t>(source->ReadInteger());
    // The compressed bytes are viewed in place, so temp frees nothing of the source's.
    if (length > 0) {
        temp.CopyFrom(source, length, true);
    } else {
        temp.CopyFrom(source, 0, false);
    }
    DebugConsole()->Output("ZDecompressStream %d\n", static_cast<int>(length));
    // Both kinds of CopyFrom leave temp at its end, where inflating would find no input.
    temp.SetPosition(0);
    if (Stream_Inflate(&temp, output) != Z_OK) {
        delete output;
        return nullptr;
    }
    DebugConsole()->Output("Done ZDecompressStream\n");
    output->SetPosition(0);
    return output;
}
