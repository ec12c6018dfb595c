#pragma once
// The input switches of an object that receives touches, acceleration and the keypad's keys:
// each kind on or off, and how its touches register (all at once, or one at a time at a
// priority, swallowing the touches it claims). Turning a switch on registers the object with the
// dispatcher of that kind, turning it off removes it. The class that mixes this in says where
// the dispatchers are and whether registering happens now (a layer registers only while it
// runs, the components' input mix-in at once). Registrations keep the object alive through its
// KLObject side, so that class must also be a KLObject.

#include "kiln/input/KLAccelerometerDelegate.h"
#include "kiln/input/KLKeypadDelegate.h"
#include "kiln/input/KLTouchDelegateProtocol.h"

namespace kiln
{

class KLAccelerometer;
class KLKeypadDispatcher;
class KLTouchDispatcher;

// Where an object's registrations go at the moment a switch changes.
struct KLInputDispatchers
{
    // False while registrations must wait: a switch then only stores its value.
    bool now = false;
    KLTouchDispatcher* touch = nullptr;
    KLKeypadDispatcher* keypad = nullptr;
    KLAccelerometer* accelerometer = nullptr;
};

class KLInputSwitches : public KLTouchDelegate, public KLAccelerometerDelegate, public KLKeypadDelegate
{
public:
    ~KLInputSwitches() override;

    virtual bool isTouchEnabled() const;
    // On: registerTouches; off: removed from the touch dispatcher.
    virtual void setTouchEnabled(bool value);
    virtual bool isAccelerometerEnabled() const;
    // On: this object becomes the accelerometer's single delegate. Off: the accelerometer loses
    // its delegate only while that is still this object; one that took it since keeps it.
    virtual void setAccelerometerEnabled(bool value);
    virtual bool isKeypadEnabled() const;
    virtual void setKeypadEnabled(bool value);
    // A change re-registers while touch is on: touch off, then on, through the virtual setter.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const;
    // A change re-registers while touch is on, as setTouchMode does.
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const;

protected:
    KLInputSwitches();

    // Where a switch that changes registers now.
    virtual KLInputDispatchers inputDispatchers() const = 0;
    // Registers for touches when touch is switched on with registrations happening now. Mode 0:
    // a standard delegate at priority 0; any other mode: a targeted delegate at the touch
    // priority that swallows the touches it claims. Nothing without a dispatcher.
    virtual void registerTouches(KLTouchDispatcher* dispatcher);
    // For an object that leaves or goes: the accelerometer has one delegate, and one that took it
    // after this object keeps it, so it is cleared only while it is still this object.
    void leaveAccelerometer(KLAccelerometer* accelerometer);

    bool m_bTouchEnabled;
    bool m_bAccelerometerEnabled;
    bool m_bKeypadEnabled;
    int m_nTouchPriority;
    int m_nTouchMode;

private:
    // Touch off, then on again, so the registration takes the new mode or priority.
    void reregisterTouches();
    // Clears the accelerometer's delegate while it is this object.
    void releaseAccelerometer(KLAccelerometer* accelerometer);
};

} // namespace kiln
