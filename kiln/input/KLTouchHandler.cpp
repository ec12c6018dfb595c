#include "kiln/input/KLTouchHandler.h"

#include "kiln/base/KLSet.h"
#include "kiln/input/KLTouchDelegateProtocol.h"

namespace kiln
{

namespace
{

KLObject* objectOf(KLTouchDelegate* pDelegate)
{
    return dynamic_cast<KLObject*>(pDelegate);
}

} // namespace

KLTouchHandler::KLTouchHandler() : m_pDelegate(nullptr), m_nPriority(0) {}

KLTouchHandler::~KLTouchHandler()
{
    if (m_pDelegate != nullptr)
    {
        objectOf(m_pDelegate)->release();
    }
}

bool KLTouchHandler::initWithDelegate(KLTouchDelegate* pDelegate, int nPriority)
{
    KLObject* pObject = objectOf(pDelegate);
    if (pObject == nullptr)
    {
        return false;
    }
    pObject->retain();
    if (m_pDelegate != nullptr)
    {
        objectOf(m_pDelegate)->release();
    }
    m_pDelegate = pDelegate;
    m_nPriority = nPriority;
    return true;
}

KLStandardTouchHandler* KLStandardTouchHandler::handlerWithDelegate(KLTouchDelegate* pDelegate, int nPriority)
{
    KLStandardTouchHandler* pHandler = new KLStandardTouchHandler();
    if (!pHandler->initWithDelegate(pDelegate, nPriority))
    {
        pHandler->release();
        return nullptr;
    }
    pHandler->autorelease();
    return pHandler;
}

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
    pHandler->m_bSwallowsTouches = bSwallow;
    pHandler->autorelease();
    return pHandler;
}

} // namespace kiln
