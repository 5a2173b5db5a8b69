/*
 * Creates leaderboards and moves scores to and from them through asynchronous Steam calls. Scores
 * can't move until a board's handle is known, so StartOrQueue sends an operation at once when it
 * is, and otherwise queues it and has the board looked up. The look-up's result then sends the
 * queued operations or cancels those of a missing board. An upload's result posts its event
 * directly, while a download's result fills an asynchronous record that
 * LeaderboardDownload_Process later turns into the event's map. The table, the queue and the post
 * counter are shared through g_Boards.
 */
#include "io/steam_leaderboards.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <vector>

#include "core/console.h"
#include "core/crc_base64.h"
#include "io/buffer.h"
#include "io/steam.h"
#include "io/steam_builtins.h"
#include "io/steam_internal.h"
#include "lib/ds_builtins.h"
#include "runner/async_queue.h"
#include "core/fresh_state.h"

namespace {
// A board as known so far. An entry is added before its look-up starts and removed when Steam
// reports no such board.
struct SteamLeaderboard {
    // Means something only when `found` is true; until then it is 0.
    SteamLeaderboard_t handle = 0;
    std::string name;  // at most 128 bytes
    bool found = false;
    // Keeps repeated create calls from starting a second creating look-up while one is under way.
    bool createRequested = false;
};

// One upload or download with what is needed to start it later. Uploads use the score, the post id
// and the details; downloads use the range and the record id.
struct QueuedLeaderboardOp {
    std::string name;
    bool upload = false;
    // Its meaning depends on `upload`: the range kind for a download (0 global, 1 around the user,
    // 2 friends), the method for an upload (1 keeps the best, 2 forces).
    int32_t requestType = 0;
    int32_t score = 0;
    int32_t rangeStart = 0, rangeEnd = 0;
    int32_t recordId = -1;  // download: the record that carries the result
    int32_t postId = 0;
    std::vector<int32_t> details;
};

struct LeaderboardState {
    std::vector<SteamLeaderboard> table;
    std::list<QueuedLeaderboardOp> queue;  // newest first
    // Counts uploads only. Downloads answer with their record's request id instead, so the two
    // kinds of number may coincide.
    int32_t nextPostId = 1;
};
LeaderboardState g_Boards;

// Names are kept and compared on their first 128 bytes.
std::string BoardName(const char* name) { return std::string(name, strnlen(name, kLeaderboardNameBytes)); }

ISteamUserStats* BoardStats() { return Steam_Interfaces().userStats; }

// The pointer is good only until the table next grows or loses an entry, so it shouldn't be kept
// across calls that do either.
SteamLeaderboard* Entry(const std::string& name) {
    for (SteamLeaderboard& b : g_Boards.table)
        if (b.name == name) return &b;
    return nullptr;
}

// Fills the gap with the last entry, so the table's order isn't kept; look-ups go by name and
// don't need it.
void RemoveEntry(const std::string& name) {
    for (size_t i = 0; i < g_Boards.table.size(); ++i)
        if (g_Boards.table[i].name == name) {
            g_Boards.table[i] = std::move(g_Boards.table.back());
            g_Boards.table.pop_back();
            return;
        }
}

const char* PersonaName(uint64_t steamId) {
    ISteamFriends* f = Steam_Interfaces().friends;
    return f ? f->GetFriendPersonaName(steamId) : "";
}

// Declared early because a look-up's result handler calls both.
void SendQueued();
void CancelQueued(const std::string& name);

// Copied into the handler, so a retry can repeat exactly the call that failed.
struct FindRequest {
    std::string name;
    bool create = false;
    int32_t sortMethod = 0, displayType = 0;
};

SteamAPICall_t FindCall(const FindRequest& r) {
    return r.create ? BoardStats()->FindOrCreateLeaderboard(r.name.c_str(), r.sortMethod, r.displayType)
                    : BoardStats()->FindLeaderboard(r.name.c_str());
}

// Asks Steam for the board and settles its table entry when the answer comes. The entry must
// already be in the table, since the handler gives up without one.
void StartLookUp(const FindRequest& request) {
    Steam_BindOnce<LeaderboardFindResult_t>(
        FindCall(request), [request](SteamCallResult<LeaderboardFindResult_t>& self, const LeaderboardFindResult_t& r,
                                     bool ioFailure) {
            // Found again by name at this point: the table may have grown or shuffled since the
            // call was made, so a pointer from then could be stale.
            SteamLeaderboard* board = Entry(request.name);
            if (!board) {
                MainConsole()->Output("ERROR: failed to find entry for leaderboard: %s\n", request.name.c_str());
                return false;
            }
            if (ioFailure) {
                MainConsole()->Output("IO Error finding leaderboard \"%s\" - retrying\n", request.name.c_str());
                // Binds the same holder to a new call. Run cleared the old handle before calling
                // this handler, so the new one survives; true keeps the holder alive, and a zero
                // handle gives false and lets it go.
                self.Bind(FindCall(request));
                return self.Call() != 0;
            }
            if (!r.m_bLeaderboardFound) {
                MainConsole()->Output("Failed to find leaderboard \"%s\"\n", request.name.c_str());
                // Operations waiting for this board would never start, so they are dropped. With
                // the entry gone as well, a later request for the name starts a new look-up.
                CancelQueued(request.name);
                RemoveEntry(request.name);
                return false;
            }
            MainConsole()->Output("found leaderboard: %s\n", request.name.c_str());
            // Both fields must be set before SendQueued, which finds the handle through GetHandle
            // and skips boards not marked found.
            board->found = true;
            board->handle = r.m_hSteamLeaderboard;
            SendQueued();
            return false;
        });
}

// True only when the handle is known. The first request for a name adds the entry and starts one
// look-up; until that is answered, further requests give false and start nothing.
bool Find(const std::string& name, SteamLeaderboard_t* handle) {
    if (SteamLeaderboard* b = Entry(name)) {
        if (!b->found) return false;
        *handle = b->handle;
        return true;
    }
    g_Boards.table.push_back(SteamLeaderboard{0, name, false, false});
    StartLookUp(FindRequest{name, false, 0, 0});
    return false;
}

// Like Find, but lets Steam create the board. When a plain look-up of the name is already waiting,
// its entry is reused and a creating look-up is started beside it, once.
bool FindOrCreate(const std::string& name, int32_t sortMethod, int32_t displayType, SteamLeaderboard_t* handle) {
    if (SteamLeaderboard* b = Entry(name)) {
        if (b->found) {
            *handle = b->handle;
            return true;
        }
        if (b->createRequested) return false;
        b->createRequested = true;
    } else {
        g_Boards.table.push_back(SteamLeaderboard{0, name, false, true});
    }
    StartLookUp(FindRequest{name, true, sortMethod, displayType});
    return false;
}

// A pure query: unlike Find it starts no look-up, so SendQueued can call it for each waiting
// operation.
bool GetHandle(const std::string& name, SteamLeaderboard_t* handle) {
    const SteamLeaderboard* b = Entry(name);
    if (!b || !b->found) return false;
    *handle = b->handle;
    return true;
}

// Posts the upload's event when its result arrives. The post id is captured because the script got
// it as the built-in's answer and matches the event by it.
void BindUpload(SteamAPICall_t call, int32_t postId) {
    Steam_BindOnce<LeaderboardScoreUploaded_t>(
        call, [postId](SteamCallResult<LeaderboardScoreUploaded_t>&, const LeaderboardScoreUploaded_t& r, bool ioFailure) {
            const char* n = BoardStats() ? BoardStats()->GetLeaderboardName(r.m_hSteamLeaderboard) : nullptr;
            const std::string name = n ? BoardName(n) : std::string();
            // An input/output failure overrides the flags in the result, so the event can't report
            // success then.
            const bool success = !ioFailure && r.m_bSuccess;
            if (ioFailure)
                MainConsole()->Output("IO Error uploading score %d to \"%s\"\n", r.m_nScore, name.c_str());
            else if (!r.m_bSuccess)
                MainConsole()->Output("Failed to upload score %d to \"%s\"\n", r.m_nScore, name.c_str());
            else
                MainConsole()->Output(r.m_bScoreChanged ? "uploaded score %d to lb %s - score was updated\n"
                                                        : "uploaded score %d to lb %s - score was not updated\n",
                                      r.m_nScore, name.c_str());
            const int32_t map = int32_t(DsMap_CreateLocked());
            DsMap_AddString(map, "event_type", "leaderboard_upload");
            DsMap_AddString(map, "lb_name", name.c_str());
            DsMap_AddReal(map, "success", success ? 1 : 0);
            // The comparison binds as (success && changed): a failed upload is never reported as
            // updated.
            DsMap_AddReal(map, "updated", success && r.m_bScoreChanged ? 1 : 0);
            DsMap_AddReal(map, "post_id", postId);
            DsMap_AddReal(map, "score", r.m_nScore);
            Steam_PostEvent(map);
            return false;
        });
}

// Fills the record made by Download. Only its id is captured, as the record may be gone before the
// result arrives.
void BindDownload(SteamAPICall_t call, int32_t recordId) {
    Steam_BindOnce<LeaderboardScoresDownloaded_t>(
        call, [recordId](SteamCallResult<LeaderboardScoresDownloaded_t>&, const LeaderboardScoresDownloaded_t& r,
                         bool ioFailure) {
            // Held to the end of the handler, so the queue can't handle the record while it is
            // half filled.
            AsyncQueueLock hold;
            HTTP_REQ_CONTEXT* record = AsyncQueue_FindById(recordId);
            if (!record) {
                MainConsole()->Output("ERROR: failed to identify context for leaderboard download result\n");
                return false;
            }
            // The record is complete in either case; the status tells success (1) from failure
            // (-1) to LeaderboardDownload_Process.
            record->requestState = kAsyncComplete;
            record->httpStatus = 1;
            // The record's bytes are used as a LeaderboardDownloadData below, so a smaller block
            // must be refused before that.
            if (ioFailure || record->capacity < int32_t(sizeof(LeaderboardDownloadData))) {
                record->httpStatus = -1;
                MainConsole()->Output("Download leaderboard scores: IO Failure\n");
                return false;
            }
            auto* data = reinterpret_cast<LeaderboardDownloadData*>(record->data);
            // Limited to the size of the arrays in the record: a negative count becomes 0, and
            // entries beyond the maximum are left out.
            data->count = r.m_cEntryCount < 0 ? 0 : std::min(r.m_cEntryCount, kLeaderboardMaxEntries);
            data->handle = r.m_hSteamLeaderboard;
            const char* n = BoardStats()->GetLeaderboardName(r.m_hSteamLeaderboard);
            // Zeroed first and copied to one byte less than the field, so the name always ends
            // with a zero.
            std::memset(data->name, 0, sizeof data->name);
            if (n) std::memcpy(data->name, n, strnlen(n, sizeof data->name - 1));
            MainConsole()->Output("got scores for lb:%s %d entries\n", data->name, data->count);
            for (int32_t i = 0; i < data->count; ++i) {
                BoardStats()->GetDownloadedLeaderboardEntry(r.m_hSteamLeaderboardEntries, i, &data->entries[i],
                                                       data->details[i].words, kLeaderboardMaxDetails);
                const int32_t reported = data->entries[i].m_cDetails;
                // Steam may report more details than were copied, so the count is limited to the
                // room that was offered.
                data->details[i].count = reported < 0 ? 0 : std::min(reported, kLeaderboardMaxDetails);
            }
            return false;
        });
}

// Starts an upload or a download on a board whose handle is known. An upload's request type is its
// method (force, else keep the best), so a queued upload keeps the force flag it was asked with.
void StartOp(const QueuedLeaderboardOp& op, SteamLeaderboard_t handle) {
    if (op.upload) {
        // An upload without details passes a null pointer and a count of 0.
        BindUpload(BoardStats()->UploadLeaderboardScore(handle, op.requestType, op.score,
                                                   op.details.empty() ? nullptr : op.details.data(),
                                                   int32_t(op.details.size())),
                   op.postId);
    } else {
        BindDownload(BoardStats()->DownloadLeaderboardEntries(handle, op.requestType, op.rangeStart, op.rangeEnd), op.recordId);
    }
}

// Starts the operation at once when its board's handle is known, else queues it until the board is found.
void StartOrQueue(QueuedLeaderboardOp op) {
    // Find does both jobs here: it gives a known handle or starts the look-up that will later send
    // the queue.
    SteamLeaderboard_t handle = 0;
    if (Find(op.name, &handle)) StartOp(op, handle);
    else g_Boards.queue.push_front(std::move(op));
}

void SendOp(const QueuedLeaderboardOp& op, SteamLeaderboard_t handle) {
    const char* n = BoardStats()->GetLeaderboardName(handle);
    // Used for the log line alone; the operation itself goes by the handle.
    const std::string name = n ? BoardName(n) : op.name;
    if (op.upload) {
        MainConsole()->Output("Sending queued LB post: %s, %d \n", name.c_str(), op.score);
    } else {
        MainConsole()->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name.c_str(), op.recordId, op.requestType,
                              op.rangeStart, op.rangeEnd);
    }
    StartOp(op, handle);
}

// Runs over the whole queue, not just the board that was found, and leaves operations whose board
// is still unknown. New operations are put at the front, so the newest is sent first.
void SendQueued() {
    for (auto it = g_Boards.queue.begin(); it != g_Boards.queue.end();) {
        SteamLeaderboard_t handle = 0;
        if (GetHandle(it->name, &handle)) {
            // Taken out of the queue before it is sent, so no operation can be started twice; the
            // copy lives until SendOp is done.
            const QueuedLeaderboardOp op = std::move(*it);
            it = g_Boards.queue.erase(it);
            SendOp(op, handle);
        } else {
            ++it;
        }
    }
}

// Drops a board's waiting operations after Steam reported it missing.
void CancelQueued(const std::string& name) {
    for (auto it = g_Boards.queue.begin(); it != g_Boards.queue.end();) {
        if (it->name != name) {
            ++it;
            continue;
        }
        // A download's record must still be finished, with status -1, because the script holds its
        // id and expects an event. A dropped upload has no record and posts no event.
        if (!it->upload) AsyncQueue_CompleteById(it->recordId, -1);
        it = g_Boards.queue.erase(it);
    }
}

// Given to the record in Download as its processing routine. It builds the map for the script and
// tells through its return value which asynchronous event carries it.
int32_t LeaderboardDownload_Process(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap) {
    const int32_t map = int32_t(DsMap_CreateLocked());
    DsMap_AddString(map, "event_type", "leaderboard_download");
    // The same id the download built-in returned.
    DsMap_AddReal(map, "id", record->requestId);
    // The capacity is tested again before the bytes are read as a LeaderboardDownloadData. Any
    // failure gives status -1 with the other keys present but 0, so a script can read them without
    // a check.
    const bool ok = record->httpStatus == 1 && record->data && record->capacity >= int32_t(sizeof(LeaderboardDownloadData));
    if (!ok) {
        DsMap_AddReal(map, "status", -1);
        DsMap_AddReal(map, "lb_name", 0);
        DsMap_AddReal(map, "num_entries", 0);
        DsMap_AddReal(map, "entries", 0);
    } else {
        const auto* data = reinterpret_cast<const LeaderboardDownloadData*>(record->data);
        // Entries beyond the count stay null. The names are fetched now rather than when the
        // scores arrived, so they are those Steam knows at this moment.
        const char* names[kLeaderboardMaxEntries] = {};
        for (int32_t i = 0; i < std::clamp(data->count, 0, kLeaderboardMaxEntries); ++i)
            names[i] = PersonaName(data->entries[i].m_steamIDUser);
        std::string json;
        Leaderboard_EntriesJson(*data, names, &json);
        DsMap_AddReal(map, "status", 0);
        DsMap_AddString(map, "lb_name", Steam_FieldText(data->name, sizeof data->name).c_str());
        DsMap_AddReal(map, "num_entries", std::clamp(data->count, 0, kLeaderboardMaxEntries));
        DsMap_AddString(map, "entries", json.c_str());
    }
    *outMap = map;
    return kSteamEventSubtype;
}

// Not logged on: the message and -1 (the caller returns it).
bool LoggedOn(const char* message) {
    // The interface must be there, so callers test Steam_IsInitialised first.
    if (Steam_Interfaces().user->BLoggedOn()) return true;
    MainConsole()->Output("%s", message);
    return false;
}

// Body of the three download built-ins. It answers -1 or the id of the record that will carry the
// scores.
void Download(RValue& result, int argc, RValue* args, int32_t requestType, bool ranged) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    const std::string name = BoardName(a.TextOrEmpty());
    // Read only for the ranged kinds; the friends download takes no range and sends 0 to 0.
    const int32_t start = ranged ? a.Int() : 0;
    const int32_t end = ranged ? a.Int() : 0;
    if (!LoggedOn("Download scores failed: must be logged on\n")) return RValue_SetReal(&result, -1);
    // Made after the checks, so a refused call leaves no record behind. It gets room for a full
    // set of entries whatever the range asks for.
    auto* record = new HTTP_REQ_CONTEXT(nullptr, int32_t(sizeof(LeaderboardDownloadData)), LeaderboardDownload_Process,
                                        nullptr, nullptr, false);
    record->requestState = kAsyncCreated;
    const int32_t id = record->requestId;
    // The id ties the operation to the record: BindDownload finds it by this number, and
    // CancelQueued finishes it by the same one.
    StartOrQueue({.name = name, .upload = false, .requestType = requestType, .score = 0, .rangeStart = start,
                  .rangeEnd = end, .recordId = id, .postId = 0, .details = {}});
    RValue_SetReal(&result, id);
}

// Body of the four upload built-ins. Buffer and force are read in that order and only when the
// built-in has them, so the flags must match its argument list.
void Upload(RValue& result, int argc, RValue* args, bool withBuffer, bool withForce) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    const std::string name = BoardName(a.TextOrEmpty());
    const int32_t score = a.Int();
    const int32_t bufferIndex = withBuffer ? a.Int() : -1;
    const bool force = withForce ? a.Bool() : false;
    if (!LoggedOn("Upload score failed: must be logged on\n")) return RValue_SetReal(&result, -1);
    std::vector<int32_t> details;
    if (bufferIndex >= 0) {
        // An unknown buffer doesn't stop the upload; the score is sent without details.
        IBuffer* buffer = Buffer_Get(bufferIndex);
        if (!buffer) {
            MainConsole()->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
        } else {
            // What counts is the buffer's current position, the bytes written so far, not its
            // size. It is cut to 256 and then to the size, in case the position lies past the end.
            int64_t n = buffer->Position();
            if (n > 256) {
                MainConsole()->Output(
                    "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n", int(n));
                n = 256;
            }
            n = std::min<int64_t>(n, buffer->Size());
            if (n > 0) {
                // Zeroed, so that the last word is padded when the byte count isn't a multiple of
                // 4. With 10 bytes, (10 + 3) / 4 gives 3 words: 12 bytes are copied, the last two
                // being 0.
                uint8_t area[256] = {};
                std::memcpy(area, buffer->Data(), size_t(n));
                details.resize(size_t((n + 3) / 4));
                std::memcpy(details.data(), area, details.size() * 4);
            }
        }
    }
    const int32_t method = force ? 2 : 1;  // force update, else keep best
    // Read before the operation is handed over and advanced afterwards, so the event and the
    // answer carry the same number. A refused upload uses up none.
    const int32_t postId = g_Boards.nextPostId;
    StartOrQueue({.name = name, .upload = true, .requestType = method, .score = score, .rangeStart = 0, .rangeEnd = 0,
                  .recordId = -1, .postId = postId, .details = std::move(details)});
    ++g_Boards.nextPostId;
    RValue_SetReal(&result, postId);
}

// Writes text for the inside of a JSON string. Quotes and backslashes get a backslash before them,
// and bytes from 0x80 up pass unchanged, which keeps UTF-8 names whole.
void AppendEscaped(std::string* out, const char* text) {
    static const char kHex[] = "0123456789abcdef";
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out->push_back('\\');
            out->push_back(char(c));
        } else if (c < 0x20) {
            // Control characters would end the JSON text's validity.
            out->append("\\u00");
            out->push_back(kHex[c >> 4]);
            out->push_back(kHex[c & 15]);
        } else {
            out->push_back(char(c));
        }
    }
}
}  // namespace

// Builds the text by hand, one entry per line, with "data" present only for entries that have
// details. No entries gives an empty list, and a null name is written as an empty one.
void Leaderboard_EntriesJson(const LeaderboardDownloadData& data, const char* const names[kLeaderboardMaxEntries],
                             std::string* out) {
    out->assign("{\n\"entries\": [\n");
    const int32_t count = std::clamp(data.count, 0, kLeaderboardMaxEntries);
    char number[64];
    // Room for the Base64 text of a full set of details: 4 characters for each 3 bytes begun, and
    // the closing zero. A single word is 4 bytes and takes 8 characters.
    char base64[4 * ((kLeaderboardMaxDetails * 4 + 2) / 3) + 1];
    for (int32_t i = 0; i < count; ++i) {
        const LeaderboardEntry_t& e = data.entries[i];
        const char* name = names[i];
        out->append("{ \"name\":\"");
        AppendEscaped(out, name ? name : "");
        // Begins with the quote that closes the name. Even with two numbers of 11 characters the
        // piece is 44 long, so 64 bytes are enough.
        snprintf(number, sizeof number, "\" , \"score\":%d , \"rank\":%d", e.m_nScore, e.m_nGlobalRank);
        out->append(number);
        // Limited again here, so a count out of range in the data can't read past the words or
        // overfill `base64`.
        const int32_t words = std::clamp(data.details[i].count, 0, kLeaderboardMaxDetails);
        if (words > 0) {
            Base64_Encode(data.details[i].words, int64_t(words) * 4, base64);
            out->append(", \"data\":\"");
            out->append(base64);
            out->append("\"");
        }
        out->append(" }");
        // A comma follows each entry but the last, as JSON allows none before the closing bracket.
        out->append(i + 1 < count ? ",\n" : "\n");
    }
    out->append("]}");
}

void Leaderboards_Init() { State_MakeFresh(&g_Boards); }
// Drops the waiting operations without finishing their records or posting events.
void Leaderboards_Shutdown() { State_MakeFresh(&g_Boards); }

// Answers 1 when the request is accepted, whether the board is already known, still being looked
// up or yet to be created; the outcome goes to the console.
QD_BUILTIN(F_steam_create_leaderboard) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    BuiltinArgs a{args, argc};
    const std::string name = BoardName(a.TextOrEmpty());
    const int32_t sortMethod = a.Int();
    const int32_t displayType = a.Int();
    // Here a user who isn't logged on gives 0, where uploads and downloads give -1.
    if (!LoggedOn("Create leaderboard failed: must be logged on\n")) return RValue_SetReal(&result, 0);
    SteamLeaderboard_t handle = 0;
    // Called for its effect: the handle stays in the table, and later operations find it there by
    // name.
    FindOrCreate(name, sortMethod, displayType, &handle);
    RValue_SetReal(&result, 1);
}

// The number picks the scores Steam returns: 0 for the global ranking, 1 for places around the
// user, 2 for friends. Only the first two read a range from the arguments.
QD_BUILTIN(F_steam_download_scores) { Download(result, argc, args, 0, true); }
QD_BUILTIN(F_steam_download_scores_around_user) { Download(result, argc, args, 1, true); }
QD_BUILTIN(F_steam_download_friends_scores) { Download(result, argc, args, 2, false); }
// The first flag says that a buffer index follows the score, the second that a force flag comes
// last. Without the force flag Steam keeps the better score.
QD_BUILTIN(F_steam_upload_score) { Upload(result, argc, args, false, false); }
QD_BUILTIN(F_steam_upload_score_ext) { Upload(result, argc, args, false, true); }
QD_BUILTIN(F_steam_upload_score_buffer) { Upload(result, argc, args, true, false); }
QD_BUILTIN(F_steam_upload_score_buffer_ext) { Upload(result, argc, args, true, true); }
