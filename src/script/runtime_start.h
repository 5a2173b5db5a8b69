// The start of the script-object runtime for a game whose header asks for it (info flag 0x8000): the
// object and function prototypes, the Error types bound in the global object, and the runtime marked as
// started (the interpreter's script-object errors are thrown as error objects from then on).
#pragma once

void ScriptObject_Start();
