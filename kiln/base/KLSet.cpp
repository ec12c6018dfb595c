#include "kiln/base/KLSet.h"

#include "kiln/base/KLDataVisitor.h"

namespace kiln
{

KLSet::KLSet() : m_pSet(new std::set<KLObject*>()) {}

KLSet::KLSet(const KLSet& other) : KLObject(other), m_pSet(new std::set<KLObject*>(*other.m_pSet))
{
    for (KLObject* pObject : *m_pSet)
    {
        pObject->retain();
    }
}

KLSet::~KLSet()
{
    // Each member leaves before it is released, in case its destruction reaches this set.
    while (!m_pSet->empty())
    {
        KLObject* pObject = *m_pSet->begin();
        m_pSet->erase(m_pSet->begin());
        pObject->release();
    }
    delete m_pSet;
}

KLSet* KLSet::copy()
{
    return new KLSet(*this);
}

KLSet* KLSet::mutableCopy()
{
    return copy();
}

void KLSet::addObject(KLObject* pObject)
{
    // A null member could never be released or visited meaningfully.
    if (pObject != nullptr && m_pSet->insert(pObject).second)
    {
        pObject->retain();
    }
}

void KLSet::removeObject(KLObject* pObject)
{
    if (m_pSet->erase(pObject) > 0)
    {
        pObject->release();
    }
}

bool KLSet::containsObject(KLObject* pObject) const
{
    return m_pSet->count(pObject) > 0;
}

void KLSet::acceptVisitor(KLDataVisitor& visitor)
{
    visitor.visit(this);
}

} // namespace kiln
