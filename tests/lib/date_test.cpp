/*
 * Checks the date built-ins by calling their handlers with RValue arguments and comparing the
 * serials, fields and texts they return. A serial counts days, with 25569 at 1970-01-01 00:00:00
 * UTC, and creation adds half a second so that rounding in the day fraction does not drop a moment
 * into the previous second. Results depend on the process time zone and the local-time setting, so
 * a Zone object must be alive before dates are made or read. ErrorsReturn holds the last reported
 * error, which the tests clear before expecting silence again. The last test reaches the handlers
 * by name through the function registry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "lib/fn_date.h"
#include "support/builtin_calls.h"
#include "support/values.h"

using namespace testsupport;

namespace {
// Takes the numeric field of the result, so it suits handlers that return numbers; text results go
// through TextOf instead.
double N(BuiltinHandler h, std::vector<RValue> args) { return Call(h, std::move(args)).val; }
RValue I(double d) { return RValue(d); }

// Runs the test body in a zone, restoring the zone and the zone setting afterwards.
struct Zone {
    // A copy, because the pointer from getenv may stop being valid once setenv changes the
    // variable.
    std::string saved;
    // Tells an unset TZ from one set to an empty text, which the destructor must restore
    // differently.
    bool hadTz;
    // Read by the member initialiser, which runs before the constructor body replaces the setting.
    bool savedLocal = Date_UseLocalTime();
    explicit Zone(const char* tz, bool local) {
        const char* old = getenv("TZ");
        hadTz = old != nullptr;
        if (old) saved = old;
        setenv("TZ", tz, 1);
        // Makes the C library take up the new TZ value for its conversions; changing the variable
        // alone need not do that.
        tzset();
        Date_SetUseLocalTime(local);
    }
    ~Zone() {
        // The variable goes back first and tzset follows, so the library's zone data matches the
        // restored environment for the next test.
        if (hadTz) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        Date_SetUseLocalTime(savedLocal);
    }
};

// Builds a serial from year, month, day, hour, minute and second, read in the current mode. In
// UTC, 1970-01-01 00:00:01 gives (1 + 0.5) / 86400 + 25569.
double Create(double y, double mo, double d, double h, double mi, double s) {
    return N(F_DateCreateDateTime, {I(y), I(mo), I(d), I(h), I(mi), I(s)});
}
}  // namespace

// Expected serial values were computed offline with Python's datetime (UTC):
// (seconds since 1970 + 0.5) / 86400 + 25569, weekday with Sunday = 0, day of year from 1.
TEST(DateBuiltins, UtcCreationAndDecompositionMatchPythonDatetime) {
    Zone zone("UTC", false);
    ErrorsReturn errors;
    struct Row {
        int y, mo, d, h, mi, s;
        double serial;
        int weekday, yday;
    };
    // The rows cover the leap rules: 1 March is day 60 in 2100, which has no 29 February, while
    // 2400 is a leap year and ends on day 366.
    const Row rows[] = {
        {1970, 1, 1, 0, 0, 0, 25569.00000578704, 4, 1},
        {1970, 1, 1, 0, 0, 1, 25569.00001736111, 4, 1},
        {1999, 12, 31, 23, 59, 59, 36525.999994212965, 5, 365},
        {2000, 2, 29, 12, 30, 15, 36585.52101273148, 2, 60},
        {2021, 3, 1, 0, 0, 0, 44256.000005787035, 1, 60},
        {2038, 1, 19, 3, 14, 8, 50424.13482060185, 2, 19},
        {2100, 3, 1, 6, 0, 0, 73110.25000578703, 1, 60},
        {2400, 12, 31, 23, 59, 59, 182988.99999421297, 0, 366},
        {3000, 12, 31, 23, 59, 59, 402133.99999421294, 3, 365},
        {1980, 6, 15, 8, 45, 30, 29387.364936342594, 0, 167},
    };
    for (const Row& r : rows) {
        const double v = Create(r.y, r.mo, r.d, r.h, r.mi, r.s);
        // An exact comparison: the handler must arrive at the same double as the literal, not just
        // a close one.
        EXPECT_EQ(v, r.serial) << r.y << "-" << r.mo << "-" << r.d;
        // Decomposition starts from the table's serial rather than from v, so a wrong creation
        // does not also upset the field checks.
        const RValue val(r.serial);
        EXPECT_EQ(N(F_DateGetYear, {val}), r.y);
        EXPECT_EQ(N(F_DateGetMonth, {val}), r.mo);
        EXPECT_EQ(N(F_DateGetDay, {val}), r.d);
        EXPECT_EQ(N(F_DateGetHour, {val}), r.h);
        EXPECT_EQ(N(F_DateGetMinute, {val}), r.mi);
        EXPECT_EQ(N(F_DateGetSecond, {val}), r.s);
        EXPECT_EQ(N(F_DateGetWeekday, {val}), r.weekday);
        EXPECT_EQ(N(F_DateGetDayOfYear, {val}), r.yday);
    }
    EXPECT_EQ(errors.Last(), "");
    // Serials that are not made here, decomposed (Python: 2021-01-01 18:00:00 and 2029-12-30 23:58:33).
    EXPECT_EQ(N(F_DateGetHour, {I(44197.75)}), 18);
    // The fraction .999 is 86313.6 seconds, or 23:58:33.6, and the part of a second is cut off,
    // not rounded up.
    EXPECT_EQ(N(F_DateGetSecond, {I(47482.999)}), 33);
    EXPECT_EQ(N(F_DateGetDayOfYear, {I(47482.999)}), 364);
    // A few seconds after 25569 is still 1 January 1970.
    EXPECT_EQ(N(F_DateGetYear, {I(25569.00005)}), 1970);
}

TEST(DateBuiltins, RangesBefore1970AndPastYear3000) {
    ErrorsReturn errors;
    {
        Zone zone("UTC", false);
        // 1.5 seconds before 25569, and 23:59:59 is -1 seconds: a moment like any other.
        EXPECT_EQ(Create(1969, 12, 31, 23, 59, 58), (-2 + 0.5) / 86400 + 25569);
        // A failed conversion returns this same serial, as the 11:00 case below shows, so the
        // empty error text is what marks this moment as valid.
        EXPECT_EQ(Create(1969, 12, 31, 23, 59, 59), (-1 + 0.5) / 86400 + 25569);
        EXPECT_EQ(errors.Last(), "");
        EXPECT_EQ(N(F_DateGetYear, {I(25568.6)}), 1969);  // 12 hours before: still decomposes in UTC
        // 0.6 days is 14.4 hours before 1970, beyond the 12 hours that UTC mode still reads; the
        // 0.4 days above are 9.6 hours.
        EXPECT_EQ(N(F_DateGetYear, {I(25568.4)}), -1);
        // More than 12 hours before 1970: reported, never the end of the process.
        EXPECT_EQ(Create(1969, 12, 31, 11, 0, 0), (-1 + 0.5) / 86400 + 25569);
        EXPECT_EQ(errors.Last(), "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        errors.Clear();
        Create(1900, 1, 1, 0, 0, 0);
        EXPECT_NE(errors.Last(), "");
        errors.Clear();
        // The last supported moments (Python: 32536846799 s is 3001-01-19 20:59:59 UTC).
        EXPECT_EQ(Create(3001, 1, 19, 20, 59, 59), (32536846799 + 0.5) / 86400 + 25569);
        EXPECT_EQ(errors.Last(), "");
        Create(3001, 1, 19, 21, 0, 0);
        EXPECT_NE(errors.Last(), "");
        errors.Clear();
        // Reading stops at the same second as creation: 32536846799 still gives a year, and one
        // second more gives -1.
        EXPECT_EQ(N(F_DateGetYear, {I((32536846799 + 0.5) / 86400 + 25569)}), 3001);
        EXPECT_EQ(N(F_DateGetYear, {I((32536846800 + 0.5) / 86400 + 25569)}), -1);
        EXPECT_EQ(TextOf(Call(F_DateTimeString, {I(1e9)})), "invalid time");
        // NaN yields an ordinary year's length here, not the -1 that the field getters give for a
        // moment they cannot read.
        EXPECT_EQ(N(F_DateDaysInYear, {I(NAN)}), 365);
    }
    {
        Zone zone("Europe/Berlin", true);
        // Local mode: nothing before 1970-01-01 00:00:00 UTC (01:00 in Berlin).
        EXPECT_EQ(Create(1970, 1, 1, 1, 0, 0), 25569.00000578704);
        EXPECT_EQ(errors.Last(), "");
        // One second before 1970 in UTC is an error in local mode, although UTC mode accepts the
        // same instant.
        Create(1970, 1, 1, 0, 59, 59);
        EXPECT_NE(errors.Last(), "");
        errors.Clear();
        // Only 864 seconds before 1970, yet refused: the 12 hours of grace belong to UTC mode.
        EXPECT_EQ(N(F_DateGetYear, {I(25568.99)}), -1);
        // The local limit lies 46800 seconds, or 13 hours, below the UTC one.
        EXPECT_EQ(N(F_DateGetYear, {I((32536799999 + 0.5) / 86400 + 25569)}), 3001);
        EXPECT_EQ(N(F_DateGetYear, {I((32536800000 + 0.5) / 86400 + 25569)}), -1);
    }
}

// Berlin values from Python's zoneinfo: 2021-03-28 01:30 CET, 03:30 CEST, 2021-07-01 12:00 CEST.
TEST(DateBuiltins, LocalTimeWithDaylightSaving) {
    Zone zone("Europe/Berlin", true);
    // 01:30 CET is 00:30 UTC and 03:30 CEST is 01:30 UTC, so these two serials lie one hour apart
    // although the clock shows two.
    EXPECT_EQ(Create(2021, 3, 28, 1, 30, 0), 44283.02083912037);
    EXPECT_EQ(Create(2021, 3, 28, 3, 30, 0), 44283.062505787035);
    EXPECT_EQ(Create(2021, 7, 1, 12, 0, 0), 44378.416672453706);
    const RValue summer(44378.416672453706);
    EXPECT_EQ(N(F_DateGetHour, {summer}), 12);
    // The increments work in UTC: a day is 86400 seconds, so the local hour moves across the switch.
    const double before = Create(2021, 3, 27, 12, 0, 0);
    const double after = N(F_DateIncDay, {I(before), I(1)});
    // Subtracting two serials of this size leaves a small rounding error, hence a tolerance in
    // seconds instead of equality.
    EXPECT_NEAR((after - before) * 86400, 86400, 1e-3);
    // 12:00 CET is 11:00 UTC, and 11:00 UTC on the next day is 13:00 CEST.
    EXPECT_EQ(N(F_DateGetHour, {I(after)}), 13);
    // The same instant read in UTC.
    Date_SetUseLocalTime(false);
    // The serial is unchanged; only its reading moves from 12:00 CEST to 10:00 UTC.
    EXPECT_EQ(N(F_DateGetHour, {summer}), 10);
    EXPECT_EQ(N(F_DateGetTimezone, {}), 1);
    N(F_DateSetTimezone, {I(0)});
    EXPECT_EQ(N(F_DateGetTimezone, {}), 0);
    // A 5 reads back as 1, so callers cannot get back the number they passed in.
    N(F_DateSetTimezone, {I(5)});
    EXPECT_EQ(N(F_DateGetTimezone, {}), 1);
}

TEST(DateBuiltins, CalendarRules) {
    Zone zone("UTC", false);
    ErrorsReturn errors;
    // Overflowing fields are normalised.
    const double mar1 = Create(2021, 3, 1, 0, 0, 0);
    EXPECT_EQ(N(F_DateCreateDate, {I(2021), I(2), I(29)}), mar1);
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(N(F_DateCreateDate, {I(2020), I(13), I(1)}), N(F_DateCreateDate, {I(2021), I(1), I(1)}));
    // Validation does not normalise: the date that creation just turned into 1 March is refused
    // here.
    EXPECT_EQ(N(F_DateValidDate, {I(2021), I(2), I(29)}), 0);
    EXPECT_EQ(N(F_DateValidDate, {I(2020), I(2), I(29)}), 1);
    EXPECT_EQ(N(F_DateValidDate, {I(1969), I(12), I(31)}), 0);
    EXPECT_EQ(N(F_DateValidTime, {I(24), I(0), I(0)}), 0);
    EXPECT_EQ(N(F_DateValidTime, {I(-1), I(0), I(0)}), 0);
    EXPECT_EQ(N(F_DateValidDateTime, {I(2020), I(1), I(1), I(23), I(59), I(59)}), 1);
    // Month increments: 31 January + 1 month is 3 March (2021), and 31 March - 1 month too.
    const double mar3 = N(F_DateCreateDate, {I(2021), I(3), I(3)});
    // The day number stays while the month moves, giving 31 February, which runs three days past
    // the 28 of 2021. The leap day plus one year below spills into 1 March likewise.
    EXPECT_EQ(N(F_DateIncMonth, {I(N(F_DateCreateDate, {I(2021), I(1), I(31)})), I(1)}), mar3);
    EXPECT_EQ(N(F_DateIncMonth, {I(N(F_DateCreateDate, {I(2021), I(3), I(31)})), I(-1)}), mar3);
    EXPECT_EQ(N(F_DateIncYear, {I(N(F_DateCreateDate, {I(2020), I(2), I(29)})), I(1)}), mar1);
    EXPECT_EQ(N(F_DateIncWeek, {I(mar1), I(1)}), N(F_DateCreateDate, {I(2021), I(3), I(8)}));
    EXPECT_EQ(N(F_DateIncSecond, {I(mar1), I(-1)}), Create(2021, 2, 28, 23, 59, 59));
    EXPECT_EQ(N(F_DateIncDay, {I(10.0), I(1)}), -1);  // before 1970: the preset
    // The year 2000002021 cannot be converted, so the result is the serial of a failed creation,
    // not -1.
    EXPECT_EQ(N(F_DateIncYear, {I(mar1), I(2000000000)}), (-1 + 0.5) / 86400 + 25569);
    // Weeks and days of the year.
    EXPECT_EQ(N(F_DateGetWeek, {I(N(F_DateCreateDate, {I(2021), I(1), I(6)}))}), 0);
    // The expected weeks equal the one-based day of the year divided by 7 and rounded down: 6
    // gives 0, 7 gives 1, 365 gives 52.
    EXPECT_EQ(N(F_DateGetWeek, {I(N(F_DateCreateDate, {I(2021), I(1), I(7)}))}), 1);
    EXPECT_EQ(N(F_DateGetWeek, {I(N(F_DateCreateDate, {I(2021), I(12), I(31)}))}), 52);
    EXPECT_EQ(N(F_DateGetDayOfYear, {I(N(F_DateCreateDate, {I(2021), I(1), I(1)}))}), 1);
    const double jan2 = Create(2021, 1, 2, 5, 0, 0);
    // One full day plus five hours makes 29; the minutes and seconds below count the same span.
    EXPECT_EQ(N(F_DateGetHourOfYear, {I(jan2)}), 29);
    EXPECT_EQ(N(F_DateGetMinuteOfYear, {I(jan2)}), 29 * 60);
    EXPECT_EQ(N(F_DateGetSecondOfYear, {I(jan2)}), 29 * 3600);
    EXPECT_EQ(N(F_DateDaysInMonth, {I(N(F_DateCreateDate, {I(2024), I(2), I(3)}))}), 29);
    EXPECT_EQ(N(F_DateDaysInMonth, {I(N(F_DateCreateDate, {I(2100), I(2), I(3)}))}), 28);
    EXPECT_EQ(N(F_DateDaysInYear, {I(N(F_DateCreateDate, {I(2000), I(5), I(3)}))}), 366);
    EXPECT_EQ(N(F_DateLeapYear, {I(N(F_DateCreateDate, {I(1900 + 200), I(5), I(3)}))}), 0);
    // Spans, comparisons and parts.
    EXPECT_EQ(N(F_DateMonthSpan, {I(100.0), I(100.0 + 30.4375)}), 1.0);
    EXPECT_EQ(N(F_DateDaySpan, {I(5.0), I(2.0)}), 3.0);
    // Dates compare by whole days, so both values are day 10; the time comparison below uses the
    // fractions alone, .75 against .25.
    EXPECT_EQ(N(F_DateCompareDate, {I(10.9), I(10.1)}), 0);
    EXPECT_EQ(N(F_DateCompareTime, {I(10.75), I(3.25)}), 1);
    EXPECT_EQ(N(F_DateCompareDateTime, {I(NAN), I(1.0)}), -1);
    // Cut towards zero; rounding down would give -3.
    EXPECT_EQ(N(F_DateDateOf, {I(-2.5)}), -2);
    const double v = Create(2021, 5, 6, 7, 8, 9);
    // Taking the time of v leaves a bare day fraction, which as a serial lies far before 1970 and
    // cannot be decomposed.
    EXPECT_EQ(N(F_DateGetHour, {I(N(F_DateTimeOf, {I(v)}))}), -1);
    EXPECT_EQ(TextOf(Call(F_DateTimeString, {I(N(F_DateTimeOf, {I(v)}))})), "invalid time");
    // A bare time decomposes to its own time of day.
    const double t = N(F_DateCreateTime, {I(7), I(8), I(9)});
    EXPECT_EQ(N(F_DateGetHour, {I(t)}), 7);
    EXPECT_EQ(N(F_DateGetSecond, {I(t)}), 9);
    EXPECT_EQ(N(F_DateCompareTime, {I(t), I(v)}), 0);
}

TEST(DateBuiltins, CurrentMomentTextAndToday) {
    setenv("LC_ALL", "C", 1);  // the user's locale, read once when the first date text is made
    Zone zone("UTC", false);
    const double now = N(F_DateCurrentDateTime, {});
    const double date = N(F_DateCurrentDate, {});
    const double later = N(F_DateCurrentTime, {});
    // 2.0 / 86400 is two seconds in days, room for the clock to tick between the calls.
    EXPECT_TRUE(date == now || date - now < 2.0 / 86400);
    EXPECT_TRUE(later - now < 2.0 / 86400);
    EXPECT_EQ(N(F_DateIsToday, {I(now)}), 1);
    EXPECT_EQ(N(F_DateIsToday, {I(now - 1)}), 0);
    const std::tm* tm = Date_GetNow();
    EXPECT_EQ(N(F_DateGetYear, {I(now)}), tm->tm_year + 1900);
    // Date text in the user's locale (C here); the process locale stays as it was.
    const double v = Create(2021, 5, 6, 7, 8, 9);
    // The C locale writes the month first, so this is 6 May; the long form below pads the
    // one-digit day with a space.
    EXPECT_EQ(TextOf(Call(F_DateDateString, {I(v)})), "05/06/21");
    EXPECT_EQ(TextOf(Call(F_DateTimeString, {I(v)})), "07:08:09");
    EXPECT_EQ(TextOf(Call(F_DateDateTimeString, {I(v)})), "Thu May  6 07:08:09 2021");
}

TEST(DateBuiltins, RegisteredRunAndRegistryPath) {
    // Empties the registry first, so the count and the positions below belong to this registration
    // alone.
    Function_FreeAll();
    DateFunctions_Register();
    EXPECT_EQ(Function_Count(), 49);
    EXPECT_STREQ(Function_Records()[0].name, "date_current_datetime");
    EXPECT_STREQ(Function_Records()[48].name, "date_get_timezone");
    Zone zone("UTC", false);
    EXPECT_EQ(CallByName("date_create_datetime", {I(1970), I(1), I(1), I(0), I(0), I(0)}).val, 25569 + 0.5 / 86400);
    EXPECT_EQ(CallByName("date_get_second", {I(25569 + 0.5 / 86400)}).val, 0);
    Function_FreeAll();
}
