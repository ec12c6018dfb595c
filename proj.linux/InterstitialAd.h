#pragma once
// The ads service's full-screen interstitial on this platform: a placeholder that always loads
// (unless a test makes loads fail), answers at a later frame, and when presented covers the
// window for a second of the run's clock (30 frames of a headless run) before it is dismissed.
// Touches made on it reach nothing until the first frame drawn without it has been presented
// (the application delegate tells the view). No network is used.

#include "proj.linux/IOSAdmob.h"

#include <cstdint>
#include <string>

class InterstitialAd;

// The interstitial's delegate callbacks.
class InterstitialAdDelegate
{
public:
    virtual ~InterstitialAdDelegate() = default;
    virtual void interstitialDidReceiveAd(InterstitialAd* ad) = 0;
    virtual void interstitialDidFailToReceiveAd(InterstitialAd* ad) = 0;
    virtual void interstitialDidDismissScreen(InterstitialAd* ad) = 0;
};

class InterstitialAd
{
public:
    // How long a presented interstitial covers the window.
    static constexpr std::int64_t kShownMicroseconds = 1000000;

    // Answers at a later frame. An interstitial is loaded once.
    void loadRequest(const AdRequest& request);
    bool isReady() const { return m_ready; }
    void present();
    // True only within its time, whether or not anything has dismissed it yet: however the
    // frames go (slowed by a lost focus, stopped while minimised), it covers nothing after.
    bool isShowing() const;
    // Presented and not yet dismissed; its time on screen is [shownFrom, shownUntil) of the
    // run's clock (`kiln::runClockMicroseconds`).
    bool isPresented() const { return m_presented; }
    std::int64_t shownFrom() const { return m_shownFrom; }
    std::int64_t shownUntil() const { return m_shownUntil; }
    // Dismisses a presented interstitial whose time is over, telling the delegate (which may
    // release it). The application's run loop asks at every pass.
    void dismissIfOver();

    // Test seam: the next `count` loads fail.
    static void failNextLoads(int count);

    InterstitialAdDelegate* delegate = nullptr;
    std::string adUnitID;

private:
    bool m_ready = false;
    bool m_presented = false;
    // On the run's clock, in microseconds.
    std::int64_t m_shownFrom = 0;
    std::int64_t m_shownUntil = 0;
    // Load results posted for a later frame hold this object; it is freed once nothing waits on it.
    int m_pending = 0;
    bool m_released = false;
    friend class AppController;
    void release();
};
