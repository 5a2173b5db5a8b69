// The runner program ending with status 1 before a game runs says why in one line on standard error,
// also under -headless, where no console reaches the terminal: a game file that is not there, a file that
// is not a game file (with the reason), an -output file that cannot be opened.
#include <gtest/gtest.h>

#include "support/process_output.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
int StartFailureRun(std::vector<std::string> words, const fs::path& dir) {
    return testsupport::RunToEnd(std::move(words), dir, true);
}

std::string Bytes(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) s += char(v);
    return s;
}

TEST(StartFailure, EachReasonForStatusOneIsOneLineOnStandardError) {
    const fs::path root = fs::temp_directory_path() / ("qd_start_failure_" + std::to_string(getpid()));
    fs::create_directories(root);
    // A game that runs: it prints one line and ends.
    std::ofstream(root / "game.txt") << "[GEN8]\nmajor_version = 2\ngame_name = StartFailure\n"
                                        "[CODE init]\nasm = main.asm\n[GLOB]\ncode = init\n";
    std::ofstream(root / "main.asm") << "push.s \"ran\"\nconv.s.v\ncall.i show_debug_message argc=1\npopz.v\n";
    ASSERT_EQ(StartFailureRun({QD_BINARY_DIR "/tools/packer", "game.txt", "game.win"}, root), 0)
        << testsupport::ReadFileText(root / "stderr.txt");
    std::ofstream(root / "text.win") << "not a game\n";
    // FORM, a length of 100, and 4 bytes.
    std::ofstream(root / "short.win", std::ios::binary) << Bytes({'F', 'O', 'R', 'M', 100, 0, 0, 0, 1, 2, 3, 4});
    // FORM holding one chunk whose length runs past the end.
    std::ofstream(root / "chunk.win", std::ios::binary)
        << Bytes({'F', 'O', 'R', 'M', 12, 0, 0, 0, 'G', 'E', 'N', '8', 50, 0, 0, 0, 0, 0, 0, 0});
    std::ofstream(root / "empty.win");
    fs::create_directories(root / "folder.win");

    const std::string at = root.string() + "/";
    const struct {
        std::vector<std::string> args;
        std::string line;  // the one line on standard error
    } cases[] = {
        {{"-game", "nosuch.win"}, "runner: cannot run " + at + "nosuch.win: no such file"},
        {{"-game", "folder.win"}, "runner: cannot run " + at + "folder.win: it is a folder, not a game file"},
        {{"-game", "empty.win"}, "runner: cannot run " + at + "empty.win: the file is empty"},
        {{"-game", "text.win"}, "runner: " + at + "text.win is not a game file: it does not start with FORM"},
        {{"-game", "short.win"},
         "runner: " + at + "short.win is not a game file: its header counts 100 bytes after it, the file holds 4"},
        {{"-game", "chunk.win"},
         "runner: " + at + "chunk.win is not a game file: its chunk GEN8 at byte 8 is 50 bytes long, past the end of "
                           "the file"},
        {{"-game", "game.win", "-output", "no/such/folder/out.txt"},
         "runner: cannot open the output file no/such/folder/out.txt: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {QD_BINARY_DIR "/runner", "-headless"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        const int status = StartFailureRun(words, root);
        const std::string err = testsupport::ReadFileText(root / "stderr.txt");
        EXPECT_EQ(status, 1) << c.line << "\n" << err;
        EXPECT_NE(err.find(c.line + "\n"), std::string::npos) << "stderr:\n" << err;
        size_t lines = 0;
        for (size_t p = err.find("runner: "); p != std::string::npos; p = err.find("runner: ", p + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << err;
    }
    // The same game with an output file that opens runs, and says nothing on standard error.
    EXPECT_EQ(StartFailureRun({QD_BINARY_DIR "/runner", "-headless", "-game", "game.win", "-output", "out.txt"}, root),
              0);
    EXPECT_EQ(testsupport::ReadFileText(root / "stderr.txt").find("runner: "), std::string::npos);
    EXPECT_NE(testsupport::ReadFileText(root / "out.txt").find("ran"), std::string::npos);
    fs::remove_all(root);
}
}  // namespace
