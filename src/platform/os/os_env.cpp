#include "platform/os/os_env.h"

#include <cstdlib>

#include <sys/utsname.h>

const char* OS_GetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }

std::string OS_UserDataFolder(bool roaming) {
    const char* xdg = OS_GetEnv(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = OS_GetEnv("HOME");
    if (!home || !*home) return {};
    return std::string(home) + (roaming ? "/.config" : "/.local/share");
}

const char* OS_KernelRelease() {
    static utsname info;
    static bool done = false;
    if (!done) done = uname(&info) == 0;
    return done ? info.release : nullptr;
}
