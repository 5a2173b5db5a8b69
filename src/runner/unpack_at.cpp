#include "runner/unpack_at.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::vector<std::string> SplitAt(const char* name) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = name; *p; ++p) {
        if (*p == '@') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    parts.push_back(cur);
    return parts;
}

bool SafeComponent(const std::string& c) {
    return !c.empty() && c != "." && c != ".." && c.find('\\') == std::string::npos;
}

bool MoveOne(int base, const char* name) {
    const std::vector<std::string> parts = SplitAt(name);
    for (const std::string& c : parts)
        if (!SafeComponent(c)) return false;
    int dir = dup(base);
    if (dir < 0) return false;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (mkdirat(dir, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
            // creation errors are ignored; opening below decides
        }
        const int next = openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir);
        if (next < 0) return false;
        dir = next;
    }
    // renameat2 with RENAME_NOREPLACE: an existing file of that name is never overwritten.
    const int r = renameat2(base, name, dir, parts.back().c_str(), RENAME_NOREPLACE);
    close(dir);
    return r == 0;
}
}  // namespace

int UnpackAtSignPaths(const char* folder) {
    const int base = open(folder ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return 0;
    DIR* d = fdopendir(dup(base));
    if (!d) {
        close(base);
        return 0;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' || !strchr(n, '@')) continue;  // hidden entries are left alone
        struct stat st;
        if (fstatat(base, n, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (faccessat(base, n, W_OK, 0) != 0) continue;  // read-only
        names.emplace_back(n);
    }
    closedir(d);
    int moved = 0;
    for (const std::string& n : names) moved += MoveOne(base, n.c_str()) ? 1 : 0;
    close(base);
    return moved;
}
