#pragma once
// The leaderboard service and the store links. On this platform the leaderboard is a file,
// <writable>/leaderboard.txt, that reported scores are appended to; showing it is recorded as
// an event and finishes at the next frame; the store links are recorded, never opened. The
// authentication and report messages are the service's own, on the system log.

#include <cstdint>
#include <string>

class GameCenterHelper
{
public:
    // The shared instance, made and initialised on the first call; never deleted.
    static GameCenterHelper* sharedGameCenterHelper();

    // Whether the service exists here (it does unless a test says otherwise before the first
    // call of sharedGameCenterHelper).
    bool isGameCenterAvailable();
    GameCenterHelper* init();
    void authenticationChanged();
    void authenticateLocalUser();
    void showLeaderboard();
    void leaderboardViewControllerDidFinish();
    void reportScore(std::int64_t score, const std::string& category);
    void showAppStore();
    void showRateUs();
    bool gameCenterAvailable() const { return m_gameCenterAvailable; }

    // Test seams standing in for the device: whether the service exists at all.
    static void setServiceAvailable(bool available);
    bool isLocalPlayerAuthenticated() const { return m_localPlayerAuthenticated; }
    bool canShowLeaderboard() const { return m_canShowLeader; }

private:
    GameCenterHelper() = default;

    bool m_gameCenterAvailable = false;
    bool m_userAuthenticated = false;
    bool m_canShowLeader = false;
    // The service's own state of the local player, which its notification reports.
    bool m_localPlayerAuthenticated = false;
    bool m_registeredForNotifications = false;
};
