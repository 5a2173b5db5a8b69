// Files and folders of the operating system: tests on paths, folder creation, the program's own path,
// and the listing and moving that the start-up's unpacking of '@' names needs.
#pragma once
#include <string>
#include <vector>

// True when path names a regular file (links followed).
bool OS_IsRegularFile(const char* path);
// Creates one folder; true when it was made or already exists.
bool OS_MakeFolder(const char* path);
// Absolute path of the running program, empty when the system does not tell.
const std::string& OS_ProgramPath();
// The linker's build identity of the running program in hex (changes with every build that changes
// the program), empty when the program carries none.
const std::string& OS_ProgramBuildId();
// The whole contents of a regular file; false when it cannot be read whole.
bool OS_ReadWholeFile(const char* path, std::string* out);
// Names of the regular files directly inside folder (links not followed) that the process may write,
// hidden names left out, that contain the character mark. Empty when the folder cannot be opened.
std::vector<std::string> OS_ListWritableFiles(const char* folder, char mark);
// Moves folder/name to folder/parts[0]/.../parts[n-1], creating the folders between. Folders on the
// way are never reached through a symbolic link, and an existing file is never overwritten.
bool OS_MoveIntoFolders(const char* folder, const char* name, const std::vector<std::string>& parts);
