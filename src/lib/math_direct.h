// Maths entries that compiled game code calls directly (no argument array, no registry, no result value
// for the numeric ones). The built-ins of the same names compute through these very functions, so both
// roads give bit-identical results.
#pragma once
#include <cstdint>

struct RValue;

// The single-precision pi used by every degree conversion.
inline constexpr float kPiF = 3.14159265358979323846f;
inline constexpr double kPiSingleAsDouble = 3.1415927410125732;

double Math_Abs(double x);
double Math_Sign(double x);
double Math_DegToRad(double x);
float Math_PointDirection(float x1, float y1, float x2, float y2);
float Math_LengthDirX(float length, float direction);
float Math_LengthDirY(float length, float direction);
double Math_RandomRange(double a, double b);
RValue& Math_Choose(RValue& result, int n, RValue** values);
RValue& Math_Max(RValue& result, int n, RValue** values);
RValue& Math_Min(RValue& result, int n, RValue** values);

// The single-precision geometry behind point_distance and point_distance_3d.
float Math_PointDistance(float x1, float y1, float x2, float y2);
float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2);
