// What the interpreter's in-line paths read and write at every call, variable or array access: one
// constant-initialised block (no guard, no call), so that the owners' inline functions cost what a global
// did. Each field has one owner, named beside it; only that owner's header and source name the field, and
// nothing outside core calls VM_InlineContext().
#pragma once
#include <cstddef>
#include <cstdint>

struct RValue;
struct StackTraceFrame;
class InstanceWorld;
class QDObjectBase;

// The last indexed access that fell outside an array. Only set by the array code; readers clear the flag.
struct ArrayRangeErrorRecord {
    uint8_t flag;
    int32_t row;
    int32_t column;
    int32_t rowCount;   // 0 when there was no array
    int32_t rowLength;  // -1 when the row lay outside the rows
};

// The debugger's step (set by the debugger link when a step command arrives).
struct VMStepState {
    int32_t mode = -1;             // a VMStepMode; VM_STEP_NONE
    int32_t line = -1;             // where the step started
    const char* source = nullptr;  // the source text of the code it started in (null: none)
    int32_t depth = 0;
    bool breakRequest = false;     // the debugger's pause command
};

// A growable list of objects (the collector's owners' stack, hand-off and dispose lists).
struct GCObjectList {
    QDObjectBase** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    void Add(QDObjectBase* obj);
    void Clear() { count = 0; }
    void Release();
};

struct VMInlineContext {
    // code.h: the argument globals of the running code (what argument access in bytecode reads).
    RValue* callArgs = nullptr;
    int32_t callArgCount = 0;
    // value_convert.h: the built-in running (argument errors name it) and how many converted texts it
    // keeps for release.
    const char* builtinName = "";
    size_t scratchCount = 0;
    // stack_trace_frame.h: the innermost frame of compiled bodies and built-in calls.
    StackTraceFrame* traceHead = nullptr;
    // instance_fwd.h: the interpreter's host for instances (set at start-up by the world).
    InstanceWorld* world = nullptr;
    // variable_ids.h: the global object (global slot n is its slot n), made by the loader, and whether the
    // last variable read found no instance.
    QDObjectBase* globalObject = nullptr;
    bool variableNotFound = false;
    // ref_array.h
    ArrayRangeErrorRecord rangeError{};
    // debugger_hooks.h: breakpoint entries in use and the step; every execution's entry tests them.
    int32_t breakpointsInUse = 0;
    VMStepState step{};
    // gc.h: whether the collector runs, and the objects whose slots are being stored into (every slot store
    // brackets itself with a push and a pop).
    bool gcEnabled = false;
    GCObjectList gcOwners;
};

inline VMInlineContext& VM_InlineContext() {
    constinit static VMInlineContext context;
    return context;
}
