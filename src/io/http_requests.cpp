/*
 * Runs the script's HTTP requests and the runner's own fetches on worker threads and delivers
 * their results through the async queue. StartRequest builds a record and either gives it a worker
 * at once or puts it in a waiting list when kHttpMaxWorkers are busy. The worker performs the
 * transfer, its callbacks filling the record, and sets finished as its last act. Http_PollRecord
 * then joins it on the main thread, marks the record complete and starts waiting ones;
 * Http_Complete builds the event's map and Http_Cleanup releases what is left. The lists in g_Http
 * belong to the main thread, and the two atomics carry signals between the threads.
 */
#include "io/http_requests.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/function_registry.h"
#include "io/buffer.h"
#include "lib/ds_map.h"
#include "platform/http/http_client.h"
#include "runner/async_queue.h"
#include "runner/save_area.h"
#include "core/fresh_state.h"

namespace {
// Starting size of the response store, 131072 bytes; it grows when a larger length is announced or
// more data arrives.
constexpr int32_t kInitialCapacity = 0x20000;
// The three waiting values are what StartQueued accepts as startable, and they also record which
// kind of starter made the request.
constexpr int32_t kWaitingPost = 8, kWaitingGet = 9, kWaitingRequest = 10;
constexpr int32_t kSending = 5, kSendingGeneralPost = 6;
// The largest body kept: a response beyond it ends the transfer (buffers and texts stay below 2 GiB).
constexpr int64_t kMaxBody = int64_t(1) << 30;

// Extends the queue's record with what a transfer needs. The worker reads the request fields
// without a lock, so they must be filled in before the thread starts and left alone until it has
// been joined.
struct HttpRequest : HTTP_REQ_CONTEXT {
    using HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT;
    std::string method;
    std::string headerText;
    std::vector<uint8_t> body;
    // Kept apart from body because a POST without any bytes still sends an empty body.
    bool sendBody = false;
    HttpTarget target = HttpTarget::kText;
    std::string filePath;
    int32_t bufferId = -1;
    // A file target's body goes straight into the new file as it arrives (no copy of it in memory); the
    // completion renames it into place.
    ReplaceInProgress download;
    // True from a successful LoadSave_BeginReplace until the replacement is finished or discarded,
    // so it tells who still has to end it.
    bool streaming = false;
    // Work reads this even for a request that never had to wait, to choose the sending state.
    int32_t waitingState = kWaitingGet;
    AsyncCleanupFn ownerCleanup = nullptr;  // a runner fetch's own cleanup, after the worker's

    // Written by the worker, read after it ends.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string errorText;
    // Separates a stop caused by the size limit from other aborts, so that the right error text is
    // reported.
    bool tooLarge = false;
    std::thread worker;
    std::atomic<bool> finished{false};
    // Set by the main thread to stop a transfer, or by the data callback when the body cannot be
    // kept; Http_Perform gets a pointer to it.
    std::atomic<bool> abort{false};
};

struct HttpState {
    // Its size is the number of worker slots in use. A record stays here after its transfer ends,
    // until it is polled or cleaned up.
    std::vector<HttpRequest*> running;  // main thread only
    std::vector<HttpRequest*> waiting;  // for a worker, oldest first; main thread only
};
HttpState g_Http;

void OnHeaderLine(void* ctx, const char* line, size_t length) {
    auto* r = static_cast<HttpRequest*>(ctx);
    const std::string text(line, length);
    if (text.rfind("HTTP/", 0) == 0) {
        r->headers.clear();  // a later response (after a redirect) replaces the earlier one's headers
        return;
    }
    // The split is at the first ": ", so "Content-Type: text/html" gives the pair "Content-Type"
    // and "text/html", and later colons stay in the value. Lines without that separator are
    // ignored.
    const size_t colon = text.find(": ");
    if (colon == std::string::npos) return;
    r->headers.emplace_back(text.substr(0, colon), text.substr(colon + 2));
}

void OnHeadersDone(void* ctx, int32_t status, int64_t contentLength) {
    auto* r = static_cast<HttpRequest*>(ctx);
    r->httpStatus = status;
    if (contentLength >= 0 && contentLength < kMaxBody) {
        r->contentLength = int32_t(contentLength);
        // Room is made once for the announced length: 200000 needs 200001 bytes, more than the
        // initial 131072, so the store grows now. If realloc fails, the old block is still valid
        // and OnData grows it as data arrives. A streamed file needs no such room.
        if (!r->streaming && contentLength + 1 > r->capacity) {
            if (auto* grown = static_cast<uint8_t*>(std::realloc(r->data, size_t(contentLength + 1)))) {
                r->data = grown;
                r->capacity = int32_t(contentLength + 1);
            }
        }
    }
    r->requestState = kAsyncProgress;
}

void OnData(void* ctx, const uint8_t* data, size_t n) {
    auto* r = static_cast<HttpRequest*>(ctx);
    const int64_t length = r->length;
    // The sum is taken in 64 bits and checked before anything is stored, which keeps length within
    // the 32-bit field.
    if (length + int64_t(n) > kMaxBody) {
        r->tooLarge = true;
        r->abort = true;
        return;
    }
    if (r->streaming) {
        // A streamed body never enters r->data; only its length is counted, because the completion
        // uses that. A failed write stops the transfer.
        if (!LoadSave_AppendReplace(&r->download, data, n)) r->abort = true;
        else r->length = int32_t(length + int64_t(n));
        return;
    }
    if (r->capacity - length < int64_t(n)) {
        // Capacity grows by half until the piece fits: with 131072 held, 131000 used and 1000
        // arriving, it becomes 196608. The floor of 16 matters because 1 * 3 / 2 is 1 again and
        // would loop forever. The needed size is at most 1 GiB, so the result stays under 1.5 GiB
        // and fits an int32_t.
        int64_t capacity = std::max<int64_t>(r->capacity, 16);
        while (capacity - length < int64_t(n)) capacity = capacity * 3 / 2;
        // The result goes to a separate pointer, so on failure the record still owns its old
        // block.
        auto* grown = static_cast<uint8_t*>(std::realloc(r->data, size_t(capacity)));
        if (!grown) {
            r->abort = true;
            return;
        }
        r->data = grown;
        r->capacity = int32_t(capacity);
    }
    std::memcpy(r->data + length, data, n);
    r->length = int32_t(length + int64_t(n));
}

void Work(HttpRequest* r) {
    // A general request marks a POST as 6; the GET and POST starters and a general GET mark 5; other
    // methods keep state 1 until the response headers are read.
    if (r->waitingState == kWaitingRequest && r->method == "POST") r->requestState = kSendingGeneralPost;
    else if (r->waitingState != kWaitingRequest || r->method == "GET") r->requestState = kSending;
    // The transfer borrows pointers into the record instead of copying, so the record must outlive
    // this call; Http_Cleanup therefore joins the worker before letting go.
    HttpTransfer t;
    t.url = r->url;
    t.method = r->method.c_str();
    t.headerText = r->headerText.empty() ? nullptr : r->headerText.c_str();
    t.body = r->body.data();
    t.bodyLength = r->body.size();
    t.sendBody = r->sendBody;
    t.abort = &r->abort;
    t.ctx = r;
    t.onHeaderLine = OnHeaderLine;
    t.onHeadersDone = OnHeadersDone;
    t.onData = OnData;
    std::string error;
    if (!Http_Perform(t, &error)) r->errorText = r->tooLarge ? "InternetReadFile: response too large\n" : error;
    // Must stay the last write: once the main thread sees it, it joins the worker and reads the
    // headers, the error and the body.
    r->finished = true;
}

void StartWorker(HttpRequest* r) {
    // The state is set before the thread exists, because Work may change requestState as soon as
    // it runs.
    r->requestState = kAsyncCreated;
    g_Http.running.push_back(r);
    r->worker = std::thread(Work, r);
}

// The oldest waiting request (the last in list order, since requests go to the head) starts.
void StartQueued(HttpRequest* candidate) {
    if (int(g_Http.running.size()) >= kHttpMaxWorkers) return;
    const int32_t s = candidate->requestState;
    // Only a record still marked as waiting gets a worker, so one already started is not given a
    // second thread.
    if (s != kWaitingPost && s != kWaitingGet && s != kWaitingRequest) return;
    StartWorker(candidate);
}

void Http_PollRecord(HTTP_REQ_CONTEXT* base) {
    auto* r = static_cast<HttpRequest*>(base);
    // A waiting record has no joinable thread, and a polled one has been joined already, so the
    // completion steps below run once per worker.
    if (!r->finished || !r->worker.joinable()) return;
    // Joining first makes the worker's plain fields readable here and ensures that it cannot
    // overwrite the complete state set below.
    r->worker.join();
    if (!r->errorText.empty()) DebugConsole()->Output("HttpError:%s\n", r->errorText.c_str());
    r->requestState = kAsyncComplete;
    g_Http.running.erase(std::remove(g_Http.running.begin(), g_Http.running.end(), r), g_Http.running.end());
    // The finished record has left the running list, so its slot can be filled at once. Waiting
    // records are taken from the front, where the oldest is, and removed before they start.
    while (!g_Http.waiting.empty() && int(g_Http.running.size()) < kHttpMaxWorkers) {
        HttpRequest* next = g_Http.waiting.front();
        g_Http.waiting.erase(g_Http.waiting.begin());
        StartQueued(next);
    }
}

// Builds the script map of the response headers. Its id is kept in the record so that Http_Cleanup
// can destroy the map later.
int32_t HeadersMap(HttpRequest* r) {
    const int32_t map = DsMap_CreateFromPairs(0, nullptr);
    if (CDS_Map* m = DsMap_Lookup(map))
        for (const auto& [key, value] : r->headers) {
            RValue k, v;
            RValue_InitString(&k, key.c_str());
            RValue_InitString(&v, value.c_str());
            m->Add(k, v);  // a key already there keeps its first value
            RValue_ReleaseToUndefined(&k);
            RValue_ReleaseToUndefined(&v);
        }
    r->headersMap = map;
    return map;
}

int32_t Http_Complete(HTTP_REQ_CONTEXT* base, void*, int32_t* outMap) {
    auto* r = static_cast<HttpRequest*>(base);
    const int32_t length = r->length;
    const int32_t headersMap = HeadersMap(r);
    // This reflects whether body bytes arrived, not the HTTP status: a 404 with a page gives 0,
    // while a 204 without a body gives -1.
    const double status = length <= 0 ? -1 : 0;
    switch (r->target) {
    case HttpTarget::kText: {
        // The text ends at the first zero byte.
        const std::string text(reinterpret_cast<const char*>(r->data), length > 0 ? size_t(length) : 0);
        // The pairs hold plain pointers into text and the record, so both must stay alive until
        // the map has been created.
        const DsMapPair pairs[] = {
            {"id", double(r->requestId), nullptr},      {"url", 0, r->url ? r->url : ""},
            {"result", 0, text.c_str()},                {"http_status", double(r->httpStatus), nullptr},
            {"response_headers", double(headersMap), nullptr}, {"status", status, nullptr},
        };
        *outMap = DsMap_CreateFromPairs(6, pairs);
        break;
    }
    case HttpTarget::kFile: {
        bool written;
        if (r->streaming) {
            // Cleared before finishing, so that Http_Cleanup does not discard a download that has
            // already been put in place.
            r->streaming = false;
            written = LoadSave_FinishReplace(&r->download, true);
        } else {
            // Used when the new file could not be begun at the start: the body was collected in
            // memory and is written in one go.
            written = LoadSave_ReplaceFile(r->filePath.c_str(), r->data, length > 0 ? size_t(length) : 0);
        }
        // For a file the status follows the write rather than the length, so an empty body written
        // successfully still gives 0.
        const DsMapPair pairs[] = {
            {"id", double(r->requestId), nullptr},      {"url", 0, r->url ? r->url : ""},
            {"result", 0, r->filePath.c_str()},         {"http_status", double(r->httpStatus), nullptr},
            {"response_headers", double(headersMap), nullptr}, {"status", written ? 0.0 : -1.0, nullptr},
        };
        *outMap = DsMap_CreateFromPairs(6, pairs);
        break;
    }
    case HttpTarget::kBuffer:
    case HttpTarget::kNowhere: {
        // The buffer is looked up again by id because the script may have deleted it during the
        // transfer. A null result then leads to status -1.
        IBuffer* b = r->target == HttpTarget::kBuffer ? Buffer_Get(r->bufferId) : nullptr;
        double result = 0, done = status;
        if (b) {
            const int64_t start = b->Position();
            const int64_t end =
                length > 0 ? IBuffer::CopyIn(b, r->data, length, 0, length, start, true, false, false) : start;
            // A negative end leaves the position where it was; otherwise the buffer is left
            // positioned at the end that CopyIn reports. The result given to the script is that
            // position.
            if (end >= 0) b->Seek(0, end);
            result = double(b->Position());
        } else {
            done = -1;  // the response had nowhere to go
        }
        const DsMapPair pairs[] = {
            {"id", double(r->requestId), nullptr},      {"url", 0, r->url ? r->url : ""},
            {"result", result, nullptr},                {"http_status", double(r->httpStatus), nullptr},
            {"response_headers", double(headersMap), nullptr}, {"contentLength", double(length), nullptr},
            {"sizeDownloaded", double(length), nullptr}, {"status", done, nullptr},
        };
        *outMap = DsMap_CreateFromPairs(8, pairs);
        break;
    }
    }
    return kHttpEvent;
}

void Http_Cleanup(HTTP_REQ_CONTEXT* base) {
    auto* r = static_cast<HttpRequest*>(base);
    // Still joinable means Http_PollRecord never finished this record. The abort flag comes before
    // the join, as otherwise the wait could last as long as the whole transfer.
    if (r->worker.joinable()) {
        // The end of a run: the transfer is stopped and its worker waited for.
        r->abort = true;
        r->worker.join();
        g_Http.running.erase(std::remove(g_Http.running.begin(), g_Http.running.end(), r), g_Http.running.end());
    }
    // A record must also leave the waiting list, or a later poll would start a worker on a record
    // that has been cleaned up.
    g_Http.waiting.erase(std::remove(g_Http.waiting.begin(), g_Http.waiting.end(), r), g_Http.waiting.end());
    // The lookup comes first because the script may have destroyed the headers map itself.
    if (r->headersMap >= 0 && DsMap_Lookup(r->headersMap)) DsMap_Destroy(r->headersMap);
    r->headersMap = -1;
    // A download that never completed leaves no file.
    if (r->streaming) LoadSave_FinishReplace(&r->download, false);
    r->streaming = false;
    // The owner's cleanup runs last, when no worker can touch the record any more.
    if (r->ownerCleanup) r->ownerCleanup(r);
}

// Case-sensitive prefix test that also refuses a null address, so callers may pass an argument on
// unchecked.
bool SchemeAllowed(const char* url) {
    return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}
}  // namespace

namespace {
// The common path of all starters. It returns the request id, or -1 for a refused address before
// any record is made.
int32_t StartRequest(HttpKind kind, const char* url, const char* method, const char* headerText, const uint8_t* body,
                     int64_t bodyLength, HttpTarget target, const char* filePath, int32_t bufferId,
                     AsyncProcessFn complete, AsyncCleanupFn ownerCleanup, void* payload) {
    if (!SchemeAllowed(url)) return -1;
    Http_GlobalInit();
    // Held until the return, so the lock covers making the record, filling it in and starting or
    // queueing it.
    AsyncQueueLock hold;
    auto* r = new HttpRequest(url, kInitialCapacity, complete, Http_Cleanup, payload, false);
    r->ownerCleanup = ownerCleanup;
    r->poll = Http_PollRecord;
    r->method = method;
    if (headerText) r->headerText = headerText;
    if (body) {
        // The bytes are copied because the caller's text or buffer may change or go away while the
        // worker is sending. A negative length is treated as 0.
        r->body.assign(body, body + std::max<int64_t>(bodyLength, 0));
        r->sendBody = true;
    } else if (std::strcmp(method, "POST") == 0) {
        r->sendBody = true;
    }
    r->target = target;
    if (filePath) r->filePath = filePath;
    // Should the new file not be made now, the body is kept and written whole at the completion, which
    // then reports the failure.
    if (target == HttpTarget::kFile && filePath) r->streaming = LoadSave_BeginReplace(filePath, &r->download);
    r->bufferId = bufferId;
    r->waitingState = kind == HttpKind::kGet ? kWaitingGet : kind == HttpKind::kPost ? kWaitingPost : kWaitingRequest;
    // At the limit the record goes to the back of the waiting list with its waiting state, and
    // Http_PollRecord starts it when a slot frees up.
    if (int(g_Http.running.size()) < kHttpMaxWorkers) {
        StartWorker(r);
    } else {
        r->requestState = r->waitingState;
        g_Http.waiting.push_back(r);
    }
    return r->requestId;
}
}  // namespace

int32_t Http_Start(HttpKind kind, const char* url, const char* method, const char* headerText, const uint8_t* body,
                   int64_t bodyLength, HttpTarget target, const char* filePath, int32_t bufferId) {
    return StartRequest(kind, url, method, headerText, body, bodyLength, target, filePath, bufferId, Http_Complete,
                        nullptr, nullptr);
}

int32_t Http_Fetch(const char* url, AsyncProcessFn complete, AsyncCleanupFn cleanup, void* payload) {
    // Without a completion nothing would receive the body. The fetch uses kNowhere, so the body
    // collects in memory and is left for the caller's own completion, which takes the place of
    // Http_Complete.
    if (!complete) return -1;
    return StartRequest(HttpKind::kGet, url, "GET", nullptr, nullptr, 0, HttpTarget::kNowhere, nullptr, -1, complete,
                        cleanup, payload);
}

// Includes transfers that have ended but have not been polled yet, and leaves out waiting
// requests.
int Http_RunningCount() { return int(g_Http.running.size()); }

void Http_ResetState() {
    // All transfers are told to stop before the first join, so they wind down together and the
    // waits do not add up. The records are not deleted here; only the lists are emptied.
    for (HttpRequest* r : g_Http.running) r->abort = true;
    for (HttpRequest* r : g_Http.running)
        if (r->worker.joinable()) r->worker.join();
    State_MakeFresh(&g_Http);
}

// ---------------------------------------------------------------- built-ins

namespace {
// The map's entries as "Key: value\r\n" lines but "Content-Length", which gives the body's length (-1
// without).
// Keys that are not texts are left out; numbers are written as whole numbers when they are whole.
std::string HeaderText(int32_t mapIndex, int64_t* contentLength) {
    std::string text;
    *contentLength = -1;
    CDS_Map* m = DsMap_Lookup(mapIndex);
    if (!m) return text;
    auto valueText = [](const RValue& v) -> std::string {
        if ((v.kind & KIND_MASK) == VALUE_STRING) return RValue_GetText(&v) ? RValue_GetText(&v) : "";
        if ((v.kind & KIND_MASK) == VALUE_REAL) {
            char b[64];
            // A whole number prints without a decimal point, so 5.0 becomes "5". Others use %g
            // with six significant digits, so 0.1234567 becomes "0.123457".
            if (v.val == double(int64_t(v.val))) std::snprintf(b, sizeof b, "%lld", static_cast<long long>(v.val));
            else std::snprintf(b, sizeof b, "%g", v.val);
            return b;
        }
        return "";
    };
    m->ForEach([&](const DsMapEntry& e) {
        if ((e.key.kind & KIND_MASK) != VALUE_STRING || !RValue_GetText(&e.key)) return;
        const std::string key = RValue_GetText(&e.key), value = valueText(e.value);
        // A line end inside a key or value would start a header of its own: such entries are left out.
        if (key.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) return;
        // The length sent is the body's own (which the transfer states itself): the entry only chooses
        // how much of a buffer body goes.
        if (key == "Content-Length") {
            *contentLength = std::strtoll(value.c_str(), nullptr, 10);
            // Leaves only this entry's callback; the walk over the map goes on.
            return;
        }
        text += key + ": " + value + "\r\n";
    });
    return text;
}
}  // namespace

QD_BUILTIN(F_HttpGet) {
    const char* url = BuiltinArgs{args, argc}.Text();
    RValue_SetReal(&result, Http_Start(HttpKind::kGet, url, "GET", nullptr, nullptr, 0, HttpTarget::kText, nullptr, -1));
}

QD_BUILTIN(F_HttpGetFile) {
    BuiltinArgs a{args, argc};
    const char* url = a.Text();
    const char* name = a.Text();
    RValue_SetReal(&result, -1);
    // The address is checked here as well as in StartRequest, so that no save path is prepared for
    // a request that would be refused.
    if (!SchemeAllowed(url) || !name) return;
    std::string path;
    if (!LoadSave_PrepareSavePath(name, &path)) return;
    RValue_SetReal(&result, Http_Start(HttpKind::kGet, url, "GET", nullptr, nullptr, 0, HttpTarget::kFile, path.c_str(), -1));
}

QD_BUILTIN(F_HttpPostString) {
    BuiltinArgs a{args, argc};
    const char* url = a.Text();
    const char* body = a.TextOrEmpty();
    // The body is sent up to its first zero byte, as measured by strlen, and is always labelled as
    // form data.
    RValue_SetReal(&result, Http_Start(HttpKind::kPost, url, "POST", "Content-Type: application/x-www-form-urlencoded\r\n",
                                       reinterpret_cast<const uint8_t*>(body), int64_t(std::strlen(body)),
                                       HttpTarget::kText, nullptr, -1));
}

QD_BUILTIN(F_HttpRequest) {
    BuiltinArgs a{args, argc};
    const char* url = a.Text();
    const char* method = a.TextOrEmpty();
    const int32_t headerMap = a.Int();
    RValue_SetReal(&result, -1);
    int64_t contentLength = -1;
    const std::string headers = HeaderText(headerMap, &contentLength);
    if (!SchemeAllowed(url) || !*method) return;
    if (argc < 4) return;
    const RValue& bodyArg = args[3];
    // The fourth argument decides the form of the request: a string is the body itself, while
    // anything else is taken as a buffer id.
    if ((bodyArg.kind & KIND_MASK) == VALUE_STRING) {
        const char* body = RValue_GetText(&bodyArg);
        if (!body) body = "";
        RValue_SetReal(&result, Http_Start(HttpKind::kRequest, url, method, headers.c_str(), reinterpret_cast<const uint8_t*>(body),
                                           int64_t(std::strlen(body)), HttpTarget::kText, nullptr, -1));
        return;
    }
    const int32_t bufferId = a.At(3).Int();
    IBuffer* b = Buffer_Get(bufferId);
    // The buffer's position chooses its role. Past 0 it holds the body to send, taken from the
    // start of its data, and the response comes back as text. At 0 nothing is sent from it and it
    // receives the response instead.
    if (b && b->Position() != 0) {
        // The body never reaches past the buffer: Content-Length is cut to it, and without one the body
        // ends at the first zero byte or the buffer's end.
        int64_t n = contentLength;
        if (n < 0) n = int64_t(std::find(b->Data(), b->Data() + b->Size(), uint8_t(0)) - b->Data());
        // A Content-Length of 500 on a 64-byte buffer sends 64 bytes. Without that entry, a buffer
        // starting with "abc" and a zero byte sends 3.
        n = std::clamp<int64_t>(n, 0, b->Size());
        RValue_SetReal(&result, Http_Start(HttpKind::kRequest, url, method, headers.c_str(), b->Data(), n, HttpTarget::kText, nullptr, -1));
        return;
    }
    // An id that names no buffer still sends the request, but its completion event reports status
    // -1.
    RValue_SetReal(&result, Http_Start(HttpKind::kRequest, url, method, headers.c_str(), nullptr, 0,
                                       b ? HttpTarget::kBuffer : HttpTarget::kNowhere, nullptr, bufferId));
}

