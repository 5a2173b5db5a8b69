// What the runner collects for a debugger whether or not one is connected: tags (short texts of game
// events: messages, room switches, surfaces) and the consoles' output text. Both are capped and taken
// (emptied) by the debugger's frame-status reply; the pending message is an error text shown to a
// connected debugger instead of a dialog. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kDebugMaxTags = 4096;
constexpr int32_t kDebugTagTextBytes = 512;
constexpr int32_t kDebugOutputBytes = 32768;

struct DebugTag {
    uint32_t type;
    std::string text;
};

// A tag whose text is formatted into at most 511 characters. Past kDebugMaxTags the tag is dropped and
// "Tag name array exceeds max length of %i per frame (reduce calls to debug_event)\n" is printed once
// on the main console (again only after the tags were taken).
void Debug_AddTag(uint32_t type, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Console text, appended while the whole stays within 32,766 bytes; text that would pass it is dropped.
void Debug_AppendOutput(const char* text);
std::vector<DebugTag> Debug_TakeTags();
int32_t Debug_TagCount();
// The output text (emptied), and whether its block exists yet.
std::string Debug_TakeOutput();
bool Debug_HasOutputBlock();
void Debug_SetPendingMessage(const char* text);
std::string Debug_TakePendingMessage();
void Debug_ResetCollectors();
