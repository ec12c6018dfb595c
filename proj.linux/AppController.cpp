#include "proj.linux/AppController.h"

#include "Classes/GameConfig.h"
#include "Classes/PlatformBridge.h"
#include "kiln/core/KLDirector.h"
#include "kiln/platform/KLApplication.h"
#include "proj.linux/ShareIOS.h"

AppController* AppController::sharedDelegate()
{
    static AppController* controller = new AppController();
    return controller;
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
