/*
 * Routes touch sets first to targeted handlers, each touch in turn through them in priority order
 * with claiming and swallowing, and then to standard handlers, which get the remaining set whole.
 * While a dispatch runs, the handler lists are locked: additions, removals and remove-all are
 * queued in m_pHandlersToAdd, m_pHandlersToRemove and m_bToQuit. The outermost dispatch applies
 * the queues through applyDeferredChanges after dropping handlers whose delegate is gone. init
 * must run before any registration or dispatch, because the constructor leaves the lists null.
 */
#include "kiln/input/KLTouchDispatcher.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLSet.h"
#include "kiln/input/KLTouch.h"
#include "kiln/input/KLTouchDelegateProtocol.h"
#include "kiln/input/KLTouchHandler.h"

namespace kiln
{

// The handler arrays and queues stay null here; touches, addHandler and removeAllDelegates
// dereference them without checks, so init has to come first.
KLTouchDispatcher::KLTouchDispatcher()
    : m_pTargetedHandlers(nullptr), m_pStandardHandlers(nullptr), m_bLocked(false), m_bToAdd(false), m_bToRemove(false),
      m_pHandlersToAdd(nullptr), m_pHandlersToRemove(nullptr), m_bToQuit(false),
      m_bDispatchEvents(true), m_nEventTypes{kTouchBegan, kTouchMoved, kTouchEnded, kTouchCancelled}
{
}

KLTouchDispatcher::~KLTouchDispatcher()
{
    // These checks cover a dispatcher that is destroyed without init ever having run.
    if (m_pTargetedHandlers != nullptr)
    {
        m_pTargetedHandlers->release();
    }
    if (m_pStandardHandlers != nullptr)
    {
        m_pStandardHandlers->release();
    }
    if (m_pHandlersToAdd != nullptr)
    {
        m_pHandlersToAdd->release();
    }
    klCArrayFree(m_pHandlersToRemove);
}

namespace
{

KLArray* newArray(unsigned int uCapacity)
{
    KLArray* pArray = new KLArray();
    pArray->initWithCapacity(uCapacity);
    return pArray;
}

// The new array is made before the old one is released, so pArray never points at a released
// array.
void replaceArray(KLArray*& pArray, unsigned int uCapacity)
{
    KLArray* pOld = pArray;
    pArray = newArray(uCapacity);
    if (pOld != nullptr)
    {
        pOld->release();
    }
}

} // namespace

bool KLTouchDispatcher::init()
{
    // Calling init again replaces the lists and queues, which discards every earlier registration
    // and pending change. The numbers are only starting capacities.
    replaceArray(m_pTargetedHandlers, 8);
    replaceArray(m_pStandardHandlers, 4);
    replaceArray(m_pHandlersToAdd, 8);
    // The removal queue is a C array of raw delegate pointers, so it is freed and recreated rather
    // than released.
    klCArrayFree(m_pHandlersToRemove);
    m_pHandlersToRemove = klCArrayNew(8);
    m_bLocked = false;
    m_bToAdd = false;
    m_bToRemove = false;
    m_bToQuit = false;
    m_bDispatchEvents = true;
    // Each index maps to itself; the switches in touches compare the looked-up type against the
    // same constants.
    for (int i = 0; i < kTouchMax; ++i)
    {
        m_nEventTypes[i] = i;
    }
    return true;
}

void KLTouchDispatcher::addStandardDelegate(KLTouchDelegate* pDelegate, int nPriority)
{
    // A delegate that cannot be kept alive (null, or not an object) is not registered:
    // its handler would call through a dangling or null pointer.
    KLTouchHandler* pHandler = KLStandardTouchHandler::handlerWithDelegate(pDelegate, nPriority);
    if (pHandler != nullptr)
    {
        addHandler(pHandler, m_pStandardHandlers);
    }
}

void KLTouchDispatcher::addTargetedDelegate(KLTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches)
{
    // Follows the same rule as addStandardDelegate: a null handler means the delegate is not
    // registered.
    KLTouchHandler* pHandler = KLTargetedTouchHandler::handlerWithDelegate(pDelegate, nPriority, bSwallowsTouches);
    if (pHandler != nullptr)
    {
        addHandler(pHandler, m_pTargetedHandlers);
    }
}

void KLTouchDispatcher::addHandler(KLTouchHandler* pHandler, KLArray* pArray)
{
    if (!m_bLocked)
    {
        forceAddHandler(pHandler, pArray);
        return;
    }
    // A delegate that removes and re-adds itself during a dispatch (a priority change) only
    // cancels its removal: the registration it had stays, with its old priority and kind. One
    // made at the address of a delegate that went meanwhile is another: the removal stands.
    KLTouchDelegate* pDelegate = pHandler->getDelegate();
    if (klCArrayContainsValue(m_pHandlersToRemove, pDelegate) && !registeredAndGone(pDelegate))
    {
        klCArrayRemoveValue(m_pHandlersToRemove, pDelegate);
        return;
    }
    // Otherwise the handler waits in m_pHandlersToAdd; applyDeferredChanges later files it in the
    // targeted or standard list by its dynamic type.
    m_pHandlersToAdd->addObject(pHandler);
    m_bToAdd = true;
}

void KLTouchDispatcher::removeDelegate(KLTouchDelegate* pDelegate)
{
    if (pDelegate == nullptr)
    {
        return;
    }
    if (!m_bLocked)
    {
        forceRemoveDelegate(pDelegate);
        return;
    }
    // A delegate that is added and then removed within the same dispatch only loses that pending
    // addition; only the first pending match goes, and no removal is queued.
    KLTouchHandler* pPending = findHandler(m_pHandlersToAdd, pDelegate);
    if (pPending != nullptr)
    {
        m_pHandlersToAdd->removeObject(pPending);
        return;
    }
    // The same pointer may be queued more than once; a second forceRemoveDelegate finds nothing
    // and does nothing.
    klCArrayAppendValue(m_pHandlersToRemove, pDelegate);
    m_bToRemove = true;
}

void KLTouchDispatcher::removeAllDelegates()
{
    if (m_bLocked)
    {
        // Applied last in applyDeferredChanges, after the queued additions, so additions from the
        // same dispatch are cleared as well.
        m_bToQuit = true;
        return;
    }
    m_pStandardHandlers->removeAllObjects();
    m_pTargetedHandlers->removeAllObjects();
}

bool KLTouchDispatcher::registeredAndGone(KLTouchDelegate* pDelegate)
{
    // True when either list holds a handler at this address whose delegate is gone; findHandler
    // checks only the first match in each list.
    for (KLArray* pArray : {m_pTargetedHandlers, m_pStandardHandlers})
    {
        KLTouchHandler* pHandler = findHandler(pArray, pDelegate);
        if (pHandler != nullptr && pHandler->getLiveDelegate() == nullptr)
        {
            return true;
        }
    }
    return false;
}

KLTouchHandler* KLTouchDispatcher::findHandler(KLArray* pArray, KLTouchDelegate* pDelegate)
{
    KLObject* pObject = nullptr;
    KLARRAY_FOREACH(pArray, pObject)
    {
        KLTouchHandler* pHandler = static_cast<KLTouchHandler*>(pObject);
        // Compares the stored pointer, not the live one, so handlers of delegates that are gone
        // are still found.
        if (pHandler->getDelegate() == pDelegate)
        {
            return pHandler;
        }
    }
    return nullptr;
}

void KLTouchDispatcher::forceAddHandler(KLTouchHandler* pHandler, KLArray* pArray)
{
    // Each list keeps at most one handler per delegate: a live existing one wins, and the new
    // handler, with its priority and swallow setting, is dropped.
    KLTouchHandler* pExisting = findHandler(pArray, pHandler->getDelegate());
    if (pExisting != nullptr)
    {
        if (pExisting->getLiveDelegate() != nullptr)
        {
            return;
        }
        // Left by a delegate that went at this address without being removed: the place is the
        // new delegate's.
        pArray->removeObject(pExisting);
    }
    // The handler goes before the first one of equal or higher priority. For example, with
    // priorities [0, 0, 5], a new 3 counts two lower ones and is inserted at index 2, while a new
    // 0 counts none and goes to index 0, ahead of its equals.
    unsigned int uIndex = 0;
    KLObject* pObject = nullptr;
    KLARRAY_FOREACH(pArray, pObject)
    {
        if (static_cast<KLTouchHandler*>(pObject)->getPriority() < pHandler->getPriority())
        {
            ++uIndex;
        }
    }
    pArray->insertObject(pHandler, uIndex);
}

void KLTouchDispatcher::dropGoneHandlers()
{
    // The flag is cleared before the walk, since the walk removes every handler it was raised for.
    m_bMetGoneDelegate = false;
    for (KLArray* pArray : {m_pTargetedHandlers, m_pStandardHandlers})
    {
        // Walks backwards so that removing index i does not shift entries that are still to be
        // visited.
        for (unsigned int i = pArray->count(); i-- > 0;)
        {
            if (static_cast<KLTouchHandler*>(pArray->objectAtIndex(i))->getLiveDelegate() == nullptr)
            {
                pArray->removeObjectAtIndex(i);
            }
        }
    }
}

void KLTouchDispatcher::forceRemoveDelegate(KLTouchDelegate* pDelegate)
{
    // A delegate can be in both lists, once as standard and once as targeted, and is removed from
    // each.
    KLTouchHandler* pHandler = findHandler(m_pStandardHandlers, pDelegate);
    if (pHandler != nullptr)
    {
        m_pStandardHandlers->removeObject(pHandler);
    }
    // Only the pointer is compared from here on: the delegate may be gone already.
    pHandler = findHandler(m_pTargetedHandlers, pDelegate);
    if (pHandler != nullptr)
    {
        m_pTargetedHandlers->removeObject(pHandler);
    }
}

void KLTouchDispatcher::touchesBegan(KLSet* touches, KLEvent* pEvent)
{
    // init sets m_bDispatchEvents to true; while it is false, events are dropped without locking
    // anything.
    if (m_bDispatchEvents)
    {
        this->touches(touches, pEvent, kTouchBegan);
    }
}

void KLTouchDispatcher::touchesMoved(KLSet* touches, KLEvent* pEvent)
{
    if (m_bDispatchEvents)
    {
        this->touches(touches, pEvent, kTouchMoved);
    }
}

void KLTouchDispatcher::touchesEnded(KLSet* touches, KLEvent* pEvent)
{
    if (m_bDispatchEvents)
    {
        this->touches(touches, pEvent, kTouchEnded);
    }
}

void KLTouchDispatcher::touchesCancelled(KLSet* touches, KLEvent* pEvent)
{
    if (m_bDispatchEvents)
    {
        this->touches(touches, pEvent, kTouchCancelled);
    }
}

void KLTouchDispatcher::touches(KLSet* pTouches, KLEvent* pEvent, unsigned int uIndex)
{
    // A null set or an unknown index returns before the lock is taken, so no queued change is
    // applied on this path.
    if (pTouches == nullptr || uIndex >= kTouchMax)
    {
        return;
    }
    // A delegate may start a dispatch of its own from inside a callback. Only the outermost
    // dispatch unlocks and applies the queued changes, so no handler list changes (and no
    // handler is freed) under a walk that is still running. A delegate kept by value that went
    // with its owner meanwhile is passed over until its removal.
    const bool bWasLocked = m_bLocked;
    m_bLocked = true;

    // Both counts are taken once, and the lists cannot change while locked, because every add or
    // remove is queued.
    const unsigned int uTargetedCount = m_pTargetedHandlers->count();
    const unsigned int uStandardCount = m_pStandardHandlers->count();
    // Swallowed touches are taken out of a copy; without standard handlers nobody reads it.
    const bool bNeedsCopy = uTargetedCount > 0 && uStandardCount > 0;
    // Without a copy, pRemaining is the caller's set: it is never modified, because removals below
    // require bNeedsCopy, and it is not released.
    KLSet* pRemaining = bNeedsCopy ? pTouches->mutableCopy() : pTouches;
    const int nType = m_nEventTypes[uIndex];

    if (uTargetedCount > 0)
    {
        // Walks the original set, so removing swallowed touches from the copy does not disturb the
        // iteration.
        for (KLSetIterator it = pTouches->begin(); it != pTouches->end(); ++it)
        {
            KLTouch* pTouch = static_cast<KLTouch*>(*it);
            const unsigned int uCount = m_pTargetedHandlers->count();
            for (unsigned int i = 0; i < uCount; ++i)
            {
                KLTargetedTouchHandler* pHandler =
                    static_cast<KLTargetedTouchHandler*>(m_pTargetedHandlers->objectAtIndex(i));
                if (pHandler == nullptr)
                {
                    break;
                }
                // A handler whose delegate is gone is passed over and flagged, so the outermost
                // dispatch drops it.
                KLTouchDelegate* pDelegate = pHandler->getLiveDelegate();
                if (pDelegate == nullptr)
                {
                    m_bMetGoneDelegate = true;
                    continue;
                }
                KLSet* pClaimed = pHandler->getClaimedTouches();
                bool bClaimed = false;
                // On began, every targeted handler is asked in order until one that swallows
                // claims the touch; a handler that claims without swallowing lets later handlers
                // be asked too.
                if (uIndex == kTouchBegan)
                {
                    if (pDelegate->klTouchBegan(pTouch, pEvent))
                    {
                        pClaimed->addObject(pTouch);
                        bClaimed = true;
                    }
                }
                else if (pClaimed->containsObject(pTouch))
                {
                    // Only handlers that claimed the touch at began see its later phases, and
                    // ended and cancelled drop the claim after the callback. For example, a
                    // handler that answered false at began never gets moved for that touch.
                    bClaimed = true;
                    switch (nType)
                    {
                    case kTouchMoved:
                        pDelegate->klTouchMoved(pTouch, pEvent);
                        break;
                    case kTouchEnded:
                        pDelegate->klTouchEnded(pTouch, pEvent);
                        pClaimed->removeObject(pTouch);
                        break;
                    case kTouchCancelled:
                        pDelegate->klTouchCancelled(pTouch, pEvent);
                        pClaimed->removeObject(pTouch);
                        break;
                    default:
                        break;
                    }
                }
                // A swallowing claim ends the walk for this touch: lower-ranked targeted handlers
                // are not asked, and the touch leaves the set that the standard handlers get.
                if (bClaimed && pHandler->isSwallowsTouches())
                {
                    if (bNeedsCopy)
                    {
                        pRemaining->removeObject(pTouch);
                    }
                    break;
                }
            }
        }
    }

    // When every touch was swallowed, no standard handler is called at all.
    if (uStandardCount > 0 && pRemaining->count() > 0)
    {
        KLObject* pObject = nullptr;
        KLARRAY_FOREACH(m_pStandardHandlers, pObject)
        {
            // Each live standard handler gets the same remaining set, with no claiming, in
            // priority order.
            KLTouchDelegate* pDelegate = static_cast<KLTouchHandler*>(pObject)->getLiveDelegate();
            if (pDelegate == nullptr)
            {
                m_bMetGoneDelegate = true;
                continue;
            }
            switch (nType)
            {
            case kTouchBegan:
                pDelegate->klTouchesBegan(pRemaining, pEvent);
                break;
            case kTouchMoved:
                pDelegate->klTouchesMoved(pRemaining, pEvent);
                break;
            case kTouchEnded:
                pDelegate->klTouchesEnded(pRemaining, pEvent);
                break;
            case kTouchCancelled:
                pDelegate->klTouchesCancelled(pRemaining, pEvent);
                break;
            default:
                break;
            }
        }
    }

    // Only a copy made here is released; the caller's set is left alone.
    if (bNeedsCopy)
    {
        pRemaining->release();
    }

    // A nested dispatch restores true, so only the outermost one unlocks and applies changes.
    m_bLocked = bWasLocked;
    if (!bWasLocked)
    {
        applyDeferredChanges();
    }
}

void KLTouchDispatcher::applyDeferredChanges()
{
    // First, so that a removal or an addition queued for the address of a delegate that went
    // finds the place free.
    if (m_bMetGoneDelegate)
    {
        // Order: gone handlers, then removals, then additions, then remove-all, so an addition
        // queued at a gone delegate's address finds its place free.
        dropGoneHandlers();
    }
    if (m_bToRemove)
    {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->count; ++i)
        {
            // The queued pointers are only compared, never called.
            forceRemoveDelegate(static_cast<KLTouchDelegate*>(m_pHandlersToRemove->items[i]));
        }
        klCArrayRemoveAllValues(m_pHandlersToRemove);
    }

    if (m_bToAdd)
    {
        m_bToAdd = false;
        KLObject* pObject = nullptr;
        KLARRAY_FOREACH(m_pHandlersToAdd, pObject)
        {
            KLTouchHandler* pHandler = static_cast<KLTouchHandler*>(pObject);
            // The list is chosen by the handler's dynamic type; anything that is not targeted goes
            // to the standard list.
            if (dynamic_cast<KLTargetedTouchHandler*>(pHandler) != nullptr)
            {
                forceAddHandler(pHandler, m_pTargetedHandlers);
            }
            else
            {
                forceAddHandler(pHandler, m_pStandardHandlers);
            }
        }
        // The queue is emptied once every pending handler has been filed.
        m_pHandlersToAdd->removeAllObjects();
    }

    if (m_bToQuit)
    {
        m_bToQuit = false;
        // Runs after the additions above, so handlers added during the dispatch are removed too.
        m_pStandardHandlers->removeAllObjects();
        m_pTargetedHandlers->removeAllObjects();
    }
}

} // namespace kiln
