/*
 * Runs the placeholder interstitial's lifecycle. A load posts its answer to PlatformTaskQueue,
 * present starts a one-second window on the run's clock, and dismissIfOver ends it once that time
 * has passed. release frees the object at once or, if results are still queued, leaves the last of
 * them to free it.
 */
#include "proj.linux/InterstitialAd.h"

#include "kiln/platform/KLCommon.h"
#include "proj.linux/PlatformServices.h"

namespace
{

int s_failingLoads = 0;

} // namespace

void InterstitialAd::failNextLoads(int count)
{
    s_failingLoads = count;
}

void InterstitialAd::loadRequest(const AdRequest&)
{
    // This counter is shared by every interstitial, whereas each banner counts its failures
    // separately in IOSAdmob.cpp.
    const bool fails = s_failingLoads > 0;
    if (fails)
    {
        --s_failingLoads;
    }
    platformRecordEvent("interstitial load");
    // Counts the queued results that hold `this`, so that release does not delete the object while
    // a lambda can still reach it.
    ++m_pending;
    PlatformTaskQueue::sharedQueue()->post(
        [this, fails]
        {
            --m_pending;
            if (m_released)
            {
                // Freed while the result was queued: release deletes only once m_pending is 0, and
                // the return keeps the lambda from touching the freed object.
                release();
                return;
            }
            // Set even without a delegate, so isReady reflects the last answer either way.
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
    // Only a loaded ad that is not already on screen can be presented, so repeated calls do not
    // restart its time.
    if (!m_ready || m_presented)
    {
        return;
    }
    platformRecordEvent("interstitial shown");
    m_presented = true;
    m_shownFrom = kiln::runClockMicroseconds();
    // For example, presented at 5,000,000 µs, it covers the window until 6,000,000 µs.
    m_shownUntil = m_shownFrom + kShownMicroseconds;
}

bool InterstitialAd::isShowing() const
{
    return m_presented && kiln::runClockMicroseconds() < m_shownUntil;
}

void InterstitialAd::dismissIfOver()
{
    if (!m_presented || isShowing())
    {
        return;
    }
    m_presented = false;
    // Clearing ready means a dismissed interstitial cannot be presented again without another
    // load.
    m_ready = false;
    platformRecordEvent("interstitial dismissed");
    if (delegate != nullptr)
    {
        // The delegate may release the interstitial here, so nothing touches members after this
        // call.
        delegate->interstitialDidDismissScreen(this);
    }
}

void InterstitialAd::release()
{
    m_released = true;
    delegate = nullptr;
    if (m_pending == 0)
    {
        // When results are still queued, the last one to run calls release again and deletes the
        // object then.
        delete this;
    }
}
