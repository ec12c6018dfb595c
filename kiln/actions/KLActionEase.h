#pragma once
// Ease actions wrap one interval action and reshape its progress. The ease runs for the inner
// action's duration, steps itself and updates the inner action with the eased progress (the
// inner action's own step never runs). The curves are computed in single precision and not
// clamped: back curves leave 0..1 near the ends, elastic ones oscillate around them.

#include "kiln/actions/KLActionInterval.h"

namespace kiln
{

class KLActionEase : public KLActionInterval
{
public:
    KLActionEase();
    // Releases the inner action.
    ~KLActionEase() override;

    // An ease that passes the progress on unchanged; null when `action` is null.
    static KLActionEase* create(KLActionInterval* action);
    // Takes the action's duration and retains it; false (nothing changed) for a null action.
    bool initWithAction(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    // Starts the inner action on the same target.
    void startWithTarget(KLNode* target) override;
    // Stops the inner action first.
    void stop() override;
    // Null when the inner action has no reverse.
    KLActionInterval* reverse() override;

    virtual KLActionInterval* getInnerAction();

protected:
    KLActionInterval* m_pInner;
};

// The base of the elastic curves: the period is the length of one oscillation in units of
// progress.
class KLEaseElastic : public KLActionEase
{
public:
    KLEaseElastic();

    float getPeriod() const { return m_fPeriod; }
    void setPeriod(float period) { m_fPeriod = period; }

protected:
    float m_fPeriod;
};

// The base of the bounce curves.
class KLEaseBounce : public KLActionEase
{
public:
    // The bounce curve from 0 to 1: four parabolic arcs, the last ending at 1.
    float bounceTime(float t);
};

// The concrete curves. A copy wraps a copy of the inner action and keeps the default tag; a
// reverse wraps the inner action's reverse in the partner curve (null when the inner action
// has none). create returns null for a null action.

class KLEaseExponentialIn : public KLActionEase
{
public:
    static KLEaseExponentialIn* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseExponentialOut : public KLActionEase
{
public:
    static KLEaseExponentialOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseExponentialInOut : public KLActionEase
{
public:
    static KLEaseExponentialInOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseSineIn : public KLActionEase
{
public:
    static KLEaseSineIn* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseSineOut : public KLActionEase
{
public:
    static KLEaseSineOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseSineInOut : public KLActionEase
{
public:
    static KLEaseSineInOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseElasticIn : public KLEaseElastic
{
public:
    // With the period 0.3.
    static KLEaseElasticIn* create(KLActionInterval* action);
    static KLEaseElasticIn* create(KLActionInterval* action, float period);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseElasticOut : public KLEaseElastic
{
public:
    // With the period 0.3.
    static KLEaseElasticOut* create(KLActionInterval* action);
    static KLEaseElasticOut* create(KLActionInterval* action, float period);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

// A period of 0 is replaced by 0.45 (kept in the action) at the first update strictly inside 0..1.
class KLEaseElasticInOut : public KLEaseElastic
{
public:
    // With the period 0.3.
    static KLEaseElasticInOut* create(KLActionInterval* action);
    static KLEaseElasticInOut* create(KLActionInterval* action, float period);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseBounceIn : public KLEaseBounce
{
public:
    static KLEaseBounceIn* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseBounceOut : public KLEaseBounce
{
public:
    static KLEaseBounceOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseBounceInOut : public KLEaseBounce
{
public:
    static KLEaseBounceInOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseBackIn : public KLActionEase
{
public:
    static KLEaseBackIn* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseBackOut : public KLActionEase
{
public:
    static KLEaseBackOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

class KLEaseBackInOut : public KLActionEase
{
public:
    static KLEaseBackInOut* create(KLActionInterval* action);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

} // namespace kiln
