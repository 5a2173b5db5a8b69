// Argument getters of built-in handlers (QDGet*) and the runtime's own conversions (RValue_To*).
// Every refusal is a fatal runtime error (Error_Fatal); the conversion then returns its failure value.
#pragma once
#include "core/vm_inline_context.h"
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/value.h"

// Name of the built-in being run; the registry sets it around each call. Every getter text starts with it.
// The built-in running (argument errors name it); every built-in call sets and restores it in line.
inline const char* Builtin_CurrentName() { return VM_InlineContext().builtinName; }
inline void Builtin_SetCurrentName(const char* value) { VM_InlineContext().builtinName = value; }

// Getters read args[index] and only for index < argc (a missing argument reads as unset).
double QDGetReal(const RValue* args, int index, int argc);
float QDGetFloat(const RValue* args, int index, int argc);
int32_t QDGetInt32(const RValue* args, int index, int argc);
uint32_t QDGetUint32(const RValue* args, int index, int argc);
int64_t QDGetInt64(const RValue* args, int index, int argc);
bool QDGetBool(const RValue* args, int index, int argc);
// A pointer comes back whole (native width); numbers and integers as 32-bit values.
intptr_t QDGetPtrOrInt(const RValue* args, int index, int argc);
// The string's own text for a string argument; for a number, bool, int32, int64 or object a text that the
// runner keeps until the next built-in call (callers never free it); null after a refusal.
const char* QDGetString(const RValue* args, int index, int argc);
// The texts QDGetString made for non-string arguments wait for their release (freed at exit too).
// Frees them; the registry calls it after each built-in.
void QDGetString_ReleaseScratch();
inline size_t QDGetString_ScratchCount() { return VM_InlineContext().scratchCount; }
// A built-in can call scripts that call further built-ins: callers take a mark before the call and release
// only the texts made after it, so an outer handler's texts stay valid.
// Every built-in call takes both, and most make no text: the count is read and compared in line.
void QDGetString_FreeScratchTo(size_t mark);
inline size_t QDGetString_ScratchMark() { return QDGetString_ScratchCount(); }
inline void QDGetString_ReleaseScratchTo(size_t mark) {
    if (QDGetString_ScratchCount() > mark) QDGetString_FreeScratchTo(mark);
}

// Internal conversions: arrays convert through cell [0][0] (read without changing the array).
double RValue_ToReal(const RValue* v);
int32_t RValue_ToInt32(const RValue* v);
int64_t RValue_ToInt64(const RValue* v);
intptr_t RValue_ToPtr(const RValue* v);
bool RValue_ToBool(const RValue* v);

// Numeric rules shared by the getters and the operators.
int64_t Double_ToInt64(double d);   // toward zero; NaN and out of range give INT64_MIN
int32_t Double_ToInt32(double d);   // toward zero; NaN and out of range give INT32_MIN
inline uint32_t Double_Low32(double d) { return static_cast<uint32_t>(static_cast<uint64_t>(Double_ToInt64(d))); }

// Text to number of the internal conversions: leading white space skipped, longest leading number, else 0.
double Text_ToReal(const char* text);
int32_t Text_ToInt32(const char* text);
int64_t Text_ToInt64(const char* text);
intptr_t Text_ToPtr(const char* text);
