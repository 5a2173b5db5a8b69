// Writing files through the system's own calls: a new file made beside another one, whole writes, the
// flush to the disk, and the rename that puts a file in place of another in one step. The save area's
// writer (runner/save_area.h) builds its whole-or-nothing writes on these; nothing else should need them.
//
// Failures give false with the system's reason in *error (may be null). A file made beside another is
// remembered until it is renamed or removed: a second termination signal, which ends the process at
// once (os_signals.h), removes the ones still unfinished, so an abrupt end leaves no half-written file
// behind (only SIGKILL and a power cut can).
#pragma once
#include <cstddef>
#include <string>

// A file open for writing; fd -1 when none.
struct OSWriteFile {
    int fd = -1;
};

// Makes a new, empty file in the folder of `path`, named after it (".<name>.<process>-<n>.tmp", a name
// no other file has), with the permissions of the file at `path` when there is one, else those a new
// file gets; with ownerOnly it is made readable and writable by its owner alone (0600, whatever the
// umask and the old file's permissions), before any byte is written. Its path goes to *madePath. Such
// files left beside `path` by processes that have ended are removed first.
bool OS_CreateFileBeside(const char* path, OSWriteFile* file, std::string* madePath, std::string* error,
                         bool ownerOnly = false);
// Opens `path` for writing, created or emptied.
bool OS_OpenForWriting(const char* path, OSWriteFile* file, std::string* error);
// Writes every byte, going on after short writes and interruptions.
bool OS_WriteAll(OSWriteFile file, const void* data, size_t size, std::string* error);
// Flushes the file's bytes to the disk.
bool OS_SyncFile(OSWriteFile file, std::string* error);
// Closes the file (fd becomes -1); false when the system reports a late write error.
bool OS_CloseFile(OSWriteFile* file, std::string* error);
// Renames `from` over `to` in one step (both in one folder), then flushes the folder, so that the new
// name survives a crash of the system too.
bool OS_ReplaceFile(const char* from, const char* to, std::string* error);
// Removes a file (also one made by OS_CreateFileBeside); false when it was not there.
bool OS_RemoveFile(const char* path);
// Removes every file made by OS_CreateFileBeside and not yet renamed or removed. Only calls that are
// safe in a signal handler.
void OS_RemoveUnfinishedFiles();
