/*
 * Implements the numeric built-ins: each reads its arguments through BuiltinArgs and leaves its
 * answer in result. Trigonometry takes single-precision arguments and flushes tiny results to
 * zero, while rounding, logarithms and most aggregates stay in double. Distances, directions and
 * length components are handed to the Math_ helpers. Bad input to sqrt and the arc functions is
 * reported and gives 0; elsewhere NaN and infinities follow normal floating-point rules.
 */
#include "lib/fn_math.h"

#include <algorithm>
#include <cmath>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/vm_exec.h"
#include "lib/math_direct.h"


namespace {
// Hides the residue of a rounded pi: the sine of single-precision pi is about -0.00000009 and
// becomes 0. Genuine results below the limit are lost as well.
constexpr float kTrigSnap = 0.00001f;

inline void SetRealResult(RValue& r, double d) { RValue_SetReal(&r, d); }

// Rounds a double result to single precision and flushes tiny magnitudes to zero.
inline double SnapTrig(double d) {
    const float f = static_cast<float>(d);
    return std::fabs(f) < kTrigSnap ? 0.0 : static_cast<double>(f);
}
// For values already in single precision, such as angles in degrees; the limit then applies to
// degrees.
inline double SnapTrigF(float f) { return std::fabs(f) < kTrigSnap ? 0.0 : static_cast<double>(f); }

// NaN fails both comparisons, so it counts as outside the range.
inline bool InUnitRange(float x) { return -1.0f <= x && x <= 1.0f; }

// Radians (single precision) of an angle in degrees.
inline double DegreesToRadiansF(float x) { return static_cast<double>((x * kPiF) / 180.0f); }
// Degrees (single precision) of a double angle in radians.
inline float RadiansToDegreesF(double r) { return (static_cast<float>(r) * 180.0f) / kPiF; }

// arcsin and arccos: an argument outside [-1, 1] is an error and gives 0; the angle is in radians, or with
// Degrees in single-precision degrees.
constexpr auto kAsin = [](double v) { return std::asin(v); };
// The standard function is overloaded and cannot be deduced as a template argument by name alone,
// so a lambda picks the double version.
constexpr auto kAcos = [](double v) { return std::acos(v); };
template <bool Degrees, typename Arc>
void UnitArc(RValue& result, RValue* args, int argc, const char* error, Arc arc) {
    const float x = BuiltinArgs{args, argc}.Float();
    if (!InUnitRange(x)) {
        Error_Report(error, false);
        SetRealResult(result, 0.0);
        return;
    }
    // The arc is computed in double and narrowed afterwards; in degrees mode 1 gives an arcsine of
    // pi / 2 and a result of 90.
    const double r = arc(static_cast<double>(x));
    if constexpr (Degrees) SetRealResult(result, SnapTrigF(RadiansToDegreesF(r)));
    else SetRealResult(result, SnapTrig(r));
}
}  // namespace

// ---- rounding, powers, logarithms ----

QD_BUILTIN(F_Abs) { SetRealResult(result, Math_Abs(BuiltinArgs{args, argc}.Real())); }

QD_BUILTIN(F_Round) {
    const double x = BuiltinArgs{args, argc}.Real();
    double r = 0.0;
    // Beyond the 64-bit range (and NaN, infinities) there is no integer to give: 0.
    if (std::fabs(x) < 9223372036854775808.0) r = static_cast<double>(static_cast<int64_t>(std::nearbyint(x)));
    SetRealResult(result, r);
}

// Rounds toward minus infinity, so -1.5 gives -2, where F_Ceil gives -1.
QD_BUILTIN(F_Floor) { SetRealResult(result, std::floor(BuiltinArgs{args, argc}.Real())); }
QD_BUILTIN(F_Ceil) { SetRealResult(result, std::ceil(BuiltinArgs{args, argc}.Real())); }
QD_BUILTIN(F_Sign) { SetRealResult(result, Math_Sign(BuiltinArgs{args, argc}.Real())); }

QD_BUILTIN(F_Frac) {
    const double x = BuiltinArgs{args, argc}.Real();
    // The fraction keeps the sign of the number: -2.75 gives -0.75.
    SetRealResult(result, x - std::trunc(x));
}

QD_BUILTIN(F_Sqrt) {
    const double x = BuiltinArgs{args, argc}.Real();
    // NaN needs its own test because it is not less than zero.
    if (x < 0.0 || std::isnan(x)) {
        Error_Report("Cannot apply sqrt to negative number.", false);
        SetRealResult(result, 0.0);
        return;
    }
    SetRealResult(result, std::sqrt(x));
}

QD_BUILTIN(F_Sqr) {
    const double x = BuiltinArgs{args, argc}.Real();
    SetRealResult(result, x * x);
}

QD_BUILTIN(F_Power) {
    const double x = BuiltinArgs{args, argc}.Real();
    const double n = BuiltinArgs{args, argc}.At(1).Real();
    SetRealResult(result, std::pow(x, n));
}

QD_BUILTIN(F_Exp) { SetRealResult(result, std::exp(BuiltinArgs{args, argc}.Real())); }
// Logarithms have no domain check: 0 gives minus infinity and a negative number NaN, without an
// error report.
QD_BUILTIN(F_Ln) { SetRealResult(result, std::log(BuiltinArgs{args, argc}.Real())); }
QD_BUILTIN(F_Log10) { SetRealResult(result, std::log10(BuiltinArgs{args, argc}.Real())); }
QD_BUILTIN(F_Log2) {
    // A quotient of natural logarithms, which can differ in the last bits from a direct base-2
    // logarithm.
    SetRealResult(result, std::log(BuiltinArgs{args, argc}.Real()) / std::log(2.0));
}
QD_BUILTIN(F_LogN) {
    // The base comes first and the number second. A base of 1 divides by zero, since its logarithm
    // is 0.
    const double n = BuiltinArgs{args, argc}.Real();
    const double x = BuiltinArgs{args, argc}.At(1).Real();
    SetRealResult(result, std::log(x) / std::log(n));
}

// ---- trigonometry ----

QD_BUILTIN(F_Sin) { SetRealResult(result, SnapTrig(std::sin(static_cast<double>(BuiltinArgs{args, argc}.Float())))); }
QD_BUILTIN(F_Cos) { SetRealResult(result, SnapTrig(std::cos(static_cast<double>(BuiltinArgs{args, argc}.Float())))); }
// Near a quarter turn the result is large but finite, because single-precision pi / 2 is not the
// exact pole.
QD_BUILTIN(F_Tan) { SetRealResult(result, SnapTrig(std::tan(static_cast<double>(BuiltinArgs{args, argc}.Float())))); }

QD_BUILTIN(F_ArcSin) { UnitArc<false>(result, args, argc, "Error in function arcsin().", kAsin); }

QD_BUILTIN(F_ArcCos) { UnitArc<false>(result, args, argc, "Error in function arccos().", kAcos); }

QD_BUILTIN(F_ArcTan) { SetRealResult(result, SnapTrig(std::atan(static_cast<double>(BuiltinArgs{args, argc}.Float())))); }

QD_BUILTIN(F_ArcTan2) {
    // The y coordinate is the first argument, as in the C function.
    const float y = BuiltinArgs{args, argc}.Float();
    const float x = BuiltinArgs{args, argc}.At(1).Float();
    SetRealResult(result, SnapTrig(std::atan2(static_cast<double>(y), static_cast<double>(x))));
}

// The snap makes the multiples of a half turn come out clean: 180 degrees gives 0 and not a tiny
// remainder.
QD_BUILTIN(F_DSin) { SetRealResult(result, SnapTrig(std::sin(DegreesToRadiansF(BuiltinArgs{args, argc}.Float())))); }
QD_BUILTIN(F_DCos) { SetRealResult(result, SnapTrig(std::cos(DegreesToRadiansF(BuiltinArgs{args, argc}.Float())))); }
QD_BUILTIN(F_DTan) { SetRealResult(result, SnapTrig(std::tan(DegreesToRadiansF(BuiltinArgs{args, argc}.Float())))); }

QD_BUILTIN(F_DArcSin) { UnitArc<true>(result, args, argc, "Error in function arcsin().", kAsin); }

QD_BUILTIN(F_DArcCos) { UnitArc<true>(result, args, argc, "Error in function arccos().", kAcos); }

QD_BUILTIN(F_DArcTan) {
    SetRealResult(result, SnapTrigF(RadiansToDegreesF(std::atan(static_cast<double>(BuiltinArgs{args, argc}.Float())))));
}

QD_BUILTIN(F_DArcTan2) {
    const float y = BuiltinArgs{args, argc}.Float();
    const float x = BuiltinArgs{args, argc}.At(1).Float();
    // The result lies between -180 and 180 degrees, not 0 to 360.
    SetRealResult(result, SnapTrigF(RadiansToDegreesF(std::atan2(static_cast<double>(y), static_cast<double>(x)))));
}

QD_BUILTIN(F_DegToRad) { SetRealResult(result, Math_DegToRad(BuiltinArgs{args, argc}.Real())); }
QD_BUILTIN(F_RadToDeg) {
    // Stays in double precision and does not flush small results, unlike the degree-based
    // trigonometry above.
    SetRealResult(result, BuiltinArgs{args, argc}.Real() * 180.0 / kPiSingleAsDouble);
}

// ---- aggregates ----

namespace {
// Compares the arguments as numbers but remembers the position of the winner. The strict
// comparison keeps the first of equal values. A NaN in first place is never replaced, and a later
// NaN never wins.
template <bool kMax>
void PickExtreme(RValue& result, int argc, RValue* args) {
    if (argc <= 0) {
        SetRealResult(result, 0.0);
        return;
    }
    int best = 0;
    double bestNum = BuiltinArgs{args, argc}.Real();
    for (int i = 1; i < argc; ++i) {
        const double v = BuiltinArgs{args, argc}.At(i).Real();
        if (kMax ? (bestNum < v) : (bestNum > v)) {
            best = i;
            bestNum = v;
        }
    }
    // Hands back the argument itself rather than the number read from it, so the winner keeps its
    // original kind.
    result = args[best];
}
}  // namespace

QD_BUILTIN(F_Min) { PickExtreme<false>(result, argc, args); }
QD_BUILTIN(F_Max) { PickExtreme<true>(result, argc, args); }

QD_BUILTIN(F_Mean) {
    // No arguments give 0, which also avoids dividing by zero.
    if (argc <= 0) {
        SetRealResult(result, 0.0);
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < argc; ++i) sum += BuiltinArgs{args, argc}.At(i).Real();
    SetRealResult(result, sum / argc);
}

QD_BUILTIN(F_Median) {
    if (argc <= 0) {
        SetRealResult(result, 0.0);
        return;
    }
    // Sorts a temporary copy, so the caller's arguments keep their order. The buffer is freed once
    // the median has been read.
    double* values = static_cast<double*>(QD_ALLOC(sizeof(double) * static_cast<size_t>(argc), false));
    for (int i = 0; i < argc; ++i) values[i] = BuiltinArgs{args, argc}.At(i).Real();
    // Ascending; a NaN compares as greater than everything, so NaNs gather at the top and the order
    // stays a valid one for the sort.
    std::stable_sort(values, values + argc, [](double a, double b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    });
    // With an even count this takes the upper of the two middle values, without averaging: 1, 2,
    // 3, 4 gives index 2, the value 3.
    const double m = values[argc / 2];
    QD_FREE(values);
    SetRealResult(result, m);
}

QD_BUILTIN(F_Clamp) {
    const double x = BuiltinArgs{args, argc}.Real();
    const double lo = BuiltinArgs{args, argc}.At(1).Real();
    const double hi = BuiltinArgs{args, argc}.At(2).Real();
    // The lower bound is applied first and the upper one last, so the upper bound wins if they are
    // crossed: 5 with bounds 10 and 0 becomes 10, then 0. A NaN in x passes through.
    const double m = lo > x ? lo : x;
    SetRealResult(result, hi < m ? hi : m);
}

QD_BUILTIN(F_Lerp) {
    const double a = BuiltinArgs{args, argc}.Real();
    const double b = BuiltinArgs{args, argc}.At(1).Real();
    const double t = BuiltinArgs{args, argc}.At(2).Real();
    // The factor is not limited to 0-1: from 0 to 10 with 1.5 gives 15.
    SetRealResult(result, a + (b - a) * t);
}

// ---- geometry ----

QD_BUILTIN(F_PointDistance) {
    // Coordinates are read in single precision, so whole numbers above 16777216 may lose their
    // last digits.
    const float x1 = BuiltinArgs{args, argc}.Float(), y1 = BuiltinArgs{args, argc}.At(1).Float();
    const float x2 = BuiltinArgs{args, argc}.At(2).Float(), y2 = BuiltinArgs{args, argc}.At(3).Float();
    SetRealResult(result, Math_PointDistance(x1, y1, x2, y2));
}

QD_BUILTIN(F_PointDistance3D) {
    const float x1 = BuiltinArgs{args, argc}.Float(), y1 = BuiltinArgs{args, argc}.At(1).Float(), z1 = BuiltinArgs{args, argc}.At(2).Float();
    const float x2 = BuiltinArgs{args, argc}.At(3).Float(), y2 = BuiltinArgs{args, argc}.At(4).Float(), z2 = BuiltinArgs{args, argc}.At(5).Float();
    SetRealResult(result, Math_PointDistance3D(x1, y1, z1, x2, y2, z2));
}

QD_BUILTIN(F_PointDirection) {
    const float x1 = BuiltinArgs{args, argc}.Float(), y1 = BuiltinArgs{args, argc}.At(1).Float();
    const float x2 = BuiltinArgs{args, argc}.At(2).Float(), y2 = BuiltinArgs{args, argc}.At(3).Float();
    SetRealResult(result, Math_PointDirection(x1, y1, x2, y2));
}

QD_BUILTIN(F_LengthDirX) {
    const float len = BuiltinArgs{args, argc}.Float(), dir = BuiltinArgs{args, argc}.At(1).Float();
    SetRealResult(result, Math_LengthDirX(len, dir));
}

QD_BUILTIN(F_LengthDirY) {
    const float len = BuiltinArgs{args, argc}.Float(), dir = BuiltinArgs{args, argc}.At(1).Float();
    SetRealResult(result, Math_LengthDirY(len, dir));
}

QD_BUILTIN(F_AngleDifference) {
    const float a = BuiltinArgs{args, argc}.Float(), b = BuiltinArgs{args, argc}.At(1).Float();
    const float d = a - b;
    const double m = std::fmod(static_cast<double>(d), 360.0);
    // Adding 540, a full turn plus 180, makes the value positive before the second remainder;
    // taking 180 off again centres the result on zero. For 350 and 10: 340, 880, 160, then -20.
    // The range is -180 up to but not including 180, so a difference of exactly 180 gives -180.
    const float shifted = static_cast<float>(m) + 540.0f;
    const double m2 = std::fmod(static_cast<double>(shifted), 360.0);
    SetRealResult(result, static_cast<float>(m2) - 180.0f);
}

QD_BUILTIN(F_DotProduct) {
    // The plain dot products work in double; the normalised ones below read and compute in single
    // precision.
    const double x1 = BuiltinArgs{args, argc}.Real(), y1 = BuiltinArgs{args, argc}.At(1).Real();
    const double x2 = BuiltinArgs{args, argc}.At(2).Real(), y2 = BuiltinArgs{args, argc}.At(3).Real();
    SetRealResult(result, x1 * x2 + y1 * y2);
}

QD_BUILTIN(F_DotProduct3D) {
    const double x1 = BuiltinArgs{args, argc}.Real(), y1 = BuiltinArgs{args, argc}.At(1).Real(), z1 = BuiltinArgs{args, argc}.At(2).Real();
    const double x2 = BuiltinArgs{args, argc}.At(3).Real(), y2 = BuiltinArgs{args, argc}.At(4).Real(), z2 = BuiltinArgs{args, argc}.At(5).Real();
    SetRealResult(result, x1 * x2 + y1 * y2 + z1 * z2);
}

namespace {
// Takes the root in double and rounds once to single.
inline float SqrtF(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
}  // namespace

QD_BUILTIN(F_DotProductNormalised) {
    const float x1 = BuiltinArgs{args, argc}.Float(), y1 = BuiltinArgs{args, argc}.At(1).Float();
    const float x2 = BuiltinArgs{args, argc}.At(2).Float(), y2 = BuiltinArgs{args, argc}.At(3).Float();
    const float dot = x2 * x1 + y2 * y1;
    const float l2 = SqrtF(x2 * x2 + y2 * y2);
    const float l1 = SqrtF(x1 * x1 + y1 * y1);
    // Dividing by both lengths leaves the cosine of the angle between the vectors: (3, 4) with
    // itself gives 25 / (5 * 5) = 1. A zero-length vector makes it 0 / 0, which is NaN.
    SetRealResult(result, dot / (l2 * l1));
}

QD_BUILTIN(F_DotProduct3DNormalised) {
    const float x1 = BuiltinArgs{args, argc}.Float(), y1 = BuiltinArgs{args, argc}.At(1).Float(), z1 = BuiltinArgs{args, argc}.At(2).Float();
    const float x2 = BuiltinArgs{args, argc}.At(3).Float(), y2 = BuiltinArgs{args, argc}.At(4).Float(), z2 = BuiltinArgs{args, argc}.At(5).Float();
    const float dot = x2 * x1 + y2 * y1 + z2 * z1;
    const float l2 = SqrtF(x2 * x2 + y2 * y2 + z2 * z2);
    const float l1 = SqrtF(x1 * x1 + y1 * y1 + z1 * z1);
    // As in the 2D case, a zero-length vector gives NaN.
    SetRealResult(result, dot / (l2 * l1));
}

// ---- tolerance ----

QD_BUILTIN(F_MathSetEpsilon) {
    const double e = BuiltinArgs{args, argc}.Real();
    // Accepts 0 up to but not including 1, and replaces an exact 0 with a tiny positive tolerance.
    // Anything else, NaN included, is ignored without an error and the previous tolerance stays;
    // the script gets 0 either way.
    if (e >= 0.0 && e < 1.0) VM_SetCompareEpsilon((e == 0.0) ? 0.00000000001 : e);
    SetRealResult(result, 0.0);
}

QD_BUILTIN(F_MathGetEpsilon) { SetRealResult(result, VM_CompareEpsilon()); }
