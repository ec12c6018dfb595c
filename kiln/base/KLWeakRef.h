#pragma once
// A reference to an object that does not keep it: it answers null once the object's last
// reference has gone. For targets the engine calls but does not own (a widget's or an
// armature's listener, an animation's widget), which may go between two calls without
// telling anyone. Main thread only, like the reference counts themselves.

#include "kiln/base/KLObject.h"

#include <utility>

namespace kiln
{

// A share of the record of whether an object still exists; copies share it too.
class KLLifeRef
{
public:
    KLLifeRef() = default;
    explicit KLLifeRef(KLObjectLife* pLife) : m_pLife(pLife) { share(); }
    KLLifeRef(const KLLifeRef& other) : m_pLife(other.m_pLife) { share(); }
    KLLifeRef(KLLifeRef&& other) noexcept : m_pLife(other.m_pLife) { other.m_pLife = nullptr; }
    ~KLLifeRef()
    {
        if (m_pLife != nullptr)
        {
            KLObjectLife::drop(m_pLife);
        }
    }
    KLLifeRef& operator=(KLLifeRef other) noexcept
    {
        std::swap(m_pLife, other.m_pLife);
        return *this;
    }

    // Whether a record was given and its object still exists.
    bool alive() const { return m_pLife != nullptr && m_pLife->bAlive; }

private:
    void share()
    {
        if (m_pLife != nullptr)
        {
            ++m_pLife->uShares;
        }
    }

    KLObjectLife* m_pLife = nullptr;
};

template <class T> class KLWeakRef
{
public:
    KLWeakRef() = default;
    KLWeakRef(T* object) { take(object); }
    KLWeakRef(const KLWeakRef& other) : m_pObject(other.m_pObject), m_pLife(other.m_pLife) { share(); }
    KLWeakRef(KLWeakRef&& other) noexcept : m_pObject(other.m_pObject), m_pLife(other.m_pLife)
    {
        other.m_pObject = nullptr;
        other.m_pLife = nullptr;
    }
    ~KLWeakRef() { drop(); }

    KLWeakRef& operator=(const KLWeakRef& other)
    {
        KLWeakRef copy(other);
        swap(copy);
        return *this;
    }
    KLWeakRef& operator=(KLWeakRef&& other) noexcept
    {
        KLWeakRef moved(std::move(other));
        swap(moved);
        return *this;
    }
    KLWeakRef& operator=(T* object)
    {
        KLWeakRef fresh(object);
        swap(fresh);
        return *this;
    }

    // The object, or null when it has gone (or none was given).
    T* get() const { return m_pLife != nullptr && m_pLife->bAlive ? m_pObject : nullptr; }
    // Whether an object was given and has gone since.
    bool expired() const { return m_pLife != nullptr && !m_pLife->bAlive; }

    // Calls the member on the object when it still exists, holding it for the length of the
    // call: the callee may let go of itself and still use its members until it returns, and
    // goes then unless something else holds it. Reads nothing of this reference after the
    // call, which may have replaced or freed it. Answers whether the call was made.
    template <class Selector, class... Args> bool call(Selector selector, Args&&... args) const
    {
        T* object = get();
        if (object == nullptr || selector == nullptr)
        {
            return false;
        }
        object->retain();
        (object->*selector)(std::forward<Args>(args)...);
        object->release();
        return true;
    }

private:
    void take(T* object)
    {
        if (object != nullptr)
        {
            m_pObject = object;
            m_pLife = static_cast<KLObject*>(object)->life();
            share();
        }
    }
    void share()
    {
        if (m_pLife != nullptr)
        {
            ++m_pLife->uShares;
        }
    }
    void drop()
    {
        if (m_pLife != nullptr)
        {
            KLObjectLife::drop(m_pLife);
        }
        m_pLife = nullptr;
        m_pObject = nullptr;
    }
    void swap(KLWeakRef& other) noexcept
    {
        std::swap(m_pObject, other.m_pObject);
        std::swap(m_pLife, other.m_pLife);
    }

    T* m_pObject = nullptr;
    KLObjectLife* m_pLife = nullptr;
};

} // namespace kiln
