// Files of the program's own folder (the folder of the runner program, where a packaged game ships
// its files) whose names contain '@' are moved into folders: "a@b@c.txt" becomes "a/b/c.txt", the
// folders being created. The current folder is never touched: it is wherever the user stands.
#pragma once
#include <string>

// Unpacks every such file of `folder`. Returns how many files moved.
// Nothing is ever created or moved outside the folder: names with an empty, "." or ".." component,
// or with a '\\', are left alone, existing folders reached through a symbolic link are not entered,
// and an existing file is never replaced.
int UnpackAtSignPaths(const char* folder);
// The folder start-up unpacks: the program's own (empty when the system cannot say where it is).
std::string UnpackAtSignFolder();
