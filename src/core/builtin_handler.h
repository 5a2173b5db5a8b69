// The calling convention of every built-in function: the handler fills result (which the caller has made
// undefined), reads argc contiguous arguments, and checks its own argument count and kinds.
// self and other may be null.
#pragma once

struct RValue;
class CInstance;

using BuiltinHandler = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
