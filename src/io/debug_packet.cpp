/*
 * Builds replies and takes requests apart field by field. The writers break their value into
 * little-endian bytes and pass through Bytes, which makes room first; the readers pass through
 * Take, which checks the length before a byte is touched. Failure in the reader is sticky, so a
 * caller can read several fields and test Failed once at the end.
 */
#include "io/debug_packet.h"

#include <algorithm>
#include <cstring>

#include "io/buffer.h"

void DebugPacket::U16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Bytes(b, 2);
}

void DebugPacket::U32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Bytes(b, 4);
}

void DebugPacket::U64(uint64_t v) {
    U32(uint32_t(v));
    U32(uint32_t(v >> 32));
}

void DebugPacket::F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
}

void DebugPacket::F64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    U64(u);
}

void DebugPacket::Bytes(const void* data, size_t length) {
    if (length == 0) return;
    const int64_t need = std::max<int64_t>(m_buffer->Position(), 0) + int64_t(length);
    if (need > m_buffer->Size()) {
        // A 100-byte buffer at position 98 taking 4 bytes needs 102 and grows to 200; an empty one
        // starts at 64. The maximum limits the doubling only, not the need itself.
        const int64_t grown = std::max<int64_t>(need, std::min<int64_t>(m_buffer->Size() * 2, kBufferMaxSize));
        if (!m_buffer->Resize(std::max<int64_t>(grown, 64))) return;
    }
    m_buffer->WriteBytes(data, 1, int64_t(length));
}

void DebugPacket::String(const char* text) {
    if (!text) text = "<null>";
    const size_t n = std::strlen(text) + 1;
    U32(uint32_t(n));
    Bytes(text, n);
}

void DebugPacket::Block(const void* data, size_t length) {
    U32(uint32_t(length));
    Bytes(data, length);
    static const uint8_t zeros[4] = {};
    // A length of 5 is followed by 3 zeros, while the length field still says 5.
    if (length % 4) Bytes(zeros, 4 - length % 4);
}

int64_t DebugPacket::Mark() const { return m_buffer->Position(); }

void DebugPacket::PatchU32(int64_t at, uint32_t v) {
    const int64_t end = m_buffer->Position();
    // The position must go back to the end afterwards, or the next field would overwrite what
    // follows the patched one.
    m_buffer->Seek(0, at);
    U32(v);
    m_buffer->Seek(0, end);
}

const uint8_t* DebugReader::Take(size_t n) {
    // Comparing with the remainder cannot wrap, as m_pos never exceeds m_size, whereas m_pos + n
    // could for a huge n.
    if (m_failed || n > m_size - m_pos) {
        m_failed = true;
        m_pos = m_size;
        return nullptr;
    }
    const uint8_t* p = m_data + m_pos;
    m_pos += n;
    return p;
}

uint32_t DebugReader::U32() {
    const uint8_t* p = Take(4);
    return p ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24 : 0;
}

uint64_t DebugReader::U64() {
    const uint64_t lo = U32();
    return lo | uint64_t(U32()) << 32;
}

double DebugReader::F64() {
    const uint64_t u = U64();
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

bool DebugReader::String(std::string* out) {
    const uint32_t n = U32();
    const uint8_t* p = Take(n);
    if (!p) return false;
    const void* zero = std::memchr(p, 0, n);
    // Five bytes "ab", zero, "xy" give "ab", yet the reader has moved past all 5.
    out->assign(reinterpret_cast<const char*>(p), zero ? size_t(static_cast<const uint8_t*>(zero) - p) : n);
    return true;
}
