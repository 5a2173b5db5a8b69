// Header-only: a packed game run by the runner program with its debugger link opened by the environment
// (QD_DEBUG_LINK names the file that receives "PORT TOKEN"), and a test client logged in with the session
// token the runner wrote. Headless unless the case asks for the game's window.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/debug_client.h"
#include "support/process_output.h"

namespace testsupport {

inline std::string ReadLinkFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline int WaitForRunner(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return st;
}

struct LinkedRunner {
    std::filesystem::path dir;
    pid_t pid = 0;
    DebugClient client;

    // Packs game.txt and its code files into dir and starts the runner on it; true once the client is in.
    bool Start(const char* name, const std::vector<std::pair<const char*, const char*>>& files,
               bool windowed = false) {
        dir = std::filesystem::path(QD_BINARY_DIR) / "e2e" / name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (const auto& [file, text] : files) std::ofstream(dir / file) << text;
        const pid_t packer = SpawnAsUsersDo({QD_BINARY_DIR "/tools/packer", "game.txt", "game.win"}, dir);
        if (packer == 0 || WaitForRunner(packer) != 0) return false;
        const std::filesystem::path link = dir / "link.txt";
        std::vector<std::string> args = {QD_BINARY_DIR "/runner", "-game", "game.win", "-output", "out.txt"};
        if (!windowed) args.insert(args.begin() + 1, "-headless");
        setenv("QD_DEBUG_LINK", link.c_str(), 1);
        pid = SpawnAsUsersDo(args, dir);
        unsetenv("QD_DEBUG_LINK");
        if (pid == 0) return false;
        int port = 0;
        std::string token;
        for (int i = 0; i < 3000 && token.empty(); ++i) {
            std::istringstream in(ReadLinkFile(link));
            in >> port >> token;
            if (token.empty()) SleepMs(10);
        }
        return !token.empty() && client.Connect(port) && client.ShowToken(token);
    }
    // The runner's output so far.
    std::string Output() const { return ReadLinkFile(dir / "out.txt"); }
    // True once the output holds `text`, within the wait.
    bool WaitForOutput(const std::string& text, int milliseconds) const {
        for (int waited = 0; waited < milliseconds; waited += 10) {
            if (Output().find(text) != std::string::npos) return true;
            SleepMs(10);
        }
        return false;
    }
    // The runner's exit status once it ends by itself within the wait; -1 when it did not.
    int WaitForExit(int milliseconds) {
        for (int waited = 0; pid && waited < milliseconds; waited += 10) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = 0;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            SleepMs(10);
        }
        return -1;
    }
    // Ends the runner; its output file.
    std::string Stop() {
        if (pid) {
            kill(pid, SIGTERM);
            WaitForRunner(pid);
            pid = 0;
        }
        return Output();
    }
    ~LinkedRunner() {
        if (pid) {
            kill(pid, SIGKILL);
            WaitForRunner(pid);
        }
    }
};

}  // namespace testsupport
