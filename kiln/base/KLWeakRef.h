#pragma once
// A reference to an object that does not keep it: it answers null once the object's last
// reference has gone. For targets the engine calls but does not own (a widget's or an
// armature's listener, an animation's widget), which may go between two calls without
// telling anyone. Main thread only, like the reference counts themselves.

#include "kiln/base/KLLifeRef.h"

#include <utility>

namespace kiln
{

template <class T> class KLWeakRef
{
public:
    KLWeakRef() = default;
    KLWeakRef(T* object)
        : m_pObject(object), m_life(object != nullptr ? static_cast<KLObject*>(object)->life() : nullptr)
    {
    }

    // The object, or null when it has gone (or none was given).
    T* get() const { return m_life.alive() ? m_pObject : nullptr; }
    // Whether an object was given and has gone since.
    bool expired() const { return m_life.expired(); }

    // Calls the member on the object when it still exists, holding it for the length of the
    // call: the callee may let go of itself and still use its members until it returns, and
    // goes then unless something else holds it; one that went during the call (kept by value
    // by an owner that went) is not touched again. Reads nothing of this reference after the
    // call, which may have replaced or freed it. Answers whether the call was made.
    template <class Selector, class... Args> bool call(Selector selector, Args&&... args) const
    {
        T* object = get();
        if (object == nullptr || selector == nullptr)
        {
            return false;
        }
        const KLLifeHold hold(object, m_life);
        (object->*selector)(std::forward<Args>(args)...);
        return true;
    }

private:
    T* m_pObject = nullptr;
    KLLifeRef m_life;
};

} // namespace kiln
