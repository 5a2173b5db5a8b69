/*
 * Turns code indices into runnable CCode records and runs them. Constructing a record binds it
 * either to a compiled entry or to bytecode in the loaded chunk, so the chunk or the compiled link
 * must be in place first. Code_AddEntry stores records in a table whose positions are the ids
 * Code_GetCode takes, while records with an index of 0 or more also join a linked list. Both live
 * in g_Code, and deleting a record takes it off the list.
 */
#include "core/code.h"

#include <cstring>

#include "core/compiled_link.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "core/vm_exec.h"

namespace {
struct CodeState {
    CCode* listHead = nullptr;
    int32_t listCount = 0;
    const CodeChunkInfo* chunk = nullptr;
    bool executionEnabled = true;
    // The code table of room instance creation and pre-create code (Code_AddEntry).
    struct Table {
        CCode** entries = nullptr;
        int32_t count = 0;
        int32_t capacity = 0;
    } table;
};
CodeState g_Code;
}  // namespace

CCode* Code_ListHead() { return g_Code.listHead; }
int32_t Code_ListCount() { return g_Code.listCount; }
const CodeChunkInfo* Code_Chunk() { return g_Code.chunk; }
void Code_SetChunk(const CodeChunkInfo* value) { g_Code.chunk = value; }
bool Code_ExecutionEnabled() { return g_Code.executionEnabled; }
void Code_SetExecutionEnabled(bool value) { g_Code.executionEnabled = value; }

namespace {
uint32_t ReadU32(const uint8_t* p) {
    // Copied bytewise because file offsets need not be aligned for a direct 32-bit read.
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
uint16_t ReadU16(const uint8_t* p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
bool Fits(const CodeChunkInfo& c, uint64_t offset, uint64_t size) {
    // Subtracting instead of adding offset and size keeps a huge size from wrapping around and
    // passing.
    return offset <= c.fileLength && size <= c.fileLength - offset;
}
// A zero-terminated text inside the file, or null.
const char* TextAt(const CodeChunkInfo& c, uint32_t offset) {
    if (offset >= c.fileLength) return nullptr;
    const void* end = memchr(c.file + offset, 0, c.fileLength - offset);
    return end ? reinterpret_cast<const char*>(c.file + offset) : nullptr;
}

void BindBytecode(CCode* cc, const CodeChunkInfo& c, int32_t index) {
    if (c.entryOffsets == nullptr) return;
    uint32_t entry = ReadU32(c.entryOffsets + 4u * static_cast<uint32_t>(index));
    bool v15 = c.bytecodeVersion >= 15;
    uint32_t headerSize = v15 ? 20 : 8;
    if (!Fits(c, entry, headerSize)) return;
    const uint8_t* e = c.file + entry;
    cc->name = TextAt(c, ReadU32(e));
    uint32_t length = ReadU32(e + 4);
    uint16_t localCount = ReadU16(e + 8);
    uint16_t argWord = ReadU16(e + 10);
    uint64_t codeOffset = entry + 8;
    // The stored offset is signed and counts from its own field at entry + 12: entry 1000 with
    // -400 gives 612. A sum below zero becomes a huge unsigned value, which Fits refuses.
    if (v15) {
        codeOffset = static_cast<uint64_t>(static_cast<int64_t>(entry) + 12 +
                                           static_cast<int32_t>(ReadU32(e + 12)));
        uint32_t start = ReadU32(e + 16);
        // A start beyond the bytecode's length falls back to 0.
        cc->startOffset = start <= length ? static_cast<int32_t>(start) : 0;
        cc->locals = localCount;
        // The low 13 bits are the argument count and the top 3 the flags: 0x4003 gives 3 arguments
        // and flags 2.
        cc->argumentCount = argWord & 0x1FFF;
        cc->flags = argWord >> 13;
    }
    // Leaving here keeps the name and header fields already set, but makes no buffer.
    if (static_cast<int32_t>(length) < 0 || !Fits(c, codeOffset, length)) return;  // bytecode outside the file
    cc->codeLength = static_cast<int32_t>(length);
    cc->codeData = c.file + codeOffset;
    cc->code = VM_MakeBuffer(c.file + codeOffset, static_cast<int32_t>(length), localCount, argWord);
    if (index < c.debugCount) {
        if (c.sources && c.sources[index]) cc->source = c.sources[index];
        if (c.lineTables && c.lineTables[index]) {
            const uint8_t* lt = c.lineTables[index];
            uint32_t count = ReadU32(lt);
            // The table's first word is its entry count and is left out of the buffer: a count of
            // 3 gives 12 bytes starting at lt + 4.
            cc->lineTable = VM_MakeBuffer(const_cast<uint8_t*>(lt + 4), static_cast<int32_t>(count * 4), 0, 0);
        }
    }
}
}  // namespace

void* CCode::operator new(size_t size) { return QD_ALLOC(size, true); }
void CCode::operator delete(void* p) { QD_FREE(p); }

CCode::CCode(int32_t index, int32_t flag) : codeIndex(index) {
    // Compiled mode wins over a loaded chunk, and a failed entry lookup does not fall back to
    // bytecode.
    if (CompiledLink_Mode()) {
        compiledEntry = CompiledLink_GetEntry(index);
        if (compiledEntry) name = compiledEntry->name;
    } else if (Code_Chunk() && index >= 0 && index < Code_Chunk()->entryCount) {
        BindBytecode(this, *Code_Chunk(), index);
    }
    sourceCopy = source;
    kind = flag == 1 ? 2 : 1;
    if (index >= 0) {
        next = g_Code.listHead;
        g_Code.listHead = this;
        ++g_Code.listCount;
    }
}

CCode::~CCode() {
    if (codeIndex >= 0) {
        // Walks pointers to links rather than records, so removing the head needs no special case.
        for (CCode** p = &g_Code.listHead; *p; p = &(*p)->next) {
            if (*p == this) {
                *p = next;
                --g_Code.listCount;
                break;
            }
        }
    }
    VM_DeleteBuffer(code);
    VM_DeleteBuffer(lineTable);
    code = lineTable = nullptr;
}

int32_t Code_AddEntry(int32_t codeIndex, int32_t flag) {
    if (g_Code.table.count >= g_Code.table.capacity) {
        // Grows by half, rounded up: 10 becomes 15. From 0 it takes the link record's entry count,
        // and without one the capacities run 1, 2, 3, 5, 8.
        int32_t newCap = (3 * g_Code.table.capacity + 1) / 2;
        if (newCap == 0) newCap = CompiledLink_Record() ? CompiledLink_Record()->entryCount : 0;
        if (newCap <= g_Code.table.count) newCap = g_Code.table.count + 1;  // no link record: still room for one
        g_Code.table.entries = static_cast<CCode**>(QD_REALLOC(g_Code.table.entries, sizeof(CCode*) * newCap));
        // Slots gained by the reallocation are cleared, since only those below the count are
        // filled.
        for (int32_t i = g_Code.table.capacity; i < newCap; ++i) g_Code.table.entries[i] = nullptr;
        g_Code.table.capacity = newCap;
    }
    CCode* entry = nullptr;
    if ((Code_Chunk() || CompiledLink_Mode()) && codeIndex != -1) entry = new CCode(codeIndex, flag);
    // A null entry still uses up an id, so ids keep step with the calls made. Code_GetCode then
    // returns null for it, as for an id out of range.
    g_Code.table.entries[g_Code.table.count] = entry;
    return g_Code.table.count++;
}

CCode* Code_GetCode(int32_t codeId) {
    if (codeId < 0 || codeId >= g_Code.table.count) return nullptr;
    return g_Code.table.entries[codeId];
}

int32_t Code_GetTableCount() { return g_Code.table.count; }
int32_t Code_GetTableCapacity() { return g_Code.table.capacity; }

void Code_FreeTable() {
    // Each delete also unlinks its record from the list; ids handed out earlier are void
    // afterwards, as numbering restarts at 0.
    for (int32_t i = 0; i < g_Code.table.count; ++i) delete g_Code.table.entries[i];
    QD_FREE(g_Code.table.entries);
    g_Code.table.entries = nullptr;
    g_Code.table.count = g_Code.table.capacity = 0;
}

void Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result) {
    if (code->compiledEntry) {
        // The record itself must not be null. A compiled entry ends the call even when it has no
        // function, and result is left untouched on this path.
        if (code->compiledEntry->function) code->compiledEntry->Event()(self, other);
        return;
    }
    if (code->code && code->codeLength != 0) VM_ExecuteCode(code, self, other, result);
}
