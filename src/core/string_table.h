// The game file's string table (its STRG chunk), which push.s reads. The asset file's reader hands it
// down when it reads the chunk and takes it back when the file goes; the table points into the file.
#pragma once
#include <cstdint>

// `count` little-endian u32 offsets at `offsets`, each of a length word in `file` followed by the text and
// its terminator (the reader checked them all); an offset of 0 names no string. Null and 0: no table.
void Strings_SetTable(const uint8_t* file, const uint8_t* offsets, uint32_t count);
// String n (null outside the table or where its offset is 0); its length in bytes through `length` when given.
const char* Strings_Get(uint32_t index, uint32_t* length = nullptr);
