#include "core/mutex.h"

#include <mutex>

// The name is not kept: it only documents the lock at the place that makes it.
Mutex::Mutex(const char* name) { Init(name); }

Mutex::~Mutex() {
    delete static_cast<std::recursive_mutex*>(m_section);
    m_section = nullptr;
}

void Mutex::Init(const char*) {
    if (!m_section) m_section = new std::recursive_mutex;
}

bool Mutex::Lock() {
    static_cast<std::recursive_mutex*>(m_section)->lock();
    return true;
}

void Mutex::Unlock() { static_cast<std::recursive_mutex*>(m_section)->unlock(); }
