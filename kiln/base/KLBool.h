/*
 * Boxes a bool as a KLObject so containers can hold it and visitors receive it through their bool
 * overload.
 */
#pragma once

#include "kiln/base/KLDataVisitor.h"
#include "kiln/base/KLObject.h"

namespace kiln
{

// A boxed truth value for the containers.
class KLBool : public KLObject
{
public:
    explicit KLBool(bool v) : m_bValue(v) {}
    // Autoreleased, so the caller gets an object it does not own.
    static KLBool* create(bool v)
    {
        KLBool* p = new KLBool(v);
        p->autorelease();
        return p;
    }

    bool getValue() const { return m_bValue; }

    void acceptVisitor(KLDataVisitor& visitor) override { visitor.visit(this); }

private:
    bool m_bValue;
};

} // namespace kiln
