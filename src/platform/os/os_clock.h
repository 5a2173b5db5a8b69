// Clocks of the operating system: the monotonic clock that the game clock rests on, the timed wait,
// and the calendar of the user: local time and date texts in the user's locale.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

// Nanoseconds of the monotonic clock (arbitrary origin; never goes back).
int64_t OS_MonotonicNanos();
// Relative wait of us microseconds on the monotonic clock; a signal does not cut it short.
void OS_SleepMicros(int64_t us);
// Waits until the monotonic clock (OS_MonotonicNanos) reads `nanos`; a signal does not cut it short.
void OS_SleepUntilNanos(int64_t nanos);
// Timed waits of the calling thread (and of threads it starts later) end within a microsecond of their
// time instead of the system's default 50 us, which lets the kernel gather wake-ups and so delays each
// timed wait by up to that much.
void OS_UsePreciseTimers();
// The local calendar fields of a moment (seconds since 1970); false when the system cannot give them.
bool OS_LocalTime(int64_t seconds, std::tm* out);
// The moment of local calendar fields (tm_isdst -1 lets the system decide); the fields are normalised
// in place. False when the system cannot represent it.
bool OS_LocalTimeToSeconds(std::tm* fields, int64_t* seconds);
// strftime in the user's locale (the process locale is never switched); returns the bytes written
// without the terminator, 0 when the text does not fit.
size_t OS_FormatLocalDate(char* buf, size_t size, const char* format, const std::tm* fields);
