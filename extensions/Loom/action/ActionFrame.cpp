/*
 * Turns each key frame into the engine action that carries a widget to the frame's value, and
 * wraps that action in the easing its code selects. The base frame holds the frame index, the
 * easing code and the easing parameters. Each kind's getAction creates an action to its absolute
 * value and passes it through applyEasing. applyEasing picks a Bezier ease, an entry of the ease
 * table for codes 1 to 30, or returns the action unchanged. Rotation frames also override
 * getActionFrom, so that after an earlier rotation frame they turn by the difference.
 */
#include "extensions/Loom/action/ActionFrame.h"

#include "extensions/Loom/action/KLActionEaseEx.h"
#include "kiln/actions/KLActionEase.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/platform/KLCommon.h"

#include <cstdint>

namespace kiln
{
namespace extension
{

namespace
{

using EaseCreator = KLActionInterval* (*)(KLActionInterval*);

// Gives every ease class the same function signature, so the table can hold plain function
// pointers; T::create wraps the given action.
template <class T> KLActionInterval* makeEase(KLActionInterval* action)
{
    return T::create(action);
}

// Easing codes 1 to 30 in order.
constexpr EaseCreator kEases[] = {
    makeEase<KLEaseSineIn>,
    makeEase<KLEaseSineOut>,
    makeEase<KLEaseSineInOut>,
    makeEase<KLEaseQuadraticActionIn>,
    makeEase<KLEaseQuadraticActionOut>,
    makeEase<KLEaseQuadraticActionInOut>,
    makeEase<KLEaseCubicActionIn>,
    makeEase<KLEaseCubicActionOut>,
    makeEase<KLEaseCubicActionInOut>,
    makeEase<KLEaseQuarticActionIn>,
    makeEase<KLEaseQuarticActionOut>,
    makeEase<KLEaseQuarticActionInOut>,
    makeEase<KLEaseQuinticActionIn>,
    makeEase<KLEaseQuinticActionOut>,
    makeEase<KLEaseQuinticActionInOut>,
    makeEase<KLEaseExponentialIn>,
    makeEase<KLEaseExponentialOut>,
    makeEase<KLEaseExponentialInOut>,
    makeEase<KLEaseCircleActionIn>,
    makeEase<KLEaseCircleActionOut>,
    makeEase<KLEaseCircleActionInOut>,
    makeEase<KLEaseElasticIn>,
    makeEase<KLEaseElasticOut>,
    makeEase<KLEaseElasticInOut>,
    makeEase<KLEaseBackIn>,
    makeEase<KLEaseBackOut>,
    makeEase<KLEaseBackInOut>,
    makeEase<KLEaseBounceIn>,
    makeEase<KLEaseBounceOut>,
    makeEase<KLEaseBounceInOut>,
};

// The table length is 30 (ten families of three). applyEasing bounds the codes with this count, so
// an entry added to kEases widens the range of accepted codes.
constexpr int kEaseCount = static_cast<int>(sizeof(kEases) / sizeof(kEases[0]));

} // namespace

// ---- ActionFrame ---------------------------------------------------------------------------

ActionFrame::ActionFrame() : m_nFrameType(kActionFrameMove), m_nFrameIndex(0), m_nEasingType(kActionEasingLinear) {}

ActionFrame::~ActionFrame() = default;

KLAction* ActionFrame::getAction(float /*duration*/)
{
    KLLog("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

KLAction* ActionFrame::getActionFrom(float duration, ActionFrame* /*previous*/)
{
    return getAction(duration);
}

void ActionFrame::setEasingParameters(const std::vector<float>& parameters)
{
    // assign replaces any parameters set earlier rather than appending to them.
    m_easingParameters.assign(parameters.begin(), parameters.end());
}

KLActionInterval* ActionFrame::applyEasing(KLActionInterval* action)
{
    if (action == nullptr)
    {
        return nullptr;
    }
    if (m_nEasingType == kActionEasingBezier)
    {
        // A curve needs all four control values; with fewer the segment stays linear rather
        // than reading past the list.
        if (m_easingParameters.size() < 4)
        {
            return action;
        }
        // The four parameters are passed in list order; entries after the fourth are ignored.
        KLEaseBezierAction* bezier = KLEaseBezierAction::create(action);
        bezier->setBezierParameters(m_easingParameters[0], m_easingParameters[1], m_easingParameters[2],
                                    m_easingParameters[3]);
        return bezier;
    }
    // Code k selects kEases[k - 1]. For example, code 4 gives the quadratic ease-in and code 30
    // gives the bounce in-out. Code 0, codes below -1 and codes above 30 fall through to the bare
    // action.
    if (m_nEasingType >= 1 && m_nEasingType <= kEaseCount)
    {
        return kEases[m_nEasingType - 1](action);
    }
    return action;
}

// ---- Kinds ---------------------------------------------------------------------------------

ActionMoveFrame::ActionMoveFrame() : m_position(0.0f, 0.0f)
{
    m_nFrameType = kActionFrameMove;
}

KLAction* ActionMoveFrame::getAction(float duration)
{
    // A move to an absolute position, so the path starts wherever the widget is when the action
    // starts.
    return applyEasing(KLMoveTo::create(duration, m_position));
}

ActionScaleFrame::ActionScaleFrame() : m_fScaleX(1.0f), m_fScaleY(1.0f)
{
    m_nFrameType = kActionFrameScale;
}

KLAction* ActionScaleFrame::getAction(float duration)
{
    return applyEasing(KLScaleTo::create(duration, m_fScaleX, m_fScaleY));
}

ActionRotationFrame::ActionRotationFrame() : m_fRotation(0.0f)
{
    m_nFrameType = kActionFrameRotate;
}

KLAction* ActionRotationFrame::getAction(float duration)
{
    return applyEasing(KLRotateTo::create(duration, m_fRotation));
}

KLAction* ActionRotationFrame::getActionFrom(float duration, ActionFrame* previous)
{
    // A null previous frame, or one of another kind, fails the cast; the segment then falls back
    // to the absolute rotation.
    auto* from = dynamic_cast<ActionRotationFrame*>(previous);
    if (from == nullptr)
    {
        return getAction(duration);
    }
    // For example, a previous frame at 90 and this frame at 450 gives a turn of 360 degrees.
    return applyEasing(KLRotateBy::create(duration, m_fRotation - from->getRotation()));
}

ActionTintFrame::ActionTintFrame() : m_color(klColor3BMake(255, 255, 255))
{
    m_nFrameType = kActionFrameTint;
}

KLAction* ActionTintFrame::getAction(float duration)
{
    return applyEasing(KLTintTo::create(duration, m_color.r, m_color.g, m_color.b));
}

ActionFadeFrame::ActionFadeFrame() : m_fOpacity(255.0f)
{
    m_nFrameType = kActionFrameFade;
}

KLAction* ActionFadeFrame::getAction(float duration)
{
    // The opacity came from an int, so its integer part fits 64 bits (not always 32: INT_MAX
    // rounds up to 2^31 as a float).
    const auto opacity = static_cast<GLubyte>(static_cast<std::int64_t>(m_fOpacity) & 0xFF);
    // For example, an opacity of 300 gives 300 & 0xFF = 44.
    return applyEasing(KLFadeTo::create(duration, opacity));
}

} // namespace extension
} // namespace kiln
