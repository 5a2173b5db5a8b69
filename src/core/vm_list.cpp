/*
 * Turns bytecode into readable listing text and maps a bytecode offset back to a line of source.
 * VM_ListCode advances by the offset that VM_FormatInstruction returns through VM_ListInstruction;
 * VM_Decode decides whether an instruction is complete, and names come from the caller or from the
 * pointer kept in VM_State(). For source positions, LineTable_Find picks an entry, then
 * Code_GetSourceLine or Code_GetLineNumber walks the text by code points, since an entry's
 * position does not count bytes.
 */
#include "core/vm_list.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"

namespace {


// vsnprintf returns the length it wanted, so longer results are clamped to the 127 characters buf
// can hold: the largest double under "%f" wants 316. Strings and variable names are appended
// directly and so are not cut.
void AppendPrintf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void AppendPrintf(std::string& out, const char* fmt, ...) {
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n > 0) out.append(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
}

void PadTo(std::string& out, int& column, int target) {
    while (column < target) {
        out.push_back(' ');
        ++column;
    }
}

// Bytes of a UTF-8 sequence by its lead byte, as the runner's UTF-8 routines step.
inline int Utf8Step(unsigned char lead) {
    if (lead < 0x80) return 1;
    return (lead & 0x20) ? 3 : 2;
}
// Steps one code point forward without passing the terminator.
inline const char* Utf8Next(const char* p) {
    int n = Utf8Step((unsigned char)*p);
    for (int i = 0; i < n && *p; ++i) ++p;
    return p;
}

}  // namespace

// Stores the bare pointer and frees nothing, so the names must outlive the listings that fall back
// on them.
void VM_SetListNames(VMListNames* names) { VM_State().listNames = names; }
VMListNames* VM_GetListNames() { return VM_State().listNames; }

uint32_t VM_FormatInstruction(std::string& line, const char* codeName, const uint8_t* code, uint32_t codeSize,
                              uint32_t offset, VMListNames* names) {
    // The installed names may be null too, which is why the uses below test again.
    if (!names) names = VM_State().listNames;
    line.clear();
    if (!code || offset >= codeSize) return codeSize;
    const uint8_t* at = code + offset;
    AppendPrintf(line, "[%08x] %08x : ", uint32_t(uintptr_t(at)), offset);
    const uint32_t left = codeSize - offset;

    VMInstruction ins{};
    const bool whole = VM_Decode(code, codeSize, offset, &ins);
    const uint32_t shown = whole ? ins.size : left;  // a cut-off instruction lists what exists
    // Columns count from the offset field, leaving out the bracketed address: eight digits and " :
    // " make 11. A 4-byte instruction reaches 11 + 8 = 19 and gets 17 spaces up to column 36.
    int column = 11;
    for (uint32_t i = 0; i < shown; ++i) {
        AppendPrintf(line, "%02x", at[i]);
        column += 2;
    }
    // Without four bytes there is no whole word, and reading one would run past the code.
    if (left < 4) {
        line.push_back('\n');
        return codeSize;
    }
    // When the word exists but its operand is cut off, the mnemonic is still listed; the test of
    // whole below keeps the missing operand from being read.
    const VMOpcode op{VM_ReadU32(at)};
    const uint8_t opcode = op.Opcode();
    PadTo(line, column, 36);
    const char* mnemonic = VM_OpcodeName(opcode);
    line += mnemonic;
    column += int(strlen(mnemonic));
    if ((opcode & 0xA0) == 0x80) {
        line += VM_TypeSuffix(op.Type1());
        column += 2;
    } else if ((opcode & 0xA0) == 0) {
        line += VM_TypeSuffix(op.Type1());
        line += VM_TypeSuffix(op.Type2());
        column += 4;
    }
    PadTo(line, column, 46);

    if (whole && op.HasOperand()) {
        const uint8_t* p = ins.operand;
        switch (op.Type1()) {
            case VMT_DOUBLE:
            case VMT_FLOAT:
                AppendPrintf(line, "%f", VM_ReadRealOperand(op.Type1(), p));
                break;
            case VMT_INT: {
                const int32_t v = VM_ReadI32(p);
                const char* fn = nullptr;
                // Ids from VM_FUNC_SCRIPT_BASE up are not looked up and print as numbers, as do
                // integer operands of other instructions.
                if (opcode == VMOP_CALL && v < VM_FUNC_SCRIPT_BASE && names) fn = names->FunctionName(v);
                if (fn) AppendPrintf(line, "%s", fn);
                else AppendPrintf(line, "%d", v);  // also an id that names no built-in
                break;
            }
            case VMT_LONG:
                AppendPrintf(line, "%" PRId64, VM_ReadI64(p));
                break;
            case VMT_BOOL:
                line += VM_ReadI32(p) == 1 ? "true" : "false";
                break;
            case VMT_VAR: {
                const uint32_t ref = VM_ReadU32(p);
                const char* name = nullptr;
                if (ref & VMREF_SCOPE_IMMEDIATE) {
                    name = names ? names->VariableName(codeName, VM_RefScope(ref, op.SImm()),
                                                       int32_t(ref & VMREF_ID_MASK))
                                 : nullptr;
                    if (!name) name = "<unknown variable>";
                } else {
                    name = "unknown";
                }
                line += '$';
                line += name;
                line += '$';
                break;
            }
            case VMT_STRING:
            case VMT_DSTRING: {
                const int32_t index = VM_ReadI32(p);
                const char* text = nullptr;
                if (names) text = op.Type1() == VMT_STRING ? names->String(index) : names->DebugString(index);
                line += '"';
                if (text) line += text;
                line += '"';
                break;
            }
            case VMT_IMM:
                AppendPrintf(line, "%d", int(op.SImm()));
                break;
            default:
                break;
        }
    } else if (!op.HasOperand() && (opcode & VM_OPCODE_BRANCH_BIT)) {
        // Branch offsets count 4-byte words from the branch itself, not from the next instruction:
        // at 0x20 an offset of -3 gives 32 - 12 = 20, listed as 0x00000014.
        const int64_t target = int64_t(offset) + 4 * int64_t(op.BranchOffset());
        AppendPrintf(line, "0x%08x", uint32_t(target));
    }
    line.push_back('\n');
    return whole ? offset + ins.size : codeSize;
}

uint32_t VM_ListInstruction(const char* codeName, const uint8_t* code, uint32_t codeSize, uint32_t offset,
                            tagIConsole* console) {
    std::string line;
    uint32_t next = VM_FormatInstruction(line, codeName, code, codeSize, offset);
    // The text goes through "%s" because a listed string constant may hold percent signs.
    if (console && !line.empty()) console->Output("%s", line.c_str());
    return next;
}

void VM_ListCode(const char* codeName, const uint8_t* code, uint32_t codeSize, tagIConsole* console) {
    uint32_t offset = 0;
    while (offset < codeSize) offset = VM_ListInstruction(codeName, code, codeSize, offset, console);
}

// ---- Line tables ----

const VMLineEntry* LineTable_Find(const VMLineEntry* entries, uint32_t count, int32_t offset) {
    // Entries must be sorted by ascending offset. This test makes entry 0 a valid answer, and the
    // search keeps that true of lo. With offsets 0, 8, 20 and a wanted 12, lo moves to 1, hi to 2,
    // and entry 1 is returned; among equal offsets the last wins.
    if (!entries || count == 0 || entries[0].offset > offset) return nullptr;
    uint32_t lo = 0, hi = count;  // the answer lies in [lo, hi)
    while (hi - lo > 1) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (entries[mid].offset <= offset) lo = mid;
        else hi = mid;
    }
    return &entries[lo];
}

const char* Code_GetSourceLine(const VMLineEntry* entry, const char* source) {
    static char buffer[256];
    if (!entry || !source) return "<unknown source line>";
    int32_t length = 0;
    for (const char* p = source; *p; p = Utf8Next(p)) ++length;
    int32_t position = entry->position;
    // For an empty text a positive position becomes -1 here; the loop below then takes no step and
    // the result is an empty line.
    if (position > length) position = length - 1;

    const char* p = source;
    const char* lineStart = source;
    for (int32_t i = 0; i < position && *p; ++i) {
        // The newline is noted before the step, so a position on a newline belongs to the line it
        // ends: in "ab\ncd" position 2 gives "ab" and position 3 gives "cd".
        const bool newline = *p == '\n';
        p = Utf8Next(p);
        if (newline) lineStart = p;
    }
    size_t used = 0;
    for (const char* q = lineStart; *q && *q != '\n';) {
        const char* next = Utf8Next(q);
        size_t n = size_t(next - q);
        // A code point is copied whole or not at all, so a long line ends at 255 bytes or slightly
        // fewer without a split sequence.
        if (used + n > sizeof buffer - 1) break;
        memcpy(buffer + used, q, n);
        used += n;
        q = next;
    }
    buffer[used] = '\0';
    return buffer;
}

// Finds the byte of the position, then walks backwards counting newlines until the nearest
// directive or the start of the text, so a later directive overrides earlier ones.
int Code_GetLineNumber(const VMLineEntry* entry, const char* source, char** outName) {
    if (outName) *outName = nullptr;
    if (!entry || !source) return -1;
    const int64_t byteLength = int64_t(strlen(source));
    // The position counts code points; walk them to find its byte so that non-ASCII text
    // before it does not shift the line.
    int64_t pos = 0;
    {
        const char* p = source;
        for (int32_t i = 0; i < entry->position && *p; ++i) p = Utf8Next(p);
        pos = entry->position < 0 ? entry->position : int64_t(p - source);
    }
    // An empty text gives -1 here and leaves through the next test.
    if (pos > byteLength - 1) pos = byteLength - 1;
    if (pos < 0) return -1;

    static const char kLine[] = "#line ";
    const size_t kLineLen = sizeof kLine - 1;
    int newlines = 0;
    for (int64_t i = pos - 1; i >= 0; --i) {
        const unsigned char c = (unsigned char)source[i];
        if ((c & 0xC0) == 0x80) continue;  // continuation bytes belong to the code point before
        if (c != '\n') continue;
        if (strncmp(source + i + 1, kLine, kLineLen) != 0) {
            ++newlines;
            continue;
        }
        const char* t = source + i + 1 + kLineLen;
        const char* nameStart = t;
        while (*t && *t != ' ' && *t != '\t' && *t != '\r' && *t != '\n') ++t;
        const char* nameEnd = t;
        while (*t == ' ' || *t == '\t') ++t;
        const int n = atoi(t);
        if (outName) {
            size_t len = size_t(nameEnd - nameStart);
            char* copy = static_cast<char*>(malloc(len + 1));
            // If malloc fails, *outName is null but the line number is still returned.
            if (copy) {
                memcpy(copy, nameStart, len);
                copy[len] = '\0';
            }
            *outName = copy;
        }
        // The newline ending the directive's own line was counted too, hence the -1: after "#line
        // foo 10" the next line has newlines = 1 and yields 10, the one after it 11.
        return newlines + n - 1;
    }
    return newlines + 1;
}
