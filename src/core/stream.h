// Growable in-memory byte stream with one read/write position. Numbers are little-endian;
// strings are a u32 byte length followed by the bytes. Loaders hold whole files in it, the
// data-structure text forms go through its hexadecimal form, zlib data inflates through it.
#pragma once
#include <cstdint>

class CStream {
public:
    explicit CStream(int64_t capacity = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    void SetMemory(void* block, int64_t size);
    void LoadFromFile(const char* name, int64_t offset = 0);
    int64_t CopyFrom(CStream* source, int64_t count, bool share);

    uint8_t* GetMemory() const { return m_buffer; }
    int32_t GetSize() const { return static_cast<int32_t>(m_size); }
    int32_t GetPosition() const { return static_cast<int32_t>(m_position); }
    void SetPosition(int64_t position) { m_position = position; }
    int64_t Seek(int64_t offset, int origin);

    int64_t Read(void* dest, int64_t count);
    int64_t ReadBuffer(void* dest, int64_t count) { return Read(dest, count); }
    int32_t ReadInteger();
    int64_t ReadInteger64();
    double ReadReal();
    // The text is a new memory-manager block (null for length 0); the caller frees it.
    void ReadString(char** out);

    int64_t Write(const void* data, int64_t count);
    void WriteInteger(int32_t value);
    void WriteInteger64(int64_t value);
    void WriteReal(double value);
    void WriteString(const char* text);

    // Bytes 0 .. position as upper-case hex in a new block (null when the position is 0).
    void WriteHexString(char** out);
    void ReadHexString(const char* text);
    void Descramble(int seed, int64_t start, int64_t count);

    // Public as callers lend blocks by setting the not-owner flag themselves.
    uint8_t m_notOwner = 0;
    int64_t m_size = 0;
    int64_t m_position = 0;
    uint8_t* m_buffer = nullptr;

private:
    bool Reserve(int64_t needed);
    void FreeOwned();
};

// Inflates the zlib stream at the source's position (u32 length first, 0 = the whole source).
// Returns a new stream positioned at 0 that the caller deletes, or null for damaged data.
CStream* ZDecompressStream(CStream* source);
// 0 on success, -3 for damaged/truncated/dictionary data, -4 out of memory, -1 short write.
int Stream_Inflate(CStream* source, CStream* dest);
// Rebuilds the one static substitution table for the seed and returns it (256 bytes).
const uint8_t* Stream_BuildDescrambleTable(int seed);
