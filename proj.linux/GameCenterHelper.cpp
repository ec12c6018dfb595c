#include "proj.linux/GameCenterHelper.h"

#include "Classes/GameConfig.h"
#include "Classes/PlatformBridge.h"
#include "proj.linux/PlatformServices.h"

#include <ctime>

namespace
{

// Only isGameCenterAvailable reads this. init copies it once, so a change made after the first
// sharedGameCenterHelper call never reaches the shared instance.
bool s_serviceAvailable = true;

std::string leaderboardId()
{
    return gameconfig::setting("LEADERBOARD_ID", "orlune.bestscore");
}

std::string storeId()
{
    return gameconfig::setting("STORE_ID", "1234567890");
}

std::string publisherPageUrl()
{
    return gameconfig::setting("PUBLISHER_URL", "itms-apps://apps.example.org/developer/id1234567891");
}

std::string reviewPageUrl()
{
    return "itms-apps://apps.example.org/WebObjects/MZStore.woa/wa/viewContentsUserReviews?id=" + storeId() +
           "&pageNumber=0&sortOrdering=2&type=Purple+Software&mt=8";
}

} // namespace

void GameCenterHelper::setServiceAvailable(bool available)
{
    s_serviceAvailable = available;
}

GameCenterHelper* GameCenterHelper::sharedGameCenterHelper()
{
    // The function-local static runs init exactly once, on the first call, even when several
    // callers arrive at once.
    static GameCenterHelper* helper = (new GameCenterHelper())->init();
    return helper;
}

bool GameCenterHelper::isGameCenterAvailable()
{
    return s_serviceAvailable;
}

GameCenterHelper* GameCenterHelper::init()
{
    m_gameCenterAvailable = isGameCenterAvailable();
    // Stands for the registration with the authentication notification.
    m_registeredForNotifications = m_gameCenterAvailable;
    m_canShowLeader = true;
    return this;
}

// Brings m_userAuthenticated in line with m_localPlayerAuthenticated and logs only when they
// differed, so a repeated call with no change logs nothing.
void GameCenterHelper::authenticationChanged()
{
    if (m_localPlayerAuthenticated && !m_userAuthenticated)
    {
        platformLog("Authentication changed: player authenticated.");
        m_userAuthenticated = true;
    }
    else if (!m_localPlayerAuthenticated && m_userAuthenticated)
    {
        platformLog("Authentication changed: player not authenticated");
        m_userAuthenticated = false;
    }
}

void GameCenterHelper::authenticateLocalUser()
{
    if (!m_gameCenterAvailable)
    {
        return;
    }
    platformLog("Authenticating local user...");
    if (m_localPlayerAuthenticated)
    {
        platformLog("Already authenticated!");
        return;
    }
    // Two calls before the queue drains post two tasks. The second task finds both flags already
    // true, so it changes and logs nothing.
    platformRecordEvent("authenticate local user");
    // The service signs the player in and says so through its notification, later.
    PlatformTaskQueue::sharedQueue()->post(
        [this]
        {
            m_localPlayerAuthenticated = true;
            if (m_registeredForNotifications)
            {
                authenticationChanged();
            }
        });
}

void GameCenterHelper::showLeaderboard()
{
    if (!m_gameCenterAvailable || !m_canShowLeader)
    {
        return;
    }
    // Cleared before posting, so another call before the posted close runs returns early rather
    // than showing the board twice.
    m_canShowLeader = false;
    platformRecordEvent("leaderboard shown");
    // The player closes it at once; the close re-arms the button.
    PlatformTaskQueue::sharedQueue()->post([this] { leaderboardViewControllerDidFinish(); });
}

void GameCenterHelper::leaderboardViewControllerDidFinish()
{
    m_canShowLeader = true;
    platformRecordEvent("leaderboard closed");
}

void GameCenterHelper::reportScore(std::int64_t score, const std::string& category)
{
    // For score 420 in category c, the line is the current time in seconds since the epoch, a
    // space, c, a space, then 420.
    const std::string line =
        std::to_string(static_cast<long long>(time(nullptr))) + " " + category + " " + std::to_string(score);
    // Captured by value, so the later log line reports this append's own result.
    const bool reported = platformAppendLine("leaderboard.txt", line);
    platformRecordEvent("report score " + std::to_string(score));
    // The service's completion handler runs later, as on the device.
    PlatformTaskQueue::sharedQueue()->post(
        [reported] { platformLog(reported ? "report score sucessed" : "report score failed"); });
}

void GameCenterHelper::showAppStore()
{
    platformRecordEvent("open url " + publisherPageUrl());
}

void GameCenterHelper::showRateUs()
{
    platformRecordEvent("open url " + reviewPageUrl());
}

void iosAuthenticateLocalUser()
{
    GameCenterHelper::sharedGameCenterHelper()->authenticateLocalUser();
}

void iosShowLeaderboard()
{
    GameCenterHelper::sharedGameCenterHelper()->showLeaderboard();
}

void iosReportScore(int score)
{
    // The int score is widened to 64 bits, and the category is the configured leaderboard id.
    GameCenterHelper::sharedGameCenterHelper()->reportScore(static_cast<std::int64_t>(score), leaderboardId());
}

void iosShowAppStore()
{
    GameCenterHelper::sharedGameCenterHelper()->showAppStore();
}

void iosShowRateUs()
{
    GameCenterHelper::sharedGameCenterHelper()->showRateUs();
}
