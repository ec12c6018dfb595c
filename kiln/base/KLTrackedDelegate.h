#pragma once
// The base of every interface that the engine calls through without owning what implements it (a
// delegate, a receiver). It keeps the record of whether the implementer still exists, so that a
// reference to it (KLDelegateRef) answers null once it has gone, engine object or not: a plain
// delegate that a form owns as a member goes with the form, whoever still names it then. Main
// thread only, like the reference counts.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLTrackedDelegate
{
public:
    // The record shared with the references to this delegate; made on the first call.
    KLObjectLife* delegateLife();

protected:
    KLTrackedDelegate() = default;
    // A copy is another delegate, with a record of its own.
    KLTrackedDelegate(const KLTrackedDelegate&) : KLTrackedDelegate() {}
    KLTrackedDelegate& operator=(const KLTrackedDelegate&) { return *this; }
    // The references answer null from here on. The implementer's own destructor has run by then;
    // one that is an engine object answers null from its last release already.
    ~KLTrackedDelegate();

private:
    KLObjectLife* m_pLife = nullptr;
};

} // namespace kiln
