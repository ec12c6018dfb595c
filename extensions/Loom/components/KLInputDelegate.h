#pragma once
// A mix-in through which an object that is not a layer receives input: touches (all at once or
// one at a time), acceleration and the keypad's keys. Each kind has a switch whose setter
// registers the object with the director's dispatcher for that kind at once, or removes it;
// nothing ties the registration to a running scene. Touch and keypad registrations keep the
// object alive through its KLObject side, so a class mixing this in must also be a KLObject.

#include "kiln/input/KLAccelerometerDelegate.h"
#include "kiln/input/KLKeypadDelegate.h"
#include "kiln/input/KLTouchDelegateProtocol.h"

namespace kiln
{
namespace extension
{

class KLInputDelegate : public KLTouchDelegate, public KLAccelerometerDelegate, public KLKeypadDelegate
{
public:
    ~KLInputDelegate() override;

    // Claims every touch offered to it.
    bool klTouchBegan(KLTouch* pTouch, KLEvent* pEvent) override;
    void klTouchMoved(KLTouch* pTouch, KLEvent* pEvent) override;
    void klTouchEnded(KLTouch* pTouch, KLEvent* pEvent) override;
    void klTouchCancelled(KLTouch* pTouch, KLEvent* pEvent) override;
    void klTouchesBegan(KLSet* pTouches, KLEvent* pEvent) override;
    void klTouchesMoved(KLSet* pTouches, KLEvent* pEvent) override;
    void klTouchesEnded(KLSet* pTouches, KLEvent* pEvent) override;
    void klTouchesCancelled(KLSet* pTouches, KLEvent* pEvent) override;

    void didAccelerate(KLAcceleration* pAccelerationValue) override;

    virtual bool isTouchEnabled() const;
    // Mode 0: a standard delegate at priority 0; any other mode: a targeted delegate at the
    // touch priority that swallows the touches it claims.
    virtual void setTouchEnabled(bool value);
    virtual bool isAccelerometerEnabled() const;
    // On: this object becomes the accelerometer's single delegate. Off: the accelerometer has no
    // delegate any more, whoever it was.
    virtual void setAccelerometerEnabled(bool value);
    virtual bool isKeypadEnabled() const;
    virtual void setKeypadEnabled(bool value);
    // A change re-registers while touch is on.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const;
    // A change re-registers while touch is on.
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const;

protected:
    KLInputDelegate();
    // Unregisters every input kind that is on. Call it from the destructor of the class that
    // mixes this in, while the object is still whole: the dispatchers find the object's
    // KLObject side, which this part's own destructor can no longer reach.
    void unregisterAllInput();

    bool m_bTouchEnabled;
    bool m_bAccelerometerEnabled;
    bool m_bKeypadEnabled;

private:
    int m_nTouchPriority;
    int m_nTouchMode;
};

} // namespace extension
} // namespace kiln
