/*
 * Holds the instruction table and the rules for reading a bytecode word: mnemonics, type suffixes,
 * operand and stack sizes, and the kind of function a call id names. Lookups by opcode byte go
 * through an index built from the table on first use. VM_Decode checks an instruction against the
 * end of the code before handing out its operand, while VM_SelectHandlerSlot swaps the general
 * handler number for a specialised slot where word and operand allow it. Code in the old numbering
 * has to pass through VM_RemapOldCode before these lookups fit it.
 */
#include "core/vm_opcodes.h"

namespace {

using ImmKind = VMImmKind;
using OperandKind = VMOperandKind;

// Suffix counts follow the listing rule: (opcode & 0xA0) == 0x80 one suffix, == 0 two, else none.
const VMOpcodeInfo kOpcodes[] = {
    {VMOP_POPV, "popv", 5, 2, ImmKind::Scope, OperandKind::None},
    {VMOP_POP, "pop", 5, 2, ImmKind::Scope, OperandKind::VarRef},
    {VMOP_CONV, "conv", 7, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_MUL, "mul", 8, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_DIV, "div", 9, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_REM, "rem", 10, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_MOD, "mod", 11, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_ADD, "add", 12, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_SUB, "sub", 13, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_AND, "and", 14, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_OR, "or", 15, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_XOR, "xor", 16, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_NEG, "neg", 17, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_NOT, "not", 18, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_SHL, "shl", 19, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_SHR, "shr", 20, 2, ImmKind::Mode, OperandKind::None},
    {VMOP_SET, "set", 21, 2, ImmKind::Compare, OperandKind::None},
    {VMOP_PUSHV, "pushv", 0, 1, ImmKind::Scope, OperandKind::None},
    {VMOP_PUSH, "push", 0, 1, ImmKind::Scope, OperandKind::Constant},
    {VMOP_PUSHLOC, "push.l", 1, 1, ImmKind::Scope, OperandKind::VarRef},
    {VMOP_PUSHGLB, "push.g", 2, 1, ImmKind::Scope, OperandKind::VarRef},
    {VMOP_PUSHBLTN, "push.b", 3, 1, ImmKind::Scope, OperandKind::VarRef},
    {VMOP_PUSHI, "push.i", 4, 1, ImmKind::Value, OperandKind::None},
    {VMOP_DUP, "dup", 6, 1, ImmKind::Dup, OperandKind::None},
    {VMOP_CALLV, "call", 25, 1, ImmKind::ArgCount, OperandKind::None},
    {VMOP_CALL, "call", 25, 1, ImmKind::ArgCount, OperandKind::FuncId},
    {VMOP_RET, "ret", 28, 1, ImmKind::None, OperandKind::None},
    {VMOP_EXIT, "exit", 29, 1, ImmKind::None, OperandKind::None},
    {VMOP_POPZ, "popz", 30, 1, ImmKind::None, OperandKind::None},
    {VMOP_B, "b", 22, 0, ImmKind::Branch, OperandKind::None},
    {VMOP_BT, "bt", 23, 0, ImmKind::Branch, OperandKind::None},
    {VMOP_BF, "bf", 24, 0, ImmKind::Branch, OperandKind::None},
    {VMOP_PUSHENV, "pushenv", 26, 0, ImmKind::Branch, OperandKind::None},
    {VMOP_POPENV, "popenv", 27, 0, ImmKind::Branch, OperandKind::None},
    {VMOP_BREAK, "break", 31, 0, ImmKind::Break, OperandKind::Constant},
};

// Bytes without a table row stay null, and VM_OpcodeInfo passes that null on to its callers. The
// pointers lead into kOpcodes, so they stay valid for the whole run.
struct OpcodeIndex {
    const VMOpcodeInfo* byByte[256] = {};
    OpcodeIndex() {
        for (const VMOpcodeInfo& info : kOpcodes) byByte[info.opcode] = &info;
    }
};
const OpcodeIndex& Index() {
    static const OpcodeIndex index;
    return index;
}

// Sixteen entries cover each value of a 4-bit type, so the masked index in VM_TypeSuffix stays in
// range; types 10 to 14 print nothing.
const char* const kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                   ".~", ".u", "", "", "", "", "", ".e"};

}  // namespace

const VMOpcodeInfo* VM_OpcodeInfo(uint8_t opcode) { return Index().byByte[opcode]; }

const VMOpcodeInfo* VM_OpcodeTable(size_t* count) {
    if (count) *count = sizeof(kOpcodes) / sizeof(kOpcodes[0]);
    return kOpcodes;
}

VMCallKind VM_ClassifyFunctionId(int32_t id) {
    if (id < 0) return VMCallKind::Invalid;
    if (id < VM_FUNC_SCRIPT_BASE) return VMCallKind::Builtin;
    // Tested before the range check below, which would otherwise report an id under
    // VM_FUNC_EXTENSION_BASE as an ordinary script.
    if (id == VM_FUNC_SCRIPT_EXECUTE) return VMCallKind::ScriptExecute;
    if (id < VM_FUNC_EXTENSION_BASE) return VMCallKind::Script;
    return VMCallKind::Extension;
}

// Counts bytes in the code, not on the stack: a variable is a 4-byte reference here but takes 16
// bytes in VM_StackSize. Types without operand bytes give 0.
int VM_OperandSize(int type) {
    switch (type & 0xF) {
        case VMT_DOUBLE: case VMT_LONG: return 8;
        case VMT_FLOAT: case VMT_INT: case VMT_BOOL: case VMT_VAR: case VMT_STRING: case VMT_DSTRING: return 4;
        default: return 0;
    }
}

int VM_DataTypeSize(int type) {
    // Same as the operand table but type 7: only debugger-supplied code carries it, and the
    // loader's walk over CODE never sees it.
    switch (type) {
        case VMT_DOUBLE: case VMT_LONG: return 8;
        case VMT_FLOAT: case VMT_INT: case VMT_BOOL: case VMT_VAR: case VMT_STRING: return 4;
        default: return 0;
    }
}

// VMT_IMM takes 4 bytes here although VM_OperandSize gives it none in the code.
int VM_StackSize(int type) {
    switch (type & 0xF) {
        case VMT_DOUBLE: case VMT_LONG: return 8;
        case VMT_FLOAT: case VMT_INT: case VMT_BOOL: case VMT_STRING: case VMT_DSTRING: case VMT_IMM: return 4;
        case VMT_VAR: return 16;
        default: return 0;
    }
}

const char* VM_TypeSuffix(int type) { return kSuffixes[type & 0xF]; }

const char* VM_OpcodeName(int opcode) {
    // The range is tested before the cast, which would otherwise turn 0x1C0 into a lookup of 0xC0.
    if (opcode < 0 || opcode > 0xFF) return "unknown";
    const VMOpcodeInfo* info = VM_OpcodeInfo(uint8_t(opcode));
    return info ? info->mnemonic : "unknown";
}

bool VM_Decode(const uint8_t* code, uint32_t codeSize, uint32_t offset, VMInstruction* out) {
    // The offset is compared with codeSize before the subtraction, because the unsigned difference
    // would wrap to a huge value. On any failure *out is left untouched.
    if (!code || (offset & 3) != 0 || offset > codeSize || codeSize - offset < 4) return false;
    VMOpcode op{VM_ReadU32(code + offset)};
    uint32_t size = uint32_t(VM_InstructionSize(op.word));
    if (codeSize - offset < size) return false;
    out->op = op;
    out->offset = offset;
    out->size = size;
    // Points into the caller's code rather than to a copy, so it is valid no longer than that
    // buffer.
    out->operand = op.HasOperand() ? code + offset + 4 : nullptr;
    return true;
}

// Returns a specialised slot for the cases tested below and the general handler number otherwise.
// A null operand is accepted and rules out the slots that depend on reading it.
int VM_SelectHandlerSlot(uint32_t word, const uint8_t* operand) {
    VMOpcode op{word};
    const int handler = op.Handler();
    // The local store only when the scope is the word's own -7 (a scope from the stack, or one made an
    // instance id, goes through the generic pop).
    if (handler == 5 && op.HasOperand() && operand && op.Type1() == VMT_VAR && op.Type2() == VMT_VAR &&
        op.SImm() == VM_SCOPE_LOCAL &&
        (VM_ReadU32(operand) & (VMREF_SCOPE_IMMEDIATE | VMREF_SCOPE_INSTANCE)) == VMREF_SCOPE_IMMEDIATE)
        return VM_SLOT_POP_LOCAL;
    // The type byte 0x52 holds the nibbles 5 and 2, which kSuffixes lists as ".v" and ".i".
    if (handler == 7 && op.Mode() == 0 && op.TypeByte() == 0x52) return VM_SLOT_CONV_INT_VAR;
    if (handler == 25 && op.Type1() == VMT_INT && op.HasOperand() && operand) {
        switch (VM_ClassifyFunctionId(VM_ReadI32(operand))) {
            case VMCallKind::Builtin: return VM_SLOT_CALL_BUILTIN;
            case VMCallKind::Script: return VM_SLOT_CALL_SCRIPT;
            default: return handler;  // script_execute, extensions and bad ids: the generic call
        }
    }
    return handler;
}

// Renumbers the low five bits of the top byte and keeps the upper three. Old 1 to 16 become 5 to
// 20, 17 to 22 merge into 21, 23 to 30 become 22 to 29, and 0 and 31 stay.
uint32_t VM_RemapOldWord(uint32_t word) {
    const uint32_t top = word >> 24;
    const uint32_t old = top & 0x1F;
    uint32_t now;
    if (old == 0) now = 0;
    else if (old <= 16) now = old + 4;
    else if (old <= 22) now = 21;
    else if (old <= 30) now = old - 1;
    else now = 31;
    word = (word & 0x00FFFFFFu) | (((top & 0xE0) | now) << 24);
    // Just the merged comparisons reach 21, so old - 16 cannot go below 1. The word 0x13000000 has
    // old = 19 and becomes 0x15000300, with kind 3 in the second-lowest byte.
    if (now == 21) word = (word & 0xFFFF00FFu) | ((old - 16) << 8);  // comparison kind 1..6
    return word;
}

// Rewrites the buffer in place and must run once per buffer, since a second pass would shift
// again: opcode 1 becomes 5, then 9. On failure the words before the bad one are already changed.
bool VM_RemapOldCode(uint8_t* code, size_t length) {
    size_t offset = 0;
    while (offset + 4 <= length) {
        uint32_t word = VM_ReadU32(code + offset);
        size_t operand = (word & VM_WORD_HAS_OPERAND) ? size_t(VM_DataTypeSize((word >> 16) & 0xF)) : 0;
        // The loop condition guarantees four bytes at offset, so this subtraction cannot wrap.
        if (length - offset - 4 < operand) return false;
        word = VM_RemapOldWord(word);
        std::memcpy(code + offset, &word, 4);
        offset += 4 + operand;
    }
    // One to three leftover bytes make the result false; an empty buffer gives true.
    return offset == length;
}
