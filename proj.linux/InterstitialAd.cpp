#include "proj.linux/InterstitialAd.h"

#include "proj.linux/PlatformServices.h"

namespace
{
int s_failingLoads = 0;
}

void InterstitialAd::failNextLoads(int count)
{
    s_failingLoads = count;
}

void InterstitialAd::loadRequest(const AdRequest&)
{
    const bool fails = s_failingLoads > 0;
    if (fails)
    {
        --s_failingLoads;
    }
    platformRecordEvent("interstitial load");
    ++m_pending;
    PlatformTaskQueue::sharedQueue()->post(
        [this, fails]
        {
            --m_pending;
            if (m_released)
            {
                release();
                return;
            }
            m_ready = !fails;
            if (delegate == nullptr)
            {
                return;
            }
            if (fails)
            {
                delegate->interstitialDidFailToReceiveAd(this);
            }
            else
            {
                delegate->interstitialDidReceiveAd(this);
            }
        });
}

void InterstitialAd::present()
{
    if (!m_ready || isShowing())
    {
        return;
    }
    platformRecordEvent("interstitial shown");
    m_framesLeft = kShownFrames;
    ++m_pending;
    PlatformTaskQueue::sharedQueue()->post([this] { showFrame(); });
}

void InterstitialAd::showFrame()
{
    if (m_released)
    {
        --m_pending;
        release();
        return;
    }
    if (--m_framesLeft > 0)
    {
        PlatformTaskQueue::sharedQueue()->post([this] { showFrame(); });
        return;
    }
    --m_pending;
    m_ready = false;
    platformRecordEvent("interstitial dismissed");
    if (delegate != nullptr)
    {
        delegate->interstitialDidDismissScreen(this);
    }
}

void InterstitialAd::release()
{
    m_released = true;
    delegate = nullptr;
    if (m_pending == 0)
    {
        delete this;
    }
}
