/*
 * Holds the link record of the current run and ties its names to the runner's registries. Loading
 * fills the record and turns compiled mode on when it brings a function table; preparing then
 * sizes the variable tables and gives first ids, and resolving writes the final ids into the
 * record's own name tables, where compiled code reads them. Record, mode and stack-trace head
 * address form one shared state that loading and freeing replace together. The remaining routines
 * list the call stack for game code and report bad call indices.
 */
#include "core/compiled_link.h"

#include <cstdio>
#include <string>

#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "core/error_report.h"

namespace {
struct CompiledLinkState {
    CompiledLinkRecord* record = nullptr;
    // Where the stack-trace head lives when the record names its own; null: core's head.
    StackTraceFrame** stackTraceHeadAddress = nullptr;
    bool mode = false;
};
CompiledLinkState g_CompiledLinkState;

StackTraceFrame* InnermostFrame() {
    // The slot is read anew on each call: the record names the place of the head, not a frame.
    StackTraceFrame** slot = g_CompiledLinkState.stackTraceHeadAddress;
    return slot ? *slot : StackTrace_Head();
}
}  // namespace

bool CompiledLink_Mode() { return g_CompiledLinkState.mode; }
void CompiledLink_SetMode(bool value) { g_CompiledLinkState.mode = value; }
CompiledLinkRecord* CompiledLink_Record() { return g_CompiledLinkState.record; }

CompiledLinkRecord* CompiledLink_Load(CompiledLinkFillFn fill) {
    CompiledLink_Free();
    auto* rec = static_cast<CompiledLinkRecord*>(QD_ALLOC(sizeof(CompiledLinkRecord), true));
    if (fill) fill(rec);
    g_CompiledLinkState.record = rec;
    g_CompiledLinkState.mode = rec->functions != nullptr;
    g_CompiledLinkState.stackTraceHeadAddress = rec->stackTraceHead;
    return rec;
}

void CompiledLink_Free() {
    QD_FREE(g_CompiledLinkState.record);
    g_CompiledLinkState.record = nullptr;
    g_CompiledLinkState.stackTraceHeadAddress = nullptr;
    g_CompiledLinkState.mode = false;
}

const CompiledFunctionEntry* CompiledLink_GetEntry(int32_t codeIndex) {
    const CompiledLinkRecord* r = CompiledLink_Record();
    // With 3 entries, indices 0 to 2 give a pointer; -1 and 3 give null.
    if (!r || !r->functions || codeIndex < 0 || codeIndex >= r->entryCount) return nullptr;
    return &r->functions[codeIndex];
}

void CompiledLink_PrepareVariables() {
    const CompiledLinkRecord* r = CompiledLink_Record();
    if (!r) return;
    // A count below 1 keeps the number the variable registry already has.
    int32_t globals = r->globalVariableCount >= 1 ? r->globalVariableCount : Variable_GlobalCount();
    int32_t instances = r->instanceVariableCount >= 1 ? r->instanceVariableCount : Variable_InstanceCount();
    Variable_InitTables(globals, instances);
    VariableNameRecord** names = r->variableNames;
    if (!names) return;
    int32_t count = 0;
    while (names[count]) ++count;
    // Both loops start at names[0]. With 3 instance variables, 2 globals and 4 names, names 0 to 2
    // are defined at slots 0 to 2, and names 0 and 1 are also appended as global names. Testing
    // count keeps a larger variable count from reading past the terminator.
    for (int32_t i = 0; i < instances && i < count; ++i) Variable_Define(names[i]->name, -1, i);
    for (int32_t i = 0; i < globals && i < count; ++i) Variable_AppendGlobalName(names[i]->name);
    for (int32_t i = 0; i < count; ++i)
        if (names[i]->id == -1) names[i]->id = BuiltinVariable_Find(names[i]->name);
}

const char* CompiledLink_ResolveNames() {
    const CompiledLinkRecord* r = CompiledLink_Record();
    if (!r) return nullptr;
    // Replaces the first ids as well, not just those still at -1.
    if (r->variableNames)
        for (VariableNameRecord** v = r->variableNames; *v; ++v) (*v)->id = Variable_FindId((*v)->name);
    if (r->functionNames) {
        for (FunctionNameRecord** f = r->functionNames; *f; ++f) {
            int32_t id = -1;
            Function_Find((*f)->name, &id);
            (*f)->index = id;
            // Compiled code calls by index without a check: a name the registry does not know must stop
            // the load here rather than call record -1 later.
            if (id < 0) {
                // Static, because the caller gets a pointer to it. Records after the failing one
                // stay unresolved.
                static char message[256];
                snprintf(message, sizeof message, "Error on load\nUnable to find function %s\n", (*f)->name);
                return message;
            }
        }
    }
    return nullptr;
}

QD_BUILTIN(F_DebugGetCallstack) {
    int32_t n = 0;
    for (StackTraceFrame* f = InnermostFrame(); f; f = f->previous) ++n;
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_ARRAY;
    result.pRefArray = RefArray_New(&result);
    RefArray_EnsureCell(result.pRefArray, 0, n);  // n + 1 cells, zero-filled: the real 0
    int32_t i = 0;
    std::string text;
    for (StackTraceFrame* f = InnermostFrame(); f; f = f->previous, ++i) {
        text = f->name ? f->name : "";
        if (f->line >= 0) {
            text += ':';
            text += std::to_string(f->line + 1);
        }
        // With two frames, cells 0 and 1 take the texts and cell 2 keeps its 0.
        RValue* cell = RefArray_EnsureCell(result.pRefArray, 0, i);
        RValue_InitString(cell, text.c_str());
    }
}

void Function_CallBadIndex(int index) {
    char text[96];
    snprintf(text, sizeof text, "Unable to call function with index %d", index);
    Error_Report(text, true);
}
