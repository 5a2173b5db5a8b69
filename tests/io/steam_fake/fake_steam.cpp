// A stand-in for libsteam_api.so with a scripted back end: the user, statistics, leaderboards, cloud files
// and workshop items live in memory; asynchronous calls return handles whose results wait until the next
// SteamAPI_RunCallbacks, which delivers each once, in order. The steam_appid.txt beside the library (as the
// runner writes it) gives the app id. Built from the runner's own declarations (platform/steam/steam_api.h).
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "io/steam_fake/fake_steam_control.h"

namespace {
// Keeps the whole fake in g_Backend, which the FakeSteam_ functions script and the interface
// objects read and change. The runner gets those objects from SteamClient, and many of their
// methods write a line to a log that tests can read. Asynchronous methods queue a Pending through
// Answer, and events are queued through Broadcast or FakeSteam_PostCallback. SteamAPI_RunCallbacks
// then hands call results to the object registered for that call and events to the objects
// registered for that callback id, so registration must come before the run that delivers.
struct Pending {
    bool isCall;
    int32_t callbackId;
    // Zero for broadcasts, which are routed by callbackId instead.
    SteamAPICall_t call;
    std::vector<uint8_t> data;
    bool ioFailure;
};

struct Board {
    SteamLeaderboard_t handle;
    std::string name;
    struct Row {
        LeaderboardEntry_t entry;
        std::vector<int32_t> details;
    };
    // Rows stay in the order they were added; they are not sorted by score or rank, and a download
    // index counts in this order.
    std::vector<Row> rows;
};

// All scripted state sits in one struct whose member initialisers are the defaults, so assigning a
// fresh Backend restores everything at once.
struct Backend {
    bool initSafe = true, loggedOn = true, overlayEnabled = true, statsAuto = true, storeOk = true, personaKnown = true;
    int64_t steamId = 76561197960287930LL;
    int64_t appId = -1;  // -1: read steam_appid.txt
    // Position, from 1 to 20, of the interface that Client refuses to hand out; 0 matches none.
    int nullInterface = 0;
    // Used up by the next Answer, whichever method makes it; broadcasts neither read nor clear it.
    bool ioFailureNext = false;
    std::string personaName = "Fake Player", language = "english", languages = "english,french";
    std::map<uint64_t, std::string> personas;
    // Only names listed here are accepted by the getters and setters. One stats list serves both
    // the int and the float values.
    std::vector<std::string> stats, achievements;
    std::map<std::string, int32_t> intStats;
    std::map<std::string, float> floatStats;
    std::map<std::string, bool> achieved;
    std::vector<Board> boards;
    std::map<std::string, std::vector<uint8_t>> cloud;
    std::vector<SteamUGCDetails_t> ugcItems;
    struct Item {
        uint64_t id;
        std::string folder;
        // A set of bits; the one with value 4 must be set before install info is given.
        uint32_t state;
    };
    std::vector<Item> subscribed;
    // Each FileShare takes one code from the front; once the list is empty, shares succeed.
    std::vector<int32_t> shareResults;
    int32_t progressStatus = 0;
    uint64_t progressDone = 0, progressTotal = 0;
    std::map<SteamLeaderboardEntries_t, const Board*> downloads;
    std::map<SteamLeaderboardEntries_t, std::pair<int32_t, int32_t>> downloadRanges;

    // Call handles and object handles count up separately from 1000 and 500. Object handles are
    // shared by boards, downloads, shared files, queries and items, so a number is not reused
    // between those kinds until a reset.
    SteamAPICall_t nextCall = 1000;
    uint64_t nextHandle = 500;
    std::vector<Pending> pending;
    // Several objects may listen for one callback id, while a call result has a single receiver.
    std::multimap<int32_t, CCallbackBase*> callbacks;
    std::map<SteamAPICall_t, CCallbackBase*> callResults;
    std::string log;
};
Backend g_Backend;  // emptied when the library is unloaded
// Reset assigns into g_Backend in place, so this pointer stays valid and never needs to change.
Backend* const g_B = &g_Backend;

// The attribute lets the compiler check the arguments from the second on against the format in the
// first.
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* fmt, ...) {
    // vsnprintf cuts a longer line to 1023 characters and still ends it with a zero, so very long
    // arguments appear shortened in the log.
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    g_B->log += line;
    g_B->log += '\n';
}

// Asks the dynamic loader which file contains this very function, which gives the library's own
// path wherever it was loaded from. For example, "/a/b/lib.so" gives "/a/b", and a path without a
// slash gives ".".
std::string Folder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Folder), &info) || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? "." : path.substr(0, cut);
}

// A scripted id wins, 0 included. Otherwise the file is read afresh on every call, so one written
// after loading is still seen; a missing file gives 0.
uint32_t AppId() {
    if (g_B->appId >= 0) return uint32_t(g_B->appId);
    FILE* f = fopen((Folder() + "/steam_appid.txt").c_str(), "rb");
    if (!f) return 0;
    char text[32] = {};
    // One byte is held back for the closing zero. strtoul stops at the first character that is not
    // a digit, so "123\n" gives 123.
    const size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = 0;
    return uint32_t(strtoul(text, nullptr, 10));
}

// Queues the result of an asynchronous call and returns its handle at once, which gives the runner
// time to register a receiver before the next SteamAPI_RunCallbacks. The struct is copied as raw
// bytes, so T must be trivially copyable and have a k_iCallback.
template <typename T>
SteamAPICall_t Answer(const T& result) {
    const SteamAPICall_t call = g_B->nextCall++;
    Pending p{true, T::k_iCallback, call, std::vector<uint8_t>(sizeof(T)), g_B->ioFailureNext};
    std::memcpy(p.data.data(), &result, sizeof(T));
    // The failure has been stored in p above, so clearing it here makes it hit exactly one call.
    g_B->ioFailureNext = false;
    g_B->pending.push_back(std::move(p));
    return call;
}

// Queues an event for whoever is registered for T's callback id at delivery time. It has no call
// handle and never reports an I/O failure.
template <typename T>
void Broadcast(const T& result) {
    Pending p{false, T::k_iCallback, 0, std::vector<uint8_t>(sizeof(T)), false};
    std::memcpy(p.data.data(), &result, sizeof(T));
    g_B->pending.push_back(std::move(p));
}

bool Has(const std::vector<std::string>& names, const char* name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

Board* BoardByName(const char* name) {
    for (Board& b : g_B->boards)
        if (b.name == name) return &b;
    return nullptr;
}
Board* BoardByHandle(SteamLeaderboard_t h) {
    for (Board& b : g_B->boards)
        if (b.handle == h) return &b;
    return nullptr;
}

struct User final : ISteamUser {
    bool BLoggedOn() override { return g_B->loggedOn; }
    // The id is held signed because it is set through the int64_t of FakeSteam_SetInt; the cast
    // restores the type the interface uses.
    uint64_t GetSteamID() override { return uint64_t(g_B->steamId); }
};
struct Friends final : ISteamFriends {
    // The pointer refers to the stored string, so it holds only until the name is set again or the
    // back end is reset.
    const char* GetPersonaName() override { return g_B->personaName.c_str(); }
    // A user without a scripted name yields an empty string rather than null.
    const char* GetFriendPersonaName(uint64_t id) override {
        auto it = g_B->personas.find(id);
        return it == g_B->personas.end() ? "" : it->second.c_str();
    }
    bool RequestUserInformation(uint64_t id, bool nameOnly) override {
        Log("RequestUserInformation %llu %d", (unsigned long long)id, nameOnly ? 1 : 0);
        // In Steam's interface true means the data has been requested and is still to come, and
        // false means it is already here, hence the negation.
        return !g_B->personaKnown;
    }
    void ActivateGameOverlay(const char* dialog) override { Log("ActivateGameOverlay %s", dialog); }
    void ActivateGameOverlayToUser(const char* dialog, uint64_t id) override {
        Log("ActivateGameOverlayToUser %s %llu", dialog, (unsigned long long)id);
    }
    void ActivateGameOverlayToWebPage(const char* url) override { Log("ActivateGameOverlayToWebPage %s", url); }
    void ActivateGameOverlayToStore(AppId_t app, int32_t flag) override { Log("ActivateGameOverlayToStore %u %d", app, flag); }
};
struct Utils final : ISteamUtils {
    AppId_t GetAppID() override { return AppId(); }
    bool IsOverlayEnabled() override { return g_B->overlayEnabled; }
};
struct Stats final : ISteamUserStats {
    bool RequestCurrentStats() override {
        Log("RequestCurrentStats");
        // With stats_auto off the request still reports success but no event follows, so a test
        // can hold the statistics back or post its own event.
        if (g_B->statsAuto) Broadcast(UserStatsReceived_t{AppId(), kSteamResultOK, uint64_t(g_B->steamId)});
        return true;
    }
    // A defined stat that was never set reads as 0, because the map lookup creates it. An
    // undefined name fails and leaves *data untouched.
    bool GetStat(const char* name, int32_t* data) override {
        if (!Has(g_B->stats, name)) return false;
        *data = g_B->intStats[name];
        return true;
    }
    bool GetStat(const char* name, float* data) override {
        if (!Has(g_B->stats, name)) return false;
        *data = g_B->floatStats[name];
        return true;
    }
    bool SetStat(const char* name, int32_t data) override {
        // Logged before the name is checked, so attempts on undefined stats show in the log as
        // well.
        Log("SetStat %s %d", name, data);
        if (!Has(g_B->stats, name)) return false;
        g_B->intStats[name] = data;
        return true;
    }
    // Kept apart from the int values: setting a stat as a float does not change what the int
    // overload of GetStat returns.
    bool SetStat(const char* name, float data) override {
        Log("SetStat %s %g", name, double(data));
        if (!Has(g_B->stats, name)) return false;
        g_B->floatStats[name] = data;
        return true;
    }
    // Only the name is checked; no average is worked out and the stored value stays as it was.
    bool UpdateAvgRateStat(const char* name, float count, double length) override {
        Log("UpdateAvgRateStat %s %g %g", name, double(count), length);
        return Has(g_B->stats, name);
    }
    // A defined achievement that was never set reads as not achieved.
    bool GetAchievement(const char* name, bool* achieved) override {
        if (!Has(g_B->achievements, name)) return false;
        *achieved = g_B->achieved[name];
        return true;
    }
    bool SetAchievement(const char* name) override {
        Log("SetAchievement %s", name);
        if (!Has(g_B->achievements, name)) return false;
        g_B->achieved[name] = true;
        return true;
    }
    bool ClearAchievement(const char* name) override {
        Log("ClearAchievement %s", name);
        if (!Has(g_B->achievements, name)) return false;
        g_B->achieved[name] = false;
        return true;
    }
    // With store_ok off the call itself returns false and no stored event is queued.
    bool StoreStats() override {
        Log("StoreStats");
        if (g_B->storeOk) Broadcast(UserStatsStored_t{AppId(), kSteamResultOK});
        return g_B->storeOk;
    }
    // Only logs the request; the stored statistics and achievements keep their values.
    bool ResetAllStats(bool achievementsToo) override {
        Log("ResetAllStats %d", achievementsToo ? 1 : 0);
        return true;
    }
    // An existing board of that name is reused as it is, and the sort and display settings are
    // only logged.
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override {
        Log("FindOrCreateLeaderboard %s %d %d", name, sort, display);
        if (!BoardByName(name)) g_B->boards.push_back(Board{g_B->nextHandle++, name, {}});
        // Looked up again after the push, since adding a board may move the others in memory. The
        // 1 says the board was found.
        return Answer(LeaderboardFindResult_t{BoardByName(name)->handle, 1});
    }
    SteamAPICall_t FindLeaderboard(const char* name) override {
        Log("FindLeaderboard %s", name);
        const Board* b = BoardByName(name);
        // A missing board is still answered, with handle 0 and a found flag of 0, rather than as a
        // failed call.
        return Answer(LeaderboardFindResult_t{b ? b->handle : 0, uint8_t(b ? 1 : 0)});
    }
    const char* GetLeaderboardName(SteamLeaderboard_t h) override {
        const Board* b = BoardByHandle(h);
        return b ? b->name.c_str() : "";
    }
    // The type and range are only logged: the count covers every row of the board, whatever start
    // and end say.
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t h, int32_t type, int32_t start, int32_t end) override {
        Log("DownloadLeaderboardEntries %s %d %d %d", GetLeaderboardName(h), type, start, end);
        const Board* b = BoardByHandle(h);
        const SteamLeaderboardEntries_t entries = g_B->nextHandle++;
        // An unknown board is recorded as null, so the answer counts 0 entries and reading any of
        // them fails.
        g_B->downloads[entries] = b;
        return Answer(LeaderboardScoresDownloaded_t{h, entries, b ? int32_t(b->rows.size()) : 0});
    }
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index, LeaderboardEntry_t* entry,
                                       int32_t* details, int32_t max) override {
        auto it = g_B->downloads.find(entries);
        // The null test must come before the row count, which would otherwise be read through a
        // missing board.
        if (it == g_B->downloads.end() || !it->second || index < 0 || index >= int32_t(it->second->rows.size()))
            return false;
        const Board::Row& row = it->second->rows[size_t(index)];
        *entry = row.entry;
        // Copies the smaller of max and the stored details: with three details and max 2, two are
        // written. Any room beyond the stored details is left untouched.
        for (int32_t k = 0; k < max && k < int32_t(row.details.size()); ++k) details[k] = row.details[size_t(k)];
        return true;
    }
    // The score is not added to the board's rows. The answer reports success with fixed ranks even
    // for an unknown handle, so tests check uploads through the log.
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t h, int32_t method, int32_t score, const int32_t* details,
                                          int32_t count) override {
        std::string words;
        // Each word brings its own leading space, so details 5 and 6 become " 5 6" and an empty
        // list leaves nothing after the count.
        for (int32_t k = 0; k < count; ++k) words += " " + std::to_string(details[k]);
        Log("UploadLeaderboardScore %s %d %d %d%s", GetLeaderboardName(h), method, score, count, words.c_str());
        return Answer(LeaderboardScoreUploaded_t{1, h, score, 1, 1, 0});
    }
};
struct Apps final : ISteamApps {
    const char* GetCurrentGameLanguage() override { return g_B->language.c_str(); }
    const char* GetAvailableGameLanguages() override { return g_B->languages.c_str(); }
};
struct Storage final : ISteamRemoteStorage {
    bool FileWrite(const char* name, const void* data, int32_t size) override {
        Log("FileWrite %s %d", name, size);
        // Refused before the size is used as a pointer offset. A size of 0 is accepted and stores
        // an empty file.
        if (size < 0) return false;
        const auto* p = static_cast<const uint8_t*>(data);
        // assign replaces the earlier content of a file with the same name.
        g_B->cloud[name].assign(p, p + size);
        return true;
    }
    // Copies at most size bytes and returns how many were copied. A missing file and an empty one
    // both give 0.
    int32_t FileRead(const char* name, void* data, int32_t size) override {
        auto it = g_B->cloud.find(name);
        if (it == g_B->cloud.end()) return 0;
        const int32_t n = std::min(size, int32_t(it->second.size()));
        std::memcpy(data, it->second.data(), size_t(n));
        return n;
    }
    // The file stays in the cloud map; only the log shows the call.
    bool FileForget(const char* name) override {
        Log("FileForget %s", name);
        return true;
    }
    bool FileDelete(const char* name) override {
        Log("FileDelete %s", name);
        // erase returns the number of entries removed, so deleting a missing file gives false.
        return g_B->cloud.erase(name) > 0;
    }
    // Does not check that the file exists in the cloud. A scripted code other than success still
    // comes with a new handle and the name, so the runner has to look at the result code.
    SteamAPICall_t FileShare(const char* name) override {
        Log("FileShare %s", name);
        int32_t code = kSteamResultOK;
        if (!g_B->shareResults.empty()) {
            code = g_B->shareResults.front();
            g_B->shareResults.erase(g_B->shareResults.begin());
        }
        RemoteStorageFileShareResult_t r{};
        r.m_eResult = code;
        r.m_hFile = g_B->nextHandle++;
        // snprintf cuts a long name to the field's size and keeps the closing zero.
        snprintf(r.m_rgchFilename, sizeof r.m_rgchFilename, "%s", name);
        return Answer(r);
    }
    bool SetSyncPlatforms(const char* name, int32_t platforms) override {
        Log("SetSyncPlatforms %s %d", name, platforms);
        return true;
    }
    bool FileExists(const char* name) override { return g_B->cloud.count(name) > 0; }
    // The same test as FileExists: whatever is in the cloud map counts as already persisted.
    bool FilePersisted(const char* name) override { return g_B->cloud.count(name) > 0; }
    int32_t GetFileSize(const char* name) override {
        auto it = g_B->cloud.find(name);
        return it == g_B->cloud.end() ? 0 : int32_t(it->second.size());
    }
    // Fixed figures that do not follow the files written.
    bool GetQuota(uint64_t* total, uint64_t* available) override {
        *total = 1000000;
        *available = 999000;
        return true;
    }
    bool IsCloudEnabledForAccount() override { return true; }
    bool IsCloudEnabledForApp() override { return true; }
    SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, AppId_t app, const char* title,
                                       const char* description, int32_t visibility, const SteamParamStringArray_t* tags,
                                       int32_t type) override {
        Log("PublishWorkshopFile %s [%s] %u %s %s %d %d %d", file, preview, app, title, description, visibility,
            tags ? 1 : 0, type);
        // The id is fixed at 77, and nothing is added to the items that queries return.
        return Answer(RemoteStoragePublishFileResult_t{kSteamResultOK, 77, false});
    }
    // Answers with the content handle it was given and a fixed file name; nothing is written at
    // location.
    SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* location, uint32_t priority) override {
        Log("UGCDownloadToLocation %llu %s %u", (unsigned long long)content, location, priority);
        RemoteStorageDownloadUGCResult_t r{};
        r.m_eResult = kSteamResultOK;
        r.m_hFile = content;
        r.m_nAppID = AppId();
        snprintf(r.m_pchFileName, sizeof r.m_pchFileName, "original.bin");
        return Answer(r);
    }
};
struct Screenshots final : ISteamScreenshots {
    ScreenshotHandle AddScreenshotToLibrary(const char* file, const char* thumb, int32_t w, int32_t h) override {
        // The thumbnail may be null, and passing null to %s is undefined, so a text is put in its
        // place.
        Log("AddScreenshotToLibrary %s %s %d %d", file, thumb ? thumb : "(null)", w, h);
        return 42;
    }
    void HookScreenshots(bool hook) override { Log("HookScreenshots %d", hook ? 1 : 0); }
};
// Queries do not filter: whatever their type, page or tags, each yields the full list of scripted
// items. Filters show at most in the log.
struct Ugc final : ISteamUGC {
    UGCQueryHandle_t CreateQueryUserUGCRequest(AccountID_t account, int32_t list, int32_t matching, int32_t sort,
                                               AppId_t creator, AppId_t consumer, uint32_t page) override {
        Log("CreateQueryUserUGCRequest %u %d %d %d %u %u %u", account, list, matching, sort, creator, consumer, page);
        return g_B->nextHandle++;
    }
    UGCQueryHandle_t CreateQueryAllUGCRequest(int32_t type, int32_t matching, AppId_t creator, AppId_t consumer,
                                              uint32_t page) override {
        Log("CreateQueryAllUGCRequest %d %d %u %u %u", type, matching, creator, consumer, page);
        return g_B->nextHandle++;
    }
    SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t q) override {
        Log("SendQueryUGCRequest %llu", (unsigned long long)q);
        const uint32_t n = uint32_t(g_B->ugcItems.size());
        // The same count is given for the results returned and for the total that match, as
        // everything comes in one page.
        return Answer(SteamUGCQueryCompleted_t{q, kSteamResultOK, n, n, false});
    }
    // The query handle is ignored and the index goes straight into the scripted items, so an item
    // added after the query was sent is visible too.
    bool GetQueryUGCResult(UGCQueryHandle_t, uint32_t index, SteamUGCDetails_t* details) override {
        if (index >= g_B->ugcItems.size()) return false;
        *details = g_B->ugcItems[index];
        return true;
    }
    bool ReleaseQueryUGCRequest(UGCQueryHandle_t q) override {
        Log("ReleaseQueryUGCRequest %llu", (unsigned long long)q);
        return true;
    }
    // Log returns nothing, so the comma operator runs it first and then yields true for the
    // return.
    bool AddRequiredTag(UGCQueryHandle_t, const char* tag) override { return Log("AddRequiredTag %s", tag), true; }
    bool AddExcludedTag(UGCQueryHandle_t, const char* tag) override { return Log("AddExcludedTag %s", tag), true; }
    // These options are accepted without being stored or logged, so a test cannot see them.
    bool SetReturnLongDescription(UGCQueryHandle_t, bool) override { return true; }
    bool SetReturnTotalOnly(UGCQueryHandle_t, bool) override { return true; }
    bool SetAllowCachedResponse(UGCQueryHandle_t, uint32_t) override { return true; }
    bool SetCloudFileNameFilter(UGCQueryHandle_t, const char*) override { return true; }
    bool SetMatchAnyTag(UGCQueryHandle_t, bool) override { return true; }
    bool SetSearchText(UGCQueryHandle_t, const char*) override { return true; }
    bool SetRankedByTrendDays(UGCQueryHandle_t, uint32_t) override { return true; }
    SteamAPICall_t RequestUGCDetails(PublishedFileId_t id, uint32_t) override {
        SteamUGCRequestUGCDetailsResult_t r{};
        r.m_details.m_eResult = 9;  // file not found
        // A match replaces the whole details struct, including the result code set above. If an id
        // was added twice the later item wins, as the loop does not stop.
        for (const SteamUGCDetails_t& d : g_B->ugcItems)
            if (d.m_nPublishedFileId == id) r.m_details = d;
        return Answer(r);
    }
    // Gives out a new id but adds no item to the scripted list, so a later query will not find it.
    SteamAPICall_t CreateItem(AppId_t, int32_t) override {
        return Answer(CreateItemResult_t{kSteamResultOK, g_B->nextHandle++, true});
    }
    UGCUpdateHandle_t StartItemUpdate(AppId_t, PublishedFileId_t) override { return g_B->nextHandle++; }
    bool SetItemTitle(UGCUpdateHandle_t, const char*) override { return true; }
    bool SetItemDescription(UGCUpdateHandle_t, const char*) override { return true; }
    bool SetItemVisibility(UGCUpdateHandle_t, int32_t) override { return true; }
    // The tags are read without a null check, so the caller must pass an array, unlike in
    // PublishWorkshopFile.
    bool SetItemTags(UGCUpdateHandle_t, const SteamParamStringArray_t* tags) override {
        std::string all;
        for (int32_t k = 0; k < tags->m_nNumStrings; ++k) all += std::string(" ") + tags->m_ppStrings[k];
        Log("SetItemTags%s", all.c_str());
        return true;
    }
    bool SetItemContent(UGCUpdateHandle_t, const char* folder) override { return Log("SetItemContent %s", folder), true; }
    bool SetItemPreview(UGCUpdateHandle_t, const char* file) override { return Log("SetItemPreview %s", file), true; }
    SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t, const char*) override {
        return Answer(SubmitItemUpdateResult_t{kSteamResultOK, false});
    }
    // Every update handle reports the same scripted progress, as last set by
    // FakeSteam_SetUpdateProgress.
    int32_t GetItemUpdateProgress(UGCUpdateHandle_t, uint64_t* done, uint64_t* total) override {
        *done = g_B->progressDone;
        *total = g_B->progressTotal;
        return g_B->progressStatus;
    }
    // Reports success without changing the subscribed list; only FakeSteam_AddSubscribed fills
    // that.
    SteamAPICall_t SubscribeItem(PublishedFileId_t id) override {
        return Answer(RemoteStorageSubscribePublishedFileResult_t{kSteamResultOK, id});
    }
    SteamAPICall_t UnsubscribeItem(PublishedFileId_t id) override {
        return Answer(RemoteStorageUnsubscribePublishedFileResult_t{kSteamResultOK, id});
    }
    uint32_t GetNumSubscribedItems() override { return uint32_t(g_B->subscribed.size()); }
    uint32_t GetSubscribedItems(PublishedFileId_t* ids, uint32_t max) override {
        uint32_t n = 0;
        // Stops at the smaller of the room given and the number of items, so n is also the count
        // written.
        for (; n < max && n < g_B->subscribed.size(); ++n) ids[n] = g_B->subscribed[n].id;
        return n;
    }
    uint32_t GetItemState(PublishedFileId_t id) override {
        for (const auto& i : g_B->subscribed)
            if (i.id == id) return i.state;
        return 0;
    }
    bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* size, char* folder, uint32_t room, uint32_t* stamp) override {
        // The item must be subscribed and have the bit of value 4 set: state 5 passes, state 2
        // does not. On failure no output is written.
        for (const auto& i : g_B->subscribed)
            if (i.id == id && (i.state & 4)) {
                *size = 1234;
                *stamp = 1;
                snprintf(folder, room, "%s", i.folder.c_str());
                return true;
            }
        return false;
    }
    // Any subscribed item reports 10 of 20 bytes, whatever its state.
    bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* done, uint64_t* total) override {
        for (const auto& i : g_B->subscribed)
            if (i.id == id) {
                *done = 10;
                *total = 20;
                return true;
            }
        return false;
    }
};

// These objects hold no data of their own; their state is in g_Backend, so a reset does not have
// to touch them and pointers held by the runner stay valid.
User g_User;
Friends g_Friends;
Utils g_Utils;
Stats g_Stats;
Apps g_Apps;
Storage g_Storage;
Screenshots g_Screenshots;
Ugc g_Ugc;
int g_Opaque[20];  // the interfaces the runner only keeps

// Logs the version string before deciding, so a refused interface still appears in the log. The
// position is matched against the scripted null_interface.
template <typename T>
T* Fetch(int position, T* real, const char* version) {
    Log("Fetch %s", version);
    if (g_B->nullInterface == position) return nullptr;
    return real;
}
// Gives each position its own non-null address: position 4 maps to g_Opaque[3]. There is no object
// behind it, so the pointer may be kept and compared but no method may be called through it.
template <typename T>
T* Opaque(int position, const char* version) {
    return Fetch(position, reinterpret_cast<T*>(&g_Opaque[position - 1]), version);
}

// Hands out the interfaces at positions 1 to 20, each used once. These are the numbers that
// null_interface takes, so changing one changes which interface a test disables.
struct Client final : ISteamClient {
    ISteamUser* GetISteamUser(HSteamUser, HSteamPipe, const char* v) override { return Fetch(1, static_cast<ISteamUser*>(&g_User), v); }
    ISteamFriends* GetISteamFriends(HSteamUser, HSteamPipe, const char* v) override {
        return Fetch(2, static_cast<ISteamFriends*>(&g_Friends), v);
    }
    ISteamUtils* GetISteamUtils(HSteamPipe, const char* v) override { return Fetch(3, static_cast<ISteamUtils*>(&g_Utils), v); }
    ISteamMatchmaking* GetISteamMatchmaking(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque<ISteamMatchmaking>(4, v);
    }
    ISteamMatchmakingServers* GetISteamMatchmakingServers(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque<ISteamMatchmakingServers>(5, v);
    }
    ISteamUserStats* GetISteamUserStats(HSteamUser, HSteamPipe, const char* v) override {
        return Fetch(6, static_cast<ISteamUserStats*>(&g_Stats), v);
    }
    ISteamApps* GetISteamApps(HSteamUser, HSteamPipe, const char* v) override { return Fetch(7, static_cast<ISteamApps*>(&g_Apps), v); }
    ISteamNetworking* GetISteamNetworking(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque<ISteamNetworking>(8, v);
    }
    ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser, HSteamPipe, const char* v) override {
        return Fetch(9, static_cast<ISteamRemoteStorage*>(&g_Storage), v);
    }
    ISteamScreenshots* GetISteamScreenshots(HSteamUser, HSteamPipe, const char* v) override {
        return Fetch(10, static_cast<ISteamScreenshots*>(&g_Screenshots), v);
    }
    ISteamHTTP* GetISteamHTTP(HSteamUser, HSteamPipe, const char* v) override { return Opaque<ISteamHTTP>(11, v); }
    ISteamUnifiedMessages* GetISteamUnifiedMessages(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque<ISteamUnifiedMessages>(12, v);
    }
    ISteamController* GetISteamController(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque<ISteamController>(13, v);
    }
    ISteamUGC* GetISteamUGC(HSteamUser, HSteamPipe, const char* v) override { return Fetch(14, static_cast<ISteamUGC*>(&g_Ugc), v); }
    ISteamAppList* GetISteamAppList(HSteamUser, HSteamPipe, const char* v) override { return Opaque<ISteamAppList>(15, v); }
    ISteamMusic* GetISteamMusic(HSteamUser, HSteamPipe, const char* v) override { return Opaque<ISteamMusic>(16, v); }
    ISteamMusicRemote* GetISteamMusicRemote(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque<ISteamMusicRemote>(17, v);
    }
    ISteamHTMLSurface* GetISteamHTMLSurface(HSteamUser, HSteamPipe, const char* v) override {
        return Opaque<ISteamHTMLSurface>(18, v);
    }
    ISteamInventory* GetISteamInventory(HSteamUser, HSteamPipe, const char* v) override { return Opaque<ISteamInventory>(19, v); }
    ISteamVideo* GetISteamVideo(HSteamUser, HSteamPipe, const char* v) override { return Opaque<ISteamVideo>(20, v); }
    void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) override {
        Log("SetWarningMessageHook");
        // Calls the hook straight away, so a test can see that the runner installed a working one;
        // a null hook is passed over.
        if (hook) hook(1, "fake steam warning hook installed\n");
    }
};
Client g_Client;
}  // namespace

// C linkage keeps the names unmangled so that they can be looked up by plain name, and default
// visibility exports them even if the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// Gives the same answer as SteamAPI_InitSafe but leaves no line in the log.
FAKE_EXPORT bool SteamAPI_Init() { return g_B->initSafe; }
FAKE_EXPORT bool SteamAPI_InitSafe() {
    Log("SteamAPI_InitSafe");
    return g_B->initSafe;
}
FAKE_EXPORT ISteamClient* SteamClient() { return &g_Client; }
FAKE_EXPORT void SteamAPI_RunCallbacks() {
    std::vector<Pending> now;
    // Taking the queue first means that calls made from inside a callback land in the emptied list
    // and wait for the next run, and that the loop never walks a vector that is growing.
    now.swap(g_B->pending);
    for (Pending& p : now) {
        if (p.isCall) {
            auto it = g_B->callResults.find(p.call);
            // A result that nobody registered for by now is dropped, not kept for a later run.
            if (it == g_B->callResults.end()) continue;
            CCallbackBase* target = it->second;
            // Removed before Run, since the receiver may register its next call or unregister
            // itself, which could make the iterator invalid.
            g_B->callResults.erase(it);
            target->Run(p.data.data(), p.ioFailure, p.call);
        } else {
            // Copied out first because a callback may register or unregister others while it runs,
            // which would disturb a walk over the multimap itself.
            std::vector<CCallbackBase*> targets;
            for (auto [it, end] = g_B->callbacks.equal_range(p.callbackId); it != end; ++it) targets.push_back(it->second);
            for (CCallbackBase* t : targets) t->Run(p.data.data());
        }
    }
}
#ifndef FAKE_STEAM_WITHOUT_SHUTDOWN
// The count of registrations still held goes to the log, so a test can see whether the runner
// unregistered everything. Undelivered results are dropped, but the registrations stay.
FAKE_EXPORT void SteamAPI_Shutdown() {
    Log("SteamAPI_Shutdown registered %d", int(g_B->callbacks.size() + g_B->callResults.size()));
    g_B->pending.clear();
}
#endif
FAKE_EXPORT HSteamUser SteamAPI_GetHSteamUser() { return 1; }
FAKE_EXPORT HSteamPipe SteamAPI_GetHSteamPipe() { return 2; }
// Marks the object as registered and records the id in it, as well as listing it. An object
// registered under several ids keeps only the last one in m_iCallback.
FAKE_EXPORT void SteamAPI_RegisterCallback(CCallbackBase* cb, int32_t id) {
    cb->m_nCallbackFlags |= CCallbackBase::k_ECallbackFlagsRegistered;
    cb->m_iCallback = id;
    g_B->callbacks.emplace(id, cb);
}
FAKE_EXPORT void SteamAPI_UnregisterCallback(CCallbackBase* cb) {
    // Removes the object under every id it was registered for. erase returns the next position, so
    // the loop steps on only when nothing was removed.
    for (auto it = g_B->callbacks.begin(); it != g_B->callbacks.end();)
        it = it->second == cb ? g_B->callbacks.erase(it) : std::next(it);
    // The complement is computed as an int, so the cast brings the mask back to the width of the
    // flags.
    cb->m_nCallbackFlags &= uint8_t(~CCallbackBase::k_ECallbackFlagsRegistered);
}
// A second registration for the same call replaces the first.
FAKE_EXPORT void SteamAPI_RegisterCallResult(CCallbackBase* cb, SteamAPICall_t call) { g_B->callResults[call] = cb; }
FAKE_EXPORT void SteamAPI_UnregisterCallResult(CCallbackBase* cb, SteamAPICall_t call) {
    auto it = g_B->callResults.find(call);
    // Removed only if this object is still the receiver, so a late unregister cannot drop another
    // object's registration.
    if (it != g_B->callResults.end() && it->second == cb) g_B->callResults.erase(it);
}

// ---- the scripting side ----
FAKE_EXPORT void FakeSteam_Reset() {
    // Also forgets registrations, queued results and the log, and starts the handle counters
    // again. Callback objects are not told, so their registered flag stays set.
    g_Backend = Backend{};
}
// Sets one switch or number by name. An unknown key is ignored without a sign, so a misspelt one
// leaves the default in force. Setting app_id to -1 goes back to reading the file.
FAKE_EXPORT void FakeSteam_SetInt(const char* key, int64_t v) {
    const std::string k = key;
    if (k == "init_safe") g_B->initSafe = v != 0;
    else if (k == "logged_on") g_B->loggedOn = v != 0;
    else if (k == "steam_id") g_B->steamId = v;
    else if (k == "app_id") g_B->appId = v;
    else if (k == "overlay_enabled") g_B->overlayEnabled = v != 0;
    else if (k == "stats_auto") g_B->statsAuto = v != 0;
    else if (k == "store_ok") g_B->storeOk = v != 0;
    else if (k == "persona_known") g_B->personaKnown = v != 0;
    else if (k == "null_interface") g_B->nullInterface = int(v);
    else if (k == "io_failure_next") g_B->ioFailureNext = v != 0;
}
// Unknown keys are ignored here too, and the text is copied.
FAKE_EXPORT void FakeSteam_SetText(const char* key, const char* v) {
    const std::string k = key;
    if (k == "persona_name") g_B->personaName = v;
    else if (k == "language") g_B->language = v;
    else if (k == "languages") g_B->languages = v;
}
FAKE_EXPORT void FakeSteam_SetPersona(uint64_t id, const char* name) { g_B->personas[id] = name; }
// Must come before the runner reads or sets the stat, as undefined names are refused.
FAKE_EXPORT void FakeSteam_DefineStat(const char* name) { g_B->stats.push_back(name); }
FAKE_EXPORT void FakeSteam_DefineAchievement(const char* name) { g_B->achievements.push_back(name); }
FAKE_EXPORT void FakeSteam_AddLeaderboard(const char* name) {
    // Adding a name twice keeps the first board with its handle and rows.
    if (!BoardByName(name)) g_B->boards.push_back(Board{g_B->nextHandle++, name, {}});
}
// Creates the board if needed, so entries can be added without a separate call.
FAKE_EXPORT void FakeSteam_AddEntry(const char* board, uint64_t id, int32_t score, int32_t rank, const int32_t* details,
                                    int32_t count) {
    FakeSteam_AddLeaderboard(board);
    // The entry takes the rank before the score, the reverse of this function's parameters. A
    // negative count gives an empty details list instead of a range that ends before it begins.
    Board::Row row{LeaderboardEntry_t{id, rank, score, count, 0}, std::vector<int32_t>(details, details + std::max(count, 0))};
    BoardByName(board)->rows.push_back(std::move(row));
}
// Replaces any file of the same name without a log line, so only the runner's own writes show
// there.
FAKE_EXPORT void FakeSteam_SetCloudFile(const char* name, const void* data, int32_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    g_B->cloud[name].assign(p, p + size);
}
FAKE_EXPORT int32_t FakeSteam_GetCloudFile(const char* name, void* out, int32_t room) {
    auto it = g_B->cloud.find(name);
    if (it == g_B->cloud.end()) return -1;
    std::memcpy(out, it->second.data(), std::min<size_t>(size_t(room), it->second.size()));
    // Returns the full size even when less was copied: a 10-byte file with room for 4 copies 4 and
    // returns 10. A missing file gives -1, which sets it apart from an empty one.
    return int32_t(it->second.size());
}
FAKE_EXPORT void FakeSteam_AddUGCItem(const SteamUGCDetails_t* d) { g_B->ugcItems.push_back(*d); }
FAKE_EXPORT void FakeSteam_AddSubscribed(uint64_t id, const char* folder, uint32_t state) {
    g_B->subscribed.push_back(Backend::Item{id, folder, state});
}
FAKE_EXPORT void FakeSteam_PushShareResult(int32_t code) { g_B->shareResults.push_back(code); }
FAKE_EXPORT void FakeSteam_SetUpdateProgress(int32_t status, uint64_t done, uint64_t total) {
    g_B->progressStatus = status;
    g_B->progressDone = done;
    g_B->progressTotal = total;
}
// Queues an event with any id and raw payload, which lets a test send callbacks that no interface
// method produces. It is delivered by the next SteamAPI_RunCallbacks.
FAKE_EXPORT void FakeSteam_PostCallback(int32_t id, const void* data, int32_t size) {
    // At least one byte is allocated, so the receiver gets a valid pointer to a zero byte even
    // when there is no payload.
    Pending p{false, id, 0, std::vector<uint8_t>(size_t(std::max(size, 1))), false};
    if (size > 0) std::memcpy(p.data.data(), data, size_t(size));
    g_B->pending.push_back(std::move(p));
}
// The pointer goes straight into the log string, so it must be copied before another call adds to
// or clears the log.
FAKE_EXPORT const char* FakeSteam_Log() { return g_B->log.c_str(); }
FAKE_EXPORT void FakeSteam_ClearLog() { g_B->log.clear(); }
// Counts registrations, not objects: callbacks and awaited call results together, with an object
// listed under two ids counting twice.
FAKE_EXPORT int32_t FakeSteam_Registered() { return int32_t(g_B->callbacks.size() + g_B->callResults.size()); }
