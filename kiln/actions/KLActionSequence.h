#pragma once
// Composite actions: a sequence runs two actions one after the other, a spawn runs two at the
// same time, a repeat runs one a number of times. Longer sequences and spawns are left-nested
// chains of two-action composites; ExtraAction pads a composite made from a single action.
// Composites retain their inner actions and start, update and stop them themselves: the action
// manager never sees the inner actions.

#include "kiln/actions/KLActionInterval.h"

namespace kiln
{

class KLArray;

// The empty action: duration 0, does nothing, always done.
class ExtraAction : public KLFiniteTimeAction
{
public:
    static ExtraAction* create();

    // A new ExtraAction; the zone and the tag are ignored.
    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    void step(float dt) override;
    KLFiniteTimeAction* reverse() override;
};

class KLSequence : public KLActionInterval
{
public:
    KLSequence();
    // Releases both actions.
    ~KLSequence() override;

    // Null when either action is null.
    static KLSequence* createWithTwoActions(KLFiniteTimeAction* one, KLFiniteTimeAction* two);
    // The actions of a null-terminated list, one after the other. A null first action gives
    // null; a single action is paired with an ExtraAction.
    static KLSequence* create(KLFiniteTimeAction* first, ...);
    // The same over an array of finite-time actions; null for a null or empty array or an
    // element that is no finite-time action.
    static KLSequence* create(KLArray* actions);
    bool initWithTwoActions(KLFiniteTimeAction* one, KLFiniteTimeAction* two);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    // The inner actions are started lazily, by update.
    void startWithTarget(KLNode* target) override;
    // Stops the action that received the last update.
    void stop() override;
    // The two reverses in swapped order; null when either has no reverse.
    KLActionInterval* reverse() override;

protected:
    KLFiniteTimeAction* m_pActions[2];
    // The first action's share of the duration.
    float m_fSplit;
    // The action that received the last update; -1 after a start.
    int m_nLast;
};

// Runs the inner action `times` times over times x its duration; an instant inner action runs
// `times` times at the step that reaches the end.
class KLRepeat : public KLActionInterval
{
public:
    KLRepeat();
    // Releases the inner action.
    ~KLRepeat() override;

    // Null when the action is null.
    static KLRepeat* create(KLFiniteTimeAction* action, unsigned int times);
    bool initWithAction(KLFiniteTimeAction* action, unsigned int times);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    bool isDone() override;
    void startWithTarget(KLNode* target) override;
    void stop() override;
    // Null when the inner action has no reverse.
    KLActionInterval* reverse() override;

protected:
    unsigned int m_uTimes;
    unsigned int m_uTotal;
    // The progress at which the current repetition ends.
    float m_fNextDt;
    bool m_bActionInstant;
    KLFiniteTimeAction* m_pInnerAction;
};

// Runs two actions together; the shorter one is padded with a delay, so both stored actions
// last as long as the spawn.
class KLSpawn : public KLActionInterval
{
public:
    KLSpawn();
    // Releases both actions.
    ~KLSpawn() override;

    // Null when either action is null.
    static KLSpawn* createWithTwoActions(KLFiniteTimeAction* one, KLFiniteTimeAction* two);
    // Null for a null or empty array or an element that is no finite-time action; a single
    // action is paired with an ExtraAction.
    static KLSpawn* create(KLArray* actions);
    bool initWithTwoActions(KLFiniteTimeAction* one, KLFiniteTimeAction* two);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    void startWithTarget(KLNode* target) override;
    void stop() override;
    // Null when either action has no reverse.
    KLActionInterval* reverse() override;

protected:
    KLFiniteTimeAction* m_pOne;
    KLFiniteTimeAction* m_pTwo;
};

} // namespace kiln
