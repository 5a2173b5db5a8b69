/*
 * Wraps the system's library loader for Steam: it builds the path and opens the library, looks up
 * the entry points by name into a table, and closes it again. The table's pointers lead into the
 * loaded library, so none may be called after the close.
 */
#include "platform/steam/steam_library.h"

#include "platform/os/os_library.h"

OSLibrary* SteamLib_Open(const std::string& folder, std::string* error) {
    std::string path = folder;
    // Both "/game" and "/game/" give "/game/libsteam_api.so". An empty folder becomes "/", which
    // keeps a slash in the path and so keeps the loader from searching for the name.
    if (path.empty() || path.back() != '/') path += '/';
    path += kSteamLibraryFile;
    return OS_LibraryOpen(path.c_str(), error);
}

namespace {
template <typename T>
bool BindOne(OSLibrary* library, const char* name, T* slot, std::vector<const char*>* missing) {
    *slot = reinterpret_cast<T>(OS_LibrarySymbol(library, name));
    if (!*slot) missing->push_back(name);
    return *slot != nullptr;
}
}  // namespace

std::vector<const char*> SteamLib_Bind(OSLibrary* library, SteamEntryPoints* out) {
    // A miss does not stop the binding, so the caller learns of every absent name at once.
    std::vector<const char*> missing;
    BindOne(library, "SteamAPI_Init", &out->init, &missing);
    BindOne(library, "SteamAPI_InitSafe", &out->initSafe, &missing);
    BindOne(library, "SteamClient", &out->client, &missing);
    BindOne(library, "SteamAPI_RunCallbacks", &out->runCallbacks, &missing);
    BindOne(library, "SteamAPI_Shutdown", &out->shutdown, &missing);
    BindOne(library, "SteamAPI_GetHSteamUser", &out->getHSteamUser, &missing);
    BindOne(library, "SteamAPI_GetHSteamPipe", &out->getHSteamPipe, &missing);
    BindOne(library, "SteamAPI_RegisterCallback", &out->registerCallback, &missing);
    BindOne(library, "SteamAPI_UnregisterCallback", &out->unregisterCallback, &missing);
    BindOne(library, "SteamAPI_RegisterCallResult", &out->registerCallResult, &missing);
    BindOne(library, "SteamAPI_UnregisterCallResult", &out->unregisterCallResult, &missing);
    return missing;
}

void SteamLib_Close(OSLibrary* library) { OS_LibraryClose(library); }
