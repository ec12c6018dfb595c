#include "kiln/actions/KLAction.h"

namespace kiln
{

// ---- KLAction ------------------------------------------------------------------------------

KLAction::KLAction() : m_pOriginalTarget(nullptr), m_pTarget(nullptr), m_nTag(kKLActionTagInvalid) {}

KLAction::~KLAction() = default;

KLObject* KLAction::copyWithZone(KLZone* pZone)
{
    // A subclass hands in its own, already constructed copy; otherwise this class makes one.
    KLZone* pNewZone = nullptr;
    KLAction* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr)
    {
        pCopy = static_cast<KLAction*>(pZone->m_pCopyObject);
    }
    else
    {
        pCopy = new KLAction();
        pZone = pNewZone = new KLZone(pCopy);
    }

    KLObject::copyWithZone(pZone);
    // Targets and progress stay behind: the copy is a fresh, unstarted action.
    pCopy->m_nTag = m_nTag;

    delete pNewZone;
    return pCopy;
}

void KLAction::update(float /*progress*/) {}

bool KLAction::isDone()
{
    return true;
}

void KLAction::startWithTarget(KLNode* target)
{
    m_pOriginalTarget = m_pTarget = target;
}

void KLAction::stop()
{
    m_pTarget = nullptr;
}

void KLAction::step(float /*dt*/) {}

// ---- KLFiniteTimeAction --------------------------------------------------------------------

KLFiniteTimeAction::KLFiniteTimeAction() : m_fDuration(0.0f) {}

KLFiniteTimeAction::~KLFiniteTimeAction() = default;

KLObject* KLFiniteTimeAction::copyWithZone(KLZone* pZone)
{
    // Without its own copy a finite-time action would come back as a bare KLAction, smaller
    // than the class its callers take it for.
    KLZone* pNewZone = nullptr;
    KLFiniteTimeAction* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr)
    {
        pCopy = static_cast<KLFiniteTimeAction*>(pZone->m_pCopyObject);
    }
    else
    {
        pCopy = new KLFiniteTimeAction();
        pZone = pNewZone = new KLZone(pCopy);
    }

    KLAction::copyWithZone(pZone);
    pCopy->m_fDuration = m_fDuration;

    delete pNewZone;
    return pCopy;
}

KLFiniteTimeAction* KLFiniteTimeAction::reverse()
{
    return nullptr;
}

} // namespace kiln
