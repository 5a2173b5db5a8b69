/*
 * Answers questions about the user's surroundings from environment variables, uname and the
 * interface list. The folder functions share one rule that prefers an absolute XDG variable to a
 * path below HOME, and they only build text: no folder is created or tested. Language and region
 * are cut from LANG on each call, so a changed variable shows at once, while the kernel release is
 * kept after the first success.
 */
#include "platform/os/os_env.h"

#include <cstdlib>

#include <sys/utsname.h>
#include <ifaddrs.h>
#include <sys/socket.h>
#include <net/if.h>

const char* OS_GetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }

// A per-user folder by the XDG rule: the variable when it holds an absolute path, else below the home
// folder; empty when neither is known.
static std::string XdgFolder(const char* variable, const char* underHome) {
    const char* xdg = OS_GetEnv(variable);
    if (xdg && *xdg == '/') return xdg;
    const char* home = OS_GetEnv("HOME");
    if (!home || !*home) return {};
    return std::string(home) + underHome;
}

std::string OS_UserDataFolder(bool roaming) {
    return roaming ? XdgFolder("XDG_CONFIG_HOME", "/.config") : XdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string OS_UserCacheFolder() { return XdgFolder("XDG_CACHE_HOME", "/.cache"); }

const char* OS_KernelRelease() {
    static utsname info;
    // Set only by a successful uname, so a failed call is tried again next time. The returned text
    // lies in the static record and stays valid.
    static bool done = false;
    if (!done) done = uname(&info) == 0;
    return done ? info.release : nullptr;
}

namespace {
// LANG's language and territory: "ll[_TT][.codeset][@modifier]".
void SplitLang(std::string* language, std::string* region) {
    const char* lang = OS_GetEnv("LANG");
    std::string text = lang ? lang : "";
    // The codeset and modifier go first, so that "C.UTF-8" is already "C" when it is compared
    // below. "pt_br.UTF-8" becomes "pt_br" and ends as "pt" and "BR".
    const size_t end = text.find_first_of(".@");
    if (end != std::string::npos) text.resize(end);
    if (text == "C" || text == "POSIX") text.clear();
    const size_t bar = text.find('_');
    *language = text.substr(0, bar);
    *region = bar == std::string::npos ? std::string() : text.substr(bar + 1);
    // Only ASCII letters change case, whatever the process locale.
    for (char& c : *language) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (char& c : *region) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}
}  // namespace

std::string OS_LocaleLanguage() {
    std::string language, region;
    SplitLang(&language, &region);
    return language;
}

std::string OS_LocaleRegion() {
    std::string language, region;
    SplitLang(&language, &region);
    return region;
}

bool OS_IsNetworkConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (ifaddrs* a = list; a && !connected; a = a->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before the
        // family is read.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
        const int family = a->ifa_addr->sa_family;
        connected = (family == AF_INET || family == AF_INET6) && (a->ifa_flags & IFF_RUNNING);
    }
    freeifaddrs(list);
    return connected;
}
