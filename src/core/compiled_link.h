// The contract between the game's ahead-of-time compiled code and the runner: the link record the generated
// code fills at load, its name and function tables, the body shapes, and the one routine through which
// compiled code calls a built-in by registry index.
#pragma once
#include <alloca.h>
#include <cstdint>
#include <cstring>

#include "core/builtin_handler.h"
#include "core/function_registry.h"
#include "core/stack_trace_frame.h"
#include "core/value.h"
#include "core/value_convert.h"

// Script bodies fill result (and return it); event and creation-code bodies return nothing.
using CompiledScriptBody = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
using CompiledEventBody = void (*)(CInstance* self, CInstance* other);

// A variable name compiled code touches. Compiled code reads id at every access: after loading it holds the
// runner's variable id (a built-in variable index, or 100000 + slot).
struct VariableNameRecord {
    const char* name;
    int32_t id;
};

// A built-in compiled code calls; index becomes the registry index at load.
struct FunctionNameRecord {
    const char* name;
    int32_t index;
};

// Entry i serves code index i. The body has one of the two shapes above; the caller knows which.
struct CompiledFunctionEntry {
    const char* name;
    void (*function)();

    CompiledEventBody Event() const { return reinterpret_cast<CompiledEventBody>(function); }
    CompiledScriptBody Script() const { return reinterpret_cast<CompiledScriptBody>(function); }
};

struct CompiledLinkRecord {
    const uint8_t* assetFile;             // embedded asset file (FORM image), or null
    uint32_t assetFileLength;
    int32_t globalVariableCount;
    int32_t instanceVariableCount;
    int32_t entryCount;                    // entries of the compiled function table
    VariableNameRecord** variableNames;    // null-terminated
    FunctionNameRecord** functionNames;    // null-terminated
    const CompiledFunctionEntry* functions;  // entryCount entries
    StackTraceFrame** stackTraceHead;      // the global holding the innermost frame; null: core's own
};

// Generated with the game code; fills the nine fields.
using CompiledLinkFillFn = void (*)(CompiledLinkRecord* record);

// True when the link record carried compiled code: code entries and scripts bind compiled bodies.
bool CompiledLink_Mode();
void CompiledLink_SetMode(bool value);
// The record of this run (memory-manager block), or null.
CompiledLinkRecord* CompiledLink_Record();

// Load, step 1: allocate the record and fill it; keeps the entry count and the stack-trace head address.
// Compiled mode is on when the record has a function table. Returns the record.
CompiledLinkRecord* CompiledLink_Load(CompiledLinkFillFn fill);
// Load, before the chunk pass: variable counts, tables and the name records' first ids.
void CompiledLink_PrepareVariables();
// Load, after all chunks: every variable record gets its variable id, every function record its registry
// id. Returns null on success, else the load error text ("Error on load\nUnable to find function %s\n").
const char* CompiledLink_ResolveNames();
// End of a run: forget the record (frees it) and leave compiled mode.
void CompiledLink_Free();

// The compiled function table entry for a code index, or null.
const CompiledFunctionEntry* CompiledLink_GetEntry(int32_t codeIndex);

// Calls built-in `index` with argc arguments given by pointer. The arguments are copied bitwise (no
// reference taken: the caller keeps ownership, the built-in must not release them); the result is made
// undefined before the call.
// Reports a call through an index that names no built-in (a record that resolved to a script, say).
void Function_CallBadIndex(int index);

inline RValue& Function_CallByIndex(CInstance* self, CInstance* other, RValue& result, int argc, int index,
                                    RValue** args) {
    RValue_ReleaseToUndefined(&result);
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(Function_Count())) {
        Function_CallBadIndex(index);
        return result;
    }
    const FunctionRecord* rec = &Function_Records()[index];
    RValue* argv = nullptr;
    if (argc > 0) {
        argv = static_cast<RValue*>(alloca(sizeof(RValue) * static_cast<size_t>(argc)));
        for (int i = 0; i < argc; ++i) memcpy(static_cast<void*>(&argv[i]), args[i], sizeof(RValue));
    }
    const char* saved = Builtin_CurrentName();
    const size_t scratch = QDGetString_ScratchMark();
    Builtin_SetCurrentName(rec->name);
    rec->handler(result, self, other, argc, argv);
    Builtin_SetCurrentName(saved);
    QDGetString_ReleaseScratchTo(scratch);
    return result;
}

// Push/pop of a compiled body's stack-trace frame.
struct StackTraceScope {
    StackTraceFrame frame;
    explicit StackTraceScope(const char* name) : frame{StackTrace_Head(), name, 0} { StackTrace_SetHead(&frame); }
    ~StackTraceScope() { StackTrace_SetHead(frame.previous); }
    StackTraceScope(const StackTraceScope&) = delete;
    StackTraceScope& operator=(const StackTraceScope&) = delete;
};

// Built-in debug_get_callstack (0 arguments): the stack-trace list as a one-row array, innermost first,
// "name:line" (line + 1) or the bare name for frames without a line, then a final real 0.
QD_BUILTIN(F_DebugGetCallstack);
