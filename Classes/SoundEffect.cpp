#include "Classes/SoundEffect.h"

#include "audio/SimpleAudioEngine.h"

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

bool SoundEffect::preloadEffects()
{
    for (int i = 1; i < kEffectCount; ++i)
    {
        m_effects[i] = kEffectPaths[i];
    }
    for (int i = 1; i < kEffectCount; ++i)
    {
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
