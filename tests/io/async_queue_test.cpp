// The asynchronous request queue: order of posted events, posts made during the pass, completed requests
// last-created first, progress events and subtypes that reach no instance.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "io/async_events.h"
#include "io/buffer.h"
#include "io/io_lib_state.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "runner/async_queue.h"

namespace {
std::vector<std::pair<int32_t, int32_t>> g_QueuePerformed;  // subtype, map
void (*g_QueueDuring)(int32_t subtype) = nullptr;

void QueuePerform(int32_t subtype, int32_t map) {
    g_QueuePerformed.push_back({subtype, map});
    if (g_QueueDuring) g_QueueDuring(subtype);
}
bool QueueDestroy(int32_t map) {
    if (!DsMap_Lookup(map)) return false;
    DsMap_Destroy(map);
    return true;
}
int32_t QueueProgress(HTTP_REQ_CONTEXT* r) { return Async_HttpProgress(r); }
const AsyncDispatchHost kQueueHost = {DsMutex_Lock, DsMutex_Unlock, QueuePerform, QueueDestroy, QueueProgress};

int32_t QueueNewMap() { return DsMap_CreateFromPairs(0, nullptr); }

class AsyncQueue : public ::testing::Test {
protected:
    void SetUp() override { g_QueuePerformed.clear(); }
    void TearDown() override {
        g_QueueDuring = nullptr;
        FileIO_ResetState();
    }
};

TEST_F(AsyncQueue, PostsRunInOrderInTheNextPassAndPostsDuringThePassRunInIt) {
    const int32_t a = QueueNewMap(), b = QueueNewMap();
    Async_PostEvent(a, 70);
    Async_PostEvent(b, 71);
    EXPECT_TRUE(g_QueuePerformed.empty());
    g_QueueDuring = [](int32_t subtype) {
        if (subtype == 70) Async_PostEvent(QueueNewMap(), 75);
    };
    EXPECT_EQ(AsyncQueue_Dispatch(kQueueHost), 3);
    ASSERT_EQ(g_QueuePerformed.size(), 3u);
    EXPECT_EQ(g_QueuePerformed[0], std::make_pair(70, a));
    EXPECT_EQ(g_QueuePerformed[1], std::make_pair(71, b));
    EXPECT_EQ(g_QueuePerformed[2].first, 75);
    // Every map is gone after its event.
    for (const auto& [subtype, map] : g_QueuePerformed) EXPECT_EQ(DsMap_Lookup(map), nullptr) << subtype;
    EXPECT_EQ(AsyncQueue_Count(), 0);
}

TEST_F(AsyncQueue, CompletedRequestsRunLastCreatedFirstAndProgressRunsOnEveryPass) {
    // Owner-completed records go to the head.
    auto* first = new HTTP_REQ_CONTEXT(nullptr, 0, [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return 60; }, nullptr, nullptr, false);
    auto* second = new HTTP_REQ_CONTEXT(nullptr, 0, [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return 69; }, nullptr, nullptr, false);
    EXPECT_EQ(second->requestId, first->requestId + 1);
    auto* downloading = new HTTP_REQ_CONTEXT("http://x/", 16, [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return 62; }, nullptr,
                                             nullptr, false);
    downloading->requestState = kAsyncProgress;
    EXPECT_EQ(downloading->data[15], 0xFF);
    first->requestState = kAsyncComplete;
    second->requestState = kAsyncComplete;
    AsyncQueue_Dispatch(kQueueHost);
    // The download stands first: one progress event before each completed record and one more after.
    std::vector<int32_t> subtypes;
    for (const auto& p : g_QueuePerformed) subtypes.push_back(p.first);
    EXPECT_EQ(subtypes, (std::vector<int32_t>{62, 69, 62, 60, 62}));
    EXPECT_EQ(AsyncQueue_Count(), 1);
    g_QueuePerformed.clear();
    AsyncQueue_Dispatch(kQueueHost);
    EXPECT_EQ(g_QueuePerformed.size(), 1u);  // once per pass
}

TEST_F(AsyncQueue, ASubtypeNoInstanceHasIsStillRemovedAndCleanedUp) {
    const int32_t map = QueueNewMap();
    const int32_t buffer = Buffer_Create(4, eBuffer_Fixed, 1);
    Async_PostEventWithBuffer(map, buffer, 63);
    AsyncQueue_Dispatch(kQueueHost);
    EXPECT_EQ(AsyncQueue_Count(), 0);
    EXPECT_EQ(DsMap_Lookup(map), nullptr);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    // Below 60: no event, the map is still destroyed.
    const int32_t quiet = QueueNewMap();
    Async_PostEvent(quiet, 12);
    g_QueuePerformed.clear();
    AsyncQueue_Dispatch(kQueueHost);
    EXPECT_TRUE(g_QueuePerformed.empty());
    EXPECT_EQ(DsMap_Lookup(quiet), nullptr);
}

// A record of the test with the given subtype, appended at the tail or pushed at the head.
HTTP_REQ_CONTEXT* QueueRecord(int32_t subtype, bool atTail) {
    auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, [](HTTP_REQ_CONTEXT*, void* p, int32_t*) { return int32_t(intptr_t(p)); },
                                   nullptr, reinterpret_cast<void*>(intptr_t(subtype)), atTail);
    r->requestState = kAsyncComplete;
    return r;
}

std::vector<int32_t> DispatchedSubtypes() {
    g_QueuePerformed.clear();
    AsyncQueue_Dispatch(kQueueHost);
    std::vector<int32_t> subtypes;
    for (const auto& p : g_QueuePerformed) subtypes.push_back(p.first);
    return subtypes;
}

// An append takes the list's last record as it is known, never by walking the list (a step may post
// thousands of events): with the chain cut by hand after the first record, the new one still follows the
// real last one. The last record stays known through removals at the tail, head pushes and a pass.
TEST_F(AsyncQueue, AnAppendGoesAfterTheLastRecordWithoutWalkingTheList) {
    HTTP_REQ_CONTEXT* a = QueueRecord(70, true);
    HTTP_REQ_CONTEXT* b = QueueRecord(71, true);
    a->next = nullptr;  // a walk from the head would now end at a
    HTTP_REQ_CONTEXT* c = QueueRecord(72, true);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(a->next, nullptr);
    a->next = b;

    // The last record taken out: its predecessor is the last.
    ASSERT_TRUE(AsyncQueue_Remove(c));
    delete c;
    HTTP_REQ_CONTEXT* d = QueueRecord(73, true);
    EXPECT_EQ(b->next, d);
    // A push at the head leaves the tail alone.
    QueueRecord(60, false);
    QueueRecord(74, true);
    EXPECT_EQ(DispatchedSubtypes(), (std::vector<int32_t>{60, 70, 71, 73, 74}));
    // Emptied by the pass: the next record is head and tail at once.
    EXPECT_EQ(AsyncQueue_Count(), 0);
    QueueRecord(75, true);
    QueueRecord(61, false);
    QueueRecord(70, true);
    EXPECT_EQ(DispatchedSubtypes(), (std::vector<int32_t>{61, 75, 70}));
    // Emptied by the end of a run.
    QueueRecord(71, true);
    AsyncQueue_Clear();
    QueueRecord(72, true);
    QueueRecord(73, true);
    EXPECT_EQ(DispatchedSubtypes(), (std::vector<int32_t>{72, 73}));
}

// 10^5 events posted in one step are performed in the order of posting in one pass.
TEST_F(AsyncQueue, ManyEventsOfOneStepKeepTheirOrder) {
    constexpr int kCount = 100000;
    for (int i = 0; i < kCount; ++i) QueueRecord(60 + i % 16, true);
    const std::vector<int32_t> got = DispatchedSubtypes();
    ASSERT_EQ(got.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i)
        if (got[size_t(i)] != 60 + i % 16) FAIL() << "event " << i << " out of order";
}

}  // namespace
