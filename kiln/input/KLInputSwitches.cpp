/*
 * Implements the switches: each setter ignores an unchanged value, stores the new one, then asks
 * the subclass's inputDispatchers() where to register and acts only when it reports that
 * registrations happen now. Touch registers through registerTouches with the stored mode and
 * priority, and changing either one re-registers by switching touch off and on again. The flags
 * and touch settings are protected fields that the subclass shares.
 */
#include "kiln/input/KLInputSwitches.h"

#include "kiln/input/KLKeypadDispatcher.h"
#include "kiln/input/KLTouchDispatcher.h"
#include "kiln/platform/KLAccelerometer.h"

namespace kiln
{

// All three switches start off; mode 0 means a standard registration, and the priority starts at
// 0.
KLInputSwitches::KLInputSwitches()
    : m_bTouchEnabled(false), m_bAccelerometerEnabled(false), m_bKeypadEnabled(false), m_nTouchPriority(0),
      m_nTouchMode(0)
{
}

KLInputSwitches::~KLInputSwitches() {}

bool KLInputSwitches::isTouchEnabled() const
{
    return m_bTouchEnabled;
}

void KLInputSwitches::setTouchEnabled(bool value)
{
    // An unchanged value returns here, so repeated calls never register twice, which matters
    // because the keypad dispatcher adds a registration on every call.
    if (m_bTouchEnabled == value)
    {
        return;
    }
    m_bTouchEnabled = value;
    // The flag is stored before this check, so when dispatchers.now is false the stored value is
    // the only change.
    const KLInputDispatchers dispatchers = inputDispatchers();
    if (!dispatchers.now)
    {
        return;
    }
    if (value)
    {
        registerTouches(dispatchers.touch);
    }
    else if (dispatchers.touch != nullptr)
    {
        dispatchers.touch->removeDelegate(this);
    }
}

void KLInputSwitches::registerTouches(KLTouchDispatcher* dispatcher)
{
    if (dispatcher == nullptr)
    {
        return;
    }
    // Only a targeted registration takes m_nTouchPriority; a standard one is always added at
    // priority 0.
    if (m_nTouchMode == 0)
    {
        dispatcher->addStandardDelegate(this, 0);
    }
    else
    {
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
    }
}

bool KLInputSwitches::isAccelerometerEnabled() const
{
    return m_bAccelerometerEnabled;
}

void KLInputSwitches::setAccelerometerEnabled(bool value)
{
    if (m_bAccelerometerEnabled == value)
    {
        return;
    }
    m_bAccelerometerEnabled = value;
    const KLInputDispatchers dispatchers = inputDispatchers();
    if (!dispatchers.now)
    {
        return;
    }
    if (!value)
    {
        releaseAccelerometer(dispatchers.accelerometer);
    }
    else if (dispatchers.accelerometer != nullptr)
    {
        dispatchers.accelerometer->setDelegate(this);
    }
}

void KLInputSwitches::leaveAccelerometer(KLAccelerometer* accelerometer)
{
    // Acts only while the switch is on, and leaves the flag as it is.
    if (m_bAccelerometerEnabled)
    {
        releaseAccelerometer(accelerometer);
    }
}

void KLInputSwitches::releaseAccelerometer(KLAccelerometer* accelerometer)
{
    // The cast yields the address of the KLAccelerometerDelegate base, which can differ from this
    // when a class has several bases, so the comparison matches the pointer that setDelegate(this)
    // stored.
    if (accelerometer != nullptr && accelerometer->getDelegate() == static_cast<KLAccelerometerDelegate*>(this))
    {
        accelerometer->setDelegate(nullptr);
    }
}

bool KLInputSwitches::isKeypadEnabled() const
{
    return m_bKeypadEnabled;
}

void KLInputSwitches::setKeypadEnabled(bool value)
{
    if (m_bKeypadEnabled == value)
    {
        return;
    }
    m_bKeypadEnabled = value;
    const KLInputDispatchers dispatchers = inputDispatchers();
    // Without a keypad dispatcher the flag still changes, but nothing registers in either
    // direction.
    if (!dispatchers.now || dispatchers.keypad == nullptr)
    {
        return;
    }
    if (value)
    {
        dispatchers.keypad->addDelegate(this);
    }
    else
    {
        dispatchers.keypad->removeDelegate(this);
    }
}

void KLInputSwitches::setTouchMode(int mode)
{
    if (m_nTouchMode == mode)
    {
        return;
    }
    m_nTouchMode = mode;
    reregisterTouches();
}

int KLInputSwitches::getTouchMode() const
{
    return m_nTouchMode;
}

void KLInputSwitches::setTouchPriority(int priority)
{
    if (m_nTouchPriority == priority)
    {
        return;
    }
    m_nTouchPriority = priority;
    reregisterTouches();
}

int KLInputSwitches::getTouchPriority() const
{
    return m_nTouchPriority;
}

void KLInputSwitches::reregisterTouches()
{
    if (m_bTouchEnabled)
    {
        // Both steps go through the virtual setter. When dispatchers.now is false, neither step
        // reaches a dispatcher and the flag ends true. Inside a touch dispatch, the re-add cancels
        // the removal that was just queued, so the old mode and priority stay in force.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

} // namespace kiln
