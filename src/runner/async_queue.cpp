/*
 * Keeps request records in one singly linked list and turns finished ones into events. A record
 * links itself in as it is constructed, and its state is later set to complete by its owner, its
 * poll routine or a lookup by id. The dispatch pass then unlinks it, performs its event and
 * deletes it. The list is changed only under the queue lock, which one thread may take again while
 * holding it: the pass deletes records, and their destructor locks too.
 */
#include "runner/async_queue.h"

#include <cstdlib>
#include <cstring>

namespace {
struct AsyncQueueState {
    HTTP_REQ_CONTEXT* head = nullptr;
    // The last record, so that an append never walks the list (a step may post thousands of events).
    HTTP_REQ_CONTEXT* tail = nullptr;
    // Atomic because the id functions below use it without the queue lock.
    std::atomic<int32_t> nextId{0};
};
AsyncQueueState g_AsyncQueue;
}  // namespace

namespace {
// Takes `record` out of the list, `prev` standing before it (null at the head).
void Unlink(HTTP_REQ_CONTEXT* prev, HTTP_REQ_CONTEXT* record) {
    (prev ? prev->next : g_AsyncQueue.head) = record->next;
    // Removing the only record leaves prev null, so head and tail become null together.
    if (g_AsyncQueue.tail == record) g_AsyncQueue.tail = prev;
    record->next = nullptr;
}

Mutex& QueueMutex() {
    static Mutex m("HttpMutex");
    return m;
}
}  // namespace

AsyncQueueLock::AsyncQueueLock() : MutexLock(QueueMutex()) {}

int32_t AsyncQueue_NextId() { return g_AsyncQueue.nextId.load(); }
int32_t AsyncQueue_TakeId() { return g_AsyncQueue.nextId++; }

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* urlText, int32_t size, AsyncProcessFn processFn, AsyncCleanupFn cleanupFn,
                                   void* payloadPtr, bool appendAtTail, bool takeId)
    : process(processFn), cleanup(cleanupFn), payload(payloadPtr) {
    AsyncQueueLock hold;
    if (size > 0) {
        data = static_cast<uint8_t*>(std::malloc(size_t(size)));
        if (data) std::memset(data, 0xFF, size_t(size));
    }
    // A failed allocation gives capacity 0, so capacity never promises bytes that data lacks.
    capacity = data ? size : 0;
    if (urlText) url = strdup(urlText);
    requestId = takeId ? g_AsyncQueue.nextId++ : -1;
    if (appendAtTail && g_AsyncQueue.head) {
        g_AsyncQueue.tail->next = this;
        g_AsyncQueue.tail = this;
    } else {
        // An append to an empty list also lands here; next is then null and the record becomes the
        // tail as well.
        next = g_AsyncQueue.head;
        g_AsyncQueue.head = this;
        if (!next) g_AsyncQueue.tail = this;
    }
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    AsyncQueueLock hold;
    std::free(data);
    std::free(url);
    url = nullptr;
}

int AsyncQueue_Dispatch(const AsyncDispatchHost& host) {
    AsyncQueueLock hold;
    host.lockData();
    int dispatched = 0;
    HTTP_REQ_CONTEXT* prev = nullptr;
    HTTP_REQ_CONTEXT* r = g_AsyncQueue.head;
    while (r) {
        if (!r->isActive) {
            prev = r, r = r->next;
            continue;
        }
        if (r->poll) r->poll(r);
        // Read after poll, so a record that poll completes is dispatched in this same pass.
        const int32_t state = r->requestState;
        if (state == kAsyncProgress) {
            if (r->process) {
                const int32_t map = host.progressMap(r);
                host.perform(kAsyncProgressSubtype, map);
                if (map >= 0) host.destroyMap(map);
            }
            prev = r, r = r->next;
        } else if (state == kAsyncComplete) {
            // Unlinked before any callback, so event code can no longer find this record by id or
            // remove it.
            Unlink(prev, r);
            int32_t map = -1;
            if (r->process) {
                const int32_t subtype = r->process(r, r->payload, &map);
                if (subtype >= 60) host.perform(subtype, map);
            }
            // Outside the subtype test: a map built for a subtype of, say, 0 performs no event but
            // is still destroyed.
            if (map >= 0) host.destroyMap(map);
            if (r->cleanup) r->cleanup(r);
            delete r;
            ++dispatched;
            // The callbacks may have changed the list, so the old prev cannot be relied on.
            prev = nullptr;
            r = g_AsyncQueue.head;
        } else {
            prev = r, r = r->next;
        }
    }
    host.unlockData();
    return dispatched;
}

bool AsyncQueue_Remove(HTTP_REQ_CONTEXT* record) {
    AsyncQueueLock hold;
    for (HTTP_REQ_CONTEXT *prev = nullptr, *r = g_AsyncQueue.head; r; prev = r, r = r->next) {
        if (r != record) continue;
        Unlink(prev, r);
        return true;
    }
    return false;
}

bool AsyncQueue_CompleteById(int32_t requestId, int32_t status) {
    AsyncQueueLock hold;
    for (HTTP_REQ_CONTEXT* r = g_AsyncQueue.head; r; r = r->next)
        if (r->requestId == requestId) {
            r->httpStatus = status;
            r->requestState = kAsyncComplete;
            return true;
        }
    return false;
}

HTTP_REQ_CONTEXT* AsyncQueue_FindById(int32_t requestId) {
    AsyncQueueLock hold;
    for (HTTP_REQ_CONTEXT* r = g_AsyncQueue.head; r; r = r->next)
        if (r->requestId == requestId) return r;
    return nullptr;
}

// The head goes by reference, so it is read only after CountList has taken the lock.
int AsyncQueue_Count() { return AsyncQueue_CountList(g_AsyncQueue.head, &HTTP_REQ_CONTEXT::next); }

void AsyncQueue_Clear() {
    AsyncQueueLock hold;
    // Rereading the head each round also removes records that a cleanup routine adds; process is
    // not called, so no events are performed.
    while (HTTP_REQ_CONTEXT* r = g_AsyncQueue.head) {
        Unlink(nullptr, r);
        if (r->cleanup) r->cleanup(r);  // the owner's payload
        delete r;
    }
}
