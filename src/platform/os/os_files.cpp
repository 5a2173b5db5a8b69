/*
 * Wraps the system's file calls for path tests, whole reads, listing and moving, and finds the
 * running program's path and build id. Both program texts are worked out on first use and then
 * returned by reference from statics. Listing and moving hold the base folder open and work
 * relative to its descriptor, so they stay with the same folder even if its path is renamed
 * meanwhile.
 */
#include "platform/os/os_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool OS_IsRegularFile(const char* path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool OS_MakeFolder(const char* path) { return path && (mkdir(path, 0777) == 0 || errno == EEXIST); }

const std::string& OS_ProgramPath() {
    static const std::string path = [] {
        char buf[4096];
        // readlink writes no terminator, so the string is built from the returned length.
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    }();
    return path;
}

namespace {
// The GNU build-id note among the main program's loaded segments (the first object listed).
int FindBuildId(dl_phdr_info* info, size_t, void* data) {
    auto* out = static_cast<std::string*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        // The segment's address in the file is relative; dlpi_addr is the offset at which the
        // program was loaded.
        const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
        const char* end = p + ph.p_memsz;
        while (p + sizeof(ElfW(Nhdr)) <= end) {
            const auto* n = reinterpret_cast<const ElfW(Nhdr)*>(p);
            const char* name = p + sizeof(ElfW(Nhdr));
            // Name and descriptor are each padded to a multiple of 4: a size of 5 takes (5 + 3) &
            // ~3 = 8 bytes.
            const char* desc = name + ((n->n_namesz + 3) & ~3u);
            const char* next = desc + ((n->n_descsz + 3) & ~3u);
            // A note whose sizes run past the segment ends the walk before its bytes are read.
            if (next > end) break;
            if (n->n_type == NT_GNU_BUILD_ID && n->n_namesz == 4 && memcmp(name, "GNU", 4) == 0) {
                static const char hex[] = "0123456789abcdef";
                for (ElfW(Word) k = 0; k < n->n_descsz; ++k) {
                    const auto b = static_cast<unsigned char>(desc[k]);
                    // High half first: the byte 0x3a gives "3a".
                    out->push_back(hex[b >> 4]);
                    out->push_back(hex[b & 15]);
                }
                return 1;
            }
            p = next;
        }
    }
    return 1;  // only the main program is looked at
}
}  // namespace

const std::string& OS_ProgramBuildId() {
    static const std::string id = [] {
        std::string s;
        dl_iterate_phdr(FindBuildId, &s);
        return s;
    }();
    return id;
}

bool OS_ReadWholeFile(const char* path, std::string* out) {
    out->clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Only a regular file has an st_size that can serve as the length to read.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        out->resize(size_t(st.st_size));
        size_t got = 0;
        while (ok && got < out->size()) {
            const ssize_t n = read(fd, &(*out)[got], out->size() - got);
            if (n < 0 && errno == EINTR) continue;
            // Reaching the end before the size seen by fstat counts as failure, so a file that
            // shrinks during the read gives false and an empty string. Bytes appended after the
            // fstat are not read.
            if (n <= 0) ok = false;
            else got += size_t(n);
        }
    }
    close(fd);
    if (!ok) out->clear();
    return ok;
}

std::vector<std::string> OS_ListWritableFiles(const char* folder, char mark) {
    std::vector<std::string> names;
    const int base = open(folder ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return names;
    // fdopendir takes over the descriptor it is given and closedir closes it; the duplicate leaves
    // base open for the checks on each name.
    const int listFd = dup(base);
    DIR* d = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!d) {
        if (listFd >= 0) close(listFd);
        close(base);
        return names;
    }
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' || !strchr(n, mark)) continue;
        struct stat st;
        if (fstatat(base, n, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (faccessat(base, n, W_OK, 0) != 0) continue;  // read-only
        names.emplace_back(n);
    }
    closedir(d);
    close(base);
    return names;
}

bool OS_MoveIntoFolders(const char* folder, const char* name, const std::vector<std::string>& parts) {
    if (!name || parts.empty()) return false;
    const int base = open(folder ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return false;
    int dir = dup(base);
    if (dir < 0) {
        close(base);
        return false;
    }
    // For parts {"a", "b", "c"} the loop enters a and then b, and "c" is left as the file's new
    // name. With a single part it does not run, and the file is renamed inside the base folder.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        // A creation error is not acted on: opening below decides.
        (void)mkdirat(dir, parts[i].c_str(), 0777);
        // O_NOFOLLOW with O_DIRECTORY makes this fail when the name is a symbolic link or a plain
        // file, even though mkdirat only found that it exists.
        const int next = openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The parent is closed before the result is tested, so the failure path has only base left
        // to close.
        close(dir);
        if (next < 0) {
            close(base);
            return false;
        }
        dir = next;
    }
    // renameat2 with RENAME_NOREPLACE: an existing file of that name is never overwritten.
    const int r = renameat2(base, name, dir, parts.back().c_str(), RENAME_NOREPLACE);
    close(dir);
    close(base);
    return r == 0;
}
