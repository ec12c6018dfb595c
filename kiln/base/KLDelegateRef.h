#pragma once
// A delegate or receiver the engine calls but does not own. It answers null from the moment the
// delegate has gone: an engine object (a KLObject, found when it is set) from its last release,
// any other delegate when its destructor has run (its interface derives from KLTrackedDelegate),
// so that one owned as a plain member by a form that has gone is never called. A call through
// hold() keeps an engine object for the length of that call, so that it may close what holds it
// and still finish, and touches it no more if it went meanwhile. Main thread only, like the
// reference counts.

#include "kiln/base/KLLifeRef.h"
#include "kiln/base/KLTrackedDelegate.h"

#include <type_traits>

namespace kiln
{

template <class Delegate> class KLDelegateRef
{
public:
    // The delegate held for a scope: null when none was set or it has gone.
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
        Hold(KLObject* pObject, const KLLifeRef& life, Delegate* pDelegate)
            : m_hold(pObject, life), m_pDelegate(pDelegate)
        {
        }

        KLLifeHold m_hold;
        Delegate* m_pDelegate;
    };

    KLDelegateRef() = default;

    KLDelegateRef& operator=(Delegate* pDelegate)
    {
        static_assert(
            std::is_base_of<KLTrackedDelegate, Delegate>::value,
            "a delegate interface derives from KLTrackedDelegate, so that the engine knows when one has gone");
        m_pDelegate = pDelegate;
        m_pObject = dynamic_cast<KLObject*>(pDelegate);
        if (pDelegate == nullptr)
        {
            m_life = KLLifeRef();
        }
        else
        {
            m_life = KLLifeRef(m_pObject != nullptr ? m_pObject->life() : pDelegate->delegateLife());
        }
        return *this;
    }

    // The delegate, or null when none was set or it has gone.
    Delegate* get() const { return m_life.alive() ? m_pDelegate : nullptr; }

    // Reads nothing of this reference afterwards: the call may replace or free it.
    Hold hold() const
    {
        Delegate* pDelegate = get();
        return Hold(pDelegate != nullptr ? m_pObject : nullptr, m_life, pDelegate);
    }

private:
    Delegate* m_pDelegate = nullptr;
    KLObject* m_pObject = nullptr;
    KLLifeRef m_life;
};

} // namespace kiln
