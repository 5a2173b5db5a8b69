/*
 * Creates queue records that are complete from the start, so a finished result takes the same
 * dispatch path as a real request. The payload carries the ids: the process routine hands out the
 * map and subtype, and the cleanup routine destroys what the payload names. Two more routines
 * build the result maps for dialogs and download progress.
 */
#include "io/async_events.h"

#include "io/buffer.h"
#include "lib/ds_builtins.h"
#include "lib/ds_map.h"
#include "runner/dialogs.h"
#include "runner/async_queue.h"

namespace {
struct AsyncEventPayload {
    int32_t map;
    int32_t subtype;
    int32_t buffer;  // deleted after the event; -1 for none
};

int32_t AsyncEvent_Process(HTTP_REQ_CONTEXT*, void* payload, int32_t* outMap) {
    const auto* p = static_cast<const AsyncEventPayload*>(payload);
    *outMap = p->map;
    return p->subtype;
}

void AsyncEvent_Cleanup(HTTP_REQ_CONTEXT* record) {
    auto* p = static_cast<AsyncEventPayload*>(record->payload);
    if (!p) return;
    // The event may already have destroyed the map, hence the lookup first.
    if (p->map >= 0 && DsMap_Lookup(p->map)) DsMap_Destroy(p->map);
    if (p->buffer >= 0) Buffer_Delete(p->buffer);
    delete p;
    // Cleared so that a repeated cleanup stops at the null test.
    record->payload = nullptr;
}
// A dialog's result entries, written straight into a new map.
class DialogResultMap : public IDialogResultMap {
public:
    // Made together with the object; a negative id means failure, and the Add calls then do
    // nothing.
    int32_t map = DsMap_CreateFromPairs(0, nullptr);
    void AddNumber(const char* key, double value) override {
        if (map >= 0) DsMap_AddRealDirect(map, key, value);
    }
    void AddString(const char* key, const char* value) override {
        if (map >= 0) DsMap_AddString(map, key, value ? value : "");
    }
};
}  // namespace

int32_t Async_DialogResult(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap) {
    DialogResultMap m;
    const int subtype = InputQuery_Result(static_cast<DIALOG_REQ_CONTEXT*>(record), &m);
    // Tested only after the query, which therefore runs even without a map.
    if (m.map < 0) return 0;
    *outMap = m.map;
    return subtype;
}

void Async_PostEventWithBuffer(int32_t map, int32_t buffer, int32_t subtype) {
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncEvent_Process, AsyncEvent_Cleanup,
                                        new AsyncEventPayload{map, subtype, buffer}, true);
    record->requestState = kAsyncComplete;
}

void Async_PostEvent(int32_t map, int32_t subtype) { Async_PostEventWithBuffer(map, -1, subtype); }

void Async_PostEventKeepingIds(int32_t map, int32_t subtype) {
    // Differs from the ordinary posting only in the last argument, false, which leaves the id
    // counter alone.
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncEvent_Process, AsyncEvent_Cleanup,
                                        new AsyncEventPayload{map, subtype, -1}, true, false);
    record->requestState = kAsyncComplete;
}

int32_t Async_HttpProgress(HTTP_REQ_CONTEXT* record) {
    const DsMapPair pairs[] = {
        {"id", double(record->requestId), nullptr},
        {"status", 1, nullptr},
        {"url", 0, record->url ? record->url : ""},
        {"contentLength", double(record->contentLength), nullptr},
        {"sizeDownloaded", double(record->length), nullptr},
    };
    // The count must match the entries listed above.
    return DsMap_CreateFromPairs(5, pairs);
}
