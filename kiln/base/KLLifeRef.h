#pragma once
// A share of the record of whether an object still exists, and a hold for the length of a call
// that asks that record before it lets go. Main thread only, like the reference counts.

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

// Holds an engine object for the length of a call that may let go of it, and lets it go at the
// end only if it still exists then: one kept by value (a form's member) dies with its owner
// whatever its count, and what went during the call is never touched again. A heap object is
// held as a retain and a release would hold it. Null holds nothing.
class KLLifeHold
{
public:
    // The record is the object's own.
    KLLifeHold(KLObject* pObject, const KLLifeRef& life) : m_pObject(pObject), m_life(life)
    {
        if (m_pObject != nullptr)
        {
            m_pObject->retain();
        }
    }
    ~KLLifeHold()
    {
        if (m_pObject != nullptr && m_life.alive())
        {
            m_pObject->release();
        }
    }
    KLLifeHold(const KLLifeHold&) = delete;
    KLLifeHold& operator=(const KLLifeHold&) = delete;

private:
    KLObject* m_pObject;
    KLLifeRef m_life;
};

} // namespace kiln
