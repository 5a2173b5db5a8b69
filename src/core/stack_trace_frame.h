// Call-stack list of compiled bodies and of built-in calls: each lives in the native frame of its pusher.
#pragma once
#include <cstdint>

struct StackTraceFrame {
    StackTraceFrame* previous;  // next outer frame; null ends the list
    const char* name;
    int32_t line;               // -1: no line
};

// The innermost frame. Every built-in call and compiled body links a frame in and out, so the head is a
// constant-initialised static read in line (no guard, no call); only the two functions below name it.
inline StackTraceFrame*& StackTrace_HeadRef() {
    constinit static StackTraceFrame* head = nullptr;
    return head;
}
inline StackTraceFrame* StackTrace_Head() { return StackTrace_HeadRef(); }
inline void StackTrace_SetHead(StackTraceFrame* frame) { StackTrace_HeadRef() = frame; }
