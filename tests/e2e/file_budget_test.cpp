// What a small game file can make the runner program take: object tables whose events name far subtypes,
// and code naming variable slots far past every variable, run (or are refused) in about the memory an
// empty game takes. Each row is packed by the packer program (or is a kept fuzz input) and run headless;
// the child's peak resident size comes from wait4.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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
std::string FileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ChildEnd {
    int status = -1;
    long peakKb = 0;
};

ChildEnd RunMeasured(const std::vector<std::string>& words, const fs::path& dir) {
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
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    ChildEnd end;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
        int st = 0;
        rusage use{};
        wait4(pid, &st, 0, &use);
        end.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        end.peakKb = use.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&fa);
    return end;
}

// A game of `objects` object types whose 15 event types each list one event of subtype `subtype`, all
// running one code entry; its global initialisation prints "ready".
std::string FarEventsGame(int objects, int subtype) {
    std::ostringstream g;
    g << "[GEN8]\nbytecode_version = 17\nmajor_version = 2\ngame_name = FileBudget\n\n"
      << "[CODE tkl_GlobalScript_main]\nasm = main.asm\n\n[CODE ev]\nasm = ev.asm\n\n"
      << "[GLOB]\ncode = tkl_GlobalScript_main\n";
    for (int i = 0; i < objects; ++i) {
        g << "\n[OBJT o" << i << "]\n";
        for (int type = 0; type < 15; ++type) g << "event = " << type << " " << subtype << " ev\n";
    }
    return g.str();
}

constexpr const char* kReady = "push.s \"ready\"\nconv.s.v\ncall.i show_debug_message argc=1\npopz.v\n";
// Room the sanitizers' own blocks and the run's start-up differences take above the empty game.
constexpr long kMarginKb = 64 * 1024;

TEST(FileBudget, FarSubtypesAndFarVariableSlotsTakeAboutWhatAnEmptyGameTakes) {
    const fs::path root = fs::temp_directory_path() / ("qd_file_budget_" + std::to_string(getpid()));
    const fs::path kept = fs::path(QD_SOURCE_DIR) / "tests/fuzz/reproducers";
    const struct {
        const char* name;
        int objects;  // -1: a kept input, `file`
        const char* file;
        bool runs;  // the game prints "ready"
    } cases[] = {
        {"empty", 0, nullptr, true},
        {"200 objects of 15 events of subtype 99999", 200, nullptr, true},
        {"645 objects of 15 events of subtype 99999", 645, nullptr, true},
        {"variable slots past every variable in the first steps", -1, "startup_run/oom_dense_slot_run.win", false},
    };
    long emptyKb = 0;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / std::to_string(n++);
        fs::create_directories(dir);
        if (c.objects >= 0) {
            std::ofstream(dir / "game.txt") << FarEventsGame(c.objects, 99999);
            std::ofstream(dir / "main.asm") << kReady;
            std::ofstream(dir / "ev.asm") << kReady;
            ASSERT_EQ(RunMeasured({QD_BINARY_DIR "/tools/packer", "game.txt", "game.win"}, dir).status, 0)
                << FileText(dir / "stdout.txt");
        } else {
            fs::copy_file(kept / c.file, dir / "game.win");
        }
        const ChildEnd end = RunMeasured({QD_BINARY_DIR "/runner", "-headless", "-game", "game.win", "-output", "out.txt"}, dir);
        const std::string out = FileText(dir / "out.txt");
        if (c.runs) {
            EXPECT_EQ(end.status, 0) << out;
            EXPECT_NE(out.find("ready"), std::string::npos) << out;
        } else {
            // Refused (1), ended by the game's own fatal error (255) or run: never a crash or a kill.
            EXPECT_TRUE(end.status == 0 || end.status == 1 || end.status == 255) << end.status << "\n" << out;
        }
        if (c.objects == 0) emptyKb = end.peakKb;
        EXPECT_LT(end.peakKb, emptyKb + kMarginKb) << "peak " << end.peakKb << " KB, the empty game " << emptyKb << " KB";
        std::printf("%s: %lld bytes, peak %ld KB\n", c.name, static_cast<long long>(fs::file_size(dir / "game.win")),
                    end.peakKb);
    }
    fs::remove_all(root);
}
}  // namespace
