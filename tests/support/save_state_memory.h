// An in-memory save record with the typed reads and writes of game save (little-endian host order;
// strings as an s32 length and the bytes). Reads past the end give 0 and mark it exhausted.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/value.h"
#include "world/instance.h"

namespace testsupport {

// Keeps a save record in memory, so a test can write through the SaveStateWriter side and read the
// same object back through the SaveStateReader side. Writes append to the end of bytes while reads
// advance pos, so neither disturbs the other. The record holds no type marks, so reads must follow
// the order and types of the writes.
class MemoryState : public SaveStateWriter, public SaveStateReader {
public:
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    bool exhausted = false;

    void WriteS32(int32_t v) override { Put(&v, 4); }
    void WriteF64(double v) override { Put(&v, 8); }
    void WriteU64(uint64_t v) override { Put(&v, 8); }
    void WriteString(const char* text) override {
        const std::string s = text ? text : "";
        WriteS32(int32_t(s.size()));
        Put(s.data(), s.size());
    }
    void WriteF32(float v) override { Put(&v, 4); }
    void WriteU32(uint32_t v) override { Put(&v, 4); }

    int32_t ReadS32() override { return Get<int32_t>(); }
    double ReadF64() override { return Get<double>(); }
    uint64_t ReadU64() override { return Get<uint64_t>(); }
    char* ReadString() override {
        const int32_t n = ReadS32();
        // A bad length gives nullptr with pos left after the length word. If the length word
        // itself is cut short, n is 0 and the result is an empty string.
        if (n < 0 || size_t(n) > bytes.size() - pos) {
            exhausted = true;
            return nullptr;
        }
        std::string s(reinterpret_cast<const char*>(bytes.data() + pos), size_t(n));
        pos += size_t(n);
        return String_Duplicate(s.c_str());
    }
    float ReadF32() override { return Get<float>(); }
    uint32_t ReadU32() override { return Get<uint32_t>(); }
    bool Exhausted() const override { return exhausted; }

private:
    void Put(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    template <typename T>
    T Get() {
        T v{};
        // A read that does not fit leaves pos alone: with 4 bytes left, ReadF64 gives 0 and a
        // following ReadS32 still succeeds.
        if (sizeof(T) > bytes.size() - pos) {
            exhausted = true;
            return v;
        }
        memcpy(&v, bytes.data() + pos, sizeof(T));
        pos += sizeof(T);
        return v;
    }
};

}  // namespace testsupport
