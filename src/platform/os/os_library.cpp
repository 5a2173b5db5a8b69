/*
 * Wraps dlopen, dlsym and dlclose behind an opaque handle: two entry points check the form of the
 * name, and one shared helper does the load and turns the loader's message into the caller's error
 * text.
 */
#include "platform/os/os_library.h"

#include <dlfcn.h>

#include <cstring>

namespace {
// RTLD_LOCAL: one library's symbols never satisfy another's. A name with '/' is never searched.
OSLibrary* Open(const char* name, std::string* error) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Reading dlerror also clears it, so the message is kept in a local before it is tested.
        const char* why = dlerror();
        if (error) *error = why ? why : "unknown error";
        return nullptr;
    }
    return static_cast<OSLibrary*>(handle);
}
}  // namespace

OSLibrary* OS_LibraryOpen(const char* absolutePath, std::string* error) {
    if (!absolutePath || absolutePath[0] != '/') {
        if (error) *error = "not an absolute path";
        return nullptr;
    }
    return Open(absolutePath, error);
}

OSLibrary* OS_SystemLibraryOpen(const char* fileName, std::string* error) {
    if (!fileName || !*fileName || std::strchr(fileName, '/')) {
        if (error) *error = "not a library's file name";
        return nullptr;
    }
    return Open(fileName, error);
}

void* OS_LibrarySymbol(OSLibrary* library, const char* name) {
    if (!library || !name) return nullptr;
    // Drops a leftover message, so that a later dlerror speaks of this lookup only.
    dlerror();
    return dlsym(library, name);
}

void OS_LibraryClose(OSLibrary* library) {
    if (library) dlclose(library);
}
