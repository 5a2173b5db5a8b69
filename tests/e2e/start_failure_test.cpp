// The runner program ending with status 1 before a game runs says why in one line on standard error,
// also under -headless, where no console reaches the terminal: a game file that is not there, a file that
// is not a game file (with the reason), an -output file that cannot be opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {
std::string StartFailureRead(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `words` in `dir` with standard output and standard error in files there; the exit status.
int SpawnCapturingStderr(const std::vector<std::string>& words, const fs::path& dir) {
    std::vector<std::string> args = words;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"XDG_DATA_HOME=" + (dir / "save").string(),
                                    "XDG_CONFIG_HOME=" + (dir / "config").string()};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, (dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    return status;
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
    ASSERT_EQ(SpawnCapturingStderr({QD_BINARY_DIR "/tools/packer", "game.txt", "game.win"}, root), 0)
        << StartFailureRead(root / "stderr.txt");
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
        const int status = SpawnCapturingStderr(words, root);
        const std::string err = StartFailureRead(root / "stderr.txt");
        EXPECT_EQ(status, 1) << c.line << "\n" << err;
        EXPECT_NE(err.find(c.line + "\n"), std::string::npos) << "stderr:\n" << err;
        size_t lines = 0;
        for (size_t p = err.find("runner: "); p != std::string::npos; p = err.find("runner: ", p + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << err;
    }
    // The same game with an output file that opens runs, and says nothing on standard error.
    EXPECT_EQ(SpawnCapturingStderr({QD_BINARY_DIR "/runner", "-headless", "-game", "game.win", "-output", "out.txt"}, root),
              0);
    EXPECT_EQ(StartFailureRead(root / "stderr.txt").find("runner: "), std::string::npos);
    EXPECT_NE(StartFailureRead(root / "out.txt").find("ran"), std::string::npos);
    fs::remove_all(root);
}
}  // namespace
