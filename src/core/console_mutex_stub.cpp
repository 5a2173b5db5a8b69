// Temporary bodies for the mutex and console headers; replaced by the full implementation.
#include "core/console.h"
#include "core/mutex.h"
#include <cstdio>
#include <mutex>

Mutex::Mutex(const char* name) { Init(name); }
Mutex::~Mutex() { delete static_cast<std::recursive_mutex*>(m_section); }
// A repeated call keeps the existing lock object, so a lock in use is not replaced.
void Mutex::Init(const char*) { if (!m_section) m_section = new std::recursive_mutex; }
// The holding thread may lock again, but must unlock as many times before another thread gets in.
bool Mutex::Lock() { static_cast<std::recursive_mutex*>(m_section)->lock(); return true; }
void Mutex::Unlock() { static_cast<std::recursive_mutex*>(m_section)->unlock(); }

namespace {
struct StdoutConsole : tagIConsole {
    void Output(const char* fmt, ...) override {
        if (!fmt) return;
        va_list ap; va_start(ap, fmt); vprintf(fmt, ap); va_end(ap);
    }
};
StdoutConsole g_main, g_debug, g_quiet;
ConsoleSettings g_settings;
}
tagIConsole* MainConsole = &g_main;
tagIConsole* DebugConsole = &g_debug;
tagIConsole* QuietConsole = &g_quiet;
// Copies only the pointers to the file names, so the caller's strings must outlive their use here.
void Console_Configure(const ConsoleSettings& s) { g_settings = s; }
const ConsoleSettings& Console_Settings() { return g_settings; }
