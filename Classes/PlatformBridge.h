#pragma once
// The plain functions through which the game reaches the platform's services: the leaderboard,
// the store links and the ads. Each takes plain values, works on a shared instance made on
// first use and reports nothing back. The platform layer defines them.

void iosAuthenticateLocalUser();
void iosShowLeaderboard();
void iosReportScore(int score);
void iosShowAppStore();
void iosShowRateUs();

void iosStartRequestBanner();
void iosStartRequestUpBanner();
void iosSetUpBannerHidden(bool hidden);
void iosShowInterstitial();
