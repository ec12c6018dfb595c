#include "kiln/nodes/KLComponentContainer.h"

#include "kiln/base/KLDictionary.h"
#include "kiln/nodes/KLComponent.h"
#include "kiln/nodes/KLNode.h"

#include <string>
#include <vector>

namespace kiln
{

namespace
{
void detachComponent(KLDictionary* components, KLComponent* pCom, const std::string& key)
{
    // The dictionary may hold the last reference; onExit must still find the component alive.
    pCom->retain();
    pCom->onExit();
    pCom->setOwner(nullptr);
    components->removeObjectForKey(key);
    pCom->release();
}
} // namespace

KLComponentContainer::KLComponentContainer(KLNode* pNode) : m_pComponents(nullptr), m_pOwner(pNode) {}

KLComponentContainer::~KLComponentContainer()
{
    if (m_pComponents != nullptr)
    {
        m_pComponents->release();
    }
}

KLComponent* KLComponentContainer::get(const char* pName) const
{
    if (pName == nullptr || m_pComponents == nullptr)
    {
        return nullptr;
    }
    return dynamic_cast<KLComponent*>(m_pComponents->objectForKey(std::string(pName)));
}

bool KLComponentContainer::add(KLComponent* pCom)
{
    if (pCom == nullptr)
    {
        return false;
    }
    if (m_pComponents == nullptr)
    {
        m_pComponents = new KLDictionary();
    }
    std::string name(pCom->getName());
    if (dynamic_cast<KLComponent*>(m_pComponents->objectForKey(name)) != nullptr)
    {
        return false;
    }
    pCom->setOwner(m_pOwner);
    m_pComponents->setObject(pCom, name);
    pCom->onEnter();
    return true;
}

bool KLComponentContainer::remove(const char* pName)
{
    KLComponent* pCom = get(pName);
    if (pCom == nullptr)
    {
        return false;
    }
    detachComponent(m_pComponents, pCom, std::string(pName));
    return true;
}

bool KLComponentContainer::remove(KLComponent* pCom)
{
    if (m_pComponents == nullptr)
    {
        return false;
    }
    KLDictElement* pElement = nullptr;
    KLDICT_FOREACH(m_pComponents, pElement)
    {
        if (pElement->getObject() == pCom)
        {
            detachComponent(m_pComponents, pCom, std::string(pElement->getStrKey()));
            return true;
        }
    }
    return false;
}

void KLComponentContainer::removeAll()
{
    if (m_pComponents == nullptr)
    {
        return;
    }
    // Always the oldest remaining entry, so components that change the container from their
    // onExit cannot leave the walk on a freed entry.
    while (m_pComponents->m_pElements != nullptr)
    {
        KLDictElement* pElement = m_pComponents->m_pElements;
        KLObject* pObject = pElement->getObject();
        std::string key(pElement->getStrKey());
        pObject->retain();
        m_pComponents->removeObjectForKey(key);
        KLComponent* pCom = dynamic_cast<KLComponent*>(pObject);
        if (pCom != nullptr)
        {
            pCom->onExit();
            pCom->setOwner(nullptr);
        }
        pObject->release();
    }
    if (m_pOwner != nullptr)
    {
        m_pOwner->unscheduleUpdate();
    }
}

void KLComponentContainer::visit(float fDelta)
{
    if (m_pComponents == nullptr)
    {
        return;
    }
    // Takes the kept room; a visit nested in an update finds it taken and makes its own.
    std::vector<KLComponent*> walk;
    walk.swap(m_visitRoom);
    KLDictElement* pElement = nullptr;
    KLDICT_FOREACH(m_pComponents, pElement)
    {
        KLComponent* pCom = static_cast<KLComponent*>(pElement->getObject());
        pCom->retain();
        walk.push_back(pCom);
    }
    // Safe: an update that frees table entries frees none of this retained copy.
    for (KLComponent* pCom : walk)
    {
        if (pCom->getOwner() == m_pOwner)
        {
            pCom->update(fDelta);
        }
        pCom->release();
    }
    walk.clear();
    m_visitRoom.swap(walk);
}

bool KLComponentContainer::isEmpty() const
{
    return m_pComponents == nullptr || m_pComponents->count() == 0;
}

} // namespace kiln
