// Registration of the maths family and of the date and debug runs of the misc group. The order of the
// calls fixes the built-ins' registry indices.
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "lib/fn_date.h"
#include "lib/fn_debug.h"
#include "lib/fn_math.h"
#include "lib/fn_random.h"
#include "lib/fn_string.h"
#include "lib/fn_types.h"

namespace {
// A count of -1 goes with handlers that take however many arguments the script passes and look at
// argc themselves, as F_Choose does. The last argument of Function_Add is 0 for every entry made
// here.
inline void Add(const char* name, BuiltinHandler h, int32_t argc) { Function_Add(name, h, argc, 0); }
}  // namespace

// Runs straight down with no test or early return, so an entry's index depends only on how many
// registrations came before it. An entry put in the middle raises the index of each one below it
// by one, and a second name for a handler takes an index of its own.
void MathFunctions_Register() {
    // Type tests and typeof.
    Add("is_real", F_IsReal, 1);
    Add("is_string", F_IsString, 1);
    Add("is_array", F_IsArray, 1);
    Add("is_ptr", F_IsPtr, 1);
    Add("is_vec3", F_IsVec3, 1);
    Add("is_undefined", F_IsUndefined, 1);
    Add("is_int32", F_IsInt32, 1);
    Add("is_vec4", F_IsVec4, 1);
    Add("is_matrix", F_IsMatrix, 1);
    Add("is_int64", F_IsInt64, 1);
    Add("is_bool", F_IsBool, 1);
    Add("typeof", F_TypeOf, 1);
    // Arrays.
    Add("array_create", F_ArrayCreate, -1);
    Add("array_length_1d", F_ArrayLength1D, 1);
    Add("array_length_2d", F_ArrayLength2D, 2);
    Add("array_height_2d", F_ArrayHeight2D, 1);
    Add("array_get", F_ArrayGet, 2);
    Add("array_get_2D", F_ArrayGet2D, 3);
    Add("array_set", F_ArraySet, 3);
    Add("array_set_pre", F_ArraySetPre, 3);
    Add("array_set_post", F_ArraySetPost, 3);
    Add("array_set_2D", F_ArraySet2D, 4);
    Add("array_set_2D_pre", F_ArraySet2DPre, 4);
    Add("array_set_2D_post", F_ArraySet2DPost, 4);
    Add("array_equals", F_ArrayEquals, 2);
    Add("array_copy", F_ArrayCopy, 5);
    // Random numbers.
    Add("random", F_Random, 1);
    Add("random_range", F_RandomRange, 2);
    // F_IRandom draws below |n| + 1, so the end itself can come up: irandom(5) gives 0 to 5, and
    // irandom(-5) gives 0 down to -5.
    Add("irandom", F_IRandom, 1);
    // Both ends can come up and may be given in either order: for irandom_range(5, 2) the handler
    // takes low = 2 and range = 3, draws below 4 and gives 2 to 5.
    Add("irandom_range", F_IRandomRange, 2);
    // The handler reads the seed as an unsigned integer and returns 0, not the seed;
    // random_get_seed is the way to read it back.
    Add("random_set_seed", F_RandomSetSeed, 1);
    Add("random_get_seed", F_RandomGetSeed, 0);
    // Folds the 64-bit Random_Clock reading into 32 bits, seeds the generator with it and returns
    // the seed, so a script can store it and replay the run through random_set_seed.
    Add("randomize", F_Randomize, 0);
    Add("randomise", F_Randomize, 0);
    Add("random_use_old_version", F_RandomUseOldVersion, 1);
    // Rounding, powers, logarithms and trigonometry.
    Add("abs", F_Abs, 1);
    Add("round", F_Round, 1);
    Add("floor", F_Floor, 1);
    Add("ceil", F_Ceil, 1);
    Add("sign", F_Sign, 1);
    Add("frac", F_Frac, 1);
    Add("sqrt", F_Sqrt, 1);
    Add("sqr", F_Sqr, 1);
    Add("power", F_Power, 2);
    Add("exp", F_Exp, 1);
    Add("ln", F_Ln, 1);
    Add("log10", F_Log10, 1);
    Add("log2", F_Log2, 1);
    Add("logn", F_LogN, 2);
    Add("sin", F_Sin, 1);
    Add("cos", F_Cos, 1);
    Add("tan", F_Tan, 1);
    Add("arcsin", F_ArcSin, 1);
    Add("arccos", F_ArcCos, 1);
    Add("arctan", F_ArcTan, 1);
    Add("arctan2", F_ArcTan2, 2);
    Add("dsin", F_DSin, 1);
    Add("dcos", F_DCos, 1);
    Add("dtan", F_DTan, 1);
    Add("darcsin", F_DArcSin, 1);
    Add("darccos", F_DArcCos, 1);
    Add("darctan", F_DArcTan, 1);
    Add("darctan2", F_DArcTan2, 2);
    Add("degtorad", F_DegToRad, 1);
    Add("radtodeg", F_RadToDeg, 1);
    // Aggregates, clamping and interpolation.
    Add("min", F_Min, -1);
    Add("max", F_Max, -1);
    // F_Min and F_Max each serve a -1 entry and this fixed count of three, so a change to either
    // handler has to suit both ways of calling it.
    Add("min3", F_Min, 3);
    Add("max3", F_Max, 3);
    Add("mean", F_Mean, -1);
    Add("median", F_Median, -1);
    // Stands with the aggregates although its handler is a random built-in: it asks Random_Int for
    // an index below argc and returns that argument as it is. With no arguments it returns 0 and
    // leaves the generator alone.
    Add("choose", F_Choose, -1);
    Add("clamp", F_Clamp, 3);
    Add("lerp", F_Lerp, 3);
    // Conversions.
    Add("real", F_Real, 1);
    Add("bool", F_Bool, 1);
    Add("string", F_String, 1);
    Add("int64", F_Int64, 1);
    Add("ptr", F_Ptr, 1);
    // Strings.
    Add("string_format", F_StringFormat, 3);
    Add("string_length", F_StringLength, 1);
    // Counts bytes where string_length counts characters: for the single character U+00E9 this
    // gives 2 and string_length gives 1.
    Add("string_byte_length", F_StringByteLength, 1);
    Add("string_char_at", F_StringCharAt, 2);
    Add("string_ord_at", F_StringOrdAt, 2);
    Add("string_byte_at", F_StringByteAt, 2);
    Add("string_set_byte_at", F_StringSetByteAt, 3);
    Add("string_copy", F_StringCopy, 3);
    Add("string_delete", F_StringDelete, 3);
    // The piece to insert comes first, then the text, then the position. string_pos and
    // string_count also take the piece before the text, while string_copy, string_delete and
    // string_replace start with the text.
    Add("string_insert", F_StringInsert, 3);
    Add("string_pos", F_StringPos, 2);
    Add("string_count", F_StringCount, 2);
    Add("string_replace", F_StringReplace, 3);
    Add("string_replace_all", F_StringReplaceAll, 3);
    Add("string_repeat", F_StringRepeat, 2);
    Add("string_lower", F_StringLower, 1);
    Add("string_upper", F_StringUpper, 1);
    Add("string_letters", F_StringLetters, 1);
    Add("string_digits", F_StringDigits, 1);
    Add("string_lettersdigits", F_StringLettersDigits, 1);
    Add("chr", F_Chr, 1);
    // chr encodes its code as UTF-8, while this stores the low byte as it stands: for 233, chr
    // gives the bytes C3 A9 and ansi_char the single byte E9.
    Add("ansi_char", F_AnsiChar, 1);
    Add("ord", F_Ord, 1);
    Add("string_hash_to_newline", F_StringHashToNewline, 1);
    // Geometry.
    Add("point_distance", F_PointDistance, 4);
    Add("point_distance_3d", F_PointDistance3D, 6);
    Add("point_direction", F_PointDirection, 4);
    Add("lengthdir_x", F_LengthDirX, 2);
    Add("lengthdir_y", F_LengthDirY, 2);
    Add("dot_product", F_DotProduct, 4);
    Add("dot_product_3d", F_DotProduct3D, 6);
    Add("dot_product_normalised", F_DotProductNormalised, 4);
    Add("dot_product_normalized", F_DotProductNormalised, 4);
    Add("dot_product_3d_normalised", F_DotProduct3DNormalised, 6);
    Add("dot_product_3d_normalized", F_DotProduct3DNormalised, 6);
    // Tolerance.
    Add("math_set_epsilon", F_MathSetEpsilon, 1);
    Add("math_get_epsilon", F_MathGetEpsilon, 0);
    // Stands after the tolerance entries and not with the geometry; moving it up there would raise
    // the index of each entry it passes.
    Add("angle_difference", F_AngleDifference, 2);
}

// A run of its own, so the indices of these entries depend on where the caller places this call
// among the other registrations.
void DebugFunctions_Register() {
    Add("show_debug_message", F_ShowDebugMessage, 1);
    Add("show_debug_overlay", F_ShowDebugOverlay, 1);
    Add("debug_event", F_DebugEvent, 1);
    Add("debug_get_callstack", F_DebugGetCallstack, 0);
}

// One unbroken block: wherever the caller places this call, each entry keeps its distance from the
// first, as long as nothing is added between them.
void DateFunctions_Register() {
    Add("date_current_datetime", F_DateCurrentDateTime, 0);
    Add("date_current_date", F_DateCurrentDate, 0);
    Add("date_current_time", F_DateCurrentTime, 0);
    Add("date_create_datetime", F_DateCreateDateTime, 6);
    Add("date_create_date", F_DateCreateDate, 3);
    Add("date_create_time", F_DateCreateTime, 3);
    Add("date_valid_datetime", F_DateValidDateTime, 6);
    Add("date_valid_date", F_DateValidDate, 3);
    Add("date_valid_time", F_DateValidTime, 3);
    Add("date_inc_year", F_DateIncYear, 2);
    Add("date_inc_month", F_DateIncMonth, 2);
    Add("date_inc_week", F_DateIncWeek, 2);
    Add("date_inc_day", F_DateIncDay, 2);
    Add("date_inc_hour", F_DateIncHour, 2);
    Add("date_inc_minute", F_DateIncMinute, 2);
    Add("date_inc_second", F_DateIncSecond, 2);
    Add("date_get_year", F_DateGetYear, 1);
    Add("date_get_month", F_DateGetMonth, 1);
    Add("date_get_week", F_DateGetWeek, 1);
    Add("date_get_day", F_DateGetDay, 1);
    Add("date_get_hour", F_DateGetHour, 1);
    Add("date_get_minute", F_DateGetMinute, 1);
    Add("date_get_second", F_DateGetSecond, 1);
    Add("date_get_weekday", F_DateGetWeekday, 1);
    Add("date_get_day_of_year", F_DateGetDayOfYear, 1);
    Add("date_get_hour_of_year", F_DateGetHourOfYear, 1);
    Add("date_get_minute_of_year", F_DateGetMinuteOfYear, 1);
    Add("date_get_second_of_year", F_DateGetSecondOfYear, 1);
    Add("date_year_span", F_DateYearSpan, 2);
    Add("date_month_span", F_DateMonthSpan, 2);
    Add("date_week_span", F_DateWeekSpan, 2);
    Add("date_day_span", F_DateDaySpan, 2);
    Add("date_hour_span", F_DateHourSpan, 2);
    Add("date_minute_span", F_DateMinuteSpan, 2);
    Add("date_second_span", F_DateSecondSpan, 2);
    Add("date_compare_datetime", F_DateCompareDateTime, 2);
    Add("date_compare_date", F_DateCompareDate, 2);
    Add("date_compare_time", F_DateCompareTime, 2);
    Add("date_date_of", F_DateDateOf, 1);
    Add("date_time_of", F_DateTimeOf, 1);
    Add("date_datetime_string", F_DateDateTimeString, 1);
    Add("date_date_string", F_DateDateString, 1);
    Add("date_time_string", F_DateTimeString, 1);
    Add("date_days_in_month", F_DateDaysInMonth, 1);
    Add("date_days_in_year", F_DateDaysInYear, 1);
    Add("date_leap_year", F_DateLeapYear, 1);
    Add("date_is_today", F_DateIsToday, 1);
    Add("date_set_timezone", F_DateSetTimezone, 1);
    Add("date_get_timezone", F_DateGetTimezone, 0);
}
