#pragma once
// The one entry point through which the rest of the system makes sound: effects (preload,
// play, unload, pause and stop all) and the background music (preload, play, stop, pause,
// resume, volume). Every file name is resolved with the engine's file utilities before the
// call goes on to the audio layer.

#include <cstdint>

namespace KilnAudio
{

class TypeInfo
{
public:
    virtual long getClassTypeInfo() = 0;

protected:
    ~TypeInfo() = default;
};

class SimpleAudioEngine : public TypeInfo
{
public:
    // The single instance, created on the first call (main thread only) and never deleted.
    static SimpleAudioEngine* sharedEngine();

    void preloadBackgroundMusic(const char* pszFilePath);
    void playBackgroundMusic(const char* pszFilePath, bool bLoop);
    // The flag is accepted for compatibility and changes nothing: nothing is released.
    void stopBackgroundMusic(bool bReleaseData);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    float getBackgroundMusicVolume();
    // Both volumes are clamped to 0..1 (a value that is not a number counts as 1).
    void setBackgroundMusicVolume(float volume);
    void setEffectsVolume(float volume);

    // The OpenAL source the effect plays on; kSEPlayRefused (267312043) when nothing played,
    // kSENoFreeSource (267313068) when no source could be started.
    unsigned int playEffect(const char* pszFilePath, bool bLoop);
    void preloadEffect(const char* pszFilePath);
    void unloadEffect(const char* pszFilePath);
    void pauseAllEffects();
    void stopAllEffects();

    // A hash of this class's run-time type name, computed on every call.
    long getClassTypeInfo() override;

    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

private:
    SimpleAudioEngine() = default;
};

} // namespace KilnAudio
