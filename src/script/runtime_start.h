// The start of the script-object library for a game whose header asks for it (info flag 0x8000): the
// builders in their order (Function, the global object with "tk", Object, Array, String, Math, Boolean,
// the Error types, Number, Date, RegExp, JSON), after which the runtime counts as started (its errors are
// thrown as error objects from then on).
#pragma once

void JS_InitLibrary();
