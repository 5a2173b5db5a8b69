// Named, re-entrant critical section and a worker thread with a stop request.
#pragma once
#include <cstdint>

class Mutex {
public:
    explicit Mutex(const char* name = nullptr);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void Init(const char* name);
    bool Lock();
    void Unlock();
private:
    void* m_section = nullptr;  // std::recursive_mutex, kept out of this header
};

// RAII guard over a Mutex.
class MutexLock {
public:
    explicit MutexLock(Mutex& m) : m_(m) { m_.Lock(); }
    ~MutexLock() { m_.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
private:
    Mutex& m_;
};
