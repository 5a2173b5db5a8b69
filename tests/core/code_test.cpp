#include "core/code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/value.h"

namespace {
int g_runs = 0;
int g_made = 0;
VMBuffer* Make(uint8_t*, int32_t, int32_t, int32_t) { ++g_made; return reinterpret_cast<VMBuffer*>(new int(0)); }
void Delete(VMBuffer* b) { delete reinterpret_cast<int*>(b); }
void Exec(CCode*, CInstance*, CInstance*, RValue*) { ++g_runs; }

// A CODE chunk (bytecode version 15 and later) with two entries: "long" with 8 bytes of code and "empty"
// with none.
struct Chunk {
    std::vector<uint8_t> file;
    std::vector<uint8_t> offsets;
    CodeChunkInfo info;
    void U32(size_t at, uint32_t v) { memcpy(&file[at], &v, 4); }
    Chunk() {
        file.assign(128, 0);
        memcpy(&file[100], "long", 5);
        memcpy(&file[110], "empty", 6);
        for (int i = 0; i < 2; ++i) {
            size_t e = 16 + 20 * i;
            U32(e, i == 0 ? 100 : 110);
            U32(e + 4, i == 0 ? 8 : 0);
            uint16_t locals = 2, args = static_cast<uint16_t>(3 | (4 << 13));
            memcpy(&file[e + 8], &locals, 2);
            memcpy(&file[e + 10], &args, 2);
            U32(e + 12, static_cast<uint32_t>(80 - (e + 12)));  // code at 80
            uint32_t off = static_cast<uint32_t>(e);
            offsets.insert(offsets.end(), reinterpret_cast<uint8_t*>(&off), reinterpret_cast<uint8_t*>(&off) + 4);
        }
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
        g_CodeVM = CodeVMHooks{Make, Delete, Exec};
        g_runs = g_made = 0;
        g_CodeChunk = &chunk.info;
    }
    void TearDown() override {
        Code_FreeTable();
        g_CodeChunk = nullptr;
        g_CodeVM = CodeVMHooks{};
        g_CodeExecutionEnabled = true;
    }
    Chunk chunk;
};
}  // namespace

TEST_F(CodeTest, EntriesReadTheirHeaderAndJoinTheList) {
    int32_t before = g_CodeListCount;
    {
        CCode c(0, 1);
        EXPECT_STREQ(c.name, "long");
        EXPECT_EQ(c.kind, 2);
        EXPECT_EQ(c.codeLength, 8);
        EXPECT_EQ(c.locals, 2);
        EXPECT_EQ(c.argumentCount, 3);
        EXPECT_EQ(c.flags, 4);
        EXPECT_EQ(g_CodeListHead, &c);
        EXPECT_EQ(g_CodeListCount, before + 1);
        CCode none(-1, 0);  // code index -1: not on the list, nothing to run
        EXPECT_EQ(g_CodeListCount, before + 1);
        EXPECT_EQ(none.code, nullptr);
    }
    EXPECT_EQ(g_CodeListCount, before);
}

TEST_F(CodeTest, ExecutionRules) {
    CCode full(0, 0), empty(1, 0);
    RValue result;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &full, &result, 0));
    EXPECT_EQ(g_runs, 1);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &empty, &result, 0));  // zero-length code runs nothing
    EXPECT_EQ(g_runs, 1);
    g_CodeExecutionEnabled = false;  // -oldexec
    EXPECT_TRUE(Code_ExecuteChecked(nullptr, nullptr, &full, &result, 0));
    EXPECT_TRUE(Code_ExecuteOrError(nullptr, nullptr, &full, &result, 0));
    EXPECT_EQ(g_runs, 1);
    g_CodeExecutionEnabled = true;
    full.kind = 0;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &full, &result, 0));
    EXPECT_EQ(g_runs, 1);
}

TEST_F(CodeTest, BrokenEntriesBindNoBytecode) {
    chunk.U32(16 + 4, 1000);  // the first entry's code runs past the file
    chunk.U32(36, 5000);      // the second entry's name lies outside it
    CCode a(0, 0), b(1, 0);
    EXPECT_EQ(a.code, nullptr);
    EXPECT_EQ(b.name, nullptr);
    RValue result;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &a, &result, 0));
    EXPECT_EQ(g_runs, 0);
}

TEST_F(CodeTest, CodeTableGrowsAndKeepsNullForIndexMinusOne) {
    int32_t a = Code_AddEntry(0, 0);
    int32_t b = Code_AddEntry(-1, 0);
    int32_t c = Code_AddEntry(1, 0);
    EXPECT_NE(Code_GetCode(a), nullptr);
    EXPECT_EQ(Code_GetCode(b), nullptr);
    EXPECT_NE(Code_GetCode(c), nullptr);
    EXPECT_EQ(Code_GetCode(3), nullptr);
    EXPECT_EQ(Code_GetTableCount(), 3);
}
