// The music channel's fader lives apart from the other faders: it is the only one that needs
// the music channel's class.
#include "audio/SELongAudioSource.h"
#include "audio/SEPropertyModifier.h"

namespace KilnAudio
{
namespace platform
{

namespace
{

SELongAudioSource* asChannel(SEObject* target)
{
    return static_cast<SELongAudioSource*>(target);
}

} // namespace

SELongAudioSourceFader::SELongAudioSourceFader(SELongAudioSource* theTarget, int type, float startVal, float endVal)
    : SEPropertyModifier(theTarget, type, startVal, endVal)
{
}

void SELongAudioSourceFader::_setTargetProperty(float value)
{
    if (target() != nullptr)
    {
        asChannel(target())->setVolume(value);
    }
}

float SELongAudioSourceFader::_getTargetProperty()
{
    return target() != nullptr ? asChannel(target())->volume() : 0.0f;
}

void SELongAudioSourceFader::_stopTarget()
{
    if (target() != nullptr)
    {
        asChannel(target())->pause();
    }
}

const std::type_info& SELongAudioSourceFader::_allowableType()
{
    return typeid(SELongAudioSource);
}

} // namespace platform
} // namespace KilnAudio
