// The platform family: what a game asks of the operating system and of services that differ between
// platforms (OS queries, addresses, digests, achievements, ads, social, console and tile services). On
// this platform most of it answers fixed values; the rest does its work on Linux.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The three registrations, in the runner's order: push notifications (with the shaders group), then the
// main family (which takes the GUI-size, application-surface and script-object rows into its order),
// then the Windows 8 tiles.
void InitPushFunctions();
void QuendarFunctions_Register();
void Win8Functions_Register();

// Pause: a deactivation of the window marks a pause for the next step; Platform_Step turns it into one
// step of os_is_paused at 1 and writes the debug-console lines.
void Platform_RegisterPauseEvent();
void Platform_Step();
bool Platform_IsPaused();
// Everything back to program start (pause flags, achievement list, availability).
void Platform_ResetState();

// The language of the user's locale as the family's language table knows it, "--" otherwise; the region
// ("AT"), "" when the locale names none.
std::string Platform_GetLanguageCode();
std::string Platform_GetRegionCode();
// True when the code is one of the language table's.
bool Platform_IsKnownLanguage(const std::string& code);

// The address as url_open hands it on: '\' becomes '/', and doubled slashes collapse except the two after
// a scheme's colon.
std::string Platform_RewriteUrl(const std::string& address);
// Whether the address may go to the desktop's opener: http, https and mailto addresses, and "file:/"
// followed by a path inside the save area or the bundle.
bool Platform_UrlAllowed(const std::string& address);

// The UTF-16 form of a UTF-8 text, low byte first, two bytes per character (sequences of one to three
// bytes; longer ones decode as the runner's decoder gives them).
std::vector<uint8_t> Platform_Utf16Bytes(const char* text);
// Base64 of the text's bytes; the decoded bytes of a Base64 text up to the first zero byte.
std::string Platform_Base64Encode(const char* text, size_t length);
std::string Platform_Base64Decode(const char* text);

// The pending achievement list and its file (the player's id, then "achievementcache.dat", in the save
// area). Records: type (32-bit little-endian), the zero-terminated name, 4 value bytes.
struct AchievementEntry {
    int32_t type;
    std::string name;
    uint8_t value[4];
};
constexpr size_t kAchievementCacheLimit = 2048;  // an add is refused while the count is above this
// Appends and saves; false when the list is full or the save fails.
bool AchievementCache_Add(int32_t type, const char* name, const uint8_t value[4]);
// Writes the whole list; an empty list empties the file (so removed entries do not come back).
bool AchievementCache_Save();
// Reads the file into an empty list; a record that runs past the data stops the load there.
void AchievementCache_Load();
// The records of a file's bytes, in order, up to the first that runs past the end.
std::vector<AchievementEntry> AchievementCache_Parse(const uint8_t* data, size_t size);
std::vector<uint8_t> AchievementCache_Serialise(const std::vector<AchievementEntry>& entries);
const std::vector<AchievementEntry>& AchievementCache_Entries();
// Empties the list in memory (the file stays until the next save).
void AchievementCache_Clear();
const char* Platform_GetPlayerId();

// The misc family's rows that reach the window, the process and the clipboard.
#include "core/builtin_handler.h"
QD_BUILTIN(F_WindowHandle);
QD_BUILTIN(F_WindowDevice);
QD_BUILTIN(F_SetProgramPriority);
QD_BUILTIN(F_SetApplicationTitle);
QD_BUILTIN(F_ClipboardHasText);
QD_BUILTIN(F_ClipboardGetText);
QD_BUILTIN(F_ClipboardSetText);
