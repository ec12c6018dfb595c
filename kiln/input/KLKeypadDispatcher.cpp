/*
 * Holds keypad registrations as KLKeypadHandler objects in m_pDelegates. addDelegate wraps the
 * delegate in a handler that keeps it alive, and removeDelegate drops the first handler whose
 * delegate pointer matches. While m_bLocked is set, both calls only append the raw pointer to a
 * queue and raise its flag.
 */
#include "kiln/input/KLKeypadDispatcher.h"

#include "kiln/base/KLArray.h"
#include "kiln/input/KLKeypadHandler.h"

namespace kiln
{

KLKeypadDispatcher::KLKeypadDispatcher()
    : m_pDelegates(new KLArray()), m_bLocked(false), m_bToAdd(false), m_bToRemove(false),
      m_pHandlersToAdd(klCArrayNew(8)), m_pHandlersToRemove(klCArrayNew(8))
{
}

KLKeypadDispatcher::~KLKeypadDispatcher()
{
    m_pDelegates->release();
    klCArrayFree(m_pHandlersToAdd);
    klCArrayFree(m_pHandlersToRemove);
}

void KLKeypadDispatcher::addDelegate(KLKeypadDelegate* pDelegate)
{
    if (pDelegate == nullptr)
    {
        return;
    }
    if (m_bLocked)
    {
        klCArrayAppendValue(m_pHandlersToAdd, pDelegate);
        m_bToAdd = true;
        return;
    }
    // A delegate that is not an object cannot be kept alive and is not registered.
    KLKeypadHandler* pHandler = KLKeypadHandler::handlerWithDelegate(pDelegate);
    if (pHandler != nullptr)
    {
        m_pDelegates->addObject(pHandler);
    }
}

void KLKeypadDispatcher::removeDelegate(KLKeypadDelegate* pDelegate)
{
    if (pDelegate == nullptr)
    {
        return;
    }
    if (m_bLocked)
    {
        klCArrayAppendValue(m_pHandlersToRemove, pDelegate);
        m_bToRemove = true;
        return;
    }
    KLObject* pObject = nullptr;
    // Handlers are matched by stored pointer in insertion order, and the loop returns after the
    // first match, so a delegate added twice needs two removals.
    KLARRAY_FOREACH(m_pDelegates, pObject)
    {
        if (static_cast<KLKeypadHandler*>(pObject)->getDelegate() == pDelegate)
        {
            m_pDelegates->removeObject(pObject);
            return;
        }
    }
}

} // namespace kiln
