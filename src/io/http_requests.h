// HTTP requests of scripts and of the runner: each is a record of the asynchronous queue performed by a
// worker thread over platform/http; at most kHttpMaxWorkers run at once, the others wait (state 8 POST,
// 9 GET, 10 general) and start oldest first as workers end. While a body arrives the queue performs
// progress events (62); when the worker has ended, the record's poll marks it complete and its
// completion builds the event's map.
//
// A worker writes only its own record (the response bytes, their count, the status, the header lines,
// the error text) and the atomic state; the main thread reads the bytes and lines only after joining it.
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"
#include "runner/async_queue.h"

constexpr int kHttpMaxWorkers = 8;
constexpr int32_t kHttpEvent = 62;

enum class HttpTarget { kText, kFile, kBuffer, kNowhere };
// Which starter made a request: its waiting state while no worker is free.
enum class HttpKind { kGet, kPost, kRequest };

// Starts (or queues) a request; the request id, or -1 when none was made. body may be null.
// kFile names a save-area path in `target`; kBuffer a buffer id in `bufferId`.
int32_t Http_Start(HttpKind kind, const char* url, const char* method, const char* headerText, const uint8_t* body,
                   int64_t bodyLength, HttpTarget target, const char* filePath, int32_t bufferId);
// A GET of the runner's own (an image named by URL): the caller's routines build its event and free its
// payload. They are handed per request because the asset tables that decode the reply sit above io; the
// completion runs on the main thread in the asynchronous phase, the cleanup when the record is deleted
// (after its worker has ended). The request id, or -1 for another scheme (no request, no call).
int32_t Http_Fetch(const char* url, AsyncProcessFn complete, AsyncCleanupFn cleanup, void* payload);
// Workers running now.
int Http_RunningCount();
// Stops every transfer and joins its worker (the end of a run; before the queue is emptied).
void Http_ResetState();

QD_BUILTIN(F_HttpGet);
QD_BUILTIN(F_HttpGetFile);
QD_BUILTIN(F_HttpPostString);
QD_BUILTIN(F_HttpRequest);
