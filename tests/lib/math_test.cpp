/*
 * Checks the math built-ins against fixed results, mostly through tables of arguments and expected
 * doubles that are compared bit for bit. Handlers are called directly in the first group of tests,
 * where calls expected to report an error run under a guard that lets them return. The second
 * group fills the function registry once for its suite and calls by name. Its last test feeds the
 * same random inputs to the registry and to the direct C++ entries and requires identical bits.
 * The random seed and the comparison epsilon are shared state, so tests reset or restore them
 * around their calls.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/vm_exec.h"
#include "lib/fn_math.h"
#include "lib/fn_random.h"
#include "lib/math_direct.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "core/game_random.h"

using namespace testsupport;

namespace {
// Runs a handler and returns its number. A result of another kind fails the test, but the value is
// still returned and the test goes on.
double Num(BuiltinHandler h, std::vector<RValue> args) {
    RValue r = Call(h, std::move(args));
    EXPECT_EQ(r.kind, VALUE_REAL);
    return r.val;
}
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Arguments are plain doubles, so cases with strings or int32 values call the handlers themselves
// instead of using a table.
struct Row {
    const char* what;
    BuiltinHandler h;
    std::vector<double> args;
    double expected;
};

// Comparing bits separates 0.0 from -0.0, which == would not: round(-0.5) must give 0.0 while
// lengthdir_x(10, 90) must give -0.0. Results that are NaN are tested with isnan outside the
// tables, because NaN has many bit patterns.
void CheckRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        std::vector<RValue> args;
        for (double a : row.args) args.emplace_back(a);
        const double got = Num(row.h, args);
        // Bit-exact: the single-precision rules decide the last bits.
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(row.expected))
            << row.what << " gave " << got << ", expected " << row.expected;
    }
}
}  // namespace

TEST(MathBuiltins, TrigonometryInDegreesAndRadiansSnapsAndRoundsToSingle) {
    // The f suffix rounds pi to single precision before it is widened, giving 3.1415927410125732,
    // slightly more than pi. Its true sine is about -8.7e-8, so the expected 0.0 shows the snap to
    // zero.
    const double piF = static_cast<double>(3.14159265358979323846f);
    // The snap covers results near zero only. dcos(60) stays at 0.4999999701976776, the nearest
    // single below 0.5, because the angle was rounded to single precision first.
    CheckRows({
        {"dsin(0)", F_DSin, {0}, 0.0},
        {"dsin(180)", F_DSin, {180}, 0.0},
        {"dsin(360)", F_DSin, {360}, 0.0},
        {"dcos(90)", F_DCos, {90}, 0.0},
        {"dcos(270)", F_DCos, {270}, 0.0},
        {"dsin(30)", F_DSin, {30}, 0.5},
        {"dsin(90)", F_DSin, {90}, 1.0},
        {"dcos(180)", F_DCos, {180}, -1.0},
        {"dcos(60)", F_DCos, {60}, 0.4999999701976776},
        {"sin(1)", F_Sin, {1}, 0.8414709568023682},
        {"sin(pi single)", F_Sin, {piF}, 0.0},
        {"arccos(1)", F_ArcCos, {1}, 0.0},
        {"darcsin(1)", F_DArcSin, {1}, 90.0},
        {"darctan2(1,1)", F_DArcTan2, {1, 1}, 45.0},
        {"degtorad(180)", F_DegToRad, {180}, 180 * 3.1415927410125732 / 180},
        {"radtodeg(pi single)", F_RadToDeg, {3.1415927410125732}, 180.0},
    });
    // dtan(90) is finite: the single-precision angle is not exactly pi/2.
    const double t = Num(F_DTan, {RValue(90.0)});
    EXPECT_TRUE(std::isfinite(t));
    // The single nearest to pi/2 lies about 4.4e-8 above it, just past the pole, so the tangent is
    // large and negative, around -2.3e7.
    EXPECT_LT(t, -1e6);
}

TEST(MathBuiltins, InverseTrigOutsideDomainReportsAndGivesZero) {
    // While this object lives, a reported error returns to the caller, so both the result and the
    // message can be checked.
    ErrorsReturn errors;
    EXPECT_EQ(Num(F_ArcCos, {RValue(1.5)}), 0.0);
    EXPECT_EQ(errors.Last(), "Error in function arccos().");
    errors.Clear();
    // NaN has to be caught as outside the domain although every ordered comparison with it is
    // false. The degree version reports under the name arcsin.
    EXPECT_EQ(Num(F_DArcSin, {RValue(kNaN)}), 0.0);
    EXPECT_EQ(errors.Last(), "Error in function arcsin().");
    errors.Clear();
    EXPECT_EQ(Num(F_Sqrt, {RValue(-4.0)}), 0.0);
    EXPECT_EQ(errors.Last(), "Cannot apply sqrt to negative number.");
    errors.Clear();
    EXPECT_EQ(Num(F_Sqrt, {RValue(16.0)}), 4.0);
    // The message was cleared before this call, so an empty text proves that a valid argument
    // reports nothing.
    EXPECT_EQ(errors.Last(), "");
}

TEST(MathBuiltins, RoundingSignFracAndLogarithms) {
    // Halves round to the even neighbour, so 0.5 gives 0 but 1.5 gives 2, and 2.5 gives 2 but 3.5
    // gives 4. NaN, infinity and 1e300 round to 0. Zeros come out positive, even for round(-0.5),
    // sign(-0) and abs(-0). The log2 row spells its expected value as a quotient of natural logs
    // so that it matches to the last bit.
    CheckRows({
        {"round(0.5)", F_Round, {0.5}, 0.0},
        {"round(1.5)", F_Round, {1.5}, 2.0},
        {"round(2.5)", F_Round, {2.5}, 2.0},
        {"round(3.5)", F_Round, {3.5}, 4.0},
        {"round(-2.5)", F_Round, {-2.5}, -2.0},
        {"round(-0.5)", F_Round, {-0.5}, 0.0},
        {"round(NaN)", F_Round, {kNaN}, 0.0},
        {"round(inf)", F_Round, {INFINITY}, 0.0},
        {"round(1e300)", F_Round, {1e300}, 0.0},
        {"sign(NaN)", F_Sign, {kNaN}, -1.0},
        {"sign(-0)", F_Sign, {-0.0}, 0.0},
        {"sign(3)", F_Sign, {3}, 1.0},
        {"frac(-1.25)", F_Frac, {-1.25}, -0.25},
        {"abs(-0)", F_Abs, {-0.0}, 0.0},
        {"floor(-1.5)", F_Floor, {-1.5}, -2.0},
        {"ceil(-1.5)", F_Ceil, {-1.5}, -1.0},
        {"logn(2,8)", F_LogN, {2, 8}, 3.0},
        {"log2(8)", F_Log2, {8}, std::log(8.0) / std::log(2.0)},
        {"ln(0)", F_Ln, {0}, -INFINITY},
        {"power(2,10)", F_Power, {2, 10}, 1024.0},
        {"sqr(-3)", F_Sqr, {-3}, 9.0},
    });
    EXPECT_TRUE(std::isnan(Num(F_Ln, {RValue(-1.0)})));
}

TEST(MathBuiltins, AggregatesClampAndLerp) {
    // With an even count the median is the upper of the two middle values: 5, 1, 4, 2 sorts to 1,
    // 2, 4, 5 and gives 4. Calls without arguments give 0. With reversed limits, clamp(5, 10, 0)
    // first raises 5 to 10 and then lowers it to 0, so the upper limit wins. lerp does not limit
    // its amount: 10 + (20 - 10) * 2 is 30.
    CheckRows({
        {"median(5,1,4,2)", F_Median, {5, 1, 4, 2}, 4.0},
        {"median(1,2,3,4)", F_Median, {1, 2, 3, 4}, 3.0},
        {"median(3)", F_Median, {3}, 3.0},
        {"median()", F_Median, {}, 0.0},
        {"median(NaN,1,2)", F_Median, {kNaN, 1, 2}, 2.0},
        {"mean()", F_Mean, {}, 0.0},
        {"mean(1,2,6)", F_Mean, {1, 2, 6}, 3.0},
        {"max()", F_Max, {}, 0.0},
        {"clamp(5,10,0)", F_Clamp, {5, 10, 0}, 0.0},
        {"clamp(-1,0,10)", F_Clamp, {-1, 0, 10}, 0.0},
        {"clamp(11,0,10)", F_Clamp, {11, 0, 10}, 10.0},
        {"lerp(10,20,0.25)", F_Lerp, {10, 20, 0.25}, 12.5},
        {"lerp(10,20,2)", F_Lerp, {10, 20, 2}, 30.0},
    });
    // Neither limit comparison holds for NaN, so it passes through clamp unchanged.
    EXPECT_TRUE(std::isnan(Num(F_Clamp, {RValue(kNaN), RValue(0.0), RValue(1.0)})));
}

TEST(MathBuiltins, MinAndMaxReturnACopyOfTheChosenArgument) {
    // max of the string 3 and the real 2 is the string itself.
    RValue r = Call(F_Max, {Str("3"), RValue(2.0)});
    EXPECT_EQ(r.kind, VALUE_STRING);
    EXPECT_EQ(TextOf(r), "3");
    // Ties keep the earlier argument: the second of 1, 3, 3 (told apart by kind).
    RValue three32;
    RValue_SetInt32(&three32, 3);
    r = Call(F_Max, {RValue(1.0), three32, RValue(3.0)});
    EXPECT_EQ(r.kind, VALUE_INT32);
    // A NaN first argument is never replaced; a later NaN never chosen.
    r = Call(F_Min, {RValue(kNaN), RValue(-5.0)});
    EXPECT_TRUE(std::isnan(r.val));
    r = Call(F_Min, {RValue(2.0), RValue(kNaN), RValue(1.0)});
    EXPECT_EQ(r.val, 1.0);
    // The direct entries pick the same way.
    RValue a = Str("1"), b(2.0), c(5.0), d(5.0), e(2.0);
    // The direct entries take an array of pointers to values, where the handlers take the values
    // in a row.
    RValue* vals[] = {&a, &b};
    RValue out;
    Math_Min(out, 2, vals);
    EXPECT_EQ(out.kind, VALUE_STRING);
    // Turning d into an int32 makes the tie with the real c visible: a result of kind real means
    // the earlier argument was kept.
    RValue_SetInt32(&d, 5);
    RValue* vals2[] = {&e, &c, &d};
    Math_Max(out, 3, vals2);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.val, 5.0);
}

TEST(MathBuiltins, GeometryExactValues) {
    // Angles run counterclockwise on a y axis that points down, so the target (0, -1) is at 90
    // degrees and lengthdir_y(10, 90) is -10. Angle differences fall in the range from -180 up to
    // but not including 180: 10 - 350 is -340, which becomes 20, and a half turn gives -180 in
    // both directions. For lengthdir_x(10, 60), ten times the single cosine 0.49999997 rounds to
    // the single 4.999999523162842.
    CheckRows({
        {"point_distance(0,0,3,4)", F_PointDistance, {0, 0, 3, 4}, 5.0},
        {"point_distance_3d", F_PointDistance3D, {0, 0, 0, 2, 3, 6}, 7.0},
        {"point_direction(0,0,0,0)", F_PointDirection, {0, 0, 0, 0}, 0.0},
        {"point_direction(0,0,0,-1)", F_PointDirection, {0, 0, 0, -1}, 90.0},
        {"point_direction(0,0,-1,0)", F_PointDirection, {0, 0, -1, 0}, 180.0},
        {"point_direction(0,0,0,1)", F_PointDirection, {0, 0, 0, 1}, 270.0},
        {"point_direction(0,0,1,1)", F_PointDirection, {0, 0, 1, 1}, 315.0},
        {"lengthdir_x(10,0)", F_LengthDirX, {10, 0}, 10.0},
        {"lengthdir_x(10,90)", F_LengthDirX, {10, 90}, -0.0},
        {"lengthdir_x(10,60)", F_LengthDirX, {10, 60}, 4.999999523162842},
        {"lengthdir_y(10,30)", F_LengthDirY, {10, 30}, -5.0},
        {"lengthdir_y(10,90)", F_LengthDirY, {10, 90}, -10.0},
        {"lengthdir_y(3,270)", F_LengthDirY, {3, 270}, 3.0},
        {"angle_difference(10,350)", F_AngleDifference, {10, 350}, 20.0},
        {"angle_difference(350,10)", F_AngleDifference, {350, 10}, -20.0},
        {"angle_difference(0,180)", F_AngleDifference, {0, 180}, -180.0},
        {"angle_difference(180,0)", F_AngleDifference, {180, 0}, -180.0},
        {"angle_difference(720,0)", F_AngleDifference, {720, 0}, 0.0},
        {"angle_difference(-90,90)", F_AngleDifference, {-90, 90}, -180.0},
        {"dot_product", F_DotProduct, {1, 2, 3, 4}, 11.0},
        {"dot_product_3d", F_DotProduct3D, {1, 2, 3, 4, 5, 6}, 32.0},
        {"dot_product_normalised", F_DotProductNormalised, {2, 0, 0, 5}, 0.0},
        {"dot_product_normalised same", F_DotProductNormalised, {3, 4, 6, 8}, 1.0},
    });
    // A zero-length vector is not guarded: IEEE NaN.
    EXPECT_TRUE(std::isnan(Num(F_DotProductNormalised, {RValue(0.0), RValue(0.0), RValue(1.0), RValue(0.0)})));
    // The direct entries agree on the Part's examples.
    EXPECT_EQ(Math_LengthDirX(10, 90), 0.0f);
    EXPECT_EQ(Math_LengthDirY(10, 90), -10.0f);
    EXPECT_EQ(Math_Sign(kNaN), -1.0);
    // Plain equality treats 0.0 and -0.0 as the same, so unlike the table above, these lines do
    // not check the sign of a zero.
    EXPECT_EQ(Math_Sign(-0.0), 0.0);
}

TEST(MathBuiltins, SinglePrecisionArgumentsRefuseStrings) {
    ErrorsReturn errors;
    // Even a string that holds a valid number is refused here: the call reports an error and the
    // result is 0.
    EXPECT_EQ(Num(F_DSin, {Str("90")}), 0.0);
    EXPECT_NE(errors.Last().find("expecting a Number (QDGF)"), std::string::npos);
    // Double built-ins convert strings.
    EXPECT_EQ(Num(F_Abs, {Str("-4")}), 4.0);
}

TEST(MathBuiltins, EpsilonSetAndGet) {
    // The epsilon is shared with the interpreter's comparisons, so it is put back at the end.
    // Otherwise later tests would compare with 0.25.
    const double saved = VM_CompareEpsilon();
    EXPECT_EQ(Num(F_MathGetEpsilon, {}), 1e-10);
    // Zero is accepted but raised to the smallest allowed value, 1e-11.
    Num(F_MathSetEpsilon, {RValue(0.0)});
    EXPECT_EQ(VM_CompareEpsilon(), 1e-11);  // the interpreter's comparisons read it
    // 1.0, -0.5 and NaN are each ignored, so the value set before them stays. The 0.25 that
    // follows is within range and is stored as given.
    Num(F_MathSetEpsilon, {RValue(1.0)});
    Num(F_MathSetEpsilon, {RValue(-0.5)});
    Num(F_MathSetEpsilon, {RValue(kNaN)});
    EXPECT_EQ(VM_CompareEpsilon(), 1e-11);
    Num(F_MathSetEpsilon, {RValue(0.25)});
    EXPECT_EQ(Num(F_MathGetEpsilon, {}), 0.25);
    VM_SetCompareEpsilon(saved);
}

// ---- registry ----

class MathRegistry : public ::testing::Test {
protected:
    // Runs once for the suite, not for each test. The table is emptied first because the tests
    // below check the total count and fixed positions, which records left from elsewhere would
    // shift.
    static void SetUpTestSuite() {
        Function_FreeAll();
        MathFunctions_Register();
    }
    static void TearDownTestSuite() { Function_FreeAll(); }
};

TEST_F(MathRegistry, RegistersTheFamilyInOrder) {
    // The id that Function_Find returns is a position in the record table, so the count and the
    // first and last names together guard against additions, losses and shifts at the ends.
    EXPECT_EQ(Function_Count(), 117);
    EXPECT_STREQ(Function_Records()[0].name, "is_real");
    EXPECT_STREQ(Function_Records()[116].name, "angle_difference");
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("array_create", &id));
    EXPECT_EQ(Function_Records()[id].argc, -1);
    ASSERT_TRUE(Function_Find("min3", &id));
    EXPECT_EQ(Function_Records()[id].argc, 3);
    EXPECT_EQ(CallByName("dcos", {RValue(60.0)}).val, 0.4999999701976776);
}

// 100,000 seeded inputs: the registry path and the direct entries give the same bits.
TEST_F(MathRegistry, DirectEntriesMatchTheRegistryBitForBit) {
    // The fixed seed keeps the engine's output the same from run to run, so the input number in a
    // failure message leads back to the same case.
    std::mt19937_64 gen(20240611);
    std::uniform_real_distribution<double> coord(-5000.0, 5000.0);
    std::uniform_real_distribution<double> angle(-1080.0, 1080.0);
    auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    int mismatches = 0;
    for (int i = 0; i < 100000; ++i) {
        // Whole numbers and the axes now and then: the branches of point_direction and the snaps.
        const double x1 = (i % 7 == 0) ? std::round(coord(gen)) : coord(gen);
        const double y1 = coord(gen);
        // Every fifth input shares x and every eleventh shares y. When both fall together, as at 0
        // and 55, the two points coincide and the distance is zero.
        const double x2 = (i % 5 == 0) ? x1 : coord(gen);
        const double y2 = (i % 11 == 0) ? y1 : coord(gen);
        const double len = coord(gen);
        // Every third angle is a multiple of 15 degrees, which brings in right angles, where
        // results snap to zero.
        const double dir = (i % 3 == 0) ? std::round(angle(gen) / 15) * 15 : angle(gen);
        // The direct geometry entries take singles, while the registry gets the doubles and has to
        // narrow them itself. Equal bits show that both narrow in the same way.
        const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
        const float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
        const float flen = static_cast<float>(len), fdir = static_cast<float>(dir);

        mismatches += !same(CallByName("point_direction", {RValue(x1), RValue(y1), RValue(x2), RValue(y2)}).val,
                            Math_PointDirection(fx1, fy1, fx2, fy2));
        mismatches += !same(CallByName("point_distance", {RValue(x1), RValue(y1), RValue(x2), RValue(y2)}).val,
                            Math_PointDistance(fx1, fy1, fx2, fy2));
        mismatches += !same(CallByName("lengthdir_x", {RValue(len), RValue(dir)}).val, Math_LengthDirX(flen, fdir));
        mismatches += !same(CallByName("lengthdir_y", {RValue(len), RValue(dir)}).val, Math_LengthDirY(flen, fdir));
        mismatches += !same(CallByName("abs", {RValue(len)}).val, Math_Abs(len));
        mismatches += !same(CallByName("sign", {RValue(x2 - x1)}).val, Math_Sign(x2 - x1));
        mismatches += !same(CallByName("degtorad", {RValue(dir)}).val, Math_DegToRad(dir));

        const uint32_t seed = static_cast<uint32_t>(gen());
        // Both routes draw from the same generator, so it is seeded again before each one. Without
        // the second reset the direct call would get the next number in the sequence.
        Random_SetSeed(seed);
        const double viaRegistry = CallByName("random_range", {RValue(x1), RValue(x2)}).val;
        Random_SetSeed(seed);
        mismatches += !same(viaRegistry, Math_RandomRange(x1, x2));

        // The registry call receives copies of these values, while the direct entries read them
        // through the pointers.
        RValue a(x1), b(y1), c(x2);
        RValue* vals[] = {&a, &b, &c};
        RValue direct;
        Random_SetSeed(seed);
        const RValue chosen = CallByName("choose", {a, b, c});
        Random_SetSeed(seed);
        Math_Choose(direct, 3, vals);
        mismatches += !same(chosen.val, direct.val);
        Math_Max(direct, 3, vals);
        mismatches += !same(CallByName("max", {a, b, c}).val, direct.val);
        Math_Min(direct, 3, vals);
        mismatches += !same(CallByName("min", {a, b, c}).val, direct.val);
        // Stops at the first bad input so that one fault does not produce thousands of failures.
        // The count can be above 1 because one input goes through many comparisons.
        if (mismatches) {
            ADD_FAILURE() << "first mismatch at input " << i;
            break;
        }
    }
    EXPECT_EQ(mismatches, 0);
}
