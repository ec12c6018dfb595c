/*
 * Blocks SIGPIPE in the calling thread and notes whether one was already pending. On destruction,
 * it takes a SIGPIPE only if one became pending while the guard lived, then restores the old mask
 * and the caller's errno.
 */
#include "kiln/platform/linux/KLBrokenPipeGuard.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

namespace kiln
{

namespace
{

sigset_t brokenPipeSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool isBrokenPipePending()
{
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

} // namespace

KLBrokenPipeGuard::KLBrokenPipeGuard()
{
    const sigset_t pipe = brokenPipeSignal();
    pthread_sigmask(SIG_BLOCK, &pipe, &m_previousMask);
    m_bWasPending = isBrokenPipePending();
}

KLBrokenPipeGuard::~KLBrokenPipeGuard()
{
    const int callersErrno = errno;
    if (!m_bWasPending && isBrokenPipePending())
    {
        const sigset_t pipe = brokenPipeSignal();
        const timespec now = {0, 0};
        // The zero timeout makes this take only the SIGPIPE already pending, without waiting; an
        // interrupted call is retried.
        while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR)
        {
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    errno = callersErrno;
}

} // namespace kiln
