// CRC-32 (reflected IEEE table, no final inversion), Base64 (RFC 4648 alphabet) and small
// shared helpers of the runner.
#pragma once
#include <cstdint>

void CRC32_BuildTable();
uint32_t CRC32_Buffer(const void* data, int64_t length);
uint32_t CRC32_String(const char* text);

// out receives 4 * ceil(length / 3) characters and a terminating zero.
void Base64_Encode(const void* data, int64_t length, char* out);
// Decodes up to the first '=' or character outside the alphabet; stores at most outSize - 1
// bytes, then a zero byte when terminate is set.
void Base64_Decode(const char* text, int64_t outSize, uint8_t* out, bool terminate);

void Spine_ReportError(const char* text);
// Low 8 bits of each UTF-16 unit into a new zero-terminated block the caller frees.
char* Common_WideToNarrow(const char16_t* text);
