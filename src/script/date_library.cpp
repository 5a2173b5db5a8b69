// Date objects of the script-object runtime: UTC only. The constructor, Date.now (whole seconds),
// Date.UTC, Date.parse of one fixed text form and Date.prototype.toISOString; every other method of
// Date.prototype throws ReferenceError "unimplemented function".
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/gc.h"
#include "core/js_call.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/library_objects.h"
#include "script/utf16_string.h"
#include "core/fresh_state.h"

namespace {
constexpr double kMsPerDay = 86400000.0;

// Holds the prototype that CreateDate gives to new dates. JS_InitDate sets it, and while it is
// null CreateDate leaves the prototype chosen by JS_NewClassObject.
struct DateState {
    QDObjectBase* prototype = nullptr;
};
DateState s_date;

bool Finite(double d) { return std::isfinite(d); }
// The standard's modulo: the result has the sign of the divisor.
double Modulo(double a, double b) {
    // fmod keeps the sign of a, so a negative remainder is shifted up by b: Modulo(-1, 12) goes
    // from -1 to 11. The callers here pass a positive b, which puts the result in the range from 0
    // up to b.
    const double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}
double Day(double t) { return std::floor(t / kMsPerDay); }
double DaysInYear(double y) {
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) != 0) return 366;
    if (std::fmod(y, 400) != 0) return 365;
    return 366;
}
double DayFromYear(double y) {
    // Counts 365 days a year from 1970, then adds the leap days of the years already finished. For
    // 1973 that is 1095 + 1 = 1096, as 1972 has ended; for 1972 itself it is 730. floor rather
    // than truncation keeps it right before 1970: 1968 gives -730 - 1 = -731.
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}
double TimeFromYear(double y) { return kMsPerDay * DayFromYear(y); }
double YearFromTime(double t) {
    // The average year length gives a first guess that can be off near a year boundary, and the
    // two loops then correct it in either direction. At the start of 1971, 365 / 365.2425 rounds
    // down to 0 and suggests 1970; the second loop sees that 1971 has begun and moves on.
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    while (TimeFromYear(y) > t) --y;
    while (TimeFromYear(y + 1) <= t) ++y;
    return y;
}
bool InLeapYear(double t) { return DaysInYear(YearFromTime(t)) == 366; }
double DayWithinYear(double t) { return Day(t) - DayFromYear(YearFromTime(t)); }
// Days before the first of each month, in a common year.
const int kMonthStart[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
// m counts from 0, so the leap day is added from March (2) onwards.
double MonthStart(int m, bool leap) { return kMonthStart[m] + (leap && m >= 2 ? 1 : 0); }
// Walks forward to the last month that starts on or before the day. Day 59 of a common year is 1
// March, since March starts at 59. In a leap year March starts at 60, so the same day stays in
// February and DateFromTime makes it 59 - 31 + 1 = 29.
int MonthFromTime(double t) {
    const double d = DayWithinYear(t);
    const bool leap = InLeapYear(t);
    int m = 0;
    while (m < 11 && d >= MonthStart(m + 1, leap)) ++m;
    return m;
}
double DateFromTime(double t) { return DayWithinYear(t) - MonthStart(MonthFromTime(t), InLeapYear(t)) + 1; }

double MakeTime(double h, double m, double s, double ms) {
    if (!Finite(h) || !Finite(m) || !Finite(s) || !Finite(ms)) return JS_NaN();
    // Fields beyond their usual range are not rejected but carry over: 25 hours gives 90000000 ms,
    // one day and one hour.
    return std::floor(h) * 3600000.0 + std::floor(m) * 60000.0 + std::floor(s) * 1000.0 + std::floor(ms);
}
// Months count from 0 and may lie outside the year. Month 12 of 2020 becomes month 0 of 2021, and
// month -1 becomes month 11 of the year before. The date is simply added, so date 0 is the last
// day of the previous month.
double MakeDay(double year, double month, double date) {
    if (!Finite(year) || !Finite(month) || !Finite(date)) return JS_NaN();
    year = std::floor(year);
    month = std::floor(month);
    date = std::floor(date);
    const double y = year + std::floor(month / 12);
    // Modulo keeps mn between 0 and 11, which MonthStart needs to index its table.
    const int mn = static_cast<int>(Modulo(month, 12));
    if (std::fabs(y) > 400000) return JS_NaN();  // far beyond any time value a Date can hold
    const double day = DayFromYear(y) + MonthStart(mn, DaysInYear(y) == 366);
    return day + date - 1;
}
double MakeDate(double day, double time) {
    if (!Finite(day) || !Finite(time)) return JS_NaN();
    return day * kMsPerDay + time;
}
double TimeClip(double t) {
    // The limit is 100 million days on either side of 1970. Anything outside it becomes NaN, the
    // form an invalid date has throughout this code.
    if (!Finite(t) || std::fabs(t) > 8.64e15) return JS_NaN();
    return std::floor(t);
}

// The clock is read in whole seconds, so the result is a multiple of 1000 and two calls within a
// second can be equal.
double NowMs() { return static_cast<double>(std::time(nullptr)) * 1000.0; }

double RealArg(int argc, RValue* args, int i, double absent) {
    // The default stands in for an argument that was not passed. One that was passed is converted,
    // even if it is undefined.
    if (i >= argc) return absent;
    BuiltinArgs a{args, argc};
    return a.At(i).Real();
}

double FieldsTime(int argc, RValue* args, double absentYear, double absentMonth) {
    double year = RealArg(argc, args, 0, absentYear);
    const double month = RealArg(argc, args, 1, absentMonth);
    const double date = RealArg(argc, args, 2, 1);
    const double h = RealArg(argc, args, 3, 0), mi = RealArg(argc, args, 4, 0);
    const double s = RealArg(argc, args, 5, 0), ms = RealArg(argc, args, 6, 0);
    // Years 0 to 99 mean the 1900s: 99 becomes 1999, while 100 stays as it is. ParseText does not
    // come through here, so a written year 0099 remains 99.
    if (!std::isnan(year) && year >= 0 && year <= 99) year += 1900;
    return TimeClip(MakeDate(MakeDay(year, month, date), MakeTime(h, mi, s, ms)));
}

// Reads text of the form YYYY-MM-DDTHH:MM:SS.mmm with an optional offset; every field read so far counts.
double ParseText(const char* text) {
    double field[7] = {1970, 1, 1, 0, 0, 0, 0};
    double offsetSign = 0, offsetH = 0, offsetM = 0;
    CodePointReader r(text ? text : "");
    // Reads exactly n digits and writes out only when all of them were there, so a field cut short
    // keeps its default.
    auto digits = [&](int n, double* out) {
        double v = 0;
        for (int i = 0; i < n; ++i) {
            const uint32_t c = r.Next();
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        *out = v;
        return true;
    };
    // The separator expected before each field, with 0 for the year, which has none. This table,
    // the widths and the field defaults share one index and must be changed together.
    const char leads[7] = {0, '-', '-', 'T', ':', ':', '.'};
    const int widths[7] = {4, 2, 2, 2, 2, 2, 3};
    int step = 0;
    for (; step < 7; ++step) {
        // The first mismatch ends the reading and the remaining fields keep their defaults.
        // "2020-02" stops at the third field and means midnight on 1 February 2020.
        if (leads[step] && r.Next() != static_cast<uint32_t>(leads[step])) break;
        double v = 0;
        if (!digits(widths[step], &v)) break;
        field[step] = v;
    }
    // An offset is looked for once all seven fields, milliseconds included, have been read.
    if (step == 7) {
        const uint32_t c = r.Next();
        if (c == '+' || c == '-') {
            double h = 0, m = 0;
            if (digits(2, &h)) {
                offsetSign = c == '+' ? 1 : -1;
                offsetH = h;
                const char* mark = r.cursor;
                if (r.Next() == ':' && digits(2, &m)) offsetM = m;
                else r.cursor = mark;
            }
        }
    }
    // The text counts months from 1 and MakeDay from 0, hence the subtraction.
    const double t = MakeDate(MakeDay(field[0], field[1] - 1, field[2]), MakeTime(field[3], field[4], field[5], field[6]));
    // Local time ahead of UTC has to be moved back: 12:00 with +02:00 becomes 10:00, and with
    // -02:00 it becomes 14:00.
    return t - offsetSign * MakeTime(offsetH, offsetM, 0, 0);
}

QDObjectBase* CreateDate(RValue* out, double time) {
    QDObjectBase* obj = JS_NewClassObject(out, "Date");
    if (s_date.prototype) JS_SetPrototype(obj, s_date.prototype);
    obj->flags |= OBJECT_FLAG_EXTENSIBLE;
    // The time value lives in a property of this name, and Date_ToISOString finds it by the same
    // text, so the two must stay alike.
    obj->AddReal("[[PrimitiveValue]]", time, 0);
    return obj;
}

// Shared by new Date and the plain call. No argument means now, a single string is parsed, another
// single value is taken as milliseconds, and two or more are calendar fields.
void ConstructInto(RValue& result, int argc, RValue* args) {
    double t;
    if (argc == 0) {
        t = NowMs();
    } else if (argc == 1) {
        if (args[0].Kind() == VALUE_STRING) t = ParseText(RValue_GetText(&args[0]));
        else t = RealArg(argc, args, 0, 0);
    } else {
        t = FieldsTime(argc, args, 0, 0);
        // Converting a field may have thrown. The date is still built, with time 0, and the
        // exception stays in flight for the caller.
        if (JS_ExceptionInFlight()) t = 0;
    }
    RValue made;
    CreateDate(&made, t);
    result = std::move(made);
}

void DateConstruct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* args) { ConstructInto(result, argc, args); }

QD_BUILTIN(Date_Call) {
    RValue made = RValue::Undefined();
    ConstructInto(made, argc, args);
    if (made.Kind() != VALUE_OBJECT) return;
    RValue text = RValue::Undefined();
    // The result is written only when the conversion reports JS_DONE, so a failed one leaves it
    // unchanged.
    if (F_JS_ToString(&text, &made) == JS_DONE) result = std::move(text);
}

QD_BUILTIN(Date_Now) { RValue_SetReal(&result, NowMs()); }
QD_BUILTIN(Date_UTC) { RValue_SetReal(&result, FieldsTime(argc, args, 0, 0)); }
QD_BUILTIN(Date_Parse) {
    BuiltinArgs a{args, argc};
    const char* text = argc > 0 ? a.Text() : "";
    RValue_SetReal(&result, ParseText(text));
}

// Casting a double that does not fit an int32 is undefined in C++, so values out of range become
// 0. NaN fails both comparisons and takes the same path.
int32_t Int32Of(double d) { return d > -2147483649.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : 0; }

QD_BUILTIN(Date_ToISOString) {
    QDObjectBase* obj = JS_ThisObject(self);
    const RValue* p = obj ? JS_OwnSlot(obj, Variable_LookupSlot(obj, "[[PrimitiveValue]]")) : nullptr;
    if (!p || p->kind == VALUE_UNSET) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    RValue n = RValue::Undefined();
    F_JS_ToNumber(&n, p);
    // Whatever does not convert to a real number is treated as NaN and so ends in the RangeError
    // below.
    const double t = n.Kind() == VALUE_REAL ? n.val : JS_NaN();
    if (!Finite(t)) {
        // No calendar fields exist for an invalid time.
        JS_ThrowRangeError("NoMessage");
        return;
    }
    // Modulo keeps the time of day positive before 1970: for t = -1 it is 86399999, and the text
    // reads 1969-12-31T23:59:59.999Z.
    const double timeInDay = Modulo(t, kMsPerDay);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", Int32Of(YearFromTime(t)), MonthFromTime(t) + 1,
                  Int32Of(DateFromTime(t)), Int32Of(std::floor(timeInDay / 3600000.0)),
                  Int32Of(Modulo(std::floor(t / 60000.0), 60)), Int32Of(Modulo(std::floor(t / 1000.0), 60)),
                  Int32Of(Modulo(t, 1000)));
    RValue_SetString(&result, text);
}
}  // namespace

void JS_InitDate() {
    RValue protoValue;
    QDObjectBase* proto = JS_NewClassObject(&protoValue, "Date");
    s_date.prototype = proto;
    const char* const methods[] = {
        "toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString", "toLocaleTimeString",
        "valueOf", "getTime", "getFullYear", "getUTCFullYear", "getMonth", "getUTCMonth", "getDate", "getUTCDate",
        "getDay", "getUTCDay", "getHours", "getUTCHours", "getMinutes", "getUTCMinutes", "getSeconds",
        "getUTCSeconds", "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset", "setTime",
        "setMilliseconds", "setUTCMilliseconds", "setSeconds", "setUTCSeconds", "setMinutes", "setUTCMinutes",
        "setHours", "setUTCHours", "setDate", "setUTCDate", "setMonth", "setUTCMonth", "setFullYear",
        "setUTCFullYear", "toUTCString", "toISOString", "toJSON",
    };
    // Each listed name gets a method, so scripts find them all on the prototype; the strcmp picks
    // out the one with a real implementation.
    for (const char* m : methods)
        JS_AddMethod(proto, m, std::strcmp(m, "toISOString") == 0 ? Date_ToISOString : JS_Unimplemented, 0,
                     PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    RValue ctorValue;
    CScriptRef* ctor = JS_NewConstructor(&ctorValue, proto, Date_Call, 7,
                                         DateConstruct, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_AddMethod(ctor, "now", Date_Now, 0, 0);
    JS_AddMethod(ctor, "UTC", Date_UTC, 7, 0);
    JS_AddMethod(ctor, "parse", Date_Parse, 0, 0);
    JS_BindGlobal("Date", ctor, 0);
}

void JS_ResetDateState() { State_MakeFresh(&s_date); }
