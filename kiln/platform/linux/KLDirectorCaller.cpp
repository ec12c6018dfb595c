#include "kiln/platform/linux/KLDirectorCaller.h"

#include "kiln/platform/KLDirectorCalls.h"
#include "kiln/platform/linux/AccelerometerSimulation.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>

namespace kiln
{

namespace
{

KLDirectorCaller* s_pSharedDirectorCaller = nullptr;

constexpr std::int64_t kRefreshesPerSecond = 60;
constexpr std::int64_t kNanosPerSecond = 1000000000;
constexpr std::int64_t kMicrosPerSecond = 1000000;
// How far the time of day may move apart from the monotonic clock between two ticks before the
// process counts as having been away. The two only part when the machine sleeps (the monotonic
// clock stands still meanwhile) or the clock is set; read one after the other they differ by
// next to nothing. A sleep or a step shorter than this moves the game by less than the slowest
// frame the engine asks for, the paused director's quarter of a second.
constexpr std::int64_t kAwayMicros = kMicrosPerSecond / 4;

// The time of day as the director reads it, in microseconds.
std::int64_t timeOfDayMicros()
{
    kl_timeval now;
    getTimeOfDay(&now, nullptr);
    return now.tv_sec * kMicrosPerSecond + now.tv_usec;
}

std::int64_t monotonicNow()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

// The time of day less the monotonic clock: it holds still while the process runs or is stopped,
// and moves by what the machine slept or the clock was set by.
std::int64_t clockOffsetMicros()
{
    return timeOfDayMicros() - monotonicNow() / (kNanosPerSecond / kMicrosPerSecond);
}

void publishVirtualTime(std::int64_t refreshes)
{
    kl_timeval now;
    now.tv_sec = refreshes / kRefreshesPerSecond;
    now.tv_usec = static_cast<std::int32_t>((refreshes % kRefreshesPerSecond) * kMicrosPerSecond / kRefreshesPerSecond);
    setVirtualTimeOfDay(&now);
}

} // namespace

KLDirectorCaller* KLDirectorCaller::sharedDirectorCaller()
{
    if (s_pSharedDirectorCaller == nullptr)
    {
        s_pSharedDirectorCaller = new KLDirectorCaller();
    }
    return s_pSharedDirectorCaller;
}

void KLDirectorCaller::destroy()
{
    KLDirectorCaller* pCaller = s_pSharedDirectorCaller;
    if (pCaller == nullptr)
    {
        return;
    }
    s_pSharedDirectorCaller = nullptr;
    pCaller->m_bLinked = false;
    if (pCaller->m_bInLoop)
    {
        // The loop is still on this object's stack: it deletes the pump when it ends.
        pCaller->m_bDestroyRequested = true;
        pCaller->stop();
        return;
    }
    delete pCaller;
}

KLDirectorCaller::KLDirectorCaller()
    : m_nInterval(0), m_bLinked(false), m_bStopRequested(false), m_bInLoop(false), m_bDestroyRequested(false),
      m_nextTickNs(0), m_lastClockOffsetMicros(0), m_bVirtualClock(false), m_virtualRefreshes(0), m_nextVirtualTick(0),
      m_pRunLoopSource(nullptr), m_pMakeCurrent(nullptr)
{
}

void KLDirectorCaller::startMainLoop()
{
    relink();
}

void KLDirectorCaller::setAnimationInterval(double seconds)
{
    const double refreshes = std::floor(seconds * kRefreshesPerSecond);
    // Out-of-range and non-numbers have no integer interval; they are held to its range.
    if (!(refreshes >= 0.0))
    {
        m_nInterval = 0;
    }
    else if (refreshes >= static_cast<double>(INT_MAX))
    {
        m_nInterval = INT_MAX;
    }
    else
    {
        m_nInterval = static_cast<int>(refreshes);
    }
    relink();
}

void KLDirectorCaller::doCaller()
{
    if (m_pMakeCurrent != nullptr)
    {
        m_pMakeCurrent();
    }
    klDirectorCalls().mainLoop();
}

std::int64_t KLDirectorCaller::refreshesPerTick() const
{
    // Like a display link, an interval below one refresh ticks at every refresh.
    return m_nInterval < 1 ? 1 : m_nInterval;
}

void KLDirectorCaller::relink()
{
    m_bLinked = true;
    m_lastClockOffsetMicros = clockOffsetMicros();
    m_nextVirtualTick = m_virtualRefreshes + refreshesPerTick();
    m_nextTickNs = monotonicNow() + refreshesPerTick() * kNanosPerSecond / kRefreshesPerSecond;
}

void KLDirectorCaller::setVirtualClock(bool enabled)
{
    m_bVirtualClock = enabled;
    if (enabled)
    {
        m_virtualRefreshes = 0;
        publishVirtualTime(m_virtualRefreshes);
    }
    else
    {
        setVirtualTimeOfDay(nullptr);
    }
    if (m_bLinked)
    {
        relink();
    }
}

void KLDirectorCaller::noticeAway()
{
    // The virtual clock moves only with the ticks: nothing is ever missed on it.
    if (m_bVirtualClock)
    {
        return;
    }
    // A slow frame, or a stop of the process, moves both clocks alike, so only a sleep or a
    // clock set counts.
    const std::int64_t offset = clockOffsetMicros();
    const std::int64_t moved = offset - m_lastClockOffsetMicros;
    m_lastClockOffsetMicros = offset;
    if (moved > kAwayMicros || moved < -kAwayMicros)
    {
        klDirectorCalls().returnedFromAway();
    }
}

void KLDirectorCaller::waitForNextTick()
{
    const std::int64_t refreshes = refreshesPerTick();
    if (m_bVirtualClock)
    {
        m_virtualRefreshes = m_nextVirtualTick;
        m_nextVirtualTick = m_virtualRefreshes + refreshes;
        publishVirtualTime(m_virtualRefreshes);
        return;
    }

    const std::int64_t period = refreshes * kNanosPerSecond / kRefreshesPerSecond;
    const std::int64_t now = monotonicNow();
    if (m_nextTickNs <= now)
    {
        // A late frame waits for the next refresh of the tick grid, as a display link does.
        m_nextTickNs += ((now - m_nextTickNs) / period + 1) * period;
    }
    timespec deadline;
    deadline.tv_sec = static_cast<time_t>(m_nextTickNs / kNanosPerSecond);
    deadline.tv_nsec = static_cast<long>(m_nextTickNs % kNanosPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
        if (m_bStopRequested)
        {
            return;
        }
    }
    m_nextTickNs += period;
}

std::uint64_t KLDirectorCaller::runMainLoop(std::uint64_t frames)
{
    if (!m_bLinked || m_bInLoop)
    {
        return 0;
    }
    m_bStopRequested = false;
    m_bInLoop = true;
    std::uint64_t ticks = 0;
    while (m_bLinked && !m_bStopRequested && (frames == 0 || ticks < frames))
    {
        waitForNextTick();
        if (m_bStopRequested)
        {
            break;
        }
        if (m_pRunLoopSource != nullptr)
        {
            m_pRunLoopSource();
        }
        AccelerometerSimulation::drainSharedPending();
        if (!m_bLinked || m_bStopRequested)
        {
            break;
        }
        noticeAway();
        doCaller();
        ++ticks;
    }
    m_bInLoop = false;
    if (m_bDestroyRequested)
    {
        delete this;
    }
    return ticks;
}

} // namespace kiln
