// The process environment: variables, and the per-user folders the save area lives in.
#pragma once
#include <string>

// Value of an environment variable, null when it is not set. Valid until the environment changes.
const char* OS_GetEnv(const char* name);
// The per-user data folder without a trailing '/': $XDG_DATA_HOME (default ~/.local/share), or for
// roaming data $XDG_CONFIG_HOME (default ~/.config). A variable that is not an absolute path is
// ignored; empty when no home folder is known either.
std::string OS_UserDataFolder(bool roaming);
// The per-user cache folder without a trailing '/': $XDG_CACHE_HOME (default ~/.cache), by the same rules.
std::string OS_UserCacheFolder();
// The kernel's release text ("6.1.0-18-amd64"), null when the system does not tell.
const char* OS_KernelRelease();
// True when an interface other than the loopback one is up and has an address.
bool OS_IsNetworkConnected();
// The language and the region of the user's locale from LANG ("de_AT.UTF-8" gives "de" and "AT"); each is
// empty when LANG does not name it ("C", "POSIX", unset).
std::string OS_LocaleLanguage();
std::string OS_LocaleRegion();
