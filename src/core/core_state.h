// The core's state as a new program has it: the reset of each of its units in one call, for a fresh
// run and for the tests that need one (the run settings and the command-line flags among them).
#pragma once

void Core_ResetState();

// Frees every registered script object without running dispose methods; instances, which their rooms own,
// only leave the table. Nothing may hold an object afterwards: the end of a run, or a harness between runs.
void Core_FreeAllObjects();
