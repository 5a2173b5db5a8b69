#include "core/thread.h"

#include "core/mutex.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>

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
    // Linux priorities are per-thread nice values. Below normal is one step nicer than the process;
    // time-critical asks for the highest, which unprivileged users are refused: that is ignored.
    if (self->m_priority == 0 || self->m_priority == 2) {
        pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
        errno = 0;
        int base = getpriority(PRIO_PROCESS, 0);
        if (errno == 0) {
            int nice = self->m_priority == 0 ? base + 1 : -20;
            if (nice > 19) nice = 19;
            setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
        }
    }
    self->m_exitCode = self->routine ? self->routine(self) : 0;
    self->running.store(0, std::memory_order_release);
}
