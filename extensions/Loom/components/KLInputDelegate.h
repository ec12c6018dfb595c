#pragma once
// A mix-in through which an object that is not a layer receives input: touches (all at once or
// one at a time), acceleration and the keypad's keys. Each kind has a switch whose setter
// registers the object with the director's dispatcher for that kind at once, or removes it;
// nothing ties the registration to a running scene. Touch and keypad registrations keep the
// object alive through its KLObject side, so a class mixing this in must also be a KLObject.

#include "kiln/input/KLInputSwitches.h"

namespace kiln
{
namespace extension
{

class KLInputDelegate : public KLInputSwitches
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

protected:
    KLInputDelegate();
    // Unregisters every input kind that is on. Call it from the destructor of the class that
    // mixes this in, while the object is still whole: the dispatchers find the object's
    // KLObject side, which this part's own destructor can no longer reach.
    void unregisterAllInput();

    // The director's dispatchers, at once.
    KLInputDispatchers inputDispatchers() const override;
};

} // namespace extension
} // namespace kiln
