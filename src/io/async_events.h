// Finished events posted into the asynchronous request queue from any thread: a ready map and its
// Other-event subtype, performed in the next dispatch pass in the order of posting; the map (and the
// buffer handed over with it) is destroyed after the event.
#pragma once
#include <cstdint>

struct HTTP_REQ_CONTEXT;

void Async_PostEvent(int32_t map, int32_t subtype);
void Async_PostEventWithBuffer(int32_t map, int32_t buffer, int32_t subtype);
// The same for a result whose request took its id already: the posting takes no id of the counter.
void Async_PostEventKeepingIds(int32_t map, int32_t subtype);
// The process routine of a dialog request (runner/dialogs.h): its result entries in a new map, and the
// Dialog event's subtype; no event when the map cannot be made (the next dialog is shown either way).
int32_t Async_DialogResult(HTTP_REQ_CONTEXT* record, void* payload, int32_t* outMap);
// The map of a progress event 62: "id", "status" 1, "url", "contentLength", "sizeDownloaded".
int32_t Async_HttpProgress(HTTP_REQ_CONTEXT* record);
