// Debug built-ins: show_debug_message, show_debug_overlay and debug_event with its command words.
#pragma once
#include "core/builtin_handler.h"
#include <cstdint>
#include "lib/fn_math.h"

// debug_event's command words set the switches of their owners: the script-object runtime's
// g_VMTrace, the interpreter's g_VMBadRefsIgnore and the collector's background mode.

// Prints a value's text on the main console: up to 1024 bytes as one line, longer texts in pieces of
// 1023 bytes, the last piece ending the line.
void ShowDebugMessage(const RValue* value);

// Registers show_debug_message, show_debug_overlay, debug_event and debug_get_callstack (the misc
// group's debug run).
void DebugFunctions_Register();

QD_BUILTIN(F_ShowDebugMessage); QD_BUILTIN(F_ShowDebugOverlay); QD_BUILTIN(F_DebugEvent);
