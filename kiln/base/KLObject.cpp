#include "kiln/base/KLObject.h"

#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLDataVisitor.h"
#include "kiln/script/KLScriptSupport.h"

namespace kiln
{

namespace
{
// Main thread only, like every count of the object model.
unsigned int s_uObjectCount = 0;
} // namespace

KLObject* KLCopying::copyWithZone(KLZone* /*pZone*/)
{
    return nullptr;
}

KLObject::KLObject()
    : m_uID(++s_uObjectCount), m_nScriptID(0), m_uReference(1), m_uAutoReleaseCount(0), m_pLife(nullptr)
{
}

KLObject::KLObject(const KLObject& other)
    : KLCopying(other), m_uID(++s_uObjectCount), m_nScriptID(0), m_uReference(1), m_uAutoReleaseCount(0),
      m_pLife(nullptr)
{
}

KLObject& KLObject::operator=(const KLObject& /*other*/)
{
    return *this;
}

KLObject::~KLObject()
{
    // An object deleted directly or leaving the stack is past every hold from here on too.
    m_uReference = 0;
    // An object deleted directly rather than released still tells its weak references.
    endLife();
    // An object destroyed while it still waits in a pool (its owners released it more often
    // than they retained it) must leave the pool, or the drain would release freed memory.
    if (m_uAutoReleaseCount > 0)
    {
        KLPoolManager::sharedPoolManager()->removeObject(this);
    }
    KLScriptEngineProtocol* pEngine = KLScriptEngineManager::sharedManager()->getScriptEngine();
    if (pEngine != nullptr && (m_nScriptID != 0 || pEngine->getScriptType() == 2))
    {
        pEngine->removeScriptObjectByObject(this);
    }
}

KLObjectLife* KLObject::makeLife()
{
    // Taken while the object is being released, the reference is born answering null.
    m_pLife = new KLObjectLife{1, m_uReference > 0};
    return m_pLife;
}

void KLObject::dispose()
{
    m_uReference = 0;
    endLife();
    delete this;
}

void KLObject::endLife()
{
    if (m_pLife == nullptr)
    {
        return;
    }
    m_pLife->bAlive = false;
    KLObjectLife::drop(m_pLife);
    m_pLife = nullptr;
}

void KLObjectLife::free(KLObjectLife* pLife)
{
    delete pLife;
}

KLObject* KLObject::copyWithZone(KLZone* /*pZone*/)
{
    return nullptr;
}

bool KLObject::isEqual(const KLObject* pObject)
{
    return this == pObject;
}

void KLObject::acceptVisitor(KLDataVisitor& visitor)
{
    visitor.visitObject(this);
}

void KLObject::update(float /*dt*/) {}

KLObject* KLObject::autorelease()
{
    if (m_uReference == 0)
    {
        return this;
    }
    KLPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

KLObject* KLObject::copy()
{
    return copyWithZone(nullptr);
}

} // namespace kiln
