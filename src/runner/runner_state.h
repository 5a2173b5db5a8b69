// The runner shell's state as a whole: one reset for every unit of it.
#pragma once

// Every shell unit back to its state at process start: the run values and captions, the loaded asset
// file and what the load kept of it (constants, languages, options, the general header, the loader's
// run files and first game file), the command line's settings and parameters, the dialogs' requests,
// the debug overlay's figures, the message pump's flags and the exit pass. The installed wiring (hook
// tables, chunk readers, family slots, release steps) is the program's shape, not state, and stays; so
// does the window, which whoever opened it closes.
void Runner_ResetState();
