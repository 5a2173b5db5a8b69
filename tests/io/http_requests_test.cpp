// HTTP requests against the tests' loopback server: the eight-worker limit and the queue behind it,
// refused schemes, progress maps, response headers, the three result targets, request bodies and
// failures that still complete.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "io/buffer.h"
#include "io/http_requests.h"
#include "io/io_lib_state.h"
#include "io/net_socket.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "platform/os/os_clock.h"
#include "runner/async_queue.h"
#include "runner/save_area.h"
#include "support/builtin_calls.h"
#include "support/console_capture.h"
#include "support/values.h"
#include "io/http_test_server.h"

namespace {
using testsupport::Call;
using testsupport::Num;
using testsupport::Str;

// Checks the HTTP builtins from the call to the script event. A builtin puts a request in the
// async queue and returns its id, workers exchange the data with the loopback server, and
// AsyncQueue_Dispatch, called from the test, turns results into maps. HttpPerform copies each map
// into a record of this type and HttpDestroyMap then frees it, so tests look at the copies in
// g_HttpEvents. Because the work runs in parallel, tests hold the server to freeze a state and
// wait with a bounded number of passes.
struct HttpEvent {
    int32_t subtype = 0;
    // Holds numbers as text too, in the form of std::to_string: 200 is kept as "200.000000".
    std::map<std::string, std::string> v;
    std::string header;  // "X-Dup" of the response headers, read while the event runs
    // A missing key gives -999, which none of the expected values uses; 0 and -1 have meanings of
    // their own. The entry must hold a number, as std::stod throws on other text.
    double Num(const char* key) const { return v.count(key) ? std::stod(v.at(key)) : -999; }
};
// Global because the dispatch host takes plain functions, which have no object to store into.
// SetUp and WaitFor empty it.
std::vector<HttpEvent> g_HttpEvents;

std::string MapText(CDS_Map* m, const char* key) {
    RValue k;
    RValue_InitString(&k, key);
    // The entry belongs to the map and not to the key, so the key can be released before the entry
    // is read.
    const DsMapEntry* e = m->Find(k);
    RValue_ReleaseToUndefined(&k);
    if (!e) return "<none>";
    if ((e->value.kind & KIND_MASK) == VALUE_REAL) return std::to_string(e->value.val);
    return RValue_GetText(&e->value) ? RValue_GetText(&e->value) : "";
}

// Runs during a dispatch, while the event's map still exists. Everything a test wants to see later
// has to be copied here.
void HttpPerform(int32_t subtype, int32_t map) {
    HttpEvent e;
    e.subtype = subtype;
    DsMap_Lookup(map)->ForEach([&](const DsMapEntry& entry) {
        const std::string key = RValue_GetText(&entry.key);
        if ((entry.value.kind & KIND_MASK) == VALUE_REAL) e.v[key] = std::to_string(entry.value.val);
        else e.v[key] = RValue_GetText(&entry.value) ? std::string(RValue_GetText(&entry.value)) : "";
    });
    // The value is the id of a second map that goes away with the event, so the header is fetched
    // now. Events without that key keep an empty header.
    if (CDS_Map* headers = e.v.count("response_headers") ? DsMap_Lookup(int32_t(e.Num("response_headers"))) : nullptr)
        e.header = MapText(headers, "X-Dup");
    g_HttpEvents.push_back(e);
}
// The result tells whether the id named a map; an unknown id is left alone.
bool HttpDestroyMap(int32_t map) {
    if (!DsMap_Lookup(map)) return false;
    DsMap_Destroy(map);
    return true;
}
// Dispatch uses the map lock, the recorder and the map removal from this table, and the runner's
// own progress function, so the progress maps under test are the real ones.
const AsyncDispatchHost kHttpHost = {DsMutex_Lock, DsMutex_Unlock, HttpPerform, HttpDestroyMap, Async_HttpProgress};

class Http : public ::testing::Test {
protected:
    void SetUp() override {
        FileIO_ResetState();
        g_HttpEvents.clear();
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("qd_http_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // Save area and bundle are the same folder here, so a downloaded file is found directly
        // below it.
        LoadSave_SetFolders((folder.string() + "/").c_str(), (folder.string() + "/").c_str());
    }
    void TearDown() override {
        // Request state is reset while the folder and the server still exist; the server is a
        // member and is destroyed after TearDown.
        FileIO_ResetState();
        LoadSave_SetFolders("", "");
        std::filesystem::remove_all(folder);
    }
    // Dispatch passes (bounded) until `count` completion events came; every event seen is returned.
    std::vector<HttpEvent> WaitFor(size_t count) {
        // Events from earlier passes are dropped, so a test should wait once for its full number
        // of completions. Waiting for them one at a time could lose some that arrived in the same
        // pass.
        g_HttpEvents.clear();
        // A completion is recognised by its "http_status" entry; progress events are returned as
        // well but do not count.
        auto completions = [] {
            size_t n = 0;
            for (const HttpEvent& e : g_HttpEvents) n += e.v.count("http_status") ? 1 : 0;
            return n;
        };
        // With a pause of one millisecond each, 4000 passes last at least four seconds. When the
        // limit is reached the function returns what it has, so callers check the number before
        // they use the events.
        for (int i = 0; i < 4000 && completions() < count; ++i) {
            AsyncQueue_Dispatch(kHttpHost);
            OS_SleepMicros(1000);
        }
        return g_HttpEvents;
    }
    static std::vector<HttpEvent> Completions(const std::vector<HttpEvent>& all) {
        std::vector<HttpEvent> out;
        for (const HttpEvent& e : all)
            if (e.v.count("http_status")) out.push_back(e);
        return out;
    }
    // Returns the request's id, or -1 if the address was refused.
    int32_t Get(const std::string& url) { return int32_t(Call(F_HttpGet, {Str(url.c_str())}).val); }

    testsupport::HttpTestServer server;
    std::filesystem::path folder;
};

TEST_F(Http, NineRequestsInOneStepStartEightAndQueueOne) {
    std::vector<int32_t> ids;
    // The server holds its "/slow" answers until Release, so none of the nine can finish before
    // the counts are taken.
    for (int i = 0; i < 9; ++i) ids.push_back(Get(server.Url("/slow")));
    EXPECT_EQ(Http_RunningCount(), 8);
    // The queue counts running and waiting requests alike: eight with a worker and one without.
    EXPECT_EQ(AsyncQueue_Count(), 9);
    // Ids follow the order of the calls; the first one's value is not fixed.
    for (int i = 1; i < 9; ++i) EXPECT_EQ(ids[size_t(i)], ids[0] + i);
    server.Release();
    const auto done = Completions(WaitFor(9));
    ASSERT_EQ(done.size(), 9u);
    for (const HttpEvent& e : done) {
        EXPECT_EQ(e.v.at("result"), "0123456789abcdefghij");
        EXPECT_EQ(e.Num("status"), 0);
        EXPECT_EQ(e.Num("http_status"), 200);
    }
    EXPECT_EQ(Http_RunningCount(), 0);
}

TEST_F(Http, OtherSchemesAreRefusedWithoutAnEvent) {
    // The first address fails for its capital letters alone: the scheme is compared as written.
    // The last has no scheme at all.
    for (const char* url : {"HTTP://127.0.0.1/fixed", "ftp://127.0.0.1/", "file:///etc/passwd", "127.0.0.1/fixed"}) {
        EXPECT_EQ(Get(url), -1) << url;
        EXPECT_EQ(Call(F_HttpGetFile, {Str(url), Str("f.txt")}).val, -1) << url;
    }
    // A refusal leaves no record in the queue, so there is nothing a later dispatch could report.
    EXPECT_EQ(AsyncQueue_Count(), 0);
}

TEST_F(Http, ProgressMapsCarryBytesSoFarAndTheAnnouncedLength) {
    struct Case {
        const char* path;
        // The chunked answer announces no length, which the progress map shows as -1.
        double contentLength;
        double soFar;
    };
    for (const Case c : {Case{"/slow", 20, 10}, Case{"/chunked", -1, 3}}) {
        SCOPED_TRACE(c.path);
        FileIO_ResetState();
        // The round before ended with Release, so the server must be told to hold again, and
        // before the request is made.
        server.Hold();
        const int32_t id = Get(server.Url(c.path));
        std::vector<HttpEvent> progress;
        // Each pass starts from an empty list and keeps just the event whose byte count matches
        // the part sent before the hold. Earlier progress with fewer bytes is passed over.
        for (int i = 0; i < 3000 && progress.empty(); ++i) {
            g_HttpEvents.clear();
            AsyncQueue_Dispatch(kHttpHost);
            for (const HttpEvent& e : g_HttpEvents)
                if (e.Num("status") == 1 && e.Num("sizeDownloaded") == c.soFar) progress.push_back(e);
            OS_SleepMicros(1000);
        }
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress[0].subtype, kHttpEvent);
        EXPECT_EQ(progress[0].Num("id"), id);
        EXPECT_EQ(progress[0].Num("contentLength"), c.contentLength);
        EXPECT_EQ(progress[0].v.at("url"), server.Url(c.path));
        // The answer can now end, and the same request must still complete after its progress was
        // reported.
        server.Release();
        const auto done = Completions(WaitFor(1));
        ASSERT_EQ(done.size(), 1u);
    }
}

TEST_F(Http, ResultTargetsAndResponseHeaders) {
    const int32_t text = Get(server.Url("/fixed"));
    const int32_t file = int32_t(Call(F_HttpGetFile, {Str(server.Url("/fixed").c_str()), Str("dl/got.bin")}).val);
    // Four bytes are too few for the 11 of the answer, so the buffer has to grow while it is
    // filled.
    const int32_t buffer = Buffer_Create(4, eBuffer_Grow, 1);
    const int32_t map = DsMap_CreateFromPairs(0, nullptr);
    const int32_t intoBuffer =
        int32_t(Call(F_HttpRequest, {Str(server.Url("/fixed").c_str()), Str("GET"), Num(map), Num(buffer)}).val);
    // No buffer has this id. The request is accepted all the same, and the failure shows up as
    // status -1 in its event.
    const int32_t nowhere =
        int32_t(Call(F_HttpRequest, {Str(server.Url("/fixed").c_str()), Str("GET"), Num(map), Num(buffer + 50)}).val);
    // Requests finish in any order, so the events are sorted by id before they are checked.
    std::map<int32_t, HttpEvent> byId;
    for (const HttpEvent& e : Completions(WaitFor(4))) byId[int32_t(e.Num("id"))] = e;
    ASSERT_EQ(byId.size(), 4u);

    // A zero byte ends the text, but not the file or the buffer; the first of two equal headers is kept.
    EXPECT_EQ(byId[text].v.at("result"), "hello");
    EXPECT_EQ(byId[text].header, "first");
    EXPECT_EQ(byId[text].Num("status"), 0);
    std::ifstream in(folder / "dl" / "got.bin", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length is given because a string built from the literal alone would end at the zero
    // byte.
    EXPECT_EQ(written, std::string("hello\0world", 11));
    EXPECT_EQ(byId[file].Num("status"), 0);
    // For a buffer target the result is the number of bytes stored, not their text.
    EXPECT_EQ(byId[intoBuffer].Num("result"), 11);
    EXPECT_EQ(byId[intoBuffer].Num("sizeDownloaded"), 11);
    IBuffer* b = Buffer_Get(buffer);
    // A growing buffer may take more room than it needs, so the size is a lower bound. It is
    // asserted because the next check reads 11 bytes.
    ASSERT_GE(b->Size(), 11);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->Data()), 11), std::string("hello\0world", 11));
    // The position is left behind the data, so further writes would follow it.
    EXPECT_EQ(b->Position(), 11);
    EXPECT_EQ(byId[nowhere].Num("status"), -1);
    // The header maps went with their events.
    EXPECT_EQ(DsMap_Lookup(int32_t(byId[text].Num("response_headers"))), nullptr);
}

TEST_F(Http, RequestBodiesAndMethods) {
    const int32_t post = int32_t(Call(F_HttpPostString, {Str(server.Url("/echo").c_str()), Str("a=1&b=2")}).val);
    // A buffer body at a position other than 0 without Content-Length goes up to its first zero byte;
    // a Content-Length beyond the buffer is cut to the buffer.
    const int32_t buffer = Buffer_Create(8, eBuffer_Fixed, 1);
    // Exactly 8 bytes are copied: "body", the zero and "xyz", without the literal's own ending
    // zero.
    std::memcpy(Buffer_Get(buffer)->Data(), "body\0xyz", 8);
    // The position moves to 1, yet the expected echo is "body" and not "ody": the body is taken
    // from the buffer's start.
    Buffer_Get(buffer)->Seek(0, 1);
    const int32_t headers = DsMap_CreateFromPairs(0, nullptr);
    const int32_t put =
        int32_t(Call(F_HttpRequest, {Str(server.Url("/echo").c_str()), Str("PUT"), Num(headers), Num(buffer)}).val);
    // The value is passed as text. With a null text, as in the runner fetch below, the number is
    // used instead.
    const DsMapPair big[] = {{"Content-Length", 0, "5000"}};
    const int32_t bigHeaders = DsMap_CreateFromPairs(1, big);
    // 5000 is cut to the 8 bytes there are; reading on would go past the buffer's memory.
    const int32_t cut =
        int32_t(Call(F_HttpRequest, {Str(server.Url("/echo").c_str()), Str("POST"), Num(bigHeaders), Num(buffer)}).val);
    // A text in place of a buffer id is sent as it is.
    const int32_t text = int32_t(
        Call(F_HttpRequest, {Str(server.Url("/echo").c_str()), Str("PATCH"), Num(headers), Str("plain body")}).val);
    std::map<int32_t, HttpEvent> byId;
    for (const HttpEvent& e : Completions(WaitFor(4))) byId[int32_t(e.Num("id"))] = e;
    ASSERT_EQ(byId.size(), 4u);
    EXPECT_EQ(byId[post].v.at("result"), "a=1&b=2");
    EXPECT_EQ(byId[put].v.at("result"), "body");
    EXPECT_EQ(byId[cut].Num("status"), 0);  // sent, never past the buffer (the echo stops at its zero byte)
    EXPECT_EQ(byId[cut].v.at("result"), "body");
    EXPECT_EQ(byId[text].v.at("result"), "plain body");
}

TEST_F(Http, FailuresStillComplete) {
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    int closedPort = 0;
    {
        // This server exists just long enough to be given a port. After the block nothing listens
        // there, so a connection to it is refused.
        testsupport::HttpTestServer gone;
        closedPort = gone.Port();
    }
    const int32_t refused = Get("http://127.0.0.1:" + std::to_string(closedPort) + "/");
    const int32_t missing = Get(server.Url("/status"));
    std::map<int32_t, HttpEvent> byId;
    for (const HttpEvent& e : Completions(WaitFor(2))) byId[int32_t(e.Num("id"))] = e;
    ASSERT_EQ(byId.size(), 2u);
    // status tells whether the exchange worked and http_status what the server answered. A failed
    // connection therefore gives -1.
    EXPECT_EQ(byId[refused].Num("status"), -1);
    EXPECT_EQ(byId[refused].Num("http_status"), 200);  // no status line was read
    // Just the start of the message is compared; the words after it come from the system.
    EXPECT_NE(debug.Text().find("HttpError:InternetConnect: "), std::string::npos);
    // A 404 is a complete answer: status stays 0 and the body is delivered like any other.
    EXPECT_EQ(byId[missing].Num("status"), 0);
    EXPECT_EQ(byId[missing].Num("http_status"), 404);
    EXPECT_EQ(byId[missing].v.at("result"), "missing");
}
TEST_F(Http, SendingStateFollowsTheStarterAndTheMethod) {
    const std::string url = server.Url("/held");
    const int32_t headers = DsMap_CreateFromPairs(0, nullptr);
    // Sends the same body with every method, so the rows differ in nothing but the method.
    auto request = [&](const char* method) {
        return int32_t(Call(F_HttpRequest, {Str(url.c_str()), Str(method), Num(headers), Str("x=1")}).val);
    };
    // Building the table starts the five requests. Five is below the limit of eight, so all of
    // them run at once and none waits in the queue.
    const struct {
        const char* what;
        int32_t id;
        int32_t state;
    } rows[] = {
        {"http_get", Get(url), 5},
        {"http_post_string", int32_t(Call(F_HttpPostString, {Str(url.c_str()), Str("x=1")}).val), 5},
        {"general GET", request("GET"), 5},
        {"general POST", request("POST"), 6},
        {"general PUT", request("PUT"), kAsyncCreated},
    };
    // Every request has reached the server, so every worker is past its state; none has its answer yet.
    for (int i = 0; i < 4000 && server.Received() < 5; ++i) OS_SleepMicros(1000);
    ASSERT_EQ(server.Received(), 5);
    for (const auto& row : rows) {
        // Workers change the records, so the queue is locked from the lookup until the state has
        // been read, and freed at the end of each round.
        AsyncQueueLock hold;
        const HTTP_REQ_CONTEXT* r = AsyncQueue_FindById(row.id);
        ASSERT_NE(r, nullptr) << row.what;
        EXPECT_EQ(r->requestState, row.state) << row.what;
    }
    // No dispatch has run until here, which is why the records could still be found by id.
    server.Release();
    const std::vector<HttpEvent> done = Completions(WaitFor(5));
    ASSERT_EQ(done.size(), 5u);
    for (const HttpEvent& e : done) EXPECT_EQ(e.v.at("result"), "late");
}
// A fetch of the runner's own (an image named by URL) ends in the routines it was given: the completion
// sees the whole body and names the event, the cleanup gets the payload back once the record goes.
TEST_F(Http, RunnerFetchEndsInItsOwnRoutines) {
    // Static, because lambdas that become plain function pointers cannot capture. For the same
    // reason the values are set again below: they would outlast a repeated run of the test.
    static std::string body;
    static int cleaned = 0;
    static int payload = 0;
    body.clear();
    cleaned = 0;
    const AsyncProcessFn complete = [](HTTP_REQ_CONTEXT* r, void* p, int32_t* outMap) -> int32_t {
        // Copied by length, since the body holds a zero byte.
        body.assign(reinterpret_cast<const char*>(r->data), size_t(int32_t(r->length)));
        EXPECT_EQ(p, &payload);
        // WaitFor counts events by this entry; without it the wait would run to its limit.
        const DsMapPair pairs[] = {{"http_status", double(r->httpStatus), nullptr}};
        *outMap = DsMap_CreateFromPairs(1, pairs);
        // The returned number becomes the subtype of the event, as checked below.
        return 60;
    };
    const AsyncCleanupFn cleanup = [](HTTP_REQ_CONTEXT* r) {
        EXPECT_EQ(r->payload, &payload);
        ++cleaned;
    };
    // A refused address calls neither routine: cleaned is 1 at the end although both calls passed
    // the cleanup. After a refusal the payload is still the caller's.
    EXPECT_EQ(Http_Fetch("ftp://127.0.0.1/", complete, cleanup, &payload), -1);
    EXPECT_GE(Http_Fetch(server.Url("/fixed").c_str(), complete, cleanup, &payload), 0);
    const std::vector<HttpEvent> done = Completions(WaitFor(1));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].subtype, 60);
    EXPECT_EQ(done[0].Num("http_status"), 200);
    EXPECT_EQ(body, std::string("hello\0world", 11));
    // The cleanup ran once, after the completion, and the record has left the queue.
    EXPECT_EQ(cleaned, 1);
    EXPECT_EQ(AsyncQueue_Count(), 0);
}
}  // namespace
