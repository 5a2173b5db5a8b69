/*
 * Starts, pumps and ends the Steam link, with its state gathered in g_Steam. Steam_Init settles
 * the app id, opens and binds the library, and has Steam_StartAPI fetch the interfaces and start
 * the modules; a failure closes the library and bars a second try. Call-result holders enter
 * themselves in a live list and register through the bound entry points. Steam_Shutdown therefore
 * goes in a fixed order: modules, waiting holders, Steam itself, then the library whose code they
 * call.
 */
#include <cstdio>
#include <cstring>
#include <set>

#include "core/console.h"
#include "core/fresh_state.h"
#include "core/function_registry.h"
#include "io/async_events.h"
#include "io/steam.h"
#include "io/steam_builtins.h"
#include "io/steam_internal.h"
#include "platform/os/os_file_write.h"
#include "runner/async_queue.h"
#include "runner/command_line.h"
#include "runner/gen8_header.h"
#include "runner/save_area.h"

namespace {
// One object for the whole link, so that Steam_ResetState can renew it in a single step.
struct SteamState {
    // Set once Steam_Init meets an app id other than 0; without it no library is opened.
    bool enabled = false;
    bool appIdNegative = false;
    bool initialised = false;
    // Set after a failed start. Steam_Init then returns early, so a failure is final until
    // Steam_ResetState.
    bool initFailed = false;
    bool bindingFailed = false;
    // Points at string literals, so nothing has to free it; null when no step left a reason.
    const char* errorText = nullptr;
    OSLibrary* library = nullptr;
    SteamEntryPoints entry;
    SSteamInterfaces interfaces;
    // Holders alive now, waiting or not. Their constructor and destructor keep the set, so it
    // never holds a deleted one.
    std::set<SteamCallResultBase*> liveHolders;
    std::string folderOverride;
    bool useAppIdOverride = false;
    int32_t appIdOverride = 0;
};
SteamState g_Steam;

// Cuts the program's path at its last slash of either kind: "games/demo/run" gives "games/demo",
// and a bare "run" gives the empty string. An override set by Steam_SetProgramFolder wins.
std::string ProgramFolder() {
    if (!g_Steam.folderOverride.empty()) return g_Steam.folderOverride;
    const std::string& program = GetProgramPath();
    const size_t cut = program.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : program.substr(0, cut);
}

// Signed on purpose: Steam_Init treats ids below 0 differently from those above.
int32_t AppId() {
    return g_Steam.useAppIdOverride ? g_Steam.appIdOverride : int32_t(Runner_GeneralHeader().steamAppId);
}

// Does nothing harmful when no library is open. The entry points are replaced along with it, so
// that the tests for a null function in Bind and Release don't meet addresses inside a closed
// library.
void FreeSteamLib() {
    if (g_Steam.library) SteamLib_Close(g_Steam.library);
    g_Steam.library = nullptr;
    g_Steam.entry = SteamEntryPoints{};
}

bool BindSteamFunctions() {
    // Goes through the whole list of missing names rather than stopping at the first, so one run
    // logs them all.
    for (const char* name : SteamLib_Bind(g_Steam.library, &g_Steam.entry)) {
        MainConsole()->Output("ERROR: Failed to find function %s error %d\n", name, 127);
        g_Steam.bindingFailed = true;
    }
    return !g_Steam.bindingFailed;
}

bool LoadSteamLib() {
    std::string why;
    g_Steam.library = SteamLib_Open(ProgramFolder(), &why);
    if (!g_Steam.library) {
        MainConsole()->Output("ERROR: Failed to load steam_api.dll error %d\n", 126);
        g_Steam.errorText = "Error loading steam_api.dll";
        return false;
    }
    // On a binding failure the library stays open here; Steam_Init closes it on its failure path.
    const bool ok = BindSteamFunctions();
    if (!ok) g_Steam.errorText = "Failed to find steam api functions";
    return ok;
}

// The text is passed through "%s" because it comes from Steam: a percent sign in it must not be
// read as a format.
void SteamWarningHook(int32_t, const char* text) { MainConsole()->Output("%s", text ? text : ""); }

// Needs a bound library. The order is fixed: the API is started, the interfaces are fetched, and
// only then do the modules start, since they use those interfaces. A false answer leaves errorText
// set for Steam_Init to print.
bool Steam_StartAPI() {
    MainConsole()->Output("Steam - SteamAPI_InitSafe\n");
    if (!g_Steam.entry.initSafe()) {
        MainConsole()->Output("SteamAPI_InitSafe() failed\n");
        g_Steam.errorText = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        return false;
    }
    ISteamClient* client = g_Steam.entry.client();
    g_Steam.interfaces.Clear();
    // A start whose fetch stopped early is a failed start: no module then runs with an interface missing.
    if (!g_Steam.interfaces.Init(client, g_Steam.entry.getHSteamUser(), g_Steam.entry.getHSteamPipe())) {
        MainConsole()->Output("Steam - failed to get the Steam interfaces\n");
        g_Steam.interfaces.Clear();
        g_Steam.errorText = "Failed to get the Steam interfaces";
        // The API did start in this case, so it is ended again before the caller closes the
        // library.
        g_Steam.entry.shutdown();
        return false;
    }
    MainConsole()->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    client->SetWarningMessageHook(SteamWarningHook);
    MainConsole()->Output("Steam - Steam_UserStats_Init()\n");
    Steam_UserStats_Init();
    MainConsole()->Output("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    MainConsole()->Output("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    MainConsole()->Output("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    MainConsole()->Output("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    // Set last, so the built-ins give their not-initialised answers until each module has been
    // started.
    g_Steam.initialised = true;
    MainConsole()->Output("g_bSteamInitialised being set to true");
    return true;
}

constexpr BuiltinRow kSteamRows[] = {
#include "io/steam_rows.inc"
};
// Stops the build when the table gains or loses a row without this number being changed too.
static_assert(sizeof(kSteamRows) / sizeof(kSteamRows[0]) == 82);
}  // namespace

bool SSteamInterfaces::Init(ISteamClient* client, HSteamUser u, HSteamPipe p) {
    if (!client) return false;
    // A chain of assignments joined by &&, so the first null ends it and leaves the later members
    // unset. Each version string selects the method table Steam hands back, and it must match the
    // class declared in steam_api.h; changing one without the other would call wrong methods. The
    // parameters are `u` and `p` so that `user` means the member.
    return (user = client->GetISteamUser(u, p, "SteamUser018")) &&
           (friends = client->GetISteamFriends(u, p, "SteamFriends015")) &&
           (utils = client->GetISteamUtils(p, "SteamUtils007")) &&
           (matchmaking = client->GetISteamMatchmaking(u, p, "SteamMatchMaking009")) &&
           (matchmakingServers = client->GetISteamMatchmakingServers(u, p, "SteamMatchMakingServers002")) &&
           (userStats = client->GetISteamUserStats(u, p, "STEAMUSERSTATS_INTERFACE_VERSION011")) &&
           (apps = client->GetISteamApps(u, p, "STEAMAPPS_INTERFACE_VERSION007")) &&
           (networking = client->GetISteamNetworking(u, p, "SteamNetworking005")) &&
           (remoteStorage = client->GetISteamRemoteStorage(u, p, "STEAMREMOTESTORAGE_INTERFACE_VERSION013")) &&
           (screenshots = client->GetISteamScreenshots(u, p, "STEAMSCREENSHOTS_INTERFACE_VERSION002")) &&
           (http = client->GetISteamHTTP(u, p, "STEAMHTTP_INTERFACE_VERSION002")) &&
           (unifiedMessages = client->GetISteamUnifiedMessages(u, p, "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001")) &&
           (controller = client->GetISteamController(u, p, "SteamController003")) &&
           (ugc = client->GetISteamUGC(u, p, "STEAMUGC_INTERFACE_VERSION007")) &&
           (appList = client->GetISteamAppList(u, p, "STEAMAPPLIST_INTERFACE_VERSION001")) &&
           (music = client->GetISteamMusic(u, p, "STEAMMUSIC_INTERFACE_VERSION001")) &&
           (musicRemote = client->GetISteamMusicRemote(u, p, "STEAMMUSICREMOTE_INTERFACE_VERSION001")) &&
           (htmlSurface = client->GetISteamHTMLSurface(u, p, "STEAMHTMLSURFACE_INTERFACE_VERSION_003")) &&
           (inventory = client->GetISteamInventory(u, p, "STEAMINVENTORY_INTERFACE_V001")) &&
           (video = client->GetISteamVideo(u, p, "STEAMVIDEO_INTERFACE_V001"));
}

const SteamEntryPoints& Steam_Entry() { return g_Steam.entry; }
SSteamInterfaces& Steam_Interfaces() { return g_Steam.interfaces; }
int32_t Steam_TakeRequestId() { return AsyncQueue_TakeId(); }
// The map must be complete by now, as it is handed over to the event here.
void Steam_PostEvent(int32_t map) { Async_PostEventKeepingIds(map, kSteamEventSubtype); }

// A field filled to its last byte has no closing zero; the length then stops at `size` instead of
// running on.
std::string Steam_FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

SteamCallResultBase::SteamCallResultBase() { g_Steam.liveHolders.insert(this); }
SteamCallResultBase::~SteamCallResultBase() {
    // Unregistered first, so Steam keeps no pointer to a holder that is about to vanish.
    Release();
    g_Steam.liveHolders.erase(this);
}
void SteamCallResultBase::Bind(SteamAPICall_t call) {
    Release();
    // With handle 0 the holder stays unbound and Call() gives 0, which is how a handler that tried
    // again learns that no new call was made.
    if (call == 0 || !g_Steam.entry.registerCallResult) return;
    m_call = call;
    m_nCallbackFlags |= k_ECallbackFlagsRegistered;
    g_Steam.entry.registerCallResult(this, call);
}
// May be called repeatedly: the first call clears the handle and the flag, so later ones
// unregister nothing. A holder whose result has arrived was cleared by Run and isn't unregistered
// either.
void SteamCallResultBase::Release() {
    if (m_call != 0 && (m_nCallbackFlags & k_ECallbackFlagsRegistered) && g_Steam.entry.unregisterCallResult)
        g_Steam.entry.unregisterCallResult(this, m_call);
    m_call = 0;
    m_nCallbackFlags &= uint8_t(~k_ECallbackFlagsRegistered);
}
// Takes the first holder anew each time because its destructor erases it from the set, which would
// break a running iterator. Holders here must come from new; one owned elsewhere has to be freed
// by its owner before this runs.
void SteamCallResults_FreeAll() {
    while (!g_Steam.liveHolders.empty()) delete *g_Steam.liveHolders.begin();
}

void Steam_SetProgramFolder(const char* folder) { g_Steam.folderOverride = folder ? folder : ""; }
void Steam_SetAppIdOverride(bool use, int32_t appId) {
    g_Steam.useAppIdOverride = use;
    g_Steam.appIdOverride = appId;
}

void Steam_Init() {
    // Guards against a second start and against a retry after a failure.
    if (g_Steam.initialised || g_Steam.initFailed) {
        MainConsole()->Output("Steam already initialised\n");
        return;
    }
    const int32_t appId = AppId();
    if (appId != 0) {
        const std::string path = ProgramFolder() + "/steam_appid.txt";
        MainConsole()->Output("steamfile:%s\n", path.c_str());
        g_Steam.enabled = true;
        if (appId < 0) {
            g_Steam.appIdNegative = true;
            // Widened before the sign is turned, since the lowest int32_t has no positive twin in
            // 32 bits. An id of -480 is logged as 480, and no id file is written for it.
            MainConsole()->Output("Steam being initialised with appId %lld\n", -static_cast<long long>(appId));
        } else {
            g_Steam.appIdNegative = false;
            char text[16];
            // The longest positive id has 10 digits, so 16 bytes are enough. `n` leaves out the
            // closing zero, and the file holds the digits alone.
            const int n = snprintf(text, sizeof text, "%d", appId);
            // A failed write is only logged; the start goes on.
            if (!LoadSave_ReplaceFile(path.c_str(), text, size_t(n))) MainConsole()->Output("Failed to open %s\n", path.c_str());
        }
    }
    if (!g_Steam.enabled) return;
    MainConsole()->Output("Steam_Init\n");
    if (LoadSteamLib()) {
        const bool started = Steam_StartAPI();
        MainConsole()->Output("Steam_Init\n");
        if (started) {
            MainConsole()->Output("LoadSteamLib and _steamInit both ok\n");
            return;
        }
    } else {
        MainConsole()->Output("Failed LoadSteamLib() call: %s\n", g_Steam.errorText ? g_Steam.errorText : "");
    }
    // Shared end of both failures, a library that didn't load and an API that didn't start.
    g_Steam.initFailed = true;
    if (g_Steam.errorText)
        MainConsole()->Output("SteamInit failed: %s\n", g_Steam.errorText);
    else
        MainConsole()->Output("SteamInit failed with no msg\n");
    FreeSteamLib();
}

bool Steam_IsInitialised() { return g_Steam.initialised; }

void Steam_Process() {
    if (!g_Steam.initialised) return;
    // Results and callbacks are delivered inside this call, so handlers run here, once per step,
    // and the statistics module then works with what has just arrived.
    g_Steam.entry.runCallbacks();
    Steam_UserStats_Process();
}

// Does nothing for a start that failed, which has already cleaned up after itself.
void Steam_Shutdown() {
    if (!g_Steam.initialised) return;
    MainConsole()->Output("Steam_Shutdown\n");
    // The modules go first, while interfaces and entry points still work and each can free the
    // holders it owns.
    Steam_UserStats_Shutdown();
    Steam_RemoteStorage_Shutdown();
    Steam_Screenshots_Shutdown();
    Steam_Friends_Shutdown();
    Steam_UGC_Shutdown();
    // Must come before the API is shut down and the library closed, because freeing a waiting
    // holder calls an entry point.
    SteamCallResults_FreeAll();
    g_Steam.entry.shutdown();
    g_Steam.initialised = false;
    g_Steam.interfaces.Clear();
    FreeSteamLib();
}

void Steam_ResetState() {
    // Covers a running link; the two calls after it clear what may be left when Steam was never
    // started.
    Steam_Shutdown();
    SteamCallResults_FreeAll();
    FreeSteamLib();
    // Takes in the folder and app id overrides as well, so tests set those after this call, not
    // before.
    State_MakeFresh(&g_Steam);
}

std::span<const BuiltinRow> Steam_Rows() { return kSteamRows; }
void SteamFunctions_Register() { Function_AddRows(kSteamRows); }
