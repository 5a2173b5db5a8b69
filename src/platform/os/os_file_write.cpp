#include "platform/os/os_file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// The files made beside others and not yet renamed or removed, for the signal handler to remove. A slot
// is free (0), being filled or emptied (1), or holds a path (2); the handler reads only slots in state 2.
struct Unfinished {
    std::atomic<int> state{0};
    char path[4096];
};
struct FileWriteState {
    Unfinished slots[16];
    std::atomic<unsigned> made{0};
};
FileWriteState s_write;

void Remember(const std::string& path) {
    if (path.size() >= sizeof s_write.slots[0].path) return;
    for (Unfinished& u : s_write.slots) {
        int free = 0;
        if (!u.state.compare_exchange_strong(free, 1)) continue;
        std::memcpy(u.path, path.c_str(), path.size() + 1);
        u.state.store(2);
        return;
    }
    // Every slot taken: this file is only left behind if a second signal comes while it is written.
}

void Forget(const char* path) {
    for (Unfinished& u : s_write.slots) {
        int held = 2;
        if (!u.state.compare_exchange_strong(held, 1)) continue;
        if (std::strcmp(u.path, path) == 0) {
            u.state.store(0);
            return;
        }
        u.state.store(2);
    }
}

bool Fail(std::string* error) {
    if (error) *error = std::strerror(errno);
    return false;
}

// Removes the files an earlier process left beside `name` when it ended between making and renaming
// them (SIGKILL, a power cut): ".<name>.<process>-<n>.tmp" whose process no longer runs. A process that
// still runs may be writing its own; this one's are in the list above.
void SweepLeftovers(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const std::string prefix = "." + name + ".";
    const pid_t self = getpid();
    while (const dirent* e = readdir(dir)) {
        const char* entry = e->d_name;
        const size_t length = std::strlen(entry);
        if (length <= prefix.size() + 4 || std::strncmp(entry, prefix.c_str(), prefix.size()) != 0 ||
            std::strcmp(entry + length - 4, ".tmp") != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(entry + prefix.size(), &end, 10);
        if (end == entry + prefix.size() || *end != '-' || pid <= 0 || pid == self) continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        (void)unlinkat(dirfd(dir), entry, 0);
    }
    closedir(dir);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

bool OS_CreateFileBeside(const char* path, OSWriteFile* file, std::string* madePath, std::string* error,
                         bool ownerOnly) {
    file->fd = -1;
    const std::string target = path ? path : "";
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) {
        errno = EISDIR;
        return Fail(error);
    }
    SweepLeftovers(folder, name);
    struct stat old;
    const bool hasOld = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string made = folder + "." + name + "." + std::to_string(getpid()) + "-" +
                                 std::to_string(s_write.made.fetch_add(1)) + ".tmp";
        // Remembered before it exists, so that no moment has it on the disk and not in the list.
        Remember(made);
        const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
        if (fd < 0) {
            const int why = errno;
            Forget(made.c_str());
            errno = why;
            if (errno == EEXIST) continue;  // left by an earlier process of the same number
            return Fail(error);
        }
        // The umask can only have taken bits away: an owner-only file is set to exactly 0600 while empty.
        if (ownerOnly) {
            if (fchmod(fd, 0600) != 0) {
                const int why = errno;
                close(fd);
                unlink(made.c_str());
                Forget(made.c_str());
                errno = why;
                return Fail(error);
            }
        } else if (hasOld) {
            (void)fchmod(fd, old.st_mode & 07777);
        }
        file->fd = fd;
        *madePath = made;
        return true;
    }
    return Fail(error);
}

bool OS_OpenForWriting(const char* path, OSWriteFile* file, std::string* error) {
    file->fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return file->fd >= 0 || Fail(error);
}

bool OS_WriteAll(OSWriteFile file, const void* data, size_t size, std::string* error) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(file.fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(error);
        }
        if (n == 0) {
            errno = EIO;
            return Fail(error);
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool OS_SyncFile(OSWriteFile file, std::string* error) { return fsync(file.fd) == 0 || Fail(error); }

bool OS_CloseFile(OSWriteFile* file, std::string* error) {
    if (file->fd < 0) return true;
    const int r = close(file->fd);
    file->fd = -1;
    return r == 0 || Fail(error);
}

bool OS_ReplaceFile(const char* from, const char* to, std::string* error) {
    if (rename(from, to) != 0) return Fail(error);
    Forget(from);
    // The folder's own record of the new name; a folder that cannot be flushed changes nothing here.
    const int dir = open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);
        close(dir);
    }
    return true;
}

bool OS_RemoveFile(const char* path) {
    const bool removed = unlink(path) == 0;
    Forget(path);
    return removed;
}

void OS_RemoveUnfinishedFiles() {
    for (Unfinished& u : s_write.slots)
        if (u.state.load() == 2) unlink(u.path);
}
