#include "audio/SESoundSource.h"

#include "audio/SESoundEngine.h"
#include "audio/platform/linux/SENotificationCenter.h"

#include <AL/alc.h>

namespace KilnAudio
{
namespace platform
{

SESoundSource::SESoundSource(ALuint theSourceId, int index, SESoundEngine* engine)
    : m_sourceId(theSourceId), m_sourceIndex(static_cast<unsigned int>(index)), m_engine(engine)
{
    ALfloat currentGain = 1.0f;
    alGetSourcef(m_sourceId, AL_GAIN, &currentGain);
    m_lastError = alGetError();
    m_preMuteGain = currentGain;
}

SESoundSource::~SESoundSource()
{
    m_engine->_soundSourcePreRelease(this);
}

float SESoundSource::pitch()
{
    ALfloat value = 1.0f;
    alGetSourcef(m_sourceId, AL_PITCH, &value);
    m_lastError = alGetError();
    return value;
}

void SESoundSource::setPitch(float newPitchValue)
{
    alSourcef(m_sourceId, AL_PITCH, newPitchValue);
    m_lastError = alGetError();
}

float SESoundSource::gain()
{
    if (m_mute)
    {
        return m_preMuteGain;
    }
    ALfloat value = 0.0f;
    alGetSourcef(m_sourceId, AL_GAIN, &value);
    m_lastError = alGetError();
    return value;
}

void SESoundSource::setGain(float newGainValue)
{
    if (m_mute)
    {
        m_preMuteGain = newGainValue;
    }
    else
    {
        alSourcef(m_sourceId, AL_GAIN, newGainValue);
    }
    m_lastError = alGetError();
}

float SESoundSource::pan()
{
    ALfloat x = 0.0f;
    ALfloat y = 0.0f;
    ALfloat z = 0.0f;
    alGetSource3f(m_sourceId, AL_POSITION, &x, &y, &z);
    m_lastError = alGetError();
    return x;
}

void SESoundSource::setPan(float newPanValue)
{
    alSource3f(m_sourceId, AL_POSITION, newPanValue, 0.0f, 0.0f);
    m_lastError = alGetError();
}

bool SESoundSource::looping()
{
    ALint value = 0;
    alGetSourcei(m_sourceId, AL_LOOPING, &value);
    m_lastError = alGetError();
    return value != 0;
}

void SESoundSource::setLooping(bool shouldLoop)
{
    alSourcei(m_sourceId, AL_LOOPING, shouldLoop ? AL_TRUE : AL_FALSE);
    m_lastError = alGetError();
}

void SESoundSource::setSoundId(int soundId)
{
    m_engine->_soundSourceAttachToBuffer(this, soundId);
}

bool SESoundSource::isPlaying()
{
    ALint state = AL_STOPPED;
    alGetSourcei(m_sourceId, AL_SOURCE_STATE, &state);
    m_lastError = alGetError();
    return state == AL_PLAYING;
}

float SESoundSource::durationInSeconds()
{
    return m_engine->bufferDurationInSeconds(m_soundId);
}

bool SESoundSource::play()
{
    if (!m_enabled)
    {
        return false;
    }
    alSourcePlay(m_sourceId);
    m_lastError = alGetError();
    if (m_lastError == AL_NO_ERROR)
    {
        return true;
    }
    if (alcGetCurrentContext() == nullptr)
    {
        SENotificationCenter::defaultCenter()->postNotification(kSEN_BadAlContext, nullptr);
    }
    return false;
}

bool SESoundSource::pause()
{
    alSourcePause(m_sourceId);
    m_lastError = alGetError();
    return m_lastError == AL_NO_ERROR;
}

bool SESoundSource::stop()
{
    alSourceStop(m_sourceId);
    m_lastError = alGetError();
    return m_lastError == AL_NO_ERROR;
}

bool SESoundSource::rewind()
{
    alSourceRewind(m_sourceId);
    m_lastError = alGetError();
    return m_lastError == AL_NO_ERROR;
}

void SESoundSource::setMute(bool muteValue)
{
    if (muteValue == m_mute)
    {
        return;
    }
    if (muteValue)
    {
        // Read while still unmuted, so the real gain is remembered.
        m_preMuteGain = gain();
        setGain(0.0f);
        m_mute = true;
    }
    else
    {
        m_mute = false;
        setGain(m_preMuteGain);
    }
}

void SESoundSource::setEnabled(bool enabledValue)
{
    if (enabledValue == m_enabled)
    {
        return;
    }
    m_enabled = enabledValue;
    if (!enabledValue)
    {
        stop();
    }
}

} // namespace platform
} // namespace KilnAudio
