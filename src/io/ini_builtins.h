// The INI built-ins: one open document at a time (the one last opened from a file or a text). A document
// opened from a file reads it from the save area, else the bundle, and is written back whole to the save
// area when it was changed, at its close or at the "SYSTEM_COMMAND" flush; one from a text never is.
#pragma once
#include "core/builtin_handler.h"

// The open document dropped without writing.
void IniBuiltins_ResetState();

QD_BUILTIN(F_IniOpen);
QD_BUILTIN(F_IniOpenFromString);
QD_BUILTIN(F_IniClose);
QD_BUILTIN(F_IniReadString);
QD_BUILTIN(F_IniReadReal);
QD_BUILTIN(F_IniWriteString);
QD_BUILTIN(F_IniWriteReal);
QD_BUILTIN(F_IniKeyExists);
QD_BUILTIN(F_IniSectionExists);
QD_BUILTIN(F_IniKeyDelete);
QD_BUILTIN(F_IniSectionDelete);
