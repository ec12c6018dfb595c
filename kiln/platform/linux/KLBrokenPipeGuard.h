#pragma once
// Held around the engine's calls into the window system. Writing to a connection the server
// has closed raises SIGPIPE, whose default action ends the process silently before Xlib sees the
// error and the engine can say what happened. While a guard lives, SIGPIPE is blocked in the
// calling thread only, so such a write fails with EPIPE instead; a SIGPIPE it raised is taken
// before the thread's mask is put back. The process's disposition, the program's own threads and
// the programs it starts see nothing of it, and a SIGPIPE that was pending before stays pending.
// A thread the graphics library starts inside a guarded call inherits the calling thread's mask
// and so keeps SIGPIPE blocked for its life. Guards may nest.

#include <signal.h>

namespace kiln
{

class KLBrokenPipeGuard
{
public:
    KLBrokenPipeGuard();
    ~KLBrokenPipeGuard();

private:
    KLBrokenPipeGuard(const KLBrokenPipeGuard&) = delete;
    KLBrokenPipeGuard& operator=(const KLBrokenPipeGuard&) = delete;

    sigset_t m_previousMask;
    bool m_bWasPending;
};

} // namespace kiln
