// Texts of the platform layer (a device that cannot start, a dialog printed instead of shown). The
// platform includes nothing above it: start-up points the sink at the runner's consoles. Until it
// does, texts go to standard error.
#pragma once

enum OsLogLevel { OS_LOG_MAIN = 0, OS_LOG_DEBUG = 1 };
using OsLogSink = void (*)(OsLogLevel level, const char* text);
// A null sink restores standard error.
void OS_SetLogSink(OsLogSink sink);
OsLogSink OS_GetLogSink();
void OS_Log(OsLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
