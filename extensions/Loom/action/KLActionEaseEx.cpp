/*
 * Implements the extra eases. Each class's update reshapes the progress t with its own curve and
 * passes the result to the wrapped inner action. Every create goes through one shared helper, a
 * copy wraps an autoreleased copy of the inner action, and reverse builds the same class over the
 * inner action's reverse. Each curve function maps 0 to 0 and 1 to 1, and the in-out forms map 0.5
 * to 0.5. The Bezier ease also carries four control values that its copy and reverse hand on.
 */
#include "extensions/Loom/action/KLActionEaseEx.h"

#include <cmath>

namespace kiln
{
namespace extension
{

namespace
{

// When initWithAction refuses the action, the unfinished ease is deleted and null is returned; on
// success the caller gets an autoreleased object.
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

// A fresh ease of the class (or the object the zone carries) around an autoreleased copy of
// the inner action, so it takes that copy's duration.
template <class T> T* copyEase(KLZone* pZone, KLActionInterval* inner)
{
    KLActionCopySlot<T> slot(pZone);
    // Only the inner action is copied here; anything else a class carries, such as the Bezier
    // control values, must be set by the caller.
    slot.object()->initWithAction(static_cast<KLActionInterval*>(inner->copy()->autorelease()));
    return slot.object();
}

KLActionInterval* reverseOf(KLActionInterval* action)
{
    // A missing inner action yields null, which reverse() then hands on to create.
    return action != nullptr ? action->reverse() : nullptr;
}

// The circle curves take their roots in double precision on the single-precision radicand.
float rootOf(float radicand)
{
    // For t in 0..1 the radicands built below stay in 0..1; outside that range they can turn
    // negative, and the root is then NaN.
    return static_cast<float>(std::sqrt(static_cast<double>(radicand)));
}

float curveQuadraticIn(float t)
{
    return t * t;
}

float curveQuadraticOut(float t)
{
    // Expanded form of 1 − (1 − t)²; at t = 0.5 it gives −0.5 × (−1.5) = 0.75.
    return -t * (t - 2.0f);
}

float curveQuadraticInOut(float t)
{
    // u doubles t so that each half runs its own curve over 0..1, scaled by 0.5; t = 0.25 gives u
    // = 0.5 and 0.5 × 0.25 = 0.125.
    const float u = t * 2.0f;
    if (u < 1.0f)
    {
        return 0.5f * u * u;
    }
    const float v = u - 1.0f;
    // Second half, from 0.5 up to 1: t = 0.75 gives u = 1.5, v = 0.5 and −0.5 × (0.5 × −1.5 − 1) =
    // 0.875; at t = 0.5 it gives 0.5, so the two halves meet.
    return -0.5f * (v * (v - 2.0f) - 1.0f);
}

float curveCubicIn(float t)
{
    return powf(t, 3.0f);
}

float curveCubicOut(float t)
{
    // (t − 1)³ is negative on 0..1, so adding it to 1 rises from 0 to 1; t = 0.5 gives 1 − 0.125 =
    // 0.875.
    return 1.0f + powf(t - 1.0f, 3.0f);
}

float curveCubicInOut(float t)
{
    const float u = t * 2.0f;
    if (u < 1.0f)
    {
        return 0.5f * powf(u, 3.0f);
    }
    // u − 2 lies in −1..0 here, so the cube is negative: t = 0.75 gives 1 + 0.5 × (−0.125) =
    // 0.9375.
    return 1.0f + 0.5f * powf(u - 2.0f, 3.0f);
}

float curveQuarticIn(float t)
{
    return powf(t, 4.0f);
}

float curveQuarticOut(float t)
{
    // An even power of t − 1 is positive, so it is subtracted here, while the cubic and quintic
    // forms add their odd, negative powers; t = 0.5 gives 1 − 0.0625 = 0.9375.
    return 1.0f - powf(t - 1.0f, 4.0f);
}

float curveQuarticInOut(float t)
{
    const float u = t * 2.0f;
    if (u < 1.0f)
    {
        return 0.5f * powf(u, 4.0f);
    }
    // t = 0.75 gives u − 2 = −0.5 and 1 − 0.5 × 0.0625 = 0.96875.
    return 1.0f - 0.5f * powf(u - 2.0f, 4.0f);
}

float curveQuinticIn(float t)
{
    return powf(t, 5.0f);
}

float curveQuinticOut(float t)
{
    // t = 0.5 gives 1 + (−0.5)⁵ = 1 − 0.03125 = 0.96875.
    return 1.0f + powf(t - 1.0f, 5.0f);
}

float curveQuinticInOut(float t)
{
    const float u = t * 2.0f;
    if (u < 1.0f)
    {
        return 0.5f * powf(u, 5.0f);
    }
    return 1.0f + 0.5f * powf(u - 2.0f, 5.0f);
}

float curveCircleIn(float t)
{
    // A quarter circle: t = 0.6 gives 1 − √(1 − 0.36) = 1 − 0.8 = 0.2.
    return 1.0f - rootOf(1.0f - t * t);
}

float curveCircleOut(float t)
{
    // The mirror of the in curve: t = 0.4 gives √(1 − 0.36) = 0.8.
    return rootOf(1.0f - (t - 1.0f) * (t - 1.0f));
}

float curveCircleInOut(float t)
{
    const float u = t * 2.0f;
    if (u < 1.0f)
    {
        // t = 0.25 gives u = 0.5 and 0.5 × (1 − √0.75) ≈ 0.067.
        return 0.5f * (1.0f - rootOf(1.0f - u * u));
    }
    const float v = u - 2.0f;
    // v runs from −1 to 0, so at t = 0.5 the root is 0 and the halves meet at 0.5.
    return 0.5f * (1.0f + rootOf(1.0f - v * v));
}

} // namespace

KLEaseQuadraticActionIn* KLEaseQuadraticActionIn::create(KLActionInterval* action)
{
    return createEase<KLEaseQuadraticActionIn>(action);
}

KLObject* KLEaseQuadraticActionIn::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseQuadraticActionIn>(pZone, m_pInner);
}

// The ease adds no timing of its own: t is reshaped and passed straight to the inner action, and
// every class below follows the same pattern with its own curve.
void KLEaseQuadraticActionIn::update(float t)
{
    m_pInner->update(curveQuadraticIn(t));
}

KLActionInterval* KLEaseQuadraticActionIn::reverse()
{
    // The reverse keeps the same curve (an in ease stays an in ease) and wraps the inner action's
    // reverse, or null.
    return KLEaseQuadraticActionIn::create(reverseOf(m_pInner));
}

KLEaseQuadraticActionOut* KLEaseQuadraticActionOut::create(KLActionInterval* action)
{
    return createEase<KLEaseQuadraticActionOut>(action);
}

KLObject* KLEaseQuadraticActionOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseQuadraticActionOut>(pZone, m_pInner);
}

void KLEaseQuadraticActionOut::update(float t)
{
    m_pInner->update(curveQuadraticOut(t));
}

KLActionInterval* KLEaseQuadraticActionOut::reverse()
{
    return KLEaseQuadraticActionOut::create(reverseOf(m_pInner));
}

KLEaseQuadraticActionInOut* KLEaseQuadraticActionInOut::create(KLActionInterval* action)
{
    return createEase<KLEaseQuadraticActionInOut>(action);
}

KLObject* KLEaseQuadraticActionInOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseQuadraticActionInOut>(pZone, m_pInner);
}

void KLEaseQuadraticActionInOut::update(float t)
{
    m_pInner->update(curveQuadraticInOut(t));
}

KLActionInterval* KLEaseQuadraticActionInOut::reverse()
{
    return KLEaseQuadraticActionInOut::create(reverseOf(m_pInner));
}

KLEaseCubicActionIn* KLEaseCubicActionIn::create(KLActionInterval* action)
{
    return createEase<KLEaseCubicActionIn>(action);
}

KLObject* KLEaseCubicActionIn::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseCubicActionIn>(pZone, m_pInner);
}

void KLEaseCubicActionIn::update(float t)
{
    m_pInner->update(curveCubicIn(t));
}

KLActionInterval* KLEaseCubicActionIn::reverse()
{
    return KLEaseCubicActionIn::create(reverseOf(m_pInner));
}

KLEaseCubicActionOut* KLEaseCubicActionOut::create(KLActionInterval* action)
{
    return createEase<KLEaseCubicActionOut>(action);
}

KLObject* KLEaseCubicActionOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseCubicActionOut>(pZone, m_pInner);
}

void KLEaseCubicActionOut::update(float t)
{
    m_pInner->update(curveCubicOut(t));
}

KLActionInterval* KLEaseCubicActionOut::reverse()
{
    return KLEaseCubicActionOut::create(reverseOf(m_pInner));
}

KLEaseCubicActionInOut* KLEaseCubicActionInOut::create(KLActionInterval* action)
{
    return createEase<KLEaseCubicActionInOut>(action);
}

KLObject* KLEaseCubicActionInOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseCubicActionInOut>(pZone, m_pInner);
}

void KLEaseCubicActionInOut::update(float t)
{
    m_pInner->update(curveCubicInOut(t));
}

KLActionInterval* KLEaseCubicActionInOut::reverse()
{
    return KLEaseCubicActionInOut::create(reverseOf(m_pInner));
}

KLEaseQuarticActionIn* KLEaseQuarticActionIn::create(KLActionInterval* action)
{
    return createEase<KLEaseQuarticActionIn>(action);
}

KLObject* KLEaseQuarticActionIn::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseQuarticActionIn>(pZone, m_pInner);
}

void KLEaseQuarticActionIn::update(float t)
{
    m_pInner->update(curveQuarticIn(t));
}

KLActionInterval* KLEaseQuarticActionIn::reverse()
{
    return KLEaseQuarticActionIn::create(reverseOf(m_pInner));
}

KLEaseQuarticActionOut* KLEaseQuarticActionOut::create(KLActionInterval* action)
{
    return createEase<KLEaseQuarticActionOut>(action);
}

KLObject* KLEaseQuarticActionOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseQuarticActionOut>(pZone, m_pInner);
}

void KLEaseQuarticActionOut::update(float t)
{
    m_pInner->update(curveQuarticOut(t));
}

KLActionInterval* KLEaseQuarticActionOut::reverse()
{
    return KLEaseQuarticActionOut::create(reverseOf(m_pInner));
}

KLEaseQuarticActionInOut* KLEaseQuarticActionInOut::create(KLActionInterval* action)
{
    return createEase<KLEaseQuarticActionInOut>(action);
}

KLObject* KLEaseQuarticActionInOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseQuarticActionInOut>(pZone, m_pInner);
}

void KLEaseQuarticActionInOut::update(float t)
{
    m_pInner->update(curveQuarticInOut(t));
}

KLActionInterval* KLEaseQuarticActionInOut::reverse()
{
    return KLEaseQuarticActionInOut::create(reverseOf(m_pInner));
}

KLEaseQuinticActionIn* KLEaseQuinticActionIn::create(KLActionInterval* action)
{
    return createEase<KLEaseQuinticActionIn>(action);
}

KLObject* KLEaseQuinticActionIn::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseQuinticActionIn>(pZone, m_pInner);
}

void KLEaseQuinticActionIn::update(float t)
{
    m_pInner->update(curveQuinticIn(t));
}

KLActionInterval* KLEaseQuinticActionIn::reverse()
{
    return KLEaseQuinticActionIn::create(reverseOf(m_pInner));
}

KLEaseQuinticActionOut* KLEaseQuinticActionOut::create(KLActionInterval* action)
{
    return createEase<KLEaseQuinticActionOut>(action);
}

KLObject* KLEaseQuinticActionOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseQuinticActionOut>(pZone, m_pInner);
}

void KLEaseQuinticActionOut::update(float t)
{
    m_pInner->update(curveQuinticOut(t));
}

KLActionInterval* KLEaseQuinticActionOut::reverse()
{
    return KLEaseQuinticActionOut::create(reverseOf(m_pInner));
}

KLEaseQuinticActionInOut* KLEaseQuinticActionInOut::create(KLActionInterval* action)
{
    return createEase<KLEaseQuinticActionInOut>(action);
}

KLObject* KLEaseQuinticActionInOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseQuinticActionInOut>(pZone, m_pInner);
}

void KLEaseQuinticActionInOut::update(float t)
{
    m_pInner->update(curveQuinticInOut(t));
}

KLActionInterval* KLEaseQuinticActionInOut::reverse()
{
    return KLEaseQuinticActionInOut::create(reverseOf(m_pInner));
}

KLEaseCircleActionIn* KLEaseCircleActionIn::create(KLActionInterval* action)
{
    return createEase<KLEaseCircleActionIn>(action);
}

KLObject* KLEaseCircleActionIn::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseCircleActionIn>(pZone, m_pInner);
}

void KLEaseCircleActionIn::update(float t)
{
    m_pInner->update(curveCircleIn(t));
}

KLActionInterval* KLEaseCircleActionIn::reverse()
{
    return KLEaseCircleActionIn::create(reverseOf(m_pInner));
}

KLEaseCircleActionOut* KLEaseCircleActionOut::create(KLActionInterval* action)
{
    return createEase<KLEaseCircleActionOut>(action);
}

KLObject* KLEaseCircleActionOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseCircleActionOut>(pZone, m_pInner);
}

void KLEaseCircleActionOut::update(float t)
{
    m_pInner->update(curveCircleOut(t));
}

KLActionInterval* KLEaseCircleActionOut::reverse()
{
    return KLEaseCircleActionOut::create(reverseOf(m_pInner));
}

KLEaseCircleActionInOut* KLEaseCircleActionInOut::create(KLActionInterval* action)
{
    return createEase<KLEaseCircleActionInOut>(action);
}

KLObject* KLEaseCircleActionInOut::copyWithZone(KLZone* pZone)
{
    return copyEase<KLEaseCircleActionInOut>(pZone, m_pInner);
}

void KLEaseCircleActionInOut::update(float t)
{
    m_pInner->update(curveCircleInOut(t));
}

KLActionInterval* KLEaseCircleActionInOut::reverse()
{
    return KLEaseCircleActionInOut::create(reverseOf(m_pInner));
}

// ---- Bezier --------------------------------------------------------------------------------

KLEaseBezierAction::KLEaseBezierAction() : m_fP0(0.0f), m_fP1(0.0f), m_fP2(0.0f), m_fP3(0.0f) {}

KLEaseBezierAction* KLEaseBezierAction::create(KLActionInterval* action)
{
    return createEase<KLEaseBezierAction>(action);
}

KLObject* KLEaseBezierAction::copyWithZone(KLZone* pZone)
{
    // copyEase carries over only the inner action, so the control values are copied here.
    KLEaseBezierAction* copy = copyEase<KLEaseBezierAction>(pZone, m_pInner);
    copy->setBezierParameters(m_fP0, m_fP1, m_fP2, m_fP3);
    return copy;
}

void KLEaseBezierAction::update(float t)
{
    const float s = 1.0f - t;
    // The cubic Bernstein form with s = 1 − t. For controls 0, 0.2, 0.8, 1 at t = 0.25, s = 0.75
    // and the sum is 0 + 3 × 0.25 × 0.5625 × 0.2 + 3 × 0.0625 × 0.75 × 0.8 + 0.015625 = 0.2125.
    m_pInner->update(powf(s, 3.0f) * m_fP0 + 3.0f * t * powf(s, 2.0f) * m_fP1 + 3.0f * powf(t, 2.0f) * s * m_fP2 +
                     powf(t, 3.0f) * m_fP3);
}

KLActionInterval* KLEaseBezierAction::reverse()
{
    KLEaseBezierAction* reversed = KLEaseBezierAction::create(reverseOf(m_pInner));
    // create returns null when the inner action is refused, and then there is nothing to set.
    if (reversed != nullptr)
    {
        // The Bernstein form with the controls reversed, taken at 1 − t, equals the original at t,
        // so the curve is mirrored in time: controls 0, 0.2, 0.8, 1 become 1, 0.8, 0.2, 0.
        reversed->setBezierParameters(m_fP3, m_fP2, m_fP1, m_fP0);
    }
    return reversed;
}

void KLEaseBezierAction::setBezierParameters(float p0, float p1, float p2, float p3)
{
    m_fP0 = p0;
    m_fP1 = p1;
    m_fP2 = p2;
    m_fP3 = p3;
}

} // namespace extension
} // namespace kiln
