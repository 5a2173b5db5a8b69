/*
 * Starts other programs through posix_spawnp, reads the machine's identifier and sets the
 * process's nice value. Program_Execute splits its parameter text into words, then either polls
 * for the child's end or leaves the child to a detached thread; Shell_Execute does only the
 * latter.
 */
#include "platform/os/os_process.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>

extern char** environ;

namespace {
std::string g_machineIdPath;

// Reaps a child that nobody waits for, so that it leaves no zombie behind.
void ReapLater(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated; any other result ends the
        // thread.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool Spawn(const std::vector<std::string>& words, const char* folder, pid_t* pid) {
    if (words.empty() || words[0].empty()) return false;
    std::vector<char*> argv;
    // The pointers borrow the strings' storage, so `words` must stay unchanged until the spawn has
    // returned.
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder && *folder) posix_spawn_file_actions_addchdir_np(&actions, folder);
    const int rc = posix_spawnp(pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}
}  // namespace

std::vector<std::string> Program_SplitArguments(const char* text) {
    std::vector<std::string> words;
    if (!text) return words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '"') {
            quoted = !quoted;
            // A quote opens a word even when nothing follows, so "" gives an empty argument, and
            // a"b c"d gives the one word ab cd.
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to end it; an unclosed quote runs to the end of the
    // text.
    if (inWord) words.push_back(word);
    return words;
}

bool Program_Execute(const char* program, const char* parameters, const char* folder, int wait, void (*pump)()) {
    if (!program || !*program) return false;
    std::vector<std::string> words{program};
    for (std::string& w : Program_SplitArguments(parameters)) words.push_back(std::move(w));
    pid_t pid = 0;
    if (!Spawn(words, folder, &pid)) return false;
    if (wait != 1) {
        ReapLater(pid);
        return true;
    }
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // With WNOHANG, waitpid gives 0 while the child runs. An error other than EINTR, such as
        // ECHILD when the child was already reaped, ends the loop too, which would otherwise never
        // finish.
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (pump) pump();
        usleep(50 * 1000);
    }
    return true;
}

bool Shell_Execute(const char* target) {
    if (!target || !*target) return false;
    pid_t pid = 0;
    if (!Spawn({"xdg-open", target}, nullptr, &pid)) return false;
    ReapLater(pid);
    return true;
}

void Platform_GetMachineGuid(std::string* out) {
    std::ifstream in(g_machineIdPath.empty() ? "/etc/machine-id" : g_machineIdPath);
    std::string line;
    if (in && std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
        if (!line.empty()) {
            *out = line;
            return;
        }
    }
    *out = "NOT SUPPORTED";
}

void Platform_SetMachineIdPath(const char* path) { g_machineIdPath = path ? path : ""; }

int OS_SetProgramPriority(int level) {
    static const int kNice[] = {19, 10, 5, 0, -5, -10, -20};  // levels -3 .. 3
    // Level -3 takes index 0 (nice 19), level 0 index 3 (nice 0) and level 3 index 6 (nice -20).
    const int nice = (level >= -3 && level <= 3) ? kNice[level + 3] : 0;
    setpriority(PRIO_PROCESS, 0, nice);
    return nice;
}
