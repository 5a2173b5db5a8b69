// The interpreter's instruction listing and the line-table lookups used by error texts and the
// debugger.
#pragma once
#include <cstdint>
#include <string>

struct tagIConsole;

// Where the listing takes the names it prints. The runner installs one backed by the string
// table of the game file and the variable and function registries; tools install their own.
struct VMListNames {
    virtual ~VMListNames() = default;
    // Text of a string-table entry; null when the index names none.
    virtual const char* String(int32_t index) = 0;
    // Text of a debugger-supplied string; null when none.
    virtual const char* DebugString(int32_t index) { return nullptr; }
    // Name of a variable id in a scope, as the variable registry gives it.
    virtual const char* VariableName(const char* codeName, int32_t scope, int32_t id) = 0;
    // Name of a built-in function by registry index; null when the index names none.
    virtual const char* FunctionName(int32_t id) = 0;
};
void VM_SetListNames(VMListNames* names);
VMListNames* VM_GetListNames();

// One listing line (with its "\n") for the instruction at the byte offset, names taken from
// `names` (or the installed ones when null). Returns the offset of the next instruction; a
// word or operand cut off by the end of the code lists the bytes that exist and returns codeSize.
uint32_t VM_FormatInstruction(std::string& line, const char* codeName, const uint8_t* code, uint32_t codeSize,
                              uint32_t offset, VMListNames* names = nullptr);
// Prints one listing line with a single Output call of the console.
uint32_t VM_ListInstruction(const char* codeName, const uint8_t* code, uint32_t codeSize, uint32_t offset,
                            tagIConsole* console);
// Lists every instruction from offset 0 to the end of the code.
void VM_ListCode(const char* codeName, const uint8_t* code, uint32_t codeSize, tagIConsole* console);

// ---- Line tables: entries {bytecode offset, source position in code points}, by offset ----
struct VMLineEntry {
    int32_t offset;
    int32_t position;
};
// The last entry whose offset is at most the offset; null without a table or when the first
// entry is already above it.
const VMLineEntry* LineTable_Find(const VMLineEntry* entries, uint32_t count, int32_t offset);
// Text of the source line holding the entry's position ("<unknown source line>" without entry).
// The result lives in a static buffer overwritten by the next call.
const char* Code_GetSourceLine(const VMLineEntry* entry, const char* source);
// Line number of the entry's position, honouring "#line name N" directives; -1 without entry or
// text. When outName is given and a directive was met, *outName receives a malloc'd copy of its
// name (the caller frees it), else null.
int Code_GetLineNumber(const VMLineEntry* entry, const char* source, char** outName);
