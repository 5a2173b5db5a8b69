// A byte ring between one writer thread and one reader thread. It holds at most size - 1 bytes, so that
// full and empty differ; a write beyond the free space drops the rest, a read beyond what is there takes
// what is there.
#pragma once
#include <cstdint>

#include "core/mutex.h"

class RingBuffer {
public:
    explicit RingBuffer(int size);
    ~RingBuffer();
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    int Available();
    // The bytes copied out / in.
    int Read(void* destination, int bytes);
    int Write(const void* source, int bytes);

private:
    Mutex lock_;
    uint8_t* data_ = nullptr;
    int size_ = 0;
    int read_ = 0;
    int write_ = 0;
};
