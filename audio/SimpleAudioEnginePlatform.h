#pragma once
// The platform half of the audio facade: one shared object holding the audio manager (with
// its background-music channel), the manager's effects engine and the buffer manager that
// maps effect files to sound ids. Effects are decoded whole into OpenAL buffers and played on
// the engine's sources; the background music is one long track on the music channel.
//
// Paths that are still relative are looked up in the resources by the engine and the channel;
// the buffer manager keys its table by the path text it is given.

#include "audio/SEAudioTypes.h"

#include <cstdint>
#include <string>

namespace KilnAudio
{
namespace platform
{

class SEAudioManager;
class SEBufferManager;
class SESoundEngine;
class SESoundSource;

class SimpleAudioEngine : public SEObject, public SEAudioInterruptProtocol
{
public:
    // The shared instance; the first call creates it and with it the audio manager.
    static SimpleAudioEngine* sharedEngine();
    // Orderly tear-down of the instance, the audio manager and the buffer manager.
    static void end();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath); // looped
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    // The OpenAL source the effect plays on, kSEPlayRefused or kSENoFreeSource.
    std::uint32_t playEffect(const std::string& filePath, bool loop);
    std::uint32_t playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(std::uint32_t soundId);
    void pauseEffect(std::uint32_t soundId);
    void resumeEffect(std::uint32_t soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    void setEnabled(bool enabledValue) override;

    // The music channel's volume and the effects engine's master gain; neither is clamped here.
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    // A source reserved for the file's sound, or null when the file gives no buffer or no
    // source is free. The caller owns the one reference of the result.
    SESoundSource* soundSourceForFile(const std::string& filePath);

    // The objects behind the facade, for inspection.
    static SEAudioManager* audioManager();
    static SESoundEngine* soundEngine();
    static SEBufferManager* bufferManager();

protected:
    ~SimpleAudioEngine() override;

private:
    SimpleAudioEngine();

    bool m_mute = false;
    bool m_enabled = true;
};

} // namespace platform
} // namespace KilnAudio
