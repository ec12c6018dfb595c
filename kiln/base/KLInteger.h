/*
 * Wraps one int in a reference-counted KLObject for the containers. create hands back an
 * autoreleased instance, and acceptVisitor reaches the KLInteger overload.
 */
#pragma once

#include "kiln/base/KLDataVisitor.h"
#include "kiln/base/KLObject.h"

namespace kiln
{

// A boxed int for the containers.
class KLInteger : public KLObject
{
public:
    explicit KLInteger(int v) : m_nValue(v) {}
    static KLInteger* create(int v)
    {
        KLInteger* p = new KLInteger(v);
        p->autorelease();
        return p;
    }

    int getValue() const { return m_nValue; }

    void acceptVisitor(KLDataVisitor& visitor) override { visitor.visit(this); }

private:
    int m_nValue;
};

} // namespace kiln
