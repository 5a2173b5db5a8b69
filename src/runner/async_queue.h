// The asynchronous request queue: one process-wide list of request records through which results reach
// scripts as asynchronous events. Owners put records in and complete them later (state 7); any thread may
// post a finished event. Once per step the engine's asynchronous phase runs the dispatch pass: each
// completed record is asked by its process routine for a map and an event subtype, the event is performed
// with `async_load` naming the map, the map is destroyed, the cleanup routine runs and the record is
// deleted; the walk then starts again from the head, so records posted by event code during the pass are
// dispatched in the same pass.
//
// Locks: "HttpMutex" guards the list (creation, deletion, the pass); the pass also holds the data
// structures' "DsMutex", always taken after "HttpMutex". A worker thread writes only the atomic fields of
// its own record; the main thread reads a body only after its worker has ended.
//
// The map of a record's response headers is made by the owner that needs one (this layer cannot make
// maps); `headersMap` stays -1 otherwise.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/mutex.h"

struct HTTP_REQ_CONTEXT;
// Builds the event's map (its index into *outMap) and names the subtype; below 60 performs no event.
using AsyncProcessFn = int32_t (*)(HTTP_REQ_CONTEXT* record, void* payload, int32_t* outMap);
using AsyncCleanupFn = void (*)(HTTP_REQ_CONTEXT* record);
using AsyncPollFn = void (*)(HTTP_REQ_CONTEXT* record);

constexpr int32_t kAsyncCreated = 1;
constexpr int32_t kAsyncProgress = 3;  // body arriving: a progress event on every pass
constexpr int32_t kAsyncComplete = 7;
constexpr int32_t kAsyncProgressSubtype = 62;

struct HTTP_REQ_CONTEXT {
    // Links the record: at the tail when asked and the list is not empty, else at the head. Its id is
    // the id counter's value before the call; a record made with takeId false (a finished event whose
    // request already has its id) takes none and keeps the id -1.
    HTTP_REQ_CONTEXT(const char* url, int32_t capacity, AsyncProcessFn process, AsyncCleanupFn cleanup, void* payload,
                     bool appendAtTail, bool takeId = true);
    // The record must be out of the list.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    std::atomic<uint8_t> isActive{1};
    std::atomic<int32_t> requestState{kAsyncCreated};
    AsyncProcessFn process = nullptr;
    AsyncCleanupFn cleanup = nullptr;
    AsyncPollFn poll = nullptr;  // called on every pass by owners that work on the main thread
    void* payload = nullptr;
    char* url = nullptr;
    int32_t requestId = 0;
    std::atomic<int32_t> httpStatus{200};
    int32_t headersMap = -1;
    uint8_t* data = nullptr;  // capacity bytes of 0xFF at creation
    int32_t capacity = 0;
    std::atomic<int32_t> length{0};
    std::atomic<int32_t> contentLength{-1};
};

// What the pass calls above this layer: the engine passes it in.
struct AsyncDispatchHost {
    void (*lockData)();                            // "DsMutex", taken after "HttpMutex"
    void (*unlockData)();
    void (*perform)(int32_t subtype, int32_t map);  // the asynchronous Other event with `async_load`
    bool (*destroyMap)(int32_t map);                // true when the slot held a map
    int32_t (*progressMap)(HTTP_REQ_CONTEXT* record);  // the map of a progress event 62
};

// Holds the queue's lock (the records, and what requests share with their threads) while it lives.
class AsyncQueueLock : public MutexLock {
public:
    AsyncQueueLock();
};
// The length of a list of records (the queue's own, or one a request kind keeps through its link field),
// counted under the queue's lock.
template <typename Record>
int AsyncQueue_CountList(Record* const& head, Record* Record::*link) {
    AsyncQueueLock hold;
    int n = 0;
    for (Record* r = head; r; r = r->*link) ++n;
    return n;
}
// The id the next record gets.
int32_t AsyncQueue_NextId();
// Takes the counter's value for a request that has no record of its own and advances the counter.
int32_t AsyncQueue_TakeId();
// The dispatch pass; the number of records dispatched.
int AsyncQueue_Dispatch(const AsyncDispatchHost& host);
// Takes the record out of the list without deleting it (the owner deletes it); false when it was not in.
bool AsyncQueue_Remove(HTTP_REQ_CONTEXT* record);
// Marks the record with that id complete with its status; false when there is none.
bool AsyncQueue_CompleteById(int32_t requestId, int32_t status);
// The record with that id, null when there is none; the caller holds an AsyncQueueLock while it uses it.
HTTP_REQ_CONTEXT* AsyncQueue_FindById(int32_t requestId);
// Records in the list.
int AsyncQueue_Count();
// The end of a run: every record is deleted after its cleanup routine; the id counter stays, so
// ids are unique for the life of the process.
void AsyncQueue_Clear();
