// The scripting side of the test tree's fake Steam library: tests open the fake (by the same absolute path
// the runner uses, so they share its state) and find these by name.
#pragma once
#include <cstdint>

#include "platform/steam/steam_api.h"

extern "C" {
using FakeSteam_Reset_t = void (*)();
// Keys: init_safe, logged_on, steam_id, app_id, overlay_enabled, stats_auto (answer RequestCurrentStats),
// store_ok, persona_known, null_interface (1-based fetch position that comes back null), io_failure_next.
using FakeSteam_SetInt_t = void (*)(const char* key, int64_t value);
// Keys: persona_name, language, languages.
using FakeSteam_SetText_t = void (*)(const char* key, const char* value);
using FakeSteam_SetPersona_t = void (*)(uint64_t steamId, const char* name);
using FakeSteam_Define_t = void (*)(const char* name);  // a statistic or an achievement
using FakeSteam_AddLeaderboard_t = void (*)(const char* name);
using FakeSteam_AddEntry_t = void (*)(const char* board, uint64_t steamId, int32_t score, int32_t rank,
                                      const int32_t* details, int32_t count);
using FakeSteam_SetCloudFile_t = void (*)(const char* name, const void* data, int32_t size);
// The size of the cloud file (-1 when missing); copies at most `room` bytes.
using FakeSteam_GetCloudFile_t = int32_t (*)(const char* name, void* out, int32_t room);
using FakeSteam_AddUGCItem_t = void (*)(const SteamUGCDetails_t* details);
using FakeSteam_AddSubscribed_t = void (*)(uint64_t id, const char* folder, uint32_t state);
using FakeSteam_PushShareResult_t = void (*)(int32_t code);
using FakeSteam_SetUpdateProgress_t = void (*)(int32_t status, uint64_t processed, uint64_t total);
using FakeSteam_PostCallback_t = void (*)(int32_t callbackId, const void* data, int32_t size);
// The calls made so far, one line each ("Method arg arg").
using FakeSteam_Log_t = const char* (*)();
using FakeSteam_ClearLog_t = void (*)();
using FakeSteam_Registered_t = int32_t (*)();  // callback and call-result registrations alive
}
