// Asynchronous saves and loads of buffers, single or in named groups. The files are written or read by
// the request's poll on the main thread in the first dispatch pass after the start, and the Other event
// 72 with {"id", "status", "error"} is performed in the same pass. A save takes a snapshot of its bytes
// when it is asked for; a pending load holds a use of its buffer, so the buffer cannot be deleted before
// the load has filled it.
#pragma once
#include <cstdint>

class IBuffer;
struct RValue;

// -1 inside a group, else the request id (also -1 when refused).
int32_t BufferAsync_Save(int32_t buffer, const char* name, int64_t offset, int64_t size);
int32_t BufferAsync_Load(int32_t buffer, const char* name, int64_t offset, int64_t size);
void BufferAsync_GroupBegin(const char* name);
int32_t BufferAsync_GroupEnd();
// 1 for the kept options "subtitle", "slottitle" and "showdialog", else 0.
int32_t BufferAsync_GroupOption(const char* name, const RValue& value);
// Pending lists, the open group and the options dropped.
void BufferAsync_ResetState();
