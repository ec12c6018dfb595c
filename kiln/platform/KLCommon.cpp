/*
 * Two process-wide services: a log formatted into a fixed buffer, and a time source that a
 * deterministic run can pin. The virtual-time flag and record are shared by getTimeOfDay and
 * runClockMicroseconds. Setting a virtual time freezes both until it is set again or cleared with
 * null. The system log goes to the installed writer when there is one, else to standard output.
 */
#include "kiln/platform/KLCommon.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace kiln
{

namespace
{
bool s_bVirtualTime = false;
kl_timeval s_virtualTime = {0, 0};
KLSystemLogWriter s_systemLogWriter = nullptr;
} // namespace

void KLLog(const char* pszFormat, ...)
{
    std::printf("Kiln: ");
    // vsnprintf is given kMaxLogLen, so it writes at most kMaxLogLen - 1 characters and a
    // terminator; the extra byte and zero fill leave room to spare.
    char szBuf[kMaxLogLen + 1] = {0};
    va_list ap;
    va_start(ap, pszFormat);
    std::vsnprintf(szBuf, kMaxLogLen, pszFormat, ap);
    va_end(ap);
    std::printf("%s", szBuf);
    std::printf("\n");
}

void KLSystemLog(const char* pszFormat, ...)
{
    char szBuf[kMaxLogLen + 1] = {0};
    va_list ap;
    va_start(ap, pszFormat);
    std::vsnprintf(szBuf, kMaxLogLen, pszFormat, ap);
    va_end(ap);
    // The writer gets the bare line; only the standard-output path adds the newline.
    if (s_systemLogWriter != nullptr)
    {
        s_systemLogWriter(szBuf);
        return;
    }
    std::printf("%s\n", szBuf);
}

void setSystemLogWriter(KLSystemLogWriter writer)
{
    s_systemLogWriter = writer;
}

int getTimeOfDay(kl_timeval* tp, void* /*tzp*/)
{
    if (tp == nullptr)
    {
        return 0;
    }
    if (s_bVirtualTime)
    {
        *tp = s_virtualTime;
        return 0;
    }
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    tp->tv_sec = static_cast<std::int64_t>(micros / 1000000);
    tp->tv_usec = static_cast<std::int32_t>(micros % 1000000);
    // Example: -1500000 µs divides to -1 s and -500000 µs, which becomes -2 s and 500000 µs, still
    // 1.5 s before the epoch.
    if (tp->tv_usec < 0)
    {
        // Times before the epoch still keep the microseconds within 0..999999.
        tp->tv_usec += 1000000;
        tp->tv_sec -= 1;
    }
    return 0;
}

void setVirtualTimeOfDay(const kl_timeval* time)
{
    // A null argument only clears the flag; the old record stays but is not read while the flag is
    // off.
    s_bVirtualTime = time != nullptr;
    if (time != nullptr)
    {
        s_virtualTime = *time;
    }
}

bool isVirtualTimeOfDay()
{
    return s_bVirtualTime;
}

std::int64_t runClockMicroseconds()
{
    if (s_bVirtualTime)
    {
        // Example: a virtual time of 3 s and 250000 µs reads as 3250000.
        return s_virtualTime.tv_sec * 1000000 + s_virtualTime.tv_usec;
    }
    // The steady clock's epoch is unspecified, so only differences of this value mean anything.
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(sinceStart).count();
}

} // namespace kiln
