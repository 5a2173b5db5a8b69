/*
 * Tests the table that maps function names to ids and handlers, and how its lookup ranks scripts
 * above built-ins. Records are appended with Function_Add and keep their position, which serves as
 * the built-in's id, so the expected ids follow from the order of the calls. Scripts come from a
 * small hand-built data block. The function and script tables and the compiled mode are global, so
 * the fixture resets them after each test.
 */
#include "core/function_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/code.h"
#include "core/compiled_link.h"
#include "core/script.h"

namespace {
// Two empty handlers that are told apart by address alone.
QD_BUILTIN(H1) {}
QD_BUILTIN(H2) {}

// SCPT body + file in one block: scripts "both" and "dup", "dup" (the later wins).
struct ScriptFile {
    std::vector<uint8_t> bytes;
    // Appends a terminated string and returns its offset. Offsets stay valid when the vector
    // grows, where pointers would not.
    size_t Put(const std::string& s) { size_t o = bytes.size(); bytes.insert(bytes.end(), s.begin(), s.end()); bytes.push_back(0); return o; }
    void U32(size_t at, uint32_t v) { memcpy(&bytes[at], &v, 4); }
};

class FunctionRegistryTest : public ::testing::Test {
protected:
    void TearDown() override {
        Function_FreeAll();
        Script_FreeAll();
        CompiledLink_SetMode(false);
    }
};
}  // namespace

TEST_F(FunctionRegistryTest, LookUpOrderScriptsExtensionsScriptExecuteBuiltins) {
    Function_Add("both", H1, 1, 0);
    Function_Add("script_execute", H1, -1, 0);
    Function_Add("draw_sprite", H2, 4, 1);
    Function_Add("draw_sprite", H1, 4, 0);  // a second record of a name: the first wins
    int32_t id;
    EXPECT_TRUE(Function_Find("draw_sprite", &id));
    // The records are both 0, script_execute 1 and draw_sprite 2 and 3, so 2 shows that the
    // earlier record is found.
    EXPECT_EQ(id, 2);
    EXPECT_FALSE(Function_Find("", &id));
    // A failed lookup also overwrites the id, here with -1.
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Function_Find(nullptr, &id));
    EXPECT_FALSE(Function_Find("nope", &id));

    // script_execute: the interpreter's id, but its registry index in compiled mode.
    EXPECT_TRUE(Function_Find("script_execute", &id));
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT_EXECUTE);
    CompiledLink_SetMode(true);
    EXPECT_TRUE(Function_Find("script_execute", &id));
    EXPECT_EQ(id, 1);
    CompiledLink_SetMode(false);

    // No extensions are loaded: a built-in's name finds the built-in.
    EXPECT_TRUE(Function_Find("both", &id));
    EXPECT_EQ(id, 0);

    // Scripts shadow both; the last script of a name wins.
    ScriptFile f;
    // A count, three offsets and three 8-byte entries take 40 bytes. The entries start at 16, 24
    // and 32, and the names follow from 40 on.
    f.bytes.resize(4 + 3 * 4 + 3 * 8, 0);
    f.U32(0, 3);
    size_t names[3] = {f.Put("both"), f.Put("dup"), f.Put("dup")};
    CodeChunkInfo chunk;  // a CODE chunk is present: the entries hold code indices
    Code_SetChunk(&chunk);
    for (int i = 0; i < 3; ++i) {
        size_t entry = 16 + 8 * i;
        f.U32(4 + 4 * i, static_cast<uint32_t>(entry));
        f.U32(entry, static_cast<uint32_t>(names[i]));
        f.U32(entry + 4, static_cast<uint32_t>(i));
    }
    // The block's address is taken after all names are appended, as appending can move it. The
    // first 16 bytes are the count and the three offsets.
    ASSERT_TRUE(Script_Load(f.bytes.data(), 16, f.bytes.data(), f.bytes.size()));
    // The chunk is a local variable, so the global pointer to it is cleared once loading is done.
    Code_SetChunk(nullptr);
    EXPECT_TRUE(Function_Find("both", &id));
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT_BASE + 0);
    EXPECT_TRUE(Function_Find("dup", &id));
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT_BASE + 2);
}

TEST_F(FunctionRegistryTest, GrowsBy500AndKeepsRecords) {
    for (int i = 0; i < 500; ++i) Function_Add(("f" + std::to_string(i)).c_str(), i % 2 ? H1 : H2, i, i & 1);
    // Exactly full: growth waits for the next record and then adds 500 places.
    EXPECT_EQ(Function_Table().capacity, 500);
    Function_Add("f500", H1, 500, 0);
    EXPECT_EQ(Function_Table().capacity, 1000);
    EXPECT_EQ(Function_Count(), 501);
    // Samples 0, 50 and so on up to 500, so records from before the growth and the one that caused
    // it are both read back.
    for (int i = 0; i < 501; i += 50) {
        const char* name = nullptr;
        BuiltinHandler h = nullptr;
        int32_t argc = -2;
        uint8_t flag = 9;
        Function_Get(i, &name, &h, &argc, &flag);
        EXPECT_EQ(std::string(name), "f" + std::to_string(i));
        EXPECT_EQ(argc, i);
        EXPECT_EQ(Function_Records()[i].reserved, -1);
    }
    // Out of range: nothing written.
    int32_t argc = 77;
    // 501 equals the count, so it is the first index out of range.
    Function_Get(501, nullptr, nullptr, &argc, nullptr);
    Function_Get(-1, nullptr, nullptr, &argc, nullptr);
    EXPECT_EQ(argc, 77);
}

TEST_F(FunctionRegistryTest, LongNamesStayInsideTheRecord) {
    std::string n64(64, 'a');
    // A different last character shows whether the 64th one was kept.
    n64[63] = 'z';
    std::string n100(100, 'b');
    Function_Add(n64.c_str(), H1, 0, 0);
    Function_Add(n100.c_str(), H2, 0, 0);
    Function_Add("after", H2, 0, 0);
    EXPECT_EQ(std::string(Function_Records()[0].name), n64);  // whole, terminated
    // The 100-character name is cut to the limit instead of running into the next record.
    EXPECT_EQ(strlen(Function_Records()[1].name), static_cast<size_t>(FUNCTION_NAME_MAX));
    EXPECT_STREQ(Function_Records()[2].name, "after");  // the neighbour is intact
    int32_t id;
    EXPECT_TRUE(Function_Find(n64.c_str(), &id));
    EXPECT_EQ(id, 0);
}

TEST_F(FunctionRegistryTest, ReplaceChangesTheFirstRecordOnly) {
    Function_Add("ds_grid_get", H1, 3, 0);
    Function_Add("ds_grid_get", H1, 3, 0);
    // The first record is also the one that lookup returns, so the new handler takes effect for
    // that name. An unknown name changes nothing.
    Function_Replace("ds_grid_get", H2);
    Function_Replace("missing", H2);
    EXPECT_EQ(Function_Records()[0].handler, H2);
    EXPECT_EQ(Function_Records()[1].handler, H1);
}
