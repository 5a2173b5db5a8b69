/*
 * Gathers tags, console text and one pending message in a single shared record until a reader
 * takes them. Adding drops whatever passes a cap, and taking hands the content over and leaves
 * that collector empty. Taking the tags also lets the overflow notice print again, while the mark
 * that output was made lasts until the reset.
 */
#include "core/debug_collect.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/fresh_state.h"

namespace {
struct Collectors {
    std::vector<DebugTag> tags;
    bool overflowSaid = false;
    bool outputMade = false;
    std::string output;
    std::string pending;
};
Collectors g_collect;
}  // namespace

void Debug_AddTag(uint32_t type, const char* format, ...) {
    Collectors& c = g_collect;
    if (int32_t(c.tags.size()) >= kDebugMaxTags) {
        if (!c.overflowSaid) {
            c.overflowSaid = true;
            MainConsole()->Output("Tag name array exceeds max length of %i per frame (reduce calls to debug_event)\n",
                                  kDebugMaxTags);
        }
        return;
    }
    char text[kDebugTagTextBytes];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    c.tags.push_back(DebugTag{type, text});
}

void Debug_AppendOutput(const char* text) {
    Collectors& c = g_collect;
    if (!text) return;
    // Set before the cap test, so empty or dropped text counts too.
    c.outputMade = true;
    const size_t n = std::strlen(text);
    // Text is dropped whole, not cut: with 32,760 bytes held, six more fit and seven do not.
    if (c.output.size() + n > size_t(kDebugOutputBytes - 2)) return;
    if (c.output.capacity() < size_t(kDebugOutputBytes)) c.output.reserve(kDebugOutputBytes);
    c.output.append(text, n);
}

std::vector<DebugTag> Debug_TakeTags() {
    std::vector<DebugTag> out;
    out.swap(g_collect.tags);
    g_collect.overflowSaid = false;
    return out;
}

int32_t Debug_TagCount() { return int32_t(g_collect.tags.size()); }

std::string Debug_TakeOutput() {
    // Copied and cleared rather than swapped, so the reserved block stays with the collector for
    // later appends.
    std::string out = g_collect.output;
    g_collect.output.clear();
    return out;
}

bool Debug_HasOutputBlock() { return g_collect.outputMade; }

void Debug_SetPendingMessage(const char* text) { g_collect.pending = text ? text : ""; }

std::string Debug_TakePendingMessage() {
    std::string out;
    out.swap(g_collect.pending);
    return out;
}

void Debug_ResetCollectors() { State_MakeFresh(&g_collect); }
