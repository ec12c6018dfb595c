#pragma once
// The root of the audio engine's delegate protocols that code outside the audio engine sets (a
// music channel's, the audio session's), and the reference the engine keeps to such a delegate.
// The audio engine knows nothing of what kind of object a delegate is (a screen of the game,
// most often), so a delegate disconnects itself: from the moment its delegate part is destroyed,
// which follows the destructor of the class that adopts the protocol, every reference to it
// answers null and the engine calls nothing. A call is not held (holding is the engine objects' business, which the
// audio engine cannot do): it reads nothing of a delegate after calling it, and a delegate that
// closes itself in a call must touch nothing of itself afterwards.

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
    ~SEDelegate() = default;

private:
    template <class Delegate> friend class SEDelegateRef;

    // Shared with the references, which see it expire when the delegate part is destroyed.
    std::shared_ptr<const char> m_life;
};

template <class Delegate> class SEDelegateRef
{
public:
    SEDelegateRef& operator=(Delegate* delegate)
    {
        m_delegate = delegate;
        m_life = delegate != nullptr ? static_cast<const SEDelegate*>(delegate)->m_life : nullptr;
        return *this;
    }

    // The delegate, or null when none was set or it has been destroyed.
    Delegate* get() const { return m_life.expired() ? nullptr : m_delegate; }

private:
    Delegate* m_delegate = nullptr;
    std::weak_ptr<const char> m_life;
};

} // namespace platform
} // namespace KilnAudio
