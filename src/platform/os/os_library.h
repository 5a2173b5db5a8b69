// Shared objects loaded at run time (the "DLL" files games ship beside their data). Only a full path is
// opened: the system's search (LD_LIBRARY_PATH, the cache, the program's run path) never picks the file.
// Symbols are bound at once, so a library with unresolved symbols fails here and not at a later call.
#pragma once
#include <cstddef>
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

// Binds every function of a table `Api` from an open library (OS_LibraryFunction for each, in order); false
// with the reason when one is missing.
template <typename Api>
using OSBindTable = bool (*)(OSLibrary* library, Api* api, std::string* error);

// A table of a library's functions written once, as a list `X(symbol, member) X(symbol, member) ...` of the
// names its header declares: OS_LIBRARY_MEMBER declares each member with the type of the header's function
// (null until bound; the header's function itself is never referred to, so the program does not link the
// library), and OS_LIBRARY_BIND binds each in turn, after `true` in the body of an OSBindTable whose
// parameters are named `library`, `api` and `error`.
#define OS_LIBRARY_MEMBER(symbol, member) decltype(&::symbol) member = nullptr;
#define OS_LIBRARY_BIND(symbol, member) &&OS_LibraryFunction(library, #symbol, &api->member, error)
// The table and its OSBindTable from one such list: `struct Api` and `bool Bind##Api(library, api, error)`.
#define OS_LIBRARY_TABLE(Api, FUNCTIONS)                                    \
    struct Api {                                                            \
        FUNCTIONS(OS_LIBRARY_MEMBER)                                        \
    };                                                                      \
    inline bool Bind##Api(OSLibrary* library, Api* api, std::string* error) { \
        return true FUNCTIONS(OS_LIBRARY_BIND);                             \
    }

// Opens a system library by its file name and binds a whole table from it: the library, open, or null (and
// nothing left open) with the reason.
template <typename Api>
OSLibrary* OS_SystemLibraryBind(const char* fileName, OSBindTable<Api> bind, Api* api, std::string* error) {
    OSLibrary* library = OS_SystemLibraryOpen(fileName, error);
    if (!library) return nullptr;
    Api bound{};
    if (!bind(library, &bound, error)) {
        OS_LibraryClose(library);
        return nullptr;
    }
    *api = bound;
    return library;
}

// Whether a system library of that file name opens and has every function of the table; it is closed again.
template <typename Api>
bool OS_SystemLibraryHasTable(const char* fileName, OSBindTable<Api> bind, std::string* error) {
    Api unused{};
    OSLibrary* library = OS_SystemLibraryBind(fileName, bind, &unused, error);
    OS_LibraryClose(library);
    return library != nullptr;
}

// A library that only some games need, loaded at its first use rather than linked into the program. The
// caller keeps the one result (a function-local static), so the load is tried once and a failure is
// remembered with its reason.
template <typename Api>
struct OSLazyLibrary {
    Api api{};
    bool usable = false;
    const char* fileName = nullptr;  // the file name that was loaded
    std::string loadError;           // why none could be used: each name's reason, "; " between them
};

// Loads the first of `fileNames` (by preference) that opens and has every function of the table, and keeps
// it open for the life of the process. With `need` ("HTTP needs libcurl"), a failure reads
// "<need>, which could not be loaded (<each name's reason>)".
template <typename Api, size_t N>
OSLazyLibrary<Api> OS_SystemLibraryLoad(const char* const (&fileNames)[N], OSBindTable<Api> bind,
                                        const char* need = nullptr) {
    OSLazyLibrary<Api> lazy;
    for (const char* name : fileNames) {
        std::string why;
        if (OS_SystemLibraryBind(name, bind, &lazy.api, &why)) {
            lazy.usable = true;
            lazy.fileName = name;
            lazy.loadError.clear();
            return lazy;
        }
        lazy.loadError += std::string(lazy.loadError.empty() ? "" : "; ") + name + ": " + why;
    }
    if (need) lazy.loadError = std::string(need) + ", which could not be loaded (" + lazy.loadError + ")";
    return lazy;
}
