#include "Classes/SoundEffect.h"

#include "Classes/GameUtils.h"
#include "audio/SEAudioFileReader.h"
#include "audio/SimpleAudioEngine.h"
#include "kiln/platform/KLFileUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
SoundEffect* s_instance = nullptr;

const char* const kEffectPaths[] = {
    nullptr,
    "sound/SoundEffect_Play_StoneCrush.mp3",
    "sound/SoundEffect_Play_fail.mp3",
    "sound/SoundEffect_Play_Jump.mp3",
    "sound/SoundEffect_UI_Button.mp3",
};

// Whether the sound opens and its first frames decode, as the music player asks of a file
// before it plays it: checked here because the audio engine says nothing of a file it cannot
// use, and looks at no file at all without a sound device. The first frames only: the music
// would take a while to decode whole.
bool firstBlockDecodes(const std::string& path)
{
    const std::unique_ptr<KilnAudio::platform::SECompressedAudioFile> file(
        KilnAudio::platform::SECompressedAudioFile::open(path));
    if (file == nullptr)
    {
        return false;
    }
    std::vector<std::int16_t> frames(static_cast<std::size_t>(file->channels()) * 256);
    return file->readFrames(frames.data(), 256) > 0;
}

} // namespace

using KilnAudio::SimpleAudioEngine;

SoundEffect::SoundEffect()
{
    s_instance = this;
}

SoundEffect* SoundEffect::getInstance()
{
    return s_instance;
}

void SoundEffect::reportUnusableSound(const char* fileName)
{
    if (!firstBlockDecodes(kiln::KLFileUtils::sharedFileUtils()->fullPathForFilename(fileName)))
    {
        reportUnusableFile("sound", fileName);
    }
}

bool SoundEffect::preloadEffects()
{
    for (int i = 1; i < kEffectCount; ++i)
    {
        m_effects[i] = kEffectPaths[i];
    }
    for (int i = 1; i < kEffectCount; ++i)
    {
        reportUnusableSound(m_effects[i]);
        SimpleAudioEngine::sharedEngine()->preloadEffect(m_effects[i]);
    }
    return true;
}

void SoundEffect::unloadEffects()
{
    for (int i = 1; i < kEffectCount; ++i)
    {
        if (m_effects[i] != nullptr)
        {
            SimpleAudioEngine::sharedEngine()->unloadEffect(m_effects[i]);
        }
    }
}

unsigned int SoundEffect::playEffect(int index, bool loop)
{
    // An index outside the table would read past it; before the preload the entry is empty.
    if (index < 1 || index >= kEffectCount || m_effects[index] == nullptr)
    {
        return 0;
    }
    return SimpleAudioEngine::sharedEngine()->playEffect(m_effects[index], loop);
}

void SoundEffect::stopAllEffects()
{
    SimpleAudioEngine::sharedEngine()->stopAllEffects();
}
