#pragma once
// The audio manager ties the audio engine to the platform's audio session. It chooses the
// session category from a mode (and, in the default mode, from whether other audio is already
// playing when it is created), owns the effects engine and two long-audio channels, of which
// channel 0 is the background music, and reacts to session interruptions and to a lost OpenAL
// context. One shared manager lives from its first use to the end of the process.

#include "audio/SEAudioSession.h"
#include "audio/SEAudioTypes.h"
#include "audio/SEEngineObject.h"
#include "audio/SELongAudioSource.h"

#include <chrono>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace KilnAudio
{
namespace platform
{

class SESoundEngine;

// Modes: the session category and whether background music may play.
enum : int
{
    SEModeEffectsOnly = 0,         // ambient, no music
    SEModeExclusiveMusic = 1,      // solo ambient, music
    SEModeMusicIfNoOtherAudio = 2, // ambient without music when other audio plays, else solo ambient
    SEModePlayback = 3,            // playback, music
    SEModePlayAndRecord = 4,       // play and record, music
};

// What resigning the application does to the channels.
enum : int
{
    SEResignIgnore = 0,
    SEResignStopAndResume = 1,
    SEResignStopAll = 2,
};

// Creation states of the shared manager.
enum : int
{
    SEManagerNotCreated = 0,
    SEManagerCreating = 1,
    SEManagerCreated = 2,
};

class SEAudioManager : public SEObject,
                       public SELongAudioSourceDelegate,
                       public SEAudioInterruptProtocol,
                       public SEAudioSessionDelegate
{
public:
    using CompletionSelector = void (*)(void* listener);
    // How the thread waits between two attempts to reactivate the session.
    using RetryWait = std::function<void(std::chrono::milliseconds)>;

    // The shared manager, created on the first call in the configured mode (default
    // SEModeMusicIfNoOtherAudio); the creation posts kSEN_AudioManagerInitialised.
    static SEAudioManager* sharedManager();
    // The mode the next creation uses.
    static void configure(int mode);
    // Creates the shared manager on a worker thread; only while none exists or is being made.
    static void initAsynchronously(int mode);
    static int sharedManagerState();
    // Releases the shared manager; the next sharedManager() creates a new one.
    static void end();

    explicit SEAudioManager(int mode);

    // Chooses and sets the session category for the mode (an unknown mode counts as
    // SEModeMusicIfNoOtherAudio, which asks whether other audio is playing now).
    void setMode(int mode);
    int mode() const { return m_mode; }
    const std::string& audioSessionCategory() const { return m_audioSessionCategory; }
    bool isOtherAudioPlaying();
    bool isDeviceMuted();
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionSetActive(bool active);

    SESoundEngine* soundEngine() const { return m_soundEngine; }
    SELongAudioSource* backgroundMusic() const { return m_backgroundMusic; }
    bool willPlayBackgroundMusic() const { return m_willPlayBackgroundMusic; }
    // Channel 0 or 1; null for any other index.
    SELongAudioSource* audioSourceForChannel(int channel);
    SELongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    void preloadBackgroundMusic(const std::string& filePath);
    // Loads the file on channel 0 and plays it unless music is not allowed or the manager is
    // muted (the track then waits, loaded and silent).
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void rewindBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying();

    // Passed on to the effects engine and then to each channel.
    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    void setEnabled(bool enabledValue) override;

    // The selector is called with the listener when the background music ends. Not owned: a
    // listener that is no engine object must be cleared before it goes.
    void setBackgroundMusicCompletionListener(void* listener, CompletionSelector selector);
    // A listener that is an engine object (its type, where it is set, tells): forgotten from the
    // moment its last reference goes, and held for each call, so that it may close itself in the
    // call and still finish. The selector gets the listener as it was given.
    template <class Listener,
              std::enable_if_t<std::is_convertible<Listener*, kiln::KLObject*>::value, int> = 0>
    void setBackgroundMusicCompletionListener(Listener* listener, CompletionSelector selector)
    {
        setCompletionListener(static_cast<void*>(listener), listener, selector);
    }
    void seAudioSourceDidFinishPlaying(SELongAudioSource* audioSource) override;

    // With autoHandle, follows the application's resign, become-active and terminate events.
    void setResignBehavior(int resignBehavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // The session's interruption reports.
    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    // Reactivates the session (up to 11 attempts, 0.5 s apart) and restores the effects context.
    void audioSessionResumed();
    void badAlContextHandler();

    // Replaces the half-second sleep between reactivation attempts (tests count instead).
    void setActivationRetryWait(RetryWait wait) { m_retryWait = std::move(wait); }

protected:
    ~SEAudioManager() override;

private:
    void setCompletionListener(void* listener, kiln::KLObject* object, CompletionSelector selector);

    SESoundEngine* m_soundEngine = nullptr;
    SELongAudioSource* m_backgroundMusic = nullptr;
    std::vector<SELongAudioSource*> m_audioSourceChannels;
    std::string m_audioSessionCategory;
    int m_mode = SEModeMusicIfNoOtherAudio;
    CompletionSelector m_backgroundMusicCompletionSelector = nullptr;
    void* m_backgroundMusicCompletionListener = nullptr;
    // The listener as an engine object, when it is one.
    SEEngineObjectRef m_backgroundMusicCompletionObject;
    bool m_willPlayBackgroundMusic = false;
    bool m_mute = false;
    bool m_resigned = false;
    bool m_interrupted = false;
    bool m_enabled = true;
    bool m_isObservingAppEvents = false;
    int m_resignBehavior = SEResignIgnore;
    RetryWait m_retryWait;
};

// Creates the shared manager on a worker thread.
class SEAsynchInitialiser : public SEObject
{
public:
    SEAsynchInitialiser() = default;
    void main();

protected:
    ~SEAsynchInitialiser() override = default;
};

} // namespace platform
} // namespace KilnAudio
