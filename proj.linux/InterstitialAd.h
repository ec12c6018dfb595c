#pragma once
// The ads service's full-screen interstitial on this platform: a placeholder that always loads
// (unless a test makes loads fail), answers at a later frame, and when presented covers the
// window for about a second (30 frames) before it is dismissed. No network is used.

#include "proj.linux/IOSAdmob.h"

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
    // Frames a presented interstitial stays on screen.
    static constexpr int kShownFrames = 30;

    // Answers at a later frame. An interstitial is loaded once.
    void loadRequest(const AdRequest& request);
    bool isReady() const { return m_ready; }
    void present();
    bool isShowing() const { return m_framesLeft > 0; }

    // Test seam: the next `count` loads fail.
    static void failNextLoads(int count);

    InterstitialAdDelegate* delegate = nullptr;
    std::string adUnitID;

private:
    void showFrame();

    bool m_ready = false;
    int m_framesLeft = 0;
    // Results posted for a later frame hold this object; it is freed once nothing waits on it.
    int m_pending = 0;
    bool m_released = false;
    friend class AppController;
    void release();
};
