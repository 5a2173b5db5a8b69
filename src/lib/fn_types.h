// Type tests, typeof, conversions and the array built-ins, and Value_ToNewText.
#pragma once
#include "core/builtin_handler.h"
#include "lib/fn_math.h"

// A new memory-manager text of any value by the printing rules of `string` (caller frees).
char* Value_ToNewText(const RValue* v);

QD_BUILTIN(F_IsReal); QD_BUILTIN(F_IsString); QD_BUILTIN(F_IsArray); QD_BUILTIN(F_IsPtr); QD_BUILTIN(F_IsVec3);
QD_BUILTIN(F_IsUndefined); QD_BUILTIN(F_IsInt32); QD_BUILTIN(F_IsVec4); QD_BUILTIN(F_IsMatrix);
QD_BUILTIN(F_IsInt64); QD_BUILTIN(F_IsBool); QD_BUILTIN(F_TypeOf);
QD_BUILTIN(F_Real); QD_BUILTIN(F_Bool); QD_BUILTIN(F_String); QD_BUILTIN(F_Int64); QD_BUILTIN(F_Ptr);
QD_BUILTIN(F_ArrayCreate); QD_BUILTIN(F_ArrayLength1D); QD_BUILTIN(F_ArrayLength2D); QD_BUILTIN(F_ArrayHeight2D);
QD_BUILTIN(F_ArrayGet); QD_BUILTIN(F_ArrayGet2D); QD_BUILTIN(F_ArraySet); QD_BUILTIN(F_ArraySetPre);
QD_BUILTIN(F_ArraySetPost); QD_BUILTIN(F_ArraySet2D); QD_BUILTIN(F_ArraySet2DPre); QD_BUILTIN(F_ArraySet2DPost);
QD_BUILTIN(F_ArrayEquals); QD_BUILTIN(F_ArrayCopy);
