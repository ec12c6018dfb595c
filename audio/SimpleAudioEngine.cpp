/*
 * Thin facade over the platform engine singleton. Each method resolves a C-string file name to a
 * full path through the shared file utilities, clamps volumes into 0..1, and forwards the call;
 * return values come straight from the platform engine.
 */
#include "audio/SimpleAudioEngine.h"

#include "audio/SimpleAudioEnginePlatform.h"
#include "kiln/base/TypeInfo.h"
#include "kiln/platform/KLFileUtils.h"

#include <string>
#include <typeinfo>

namespace KilnAudio
{

namespace
{

std::string fullPath(const char* filePath)
{
    return kiln::KLFileUtils::sharedFileUtils()->fullPathForFilename(filePath);
}

// Values above 1 become 1, values of 0 or below become 0; NaN fails both comparisons and
// becomes 1.
float clampVolume(float volume)
{
    // Example: 1.5 gives 1, -0.2 gives 0, and 0.3 passes through unchanged.
    const float upper = volume < 1.0f ? volume : 1.0f;
    return upper > 0.0f ? upper : 0.0f;
}

platform::SimpleAudioEngine* platformEngine()
{
    return platform::SimpleAudioEngine::sharedEngine();
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    // The pointer lives in a function-local static and is filled on the first call; the object is
    // never deleted.
    static SimpleAudioEngine* instance = nullptr;
    if (instance == nullptr)
    {
        instance = new SimpleAudioEngine();
    }
    return instance;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* pszFilePath)
{
    platformEngine()->preloadBackgroundMusic(fullPath(pszFilePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* pszFilePath, bool bLoop)
{
    platformEngine()->playBackgroundMusic(fullPath(pszFilePath), bLoop);
}

// The flag is unnamed and ignored, because the platform stop takes no argument.
void SimpleAudioEngine::stopBackgroundMusic(bool)
{
    platformEngine()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    platformEngine()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    platformEngine()->resumeBackgroundMusic();
}

// Returned as the platform engine reports it; only the setters clamp.
float SimpleAudioEngine::getBackgroundMusicVolume()
{
    return platformEngine()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    platformEngine()->setBackgroundMusicVolume(clampVolume(volume));
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    platformEngine()->setEffectsVolume(clampVolume(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* pszFilePath, bool bLoop)
{
    return platformEngine()->playEffect(fullPath(pszFilePath), bLoop);
}

void SimpleAudioEngine::preloadEffect(const char* pszFilePath)
{
    platformEngine()->preloadEffect(fullPath(pszFilePath));
}

void SimpleAudioEngine::unloadEffect(const char* pszFilePath)
{
    platformEngine()->unloadEffect(fullPath(pszFilePath));
}

void SimpleAudioEngine::pauseAllEffects()
{
    platformEngine()->pauseAllEffects();
}

void SimpleAudioEngine::stopAllEffects()
{
    platformEngine()->stopAllEffects();
}

long SimpleAudioEngine::getClassTypeInfo()
{
    // The name comes from typeid, so the hash follows the compiler's type-name text.
    return kiln::klTypeNameHash(typeid(SimpleAudioEngine).name());
}

} // namespace KilnAudio
