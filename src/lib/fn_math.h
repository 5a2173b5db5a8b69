// Numeric built-ins: rounding, powers and logarithms, trigonometry in radians and degrees, aggregates,
// clamping and interpolation, plane and space geometry, and the comparison tolerance of the script machine.
// Trigonometric and geometric built-ins read single-precision arguments and give single-precision results.
#pragma once
#include "core/builtin_handler.h"

struct RValue;
class CInstance;

// The tolerance of every comparison of two reals is the interpreter's VM_CompareEpsilon() (core/vm_exec.h):
// 1e-10 at start, changed only by math_set_epsilon (never reset by a room change or restart).

// Registers the whole maths family (numeric, type/conversion/array, random and string built-ins).
void MathFunctions_Register();


QD_BUILTIN(F_Abs); QD_BUILTIN(F_Round); QD_BUILTIN(F_Floor); QD_BUILTIN(F_Ceil); QD_BUILTIN(F_Sign);
QD_BUILTIN(F_Frac); QD_BUILTIN(F_Sqrt); QD_BUILTIN(F_Sqr); QD_BUILTIN(F_Power); QD_BUILTIN(F_Exp);
QD_BUILTIN(F_Ln); QD_BUILTIN(F_Log10); QD_BUILTIN(F_Log2); QD_BUILTIN(F_LogN);
QD_BUILTIN(F_Sin); QD_BUILTIN(F_Cos); QD_BUILTIN(F_Tan); QD_BUILTIN(F_ArcSin); QD_BUILTIN(F_ArcCos);
QD_BUILTIN(F_ArcTan); QD_BUILTIN(F_ArcTan2); QD_BUILTIN(F_DSin); QD_BUILTIN(F_DCos); QD_BUILTIN(F_DTan);
QD_BUILTIN(F_DArcSin); QD_BUILTIN(F_DArcCos); QD_BUILTIN(F_DArcTan); QD_BUILTIN(F_DArcTan2);
QD_BUILTIN(F_DegToRad); QD_BUILTIN(F_RadToDeg);
QD_BUILTIN(F_Min); QD_BUILTIN(F_Max); QD_BUILTIN(F_Mean); QD_BUILTIN(F_Median); QD_BUILTIN(F_Clamp);
QD_BUILTIN(F_Lerp);
QD_BUILTIN(F_PointDistance); QD_BUILTIN(F_PointDistance3D); QD_BUILTIN(F_PointDirection);
QD_BUILTIN(F_LengthDirX); QD_BUILTIN(F_LengthDirY); QD_BUILTIN(F_AngleDifference);
QD_BUILTIN(F_DotProduct); QD_BUILTIN(F_DotProduct3D); QD_BUILTIN(F_DotProductNormalised);
QD_BUILTIN(F_DotProduct3DNormalised);
QD_BUILTIN(F_MathSetEpsilon); QD_BUILTIN(F_MathGetEpsilon);
