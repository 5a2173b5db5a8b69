// The script-object runtime's conversions (ECMAScript 5.1 chapter 9 over every value kind of the runner):
// to integer, 32-bit integers, string (with the exact text of numbers), primitive (with the default value
// of objects) and object, and the truth value's companions. ToNumber itself is in to_number.h.
// Each returns a completion (JS_DONE, JS_FAILED: not possible and nothing thrown, JS_THROWN).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/to_number.h"
#include "core/value.h"

double F_JS_ToInteger(const RValue* v);
int F_JS_ToInt32(RValue* out, const RValue* v);
int F_JS_ToUint32(RValue* out, const RValue* v);
int F_JS_ToString(RValue* out, const RValue* v);
// hint: a kind, 0 number, 1 string; 7 and 10 count as number; anything else is the string order for
// dates and the number order otherwise.
int F_JS_ToPrimitive(RValue* out, const RValue* v, int hint);
int JS_Object_DefaultValue(QDObjectBase* obj, RValue* out, int hint);
int F_JS_ToObject(RValue* out, const RValue* v);
int JS_RequireObject(RValue* out, const RValue* v);
bool JS_IsPrimitive(const RValue* v);

// Number text: shortest round-trip digits; exponential form only when k <= -6 or k > n + 20 (k the decimal
// exponent of 0.d1..dn x 10^k). Writes at most 48 bytes with the terminator (a sign and 37 digits at
// most); returns the length.
constexpr size_t kJSNumberTextSize = 48;
size_t JS_NumberToText(double d, char* buffer);

// Wrapper objects of primitives (F_JS_ToObject): Boolean, Number and String objects holding
// "[[PrimitiveValue]]"; the prototypes are the library's (null before its start-up).
enum JSWrapperKind { JS_WRAP_BOOLEAN = 0, JS_WRAP_NUMBER, JS_WRAP_STRING, JS_WRAP_COUNT };
void JS_SetWrapperPrototype(JSWrapperKind kind, QDObjectBase* proto);
QDObjectBase* JS_WrapperPrototype(JSWrapperKind kind);
QDObjectBase* JS_NewWrapperObject(RValue* out, JSWrapperKind kind, const RValue* primitive);
void JS_ResetConvertState();
