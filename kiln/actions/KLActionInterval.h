#pragma once
// Actions that change a node over a duration. KLActionInterval turns the frame's delta time
// into a progress from 0 to 1 and hands it to update; each kind maps that progress onto one
// property of its target. A start captures the node's current value, so one action object can
// be started again on the same or another node and begins from that node's state.

#include "kiln/actions/KLAction.h"
#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLTypes.h"

#include <vector>

namespace kiln
{

class KLAnimation;
class KLSpriteFrame;

class KLActionInterval : public KLFiniteTimeAction
{
public:
    KLActionInterval();
    ~KLActionInterval() override;

    // A duration of exactly 0 is stored as FLT_EPSILON, so that no timed action divides by
    // zero and every one is updated at least twice (with 0, then with 1).
    bool initWithDuration(float d);

    KLObject* copyWithZone(KLZone* pZone) override;
    // Elapsed time has reached the duration.
    bool isDone() override;
    void startWithTarget(KLNode* target) override;
    // The first step after a start counts no time and updates with 0; the progress handed to
    // update is clamped into 0..1.
    void step(float dt) override;
    // None for the base and for the kinds that cannot be undone.
    KLActionInterval* reverse() override;

protected:
    // Seconds since the start, not counting the first step.
    float m_fElapsed;
    bool m_bFirstTick;
};

class KLRotateTo : public KLActionInterval
{
public:
    KLRotateTo();

    // Turns to `angle` degrees on both axes, the shorter way round.
    static KLRotateTo* create(float d, float angle);
    virtual bool initWithDuration(float d, float angleX, float angleY);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    void startWithTarget(KLNode* target) override;

protected:
    float m_fDstAngleX;
    float m_fStartAngleX;
    float m_fDiffAngleX;
    float m_fDstAngleY;
    float m_fStartAngleY;
    float m_fDiffAngleY;
};

class KLRotateBy : public KLActionInterval
{
public:
    KLRotateBy();

    static KLRotateBy* create(float d, float angle);
    static KLRotateBy* create(float d, float angleX, float angleY);
    bool initWithDuration(float d, float angleX, float angleY);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    void startWithTarget(KLNode* target) override;
    KLActionInterval* reverse() override;

protected:
    float m_fAngleX;
    float m_fStartAngleX;
    float m_fAngleY;
    float m_fStartAngleY;
};

// Moves are additive: each update adds what other code moved the node since the previous
// update to its start, so several moves (and other position changes) combine on one node.
class KLMoveBy : public KLActionInterval
{
public:
    KLMoveBy();

    static KLMoveBy* create(float d, const KLPoint& delta);
    bool initWithDuration(float d, const KLPoint& delta);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    void startWithTarget(KLNode* target) override;
    // A move by the negated delta (for a move-to, the delta of its last start).
    KLActionInterval* reverse() override;

protected:
    KLPoint m_obPositionDelta;
    KLPoint m_obStartPosition;
    KLPoint m_obPreviousPosition;
};

class KLMoveTo : public KLMoveBy
{
public:
    KLMoveTo();

    static KLMoveTo* create(float d, const KLPoint& position);
    bool initWithDuration(float d, const KLPoint& position);

    KLObject* copyWithZone(KLZone* pZone) override;
    // The delta is taken from the node's position at the start.
    void startWithTarget(KLNode* target) override;

protected:
    KLPoint m_obEndPosition;
};

class KLScaleTo : public KLActionInterval
{
public:
    KLScaleTo();

    static KLScaleTo* create(float d, float sx, float sy);
    bool initWithDuration(float d, float sx, float sy);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    void startWithTarget(KLNode* target) override;

protected:
    float m_fStartScaleX;
    float m_fStartScaleY;
    float m_fEndScaleX;
    float m_fEndScaleY;
    float m_fDeltaX;
    float m_fDeltaY;
};

// The opacity and colour kinds act on targets with the colour interface and leave others alone.
// Values are truncated toward zero and their low eight bits used.

// Opacity 0 to 255.
class KLFadeIn : public KLActionInterval
{
public:
    static KLFadeIn* create(float d);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

// Opacity 255 to 0.
class KLFadeOut : public KLActionInterval
{
public:
    static KLFadeOut* create(float d);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

// From the target's opacity at the start to `opacity`.
class KLFadeTo : public KLActionInterval
{
public:
    KLFadeTo();

    static KLFadeTo* create(float d, GLubyte opacity);
    bool initWithDuration(float d, GLubyte opacity);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    void startWithTarget(KLNode* target) override;

protected:
    GLubyte m_uToOpacity;
    GLubyte m_uFromOpacity;
};

// From the target's colour at the start to (r, g, b).
class KLTintTo : public KLActionInterval
{
public:
    KLTintTo();

    static KLTintTo* create(float d, GLubyte r, GLubyte g, GLubyte b);
    bool initWithDuration(float d, GLubyte r, GLubyte g, GLubyte b);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    void startWithTarget(KLNode* target) override;

protected:
    klColor3B m_tTo;
    klColor3B m_tFrom;
};

// Waits.
class KLDelayTime : public KLActionInterval
{
public:
    static KLDelayTime* create(float d);

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    KLActionInterval* reverse() override;
};

// Plays an animation's frames on a sprite: each frame is shown from its start within the loop
// (its split time, a fraction of one loop) until the next one's. A step that passes several
// frames shows each in turn and leaves the last one. With the animation's restore flag, the
// frame the sprite showed at the start comes back when the action stops. Targets that are
// not sprites are left alone.
class KLAnimate : public KLActionInterval
{
public:
    KLAnimate();
    // Releases the animation and any kept original frame.
    ~KLAnimate() override;

    // Null for a null animation.
    static KLAnimate* create(KLAnimation* pAnimation);
    // The duration is the animation's duration times its loops. False for a null animation.
    bool initWithAnimation(KLAnimation* pAnimation);

    // Plays a copy of the animation.
    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    void startWithTarget(KLNode* pTarget) override;
    // Shows the original frame again when the animation asks for it.
    void stop() override;
    // Copies of the frames in reverse order, with the same timing, loops and restore flag.
    KLActionInterval* reverse() override;

    virtual KLAnimation* getAnimation();
    // Retains the new animation, releases the old.
    virtual void setAnimation(KLAnimation* pAnimation);

protected:
    KLAnimation* m_pAnimation;
    std::vector<float> m_splitTimes;
    int m_nNextFrame;
    KLSpriteFrame* m_pOrigFrame;
    unsigned int m_uExecutedLoops;
};

} // namespace kiln
