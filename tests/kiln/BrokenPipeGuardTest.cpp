// The guard the engine holds around its calls into the window system: a write to a closed
// connection under it fails instead of ending the process by SIGPIPE, and afterwards the
// thread's mask and pending signals are as the program left them.

#include "kiln/platform/linux/KLBrokenPipeGuard.h"
#include "tests/common/ChildProcess.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>

TEST(BrokenPipeGuardTest, AWriteToAClosedPipeFailsUnderItAndLeavesTheSignalsAsTheyWere)
{
    const std::string folder = makeTempFolder();
    // Whether the program had SIGPIPE blocked, and one pending, before the guards.
    for (bool pendingBefore : {false, true})
    {
        const ChildResult result =
            runInChild(folder,
                       [&]
                       {
                           signal(SIGPIPE, SIG_DFL);
                           sigset_t pipeSignal;
                           sigemptyset(&pipeSignal);
                           sigaddset(&pipeSignal, SIGPIPE);
                           pthread_sigmask(pendingBefore ? SIG_BLOCK : SIG_UNBLOCK, &pipeSignal, nullptr);
                           if (pendingBefore)
                           {
                               raise(SIGPIPE);
                           }
                           int ends[2];
                           CHILD_CHECK(pipe(ends) == 0);
                           close(ends[0]);
                           {
                               kiln::KLBrokenPipeGuard outer;
                               {
                                   kiln::KLBrokenPipeGuard inner;
                                   CHILD_CHECK(write(ends[1], "x", 1) == -1 && errno == EPIPE);
                               }
                               CHILD_CHECK(write(ends[1], "x", 1) == -1 && errno == EPIPE);
                           }
                           sigset_t mask;
                           pthread_sigmask(SIG_BLOCK, nullptr, &mask);
                           CHILD_CHECK(sigismember(&mask, SIGPIPE) == (pendingBefore ? 1 : 0));
                           sigset_t pending;
                           sigpending(&pending);
                           CHILD_CHECK(sigismember(&pending, SIGPIPE) == (pendingBefore ? 1 : 0));
                           return 0;
                       });
        // 1013: ended by SIGPIPE.
        EXPECT_EQ(result.exitCode, 0) << (pendingBefore ? "pending before" : "unblocked before");
    }
}
