#include "kiln/base/KLAutoreleasePool.h"

#include "kiln/base/KLArray.h"

namespace kiln
{

namespace
{
// Lives from the first use until purgePoolManager.
KLPoolManager* s_pPoolManager = nullptr;

// Removes up to `remaining` entries of the object from the pool without releasing them;
// returns how many entries are still to be found elsewhere.
unsigned int forgetEntries(KLAutoreleasePool* pPool, KLObject* pObject, unsigned int remaining)
{
    klArray* data = pPool->getManagedObjects()->m_pData;
    while (remaining > 0)
    {
        unsigned int index = klArrayGetIndexOfObject(data, pObject);
        if (index == KL_INVALID_INDEX)
        {
            break;
        }
        klArrayRemoveObjectAtIndex(data, index, false);
        --remaining;
    }
    return remaining;
}
} // namespace

KLAutoreleasePool::KLAutoreleasePool() : m_pManagedObjectArray(new KLArray()) {}

KLAutoreleasePool::~KLAutoreleasePool()
{
    m_pManagedObjectArray->release();
}

void KLAutoreleasePool::addObject(KLObject* pObject)
{
    if (pObject == nullptr)
    {
        return;
    }
    m_pManagedObjectArray->addObject(pObject);
    ++pObject->m_uAutoReleaseCount;
    pObject->release();
}

void KLAutoreleasePool::removeObject(KLObject* pObject)
{
    forgetEntries(this, pObject, pObject->m_uAutoReleaseCount);
}

void KLAutoreleasePool::clear()
{
    // One entry at a time, last first: the entry leaves the array and the object's count
    // drops before the release, so whatever that release destroys finds the pool consistent.
    // An object autoreleased by a destructor during the drain is released in the same drain.
    klArray* data = m_pManagedObjectArray->m_pData;
    while (data->count > 0)
    {
        KLObject* pObject = data->items[data->count - 1];
        klArrayRemoveObjectAtIndex(data, data->count - 1, false);
        if (pObject == nullptr)
        {
            continue;
        }
        --pObject->m_uAutoReleaseCount;
        pObject->release();
    }
}

KLPoolManager* KLPoolManager::sharedPoolManager()
{
    if (s_pPoolManager == nullptr)
    {
        s_pPoolManager = new KLPoolManager();
    }
    return s_pPoolManager;
}

void KLPoolManager::purgePoolManager()
{
    delete s_pPoolManager;
    s_pPoolManager = nullptr;
}

KLPoolManager::KLPoolManager() : m_pReleasePoolStack(new KLArray()), m_pCurReleasePool(nullptr) {}

KLPoolManager::~KLPoolManager()
{
    // Drain bottom to top; a pool keeps its place on the stack while it is drained, so an
    // object destroyed meanwhile still finds every pool it may wait in.
    for (unsigned int i = 0; i < m_pReleasePoolStack->count(); ++i)
    {
        static_cast<KLAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(i))->clear();
    }
    m_pCurReleasePool = nullptr;
    m_pReleasePoolStack->release();
}

void KLPoolManager::push()
{
    KLAutoreleasePool* pPool = new KLAutoreleasePool();
    m_pCurReleasePool = pPool;
    m_pReleasePoolStack->addObject(pPool);
    pPool->release();
}

void KLPoolManager::pop()
{
    if (m_pCurReleasePool == nullptr)
    {
        return;
    }
    m_pCurReleasePool->clear();
    unsigned int count = m_pReleasePoolStack->count();
    if (count > 1)
    {
        m_pReleasePoolStack->removeObjectAtIndex(count - 1);
        m_pCurReleasePool = static_cast<KLAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(count - 2));
    }
}

void KLPoolManager::addObject(KLObject* pObject)
{
    if (m_pCurReleasePool == nullptr)
    {
        push();
    }
    m_pCurReleasePool->addObject(pObject);
}

void KLPoolManager::removeObject(KLObject* pObject)
{
    // Look in every pool, the current one first: an object autoreleased into a lower pool
    // and destroyed while a higher pool is current must not stay behind in the lower one.
    unsigned int remaining = pObject->getAutoreleaseCount();
    for (unsigned int i = m_pReleasePoolStack->count(); i-- > 0 && remaining > 0;)
    {
        remaining =
            forgetEntries(static_cast<KLAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(i)), pObject, remaining);
    }
}

} // namespace kiln
