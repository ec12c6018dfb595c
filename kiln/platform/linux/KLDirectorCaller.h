#pragma once
// The frame pump: it stands where a phone has its display link. Once linked (by
// setAnimationInterval or startMainLoop) it ticks every `interval` sixtieths of a second, and
// each tick runs the director's main loop. runMainLoop drives the ticks on the main thread,
// paced with clock_nanosleep on the monotonic clock; a new interval replaces the link, so the
// next tick comes one new interval after the change. A tick that follows time the machine did
// not run means the application was away, as a phone's is in the background: the time of day
// moved apart from the monotonic clock by more than a quarter of a second (the machine slept, or
// the clock was set). The frame of that tick gets no time, as the first frame after a resume,
// instead of the whole gap at once. Any other frame gets all the time since the last one, as a
// display link gives it, however long that was: a frame that took long on a slow machine, one
// after a stop of the process (Ctrl-Z then fg) or a debugger's pause. What a long frame may
// move is for the game to bound. The pump leaves the process's signals alone. In virtual-clock
// mode the pump does not sleep: each tick first moves the time of day on by one frame
// interval, so runs are deterministic. Main thread only, except stop().

#include "kiln/platform/KLCommon.h"

#include <atomic>
#include <cstdint>

namespace kiln
{

class KLDirectorCaller
{
public:
    // The shared pump, created on first use (interval 0 until set).
    static KLDirectorCaller* sharedDirectorCaller();
    // Unlinks and forgets the shared pump. Called during a tick, the loop ends after that tick
    // and the pump goes then.
    static void destroy();

    // Replaces the link by a fresh one at the current interval.
    void startMainLoop();
    // interval = ⌊seconds × 60⌋; then replaces the link as startMainLoop does.
    void setAnimationInterval(double seconds);
    // One tick: the view's context made current, then the director's main loop.
    void doCaller();

    int getInterval() const { return m_nInterval; }
    void setInterval(int interval) { m_nInterval = interval; }
    // Whether a link exists, i.e. whether runMainLoop would tick.
    bool isLinked() const { return m_bLinked; }

    // Ticks until stop() or until `frames` ticks have run (0: no limit). Before each tick
    // the run-loop source runs and the accelerometer samples queued for the main thread are
    // delivered. Returns the number of ticks run; 0 at once when nothing is linked.
    std::uint64_t runMainLoop(std::uint64_t frames = 0);
    // Ends runMainLoop after the current tick (or sleep). Safe from another thread or a
    // signal handler.
    void stop() { m_bStopRequested = true; }

    // Virtual clock on: the time of day becomes a virtual time starting at 0 s that moves
    // only with the ticks of runMainLoop. Off: back to the real clock.
    void setVirtualClock(bool enabled);
    bool isVirtualClock() const { return m_bVirtualClock; }

    // Work the run loop does between ticks (platform events, an input script). Null: none.
    void setRunLoopSource(void (*source)()) { m_pRunLoopSource = source; }
    // Makes the view's GL context current before each frame. Null: nothing to make current.
    void setContextMaker(void (*makeCurrent)()) { m_pMakeCurrent = makeCurrent; }

private:
    KLDirectorCaller();
    ~KLDirectorCaller() = default;
    KLDirectorCaller(const KLDirectorCaller&) = delete;
    KLDirectorCaller& operator=(const KLDirectorCaller&) = delete;

    // Refreshes per tick: the interval, at least one refresh.
    std::int64_t refreshesPerTick() const;
    // The next tick comes one frame interval from now.
    void relink();
    void waitForNextTick();
    // Tells the director when the tick about to run comes after the application was away.
    void noticeAway();

    int m_nInterval;
    bool m_bLinked;
    std::atomic<bool> m_bStopRequested;
    bool m_bInLoop;
    bool m_bDestroyRequested;
    // Real clock: when the next tick is due, in nanoseconds of CLOCK_MONOTONIC.
    std::int64_t m_nextTickNs;
    // Real clock: the time of day less the monotonic clock at the last tick or link, in
    // microseconds.
    std::int64_t m_lastClockOffsetMicros;
    bool m_bVirtualClock;
    // Virtual clock: the time of day in sixtieths of a second, and the refresh of the next tick.
    std::int64_t m_virtualRefreshes;
    std::int64_t m_nextVirtualTick;
    void (*m_pRunLoopSource)();
    void (*m_pMakeCurrent)();
};

} // namespace kiln
