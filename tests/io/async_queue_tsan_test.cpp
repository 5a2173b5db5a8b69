// Posts into the asynchronous request queue from four threads while the main thread dispatches.
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "io/async_events.h"
#include "io/io_lib_state.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "runner/async_queue.h"

namespace {
// Four threads each post 50 events of subtype 70 while the main thread keeps dispatching, adding
// up what each pass reports until it reaches 4 * 50 = 200.
int g_ThreadPerformed = 0;
void ThreadPerform(int32_t, int32_t) { ++g_ThreadPerformed; }
bool ThreadDestroy(int32_t map) {
    if (!DsMap_Lookup(map)) return false;
    DsMap_Destroy(map);
    return true;
}
int32_t ThreadNoProgress(HTTP_REQ_CONTEXT*) { return -1; }
const AsyncDispatchHost kThreadHost = {DsMutex_Lock, DsMutex_Unlock, ThreadPerform, ThreadDestroy, ThreadNoProgress};

TEST(AsyncQueueThreads, PostsFromFourThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) {
                int32_t map;
                {
                    // The map is created under the mutex because four threads create maps at once;
                    // the inner scope ends the hold before Async_PostEvent is called.
                    DsMutexHold hold;
                    map = DsMap_CreateFromPairs(0, nullptr);
                }
                Async_PostEvent(map, 70);
            }
        });
    int dispatched = 0;
    while (dispatched < 200) {
        dispatched += AsyncQueue_Dispatch(kThreadHost);
        std::this_thread::yield();
    }
    // The join comes after the loop, so passes overlap with threads that are still posting.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(dispatched, 200);
    EXPECT_EQ(g_ThreadPerformed, 200);
    FileIO_ResetState();
}
}  // namespace
