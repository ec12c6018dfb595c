#include "kiln/input/KLKeypadHandler.h"

#include "kiln/input/KLKeypadDelegate.h"

namespace kiln
{

namespace
{

KLObject* objectOf(KLKeypadDelegate* pDelegate)
{
    return dynamic_cast<KLObject*>(pDelegate);
}

} // namespace

KLKeypadHandler::KLKeypadHandler() : m_pDelegate(nullptr) {}

KLKeypadHandler::~KLKeypadHandler()
{
    if (m_pDelegate != nullptr)
    {
        objectOf(m_pDelegate)->release();
    }
}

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
    return true;
}

} // namespace kiln
