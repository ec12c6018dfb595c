#include "kiln/actions/KLAction.h"

namespace kiln
{

// ---- KLAction ------------------------------------------------------------------------------

KLAction::KLAction() : m_pOriginalTarget(nullptr), m_pTarget(nullptr), m_nTag(kKLActionTagInvalid) {}

KLAction::~KLAction() = default;

KLObject* KLAction::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLAction> slot(pZone);
    KLObject::copyWithZone(slot.zone());
    // Targets and progress stay behind: the copy is a fresh, unstarted action.
    slot.object()->m_nTag = m_nTag;
    return slot.object();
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
    KLActionCopySlot<KLFiniteTimeAction> slot(pZone);
    KLAction::copyWithZone(slot.zone());
    slot.object()->m_fDuration = m_fDuration;
    return slot.object();
}

KLFiniteTimeAction* KLFiniteTimeAction::reverse()
{
    return nullptr;
}

} // namespace kiln
