// The built-ins that compiled code calls: the array literal "@@NewTKLArray@@", which every game needs
// whether or not the script-object runtime is started, and the script-object specials with the try
// protocol (script/compiled_code_builtins.h, core/vm_exec.h).
#pragma once
#include "core/builtin_handler.h"

// Registers the compiled-code built-ins with the built-in registry (at start-up, among the families).
void ScriptObject_RegisterSpecials();

// "@@NewTKLArray@@"(e0, ..., en-1): a new one-row array of counted copies of the arguments in order; no
// arguments give an array with no rows. Reads exactly argc arguments, whatever the registered count.
QD_BUILTIN(F_NewTKLArray);
