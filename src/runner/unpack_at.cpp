/*
 * Turns '@' in the names of a folder's files into subfolders, splitting and checking each name
 * before the file is moved.
 */
#include "runner/unpack_at.h"

#include "platform/os/os_files.h"

#include <string>
#include <vector>

namespace {
// Empty parts are kept, so "a@@b" gives "a", "" and "b", and SafeComponent can refuse the name.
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

bool MoveOne(const char* folder, const std::string& name) {
    const std::vector<std::string> parts = SplitAt(name.c_str());
    // Every part is checked before the move, so a refused name creates no folders.
    for (const std::string& c : parts)
        if (!SafeComponent(c)) return false;
    return OS_MoveIntoFolders(folder, name.c_str(), parts);
}
}  // namespace

std::string UnpackAtSignFolder() {
    const std::string& program = OS_ProgramPath();
    const size_t cut = program.rfind('/');
    // A program directly under the root, such as "/game", gives "/" and not an empty name.
    return cut == std::string::npos ? std::string() : program.substr(0, cut == 0 ? 1 : cut);
}

int UnpackAtSignPaths(const char* folder) {
    if (!folder || !*folder) return 0;
    int moved = 0;
    for (const std::string& n : OS_ListWritableFiles(folder, '@')) moved += MoveOne(folder, n) ? 1 : 0;
    return moved;
}
