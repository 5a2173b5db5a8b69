// What the fuzz harnesses share: the program's own start-up run in process on a game file, the exits
// of the code under test caught, the seed games' folder, and small readers of the fuzz input.
//
// The runner ends the process on some faults of a game (a fatal error outside a launched run, the
// headless end after a room's creation code, running out of memory). Each harness is linked with
// exit and _Exit wrapped: while FUZZ_GUARDED runs its body, such an exit comes back to it instead,
// so an input that makes the runner stop is a finished input, not a crash of the harness.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
extern jmp_buf* g_FuzzExitJump;
}
// The status libFuzzer ends a timed-out input with (-timeout_exitcode); the runner never uses it.
constexpr int kFuzzerTimeoutExit = 70;

struct FuzzVMState {
    void* frame;
    void* args;
    int32_t argCount;
};
FuzzVMState Fuzz_SaveVM();
void Fuzz_RestoreVM(const FuzzVMState& state);

// Runs `body` with exits caught; true when the body ran to its end, false when the code under test
// tried to end the process.
// An exit caught inside running game code leaves the interpreter's chain of frames pointing into
// the stack the jump left: the chain (and the running call's arguments) are put back as they were.
#define FUZZ_GUARDED(...)                           \
    ([&]() -> bool {                                \
        jmp_buf fuzzJump;                           \
        const FuzzVMState fuzzVM = Fuzz_SaveVM();   \
        if (setjmp(fuzzJump) != 0) {                \
            g_FuzzExitJump = nullptr;               \
            Fuzz_RestoreVM(fuzzVM);                 \
            return false;                           \
        }                                           \
        g_FuzzExitJump = &fuzzJump;                 \
        __VA_ARGS__;                                \
        g_FuzzExitJump = nullptr;                   \
        return true;                                \
    }())

// Once per process: every hook of the program installed (as main does), no window, quiet consoles,
// fatal errors that end the game rather than the process, the test clock (no frame ever sleeps), the
// built-ins registered.
void Fuzz_InitProgram();

// A folder of this process for files the harness writes (removed at exit).
const std::string& Fuzz_TempFolder();
// Writes bytes to a file of the temporary folder and returns its full path.
std::string Fuzz_WriteTemp(const char* name, const uint8_t* data, size_t size);

// The program's start-up on a game file (plus runner arguments), as the runner's main loop does it;
// false when the game did not start. Fuzz_RunFrames steps a started game; Fuzz_StopGame ends and
// releases it (also after a start-up that failed or was cut short by an exit).
bool Fuzz_StartGame(const std::string& gameFile, const std::vector<std::string>& args = {});
void Fuzz_RunFrames(int frames);
void Fuzz_StopGame();

// The packed seed games made at build time (the folder of the build's fuzz seeds, then `name`).
std::string Fuzz_SeedPath(const char* name);

// Reads the fuzz input piece by piece: numbers from bytes, texts up to a zero byte.
struct FuzzReader {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() { return n ? (--n, *p++) : 0; }
    double Number();
    std::string Text();
};
