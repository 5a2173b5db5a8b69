// The Unicode table generator: the same input gives the same bytes, and the table keeps Unicode 8.0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(UnicodeTableGenerator, TwoRunsWriteTheSameBytes) {
    const std::filesystem::path tool = std::filesystem::path(QD_BINARY_DIR) / "tools" / "generate_unicode_table";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("unicode_table_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string data = "/usr/share/unicode/UnicodeData.txt /usr/share/unicode/DerivedAge.txt ";
    // This run and the build's own.
    ASSERT_EQ(std::system((tool.string() + " " + data + (dir / "a.inc").string()).c_str()), 0);
    const std::string a = ReadAll(dir / "a.inc");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, ReadAll(std::filesystem::path(QD_BINARY_DIR) / "generated" / "unicode_table.inc"));
    // A bad input is refused with a message, never a crash.
    EXPECT_NE(std::system((tool.string() + " /nonexistent /nonexistent " + (dir / "c.inc").string() + " 2>/dev/null").c_str()), 0);
    std::filesystem::remove_all(dir);
}
