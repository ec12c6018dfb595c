#pragma once
// The application delegate: builds the window and the engine's GL view, starts the engine's
// application, forwards the lifecycle events to the director and the application object, hands
// returning URLs to the sharing service, and owns the game's one interstitial ad, keeping one
// preloaded from launch on.

#include "proj.linux/IOSAdmob.h"
#include "proj.linux/InterstitialAd.h"
#include "proj.linux/RootViewController.h"

#include <string>

namespace kiln
{
class EAGLView;
}

// What the platform layer was asked for on the command line.
struct LaunchOptions
{
    int width = 640;
    int height = 960;
    bool headless = false;
    // Frames on the virtual clock even in a window.
    bool fixedDt = false;
};

class AppController : public InterstitialAdDelegate
{
public:
    // The delegate of the running application; made on the first call, never deleted.
    static AppController* sharedDelegate();

    // Starts the analytics, makes the window and the GL view, preloads the first interstitial
    // and runs the engine's application (whose launch handler starts the game). False when the
    // GL view cannot be made, the window size is not positive, or a window was asked for on a
    // named display and could not be opened there (see windowUnavailable). Without a named
    // display the game runs headless.
    bool didFinishLaunching(const LaunchOptions& options);
    // Whether the last launch failed for want of its window.
    bool windowUnavailable() const { return m_windowUnavailable; }
    // The display a window opens on, as the environment names it (DISPLAY, else
    // WAYLAND_DISPLAY); empty when none is named.
    static std::string namedDisplay();
    kiln::EAGLView* glView() const { return m_view; }
    const RootViewController& viewController() const { return m_viewController; }
    // Each frame's platform work: the view's events and input script, the results the services
    // posted for the main thread, the interstitial's dismissal once its time is over, then what
    // the audio engine posted.
    static void runLoopSource();

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate() {}
    void applicationDidReceiveMemoryWarning() {}
    // Both hand the URL to the sharing service and return its answer unchanged.
    bool handleOpenURL(const std::string& url);
    bool openURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation);

    void initInterstitial();
    AdRequest createRequest();
    void preloadRequest();
    void showInterstitial();
    InterstitialAd* interstitial() const { return m_interstitial; }

    void interstitialDidReceiveAd(InterstitialAd* ad) override;
    void interstitialDidFailToReceiveAd(InterstitialAd* ad) override;
    void interstitialDidDismissScreen(InterstitialAd* ad) override;

private:
    AppController() = default;

    InterstitialAd* m_interstitial = nullptr;
    kiln::EAGLView* m_view = nullptr;
    RootViewController m_viewController;
    bool m_windowUnavailable = false;
};
