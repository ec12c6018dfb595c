#pragma once
// The sound-effect engine on OpenAL: one device and context, up to 32 sources made at start,
// a growable table of buffers addressed by small sound ids, and source groups from which a
// source is taken round robin for each playback.
//
// Without a sound device the engine is not functioning: loads answer false, playback answers
// kSEPlayRefused, everything else does nothing. All OpenAL work happens on the engine's own
// context, which must be the current one when the engine is called (the audio manager detaches
// it during interruptions and restores it afterwards).

#include "audio/SEAudioDevice.h"
#include "audio/SEAudioTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// OpenAL's handle of a context, declared as OpenAL declares it (no OpenAL header is needed
// here): the engine hands out its context in this form for callers that work with OpenAL
// themselves.
typedef struct ALCcontext_struct ALCcontext;

namespace KilnAudio
{
namespace platform
{

class SESoundSource;

// Load states of a buffer record.
enum : int
{
    SEBufferEmpty = 0,
    SEBufferLoaded = 1,
    SEBufferFailed = 2,
};

struct _bufferInfo
{
    std::uint32_t alBufferName;
    int loadState;
    int alFormat;
    int byteSize;
    int sampleRateHz;
};

struct _sourceInfo
{
    bool available;
    std::uint32_t alSourceName;
    std::uint32_t attachedBuffer; // the buffer this engine last attached, 0 for none
    std::uint64_t playOrder;      // which play of the engine started its sound, counted from 1; 0 for none
};

struct _sourceGroup
{
    int searchStart;
    int searchCursor;
    int sourceCount;
    bool refusing; // playback into the group is refused while set
    bool nonInterruptible;
    int* slots; // source index * 2 + lock bit (1 while a SESoundSource holds the source)
};

// One file to load into one sound id, for the asynchronous loader.
class SEBufferLoadRequest : public SEObject
{
public:
    SEBufferLoadRequest(int soundId, const std::string& filePath);

    const std::string& filePath() const { return m_filePath; }
    int soundId() const { return m_soundId; }

private:
    std::string m_filePath;
    int m_soundId;
};

class SESoundEngine : public SEObject, public SEAudioInterruptProtocol
{
public:
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBufferTotal = 64;
    static constexpr int kBufferTableIncrement = 16;
    static constexpr float kDefaultMixerSampleRate = 44100.0f;

    // The mixer rate asked of the platform by the next engine created.
    static void setMixerSampleRate(float sampleRate);

    // Start-up: opens the device (the platform's, or the given one, which must outlive the
    // engine) and makes context, sources, buffers and the default group holding every source.
    SESoundEngine();
    explicit SESoundEngine(SEAudioDevice* device);

    // Set-up and buffers.
    bool loadBuffer(int soundId, const std::string& filePath);
    // OpenAL copies the data; the caller keeps ownership of soundData.
    bool loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq);
    // Loads every request in order on a thread of its own; progress runs to 1 and
    // kSEN_AsynchLoadComplete is posted from that thread at the end.
    void loadBuffersAsynchronously(const std::vector<SEBufferLoadRequest*>& loadRequests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    int bufferSizeInBytes(int soundId);
    int bufferFrequencyInHertz(int soundId);

    // Playback. Answers the OpenAL source name, kSEPlayRefused or kSENoFreeSource.
    std::uint32_t playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(std::uint32_t sourceId);
    void pauseSound(std::uint32_t sourceId);
    void resumeSound(std::uint32_t sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);
    // A source reserved for the caller, or null. The caller owns the one reference of the result
    // and gives the source back to the engine by releasing it.
    SESoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    // Source groups. Groups take consecutive runs of source indices in order.
    void defineSourceGroups(const int* sourceGroupCounts, std::uint64_t total);
    void defineSourceGroups(const std::vector<int>& sourceGroupCounts);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // true silences the group: its sources stop and playback into it is refused until false.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    // The group's refusing flag (true after setSourceGroupEnabled(id, true)).
    bool sourceGroupEnabled(int sourceGroupId);
    std::uint64_t sourceGroupTotal() const { return m_sourceGroupTotal; }

    // Gain, mute and state.
    float masterGain();
    void setMasterGain(float newGainValue);
    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    void setEnabled(bool enabledValue) override;
    // The engine's context: null when none could be made. The second form is the platform
    // library's own handle of it.
    SEAudioContext* audioContext() const { return m_context; }
    ALCcontext* openALContext() const;
    SEAudioDevice* audioDevice() const { return m_device; }
    int lastErrorCode() const { return m_lastErrorCode; }
    bool functioning() const { return m_functioning; }
    bool getGainWorks() const { return m_getGainWorks; }
    int sourceTotal() const { return m_sourceTotal; }
    int bufferTotal() const { return m_bufferTotal; }
    float asynchLoadProgress() const { return m_asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { m_asynchLoadProgress.store(progress); }

    // Internal operations, used by the engine itself and by SESoundSource.
    bool _initOpenAL();
    void _generateSources();
    void _generateBuffers(int startIndex, int endIndex);
    bool _resizeBuffers(int increment);
    void _testGetGain();
    bool _setUpSourceGroups(const int* sourceGroupCounts, std::uint64_t total);
    bool _redefineSourceGroups(const int* sourceGroupCounts, std::uint64_t total);
    void _freeSourceGroups();
    // A source of the group that no SESoundSource holds and that is free: not playing (nor, in an interruptible
    // group, paused), round robin from the one after the source used last. When an interruptible group has none,
    // the one whose sound started first: a new sound cuts the oldest only once every source is busy.
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    void _lockSource(int sourceIndex, bool lock);
    bool _soundSourceAttachToBuffer(SESoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(SESoundSource* soundSource);
    void _dumpSourceGroupsInfo() {}

protected:
    ~SESoundEngine() override;

private:
    bool bufferIsLoaded(int soundId) const;
    bool validGroup(int sourceGroupId) const;
    bool sourceIsFree(const _sourceGroup& group, int sourceIndex);
    // The unheld source of the group whose sound started first, or -1; the round robin goes on after it.
    int oldestSourceOf(_sourceGroup& group);
    // Stops a source that is playing or paused, so that a new buffer can be attached and a
    // following play starts the new sound instead of resuming the old one.
    void stopIfActive(std::uint32_t sourceName);

    // Serialises loads and guards the buffer table against a resize by the asynchronous
    // loader; recursive because a load unloads the previous contents under the same lock.
    std::recursive_mutex m_mutexBufferLoad;
    // Held while an asynchronous load is being started.
    std::mutex m_engineLock;

    _bufferInfo* m_buffers = nullptr;
    _sourceInfo m_sources[kMaxSources] = {};
    _sourceGroup* m_sourceGroups = nullptr;
    SEAudioDevice* m_device;
    SEAudioContext* m_context = nullptr;
    SEAudioOutput* m_output = nullptr;
    std::uint64_t m_sourceGroupTotal = 0;
    float m_preMuteGain = 1.0f;
    bool m_mute = false;
    bool m_enabled = true;
    int m_lastErrorCode = 0;
    // Plays so far, for the sources' play order.
    std::uint64_t m_playCount = 0;
    bool m_functioning = false;
    std::atomic<float> m_asynchLoadProgress{0.0f};
    bool m_getGainWorks = false;
    int m_sourceTotal = 0;
    int m_bufferTotal = 0;
};

// Runs one batch of load requests on its own thread.
class SEAsynchBufferLoader : public SEObject
{
public:
    // Retains the requests and the engine until the loader is released.
    SEAsynchBufferLoader(const std::vector<SEBufferLoadRequest*>& loadRequests, SESoundEngine* soundEngine);
    void main();

protected:
    ~SEAsynchBufferLoader() override;

private:
    std::vector<SEBufferLoadRequest*> m_loadRequests;
    SESoundEngine* m_soundEngine;
};

} // namespace platform
} // namespace KilnAudio
