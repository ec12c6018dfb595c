#include "Classes/PlatformBridge.h"

#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "proj.linux/GameCenterHelper.h"
#include "proj.linux/PlatformServices.h"
#include "tests/common/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

void nextFrame()
{
    PlatformTaskQueue::sharedQueue()->drain();
}

TEST(GameCenterHelperTest, AuthenticationLeaderboardScoresAndLinks)
{
    const std::string folder = makeTempFolder();
    kiln::KLFileUtilsIOS::setWritablePath(folder);

    CaptureStderr();
    iosAuthenticateLocalUser();
    nextFrame();
    iosAuthenticateLocalUser();
    nextFrame();
    EXPECT_EQ(GetCapturedStderr(), "Authenticating local user...\n"
                                   "Authentication changed: player authenticated.\n"
                                   "Authenticating local user...\n"
                                   "Already authenticated!\n");

    // Two presses before the first leaderboard closes show one; after it closes it shows again.
    iosShowLeaderboard();
    iosShowLeaderboard();
    EXPECT_FALSE(GameCenterHelper::sharedGameCenterHelper()->canShowLeaderboard());
    nextFrame();
    EXPECT_TRUE(GameCenterHelper::sharedGameCenterHelper()->canShowLeaderboard());
    iosShowLeaderboard();
    nextFrame();

    CaptureStderr();
    iosReportScore(13);
    EXPECT_EQ(GetCapturedStderr(), "");
    CaptureStderr();
    nextFrame();
    EXPECT_EQ(GetCapturedStderr(), "report score sucessed\n");
    const std::string board = readWholeFile(folder + "leaderboard.txt");
    EXPECT_NE(board.find(" orlune.bestscore 13\n"), std::string::npos) << board;

    iosShowAppStore();
    iosShowRateUs();
    EXPECT_EQ(readWholeFile(folder + "platform-events.log"),
              "authenticate local user\n"
              "leaderboard shown\n"
              "leaderboard closed\n"
              "leaderboard shown\n"
              "leaderboard closed\n"
              "report score 13\n"
              "open url itms-apps://apps.example.org/developer/id1234567891\n"
              "open url itms-apps://apps.example.org/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
              "?id=1234567890&pageNumber=0&sortOrdering=2&type=Purple+Software&mt=8\n");

    // A score that cannot be written is reported as failed.
    kiln::KLFileUtilsIOS::setWritablePath(folder + "leaderboard.txt/");
    CaptureStderr();
    iosReportScore(14);
    nextFrame();
    EXPECT_EQ(GetCapturedStderr(), "report score failed\n");
    kiln::KLFileUtilsIOS::setWritablePath("");
}

int reportWithoutTheService(const std::string& folder)
{
    kiln::KLFileUtilsIOS::setWritablePath(folder);
    GameCenterHelper::setServiceAvailable(false);
    iosAuthenticateLocalUser();
    iosShowLeaderboard();
    iosReportScore(5);
    nextFrame();
    return readWholeFile(folder + "platform-events.log") == "report score 5\n" ? 0 : 1;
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
