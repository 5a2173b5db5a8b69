// Files of the save area ($XDG_DATA_HOME/<game name>/, roaming: $XDG_CONFIG_HOME) and of the program's
// folder (the folder of the game file). Names accept '\' and '/'; a name that is empty, absolute, holds
// a ".." component or a drive prefix, or that reaches through a symbolic link out of its folder, is
// refused: it resolves to nothing and reads and writes nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The two folders (each with a trailing '/'); by default the save prefix of the running game and its
// working folder. Tests point them elsewhere; "" goes back to the default.
void LoadSave_SetFolders(const char* saveFolder, const char* bundleFolder);
std::string LoadSave_SaveFolder();
std::string LoadSave_BundleFolder();
// Back to the default folders.
void SaveArea_ResetState();

// The full path of a name inside the folder; false (out = "") when the name is refused or there is no
// folder. `out` receives at most size - 1 characters; a path that does not fit is refused.
bool LoadSave_ResolveSavePath(char* out, size_t size, const char* name);
bool LoadSave_ResolveBundlePath(char* out, size_t size, const char* name);
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// The whole file in a new block (QD_FREE) with its size; null when refused, missing or unreadable.
uint8_t* LoadSave_ReadSaveFile(const char* name, uint32_t* size);
uint8_t* LoadSave_ReadBundleFile(const char* name, uint32_t* size);
// Resolves a name for writing and makes its missing folders; false when refused.
bool LoadSave_PrepareSavePath(char* out, size_t size, const char* name);
// Writes the bytes as the whole file in the save area, making missing folders; false when refused.
bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size);
// A file read whole by its full path (QD_FREE); null when it cannot be read or exceeds 2 GiB.
uint8_t* LoadSave_ReadFile(const char* path, uint32_t* size);
