#pragma once
// The roots of every action: KLAction binds to a node, is stepped once per frame by the action
// manager and applies a progress between 0 and 1; KLFiniteTimeAction adds a duration and the
// reverse. Actions never retain their target: the action manager holds the node while it has
// actions for it.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLNode;

// The first step of every action's copy: the object that a subclass's copy hands in through
// the zone, or a new T with a zone of its own, so that each base class can fill in its part.
template <class T> class KLActionCopySlot
{
public:
    explicit KLActionCopySlot(KLZone* pZone)
    {
        if (pZone != nullptr && pZone->m_pCopyObject != nullptr)
        {
            m_pCopy = static_cast<T*>(pZone->m_pCopyObject);
            m_pZone = pZone;
        }
        else
        {
            m_pCopy = new T();
            m_ownZone.m_pCopyObject = m_pCopy;
            m_pZone = &m_ownZone;
        }
    }

    T* object() const { return m_pCopy; }
    KLZone* zone() const { return m_pZone; }

private:
    KLActionCopySlot(const KLActionCopySlot&) = delete;
    KLActionCopySlot& operator=(const KLActionCopySlot&) = delete;

    T* m_pCopy;
    KLZone* m_pZone;
    KLZone m_ownZone;
};

// Tag of an action that was given none.
constexpr int kKLActionTagInvalid = -1;

class KLAction : public KLObject
{
public:
    KLAction();
    ~KLAction() override;

    // A fresh, unstarted action of the same kind with the same tag; the caller owns it.
    KLObject* copyWithZone(KLZone* pZone) override;

    // Applies the state for `progress`, 0 at the start and 1 at the end. Containers and eases
    // may call it with any value, in any order.
    void update(float progress) override;
    virtual bool isDone();
    // Binds the action to `target` and resets its progress.
    virtual void startWithTarget(KLNode* target);
    // Unbinds the action; the original target stays known.
    virtual void stop();
    // Advances the action by `dt` seconds of the frame.
    virtual void step(float dt);

    int getTag() const { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }
    // The node given to the last startWithTarget; kept after stop.
    KLNode* getOriginalTarget() const { return m_pOriginalTarget; }
    // The node being changed, null while the action is not running.
    KLNode* getTarget() const { return m_pTarget; }

protected:
    KLNode* m_pOriginalTarget;
    KLNode* m_pTarget;
    int m_nTag;

private:
    KLAction(const KLAction&) = delete;
    KLAction& operator=(const KLAction&) = delete;
};

class KLFiniteTimeAction : public KLAction
{
public:
    KLFiniteTimeAction();
    ~KLFiniteTimeAction() override;

    KLObject* copyWithZone(KLZone* pZone) override;

    // A new, autoreleased action undoing this one, or null when the kind has none.
    virtual KLFiniteTimeAction* reverse();

    float getDuration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }

protected:
    // Seconds.
    float m_fDuration;
};

} // namespace kiln
