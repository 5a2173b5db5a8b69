// The example game docs/writing-a-game.md shows is the one the e2e case readme_example packs and runs
// through the runner: every file of the case that the page shows stands there whole, as a code block.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadExampleFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text as a Markdown code block: each line indented by four blanks, empty lines left empty.
std::string AsCodeBlock(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) out += line.empty() ? "\n" : "    " + line + "\n";
    return out;
}

TEST(ReadmeExample, ThePageShowsTheFilesTheTestsRun) {
    const std::string page = ReadExampleFile(QD_SOURCE_DIR "/docs/writing-a-game.md");
    ASSERT_FALSE(page.empty());
    for (const char* name : {"game.txt", "create.asm", "step.asm", "draw.asm"}) {
        const std::string file = ReadExampleFile(std::string(QD_SOURCE_DIR "/tests/e2e/readme_example/") + name);
        ASSERT_FALSE(file.empty()) << name;
        EXPECT_NE(page.find("`" + std::string(name) + "`"), std::string::npos) << name << " is not named";
        EXPECT_NE(page.find(AsCodeBlock(file)), std::string::npos) << name << " differs from the page's copy";
    }
}

}  // namespace
