// The text form of the data structures: the upper-case hexadecimal form of a little-endian byte record
// (structure tag, counts, value records). Readers check every count against the bytes the text holds.
#pragma once
#include <cstdint>
#include "core/value.h"

class CStream;

enum DsTextTag : int32_t {
    DS_TAG_STACK = 102, DS_TAG_STACK_OLD = 101,
    DS_TAG_QUEUE = 202, DS_TAG_QUEUE_OLD = 201,
    DS_TAG_LIST = 302, DS_TAG_LIST_OLD = 301,
    DS_TAG_MAP = 402, DS_TAG_MAP_OLD = 401,
    DS_TAG_PRIORITY = 502, DS_TAG_PRIORITY_OLD = 501,
    DS_TAG_GRID = 602, DS_TAG_GRID_OLD = 601,
};

// Read modes: 0 current records, 1 the oldest layout (legacy flag), 2 the records of an older tag.
void DS_WriteValue(CStream* s, const RValue* v);
// Releases v, then reads one record into it. False when the record holds a count that the remaining
// bytes cannot hold or nests deeper than the reader follows; v is then a valid value all the same.
bool DS_ReadValue(RValue* v, CStream* s, int mode);

// Deepest array nesting written and read back.
constexpr int kDsMaxArrayDepth = 256;
