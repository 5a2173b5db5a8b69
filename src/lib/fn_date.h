// Date and time built-ins. A DateTimeValue is a real counting days since 30 December 1899 00:00 UTC
// (25569 is 1970-01-01); it always names a UTC instant, and the zone setting only changes how calendar
// fields are read and written. Supported moments: from 1970-01-01 00:00:00 UTC (from 1969-12-31 12:00:00
// in UTC mode) to 3001-01-19 07:59:59 UTC (20:59:59 in UTC mode).
#pragma once
#include "core/builtin_handler.h"
#include <cstdint>
#include <ctime>
#include "lib/fn_math.h"

// True while calendar fields are local time (the start value); false for UTC.
bool Date_UseLocalTime();
void Date_SetUseLocalTime(bool local);
// Back to local time.
void Date_ResetState();

double DateTime_FromSeconds(int64_t seconds);
// Seconds since 1970 of a value, truncated toward zero; false when the value names no 64-bit count.
bool DateTime_ToSeconds(double value, int64_t* seconds);
bool Date_IsLeapYear(int32_t year);
bool Date_IsValid(int32_t day, int32_t month, int32_t year);
int32_t Date_SecondsOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
// Calendar fields of a moment (local time or UTC); false outside the supported moments.
bool Date_Decompose(int64_t seconds, bool local, std::tm* out);
// The current time decomposed in the current zone (a per-thread record, valid until the next call).
const std::tm* Date_GetNow();

// Registers the date built-ins (in the order the misc group registers them).
void DateFunctions_Register();

QD_BUILTIN(F_DateCurrentDateTime); QD_BUILTIN(F_DateCurrentDate); QD_BUILTIN(F_DateCurrentTime);
QD_BUILTIN(F_DateCreateDateTime); QD_BUILTIN(F_DateCreateDate); QD_BUILTIN(F_DateCreateTime);
QD_BUILTIN(F_DateValidDateTime); QD_BUILTIN(F_DateValidDate); QD_BUILTIN(F_DateValidTime);
QD_BUILTIN(F_DateIncYear); QD_BUILTIN(F_DateIncMonth); QD_BUILTIN(F_DateIncWeek); QD_BUILTIN(F_DateIncDay);
QD_BUILTIN(F_DateIncHour); QD_BUILTIN(F_DateIncMinute); QD_BUILTIN(F_DateIncSecond);
QD_BUILTIN(F_DateGetYear); QD_BUILTIN(F_DateGetMonth); QD_BUILTIN(F_DateGetWeek); QD_BUILTIN(F_DateGetDay);
QD_BUILTIN(F_DateGetHour); QD_BUILTIN(F_DateGetMinute); QD_BUILTIN(F_DateGetSecond); QD_BUILTIN(F_DateGetWeekday);
QD_BUILTIN(F_DateGetDayOfYear); QD_BUILTIN(F_DateGetHourOfYear); QD_BUILTIN(F_DateGetMinuteOfYear);
QD_BUILTIN(F_DateGetSecondOfYear);
QD_BUILTIN(F_DateYearSpan); QD_BUILTIN(F_DateMonthSpan); QD_BUILTIN(F_DateWeekSpan); QD_BUILTIN(F_DateDaySpan);
QD_BUILTIN(F_DateHourSpan); QD_BUILTIN(F_DateMinuteSpan); QD_BUILTIN(F_DateSecondSpan);
QD_BUILTIN(F_DateCompareDateTime); QD_BUILTIN(F_DateCompareDate); QD_BUILTIN(F_DateCompareTime);
QD_BUILTIN(F_DateDateOf); QD_BUILTIN(F_DateTimeOf);
QD_BUILTIN(F_DateDateTimeString); QD_BUILTIN(F_DateDateString); QD_BUILTIN(F_DateTimeString);
QD_BUILTIN(F_DateDaysInMonth); QD_BUILTIN(F_DateDaysInYear); QD_BUILTIN(F_DateLeapYear); QD_BUILTIN(F_DateIsToday);
QD_BUILTIN(F_DateSetTimezone); QD_BUILTIN(F_DateGetTimezone);
