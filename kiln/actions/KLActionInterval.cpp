/*
 * Implements the timed actions: KLActionInterval::step turns each frame's delta time into a
 * progress from 0 to 1 and passes it to the virtual update, while each kind's startWithTarget
 * reads the node's current value that update then interpolates from. Every create builds the
 * action with new, initialises it and autoreleases it, so a caller that keeps one must retain it.
 * Every copyWithZone lets its parent copy into the same zone and then re-runs its own init with
 * the stored parameters, which also resets elapsed time. Reverses build new autoreleased actions
 * of the same duration. KLAnimate precomputes per-frame split times and steps through them as
 * progress grows.
 */
#include "kiln/actions/KLActionInterval.h"

#include "kiln/base/KLArray.h"
#include "kiln/nodes/KLNode.h"
#include "kiln/nodes/KLNodeRGBA.h"
#include "kiln/sprites/KLAnimation.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteFrame.h"

#include <cfloat>
#include <cmath>

namespace kiln
{

namespace
{

// Opacity and colour values are truncated toward zero and passed on by their low eight bits.
// Values outside the int range (only an outer action passing a wild progress gives them) and
// NaN become 0 instead of an undefined conversion.
GLubyte lowByte(float value)
{
    // NaN fails both comparisons and so takes this branch too.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
    {
        return 0;
    }
    // Truncation and masking, for example 127.9 gives 127, 300.0 gives 300 & 0xFF = 44, and -1.0
    // gives 0xFFFFFFFF & 0xFF = 255.
    return static_cast<GLubyte>(static_cast<unsigned int>(static_cast<int>(value)) & 0xFFu);
}

// from + (to - from) * t, the difference taken on integers first.
GLubyte lerpByte(GLubyte from, GLubyte to, float t)
{
    // Taking the difference on ints lets it go negative when fading down: from 200 to 50 at t =
    // 0.5 gives 200 + (-150) * 0.5 = 125.
    return lowByte(static_cast<float>(from) + static_cast<float>(static_cast<int>(to) - static_cast<int>(from)) * t);
}

// Null both for a null node (dynamic_cast of a null pointer) and for a node without the colour
// interface, so every caller's single check covers both.
KLRGBAProtocol* rgbaOf(KLNode* node)
{
    return dynamic_cast<KLRGBAProtocol*>(node);
}

} // namespace

// ---- KLActionInterval ----------------------------------------------------------------------

KLActionInterval::KLActionInterval() : m_fElapsed(0.0f), m_bFirstTick(false) {}

KLActionInterval::~KLActionInterval() = default;

// Only exactly 0 is replaced. Any other value is stored as given, and the elapsed time and
// first-tick flag are reset so the action can be initialised again.
bool KLActionInterval::initWithDuration(float d)
{
    m_fDuration = d;
    if (m_fDuration == 0.0f)
    {
        m_fDuration = FLT_EPSILON;
    }
    m_fElapsed = 0.0f;
    m_bFirstTick = true;
    return true;
}

KLObject* KLActionInterval::copyWithZone(KLZone* pZone)
{
    // The copy is built on slot.object(); the parent copy runs into the same zone before this
    // class's init sets the duration on it.
    KLActionCopySlot<KLActionInterval> slot(pZone);
    KLFiniteTimeAction::copyWithZone(slot.zone());
    slot.object()->initWithDuration(m_fDuration);
    return slot.object();
}

bool KLActionInterval::isDone()
{
    // With a 0 duration stored as FLT_EPSILON, the first step leaves elapsed at 0 (not done), and
    // the next step with dt = 0.016 makes it 0.016 >= FLT_EPSILON (done).
    return m_fElapsed >= m_fDuration;
}

void KLActionInterval::startWithTarget(KLNode* target)
{
    // The parent binds the target first; resetting here lets a finished action be started again
    // from 0.
    KLFiniteTimeAction::startWithTarget(target);
    m_fElapsed = 0.0f;
    m_bFirstTick = true;
}

void KLActionInterval::step(float dt)
{
    // The first step after a start or init ignores dt, so the starting value is applied before any
    // time counts.
    if (m_bFirstTick)
    {
        m_bFirstTick = false;
        m_fElapsed = 0.0f;
    }
    else
    {
        m_fElapsed += dt;
    }

    // The divisor is never below FLT_EPSILON. For a 2 s action with elapsed 0.5 the progress is
    // 0.25; with elapsed 2.1 it would be 1.05 and is clamped to 1.
    float progress = m_fElapsed / std::fmax(m_fDuration, FLT_EPSILON);
    // A negative dt can push elapsed below 0.
    if (progress < 0.0f)
    {
        progress = 0.0f;
    }
    else if (progress > 1.0f)
    {
        progress = 1.0f;
    }
    update(progress);
}

KLActionInterval* KLActionInterval::reverse()
{
    return nullptr;
}

// ---- KLRotateTo ----------------------------------------------------------------------------

KLRotateTo::KLRotateTo()
    : m_fDstAngleX(0.0f), m_fStartAngleX(0.0f), m_fDiffAngleX(0.0f), m_fDstAngleY(0.0f), m_fStartAngleY(0.0f),
      m_fDiffAngleY(0.0f)
{
}

KLRotateTo* KLRotateTo::create(float d, float angle)
{
    // The same construct, init, autorelease pattern serves every create in this file.
    KLRotateTo* action = new KLRotateTo();
    // One angle is used for both axes.
    action->initWithDuration(d, angle, angle);
    action->autorelease();
    return action;
}

bool KLRotateTo::initWithDuration(float d, float angleX, float angleY)
{
    KLActionInterval::initWithDuration(d);
    m_fDstAngleX = angleX;
    m_fDstAngleY = angleY;
    return true;
}

KLObject* KLRotateTo::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLRotateTo> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithDuration(m_fDuration, m_fDstAngleX, m_fDstAngleY);
    return slot.object();
}

namespace
{

// The turn from `start` (already reduced modulo 360) to `destination`, brought into
// -180..180 by at most one correction each way.
float shorterTurn(float start, float destination)
{
    // For example, start 10 and destination 350 give 340, which becomes -20, a turn of 20 degrees
    // the other way.
    float diff = destination - start;
    if (diff > 180.0f)
    {
        diff -= 360.0f;
    }
    if (diff < -180.0f)
    {
        diff += 360.0f;
    }
    return diff;
}

} // namespace

void KLRotateTo::startWithTarget(KLNode* target)
{
    KLActionInterval::startWithTarget(target);
    if (target == nullptr)
    {
        return;
    }

    // fmod keeps the sign of the rotation: -350 stays -350, 370 becomes 10.
    m_fStartAngleX = std::fmod(target->getRotationX(), 360.0f);
    // The node ends at start + diff, not at the destination itself: from 10 towards 350 it ends at
    // -10, the same orientation.
    m_fDiffAngleX = shorterTurn(m_fStartAngleX, m_fDstAngleX);

    m_fStartAngleY = std::fmod(target->getRotationY(), 360.0f);
    m_fDiffAngleY = shorterTurn(m_fStartAngleY, m_fDstAngleY);
}

void KLRotateTo::update(float t)
{
    if (m_pTarget != nullptr)
    {
        // Each update sets an absolute angle from the captured start, so progress values repeated
        // or skipped by the caller land on the same angles.
        m_pTarget->setRotationX(m_fStartAngleX + m_fDiffAngleX * t);
        m_pTarget->setRotationY(m_fStartAngleY + m_fDiffAngleY * t);
    }
}

// ---- KLRotateBy ----------------------------------------------------------------------------

KLRotateBy::KLRotateBy() : m_fAngleX(0.0f), m_fStartAngleX(0.0f), m_fAngleY(0.0f), m_fStartAngleY(0.0f) {}

KLRotateBy* KLRotateBy::create(float d, float angle)
{
    // One angle is used for both axes.
    return create(d, angle, angle);
}

KLRotateBy* KLRotateBy::create(float d, float angleX, float angleY)
{
    KLRotateBy* action = new KLRotateBy();
    action->initWithDuration(d, angleX, angleY);
    action->autorelease();
    return action;
}

bool KLRotateBy::initWithDuration(float d, float angleX, float angleY)
{
    KLActionInterval::initWithDuration(d);
    m_fAngleX = angleX;
    m_fAngleY = angleY;
    return true;
}

KLObject* KLRotateBy::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLRotateBy> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithDuration(m_fDuration, m_fAngleX, m_fAngleY);
    return slot.object();
}

void KLRotateBy::startWithTarget(KLNode* target)
{
    KLActionInterval::startWithTarget(target);
    if (target == nullptr)
    {
        return;
    }
    // Unlike rotate-to, the start is not reduced modulo 360, so rotating 370 by 20 ends at 390.
    m_fStartAngleX = target->getRotationX();
    m_fStartAngleY = target->getRotationY();
}

void KLRotateBy::update(float t)
{
    if (m_pTarget != nullptr)
    {
        m_pTarget->setRotationX(m_fStartAngleX + m_fAngleX * t);
        m_pTarget->setRotationY(m_fStartAngleY + m_fAngleY * t);
    }
}

KLActionInterval* KLRotateBy::reverse()
{
    // A new autoreleased action with the same duration and negated angles; it is unbound until
    // started.
    return KLRotateBy::create(m_fDuration, -m_fAngleX, -m_fAngleY);
}

// ---- KLMoveBy ------------------------------------------------------------------------------

KLMoveBy::KLMoveBy() = default;

KLMoveBy* KLMoveBy::create(float d, const KLPoint& delta)
{
    KLMoveBy* action = new KLMoveBy();
    action->initWithDuration(d, delta);
    action->autorelease();
    return action;
}

bool KLMoveBy::initWithDuration(float d, const KLPoint& delta)
{
    KLActionInterval::initWithDuration(d);
    m_obPositionDelta = delta;
    return true;
}

KLObject* KLMoveBy::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLMoveBy> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    // Sets only the delta. A move-to copy passes through here before its own init sets the end
    // position.
    slot.object()->KLMoveBy::initWithDuration(m_fDuration, m_obPositionDelta);
    return slot.object();
}

void KLMoveBy::startWithTarget(KLNode* target)
{
    KLActionInterval::startWithTarget(target);
    if (target != nullptr)
    {
        // Start and previous begin equal, so the first update adds no outside movement.
        m_obPreviousPosition = m_obStartPosition = target->getPosition();
    }
}

void KLMoveBy::update(float t)
{
    if (m_pTarget == nullptr)
    {
        return;
    }
    const KLPoint& current = m_pTarget->getPosition();
    // Whatever moved the node since the last update (another move, game code) is kept.
    m_obStartPosition = m_obStartPosition + (current - m_obPreviousPosition);
    KLPoint newPosition = m_obStartPosition + m_obPositionDelta * t;
    m_pTarget->setPosition(newPosition);
    m_obPreviousPosition = newPosition;
}

KLActionInterval* KLMoveBy::reverse()
{
    return KLMoveBy::create(m_fDuration, KLPoint(-m_obPositionDelta.x, -m_obPositionDelta.y));
}

// ---- KLMoveTo ------------------------------------------------------------------------------

KLMoveTo::KLMoveTo() = default;

KLMoveTo* KLMoveTo::create(float d, const KLPoint& position)
{
    KLMoveTo* action = new KLMoveTo();
    action->initWithDuration(d, position);
    action->autorelease();
    return action;
}

bool KLMoveTo::initWithDuration(float d, const KLPoint& position)
{
    KLActionInterval::initWithDuration(d);
    m_obEndPosition = position;
    return true;
}

KLObject* KLMoveTo::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLMoveTo> slot(pZone);
    // The parent copy carries the delta; the end position is set after it, and the next start
    // recomputes the delta anyway.
    KLMoveBy::copyWithZone(slot.zone());
    slot.object()->initWithDuration(m_fDuration, m_obEndPosition);
    return slot.object();
}

void KLMoveTo::startWithTarget(KLNode* target)
{
    KLMoveBy::startWithTarget(target);
    if (target != nullptr)
    {
        // Runs after the parent start set the start and previous positions. A node at (10,10)
        // moving to (40,50) gets delta (30,40). Because updates are additive, outside movement
        // during the action shifts where the node ends.
        m_obPositionDelta = m_obEndPosition - target->getPosition();
    }
}

// ---- KLScaleTo -----------------------------------------------------------------------------

KLScaleTo::KLScaleTo()
    : m_fStartScaleX(0.0f), m_fStartScaleY(0.0f), m_fEndScaleX(0.0f), m_fEndScaleY(0.0f), m_fDeltaX(0.0f),
      m_fDeltaY(0.0f)
{
}

KLScaleTo* KLScaleTo::create(float d, float sx, float sy)
{
    KLScaleTo* action = new KLScaleTo();
    action->initWithDuration(d, sx, sy);
    action->autorelease();
    return action;
}

bool KLScaleTo::initWithDuration(float d, float sx, float sy)
{
    KLActionInterval::initWithDuration(d);
    m_fEndScaleX = sx;
    m_fEndScaleY = sy;
    return true;
}

KLObject* KLScaleTo::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLScaleTo> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    return slot.object();
}

void KLScaleTo::startWithTarget(KLNode* target)
{
    KLActionInterval::startWithTarget(target);
    if (target == nullptr)
    {
        return;
    }
    m_fStartScaleX = target->getScaleX();
    m_fStartScaleY = target->getScaleY();
    // Deltas come from the scale at start: from 1 to 3 the delta is 2, and t = 0.25 sets 1.5.
    m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void KLScaleTo::update(float t)
{
    if (m_pTarget != nullptr)
    {
        m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * t);
        m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * t);
    }
}

// ---- KLFadeIn ------------------------------------------------------------------------------

KLFadeIn* KLFadeIn::create(float d)
{
    KLFadeIn* action = new KLFadeIn();
    action->initWithDuration(d);
    action->autorelease();
    return action;
}

KLObject* KLFadeIn::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLFadeIn> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithDuration(m_fDuration);
    return slot.object();
}

void KLFadeIn::update(float t)
{
    if (KLRGBAProtocol* rgba = rgbaOf(m_pTarget))
    {
        // At t = 0.5 this is 127.5, truncated to 127.
        rgba->setOpacity(lowByte(255.0f * t));
    }
}

KLActionInterval* KLFadeIn::reverse()
{
    // Fade-in and fade-out use fixed end values, not the node's opacity, so each reverse is simply
    // the other kind.
    return KLFadeOut::create(m_fDuration);
}

// ---- KLFadeOut -----------------------------------------------------------------------------

KLFadeOut* KLFadeOut::create(float d)
{
    KLFadeOut* action = new KLFadeOut();
    action->initWithDuration(d);
    action->autorelease();
    return action;
}

KLObject* KLFadeOut::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLFadeOut> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithDuration(m_fDuration);
    return slot.object();
}

void KLFadeOut::update(float t)
{
    if (KLRGBAProtocol* rgba = rgbaOf(m_pTarget))
    {
        // At t = 1 this is 0; at t = 0, 255.
        rgba->setOpacity(lowByte(255.0f * (1.0f - t)));
    }
}

KLActionInterval* KLFadeOut::reverse()
{
    return KLFadeIn::create(m_fDuration);
}

// ---- KLFadeTo ------------------------------------------------------------------------------

KLFadeTo::KLFadeTo() : m_uToOpacity(0), m_uFromOpacity(0) {}

KLFadeTo* KLFadeTo::create(float d, GLubyte opacity)
{
    KLFadeTo* action = new KLFadeTo();
    action->initWithDuration(d, opacity);
    action->autorelease();
    return action;
}

bool KLFadeTo::initWithDuration(float d, GLubyte opacity)
{
    KLActionInterval::initWithDuration(d);
    m_uToOpacity = opacity;
    return true;
}

KLObject* KLFadeTo::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLFadeTo> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithDuration(m_fDuration, m_uToOpacity);
    return slot.object();
}

void KLFadeTo::startWithTarget(KLNode* target)
{
    KLActionInterval::startWithTarget(target);
    // For a target without the colour interface the start opacity keeps its previous value, 0
    // before any start.
    if (KLRGBAProtocol* rgba = rgbaOf(target))
    {
        m_uFromOpacity = rgba->getOpacity();
    }
}

void KLFadeTo::update(float t)
{
    if (KLRGBAProtocol* rgba = rgbaOf(m_pTarget))
    {
        // From 255 to 0 at t = 0.5 this is 255 - 127.5 = 127.5, giving 127.
        rgba->setOpacity(lerpByte(m_uFromOpacity, m_uToOpacity, t));
    }
}

// ---- KLTintTo ------------------------------------------------------------------------------

KLTintTo::KLTintTo() : m_tTo{0, 0, 0}, m_tFrom{0, 0, 0} {}

KLTintTo* KLTintTo::create(float d, GLubyte r, GLubyte g, GLubyte b)
{
    KLTintTo* action = new KLTintTo();
    action->initWithDuration(d, r, g, b);
    action->autorelease();
    return action;
}

bool KLTintTo::initWithDuration(float d, GLubyte r, GLubyte g, GLubyte b)
{
    KLActionInterval::initWithDuration(d);
    m_tTo = klColor3BMake(r, g, b);
    return true;
}

KLObject* KLTintTo::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLTintTo> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithDuration(m_fDuration, m_tTo.r, m_tTo.g, m_tTo.b);
    return slot.object();
}

void KLTintTo::startWithTarget(KLNode* target)
{
    KLActionInterval::startWithTarget(target);
    if (KLRGBAProtocol* rgba = rgbaOf(target))
    {
        // As with fade-to, a target without the colour interface leaves the previous start colour
        // in place.
        m_tFrom = rgba->getColor();
    }
}

void KLTintTo::update(float t)
{
    if (KLRGBAProtocol* rgba = rgbaOf(m_pTarget))
    {
        // Each channel is interpolated on its own with the same progress.
        rgba->setColor(klColor3BMake(lerpByte(m_tFrom.r, m_tTo.r, t), lerpByte(m_tFrom.g, m_tTo.g, t),
                                     lerpByte(m_tFrom.b, m_tTo.b, t)));
    }
}

// ---- KLDelayTime ---------------------------------------------------------------------------

KLDelayTime* KLDelayTime::create(float d)
{
    KLDelayTime* action = new KLDelayTime();
    action->initWithDuration(d);
    action->autorelease();
    return action;
}

KLObject* KLDelayTime::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLDelayTime> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithDuration(m_fDuration);
    return slot.object();
}

// Nothing changes, so the action only occupies its duration until isDone reports true.
void KLDelayTime::update(float /*t*/) {}

KLActionInterval* KLDelayTime::reverse()
{
    // Waiting cannot be undone, so the reverse is an equal wait.
    return KLDelayTime::create(m_fDuration);
}

// ---- KLAnimate ------------------------------------------------------------------------------

KLAnimate::KLAnimate() : m_pAnimation(nullptr), m_nNextFrame(0), m_pOrigFrame(nullptr), m_uExecutedLoops(0) {}

KLAnimate::~KLAnimate()
{
    // Balances the retain taken by setAnimation.
    if (m_pAnimation != nullptr)
    {
        m_pAnimation->release();
    }
    // Balances the retain taken in startWithTarget.
    if (m_pOrigFrame != nullptr)
    {
        m_pOrigFrame->release();
    }
}

KLAnimate* KLAnimate::create(KLAnimation* pAnimation)
{
    KLAnimate* action = new KLAnimate();
    // Init fails only for a null animation; this release gives up the reference that new created.
    if (!action->initWithAnimation(pAnimation))
    {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool KLAnimate::initWithAnimation(KLAnimation* pAnimation)
{
    if (pAnimation == nullptr)
    {
        return false;
    }
    const float singleDuration = pAnimation->getDuration();
    // A 0.5 s animation with 3 loops runs 1.5 s; 0 loops make the duration 0, which the base
    // stores as FLT_EPSILON.
    KLActionInterval::initWithDuration(singleDuration * static_cast<float>(pAnimation->getLoops()));

    m_nNextFrame = 0;
    setAnimation(pAnimation);
    // A frame kept from an earlier start is dropped when the action is initialised again.
    if (m_pOrigFrame != nullptr)
    {
        m_pOrigFrame->release();
        m_pOrigFrame = nullptr;
    }
    m_uExecutedLoops = 0;

    // Each frame's start within one loop, as a fraction of the loop.
    KLArray* frames = pAnimation->getFrames();
    m_splitTimes.clear();
    m_splitTimes.reserve(klArrayCountOf(frames));
    // Delay units are scaled so that all frames together fill one loop. With units 1, 1, 2 (total
    // 4) over 2 s, a unit is 0.5 s and the split times are 0, 0.25 and 0.5.
    const float newUnitOfTimeValue = singleDuration / pAnimation->getTotalDelayUnits();
    float accumUnitsOfTime = 0.0f;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(frames, object)
    {
        const KLAnimationFrame* frame = static_cast<KLAnimationFrame*>(object);
        // Each split is the units before the frame as a fraction of the loop, so it lies in 0..1
        // whatever the duration.
        m_splitTimes.push_back((accumUnitsOfTime * newUnitOfTimeValue) / singleDuration);
        accumUnitsOfTime += frame->getDelayUnits();
    }
    return true;
}

KLAnimation* KLAnimate::getAnimation()
{
    return m_pAnimation;
}

void KLAnimate::setAnimation(KLAnimation* pAnimation)
{
    // Returning early on the same pointer avoids a release that could free the animation before it
    // is stored again.
    if (m_pAnimation == pAnimation)
    {
        return;
    }
    if (pAnimation != nullptr)
    {
        pAnimation->retain();
    }
    if (m_pAnimation != nullptr)
    {
        m_pAnimation->release();
    }
    m_pAnimation = pAnimation;
}

KLObject* KLAnimate::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLAnimate> slot(pZone);
    KLActionInterval::copyWithZone(slot.zone());
    // Without an animation, the copy is left without one.
    if (m_pAnimation != nullptr)
    {
        // The copy's own reference is given up after init, which retains it through setAnimation.
        KLAnimation* animation = static_cast<KLAnimation*>(m_pAnimation->copy());
        slot.object()->initWithAnimation(animation);
        animation->release();
    }
    return slot.object();
}

void KLAnimate::startWithTarget(KLNode* pTarget)
{
    KLActionInterval::startWithTarget(pTarget);
    // A frame kept from an earlier start is released before a new one can be taken.
    if (m_pOrigFrame != nullptr)
    {
        m_pOrigFrame->release();
        m_pOrigFrame = nullptr;
    }
    KLSprite* sprite = dynamic_cast<KLSprite*>(pTarget);
    if (sprite != nullptr && m_pAnimation != nullptr && m_pAnimation->getRestoreOriginalFrame())
    {
        // Retained so that it outlives frame changes until stop restores it or the destructor
        // releases it.
        m_pOrigFrame = sprite->displayFrame();
        m_pOrigFrame->retain();
    }
    // Restarting plays from the first frame of the first loop.
    m_nNextFrame = 0;
    m_uExecutedLoops = 0;
}

void KLAnimate::stop()
{
    // Restoring needs the flag, a kept frame and a sprite target; otherwise the sprite keeps its
    // last frame.
    if (m_pAnimation != nullptr && m_pAnimation->getRestoreOriginalFrame() && m_pOrigFrame != nullptr)
    {
        if (KLSprite* sprite = dynamic_cast<KLSprite*>(m_pTarget))
        {
            sprite->setDisplayFrame(m_pOrigFrame);
        }
    }
    KLActionInterval::stop();
}

void KLAnimate::update(float t)
{
    if (m_pAnimation == nullptr)
    {
        return;
    }
    // At t = 1 the loop arithmetic is skipped, so t stays 1 and every remaining frame of the
    // current pass is shown.
    if (t < 1.0f)
    {
        // With 3 loops, t = 0.5 becomes 1.5: loop 1 exceeds the 0 loops executed, so frames
        // restart from 0 and the in-loop progress is 0.5.
        t *= static_cast<float>(m_pAnimation->getLoops());
        // Ease wrappers may pass a negative progress, and a progress just below 1 times
        // 2^32 - 1 loops rounds up to 2^32: neither converts to an unsigned number.
        unsigned int loopNumber = 0;
        if (t >= 4294967295.0f)
        {
            loopNumber = 0xFFFFFFFFu;
        }
        else if (t > 0.0f)
        {
            loopNumber = static_cast<unsigned int>(t);
        }
        // At most one loop is counted per update, even when a large step jumps several.
        if (loopNumber > m_uExecutedLoops)
        {
            m_nNextFrame = 0;
            ++m_uExecutedLoops;
        }
        // Keeps only the position within the current loop for comparing with split times.
        t = std::fmod(t, 1.0f);
    }

    KLSprite* sprite = dynamic_cast<KLSprite*>(m_pTarget);
    if (sprite == nullptr)
    {
        return;
    }
    KLArray* frames = m_pAnimation->getFrames();
    const unsigned int numberOfFrames = klArrayCountOf(frames);
    const unsigned int numberOfSplits = static_cast<unsigned int>(m_splitTimes.size());
    // Starts after the last frame shown. With splits 0, 0.25, 0.5 and t = 0.6, a fresh start shows
    // frames 0, 1 and 2 in turn and leaves 2 displayed.
    for (unsigned int i = static_cast<unsigned int>(m_nNextFrame); i < numberOfFrames && i < numberOfSplits; ++i)
    {
        if (m_splitTimes[i] > t)
        {
            break;
        }
        const KLAnimationFrame* frame = static_cast<KLAnimationFrame*>(frames->objectAtIndex(i));
        sprite->setDisplayFrame(frame->getSpriteFrame());
        // Each frame is set once per loop; the next update resumes at the following frame.
        m_nNextFrame = static_cast<int>(i) + 1;
    }
}

KLActionInterval* KLAnimate::reverse()
{
    // Without an animation there is nothing to reverse.
    if (m_pAnimation == nullptr)
    {
        return nullptr;
    }
    KLArray* oldFrames = m_pAnimation->getFrames();
    KLArray* newFrames = KLArray::createWithCapacity(klArrayCountOf(oldFrames));
    KLObject* object = nullptr;
    // Each frame is copied, so the reversed animation shares no frame objects with this one.
    KLARRAY_FOREACH_REVERSE(oldFrames, object)
    {
        KLObject* copy = object->copy();
        // Null copies are skipped, leaving fewer frames.
        if (copy != nullptr)
        {
            newFrames->addObject(copy);
            // The copy's own reference is given up once it is added.
            copy->release();
        }
    }
    // Delay per unit and loops are carried over, so split times follow the reversed delays: units
    // 1, 1, 2 reversed give 2, 1, 1 and splits 0, 0.5 and 0.75.
    KLAnimation* animation =
        KLAnimation::createWithAnimationFrames(newFrames, m_pAnimation->getDelayPerUnit(), m_pAnimation->getLoops());
    animation->setRestoreOriginalFrame(m_pAnimation->getRestoreOriginalFrame());
    return KLAnimate::create(animation);
}

} // namespace kiln
