/*
 * Keeps the audio session's state in plain fields that only these calls change: category,
 * activation, route and interruption. beginInterruption and endInterruption tell the delegate
 * first, then post the notifications that players observe. Counters record requests and attempts,
 * and reset returns every field to its default.
 */
#include "audio/SEAudioSession.h"

#include "audio/SENotificationCenter.h"

namespace KilnAudio
{
namespace platform
{

// Categories are compared as strings; only these four are accepted.
const char* const AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

const char* const kSEN_AudioSessionInterruptionBegan = "kSEN_AudioSessionInterruptionBegan";
const char* const kSEN_AudioSessionInterruptionEnded = "kSEN_AudioSessionInterruptionEnded";

namespace
{
const char* const kDefaultRoute = "Speaker";
}

// Created on first use and never destroyed.
SEAudioSession* SEAudioSession::sharedInstance()
{
    static SEAudioSession* session = new SEAudioSession();
    return session;
}

SEAudioSession::SEAudioSession() : m_audioRoute(kDefaultRoute) {}

// Every request is counted, rejected ones included.
bool SEAudioSession::setCategory(const std::string& category)
{
    ++m_categoryRequests;
    if (category != AVAudioSessionCategoryAmbient && category != AVAudioSessionCategorySoloAmbient &&
        category != AVAudioSessionCategoryPlayback && category != AVAudioSessionCategoryPlayAndRecord)
    {
        return false;
    }
    m_category = category;
    return true;
}

// A positive m_activationFailures makes that many activations fail, one per call; a negative value
// makes every activation fail. Deactivation always succeeds.
bool SEAudioSession::setActive(bool active)
{
    if (active)
    {
        ++m_activationAttempts;
        if (m_activationFailures != 0)
        {
            if (m_activationFailures > 0)
            {
                --m_activationFailures;
            }
            return false;
        }
    }
    m_active = active;
    return true;
}

// Repeated begins are ignored. The session is marked inactive, the delegate hears first, and then
// the notification reaches the players.
void SEAudioSession::beginInterruption()
{
    if (m_interrupted)
    {
        return;
    }
    m_interrupted = true;
    m_active = false;
    if (auto delegate = m_delegate.hold())
    {
        delegate->beginInterruption();
    }
    SENotificationCenter::defaultCenter()->postNotification(kSEN_AudioSessionInterruptionBegan);
}

// Clears the interrupted flag but does not reactivate the session.
void SEAudioSession::endInterruption()
{
    if (!m_interrupted)
    {
        return;
    }
    m_interrupted = false;
    if (auto delegate = m_delegate.hold())
    {
        delegate->endInterruption();
    }
    SENotificationCenter::defaultCenter()->postNotification(kSEN_AudioSessionInterruptionEnded);
}

// Also clears the interrupted flag, so a begin after reset takes effect.
void SEAudioSession::reset()
{
    m_category.clear();
    m_active = false;
    m_delegate = nullptr;
    m_otherAudioPlaying = false;
    m_audioRoute = kDefaultRoute;
    m_activationFailures = 0;
    m_activationAttempts = 0;
    m_categoryRequests = 0;
    m_interrupted = false;
}

} // namespace platform
} // namespace KilnAudio
