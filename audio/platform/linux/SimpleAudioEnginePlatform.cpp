/*
 * Puts one simple-engine facade over an audio manager, its sound engine and a buffer manager, all
 * made together the first time sharedEngine runs and kept in file-level pointers that every
 * instance shares. Background-music calls go to the audio manager. Effect calls first turn a file
 * path into a sound id through the buffer manager, then hand that id to the sound engine.
 * sharedEngine and end run under one class lock. The forwarding methods take no lock and check no
 * pointer, so they need sharedEngine to have run and end not to have run since.
 */
#include "audio/SimpleAudioEnginePlatform.h"

#include "audio/SEAudioManager.h"
#include "audio/SEBufferManager.h"
#include "audio/SESoundEngine.h"

#include <mutex>

namespace KilnAudio
{
namespace platform
{

namespace
{

std::mutex& classLock()
{
    // The mutex is allocated once and never deleted, so a call to sharedEngine or end made while
    // static objects are being destroyed at exit still finds a live lock.
    static std::mutex* lock = new std::mutex();
    return *lock;
}

SimpleAudioEngine* s_sharedEngine = nullptr;
SEAudioManager* s_audioManager = nullptr;
SESoundEngine* s_soundEngine = nullptr;
SEBufferManager* s_bufferManager = nullptr;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    std::lock_guard<std::mutex> lock(classLock());
    // Only the first call constructs the engine; the constructor fills the three file-level
    // pointers that the other methods read.
    if (s_sharedEngine == nullptr)
    {
        s_sharedEngine = new SimpleAudioEngine();
    }
    return s_sharedEngine;
}

void SimpleAudioEngine::end()
{
    std::lock_guard<std::mutex> lock(classLock());
    // The manager pointer is cleared before SEAudioManager::end runs, and the engine is released
    // last, after the buffer manager.
    s_audioManager = nullptr;
    SEAudioManager::end();
    if (s_bufferManager != nullptr)
    {
        s_bufferManager->release();
    }
    if (s_sharedEngine != nullptr)
    {
        s_sharedEngine->release();
        // Clearing the pointer under the lock lets a later sharedEngine build a fresh engine, with
        // a new buffer manager.
        s_sharedEngine = nullptr;
    }
}

SimpleAudioEngine::SimpleAudioEngine()
{
    s_audioManager = SEAudioManager::sharedManager();
    s_soundEngine = s_audioManager->soundEngine();
    // The buffer manager is built over the sound engine that the shared manager already owns, so
    // SEAudioManager::sharedManager must be usable before the first sharedEngine call.
    s_bufferManager = new SEBufferManager(s_soundEngine);
}

SimpleAudioEngine::~SimpleAudioEngine()
{
    s_audioManager = nullptr;
    s_soundEngine = nullptr;
    s_bufferManager = nullptr;
}

SEAudioManager* SimpleAudioEngine::audioManager()
{
    return s_audioManager;
}

SESoundEngine* SimpleAudioEngine::soundEngine()
{
    return s_soundEngine;
}

SEBufferManager* SimpleAudioEngine::bufferManager()
{
    return s_bufferManager;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath)
{
    s_audioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath)
{
    // With no loop argument, background music loops.
    s_audioManager->playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop)
{
    s_audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic()
{
    s_audioManager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    s_audioManager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    s_audioManager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    s_audioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return s_audioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return s_audioManager->willPlayBackgroundMusic();
}

std::uint32_t SimpleAudioEngine::playEffect(const std::string& filePath, bool loop)
{
    // Defaults are pitch 1, centre pan 0 and gain 1, so a plain call plays the file unchanged.
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

std::uint32_t SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain)
{
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    // A file that yields no buffer is never handed to the sound engine; the caller gets
    // kSEPlayRefused in place of a sound id.
    if (soundId == SEBufferManager::kNoBuffer)
    {
        return kSEPlayRefused;
    }
    return s_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(std::uint32_t soundId)
{
    s_soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(std::uint32_t soundId)
{
    s_soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(std::uint32_t soundId)
{
    s_soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    s_soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects()
{
    s_soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::stopAllEffects()
{
    s_soundEngine->stopAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath)
{
    // The buffer id is discarded; the call only loads the file ahead of its first play.
    s_bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath)
{
    s_bufferManager->releaseBufferForFile(filePath);
}

void SimpleAudioEngine::setMute(bool muteValue)
{
    // Each setting is cached in a member, so the audio manager is told only when the value
    // actually changes; repeating the same value costs nothing.
    if (muteValue == m_mute)
    {
        return;
    }
    m_mute = muteValue;
    s_audioManager->setMute(muteValue);
}

void SimpleAudioEngine::setEnabled(bool enabledValue)
{
    if (enabledValue == m_enabled)
    {
        return;
    }
    m_enabled = enabledValue;
    s_audioManager->setEnabled(enabledValue);
}

float SimpleAudioEngine::backgroundMusicVolume()
{
    return s_audioManager->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    s_audioManager->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume()
{
    // Effects volume is the sound engine's master gain, separate from the background music
    // object's own volume.
    return s_soundEngine->masterGain();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    s_soundEngine->setMasterGain(volume);
}

SESoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath)
{
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == SEBufferManager::kNoBuffer)
    {
        // Null when the file gives no buffer, as with playEffect.
        return nullptr;
    }
    return s_soundEngine->soundSourceForSound(soundId, 0);
}

} // namespace platform
} // namespace KilnAudio
