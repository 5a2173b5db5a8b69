/*
 * Numeric helpers for directions, lengths, random picks and extremes. The geometry works in single
 * precision and widens only for the square root or the trigonometric call, so the points where
 * values narrow are part of the result. The pickers convert arguments to numbers just to compare,
 * then copy the chosen value itself.
 */
#include "lib/math_direct.h"

#include <cmath>

#include "core/builtin_handler.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/game_random.h"

double Math_Abs(double x) { return std::fabs(x); }

// NaN counts as negative here, and both zeros give 0.
double Math_Sign(double x) {
    if (x < 0.0 || std::isnan(x)) return -1.0;
    return x == 0.0 ? 0.0 : 1.0;
}

double Math_DegToRad(double x) { return x * kPiSingleAsDouble / 180.0; }

// Room y grows downward, so angles are mirrored into 0 to 360 anticlockwise: from (0, 0) to (1, 1)
// atan2 gives 45 and the result is 315. Vertical lines are answered exactly beforehand.
float Math_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        if (dy < 0.0f) return 90.0f;
        return 0.0f;
    }
    float r = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    r = (r * 180.0f) / kPiF;
    return r <= 0.0f ? -r : 360.0f - r;
}

namespace {
// Drops a fraction below 0.0001 beyond a whole number (toward zero, never rounding up).
inline float SnapLengthDir(float r) {
    double whole;
    // 5.00005 becomes 5, but 4.99995 has the fraction 0.99995 and stays.
    const float fraction = static_cast<float>(std::modf(static_cast<double>(r), &whole));
    return std::fabs(fraction) < 0.0001f ? static_cast<float>(whole) : r;
}
}  // namespace

float Math_LengthDirX(float length, float direction) {
    const float a = (direction * kPiF) / 180.0f;
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    return SnapLengthDir(c * length);
}

// Negated because y grows downward: length 10 at direction 90 gives -10.
float Math_LengthDirY(float length, float direction) {
    const float a = (direction * kPiF) / 180.0f;
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    return SnapLengthDir(-(s * length));
}

// Bounds may come in either order: 5 and 2 give low 2 and range 3. Equal bounds still use up a
// draw.
double Math_RandomRange(double a, double b) {
    double low, range;
    if (b > a) {
        low = a;
        range = b - a;
    } else {
        low = b;
        range = a - b;
    }
    return Random_Real(1.0) * range + low;
}

RValue& Math_Choose(RValue& result, int n, RValue** values) {
    if (n < 1) {  // compiled code never passes fewer; answer like choose() with no arguments
        RValue_SetReal(&result, 0.0);
        return result;
    }
    int32_t k = static_cast<int32_t>(std::floor(static_cast<float>(Random_Int(n))));
    if (k > n - 1) k = n - 1;
    result = *values[k];
    return result;
}

namespace {
template <bool kMax>
RValue& PickExtreme(RValue& result, int n, RValue** values) {
    if (n <= 0) {
        RValue_SetReal(&result, 0.0);
        return result;
    }
    int best = 0;
    double bestNum = BuiltinArgs{values[0], 1}.Real();
    for (int i = 1; i < n; ++i) {
        const double v = BuiltinArgs{values[i], 1}.Real();
        // The strict comparison keeps the first of equal values.
        if (kMax ? (bestNum < v) : (bestNum > v)) {
            best = i;
            bestNum = v;
        }
    }
    result = *values[best];
    return result;
}
}  // namespace

RValue& Math_Max(RValue& result, int n, RValue** values) { return PickExtreme<true>(result, n, values); }
RValue& Math_Min(RValue& result, int n, RValue** values) { return PickExtreme<false>(result, n, values); }

float Math_PointDistance(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float sum = dx * dx + dy * dy;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float dz = z2 - z1;
    // dz is added last; another order could round differently.
    float sum = dy * dy + dx * dx;
    sum = sum + dz * dz;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}
