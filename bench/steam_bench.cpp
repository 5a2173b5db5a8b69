// The Steam link's per-step and per-result costs: the leaderboard download text for 100 entries with
// detail words beside json-c writing the same entries (goal: at most its time), and Steam_Process with
// nothing pending, over the test tree's fake library, beside an empty function call (goal: within 5x).
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/crc_base64.h"
#include "io/steam.h"
#include "io/steam_leaderboards.h"
#include "core/console.h"

namespace fs = std::filesystem;

namespace {
// Odd ids give a name with double quotes in it, so half of the entries make both writers escape
// text and the other half take the plain path.
const char* BenchName(uint64_t steamId) { return steamId % 2 ? "Player \"One\"" : "PlayerTwo"; }

std::unique_ptr<LeaderboardDownloadData> HundredEntries() {
    auto d = std::make_unique<LeaderboardDownloadData>();
    d->count = kLeaderboardMaxEntries;
    for (int32_t i = 0; i < kLeaderboardMaxEntries; ++i) {
        // Ids count from 0 and ranks from 1: entry 3 holds id 3, rank 4, score 997 and the detail
        // words 24 to 31.
        d->entries[i] = LeaderboardEntry_t{uint64_t(i), i + 1, 1000 - i, 8, 0};
        d->details[i].count = 8;
        for (int32_t k = 0; k < 8; ++k) d->details[i].words[k] = i * 8 + k;
    }
    return d;
}

void BM_LeaderboardText(benchmark::State& state) {
    const auto data = HundredEntries();
    std::string out;
    for (auto _ : state) {
        const char* names[kLeaderboardMaxEntries];
        for (int32_t i = 0; i < kLeaderboardMaxEntries; ++i) names[i] = BenchName(data->entries[i].m_steamIDUser);
        Leaderboard_EntriesJson(*data, names, &out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LeaderboardText);

// The peer: json-c building and writing the same entries.
void BM_LeaderboardText_JsonC(benchmark::State& state) {
    const auto data = HundredEntries();
    // Eight words are 32 bytes, which encode to 44 characters, so there is ample room. One buffer
    // serves each entry in turn because json_object_new_string copies its text.
    char base64[400];
    for (auto _ : state) {
        json_object* root = json_object_new_object();
        json_object* entries = json_object_new_array();
        for (int32_t i = 0; i < data->count; ++i) {
            json_object* e = json_object_new_object();
            json_object_object_add(e, "name", json_object_new_string(BenchName(data->entries[i].m_steamIDUser)));
            json_object_object_add(e, "score", json_object_new_int(data->entries[i].m_nScore));
            json_object_object_add(e, "rank", json_object_new_int(data->entries[i].m_nGlobalRank));
            Base64_Encode(data->details[i].words, data->details[i].count * 4, base64);
            json_object_object_add(e, "data", json_object_new_string(base64));
            // The array takes over the reference to e, as root does for entries below, so only
            // root needs a put.
            json_object_array_add(entries, e);
        }
        json_object_object_add(root, "entries", entries);
        // The text belongs to root and dies with it, so it is handed to DoNotOptimize before
        // json_object_put frees the whole tree.
        const char* text = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN);
        benchmark::DoNotOptimize(text);
        json_object_put(root);
    }
}
BENCHMARK(BM_LeaderboardText_JsonC);

// Steam's start and end lines go nowhere while the bench runs.
struct SilentConsole : tagIConsole {
    void Output(const char*, ...) override {}
};
struct Silence {
    SilentConsole silent;
    // Initialised before the constructor body runs, so it holds the console that was current
    // before silent took its place. The destructor puts it back while silent still exists.
    tagIConsole* saved = MainConsole();
    Silence() { Console_SetMain(&silent); }
    ~Silence() { Console_SetMain(saved); }
};

struct FakeSteam {
    fs::path folder;
    FakeSteam() {
        // The process id keeps two benches running at once from sharing, and deleting, one folder.
        folder = fs::temp_directory_path() / ("qd_steam_bench_" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::copy_file(fs::path(QD_BINARY_DIR) / "tests/steam_fake/libsteam_api.so", folder / "libsteam_api.so",
                      fs::copy_options::overwrite_existing);
        Steam_SetProgramFolder(folder.c_str());
        Steam_SetAppIdOverride(true, 480);
        Silence quiet;
        Steam_Init();
        Steam_Process();  // the statistics arrive
    }
    ~FakeSteam() {
        Silence quiet;
        Steam_ResetState();
        // With an error code, a failed removal is not thrown as filesystem_error, which would end
        // the program on leaving a destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

void BM_SteamProcessIdle(benchmark::State& state) {
    FakeSteam steam;
    // Returning here still runs ~FakeSteam, so the folder is removed and the Steam state reset
    // after a failed start too.
    if (!Steam_IsInitialised()) return state.SkipWithError("the fake Steam library did not start");
    for (auto _ : state) Steam_Process();
}
BENCHMARK(BM_SteamProcessIdle);

// noinline keeps a real call and ClobberMemory gives the body an effect, so the compiler cannot
// drop the loop's calls.
[[gnu::noinline]] void EmptyCall() { benchmark::ClobberMemory(); }
void BM_SteamProcessIdle_EmptyCall(benchmark::State& state) {
    for (auto _ : state) EmptyCall();
}
BENCHMARK(BM_SteamProcessIdle_EmptyCall);
}  // namespace
