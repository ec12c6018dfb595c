/*
 * Wraps one device source id for a caller. Most queries and commands go through the engine's audio
 * device and then store the device's error code in m_lastError, so lastError() describes the
 * latest device call made through this object. Muting is done in software: the device gain is held
 * at 0 while m_preMuteGain keeps the gain the caller sees and sets, and gain() and setGain() use
 * that field while muted. A disabled source refuses play() and is stopped when disabled. The
 * destructor hands the object to the engine before it goes away.
 */
#include "audio/SESoundSource.h"

#include "audio/SEAudioDevice.h"
#include "audio/SENotificationCenter.h"
#include "audio/SESoundEngine.h"

namespace KilnAudio
{
namespace platform
{

SESoundSource::SESoundSource(std::uint32_t theSourceId, int index, SESoundEngine* engine)
    : m_sourceId(theSourceId), m_sourceIndex(static_cast<unsigned int>(index)), m_engine(engine)
{
    // Seeds the saved gain from the device, so a later unmute restores the real level; if the
    // query writes nothing, 1.0 is kept.
    float currentGain = 1.0f;
    device()->getSourceGain(m_sourceId, &currentGain);
    m_lastError = device()->getError();
    m_preMuteGain = currentGain;
}

SEAudioDevice* SESoundSource::device() const
{
    return m_engine->audioDevice();
}

SESoundSource::~SESoundSource()
{
    // Notifies the engine while this object's fields are still valid.
    m_engine->_soundSourcePreRelease(this);
}

float SESoundSource::pitch()
{
    float value = 1.0f;
    device()->getSourcePitch(m_sourceId, &value);
    m_lastError = device()->getError();
    return value;
}

void SESoundSource::setPitch(float newPitchValue)
{
    device()->setSourcePitch(m_sourceId, newPitchValue);
    m_lastError = device()->getError();
}

float SESoundSource::gain()
{
    // While muted the device gain is 0, so the stored gain is reported instead.
    if (m_mute)
    {
        return m_preMuteGain;
    }
    float value = 0.0f;
    device()->getSourceGain(m_sourceId, &value);
    m_lastError = device()->getError();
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
        device()->setSourceGain(m_sourceId, newGainValue);
    }
    m_lastError = device()->getError();
}

float SESoundSource::pan()
{
    float x = 0.0f;
    device()->getSourcePan(m_sourceId, &x);
    m_lastError = device()->getError();
    return x;
}

void SESoundSource::setPan(float newPanValue)
{
    device()->setSourcePan(m_sourceId, newPanValue);
    m_lastError = device()->getError();
}

bool SESoundSource::looping()
{
    bool value = false;
    device()->getSourceLooping(m_sourceId, &value);
    m_lastError = device()->getError();
    return value;
}

void SESoundSource::setLooping(bool shouldLoop)
{
    device()->setSourceLooping(m_sourceId, shouldLoop);
    m_lastError = device()->getError();
}

void SESoundSource::setSoundId(int soundId)
{
    m_engine->_soundSourceAttachToBuffer(this, soundId);
}

bool SESoundSource::isPlaying()
{
    // Stopped is the fallback, kept if the device query leaves the state unchanged.
    SESourceState state = SESourceState::Stopped;
    device()->getSourceState(m_sourceId, &state);
    m_lastError = device()->getError();
    return state == SESourceState::Playing;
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
    device()->playSource(m_sourceId);
    m_lastError = device()->getError();
    // Success is judged only by the device error code. On any error, a missing current context is
    // announced so that observers can react, and false is returned.
    if (m_lastError == kSENoDeviceError)
    {
        return true;
    }
    if (device()->currentContext() == nullptr)
    {
        SENotificationCenter::defaultCenter()->postNotification(kSEN_BadAlContext, nullptr);
    }
    return false;
}

bool SESoundSource::pause()
{
    device()->pauseSource(m_sourceId);
    m_lastError = device()->getError();
    return m_lastError == kSENoDeviceError;
}

bool SESoundSource::stop()
{
    device()->stopSource(m_sourceId);
    m_lastError = device()->getError();
    return m_lastError == kSENoDeviceError;
}

bool SESoundSource::rewind()
{
    device()->rewindSource(m_sourceId);
    m_lastError = device()->getError();
    return m_lastError == kSENoDeviceError;
}

void SESoundSource::setMute(bool muteValue)
{
    if (muteValue == m_mute)
    {
        return;
    }
    // Order matters. m_mute is still false here, so gain() reads the device and setGain(0) writes
    // to it. Example: device gain 0.7 stores 0.7 and sets the device to 0. A later setGain(0.4)
    // while muted only stores 0.4. Unmuting clears the flag first, so setGain(0.4) reaches the
    // device.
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
    // Disabling stops playback; enabling again does not restart it.
    if (!enabledValue)
    {
        stop();
    }
}

} // namespace platform
} // namespace KilnAudio
