// A worker thread with a stop request; the owner makes, starts, asks to stop, joins and deletes it.
#pragma once
#include <atomic>
#include <cstdint>

class Mutex;

class Thread {
public:
    // The thread body; its result ends the thread.
    using Routine = int (*)(Thread* thread);

    Thread();
    // Asks the routine to stop and waits for it when the owner has not joined yet.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Priority 0 below normal, 1 normal, 2 time-critical; any other value leaves the priority alone.
    // Lowering works for every user; raising needs privileges on Linux and is silently skipped.
    // False (lastError set, running cleared) when the thread cannot be created.
    bool Start(Routine routine, void* userData, int priority);
    // Waits without limit for the thread to end.
    void Join();
    void RequestStop() { stopRequested.store(1, std::memory_order_relaxed); }
    bool StopRequested() const { return stopRequested.load(std::memory_order_relaxed) != 0; }
    bool Running() const { return running.load(std::memory_order_acquire) != 0; }
    // Result of the routine once it has returned.
    int ExitCode() const { return m_exitCode; }

    void* handle = nullptr;  // std::thread, null before start
    uint32_t lastError = 0;  // error code of a failed start
    std::atomic<uint8_t> stopRequested{0};
    std::atomic<uint8_t> running{0};
    void* userData = nullptr;
    Routine routine = nullptr;
    Mutex* termMutex = nullptr;  // "TermMutex"

private:
    static void Entry(Thread* self);
    int m_priority = 1;
    int m_exitCode = 0;
};
