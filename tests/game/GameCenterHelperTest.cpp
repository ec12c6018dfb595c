/*
 * These tests drive the game's platform bridge calls and check what reaches the system log, the
 * leaderboard file and the platform events log in the writable folder. The helper queues its work,
 * so each effect shows only after nextFrame drains the queue. Checks made before and after a drain
 * tell queued work from immediate work. The second case decides on the service inside an exiting
 * child run.
 */
#include "Classes/PlatformBridge.h"

#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "proj.linux/GameCenterHelper.h"
#include "proj.linux/PlatformServices.h"
#include "tests/common/ChildProcess.h"
#include "tests/game/SystemLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace
{

// Runs the tasks the helper queued since the last drain; the checks below depend on queued work
// waiting until then.
void nextFrame()
{
    PlatformTaskQueue::sharedQueue()->drain();
}

TEST(GameCenterHelperTest, AuthenticationLeaderboardScoresAndLinks)
{
    const std::string folder = makeTempFolder();
    kiln::KLFileUtilsIOS::setWritablePath(folder);

    markSystemLog();
    iosAuthenticateLocalUser();
    nextFrame();
    // After the drain the player is already authenticated, so the second call logs that instead of
    // starting again.
    iosAuthenticateLocalUser();
    nextFrame();
    EXPECT_EQ(systemLogSinceMark(), "Authenticating local user...\n"
                                    "Authentication changed: player authenticated.\n"
                                    "Authenticating local user...\n"
                                    "Already authenticated!\n");

    // Two presses before the first leaderboard closes show one; after it closes it shows again.
    iosShowLeaderboard();
    iosShowLeaderboard();
    // While the first leaderboard is open, showing is refused; the drain closes it.
    EXPECT_FALSE(GameCenterHelper::sharedGameCenterHelper()->canShowLeaderboard());
    nextFrame();
    EXPECT_TRUE(GameCenterHelper::sharedGameCenterHelper()->canShowLeaderboard());
    iosShowLeaderboard();
    nextFrame();

    markSystemLog();
    iosReportScore(13);
    // The report is only queued here, so nothing is logged until the drain.
    EXPECT_EQ(systemLogSinceMark(), "");
    markSystemLog();
    nextFrame();
    EXPECT_EQ(systemLogSinceMark(), "report score sucessed\n");
    const std::string board = readWholeFile(folder + "leaderboard.txt");
    // The board line is searched for rather than matched whole, since the test does not pin what
    // comes before the space.
    EXPECT_NE(board.find(" orlune.bestscore 13\n"), std::string::npos) << board;

    iosShowAppStore();
    iosShowRateUs();
    // The events log keeps every step since the folder was set, system log lines included, so the
    // earlier authenticate and leaderboard calls appear too.
    EXPECT_EQ(readWholeFile(folder + "platform-events.log"),
              "system log: Authenticating local user...\n"
              "authenticate local user\n"
              "system log: Authentication changed: player authenticated.\n"
              "system log: Authenticating local user...\n"
              "system log: Already authenticated!\n"
              "leaderboard shown\n"
              "leaderboard closed\n"
              "leaderboard shown\n"
              "leaderboard closed\n"
              "report score 13\n"
              "system log: report score sucessed\n"
              "open url itms-apps://apps.example.org/developer/id1234567891\n"
              "open url itms-apps://apps.example.org/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
              "?id=1234567890&pageNumber=0&sortOrdering=2&type=Purple+Software&mt=8\n");

    // A score that cannot be written (a folder stands where the board goes) is reported as failed.
    const std::string blocked = makeTempFolder();
    // A directory named leaderboard.txt makes writing the board fail.
    ASSERT_EQ(mkdir((blocked + "leaderboard.txt").c_str(), 0755), 0);
    kiln::KLFileUtilsIOS::setWritablePath(blocked);
    markSystemLog();
    iosReportScore(14);
    nextFrame();
    EXPECT_EQ(systemLogSinceMark(), "report score failed\n");
    // Resetting the writable path keeps later tests in this process from writing into the blocked
    // folder.
    kiln::KLFileUtilsIOS::setWritablePath("");
}

int reportWithoutTheService(const std::string& folder)
{
    kiln::KLFileUtilsIOS::setWritablePath(folder);
    // This must come before anything makes the shared helper.
    GameCenterHelper::setServiceAvailable(false);
    iosAuthenticateLocalUser();
    iosShowLeaderboard();
    iosReportScore(5);
    nextFrame();
    const std::string expected = "report score 5\nsystem log: report score sucessed\n";
    // The exit code is 0 only if the events log holds just the score lines, so authenticating and
    // showing the leaderboard must leave no trace.
    return readWholeFile(folder + "platform-events.log") == expected ? 0 : 1;
}

TEST(GameCenterHelperTest, WithoutTheServiceOnlyScoresAreHandedOn)
{
    // The service is looked at once, when the shared helper is made: a freshly started copy of
    // this program runs the case, so that no earlier test has made the helper.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = makeTempFolder();
    EXPECT_EXIT(exit(reportWithoutTheService(folder)), testing::ExitedWithCode(0), "");
}

} // namespace
