#pragma once
// A share of the record of whether an object still exists, and a hold, for a call or a
// registration, that asks that record before it lets go. Main thread only, like the reference
// counts.

#include "kiln/base/KLObject.h"

#include <utility>

namespace kiln
{

// Copies share the record too; the last share frees it.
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
    // Whether a record was given and its object has gone since.
    bool expired() const { return m_pLife != nullptr && !m_pLife->bAlive; }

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

// Holds an engine object, for the length of a call that may let go of it (a member that calls out
// to a listener, a child's update or a delegate holds `this`) or for as long as a registration
// lasts (a scheduled target, an action's target, a touch delegate), and lets it go at the end only
// if it still exists then: one kept by value (a form's member) dies with its owner whatever its
// count, possibly while the engine still holds it (a listener closing the form, a registration
// withdrawn during the engine's own walk), and what went meanwhile is never touched again. After
// each call out, get() says whether the object is still there to be read. A heap object is held
// as a retain and a release would hold it: it stays whole until the hold ends. Null holds nothing.
// A move hands the hold over; an assignment takes the new object before it lets the old one go.
class KLLifeHold
{
public:
    KLLifeHold() = default;
    // Shares the object's record, which the object makes now if it has none yet: the end of the
    // hold then asks it without allocating.
    explicit KLLifeHold(KLObject* pObject) : m_pObject(pObject), m_life(pObject != nullptr ? pObject->life() : nullptr)
    {
        retain();
    }
    // The record is the object's own.
    KLLifeHold(KLObject* pObject, const KLLifeRef& life) : m_pObject(pObject), m_life(life) { retain(); }
    // Another hold of what `other` holds: a retain while the object still exists, else only its
    // name and record, so that a copy of a hold whose object went reads nothing of it.
    KLLifeHold(const KLLifeHold& other) : m_pObject(other.m_pObject), m_life(other.m_life)
    {
        if (m_life.alive())
        {
            retain();
        }
    }
    KLLifeHold(KLLifeHold&& other) noexcept : m_pObject(other.m_pObject), m_life(std::move(other.m_life))
    {
        other.m_pObject = nullptr;
    }
    KLLifeHold& operator=(KLLifeHold other) noexcept
    {
        std::swap(m_pObject, other.m_pObject);
        std::swap(m_life, other.m_life);
        return *this;
    }
    ~KLLifeHold()
    {
        if (m_pObject != nullptr && m_life.alive())
        {
            m_pObject->release();
        }
    }

    // The object held, whether or not it still exists: to find or compare it by, never to use.
    KLObject* object() const { return m_pObject; }
    // The object while it still exists, else null.
    KLObject* get() const { return m_life.alive() ? m_pObject : nullptr; }

private:
    void retain()
    {
        if (m_pObject != nullptr)
        {
            m_pObject->retain();
        }
    }

    KLObject* m_pObject = nullptr;
    KLLifeRef m_life;
};

} // namespace kiln
