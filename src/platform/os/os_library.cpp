#include "platform/os/os_library.h"

#include <dlfcn.h>

#include <cstring>

OSLibrary* OS_LibraryOpen(const char* absolutePath, std::string* error) {
    if (!absolutePath || absolutePath[0] != '/') {
        if (error) *error = "not an absolute path";
        return nullptr;
    }
    // RTLD_LOCAL: one game library's symbols never satisfy another's; a path with '/' is never searched.
    void* handle = dlopen(absolutePath, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        if (error) *error = why ? why : "unknown error";
        return nullptr;
    }
    return static_cast<OSLibrary*>(handle);
}

OSLibrary* OS_SystemLibraryOpen(const char* fileName, std::string* error) {
    if (!fileName || !*fileName || std::strchr(fileName, '/')) {
        if (error) *error = "not a library's file name";
        return nullptr;
    }
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        if (error) *error = why ? why : "unknown error";
        return nullptr;
    }
    return static_cast<OSLibrary*>(handle);
}

void* OS_LibrarySymbol(OSLibrary* library, const char* name) {
    if (!library || !name) return nullptr;
    dlerror();
    return dlsym(library, name);
}

void OS_LibraryClose(OSLibrary* library) {
    if (library) dlclose(library);
}
