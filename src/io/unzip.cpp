#include "io/unzip.h"

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "runner/save_area.h"

namespace {
constexpr uint32_t kFileTypeMask = 0170000, kSymbolicLink = 0120000;  // Unix mode bits of the entry
constexpr size_t kMaxPath = 1023;
constexpr zip_uint64_t kMaxEntrySize = zip_uint64_t(1) << 31;

// A name that stays inside the destination: relative, no drive prefix, no ".." component.
bool PlainName(const char* name) {
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
    if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':') return false;
    for (const char* p = name; *p;) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

bool SymbolicLink(zip_t* za, zip_uint64_t i) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, i, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kFileTypeMask) == kSymbolicLink;
}

// The entry's bytes, or false when a read ends early (a read that gives less than asked is reported).
bool ReadWhole(zip_file_t* f, std::vector<uint8_t>* bytes) {
    zip_uint64_t got = 0;
    while (got < bytes->size()) {
        const zip_int64_t n = zip_fread(f, bytes->data() + got, bytes->size() - got);
        if (n < zip_int64_t(bytes->size() - got)) std::fputs("read underflow detected\n", stdout);
        if (n <= 0) return false;
        got += zip_uint64_t(n);
    }
    return true;
}
}  // namespace

int32_t Command_Unzip(const char* archivePath, const char* destination, int32_t slotCount, int32_t slotSize,
                      char* slots) {
    int error = 0;
    zip_t* za = archivePath ? zip_open(archivePath, ZIP_RDONLY, &error) : nullptr;
    if (!za) {
        DebugConsole->Output("Unable to open %s for decompression\n", archivePath ? archivePath : "");
        return 0;
    }
    const zip_int64_t count = zip_get_num_entries(za, 0);
    int32_t handled = 0;
    const std::string folder = destination ? destination : "";
    for (zip_int64_t i = 0; i < count; ++i) {
        char* slot = i < slotCount && slots && slotSize > 0 ? slots + size_t(i) * size_t(slotSize) : nullptr;
        if (slot) slot[0] = 0;
        const char* name = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const std::string target = folder + "/" + (name ? name : "");
        if (!PlainName(name) || SymbolicLink(za, zip_uint64_t(i)) || target.size() > kMaxPath) {
            DebugConsole->Output("UNZIP: refused entry %s\n", name ? name : "");
            continue;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
        if (st.size > kMaxEntrySize) {
            DebugConsole->Output("UNZIP: refused entry %s\n", name);
            continue;
        }
        if (st.size > 0) {
            zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
            if (!f) continue;
            std::vector<uint8_t> bytes(size_t(st.size));
            const bool whole = ReadWhole(f, &bytes);
            zip_fclose(f);
            if (!whole) continue;
            if (!LoadSave_WriteSaveFile(target.c_str(), bytes.data(), bytes.size())) {
                DebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
                continue;
            }
        }
        if (slot) std::snprintf(slot, size_t(slotSize), "%s", target.c_str());
        ++handled;
    }
    zip_close(za);
    return handled;
}

// zip_unzip (archive, destination): the archive from the save area when it is there, else beside the
// game; the entries are written under the destination in the save area.
void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* archive = QDGetString(args, 0, argc);
    const char* destination = QDGetString(args, 1, argc);
    char path[4096] = "";
    if (!LoadSave_SaveFileExists(archive) || !LoadSave_ResolveSavePath(path, sizeof path, archive))
        LoadSave_ResolveBundlePath(path, sizeof path, archive);
    RValue_SetReal(&result, Command_Unzip(path[0] ? path : archive, destination));
}
