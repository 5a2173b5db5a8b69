/*
 * Builds SCPT images in memory, loads them into the script table and runs a script through its
 * compiled body. Each test first hands the function table over through Fill, then loads an image
 * made by Scpt; Script_Prepare comes before Script_Perform. The compiled body leaves what it
 * received in globals for the test to read. The script table and the link record outlast a test,
 * so the fixture frees both after each one.
 */
#include "core/script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/code.h"
#include "core/compiled_link.h"
#include "core/memory_manager.h"

namespace {
int32_t g_lastArgc = -1;
std::string g_lastArg;
RValue& tkl_Script_echo(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    g_lastArgc = argc;
    // Copies the text, because the arguments have been released by the time the test looks.
    g_lastArg = argc > 0 && RValue_GetText(args[0]) ? RValue_GetText(args[0]) : "";
    RValue_SetReal(&result, 0);
    return result;
}
// The perform test names its script "echo" and expects this entry to run.
CompiledFunctionEntry g_table[] = {{"tkl_Script_echo", reinterpret_cast<void (*)()>(tkl_Script_echo)}};
void Fill(CompiledLinkRecord* r) {
    r->entryCount = 1;
    r->functions = g_table;
    r->stackTraceHead = nullptr;
}

// An SCPT body (at 0) and the texts its entries point at, in one file.
struct Scpt {
    std::vector<uint8_t> file;
    void U32(size_t at, uint32_t v) { memcpy(&file[at], &v, 4); }
    // Returns an offset and not a pointer, since later texts may move the vector's storage.
    size_t Put(const std::string& s) { size_t o = file.size(); file.insert(file.end(), s.begin(), s.end()); file.push_back(0); return o; }
    // names[i] empty: absent script (offset 0)
    Scpt(const std::vector<std::string>& names, const std::vector<uint32_t>& second) {
        size_t n = names.size();
        // Count, then one offset per script, then 8 bytes per entry: 4 names take 4 + 16 + 32 = 52
        // bytes, so the first text starts at 52.
        file.assign(4 + 4 * n + 8 * n, 0);
        U32(0, static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i) {
            if (names[i].empty()) continue;
            size_t e = 4 + 4 * n + 8 * i;
            U32(4 + 4 * i, static_cast<uint32_t>(e));
            // Put runs before U32 forms its address, so growth of the vector cannot leave that
            // address stale.
            U32(e, static_cast<uint32_t>(Put(names[i])));
            U32(e + 4, second[i]);
        }
    }
    bool Load(size_t bodyLength = 0) { return Script_Load(file.data(), bodyLength ? bodyLength : file.size(), file.data(), file.size()); }
};

class ScriptTest : public ::testing::Test {
protected:
    void TearDown() override {
        Script_FreeAll();
        CompiledLink_Free();
    }
};
}  // namespace

TEST_F(ScriptTest, ParsingFindAndNames) {
    CompiledLink_Load(Fill);
    Scpt s({"approach", "", "dup", "dup"}, {0, 0, 0, 0});
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(Script_GetCount(), 4);
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_STREQ(Script_GetName(0), "approach");
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    EXPECT_STREQ(Script_GetName(-1), "<undefined>");
    // Of two scripts with the same name, at 2 and 3, the later one is found.
    EXPECT_EQ(Script_Find("dup"), 3);
    EXPECT_EQ(Script_Find("missing"), -1);
    char* text = Script_Get(0)->GetText();  // compiled mode: the empty text
    EXPECT_STREQ(text, "");
    MemoryManager_Free(text);
}

TEST_F(ScriptTest, BrokenChunkIsRefusedAndKeepsTheTable) {
    CompiledLink_Load(Fill);
    Scpt good({"keep"}, {0});
    ASSERT_TRUE(good.Load());
    Scpt huge({"a"}, {0});
    huge.U32(0, 0x40000000);  // count beyond the body
    EXPECT_FALSE(huge.Load());
    Scpt badName({"a"}, {0});
    // With one script the count is at 0, its offset at 4 and its entry at 8, which begins with the
    // name offset.
    badName.U32(8, 0x7FFFFFF0);  // name offset outside the file
    EXPECT_FALSE(badName.Load());
    EXPECT_EQ(Script_Find("keep"), 0);
}

TEST_F(ScriptTest, PerformRunsCompiledBodyAndReleasesArguments) {
    CompiledLink_Load(Fill);
    Scpt s({"echo"}, {0});
    ASSERT_TRUE(s.Load());
    ASSERT_TRUE(Script_Prepare());
    RValue args[2];
    RValue_SetString(&args[0], "hello");
    args[1] = RValue(2.0);
    RefString* holder = args[0].pRefString;
    // The count is now 2; the call gives up the argument's reference and leaves 1.
    holder->Retain();  // the caller keeps its own reference
    RValue result;
    EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(g_lastArgc, 2);
    EXPECT_EQ(g_lastArg, "hello");
    EXPECT_EQ(args[0].Kind(), VALUE_UNDEFINED);  // consumed
    EXPECT_EQ(args[1].Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(holder->refCount, 1);
    RefString_Release(holder);
    EXPECT_EQ(Code_CurrentArgs(), nullptr);  // argument globals restored

    // An unknown index does nothing and leaves its arguments alone.
    RValue keep;
    RValue_SetString(&keep, "mine");
    EXPECT_FALSE(Script_Perform(5, nullptr, nullptr, 1, &result, &keep));
    EXPECT_STREQ(RValue_GetText(&keep), "mine");
    // The refused call consumed nothing, so the release falls to the caller here.
    RValue_ReleaseToUndefined(&keep);
}
