#pragma once
// The audio session of the platform, as this machine has none: a stand-in that keeps the
// states the audio manager reads and sets (category, activation, whether other audio is
// playing, the output route) and delivers interruptions. Nothing on Linux interrupts audio
// or plays "other audio" by itself; a host program or a test drives those states.

#include "audio/SEDelegate.h"

#include <string>

namespace KilnAudio
{
namespace platform
{

extern const char* const AVAudioSessionCategoryAmbient;
extern const char* const AVAudioSessionCategorySoloAmbient;
extern const char* const AVAudioSessionCategoryPlayback;
extern const char* const AVAudioSessionCategoryPlayAndRecord;

// Posted (no object) when an interruption begins and ends, after the delegate has been told;
// the audio players listen for them.
extern const char* const kSEN_AudioSessionInterruptionBegan;
extern const char* const kSEN_AudioSessionInterruptionEnded;

class SEAudioSessionDelegate : public SEDelegate
{
public:
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;

protected:
    ~SEAudioSessionDelegate() = default;
};

class SEAudioSession
{
public:
    // The one session; created on first use and never deleted.
    static SEAudioSession* sharedInstance();

    // Each answers whether it succeeded.
    bool setCategory(const std::string& category);
    bool setActive(bool active);

    const std::string& category() const { return m_category; }
    bool isActive() const { return m_active; }

    // Not owned: the session forgets a delegate when it is destroyed and holds one that is an
    // engine object for each call (SEDelegate.h).
    void setDelegate(SEAudioSessionDelegate* delegate) { m_delegate = delegate; }
    // Null once the delegate has been destroyed.
    SEAudioSessionDelegate* delegate() const { return m_delegate.get(); }

    // Session properties: other audio playing (a 32-bit value, 0 or 1) and the audio route
    // name ("" when there is no route).
    int otherAudioIsPlaying() const { return m_otherAudioPlaying ? 1 : 0; }
    const std::string& audioRoute() const { return m_audioRoute; }

    // Drivers for the host or a test.
    void setOtherAudioPlaying(bool playing) { m_otherAudioPlaying = playing; }
    void setAudioRoute(const std::string& route) { m_audioRoute = route; }
    // The next count activations (setActive with true) fail; a negative count makes every one fail.
    void failActivations(int count) { m_activationFailures = count; }
    // Activations asked for since the last reset, successful or not.
    int activationAttempts() const { return m_activationAttempts; }
    // Category changes asked for since the last reset, successful or not.
    int categoryRequests() const { return m_categoryRequests; }
    // An interruption: the delegate's beginInterruption / endInterruption, then the
    // notification for the players. A begin while interrupted and an end without a begin
    // are ignored.
    void beginInterruption();
    void endInterruption();
    bool isInterrupted() const { return m_interrupted; }

    // Back to the first state (no category, inactive, no delegate, no other audio, a
    // speaker route, no failures) for a fresh start.
    void reset();

    SEAudioSession(const SEAudioSession&) = delete;
    SEAudioSession& operator=(const SEAudioSession&) = delete;

private:
    SEAudioSession();

    std::string m_category;
    bool m_active = false;
    SEDelegateRef<SEAudioSessionDelegate> m_delegate;
    bool m_otherAudioPlaying = false;
    std::string m_audioRoute;
    int m_activationFailures = 0;
    int m_activationAttempts = 0;
    int m_categoryRequests = 0;
    bool m_interrupted = false;
};

} // namespace platform
} // namespace KilnAudio
