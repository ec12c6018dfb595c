/*
 * Builds the controller component. Its constructor names it, its destructor unregisters every
 * input kind still on, and onEnter schedules the owner's update when there is an owner. update,
 * onExit and init add nothing.
 */
#include "extensions/Loom/components/KLComController.h"

#include "extensions/widgets/ObjectFactory.h"
#include "kiln/nodes/KLNode.h"

namespace kiln
{
namespace extension
{

namespace
{

ObjectFactory::TInfo s_type("KLComController", &KLComController::createInstance);

} // namespace

KLComController::KLComController()
{
    m_strName = "KLComController";
}

KLComController::~KLComController()
{
    unregisterAllInput();
}

KLComController* KLComController::create()
{
    KLComController* pRet = new KLComController();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return nullptr;
}

KLObject* KLComController::createInstance()
{
    return KLComController::create();
}

void KLComController::update(float) {}

bool KLComController::init()
{
    return true;
}

void KLComController::onEnter()
{
    // A component not yet added to a node has no owner, so entering then schedules nothing.
    if (m_pOwner != nullptr)
    {
        m_pOwner->scheduleUpdate();
    }
}

void KLComController::onExit() {}

bool KLComController::isEnabled() const
{
    return m_bEnabled;
}

void KLComController::setEnabled(bool b)
{
    m_bEnabled = b;
}

} // namespace extension
} // namespace kiln
