/*
 * Finds texts by index in a file block held elsewhere, through one shared table that
 * Strings_SetTable replaces and Strings_Get reads.
 */
#include "core/string_table.h"

#include <cstring>

namespace {
struct StringTable {
    const uint8_t* file = nullptr;
    const uint8_t* offsets = nullptr;
    uint32_t count = 0;
};
StringTable s_strings;

uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
}  // namespace

void Strings_SetTable(const uint8_t* file, const uint8_t* offsets, uint32_t count) {
    // A missing pointer resets count to 0, so each lookup fails its range check.
    s_strings = file && offsets ? StringTable{file, offsets, count} : StringTable{};
}

const char* Strings_Get(uint32_t index, uint32_t* length) {
    if (index >= s_strings.count) return nullptr;
    const uint32_t offset = LoadU32(s_strings.offsets + 4 * size_t(index));
    if (offset == 0) return nullptr;
    const uint8_t* entry = s_strings.file + offset;
    if (length) *length = LoadU32(entry);
    // Skips the length word; the text is not copied.
    return reinterpret_cast<const char*>(entry + 4);
}
