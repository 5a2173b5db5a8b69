// User, friends, overlay, screenshots and app queries.
#include <iterator>
#include <memory>
#include <string>

#include "core/console.h"
#include "io/steam.h"
#include "io/steam_builtins.h"
#include "io/steam_internal.h"
#include "lib/ds_builtins.h"
#include "lib/ds_tables.h"
#include "runner/save_area.h"

namespace {
// `requested` latches: two requests before the script asks count as one. The callback captures
// `this`, so the object must not move; the unique_ptr keeps it at one heap address. The flag is
// declared before the callback so that it is initialised first.
struct ScreenshotCallbacks {
    bool requested = false;
    SteamCallback<ScreenshotRequested_t> onRequest{[this](const ScreenshotRequested_t&) { requested = true; }};
};
// overlayActive holds what the last overlay callback said and starts as inactive. The callback
// captures `this` here too, so the object must stay where it was made.
struct CSteamFriendsCallbacks {
    bool overlayActive = false;
    SteamCallback<GameOverlayActivated_t> onOverlay{[this](const GameOverlayActivated_t& r) {
        overlayActive = r.m_bActive != 0;
        MainConsole()->Output(overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    }};
};
std::unique_ptr<ScreenshotCallbacks> g_Screenshots;
std::unique_ptr<CSteamFriendsCallbacks> g_Friends;

// The position is the page number scripts pass: 0 is "Friends", 5 is "Achievements". Reordering
// would change what existing games open; new pages belong at the end.
constexpr const char* kOverlayPages[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup", "Achievements"};

SSteamInterfaces& If() { return Steam_Interfaces(); }
}  // namespace

// The callback object must exist before the hook: once hooked, Steam sends ScreenshotRequested_t
// instead of taking the picture itself, and the game has to supply one.
void Steam_Screenshots_Init() {
    g_Screenshots = std::make_unique<ScreenshotCallbacks>();
    if (If().screenshots) If().screenshots->HookScreenshots(true);
}
void Steam_Screenshots_Shutdown() { g_Screenshots.reset(); }
void Steam_Friends_Init() { g_Friends = std::make_unique<CSteamFriendsCallbacks>(); }
void Steam_Friends_Shutdown() { g_Friends.reset(); }

QD_BUILTIN(F_steam_initialised) { RValue_SetReal(&result, Steam_IsInitialised() ? 1 : 0); }

QD_BUILTIN(F_steam_is_user_logged_on) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    RValue_SetReal(&result, If().user->BLoggedOn() ? 1 : 0);
}

// Returned as a 64-bit integer because a double is exact only up to 2^53 (9007199254740992), and
// Steam ids such as 76561197960265729 lie above that.
QD_BUILTIN(F_steam_get_user_steam_id) {
    if (!Steam_IsInitialised()) return RValue_SetInt64(&result, -1);
    RValue_SetInt64(&result, int64_t(If().user->GetSteamID()));
}

// The account id is the low 32 bits of the Steam id: 76561197960265729 gives 1. Kept unsigned, it
// fits a double exactly.
QD_BUILTIN(F_steam_get_user_account_id) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    RValue_SetReal(&result, double(uint32_t(If().user->GetSteamID())));
}

QD_BUILTIN(F_steam_get_app_id) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    RValue_SetReal(&result, double(If().utils->GetAppID()));
}

// Three cases: "" when Steam is not initialised, "Unknown" without a friends interface, else the
// name, with null read as "".
QD_BUILTIN(F_steam_get_persona_name) {
    if (!Steam_IsInitialised()) return RValue_SetString(&result, "");
    const char* name = If().friends ? If().friends->GetPersonaName() : "Unknown";
    RValue_SetString(&result, name ? name : "");
}

QD_BUILTIN(F_steam_get_user_persona_name) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, 0);
    const int64_t steamId = BuiltinArgs{args, argc}.Int64();
    // True means that Steam has to fetch the user's data first: the script gets a request id and
    // no event is posted here. False means the name is already known.
    if (If().friends->RequestUserInformation(uint64_t(steamId), true)) return RValue_SetReal(&result, Steam_TakeRequestId());
    const int32_t id = Steam_TakeRequestId();
    const char* name = If().friends->GetFriendPersonaName(uint64_t(steamId));
    // The event carries the same id that the script receives as the return value, which is how it
    // matches the two.
    const int32_t map = int32_t(DsMap_CreateLocked());
    DsMap_AddReal(map, "id", id);
    DsMap_AddString(map, "event_type", "user_persona_name");
    DsMap_AddString(map, "persona_name", name ? name : "");
    DsMap_AddInt64(map, "steamid", steamId);
    Steam_PostEvent(map);
    RValue_SetReal(&result, id);
}

QD_BUILTIN(F_steam_current_game_language) {
    if (!Steam_IsInitialised()) return RValue_SetString(&result, "");
    const char* text = If().apps->GetCurrentGameLanguage();
    RValue_SetString(&result, text ? text : "");
}

// Steam gives the languages as one comma-separated text, passed on unsplit.
QD_BUILTIN(F_steam_available_languages) {
    if (!Steam_IsInitialised()) return RValue_SetString(&result, "");
    const char* text = If().apps->GetAvailableGameLanguages();
    RValue_SetString(&result, text ? text : "");
}

// Tells whether the overlay can be used at all; steam_is_overlay_activated tells whether it is
// showing now.
QD_BUILTIN(F_steam_is_overlay_enabled) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    RValue_SetReal(&result, If().utils && If().utils->IsOverlayEnabled() ? 1 : 0);
}

QD_BUILTIN(F_steam_is_overlay_activated) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    RValue_SetReal(&result, g_Friends && g_Friends->overlayActive ? 1 : 0);
}

// Page 5 opens "Achievements"; 6 is past the table, so it gives 0 and opens nothing.
QD_BUILTIN(F_steam_activate_overlay) {
    const int32_t page = BuiltinArgs{args, argc}.Int();
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    // A negative index counts as too large.
    if (!If().friends || uint32_t(page) >= std::size(kOverlayPages)) return RValue_SetReal(&result, 0);
    If().friends->ActivateGameOverlay(kOverlayPages[page]);
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_steam_activate_overlay_browser) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, 0);
    If().friends->ActivateGameOverlayToWebPage(BuiltinArgs{args, argc}.TextOrEmpty());
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_steam_activate_overlay_user) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, 0);
    BuiltinArgs a{args, argc};
    // Page and id are read in separate statements because the order of the reads decides which
    // script argument each one gets.
    const char* page = a.TextOrEmpty();
    const int64_t steamId = a.Int64();
    If().friends->ActivateGameOverlayToUser(page, uint64_t(steamId));
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_steam_activate_overlay_store) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, 0);
    If().friends->ActivateGameOverlayToStore(uint32_t(BuiltinArgs{args, argc}.Int()), 0);
    RValue_SetReal(&result, 1);
}

// Asking consumes the request: the first call after a request gives 1, the next gives 0 until
// Steam asks again. A caller that ignores the 1 loses it.
QD_BUILTIN(F_steam_is_screenshot_requested) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    const bool requested = g_Screenshots && g_Screenshots->requested;
    if (requested) g_Screenshots->requested = false;
    RValue_SetReal(&result, requested ? 1 : 0);
}

QD_BUILTIN(F_steam_send_screenshot) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    const char* name = a.TextOrEmpty();
    const int32_t width = a.Int();
    const int32_t height = a.Int();
    std::string path;
    // The save area wins over the bundle. Existence is tested before resolving, so a name that
    // merely resolves in the save area does not hide the bundle's file.
    const bool found = (LoadSave_SaveFileExists(name) && LoadSave_ResolveSavePath(name, &path)) ||
                       (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(name, &path));
    if (!found) {
        MainConsole()->Output("steam_send_screenshot: failed to find file %s\n", name);
        return RValue_SetReal(&result, -1);
    }
    // Without a thumbnail path (nullptr) Steam makes its own. Width and height go through
    // unchecked, so the script must pass the picture's real size.
    RValue_SetReal(&result, double(If().screenshots->AddScreenshotToLibrary(path.c_str(), nullptr, width, height)));
}
