/*
 * Passes bytes through a circular array under one mutex, in at most two copies per call. Both
 * positions stay within 0 to size - 1, and equal positions mean empty.
 */
#include "audio/al/ring_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/memory_manager.h"

RingBuffer::RingBuffer(int size) : lock_("QDRingBufferMutex"), size_(std::max(size, 1)) {
    data_ = static_cast<uint8_t*>(QD_ALLOC(size_t(size_), true));
}

RingBuffer::~RingBuffer() { MemoryManager_Free(data_); }

int RingBuffer::Available() {
    MutexLock hold(lock_);
    return (write_ + size_ - read_) % size_;
}

int RingBuffer::Read(void* destination, int bytes) {
    if (!destination || bytes <= 0) return 0;
    MutexLock hold(lock_);
    const int k = std::min((write_ + size_ - read_) % size_, bytes);
    // The run up to the array's end; the rest comes from its start. With size 8, read_ 6 and k 5,
    // it copies 2 bytes, then 3, and read_ becomes 3.
    const int first = std::min(k, size_ - read_);
    memcpy(destination, data_ + read_, size_t(first));
    memcpy(static_cast<uint8_t*>(destination) + first, data_, size_t(k - first));
    read_ = (read_ + k) % size_;
    return k;
}

int RingBuffer::Write(const void* source, int bytes) {
    if (!source || bytes <= 0) return 0;
    MutexLock hold(lock_);
    // The extra 1 keeps one byte unused: an empty ring of 8 accepts 7.
    const int k = std::min((read_ + size_ - write_ - 1) % size_, bytes);
    const int first = std::min(k, size_ - write_);
    memcpy(data_ + write_, source, size_t(first));
    memcpy(data_, static_cast<const uint8_t*>(source) + first, size_t(k - first));
    write_ = (write_ + k) % size_;
    return k;
}
