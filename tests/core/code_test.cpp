/*
 * Builds a small CODE chunk in memory and checks how CCode entries read it, run, and are kept in
 * the code table. The fixture installs the chunk before each test. Afterwards it frees the table,
 * removes the chunk and turns execution back on, because all three are shared by the whole
 * process. Tests make entries by index into the chunk, and Runs judges from the result value
 * whether an entry's code was executed.
 */
#include "core/code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bytecode/lib/bytecode_asm.h"
#include "core/error_report.h"
#include "core/value.h"

namespace {
// The code of the entry "long": it leaves 7.
std::vector<uint8_t> SevenCode() {
    bytecode::SymbolTables tables;
    bytecode::AssembledCode a;
    std::string error;
    EXPECT_TRUE(bytecode::Assemble(".code long\npush.i 7\nconv.i.v\nret.v\n", tables, a, &error)) << error;
    return a.bytes;
}

// Runs the entry through the interpreter: true when its code ran (it left 7).
bool Runs(bool (*execute)(CInstance*, CInstance*, CCode*, RValue*, int32_t), CCode* code) {
    // The execute call is expected to return true even when no code runs, so its return value
    // cannot tell the cases apart. The result starts at -1, and only a 7 left in it counts as
    // having run.
    RValue result;
    RValue_SetReal(&result, -1.0);
    EXPECT_TRUE(execute(nullptr, nullptr, code, &result, 0));
    const double left = (result.kind & KIND_MASK) == VALUE_INT32 ? result.v32 : result.val;
    RValue_ReleaseToUndefined(&result);
    return left == 7.0;
}

// A CODE chunk (bytecode version 15 and later) with two entries: "long" with the code of SevenCode and
// "empty" with none.
struct Chunk {
    const std::vector<uint8_t> code = SevenCode();
    std::vector<uint8_t> file;
    std::vector<uint8_t> offsets;
    CodeChunkInfo info;
    // Writes in native byte order without a range check, so at + 4 must stay within the 128 bytes.
    void U32(size_t at, uint32_t v) { memcpy(&file[at], &v, 4); }
    Chunk() {
        file.assign(128, 0);
        memcpy(&file[100], "long", 5);
        memcpy(&file[110], "empty", 6);
        for (int i = 0; i < 2; ++i) {
            // Entries are 20 bytes apart, at 16 and 36.
            size_t e = 16 + 20 * i;
            U32(e, i == 0 ? 100 : 110);
            U32(e + 4, i == 0 ? uint32_t(code.size()) : 0);
            // The low 13 bits hold the argument count 3 and the top 3 bits the flags 4, giving
            // 0x8003.
            uint16_t locals = 2, args = static_cast<uint16_t>(3 | (4 << 13));
            memcpy(&file[e + 8], &locals, 2);
            memcpy(&file[e + 10], &args, 2);
            // The offset counts from this field itself: 80 - 28 = 52 for the first entry, 80 - 48
            // = 32 for the second.
            U32(e + 12, static_cast<uint32_t>(80 - (e + 12)));  // code at 80
            uint32_t off = static_cast<uint32_t>(e);
            offsets.insert(offsets.end(), reinterpret_cast<uint8_t*>(&off), reinterpret_cast<uint8_t*>(&off) + 4);
        }
        memcpy(&file[80], code.data(), code.size());
        // info keeps raw pointers into both vectors, so they are taken after the last insert and
        // neither vector may be resized later.
        info.file = file.data();
        info.fileLength = file.size();
        info.entryOffsets = offsets.data();
        info.entryCount = 2;
        info.bytecodeVersion = 17;
    }
};

class CodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Code_SetChunk(&chunk.info);
    }
    void TearDown() override {
        Code_FreeTable();
        Code_SetChunk(nullptr);
        Code_SetExecutionEnabled(true);
    }
    Chunk chunk;
};
}  // namespace

TEST_F(CodeTest, EntriesReadTheirHeaderAndJoinTheList) {
    int32_t before = Code_ListCount();
    {
        CCode c(0, 1);
        EXPECT_STREQ(c.name, "long");
        EXPECT_EQ(c.kind, 2);
        EXPECT_EQ(c.codeLength, int32_t(chunk.code.size()));
        EXPECT_NE(c.code, nullptr);
        EXPECT_EQ(c.locals, 2);
        EXPECT_EQ(c.argumentCount, 3);
        EXPECT_EQ(c.flags, 4);
        EXPECT_EQ(Code_ListHead(), &c);
        EXPECT_EQ(Code_ListCount(), before + 1);
        CCode none(-1, 0);  // code index -1: not on the list, nothing to run
        EXPECT_EQ(Code_ListCount(), before + 1);
        EXPECT_EQ(none.code, nullptr);
    }
    // Leaving the block destroyed c, which took it off the list again.
    EXPECT_EQ(Code_ListCount(), before);
}

TEST_F(CodeTest, ExecutionRules) {
    CCode full(0, 0), empty(1, 0);
    EXPECT_TRUE(Runs(Code_Execute, &full));
    EXPECT_TRUE(Runs(Code_ExecuteChecked, &full));
    EXPECT_FALSE(Runs(Code_Execute, &empty));  // zero-length code runs nothing
    // Every execution starts with the error flag clear.
    Error_SetFlag(true);
    EXPECT_TRUE(Runs(Code_Execute, &full));
    EXPECT_FALSE(Error_Flag());
    Code_SetExecutionEnabled(false);  // -oldexec
    EXPECT_FALSE(Runs(Code_ExecuteChecked, &full));
    EXPECT_FALSE(Runs(Code_ExecuteOrError, &full));
    Code_SetExecutionEnabled(true);
    // The bytecode is still bound here; kind 0 alone keeps it from running.
    full.kind = 0;
    EXPECT_FALSE(Runs(Code_Execute, &full));
}

TEST_F(CodeTest, BrokenEntriesBindNoBytecode) {
    // Patched before the entries are constructed, since the constructor reads the header. Length
    // 1000 from offset 80 passes the end at 128.
    chunk.U32(16 + 4, 1000);  // the first entry's code runs past the file
    chunk.U32(36, 5000);      // the second entry's name lies outside it
    CCode a(0, 0), b(1, 0);
    EXPECT_EQ(a.code, nullptr);
    EXPECT_EQ(b.name, nullptr);
    EXPECT_FALSE(Runs(Code_Execute, &a));
}

TEST_F(CodeTest, CodeTableGrowsAndKeepsNullForIndexMinusOne) {
    int32_t a = Code_AddEntry(0, 0);
    // Index -1 still uses up a table slot, so the next entry gets index 2 and the count reaches 3.
    int32_t b = Code_AddEntry(-1, 0);
    int32_t c = Code_AddEntry(1, 0);
    EXPECT_NE(Code_GetCode(a), nullptr);
    EXPECT_EQ(Code_GetCode(b), nullptr);
    EXPECT_NE(Code_GetCode(c), nullptr);
    EXPECT_EQ(Code_GetCode(3), nullptr);
    EXPECT_EQ(Code_GetTableCount(), 3);
}
