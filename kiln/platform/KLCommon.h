#pragma once
// Process-wide services beside the frame loop: the engine's log, the platform's system log and
// the time of day that frames are measured with.

#include <cstdint>

namespace kiln
{

// Maximum length of one log message; longer messages are cut.
constexpr int kMaxLogLen = 16 * 1024;

// Writes "Kiln: ", the formatted message (at most 16383 characters) and a newline to
// standard output.
void KLLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// The platform's system log, where a device keeps what concerns its developers rather than its
// player (the surface's size, the renderer's end). A line goes as it stands, with no prefix and
// cut like the engine's log, to the writer the application installs, else to standard output.
void KLSystemLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// Takes one line without its newline. Null: standard output again.
using KLSystemLogWriter = void (*)(const char* line);
void setSystemLogWriter(KLSystemLogWriter writer);

// The time-of-day record.
struct kl_timeval
{
    std::int64_t tv_sec;
    std::int32_t tv_usec;
};

// Fills the record with the time of day (the virtual time while one is set); a null record is
// left alone. The second argument is ignored. Always 0.
int getTimeOfDay(kl_timeval* tp, void* tzp);

// Deterministic runs replace the time of day with a virtual time that moves only when it is
// set again; null returns to the real clock.
void setVirtualTimeOfDay(const kl_timeval* time);
bool isVirtualTimeOfDay();

// The run's clock, in microseconds: the virtual time of a deterministic run, else a clock that
// never jumps back (a wall clock set back would move events out of order). For spans and for
// ordering events within the run; its zero means nothing.
std::int64_t runClockMicroseconds();

} // namespace kiln
