/*
 * Checks how an INI document is parsed, queried, edited and written back. Documents come either
 * from a string, which leaves them without a file name, or from a path under the build folder,
 * which Flush writes to once they are marked as modified. Parsing and writing both put new entries
 * in front, so lookups meet the latest duplicate first and flushed text comes out in reverse
 * order. The tests compare the flushed text and the file's bytes exactly, line ends and quotes
 * included.
 */
#include "runner/ini_file.h"
#include "core/memory_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {
// Flush hands its buffer to the caller, so the text is copied before the buffer goes back to the
// memory manager that allocated it.
std::string FlushText(IniFile& ini) {
    char* t = ini.Flush();
    std::string s(t);
    MemoryManager_Free(t);
    return s;
}

std::string TempPath(const char* name) { return std::string(QD_BINARY_DIR) + "/ini_test_dir/" + name; }

// The fatal assertion only leaves this helper; the calling test carries on. Binary mode keeps line
// ends as given.
void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}
}  // namespace

TEST(IniFile, FlushReversesOrderAndQuotesEveryValue) {
    const std::string path = TempPath("order/reverse.ini");
    // A file left by an earlier run would be loaded by the constructor and break the
    // empty-document check.
    std::remove(path.c_str());
    IniFile seed;
    ASSERT_TRUE(seed.OpenFromString("[a]\nx=1\ny=2\n[b]\nz=3\n"));
    const std::string text = FlushText(seed);
    EXPECT_EQ(text, "[b]\r\nz=\"3\"\r\n[a]\r\ny=\"2\"\r\nx=\"1\"\r\n");
    // The size counts the text without its terminating zero: 5 + 7 + 5 + 7 + 7 = 31 bytes here.
    EXPECT_EQ(seed.ComputeSize(), static_cast<int64_t>(text.size()));

    // A named document writes its file when modified, creating the folders first.
    {
        IniFile file(path.c_str(), true);
        EXPECT_EQ(file.FindSection("a"), nullptr);  // missing file: empty document
        EXPECT_TRUE(file.WriteString("a", "x", "1"));
        EXPECT_TRUE(file.WriteString("a", "y", "2"));
        EXPECT_TRUE(file.WriteString("b", "z", "3"));
        EXPECT_EQ(FlushText(file), "[b]\r\nz=\"3\"\r\n[a]\r\ny=\"2\"\r\nx=\"1\"\r\n");
        // Writing the file succeeded, so the mark is cleared.
        EXPECT_EQ(file.m_modified, 0);
    }
    EXPECT_EQ(ReadFile(path), "[b]\r\nz=\"3\"\r\n[a]\r\ny=\"2\"\r\nx=\"1\"\r\n");
    // Loading and saving again turns the order around once more.
    {
        IniFile again(path.c_str(), false);
        EXPECT_STREQ(again.ReadString("a", "x", "-"), "1");
        // Loading has turned the saved order into a (x, y), then b (z). The new key w goes in
        // front of z, which gives the order expected below.
        again.WriteString("b", "w", "4");
        MemoryManager_Free(again.Flush());
    }
    EXPECT_EQ(ReadFile(path), "[a]\r\nx=\"1\"\r\ny=\"2\"\r\n[b]\r\nw=\"4\"\r\nz=\"3\"\r\n");
    std::remove(path.c_str());
}

TEST(IniFile, ValuesQuotesAndComments) {
    IniFile ini;
    // Comment signs inside quotes belong to the value, and what follows the closing quote is
    // dropped. Unquoted values end at ; or # and lose their trailing blanks; key names are trimmed
    // on both sides.
    ASSERT_TRUE(ini.OpenFromString(
        "; leading comment\n"
        "[s]\n"
        "dq=\"  a ; b # c  \" trailing junk\n"
        "sq='x y '\n"
        "open=\"runs to the line end\n"
        "plain=v w  \n"
        "semi=abc ;comment\n"
        "hash=abc#comment\n"
        "# whole comment line\n"
        "next=1\n"
        "  spaced key \t= 5\n"
        "num= -42xyz\n"
        "word=abc\n"
        "case=lower\n"
        "Case=upper\n"));
    struct Case { const char* key; const char* value; };
    const Case cases[] = {{"dq", "  a ; b # c  "}, {"sq", "x y "}, {"open", "runs to the line end"},
                          {"plain", "v w"}, {"semi", "abc"}, {"hash", "abc"}, {"next", "1"},
                          {"spaced key", "5"}, {"case", "lower"}, {"Case", "upper"}};
    for (const auto& c : cases) EXPECT_STREQ(ini.ReadString("s", c.key, "<none>"), c.value) << c.key;
    // Number parsing skips the leading blank and stops at the first non-digit. A value without
    // digits gives 0; the default is used only when the key is missing.
    EXPECT_EQ(ini.ReadInt("s", "num", 7), -42);
    EXPECT_EQ(ini.ReadInt("s", "word", 7), 0);
    EXPECT_EQ(ini.ReadInt("s", "missing", 7), 7);
    EXPECT_STREQ(ini.ReadString("S", "next", "<none>"), "<none>");  // section names match exactly
}

TEST(IniFile, EmptyValuesDroppedAndStrayLinesJoinKeyNames) {
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromString("[s]\r\nempty=\r\nafter=1\r\nonlycomment= ;c\r\nkept=2\r\nstray\r\nk=3\r\n"));
    // A key with nothing after the equals sign, or only a comment, is not stored, and the scan
    // does not take the next line as its value.
    EXPECT_EQ(ini.FindKey("s", "empty"), nullptr);
    EXPECT_EQ(ini.FindKey("s", "onlycomment"), nullptr);
    EXPECT_STREQ(ini.ReadString("s", "after", ""), "1");
    EXPECT_STREQ(ini.ReadString("s", "kept", ""), "2");
    // "stray" has no '=': it becomes the front of the next key's name, line end included.
    EXPECT_EQ(ini.FindKey("s", "k"), nullptr);
    EXPECT_STREQ(ini.ReadString("s", "stray\r\nk", ""), "3");

    IniFile header;
    // Text after the closing bracket is treated like a stray line: it joins the next key's name,
    // without its leading blank.
    ASSERT_TRUE(header.OpenFromString("[s] tail\nx=1\n"));
    EXPECT_STREQ(header.ReadString("s", "tail\nx", ""), "1");
}

TEST(IniFile, ByteOrderMarkDuplicatesAndBrokenHeaders) {
    IniFile bom;
    ASSERT_TRUE(bom.OpenFromString("\xEF\xBB\xBF[first]\nk=v\n"));
    EXPECT_STREQ(bom.ReadString("first", "k", ""), "v");

    IniFile dup;
    // Repeated sections and keys are kept side by side, not merged. Lookup finds the second [d]
    // first, so k reads "new", while the flush below still writes all three k entries.
    ASSERT_TRUE(dup.OpenFromString("[d]\nk=old\nk=mid\n[d]\nk=new\n[e]\nx=1\n[unclosed\ny=2\n"));
    EXPECT_STREQ(dup.ReadString("d", "k", ""), "new");  // the one that stands last in the file
    EXPECT_STREQ(dup.ReadString("e", "x", ""), "1");
    EXPECT_EQ(dup.FindSection("unclosed"), nullptr);
    EXPECT_EQ(dup.FindKey("e", "y"), nullptr);  // parsing stopped at the unclosed header
    const std::string flushed = FlushText(dup);
    EXPECT_EQ(flushed, "[e]\r\nx=\"1\"\r\n[d]\r\nk=\"new\"\r\n[d]\r\nk=\"mid\"\r\nk=\"old\"\r\n");

    IniFile noHeader;
    // Text without a section header still opens successfully; it just yields no sections.
    EXPECT_TRUE(noHeader.OpenFromString("k=v\nno section here"));
    EXPECT_EQ(noHeader.m_sections, nullptr);
    IniFile tail;
    ASSERT_TRUE(tail.OpenFromString("[s]\nk=v\nname without equals"));  // scans stop at the end
    EXPECT_STREQ(tail.ReadString("s", "k", ""), "v");
    IniFile lastValue;
    ASSERT_TRUE(lastValue.OpenFromString("[s]\nk=\"unterminated"));
    EXPECT_STREQ(lastValue.ReadString("s", "k", ""), "unterminated");
}

TEST(IniFile, WritesDeletesAndFlushRules) {
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromString("[a]\nx=1\n"));
    EXPECT_EQ(ini.m_modified, 0);
    EXPECT_FALSE(ini.WriteString("a", nullptr, "v"));
    EXPECT_EQ(ini.m_modified, 1);  // even a failed write marks the document
    // A null value is stored as an empty string, so the key exists and the default "-" is not
    // returned. That is also why the first delete below succeeds.
    EXPECT_TRUE(ini.WriteString("a", "x", nullptr));
    EXPECT_STREQ(ini.ReadString("a", "x", "-"), "");
    // This section and key pair is taken as a command: the call reports success but stores
    // nothing.
    EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    EXPECT_TRUE(ini.DeleteKey("a", "x"));
    EXPECT_FALSE(ini.DeleteKey("a", "x"));
    EXPECT_TRUE(ini.DeleteSection("a"));
    EXPECT_FALSE(ini.DeleteSection("a"));
    EXPECT_EQ(FlushText(ini), "");
    EXPECT_EQ(ini.m_modified, 1);  // no file name: nothing written, the mark stays

    // A modified named document is written by a later flush, even after a failed write only.
    const std::string path = TempPath("marked.ini");
    // The helper's fopen does not create folders, so the folder must exist first; an error because
    // it already does is ignored.
    mkdir(TempPath("").c_str(), 0777);
    WriteFile(path, "[k]\nv=1\n");
    {
        IniFile named(path.c_str(), true);
        // The null section makes the write fail but still marks the document, so the flush
        // rewrites the file with unchanged data, now quoted and with CR LF line ends.
        EXPECT_FALSE(named.WriteString(nullptr, "v", "2"));
        MemoryManager_Free(named.Flush());
    }
    EXPECT_EQ(ReadFile(path), "[k]\r\nv=\"1\"\r\n");
    std::remove(path.c_str());
}
