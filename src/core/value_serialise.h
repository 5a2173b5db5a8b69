// Serialised form of values in saved games: typed writes of a buffer (s32, f64, u64, string).
#pragma once
#include <cstdint>
#include "core/value.h"

// The typed buffer I/O that RValue_Serialise needs; the buffer type implements it.
struct RValueWriter {
    virtual ~RValueWriter() = default;
    virtual void WriteS32(int32_t v) = 0;
    virtual void WriteF64(double v) = 0;
    virtual void WriteU64(uint64_t v) = 0;
    virtual void WriteString(const char* text) = 0;  // null writes no text
};
struct RValueReader {
    virtual ~RValueReader() = default;
    virtual int32_t ReadS32() = 0;
    virtual double ReadF64() = 0;
    virtual uint64_t ReadU64() = 0;
    virtual char* ReadString() = 0;  // memory-manager copy the caller frees, or null
    // Bytes still to read, when the reader knows: counts that could not fit are refused before
    // anything is allocated for them.
    virtual uint64_t Remaining() const { return UINT64_MAX; }
};

void RValue_Serialise(const RValue* v, RValueWriter* out);
// Reads into a fresh value: neither the flags word is written nor the old content released.
// Returns false when the stream runs out of sane data (bad counts), leaving v a valid value.
bool RValue_Deserialise(RValue* v, RValueReader* in);
