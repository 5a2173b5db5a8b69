// The strings of an assembled game laid out as a game file's string chunk lays them out (offsets of length
// words, then the texts with their terminators), installed as the interpreter's string table.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/string_table.h"

namespace testsupport {
class StringImage {
public:
    StringImage() = default;
    StringImage(const StringImage&) = delete;
    StringImage& operator=(const StringImage&) = delete;
    ~StringImage() { Strings_SetTable(nullptr, nullptr, 0); }

    // Entries that `absent` picks get offset 0, which names no string (push.s gives a null string).
    void Install(const std::vector<std::string>& strings, bool (*absent)(const std::string&) = nullptr) {
        bytes_.assign(4, 0);  // offset 0 is never an entry
        offsets_.clear();
        for (const std::string& s : strings) {
            const bool none = absent && absent(s);
            Put(offsets_, none ? 0u : uint32_t(bytes_.size()));
            if (none) continue;
            Put(bytes_, uint32_t(s.size()));
            bytes_.insert(bytes_.end(), s.begin(), s.end());
            bytes_.push_back(0);
        }
        Strings_SetTable(bytes_.data(), offsets_.data(), uint32_t(strings.size()));
    }

private:
    static void Put(std::vector<uint8_t>& out, uint32_t v) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
    }
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> offsets_;
};
}  // namespace testsupport
