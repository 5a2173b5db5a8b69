// TKL bytecode: the instruction word, type codes, scopes, function-id ranges and the operand
// layout of every instruction. The interpreter, the listing, the assembler and the disassembler
// all decode through this header, so there is one definition of the encoding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// ---- Opcode bytes (the top byte of the instruction word) ----
enum VMOp : uint8_t {
    VMOP_POPV = 0x05,
    VMOP_POP = 0x45,
    VMOP_CONV = 0x07,
    VMOP_MUL = 0x08,
    VMOP_DIV = 0x09,
    VMOP_REM = 0x0A,
    VMOP_MOD = 0x0B,
    VMOP_ADD = 0x0C,
    VMOP_SUB = 0x0D,
    VMOP_AND = 0x0E,
    VMOP_OR = 0x0F,
    VMOP_XOR = 0x10,
    VMOP_NEG = 0x11,
    VMOP_NOT = 0x12,
    VMOP_SHL = 0x13,
    VMOP_SHR = 0x14,
    VMOP_SET = 0x15,
    VMOP_PUSHV = 0x80,
    VMOP_PUSH = 0xC0,
    VMOP_PUSHLOC = 0xC1,
    VMOP_PUSHGLB = 0xC2,
    VMOP_PUSHBLTN = 0xC3,
    VMOP_PUSHI = 0x84,
    VMOP_DUP = 0x86,
    VMOP_CALLV = 0x99,
    VMOP_CALL = 0xD9,
    VMOP_RET = 0x9C,
    VMOP_EXIT = 0x9D,
    VMOP_POPZ = 0x9E,
    VMOP_B = 0xB6,
    VMOP_BT = 0xB7,
    VMOP_BF = 0xB8,
    VMOP_PUSHENV = 0xBA,
    VMOP_POPENV = 0xBB,
    VMOP_BREAK = 0xFF,
};

// Word bit 30 (opcode bit 6): an operand follows the word.
constexpr uint32_t VM_WORD_HAS_OPERAND = 0x40000000u;
// Opcode bit 5: the no-operand forms with it print a branch target in the listing.
constexpr uint8_t VM_OPCODE_BRANCH_BIT = 0x20;
// pushenv: word bit 23 marks a target that is an object value on the stack.
constexpr uint32_t VM_PUSHENV_OBJECT = 0x00800000u;
// popenv: this type byte means leave the environment early (break or exit out of the body).
constexpr uint8_t VM_POPENV_LEAVE = 0xF0;
// shr: bit 15 of the immediate asks for the unsigned form.
constexpr uint16_t VM_SHR_UNSIGNED = 0x8000;
// The word the debugger writes over an instruction as a breakpoint.
constexpr uint32_t VM_BREAKPOINT_WORD = 0xFF0F0000u;

// ---- Data type codes ----
enum VMType : uint8_t {
    VMT_DOUBLE = 0,
    VMT_FLOAT = 1,
    VMT_INT = 2,
    VMT_LONG = 3,
    VMT_BOOL = 4,
    VMT_VAR = 5,
    VMT_STRING = 6,
    VMT_DSTRING = 7,  // string from the debugger's own table
    VMT_NONE = 8,
    VMT_UNDEF = 9,
    VMT_IMM = 15,     // the word's own 16-bit immediate
};

// ---- Variable reference operand ----
constexpr uint32_t VMREF_ID_MASK = 0x0FFFFFFFu;
constexpr uint32_t VMREF_CLEAR_CONFIGURABLE = 1u << 28;
constexpr uint32_t VMREF_SCOPE_IMMEDIATE = 1u << 29;
constexpr uint32_t VMREF_SCOPE_INSTANCE = 1u << 30;   // scope = immediate + 100000
constexpr uint32_t VMREF_NO_INDEX = 1u << 31;          // no array index on the stack
constexpr int32_t VM_WHOLE_VARIABLE_INDEX = INT32_MIN; // index 0x80000000: the whole variable

// ---- Scope numbers ----
enum VMScope : int32_t {
    VM_SCOPE_SELF = -1,
    VM_SCOPE_OTHER = -2,
    VM_SCOPE_ALL = -3,
    VM_SCOPE_NOONE = -4,
    VM_SCOPE_GLOBAL = -5,
    VM_SCOPE_BUILTIN = -6,       // home decided at run time (global flag table, else self)
    VM_SCOPE_LOCAL = -7,
    VM_SCOPE_LOCAL_OR_SELF = -8,
    VM_SCOPE_STACK_OBJECT = -9,
    VM_SCOPE_STACK_OBJECT_KEY = -10,
    VM_SCOPE_GLOBAL_CHAIN = -11,
    VM_SCOPE_ENCLOSING_LOCALS = -12,
    VM_SCOPE_ARGUMENT = -13,
    VM_SCOPE_NONE = -14,
};
constexpr int32_t VM_FIRST_INSTANCE_ID = 100000;

// ---- Function ids of call instructions ----
constexpr int32_t VM_FUNC_SCRIPT_BASE = 100000;
constexpr int32_t VM_FUNC_SCRIPT_EXECUTE = 499999;
constexpr int32_t VM_FUNC_EXTENSION_BASE = 500000;

enum class VMCallKind : uint8_t { Invalid, Builtin, Script, ScriptExecute, Extension };
// Every id from 500000 up names extension function (id - 500000), extension 0 included;
// 100000 .. 499998 are scripts; 0 .. 99999 built-ins; negative ids name nothing.
VMCallKind VM_ClassifyFunctionId(int32_t id);

// ---- Comparison kinds of set (bits 11-8 of the immediate) ----
enum VMCompare : uint8_t {
    VMCMP_NONE = 0, VMCMP_LT = 1, VMCMP_LE = 2, VMCMP_EQ = 3, VMCMP_NE = 4, VMCMP_GE = 5, VMCMP_GT = 6,
};

// ---- Per-instruction layout ----
// What the 16-bit immediate means for an instruction.
enum class VMImmKind : uint8_t {
    None,      // unused
    Mode,      // operator mode in bits 11-8 (arithmetic, conv; shr also bit 15)
    Compare,   // compare kind in bits 11-8 (set)
    Scope,     // scope of a variable access
    ArgCount,  // call
    Value,     // push.i: the int16 pushed
    Dup,       // dup: count, depth (bit 15) or swap mode (bits 15-8)
    Rotate,    // pop with first type 15: low byte n, high byte m (both times 4 bytes)
    Break,     // break sub-operation
    Branch,    // the low 23 bits are a signed word offset
};
// What follows the word when bit 30 is set.
enum class VMOperandKind : uint8_t {
    None,      // no operand
    Constant,  // a constant of the first type (push, break)
    VarRef,    // a 32-bit variable reference
    FuncId,    // a 32-bit function id
};

struct VMOpcodeInfo {
    uint8_t opcode;
    const char* mnemonic;
    uint8_t handler;      // opcode & 0x1F
    uint8_t suffixCount;  // type suffixes the listing prints: 0, 1 or 2
    VMImmKind imm;
    VMOperandKind operand;
};
// The layout of a named opcode byte; null for bytes the table does not name.
const VMOpcodeInfo* VM_OpcodeInfo(uint8_t opcode);
// All named opcodes, in table order.
const VMOpcodeInfo* VM_OpcodeTable(size_t* count);

// ---- The instruction word ----
struct VMOpcode {
    uint32_t word;

    uint8_t Opcode() const { return uint8_t(word >> 24); }
    uint8_t Handler() const { return uint8_t((word >> 24) & 0x1F); }
    bool HasOperand() const { return (word & VM_WORD_HAS_OPERAND) != 0; }
    uint8_t TypeByte() const { return uint8_t(word >> 16); }
    uint8_t Type1() const { return uint8_t((word >> 16) & 0xF); }
    uint8_t Type2() const { return uint8_t((word >> 20) & 0xF); }
    uint16_t Imm() const { return uint16_t(word); }
    int16_t SImm() const { return int16_t(uint16_t(word)); }
    uint8_t Mode() const { return uint8_t((word >> 8) & 0xF); }
    // Branch forms: the signed 23-bit offset in words.
    int32_t BranchOffset() const { return int32_t(word << 9) >> 9; }
};

constexpr uint32_t VM_MakeWord(uint8_t opcode, uint8_t type1, uint8_t type2, uint16_t imm) {
    return (uint32_t(opcode) << 24) | (uint32_t(type2 & 0xF) << 20) | (uint32_t(type1 & 0xF) << 16) | imm;
}
// Branch forms: opcode, flag bit 23 and a signed word offset (must fit in 23 bits).
constexpr uint32_t VM_MakeBranchWord(uint8_t opcode, int32_t wordOffset, bool bit23 = false) {
    return (uint32_t(opcode) << 24) | (bit23 ? VM_PUSHENV_OBJECT : 0u) | (uint32_t(wordOffset) & 0x7FFFFFu);
}
constexpr bool VM_BranchOffsetFits(int64_t wordOffset) { return wordOffset >= -(1 << 22) && wordOffset < (1 << 22); }

// ---- Type tables ----
// Operand bytes as the interpreter steps over them (type 7 takes 4 bytes).
int VM_OperandSize(int type);
// Operand bytes as the listing and the CODE chunk pass count them (type 7 counts 0).
int VM_DataTypeSize(int type);
// Bytes one item of the type takes on the interpreter stack.
int VM_StackSize(int type);
// Listing suffix of a type code (low 4 bits): ".d" ... ".e"; "" for 10-14.
const char* VM_TypeSuffix(int type);
// Listing mnemonic of an opcode byte; "unknown" for bytes the table does not name.
const char* VM_OpcodeName(int opcode);

// Byte length of the instruction that starts with this word (interpreter sizes).
inline int VM_InstructionSize(uint32_t word) {
    return 4 + ((word & VM_WORD_HAS_OPERAND) ? VM_OperandSize((word >> 16) & 0xF) : 0);
}

// One decoded instruction. The operand pointer points into the code.
struct VMInstruction {
    VMOpcode op;
    uint32_t offset;        // byte offset of the word in the code
    uint32_t size;          // word plus operand
    const uint8_t* operand; // null without operand
};
// Decodes the instruction at a byte offset. False when the offset is not word-aligned inside
// the code or the operand would run past its end.
bool VM_Decode(const uint8_t* code, uint32_t codeSize, uint32_t offset, VMInstruction* out);

// Little-endian operand reads; operands are 4-byte aligned in the code but read bytewise so
// that any buffer works.
inline uint32_t VM_ReadU32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline int32_t VM_ReadI32(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
inline int64_t VM_ReadI64(const uint8_t* p) { int64_t v; std::memcpy(&v, p, 8); return v; }
inline double VM_ReadF64(const uint8_t* p) { double v; std::memcpy(&v, p, 8); return v; }
inline float VM_ReadF32(const uint8_t* p) { float v; std::memcpy(&v, p, 4); return v; }
// A numeric constant operand of type 0 or 1 as a double: a float constant is 4 bytes.
inline double VM_ReadRealOperand(int type, const uint8_t* p) {
    return type == VMT_FLOAT ? double(VM_ReadF32(p)) : VM_ReadF64(p);
}

// Scope named by a variable reference's immediate form (bit 29 set); adds 100000 with bit 30.
inline int32_t VM_RefScope(uint32_t ref, int16_t imm) {
    return (ref & VMREF_SCOPE_INSTANCE) ? int32_t(imm) + VM_FIRST_INSTANCE_ID : int32_t(imm);
}

// ---- Pre-decoding: which handler runs an instruction ----
// Slots 0-31 are the generic handlers (opcode & 0x1F); the fast paths follow.
enum VMHandlerSlot : uint8_t {
    VM_SLOT_POP_LOCAL = 32,     // pop.v.v to scope -7 with an operand
    VM_SLOT_CONV_INT_VAR = 33,  // conv.i.v, mode 0
    VM_SLOT_CALL_BUILTIN = 34,  // call.i with a built-in id
    VM_SLOT_CALL_SCRIPT = 35,   // call.i with a script id (not script_execute)
    // Chosen by the interpreter's pre-decoder over the instruction and those after it (VM_SelectFastSlot).
    VM_SLOT_FIRST_FAST = 36,
    VM_SLOT_PUSH_VAR = 36,               // push.v of a whole local or argument, scope in the word
    VM_SLOT_PUSH_LOCAL_INDEXED = 37,     // push.v of a local's element
    VM_SLOT_POP_LOCAL_INDEXED = 38,      // pop.v.v to a local's element
    VM_SLOT_POP_LOCAL_WHOLE = 39,        // pop.v.v to a whole local
    VM_SLOT_CONV_VAR_INT = 40,           // conv.v.i, mode 0
    VM_SLOT_ADD_DV = 41,                 // add.d.v, mode 0
    VM_SLOT_SUB_DV = 42,                 // sub.d.v, mode 0
    VM_SLOT_MUL_DV = 43,                 // mul.d.v, mode 0
    VM_SLOT_SET_DV = 44,                 // set.d.v, typed comparison
    VM_SLOT_FUSED_COMPARE_BRANCH = 45,   // push.v X; push.d C; set.d.v; bt|bf
    VM_SLOT_FUSED_ARITH_STORE = 46,      // push.v X; push.d C; add|sub|mul.d.v; pop.v.v to a whole local
    VM_SLOT_FUSED_ARITH_PUSH = 47,       // push.v X; push.d C; add.d.v (sub and mul: slots of their own)
    VM_SLOT_FUSED_PUSH_INDEX = 48,       // push.v X; conv.v.i
    VM_SLOT_FUSED_STORE_LOOP = 49,       // the arith-store run, then b to a compare-and-branch run
    VM_SLOT_FUSED_LOOP = 50,             // a compare-and-branch run heading a loop of arith-store runs
    // The compare-and-branch run with its comparison kind and branch in the slot (VM_CompareBranchSlot):
    // each pair has its own prepared test.
    VM_SLOT_FUSED_COMPARE_FIRST = 51,
    VM_SLOT_FUSED_COMPARE_LAST = 62,
    VM_SLOT_FUSED_ARITH_PUSH_SUB = 63,   // push.v X; push.d C; sub.d.v
    VM_SLOT_FUSED_ARITH_PUSH_MUL = 64,   // push.v X; push.d C; mul.d.v
    // Forms the loop runs itself, with the general handler behind them.
    VM_SLOT_RET_VAR = 65,                // ret.v
    VM_SLOT_ADD_VV = 66,                 // add.v.v
    // Runs over a constant in any of its forms (VMFusedRun, kept per instruction by the buffer).
    VM_SLOT_K_COMPARE_BRANCH = 67,       // push.v X; constant; set; bt|bf
    VM_SLOT_K_ARITH_STORE = 68,          // push.v X; constant; add|sub|mul; pop.v.v to a whole local
    VM_SLOT_K_ARITH_PUSH = 69,           // push.v X; constant; add (sub and mul: slots of their own)
    VM_SLOT_K_STORE_LOOP = 70,           // the arith-store run, then b to a compare-and-branch run
    // Single instructions of every constant form and of variables on both sides.
    VM_SLOT_PUSH_INT = 71,               // push.i, push.b (a 4-byte constant)
    VM_SLOT_PUSH_LONG = 72,              // push.l
    VM_SLOT_PUSH_IMM = 73,               // push.e, pushi.e (the word's immediate as an int32)
    VM_SLOT_CONV_DOUBLE_VAR = 74,        // conv.d.v, mode 0
    VM_SLOT_SUB_VV = 75,                 // sub.v.v, mode 0
    VM_SLOT_MUL_VV = 76,                 // mul.v.v, mode 0
    VM_SLOT_SET_VV = 77,                 // set.v.v, typed comparison
    VM_SLOT_K_PUSH_VAR = 78,             // a constant converted to a number value (VMFusedRun)
    VM_SLOT_VV_ARITH_PUSH = 79,          // push.v X; push.v Y; add|sub|mul.v.v
    // Variables of instances and the global object, as the locals' forms read and write them.
    VM_SLOT_PUSH_FIELD = 80,             // push.v of a whole self, other or global variable
    VM_SLOT_POP_FIELD = 81,              // pop.v.v to a whole self, other or global variable
    VM_SLOT_PUSH_FIELD_INDEXED = 82,     // push.v of a self, other or global variable's element
    VM_SLOT_POP_FIELD_INDEXED = 83,      // pop.v.v to a self, other or global variable's element
    VM_SLOT_PUSH_MEMBER = 84,            // push.v of a member of the object on the stack (scope -9)
    VM_SLOT_CALL_VALUE = 85,             // call.v: a function value called on a value
    VM_SLOT_POPZ_VAR = 86,               // popz.v
    // VM_SLOT_K_COMPARE_BRANCH by comparison kind and branch, as the compare-and-branch slots of push.d
    // (VM_KCompareBranchSlot): the loop then tests with one compare.
    VM_SLOT_K_COMPARE_FIRST = 87,
    VM_SLOT_K_COMPARE_LAST = 98,
    // push.v F; push.v Y; add|sub|mul.v.v; pop.v.v F: a whole self, other or global variable updated by
    // a whole local or argument (x += v)
    VM_SLOT_FIELD_ARITH_STORE = 99,
    VM_SLOT_MEMBER_CALL = 100,           // push.v of a member of the object on the stack; call.v
    VM_SLOT_CALL_RUN = 101,              // argument pushes, call.i of a script, maybe pop.v.v (VMCallRun)
    VM_SLOT_CALL_PURE = 102,             // call.i of a script whose body is arithmetic alone (set when resolved)
    VM_SLOT_RETURN_VAR = 103,            // push.v of a whole local or argument; ret.v
    VM_SLOT_K_ARITH_PUSH_SUB = 104,      // push.v X; constant; sub
    VM_SLOT_K_ARITH_PUSH_MUL = 105,      // push.v X; constant; mul
    VM_SLOT_METHOD_RUN = 106,            // argument pushes, the object twice, its member, call.v (VMMethodRun)
    // call.i of a script whose entry is `if (X <cmp> C) return Y` over its arguments (set when resolved)
    VM_SLOT_CALL_GUARD = 107,
    // A VM_SLOT_K_COMPARE_FIRST .. LAST run of bf over a constant converted to a value (five instructions,
    // as `if` and loop tests have them), by comparison kind (VM_KCompareBranchSlot): where the test goes on
    // needs no read of the run's record.
    VM_SLOT_KV_COMPARE_BF_FIRST = 108,
    VM_SLOT_KV_COMPARE_BF_LAST = 113,
    // Runs that start with push.v F, F a whole self, other or global variable or a built-in variable of
    // self or other (VMFusedRun):
    VM_SLOT_FIELD_K_COMPARE = 114,       // push.v F; constant; set; bt|bf
    VM_SLOT_FIELD_UPDATE = 115,          // push.v F; constant or push.v G (whole variable); add|sub|mul; pop.v.v F
    // VM_SLOT_K_ARITH_PUSH, _SUB, _MUL over a constant converted to a value (four instructions): where the
    // run goes on needs no read of its record
    VM_SLOT_KV_ARITH_PUSH = 116,
    VM_SLOT_KV_ARITH_PUSH_SUB = 117,
    VM_SLOT_KV_ARITH_PUSH_MUL = 118,
    VM_SLOT_FIELD_V_COMPARE = 119,       // push.v F; push.v G (whole variable, local or argument); set; bt|bf
    // Runs over an element of a local's array at an index held in a whole local or argument I:
    VM_SLOT_ELEMENT_ARITH = 120,         // push.v X; push.v I; conv.v.i; push.v A index; add|sub|mul.v.v
    VM_SLOT_ELEMENT_STORE = 121,         // push.v X; push.v I; conv.v.i; pop.v.v A index
    VM_SLOT_ELEMENT_LOOP = 122,          // VM_SLOT_FUSED_LOOP with element runs or its bound in a variable
    VM_SLOT_CALL_THIS = 123,             // call.i of the script-object runtime's `this` (@@This@@), no arguments
    VM_SLOT_POP_MEMBER = 124,            // pop.v.v to a whole member of the object on the stack (scope -9)
    VM_SLOT_DUP_VAR = 125,               // dup.v 0: the value on top once more
    VM_SLOT_COUNT = 126,
    // The index after the last instruction: the end of the code, for the interpreter loop alone.
    VM_SLOT_END = 126,
};
// The compare-and-branch slot of a comparison kind (VMCMP_*) and a branch (bt: taken when the comparison
// holds; bf: when it does not), and whether a slot is one of them.
inline int VM_CompareBranchSlot(int cmp, bool bt) {
    return cmp >= VMCMP_LT && cmp <= VMCMP_GT ? VM_SLOT_FUSED_COMPARE_FIRST + 2 * (cmp - VMCMP_LT) + (bt ? 1 : 0)
                                              : VM_SLOT_FUSED_COMPARE_BRANCH;
}
// The same over a constant in any form; count is the run's instructions.
inline int VM_KCompareBranchSlot(int cmp, bool bt, int count = 0) {
    if (cmp >= VMCMP_LT && cmp <= VMCMP_GT && !bt && count == 5) return VM_SLOT_KV_COMPARE_BF_FIRST + (cmp - VMCMP_LT);
    return cmp >= VMCMP_LT && cmp <= VMCMP_GT ? VM_SLOT_K_COMPARE_FIRST + 2 * (cmp - VMCMP_LT) + (bt ? 1 : 0)
                                              : VM_SLOT_K_COMPARE_BRANCH;
}
inline bool VM_IsKCompareBranchSlot(int slot) {
    return slot == VM_SLOT_K_COMPARE_BRANCH || (slot >= VM_SLOT_K_COMPARE_FIRST && slot <= VM_SLOT_K_COMPARE_LAST) ||
           (slot >= VM_SLOT_KV_COMPARE_BF_FIRST && slot <= VM_SLOT_KV_COMPARE_BF_LAST);
}
inline bool VM_IsCompareBranchSlot(int slot) {
    return slot == VM_SLOT_FUSED_COMPARE_BRANCH ||
           (slot >= VM_SLOT_FUSED_COMPARE_FIRST && slot <= VM_SLOT_FUSED_COMPARE_LAST);
}
// The handler slot the pre-decoder gives an instruction. The operand must be readable when the
// word has bit 30 set.
int VM_SelectHandlerSlot(uint32_t word, const uint8_t* operand);

// ---- Old bytecode (version 14 and older) ----
// New top byte for an old one: the low five bits go through the remap table, the high three stay.
uint32_t VM_RemapOldWord(uint32_t word);
// Rewrites every instruction of old bytecode in place. Operands are stepped over by the first
// type of each word. False (code left as far as it was rewritten) when an operand runs past the end.
bool VM_RemapOldCode(uint8_t* code, size_t length);
