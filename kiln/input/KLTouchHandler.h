#pragma once
// A touch delegate's registration with the touch dispatcher: the delegate, its priority and,
// for targeted registrations, the touches it has claimed. A handler keeps its delegate alive.

#include "kiln/base/KLLifeRef.h"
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

    // The delegate, whether or not it still exists: to find its registration by.
    KLTouchDelegate* getDelegate() const { return m_pDelegate; }
    // The delegate while it still exists, else null: one kept by value may go with its owner
    // while its removal waits for the end of the dispatch that called it.
    KLTouchDelegate* getLiveDelegate() const { return m_delegateHold.get() != nullptr ? m_pDelegate : nullptr; }
    // Lower values are served first.
    int getPriority() const { return m_nPriority; }

protected:
    KLTouchDelegate* m_pDelegate;
    int m_nPriority;
    // The delegate's KLObject side.
    KLLifeHold m_delegateHold;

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
