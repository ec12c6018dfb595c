#pragma once
// One long-audio channel: a file played whole by the platform's audio player (music and other
// long tracks), with its own volume, loops, mute and enabled switches. The audio manager owns
// two; channel 0 is the background music. Every operation on the player does nothing while the
// channel has none (before the first load, or after a load that failed).

#include "audio/SEAudioPlayer.h"
#include "audio/SEAudioTypes.h"
#include "audio/SEDelegate.h"

#include <cstdint>
#include <memory>
#include <string>

namespace KilnAudio
{
namespace platform
{

class SELongAudioSource;

// Both operations are optional: the defaults do nothing.
class SELongAudioSourceDelegate : public SEDelegate
{
public:
    virtual void seAudioSourceDidFinishPlaying(SELongAudioSource* audioSource);
    virtual void seAudioSourceFileDidChange(SELongAudioSource* audioSource);

protected:
    ~SELongAudioSourceDelegate() = default;
};

class SELongAudioSource : public SEObject, public SEAudioInterruptProtocol, public SEAudioPlayerDelegate
{
public:
    SELongAudioSource();

    // Loads the file (a relative path is looked up in the resources). Loading the file that is
    // already loaded only stops it and goes back to its start.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying();

    float volume() const { return m_volume; }
    void setVolume(float newVolume);
    std::int64_t numberOfLoops() const { return m_numberOfLoops; }
    void setNumberOfLoops(std::int64_t loops);
    bool paused() const { return m_paused; }
    bool backgroundMusic() const { return m_backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { m_backgroundMusic = backgroundMusic; }
    // Null once the delegate has been destroyed.
    SELongAudioSourceDelegate* delegate() const { return m_delegate.get(); }
    // Not owned: the channel forgets a delegate when it is destroyed and holds one that is an
    // engine object for each call (SEDelegate.h).
    void setDelegate(SELongAudioSourceDelegate* delegate) { m_delegate = delegate; }
    // The player of the loaded file, or null.
    SEAudioPlayer* audioSourcePlayer() const { return m_audioSourcePlayer.get(); }
    const std::string& audioSourceFilePath() const { return m_audioSourceFilePath; }
    // Set by the manager when it stops the channel because the application resigned.
    bool systemPaused() const { return m_systemPaused; }
    void setSystemPaused(bool systemPaused) { m_systemPaused = systemPaused; }

    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    void setEnabled(bool enabledValue) override;

    // The player's reports.
    void audioPlayerDidFinishPlaying(SEAudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(SEAudioPlayer* player) override;
    void audioPlayerEndInterruption(SEAudioPlayer* player) override;

protected:
    ~SELongAudioSource() override;

private:
    enum : int
    {
        kStateNotLoaded = 0,
        kStateLoaded = 1,
    };

    std::unique_ptr<SEAudioPlayer> m_audioSourcePlayer;
    std::string m_audioSourceFilePath;
    std::int64_t m_numberOfLoops = 0;
    float m_volume = 1.0f;
    SEDelegateRef<SELongAudioSourceDelegate> m_delegate;
    bool m_mute = false;
    bool m_enabled = true;
    bool m_backgroundMusic = false;
    bool m_paused = false;
    bool m_systemPaused = false;
    int m_state = kStateNotLoaded;
};

} // namespace platform
} // namespace KilnAudio
