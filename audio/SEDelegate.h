#pragma once
// The root of the audio engine's delegate protocols that code outside the audio engine sets (a
// music channel's, the audio session's), and the reference the engine keeps to such a delegate.
// The audio engine knows nothing of what kind of object a delegate is (a screen of the game,
// most often), so a delegate disconnects itself: from the moment its delegate part is destroyed,
// which follows the destructor of the class that adopts the protocol, every reference to it
// answers null and the engine calls nothing. A delegate that is an engine object is found when
// it is set, through the calls the engine installs (SEEngineObject.h): it answers null from the
// moment its last reference goes, and a call through hold() keeps it for the length of that
// call, so that it may close itself in the call and still finish. Any other delegate is not
// held: the engine reads nothing of it after calling it, and one that ends itself in a call must
// touch nothing of itself afterwards.

#include "audio/SEEngineObject.h"

#include <memory>

namespace KilnAudio
{
namespace platform
{

class SEDelegate
{
protected:
    SEDelegate() : m_life(std::make_shared<char>(0)) {}
    // A copy is another delegate, with a life of its own.
    SEDelegate(const SEDelegate&) : SEDelegate() {}
    SEDelegate& operator=(const SEDelegate&) { return *this; }
    // Virtual so that the engine can tell whether a delegate is one of its objects.
    virtual ~SEDelegate() = default;

private:
    template <class Delegate> friend class SEDelegateRef;

    // Shared with the references, which see it expire when the delegate part is destroyed.
    std::shared_ptr<const char> m_life;
};

template <class Delegate> class SEDelegateRef
{
public:
    // The delegate held for a scope: null when none was set or it has gone.
    class Hold
    {
    public:
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        explicit operator bool() const { return m_delegate != nullptr; }
        Delegate* operator->() const { return m_delegate; }

    private:
        friend class SEDelegateRef;
        Hold(kiln::KLObject* object, Delegate* delegate) : m_hold(object), m_delegate(delegate) {}

        SEEngineObjectHold m_hold;
        Delegate* m_delegate;
    };

    SEDelegateRef& operator=(Delegate* delegate)
    {
        m_delegate = delegate;
        m_life = delegate != nullptr ? static_cast<const SEDelegate*>(delegate)->m_life : nullptr;
        const SEEngineObjectCalls* calls = seEngineObjectCalls();
        m_object.reset(delegate != nullptr && calls != nullptr ? calls->objectOfDelegate(delegate) : nullptr);
        return *this;
    }

    // The delegate, or null when none was set or it has gone.
    Delegate* get() const { return m_life.expired() || m_object.expired() ? nullptr : m_delegate; }

    // Reads nothing of this reference afterwards: the call may replace or free it.
    Hold hold() const
    {
        Delegate* delegate = get();
        return Hold(delegate != nullptr ? m_object.get() : nullptr, delegate);
    }

private:
    Delegate* m_delegate = nullptr;
    std::weak_ptr<const char> m_life;
    SEEngineObjectRef m_object;
};

} // namespace platform
} // namespace KilnAudio
