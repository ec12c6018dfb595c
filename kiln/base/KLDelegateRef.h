#pragma once
// A delegate or observer the engine calls but does not own. One that is an engine object (a
// KLObject, found when it is set) is kept weakly: it answers null from the moment its last
// reference goes, and a call through hold() keeps it for the length of that call, so that it may
// close what holds it and still finish. Any other delegate is a plain pointer that its owner
// clears before it goes. Main thread only, like the reference counts.

#include "kiln/base/KLObjectHold.h"
#include "kiln/base/KLWeakRef.h"

namespace kiln
{

template <class Delegate> class KLDelegateRef
{
public:
    // The delegate held for a scope: null when none was set or the engine object has gone.
    class Hold
    {
    public:
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        explicit operator bool() const { return m_pDelegate != nullptr; }
        Delegate* operator->() const { return m_pDelegate; }
        Delegate* get() const { return m_pDelegate; }

    private:
        friend class KLDelegateRef;
        Hold(KLObject* pObject, Delegate* pDelegate) : m_hold(pObject), m_pDelegate(pDelegate) {}

        KLObjectHold m_hold;
        Delegate* m_pDelegate;
    };

    KLDelegateRef() = default;

    KLDelegateRef& operator=(Delegate* pDelegate)
    {
        m_pDelegate = pDelegate;
        m_object = dynamic_cast<KLObject*>(pDelegate);
        return *this;
    }

    // The delegate, or null when none was set or the engine object has gone.
    Delegate* get() const { return m_object.expired() ? nullptr : m_pDelegate; }

    // Reads nothing of this reference afterwards: the call may replace or free it.
    Hold hold() const
    {
        Delegate* pDelegate = get();
        return Hold(pDelegate != nullptr ? m_object.get() : nullptr, pDelegate);
    }

private:
    Delegate* m_pDelegate = nullptr;
    KLWeakRef<KLObject> m_object;
};

} // namespace kiln
