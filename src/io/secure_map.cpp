/*
 * Saves maps as text bound to one machine and loads them back only where the header matches. The
 * text is an 80-character header computed from the machine's id, followed by the map's JSON in
 * Base64. Saving builds both parts and sends them to a save file or a buffer; loading recomputes
 * the header, compares it and only then decodes the body into a new map. A refused header gives
 * -1.
 */
#include "io/secure_map.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/crc_base64.h"
#include "core/memory_manager.h"
#include "io/buffer.h"
#include "io/digest.h"
#include "lib/ds_tables.h"
#include "lib/json_value.h"
#include "platform/os/os_process.h"
#include "runner/save_area.h"

namespace {
// The fixed index and the two mixing constants of the header. Changing any of them makes every secure
// file written before unreadable.
constexpr size_t kHeaderIndex = 7;
constexpr uint8_t kMixOdd = 0x5A, kMixEven = 0xA5;
constexpr size_t kHeaderLength = 80;

// The zero byte is part of the format: hashing without it would change the header and make
// existing files fail the check.
std::string Sha1Hex(const std::string& text) {
    Sha1 sha;
    sha.Update(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);  // with the zero byte
    return sha.HexDigest();
}

// The header and the Base64 body of a map; false when the index names no map.
bool SecureText(int32_t map, std::string* out) {
    std::string json;
    if (!JSON_EncodeMap(map, &json)) return false;
    // Room for the JSON with its zero byte, rounded up to groups of three, plus a terminator. For
    // "{}" that is 3 bytes, 4 characters and an array of 5.
    std::vector<char> body(4 * ((json.size() + 1 + 2) / 3) + 1);
    Base64_Encode(json.c_str(), int64_t(json.size() + 1), body.data());
    *out = SecureMap_MachineHeader() + body.data();
    return true;
}

// The map of a secure text's body (after the header), or -1.
int32_t DecodeBody(const char* body, size_t length) {
    // The spare zero bytes end the JSON even when the body does not carry its own zero: 4
    // characters decode to 3 bytes in an array of 7.
    std::vector<uint8_t> decoded(length * 3 / 4 + 4, 0);
    const std::string text(body, length);
    Base64_Decode(text.c_str(), int64_t(decoded.size()), decoded.data(), true);
    return JSON_DecodeToMap(reinterpret_cast<const char*>(decoded.data()), -1);
}
}  // namespace

std::string SecureMap_MachineHeader() {
    std::string m;
    Platform_GetMachineGuid(&m);
    const size_t n = m.size();
    // One character of the id picks the position p of another; the remainders keep both inside a
    // short id. With 32 characters and '4' (52) at index 7, p is 20. If 'a' (0x61) stands there,
    // the even constant gives 0xC4, so "196" is inserted before it for the first hash.
    const size_t p = uint8_t(m[kHeaderIndex % n]) % n;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", uint8_t(m[p]) ^ (p % 2 ? kMixOdd : kMixEven));
    const std::string d = digits;
    const std::string h1 = Sha1Hex(m.substr(0, p) + d + m.substr(p)), h2 = Sha1Hex(d);
    std::string header;
    // Alternates eight characters of each hash, five times, which makes the 80 of kHeaderLength.
    for (size_t w = 0; w < 5; ++w) header += h1.substr(w * 8, 8) + h2.substr(w * 8, 8);
    return header;
}

bool SecureMap_CheckHeader(const char* text) {
    // The length is tested first so that the comparison cannot read past a short text.
    return text && std::strlen(text) >= kHeaderLength && SecureMap_MachineHeader().compare(0, kHeaderLength, text, kHeaderLength) == 0;
}

// A missing map writes nothing (an existing file stays as it was) and is reported.
QD_BUILTIN(F_ds_map_secure_save) {
    BuiltinArgs a{args, argc};
    const int32_t map = a.Int();
    const char* name = a.Text();
    RValue_SetReal(&result, 0);
    if (!name) return;
    std::string text;
    if (!SecureText(map, &text)) return Ds_ReportBadIndex();
    LoadSave_WriteSaveFile(name, text.data(), text.size());
}

QD_BUILTIN(F_ds_map_secure_save_buffer) {
    BuiltinArgs a{args, argc};
    const int32_t map = a.Int();
    const int32_t buffer = a.Int();
    RValue_SetReal(&result, -1);
    std::string text;
    if (!SecureText(map, &text)) return Ds_ReportBadIndex();
    // The value holds its own string and has to be released after the write.
    RValue value;
    RValue_InitString(&value, text.c_str());
    RValue_SetReal(&result, Buffer_WriteTyped(buffer, eBuffer_Text, value));
    RValue_ReleaseToUndefined(&value);
}

QD_BUILTIN(F_ds_map_secure_load) {
    const char* name = BuiltinArgs{args, argc}.Text();
    RValue_SetReal(&result, -1);
    uint32_t size = 0;
    uint8_t* block = name ? LoadSave_ReadSaveFile(name, &size) : nullptr;
    if (!block) return;
    // A file shorter than the header yields a short string that the check refuses, so the
    // subtraction below cannot wrap around.
    const std::string header(reinterpret_cast<const char*>(block), size < kHeaderLength ? size : kHeaderLength);
    if (SecureMap_CheckHeader(header.c_str()))
        RValue_SetReal(&result, DecodeBody(reinterpret_cast<const char*>(block) + kHeaderLength, size - kHeaderLength));
    QD_FREE(block);
}

QD_BUILTIN(F_ds_map_secure_load_buffer) {
    IBuffer* b = Buffer_Get(BuiltinArgs{args, argc}.Int());
    RValue_SetReal(&result, -1);
    if (!b) return;
    char header[kHeaderLength + 1] = {};
    // Reading starts at the buffer's current position. The zeroed array leaves a short read too
    // short to pass the check.
    b->ReadBytes(header, 1, kHeaderLength);
    if (!SecureMap_CheckHeader(header)) return;
    std::vector<char> body(size_t(b->Size()) + 1, 0);
    // What remains after the header: 120 bytes for a 200-byte buffer read from its start.
    const int64_t n = b->ReadBytes(body.data(), 1, b->Size() - b->Position());
    RValue_SetReal(&result, DecodeBody(body.data(), size_t(n)));
}

std::span<const BuiltinRow> SecureMap_Rows() {
    // Static because the returned span points into it.
    static const BuiltinRow kRows[] = {
        {"ds_map_secure_save", F_ds_map_secure_save, 2},
        {"ds_map_secure_load", F_ds_map_secure_load, 1},
        {"ds_map_secure_save_buffer", F_ds_map_secure_save_buffer, 2},
        {"ds_map_secure_load_buffer", F_ds_map_secure_load_buffer, 1},
    };
    return kRows;
}
