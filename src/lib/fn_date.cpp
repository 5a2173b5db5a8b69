/*
 * Converts between day-count reals and calendar fields, with whole seconds since 1970 as the step
 * between them. Reading goes value, DateTime_ToSeconds, Date_Decompose, std::tm; writing goes
 * fields, FieldsToSeconds, DateTime_FromSeconds. Both directions pass through InRange, so moments
 * outside the supported span turn into a fallback result instead of a wrong date. The zone flag in
 * g_date steers creation, the getters and the text functions, while increments use UTC and spans
 * and comparisons work on the raw reals.
 */
#include "lib/fn_date.h"

#include <cmath>
#include <cstring>

#include "core/fresh_state.h"
#include "core/error_report.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "platform/os/os_clock.h"

namespace {
struct DateState {
    bool useLocalTime = true;
};
DateState g_date;
}  // namespace

bool Date_UseLocalTime() { return g_date.useLocalTime; }
void Date_SetUseLocalTime(bool local) { g_date.useLocalTime = local; }
void Date_ResetState() { State_MakeFresh(&g_date); }

namespace {
// The UTC span is wider than the local one: it starts 43200 seconds (12 hours) before zero and
// ends 46800 seconds (13 hours) after kMaxTime.
constexpr int64_t kMaxTime = 32536799999;      // 3001-01-19 07:59:59 UTC
constexpr int64_t kUtcEarliest = -43200;       // 1969-12-31 12:00:00 UTC
constexpr int64_t kUtcLatest = 32536846799;    // 3001-01-19 20:59:59 UTC
// Coarse year limits, checked before any seconds are computed; 1969 must pass because UTC mode
// accepts its last 12 hours. InRange makes the exact cut afterwards.
constexpr int32_t kFirstYear = 1969;
constexpr int32_t kLastYear = 3002;
constexpr double kEpochDays = 25569.0;
// Slot 0 is padding so that months 1-12 index directly. February is the common-year length;
// MonthLength supplies 29.
constexpr int kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Rounds toward minus infinity where plain division rounds toward zero: FloorDiv(-1, 86400) is -1,
// so the second before 1970 falls on the day before, not on day 0.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // therefore belong to the year before.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // Days before a month counted from March: (153 * 1 + 2) / 5 = 31 for April, (153 * 2 + 2) / 5
    // = 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01. For
    // 1970-01-01 itself: era 4 gives 584388, doe is 135080, the sum is 719468 and the result 0.
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, using the same March-based years; the last step adds the year back for
// January and February.
void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. Day 1460, the 29 February closing the first
    // four years, gives (1460 - 1) / 365 = 3; without the correction it would spill into year 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula of DaysFromCivil: day 31 gives 157 / 153 = 1, April, and the day
    // becomes 31 - 31 + 1 = 1.
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

// Both ends are inclusive. Local mode refuses negative seconds altogether.
bool InRange(int64_t s, bool local) {
    return local ? (s >= 0 && s <= kMaxTime) : (s >= kUtcEarliest && s <= kUtcLatest);
}

void UtcFields(int64_t s, std::tm* out) {
    // Floored, so the remainder stays within 0-86399 for negative moments too: second -1 is day -1
    // with remainder 86399, 23:59:59 on 31 December 1969.
    const int64_t days = FloorDiv(s, 86400);
    const int64_t rem = s - days * 86400;
    int64_t y;
    int m, d;
    CivilFromDays(days, &y, &m, &d);
    // Clears what is not set below, such as tm_isdst, which stays 0 because UTC has no daylight
    // saving.
    std::memset(out, 0, sizeof *out);
    out->tm_year = static_cast<int>(y - 1900);
    out->tm_mon = m - 1;
    out->tm_mday = d;
    out->tm_hour = static_cast<int>(rem / 3600);
    out->tm_min = static_cast<int>((rem % 3600) / 60);
    out->tm_sec = static_cast<int>(rem % 60);
    // The remainder can be as low as -6, so 11 is added to keep the sum positive: day 0 gives 11 %
    // 7 = 4, day -1 gives 10 % 7 = 3, with Sunday as 0.
    out->tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    out->tm_yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
}

// Calendar fields (years since 1900, month 0-based and possibly outside 0-11, ...) to seconds since 1970,
// with the conversion's limits: the year before and after folding the month into it, and the moment.
bool FieldsToSeconds(int64_t year1900, int64_t month0, int64_t mday, int64_t hour, int64_t minute, int64_t second,
                     bool local, int64_t* out) {
    // The year is tested before the month is folded in, so 1968 with month0 12 fails although it
    // would land in 1969.
    int64_t year = year1900 + 1900;
    if (year < kFirstYear || year > kLastYear) return false;
    // The year must take its carry before month0 is reduced, since both lines divide the old
    // month0. Month -1 of 1970 becomes month 11 of 1969.
    year += FloorDiv(month0, 12);
    month0 -= FloorDiv(month0, 12) * 12;
    if (year < kFirstYear || year > kLastYear) return false;
    // Day, hour, minute and second overflow are normalised; amounts beyond a few thousand years fail.
    constexpr int64_t kLimit = int64_t(1) << 40;
    // The bound also keeps the 64-bit sum below from overflowing: 2^40 days times 86400 is about
    // 9.5e16.
    if (mday < -kLimit || mday > kLimit || hour < -kLimit || hour > kLimit || minute < -kLimit ||
        minute > kLimit || second < -kLimit || second > kLimit)
        return false;
    int64_t s;
    if (local) {
        // The std::tm fields are ints, so larger amounts are refused here rather than cut off by
        // the casts; local mode thus has tighter limits than UTC.
        auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
        if (!fits(mday) || !fits(hour) || !fits(minute) || !fits(second)) return false;
        std::tm t{};
        t.tm_year = static_cast<int>(year - 1900);
        t.tm_mon = static_cast<int>(month0);
        t.tm_mday = static_cast<int>(mday);
        t.tm_hour = static_cast<int>(hour);
        t.tm_min = static_cast<int>(minute);
        t.tm_sec = static_cast<int>(second);
        // By the mktime convention a negative value leaves it to the conversion to find out
        // whether daylight saving applies.
        t.tm_isdst = -1;
        if (!OS_LocalTimeToSeconds(&t, &s)) return false;
    } else {
        // Counts from the first of the month, so mday may be zero, negative or past the month's
        // end: January 1970 with mday 32 gives day 31, which is 1 February.
        s = (DaysFromCivil(year, month0 + 1, 1) + mday - 1) * 86400 + hour * 3600 + minute * 60 + second;
    }
    // The caller's output is written only once this check passes, so it is unchanged on failure.
    if (!InRange(s, local)) return false;
    *out = s;
    return true;
}

inline void SetReal(RValue& r, double d) { RValue_SetReal(&r, d); }

// The order matters: s has a value only after DateTime_ToSeconds succeeds, and the short circuit
// keeps Date_Decompose from reading it otherwise.
bool DecomposeValue(double value, bool local, std::tm* out) {
    int64_t s;
    return DateTime_ToSeconds(value, &s) && Date_Decompose(s, local, out);
}

// Takes a full year and a 1-based month and shifts both to the std::tm bases. Fields past their
// normal range are carried over, not refused.
void Create(RValue& result, int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
    int64_t s;
    if (!FieldsToSeconds(year - 1900, month - 1, day, hour, minute, second, Date_UseLocalTime(), &s)) {
        // Reported, and the game goes on: a date outside the supported range must not end the process.
        Error_Report("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect", false);
        // Stored as a moment, so the script gets about 25568.999994, just under the 1970 day
        // number, and not the real -1.
        s = -1;
    }
    SetReal(result, DateTime_FromSeconds(s));
}

enum class Field { Year, Month, Day, Hour, Minute, Second };

// Splits the moment into UTC fields, adds to one of them and lets FieldsToSeconds carry the
// overflow. Working in UTC makes a day exactly 86400 seconds, whatever the zone setting. An
// undecodable input gives -1.0.
void Increment(RValue& result, int argc, RValue* args, Field field, int64_t factor) {
    std::tm t;
    if (!DecomposeValue(BuiltinArgs{args, argc}.Real(), false, &t)) {
        SetReal(result, -1.0);
        return;
    }
    // Widened before multiplying, so that the factor 7 for weeks is applied in 64 bits.
    const int64_t amount = static_cast<int64_t>(BuiltinArgs{args, argc}.At(1).Int()) * factor;
    int64_t y = t.tm_year, mo = t.tm_mon, d = t.tm_mday, h = t.tm_hour, mi = t.tm_min, s = t.tm_sec;
    switch (field) {
    case Field::Year: y += amount; break;
    // The day of the month is kept and not cut to the new month's length: 31 January plus one
    // month in a common year becomes 3 March.
    case Field::Month: mo += amount; break;
    case Field::Day: d += amount; break;
    case Field::Hour: h += amount; break;
    case Field::Minute: mi += amount; break;
    case Field::Second: s += amount; break;
    }
    int64_t out;
    // A sum outside the supported range becomes second -1, as in Create, but without an error
    // report.
    if (!FieldsToSeconds(y, mo, d, h, mi, s, false, &out)) out = -1;
    SetReal(result, DateTime_FromSeconds(out));
}

// A getter: decompose in the current zone, or leave the preset.
template <typename F>
void Getter(RValue& result, int argc, RValue* args, double preset, F get) {
    std::tm t;
    if (!DecomposeValue(BuiltinArgs{args, argc}.Real(), Date_UseLocalTime(), &t)) {
        SetReal(result, preset);
        return;
    }
    SetReal(result, get(t));
}

// A dayOffset of 1 makes day counts start at 1: noon on 1 January gives 129600, and 129600 / 86400
// = 1. Hours, minutes and seconds of the year pass 0 and start at zero.
int32_t SecondsOfYear(const std::tm& t, int dayOffset) {
    return Date_SecondsOfYear(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday + dayOffset, t.tm_hour, t.tm_min, t.tm_sec);
}

// The factor is the number of units in a day. The absolute difference makes argument order
// irrelevant, and the result keeps its fraction.
void Span(RValue& result, int argc, RValue* args, double factor) {
    const double a = BuiltinArgs{args, argc}.Real();
    const double b = BuiltinArgs{args, argc}.At(1).Real();
    SetReal(result, std::fabs(a - b) * factor);
}

// Equality is exact, with no tolerance. A NaN on either side fails both tests and gives -1.
inline double ThreeWay(double a, double b) { return a > b ? 1.0 : (a == b ? 0.0 : -1.0); }
// Keeps the sign of the value: -1.25 gives -0.25.
inline double Fraction(double v) { return v - std::trunc(v); }

void DateText(RValue& result, int argc, RValue* args, const char* format) {
    std::tm t;
    if (!DecomposeValue(BuiltinArgs{args, argc}.Real(), Date_UseLocalTime(), &t)) {
        RValue_SetString(&result, "invalid time");
        return;
    }
    char buf[1024];
    const size_t n = OS_FormatLocalDate(buf, sizeof buf, format, &t);
    // Ends the text at the returned length, held to the last byte of the buffer; a length of 0
    // gives an empty string.
    buf[n < sizeof buf ? n : sizeof buf - 1] = 0;
    RValue_SetString(&result, buf);
}
}  // namespace

// ---- routines ----

double DateTime_FromSeconds(int64_t seconds) {
    // The half second puts the value mid-second, so rounding in the day fraction cannot drop it
    // into the previous second on the way back: second 1 is stored as 1.5 and truncates to 1.
    return (static_cast<double>(seconds) + 0.5) / 86400.0 + kEpochDays;
}

bool DateTime_ToSeconds(double value, int64_t* seconds) {
    const double s = (value - kEpochDays) * 86400.0;
    // Written as a negated less-than so that NaN fails too. Casting a double beyond the 64-bit
    // range would be undefined.
    if (!(std::fabs(s) < 9223372036854775808.0)) return false;
    *seconds = static_cast<int64_t>(s);
    return true;
}

bool Date_IsLeapYear(int32_t year) {
    // 2024 and 2000 are leap years; 1900 is not.
    if (year % 4 != 0) return false;
    if (year % 400 == 0) return true;
    return year % 100 != 0;
}

namespace {
// The month must be 1-12, since it indexes the table unchecked; the callers see to that first.
int MonthLength(int32_t month, int32_t year) {
    return (month == 2 && Date_IsLeapYear(year)) ? 29 : kMonthDays[month];
}
}  // namespace

bool Date_IsValid(int32_t day, int32_t month, int32_t year) {
    // The month has to be checked before MonthLength uses it as an index.
    if (year < 0 || month < 1 || month > 12) return false;
    if (day < 1 || day > MonthLength(month, year)) return false;
    return year >= 1970;
}

// Sums the full months before the date, then adds day and time. 1 March 2024 at midnight: 31 + 29
// = 60 days, 5184000 seconds. The day may run past the month's end, which SecondsOfYear relies on
// for its offset.
int32_t Date_SecondsOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    if (year < 0) return 0;
    int64_t days = 0;
    for (int32_t m = 1; m < month && m <= 12; ++m) days += MonthLength(m, year);
    const int64_t s = (days + day - 1) * 86400 + static_cast<int64_t>(hour) * 3600 + minute * 60 + second;
    return static_cast<int32_t>(s);
}

bool Date_Decompose(int64_t seconds, bool local, std::tm* out) {
    // Checked first, so the system conversion is only asked for moments from 0 to kMaxTime.
    if (!InRange(seconds, local)) return false;
    if (!local) {
        UtcFields(seconds, out);
        return true;
    }
    return OS_LocalTime(seconds, out);
}

const std::tm* Date_GetNow() {
    thread_local std::tm now;
    const time_t t = time(nullptr);
    if (Date_UseLocalTime()) OS_LocalTime(static_cast<int64_t>(t), &now);
    else UtcFields(static_cast<int64_t>(t), &now);
    return &now;
}

// ---- built-ins ----

QD_BUILTIN(F_DateCurrentDateTime) {
    SetReal(result, DateTime_FromSeconds(static_cast<int64_t>(time(nullptr))));
}
// The date and time variants return the full moment as well; F_DateDateOf and F_DateTimeOf do the
// splitting.
QD_BUILTIN(F_DateCurrentDate) { F_DateCurrentDateTime(result, self, other, argc, args); }
QD_BUILTIN(F_DateCurrentTime) { F_DateCurrentDateTime(result, self, other, argc, args); }

QD_BUILTIN(F_DateCreateDateTime) {
    Create(result, BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Int(), BuiltinArgs{args, argc}.At(4).Int(),
           BuiltinArgs{args, argc}.At(5).Int());
}

QD_BUILTIN(F_DateCreateDate) {
    // Midnight in the current zone, so in local mode the value usually has a fraction.
    Create(result, BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int(), 0, 0, 0);
}

// A time of day alone is placed on 2 January 1970, the first day on which every zone's local times all
// lie inside the supported range, so that it can be decomposed and compared by its time of day.
QD_BUILTIN(F_DateCreateTime) {
    // In a zone 12 hours ahead, midnight on 1 January would be second -43200, which local mode
    // refuses; on 2 January it is 43200.
    Create(result, 1970, 1, 2, BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int());
}

namespace {
inline bool ValidTime(int32_t h, int32_t m, int32_t s) {
    // The unsigned casts fold both bounds into one test: -1 becomes 4294967295 and fails. Second
    // 60 is refused.
    return static_cast<uint32_t>(h) < 24 && static_cast<uint32_t>(m) < 60 && static_cast<uint32_t>(s) < 60;
}
}  // namespace

QD_BUILTIN(F_DateValidDateTime) {
    // Scripts pass year, month, day, while Date_IsValid takes day, month, year, hence the reversed
    // indices.
    const bool ok = Date_IsValid(BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.Int()) &&
                    ValidTime(BuiltinArgs{args, argc}.At(3).Int(), BuiltinArgs{args, argc}.At(4).Int(), BuiltinArgs{args, argc}.At(5).Int());
    SetReal(result, ok ? 1.0 : 0.0);
}
QD_BUILTIN(F_DateValidDate) {
    SetReal(result, Date_IsValid(BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.Int()) ? 1.0 : 0.0);
}
QD_BUILTIN(F_DateValidTime) {
    SetReal(result, ValidTime(BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int()) ? 1.0 : 0.0);
}

QD_BUILTIN(F_DateIncYear) { Increment(result, argc, args, Field::Year, 1); }
QD_BUILTIN(F_DateIncMonth) { Increment(result, argc, args, Field::Month, 1); }
QD_BUILTIN(F_DateIncWeek) { Increment(result, argc, args, Field::Day, 7); }
QD_BUILTIN(F_DateIncDay) { Increment(result, argc, args, Field::Day, 1); }
QD_BUILTIN(F_DateIncHour) { Increment(result, argc, args, Field::Hour, 1); }
QD_BUILTIN(F_DateIncMinute) { Increment(result, argc, args, Field::Minute, 1); }
QD_BUILTIN(F_DateIncSecond) { Increment(result, argc, args, Field::Second, 1); }

QD_BUILTIN(F_DateGetYear) {
    Getter(result, argc, args, -1, [](const std::tm& t) { return t.tm_year + 1900; });
}
QD_BUILTIN(F_DateGetMonth) {
    Getter(result, argc, args, -1, [](const std::tm& t) { return t.tm_mon + 1; });
}
QD_BUILTIN(F_DateGetWeek) {
    // Whole weeks completed, counting days from 1: days 1-6 are week 0, day 7 starts week 1, and
    // day 365 is in week 52.
    Getter(result, argc, args, -1, [](const std::tm& t) { return (SecondsOfYear(t, 1) / 86400) / 7; });
}
QD_BUILTIN(F_DateGetDay) {
    Getter(result, argc, args, -1, [](const std::tm& t) { return t.tm_mday; });
}
QD_BUILTIN(F_DateGetHour) {
    Getter(result, argc, args, -1, [](const std::tm& t) { return t.tm_hour; });
}
QD_BUILTIN(F_DateGetMinute) {
    Getter(result, argc, args, -1, [](const std::tm& t) { return t.tm_min; });
}
QD_BUILTIN(F_DateGetSecond) {
    Getter(result, argc, args, -1, [](const std::tm& t) { return t.tm_sec; });
}
QD_BUILTIN(F_DateGetWeekday) {
    // Sunday is 0 and Saturday 6.
    Getter(result, argc, args, -1, [](const std::tm& t) { return t.tm_wday; });
}
QD_BUILTIN(F_DateGetDayOfYear) {
    Getter(result, argc, args, 0, [](const std::tm& t) { return SecondsOfYear(t, 1) / 86400; });
}
QD_BUILTIN(F_DateGetHourOfYear) {
    Getter(result, argc, args, 0, [](const std::tm& t) { return SecondsOfYear(t, 0) / 3600; });
}
QD_BUILTIN(F_DateGetMinuteOfYear) {
    Getter(result, argc, args, 0, [](const std::tm& t) { return SecondsOfYear(t, 0) / 60; });
}
QD_BUILTIN(F_DateGetSecondOfYear) {
    Getter(result, argc, args, 0, [](const std::tm& t) { return SecondsOfYear(t, 0); });
}

// The year factor is 1 / 365.25 and the month factor 12 / 365.25, so these are average lengths:
// 365 days give about 0.9993 years.
QD_BUILTIN(F_DateYearSpan) { Span(result, argc, args, 0.0027378507871321013); }
QD_BUILTIN(F_DateMonthSpan) { Span(result, argc, args, 0.03285420944558522); }
QD_BUILTIN(F_DateWeekSpan) { Span(result, argc, args, 1.0 / 7.0); }
QD_BUILTIN(F_DateDaySpan) { Span(result, argc, args, 1.0); }
QD_BUILTIN(F_DateHourSpan) { Span(result, argc, args, 24.0); }
QD_BUILTIN(F_DateMinuteSpan) { Span(result, argc, args, 1440.0); }
QD_BUILTIN(F_DateSecondSpan) { Span(result, argc, args, 86400.0); }

QD_BUILTIN(F_DateCompareDateTime) {
    SetReal(result, ThreeWay(BuiltinArgs{args, argc}.Real(), BuiltinArgs{args, argc}.At(1).Real()));
}
QD_BUILTIN(F_DateCompareDate) {
    // Whole days change at midnight UTC, so the zone setting has no influence: 25569.1 and 25569.9
    // compare as equal.
    SetReal(result, ThreeWay(std::trunc(BuiltinArgs{args, argc}.Real()), std::trunc(BuiltinArgs{args, argc}.At(1).Real())));
}
QD_BUILTIN(F_DateCompareTime) {
    SetReal(result, ThreeWay(Fraction(BuiltinArgs{args, argc}.Real()), Fraction(BuiltinArgs{args, argc}.At(1).Real())));
}
QD_BUILTIN(F_DateDateOf) { SetReal(result, std::trunc(BuiltinArgs{args, argc}.Real())); }
QD_BUILTIN(F_DateTimeOf) { SetReal(result, Fraction(BuiltinArgs{args, argc}.Real())); }

QD_BUILTIN(F_DateDateTimeString) { DateText(result, argc, args, "%c"); }
QD_BUILTIN(F_DateDateString) { DateText(result, argc, args, "%x"); }
QD_BUILTIN(F_DateTimeString) { DateText(result, argc, args, "%X"); }

QD_BUILTIN(F_DateDaysInMonth) {
    Getter(result, argc, args, 0, [](const std::tm& t) { return MonthLength(t.tm_mon + 1, t.tm_year + 1900); });
}
QD_BUILTIN(F_DateDaysInYear) {
    Getter(result, argc, args, 365, [](const std::tm& t) { return Date_IsLeapYear(t.tm_year + 1900) ? 366 : 365; });
}
QD_BUILTIN(F_DateLeapYear) {
    Getter(result, argc, args, 0, [](const std::tm& t) { return Date_IsLeapYear(t.tm_year + 1900) ? 1 : 0; });
}
QD_BUILTIN(F_DateIsToday) {
    // Both sides are decomposed with the same zone flag, so "today" follows the current zone.
    Getter(result, argc, args, 0, [](const std::tm& t) {
        const std::tm now = *Date_GetNow();
        return (t.tm_year == now.tm_year && t.tm_mon == now.tm_mon && t.tm_yday == now.tm_yday) ? 1 : 0;
    });
}

QD_BUILTIN(F_DateSetTimezone) {
    // 0 selects local time and any other number UTC. Existing values stay the same moments; only
    // their fields read differently.
    Date_SetUseLocalTime(BuiltinArgs{args, argc}.Int() == 0);
    SetReal(result, 0.0);
}
QD_BUILTIN(F_DateGetTimezone) { SetReal(result, Date_UseLocalTime() ? 0.0 : 1.0); }
