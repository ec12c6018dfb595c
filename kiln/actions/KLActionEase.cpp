/*
 * Implements the ease actions, each of which wraps one interval action held and retained in
 * m_pInner. initWithAction copies that action's duration, and start, stop and a reshaped progress
 * are forwarded to it. createEase deletes the new object and returns null when initWithAction
 * refuses a null action; otherwise it autoreleases the object. The concrete curves copy through
 * copyEase, which builds a fresh ease around an autoreleased copy of the inner action. Each
 * reverse wraps the inner action's reverse in the partner curve, so a missing inner reverse ends
 * as a null result from create.
 */
#include "kiln/actions/KLActionEase.h"

#include <cmath>

namespace kiln
{

namespace
{

// Single-precision constants, as the curves are defined with them.
constexpr float kPi = 3.1415927f;
// Used by the sine in and out curves; kPi serves the sine in-out curve and the elastic angle.
constexpr float kHalfPi = 1.5707964f;
// The elastic default; the in-out curve replaces a zero period with 1.5 times this, 0.45.
constexpr float kDefaultPeriod = 0.3f;

// On success the result is autoreleased, so a caller that keeps it must retain it.
template <class T> T* createEase(KLActionInterval* action)
{
    T* ease = new T();
    if (!ease->initWithAction(action))
    {
        delete ease;
        return nullptr;
    }
    ease->autorelease();
    return ease;
}

// The period is only set when creation succeeded; a null inner action gives null here as well.
template <class T> T* createElastic(KLActionInterval* action, float period)
{
    T* ease = createEase<T>(action);
    if (ease != nullptr)
    {
        ease->setPeriod(period);
    }
    return ease;
}

// Autoreleasing the copy leaves the retain taken by initWithAction as the hold that keeps it alive
// with the ease.
KLActionInterval* autoreleasedCopy(KLActionInterval* action)
{
    return static_cast<KLActionInterval*>(action->copy()->autorelease());
}

// The copy of a concrete curve: a fresh ease around a copy of the inner action. It does not go
// through the interval copy, so the tag stays at its default.
template <class T> T* copyEase(KLZone* pZone, KLActionInterval* inner)
{
    KLActionCopySlot<T> slot(pZone);
    // initWithAction releases any inner action the slot's object already had before taking the
    // copy.
    slot.object()->initWithAction(autoreleasedCopy(inner));
    return slot.object();
}

template <class T> T* copyElastic(KLZone* pZone, KLActionInterval* inner, float period)
{
    // Set after copyEase, whose fresh object would otherwise keep the constructor's 0.3.
    T* copy = copyEase<T>(pZone, inner);
    copy->setPeriod(period);
    return copy;
}

// A null reverse makes initWithAction fail, so the create around it returns null.
KLActionInterval* reverseOf(KLActionInterval* action)
{
    return action != nullptr ? action->reverse() : nullptr;
}

// The angle of the elastic curves' sine, evaluated in this order.
float elasticAngle(float u, float period)
{
    // The sine is zero where u equals a quarter period: with period 0.3, u = 0.075 gives 0 and u =
    // 0.3 gives 1.5 pi, a sine of -1.
    return (u - period / 4.0f) * kPi * 2.0f / period;
}

// The one-way elastic curves divide by the period: one that is not positive gives no oscillation
// to speak of (zero would make every value NaN), so they swing with the default period instead.
float oneWayElasticPeriod(float period)
{
    return period <= 0.0f ? kDefaultPeriod : period;
}

} // namespace

// ---- KLActionEase --------------------------------------------------------------------------

KLActionEase::KLActionEase() : m_pInner(nullptr) {}

KLActionEase::~KLActionEase()
{
    if (m_pInner != nullptr)
    {
        m_pInner->release();
    }
}

KLActionEase* KLActionEase::create(KLActionInterval* action)
{
    return createEase<KLActionEase>(action);
}

bool KLActionEase::initWithAction(KLActionInterval* action)
{
    // The reverse of an inner action that has none arrives here as null.
    if (action == nullptr)
    {
        return false;
    }
    // The duration is taken once; a later change to the inner action's duration is not followed.
    KLActionInterval::initWithDuration(action->getDuration());
    // Retaining before releasing the old inner action keeps a re-init with the same action from
    // dropping it to zero first.
    action->retain();
    if (m_pInner != nullptr)
    {
        m_pInner->release();
    }
    m_pInner = action;
    return true;
}

KLObject* KLActionEase::copyWithZone(KLZone* pZone)
{
    KLActionCopySlot<KLActionEase> slot(pZone);
    // This plain copy, unlike the curves, goes through the interval copy, so the tag is carried
    // over; initWithAction then resets the duration from the inner copy.
    KLActionInterval::copyWithZone(slot.zone());
    slot.object()->initWithAction(autoreleasedCopy(m_pInner));
    return slot.object();
}

void KLActionEase::update(float t)
{
    m_pInner->update(t);
}

void KLActionEase::startWithTarget(KLNode* target)
{
    // The base call runs first so m_pTarget is set before the inner action is started on it.
    KLActionInterval::startWithTarget(target);
    m_pInner->startWithTarget(m_pTarget);
}

void KLActionEase::stop()
{
    // The inner action is stopped while the ease still has its target.
    m_pInner->stop();
    KLActionInterval::stop();
}

KLActionInterval* KLActionEase::reverse()
{
    return KLActionEase::create(reverseOf(m_pInner));
}

KLActionInterval* KLActionEase::getInnerAction()
{
    return m_pInner;
}

KLEaseElastic::KLEaseElastic() : m_fPeriod(kDefaultPeriod) {}

float KLEaseBounce::bounceTime(float t)
{
    // The ranges are tested in double precision, the offsets are single-precision quotients.
    const double td = static_cast<double>(t);
    if (td < 1.0 / 2.75)
    {
        return 7.5625f * t * t;
    }
    if (td < 2.0 / 2.75)
    {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (td < 2.5 / 2.75)
    {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// ---- Exponential ---------------------------------------------------------------------------

KLEaseExponentialIn* KLEaseExponentialIn::create(KLActionInterval* action)
{
    return createEase<KLEaseExponentialIn>(action);
}

KLObject* KLEaseExponentialIn::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseExponentialIn>(pZone, m_pInner);
}

void KLEaseExponentialIn::update(float t)
{
    // Only 0 is special: t = 1 gives 1 - 0.001 = 0.999, and t = 0.5 gives 2^-5 - 0.001 = 0.03025.
    m_pInner->update(t == 0.0f ? 0.0f : powf(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
}

KLActionInterval* KLEaseExponentialIn::reverse()
{
    return KLEaseExponentialOut::create(reverseOf(m_pInner));
}

KLEaseExponentialOut* KLEaseExponentialOut::create(KLActionInterval* action)
{
    return createEase<KLEaseExponentialOut>(action);
}

KLObject* KLEaseExponentialOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseExponentialOut>(pZone, m_pInner);
}

void KLEaseExponentialOut::update(float t)
{
    // t = 0 gives 1 - 2^0 = 0 without a special case; t = 0.5 gives 0.96875.
    m_pInner->update(t == 1.0f ? 1.0f : 1.0f - powf(2.0f, -10.0f * t));
}

KLActionInterval* KLEaseExponentialOut::reverse()
{
    return KLEaseExponentialIn::create(reverseOf(m_pInner));
}

KLEaseExponentialInOut* KLEaseExponentialInOut::create(KLActionInterval* action)
{
    return createEase<KLEaseExponentialInOut>(action);
}

KLObject* KLEaseExponentialInOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseExponentialInOut>(pZone, m_pInner);
}

void KLEaseExponentialInOut::update(float t)
{
    // No special case at the ends: 0 maps to 0.5 * 2^-10 and 1 to 1 - 0.5 * 2^-10.
    const float u = 2.0f * t;
    // The first half is the in curve squeezed into 0..0.5: t = 0.25 gives u = 0.5 and 0.5 * 2^-5 =
    // 0.015625.
    if (u < 1.0f)
    {
        m_pInner->update(0.5f * powf(2.0f, 10.0f * (u - 1.0f)));
    }
    else
    {
        m_pInner->update(0.5f * (2.0f - powf(2.0f, -10.0f * (u - 1.0f))));
    }
}

KLActionInterval* KLEaseExponentialInOut::reverse()
{
    return KLEaseExponentialInOut::create(reverseOf(m_pInner));
}

// ---- Sine ----------------------------------------------------------------------------------

KLEaseSineIn* KLEaseSineIn::create(KLActionInterval* action)
{
    return createEase<KLEaseSineIn>(action);
}

KLObject* KLEaseSineIn::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseSineIn>(pZone, m_pInner);
}

void KLEaseSineIn::update(float t)
{
    // t = 0.5 gives 1 - cos(pi/4), about 0.293.
    m_pInner->update(1.0f - cosf(t * kHalfPi));
}

KLActionInterval* KLEaseSineIn::reverse()
{
    return KLEaseSineOut::create(reverseOf(m_pInner));
}

KLEaseSineOut* KLEaseSineOut::create(KLActionInterval* action)
{
    return createEase<KLEaseSineOut>(action);
}

KLObject* KLEaseSineOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseSineOut>(pZone, m_pInner);
}

void KLEaseSineOut::update(float t)
{
    // t = 0.5 gives sin(pi/4), about 0.707.
    m_pInner->update(sinf(t * kHalfPi));
}

KLActionInterval* KLEaseSineOut::reverse()
{
    return KLEaseSineIn::create(reverseOf(m_pInner));
}

KLEaseSineInOut* KLEaseSineInOut::create(KLActionInterval* action)
{
    return createEase<KLEaseSineInOut>(action);
}

KLObject* KLEaseSineInOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseSineInOut>(pZone, m_pInner);
}

void KLEaseSineInOut::update(float t)
{
    // t = 0.5 gives -0.5 * (0 - 1) = 0.5, the midpoint.
    m_pInner->update(-0.5f * (cosf(t * kPi) - 1.0f));
}

KLActionInterval* KLEaseSineInOut::reverse()
{
    return KLEaseSineInOut::create(reverseOf(m_pInner));
}

// ---- Elastic -------------------------------------------------------------------------------

KLEaseElasticIn* KLEaseElasticIn::create(KLActionInterval* action)
{
    return createElastic<KLEaseElasticIn>(action, kDefaultPeriod);
}

KLEaseElasticIn* KLEaseElasticIn::create(KLActionInterval* action, float period)
{
    return createElastic<KLEaseElasticIn>(action, period);
}

KLObject* KLEaseElasticIn::copyWithZone(KLZone* pZone)
{
    return copyElastic<KLEaseElasticIn>(pZone, m_pInner, m_fPeriod);
}

void KLEaseElasticIn::update(float t)
{
    // The ends are passed through exactly; at t = 0 the formula would give a small nonzero value.
    if (t == 0.0f || t == 1.0f)
    {
        m_pInner->update(t);
        return;
    }
    const float u = t - 1.0f;
    // Worked with period 0.3: t = 0.5 gives u = -0.5, a sine of 0.5 and -2^-5 * 0.5 = -0.015625,
    // below 0.
    m_pInner->update(-powf(2.0f, 10.0f * u) * sinf(elasticAngle(u, oneWayElasticPeriod(m_fPeriod))));
}

KLActionInterval* KLEaseElasticIn::reverse()
{
    // The period travels with the reverse.
    return KLEaseElasticOut::create(reverseOf(m_pInner), m_fPeriod);
}

KLEaseElasticOut* KLEaseElasticOut::create(KLActionInterval* action)
{
    return createElastic<KLEaseElasticOut>(action, kDefaultPeriod);
}

KLEaseElasticOut* KLEaseElasticOut::create(KLActionInterval* action, float period)
{
    return createElastic<KLEaseElasticOut>(action, period);
}

KLObject* KLEaseElasticOut::copyWithZone(KLZone* pZone)
{
    return copyElastic<KLEaseElasticOut>(pZone, m_pInner, m_fPeriod);
}

void KLEaseElasticOut::update(float t)
{
    if (t == 0.0f || t == 1.0f)
    {
        m_pInner->update(t);
        return;
    }
    // Worked with period 0.3: t = 0.5 gives 2^-5 * 0.5 + 1 = 1.015625, above 1.
    m_pInner->update(powf(2.0f, -10.0f * t) * sinf(elasticAngle(t, oneWayElasticPeriod(m_fPeriod))) + 1.0f);
}

KLActionInterval* KLEaseElasticOut::reverse()
{
    return KLEaseElasticIn::create(reverseOf(m_pInner), m_fPeriod);
}

KLEaseElasticInOut* KLEaseElasticInOut::create(KLActionInterval* action)
{
    return createElastic<KLEaseElasticInOut>(action, kDefaultPeriod);
}

KLEaseElasticInOut* KLEaseElasticInOut::create(KLActionInterval* action, float period)
{
    return createElastic<KLEaseElasticInOut>(action, period);
}

KLObject* KLEaseElasticInOut::copyWithZone(KLZone* pZone)
{
    return copyElastic<KLEaseElasticInOut>(pZone, m_pInner, m_fPeriod);
}

void KLEaseElasticInOut::update(float t)
{
    if (t == 0.0f || t == 1.0f)
    {
        m_pInner->update(t);
        return;
    }
    // Only exactly zero is replaced here, and the change stays in the action, so getPeriod and
    // later copies see 0.45; a negative period is used as it is.
    if (m_fPeriod == 0.0f)
    {
        m_fPeriod = kDefaultPeriod * 1.5f;
    }
    // u runs from -1 to 1 over the progress, and its sign picks the half.
    const float u = 2.0f * t - 1.0f;
    const float wave = sinf(elasticAngle(u, m_fPeriod));
    if (u < 0.0f)
    {
        m_pInner->update(-0.5f * powf(2.0f, 10.0f * u) * wave);
    }
    else
    {
        // At t = 0.5, u = 0 and the angle is -pi/2 for any period, so the result is -0.5 + 1 =
        // 0.5.
        m_pInner->update(powf(2.0f, -10.0f * u) * wave * 0.5f + 1.0f);
    }
}

KLActionInterval* KLEaseElasticInOut::reverse()
{
    return KLEaseElasticInOut::create(reverseOf(m_pInner), m_fPeriod);
}

// ---- Bounce --------------------------------------------------------------------------------

KLEaseBounceIn* KLEaseBounceIn::create(KLActionInterval* action)
{
    return createEase<KLEaseBounceIn>(action);
}

KLObject* KLEaseBounceIn::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseBounceIn>(pZone, m_pInner);
}

void KLEaseBounceIn::update(float t)
{
    // The in curve is the out curve mirrored: t = 0.5 gives 1 - 0.765625 = 0.234375.
    m_pInner->update(1.0f - bounceTime(1.0f - t));
}

KLActionInterval* KLEaseBounceIn::reverse()
{
    return KLEaseBounceOut::create(reverseOf(m_pInner));
}

KLEaseBounceOut* KLEaseBounceOut::create(KLActionInterval* action)
{
    return createEase<KLEaseBounceOut>(action);
}

KLObject* KLEaseBounceOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseBounceOut>(pZone, m_pInner);
}

void KLEaseBounceOut::update(float t)
{
    m_pInner->update(bounceTime(t));
}

KLActionInterval* KLEaseBounceOut::reverse()
{
    return KLEaseBounceIn::create(reverseOf(m_pInner));
}

KLEaseBounceInOut* KLEaseBounceInOut::create(KLActionInterval* action)
{
    return createEase<KLEaseBounceInOut>(action);
}

KLObject* KLEaseBounceInOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseBounceInOut>(pZone, m_pInner);
}

void KLEaseBounceInOut::update(float t)
{
    if (t < 0.5f)
    {
        // Each half is a bounce squeezed into half the range: t = 0.25 gives (1 - 0.765625) * 0.5
        // = 0.1171875.
        m_pInner->update((1.0f - bounceTime(1.0f - 2.0f * t)) * 0.5f);
    }
    else
    {
        // t = 0.75 gives 0.765625 * 0.5 + 0.5 = 0.8828125.
        m_pInner->update(bounceTime(2.0f * t - 1.0f) * 0.5f + 0.5f);
    }
}

KLActionInterval* KLEaseBounceInOut::reverse()
{
    return KLEaseBounceInOut::create(reverseOf(m_pInner));
}

// ---- Back ----------------------------------------------------------------------------------

// The overshoot 1.70158; the in-out form scales it by 1.525.

KLEaseBackIn* KLEaseBackIn::create(KLActionInterval* action)
{
    return createEase<KLEaseBackIn>(action);
}

KLObject* KLEaseBackIn::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseBackIn>(pZone, m_pInner);
}

void KLEaseBackIn::update(float t)
{
    // 2.70158 is the overshoot plus one; t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088,
    // dipping below 0.
    m_pInner->update(t * t * (2.70158f * t - 1.70158f));
}

KLActionInterval* KLEaseBackIn::reverse()
{
    return KLEaseBackOut::create(reverseOf(m_pInner));
}

KLEaseBackOut* KLEaseBackOut::create(KLActionInterval* action)
{
    return createEase<KLEaseBackOut>(action);
}

KLObject* KLEaseBackOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseBackOut>(pZone, m_pInner);
}

void KLEaseBackOut::update(float t)
{
    const float u = t - 1.0f;
    // t = 0.5 gives u = -0.5 and about 1.088, overshooting 1.
    m_pInner->update(u * u * (2.70158f * u + 1.70158f) + 1.0f);
}

KLActionInterval* KLEaseBackOut::reverse()
{
    return KLEaseBackIn::create(reverseOf(m_pInner));
}

KLEaseBackInOut* KLEaseBackInOut::create(KLActionInterval* action)
{
    return createEase<KLEaseBackInOut>(action);
}

KLObject* KLEaseBackInOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseBackInOut>(pZone, m_pInner);
}

void KLEaseBackInOut::update(float t)
{
    const float u = 2.0f * t;
    if (u < 1.0f)
    {
        // 2.5949094 is 1.70158 * 1.525 and 3.5949094 that plus one.
        m_pInner->update(u * u * (3.5949094f * u - 2.5949094f) * 0.5f);
    }
    else
    {
        const float v = u - 2.0f;
        // At t = 0.5, v = -1 gives (-3.5949094 + 2.5949094) * 0.5 + 1 = 0.5.
        m_pInner->update(v * v * (3.5949094f * v + 2.5949094f) * 0.5f + 1.0f);
    }
}

KLActionInterval* KLEaseBackInOut::reverse()
{
    return KLEaseBackInOut::create(reverseOf(m_pInner));
}

} // namespace kiln
