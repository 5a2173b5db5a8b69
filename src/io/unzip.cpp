#include "io/unzip.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "platform/os/os_library.h"
#include "runner/save_area.h"

namespace {
// libzip (and the cryptography library it brings) is loaded at the first extraction rather than linked
// into the program: few games unzip, and linking it made every start-up relocate both. Only the types
// and constants of its header are used; these are the loaded library's entry points, set once.
#define QD_ZIP_FUNCTIONS(X)                                                                                   \
    X(zip_open, open) X(zip_close, close) X(zip_get_num_entries, numEntries) X(zip_get_name, getName)         \
    X(zip_file_get_external_attributes, externalAttributes) X(zip_stat_init, statInit)                        \
    X(zip_stat_index, statIndex) X(zip_fopen_index, fopenIndex) X(zip_fread, readFile) X(zip_fclose, closeFile)
OS_LIBRARY_TABLE(ZipApi, QD_ZIP_FUNCTIONS)

// The library's names on this system, by preference: the soname the program was built against, then the
// next one, whose calls used here are the same.
constexpr const char* kZipNames[] = {"libzip.so.4", "libzip.so.5"};

using ZipLibrary = OSLazyLibrary<ZipApi>;

// Loaded once, at the first use; `loadError` says why when no library could be used.
const ZipLibrary& Zip() {
    static const ZipLibrary library = OS_SystemLibraryLoad(kZipNames, BindZipApi, "zip_unzip needs libzip");
    return library;
}

constexpr uint32_t kFileTypeMask = 0170000, kSymbolicLink = 0120000;  // Unix mode bits of the entry
constexpr size_t kMaxPath = 1023;
constexpr zip_uint64_t kMaxEntrySize = zip_uint64_t(1) << 31;
// Deflate, the strongest method an archive of this kind uses, packs at most about 1032 bytes into one;
// an entry that claims more than that of its packed size is damaged.
constexpr zip_uint64_t kMaxPackRatio = 1032;
constexpr size_t kReadPiece = size_t(1) << 16;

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

bool SymbolicLink(const ZipApi& z, zip_t* za, zip_uint64_t i) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (z.externalAttributes(za, i, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kFileTypeMask) == kSymbolicLink;
}

// The entry's bytes, read piece by piece so that only what the archive really holds is ever allocated;
// false when the data ends before the declared size or goes past it (a read that gives less than
// asked is reported).
bool ReadWhole(const ZipApi& z, zip_file_t* f, zip_uint64_t size, std::vector<uint8_t>* bytes) {
    bytes->clear();
    while (bytes->size() < size) {
        const size_t at = bytes->size();
        const size_t want = size_t(std::min<zip_uint64_t>(kReadPiece, size - at));
        bytes->resize(at + want);
        const zip_int64_t n = z.readFile(f, bytes->data() + at, want);
        if (n < zip_int64_t(want)) std::fputs("read underflow detected\n", stdout);
        if (n <= 0) return false;
        bytes->resize(at + size_t(n));
    }
    uint8_t extra;
    return z.readFile(f, &extra, 1) == 0;
}

// The size an archive entry may have: below the cap, and no more than its packed bytes can give.
bool PlausibleSize(const zip_stat_t& st) {
    if (st.size > kMaxEntrySize) return false;
    if (!(st.valid & ZIP_STAT_COMP_SIZE)) return true;
    if (st.valid & ZIP_STAT_COMP_METHOD && st.comp_method == ZIP_CM_STORE) return st.size <= st.comp_size;
    return st.size <= st.comp_size * kMaxPackRatio + kMaxPackRatio;
}
}  // namespace

bool Unzip_LibraryUsable(const char* fileName, std::string* why) {
    return OS_SystemLibraryHasTable(fileName, BindZipApi, why);
}

int32_t Command_Unzip(const char* archivePath, const char* destination, int32_t slotCount, int32_t slotSize,
                      char* slots) {
    const ZipLibrary& lib = Zip();
    if (!lib.usable) DebugConsole()->Output("UNZIP: %s\n", lib.loadError.c_str());
    const ZipApi& z = lib.api;
    int error = 0;
    zip_t* za = archivePath && lib.usable ? z.open(archivePath, ZIP_RDONLY, &error) : nullptr;
    if (!za) {
        DebugConsole()->Output("Unable to open %s for decompression\n", archivePath ? archivePath : "");
        return 0;
    }
    const zip_int64_t count = z.numEntries(za, 0);
    int32_t handled = 0;
    const std::string folder = destination ? destination : "";
    for (zip_int64_t i = 0; i < count; ++i) {
        char* slot = i < slotCount && slots && slotSize > 0 ? slots + size_t(i) * size_t(slotSize) : nullptr;
        if (slot) slot[0] = 0;
        const char* name = z.getName(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const std::string target = folder + "/" + (name ? name : "");
        if (!PlainName(name) || SymbolicLink(z, za, zip_uint64_t(i)) || target.size() > kMaxPath) {
            DebugConsole()->Output("UNZIP: refused entry %s\n", name ? name : "");
            continue;
        }
        zip_stat_t st;
        z.statInit(&st);
        if (z.statIndex(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
        if (!PlausibleSize(st)) {
            DebugConsole()->Output("UNZIP: refused entry %s\n", name);
            continue;
        }
        const size_t nameLength = std::strlen(name);
        bool written;
        if (name[nameLength - 1] == '/' || name[nameLength - 1] == '\\') {
            // A folder entry: the folder is made (a name inside it makes the folders on its way).
            written = st.size == 0 && LoadSave_PrepareSavePath((target + "_").c_str(), nullptr);
        } else {
            std::vector<uint8_t> bytes;
            if (st.size > 0) {
                zip_file_t* f = z.fopenIndex(za, zip_uint64_t(i), 0);
                if (!f) continue;
                const bool whole = ReadWhole(z, f, st.size, &bytes);
                z.closeFile(f);
                if (!whole) continue;
            }
            // An empty entry is an empty file.
            written = LoadSave_WriteSaveFile(target.c_str(), bytes.data(), bytes.size());
        }
        if (!written) {
            DebugConsole()->Output("UNZIP: Failed to write compressed file entry :o\n");
            continue;
        }
        if (slot) std::snprintf(slot, size_t(slotSize), "%s", target.c_str());
        ++handled;
    }
    z.close(za);
    return handled;
}

// zip_unzip (archive, destination): the archive from the save area when it is there, else beside the
// game; the entries are written under the destination in the save area.
QD_BUILTIN(F_ZipUnzip) {
    const char* archive = BuiltinArgs{args, argc}.Text();
    const char* destination = BuiltinArgs{args, argc}.At(1).Text();
    // Else the save path even when nothing is there (the open then fails): a name the areas refuse is
    // never opened as it stands.
    std::string path;
    if (!LoadSave_SaveFileExists(archive) && LoadSave_BundleFileExists(archive))
        LoadSave_ResolveBundlePath(archive, &path);
    else
        LoadSave_ResolveSavePath(archive, &path);
    RValue_SetReal(&result, Command_Unzip(path.c_str(), destination));
}
