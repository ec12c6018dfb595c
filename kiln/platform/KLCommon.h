#pragma once
// Process-wide services beside the frame loop: the engine's log and the time of day that
// frames are measured with.

#include <cstdint>

namespace kiln
{

// Maximum length of one log message; longer messages are cut.
constexpr int kMaxLogLen = 16 * 1024;

// Writes "Kiln: ", the formatted message (at most 16383 characters) and a newline to
// standard output.
void KLLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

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

} // namespace kiln
