#include "audio/SEPropertyModifier.h"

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
            factor = 1.0f - std::pow(2.0f, -10.0f * t);
        }
        break;
    default:
        return 0.0f;
    }
    return (m_end - m_start) * factor + m_start;
}

// --- Modifier --------------------------------------------------------------------------

SEPropertyModifier::SEPropertyModifier(SEObject* theTarget, int type, float startVal, float endVal)
    : m_interpolator(new SEFloatInterpolator(type, startVal, endVal)), m_target(theTarget)
{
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
    m_interpolator->release();
}

void SEPropertyModifier::modify(float t)
{
    if (t < 1.0f)
    {
        _setTargetProperty(m_interpolator->interpolate(t));
        return;
    }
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

// --- Faders ----------------------------------------------------------------------------

namespace
{

SESoundSource* asSource(SEObject* target)
{
    return static_cast<SESoundSource*>(target);
}

SESoundEngine* asEngine(SEObject* target)
{
    return static_cast<SESoundEngine*>(target);
}

} // namespace

SESoundSourceFader::SESoundSourceFader(SESoundSource* theTarget, int type, float startVal, float endVal)
    : SEPropertyModifier(theTarget, type, startVal, endVal)
{
}

void SESoundSourceFader::_setTargetProperty(float value)
{
    if (target() != nullptr)
    {
        asSource(target())->setGain(value);
    }
}

float SESoundSourceFader::_getTargetProperty()
{
    return target() != nullptr ? asSource(target())->gain() : 0.0f;
}

void SESoundSourceFader::_stopTarget()
{
    if (target() != nullptr)
    {
        asSource(target())->stop();
    }
}

const std::type_info& SESoundSourceFader::_allowableType()
{
    return typeid(SESoundSource);
}

SESoundSourcePanner::SESoundSourcePanner(SESoundSource* theTarget, int type, float startVal, float endVal)
    : SEPropertyModifier(theTarget, type, startVal, endVal)
{
}

void SESoundSourcePanner::_setTargetProperty(float value)
{
    if (target() != nullptr)
    {
        asSource(target())->setPan(value);
    }
}

float SESoundSourcePanner::_getTargetProperty()
{
    return target() != nullptr ? asSource(target())->pan() : 0.0f;
}

void SESoundSourcePanner::_stopTarget()
{
    if (target() != nullptr)
    {
        asSource(target())->stop();
    }
}

const std::type_info& SESoundSourcePanner::_allowableType()
{
    return typeid(SESoundSource);
}

SESoundSourcePitchBender::SESoundSourcePitchBender(SESoundSource* theTarget, int type, float startVal, float endVal)
    : SEPropertyModifier(theTarget, type, startVal, endVal)
{
}

void SESoundSourcePitchBender::_setTargetProperty(float value)
{
    if (target() != nullptr)
    {
        asSource(target())->setPitch(value);
    }
}

float SESoundSourcePitchBender::_getTargetProperty()
{
    return target() != nullptr ? asSource(target())->pitch() : 0.0f;
}

void SESoundSourcePitchBender::_stopTarget()
{
    if (target() != nullptr)
    {
        asSource(target())->stop();
    }
}

const std::type_info& SESoundSourcePitchBender::_allowableType()
{
    return typeid(SESoundSource);
}

SESoundEngineFader::SESoundEngineFader(SESoundEngine* theTarget, int type, float startVal, float endVal)
    : SEPropertyModifier(theTarget, type, startVal, endVal)
{
}

void SESoundEngineFader::_setTargetProperty(float value)
{
    if (target() != nullptr)
    {
        asEngine(target())->setMasterGain(value);
    }
}

float SESoundEngineFader::_getTargetProperty()
{
    return target() != nullptr ? asEngine(target())->masterGain() : 0.0f;
}

void SESoundEngineFader::_stopTarget()
{
    if (target() != nullptr)
    {
        asEngine(target())->stopAllSounds();
    }
}

const std::type_info& SESoundEngineFader::_allowableType()
{
    return typeid(SESoundEngine);
}

} // namespace platform
} // namespace KilnAudio
