#pragma once
// One OpenAL source reserved for the caller, with its buffer, pitch, pan, gain and looping.
// The sound engine hands it out (SESoundEngine::soundSourceForSound) and keeps the source out
// of its round-robin choice until the object is released.

#include "audio/SEAudioTypes.h"

#include <cstdint>

namespace KilnAudio
{
namespace platform
{

class SEAudioDevice;
class SESoundEngine;

class SESoundSource : public SEObject, public SEAudioTransportProtocol, public SEAudioInterruptProtocol
{
public:
    // The engine is not owned; it must outlive the source.
    SESoundSource(std::uint32_t theSourceId, int index, SESoundEngine* engine);

    float pitch();
    void setPitch(float newPitchValue);
    float gain();
    void setGain(float newGainValue);
    // The x of the source's position.
    float pan();
    void setPan(float newPanValue);
    bool looping();
    void setLooping(bool shouldLoop);
    int soundId() const { return m_soundId; }
    // Stops the source when active and attaches the buffer of that sound id.
    void setSoundId(int soundId);
    bool isPlaying();
    // -1 when the attached sound is not loaded.
    float durationInSeconds();
    // The device error after the last operation.
    int lastError() const { return m_lastError; }

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    void setEnabled(bool enabledValue) override;

protected:
    ~SESoundSource() override;

private:
    friend class SESoundEngine;

    // The engine's device, on which the source plays.
    SEAudioDevice* device() const;

    int m_lastError = 0;
    std::uint32_t m_sourceId;
    unsigned int m_sourceIndex;
    SESoundEngine* m_engine;
    int m_soundId = -1;
    float m_preMuteGain = 1.0f;
    bool m_enabled = true;
    bool m_mute = false;
};

} // namespace platform
} // namespace KilnAudio
