// The runner shell's state as a whole: one reset for every unit of it.
#pragma once

// Every shell unit back to its state at process start: the running room, the loaded asset
// file and what the load kept of it (constants, languages, options, the general header, the loader's
// run files and first game file), the command line's settings and parameters, the dialogs' requests,
// the debug overlay's figures, the message pump's flags and the exit pass. The installed wiring (hook
// tables, chunk readers, family slots, release steps) is the program's shape, not state, and stays; so
// does an open window's state, until whoever opened it closes it.
void Runner_ResetState();
