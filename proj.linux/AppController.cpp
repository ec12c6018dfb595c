#include "proj.linux/AppController.h"

#include "Classes/GameConfig.h"
#include "Classes/PlatformBridge.h"
#include "audio/SENotificationCenter.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLApplication.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLDirectorCaller.h"
#include "proj.linux/GameFonts.h"
#include "proj.linux/PlatformOverlay.h"
#include "proj.linux/PlatformServices.h"
#include "proj.linux/ShareIOS.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>

namespace
{

void onLifecycleEvent(kiln::KLLifecycleEvent event)
{
    AppController* app = AppController::sharedDelegate();
    switch (event)
    {
    case kiln::KLLifecycleEvent::Resign:
        app->applicationWillResignActive();
        break;
    case kiln::KLLifecycleEvent::Active:
        app->applicationDidBecomeActive();
        break;
    case kiln::KLLifecycleEvent::Background:
        app->applicationDidEnterBackground();
        break;
    case kiln::KLLifecycleEvent::Foreground:
        app->applicationWillEnterForeground();
        break;
    }
}

// The engine's system log (the GL surface, the renderer) is recorded with the platform glue's.
void writeSystemLogLine(const char* line)
{
    platformLog("%s", line);
}

// The usage-analytics service: its start is recorded, never its key.
void startAnalytics(const std::string& key, int reportPolicy, const std::string& channel)
{
    (void)key;
    platformRecordEvent("analytics start policy " + std::to_string(reportPolicy) + " channel \"" + channel + "\"");
}

} // namespace

AppController* AppController::sharedDelegate()
{
    static AppController* controller = new AppController();
    return controller;
}

bool AppController::didFinishLaunching(const LaunchOptions& options)
{
    if (options.width <= 0 || options.height <= 0)
    {
        return false;
    }
    kiln::setSystemLogWriter(writeSystemLogLine);
    startAnalytics(gameconfig::setting("ANALYTICS_KEY", "0123456789abcdef01234567"), 1, "");
    const kiln::KLRect bounds(0, 0, static_cast<float>(options.width), static_cast<float>(options.height));
    setPlatformScreenSize(bounds.size);
    m_view = kiln::EAGLView::viewWithFrame(bounds, kiln::kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES, false, nullptr,
                                           false, 0);
    if (m_view == nullptr)
    {
        return false;
    }
    m_view->retain();
    m_viewController.wantsFullScreenLayout = true;
    m_viewController.view = m_view;
    m_windowUnavailable = false;
    if (!options.headless && !m_view->addToWindow("Orlune") && !namedDisplay().empty())
    {
        // A display was named and cannot be reached: a game played in no window, unseen,
        // is not what was asked for.
        m_windowUnavailable = true;
        return false;
    }
    m_view->setLifecycleHandler(onLifecycleEvent);

    kiln::KLDirectorCaller* caller = kiln::KLDirectorCaller::sharedDirectorCaller();
    caller->setContextMaker(&kiln::EAGLView::makeSharedContextCurrent);
    caller->setRunLoopSource(&AppController::runLoopSource);
    // Nobody watches the clock without a window: every frame moves it on by one interval.
    caller->setVirtualClock(!m_view->isInWindow() || options.fixedDt);

    // The UI files and screens name the game's fonts; they resolve to installed fonts.
    registerGameFonts();
    preloadRequest();
    // The banners and the interstitial are drawn over every finished frame.
    kiln::KLDirector::sharedDirector()->setNotificationNode(PlatformOverlay::create());
    kiln::KLApplication::sharedApplication()->run();
    return true;
}

std::string AppController::namedDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
        {
            return value;
        }
    }
    return std::string();
}

void AppController::runLoopSource()
{
    // A full-screen ad takes the touches made while it is on the screen, as the view it covers
    // gets none: from when it was shown until the first frame drawn without it has been
    // presented, which comes after its second, a frame or more later (or much later when the
    // frames stall). The view judges each touch by when it was made, so taps on the ad read
    // after it has gone do not act behind it. Told before the pass's touches arrive; the view
    // keeps the period once the ad is dismissed and replaced.
    AppController* app = sharedDelegate();
    InterstitialAd* shown = app->m_interstitial;
    if (app->m_view != nullptr && shown != nullptr && shown->isPresented())
    {
        app->m_view->setCoveredFrom(shown->shownFrom());
    }
    kiln::EAGLView::runLoopSource();
    PlatformTaskQueue::sharedQueue()->drain();
    // Asked at every pass rather than counted in queued frames: nothing that delays or drops a
    // pass can keep the interstitial up.
    if (InterstitialAd* interstitial = sharedDelegate()->m_interstitial)
    {
        interstitial->dismissIfOver();
    }
    // The audio engine reports the end of the music through this queue.
    KilnAudio::platform::SEMainThreadQueue::sharedQueue()->drain();
}

void AppController::applicationWillResignActive()
{
    kiln::KLDirector::sharedDirector()->pause();
}

void AppController::applicationDidBecomeActive()
{
    kiln::KLDirector::sharedDirector()->resume();
}

void AppController::applicationDidEnterBackground()
{
    kiln::KLApplication::sharedApplication()->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground()
{
    kiln::KLApplication::sharedApplication()->applicationWillEnterForeground();
}

bool AppController::handleOpenURL(const std::string& url)
{
    return iosShareHandleOpenURL(url, "", "");
}

bool AppController::openURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation)
{
    return iosShareHandleOpenURL(url, sourceApplication, annotation);
}

void AppController::initInterstitial()
{
    if (m_interstitial != nullptr)
    {
        m_interstitial->release();
    }
    m_interstitial = new InterstitialAd();
    m_interstitial->delegate = this;
    m_interstitial->adUnitID = gameconfig::setting("AD_UNIT_INTERSTITIAL", "orlune-interstitial");
}

AdRequest AppController::createRequest()
{
    return AdRequest();
}

void AppController::preloadRequest()
{
    initInterstitial();
    m_interstitial->loadRequest(createRequest());
}

void AppController::showInterstitial()
{
    if (m_interstitial != nullptr && m_interstitial->isReady())
    {
        m_interstitial->present();
    }
    else
    {
        preloadRequest();
    }
}

void AppController::interstitialDidReceiveAd(InterstitialAd*) {}

void AppController::interstitialDidFailToReceiveAd(InterstitialAd*) {}

void AppController::interstitialDidDismissScreen(InterstitialAd*)
{
    preloadRequest();
}

void iosShowInterstitial()
{
    AppController::sharedDelegate()->showInterstitial();
}
