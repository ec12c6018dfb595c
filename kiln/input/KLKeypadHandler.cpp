/*
 * Builds a handler for one delegate: handlerWithDelegate allocates it and runs initWithDelegate,
 * returning it autoreleased on success, while a failed one is released at once and the caller gets
 * null.
 */
#include "kiln/input/KLKeypadHandler.h"

#include "kiln/input/KLHandlerDelegate.h"
#include "kiln/input/KLKeypadDelegate.h"

namespace kiln
{

KLKeypadHandler::KLKeypadHandler() : m_pDelegate(nullptr) {}

KLKeypadHandler::~KLKeypadHandler() = default;

KLKeypadHandler* KLKeypadHandler::handlerWithDelegate(KLKeypadDelegate* pDelegate)
{
    KLKeypadHandler* pHandler = new KLKeypadHandler();
    if (!pHandler->initWithDelegate(pDelegate))
    {
        pHandler->release();
        return nullptr;
    }
    pHandler->autorelease();
    return pHandler;
}

bool KLKeypadHandler::initWithDelegate(KLKeypadDelegate* pDelegate)
{
    return klHoldHandlerDelegate(m_delegateHold, m_pDelegate, pDelegate);
}

} // namespace kiln
