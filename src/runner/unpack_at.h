// Files of the working folder whose names contain '@' are moved into folders: "a@b@c.txt" becomes
// "a/b/c.txt", the folders being created.
#pragma once

// Unpacks every such file of `folder` (the working folder when null). Returns how many files moved.
// Nothing is ever created or moved outside the folder: names with an empty, "." or ".." component,
// or with a '\\', are left alone, existing folders reached through a symbolic link are not entered,
// and an existing file is never replaced.
int UnpackAtSignPaths(const char* folder = nullptr);
