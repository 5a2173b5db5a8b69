/*
 * Sends debug text to the console or event log and to the debug tags, and lets certain texts flip
 * runtime switches. ShowDebugMessage turns any value into text and splits long output, while
 * F_DebugEvent logs its text first and then looks it up in a table of command words.
 */
#include "lib/fn_debug.h"

#include <cstring>

#include "core/console.h"
#include "core/debug_collect.h"
#include "core/gc.h"
#include "core/js_call.h"
#include "core/memory_manager.h"
#include "core/script_object.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/vm_exec.h"
#include "lib/fn_types.h"
#include "runner/debug_overlay.h"

namespace {
constexpr size_t kWholeLine = 1024;
constexpr size_t kPiece = 1023;
}  // namespace

void ShowDebugMessage(const RValue* value) {
    // Stays null for strings, whose text is borrowed; set only when the conversion made a buffer
    // that must be freed here.
    char* converted = nullptr;
    const char* text;
    if ((value->kind & KIND_MASK) == VALUE_STRING) {
        text = RValue_GetText(value);
        if (!text) text = "";
    } else {
        converted = Value_ToNewText(value);
        text = converted;
        // An object whose "toString" threw shows no line: the throw goes on to its handler.
        if (JS_ExceptionInFlight()) {
            QD_FREE(converted);
            return;
        }
    }
    const size_t len = strlen(text);
    // The text is the tag's argument, never its format.
    Debug_AddTag(1, "%s", text);
    if (len <= kWholeLine) {
        MainConsole()->Output("%s\n", text);
    } else {
        // Subtracting 1 keeps the last piece from being empty: 2046 bytes give 2045 / 1023 = 1
        // full piece and a final one of 1023.
        const size_t pieces = (len - 1) / kPiece;
        const char* p = text;
        for (size_t i = 0; i < pieces; ++i, p += kPiece) MainConsole()->Output("%.*s", static_cast<int>(kPiece), p);
        MainConsole()->Output("%s\n", p);
    }
    if (converted) QD_FREE(converted);
}

QD_BUILTIN(F_ShowDebugMessage) {
    // A call without arguments prints the text of an unset value.
    if (argc < 1) {
        RValue unset;
        unset.kind = VALUE_UNSET;
        ShowDebugMessage(&unset);
        return;
    }
    ShowDebugMessage(&args[0]);
}

QD_BUILTIN(F_ShowDebugOverlay) {
    DebugOverlay_SetFlag(OVERLAY_FPS, BuiltinArgs{args, argc}.Bool());
}

QD_BUILTIN(F_DebugEvent) {
    const char* text = BuiltinArgs{args, argc}.Text();
    if (!text) text = "";
    EventLog_Write("%s", text);
    Debug_AddTag(1, "%s", text);
    struct Word {
        const char* word;
        size_t compared;
    };
    // Only the first compared bytes count, so any text starting with "DumpMe" matches the first
    // entry. Fifteen bytes are enough to tell MultithreadGCOn from MultithreadGCOff. The switch
    // below uses table positions, so entries and cases must be reordered together.
    static const Word kWords[] = {
        {"DumpMemory", 6},      {"VMTraceOn", 9},        {"VMTraceOff", 10}, {"VMBadRefsIgnore", 15},
        {"VMBadRefsCrash", 14}, {"MultithreadGCOn", 15}, {"MultithreadGCOff", 15}, {"SaveGif", 7},
    };
    int match = -1;
    for (int i = 0; i < static_cast<int>(sizeof kWords / sizeof kWords[0]); ++i) {
        if (strncmp(text, kWords[i].word, kWords[i].compared) == 0) {
            match = i;
            break;
        }
    }
    switch (match) {
    case 0: MemoryManager_DumpMemory(); break;
    case 1: VM_SetTraceObjects(true); break;
    case 2: VM_SetTraceObjects(false); break;
    case 3: VM_SetBadRefsIgnore(true); break;
    case 4: VM_SetBadRefsIgnore(false); break;
    case 5: GC_SetBackground(true); break;
    case 6: GC_SetBackground(false); break;
    default: break;  // SaveGif and any other text: nothing here
    }
}
