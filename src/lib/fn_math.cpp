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
constexpr float kTrigSnap = 0.00001f;

inline void SetRealResult(RValue& r, double d) { RValue_SetReal(&r, d); }
inline double ArgReal(const RValue* args, int i, int argc) { return QDGetReal(args, i, argc); }
inline float Single(const RValue* args, int i, int argc) { return QDGetFloat(args, i, argc); }

// Rounds a double result to single precision and flushes tiny magnitudes to zero.
inline double SnapTrig(double d) {
    const float f = static_cast<float>(d);
    return std::fabs(f) < kTrigSnap ? 0.0 : static_cast<double>(f);
}
inline double SnapTrigF(float f) { return std::fabs(f) < kTrigSnap ? 0.0 : static_cast<double>(f); }

inline bool InUnitRange(float x) { return -1.0f <= x && x <= 1.0f; }

// Radians (single precision) of an angle in degrees.
inline double DegreesToRadiansF(float x) { return static_cast<double>((x * kPiF) / 180.0f); }
// Degrees (single precision) of a double angle in radians.
inline float RadiansToDegreesF(double r) { return (static_cast<float>(r) * 180.0f) / kPiF; }
}  // namespace

// ---- rounding, powers, logarithms ----

void F_Abs(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, Math_Abs(ArgReal(args, 0, argc))); }

void F_Round(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double x = ArgReal(args, 0, argc);
    double r = 0.0;
    // Beyond the 64-bit range (and NaN, infinities) there is no integer to give: 0.
    if (std::fabs(x) < 9223372036854775808.0) r = static_cast<double>(static_cast<int64_t>(std::nearbyint(x)));
    SetRealResult(result, r);
}

void F_Floor(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, std::floor(ArgReal(args, 0, argc))); }
void F_Ceil(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, std::ceil(ArgReal(args, 0, argc))); }
void F_Sign(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, Math_Sign(ArgReal(args, 0, argc))); }

void F_Frac(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double x = ArgReal(args, 0, argc);
    SetRealResult(result, x - std::trunc(x));
}

void F_Sqrt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double x = ArgReal(args, 0, argc);
    if (x < 0.0 || std::isnan(x)) {
        Error_Report("Cannot apply sqrt to negative number.", false);
        SetRealResult(result, 0.0);
        return;
    }
    SetRealResult(result, std::sqrt(x));
}

void F_Sqr(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double x = ArgReal(args, 0, argc);
    SetRealResult(result, x * x);
}

void F_Power(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double x = ArgReal(args, 0, argc);
    const double n = ArgReal(args, 1, argc);
    SetRealResult(result, std::pow(x, n));
}

void F_Exp(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, std::exp(ArgReal(args, 0, argc))); }
void F_Ln(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, std::log(ArgReal(args, 0, argc))); }
void F_Log10(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, std::log10(ArgReal(args, 0, argc))); }
void F_Log2(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetRealResult(result, std::log(ArgReal(args, 0, argc)) / std::log(2.0));
}
void F_LogN(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double n = ArgReal(args, 0, argc);
    const double x = ArgReal(args, 1, argc);
    SetRealResult(result, std::log(x) / std::log(n));
}

// ---- trigonometry ----

void F_Sin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, SnapTrig(std::sin(static_cast<double>(Single(args, 0, argc))))); }
void F_Cos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, SnapTrig(std::cos(static_cast<double>(Single(args, 0, argc))))); }
void F_Tan(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, SnapTrig(std::tan(static_cast<double>(Single(args, 0, argc))))); }

void F_ArcSin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x = Single(args, 0, argc);
    if (!InUnitRange(x)) {
        Error_Report("Error in function arcsin().", false);
        SetRealResult(result, 0.0);
        return;
    }
    SetRealResult(result, SnapTrig(std::asin(static_cast<double>(x))));
}

void F_ArcCos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x = Single(args, 0, argc);
    if (!InUnitRange(x)) {
        Error_Report("Error in function arccos().", false);
        SetRealResult(result, 0.0);
        return;
    }
    SetRealResult(result, SnapTrig(std::acos(static_cast<double>(x))));
}

void F_ArcTan(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, SnapTrig(std::atan(static_cast<double>(Single(args, 0, argc))))); }

void F_ArcTan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float y = Single(args, 0, argc);
    const float x = Single(args, 1, argc);
    SetRealResult(result, SnapTrig(std::atan2(static_cast<double>(y), static_cast<double>(x))));
}

void F_DSin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, SnapTrig(std::sin(DegreesToRadiansF(Single(args, 0, argc))))); }
void F_DCos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, SnapTrig(std::cos(DegreesToRadiansF(Single(args, 0, argc))))); }
void F_DTan(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, SnapTrig(std::tan(DegreesToRadiansF(Single(args, 0, argc))))); }

void F_DArcSin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x = Single(args, 0, argc);
    if (!InUnitRange(x)) {
        Error_Report("Error in function arcsin().", false);
        SetRealResult(result, 0.0);
        return;
    }
    SetRealResult(result, SnapTrigF(RadiansToDegreesF(std::asin(static_cast<double>(x)))));
}

void F_DArcCos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x = Single(args, 0, argc);
    if (!InUnitRange(x)) {
        Error_Report("Error in function arccos().", false);
        SetRealResult(result, 0.0);
        return;
    }
    SetRealResult(result, SnapTrigF(RadiansToDegreesF(std::acos(static_cast<double>(x)))));
}

void F_DArcTan(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetRealResult(result, SnapTrigF(RadiansToDegreesF(std::atan(static_cast<double>(Single(args, 0, argc))))));
}

void F_DArcTan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float y = Single(args, 0, argc);
    const float x = Single(args, 1, argc);
    SetRealResult(result, SnapTrigF(RadiansToDegreesF(std::atan2(static_cast<double>(y), static_cast<double>(x)))));
}

void F_DegToRad(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { SetRealResult(result, Math_DegToRad(ArgReal(args, 0, argc))); }
void F_RadToDeg(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetRealResult(result, ArgReal(args, 0, argc) * 180.0 / kPiSingleAsDouble);
}

// ---- aggregates ----

namespace {
template <bool kMax>
void PickExtreme(RValue& result, int argc, RValue* args) {
    if (argc <= 0) {
        SetRealResult(result, 0.0);
        return;
    }
    int best = 0;
    double bestNum = ArgReal(args, 0, argc);
    for (int i = 1; i < argc; ++i) {
        const double v = ArgReal(args, i, argc);
        if (kMax ? (bestNum < v) : (bestNum > v)) {
            best = i;
            bestNum = v;
        }
    }
    result = args[best];
}
}  // namespace

void F_Min(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { PickExtreme<false>(result, argc, args); }
void F_Max(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { PickExtreme<true>(result, argc, args); }

void F_Mean(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc <= 0) {
        SetRealResult(result, 0.0);
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < argc; ++i) sum += ArgReal(args, i, argc);
    SetRealResult(result, sum / argc);
}

void F_Median(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc <= 0) {
        SetRealResult(result, 0.0);
        return;
    }
    double* values = static_cast<double*>(QD_ALLOC(sizeof(double) * static_cast<size_t>(argc), false));
    for (int i = 0; i < argc; ++i) values[i] = ArgReal(args, i, argc);
    // Ascending; a NaN compares as greater than everything, so NaNs gather at the top and the order
    // stays a valid one for the sort.
    std::stable_sort(values, values + argc, [](double a, double b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    });
    const double m = values[argc / 2];
    QD_FREE(values);
    SetRealResult(result, m);
}

void F_Clamp(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double x = ArgReal(args, 0, argc);
    const double lo = ArgReal(args, 1, argc);
    const double hi = ArgReal(args, 2, argc);
    const double m = lo > x ? lo : x;
    SetRealResult(result, hi < m ? hi : m);
}

void F_Lerp(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double a = ArgReal(args, 0, argc);
    const double b = ArgReal(args, 1, argc);
    const double t = ArgReal(args, 2, argc);
    SetRealResult(result, a + (b - a) * t);
}

// ---- geometry ----

void F_PointDistance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x1 = Single(args, 0, argc), y1 = Single(args, 1, argc);
    const float x2 = Single(args, 2, argc), y2 = Single(args, 3, argc);
    SetRealResult(result, Math_PointDistance(x1, y1, x2, y2));
}

void F_PointDistance3D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x1 = Single(args, 0, argc), y1 = Single(args, 1, argc), z1 = Single(args, 2, argc);
    const float x2 = Single(args, 3, argc), y2 = Single(args, 4, argc), z2 = Single(args, 5, argc);
    SetRealResult(result, Math_PointDistance3D(x1, y1, z1, x2, y2, z2));
}

void F_PointDirection(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x1 = Single(args, 0, argc), y1 = Single(args, 1, argc);
    const float x2 = Single(args, 2, argc), y2 = Single(args, 3, argc);
    SetRealResult(result, Math_PointDirection(x1, y1, x2, y2));
}

void F_LengthDirX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float len = Single(args, 0, argc), dir = Single(args, 1, argc);
    SetRealResult(result, Math_LengthDirX(len, dir));
}

void F_LengthDirY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float len = Single(args, 0, argc), dir = Single(args, 1, argc);
    SetRealResult(result, Math_LengthDirY(len, dir));
}

void F_AngleDifference(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float a = Single(args, 0, argc), b = Single(args, 1, argc);
    const float d = a - b;
    const double m = std::fmod(static_cast<double>(d), 360.0);
    const float shifted = static_cast<float>(m) + 540.0f;
    const double m2 = std::fmod(static_cast<double>(shifted), 360.0);
    SetRealResult(result, static_cast<float>(m2) - 180.0f);
}

void F_DotProduct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double x1 = ArgReal(args, 0, argc), y1 = ArgReal(args, 1, argc);
    const double x2 = ArgReal(args, 2, argc), y2 = ArgReal(args, 3, argc);
    SetRealResult(result, x1 * x2 + y1 * y2);
}

void F_DotProduct3D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double x1 = ArgReal(args, 0, argc), y1 = ArgReal(args, 1, argc), z1 = ArgReal(args, 2, argc);
    const double x2 = ArgReal(args, 3, argc), y2 = ArgReal(args, 4, argc), z2 = ArgReal(args, 5, argc);
    SetRealResult(result, x1 * x2 + y1 * y2 + z1 * z2);
}

namespace {
inline float SqrtF(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
}  // namespace

void F_DotProductNormalised(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x1 = Single(args, 0, argc), y1 = Single(args, 1, argc);
    const float x2 = Single(args, 2, argc), y2 = Single(args, 3, argc);
    const float dot = x2 * x1 + y2 * y1;
    const float l2 = SqrtF(x2 * x2 + y2 * y2);
    const float l1 = SqrtF(x1 * x1 + y1 * y1);
    SetRealResult(result, dot / (l2 * l1));
}

void F_DotProduct3DNormalised(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x1 = Single(args, 0, argc), y1 = Single(args, 1, argc), z1 = Single(args, 2, argc);
    const float x2 = Single(args, 3, argc), y2 = Single(args, 4, argc), z2 = Single(args, 5, argc);
    const float dot = x2 * x1 + y2 * y1 + z2 * z1;
    const float l2 = SqrtF(x2 * x2 + y2 * y2 + z2 * z2);
    const float l1 = SqrtF(x1 * x1 + y1 * y1 + z1 * z1);
    SetRealResult(result, dot / (l2 * l1));
}

// ---- tolerance ----

void F_MathSetEpsilon(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double e = ArgReal(args, 0, argc);
    if (e >= 0.0 && e < 1.0) VM_SetCompareEpsilon((e == 0.0) ? 0.00000000001 : e);
    SetRealResult(result, 0.0);
}

void F_MathGetEpsilon(RValue& result, CInstance*, CInstance*, int, RValue*) { SetRealResult(result, VM_CompareEpsilon()); }
