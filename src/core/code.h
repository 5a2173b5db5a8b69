// Code entries: one piece of executable game code (an event, a script body, room creation code, a global
// initialisation block), bound either to a compiled body of the game or to bytecode from the CODE chunk.
// Code_Execute is the one place that decides whether an entry runs, Code_Run which body runs.
#pragma once
#include "core/vm_inline_context.h"
#include <cstddef>
#include <cstdint>

#include "core/error_report.h"

struct RValue;
class CInstance;
class VMBuffer;  // bytecode holder, owned by the interpreter
struct CompiledFunctionEntry;

class CCode {
public:
    CCode* next = nullptr;              // global list of entries
    int32_t kind = 0;                   // 1, or 2 when made with flag 1; 0 or below: nothing to run
    const char* source = "";            // source text from the debug symbols, "" when none
    VMBuffer* code = nullptr;           // bytecode; null in compiled mode
    VMBuffer* lineTable = nullptr;      // from the debug symbols, null when none
    const char* sourceCopy = "";        // kept for the interpreter frame
    const char* name = nullptr;
    int32_t codeIndex = -1;             // also the profiler id
    const CompiledFunctionEntry* compiledEntry = nullptr;
    int32_t startOffset = 0;
    int32_t locals = 0;
    int32_t argumentCount = 0;
    int32_t flags = 0;                  // top 3 bits of the argument word (4: needs no "Locals" object)
    int32_t codeLength = 0;             // bytecode length in bytes (0 without bytecode)
    const uint8_t* codeData = nullptr;  // the bytecode's first byte (functions of a script share it)

    CCode(int32_t codeIndex, int32_t flag);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);
};

// The asset file's CODE chunk as the loader found it. Offsets are relative to the file base and checked
// against its length before any read.
struct CodeChunkInfo {
    uint8_t* file = nullptr;           // the loaded asset file (writable heap copy)
    size_t fileLength = 0;
    const uint8_t* entryOffsets = nullptr;  // entryCount little-endian u32 offsets of the entries
    int32_t entryCount = 0;
    int32_t bytecodeVersion = 0;
    // Debug symbols (optional): source text and line table (u32 count, then count × 4-byte words) per index.
    const char* const* sources = nullptr;
    const uint8_t* const* lineTables = nullptr;
    int32_t debugCount = 0;
};

// The global list of entries made with a code index of 0 or more (profiler and debugger walk it).
CCode* Code_ListHead();
int32_t Code_ListCount();
// Present while the asset file has a CODE chunk; null otherwise.
const CodeChunkInfo* Code_Chunk();
void Code_SetChunk(const CodeChunkInfo* value);
// Cleared by -oldexec: then no code runs and every execution reports success.
bool Code_ExecutionEnabled();
void Code_SetExecutionEnabled(bool value);

// The argument globals of the running code: what argument access in bytecode reads (every script call
// sets and restores them, in line).
inline RValue* Code_CurrentArgs() { return VM_InlineContext().callArgs; }
inline void Code_SetCurrentArgs(RValue* value) { VM_InlineContext().callArgs = value; }
inline int32_t Code_CurrentArgCount() { return VM_InlineContext().callArgCount; }
inline void Code_SetCurrentArgCount(int32_t value) { VM_InlineContext().callArgCount = value; }


// The code table of room instance creation and pre-create code (entries may be null).
int32_t Code_AddEntry(int32_t codeIndex, int32_t flag);
CCode* Code_GetCode(int32_t codeId);
int32_t Code_GetTableCount();
int32_t Code_GetTableCapacity();
void Code_FreeTable();

// Runs an entry's compiled body or its bytecode (the entry has something to run).
void Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result);
// Inline: every event performed comes through here, and the run itself is the one call it makes.
inline bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t) {
    if (!Code_ExecutionEnabled()) return true;
    Error_SetFlag(false);
    if (code != nullptr && code->kind > 0) Code_Run(self, other, code, result);
    return true;
}
inline bool Code_ExecuteChecked(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc) {
    return Code_Execute(self, other, code, result, argc);
}
inline bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc) {
    return Code_Execute(self, other, code, result, argc);
}
