// Result fields the Steam library hands back, read into event texts and maps: a leaderboard download's
// block (entry and detail counts, names) turned into its JSON text, which must always parse, and one
// workshop item's details (texts that may fill their fields without a terminator) written into a map.
#include <json-c/json.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "io/steam_leaderboards.h"
#include "io/steam_workshop.h"
#include "lib/ds_builtins.h"
#include "lib/ds_map.h"

namespace {
std::string g_FuzzPersona;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_InitProgram();
    if (size < 1) return 0;
    const size_t split = std::min<size_t>(size - 1, data[0] * 4u);
    g_FuzzPersona.assign(reinterpret_cast<const char*>(data + 1), split);
    g_FuzzPersona = g_FuzzPersona.c_str();  // a name ends at its first zero byte, as the library's would
    const uint8_t* rest = data + 1 + split;
    const size_t restSize = size - 1 - split;

    auto board = std::make_unique<LeaderboardDownloadData>();
    std::memset(board.get(), 0xFF, sizeof *board);
    std::memcpy(board.get(), rest, std::min(restSize, sizeof *board));
    // Odd users have the input's name, even ones none.
    const char* names[kLeaderboardMaxEntries];
    for (int32_t i = 0; i < kLeaderboardMaxEntries; ++i)
        names[i] = board->entries[i].m_steamIDUser & 1 ? g_FuzzPersona.c_str() : nullptr;
    std::string json;
    Leaderboard_EntriesJson(*board, names, &json);
    json_object* doc = json_tokener_parse(json.c_str());
    if (!doc) abort();  // every text made must be JSON
    json_object_put(doc);

    auto details = std::make_unique<SteamUGCDetails_t>();
    std::memset(details.get(), 'x', sizeof *details);
    std::memcpy(details.get(), rest, std::min(restSize, sizeof *details));
    FUZZ_GUARDED({
        const int32_t map = int32_t(DsMap_CreateLocked());
        Workshop_DetailsToMap(*details, map);
        DsMap_Destroy(map);
    });
    return 0;
}
