// Leaderboards: a table of the boards the game named, each looked up once; uploads and downloads that
// come before a board's handle wait in a queue. Downloads reach the scripts through an asynchronous
// request record of their own whose data block is one LeaderboardDownloadData.
#pragma once
#include <cstdint>
#include <string>

#include "platform/steam/steam_api.h"

constexpr int32_t kLeaderboardMaxEntries = 100;
constexpr int32_t kLeaderboardMaxDetails = 64;
constexpr size_t kLeaderboardNameBytes = 128;

struct LeaderboardDownloadData {
    SteamLeaderboard_t handle;
    char name[kLeaderboardNameBytes];
    int32_t count;
    LeaderboardEntry_t entries[kLeaderboardMaxEntries];
    struct {
        int32_t count;
        int32_t words[kLeaderboardMaxDetails];
    } details[kLeaderboardMaxEntries];
};

void Leaderboards_Init();
void Leaderboards_Shutdown();

// The "entries" text of a download: every count is clamped to the block's room, whatever it holds.
// names[i] is entry i's user name (null reads as "").
void Leaderboard_EntriesJson(const LeaderboardDownloadData& data, const char* const names[kLeaderboardMaxEntries],
                             std::string* out);
