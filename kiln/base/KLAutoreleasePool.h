#pragma once
// Autoreleased objects wait in the current pool until the director drains it after each
// frame; the pool then releases each object once for every time it was autoreleased.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLArray;

class KLAutoreleasePool : public KLObject
{
public:
    KLAutoreleasePool();
    ~KLAutoreleasePool() override;

    // Takes over the caller's reference: the pool holds the object, its count is unchanged.
    void addObject(KLObject* pObject);
    // Forgets every entry of the object without releasing it (the object is being destroyed).
    void removeObject(KLObject* pObject);
    // Releases every entry, last added first.
    void clear();

    // The managed objects, once per autorelease.
    KLArray* getManagedObjects() const { return m_pManagedObjectArray; }

private:
    KLArray* m_pManagedObjectArray;
};

// The process-wide stack of pools. The shared instance lives until purgePoolManager.
class KLPoolManager
{
public:
    static KLPoolManager* sharedPoolManager();
    static void purgePoolManager();

    // A new pool on top of the stack becomes current.
    void push();
    // Drains the current pool; discards it unless it is the only one, which stays for reuse.
    void pop();
    void addObject(KLObject* pObject);
    // Forgets every pooled entry of an object that is being destroyed.
    void removeObject(KLObject* pObject);

    KLAutoreleasePool* getCurrentPool() const { return m_pCurReleasePool; }

private:
    KLPoolManager();
    ~KLPoolManager();
    KLPoolManager(const KLPoolManager&) = delete;
    KLPoolManager& operator=(const KLPoolManager&) = delete;

    KLArray* m_pReleasePoolStack;
    KLAutoreleasePool* m_pCurReleasePool;
};

} // namespace kiln
