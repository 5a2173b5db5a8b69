// Call-stack list of compiled bodies and of built-in calls: each lives in the native frame of its pusher.
#pragma once
#include "core/vm_inline_context.h"
#include <cstdint>

struct StackTraceFrame {
    StackTraceFrame* previous;  // next outer frame; null ends the list
    const char* name;
    int32_t line;               // -1: no line
};

// The innermost frame (every built-in call and compiled body links a frame in and out, in line).
inline StackTraceFrame* StackTrace_Head() { return VM_InlineContext().traceHead; }
inline void StackTrace_SetHead(StackTraceFrame* frame) { VM_InlineContext().traceHead = frame; }
