// The Steam link: started once after the game's header is read (Steam_Init), pumped once per step
// (Steam_Process), ended with the run (Steam_Shutdown), and the 82 steam_* built-ins. With app id 0 nothing
// is printed, written or loaded, and every built-in gives its not-initialised answer. The library is
// libsteam_api.so in the program's folder, opened by absolute path only.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "core/function_registry.h"

void Steam_Init();
bool Steam_IsInitialised();
void Steam_Process();
void Steam_Shutdown();
void SteamFunctions_Register();
// The family's table, in registration order.
std::span<const BuiltinRow> Steam_Rows();
// Steam as a process that never started it: library closed, modules and flags cleared.
void Steam_ResetState();

// The folder searched for the library and given steam_appid.txt; "" is the running program's folder.
// Tests point it at a folder holding the test tree's fake.
void Steam_SetProgramFolder(const char* folder);
// The app id Steam_Init reads; by default the game header's. Tests set it before Steam_Init.
void Steam_SetAppIdOverride(bool use, int32_t appId);
