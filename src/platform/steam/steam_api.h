// Our own declarations of the Steam library's surface as this runner uses it: the eleven entry points bound
// by name, the client and the interfaces fetched through it (each with the methods the runner calls), the
// callback base that the library calls back through, and the result structures with their callback ids.
// The library in the program's folder (libsteam_api.so) must serve exactly these declarations; the test
// tree's fake is built from this header. Texts that cross the boundary are zero-terminated unless a field
// has a fixed size, and fixed-size fields are read only up to their size (the library is outside data);
// its flags are bytes read as zero or not, never as bool (a byte of another value is no valid bool).
#pragma once
#include <cstddef>
#include <cstdint>

using HSteamUser = int32_t;
using HSteamPipe = int32_t;
using SteamAPICall_t = uint64_t;  // 0: no call was made, no result comes
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;
using UGCHandle_t = uint64_t;
using UGCQueryHandle_t = uint64_t;
using UGCUpdateHandle_t = uint64_t;
using PublishedFileId_t = uint64_t;
using ScreenshotHandle = uint32_t;
using AppId_t = uint32_t;
using AccountID_t = uint32_t;

// Result codes read by the runner.
constexpr int32_t kSteamResultOK = 1;
constexpr int32_t kSteamResultInvalidParam = 8;

// The base every callback and call-result object derives from: the library calls Run and reads the
// registration fields.
class CCallbackBase {
public:
    CCallbackBase() = default;
    // The library knows a registered object by its address. A copy would carry the registered flag
    // and id without being registered itself, so copying is ruled out.
    CCallbackBase(const CCallbackBase&) = delete;
    CCallbackBase& operator=(const CCallbackBase&) = delete;
    // Receives broadcast callbacks. The parameter points to the result structure whose k_iCallback
    // equals the registered id, and the override casts it to that type.
    virtual void Run(void* param) = 0;
    // Receives the result of one asynchronous call. When ioFailure is true the call itself failed
    // and the structure holds no usable result, so test it before reading any field.
    virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
    // Must give the size of the structure that Run casts to, since the library uses it as the
    // number of bytes to deliver.
    virtual int32_t GetCallbackSizeBytes() = 0;

    // Separate bits, so both can be set at once: a registered game-server callback has the value
    // 3.
    enum : uint8_t { k_ECallbackFlagsRegistered = 1, k_ECallbackFlagsGameServer = 2 };
    uint8_t m_nCallbackFlags = 0;
    int32_t m_iCallback = 0;

protected:
    // Not virtual, so it takes no slot in the virtual table the library calls through. Being
    // protected, it also stops anyone from deleting a derived object through this base.
    ~CCallbackBase() = default;
};

// A view of the caller's strings: the pointer array and the texts must stay alive for as long as
// the call that takes them. The count says where the array ends, as there is no closing null.
struct SteamParamStringArray_t {
    const char** m_ppStrings;
    int32_t m_nNumStrings;
};

struct LeaderboardEntry_t {
    uint64_t m_steamIDUser;
    int32_t m_nGlobalRank;
    int32_t m_nScore;
    // The number of extra integers stored with the score. The integers themselves are not in this
    // structure; GetDownloadedLeaderboardEntry writes them to a separate array.
    int32_t m_cDetails;
    UGCHandle_t m_hUGC;
};

// The five text fields alone take 129 + 8000 + 1025 + 260 + 256 = 9670 bytes, so copies and arrays
// of this structure are costly.
struct SteamUGCDetails_t {
    PublishedFileId_t m_nPublishedFileId;
    int32_t m_eResult;
    int32_t m_eFileType;
    AppId_t m_nCreatorAppID;
    AppId_t m_nConsumerAppID;
    char m_rgchTitle[129];
    char m_rgchDescription[8000];
    uint64_t m_ulSteamIDOwner;
    uint32_t m_rtimeCreated;
    uint32_t m_rtimeUpdated;
    uint32_t m_rtimeAddedToUserList;
    int32_t m_eVisibility;
    uint8_t m_bBanned;
    uint8_t m_bAcceptedForUse;
    // Nonzero when the tag list was cut to fit m_rgchTags, so the last tags may be absent from it.
    uint8_t m_bTagsTruncated;
    char m_rgchTags[1025];
    UGCHandle_t m_hFile;
    UGCHandle_t m_hPreviewFile;
    char m_pchFileName[260];
    int32_t m_nFileSize;
    int32_t m_nPreviewFileSize;
    char m_rgchURL[256];
    uint32_t m_unVotesUp;
    uint32_t m_unVotesDown;
    float m_flScore;
    uint32_t m_unNumChildren;
};

// Result structures, each with its callback id.
struct GameOverlayActivated_t {
    // An enumerator takes no room in the structure, and code templated on the type can read
    // T::k_iCallback without an object. The structures below follow the same pattern.
    enum { k_iCallback = 331 };
    // Nonzero when the overlay has opened, zero when it has closed.
    uint8_t m_bActive;
};
// Answers RequestCurrentStats. Check the result code and the game id before relying on any stat.
// With 8-byte alignment of uint64_t, m_eResult lies at offset 8, four bytes of padding follow, and
// m_steamIDUser starts at 16.
struct UserStatsReceived_t {
    enum { k_iCallback = 1101 };
    uint64_t m_nGameID;
    int32_t m_eResult;
    uint64_t m_steamIDUser;
};
struct UserStatsStored_t {
    enum { k_iCallback = 1102 };
    uint64_t m_nGameID;
    int32_t m_eResult;
};
// Follows StoreStats for an achievement. Both progress fields are zero when it was fully unlocked;
// otherwise they tell how far it has come.
struct UserAchievementStored_t {
    enum { k_iCallback = 1103 };
    uint64_t m_nGameID;
    uint8_t m_bGroupAchievement;
    char m_rgchAchievementName[128];
    uint32_t m_nCurProgress;
    uint32_t m_nMaxProgress;
};
// Answers both FindLeaderboard and FindOrCreateLeaderboard. The call can succeed without a match,
// so the found flag must be tested before the handle is used.
struct LeaderboardFindResult_t {
    enum { k_iCallback = 1104 };
    SteamLeaderboard_t m_hSteamLeaderboard;
    uint8_t m_bLeaderboardFound;
};
// The entries are not delivered here. Pass m_hSteamLeaderboardEntries to
// GetDownloadedLeaderboardEntry with indexes 0 to m_cEntryCount - 1.
struct LeaderboardScoresDownloaded_t {
    enum { k_iCallback = 1105 };
    SteamLeaderboard_t m_hSteamLeaderboard;
    SteamLeaderboardEntries_t m_hSteamLeaderboardEntries;
    int32_t m_cEntryCount;
};
struct LeaderboardScoreUploaded_t {
    enum { k_iCallback = 1106 };
    uint8_t m_bSuccess;
    SteamLeaderboard_t m_hSteamLeaderboard;
    int32_t m_nScore;
    // Zero when the upload went through but the score on the board stayed as it was, for example
    // because the stored one was better.
    uint8_t m_bScoreChanged;
    int32_t m_nGlobalRankNew;
    int32_t m_nGlobalRankPrevious;
};
struct RemoteStorageFileShareResult_t {
    enum { k_iCallback = 1307 };
    int32_t m_eResult;
    UGCHandle_t m_hFile;
    char m_rgchFilename[260];
};
struct RemoteStoragePublishFileResult_t {
    enum { k_iCallback = 1309 };
    int32_t m_eResult;
    PublishedFileId_t m_nPublishedFileId;
    // Nonzero means the item was published, yet stays hidden from others until the user accepts
    // the workshop agreement. It is therefore not a failure.
    uint8_t m_bUserNeedsToAcceptWorkshopLegalAgreement;
};
struct RemoteStorageSubscribePublishedFileResult_t {
    enum { k_iCallback = 1313 };
    int32_t m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};
struct RemoteStorageUnsubscribePublishedFileResult_t {
    enum { k_iCallback = 1315 };
    int32_t m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};
struct RemoteStorageDownloadUGCResult_t {
    enum { k_iCallback = 1317 };
    int32_t m_eResult;
    UGCHandle_t m_hFile;
    AppId_t m_nAppID;
    int32_t m_nSizeInBytes;
    char m_pchFileName[260];
    uint64_t m_ulSteamIDOwner;
};
// Raised when the user subscribes, which can also happen outside the game, so it need not answer a
// SubscribeItem call. The app id tells whether the item concerns this game.
struct RemoteStoragePublishedFileSubscribed_t {
    enum { k_iCallback = 1321 };
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};
struct RemoteStoragePublishedFileUnsubscribed_t {
    enum { k_iCallback = 1322 };
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};
// Carries no data; the arrival is the whole message. C++ still gives an empty structure a size of
// 1, so sizeof never reports zero here.
struct ScreenshotRequested_t {
    enum { k_iCallback = 2302 };
};
// The handle is the query that was sent, which pairs the answer with its request.
// m_unNumResultsReturned covers this page and bounds the index for GetQueryUGCResult, while
// m_unTotalMatchingResults counts the matches over all pages.
struct SteamUGCQueryCompleted_t {
    enum { k_iCallback = 3401 };
    UGCQueryHandle_t m_handle;
    int32_t m_eResult;
    uint32_t m_unNumResultsReturned;
    uint32_t m_unTotalMatchingResults;
    uint8_t m_bCachedData;
};
struct SteamUGCRequestUGCDetailsResult_t {
    enum { k_iCallback = 3402 };
    SteamUGCDetails_t m_details;
    uint8_t m_bCachedData;
};
struct CreateItemResult_t {
    enum { k_iCallback = 3403 };
    int32_t m_eResult;
    PublishedFileId_t m_nPublishedFileId;
    uint8_t m_bUserNeedsToAcceptWorkshopLegalAgreement;
};
// Has no item id, unlike CreateItemResult_t, so the caller must remember which item belongs to the
// submitted call.
struct SubmitItemUpdateResult_t {
    enum { k_iCallback = 3404 };
    int32_t m_eResult;
    uint8_t m_bUserNeedsToAcceptWorkshopLegalAgreement;
};
struct ItemInstalled_t {
    enum { k_iCallback = 3405 };
    AppId_t m_unAppID;
    PublishedFileId_t m_nPublishedFileId;
};

// Interfaces. Only the methods the runner calls are declared; the others are fetched and kept opaque.
class ISteamUser {
public:
    // Calls go through the virtual table, whose slots follow the order of declaration. In this and
    // the later interfaces, inserting, removing or moving a method shifts those after it, and a
    // call would land in the wrong function of the library.
    virtual bool BLoggedOn() = 0;
    virtual uint64_t GetSteamID() = 0;

protected:
    ~ISteamUser() = default;
};

class ISteamFriends {
public:
    virtual const char* GetPersonaName() = 0;
    virtual const char* GetFriendPersonaName(uint64_t steamId) = 0;
    // The result reads the other way round from most: true means the data is being fetched and the
    // name is not ready yet, false means it is already known and GetFriendPersonaName can be used
    // at once.
    virtual bool RequestUserInformation(uint64_t steamId, bool nameOnly) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, uint64_t steamId) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToStore(AppId_t appId, int32_t flag) = 0;

protected:
    ~ISteamFriends() = default;
};

class ISteamUtils {
public:
    virtual AppId_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;

protected:
    ~ISteamUtils() = default;
};

class ISteamUserStats {
public:
    // Starts the stats exchange. The values arrive with UserStatsReceived_t, and the stat and
    // achievement calls below depend on that having succeeded.
    virtual bool RequestCurrentStats() = 0;
    // The pointer type picks the integer or the float overload, which must agree with the type the
    // stat was defined with.
    virtual bool GetStat(const char* name, int32_t* data) = 0;
    virtual bool GetStat(const char* name, float* data) = 0;
    // A double argument converts equally well to int32_t and float, so the call would be
    // ambiguous; cast to the type meant.
    virtual bool SetStat(const char* name, int32_t data) = 0;
    virtual bool SetStat(const char* name, float data) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    // Changes the local copy. StoreStats sends it off and brings UserStatsStored_t and
    // UserAchievementStored_t in reply.
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t board) = 0;
    // The two range ends mean ranks or offsets around the user, depending on requestType, and both
    // count: -3 to 3 asks for seven entries.
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int32_t requestType, int32_t rangeStart,
                                                      int32_t rangeEnd) = 0;
    // The details array must have room for detailsMax integers; the entry's m_cDetails tells how
    // many belong to the score.
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                               LeaderboardEntry_t* entry, int32_t* details, int32_t detailsMax) = 0;
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int32_t method, int32_t score,
                                                  const int32_t* details, int32_t detailCount) = 0;

protected:
    ~ISteamUserStats() = default;
};

class ISteamApps {
public:
    virtual const char* GetCurrentGameLanguage() = 0;
    virtual const char* GetAvailableGameLanguages() = 0;

protected:
    ~ISteamApps() = default;
};

class ISteamRemoteStorage {
public:
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    // Returns the number of bytes read, so compare it with the expected size. GetFileSize gives
    // the size for the buffer beforehand.
    virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
    // Takes the file out of the cloud but leaves the local copy, whereas FileDelete removes it in
    // both places.
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual SteamAPICall_t FileShare(const char* name) = 0;
    virtual bool SetSyncPlatforms(const char* name, int32_t platforms) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool FilePersisted(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool GetQuota(uint64_t* totalBytes, uint64_t* availableBytes) = 0;
    // The user's account and the app each have their own switch, and files are synchronised when
    // both are on.
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, AppId_t consumerApp,
                                               const char* title, const char* description, int32_t visibility,
                                               const SteamParamStringArray_t* tags, int32_t fileType) = 0;
    virtual SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* location, uint32_t priority) = 0;

protected:
    ~ISteamRemoteStorage() = default;
};

class ISteamScreenshots {
public:
    virtual ScreenshotHandle AddScreenshotToLibrary(const char* file, const char* thumbnail, int32_t width,
                                                    int32_t height) = 0;
    // With the hook on, the library takes no picture of its own at the hotkey. It raises
    // ScreenshotRequested_t, and the game supplies one through AddScreenshotToLibrary.
    virtual void HookScreenshots(bool hook) = 0;

protected:
    ~ISteamScreenshots() = default;
};

class ISteamUGC {
public:
    // Begins a query: create it, set its options, send it, read the results, then release it. The
    // account is the low 32 bits of a 64-bit Steam id, so 0x0110000100000005 becomes 5.
    virtual UGCQueryHandle_t CreateQueryUserUGCRequest(AccountID_t account, int32_t listType, int32_t matchingType,
                                                       int32_t sortOrder, AppId_t creatorApp, AppId_t consumerApp,
                                                       uint32_t page) = 0;
    virtual UGCQueryHandle_t CreateQueryAllUGCRequest(int32_t queryType, int32_t matchingType, AppId_t creatorApp,
                                                      AppId_t consumerApp, uint32_t page) = 0;
    virtual SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) = 0;
    // Works after SteamUGCQueryCompleted_t has arrived and before the query is released; the
    // details are copied into the caller's structure.
    virtual bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details) = 0;
    // Needed for every created query, including one that failed or was never sent, or the library
    // keeps its memory.
    virtual bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) = 0;
    // This and the option setters below shape a query before it is sent; they do not alter one
    // already on its way.
    virtual bool AddRequiredTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool AddExcludedTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool SetReturnLongDescription(UGCQueryHandle_t query, bool value) = 0;
    virtual bool SetReturnTotalOnly(UGCQueryHandle_t query, bool value) = 0;
    virtual bool SetAllowCachedResponse(UGCQueryHandle_t query, uint32_t maxAgeSeconds) = 0;
    virtual bool SetCloudFileNameFilter(UGCQueryHandle_t query, const char* name) = 0;
    virtual bool SetMatchAnyTag(UGCQueryHandle_t query, bool value) = 0;
    virtual bool SetSearchText(UGCQueryHandle_t query, const char* text) = 0;
    virtual bool SetRankedByTrendDays(UGCQueryHandle_t query, uint32_t days) = 0;
    virtual SteamAPICall_t RequestUGCDetails(PublishedFileId_t id, uint32_t maxAgeSeconds) = 0;
    virtual SteamAPICall_t CreateItem(AppId_t consumerApp, int32_t fileType) = 0;
    // Opens an update that the setters below fill in. Nothing reaches the item before
    // SubmitItemUpdate, and a property that is not set keeps its present value.
    virtual UGCUpdateHandle_t StartItemUpdate(AppId_t consumerApp, PublishedFileId_t id) = 0;
    virtual bool SetItemTitle(UGCUpdateHandle_t update, const char* title) = 0;
    virtual bool SetItemDescription(UGCUpdateHandle_t update, const char* description) = 0;
    virtual bool SetItemVisibility(UGCUpdateHandle_t update, int32_t visibility) = 0;
    virtual bool SetItemTags(UGCUpdateHandle_t update, const SteamParamStringArray_t* tags) = 0;
    virtual bool SetItemContent(UGCUpdateHandle_t update, const char* folder) = 0;
    virtual bool SetItemPreview(UGCUpdateHandle_t update, const char* file) = 0;
    virtual SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t update, const char* changeNote) = 0;
    // The total can still be zero early in an update, so check it before working out a percentage.
    virtual int32_t GetItemUpdateProgress(UGCUpdateHandle_t update, uint64_t* processed, uint64_t* total) = 0;
    virtual SteamAPICall_t SubscribeItem(PublishedFileId_t id) = 0;
    virtual SteamAPICall_t UnsubscribeItem(PublishedFileId_t id) = 0;
    virtual uint32_t GetNumSubscribedItems() = 0;
    // Size the array with GetNumSubscribedItems first and use the returned count, which says how
    // many ids were written.
    virtual uint32_t GetSubscribedItems(PublishedFileId_t* ids, uint32_t maxEntries) = 0;
    virtual uint32_t GetItemState(PublishedFileId_t id) = 0;
    // folderSize is the size of the caller's buffer in bytes, with the terminator included.
    virtual bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                    uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* downloaded, uint64_t* total) = 0;

protected:
    ~ISteamUGC() = default;
};

// Fetched and kept, never called.
class ISteamMatchmaking;
// These types stay incomplete: a pointer to one can be stored and passed on, but a method call on
// it does not compile.
class ISteamMatchmakingServers;
class ISteamNetworking;
class ISteamHTTP;
class ISteamUnifiedMessages;
class ISteamController;
class ISteamAppList;
class ISteamMusic;
class ISteamMusicRemote;
class ISteamHTMLSurface;
class ISteamInventory;
class ISteamVideo;

using SteamAPIWarningMessageHook_t = void (*)(int32_t severity, const char* text);

// Hands out the other interfaces. The version text names the method layout the caller was built
// for, so it has to agree with the declarations above; an unknown version yields null.
class ISteamClient {
public:
    virtual ISteamUser* GetISteamUser(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamFriends* GetISteamFriends(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    // Takes only the pipe, since this interface is not tied to a user.
    virtual ISteamUtils* GetISteamUtils(HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMatchmaking* GetISteamMatchmaking(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMatchmakingServers* GetISteamMatchmakingServers(HSteamUser user, HSteamPipe pipe,
                                                                  const char* version) = 0;
    virtual ISteamUserStats* GetISteamUserStats(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamApps* GetISteamApps(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamNetworking* GetISteamNetworking(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamScreenshots* GetISteamScreenshots(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamHTTP* GetISteamHTTP(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUnifiedMessages* GetISteamUnifiedMessages(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamController* GetISteamController(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUGC* GetISteamUGC(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamAppList* GetISteamAppList(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMusic* GetISteamMusic(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMusicRemote* GetISteamMusicRemote(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamHTMLSurface* GetISteamHTMLSurface(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamInventory* GetISteamInventory(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamVideo* GetISteamVideo(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    // The library keeps the function pointer, so the hook must remain callable until it is
    // replaced or the library is shut down.
    virtual void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) = 0;

protected:
    ~ISteamClient() = default;
};

// The entry points, bound by name.
extern "C" {
using SteamAPI_Init_t = bool (*)();
using SteamAPI_InitSafe_t = bool (*)();
using SteamClient_t = ISteamClient* (*)();
using SteamAPI_RunCallbacks_t = void (*)();
using SteamAPI_Shutdown_t = void (*)();
using SteamAPI_GetHSteamUser_t = HSteamUser (*)();
using SteamAPI_GetHSteamPipe_t = HSteamPipe (*)();
using SteamAPI_RegisterCallback_t = void (*)(CCallbackBase* callback, int32_t callbackId);
using SteamAPI_UnregisterCallback_t = void (*)(CCallbackBase* callback);
using SteamAPI_RegisterCallResult_t = void (*)(CCallbackBase* callback, SteamAPICall_t call);
using SteamAPI_UnregisterCallResult_t = void (*)(CCallbackBase* callback, SteamAPICall_t call);
}
