// -playback and -record files the runner cannot use: a damaged, empty, missing or folder playback file
// and a record file that cannot be created are refused before the game starts, with the reason on the
// main console and exit status 1. The runner program runs the game built into it, headless, on the
// test clock (whose report at the end of the run counts the steps the game ran).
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
struct RunResult {
    int status = -1;
    std::string output;  // the main console
};

RunResult RunRunner(const fs::path& dir, const std::vector<std::string>& words) {
    std::vector<std::string> args = {QD_BINARY_DIR "/runner", "-headless", "-output", "out.txt"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"QD_TEST_CLOCK=0.1", "XDG_DATA_HOME=" + (dir / "save").string(),
                                    "XDG_CONFIG_HOME=" + (dir / "config").string()};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    RunResult r;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    std::ifstream in(dir / "out.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    r.output = s.str();
    return r;
}

class InputFileRefused : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qd_input_refused_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "folder.rec");
        // 30,000 bytes: not a whole number of 3034-byte steps.
        std::ofstream(dir_ / "random.rec", std::ios::binary) << std::string(30000, '\x5a');
        std::ofstream(dir_ / "empty.rec", std::ios::binary);
        std::ofstream(dir_ / "short.rec", std::ios::binary) << std::string(3033, '\0');
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(InputFileRefused, BeforeTheGameStartsWithStatus1AndTheReason) {
    const struct {
        std::vector<std::string> words;
        std::string reason;
    } cases[] = {
        {{"-playback", "random.rec"}, "The input playback file random.rec is damaged: 30000 bytes are not a whole number of 3034-byte steps"},
        {{"-playback", "short.rec"}, "The input playback file short.rec is damaged: 3033 bytes"},
        {{"-playback", "empty.rec"}, "The input playback file empty.rec is empty"},
        {{"-playback", "missing.rec"}, "Unable to open the input playback file missing.rec: No such file"},
        {{"-playback", "folder.rec"}, "Unable to open the input playback file folder.rec: it is not a file"},
        {{"-record", "folder.rec"}, "Unable to open the input recording file folder.rec: Is a directory"},
        {{"-record", "no/such/folder.rec"}, "Unable to open the input recording file no/such/folder.rec: No such file"},
    };
    for (const auto& c : cases) {
        fs::remove(dir_ / "out.txt");
        const RunResult r = RunRunner(dir_, c.words);
        EXPECT_EQ(r.status, 1) << c.words[1] << "\n" << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << c.words[1] << "\n" << r.output;
        // The run's end reports the steps the game ran: none.
        const size_t at = r.output.find("test clock: ");
        if (at != std::string::npos) {
            EXPECT_EQ(r.output.compare(at, 20, "test clock: 0 steps "), 0) << r.output;
        }
    }
    // The refused folder is left as it was, and a whole number of steps is played back.
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.rec"));
    std::ofstream(dir_ / "two.rec", std::ios::binary) << std::string(2 * 3034, '\0');
    const RunResult ok = RunRunner(dir_, {"-playback", "two.rec"});
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_NE(ok.output.find("test clock: 6 steps in 0.1 s"), std::string::npos) << ok.output;
}
}  // namespace
