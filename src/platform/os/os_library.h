// Shared objects loaded at run time (the "DLL" files games ship beside their data). Only a full path is
// opened: the system's search (LD_LIBRARY_PATH, the cache, the program's run path) never picks the file.
// Symbols are bound at once, so a library with unresolved symbols fails here and not at a later call.
#pragma once
#include <string>

struct OSLibrary;  // opaque: the loader's handle

// Opens the shared object at an absolute path; null on failure with the loader's reason in `error`.
// A path that is not absolute is refused without a load.
OSLibrary* OS_LibraryOpen(const char* absolutePath, std::string* error);
// The address of an exported symbol, null when the library has none of that name.
void* OS_LibrarySymbol(OSLibrary* library, const char* name);
// Binds *fn to the exported function `name`; false with "it has no <name>" in *error when it is missing.
template <typename Fn>
bool OS_LibraryFunction(OSLibrary* library, const char* name, Fn* fn, std::string* error) {
    void* address = OS_LibrarySymbol(library, name);
    if (!address) {
        *error = std::string("it has no ") + name;
        return false;
    }
    *fn = reinterpret_cast<Fn>(address);
    return true;
}
// Opens a library of the system by its file name ("libcurl.so.4", no '/'), found where the system's loader
// looks (its cache and folders). For libraries only some games need, loaded at their first use rather than
// linked into the program. Null with the loader's reason when it is missing; a name holding '/' is refused.
OSLibrary* OS_SystemLibraryOpen(const char* fileName, std::string* error);
// Drops one reference; the system unloads the object with its last reference.
void OS_LibraryClose(OSLibrary* library);
