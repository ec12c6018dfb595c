#pragma once
// A touch delegate's registration with the touch dispatcher: the delegate, its priority and,
// for targeted registrations, the touches it has claimed. A handler keeps its delegate alive.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLSet;
class KLTouchDelegate;

class KLTouchHandler : public KLObject
{
public:
    KLTouchHandler();
    ~KLTouchHandler() override;

    // Fails for a null delegate and for one that is not a KLObject, which could not be kept alive.
    virtual bool initWithDelegate(KLTouchDelegate* pDelegate, int nPriority);

    KLTouchDelegate* getDelegate() const { return m_pDelegate; }
    // Lower values are served first.
    int getPriority() const { return m_nPriority; }

protected:
    KLTouchDelegate* m_pDelegate;
    int m_nPriority;

private:
    KLTouchHandler(const KLTouchHandler&) = delete;
    KLTouchHandler& operator=(const KLTouchHandler&) = delete;
};

// Receives whole sets of touches.
class KLStandardTouchHandler : public KLTouchHandler
{
public:
    // Autoreleased; null when the delegate cannot be registered.
    static KLStandardTouchHandler* handlerWithDelegate(KLTouchDelegate* pDelegate, int nPriority);
};

// Receives one touch at a time and only the touches it claimed at their began.
class KLTargetedTouchHandler : public KLTouchHandler
{
public:
    KLTargetedTouchHandler();
    ~KLTargetedTouchHandler() override;

    // Autoreleased; null when the delegate cannot be registered.
    static KLTargetedTouchHandler* handlerWithDelegate(KLTouchDelegate* pDelegate, int nPriority, bool bSwallow);

    // A swallowed touch is offered to no later handler and to no standard handler.
    bool isSwallowsTouches() const { return m_bSwallowsTouches; }
    KLSet* getClaimedTouches() const { return m_pClaimedTouches; }

protected:
    bool m_bSwallowsTouches;
    KLSet* m_pClaimedTouches;
};

} // namespace kiln
