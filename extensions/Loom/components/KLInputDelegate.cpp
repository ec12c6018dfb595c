#include "extensions/Loom/components/KLInputDelegate.h"

#include "kiln/core/KLDirector.h"
#include "kiln/input/KLKeypadDispatcher.h"
#include "kiln/input/KLTouchDispatcher.h"
#include "kiln/platform/KLAccelerometer.h"

namespace kiln
{
namespace extension
{

KLInputDelegate::KLInputDelegate()
    : m_bTouchEnabled(false), m_bAccelerometerEnabled(false), m_bKeypadEnabled(false), m_nTouchPriority(0),
      m_nTouchMode(0)
{
}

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

bool KLInputDelegate::isTouchEnabled() const
{
    return m_bTouchEnabled;
}

void KLInputDelegate::setTouchEnabled(bool value)
{
    if (m_bTouchEnabled == value)
    {
        return;
    }
    m_bTouchEnabled = value;
    KLTouchDispatcher* dispatcher = KLDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher == nullptr)
    {
        return;
    }
    if (!value)
    {
        dispatcher->removeDelegate(this);
    }
    else if (m_nTouchMode == 0)
    {
        dispatcher->addStandardDelegate(this, 0);
    }
    else
    {
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
    }
}

bool KLInputDelegate::isAccelerometerEnabled() const
{
    return m_bAccelerometerEnabled;
}

void KLInputDelegate::setAccelerometerEnabled(bool value)
{
    if (m_bAccelerometerEnabled == value)
    {
        return;
    }
    m_bAccelerometerEnabled = value;
    if (KLAccelerometer* accelerometer = KLDirector::sharedDirector()->getAccelerometer())
    {
        accelerometer->setDelegate(value ? this : nullptr);
    }
}

bool KLInputDelegate::isKeypadEnabled() const
{
    return m_bKeypadEnabled;
}

void KLInputDelegate::setKeypadEnabled(bool value)
{
    if (m_bKeypadEnabled == value)
    {
        return;
    }
    m_bKeypadEnabled = value;
    KLKeypadDispatcher* dispatcher = KLDirector::sharedDirector()->getKeypadDispatcher();
    if (dispatcher == nullptr)
    {
        return;
    }
    if (value)
    {
        dispatcher->addDelegate(this);
    }
    else
    {
        dispatcher->removeDelegate(this);
    }
}

void KLInputDelegate::setTouchMode(int mode)
{
    if (m_nTouchMode == mode)
    {
        return;
    }
    m_nTouchMode = mode;
    if (m_bTouchEnabled)
    {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int KLInputDelegate::getTouchMode() const
{
    return m_nTouchMode;
}

void KLInputDelegate::setTouchPriority(int priority)
{
    if (m_nTouchPriority == priority)
    {
        return;
    }
    m_nTouchPriority = priority;
    if (m_bTouchEnabled)
    {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int KLInputDelegate::getTouchPriority() const
{
    return m_nTouchPriority;
}

void KLInputDelegate::unregisterAllInput()
{
    if (!m_bTouchEnabled && !m_bAccelerometerEnabled && !m_bKeypadEnabled)
    {
        return;
    }
    KLDirector* director = KLDirector::sharedDirector();
    KLAccelerometer* accelerometer = director->getAccelerometer();
    // The accelerometer keeps a plain pointer: a receiver that goes away must leave, and only
    // when it still is the receiver.
    if (m_bAccelerometerEnabled && accelerometer != nullptr &&
        accelerometer->getDelegate() == static_cast<KLAccelerometerDelegate*>(this))
    {
        accelerometer->setDelegate(nullptr);
    }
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
