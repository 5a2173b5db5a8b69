// Where the readers of every layer find the game's files: the save area first, then the game's own
// files. The file layer installs its entry points; until it does, names are plain paths relative to
// the working folder.
#pragma once
#include <cstdint>

struct SupportFileAccess {
    bool (*saveFileExists)(const char* name);
    bool (*bundleFileExists)(const char* name);
    // New memory-manager block with the whole file (caller frees), or null.
    void* (*readSaveFile)(const char* name, int64_t* length);
    void* (*readBundleFile)(const char* name, int64_t* length);
    // Creates missing folders and writes the whole block into the save area.
    bool (*writeSaveFile)(const char* name, const void* data, int64_t length);
};
void Support_SetFileAccess(const SupportFileAccess& access);
const SupportFileAccess& Support_FileAccess();
// Whole file from the save area when it exists there, else from the bundle; null when neither.
void* Support_ReadGameFile(const char* name, int64_t* length);
