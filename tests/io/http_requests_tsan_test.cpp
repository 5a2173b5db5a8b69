// HTTP workers under ThreadSanitizer: nine transfers (eight workers and one waiting) write their records
// while the main thread's dispatch passes read them for progress events, join finished workers and
// start the waiting one.
#include <gtest/gtest.h>

#include "io/async_events.h"
#include "io/http_requests.h"
#include "io/http_test_server.h"
#include "io/io_lib_state.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "platform/os/os_clock.h"
#include "runner/async_queue.h"

namespace {
int g_Completed = 0;
int g_Progress = 0;
void TsanPerform(int32_t subtype, int32_t map) {
    if (subtype != kHttpEvent || !DsMap_Lookup(map)) return;
    bool progress = false;
    DsMap_Lookup(map)->ForEach([&](const DsMapEntry& e) {
        if (RValue_GetText(&e.key) && std::string(RValue_GetText(&e.key)) == "status" && e.value.val == 1) progress = true;
    });
    ++(progress ? g_Progress : g_Completed);
}
bool TsanDestroy(int32_t map) {
    if (!DsMap_Lookup(map)) return false;
    DsMap_Destroy(map);
    return true;
}
const AsyncDispatchHost kTsanHost = {DsMutex_Lock, DsMutex_Unlock, TsanPerform, TsanDestroy, Async_HttpProgress};

TEST(HttpWorkers, TransfersAndDispatchPassesShareRecordsSafely) {
    FileIO_ResetState();
    {
        testsupport::HttpTestServer server;
        const std::string url = server.Url("/slow");
        for (int i = 0; i < 9; ++i)
            ASSERT_GE(Http_Start(HttpKind::kGet, url.c_str(), "GET", nullptr, nullptr, 0, HttpTarget::kText, nullptr, -1), 0);
        for (int i = 0; i < 4000 && g_Progress == 0; ++i) {
            AsyncQueue_Dispatch(kTsanHost);
            OS_SleepMicros(1000);
        }
        server.Release();
        for (int i = 0; i < 4000 && g_Completed < 9; ++i) {
            AsyncQueue_Dispatch(kTsanHost);
            OS_SleepMicros(1000);
        }
    }
    EXPECT_EQ(g_Completed, 9);
    EXPECT_GT(g_Progress, 0);
    EXPECT_EQ(Http_RunningCount(), 0);
    // A run that ends with transfers under way stops them and joins their workers.
    testsupport::HttpTestServer again;
    Http_Start(HttpKind::kGet, again.Url("/slow").c_str(), "GET", nullptr, nullptr, 0, HttpTarget::kText, nullptr, -1);
    FileIO_ResetState();
    EXPECT_EQ(Http_RunningCount(), 0);
    EXPECT_EQ(AsyncQueue_Count(), 0);
}
}  // namespace
