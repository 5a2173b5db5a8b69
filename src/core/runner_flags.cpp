/*
 * Keeps the process-wide switches in one file-local struct, each behind a getter and a function
 * that writes it, so resetting that single object covers them all.
 */
#include "core/runner_flags.h"
#include "core/fresh_state.h"

namespace {
struct RunnerFlags {
    bool headless = false;
    bool noErrors = false;
    bool launchedByPlayer = false;
    bool firstRun = true;
    bool errorsAlwaysFatal = false;
};
RunnerFlags g_flags;
}  // namespace

bool Runner_Headless() { return g_flags.headless; }
void Runner_SetHeadless(bool on) { g_flags.headless = on; }
bool Runner_NoErrors() { return g_flags.noErrors; }
void Runner_SetNoErrors(bool on) { g_flags.noErrors = on; }
bool Runner_LaunchedByPlayer() { return g_flags.launchedByPlayer; }
void Runner_SetLaunchedByPlayer(bool on) { g_flags.launchedByPlayer = on; }
bool Runner_FirstRun() { return g_flags.firstRun; }
// One-way: no setter turns the flag on again, so only RunnerFlags_ResetState can make a later run
// count as the first.
void Runner_EndFirstRun() { g_flags.firstRun = false; }
bool Runner_ErrorsAlwaysFatal() { return g_flags.errorsAlwaysFatal; }
void Runner_SetErrorsAlwaysFatal(bool on) { g_flags.errorsAlwaysFatal = on; }

void RunnerFlags_ResetState() { State_MakeFresh(&g_flags); }
