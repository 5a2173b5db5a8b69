// The Steam library, opened by absolute path from a given folder (never from the system's search path) and
// bound by name. A missing entry point leaves its slot null; the caller decides what that means.
#pragma once
#include <string>
#include <vector>

#include "platform/steam/steam_api.h"

struct OSLibrary;

constexpr const char* kSteamLibraryFile = "libsteam_api.so";

struct SteamEntryPoints {
    SteamAPI_Init_t init = nullptr;
    SteamAPI_InitSafe_t initSafe = nullptr;
    SteamClient_t client = nullptr;
    SteamAPI_RunCallbacks_t runCallbacks = nullptr;
    SteamAPI_Shutdown_t shutdown = nullptr;
    SteamAPI_GetHSteamUser_t getHSteamUser = nullptr;
    SteamAPI_GetHSteamPipe_t getHSteamPipe = nullptr;
    SteamAPI_RegisterCallback_t registerCallback = nullptr;
    SteamAPI_UnregisterCallback_t unregisterCallback = nullptr;
    SteamAPI_RegisterCallResult_t registerCallResult = nullptr;
    SteamAPI_UnregisterCallResult_t unregisterCallResult = nullptr;
};

// Opens <folder>/libsteam_api.so; null with the loader's reason when it cannot be opened.
OSLibrary* SteamLib_Open(const std::string& folder, std::string* error);
// Resolves the eleven entry points in their fixed order; the names not found, in that order.
std::vector<const char*> SteamLib_Bind(OSLibrary* library, SteamEntryPoints* out);
void SteamLib_Close(OSLibrary* library);
