#pragma once
// Delivers the GL view's touch sets to the registered touch delegates. Targeted handlers are
// served first, one touch at a time, in priority order; a handler that claims a touch at its
// began gets its moves and end, and when it swallows, no later handler sees that touch.
// Standard handlers then get the touches that were not swallowed, as one set.
// Registrations changed by a delegate while a dispatch runs take effect when it ends.
// Main thread only.

#include "kiln/base/KLObject.h"
#include "kiln/input/EGLTouchDelegate.h"

namespace kiln
{

class KLArray;
class KLTouchDelegate;
class KLTouchHandler;
struct klCArray;

class KLTouchDispatcher : public KLObject, public EGLTouchDelegate
{
public:
    KLTouchDispatcher();
    ~KLTouchDispatcher() override;

    bool init();

    // While false, arriving touches are dropped.
    void setDispatchEvents(bool bDispatchEvents) { m_bDispatchEvents = bDispatchEvents; }

    // A delegate is registered at most once per kind; a repeated registration keeps the first.
    // Among equal priorities the latest registration is served first.
    void addStandardDelegate(KLTouchDelegate* pDelegate, int nPriority);
    void addTargetedDelegate(KLTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches);
    // Removes both kinds of registration of the delegate.
    void removeDelegate(KLTouchDelegate* pDelegate);
    void removeAllDelegates();

    // The first handler of the array registered for the delegate, or null.
    KLTouchHandler* findHandler(KLArray* pArray, KLTouchDelegate* pDelegate);

    void touchesBegan(KLSet* touches, KLEvent* pEvent) override;
    void touchesMoved(KLSet* touches, KLEvent* pEvent) override;
    void touchesEnded(KLSet* touches, KLEvent* pEvent) override;
    void touchesCancelled(KLSet* touches, KLEvent* pEvent) override;

protected:
    enum
    {
        kTouchBegan = 0,
        kTouchMoved = 1,
        kTouchEnded = 2,
        kTouchCancelled = 3,
        kTouchMax = 4
    };

    void touches(KLSet* pTouches, KLEvent* pEvent, unsigned int uIndex);
    void forceAddHandler(KLTouchHandler* pHandler, KLArray* pArray);
    void forceRemoveDelegate(KLTouchDelegate* pDelegate);

    KLArray* m_pTargetedHandlers;
    KLArray* m_pStandardHandlers;

    bool m_bLocked;
    bool m_bToAdd;
    bool m_bToRemove;
    KLArray* m_pHandlersToAdd;
    // Raw delegate pointers, not retained: their handlers keep them alive until they are removed,
    // unless they went with an owner that kept them by value. Only compared, never called.
    klCArray* m_pHandlersToRemove;
    bool m_bToQuit;
    bool m_bDispatchEvents;
    // A dispatch passed over a handler whose delegate went without being removed.
    bool m_bMetGoneDelegate = false;

    int m_nEventTypes[kTouchMax];

private:
    void addHandler(KLTouchHandler* pHandler, KLArray* pArray);
    // Whether a registration of the delegate's address belongs to a delegate that went.
    bool registeredAndGone(KLTouchDelegate* pDelegate);
    void applyDeferredChanges();
    // Lets go of the handlers of delegates that went without being removed.
    void dropGoneHandlers();

    KLTouchDispatcher(const KLTouchDispatcher&) = delete;
    KLTouchDispatcher& operator=(const KLTouchDispatcher&) = delete;
};

} // namespace kiln
