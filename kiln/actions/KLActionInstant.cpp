/*
 * Implements actions that take effect in a single step. KLActionInstant reports done at once, its
 * step applies update(1.0), and its reverse is an autoreleased copy of itself. KLCallFunc's update
 * calls a member function on a target held through KLLifeHold and, when a script handler is set,
 * asks the script engine to fire that handler. Copies go through KLActionCopySlot, so each class
 * fills its part into the object the most-derived copy created.
 */
#include "kiln/actions/KLActionInstant.h"

#include "kiln/script/KLScriptSupport.h"

namespace kiln
{

// ---- KLActionInstant -----------------------------------------------------------------------

KLActionInstant::KLActionInstant() = default;

KLActionInstant::~KLActionInstant() = default;

KLObject* KLActionInstant::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLActionInstant> slot(pZone);
    // There are no fields of its own; the base copy carries the tag and duration.
    KLFiniteTimeAction::copyWithZone(slot.zone());
    return slot.object();
}

void KLActionInstant::update(float /*t*/) {}

bool KLActionInstant::isDone()
{
    return true;
}

void KLActionInstant::step(float /*dt*/)
{
    // dt is ignored: every step applies the final state again.
    update(1.0f);
}

KLFiniteTimeAction* KLActionInstant::reverse()
{
    // An instant action has no direction, so its reverse is a copy of itself.
    KLObject* copy = this->copy();
    copy->autorelease();
    return static_cast<KLFiniteTimeAction*>(copy);
}

// ---- KLCallFunc ----------------------------------------------------------------------------

KLCallFunc::KLCallFunc() : m_nScriptHandler(0), m_pCallFunc(nullptr) {}

KLCallFunc::~KLCallFunc()
{
    // A handler of 0 means none; it is only removed when an engine exists.
    if (m_nScriptHandler != 0)
    {
        if (KLScriptEngineProtocol* engine = KLScriptEngineManager::sharedManager()->getScriptEngine())
        {
            engine->removeScriptHandler(m_nScriptHandler);
        }
    }
}

KLCallFunc* KLCallFunc::create(KLObject* target, SEL_CallFunc selector)
{
    KLCallFunc* action = new KLCallFunc();
    if (!action->initWithTarget(target))
    {
        delete action;
        return nullptr;
    }
    // initWithTarget as shown always returns true, so the selector is set on every created action.
    action->m_pCallFunc = selector;
    action->autorelease();
    return action;
}

bool KLCallFunc::initWithTarget(KLObject* target)
{
    m_selectorTarget = KLLifeHold(target);
    return true;
}

KLObject* KLCallFunc::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLCallFunc> slot(pZone);
    KLActionInstant::copyWithZone(slot.zone());

    KLCallFunc* copy = slot.object();
    // One that went (kept by value by an owner that went) is not taken again.
    copy->initWithTarget(m_selectorTarget.get());
    copy->m_pCallFunc = m_pCallFunc;
    // The copy gets its own reallocated handler, so each destructor removes only its own; without
    // an engine the copy keeps 0.
    if (m_nScriptHandler > 0)
    {
        if (KLScriptEngineProtocol* engine = KLScriptEngineManager::sharedManager()->getScriptEngine())
        {
            copy->m_nScriptHandler = engine->reallocateScriptHandler(m_nScriptHandler);
        }
    }
    return copy;
}

void KLCallFunc::update(float /*t*/)
{
    execute();
}

void KLCallFunc::execute()
{
    // A target kept by value that went while the action ran is not called.
    KLObject* target = m_selectorTarget.get();
    // The member call needs both a selector and a live target; the script handler below fires
    // either way.
    if (m_pCallFunc != nullptr && target != nullptr)
    {
        (target->*m_pCallFunc)();
    }
    if (m_nScriptHandler != 0)
    {
        if (KLScriptEngineProtocol* engine = KLScriptEngineManager::sharedManager()->getScriptEngine())
        {
            engine->executeCallFuncActionEvent(this);
        }
    }
}

} // namespace kiln
