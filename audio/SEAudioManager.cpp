/*
 * Keeps one shared manager, created lazily under a recursive class lock and published through an
 * atomic pointer so that later lookups skip the lock; initAsynchronously runs the same creation on
 * a detached thread through SEAsynchInitialiser. Each manager makes itself the session's delegate,
 * picks a session category from its mode, and creates the sound engine and two long-audio
 * channels, with channel 0 as background music. Mute and enabled switches go to the engine, then
 * to each channel. Resign and become-active events stop and later resume channels. Interruptions
 * deactivate the session and detach the device's current context; resumption reactivates the
 * session with retries and reattaches the engine's context.
 */
#include "audio/SEAudioManager.h"

#include "audio/SEAudioDevice.h"
#include "audio/SENotificationCenter.h"
#include "audio/SESoundEngine.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace KilnAudio
{
namespace platform
{

namespace
{

// One first attempt plus 10 retries makes 11 activation attempts; at 500 ms apart, a session that
// never activates costs 5 s of waiting.
constexpr int kActivationRetries = 10;
constexpr std::chrono::milliseconds kActivationRetryDelay(500);

// Names compared against posted notifications; they are observed only after setResignBehavior is
// called with autoHandle.
const char* const kWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kWillTerminate = "UIApplicationWillTerminateNotification";

// The class lock; recursive so that an observer of the creation notification may ask for the
// shared manager again.
std::recursive_mutex& classLock()
{
    // A function-local static is built on the first call, so any caller, including one that runs
    // during static initialisation, gets a constructed lock; it is never deleted.
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}

// Read without the class lock once set: callers reach it from notification handlers, which
// run under the notification centre's lock, while creation takes the centre's lock under the
// class lock.
std::atomic<SEAudioManager*> s_sharedManager{nullptr};
// These three are read and written only under the class lock.
bool s_configured = false;
int s_configuredMode = SEModeMusicIfNoOtherAudio;
// Moves NotCreated → Creating (initAsynchronously) → Created (sharedManager); end() leaves it at
// Created, so initAsynchronously does nothing after an end.
int s_sharedManagerState = SEManagerNotCreated;

} // namespace

SEAudioManager* SEAudioManager::sharedManager()
{
    // The acquire load pairs with the release store below, so a caller that sees the pointer also
    // sees the fully constructed manager.
    if (SEAudioManager* manager = s_sharedManager.load(std::memory_order_acquire))
    {
        return manager;
    }
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // Re-checked under the lock: two threads can both miss the fast path, and only the first
    // creates; the lock orders this, so a relaxed load suffices.
    SEAudioManager* manager = s_sharedManager.load(std::memory_order_relaxed);
    if (manager == nullptr)
    {
        // After configure(SEModePlayback) the new manager gets mode 3; without any configure call
        // it gets mode 2.
        const int mode = s_configured ? s_configuredMode : SEModeMusicIfNoOtherAudio;
        manager = new SEAudioManager(mode);
        // Published before the notification, so an observer calling sharedManager() again (the
        // recursive lock allows it) gets this manager rather than building a second one.
        s_sharedManager.store(manager, std::memory_order_release);
        s_sharedManagerState = SEManagerCreated;
        SENotificationCenter::defaultCenter()->postNotification(kSEN_AudioManagerInitialised);
    }
    return manager;
}

void SEAudioManager::configure(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(classLock());
    s_configuredMode = mode;
    s_configured = true;
}

void SEAudioManager::initAsynchronously(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (s_sharedManagerState != SEManagerNotCreated)
    {
        return;
    }
    s_sharedManagerState = SEManagerCreating;
    // configure re-locks the recursive mutex already held here.
    configure(mode);
    SEAsynchInitialiser* initialiser = new SEAsynchInitialiser();
    std::thread(
        [initialiser]
        {
            initialiser->main();
            // The worker thread drops the initialiser's reference once creation has finished.
            initialiser->release();
        })
        .detach();
}

int SEAudioManager::sharedManagerState()
{
    std::lock_guard<std::recursive_mutex> lock(classLock());
    return s_sharedManagerState;
}

void SEAudioManager::end()
{
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // The pointer is cleared before the release, so a sharedManager() call made afterwards, even
    // one made during the destruction, builds a new manager.
    if (SEAudioManager* manager = s_sharedManager.exchange(nullptr))
    {
        manager->release();
    }
}

void SEAsynchInitialiser::main()
{
    SEAudioManager::sharedManager();
}

SEAudioManager::SEAudioManager(int mode)
{
    SEAudioSession::sharedInstance()->setDelegate(this);
    m_mode = mode;
    // The default wait sleeps the calling thread; setActivationRetryWait can replace it.
    m_retryWait = [](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); };
    // In the default mode, this asks at creation whether other audio is playing.
    setMode(mode);
    // The engine plays on the platform's device, whose current context the interruptions
    // detach and restore.
    m_soundEngine = new SESoundEngine();

    for (int channel = 0; channel < 2; ++channel)
    {
        SELongAudioSource* source = new SELongAudioSource();
        // Only channel 0 gets this manager as delegate, so only its end of playback reaches
        // seAudioSourceDidFinishPlaying.
        source->setBackgroundMusic(channel == 0);
        m_audioSourceChannels.push_back(source);
    }
    m_backgroundMusic = m_audioSourceChannels[0];
    m_backgroundMusic->setDelegate(this);

    // The handler captures this; the destructor's removeObserver(this) keeps it from running on a
    // dead manager.
    SENotificationCenter::defaultCenter()->addObserver(this, kSEN_BadAlContext,
                                                       [this](const SENotification&) { badAlContextHandler(); });
}

SEAudioManager::~SEAudioManager()
{
    // The music is stopped and the observers removed before the session is deactivated, after the
    // engine has been released.
    stopBackgroundMusic();
    m_soundEngine->release();
    m_soundEngine = nullptr;
    SENotificationCenter::defaultCenter()->removeObserver(this);
    audioSessionSetActive(false);
    // The session and the channels would otherwise report to a manager that is gone.
    SEAudioSession* session = SEAudioSession::sharedInstance();
    // Cleared only when it still points here, so that a registration made by another manager is
    // not undone.
    if (session->delegate() == this)
    {
        session->setDelegate(nullptr);
    }
    for (SELongAudioSource* source : m_audioSourceChannels)
    {
        if (source->delegate() == this)
        {
            source->setDelegate(nullptr);
        }
        source->release();
    }
}

void SEAudioManager::setMode(int mode)
{
    m_mode = mode;
    const char* category;
    switch (mode)
    {
    case SEModeEffectsOnly:
        category = AVAudioSessionCategoryAmbient;
        m_willPlayBackgroundMusic = false;
        break;
    case SEModeExclusiveMusic:
        category = AVAudioSessionCategorySoloAmbient;
        m_willPlayBackgroundMusic = true;
        break;
    case SEModePlayback:
        category = AVAudioSessionCategoryPlayback;
        m_willPlayBackgroundMusic = true;
        break;
    case SEModePlayAndRecord:
        category = AVAudioSessionCategoryPlayAndRecord;
        m_willPlayBackgroundMusic = true;
        break;
    // Any unknown mode, say 7, lands here and behaves like SEModeMusicIfNoOtherAudio.
    default:
        if (isOtherAudioPlaying())
        {
            category = AVAudioSessionCategoryAmbient;
            m_willPlayBackgroundMusic = false;
        }
        else
        {
            category = AVAudioSessionCategorySoloAmbient;
            m_willPlayBackgroundMusic = true;
        }
        break;
    }
    // Recorded whatever setCategory answers.
    m_audioSessionCategory = category;
    audioSessionSetCategory(m_audioSessionCategory);
}

bool SEAudioManager::isOtherAudioPlaying()
{
    return SEAudioSession::sharedInstance()->otherAudioIsPlaying() != 0;
}

bool SEAudioManager::isDeviceMuted()
{
    // An empty route name counts as muted.
    return SEAudioSession::sharedInstance()->audioRoute().empty();
}

bool SEAudioManager::audioSessionSetCategory(const std::string& category)
{
    return SEAudioSession::sharedInstance()->setCategory(category);
}

bool SEAudioManager::audioSessionSetActive(bool active)
{
    return SEAudioSession::sharedInstance()->setActive(active);
}

SELongAudioSource* SEAudioManager::audioSourceForChannel(int channel)
{
    // For channel 2 or -1 the result is null, and audioSourceLoad then loads nothing.
    if (channel < 0 || channel >= static_cast<int>(m_audioSourceChannels.size()))
    {
        return nullptr;
    }
    return m_audioSourceChannels[static_cast<size_t>(channel)];
}

SELongAudioSource* SEAudioManager::audioSourceLoad(const std::string& filePath, int channel)
{
    SELongAudioSource* source = audioSourceForChannel(channel);
    if (source != nullptr)
    {
        source->load(filePath);
    }
    return source;
}

void SEAudioManager::preloadBackgroundMusic(const std::string& filePath)
{
    m_backgroundMusic->load(filePath);
}

void SEAudioManager::playBackgroundMusic(const std::string& filePath, bool loop)
{
    m_backgroundMusic->load(filePath);
    // loop true gives -1 (for ever); false gives 0 (one play).
    m_backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // The track stays loaded with its loop count even when it is not played.
    if (!m_willPlayBackgroundMusic || m_mute)
    {
        return;
    }
    m_backgroundMusic->play();
}

void SEAudioManager::stopBackgroundMusic()
{
    m_backgroundMusic->stop();
}

void SEAudioManager::pauseBackgroundMusic()
{
    m_backgroundMusic->pause();
}

void SEAudioManager::rewindBackgroundMusic()
{
    m_backgroundMusic->rewind();
}

void SEAudioManager::resumeBackgroundMusic()
{
    if (!m_willPlayBackgroundMusic || m_mute)
    {
        return;
    }
    // Only a paused track resumes; a stopped or never-started track stays silent.
    if (m_backgroundMusic->paused())
    {
        m_backgroundMusic->resume();
    }
}

bool SEAudioManager::isBackgroundMusicPlaying()
{
    return m_backgroundMusic->isPlaying();
}

void SEAudioManager::setMute(bool muteValue)
{
    if (muteValue == m_mute)
    {
        return;
    }
    // The same-value check above keeps repeated calls from reaching the engine and the channels
    // again.
    m_mute = muteValue;
    m_soundEngine->setMute(muteValue);
    for (SELongAudioSource* source : m_audioSourceChannels)
    {
        source->setMute(muteValue);
    }
}

void SEAudioManager::setEnabled(bool enabledValue)
{
    if (enabledValue == m_enabled)
    {
        return;
    }
    m_enabled = enabledValue;
    m_soundEngine->setEnabled(enabledValue);
    for (SELongAudioSource* source : m_audioSourceChannels)
    {
        source->setEnabled(enabledValue);
    }
}

void SEAudioManager::setBackgroundMusicCompletionListener(void* listener, CompletionSelector selector)
{
    setCompletionListener(listener, nullptr, selector);
}

void SEAudioManager::setCompletionListener(void* listener, kiln::KLObject* object, CompletionSelector selector)
{
    m_backgroundMusicCompletionListener = listener;
    m_backgroundMusicCompletionSelector = selector;
    // Listener, selector and object are replaced together; the plain overload passes a null
    // object.
    m_backgroundMusicCompletionObject.reset(object);
}

void SEAudioManager::seAudioSourceDidFinishPlaying(SELongAudioSource*)
{
    if (m_backgroundMusicCompletionSelector == nullptr || m_backgroundMusicCompletionObject.expired())
    {
        return;
    }
    // The listener may close itself, and end this manager: nothing of it is read after the call.
    SEEngineObjectHold hold(m_backgroundMusicCompletionObject.get());
    m_backgroundMusicCompletionSelector(m_backgroundMusicCompletionListener);
}

void SEAudioManager::setResignBehavior(int resignBehavior, bool autoHandle)
{
    // Observers are added at most once; a later call with autoHandle false keeps them and only
    // changes the behavior.
    if (!m_isObservingAppEvents && autoHandle)
    {
        SENotificationCenter* center = SENotificationCenter::defaultCenter();
        center->addObserver(this, kWillResignActive, [this](const SENotification&) { applicationWillResignActive(); });
        center->addObserver(this, kDidBecomeActive, [this](const SENotification&) { applicationDidBecomeActive(); });
        center->addObserver(this, kWillTerminate, [this](const SENotification&) { applicationWillTerminate(); });
        m_isObservingAppEvents = true;
    }
    m_resignBehavior = resignBehavior;
}

void SEAudioManager::applicationWillResignActive()
{
    // The flag lets applicationDidBecomeActive ignore a become-active event with no resign before
    // it.
    m_resigned = true;
    audioSessionSetCategory(AVAudioSessionCategoryAmbient);
    switch (m_resignBehavior)
    {
    case SEResignStopAll:
        for (SELongAudioSource* source : m_audioSourceChannels)
        {
            source->stop();
        }
        break;
    case SEResignStopAndResume:
        for (SELongAudioSource* source : m_audioSourceChannels)
        {
            // Records whether each channel was playing before it stops; if channel 0 plays and
            // channel 1 is idle, only channel 0 is resumed later.
            source->setSystemPaused(source->isPlaying());
            source->stop();
        }
        break;
    default:
        break;
    }
}

void SEAudioManager::applicationDidBecomeActive()
{
    if (!m_resigned)
    {
        return;
    }
    m_resigned = false;
    // Restores the mode's category in place of the ambient one; in the default mode this re-checks
    // other audio, which can clear m_willPlayBackgroundMusic and skip the resume below.
    setMode(m_mode);
    if (m_resignBehavior == SEResignStopAndResume && m_willPlayBackgroundMusic)
    {
        for (SELongAudioSource* source : m_audioSourceChannels)
        {
            if (source->systemPaused())
            {
                source->resume();
                source->setSystemPaused(false);
            }
        }
    }
}

void SEAudioManager::applicationWillTerminate()
{
    // Only channel 0 is stopped; channel 1 is left as it is.
    stopBackgroundMusic();
}

void SEAudioManager::beginInterruption()
{
    audioSessionInterrupted();
}

void SEAudioManager::endInterruption()
{
    audioSessionResumed();
}

void SEAudioManager::audioSessionInterrupted()
{
    // A second begin before an end does nothing.
    if (m_interrupted)
    {
        return;
    }
    m_interrupted = true;
    audioSessionSetActive(false);
    SEAudioDevice* device = SEAudioDevice::platformDevice();
    // The error is read before the detach, so it is drained while its context is still current.
    if (device->currentContext() != nullptr)
    {
        // The pending error belongs to the context being detached.
        device->getError();
        device->makeContextCurrent(nullptr);
    }
}

void SEAudioManager::audioSessionResumed()
{
    if (!m_interrupted)
    {
        return;
    }
    m_interrupted = false;
    bool active = audioSessionSetActive(true);
    // With failActivations(3): the first attempt and two retries fail and the third retry
    // succeeds, giving 4 attempts and 3 waits; with a negative count, 11 attempts and 10 waits,
    // and the code goes on with the session inactive.
    for (int retry = 0; !active && retry < kActivationRetries; ++retry)
    {
        m_retryWait(kActivationRetryDelay);
        active = audioSessionSetActive(true);
    }
    // The effects come back even when the session stayed inactive.
    SEAudioDevice* device = SEAudioDevice::platformDevice();
    SEAudioContext* context = m_soundEngine->audioContext();
    // The engine's context is attached only when nothing is current; the getError afterwards
    // drains any error pending on the newly attached context.
    if (device->currentContext() == nullptr && context != nullptr)
    {
        device->makeContextCurrent(context);
        device->getError();
    }
}

void SEAudioManager::badAlContextHandler()
{
    // A lost-context report resumes only during an interruption with no context current; otherwise
    // it is ignored.
    if (m_interrupted && SEAudioDevice::platformDevice()->currentContext() == nullptr)
    {
        audioSessionResumed();
    }
}

} // namespace platform
} // namespace KilnAudio
