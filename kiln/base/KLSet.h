#pragma once
// A retaining set of objects, ordered by the objects' addresses (iteration follows that
// order, not insertion). Each member holds exactly one reference.

#include "kiln/base/KLObject.h"

#include <set>

namespace kiln
{

typedef std::set<KLObject*>::iterator KLSetIterator;

class KLSet : public KLObject
{
public:
    KLSet();
    // A set with the same members, each retained once more.
    KLSet(const KLSet& other);
    ~KLSet() override;

    // A new set with the same members, owned by the caller (not autoreleased).
    KLSet* copy();
    KLSet* mutableCopy();

    unsigned int count() const { return static_cast<unsigned int>(m_pSet->size()); }
    void addObject(KLObject* pObject);
    void removeObject(KLObject* pObject);
    bool containsObject(KLObject* pObject) const;

    KLSetIterator begin() { return m_pSet->begin(); }
    KLSetIterator end() { return m_pSet->end(); }

    void acceptVisitor(KLDataVisitor& visitor) override;

private:
    KLSet& operator=(const KLSet&) = delete;

    std::set<KLObject*>* m_pSet;
};

} // namespace kiln
