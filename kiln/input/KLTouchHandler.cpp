/*
 * Builds the dispatcher's registration records. Each factory allocates a handler, lets
 * initWithDelegate take hold of the delegate through klHoldHandlerDelegate and store the priority,
 * and on success returns it autoreleased. A failed init releases the fresh handler and yields
 * null, so callers must check the result before adding it. Targeted handlers also own a set of
 * claimed touches, created with the handler and released with it.
 */
#include "kiln/input/KLTouchHandler.h"

#include "kiln/base/KLSet.h"
#include "kiln/input/KLHandlerDelegate.h"
#include "kiln/input/KLTouchDelegateProtocol.h"

namespace kiln
{

KLTouchHandler::KLTouchHandler() : m_pDelegate(nullptr), m_nPriority(0) {}

KLTouchHandler::~KLTouchHandler() = default;

bool KLTouchHandler::initWithDelegate(KLTouchDelegate* pDelegate, int nPriority)
{
    // When klHoldHandlerDelegate reports failure, the priority is not stored and false goes back
    // to the factory.
    if (!klHoldHandlerDelegate(m_delegateHold, m_pDelegate, pDelegate))
    {
        return false;
    }
    m_nPriority = nPriority;
    return true;
}

KLStandardTouchHandler* KLStandardTouchHandler::handlerWithDelegate(KLTouchDelegate* pDelegate, int nPriority)
{
    KLStandardTouchHandler* pHandler = new KLStandardTouchHandler();
    if (!pHandler->initWithDelegate(pDelegate, nPriority))
    {
        // Released at once, since it is never handed out; the caller sees only null.
        pHandler->release();
        return nullptr;
    }
    pHandler->autorelease();
    return pHandler;
}

// The claimed set lives exactly as long as the handler; the destructor releases it.
KLTargetedTouchHandler::KLTargetedTouchHandler() : m_bSwallowsTouches(false), m_pClaimedTouches(new KLSet()) {}

KLTargetedTouchHandler::~KLTargetedTouchHandler()
{
    m_pClaimedTouches->release();
}

KLTargetedTouchHandler* KLTargetedTouchHandler::handlerWithDelegate(KLTouchDelegate* pDelegate, int nPriority,
                                                                    bool bSwallow)
{
    KLTargetedTouchHandler* pHandler = new KLTargetedTouchHandler();
    if (!pHandler->initWithDelegate(pDelegate, nPriority))
    {
        pHandler->release();
        return nullptr;
    }
    // Set only after init succeeds, so a handler that failed never needs it.
    pHandler->m_bSwallowsTouches = bSwallow;
    pHandler->autorelease();
    return pHandler;
}

} // namespace kiln
