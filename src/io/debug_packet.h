// The debugger link's packet fields: little-endian typed writes into a growable packet buffer (grown by
// doubling, so that a reply of many small fields is written in linear time), and checked reads of a
// request. A read past the request's end gives zeros and marks the reader failed; nothing is ever read
// outside the bytes the request holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class IBuffer;

class DebugPacket {
public:
    explicit DebugPacket(IBuffer* buffer) : m_buffer(buffer) {}
    void U8(uint8_t v) { Bytes(&v, 1); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void S32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v);
    void F64(double v);
    void U64(uint64_t v);
    void Bytes(const void* data, size_t length);
    // u32 length with the zero, the text, the zero; a null text is "<null>".
    void String(const char* text);
    // u32 length, the bytes, zeros up to a multiple of 4.
    void Block(const void* data, size_t length);
    // The position, for a count patched in later.
    int64_t Mark() const;
    void PatchU32(int64_t at, uint32_t v);
    IBuffer* Buffer() const { return m_buffer; }

private:
    IBuffer* m_buffer;
};

class DebugReader {
public:
    DebugReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint32_t U32();
    int32_t S32() { return int32_t(U32()); }
    uint64_t U64();
    double F64();
    // u32 length, then that many bytes (a text ends at its first zero); false past the end.
    bool String(std::string* out);
    // The next n bytes in place, or null (failed) when fewer remain.
    const uint8_t* Take(size_t n);
    void Skip(size_t n) { Take(n); }
    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }
    bool Failed() const { return m_failed; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
};
