/*
 * Builds and runs the composite actions: sequences, repeats and spawns hold retained inner actions
 * and drive them from their own update, turning the composite's progress t into each inner
 * action's progress. Multi-action sequences and spawns are built by folding pairs to the left,
 * each new composite retaining the one before, so the outermost node owns the whole chain. Copies
 * copy the inner actions as well, and reverses build a new composite from the inner reverses.
 * startWithTarget must come before update, because it sets the split or the repetition boundary
 * that update reads.
 */
#include "kiln/actions/KLActionSequence.h"

#include "kiln/actions/KLActionInstant.h"
#include "kiln/base/KLArray.h"

#include <cmath>
#include <cstdarg>

namespace kiln
{

namespace
{

// Used by the copies below: the copy is autoreleased so that the retain in the init method is the
// only hold that lasts.
KLFiniteTimeAction* autoreleasedCopy(KLFiniteTimeAction* action)
{
    return static_cast<KLFiniteTimeAction*>(action->copy()->autorelease());
}

// Replaces `slot`'s action with `action`, retaining the new one first.
void assign(KLFiniteTimeAction*& slot, KLFiniteTimeAction* action)
{
    // Retaining before releasing keeps the action alive when it is already the one in the slot,
    // where releasing first could destroy it.
    action->retain();
    if (slot != nullptr)
    {
        slot->release();
    }
    slot = action;
}

// The array's elements as finite-time actions, folded left with `pair`; a single element is
// paired with an ExtraAction. Null for an empty array or an element of another kind.
template <class T> T* foldArray(KLArray* actions, T* (*pair)(KLFiniteTimeAction*, KLFiniteTimeAction*))
{
    if (actions == nullptr || actions->count() == 0)
    {
        return nullptr;
    }
    // An element that is no finite-time action gives null here, which ends the fold with null.
    auto element = [actions](unsigned int i) { return dynamic_cast<KLFiniteTimeAction*>(actions->objectAtIndex(i)); };

    KLFiniteTimeAction* first = element(0);
    if (first == nullptr)
    {
        return nullptr;
    }
    if (actions->count() == 1)
    {
        return pair(first, ExtraAction::create());
    }
    T* result = nullptr;
    KLFiniteTimeAction* previous = first;
    // A left fold: for [a, b, c] this gives pair(pair(a, b), c); each intermediate composite is
    // autoreleased and kept alive by the retain of the next pair.
    for (unsigned int i = 1; i < actions->count(); ++i)
    {
        KLFiniteTimeAction* next = element(i);
        if (next == nullptr)
        {
            return nullptr;
        }
        result = pair(previous, next);
        previous = result;
    }
    return result;
}

} // namespace

// ---- ExtraAction ---------------------------------------------------------------------------

ExtraAction* ExtraAction::create()
{
    ExtraAction* action = new ExtraAction();
    action->autorelease();
    return action;
}

KLObject* ExtraAction::copyWithZone(KLZone* /*pZone*/)
{
    // A copy is returned owned by the caller, not autoreleased; ExtraAction has no state to carry
    // over.
    return new ExtraAction();
}

void ExtraAction::update(float /*t*/) {}

void ExtraAction::step(float /*dt*/) {}

KLFiniteTimeAction* ExtraAction::reverse()
{
    return ExtraAction::create();
}

// ---- KLSequence ----------------------------------------------------------------------------

KLSequence::KLSequence() : m_pActions{nullptr, nullptr}, m_fSplit(0.0f), m_nLast(-1) {}

// Both slots are null until initWithTwoActions runs, hence the checks.
KLSequence::~KLSequence()
{
    for (KLFiniteTimeAction* action : m_pActions)
    {
        if (action != nullptr)
        {
            action->release();
        }
    }
}

KLSequence* KLSequence::createWithTwoActions(KLFiniteTimeAction* one, KLFiniteTimeAction* two)
{
    if (one == nullptr || two == nullptr)
    {
        return nullptr;
    }
    KLSequence* sequence = new KLSequence();
    sequence->initWithTwoActions(one, two);
    sequence->autorelease();
    return sequence;
}

KLSequence* KLSequence::create(KLFiniteTimeAction* first, ...)
{
    if (first == nullptr)
    {
        return nullptr;
    }
    va_list args;
    va_start(args, first);
    KLSequence* result = nullptr;
    KLFiniteTimeAction* previous = first;
    // The list must end with a null pointer. For (a, b, c, nullptr) the loop builds Seq(Seq(a, b),
    // c).
    while (KLFiniteTimeAction* next = va_arg(args, KLFiniteTimeAction*))
    {
        result = createWithTwoActions(previous, next);
        previous = result;
    }
    va_end(args);

    // Reached only when the list held no second action.
    if (result == nullptr)
    {
        result = createWithTwoActions(first, ExtraAction::create());
    }
    return result;
}

KLSequence* KLSequence::create(KLArray* actions)
{
    return foldArray<KLSequence>(actions, &KLSequence::createWithTwoActions);
}

bool KLSequence::initWithTwoActions(KLFiniteTimeAction* one, KLFiniteTimeAction* two)
{
    // The sequence lasts as long as both parts, e.g. 1 s and 3 s give 4 s.
    KLActionInterval::initWithDuration(one->getDuration() + two->getDuration());
    assign(m_pActions[0], one);
    assign(m_pActions[1], two);
    return true;
}

KLObject* KLSequence::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLSequence> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithTwoActions(autoreleasedCopy(m_pActions[0]), autoreleasedCopy(m_pActions[1]));
    return slot.object();
}

void KLSequence::startWithTarget(KLNode* target)
{
    KLActionInterval::startWithTarget(target);
    // With 1 s and 3 s the split is 0.25: the first action owns progress below 0.25, the second
    // the rest.
    m_fSplit = m_pActions[0]->getDuration() / m_fDuration;
    m_nLast = -1;
}

void KLSequence::stop()
{
    // Only the action updated last can still be running; the other has either been stopped already
    // or never started.
    if (m_nLast != -1)
    {
        m_pActions[m_nLast]->stop();
    }
    KLActionInterval::stop();
}

void KLSequence::update(float t)
{
    int found = 0;
    float newT = 0.0f;

    if (t < m_fSplit)
    {
        found = 0;
        // Example with split 0.25: t = 0.1 gives the first action 0.4. A zero split means the
        // first action has no time of its own, so it is given full progress.
        newT = m_fSplit != 0.0f ? t / m_fSplit : 1.0f;
        if (m_nLast == 1)
        {
            // Driven back below the split (an overshooting ease): the second action is undone.
            m_pActions[1]->update(0.0f);
            m_pActions[1]->stop();
        }
    }
    else
    {
        found = 1;
        // With split 0.25, t = 0.5 gives the second action (0.5 - 0.25) / 0.75 = 1/3.
        newT = m_fSplit == 1.0f ? 1.0f : (t - m_fSplit) / (1.0f - m_fSplit);
        if (m_nLast == -1)
        {
            // The progress jumped past the split: the first action still runs, all at once.
            m_pActions[0]->startWithTarget(m_pTarget);
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        }
        else if (m_nLast == 0)
        {
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        }
    }

    KLFiniteTimeAction* action = m_pActions[found];
    // A finished action that already received the last update is not updated again.
    if (found == m_nLast && action->isDone())
    {
        return;
    }
    if (found != m_nLast)
    {
        // Each action is started only on its first update after a switch, so a sequence that never
        // reaches the split never starts the second action.
        action->startWithTarget(m_pTarget);
    }
    action->update(newT);
    m_nLast = found;
}

KLActionInterval* KLSequence::reverse()
{
    // The reverse runs the second action's reverse first.
    KLFiniteTimeAction* second = m_pActions[1]->reverse();
    KLFiniteTimeAction* first = m_pActions[0]->reverse();
    return createWithTwoActions(second, first);
}

// ---- KLRepeat ------------------------------------------------------------------------------

KLRepeat::KLRepeat() : m_uTimes(0), m_uTotal(0), m_fNextDt(0.0f), m_bActionInstant(false), m_pInnerAction(nullptr) {}

KLRepeat::~KLRepeat()
{
    if (m_pInnerAction != nullptr)
    {
        m_pInnerAction->release();
    }
}

KLRepeat* KLRepeat::create(KLFiniteTimeAction* action, unsigned int times)
{
    if (action == nullptr)
    {
        return nullptr;
    }
    KLRepeat* repeat = new KLRepeat();
    repeat->initWithAction(action, times);
    repeat->autorelease();
    return repeat;
}

bool KLRepeat::initWithAction(KLFiniteTimeAction* action, unsigned int times)
{
    // Example: a 2 s action repeated 3 times lasts 6 s.
    KLActionInterval::initWithDuration(static_cast<float>(times) * action->getDuration());
    m_uTimes = times;
    assign(m_pInnerAction, action);

    // An instant inner action gets no partial progress in update; see the early return there.
    m_bActionInstant = dynamic_cast<KLActionInstant*>(action) != nullptr;
    m_uTotal = 0;
    return true;
}

KLObject* KLRepeat::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLRepeat> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithAction(autoreleasedCopy(m_pInnerAction), m_uTimes);
    return slot.object();
}

bool KLRepeat::isDone()
{
    return m_uTotal == m_uTimes;
}

void KLRepeat::startWithTarget(KLNode* target)
{
    m_uTotal = 0;
    // One repetition's share of the total, e.g. 1/3 for 3 repeats, is the first boundary.
    m_fNextDt = m_pInnerAction->getDuration() / m_fDuration;
    KLActionInterval::startWithTarget(target);
    m_pInnerAction->startWithTarget(target);
}

void KLRepeat::stop()
{
    m_pInnerAction->stop();
    KLActionInterval::stop();
}

void KLRepeat::update(float t)
{
    // One repetition's share of the repeat's progress.
    const float slice = m_pInnerAction->getDuration() / m_fDuration;

    // Still inside the current repetition. With 4 repeats and the boundary at 0.5, t = 0.3 gives
    // fmod(1.2, 1) = 0.2.
    if (t < m_fNextDt)
    {
        m_pInnerAction->update(std::fmod(static_cast<float>(m_uTimes) * t, 1.0f));
        return;
    }

    // Each boundary crossed finishes one repetition and restarts the inner action. With 4 repeats
    // and t jumping from 0.1 to 0.6, boundaries 0.25 and 0.5 are crossed, the count becomes 2 and
    // the next boundary 0.75.
    while (t > m_fNextDt && m_uTotal < m_uTimes)
    {
        m_pInnerAction->update(1.0f);
        ++m_uTotal;
        m_pInnerAction->stop();
        m_pInnerAction->startWithTarget(m_pTarget);
        m_fNextDt += slice;
    }

    // Completes the count at the final update.
    if (t >= 1.0f && m_uTotal < m_uTimes)
    {
        ++m_uTotal;
    }

    // An instant inner action receives only the update(1) calls made in the loop.
    if (m_bActionInstant)
    {
        return;
    }
    if (m_uTotal == m_uTimes)
    {
        m_pInnerAction->update(1.0f);
        m_pInnerAction->stop();
    }
    else
    {
        // The part of the current repetition already run, in the inner action's own progress.
        const float start = m_fNextDt - slice;
        // Continuing the example above: start = 0.5, so t = 0.6 gives the inner action (0.6 - 0.5)
        // / 0.25 = 0.4.
        m_pInnerAction->update(slice > 0.0f ? (t - start) / slice : 0.0f);
    }
}

KLActionInterval* KLRepeat::reverse()
{
    KLFiniteTimeAction* reversed = m_pInnerAction->reverse();
    // The same number of repeats of the reversed inner action.
    return KLRepeat::create(reversed, m_uTimes);
}

// ---- KLSpawn -------------------------------------------------------------------------------

KLSpawn::KLSpawn() : m_pOne(nullptr), m_pTwo(nullptr) {}

KLSpawn::~KLSpawn()
{
    if (m_pOne != nullptr)
    {
        m_pOne->release();
    }
    if (m_pTwo != nullptr)
    {
        m_pTwo->release();
    }
}

KLSpawn* KLSpawn::createWithTwoActions(KLFiniteTimeAction* one, KLFiniteTimeAction* two)
{
    if (one == nullptr || two == nullptr)
    {
        return nullptr;
    }
    KLSpawn* spawn = new KLSpawn();
    spawn->initWithTwoActions(one, two);
    spawn->autorelease();
    return spawn;
}

KLSpawn* KLSpawn::create(KLArray* actions)
{
    return foldArray<KLSpawn>(actions, &KLSpawn::createWithTwoActions);
}

bool KLSpawn::initWithTwoActions(KLFiniteTimeAction* one, KLFiniteTimeAction* two)
{
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    // Example: 2 s and 5 s give a 5 s spawn; the 2 s action is followed by a 3 s delay.
    KLActionInterval::initWithDuration(std::fmax(d1, d2));

    if (d1 > d2)
    {
        two = KLSequence::createWithTwoActions(two, KLDelayTime::create(d1 - d2));
    }
    else if (d1 < d2)
    {
        one = KLSequence::createWithTwoActions(one, KLDelayTime::create(d2 - d1));
    }
    // Assigned after any padding, so the slots hold the padded sequences, not the given actions.
    assign(m_pOne, one);
    assign(m_pTwo, two);
    return true;
}

KLObject* KLSpawn::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLSpawn> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithTwoActions(autoreleasedCopy(m_pOne), autoreleasedCopy(m_pTwo));
    return slot.object();
}

void KLSpawn::startWithTarget(KLNode* target)
{
    KLActionInterval::startWithTarget(target);
    m_pOne->startWithTarget(target);
    m_pTwo->startWithTarget(target);
}

void KLSpawn::stop()
{
    m_pOne->stop();
    m_pTwo->stop();
    KLActionInterval::stop();
}

void KLSpawn::update(float t)
{
    if (m_pOne != nullptr)
    {
        // Both stored actions last the spawn's full duration, so one progress value drives both.
        m_pOne->update(t);
    }
    if (m_pTwo != nullptr)
    {
        m_pTwo->update(t);
    }
}

KLActionInterval* KLSpawn::reverse()
{
    // Reverses the stored actions, which may include the padding sequences.
    KLFiniteTimeAction* one = m_pOne->reverse();
    KLFiniteTimeAction* two = m_pTwo->reverse();
    return createWithTwoActions(one, two);
}

} // namespace kiln
