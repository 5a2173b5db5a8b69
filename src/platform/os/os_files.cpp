#include "platform/os/os_files.h"

#include <dirent.h>
#include <fcntl.h>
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
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    }();
    return path;
}

std::vector<std::string> OS_ListWritableFiles(const char* folder, char mark) {
    std::vector<std::string> names;
    const int base = open(folder ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return names;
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
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        // A creation error is not acted on: opening below decides.
        (void)mkdirat(dir, parts[i].c_str(), 0777);
        const int next = openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
