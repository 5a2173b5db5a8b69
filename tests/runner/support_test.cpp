/*
 * Checks the CSV loader and its column counter, the conversion of hashes to newlines, and the
 * environment lookup. A CSV case writes its bytes to a temporary file, passes the path to the
 * loader with an in-memory grid sink, then reads the cells back from that sink. Each load gets a
 * fresh sink, so a successful one returns index 0. The hash cases work in place on a string's own
 * buffer.
 */
#include "runner/csv_reader.h"
#include "runner/environment.h"
#include "runner/line_breaks.h"
#include "core/memory_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
// A grid of strings standing in for ds_grid; unset cells read "<unset>".
struct TestGrids : CsvGridSink {
    // Cells are keyed by column, then row. Create's three-value initialiser leaves alive at its
    // default, true.
    struct Grid { int w, h; std::map<std::pair<int, int>, std::string> cells; bool alive = true; };
    std::vector<Grid> grids;
    int Create(int w, int h) override {
        grids.push_back({w, h, {}});
        return static_cast<int>(grids.size()) - 1;
    }
    bool IsValid(int g) override { return g >= 0 && g < static_cast<int>(grids.size()) && grids[g].alive; }
    // Only marks the grid: erasing it would shift later indices and leave a test nothing to
    // inspect.
    void Destroy(int g) override { grids[g].alive = false; }
    void SetCellString(int g, int c, int r, const char* t) override {
        EXPECT_TRUE(c >= 0 && r >= 0 && c < grids[g].w && r < grids[g].h);
        grids[g].cells[{c, r}] = t;
    }
    int Width(int g) override { return grids[g].w; }
    int Height(int g) override { return grids[g].h; }
    // Uses find, because operator[] would create the cell and blur the difference between never
    // written and written as empty.
    std::string At(int g, int c, int r) {
        auto it = grids[g].cells.find({c, r});
        return it == grids[g].cells.end() ? "<unset>" : it->second;
    }
};

std::string WriteTemp(const char* name, const std::string& bytes) {
    std::string path = std::string(QD_BINARY_DIR) + "/" + name;
    // Binary mode keeps the CR and LF bytes exactly as the test gives them.
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

struct Loaded {
    TestGrids grids;
    int index = -1;
};
void Load(Loaded& out, const std::string& bytes) {
    const std::string path = WriteTemp("support_test.csv", bytes);
    out.index = Support_LoadCSV(path.c_str(), out.grids);
    std::remove(path.c_str());
}
}  // namespace

TEST(SupportCsv, LineEndsCrLfCrAndLfGiveTheSameGrid) {
    // A final line end adds no row: the texts with and without one all give two.
    for (const char* text : {"a,b\r\nc,d\r\n", "a,b\nc,d", "a,b\rc,d\r", "a,b\r\nc,d"}) {
        Loaded l;
        Load(l, text);
        ASSERT_EQ(l.index, 0) << text;
        EXPECT_EQ(l.grids.Width(0), 2);
        EXPECT_EQ(l.grids.Height(0), 2) << text;
        EXPECT_EQ(l.grids.At(0, 0, 0), "a");
        EXPECT_EQ(l.grids.At(0, 1, 0), "b");
        EXPECT_EQ(l.grids.At(0, 0, 1), "c");
        EXPECT_EQ(l.grids.At(0, 1, 1), "d");
    }
}

TEST(SupportCsv, EmptyLinesAreRowsOfEmptyFields) {
    Loaded l;
    // CR LF counts as one line end, so the rows are "a,b", two empty ones and "c,d". The empty
    // rows do get a cell written: it reads "", not "<unset>".
    Load(l, "a,b\n\r\n\nc,d\n");
    ASSERT_EQ(l.index, 0);
    EXPECT_EQ(l.grids.Height(0), 4);
    EXPECT_EQ(l.grids.At(0, 0, 1), "");
    EXPECT_EQ(l.grids.At(0, 0, 2), "");
    EXPECT_EQ(l.grids.At(0, 1, 3), "d");

    Loaded first;  // an empty first line: one column
    Load(first, "\nx,y\n");
    ASSERT_EQ(first.index, 0);
    EXPECT_EQ(first.grids.Width(0), 1);
    EXPECT_EQ(first.grids.Height(0), 2);
    EXPECT_EQ(first.grids.At(0, 0, 0), "");
    // The first line fixed the width at 1, so "y" has no column; writing it would fail the bounds
    // check in SetCellString.
    EXPECT_EQ(first.grids.At(0, 0, 1), "x");
}

TEST(SupportCsv, QuotesAndExtraFields) {
    Loaded l;
    // The quoted comma keeps the first row at three fields, which sets the width. The second row
    // has two, so its third cell stays unset.
    Load(l, "x,\"1,2\",y\n\"say \"\"hi\"\"\",z\nq,w,e,r\nmid\"dle,\"\"\n");
    ASSERT_EQ(l.index, 0);
    EXPECT_EQ(l.grids.Width(0), 3);
    EXPECT_EQ(l.grids.Height(0), 4);
    EXPECT_EQ(l.grids.At(0, 1, 0), "1,2");
    EXPECT_EQ(l.grids.At(0, 2, 0), "y");
    EXPECT_EQ(l.grids.At(0, 0, 1), "say \"hi\"");
    EXPECT_EQ(l.grids.At(0, 1, 1), "z");
    EXPECT_EQ(l.grids.At(0, 2, 1), "<unset>");
    EXPECT_EQ(l.grids.At(0, 2, 2), "e");  // the fourth field is dropped
    EXPECT_EQ(l.grids.At(0, 0, 3), "middle");  // a lone quote inside a field only sets the mark
    EXPECT_EQ(l.grids.At(0, 1, 3), "");

    EXPECT_EQ(Support_CountCSVColumns("x,\"1,2\",y"), 3);
    EXPECT_EQ(Support_CountCSVColumns("a\",\"b"), 2);  // a quote inside a field opens nothing
    EXPECT_EQ(Support_CountCSVColumns(""), 1);
}

TEST(SupportCsv, MissingEmptyOrRefusedGivesMinusOne) {
    TestGrids grids;
    EXPECT_EQ(Support_LoadCSV("/nonexistent/file.csv", grids), -1);
    Loaded empty;
    Load(empty, "");
    EXPECT_EQ(empty.index, -1);
    EXPECT_TRUE(empty.grids.grids.empty());

    // Create still works here, so the loader holds index 0 before it learns that the grid is not
    // valid.
    struct Refusing : TestGrids {
        bool IsValid(int) override { return false; }
    } refusing;
    const std::string path = WriteTemp("support_test_refused.csv", "a,b\n");
    EXPECT_EQ(Support_LoadCSV(path.c_str(), refusing), -1);
    ASSERT_EQ(refusing.grids.size(), 1u);
    EXPECT_FALSE(refusing.grids[0].alive);  // the new grid is deleted again
    std::remove(path.c_str());
}

TEST(Support, HashToNewline) {
    struct Case { const char* in; const char* out; int count; };
    // The count is in characters of the result, not bytes: C3 A9, newline and # are four bytes but
    // count 3. The stray FF byte counts as one.
    const Case cases[] = {{"Line1#Line2", "Line1\nLine2", 11}, {"50\\#", "50#", 3}, {"#start", "\nstart", 6},
                          {"\xC3\xA9#\\#", "\xC3\xA9\n#", 3}, {"", "", 0}, {"a\xFF#", "a\xFF\n", 3}};
    for (const auto& c : cases) {
        std::string buf(c.in);
        EXPECT_EQ(Support_ConvertHashToNewline(buf.data(), false), c.count) << c.in;
        // Compared as a C string, since buf keeps its old size when an escaped hash shortens the
        // text.
        EXPECT_STREQ(buf.c_str(), c.out) << c.in;
    }
    // With true the hash stays as it is, and the result is only the count: a, # and the two-byte
    // character make 3.
    std::string newer = "a#\xC3\xA9";
    EXPECT_EQ(Support_ConvertHashToNewline(newer.data(), true), 3);
    EXPECT_EQ(newer, "a#\xC3\xA9");
}

TEST(Support, EnvironmentAndByteOrder) {
    EXPECT_FALSE(Platform_IsBigEndian());
    ::unsetenv("QD_SUPPORT_TEST_UNSET");
    EXPECT_EQ(Support_GetEnvironmentVariable("QD_SUPPORT_TEST_UNSET"), nullptr);
    ::setenv("QD_SUPPORT_TEST_SET", "w\xC3\xA9rt", 1);
    char* v = Support_GetEnvironmentVariable("QD_SUPPORT_TEST_SET");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "w\xC3\xA9rt");
    // The returned string is the caller's to release, through the memory manager.
    MemoryManager_Free(v);
}
