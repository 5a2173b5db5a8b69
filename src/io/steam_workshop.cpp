/*
 * Lets scripts use the Steam Workshop: query and inspect items, create and update them, subscribe,
 * and download content. Quick calls answer through the result value. Slow ones take a request id,
 * bind a one-time handler to Steam's call and return the id; the handler later posts an event map
 * with the same id. Queries and updates are built in steps around a 64-bit handle that the script
 * keeps: create or start, then the setters, then send or submit. Folders of installed items are
 * added to the write whitelist at init, when an install is announced and when a script asks for
 * install info.
 */
#include "io/steam_workshop.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "io/steam.h"
#include "io/steam_builtins.h"
#include "io/steam_internal.h"
#include "lib/ds_builtins.h"
#include "lib/ds_tables.h"
#include "runner/save_area.h"

namespace fs = std::filesystem;

namespace {
ISteamUGC* Ugc() { return Steam_Interfaces().ugc; }

// Workshop callbacks name the app they concern; those of another app are dropped, and without a
// utils interface all of them are.
bool UgcForThisGame(AppId_t appId) {
    const SSteamInterfaces& i = Steam_Interfaces();
    return i.utils && appId == i.utils->GetAppID();
}

// Cuts at the last separator of either kind: "/w/12/item.bin" gives "/w/12". A name without a
// separator, or with its only one in front, gives "".
std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Makes an installed item's folder writable for the game: the item's own folder only (a legacy item's
// folder text names its file, whose folder is used), never anything above it.
void WhitelistFolder(const std::string& folderText, bool legacy) {
    const std::string path = legacy ? FolderOf(folderText) : folderText;
    // An empty or root path would open far more than one item's folder, so nothing is added. A
    // legacy text such as "/item.bin" ends here, as its folder is "".
    if (path.empty() || path == "/") return;
    std::string entry = path;
    // The closing slash limits the entry to one folder: as a prefix "/w/12/" covers "/w/12/a.txt"
    // but not "/w/123/a.txt".
    if (entry.back() != '/') entry += '/';
    // The same item can come by several times, at init, on install and on each install-info call;
    // this keeps the list and the console free of repeats.
    if (Whitelist_ContainsPrefix(WhitelistKind::Write, entry.c_str())) return;
    MainConsole()->Output("Adding Workshop Item to whitelist: %s\n", path.c_str());
    Whitelist_Add(WhitelistKind::Write, entry.c_str(), true);
}

void Workshop_WhitelistItem(PublishedFileId_t id) {
    const uint32_t state = Ugc()->GetItemState(id);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[1024] = {};
    // False for an item with no installed content, such as one subscribed but not yet downloaded.
    // It is picked up later by the `installed` callback.
    if (!Ugc()->GetItemInstallInfo(id, &size, folder, sizeof folder, &stamp)) return;
    // Bit 2 of the item state is Steam's legacy flag: the folder text then names a single file,
    // not a folder.
    WhitelistFolder(Steam_FieldText(folder, sizeof folder), (state & 2) != 0);
}

// Builds the events for changes that no script request started, so the map has no "id" and no
// "result".
void PostItemEvent(const char* type, PublishedFileId_t id) {
    const int32_t map = int32_t(DsMap_CreateLocked());
    DsMap_AddString(map, "event_type", type);
    DsMap_AddInt64(map, "published_file_id", int64_t(id));
    Steam_PostEvent(map);
}

// Steam's announcements of Workshop changes, alive from Steam_UGC_Init to Steam_UGC_Shutdown. They
// come whether the game or the user in the Steam client made the change, and are separate from the
// answers that Subscription posts for its own requests.
struct CUGCCallbacks {
    SteamCallback<RemoteStoragePublishedFileSubscribed_t> subscribed{[](const RemoteStoragePublishedFileSubscribed_t& r) {
        if (!UgcForThisGame(r.m_nAppID)) return;
        MainConsole()->Output("Steam UGC - an item was subscribed (%lld)\n", (long long)r.m_nPublishedFileId);
        PostItemEvent("ugc_item_subscribed", r.m_nPublishedFileId);
    }};
    SteamCallback<RemoteStoragePublishedFileUnsubscribed_t> unsubscribed{
        [](const RemoteStoragePublishedFileUnsubscribed_t& r) {
            if (!UgcForThisGame(r.m_nAppID)) return;
            MainConsole()->Output("Steam UGC - an item was unsubscribed (%lld)\n",
                                  (long long)r.m_nPublishedFileId);
            PostItemEvent("ugc_item_unsubscribed", r.m_nPublishedFileId);
        }};
    SteamCallback<ItemInstalled_t> installed{[](const ItemInstalled_t& r) {
        if (!UgcForThisGame(r.m_unAppID)) return;
        MainConsole()->Output("SteamUGC - an item was installed (%llx)\n", (unsigned long long)r.m_nPublishedFileId);
        // Writable before the scripts hear of it.
        Workshop_WhitelistItem(r.m_nPublishedFileId);
        PostItemEvent("ugc_item_installed", r.m_nPublishedFileId);
    }};
};
std::unique_ptr<CUGCCallbacks> g_UgcCallbacks;

// The common head of each answer to a request. `id` is what the builtin returned to the script.
// Callers pass 0 as the result code when the call itself failed in transit, so scripts can tell
// that from Steam's own codes, where 1 is success.
int32_t NewEventMap(int32_t id, const char* type, int32_t resultCode) {
    const int32_t map = int32_t(DsMap_CreateLocked());
    DsMap_AddReal(map, "id", id);
    DsMap_AddString(map, "event_type", type);
    DsMap_AddReal(map, "result", resultCode);
    return map;
}

// True means that the result is already set and the caller must return at once; going on would use
// interfaces that are not there.
bool UgcOff(RValue& result) {
    if (Steam_IsInitialised()) return false;
    RValue_SetReal(&result, -1);
    return true;
}
// The same gate for builtins that return a handle: the -1 is a 64-bit integer, so the result has
// one kind whether the call works or not.
bool UgcOff64(RValue& result) {
    if (Steam_IsInitialised()) return false;
    RValue_SetInt64(&result, -1);
    return true;
}

// A query handle and one more argument of a setter.
template <typename F>
void QuerySetter(RValue& result, int argc, RValue* args, F call) {
    if (UgcOff(result)) return;
    // The handle is read here first, then the cursor goes to `call` by reference, so that its read
    // takes the script's second argument.
    BuiltinArgs a{args, argc};
    const UGCQueryHandle_t query = UGCQueryHandle_t(a.Int64());
    RValue_SetReal(&result, call(query, a) ? 1 : 0);
}
template <typename F>
void UpdateSetter(RValue& result, int argc, RValue* args, F call) {
    // Update handles are 64-bit numbers like query handles, so the query version does the whole
    // job; the separate name keeps the callers readable.
    QuerySetter(result, argc, args, call);
}

// Turns a script's name into the real path of an existing folder, with the save area before the
// bundle. Empty means that neither has it.
std::string ResolvedFolder(const char* name) {
    std::string path;
    std::error_code ec;
    // The error_code overload makes is_directory return false on a file system error instead of
    // throwing into the script call.
    if (LoadSave_ResolveSavePath(name, &path) && fs::is_directory(path, ec)) return path;
    if (LoadSave_ResolveBundlePath(name, &path) && fs::is_directory(path, ec)) return path;
    return std::string();
}

// The same order for files, with the existence test before the resolver, so a name absent from the
// save area falls through to the bundle.
std::string ResolvedFile(const char* name) {
    std::string path;
    if (LoadSave_SaveFileExists(name) && LoadSave_ResolveSavePath(name, &path)) return path;
    if (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(name, &path)) return path;
    return std::string();
}
}  // namespace

// Steam's update states in numeric order: 3 gives "UploadingContent", while -1 or 6 gives
// "unknown" instead of reading outside the table.
const char* Workshop_StatusName(int32_t status) {
    static const char* const kNames[] = {"Invalid", "PreparingConfig", "PreparingContent", "UploadingContent",
                                         "UploadingPreviewFile", "CommittingChanges"};
    return status >= 0 && status < int32_t(std::size(kNames)) ? kNames[status] : "unknown";
}

// Copies one item's details into a map the caller made. Ids and file handles go in as 64-bit
// integers because a double would round them; counts, times and flags go in as reals.
void Workshop_DetailsToMap(const SteamUGCDetails_t& d, int32_t map) {
    // The size comes from the caller, where the field is still an array: in here `field` is a
    // pointer, and sizeof would give the pointer's size.
    auto text = [&](const char* key, const char* field, size_t size) {
        DsMap_AddString(map, key, Steam_FieldText(field, size).c_str());
    };
    DsMap_AddInt64(map, "published_file_id", int64_t(d.m_nPublishedFileId));
    DsMap_AddReal(map, "result", d.m_eResult);
    DsMap_AddReal(map, "file_type", d.m_eFileType);
    DsMap_AddReal(map, "creator_app_id", d.m_nCreatorAppID);
    DsMap_AddReal(map, "consumer_app_id", d.m_nConsumerAppID);
    text("title", d.m_rgchTitle, sizeof d.m_rgchTitle);
    text("description", d.m_rgchDescription, sizeof d.m_rgchDescription);
    DsMap_AddInt64(map, "steam_id_owner", int64_t(d.m_ulSteamIDOwner));
    DsMap_AddReal(map, "time_created", d.m_rtimeCreated);
    DsMap_AddReal(map, "time_updated", d.m_rtimeUpdated);
    DsMap_AddReal(map, "time_added_to_user_list", d.m_rtimeAddedToUserList);
    DsMap_AddReal(map, "visibility", d.m_eVisibility);
    DsMap_AddReal(map, "banned", d.m_bBanned ? 1 : 0);
    DsMap_AddReal(map, "accepted_for_use", d.m_bAcceptedForUse ? 1 : 0);
    DsMap_AddReal(map, "tags_truncated", d.m_bTagsTruncated ? 1 : 0);
    text("tags", d.m_rgchTags, sizeof d.m_rgchTags);
    DsMap_AddInt64(map, "handle_file", int64_t(d.m_hFile));
    DsMap_AddInt64(map, "handle_preview_file", int64_t(d.m_hPreviewFile));
    text("filename", d.m_pchFileName, sizeof d.m_pchFileName);
    DsMap_AddReal(map, "file_size", d.m_nFileSize);
    DsMap_AddReal(map, "preview_file_size", d.m_nPreviewFileSize);
    text("url", d.m_rgchURL, sizeof d.m_rgchURL);
    DsMap_AddReal(map, "votes_up", d.m_unVotesUp);
    DsMap_AddReal(map, "votes_down", d.m_unVotesDown);
    DsMap_AddReal(map, "score", double(d.m_flScore));
    DsMap_AddReal(map, "num_children", d.m_unNumChildren);
    // The low 32 bits of the owner's Steam id, read as signed: 76561197960265729 gives 1, and low
    // halves from 2^31 up come out negative.
    DsMap_AddReal(map, "account_id_owner", int32_t(uint32_t(d.m_ulSteamIDOwner)));
}

void Steam_UGC_Init() {
    // Made before the interface check and the scan, so an install announced from here on has a
    // handler.
    g_UgcCallbacks = std::make_unique<CUGCCallbacks>();
    const SSteamInterfaces& i = Steam_Interfaces();
    if (i.user && i.user->BLoggedOn())
        MainConsole()->Output("Logged in steam user id %lld\n", (long long)i.user->GetSteamID());
    if (!Ugc()) {
        MainConsole()->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    // Covers items installed before this run, for which no install callback will come.
    const uint32_t count = Ugc()->GetNumSubscribedItems();
    MainConsole()->Output("Found %d subscribed items\n", int(count));
    if (count == 0) return;
    std::vector<PublishedFileId_t> ids(count);
    // The list can change between the two calls, and the buffer has room for `count` ids, so the
    // smaller number bounds the loop.
    const uint32_t filled = std::min(Ugc()->GetSubscribedItems(ids.data(), count), count);
    for (uint32_t k = 0; k < filled; ++k) Workshop_WhitelistItem(ids[k]);
}

void Steam_UGC_Shutdown() { g_UgcCallbacks.reset(); }

QD_BUILTIN(F_steam_ugc_create_query_user) {
    if (UgcOff64(result)) return;
    BuiltinArgs a{args, argc};
    // Each declarator is evaluated fully before the next, so the four reads take the script
    // arguments from left to right. Reordering the names here would change the builtin's
    // parameters.
    const int32_t listType = a.Int(), matching = a.Int(), sort = a.Int(), page = a.Int();
    const SSteamInterfaces& i = Steam_Interfaces();
    // Asks for the current user's lists, by the low 32 bits of the Steam id, with this game as the
    // consumer app and no creator app. An invalid handle has all bits set and so reads as -1, the
    // same as when Steam is not initialised.
    RValue_SetInt64(&result, int64_t(Ugc()->CreateQueryUserUGCRequest(uint32_t(i.user->GetSteamID()), listType, matching,
                                                                       sort, 0, i.utils->GetAppID(), uint32_t(page))));
}

// As the plain version, but the script names the account and both app ids, so it can list another
// user's items or those of another app.
QD_BUILTIN(F_steam_ugc_create_query_user_ex) {
    if (UgcOff64(result)) return;
    BuiltinArgs a{args, argc};
    const int32_t listType = a.Int(), matching = a.Int(), sort = a.Int(), page = a.Int();
    const int32_t account = a.Int(), creator = a.Int(), consumer = a.Int();
    RValue_SetInt64(&result, int64_t(Ugc()->CreateQueryUserUGCRequest(uint32_t(account), listType, matching, sort,
                                                                       uint32_t(creator), uint32_t(consumer),
                                                                       uint32_t(page))));
}

// Searches all items instead of one user's, again with this game as the consumer app and creator
// 0.
QD_BUILTIN(F_steam_ugc_create_query_all) {
    if (UgcOff64(result)) return;
    BuiltinArgs a{args, argc};
    const int32_t queryType = a.Int(), matching = a.Int(), page = a.Int();
    RValue_SetInt64(&result, int64_t(Ugc()->CreateQueryAllUGCRequest(queryType, matching, 0,
                                                                      Steam_Interfaces().utils->GetAppID(),
                                                                      uint32_t(page))));
}

// The script chooses both apps here. Its argument order is type, matching, page, creator,
// consumer, with no sort as in the user queries.
QD_BUILTIN(F_steam_ugc_create_query_all_ex) {
    if (UgcOff64(result)) return;
    BuiltinArgs a{args, argc};
    const int32_t queryType = a.Int(), matching = a.Int(), page = a.Int(), creator = a.Int(), consumer = a.Int();
    RValue_SetInt64(&result, int64_t(Ugc()->CreateQueryAllUGCRequest(queryType, matching, uint32_t(creator),
                                                                      uint32_t(consumer), uint32_t(page))));
}

// Like the setters that follow, this must run between creating the query and sending it. 1 means
// that Steam accepted the setting, 0 that it refused it.
QD_BUILTIN(F_steam_ugc_query_add_required_tag) {
    QuerySetter(result, argc, args, [](UGCQueryHandle_t q, BuiltinArgs& a) { return Ugc()->AddRequiredTag(q, a.TextOrEmpty()); });
}
QD_BUILTIN(F_steam_ugc_query_add_excluded_tag) {
    QuerySetter(result, argc, args, [](UGCQueryHandle_t q, BuiltinArgs& a) { return Ugc()->AddExcludedTag(q, a.TextOrEmpty()); });
}
QD_BUILTIN(F_steam_ugc_query_set_cloud_filename_filter) {
    QuerySetter(result, argc, args,
                [](UGCQueryHandle_t q, BuiltinArgs& a) { return Ugc()->SetCloudFileNameFilter(q, a.TextOrEmpty()); });
}
QD_BUILTIN(F_steam_ugc_query_set_match_any_tag) {
    // Any number but 0 turns the option on; the other on/off setters read their flag the same way.
    QuerySetter(result, argc, args, [](UGCQueryHandle_t q, BuiltinArgs& a) { return Ugc()->SetMatchAnyTag(q, a.Int() != 0); });
}
QD_BUILTIN(F_steam_ugc_query_set_search_text) {
    QuerySetter(result, argc, args, [](UGCQueryHandle_t q, BuiltinArgs& a) { return Ugc()->SetSearchText(q, a.TextOrEmpty()); });
}
QD_BUILTIN(F_steam_ugc_query_set_ranked_by_trend_days) {
    QuerySetter(result, argc, args,
                [](UGCQueryHandle_t q, BuiltinArgs& a) { return Ugc()->SetRankedByTrendDays(q, uint32_t(a.Int())); });
}
QD_BUILTIN(F_steam_ugc_query_set_return_long_description) {
    QuerySetter(result, argc, args,
                [](UGCQueryHandle_t q, BuiltinArgs& a) { return Ugc()->SetReturnLongDescription(q, a.Int() != 0); });
}
QD_BUILTIN(F_steam_ugc_query_set_return_total_only) {
    QuerySetter(result, argc, args, [](UGCQueryHandle_t q, BuiltinArgs& a) { return Ugc()->SetReturnTotalOnly(q, a.Int() != 0); });
}
// The number is the greatest age in seconds that a cached answer may have. It is made unsigned, so
// -1 becomes 4294967295 and accepts practically any age.
QD_BUILTIN(F_steam_ugc_query_set_allow_cached_response) {
    QuerySetter(result, argc, args,
                [](UGCQueryHandle_t q, BuiltinArgs& a) { return Ugc()->SetAllowCachedResponse(q, uint32_t(a.Int())); });
}

QD_BUILTIN(F_steam_ugc_send_query) {
    if (UgcOff(result)) return;
    const UGCQueryHandle_t query = UGCQueryHandle_t(BuiltinArgs{args, argc}.Int64());
    // Taken before the call so that the handler can capture it by value; the builtin has long
    // returned when the answer comes.
    const int32_t id = Steam_TakeRequestId();
    Steam_BindOnce<SteamUGCQueryCompleted_t>(
        Ugc()->SendQueryUGCRequest(query),
        [id](SteamCallResult<SteamUGCQueryCompleted_t>&, const SteamUGCQueryCompleted_t& r, bool ioFailure) {
            const int32_t code = ioFailure ? 0 : r.m_eResult;
            const int32_t map = NewEventMap(id, "ugc_query", code);
            DsMap_AddReal(map, "num_results", r.m_unNumResultsReturned);
            DsMap_AddReal(map, "total_matching", r.m_unTotalMatchingResults);
            DsMap_AddInt64(map, "ugc_query_handle", int64_t(r.m_handle));
            DsMap_AddReal(map, "cached_data", r.m_bCachedData ? 1 : 0);
            // Without results, or on failure, the map has no "results_list" key at all, so scripts
            // must test for it before use.
            if (code == kSteamResultOK && r.m_unNumResultsReturned > 0) {
                const int32_t list = DsList_Create();
                DsMap_AddList(map, "results_list", list);
                // The struct holds its long texts inline, so one heap block is reused for all
                // results. It is cleared before each one, so no text of the previous item can
                // remain.
                auto details = std::make_unique<SteamUGCDetails_t>();
                for (uint32_t k = 0; k < r.m_unNumResultsReturned; ++k) {
                    *details = SteamUGCDetails_t{};
                    // An unreadable result is skipped, not added as an empty map, so the list can
                    // be shorter than "num_results".
                    if (!Ugc()->GetQueryUGCResult(r.m_handle, k, details.get())) continue;
                    const int32_t item = int32_t(DsMap_CreateLocked());
                    Workshop_DetailsToMap(*details, item);
                    DsList_AddMap(list, item);
                }
            }
            // Must follow the loop, since the results are read through this handle. The release
            // happens on failure too. The "ugc_query_handle" in the event is therefore good for
            // matching but no longer for setters.
            Ugc()->ReleaseQueryUGCRequest(r.m_handle);
            Steam_PostEvent(map);
            return false;
        });
    RValue_SetReal(&result, id);
}

QD_BUILTIN(F_steam_ugc_request_item_details) {
    if (UgcOff(result)) return;
    BuiltinArgs a{args, argc};
    const PublishedFileId_t item = PublishedFileId_t(a.Int64());
    // Greatest age in seconds of a cached answer that will do.
    const uint32_t maxAge = uint32_t(a.Int());
    const int32_t id = Steam_TakeRequestId();
    Steam_BindOnce<SteamUGCRequestUGCDetailsResult_t>(
        Ugc()->RequestUGCDetails(item, maxAge),
        [id](SteamCallResult<SteamUGCRequestUGCDetailsResult_t>&, const SteamUGCRequestUGCDetailsResult_t& r,
             bool ioFailure) {
            // The code comes from inside the details, as this answer has no result field of its
            // own.
            const int32_t code = ioFailure ? 0 : r.m_details.m_eResult;
            const int32_t map = NewEventMap(id, "ugc_item_details", code);
            DsMap_AddReal(map, "cached_data", r.m_bCachedData ? 1 : 0);
            // Writes "result" a second time, with the same value, because `code` is the details'
            // own result here. On failure the event has just the head and "cached_data".
            if (code == kSteamResultOK) Workshop_DetailsToMap(r.m_details, map);
            Steam_PostEvent(map);
            return false;
        });
    RValue_SetReal(&result, id);
}

// Makes an empty item. The "published_file_id" of the event is what steam_ugc_start_item_update
// needs to give it a title and content.
QD_BUILTIN(F_steam_ugc_create_item) {
    if (UgcOff(result)) return;
    BuiltinArgs a{args, argc};
    const uint32_t app = uint32_t(a.Int());
    const int32_t type = a.Int();
    const int32_t id = Steam_TakeRequestId();
    Steam_BindOnce<CreateItemResult_t>(
        Ugc()->CreateItem(app, type), [id](SteamCallResult<CreateItemResult_t>&, const CreateItemResult_t& r, bool ioFailure) {
            const int32_t map = NewEventMap(id, "ugc_create_item", ioFailure ? 0 : r.m_eResult);
            // 1 means that the user still has to accept the Workshop agreement; Steam keeps the
            // item hidden from others until then.
            DsMap_AddReal(map, "legal_agreement_required", r.m_bUserNeedsToAcceptWorkshopLegalAgreement ? 1 : 0);
            DsMap_AddInt64(map, "published_file_id", int64_t(r.m_nPublishedFileId));
            Steam_PostEvent(map);
            return false;
        });
    RValue_SetReal(&result, id);
}

// Writes no result when Steam is not running.
QD_BUILTIN(F_steam_ugc_start_item_update) {
    // No UgcOff here, as that would write -1; the result stays as the caller prepared it.
    if (!Steam_IsInitialised()) return;
    BuiltinArgs a{args, argc};
    const uint32_t app = uint32_t(a.Int());
    const PublishedFileId_t item = PublishedFileId_t(a.Int64());
    RValue_SetInt64(&result, int64_t(Ugc()->StartItemUpdate(app, item)));
}

// Needs the handle from steam_ugc_start_item_update. The item setters collect changes under it,
// and nothing is published until steam_ugc_submit_item_update.
QD_BUILTIN(F_steam_ugc_set_item_title) {
    UpdateSetter(result, argc, args, [](UGCUpdateHandle_t u, BuiltinArgs& a) { return Ugc()->SetItemTitle(u, a.TextOrEmpty()); });
}
QD_BUILTIN(F_steam_ugc_set_item_description) {
    UpdateSetter(result, argc, args,
                 [](UGCUpdateHandle_t u, BuiltinArgs& a) { return Ugc()->SetItemDescription(u, a.TextOrEmpty()); });
}
QD_BUILTIN(F_steam_ugc_set_item_visibility) {
    UpdateSetter(result, argc, args, [](UGCUpdateHandle_t u, BuiltinArgs& a) { return Ugc()->SetItemVisibility(u, a.Int()); });
}

QD_BUILTIN(F_steam_ugc_set_item_tags) {
    if (UgcOff(result)) return;
    BuiltinArgs a{args, argc};
    const UGCUpdateHandle_t update = UGCUpdateHandle_t(a.Int64());
    // Borrows the text pointers of the script's strings without copying, so the array must stay
    // untouched until SetItemTags has returned.
    std::vector<const char*> tags;
    // The argument is looked at in place, without moving the cursor. If it is missing or not an
    // array, the tag list stays empty.
    if (a.Has() && a.args[a.next].kind == VALUE_ARRAY) {
        const RefArray* array = a.args[a.next].pRefArray;
        if (array && array->rowCount > 0 && array->rows) {
            // A one-dimensional script array is row 0; further rows are ignored.
            const ArrayRow& row = array->rows[0];
            for (int32_t k = 0; k < row.length; ++k) {
                const RValue& item = row.cells[k];
                // Exactly the string kind: marked items and other kinds are skipped.
                if (item.kind == VALUE_STRING && item.pRefString && item.pRefString->text)
                    tags.push_back(item.pRefString->text);
            }
        }
    }
    // With no usable tag the builtin gives 0 and leaves the item's tags alone, so an empty array
    // does not clear them.
    if (tags.empty()) return RValue_SetReal(&result, 0);
    const SteamParamStringArray_t list{tags.data(), int32_t(tags.size())};
    RValue_SetReal(&result, Ugc()->SetItemTags(update, &list) ? 1 : 0);
}

namespace {
// An update's content folder or preview file: the name resolved to a path, then set; the console says
// what was found and what the library answered.
struct UpdatePath {
    bool folder;  // the name is resolved as a folder, else as a file
    const char* missing;  // "ERROR:failed to find <missing> <name>"
    const char* found;    // "<found>: <path>"
    const char* call;     // "<call> result=<0 or 1>"
    bool (ISteamUGC::*set)(UGCUpdateHandle_t update, const char* path);
};
constexpr UpdatePath kContentPath{true, "content directory", "Found content directory", "SetItemContent",
                                  &ISteamUGC::SetItemContent};
constexpr UpdatePath kPreviewPath{false, "preview file", "found preview file", "SetItemPreview",
                                  &ISteamUGC::SetItemPreview};

void SetUpdatePath(RValue& result, RValue* args, int argc, const UpdatePath& kind) {
    if (UgcOff(result)) return;
    BuiltinArgs a{args, argc};
    const UGCUpdateHandle_t update = UGCUpdateHandle_t(a.Int64());
    const char* name = a.TextOrEmpty();
    // Steam needs a real path on disk, while scripts name files relative to the save area or the
    // bundle.
    const std::string path = kind.folder ? ResolvedFolder(name) : ResolvedFile(name);
    if (path.empty()) {
        MainConsole()->Output("ERROR:failed to find %s %s\n", kind.missing, name);
        return RValue_SetReal(&result, 0);
    }
    MainConsole()->Output("%s: %s\n", kind.found, path.c_str());
    // The brackets around the member-pointer part are needed: the call operator binds more tightly
    // than ->*.
    const int ok = (Ugc()->*kind.set)(update, path.c_str()) ? 1 : 0;
    MainConsole()->Output("%s result=%d\n", kind.call, ok);
    RValue_SetReal(&result, ok);
}
}  // namespace

QD_BUILTIN(F_steam_ugc_set_item_content) { SetUpdatePath(result, args, argc, kContentPath); }
QD_BUILTIN(F_steam_ugc_set_item_preview) { SetUpdatePath(result, args, argc, kPreviewPath); }

// Sends all that was set under the handle, with the note as the change text. The answer comes as a
// "ugc_update_item" event; until then steam_ugc_get_item_update_progress can follow the same
// handle.
QD_BUILTIN(F_steam_ugc_submit_item_update) {
    if (UgcOff(result)) return;
    BuiltinArgs a{args, argc};
    const UGCUpdateHandle_t update = UGCUpdateHandle_t(a.Int64());
    const char* note = a.TextOrEmpty();
    const int32_t id = Steam_TakeRequestId();
    Steam_BindOnce<SubmitItemUpdateResult_t>(
        Ugc()->SubmitItemUpdate(update, note),
        [id](SteamCallResult<SubmitItemUpdateResult_t>&, const SubmitItemUpdateResult_t& r, bool ioFailure) {
            const int32_t map = NewEventMap(id, "ugc_update_item", ioFailure ? 0 : r.m_eResult);
            DsMap_AddReal(map, "legal_agreement_required", r.m_bUserNeedsToAcceptWorkshopLegalAgreement ? 1 : 0);
            Steam_PostEvent(map);
            return false;
        });
    RValue_SetReal(&result, id);
}

QD_BUILTIN(F_steam_ugc_get_item_update_progress) {
    if (UgcOff(result)) return;
    BuiltinArgs a{args, argc};
    const UGCUpdateHandle_t update = UGCUpdateHandle_t(a.Int64());
    const int32_t map = a.Int();
    uint64_t processed = 0, total = 0;
    const int32_t status = Ugc()->GetItemUpdateProgress(update, &processed, &total);
    // A negative index means that the script wants no map. The map is cleared first, so no key of
    // an earlier poll remains.
    if (map >= 0) {
        DsMap_Clear(map);
        DsMap_AddReal(map, "status_code", status);
        DsMap_AddString(map, "status_string", Workshop_StatusName(status));
        // Byte counts go in as doubles, exact up to 2^53.
        DsMap_AddReal(map, "bytes_processed", double(processed));
        DsMap_AddReal(map, "bytes_total", double(total));
    }
    // Says that the query was made, not that an update is running: for an unknown handle the
    // status is 0, "Invalid".
    RValue_SetReal(&result, 1);
}

namespace {
// The two branches are alike but for Steam's answer type, which the handler has to be bound with.
// The event answers this one request by id; the callbacks in CUGCCallbacks announce the change
// itself, so a script can receive both.
void Subscription(RValue& result, int argc, RValue* args, bool subscribe) {
    if (UgcOff(result)) return;
    const PublishedFileId_t item = PublishedFileId_t(BuiltinArgs{args, argc}.Int64());
    const int32_t id = Steam_TakeRequestId();
    if (subscribe) {
        Steam_BindOnce<RemoteStorageSubscribePublishedFileResult_t>(
            Ugc()->SubscribeItem(item), [id](SteamCallResult<RemoteStorageSubscribePublishedFileResult_t>&,
                                             const RemoteStorageSubscribePublishedFileResult_t& r, bool ioFailure) {
                const int32_t map = NewEventMap(id, "ugc_subscribe_item", ioFailure ? 0 : r.m_eResult);
                DsMap_AddInt64(map, "published_file_id", int64_t(r.m_nPublishedFileId));
                Steam_PostEvent(map);
                return false;
            });
    } else {
        Steam_BindOnce<RemoteStorageUnsubscribePublishedFileResult_t>(
            Ugc()->UnsubscribeItem(item), [id](SteamCallResult<RemoteStorageUnsubscribePublishedFileResult_t>&,
                                               const RemoteStorageUnsubscribePublishedFileResult_t& r, bool ioFailure) {
                const int32_t map = NewEventMap(id, "ugc_unsubscribe_item", ioFailure ? 0 : r.m_eResult);
                DsMap_AddInt64(map, "published_file_id", int64_t(r.m_nPublishedFileId));
                Steam_PostEvent(map);
                return false;
            });
    }
    RValue_SetReal(&result, id);
}
}  // namespace

QD_BUILTIN(F_steam_ugc_subscribe_item) { Subscription(result, argc, args, true); }
QD_BUILTIN(F_steam_ugc_unsubscribe_item) { Subscription(result, argc, args, false); }

// Counts subscriptions, whether or not their content is installed yet.
QD_BUILTIN(F_steam_ugc_num_subscribed_items) {
    if (UgcOff(result)) return;
    RValue_SetReal(&result, double(Ugc()->GetNumSubscribedItems()));
}

QD_BUILTIN(F_steam_ugc_get_subscribed_items) {
    if (UgcOff(result)) return;
    const int32_t list = BuiltinArgs{args, argc}.Int();
    const uint32_t count = Ugc()->GetNumSubscribedItems();
    if (list < 0) return RValue_SetReal(&result, 0);
    // Cleared before the empty case is handled, so a user without subscriptions gets an empty
    // list, not the old ids.
    DsList_Clear(list);
    if (count == 0) return RValue_SetReal(&result, 0);
    std::vector<PublishedFileId_t> ids(count);
    // Limits the loop to the ids the buffer can hold, even if the number of subscriptions has
    // grown since the count was read.
    const uint32_t filled = std::min(Ugc()->GetSubscribedItems(ids.data(), count), count);
    // Added as 64-bit integers so that the ids survive unrounded for the later calls that take
    // them.
    for (uint32_t k = 0; k < filled; ++k) DsList_AddInt64(list, int64_t(ids[k]));
    RValue_SetReal(&result, double(filled));
}

QD_BUILTIN(F_steam_ugc_get_item_install_info) {
    if (UgcOff(result)) return;
    BuiltinArgs a{args, argc};
    const PublishedFileId_t item = PublishedFileId_t(a.Int64());
    const int32_t map = a.Int();
    const uint32_t state = Ugc()->GetItemState(item);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[512] = {};
    const bool ok = Ugc()->GetItemInstallInfo(item, &size, folder, sizeof folder, &stamp);
    const std::string folderText = Steam_FieldText(folder, sizeof folder);
    if (map >= 0) {
        // Cleared even when the lookup failed: an item that is not installed leaves an empty map
        // and the result 0.
        DsMap_Clear(map);
        if (ok) {
            DsMap_AddReal(map, "size_on_disk", double(size));
            DsMap_AddReal(map, "legacy_item", (state & 2) ? 1 : 0);
            DsMap_AddString(map, "folder", folderText.c_str());
        }
    }
    // Does not depend on the map, so a script that passes -1 still gets write access to the
    // folder.
    if (ok) WhitelistFolder(folderText, (state & 2) != 0);
    RValue_SetReal(&result, ok ? 1 : 0);
}

QD_BUILTIN(F_steam_ugc_get_item_update_info) {
    if (UgcOff(result)) return;
    BuiltinArgs a{args, argc};
    const PublishedFileId_t item = PublishedFileId_t(a.Int64());
    const int32_t map = a.Int();
    uint64_t downloaded = 0, total = 0;
    const bool ok = Ugc()->GetItemDownloadInfo(item, &downloaded, &total);
    const uint32_t state = Ugc()->GetItemState(item);
    if (map >= 0) {
        DsMap_Clear(map);
        if (ok) {
            // The state is a set of Steam's flags that can be up together. 28 is 4 + 8 + 16:
            // installed, needing an update and downloading, so those three keys are 1 while
            // "is_legacy" and "is_download_pending" are 0.
            DsMap_AddReal(map, "needs_update", (state & 8) ? 1 : 0);
            DsMap_AddReal(map, "is_downloading", (state & 16) ? 1 : 0);
            DsMap_AddReal(map, "bytes_downloaded", double(downloaded));
            DsMap_AddReal(map, "bytes_total", double(total));
            DsMap_AddReal(map, "is_legacy", (state & 2) ? 1 : 0);
            DsMap_AddReal(map, "is_download_pending", (state & 32) ? 1 : 0);
            DsMap_AddReal(map, "is_installed", (state & 4) ? 1 : 0);
        }
    }
    // 0 means that Steam has no download information for the item; the map is then empty, even if
    // the state has flags up.
    RValue_SetReal(&result, ok ? 1 : 0);
}

QD_BUILTIN(F_steam_ugc_download) {
    if (UgcOff(result)) return;
    BuiltinArgs a{args, argc};
    const UGCHandle_t content = UGCHandle_t(a.Int64());
    // Copied into a string because the handler captures it and runs after the script's arguments
    // are gone.
    const std::string name = a.TextOrEmpty();
    // The destination goes through the save area's resolver: ".." and absolute names are refused.
    std::string destination;
    if (!LoadSave_PrepareSavePath(name.c_str(), &destination)) {
        MainConsole()->Output("steam_ugc_download: refused file name %s\n", name.c_str());
        return RValue_SetReal(&result, -1);
    }
    // Taken after the name check, so a refused name uses up no id and no event follows the -1.
    const int32_t id = Steam_TakeRequestId();
    Steam_BindOnce<RemoteStorageDownloadUGCResult_t>(
        Steam_Interfaces().remoteStorage->UGCDownloadToLocation(content, destination.c_str(), 0),
        [id, name](SteamCallResult<RemoteStorageDownloadUGCResult_t>&, const RemoteStorageDownloadUGCResult_t& r,
                   bool ioFailure) {
            const int32_t map = NewEventMap(id, "ugc_download", ioFailure ? 0 : r.m_eResult);
            DsMap_AddString(map, "original_filename", Steam_FieldText(r.m_pchFileName, sizeof r.m_pchFileName).c_str());
            // The name as the script gave it, cut to 1023 bytes, not the resolved path;
            // "original_filename" is the name the file has on Steam.
            DsMap_AddString(map, "dest_filename", name.substr(0, 1023).c_str());
            DsMap_AddInt64(map, "ugc_handle", int64_t(r.m_hFile));
            Steam_PostEvent(map);
            return false;
        });
    RValue_SetReal(&result, id);
}
