#include "proj.linux/InterstitialAd.h"

#include "kiln/platform/KLCommon.h"
#include "proj.linux/PlatformServices.h"

#include <chrono>

namespace
{

int s_failingLoads = 0;

// The run's clock: the virtual time of a deterministic run, else a clock that never jumps back
// (a wall clock set back would keep the placeholder up).
std::int64_t nowMicroseconds()
{
    if (kiln::isVirtualTimeOfDay())
    {
        kiln::kl_timeval now;
        kiln::getTimeOfDay(&now, nullptr);
        return now.tv_sec * 1000000 + now.tv_usec;
    }
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(sinceStart).count();
}

} // namespace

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
    if (!m_ready || m_presented)
    {
        return;
    }
    platformRecordEvent("interstitial shown");
    m_presented = true;
    m_shownUntil = nowMicroseconds() + kShownMicroseconds;
}

bool InterstitialAd::isShowing() const
{
    return m_presented && nowMicroseconds() < m_shownUntil;
}

void InterstitialAd::dismissIfOver()
{
    if (!m_presented || isShowing())
    {
        return;
    }
    m_presented = false;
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
