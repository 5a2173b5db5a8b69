/*
 * Reads and waits on CLOCK_MONOTONIC, so setting the wall clock neither shortens nor stretches a
 * wait, and converts between epoch seconds and local calendar fields through the C library. Date
 * texts use a locale object that is built on the first format call and kept until the process
 * ends.
 */
#include "platform/os/os_clock.h"

#include <locale.h>
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

int64_t OS_MonotonicNanos() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void OS_SleepMicros(int64_t us) {
    if (us <= 0) return;
    timespec ts;
    ts.tv_sec = time_t(us / 1000000);
    // 1500000 us becomes 1 s and 500000000 ns; the remainder keeps tv_nsec below the full second
    // that the call would reject.
    ts.tv_nsec = long((us % 1000000) * 1000);
    timespec rem;
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &rem) == EINTR) ts = rem;
}

void OS_SleepUntilNanos(int64_t nanos) {
    if (nanos <= 0) return;
    timespec ts;
    ts.tv_sec = time_t(nanos / 1000000000);
    ts.tv_nsec = long(nanos % 1000000000);
    // The deadline is absolute, so an interrupted wait is repeated with the same ts and needs no
    // remainder.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void OS_UsePreciseTimers() { prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL); }

bool OS_LocalTime(int64_t seconds, std::tm* out) {
    const time_t t = static_cast<time_t>(seconds);
    return out && localtime_r(&t, out) != nullptr;
}

bool OS_LocalTimeToSeconds(std::tm* fields, int64_t* seconds) {
    // -1 is also the valid moment one second before 1970; errno, cleared first, tells it from a
    // failure.
    errno = 0;
    const time_t r = mktime(fields);
    if (r == static_cast<time_t>(-1) && errno != 0) return false;
    *seconds = static_cast<int64_t>(r);
    return true;
}

namespace {
locale_t UserLocale() {
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        if (!l) l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}
}  // namespace

size_t OS_FormatLocalDate(char* buf, size_t size, const char* format, const std::tm* fields) {
    if (const locale_t loc = UserLocale()) return strftime_l(buf, size, format, fields, loc);
    return strftime(buf, size, format, fields);
}
