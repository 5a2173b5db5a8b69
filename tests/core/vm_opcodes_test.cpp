/*
 * Checks the layer that builds, sizes, names, decodes and remaps single VM instruction words.
 * Words come from VM_MakeWord and VM_MakeBranchWord or are written as hex literals, and code that
 * must sit in memory is laid out as bytes by Words. The tests share no state and can run in any
 * order. Many of the expected values lie on either side of a limit, so a range shifted by one
 * shows up.
 */
#include "core/vm_opcodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Emits the low byte first whatever the host's byte order, so 0x48000000 becomes 00 00 00 48 and
// the opcode is the fourth byte of each word.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

TEST(VmOpcodes, InstructionSizeFollowsFirstTypeWhenBit30IsSet) {
    struct Case { uint32_t word; int size; } cases[] = {
        {VM_MakeWord(VMOP_PUSH, VMT_LONG, 0, 0), 12},
        {VM_MakeWord(VMOP_PUSH, VMT_DOUBLE, 0, 0), 12},
        {VM_MakeWord(VMOP_PUSH, VMT_FLOAT, 0, 0), 8},
        {VM_MakeWord(VMOP_PUSH, VMT_STRING, 0, 0), 8},
        {VM_MakeWord(VMOP_PUSH, VMT_DSTRING, 0, 0), 8},  // the interpreter steps over 4 bytes
        {VM_MakeWord(VMOP_PUSH, VMT_NONE, 0, 0), 4},
        {VM_MakeWord(VMOP_PUSH, VMT_IMM, 0, 5), 4},
        {VM_MakeWord(VMOP_POP, VMT_VAR, VMT_VAR, 0xFFFF), 8},
        {VM_MakeWord(VMOP_PUSHI, VMT_LONG, 0, 0), 4},  // no bit 30: the type does not count
        {VM_MakeWord(VMOP_ADD, VMT_DOUBLE, VMT_DOUBLE, 0), 4},
        {VM_BREAKPOINT_WORD, 4},
    };
    // The breakpoint word also has bit 30 set, yet it stays at 4 bytes because its first type is
    // VMT_IMM, whose value lies in the word itself.
    for (const Case& c : cases) EXPECT_EQ(VM_InstructionSize(c.word), c.size) << std::hex << c.word;
    EXPECT_EQ(VM_DataTypeSize(VMT_DSTRING), 0);  // the loader's count differs only for type 7
    // Runs through the 16 values that a four-bit type field can hold, so the two size functions
    // may part at type 7 and nowhere else.
    for (int t = 0; t < 16; ++t)
        if (t != VMT_DSTRING) { EXPECT_EQ(VM_DataTypeSize(t), VM_OperandSize(t)) << t; }
    // Stack size is separate from operand size: a VMT_VAR operand is 4 bytes in the code but its
    // value takes 16 on the stack, and VMT_IMM has no operand bytes but takes 4.
    EXPECT_EQ(VM_StackSize(VMT_STRING), 4);
    EXPECT_EQ(VM_StackSize(VMT_VAR), 16);
    EXPECT_EQ(VM_StackSize(VMT_IMM), 4);
    EXPECT_EQ(VM_StackSize(VMT_UNDEF), 0);
}

TEST(VmOpcodes, NamesAndSuffixes) {
    EXPECT_STREQ(VM_OpcodeName(0x45), "pop");
    EXPECT_STREQ(VM_OpcodeName(0xD9), "call");
    EXPECT_STREQ(VM_OpcodeName(0x99), "call");
    EXPECT_STREQ(VM_OpcodeName(0xC1), "push.l");
    EXPECT_STREQ(VM_OpcodeName(0x25), "unknown");  // repeats handler 5 but has no name
    EXPECT_STREQ(VM_OpcodeName(0x00), "unknown");
    EXPECT_STREQ(VM_TypeSuffix(7), ".ds");
    EXPECT_STREQ(VM_TypeSuffix(12), "");
    EXPECT_STREQ(VM_TypeSuffix(15), ".e");
    size_t n = 0;
    const VMOpcodeInfo* table = VM_OpcodeTable(&n);
    for (size_t i = 0; i < n; ++i) {
        // The handler is the low five bits, so 0x45 gives 5, and both 0xD9 and 0x99 give 25.
        EXPECT_EQ(table[i].handler, table[i].opcode & 0x1F) << table[i].mnemonic;
        // Bits 7 and 5 of the opcode decide the count: 0xC0 leaves 0x80 and has one suffix, 0x45
        // leaves 0 and has two, 0xB6 leaves 0xA0 and has none.
        const int expected = (table[i].opcode & 0xA0) == 0x80 ? 1 : (table[i].opcode & 0xA0) == 0 ? 2 : 0;
        EXPECT_EQ(table[i].suffixCount, expected) << table[i].mnemonic;
    }
}

TEST(VmOpcodes, BranchOffsetIsSigned23BitsAndKeepsBit23Apart) {
    // -2 is stored as 0x7FFFFE, so reading it back has to extend the sign from bit 22.
    EXPECT_EQ(VMOpcode{VM_MakeBranchWord(VMOP_B, -2)}.BranchOffset(), -2);
    EXPECT_EQ(VMOpcode{VM_MakeBranchWord(VMOP_B, (1 << 22) - 1)}.BranchOffset(), (1 << 22) - 1);
    EXPECT_EQ(VMOpcode{VM_MakeBranchWord(VMOP_B, -(1 << 22))}.BranchOffset(), -(1 << 22));
    VMOpcode env{VM_MakeBranchWord(VMOP_PUSHENV, -3, true)};
    EXPECT_EQ(env.BranchOffset(), -3);
    EXPECT_TRUE(env.word & VM_PUSHENV_OBJECT);
    EXPECT_EQ(env.Opcode(), VMOP_PUSHENV);
    // One past the largest offset: it would set bit 22 and read back as -(1 << 22), a jump the
    // wrong way.
    EXPECT_FALSE(VM_BranchOffsetFits(1 << 22));
}

// 499999 is a kind of its own between the script and extension ranges, so scripts end at 499998.
TEST(VmOpcodes, FunctionIdsFrom500000AreExtensionsIndexZeroIncluded) {
    struct Case { int32_t id; VMCallKind kind; } cases[] = {
        {0, VMCallKind::Builtin},        {99999, VMCallKind::Builtin},
        {100000, VMCallKind::Script},    {499998, VMCallKind::Script},
        {499999, VMCallKind::ScriptExecute},
        {500000, VMCallKind::Extension}, {500001, VMCallKind::Extension},
        {-1, VMCallKind::Invalid},
    };
    for (const Case& c : cases) EXPECT_EQ(VM_ClassifyFunctionId(c.id), c.kind) << c.id;
}

TEST(VmOpcodes, PredecodeChoosesFastPathsOnlyForTheirExactForms) {
    uint8_t ref[4] = {0x05, 0x00, 0x0B, 0xA0};  // whole variable, scope in the word
    const uint32_t popLocal = VM_MakeWord(VMOP_POP, VMT_VAR, VMT_VAR, uint16_t(int16_t(VM_SCOPE_LOCAL)));
    EXPECT_EQ(VM_SelectHandlerSlot(popLocal, ref), VM_SLOT_POP_LOCAL);
    // the scope from the stack, or the immediate made an instance id: the generic pop
    uint8_t scopeFromStack[4] = {0x05, 0x00, 0x0B, 0x80}, instanceScope[4] = {0x05, 0x00, 0x0B, 0xE0};
    // The three references differ only in their top byte: 0xA0 sets bits 31 and 29, 0x80 lacks bit
    // 29 and 0xE0 adds bit 30. The instruction word is the same each time, so the choice has to
    // look at the operand too.
    EXPECT_EQ(VM_SelectHandlerSlot(popLocal, scopeFromStack), 5);
    EXPECT_EQ(VM_SelectHandlerSlot(popLocal, instanceScope), 5);
    // Slot 5 is the plain handler, 0x45 & 0x1F. Here scope -1, then an int first type, then an
    // opcode passed without a reference word each rule out the fast path.
    EXPECT_EQ(VM_SelectHandlerSlot(VM_MakeWord(VMOP_POP, VMT_VAR, VMT_VAR, 0xFFFF), ref), 5);
    EXPECT_EQ(VM_SelectHandlerSlot(VM_MakeWord(VMOP_POP, VMT_INT, VMT_VAR, uint16_t(-7)), ref), 5);
    EXPECT_EQ(VM_SelectHandlerSlot(VM_MakeWord(VMOP_POPV, VMT_VAR, VMT_VAR, uint16_t(-7)), nullptr), 5);

    // The shortcut needs int to var with a zero immediate; 0x0200 there, or a double as first
    // type, falls back to handler 7.
    EXPECT_EQ(VM_SelectHandlerSlot(VM_MakeWord(VMOP_CONV, VMT_INT, VMT_VAR, 0), nullptr), VM_SLOT_CONV_INT_VAR);
    EXPECT_EQ(VM_SelectHandlerSlot(VM_MakeWord(VMOP_CONV, VMT_INT, VMT_VAR, 0x0200), nullptr), 7);
    EXPECT_EQ(VM_SelectHandlerSlot(VM_MakeWord(VMOP_CONV, VMT_DOUBLE, VMT_VAR, 0), nullptr), 7);

    struct Call { int32_t id; int slot; } calls[] = {
        {3, VM_SLOT_CALL_BUILTIN},  {100000, VM_SLOT_CALL_SCRIPT}, {499998, VM_SLOT_CALL_SCRIPT},
        {499999, 25},               {500000, 25},                  {500001, 25}, {-5, 25},
    };
    // The instruction word stays the same and only the id in the operand changes, so the slot
    // depends on the callee's range.
    for (const Call& c : calls) {
        uint8_t id[4];
        std::memcpy(id, &c.id, 4);
        EXPECT_EQ(VM_SelectHandlerSlot(VM_MakeWord(VMOP_CALL, VMT_INT, 0, 2), id), c.slot) << c.id;
    }
    // This form has bit 30 clear and carries no id, so there is no callee to choose a fast path
    // by.
    EXPECT_EQ(VM_SelectHandlerSlot(VM_MakeWord(VMOP_CALLV, VMT_VAR, 0, 2), nullptr), 25);
    EXPECT_EQ(VM_SelectHandlerSlot(VM_MakeWord(VMOP_ADD, 0, 0, 0), nullptr), 12);
    EXPECT_EQ(VM_SelectHandlerSlot(VM_BREAKPOINT_WORD, nullptr), 31);
}

TEST(VmOpcodes, DecodeRefusesCutOffAndMisalignedInstructions) {
    // 20 bytes in all: a complete 12-byte push at 0, then a push at 12 that would need to run to
    // 24.
    auto code = Words({VM_MakeWord(VMOP_PUSH, VMT_DOUBLE, 0, 0), 0, 0, VM_MakeWord(VMOP_PUSH, VMT_LONG, 0, 0), 0});
    VMInstruction ins{};
    ASSERT_TRUE(VM_Decode(code.data(), uint32_t(code.size()), 0, &ins));
    EXPECT_EQ(ins.size, 12u);
    EXPECT_EQ(ins.operand, code.data() + 4);
    EXPECT_FALSE(VM_Decode(code.data(), uint32_t(code.size()), 12, &ins));  // operand cut off
    EXPECT_FALSE(VM_Decode(code.data(), uint32_t(code.size()), 2, &ins));
    EXPECT_FALSE(VM_Decode(code.data(), uint32_t(code.size()), 20, &ins));
    EXPECT_FALSE(VM_Decode(code.data(), 3, 0, &ins));
}

TEST(VmOpcodes, FloatConstantIsReadAsFourBytes) {
    uint8_t operand[8];
    float f = 2.5f;
    std::memcpy(operand, &f, 4);
    std::memset(operand + 4, 0x7F, 4);  // what follows is the next instruction, not the constant
    // Exact comparison works because 2.5 and -0.125 have exact binary forms.
    EXPECT_EQ(VM_ReadRealOperand(VMT_FLOAT, operand), 2.5);
    double d = -0.125;
    std::memcpy(operand, &d, 8);
    EXPECT_EQ(VM_ReadRealOperand(VMT_DOUBLE, operand), -0.125);
}

TEST(VmOpcodes, OldOpcodesRemap) {
    // Every old low-five-bit value, with the three high bits kept.
    for (uint32_t old = 0; old < 32; ++old) {
        for (uint32_t high : {0x00u, 0x40u, 0x80u, 0xC0u}) {
            uint32_t word = ((high | old) << 24) | 0x00520000u | 0x1234u;
            uint32_t now = VM_RemapOldWord(word);
            // Old 1 to 16 move up by 4, 17 to 22 merge into 21, 23 to 30 move down by 1, and 0 and
            // 31 stay.
            uint32_t want = old == 0 ? 0 : old <= 16 ? old + 4 : old <= 22 ? 21 : old <= 30 ? old - 1 : 31;
            EXPECT_EQ(now >> 24, high | want) << old;
            EXPECT_EQ((now >> 16) & 0xFF, 0x52u) << old;  // types stay
            // The merged opcodes keep their difference in bits 8 to 15: old 18 stores 2 there,
            // replacing 0x12, while the low byte 0x34 survives.
            if (want == 21) EXPECT_EQ(now & 0xFFFF, ((old - 16) << 8) | 0x34u) << old;
            else EXPECT_EQ(now & 0xFFFF, 0x1234u) << old;
        }
    }
    EXPECT_EQ(VM_RemapOldWord(0x48000000u) >> 24, 0x4Cu);
    uint32_t cmp = VM_RemapOldWord(0x12000000u);
    EXPECT_EQ(cmp >> 24, 0x15u);
    EXPECT_EQ((cmp >> 8) & 0xFF, 2u);
}

TEST(VmOpcodes, OldCodeRemapStepsOverOperands) {
    // Old opcode 8 with bit 6 and a double operand whose bytes look like words, then old 18.
    const uint32_t lookalike = 0x12000000u;
    // Opcode 0x48 has bit 6 set and first type 0, a double, so the next 8 bytes are data. A walk
    // that took every word as an instruction would turn them into 0x15000200.
    auto code = Words({0x48000000u, lookalike, lookalike, 0x12000000u});
    ASSERT_TRUE(VM_RemapOldCode(code.data(), code.size()));
    EXPECT_EQ(VM_ReadU32(code.data()), 0x4C000000u);
    EXPECT_EQ(VM_ReadU32(code.data() + 4), lookalike);
    EXPECT_EQ(VM_ReadU32(code.data() + 8), lookalike);
    EXPECT_EQ(VM_ReadU32(code.data() + 12), 0x15000200u);

    // The rewrite is done in place from the front, so a false return leaves the words before the
    // cut already converted. Such a buffer must not be remapped again: 0x15 would be read as old
    // 21 and its 2 would become 5.
    auto cut = Words({0x12000000u, 0x48000000u, 0});  // operand needs 8 bytes, 4 remain
    EXPECT_FALSE(VM_RemapOldCode(cut.data(), cut.size()));
    EXPECT_EQ(VM_ReadU32(cut.data()), 0x15000200u);
    EXPECT_EQ(VM_ReadU32(cut.data() + 4), 0x48000000u);  // not rewritten
}

}  // namespace
