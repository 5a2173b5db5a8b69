// Small helpers of the tests that drive a runner process and the display's tools.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline void SleepMs(int ms) {
    const timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// What `command` writes on its standard output (empty when it can't be started).
inline std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

// Starts `args` (the program first) in `dir` as users start it: no test switch of the environment, its
// own save and config folders in `dir`, standard output discarded; the GL driver's blocks are not ours.
// `extra` NAME=VALUE entries are added (an ASAN_OPTIONS among them replaces the default one). 0 when it
// can't be started.
inline pid_t SpawnAsUsersDo(std::vector<std::string> args, const std::filesystem::path& dir,
                            const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env = {"XDG_DATA_HOME=" + (dir / "save").string(),
                                    "XDG_CONFIG_HOME=" + (dir / "config").string()};
    bool asanGiven = false;
    for (const std::string& v : extra) {
        env.push_back(v);
        asanGiven = asanGiven || v.rfind("ASAN_OPTIONS=", 0) == 0;
    }
    if (!asanGiven) env.push_back("ASAN_OPTIONS=detect_leaks=0");
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("QD_TEST", 0) == 0 || v.rfind("ASAN_OPTIONS=", 0) == 0 || v.rfind("XDG_", 0) == 0) continue;
        env.push_back(v);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// The whole content of the file at `p` (empty when it can't be read).
inline std::string ReadFileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `words` (the program first) in `dir` with its own save and config folders there, its standard
// output in dir/stdout.txt and, with `stderrToFile`, its standard error in dir/stderr.txt; waits for it
// and gives its exit status (128 + the signal when a signal ended it, -1 when it could not start).
inline int RunToEnd(std::vector<std::string> words, const std::filesystem::path& dir, bool stderrToFile = false) {
    std::vector<std::string> env = {"XDG_DATA_HOME=" + (dir / "save").string(),
                                    "XDG_CONFIG_HOME=" + (dir / "config").string()};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : words) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, (dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (stderrToFile)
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

}  // namespace testsupport
