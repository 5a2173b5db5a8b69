// The Steam link against the test tree's fake library: start and failure paths, the built-ins' answers
// with Steam off, and each module's behaviour through the fake's scripted back end.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "io/async_events.h"
#include "io/buffer.h"
#include "io/io_lib_state.h"
#include "io/steam.h"
#include "io/steam_builtins.h"
#include "io/steam_fake/fake_steam_control.h"
#include "io/steam_leaderboards.h"
#include "lib/ds_builtins.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "core/ref_array.h"
#include "platform/os/os_library.h"
#include "runner/async_queue.h"
#include "runner/save_area.h"
#include "support/console_capture.h"
#include "support/values.h"

namespace fs = std::filesystem;
using testsupport::ConsoleCapture;

namespace {
// One event as the scripts see it: text or number per key; a nested list of maps under results_list.
struct SteamEvent {
    int32_t subtype = 0;
    std::map<std::string, RValue> values;
    std::vector<std::map<std::string, RValue>> results;
    // Separates an event without a results_list key from one whose list is empty, since both leave
    // results empty.
    bool hasResults = false;
    // Sampled while the event is being performed. A check made after Step could not tell whether
    // the folder was whitelisted before or after the event.
    bool whitelistedAtEvent = false;

    std::string Text(const char* key) const {
        auto it = values.find(key);
        return it != values.end() && it->second.Kind() == VALUE_STRING && it->second.pRefString
                   ? it->second.pRefString->text
                   : "<none>";
    }
    // Reads reals and int64 values alike. The two odd results tell failures apart: -999 means the
    // key is absent, -998 that it holds something other than a number. A test expecting 0 or -1
    // therefore also proves the key is there.
    double Number(const char* key) const {
        auto it = values.find(key);
        if (it == values.end()) return -999;
        if (it->second.Kind() == VALUE_INT64) return double(it->second.v64);
        return it->second.Kind() == VALUE_REAL ? it->second.val : -998;
    }
    bool Has(const char* key) const { return values.count(key) > 0; }
};

// Takes a copy of the entries because the dispatcher hands the map to SteamDestroy, while tests
// read the events after the step is over. Keys that are not text are skipped, and an index with no
// map gives an empty result.
std::map<std::string, RValue> MapValues(int32_t index) {
    std::map<std::string, RValue> out;
    if (CDS_Map* m = DsMap_Lookup(index))
        m->ForEach([&](const DsMapEntry& e) {
            if (e.key.Kind() == VALUE_STRING && e.key.pRefString) out[e.key.pRefString->text] = e.value;
        });
    return out;
}

// Filled by SteamPerform in the order events are delivered and emptied by SetUp. Tests that look
// at a later step alone clear it themselves.
std::vector<SteamEvent> g_SteamEvents;
// Folder prefix that SteamPerform looks up in the write whitelist at each event. Left empty, it
// switches the check off.
std::string g_WhitelistProbe;

// Stands in for running the scripts' event. It copies the map and any nested result maps now,
// while their indices are still live, and appends one SteamEvent.
void SteamPerform(int32_t subtype, int32_t map) {
    SteamEvent ev;
    ev.subtype = subtype;
    ev.values = MapValues(map);
    auto it = ev.values.find("results_list");
    if (it != ev.values.end()) {
        ev.hasResults = true;
        // The list is found through its index, stored as a real under results_list, and each item
        // is in turn the index of a map. A list that cannot be found leaves results empty with
        // hasResults set.
        if (CDS_List* list = DS_List(int32_t(it->second.val)))
            for (int32_t k = 0; k < list->Size(); ++k) ev.results.push_back(MapValues(int32_t(list->GetItem(k)->val)));
    }
    if (!g_WhitelistProbe.empty())
        ev.whitelistedAtEvent = Whitelist_ContainsPrefix(WhitelistKind::Write, g_WhitelistProbe.c_str());
    g_SteamEvents.push_back(std::move(ev));
}
// Reports whether the map existed, so a second destroy of the same index gives false instead of
// reaching DsMap_Destroy.
bool SteamDestroy(int32_t map) {
    if (!DsMap_Lookup(map)) return false;
    DsMap_Destroy(map);
    return true;
}
int32_t SteamProgress(HTTP_REQ_CONTEXT* r) { return Async_HttpProgress(r); }
// The hooks AsyncQueue_Dispatch calls in place of the runner's own, filled by position: lock,
// unlock, perform, destroy, progress. Keep this order in step with AsyncDispatchHost.
const AsyncDispatchHost kSteamHost = {DsMutex_Lock, DsMutex_Unlock, SteamPerform, SteamDestroy, SteamProgress};

// Looks the built-in up in the table by its exact name. A misspelt name is recorded as a test
// failure and gives null.
BuiltinHandler Handler(const char* name) {
    for (const BuiltinRow& row : Steam_Rows())
        if (std::strcmp(row.name, name) == 0) return row.handler;
    ADD_FAILURE() << "no row " << name;
    return nullptr;
}

// Calls a built-in directly through its table row, with null for both instances. The result starts
// as undefined, so a handler that sets nothing is seen as VALUE_UNDEFINED; the checks for
// built-ins without a result depend on that.
RValue CallSteam(const char* name, std::vector<RValue> args) {
    RValue r;
    RValue_SetUndefined(&r);
    Handler(name)(r, nullptr, nullptr, int(args.size()), args.data());
    QDGetString_ReleaseScratch();
    return r;
}
// Strict about the kind: an int64 -1 comes back as -12345, so comparing with -1 also proves that
// the built-in answered with a real.
double Real(const RValue& v) { return v.Kind() == VALUE_REAL ? v.val : -12345; }
std::string TextOf(const RValue& v) { return v.Kind() == VALUE_STRING && v.pRefString ? v.pRefString->text : "<not text>"; }

// Moves on by one character after each match, so overlapping matches count: "aa" is found twice in
// "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Gives each test its own program folder and a fresh Steam state. The usual order is Install, then
// scripting the fake, then Start, then one Step for each round of answers. Scripting must follow
// Install, which opens the library and resets it.
class SteamFake : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        // The process id keeps test processes running side by side apart, and the serial keeps the
        // set-ups within one process apart. Process 4711 gets steam_4711_1, then steam_4711_2, so
        // no library or app id file is left over from an earlier set-up.
        dir_ = fs::path(::testing::TempDir()) / ("steam_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
        fs::create_directories(dir_);
        g_SteamEvents.clear();
        g_WhitelistProbe.clear();
        Steam_ResetState();
        Steam_SetProgramFolder(dir_.c_str());
        // Default for the tests: a positive id, which a start writes to steam_appid.txt. Tests of
        // zero and negative ids override it again before Start.
        Steam_SetAppIdOverride(true, 480);
    }
    void TearDown() override {
        // Steam's state goes first, while the fixture's handle still keeps the library loaded, so
        // whatever the reset may call in it is still mapped.
        Steam_ResetState();
        FileIO_ResetState();
        if (lib_) OS_LibraryClose(lib_);
        std::error_code ec;
        // The error code form does not throw, so a folder that cannot be removed does not fail the
        // test.
        fs::remove_all(dir_, ec);
    }
    // Puts a build of the fake beside the "program" and opens it to script it (the runner's later open of
    // the same path shares its state).
    void Install(const char* variant = "steam_fake") {
        // The variant picks the build folder, but the copy keeps the name libsteam_api.so, the
        // name a start looks for beside the program.
        fs::copy_file(fs::path(QD_BINARY_DIR) / "tests" / variant / "libsteam_api.so", dir_ / "libsteam_api.so");
        std::string why;
        lib_ = OS_LibraryOpen((dir_ / "libsteam_api.so").c_str(), &why);
        // A failed ASSERT leaves Install but not the test that called it; the test carries on with
        // its next line.
        ASSERT_NE(lib_, nullptr) << why;
        Fn<FakeSteam_Reset_t>("FakeSteam_Reset")();
    }
    // The name and the function type are paired by hand at each call, and the compiler cannot
    // check that they belong together. Take the type of the same name from fake_steam_control.h.
    template <typename T>
    T Fn(const char* name) {
        auto f = reinterpret_cast<T>(OS_LibrarySymbol(lib_, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    void Set(const char* key, int64_t v) { Fn<FakeSteam_SetInt_t>("FakeSteam_SetInt")(key, v); }
    std::string Log() { return Fn<FakeSteam_Log_t>("FakeSteam_Log")(); }
    void ClearLog() { Fn<FakeSteam_ClearLog_t>("FakeSteam_ClearLog")(); }
    // The callback id and the size both come from the result's type, so they cannot disagree. The
    // tests look for its effect after the next Step, when the pump runs.
    template <typename T>
    void Post(const T& result) {
        Fn<FakeSteam_PostCallback_t>("FakeSteam_PostCallback")(T::k_iCallback, &result, int32_t(sizeof(T)));
    }
    // Returns what the start printed, not whether it worked; ask Steam_IsInitialised for that.
    std::string Start() {
        ConsoleCapture capture;
        Steam_Init();
        return capture.Text();
    }
    // One step's Steam pump and the asynchronous phase; what it printed.
    std::string Step() {
        // The pump runs before the dispatch, so an event queued by a Steam answer reaches
        // SteamPerform in the same step. Swapped, each such event would arrive one Step later and
        // the tests that count steps would fail.
        ConsoleCapture capture;
        Steam_Process();
        AsyncQueue_Dispatch(kSteamHost);
        return capture.Text();
    }
    void StartWithStats() {
        Install();
        Start();
        ASSERT_TRUE(Steam_IsInitialised());
        Step();  // the statistics arrive
    }

    fs::path dir_;
    // The fixture's own handle, separate from the one the runner opens. It keeps the fake's log
    // and settings reachable after Steam_Shutdown, and is null in tests that install no library.
    OSLibrary* lib_ = nullptr;
};

TEST_F(SteamFake, WithAppIdZeroNothingHappensAndEveryBuiltinGivesItsNotInitialisedAnswer) {
    Install();
    Steam_SetAppIdOverride(true, 0);
    EXPECT_EQ(Start(), "");
    EXPECT_FALSE(fs::exists(dir_ / "steam_appid.txt"));
    EXPECT_EQ(Log(), "");  // the library was never started
    // Not-initialised answers: most -1; these differ.
    enum Want { kMinusOne, kZero, kInt64MinusOne, kEmpty, kNoResult };
    // Lists the exceptions alone; a built-in not named here is expected to answer with the real
    // -1.
    const std::map<std::string, Want> differs = {
        {"steam_initialised", kZero},
        {"steam_get_user_steam_id", kInt64MinusOne},
        {"steam_get_persona_name", kEmpty},
        {"steam_get_user_persona_name", kZero},
        {"steam_current_game_language", kEmpty},
        {"steam_available_languages", kEmpty},
        {"steam_activate_overlay_browser", kZero},
        {"steam_activate_overlay_user", kZero},
        {"steam_activate_overlay_store", kZero},
        {"steam_file_read", kEmpty},
        {"steam_ugc_create_query_user", kInt64MinusOne},
        {"steam_ugc_create_query_user_ex", kInt64MinusOne},
        {"steam_ugc_create_query_all", kInt64MinusOne},
        {"steam_ugc_create_query_all_ex", kInt64MinusOne},
        {"steam_reset_all_stats", kNoResult},
        {"steam_reset_all_stats_achievements", kNoResult},
        {"steam_ugc_start_item_update", kNoResult},
    };
    // Pins the size of the table, so adding or removing a built-in fails here until its answer
    // with Steam off has been considered.
    ASSERT_EQ(Steam_Rows().size(), 82u);
    for (const BuiltinRow& row : Steam_Rows()) {
        // Passes as many zeros as the row declares, so a handler that reads its arguments before
        // checking for Steam stays within the array.
        std::vector<RValue> args(size_t(row.argc), testsupport::Num(0));
        const RValue r = CallSteam(row.name, args);
        auto it = differs.find(row.name);
        switch (it == differs.end() ? kMinusOne : it->second) {
        case kMinusOne: EXPECT_EQ(Real(r), -1) << row.name; break;
        case kZero: EXPECT_EQ(Real(r), 0) << row.name; break;
        case kInt64MinusOne:
            // The kind is checked as well as the value, because scripts get a 64-bit handle or id
            // here and not a real.
            EXPECT_EQ(r.Kind(), uint32_t(VALUE_INT64)) << row.name;
            EXPECT_EQ(r.v64, -1) << row.name;
            break;
        case kEmpty: EXPECT_EQ(TextOf(r), "") << row.name; break;
        case kNoResult: EXPECT_EQ(r.Kind(), uint32_t(VALUE_UNDEFINED)) << row.name; break;
        }
    }
    // Never started: the pump and the end do nothing.
    ConsoleCapture quiet;
    Steam_Process();
    Steam_Shutdown();
    EXPECT_EQ(quiet.Text(), "");
}

TEST_F(SteamFake, AStartWritesTheAppIdFileFirstAndASecondStartChangesNothing) {
    Install();
    const std::string out = Start();
    ASSERT_TRUE(Steam_IsInitialised()) << out;
    std::ifstream f(dir_ / "steam_appid.txt", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "480");
    EXPECT_NE(out.find("steamfile:" + (dir_ / "steam_appid.txt").string() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LoadSteamLib and _steamInit both ok\n"), std::string::npos) << out;
    // The fake reads the app id from the file the start wrote.
    EXPECT_EQ(Real(CallSteam("steam_get_app_id", {})), 480);
    EXPECT_EQ(Real(CallSteam("steam_initialised", {})), 1);
    // The whole output is compared, so a second start that repeated any of the first one's
    // messages would fail.
    EXPECT_EQ(Start(), "Steam already initialised\n");
    // The end unregisters every callback object before the library's own shutdown.
    ConsoleCapture capture;
    Steam_Shutdown();
    // The number is the fake's count of registrations still alive at the moment its shutdown is
    // called; one forgotten callback object would make it 1.
    EXPECT_NE(Log().find("SteamAPI_Shutdown registered 0"), std::string::npos) << Log();
    EXPECT_FALSE(Steam_IsInitialised());
}

TEST_F(SteamFake, ANegativeAppIdNamesItsAbsoluteValueAndWritesNoFile) {
    Install();
    // No steam_appid.txt is written for a negative id, so the fake has to be told its app id
    // directly.
    Set("app_id", 480);
    Steam_SetAppIdOverride(true, -480);
    const std::string out = Start();
    EXPECT_NE(out.find("Steam being initialised with appId 480\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir_ / "steam_appid.txt"));
    EXPECT_TRUE(Steam_IsInitialised());
}

TEST_F(SteamFake, FailedStartsSayWhyFreeTheLibraryAndLeaveSteamOff) {
    // One way for a start to fail: the library build to install, the setting to break, and the
    // messages expected in this order. A null key leaves the fake's settings alone.
    struct Case {
        const char* what;
        const char* variant;  // null: no library beside the program
        const char* key;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"no library", nullptr, nullptr,
         {"ERROR: Failed to load steam_api.dll error ", "Failed LoadSteamLib() call: Error loading steam_api.dll\n",
          "SteamInit failed: Error loading steam_api.dll\n"}},
        {"missing entry point", "steam_fake_partial", nullptr,
         {"ERROR: Failed to find function SteamAPI_Shutdown error ",
          "Failed LoadSteamLib() call: Failed to find steam api functions\n",
          "SteamInit failed: Failed to find steam api functions\n"}},
        {"steam not running", "steam_fake", "init_safe",
         {"SteamAPI_InitSafe() failed\n",
          "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n"}},
        // An interface fetch that stops early is a failed start: no module runs without its interface.
        {"interface fetch stops early", "steam_fake", "null_interface", {"SteamInit failed: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty folder and a fresh state, so the fixture is rebuilt by hand;
        // the first pass discards the set-up gtest made. The handle is cleared because TearDown
        // closes it without setting it to null, and a case without a library would otherwise have
        // it closed twice.
        TearDown();
        lib_ = nullptr;
        SetUp();
        if (c.variant) Install(c.variant);
        // For null_interface, 9 makes the ninth fetch return null after eight good ones, so the
        // start fails part of the way through. For init_safe, 0 makes SteamAPI_InitSafe fail.
        if (c.key) Set(c.key, std::string(c.key) == "null_interface" ? 9 : 0);
        const std::string out = Start();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            // The search begins where the previous message ended, so the messages must appear in
            // the listed order and not merely somewhere in the output.
            const size_t found = out.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << " in\n" << out;
            if (found != std::string::npos) at = found + line.size();
        }
        EXPECT_FALSE(Steam_IsInitialised());
        // A failed start still counts as an attempt: it is not retried, and the second call gives
        // the same message as after a success.
        EXPECT_EQ(Start(), "Steam already initialised\n");
        EXPECT_EQ(Real(CallSteam("steam_get_app_id", {})), -1);
        ConsoleCapture quiet;
        Steam_Process();
        Steam_Shutdown();
        EXPECT_EQ(quiet.Text(), "");
    }
}

TEST_F(SteamFake, OverlayPagesScreenshotRequestsAndAKnownPersonaName) {
    Install();
    Fn<FakeSteam_SetPersona_t>("FakeSteam_SetPersona")(1234, "Quoted \"Friend\"");
    Start();
    ClearLog();
    // The pages just outside the range, 6 and -1, are refused before Steam is called, as the empty
    // log shows; 5 is the last one accepted.
    for (int32_t page : {6, -1}) EXPECT_EQ(Real(CallSteam("steam_activate_overlay", {testsupport::Num(page)})), 0) << page;
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Real(CallSteam("steam_activate_overlay", {testsupport::Num(5)})), 1);
    EXPECT_EQ(Log(), "ActivateGameOverlay Achievements\n");

    Post(ScreenshotRequested_t{});
    Post(ScreenshotRequested_t{});
    Post(GameOverlayActivated_t{1});
    EXPECT_NE(Step().find("Steam overlay now active\n"), std::string::npos);
    // Two requests were posted, yet the answers are 1 and then 0: the request is a flag that
    // reading clears, not a count.
    EXPECT_EQ(Real(CallSteam("steam_is_screenshot_requested", {})), 1);
    EXPECT_EQ(Real(CallSteam("steam_is_screenshot_requested", {})), 0);
    EXPECT_EQ(Real(CallSteam("steam_is_overlay_activated", {})), 1);

    // Steam already knows this name, but the answer still comes as an event in the next Step, so
    // scripts handle known and unknown names the same way.
    const double id = Real(CallSteam("steam_get_user_persona_name", {testsupport::I64(1234)}));
    EXPECT_EQ(AsyncQueue_NextId(), int32_t(id) + 1);  // the event took no id of its own
    Step();
    ASSERT_EQ(g_SteamEvents.size(), 1u);
    const SteamEvent& ev = g_SteamEvents[0];
    EXPECT_EQ(ev.subtype, 69);
    EXPECT_EQ(ev.Text("event_type"), "user_persona_name");
    EXPECT_EQ(ev.Number("id"), id);
    EXPECT_EQ(ev.Text("persona_name"), "Quoted \"Friend\"");
    EXPECT_EQ(ev.Number("steamid"), 1234);
}

TEST_F(SteamFake, StatsAreRefusedUntilTheyArriveAndWritesInOneStepStoreOnce) {
    Install();
    // Has to be set before Start, or the fake would answer the start's request for statistics by
    // itself and the refusal could not be seen.
    Set("stats_auto", 0);
    Fn<FakeSteam_Define_t>("FakeSteam_DefineStat")("kills");
    Fn<FakeSteam_Define_t>("FakeSteam_DefineAchievement")("WIN");
    Start();
    EXPECT_EQ(Real(CallSteam("steam_stats_ready", {})), 0);
    EXPECT_EQ(Real(CallSteam("steam_set_achievement", {testsupport::Str("WIN")})), 0);
    Step();
    EXPECT_EQ(Count(Log(), "StoreStats"), 0);
    EXPECT_EQ(Log().find("SetAchievement"), std::string::npos);  // refused without calling Steam

    // The 480 matches the app id of this start. The result with 7 at the end of the test is
    // ignored because it does not.
    Post(UserStatsReceived_t{480, 1, 0});
    EXPECT_NE(Step().find("Received stats and achievements from Steam\n"), std::string::npos);
    EXPECT_EQ(Real(CallSteam("steam_stats_ready", {})), 1);
    EXPECT_EQ(Real(CallSteam("steam_set_achievement", {testsupport::Str("WIN")})), 1);
    EXPECT_EQ(Real(CallSteam("steam_set_stat_int", {testsupport::Str("kills"), testsupport::Num(3)})), 1);
    const std::string step = Step();
    // An achievement and a statistic were both written since the last step, yet there is one
    // store: writes mark the statistics as changed and the pump stores them. The next Step, with
    // no new writes, adds no second store.
    EXPECT_EQ(Count(Log(), "StoreStats\n"), 1);
    EXPECT_NE(step.find("StoreStats called\n"), std::string::npos);
    Step();
    EXPECT_EQ(Count(Log(), "StoreStats\n"), 1);
    EXPECT_EQ(Real(CallSteam("steam_get_stat_int", {testsupport::Str("kills")})), 3);
    EXPECT_EQ(Real(CallSteam("steam_get_achievement", {testsupport::Str("WIN")})), 1);
    for (const char* name : {"steam_get_stat_int", "steam_get_stat_float", "steam_get_achievement", "steam_set_achievement"})
        EXPECT_EQ(Real(CallSteam(name, {testsupport::Str("undefined")})), 0) << name;
    EXPECT_EQ(CallSteam("steam_reset_all_stats", {}).Kind(), uint32_t(VALUE_UNDEFINED));
    // A result for another game is not ours.
    Post(UserStatsStored_t{7, 1});
    EXPECT_EQ(Step().find("StoreStats - success"), std::string::npos);
}

TEST_F(SteamFake, QueuedUploadsShareOneLookUpAndGoNewestFirstWithTheirForceFlags) {
    StartWithStats();
    Fn<FakeSteam_AddLeaderboard_t>("FakeSteam_AddLeaderboard")("B");
    ClearLog();
    // Post ids count up from 1 in each test, because SetUp resets the Steam state.
    EXPECT_EQ(Real(CallSteam("steam_upload_score", {testsupport::Str("B"), testsupport::Num(10)})), 1);
    EXPECT_EQ(Real(CallSteam("steam_upload_score_ext", {testsupport::Str("B"), testsupport::Num(20), testsupport::Num(1)})), 2);
    EXPECT_EQ(Log(), "FindLeaderboard B\n");
    Step();  // found: both sent, the later first, each with the method it asked for
    // In each line the numbers are method, score and count of details. The forced upload of 20
    // goes out with method 2, the plain upload of 10 with method 1, so each queued score keeps its
    // own flag.
    EXPECT_EQ(Log(), "FindLeaderboard B\nUploadLeaderboardScore B 2 20 0\nUploadLeaderboardScore B 1 10 0\n");
    Step();
    ASSERT_EQ(g_SteamEvents.size(), 2u);
    std::vector<double> posts;
    for (const SteamEvent& ev : g_SteamEvents) {
        EXPECT_EQ(ev.Text("event_type"), "leaderboard_upload");
        EXPECT_EQ(ev.Text("lb_name"), "B");
        EXPECT_EQ(ev.Number("success"), 1);
        posts.push_back(ev.Number("post_id"));
    }
    EXPECT_EQ(posts, (std::vector<double>{2, 1}));
}

TEST_F(SteamFake, LongLeaderboardNamesAreKeptOnTheirFirst128Bytes) {
    StartWithStats();
    // The names differ from byte 129 on. Cut to 128 bytes they are the same board, so the second
    // upload joins the look-up already under way and the log shows a single line.
    const std::string a = std::string(128, 'n') + "first", b = std::string(128, 'n') + "second";
    ClearLog();
    CallSteam("steam_upload_score", {testsupport::Str(a.c_str()), testsupport::Num(1)});
    CallSteam("steam_upload_score", {testsupport::Str(b.c_str()), testsupport::Num(2)});
    EXPECT_EQ(Log(), "FindLeaderboard " + std::string(128, 'n') + "\n");
}

TEST_F(SteamFake, DownloadsOfAMissingAnEmptyAndAFilledBoard) {
    StartWithStats();
    const int32_t details[] = {1, 2};
    auto addEntry = Fn<FakeSteam_AddEntry_t>("FakeSteam_AddEntry");
    Fn<FakeSteam_AddLeaderboard_t>("FakeSteam_AddLeaderboard")("empty");
    addEntry("full", 1, 500, 1, details, 2);
    addEntry("full", 2, 400, 2, nullptr, 0);
    auto persona = Fn<FakeSteam_SetPersona_t>("FakeSteam_SetPersona");
    // Quotes, a backslash and a control character each need escaping in the JSON text; the parsed
    // name must match this one exactly.
    persona(1, "A \"q\" \\ \x01 z");
    persona(2, "Bee");
    const double missing = Real(CallSteam("steam_download_scores", {testsupport::Str("nope"), testsupport::Num(1), testsupport::Num(10)}));
    const double empty = Real(CallSteam("steam_download_scores", {testsupport::Str("empty"), testsupport::Num(1), testsupport::Num(10)}));
    const double full = Real(CallSteam("steam_download_friends_scores", {testsupport::Str("full")}));
    // The look-up and the download are answered in separate steps, so one Step is not enough to
    // bring the scores.
    for (int i = 0; i < 3; ++i) Step();
    // Holds pointers into g_SteamEvents, so no further Step may run while it is in use: a new
    // event could move the stored ones.
    std::map<double, const SteamEvent*> byId;
    for (const SteamEvent& ev : g_SteamEvents)
        if (ev.Text("event_type") == "leaderboard_download") byId[ev.Number("id")] = &ev;
    ASSERT_EQ(byId.size(), 3u);

    const SteamEvent& m = *byId[missing];
    EXPECT_EQ(m.Number("status"), -1);
    // For a missing board the name and the entries are the number 0 and not empty text. Number
    // gives -999 for an absent key, so this also proves both keys are present.
    EXPECT_EQ(m.Number("lb_name"), 0);
    EXPECT_EQ(m.Number("num_entries"), 0);
    EXPECT_EQ(m.Number("entries"), 0);

    const SteamEvent& e = *byId[empty];
    EXPECT_EQ(e.Number("status"), 0);
    EXPECT_EQ(e.Text("lb_name"), "empty");
    // A board that exists without scores still gives a complete JSON document with an empty array,
    // and status 0 instead of -1.
    EXPECT_EQ(e.Text("entries"), "{\n\"entries\": [\n]}");

    const SteamEvent& f = *byId[full];
    EXPECT_EQ(f.Number("num_entries"), 2);
    const std::string text = f.Text("entries");
    json_object* doc = json_tokener_parse(text.c_str());
    ASSERT_NE(doc, nullptr) << text;
    json_object* entries = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(doc, "entries", &entries));
    ASSERT_EQ(json_object_array_length(entries), 2u);
    json_object* first = json_object_array_get_idx(entries, 0);
    json_object* field = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(first, "name", &field));
    EXPECT_STREQ(json_object_get_string(field), "A \"q\" \\ \x01 z");
    ASSERT_TRUE(json_object_object_get_ex(first, "data", &field));
    EXPECT_STREQ(json_object_get_string(field), "AQAAAAIAAAA=");  // the words 1 and 2, little-endian
    // The second score was added without details, so its entry has no data key at all instead of
    // an empty one.
    EXPECT_FALSE(json_object_object_get_ex(json_object_array_get_idx(entries, 1), "data", &field));
    // Releases the whole document. The entries, first and field pointers are borrowed from it, so
    // this must come after their last use and they are not released themselves.
    json_object_put(doc);
}

TEST_F(SteamFake, BufferDetailsArePaddedToWordsAndCutAt256Bytes) {
    StartWithStats();
    Fn<FakeSteam_AddLeaderboard_t>("FakeSteam_AddLeaderboard")("B");
    CallSteam("steam_create_leaderboard", {testsupport::Str("B"), testsupport::Num(1), testsupport::Num(0)});
    CallSteam("steam_create_leaderboard", {testsupport::Str("B"), testsupport::Num(1), testsupport::Num(0)});
    EXPECT_EQ(Count(Log(), "FindOrCreateLeaderboard B"), 1);
    // Lets the board be found first, so the uploads below go out at once and show in the log
    // without another Step.
    Step();
    // The buffer position decides how much is sent. 5 bytes round up to 2 words of 4 bytes; 300
    // bytes are cut to 256, which is 64 words.
    struct Case {
        int64_t position;
        int32_t words;
        bool truncated;
    };
    for (const Case& c : {Case{5, 2, false}, Case{300, 64, true}}) {
        const int32_t index = Buffer_Create(512, 1, 1);
        IBuffer* buffer = Buffer_Get(index);
        // Fills the bytes past the position with values that are not zero, so padding taken from
        // the buffer by mistake would show.
        for (int64_t k = 0; k < 512; ++k) buffer->Data()[k] = uint8_t(k + 1);
        buffer->Seek(0, c.position);
        ClearLog();
        ConsoleCapture capture;
        CallSteam("steam_upload_score_buffer", {testsupport::Str("B"), testsupport::Num(9), testsupport::Num(index)});
        std::istringstream line(Log());
        std::string method, board;
        int32_t how = 0, score = 0, count = 0;
        line >> method >> board >> how >> score >> count;
        EXPECT_EQ(count, c.words) << c.position;
        std::vector<int32_t> words(static_cast<size_t>(count), 0);
        for (int32_t& w : words) line >> w;
        if (c.position == 5) {
            ASSERT_EQ(words.size(), 2u);
            // The second word is the byte 5 followed by three zeros. Had the next bytes been sent
            // along, it would be 0x08070605.
            EXPECT_EQ(words[1], 5);  // the fifth byte, then zero bytes
        }
        EXPECT_EQ(capture.Text().find("truncated to max of 256 bytes") != std::string::npos, c.truncated);
        if (c.truncated) {
            // The message names the size asked for, 300, and not the size sent.
            EXPECT_NE(capture.Text().find("upload of 300 bytes"), std::string::npos);
        }
    }
}

TEST_F(SteamFake, CloudWritesReadsAndMissingFiles) {
    Install();
    Start();
    ClearLog();
    EXPECT_EQ(Real(CallSteam("steam_file_write", {testsupport::Str("save.txt"), testsupport::Str("abc"), testsupport::Num(3)})), 1);
    EXPECT_EQ(Log(), "FileForget save.txt\nFileWrite save.txt 3\nSetSyncPlatforms save.txt -1\n");
    // A size past the text takes the text only.
    ClearLog();
    CallSteam("steam_file_write", {testsupport::Str("long.txt"), testsupport::Str("abc"), testsupport::Num(4096)});
    EXPECT_NE(Log().find("FileWrite long.txt 3\n"), std::string::npos);

    // Five bytes with a zero in the third place: the read gives "ab", since the text ends at the
    // first zero byte.
    Fn<FakeSteam_SetCloudFile_t>("FakeSteam_SetCloudFile")("z.bin", "ab\0cd", 5);
    Fn<FakeSteam_SetCloudFile_t>("FakeSteam_SetCloudFile")("empty.bin", "", 0);
    EXPECT_EQ(TextOf(CallSteam("steam_file_read", {testsupport::Str("z.bin")})), "ab");
    ConsoleCapture capture;
    EXPECT_EQ(TextOf(CallSteam("steam_file_read", {testsupport::Str("empty.bin")})), "");
    // An empty file and a missing one both read as "", so the console message is what tells them
    // apart. The same capture covers both reads, and it must still be empty here.
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(TextOf(CallSteam("steam_file_read", {testsupport::Str("none")})), "");
    EXPECT_EQ(capture.Text(), "File read failed: file does not exist\n");
}

TEST_F(SteamFake, OnePublishAtATimeAndAFailedShareEndsItWithoutPublishing) {
    Install();
    Start();
    auto cloud = Fn<FakeSteam_SetCloudFile_t>("FakeSteam_SetCloudFile");
    cloud("f", "x", 1);
    cloud("p", "y", 1);
    // An empty preview name means a single share, of the file itself; with a preview there are two
    // shares to wait for.
    auto publish = [&](const char* preview) {
        return Real(CallSteam("steam_publish_workshop_file", {testsupport::Str("f"), testsupport::Str(preview),
                                                              testsupport::Str("T"), testsupport::Str("D")}));
    };
    ClearLog();
    EXPECT_EQ(publish(""), 1);
    {
        ConsoleCapture capture;
        EXPECT_EQ(publish(""), 0);
        EXPECT_EQ(capture.Text(), "Workshop publish already in progress...\n");
    }
    EXPECT_EQ(Count(Log(), "FileShare"), 1);
    Step();
    // The first Step brings the share's answer and sends the publish call; the second brings the
    // result of that call.
    EXPECT_NE(Log().find("PublishWorkshopFile f [] 480 T D 0 0 0"), std::string::npos) << Log();
    EXPECT_NE(Step().find("workshop publish success\n"), std::string::npos);

    // Two shares, the first refused: nothing is published and the next publish may start.
    auto share = Fn<FakeSteam_PushShareResult_t>("FakeSteam_PushShareResult");
    // Answers are taken in the order pushed, so one of this publish's two shares fails with 2 and
    // the other succeeds with 1. The success must not lead to a publish.
    share(2);
    share(1);
    ClearLog();
    EXPECT_EQ(publish("p"), 1);
    const std::string out = Step();
    EXPECT_NE(out.find("File share failed with error: 2\n"), std::string::npos) << out;
    EXPECT_EQ(Log().find("PublishWorkshopFile"), std::string::npos);
    // Returns 1, where a publish still in progress would give 0, so the failed share has ended the
    // earlier one.
    EXPECT_EQ(publish(""), 1);
}

TEST_F(SteamFake, WorkshopQueriesProgressListsAndTags) {
    Install();
    Start();
    // The query handle is an int64 and goes back as one; the number returned by the send is the
    // request id that the event carries under "id".
    auto query = [&] {
        const RValue q = CallSteam("steam_ugc_create_query_all", {testsupport::Num(0), testsupport::Num(0), testsupport::Num(1)});
        EXPECT_EQ(q.Kind(), uint32_t(VALUE_INT64));
        return Real(CallSteam("steam_ugc_send_query", {testsupport::I64(q.v64)}));
    };
    const double none = query();
    Step();
    ASSERT_EQ(g_SteamEvents.size(), 1u);
    EXPECT_EQ(g_SteamEvents[0].Number("id"), none);
    EXPECT_EQ(g_SteamEvents[0].Number("result"), 1);
    EXPECT_EQ(g_SteamEvents[0].Number("num_results"), 0);
    // A query that finds nothing has no results_list key, so scripts cannot count on the list
    // being there.
    EXPECT_FALSE(g_SteamEvents[0].hasResults);

    SteamUGCDetails_t item{};
    item.m_nPublishedFileId = 99;
    item.m_eResult = 1;
    // Fills the title to its last byte, so reading it has to stop at the field's size. A reader
    // looking for a terminator would run on into the following fields.
    std::memset(item.m_rgchTitle, 'T', sizeof item.m_rgchTitle);  // no terminator inside the field
    Fn<FakeSteam_AddUGCItem_t>("FakeSteam_AddUGCItem")(&item);
    g_SteamEvents.clear();
    query();
    Step();
    ASSERT_EQ(g_SteamEvents.size(), 1u);
    ASSERT_EQ(g_SteamEvents[0].results.size(), 1u);
    auto& result = g_SteamEvents[0].results[0];
    EXPECT_EQ(TextOf(result["title"]), std::string(sizeof item.m_rgchTitle, 'T'));
    EXPECT_EQ(result["published_file_id"].v64, 99);
    // One release for each of the two queries, the empty one included.
    EXPECT_EQ(Count(Log(), "ReleaseQueryUGCRequest"), 2);

    const int32_t map = int32_t(DsMap_CreateLocked());
    Fn<FakeSteam_SetUpdateProgress_t>("FakeSteam_SetUpdateProgress")(7, 5, 10);
    // A map index of -1 is accepted: the call still answers 1 and has nowhere to write the
    // details.
    EXPECT_EQ(Real(CallSteam("steam_ugc_get_item_update_progress", {testsupport::I64(1), testsupport::Num(-1)})), 1);
    EXPECT_EQ(Real(CallSteam("steam_ugc_get_item_update_progress", {testsupport::I64(1), testsupport::Num(map)})), 1);
    auto progress = MapValues(map);
    // Status 7 has no name of its own here and falls back to "unknown", while the byte counts are
    // still passed on.
    EXPECT_EQ(TextOf(progress["status_string"]), "unknown");
    EXPECT_EQ(progress["bytes_total"].val, 10);

    const int32_t list = DsList_Create();
    DsList_AddInt64(list, 5);
    EXPECT_EQ(Real(CallSteam("steam_ugc_get_subscribed_items", {testsupport::Num(-1)})), 0);
    // A list index of -1 gives 0, and the unrelated list keeps its one item.
    EXPECT_EQ(DS_List(list)->Size(), 1);

    // Tags: only exact strings count; numbers alone call nothing.
    struct TagCase {
        std::vector<RValue> items;
        double want;
        const char* log;
    };
    const std::vector<TagCase> tagCases = {
        {{testsupport::Num(1), testsupport::Num(2)}, 0, ""},
        {{testsupport::Str("a"), testsupport::Num(3), testsupport::Str("b")}, 1, "SetItemTags a b\n"},
    };
    for (const TagCase& c : tagCases) {
        ClearLog();
        RValue array;
        RValue_SetUndefined(&array);
        // Writing the elements turns the undefined value into an array, in the order listed. The 3
        // between "a" and "b" is dropped by the built-in, and the order of the others is kept.
        for (size_t k = 0; k < c.items.size(); ++k) *Array_GetWritableElement(&array, int32_t(k)) = c.items[k];
        EXPECT_EQ(Real(CallSteam("steam_ugc_set_item_tags", {testsupport::I64(1), array})), c.want);
        EXPECT_EQ(Log(), c.log);
    }
}

TEST_F(SteamFake, InstalledItemsWhitelistTheirOwnFolderBeforeTheEventAndDownloadsStayInTheSaveArea) {
    Install();
    LoadSave_SetFolders((dir_ / "save/").c_str(), (dir_ / "bundle/").c_str());
    const std::string itemFolder = (dir_ / "workshop" / "item7").string();
    Fn<FakeSteam_AddSubscribed_t>("FakeSteam_AddSubscribed")(7, itemFolder.c_str(), 4);
    Fn<FakeSteam_AddSubscribed_t>("FakeSteam_AddSubscribed")(8, (dir_ / "legacy" / "item.bin").c_str(), 4 | 2);
    Start();
    ASSERT_TRUE(Steam_IsInitialised());
    // Subscribed at the start: the item's folder and a legacy item's file's folder; never their parents.
    EXPECT_TRUE(Whitelist_ContainsPrefix(WhitelistKind::Write, (itemFolder + "/").c_str()));
    EXPECT_TRUE(Whitelist_ContainsPrefix(WhitelistKind::Write, (dir_ / "legacy/").c_str()));
    // A sibling of item7 must stay outside: whitelisting the parent "workshop" folder would let
    // every item's neighbour be written to.
    EXPECT_FALSE(Whitelist_Match(WhitelistKind::Write, (dir_ / "workshop" / "other").c_str()));

    // Added after Start, so the scan of subscribed items at the start could not have whitelisted
    // it; the installed callback has to.
    const std::string late = (dir_ / "workshop" / "item9").string();
    Fn<FakeSteam_AddSubscribed_t>("FakeSteam_AddSubscribed")(9, late.c_str(), 4);
    g_WhitelistProbe = late + "/";
    Post(ItemInstalled_t{480, 9});
    Step();
    ASSERT_EQ(g_SteamEvents.size(), 1u);
    EXPECT_EQ(g_SteamEvents[0].Text("event_type"), "ugc_item_installed");
    // Scripts may open the item's files as soon as they see the event, so the folder must be
    // whitelisted before the event is performed.
    EXPECT_TRUE(g_SteamEvents[0].whitelistedAtEvent);

    ClearLog();
    // One path climbs out of the save folder and the other is absolute. Both give -1, and the
    // empty log shows that Steam was not asked to download.
    for (const char* refused : {"../out.bin", "/tmp/abs.bin"}) {
        ConsoleCapture capture;
        EXPECT_EQ(Real(CallSteam("steam_ugc_download", {testsupport::I64(3), testsupport::Str(refused)})), -1) << refused;
    }
    EXPECT_EQ(Log(), "");
    CallSteam("steam_ugc_download", {testsupport::I64(3), testsupport::Str("ok.bin")});
    // A relative name is resolved against the save folder set at the top of the test, and Steam
    // receives the full path.
    EXPECT_EQ(Log(), "UGCDownloadToLocation 3 " + (dir_ / "save" / "ok.bin").string() + " 0\n");
    // The folders lie inside dir_, which TearDown removes, so they are cleared before the next
    // test can use them.
    LoadSave_SetFolders("", "");
}
}  // namespace
