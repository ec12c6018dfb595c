/*
 * Computes values along linear, S-curve or exponential curves and applies them through modifiers
 * that retain their target. Each modifier writes the value for whatever fraction the caller gives,
 * and at 1 writes the exact end value and may stop the target. Every fader is one template whose
 * Property struct reads, writes and stops one property. The template's members are defined here,
 * so its five uses are instantiated explicitly at the end.
 */
#include "audio/SEPropertyModifier.h"

#include "audio/SELongAudioSource.h"
#include "audio/SESoundEngine.h"
#include "audio/SESoundSource.h"

#include <cmath>

namespace KilnAudio
{
namespace platform
{

// --- Interpolator ----------------------------------------------------------------------

SEFloatInterpolator::SEFloatInterpolator(int type, float startVal, float endVal)
    : m_start(startVal), m_end(endVal), m_interpolationType(type)
{
}

float SEFloatInterpolator::interpolate(float t) const
{
    // The end value is answered directly from t = 1 on, because neither exponential curve reaches
    // factor 1 (both give about 0.999 at t = 1).
    if (t >= 1.0f)
    {
        return m_end;
    }
    float factor = 0.0f;
    switch (m_interpolationType)
    {
    case SEInterpolationLinear:
        factor = t;
        break;
    case SEInterpolationSCurve:
        // 3t² - 2t³, in double because of the literals: t = 0.5 gives 0.5 * 0.5 * 2 = 0.5, and the
        // slope is zero at both ends.
        factor = static_cast<float>(t * t * (3.0 - 2.0 * t));
        break;
    case SEInterpolationExponential:
        if (m_end > m_start)
        {
            // Rising: starts exactly at the start value, dips 2^-10 - 0.001 below it just after.
            factor = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
        }
        else
        {
            // Used for falling and flat ranges. It rises fast and then flattens: t = 0.1 gives 1 -
            // 2^-1 = 0.5, half way already.
            factor = 1.0f - std::pow(2.0f, -10.0f * t);
        }
        break;
    default:
        // Answers 0 itself, not the start value, so an unknown type drives the property to 0.
        return 0.0f;
    }
    // Example: start 1, end 0, linear, t = 0.25 gives (0 - 1) * 0.25 + 1 = 0.75.
    return (m_end - m_start) * factor + m_start;
}

// --- Modifier --------------------------------------------------------------------------

SEPropertyModifier::SEPropertyModifier(SEObject* theTarget, int type, float startVal, float endVal)
    : m_interpolator(new SEFloatInterpolator(type, startVal, endVal)), m_target(theTarget)
{
    // Balanced by the release in the destructor, so the target outlives every modify call.
    if (m_target != nullptr)
    {
        m_target->retain();
    }
}

SEPropertyModifier::~SEPropertyModifier()
{
    if (m_target != nullptr)
    {
        m_target->release();
    }
    // The modifier holds the interpolator's only reference, taken when it was created, so this
    // release deletes it.
    m_interpolator->release();
}

void SEPropertyModifier::modify(float t)
{
    if (t < 1.0f)
    {
        _setTargetProperty(m_interpolator->interpolate(t));
        return;
    }
    // Runs again on every call with t ≥ 1, so the end value is rewritten and the target stopped
    // each time.
    _setTargetProperty(m_interpolator->end());
    if (m_stopTargetWhenComplete)
    {
        _stopTarget();
    }
}

void SEPropertyModifier::_setTargetProperty(float) {}

float SEPropertyModifier::_getTargetProperty()
{
    return 0.0f;
}

void SEPropertyModifier::_stopTarget() {}

const std::type_info& SEPropertyModifier::_allowableType()
{
    return typeid(SEObject);
}

// --- Faders ---------------------------------------------------------------------------

struct SESoundSourceStop
{
    // One stop shared by the gain, pan and pitch properties of a source.
    static void stop(SESoundSource* source) { source->stop(); }
};

struct SESoundSourceGain : SESoundSourceStop
{
    static float get(SESoundSource* source) { return source->gain(); }
    static void set(SESoundSource* source, float value) { source->setGain(value); }
};

struct SESoundSourcePan : SESoundSourceStop
{
    static float get(SESoundSource* source) { return source->pan(); }
    static void set(SESoundSource* source, float value) { source->setPan(value); }
};

struct SESoundSourcePitch : SESoundSourceStop
{
    static float get(SESoundSource* source) { return source->pitch(); }
    static void set(SESoundSource* source, float value) { source->setPitch(value); }
};

struct SESoundEngineMasterGain
{
    static float get(SESoundEngine* engine) { return engine->masterGain(); }
    static void set(SESoundEngine* engine, float value) { engine->setMasterGain(value); }
    static void stop(SESoundEngine* engine) { engine->stopAllSounds(); }
};

struct SELongAudioSourceVolume
{
    static float get(SELongAudioSource* channel) { return channel->volume(); }
    static void set(SELongAudioSource* channel, float value) { channel->setVolume(value); }
    static void stop(SELongAudioSource* channel) { channel->pause(); }
};

template <class Target, class Property>
SETargetPropertyModifier<Target, Property>::SETargetPropertyModifier(Target* theTarget, int type, float startVal,
                                                                     float endVal)
    : SEPropertyModifier(theTarget, type, startVal, endVal)
{
}

template <class Target, class Property> Target* SETargetPropertyModifier<Target, Property>::typedTarget() const
{
    // The cast needs no check: the constructor accepts only a Target*, which it passes on as the
    // stored target.
    return static_cast<Target*>(target());
}

template <class Target, class Property> void SETargetPropertyModifier<Target, Property>::_setTargetProperty(float value)
{
    if (Target* theTarget = typedTarget())
    {
        Property::set(theTarget, value);
    }
}

template <class Target, class Property> float SETargetPropertyModifier<Target, Property>::_getTargetProperty()
{
    Target* theTarget = typedTarget();
    return theTarget != nullptr ? Property::get(theTarget) : 0.0f;
}

template <class Target, class Property> void SETargetPropertyModifier<Target, Property>::_stopTarget()
{
    if (Target* theTarget = typedTarget())
    {
        Property::stop(theTarget);
    }
}

template <class Target, class Property>
const std::type_info& SETargetPropertyModifier<Target, Property>::_allowableType()
{
    return typeid(Target);
}

// Needed because the template's member definitions exist only in this file, so other files can
// link against these five.
template class SETargetPropertyModifier<SESoundSource, SESoundSourceGain>;
template class SETargetPropertyModifier<SESoundSource, SESoundSourcePan>;
template class SETargetPropertyModifier<SESoundSource, SESoundSourcePitch>;
template class SETargetPropertyModifier<SESoundEngine, SESoundEngineMasterGain>;
template class SETargetPropertyModifier<SELongAudioSource, SELongAudioSourceVolume>;

} // namespace platform
} // namespace KilnAudio
