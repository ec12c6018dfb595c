/*
 * Runs the two placeholder banners. IOSAdmobManager makes the bottom (tag 0) and top (tag 1)
 * IOSAdmob once, and each one owns at most one AdBannerView. A load is recorded and its answer is
 * posted to PlatformTaskQueue. When the queue is drained, the answer reaches the IOSAdmob
 * delegate: a success applies the stored rect and hidden state, and a failure asks again. The
 * file-level counter makes loads fail across all banners, and the file-level manager pointer lets
 * drawing check for the manager without creating it.
 */
#include "proj.linux/IOSAdmob.h"

#include "Classes/GameConfig.h"
#include "Classes/PlatformBridge.h"
#include "proj.linux/PlatformServices.h"

using kiln::KLRect;

namespace
{

// Shared by every banner view: each load takes one from it while it is above zero, so
// failNextLoads(3) fails the next three loads of either banner.
int s_failingLoads = 0;
// Set only inside getInstance, so hasInstance can answer without creating the manager.
IOSAdmobManager* s_manager = nullptr;

std::string adUnitForTag(int tag)
{
    // Tag 0 is the bottom unit and every other tag the top one; the defaults apply when the game
    // config has no such setting.
    return tag == 0 ? gameconfig::setting("AD_UNIT_BOTTOM", "orlune-banner-bottom")
                    : gameconfig::setting("AD_UNIT_TOP", "orlune-banner-top");
}

} // namespace

void AdBannerView::failNextLoads(int count)
{
    s_failingLoads = count;
}

void AdBannerView::loadRequest(const AdRequest&)
{
    ++loadCount;
    const bool fails = s_failingLoads > 0;
    if (fails)
    {
        --s_failingLoads;
    }
    platformRecordEvent("banner " + std::to_string(tag) + " load");
    // The lambda holds `this`, so the view must still exist when the queue is drained. With no
    // delegate the answer is dropped and hasAd stays false.
    PlatformTaskQueue::sharedQueue()->post(
        [this, fails]
        {
            if (delegate == nullptr)
            {
                return;
            }
            if (fails)
            {
                delegate->adViewDidFailToReceiveAd(this, "No ad to show.");
            }
            else
            {
                hasAd = true;
                delegate->adViewDidReceiveAd(this);
            }
        });
}

IOSAdmob* IOSAdmob::init()
{
    _isHidden = false;
    _adRect = KLRect();
    _adBannerView = nullptr;
    return this;
}

void IOSAdmob::startRequestAdmob(const char*, int tag)
{
    // A second request on the same IOSAdmob is ignored, as is any tag other than 0 or 1, so each
    // IOSAdmob makes at most one view.
    if (_adBannerView != nullptr || (tag != 0 && tag != 1))
    {
        return;
    }
    const kiln::KLSize screen = platformScreenSize();
    // Centres the 320-point-wide banner, for example (640 - 320) / 2 = 160 on the default 640 x
    // 960 screen.
    const float x = (screen.width - 320) / 2;
    _adBannerView = new AdBannerView(KLRect(x, screen.height - 50, 320, 50));
    // Frames use y growing downwards: the bottom banner on 960 points sits at y = 910, and the top
    // banner at y = 0. The frame from the constructor is replaced just below.
    _adRect = tag == 0 ? KLRect(x, screen.height - 50, 320, 50) : KLRect(x, 0, 320, 50);
    _adBannerView->adUnitID = adUnitForTag(tag);
    _adBannerView->tag = tag;
    _adBannerView->delegate = this;
    _adBannerView->frame = _adRect;
    _adBannerView->loadRequest(createRequest());
}

void IOSAdmob::setAdmobHidden(bool hidden)
{
    // Stored even before a view exists, so an ad received later takes this state through
    // adViewDidReceiveAd.
    _isHidden = hidden;
    if (_adBannerView != nullptr)
    {
        _adBannerView->hidden = hidden;
        platformRecordEvent("banner " + std::to_string(_adBannerView->tag) + (hidden ? " hidden" : " shown"));
    }
}

AdRequest IOSAdmob::createRequest()
{
    return AdRequest();
}

void IOSAdmob::adViewDidReceiveAd(AdBannerView* view)
{
    platformLog("Received ad");
    platformRecordEvent("banner " + std::to_string(view->tag) + " received");
    // Reapplies the rect and the latest hidden flag, so a setAdmobHidden call made while the load
    // was pending still holds.
    view->frame = _adRect;
    view->hidden = _isHidden;
}

void IOSAdmob::adViewDidFailToReceiveAd(AdBannerView* view, const std::string& reason)
{
    platformLog("Failed to receive ad with error: %s", reason.c_str());
    // Loads answer at a later frame, so asking again at once never recurses.
    view->loadRequest(createRequest());
}

IOSAdmobManager* IOSAdmobManager::getInstance()
{
    // The static local is initialised once, on the first call; s_manager is assigned inside that
    // same expression.
    static IOSAdmobManager* manager = (s_manager = new IOSAdmobManager())->init();
    return manager;
}

bool IOSAdmobManager::hasInstance()
{
    return s_manager != nullptr;
}

IOSAdmobManager* IOSAdmobManager::init()
{
    // Both banners are created here, so banner() and bannerUp() are never null once the manager
    // exists.
    _banner = (new IOSAdmob())->init();
    _bannerUp = (new IOSAdmob())->init();
    return this;
}

void IOSAdmobManager::startRequestBanner(const char* adUnit)
{
    _banner->startRequestAdmob(adUnit, 0);
}

void IOSAdmobManager::startRequestUpBanner(const char* adUnit)
{
    _bannerUp->startRequestAdmob(adUnit, 1);
}

void IOSAdmobManager::setUpBannerHidden(bool hidden)
{
    _bannerUp->setAdmobHidden(hidden);
}

void iosStartRequestBanner()
{
    // The string passed is a temporary that lives until the call returns; startRequestAdmob does
    // not read it and takes the unit from adUnitForTag(tag) instead.
    IOSAdmobManager::getInstance()->startRequestBanner(adUnitForTag(0).c_str());
}

void iosStartRequestUpBanner()
{
    IOSAdmobManager::getInstance()->startRequestUpBanner(adUnitForTag(1).c_str());
}

void iosSetUpBannerHidden(bool hidden)
{
    IOSAdmobManager::getInstance()->setUpBannerHidden(hidden);
}
