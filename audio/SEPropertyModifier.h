#pragma once
// Values that move along a curve, and modifiers that drive one property of one audio object
// (a source's gain, pan or pitch, the engine's master gain, a music channel's volume) through
// such a value. A modifier keeps no clock: the caller calls modify with the fraction 0..1 it
// wants, and a modifier set to stop its target does so when the fraction reaches 1.

#include "audio/SEAudioTypes.h"

#include <typeinfo>

namespace KilnAudio
{
namespace platform
{

class SELongAudioSource;
class SESoundEngine;
class SESoundSource;

enum : int
{
    SEInterpolationLinear = 0,
    SEInterpolationSCurve = 1,
    SEInterpolationExponential = 2,
};

class SEFloatInterpolator : public SEObject
{
public:
    SEFloatInterpolator(int type, float startVal, float endVal);

    // The value at fraction t; the end value from t = 1 on; 0 for an unknown type.
    float interpolate(float t) const;

    float start() const { return m_start; }
    void setStart(float value) { m_start = value; }
    float end() const { return m_end; }
    void setEnd(float value) { m_end = value; }
    int interpolationType() const { return m_interpolationType; }
    void setInterpolationType(int type) { m_interpolationType = type; }

private:
    float m_start;
    float m_end;
    int m_interpolationType;
};

class SEPropertyModifier : public SEObject
{
public:
    // Retains the target until the modifier is released.
    SEPropertyModifier(SEObject* theTarget, int type, float startVal, float endVal);

    void modify(float t);

    float startValue() const { return m_interpolator->start(); }
    void setStartValue(float startValue) { m_interpolator->setStart(startValue); }
    float endValue() const { return m_interpolator->end(); }
    void setEndValue(float endValue) { m_interpolator->setEnd(endValue); }
    int interpolationType() const { return m_interpolator->interpolationType(); }
    void setInterpolationType(int type) { m_interpolator->setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return m_stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { m_stopTargetWhenComplete = stop; }

    // Hooks of the subclasses; the base does nothing, answers 0 and the root object class.
    virtual void _setTargetProperty(float value);
    virtual float _getTargetProperty();
    virtual void _stopTarget();
    virtual const std::type_info& _allowableType();

protected:
    ~SEPropertyModifier() override;
    SEObject* target() const { return m_target; }

private:
    SEFloatInterpolator* m_interpolator;
    SEObject* m_target;
    bool m_stopTargetWhenComplete = false;
};

// How each fader reaches its property: reading it, writing it and stopping the target.
struct SESoundSourceGain;
struct SESoundSourcePan;
struct SESoundSourcePitch;
struct SESoundEngineMasterGain;
struct SELongAudioSourceVolume;

// The hooks of every fader, written once: the property is read and written through Property
// on a target of class Target, and stopping the target is Property's too. Without a target
// the setters do nothing and the getter answers 0.
template <class Target, class Property> class SETargetPropertyModifier : public SEPropertyModifier
{
public:
    SETargetPropertyModifier(Target* theTarget, int type, float startVal, float endVal);
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() override;

private:
    Target* typedTarget() const;
};

// Gain of a sound source; stopping stops the source.
class SESoundSourceFader : public SETargetPropertyModifier<SESoundSource, SESoundSourceGain>
{
public:
    using SETargetPropertyModifier::SETargetPropertyModifier;
};

// Pan of a sound source; stopping stops the source.
class SESoundSourcePanner : public SETargetPropertyModifier<SESoundSource, SESoundSourcePan>
{
public:
    using SETargetPropertyModifier::SETargetPropertyModifier;
};

// Pitch of a sound source; stopping stops the source.
class SESoundSourcePitchBender : public SETargetPropertyModifier<SESoundSource, SESoundSourcePitch>
{
public:
    using SETargetPropertyModifier::SETargetPropertyModifier;
};

// Master gain of the sound engine; stopping stops all sounds.
class SESoundEngineFader : public SETargetPropertyModifier<SESoundEngine, SESoundEngineMasterGain>
{
public:
    using SETargetPropertyModifier::SETargetPropertyModifier;
};

// Volume of a music channel; stopping pauses the channel.
class SELongAudioSourceFader : public SETargetPropertyModifier<SELongAudioSource, SELongAudioSourceVolume>
{
public:
    using SETargetPropertyModifier::SETargetPropertyModifier;
};

} // namespace platform
} // namespace KilnAudio
