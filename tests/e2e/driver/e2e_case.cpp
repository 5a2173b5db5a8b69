// Runs one end-to-end case folder (see tests/e2e/README.md):
//   e2e_case PACKER RUNNER CASE_DIR WORK_DIR
// packs CASE_DIR/game.txt into WORK_DIR/game.win with the packer program, runs
//   RUNNER [args.txt words] -headless -game game.win -output out.txt -debugoutput debug.txt
// in WORK_DIR as a child process with a time limit (env.txt adds environment variables, signal.txt
// sends a signal once the output holds expected.txt's first line), and compares its exit status with
// status.txt (0 when absent), the lines of out.txt, start-up lines removed, with expected.txt, and
// the lines of expected_debug.txt with debug.txt (in order, others between them allowed); a debug.txt
// of the case (an earlier run's file, copied there first) must have none of its lines left.
// A case with golden.png runs in a window instead of -headless (it needs a display: without one the
// case is skipped with status 77) and its last frame, written by QD_TEST_SCREENSHOT, must equal it;
// with QD_GOLDEN_UPDATE=1 in the environment the frame becomes the case's golden.png instead, and a
// case of the built-in game (embedded.txt) also gets its output as its expected.txt.
// Exit status 0 when everything matches; otherwise what differs is printed.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {
constexpr int kTimeLimitSeconds = 120;  // the sanitizer build is slow; a hung runner still ends

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
        out.push_back(line);
    }
    return out;
}

// Words of args.txt: blanks separate, "..." keeps blanks.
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

// The banner block: an empty line, a line of stars, the runner's name and version, a line of stars.
bool BannerAt(const std::vector<std::string>& l, size_t i) {
    return i + 3 < l.size() && l[i].empty() && l[i + 1].rfind("*****", 0) == 0 &&
           l[i + 2].rfind("*     Quendar Games Runner v", 0) == 0 && l[i + 3].rfind("*****", 0) == 0;
}

// Both PNG files decoded to RGBA; empty text when their pixels are equal, else what differs.
std::string ComparePng(const fs::path& got, const fs::path& want) {
    auto load = [](const fs::path& p, png_image* img, std::vector<uint8_t>* px) {
        *img = png_image{};
        img->version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(img, p.c_str())) return false;
        img->format = PNG_FORMAT_RGBA;
        px->resize(PNG_IMAGE_SIZE(*img));
        return png_image_finish_read(img, nullptr, px->data(), 0, nullptr) != 0;
    };
    png_image a, b;
    std::vector<uint8_t> pa, pb;
    if (!load(got, &a, &pa)) return "no readable frame " + got.string();
    if (!load(want, &b, &pb)) return "no readable golden image " + want.string();
    if (a.width != b.width || a.height != b.height)
        return "frame is " + std::to_string(a.width) + "x" + std::to_string(a.height) + ", golden image " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    for (size_t i = 0; i < pa.size(); i += 4)
        if (memcmp(&pa[i], &pb[i], 4) != 0) {
            char text[160];
            const size_t n = i / 4;
            snprintf(text, sizeof text, "pixel (%zu, %zu) is %02x%02x%02x%02x, golden %02x%02x%02x%02x", n % a.width,
                     n / a.width, pa[i], pa[i + 1], pa[i + 2], pa[i + 3], pb[i], pb[i + 1], pb[i + 2], pb[i + 3]);
            return text;
        }
    return "";
}

// The line the graphics start-up prints for the device it chose (under -headless: the null device).
bool DeviceLine(const std::string& l) {
    const std::string head = "DirectX11: Using ", tail = " device";
    if (l.rfind("Attempting to set gamepadcount to ", 0) == 0) return true;  // the gamepad slots' start-up
    if (l.rfind("OpenGL: ", 0) == 0) return true;  // the renderer a windowed run found
    // The sound output's start-up: machines without a sound card run on the null device and say so.
    if (l == "Could not initialize audio output device.  Falling back to use dummy output.") return true;
    return l.size() > head.size() + tail.size() && l.compare(0, head.size(), head) == 0 &&
           l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
}

// The output of the game: every run's start-up lines (banner, graphics device) removed.
std::vector<std::string> WithoutStartupLines(const std::vector<std::string>& l) {
    std::vector<std::string> out;
    for (size_t i = 0; i < l.size(); ++i) {
        if (BannerAt(l, i)) {
            i += 3;
            continue;
        }
        if (!DeviceLine(l[i])) out.push_back(l[i]);
    }
    return out;
}

struct Child {
    int status = -1;  // exit status, 128 + signal, or -1 when it could not start or ran too long
    bool timedOut = false;
};

// Sent to the runner once its output holds a given line (signal.txt).
struct SignalPlan {
    int signal = 0;
    fs::path output;
    std::string line;
    bool sent = false;
};

bool OutputHolds(const fs::path& output, const std::string& line) {
    for (const std::string& l : Lines(ReadAll(output)))
        if (l == line) return true;
    return false;
}

// Runs argv in `dir` with standard output and standard error in `console`, with the extra
// environment variables `env` (NAME=VALUE).
Child Run(std::vector<std::string> args, const fs::path& dir, const fs::path& console,
          const std::vector<std::string>& env = {}, SignalPlan* plan = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText(env);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its own group: a time-out ends all of it
    posix_spawnattr_setpgroup(&attr, 0);
    Child c;
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (failed) return c;
    int st = 0;
    for (int waited_ms = 0;; waited_ms += 20) {
        const pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) break;
        if (plan && !plan->sent && OutputHolds(plan->output, plan->line)) {
            kill(pid, plan->signal);
            plan->sent = true;
        }
        if (waited_ms >= kTimeLimitSeconds * 1000) {
            kill(-pid, SIGKILL);
            waitpid(pid, &st, 0);
            c.timedOut = true;
            return c;
        }
        const timespec ts{0, 20 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return c;
}

// tone.txt: "FILE HZ PEAK" — FILE (in the work folder) holds 32-bit float stereo samples at 48,000 Hz, as
// SDL's disk driver writes them, and among them a run of at least half a second of a sine of HZ (within 1%,
// from the rising zero crossings of each channel) whose peak is PEAK (within 5%) in both channels. An
// empty text when it does, else what differs.
std::string CheckTone(const fs::path& file, double hz, double peak) {
    const std::string bytes = ReadAll(file);
    const size_t frames = bytes.size() / 8;
    std::vector<float> s(frames * 2);
    memcpy(s.data(), bytes.data(), frames * 8);
    size_t first = frames, last = 0;
    for (size_t f = 0; f < frames; ++f)
        if (std::fabs(s[2 * f]) > peak / 4 || std::fabs(s[2 * f + 1]) > peak / 4) {
            first = std::min(first, f);
            last = f;
        }
    if (first >= last || last - first < 24000)
        return "no half second of sound among " + std::to_string(frames) + " frames";
    char what[200];
    for (int ch = 0; ch < 2; ++ch) {
        size_t crossings = 0, firstUp = 0, lastUp = 0;
        float top = 0;
        for (size_t f = first + 1; f <= last; ++f) {
            const float a = s[2 * (f - 1) + size_t(ch)], b = s[2 * f + size_t(ch)];
            top = std::max(top, std::fabs(b));
            if (a < 0 && b >= 0) {
                if (crossings++ == 0) firstUp = f;
                lastUp = f;
            }
        }
        const double measured = crossings > 1 ? double(crossings - 1) * 48000.0 / double(lastUp - firstUp) : 0;
        if (std::fabs(measured - hz) > hz * 0.01 || std::fabs(top - peak) > peak * 0.05) {
            snprintf(what, sizeof what, "channel %d: %.2f Hz with peak %.4f (want %.2f Hz, peak %.4f)", ch, measured,
                     double(top), hz, peak);
            return what;
        }
    }
    return "";
}

void PrintLines(const char* title, const std::vector<std::string>& lines) {
    printf("---- %s (%zu lines)\n", title, lines.size());
    for (const std::string& l : lines) printf("%s\n", l.c_str());
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: e2e_case PACKER RUNNER CASE_DIR WORK_DIR\n");
        return 2;
    }
    const std::string packer = argv[1];
    std::string runner = argv[2];
    const fs::path caseDir = argv[3], work = argv[4];
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work);
    // Every file of the case goes beside the game (options.ini, data files the game reads).
    for (const auto& e : fs::directory_iterator(caseDir))
        if (e.is_regular_file()) fs::copy_file(e.path(), work / e.path().filename(), fs::copy_options::overwrite_existing);

    const bool embedded = fs::exists(caseDir / "embedded.txt");
    const Child pack = embedded ? Child{0, false}
                                : Run({packer, (caseDir / "game.txt").string(), (work / "game.win").string()}, work,
                                      work / "packer.txt");
    if (pack.status != 0) {
        printf("packer failed (status %d):\n%s", pack.status, ReadAll(work / "packer.txt").c_str());
        return 1;
    }

    // A recording.txt becomes input.rec, the input a -playback run replays (tools/iorecord).
    if (fs::exists(caseDir / "recording.txt")) {
        const std::string iorecord = (fs::path(packer).parent_path() / "iorecord").string();
        const Child rec = Run({iorecord, (caseDir / "recording.txt").string(), (work / "input.rec").string()}, work,
                              work / "iorecord.txt");
        if (rec.status != 0) {
            printf("iorecord failed (status %d):\n%s", rec.status, ReadAll(work / "iorecord.txt").c_str());
            return 1;
        }
    }

    const std::string dir = work.string();
    // The case's words come first: -debug counts only before the game file is named.
    std::vector<std::string> args = {runner};
    for (const std::string& w : Words(ReadAll(caseDir / "args.txt"))) args.push_back(ReplaceAll(w, "@DIR@", dir));
    // links.txt: "LINK TARGET" lines, symbolic links made in the work folder before the run (folders
    // on the way are made; the target need not exist).
    for (const std::string& l : Lines(ReadAll(caseDir / "links.txt"))) {
        const std::vector<std::string> w = Words(l);
        if (w.size() != 2) continue;
        fs::create_directories((work / w[0]).parent_path());
        fs::create_symlink(ReplaceAll(w[1], "@DIR@", dir), work / w[0]);
    }
    // copies.txt: "NAME SOURCE" lines, files built in the test tree copied beside the game as NAME
    // (@TESTS@ is the folder of this program, where the test tree's shared objects are). The source
    // @RUNNER@ copies the runner program itself, and the case runs that copy: a case about files the
    // runner finds in its own folder puts them beside it.
    const std::string testsDir = fs::read_symlink("/proc/self/exe", ec).parent_path().string();
    std::string runnerCopy;
    for (const std::string& l : Lines(ReadAll(caseDir / "copies.txt"))) {
        const std::vector<std::string> w = Words(l);
        if (w.size() != 2) continue;
        fs::create_directories((work / w[0]).parent_path());
        const bool isRunner = w[1] == "@RUNNER@";
        const std::string source = isRunner ? runner : ReplaceAll(w[1], "@TESTS@", testsDir);
        if (!fs::copy_file(source, work / w[0], fs::copy_options::overwrite_existing, ec)) {
            printf("copies.txt: cannot copy %s: %s\n", w[1].c_str(), ec.message().c_str());
            return 1;
        }
        if (isRunner) runnerCopy = (work / w[0]).string();
    }
    if (!runnerCopy.empty()) args[0] = runner = runnerCopy;
    const bool golden = fs::exists(caseDir / "golden.png");
    if (golden && !getenv("DISPLAY")) {
        printf("no display: a case with golden.png runs under xvfb-run\n");
        return 77;
    }
    if (!golden) args.push_back("-headless");
    if (!embedded)
        for (const char* w : {"-game", "game.win"}) args.push_back(w);
    for (const char* w : {"-output", "out.txt"}) args.push_back(w);
    for (const char* w : {"-debugoutput", "debug.txt"}) args.push_back(w);
    // Each run has a save area of its own inside the work folder, so no case reads or writes the user's.
    // The case's env.txt comes first and wins (the first of two equal names is the one read).
    std::vector<std::string> env;
    for (const std::string& l : Lines(ReadAll(caseDir / "env.txt")))
        if (!l.empty()) env.push_back(ReplaceAll(l, "@DIR@", dir));
    env.push_back("XDG_DATA_HOME=" + dir + "/save");
    env.push_back("XDG_CONFIG_HOME=" + dir + "/config");
    if (golden) {
        env.push_back("QD_TEST_SCREENSHOT=frame.png");
        // No dialog waits for a person: a message box gives its "cannot open" answer (the text goes to
        // the console), as it does on a display that cannot show one.
        env.push_back("QD_TEST_ANSWER_DIALOGS=1");
        // The display's GL driver is loaded and unloaded at run time; its blocks cannot be told apart from
        // ours, so a windowed run is not checked for leaks (the headless cases are).
        env.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=0");
    }
    const std::vector<std::string> want = Lines(ReplaceAll(ReadAll(caseDir / "expected.txt"), "@DIR@", dir));
    SignalPlan plan;
    if (fs::exists(caseDir / "signal.txt")) {
        const std::vector<std::string> w = Words(ReadAll(caseDir / "signal.txt"));
        plan.signal = w.empty() ? 0 : w[0] == "INT" ? SIGINT : w[0] == "TERM" ? SIGTERM : 0;
        if (!plan.signal || want.empty()) {
            printf("signal.txt names INT or TERM, and expected.txt needs the line to wait for\n");
            return 1;
        }
        plan.output = work / "out.txt";
        plan.line = want[0];
    }
    const Child run = Run(args, work, work / "console.txt", env, plan.signal ? &plan : nullptr);

    int wantStatus = 0;
    if (fs::exists(caseDir / "status.txt")) wantStatus = atoi(ReadAll(caseDir / "status.txt").c_str());
    const std::vector<std::string> got = WithoutStartupLines(Lines(ReadAll(work / "out.txt")));

    bool ok = true;
    if (run.timedOut) {
        printf("the runner did not end within %d s\n", kTimeLimitSeconds);
        ok = false;
    } else if (run.status != wantStatus) {
        printf("exit status %d, expected %d\n", run.status, wantStatus);
        ok = false;
    }
    // Remaking the pictures of the built-in game remakes what it prints with them: both follow its code.
    const char* updateMode = getenv("QD_GOLDEN_UPDATE");
    const bool update = updateMode && strcmp(updateMode, "1") == 0 && !run.timedOut;
    if (update && embedded) {
        std::ofstream out(caseDir / "expected.txt", std::ios::binary);
        for (const std::string& l : got) out << l << "\n";
    } else if (got != want) {
        size_t i = 0;
        while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
        printf("output differs from expected.txt at line %zu\n", i + 1);
        if (i < want.size()) printf("  expected: %s\n", want[i].c_str());
        if (i < got.size()) printf("  got:      %s\n", got[i].c_str());
        PrintLines("output", got);
        ok = false;
    }
    if (plan.signal && !plan.sent) {
        printf("the output never held \"%s\": no signal was sent\n", plan.line.c_str());
        ok = false;
    }
    // expected_debug.txt: lines that must appear in this order among the debug console's lines.
    if (fs::exists(caseDir / "expected_debug.txt")) {
        const std::vector<std::string> debug = Lines(ReadAll(work / "debug.txt"));
        size_t at = 0;
        for (const std::string& need : Lines(ReplaceAll(ReadAll(caseDir / "expected_debug.txt"), "@DIR@", dir))) {
            while (at < debug.size() && debug[at] != need) ++at;
            if (at == debug.size()) {
                printf("the debug output lacks (in order): %s\n", need.c_str());
                ok = false;
                break;
            }
            ++at;
        }
    }
    if (fs::exists(caseDir / "tone.txt")) {
        const std::vector<std::string> w = Words(ReadAll(caseDir / "tone.txt"));
        const std::string diff = w.size() == 3 ? CheckTone(work / w[0], std::atof(w[1].c_str()), std::atof(w[2].c_str()))
                                               : "tone.txt wants FILE HZ PEAK";
        if (!diff.empty()) {
            printf("the written sound is not the tone: %s\n", diff.c_str());
            ok = false;
        }
    }
    // A debug.txt of the case stands for an earlier run's file: -debugoutput starts it afresh.
    if (fs::exists(caseDir / "debug.txt")) {
        const std::vector<std::string> debug = Lines(ReadAll(work / "debug.txt"));
        for (const std::string& old : Lines(ReadAll(caseDir / "debug.txt")))
            for (const std::string& l : debug)
                if (!old.empty() && l == old) {
                    printf("the debug output still holds a line of the earlier file: %s\n", old.c_str());
                    ok = false;
                }
    }
    if (golden && update) {
        std::error_code ec;
        fs::copy_file(work / "frame.png", caseDir / "golden.png", fs::copy_options::overwrite_existing, ec);
        if (ec) {
            printf("golden.png not remade: %s\n", ec.message().c_str());
            ok = false;
        }
    } else if (golden) {
        const std::string diff = ComparePng(work / "frame.png", caseDir / "golden.png");
        if (!diff.empty()) {
            printf("the last frame differs from golden.png: %s\n", diff.c_str());
            ok = false;
        }
    }
    if (!ok) {
        const std::string console = ReadAll(work / "console.txt");
        if (!console.empty()) printf("---- standard output and error of the runner\n%s", console.c_str());
    }
    return ok ? 0 : 1;
}
