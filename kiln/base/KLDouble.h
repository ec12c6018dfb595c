/*
 * Wraps one double in a reference-counted KLObject so the containers can store it and a visitor
 * reaches it through its own visit overload.
 */
#pragma once

#include "kiln/base/KLDataVisitor.h"
#include "kiln/base/KLObject.h"

namespace kiln
{

// A boxed double for the containers.
class KLDouble : public KLObject
{
public:
    explicit KLDouble(double v) : m_dValue(v) {}
    static KLDouble* create(double v)
    {
        KLDouble* p = new KLDouble(v);
        p->autorelease();
        return p;
    }

    double getValue() const { return m_dValue; }

    void acceptVisitor(KLDataVisitor& visitor) override { visitor.visit(this); }

private:
    double m_dValue;
};

} // namespace kiln
