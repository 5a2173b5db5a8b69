// Call-stack list of compiled bodies and of built-in calls: each lives in the native frame of its pusher.
#pragma once
#include <cstdint>

struct StackTraceFrame {
    StackTraceFrame* previous;  // next outer frame; null ends the list
    const char* name;
    int32_t line;               // -1: no line
};

// The innermost frame.
extern StackTraceFrame* g_StackTraceHead;
inline auto& StackTrace_HeadRef() { return g_StackTraceHead; }
inline StackTraceFrame* StackTrace_Head() { return g_StackTraceHead; }
inline void StackTrace_SetHead(StackTraceFrame* frame) { g_StackTraceHead = frame; }
// The head's own slot, for a compiled game that keeps its frames on the same chain.
inline StackTraceFrame** StackTrace_HeadSlot() { return &g_StackTraceHead; }
