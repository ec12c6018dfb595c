#pragma once
// The scene component that attaches a sound to its owner node: the background music, which it
// preloads and starts at once, or a sound effect, which it preloads. Every call goes through the
// audio facade. Leaving the owner stops the background music and every effect, whoever started
// them. Registered with the object factory as "KLComAudio".

#include "kiln/nodes/KLComponent.h"

#include <string>

namespace kiln
{
namespace extension
{

class KLComAudio : public KLComponent
{
public:
    KLComAudio();
    ~KLComAudio() override;

    static KLComAudio* create();
    static KLObject* createInstance();

    void onEnter() override;
    void onExit() override;
    bool isEnabled() const override;
    void setEnabled(bool b) override;
    // Takes a SerializeData*. Class "KLBackgroundAudio" preloads and plays the music (looped when
    // the description's "loop" is not 0); class "KLComAudio" preloads an effect. True only when
    // a sound was preloaded: a missing file, an empty path or another class gives false.
    bool serialize(void* r) override;

    void preloadBackgroundMusic(const char* pszFilePath);
    void playBackgroundMusic(const char* pszFilePath, bool bLoop);
    // The flag is passed on; the facade ignores it.
    void stopBackgroundMusic(bool bReleaseData);
    void preloadEffect(const char* pszFilePath);
    void stopAllEffects();

    void setFile(const char* pszFilePath);
    void setLoop(bool bLoop);
    // The sound file last preloaded or set.
    const char* getFile() const { return m_strFilePath.c_str(); }
    bool isLoop() const { return m_bLoop; }

private:
    std::string m_strFilePath;
    bool m_bLoop;
};

} // namespace extension
} // namespace kiln
