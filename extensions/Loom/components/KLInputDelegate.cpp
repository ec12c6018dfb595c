#include "extensions/Loom/components/KLInputDelegate.h"

#include "kiln/core/KLDirector.h"
#include "kiln/input/KLKeypadDispatcher.h"
#include "kiln/input/KLTouchDispatcher.h"
#include "kiln/platform/KLAccelerometer.h"

namespace kiln
{
namespace extension
{

KLInputDelegate::KLInputDelegate() {}

KLInputDelegate::~KLInputDelegate() {}

bool KLInputDelegate::klTouchBegan(KLTouch*, KLEvent*)
{
    return true;
}

void KLInputDelegate::klTouchMoved(KLTouch*, KLEvent*) {}

void KLInputDelegate::klTouchEnded(KLTouch*, KLEvent*) {}

void KLInputDelegate::klTouchCancelled(KLTouch*, KLEvent*) {}

void KLInputDelegate::klTouchesBegan(KLSet*, KLEvent*) {}

void KLInputDelegate::klTouchesMoved(KLSet*, KLEvent*) {}

void KLInputDelegate::klTouchesEnded(KLSet*, KLEvent*) {}

void KLInputDelegate::klTouchesCancelled(KLSet*, KLEvent*) {}

void KLInputDelegate::didAccelerate(KLAcceleration*) {}

KLInputDispatchers KLInputDelegate::inputDispatchers() const
{
    KLDirector* director = KLDirector::sharedDirector();
    return {true, director->getTouchDispatcher(), director->getKeypadDispatcher(), director->getAccelerometer()};
}

void KLInputDelegate::unregisterAllInput()
{
    if (!m_bTouchEnabled && !m_bAccelerometerEnabled && !m_bKeypadEnabled)
    {
        return;
    }
    KLDirector* director = KLDirector::sharedDirector();
    // A receiver that goes away leaves, so that the accelerometer stops delivering.
    leaveAccelerometer(director->getAccelerometer());
    // Touch and keypad registrations hold the object, so an object going away has none left
    // with a dispatcher; a switch that is on without one (no dispatcher at the time) needs
    // nothing either. Removing is then a no-op, kept so the switches and dispatchers agree.
    if (m_bTouchEnabled && director->getTouchDispatcher() != nullptr)
    {
        director->getTouchDispatcher()->removeDelegate(this);
    }
    if (m_bKeypadEnabled && director->getKeypadDispatcher() != nullptr)
    {
        director->getKeypadDispatcher()->removeDelegate(this);
    }
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    m_bKeypadEnabled = false;
}

} // namespace extension
} // namespace kiln
