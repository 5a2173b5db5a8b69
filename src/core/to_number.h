// ToNumber: the number grammar of strings and the number forms of the value kinds. The typed argument
// getters use it for string and object arguments, so its grammar applies in every game; the script-object
// runtime builds its other conversions on it and installs the hooks below.
#pragma once
#include <cstdint>

struct RValue;
class QDObjectBase;

// Completion codes of the conversions.
enum JSCompletion : int { JS_DONE = 0, JS_FAILED = 1, JS_THROWN = 2 };

// The runtime's NaN: every NaN made here has the bit pattern 0x7FFFFFFFFFFFFFFF.
double JS_NaN();

// out becomes a number; for kinds without a number form (array, pointer, vectors, ...) returns 0 and
// leaves out as the caller set it.
int F_JS_ToNumber(RValue* out, const RValue* v);
// The string grammar alone: white space trimmed, 0x hexadecimal, [+-]Infinity, decimal; else NaN.
double JS_StringToNumber(const char* text);

