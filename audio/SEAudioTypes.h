#pragma once
// Types shared by the audio engine's platform layer: the root object with its reference
// count, the interfaces the layer's classes adopt, the result codes of effect playback and
// the names of the notifications the layer posts.
//
// Every platform-layer class lives in KilnAudio::platform; the game-facing facade
// KilnAudio::SimpleAudioEngine sits one namespace above and is the only class callers outside
// the audio engine need.

#include <atomic>
#include <cstdint>

namespace KilnAudio
{
namespace platform
{

// Root of the platform-layer objects. A new object carries one reference owned by whoever
// created it; retain adds one, release drops one and deletes the object at zero. Counting is
// atomic because the asynchronous loader holds the engine from another thread.
class SEObject
{
public:
    SEObject(const SEObject&) = delete;
    SEObject& operator=(const SEObject&) = delete;

    void retain() { m_referenceCount.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (m_referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            delete this;
        }
    }
    int retainCount() const { return m_referenceCount.load(std::memory_order_relaxed); }

protected:
    SEObject() = default;
    // Objects are destroyed only by their last release.
    virtual ~SEObject() = default;

private:
    std::atomic<int> m_referenceCount{1};
};

// Sound ids handed back by effect playback: the OpenAL source the effect plays on, or one of
// these two codes. OpenAL source names are small integers, so neither code is ever a source.
constexpr std::uint32_t kSEPlayRefused = 0xFEEDBAB;  // nothing played
constexpr std::uint32_t kSENoFreeSource = 0xFEEDFAC; // no source taken, or OpenAL did not start it

// Notifications of the audio layer, posted with no object.
constexpr const char kSEN_AudioManagerInitialised[] = "kSEN_AudioManagerInitialised";
constexpr const char kSEN_BadAlContext[] = "kSEN_BadAlContext";
constexpr const char kSEN_AsynchLoadComplete[] = "kSEN_AsynchLoadComplete";

// One mute switch and one enabled switch. Setters do nothing when the value does not change.
class SEAudioInterruptProtocol
{
public:
    virtual bool mute() = 0;
    virtual void setMute(bool muteValue) = 0;
    virtual bool enabled() = 0;
    virtual void setEnabled(bool enabledValue) = 0;

protected:
    // Adopters are released through their root object, never deleted through this interface.
    ~SEAudioInterruptProtocol() = default;
};

// Transport of one playing thing; each answers whether the operation went through.
class SEAudioTransportProtocol
{
public:
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;

protected:
    ~SEAudioTransportProtocol() = default;
};

} // namespace platform
} // namespace KilnAudio
