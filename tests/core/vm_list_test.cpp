#include "core/vm_list.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/vm_opcodes.h"
#include "support/console_capture.h"

namespace {

using testsupport::CaptureConsole;

struct FixedNames : VMListNames {
    const char* String(int32_t index) override { return index == 1 ? "hello world" : nullptr; }
    const char* DebugString(int32_t index) override { return index == 0 ? "dbg" : nullptr; }
    const char* VariableName(const char*, int32_t scope, int32_t id) override {
        if (scope == VM_SCOPE_GLOBAL && id == 100002) return "score";
        if (scope == 100003 && id == 100000) return "hp";
        return "<unknown variable>";
    }
    const char* FunctionName(int32_t id) override { return id == 7 ? "show_debug_message" : nullptr; }
};

struct Code {
    std::vector<uint8_t> bytes;
    Code& W(uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
        return *this;
    }
    Code& D(double d) {
        uint8_t b[8];
        std::memcpy(b, &d, 8);
        bytes.insert(bytes.end(), b, b + 8);
        return *this;
    }
};

std::string Prefix(const uint8_t* at, uint32_t offset) {
    char buf[32];
    snprintf(buf, sizeof buf, "[%08x] %08x : ", uint32_t(uintptr_t(at)), offset);
    return buf;
}
std::string Sp(int n) { return std::string(size_t(n), ' '); }

class VmListTest : public ::testing::Test {
protected:
    FixedNames names;
    void SetUp() override { VM_SetListNames(&names); }
    void TearDown() override { VM_SetListNames(nullptr); }

    // The listing line of the only instruction in `code`, checked to be exactly `rest` after the prefix.
    void Expect(const Code& code, const std::string& rest) {
        std::string line;
        uint32_t next = VM_FormatInstruction(line, "obj_a_Create", code.bytes.data(), uint32_t(code.bytes.size()), 0);
        EXPECT_EQ(next, code.bytes.size());
        EXPECT_EQ(line, Prefix(code.bytes.data(), 0) + rest);
    }
};

// Column rules: bytes start after 11 counted columns; the mnemonic at column 36; the operand at
// column 46, with 2 counted per suffix whatever its length.
TEST_F(VmListTest, ColumnsMnemonicsAndSuffixes) {
    // add: two suffixes, first type first; 4 bytes -> column 19, 17 spaces; "add.i.d" -> 42 (4 for suffixes).
    Expect(Code().W(VM_MakeWord(VMOP_ADD, VMT_INT, VMT_DOUBLE, 0)), "0000020c" + Sp(17) + "add.i.d" + Sp(3) + "\n");
    // push.i: one suffix, that of the first type; no operand printed for the immediate.
    Expect(Code().W(VM_MakeWord(VMOP_PUSHI, VMT_IMM, 0, 5)), "05000f84" + Sp(17) + "push.i.e" + Sp(2) + "\n");
    // push.d with an 8-byte operand: 12 bytes -> column 35, one space.
    Expect(Code().W(VM_MakeWord(VMOP_PUSH, VMT_DOUBLE, 0, 0)).D(1.5),
           "000000c0000000000000f83f" + Sp(1) + "push.d" + Sp(4) + "1.500000\n");
    // .ds counts 2 columns although it prints 3.
    Expect(Code().W(VM_MakeWord(VMOP_PUSH, VMT_DSTRING, 0, 0)).W(0),
           "000007c000000000" + Sp(9) + "push.ds" + Sp(4) + "\"dbg\"\n");
    // ret, exit and popz: one suffix; opcodes 0x80-masked.
    Expect(Code().W(VM_MakeWord(VMOP_POPZ, VMT_VAR, 0, 0)), "0000059e" + Sp(17) + "popz.v" + Sp(4) + "\n");
    // A byte the table does not name lists as unknown with the suffixes its bits ask for.
    Expect(Code().W(VM_MakeWord(0x00, VMT_INT, VMT_INT, 0)), "00002200" + Sp(17) + "unknown.i.i" + "\n");
    // A mnemonic that passes column 46 gets no padding.
    Expect(Code().W(VM_MakeWord(0x01, VMT_DSTRING, VMT_DSTRING, 0)), "00007701" + Sp(17) + "unknown.ds.ds" + "\n");
}

TEST_F(VmListTest, Operands) {
    Expect(Code().W(VM_MakeWord(VMOP_PUSH, VMT_STRING, 0, 0)).W(1),
           "000006c001000000" + Sp(9) + "push.s" + Sp(4) + "\"hello world\"\n");
    // A string index outside the table prints an empty text.
    Expect(Code().W(VM_MakeWord(VMOP_PUSH, VMT_STRING, 0, 0)).W(9),
           "000006c009000000" + Sp(9) + "push.s" + Sp(4) + "\"\"\n");
    Expect(Code().W(VM_MakeWord(VMOP_PUSH, VMT_INT, 0, 0)).W(uint32_t(-12)),
           "000002c0f4ffffff" + Sp(9) + "push.i" + Sp(4) + "-12\n");
    Expect(Code().W(VM_MakeWord(VMOP_PUSH, VMT_BOOL, 0, 0)).W(1), "000004c001000000" + Sp(9) + "push.b" + Sp(4) + "true\n");
    Expect(Code().W(VM_MakeWord(VMOP_PUSH, VMT_BOOL, 0, 0)).W(2), "000004c002000000" + Sp(9) + "push.b" + Sp(4) + "false\n");
    Expect(Code().W(VM_MakeWord(VMOP_PUSH, VMT_LONG, 0, 0)).W(0).W(1),
           "000003c00000000001000000" + Sp(1) + "push.l" + Sp(4) + "4294967296\n");
    float f = 0.25f;
    uint32_t fw;
    std::memcpy(&fw, &f, 4);
    Expect(Code().W(VM_MakeWord(VMOP_PUSH, VMT_FLOAT, 0, 0)).W(fw),
           "000001c00000803e" + Sp(9) + "push.f" + Sp(4) + "0.250000\n");
    Expect(Code().W(VM_MakeWord(VMOP_PUSH, VMT_IMM, 0, 0xFFFE)), "feff0fc0" + Sp(17) + "push.e" + Sp(4) + "-2\n");
    // Variables: global scope immediate; instance scope with bit 30; scope on the stack.
    Expect(Code().W(VM_MakeWord(VMOP_PUSHGLB, VMT_VAR, 0, uint16_t(-5))).W(0xA0000000u | 100002),
           "fbff05c2a28601a0" + Sp(9) + "push.g.v" + Sp(2) + "$score$\n");
    Expect(Code().W(VM_MakeWord(VMOP_PUSH, VMT_VAR, 0, 3)).W(0xE0000000u | 100000),
           "030005c0a08601e0" + Sp(9) + "push.v" + Sp(4) + "$hp$\n");
    Expect(Code().W(VM_MakeWord(VMOP_POP, VMT_VAR, VMT_VAR, uint16_t(-1))).W(0x80000000u | 100000),
           "ffff5545a0860180" + Sp(9) + "pop.v.v" + Sp(3) + "$unknown$\n");
    Expect(Code().W(VM_MakeWord(VMOP_POP, VMT_INT, VMT_VAR, uint16_t(-2))).W(0xA0000000u | 100000),
           "feff5245a08601a0" + Sp(9) + "pop.i.v" + Sp(3) + "-1610512736\n");  // printed by the first type
    Expect(Code().W(VM_MakeWord(VMOP_POP, VMT_VAR, VMT_VAR, uint16_t(-2))).W(0xA0000000u | 100000),
           "feff5545a08601a0" + Sp(9) + "pop.v.v" + Sp(3) + "$<unknown variable>$\n");
    // Calls: a built-in by name, a script id and an id naming no built-in as numbers.
    Expect(Code().W(VM_MakeWord(VMOP_CALL, VMT_INT, 0, 1)).W(7),
           "010002d907000000" + Sp(9) + "call.i" + Sp(4) + "show_debug_message\n");
    Expect(Code().W(VM_MakeWord(VMOP_CALL, VMT_INT, 0, 1)).W(100004),
           "010002d9a4860100" + Sp(9) + "call.i" + Sp(4) + "100004\n");
    Expect(Code().W(VM_MakeWord(VMOP_CALL, VMT_INT, 0, 0)).W(8), "000002d908000000" + Sp(9) + "call.i" + Sp(4) + "8\n");
    Expect(Code().W(VM_MakeWord(VMOP_CALLV, VMT_VAR, 0, 2)), "02000599" + Sp(17) + "call.v" + Sp(4) + "\n");
    // The debugger's breakpoint word: no suffix, the immediate as its operand.
    Expect(Code().W(VM_BREAKPOINT_WORD), "00000fff" + Sp(17) + "break" + Sp(5) + "0\n");
    Expect(Code().W(VM_BREAKPOINT_WORD | 0xFFFF), "ffff0fff" + Sp(17) + "break" + Sp(5) + "-1\n");
}

TEST_F(VmListTest, BranchesPrintTheirTargetAndNoSuffix) {
    Code code;
    code.W(VM_MakeWord(VMOP_PUSHI, VMT_IMM, 0, 1)).W(VM_MakeWord(VMOP_POPZ, VMT_INT, 0, 0));
    code.W(VM_MakeBranchWord(VMOP_B, -2)).W(VM_MakeBranchWord(VMOP_BT, 3)).W(VM_MakeBranchWord(VMOP_PUSHENV, 1, true));
    std::string line;
    EXPECT_EQ(VM_FormatInstruction(line, "x", code.bytes.data(), uint32_t(code.bytes.size()), 8), 12u);
    EXPECT_EQ(line, Prefix(code.bytes.data() + 8, 8) + "feff7fb6" + Sp(17) + "b" + Sp(9) + "0x00000000\n");
    VM_FormatInstruction(line, "x", code.bytes.data(), uint32_t(code.bytes.size()), 12);
    EXPECT_EQ(line, Prefix(code.bytes.data() + 12, 12) + "030000b7" + Sp(17) + "bt" + Sp(8) + "0x00000018\n");
    VM_FormatInstruction(line, "x", code.bytes.data(), uint32_t(code.bytes.size()), 16);
    EXPECT_EQ(line, Prefix(code.bytes.data() + 16, 16) + "010080ba" + Sp(17) + "pushenv" + Sp(3) + "0x00000014\n");
}

TEST_F(VmListTest, ListCodeWritesOneOutputPerInstructionAndStopsAtCutOffOperand) {
    Code code;
    code.W(VM_MakeWord(VMOP_PUSHI, VMT_IMM, 0, 1)).W(VM_MakeWord(VMOP_PUSH, VMT_DOUBLE, 0, 0)).W(0);
    CaptureConsole console;
    VM_ListCode("x", code.bytes.data(), uint32_t(code.bytes.size()), &console);
    EXPECT_EQ(console.calls.size(), 2u);
    const std::string second = Prefix(code.bytes.data() + 4, 4) + "000000c000000000" + Sp(9) + "push.d" + Sp(4) + "\n";
    EXPECT_NE(console.text.find(second), std::string::npos) << console.text;
    // A trailing partial word lists its bytes alone.
    code.bytes.resize(14);
    std::string line;
    EXPECT_EQ(VM_FormatInstruction(line, "x", code.bytes.data(), 14, 12), 14u);
    EXPECT_EQ(line, Prefix(code.bytes.data() + 12, 12) + "0000\n");
}

TEST(VmLineTable, FindTakesTheLastEntryAtOrBelow) {
    const VMLineEntry table[] = {{8, 0}, {16, 5}, {40, 9}};
    EXPECT_EQ(LineTable_Find(table, 3, 7), nullptr);
    EXPECT_EQ(LineTable_Find(table, 3, 8), &table[0]);
    EXPECT_EQ(LineTable_Find(table, 3, 39), &table[1]);
    EXPECT_EQ(LineTable_Find(table, 3, 40), &table[2]);
    EXPECT_EQ(LineTable_Find(table, 3, 1 << 30), &table[2]);
    EXPECT_EQ(LineTable_Find(nullptr, 0, 8), nullptr);
}

TEST(VmLineTable, SourceLine) {
    const char* src = "a = 1;\nb = \xc3\xa9t\xc3\xa9;\nc = 3;";
    VMLineEntry e{0, 0};
    EXPECT_STREQ(Code_GetSourceLine(nullptr, src), "<unknown source line>");
    EXPECT_STREQ(Code_GetSourceLine(&e, src), "a = 1;");
    e.position = 9;  // code points: inside the second line
    EXPECT_STREQ(Code_GetSourceLine(&e, src), "b = \xc3\xa9t\xc3\xa9;");
    e.position = 1000;  // beyond the text: the last code point's line
    EXPECT_STREQ(Code_GetSourceLine(&e, src), "c = 3;");
    std::string longLine(600, 'x');
    EXPECT_EQ(strlen(Code_GetSourceLine(&e, longLine.c_str())), 255u);
}

TEST(VmLineTable, LineNumbersHonourLineDirectives) {
    const char* src = "x\n#line tkl_Script_foo 10\na\nb\nc\n";
    const int cPos = int(strrchr(src, 'c') - src);
    VMLineEntry e{0, cPos};
    char* name = nullptr;
    EXPECT_EQ(Code_GetLineNumber(&e, src, &name), 12);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "tkl_Script_foo");
    free(name);
    e.position = 0;
    EXPECT_EQ(Code_GetLineNumber(&e, src, &name), 1);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(Code_GetLineNumber(nullptr, src, nullptr), -1);
    EXPECT_EQ(Code_GetLineNumber(&e, "", nullptr), -1);
    // Positions count code points: multi-byte characters before the position do not move it.
    const char* wide = "\xc3\xa9\xc3\xa9\xc3\xa9\nz";
    VMLineEntry z{0, 4};  // the 'z'
    EXPECT_EQ(Code_GetLineNumber(&z, wide, nullptr), 2);
}

}  // namespace
