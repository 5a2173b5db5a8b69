// Damaged copies of the end-to-end games, run by the runner program:
//   damaged_games PACKER RUNNER E2E_DIR WORK_DIR COUNT SEED [JOBS]
// packs the cases of E2E_DIR that run headless without a recording (game.txt, no golden.png,
// signal.txt or recording.txt) and makes COUNT damaged copies of their game.win files, the cases taken
// in turn: a truncation, one to eight changed bytes, or both, drawn from SEED (the same SEED gives the
// same copies). Each copy runs as the e2e driver runs a case (its args.txt and env.txt, -headless, a
// save area of its own) in a folder of its own, JOBS at a time.
// A copy fails on a signal exit, a sanitizer report (AddressSanitizer, UndefinedBehaviorSanitizer) or
// the headless crash report on its output, or a hang: a damaged game may run for ever (rooms that never
// end, code that loops), so after 20 s the runner is asked to end as Ctrl-C asks it, and only a runner
// that does not answer within 15 s has hung. Leaks are not checked: a fatal error of a damaged game ends
// the process with values still held. The failing copies are kept in WORK_DIR/failures/ with what the
// runner printed. Exit status 0 when no copy failed.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {
constexpr int kCopySeconds = 20;       // a copy runs this long before it is asked to end
constexpr double kAnswerSeconds = 15;  // and has this long to answer

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// Words of args.txt as the e2e driver reads them: blanks separate, "..." keeps blanks.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) break;
        std::string w;
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            w = text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            i = close == std::string::npos ? text.size() : close + 1;
        } else {
            while (i < text.size() && !isspace(static_cast<unsigned char>(text[i]))) w += text[i++];
        }
        out.push_back(w);
    }
    return out;
}

struct Result {
    int status = -1;  // exit status, or 128 + signal
    bool signalled = false;
    bool timedOut = false;  // ran past the limit and was asked to end
    bool hung = false;      // did not end when asked
    double seconds = 0;
};

// Runs args in dir with standard output and error in `console`, the extra environment `env`, killed
// (the whole process group) after `limit` seconds.
Result Run(std::vector<std::string> args, const fs::path& dir, const fs::path& console,
           const std::vector<std::string>& env, double limit) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText(env);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    Result r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        setpgid(0, 0);
        if (chdir(dir.c_str()) != 0) _exit(126);
        FILE* out = freopen(console.c_str(), "w", stdout);
        if (!out || dup2(fileno(stdout), 2) < 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    setpgid(pid, pid);
    int st = 0;
    for (;;) {
        const pid_t got = waitpid(pid, &st, WNOHANG);
        if (got == pid) break;
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.seconds > limit && !r.timedOut) {
            // Past the limit the runner is asked to end as Ctrl-C asks it: a runner still stepping or
            // running the game's code answers within seconds (128 + SIGINT); one stuck elsewhere does not.
            r.timedOut = true;
            kill(pid, SIGINT);
            limit += kAnswerSeconds;
            continue;
        }
        if (r.seconds > limit) {
            kill(-pid, SIGKILL);
            waitpid(pid, &st, 0);
            r.hung = true;
            break;
        }
        struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    kill(-pid, SIGKILL);  // anything the runner left behind
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.signalled = WIFSIGNALED(st);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

struct Case {
    std::string name;
    fs::path source;   // the case folder
    std::string game;  // the packed game.win
    double limit = 0;  // -1 when the game does not pack
};

// The case's files and a fresh save area in `dir`; the game file written separately.
void Prepare(const Case& c, const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(c.source))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
}

Result RunGame(const std::string& runner, const Case& c, const fs::path& dir, double limit) {
    const std::string d = dir.string();
    std::vector<std::string> args = {runner};
    for (const std::string& w : Words(ReadAll(c.source / "args.txt"))) args.push_back(ReplaceAll(w, "@DIR@", d));
    for (const char* w : {"-headless", "-game", "game.win", "-output", "out.txt", "-debugoutput", "debug.txt"})
        args.push_back(w);
    std::vector<std::string> env;
    for (const std::string& l : Lines(ReadAll(c.source / "env.txt"))) env.push_back(ReplaceAll(l, "@DIR@", d));
    env.push_back("XDG_DATA_HOME=" + d + "/save");
    env.push_back("XDG_CONFIG_HOME=" + d + "/config");
    env.push_back("QD_TEST=1");
    env.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=0");
    return Run(args, dir, dir / "console.txt", env, limit);
}

bool SanitizerReport(const std::string& console) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "ERROR: UndefinedBehaviorSanitizer", "WARNING: AddressSanitizer",
                             "Exception detected during headless!"})
        if (console.find(mark) != std::string::npos) return true;
    return false;
}

// One damaged copy of `game`: cut, flipped, or both.
std::string Damage(const std::string& game, std::mt19937& rng) {
    std::string g = game;
    const int kind = int(rng() % 3);
    if (kind != 1 && g.size() > 1) g.resize(rng() % g.size());
    if (kind != 0 && !g.empty()) {
        const int flips = 1 + int(rng() % 8);
        for (int i = 0; i < flips; ++i) {
            const size_t at = rng() % g.size();
            // Half the flips are one bit, half a whole new byte (counts and offsets change a lot).
            g[at] = char(rng() % 2 ? uint8_t(g[at]) ^ uint8_t(1u << (rng() % 8)) : uint8_t(rng()));
        }
    }
    return g;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: damaged_games PACKER RUNNER E2E_DIR WORK_DIR COUNT SEED [JOBS]\n");
        return 2;
    }
    // Every path absolute: the children run in folders of their own.
    const std::string packer = fs::absolute(argv[1]).string(), runner = fs::absolute(argv[2]).string();
    const fs::path e2e = fs::absolute(argv[3]), work = fs::absolute(argv[4]);
    const int count = std::atoi(argv[5]);
    const uint32_t seed = uint32_t(std::strtoul(argv[6], nullptr, 10));
    const int jobs = argc > 7 ? std::max(1, std::atoi(argv[7])) : 2;
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work / "failures");

    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(e2e)) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    std::vector<Case> cases;
    for (const fs::path& f : folders) {
        if (!fs::exists(f / "game.txt")) continue;
        if (fs::exists(f / "golden.png") || fs::exists(f / "signal.txt") || fs::exists(f / "recording.txt")) continue;
        cases.push_back(Case{f.filename().string(), f, "", 0});
    }
    if (cases.empty()) {
        std::printf("no e2e game to damage under %s\n", e2e.c_str());
        return 1;
    }
    // Packed when a copy first needs the game.
    auto pack = [&](Case& c) {
        if (!c.game.empty() || c.limit < 0) return;
        const fs::path dir = work / "intact" / c.name;
        Prepare(c, dir);
        const Result r = Run({packer, (c.source / "game.txt").string(), (dir / "game.win").string()}, dir,
                             dir / "packer.txt", {}, 60);
        c.game = r.status == 0 ? ReadAll(dir / "game.win") : "";
        if (c.game.empty()) c.limit = -1;
    };
    std::printf("%zu games, %d damaged copies, seed %u\n", cases.size(), count, seed);
    std::fflush(stdout);

    // Each copy is one child of this program; at most `jobs` run at a time, each in its own folder.
    std::map<pid_t, int> running;
    int failures = 0, done = 0;
    auto reap = [&](pid_t pid, int st) {
        const int k = running[pid];
        running.erase(pid);
        ++done;
        const int code = WIFEXITED(st) ? WEXITSTATUS(st) : 99;
        if (code != 0) {
            ++failures;
            std::printf("copy %d (%s): FAILED, see %s\n", k, cases[size_t(k) % cases.size()].name.c_str(),
                        (work / "failures").c_str());
            std::fflush(stdout);
        }
    };
    for (int k = 0; k < count; ++k) {
        Case& use = cases[size_t(k) % cases.size()];
        pack(use);
        if (use.game.empty()) continue;
        while (int(running.size()) >= jobs) {
            int st = 0;
            const pid_t pid = wait(&st);
            if (pid > 0) reap(pid, st);
        }
        const pid_t pid = fork();
        if (pid == 0) {
            const Case& c = cases[size_t(k) % cases.size()];
            std::mt19937 rng(seed * 2654435761u + uint32_t(k));
            const std::string game = Damage(c.game, rng);
            const fs::path dir = work / "copies" / std::to_string(k);
            Prepare(c, dir);
            WriteAll(dir / "game.win", game);
            // A damaged game may run for ever (its rooms never end, its code loops): that is the game's
            // own doing when the runner still answers a request to end.
            const Result r = RunGame(runner, c, dir, kCopySeconds);
            const std::string console = ReadAll(dir / "console.txt");
            // The runner's crash report ends the process with 128 + the signal's number itself.
            // A runner so slowed by a loaded machine that our SIGINT came before it set its handlers
            // ends by the signal itself: that too is an answer to the request, not a crash.
            const bool answered = r.timedOut && r.status == 128 + SIGINT;
            const bool signalled = (r.signalled && !answered) || (r.status > 128 && r.status < 160 && !answered);
            const char* why = r.hung             ? "hang (no answer to SIGINT)"
                              : signalled        ? "signal exit"
                              : SanitizerReport(console) ? "sanitizer report"
                                                 : nullptr;
            WriteAll(dir / "status.txt", std::to_string(r.status) + "\n");
            if (why) {
                const std::string stem = c.name + "-" + std::to_string(k);
                WriteAll(work / "failures" / (stem + ".win"), game);
                WriteAll(work / "failures" / (stem + ".txt"),
                         std::string(why) + " (status " + std::to_string(r.status) + ", " + std::to_string(r.seconds) +
                             " s)\n" + console);
                std::printf("copy %d (%s): %s, status %d\n%s\n", k, c.name.c_str(), why, r.status,
                            console.substr(0, 4000).c_str());
                std::fflush(stdout);
                _exit(1);
            }
            fs::remove_all(dir, ec);
            _exit(0);
        }
        if (pid > 0) running[pid] = k;
    }
    while (!running.empty()) {
        int st = 0;
        const pid_t pid = wait(&st);
        if (pid > 0) reap(pid, st);
        else break;
    }
    std::printf("%d of %d damaged copies ran cleanly\n", done - failures, done);
    return failures == 0 ? 0 : 1;
}
