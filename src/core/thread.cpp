/*
 * Runs a routine on a std::thread, with atomic flags for the stop request and the running state.
 * The routine has to poll StopRequested itself, as Join waits until it returns.
 */
#include "core/thread.h"

#include "core/mutex.h"
#include "platform/os/os_thread.h"

#include <system_error>
#include <thread>

Thread::Thread() : termMutex(new Mutex("TermMutex")) {}

Thread::~Thread() {
    if (handle) {
        // An owner that forgot to join would otherwise leave a thread running on freed state.
        RequestStop();
        Join();
    }
    delete termMutex;
}

bool Thread::Start(Routine body, void* data, int priority) {
    routine = body;
    userData = data;
    m_priority = priority;
    // Set before the thread exists, since Entry may clear it before Start returns.
    running.store(1, std::memory_order_release);
    try {
        handle = new std::thread(&Thread::Entry, this);
    } catch (const std::system_error& e) {
        lastError = static_cast<uint32_t>(e.code().value());
        running.store(0, std::memory_order_release);
        handle = nullptr;
        return false;
    }
    return true;
}

void Thread::Join() {
    auto* t = static_cast<std::thread*>(handle);
    if (!t) return;
    if (t->joinable()) t->join();
    delete t;
    handle = nullptr;
}

void Thread::Entry(Thread* self) {
    OS_SetCurrentThreadPriority(self->m_priority);
    // Stored before the release below, so whoever then sees Running() false reads the final code.
    self->m_exitCode = self->routine ? self->routine(self) : 0;
    self->running.store(0, std::memory_order_release);
}
