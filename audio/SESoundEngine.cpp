/*
 * Runs sound-effect playback on one audio device. The constructor opens an output and context,
 * makes up to kMaxSources sources and a calloc'd table of buffer records indexed by sound id, and
 * puts every source into one group. A load decodes a file, grows the table when the id lies past
 * its end, and copies the samples into that id's buffer. playSound takes a source from a group
 * round robin, cuts the oldest sound when the group allows it, and tags the source with a rising
 * play count. Loads, unloads, buffer queries and playSound share a recursive mutex so a background
 * loader thread can fill the table while playback runs. Master gain and mute share m_preMuteGain,
 * which holds the gain while muted or without a device.
 */
#include "audio/SESoundEngine.h"

#include "audio/SEAudioDecoding.h"
#include "audio/SENotificationCenter.h"
#include "audio/SESoundSource.h"
#include "audio/SEUtilities.h"

#include <cstdlib>
#include <limits>
#include <system_error>
#include <thread>

namespace KilnAudio
{
namespace platform
{

namespace
{

// Process-wide mixer rate, applied by the next engine created.
float g_mixerSampleRate = SESoundEngine::kDefaultMixerSampleRate;
// Once set, the chosen rate stays for every later engine; until then each engine resets the rate
// to the default before opening its output.
bool g_mixerSampleRateSet = false;

void postNotification(const char* name)
{
    SENotificationCenter::defaultCenter()->postNotification(name, nullptr);
}

// state starts as Initial, which is what comes back if the device leaves it unwritten.
SESourceState sourceState(SEAudioDevice* device, std::uint32_t sourceName)
{
    SESourceState state = SESourceState::Initial;
    device->getSourceState(sourceName, &state);
    return state;
}

} // namespace

SEBufferLoadRequest::SEBufferLoadRequest(int soundId, const std::string& filePath)
    : m_filePath(filePath), m_soundId(soundId)
{
}

void SESoundEngine::setMixerSampleRate(float sampleRate)
{
    g_mixerSampleRate = sampleRate;
    g_mixerSampleRateSet = true;
}

SESoundEngine::SESoundEngine() : SESoundEngine(SEAudioDevice::platformDevice()) {}

SESoundEngine::SESoundEngine(SEAudioDevice* device) : m_device(device)
{
    m_asynchLoadProgress.store(0.0f);
    // If calloc fails the table stays null with a total of 0, so _generateBuffers does nothing and
    // every sound id is out of range until a load grows the table.
    m_buffers = static_cast<_bufferInfo*>(std::calloc(kInitialBufferTotal, sizeof(_bufferInfo)));
    m_bufferTotal = m_buffers != nullptr ? kInitialBufferTotal : 0;
    // Without an output the engine stays non-functioning and has no source groups, so loads and
    // playback are refused and every group id is invalid.
    if (!_initOpenAL())
    {
        m_functioning = false;
        return;
    }
    if (m_context == nullptr)
    {
        // A device without a context: no buffer was made, so no record may be loaded into.
        for (int i = 0; i < m_bufferTotal; ++i)
        {
            m_buffers[i].loadState = SEBufferFailed;
        }
    }
    // The default layout is group 0 owning all sources that were made: for 32 sources its slots
    // are 0, 2, ..., 62.
    const int allSources = m_sourceTotal;
    _setUpSourceGroups(&allSources, 1);
    m_functioning = true;
    // Read after m_functioning is set, so masterGain asks the listener instead of returning the
    // initial 1.0.
    m_preMuteGain = masterGain();
    m_mute = false;
    m_enabled = true;
    // Run last, once sources exist: it needs source 0 and leaves that source at gain 0.7.
    _testGetGain();
}

SESoundEngine::~SESoundEngine()
{
    if (m_context != nullptr)
    {
        // Sources and buffers belong to this context; it may have been detached meanwhile.
        m_device->makeContextCurrent(m_context);
    }
    // Sources are stopped, detached and deleted before any buffer they might hold is deleted, and
    // the context is destroyed only after both.
    stopAllSounds();
    _freeSourceGroups();
    for (int i = 0; i < m_sourceTotal; ++i)
    {
        if (m_sources[i].available)
        {
            m_device->setSourceBuffer(m_sources[i].alSourceName, 0);
            m_device->deleteSource(m_sources[i].alSourceName);
            m_lastErrorCode = m_device->getError();
        }
    }
    if (m_buffers != nullptr)
    {
        // Buffer names exist only when a context was made; without one, only the table memory is
        // freed.
        if (m_context != nullptr)
        {
            for (int i = 0; i < m_bufferTotal; ++i)
            {
                m_device->deleteBuffer(m_buffers[i].alBufferName);
            }
        }
        std::free(m_buffers);
    }
    if (m_context != nullptr)
    {
        // The context is made non-current when it is the current one, before it is destroyed.
        if (m_device->currentContext() == m_context)
        {
            m_device->makeContextCurrent(nullptr);
        }
        m_device->destroyContext(m_context);
    }
    m_device->closeOutput(m_output);
}

bool SESoundEngine::_initOpenAL()
{
    // Cleared first so that a failed open leaves no context for the destructor to touch.
    m_context = nullptr;
    if (!g_mixerSampleRateSet)
    {
        g_mixerSampleRate = kDefaultMixerSampleRate;
    }
    // The rate is handed to the device before the output is opened.
    m_device->applyMixerOutputRate(g_mixerSampleRate);
    m_output = m_device->openOutput();
    if (m_output == nullptr)
    {
        return false;
    }
    m_context = m_device->createContext(m_output);
    // An output without a context still counts as success: the engine works with zero sources, and
    // the constructor marks every buffer record failed.
    if (m_context != nullptr)
    {
        m_device->makeContextCurrent(m_context);
        _generateBuffers(0, m_bufferTotal - 1);
        _generateSources();
    }
    // Drains the pending error so later error checks see only their own calls.
    m_device->getError();
    return true;
}

void SESoundEngine::_generateSources()
{
    m_sourceTotal = 0;
    m_device->getError();
    // Makes sources one at a time until the device refuses one or kMaxSources exist. Each new
    // source is detached from any buffer as a check that it works, and is deleted if that fails,
    // so the working sources fill indices 0 to m_sourceTotal-1.
    while (m_sourceTotal < kMaxSources)
    {
        _sourceInfo& info = m_sources[m_sourceTotal];
        info.attachedBuffer = 0;
        info.playOrder = 0;
        m_device->generateSource(&info.alSourceName);
        if (m_device->getError() != kSENoDeviceError)
        {
            info.available = false;
            break;
        }
        m_device->setSourceBuffer(info.alSourceName, 0);
        if (m_device->getError() != kSENoDeviceError)
        {
            m_device->deleteSource(info.alSourceName);
            m_device->getError();
            break;
        }
        info.available = true;
        ++m_sourceTotal;
    }
    for (int i = m_sourceTotal; i < kMaxSources; ++i)
    {
        m_sources[i].available = false;
    }
}

void SESoundEngine::_generateBuffers(int startIndex, int endIndex)
{
    if (m_buffers == nullptr)
    {
        return;
    }
    m_device->getError();
    // The range is inclusive, so (0, 63) makes 64 buffers. A buffer the device fails to make is
    // marked SEBufferFailed; a later load first tries to unload and regenerate it.
    for (int i = startIndex; i <= endIndex; ++i)
    {
        m_device->generateBuffer(&m_buffers[i].alBufferName);
        m_buffers[i].loadState = m_device->getError() != kSENoDeviceError ? SEBufferFailed : SEBufferEmpty;
    }
}

bool SESoundEngine::_resizeBuffers(int increment)
{
    // The total is computed in size_t so the byte count does not overflow int: 64 records plus 16
    // gives 80.
    const std::size_t newTotal = static_cast<std::size_t>(m_bufferTotal) + static_cast<std::size_t>(increment);
    auto* grown = static_cast<_bufferInfo*>(std::realloc(m_buffers, newTotal * sizeof(_bufferInfo)));
    // On failure realloc leaves the old table in place, so m_buffers and m_bufferTotal stay valid.
    if (grown == nullptr)
    {
        return false;
    }
    for (std::size_t i = static_cast<std::size_t>(m_bufferTotal); i < newTotal; ++i)
    {
        // New records are zeroed before their buffers are made, as calloc did for the first ones.
        grown[i] = _bufferInfo{};
    }
    m_buffers = grown;
    const int oldTotal = m_bufferTotal;
    m_bufferTotal = static_cast<int>(newTotal);
    // Only the new range is generated; existing buffers keep their names and loaded samples.
    _generateBuffers(oldTotal, m_bufferTotal - 1);
    return true;
}

void SESoundEngine::_testGetGain()
{
    if (m_sourceTotal == 0)
    {
        m_getGainWorks = false;
        return;
    }
    const std::uint32_t source = m_sources[0].alSourceName;
    const float testValue = 0.7f;
    // Sets 0 then 0.7 and reads back; m_getGainWorks is true only if the read returns exactly
    // 0.7f.
    m_device->setSourceGain(source, 0.0f);
    m_device->setSourceGain(source, testValue);
    float gainVal = 0.0f;
    m_device->getSourceGain(source, &gainVal);
    m_getGainWorks = gainVal == testValue;
}

bool SESoundEngine::_setUpSourceGroups(const int* sourceGroupCounts, std::uint64_t total)
{
    m_sourceGroups = nullptr;
    m_sourceGroupTotal = 0;
    // An empty list leaves no groups, so every group id becomes invalid.
    if (total == 0)
    {
        return true;
    }
    auto* groups = static_cast<_sourceGroup*>(std::calloc(total, sizeof(_sourceGroup)));
    if (groups == nullptr)
    {
        return false;
    }
    // Groups take consecutive runs of sources. With 32 sources and counts {4, 40, 2}, group 0 gets
    // sources 0-3, group 1 is cut to 28 (sources 4-31), and group 2 gets 0 and holds no slots.
    int sourcesUsed = 0;
    for (std::uint64_t i = 0; i < total; ++i)
    {
        // A group never reaches past the sources that were made: counts beyond them are cut.
        int count = sourceGroupCounts[i];
        if (count < 0)
        {
            count = 0;
        }
        if (count > m_sourceTotal - sourcesUsed)
        {
            count = m_sourceTotal - sourcesUsed;
        }
        _sourceGroup& group = groups[i];
        group.sourceCount = count;
        if (count > 0)
        {
            group.slots = static_cast<int*>(std::calloc(static_cast<std::size_t>(count), sizeof(int)));
            if (group.slots == nullptr)
            {
                // Every slots array made so far is freed with the table, leaving the engine with
                // no groups.
                for (std::uint64_t j = 0; j < i; ++j)
                {
                    std::free(groups[j].slots);
                }
                std::free(groups);
                return false;
            }
            for (int j = 0; j < count; ++j)
            {
                // Slots start unlocked, storing the source index times 2: source 5 is stored as
                // 10.
                group.slots[j] = (j + sourcesUsed) * 2;
            }
        }
        sourcesUsed += count;
    }
    m_sourceGroups = groups;
    m_sourceGroupTotal = total;
    return true;
}

bool SESoundEngine::_redefineSourceGroups(const int* sourceGroupCounts, std::uint64_t total)
{
    if (m_sourceGroups != nullptr)
    {
        // Every sound stops before the old groups are freed, so no source keeps playing under a
        // group that no longer exists.
        stopAllSounds();
        _freeSourceGroups();
    }
    return _setUpSourceGroups(sourceGroupCounts, total);
}

void SESoundEngine::_freeSourceGroups()
{
    if (m_sourceGroups == nullptr)
    {
        return;
    }
    for (std::uint64_t i = 0; i < m_sourceGroupTotal; ++i)
    {
        std::free(m_sourceGroups[i].slots);
    }
    std::free(m_sourceGroups);
    m_sourceGroups = nullptr;
    m_sourceGroupTotal = 0;
}

bool SESoundEngine::validGroup(int sourceGroupId) const
{
    // Negative ids are rejected before the cast, so -1 cannot wrap to a huge unsigned id.
    return sourceGroupId >= 0 && static_cast<std::uint64_t>(sourceGroupId) < m_sourceGroupTotal;
}

bool SESoundEngine::sourceIsFree(const _sourceGroup& group, int sourceIndex)
{
    const SESourceState state = sourceState(m_device, m_sources[sourceIndex].alSourceName);
    // A paused sound waits for its resume: it is cut only as a busy one is.
    return state != SESourceState::Playing && (group.nonInterruptible || state != SESourceState::Paused);
}

int SESoundEngine::oldestSourceOf(_sourceGroup& group)
{
    int oldest = -1;
    for (int i = 0; i < group.sourceCount; ++i)
    {
        const int slot = group.slots[i];
        // Only unlocked slots compete; the smallest playOrder wins, and the first in slot order
        // wins a tie. searchStart moves past the winner so the next search begins after it.
        if ((slot & 1) == 0 && (oldest < 0 || m_sources[slot >> 1].playOrder < m_sources[oldest].playOrder))
        {
            oldest = slot >> 1;
            group.searchStart = i + 1;
        }
    }
    return oldest;
}

int SESoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId)
{
    if (!validGroup(sourceGroupId))
    {
        return static_cast<int>(kSENoFreeSource);
    }
    _sourceGroup& group = m_sourceGroups[sourceGroupId];
    if (group.sourceCount <= 0)
    {
        return static_cast<int>(kSENoFreeSource);
    }
    int found = -1;
    // The search starts at the slot after the one last chosen and wraps once around the group:
    // with 4 slots and searchStart 2 it tries slots 2, 3, 0, 1 and stops when the cursor is back
    // at 2.
    group.searchCursor = group.searchStart;
    for (;;)
    {
        const int slot = group.slots[group.searchCursor];
        // Odd slot values are locked and are skipped even when their source is idle.
        if ((slot & 1) == 0 && sourceIsFree(group, slot >> 1))
        {
            found = slot >> 1;
            group.searchStart = group.searchCursor + 1;
            break;
        }
        ++group.searchCursor;
        if (group.searchCursor >= group.sourceCount)
        {
            group.searchCursor = 0;
        }
        if (group.searchCursor == group.searchStart)
        {
            break;
        }
    }
    // Only an interruptible group cuts a sound; a non-interruptible group with every source busy
    // answers kSENoFreeSource.
    if (found < 0 && !group.nonInterruptible)
    {
        found = oldestSourceOf(group);
    }
    // A pick in the last slot leaves searchStart one past the end; it wraps to 0 so the next
    // search starts in range.
    if (group.searchStart >= group.sourceCount)
    {
        group.searchStart = 0;
    }
    return found >= 0 ? found : static_cast<int>(kSENoFreeSource);
}

void SESoundEngine::_lockSource(int sourceIndex, bool lock)
{
    for (std::uint64_t i = 0; i < m_sourceGroupTotal; ++i)
    {
        _sourceGroup& group = m_sourceGroups[i];
        for (int j = 0; j < group.sourceCount; ++j)
        {
            // Groups take disjoint runs, so a source index sits in at most one slot and the first
            // match is the only one. Locking sets bit 0 (10 becomes 11); unlocking clears it.
            if ((group.slots[j] >> 1) == sourceIndex)
            {
                group.slots[j] = lock ? (group.slots[j] | 1) : (group.slots[j] & ~1);
                return;
            }
        }
    }
}

void SESoundEngine::stopIfActive(std::uint32_t sourceName)
{
    const SESourceState state = sourceState(m_device, sourceName);
    // Initial and Stopped sources are left as they are.
    if (state == SESourceState::Playing || state == SESourceState::Paused)
    {
        m_device->stopSource(sourceName);
    }
}

bool SESoundEngine::bufferIsLoaded(int soundId) const
{
    // Out-of-range ids count as not loaded, so callers may pass any id.
    return soundId >= 0 && soundId < m_bufferTotal && m_buffers[soundId].loadState == SEBufferLoaded;
}

bool SESoundEngine::_soundSourceAttachToBuffer(SESoundSource* soundSource, int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexBufferLoad);
    // Any id inside the table is accepted, whatever its load state.
    if (soundSource == nullptr || soundId < 0 || soundId >= m_bufferTotal)
    {
        return false;
    }
    const std::uint32_t source = soundSource->m_sourceId;
    stopIfActive(source);
    m_device->getError();
    m_device->setSourceBuffer(source, m_buffers[soundId].alBufferName);
    m_lastErrorCode = m_device->getError();
    if (m_lastErrorCode != kSENoDeviceError)
    {
        return false;
    }
    // Recorded so that unloadBuffer can find this source and detach it before deleting the buffer.
    m_sources[soundSource->m_sourceIndex].attachedBuffer = m_buffers[soundId].alBufferName;
    soundSource->m_soundId = soundId;
    return true;
}

void SESoundEngine::_soundSourcePreRelease(SESoundSource* soundSource)
{
    // Clears the lock bit, so group searches may hand the source to playSound again.
    _lockSource(static_cast<int>(soundSource->m_sourceIndex), false);
}

// --- Buffers ---------------------------------------------------------------------------

bool SESoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    const std::string path = SEUtilities::fullPathFromRelativePath(filePath);
    // An empty resolved path fails the load before anything is decoded.
    if (path.empty())
    {
        return false;
    }
    if (!m_functioning)
    {
        // Nothing could take the samples; the load would fail just the same after decoding.
        return false;
    }
    int size = 0;
    int format = 0;
    int freq = 0;
    // A failed decode gives null data, which loadBufferFromData records as SEBufferFailed for the
    // id.
    void* data = decodeAudioFileForOpenAL(path, &size, &format, &freq);
    const bool result = loadBufferFromData(soundId, data, format, size, freq);
    // The decoded samples belong to this method and are freed whatever the result.
    std::free(data);
    return result;
}

bool SESoundEngine::loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexBufferLoad);
    if (!m_functioning || soundId < 0)
    {
        return false;
    }
    if (soundId >= m_bufferTotal)
    {
        // The table grows in whole steps of kBufferTableIncrement until the id fits: with 64
        // records and id 100 the increment goes 16, 32, 48, and the table grows to 112.
        std::int64_t increment = kBufferTableIncrement;
        while (static_cast<std::int64_t>(m_bufferTotal) + increment <= soundId)
        {
            increment += kBufferTableIncrement;
        }
        // The new total is checked against INT_MAX in 64 bits before the cast; a failed resize
        // leaves the table unchanged.
        if (static_cast<std::int64_t>(m_bufferTotal) + increment > std::numeric_limits<int>::max() ||
            !_resizeBuffers(static_cast<int>(increment)))
        {
            return false;
        }
    }
    _bufferInfo& buffer = m_buffers[soundId];
    if (soundData == nullptr)
    {
        // Null data marks the id failed, so it no longer counts as loaded even if its buffer held
        // samples before.
        buffer.loadState = SEBufferFailed;
        return false;
    }
    // A loaded or failed record is unloaded first, which regenerates its buffer name; this
    // re-enters the recursive mutex.
    if (buffer.loadState != SEBufferEmpty && !unloadBuffer(soundId))
    {
        return false;
    }
    m_device->getError();
    m_device->bufferData(buffer.alBufferName, format, soundData, size, freq);
    m_lastErrorCode = m_device->getError();
    if (m_lastErrorCode != kSENoDeviceError)
    {
        buffer.loadState = SEBufferFailed;
        return false;
    }
    // Format, size and rate are kept for the duration, size and frequency queries.
    buffer.alFormat = format;
    buffer.byteSize = size;
    buffer.sampleRateHz = freq;
    buffer.loadState = SEBufferLoaded;
    return true;
}

bool SESoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexBufferLoad);
    if (soundId < 0 || soundId >= m_bufferTotal || !m_functioning)
    {
        return false;
    }
    _bufferInfo& buffer = m_buffers[soundId];
    if (buffer.alBufferName != 0)
    {
        // Every source this engine attached the buffer to is stopped and detached, as OpenAL does
        // not delete a buffer still attached to a source; attachedBuffer is cleared only when the
        // detach succeeded.
        for (int i = 0; i < m_sourceTotal; ++i)
        {
            _sourceInfo& source = m_sources[i];
            if (source.attachedBuffer != buffer.alBufferName)
            {
                continue;
            }
            m_device->stopSource(source.alSourceName);
            m_lastErrorCode = m_device->getError();
            m_device->setSourceBuffer(source.alSourceName, 0);
            m_lastErrorCode = m_device->getError();
            if (m_lastErrorCode == kSENoDeviceError)
            {
                source.attachedBuffer = 0;
            }
        }
    }
    m_device->deleteBuffer(buffer.alBufferName);
    // When deletion fails the record is marked failed and keeps its old name.
    if (m_device->getError() != kSENoDeviceError)
    {
        buffer.loadState = SEBufferFailed;
        return false;
    }
    // The id keeps a valid OpenAL buffer after unloading.
    m_device->generateBuffer(&buffer.alBufferName);
    if (m_device->getError() != kSENoDeviceError)
    {
        buffer.loadState = SEBufferFailed;
        return false;
    }
    buffer.loadState = SEBufferEmpty;
    return true;
}

bool SESoundEngine::validateBufferId(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexBufferLoad);
    return bufferIsLoaded(soundId);
}

float SESoundEngine::bufferDurationInSeconds(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexBufferLoad);
    if (!bufferIsLoaded(soundId))
    {
        return -1.0f;
    }
    const _bufferInfo& buffer = m_buffers[soundId];
    // Bytes per sample frame set the factor: Mono16 at 44100 Hz with 88200 bytes gives 88200 /
    // 44100 * 0.5 = 1 second. An unlisted format keeps a factor of 0, so it reports 0 seconds.
    float factor = 0.0f;
    switch (buffer.alFormat)
    {
    case kSEFormatMono8:
        factor = 1.0f;
        break;
    case kSEFormatMono16:
    case kSEFormatStereo8:
        factor = 0.5f;
        break;
    case kSEFormatStereo16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    return static_cast<float>(buffer.byteSize) / static_cast<float>(buffer.sampleRateHz) * factor;
}

int SESoundEngine::bufferSizeInBytes(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexBufferLoad);
    return bufferIsLoaded(soundId) ? m_buffers[soundId].byteSize : -1;
}

int SESoundEngine::bufferFrequencyInHertz(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexBufferLoad);
    return bufferIsLoaded(soundId) ? m_buffers[soundId].sampleRateHz : -1;
}

void SESoundEngine::loadBuffersAsynchronously(const std::vector<SEBufferLoadRequest*>& loadRequests)
{
    // m_engineLock only covers starting the loader; each load takes the buffer lock on the
    // loader's thread.
    std::lock_guard<std::mutex> lock(m_engineLock);
    // Reset here so the progress of an earlier batch is gone before the new thread starts.
    setAsynchLoadProgress(0.0f);
    auto* loader = new SEAsynchBufferLoader(loadRequests, this);
    try
    {
        // The thread holds the loader (and through it the engine) until the load is done.
        std::thread(
            [loader]
            {
                loader->main();
                loader->release();
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        // If no thread can be started, the loader is released at once: nothing is loaded and no
        // completion notification is posted.
        loader->release();
    }
}

// --- Playback --------------------------------------------------------------------------

std::uint32_t SESoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop)
{
    // unique_lock so the lock can be dropped before a notification is posted.
    std::unique_lock<std::recursive_mutex> lock(m_mutexBufferLoad);
    // An invalid group id is not refused here; it fails below with kSENoFreeSource.
    if (!m_enabled || !m_functioning || !bufferIsLoaded(soundId) ||
        (validGroup(sourceGroupId) && m_sourceGroups[sourceGroupId].refusing))
    {
        return kSEPlayRefused;
    }
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kSENoFreeSource))
    {
        return kSENoFreeSource;
    }
    const std::uint32_t source = m_sources[sourceIndex].alSourceName;
    const std::uint32_t bufferName = m_buffers[soundId].alBufferName;
    m_device->getError();
    // A paused source is stopped too: OpenAL refuses a new buffer on it and would resume the
    // old sound on play.
    stopIfActive(source);
    m_device->setSourceBuffer(source, bufferName);
    m_device->setSourcePitch(source, pitch);
    m_device->setSourceLooping(source, loop);
    m_device->setSourceGain(source, gain);
    m_device->setSourcePan(source, pan);
    // Errors from the set-up calls are dropped; only the play call's error decides the result.
    m_device->getError();
    m_device->playSource(source);
    m_lastErrorCode = m_device->getError();
    if (m_lastErrorCode != kSENoDeviceError)
    {
        // The lock is released first, so observers of the notification run without the buffer lock
        // held.
        lock.unlock();
        // Only a missing current context is reported; any other play error just returns
        // kSENoFreeSource.
        if (m_device->currentContext() == nullptr)
        {
            postNotification(kSEN_BadAlContext);
        }
        return kSENoFreeSource;
    }
    m_sources[sourceIndex].attachedBuffer = bufferName;
    // The count rises by one per successful play, so the first sound gets playOrder 1 and the
    // oldest playing sound has the smallest value.
    m_sources[sourceIndex].playOrder = ++m_playCount;
    return source;
}

void SESoundEngine::stopSound(std::uint32_t sourceId)
{
    if (m_functioning)
    {
        m_device->stopSource(sourceId);
        m_device->getError();
    }
}

void SESoundEngine::pauseSound(std::uint32_t sourceId)
{
    if (m_functioning)
    {
        m_device->pauseSource(sourceId);
        m_device->getError();
    }
}

void SESoundEngine::resumeSound(std::uint32_t sourceId)
{
    // Only a paused source is resumed; a stopped or never-played source is not restarted.
    if (m_functioning && sourceState(m_device, sourceId) == SESourceState::Paused)
    {
        m_device->playSource(sourceId);
        m_device->getError();
    }
}

void SESoundEngine::stopAllSounds()
{
    if (!m_functioning)
    {
        return;
    }
    // Every source that was made is stopped, including ones held by a SESoundSource.
    for (int i = 0; i < m_sourceTotal; ++i)
    {
        m_device->stopSource(m_sources[i].alSourceName);
    }
    m_device->getError();
}

void SESoundEngine::pauseAllSounds()
{
    if (!m_functioning)
    {
        return;
    }
    for (int i = 0; i < m_sourceTotal; ++i)
    {
        if (m_sources[i].available)
        {
            pauseSound(m_sources[i].alSourceName);
        }
    }
    m_device->getError();
}

void SESoundEngine::resumeAllSounds()
{
    if (!m_functioning)
    {
        return;
    }
    for (int i = 0; i < m_sourceTotal; ++i)
    {
        if (m_sources[i].available)
        {
            resumeSound(m_sources[i].alSourceName);
        }
    }
    m_device->getError();
}

void SESoundEngine::stopSourceGroup(int sourceGroupId)
{
    if (!m_functioning || !validGroup(sourceGroupId))
    {
        return;
    }
    const _sourceGroup& group = m_sourceGroups[sourceGroupId];
    for (int i = 0; i < group.sourceCount; ++i)
    {
        // The shift strips the lock bit, so held sources of the group stop too.
        m_device->stopSource(m_sources[group.slots[i] >> 1].alSourceName);
    }
    m_device->getError();
}

SESoundSource* SESoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!m_functioning)
    {
        return nullptr;
    }
    // An invalid group id or a group with no free source ends here with null.
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kSENoFreeSource))
    {
        return nullptr;
    }
    auto* result = new SESoundSource(m_sources[sourceIndex].alSourceName, sourceIndex, this);
    // Locked before the attach, so group searches skip this source from here on.
    _lockSource(sourceIndex, true);
    if (!_soundSourceAttachToBuffer(result, soundId))
    {
        result->release(); // gives the source back
        return nullptr;
    }
    // A reserved source starts at pitch 1, centre pan, full gain and no looping.
    result->setPitch(1.0f);
    result->setPan(0.0f);
    result->setGain(1.0f);
    result->setLooping(false);
    return result;
}

// --- Groups ----------------------------------------------------------------------------

void SESoundEngine::defineSourceGroups(const int* sourceGroupCounts, std::uint64_t total)
{
    // The result is dropped; when set-up fails the engine is left with no groups.
    _redefineSourceGroups(sourceGroupCounts, total);
}

void SESoundEngine::defineSourceGroups(const std::vector<int>& sourceGroupCounts)
{
    _redefineSourceGroups(sourceGroupCounts.data(), sourceGroupCounts.size());
}

void SESoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible)
{
    if (validGroup(sourceGroupId))
    {
        m_sourceGroups[sourceGroupId].nonInterruptible = isNonInterruptible;
    }
}

void SESoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled)
{
    if (!validGroup(sourceGroupId))
    {
        return;
    }
    // true sets refusing and stops the group's sources; false only lifts the refusal, and nothing
    // restarts.
    m_sourceGroups[sourceGroupId].refusing = enabled;
    if (enabled)
    {
        stopSourceGroup(sourceGroupId);
    }
}

bool SESoundEngine::sourceGroupEnabled(int sourceGroupId)
{
    return validGroup(sourceGroupId) && m_sourceGroups[sourceGroupId].refusing;
}

// --- Gain, mute and state --------------------------------------------------------------

float SESoundEngine::masterGain()
{
    // Without a device there is no listener; the gain is only remembered.
    if (m_mute || !m_functioning)
    {
        // While muted the listener sits at 0, so the remembered gain is reported instead.
        return m_preMuteGain;
    }
    // The remembered gain is the answer if the device leaves the value unwritten.
    float gain = m_preMuteGain;
    m_device->getListenerGain(&gain);
    return gain;
}

void SESoundEngine::setMasterGain(float newGainValue)
{
    if (m_mute || !m_functioning)
    {
        // While muted the new gain is only stored; setMute(false) applies it.
        m_preMuteGain = newGainValue;
        return;
    }
    m_device->setListenerGain(newGainValue);
}

void SESoundEngine::setMute(bool muteValue)
{
    if (muteValue == m_mute)
    {
        return;
    }
    if (muteValue)
    {
        // The current gain is saved before the listener goes to 0, so unmuting restores it.
        m_preMuteGain = masterGain();
        if (m_functioning)
        {
            m_device->setListenerGain(0.0f);
        }
        m_mute = true;
    }
    else
    {
        // Cleared before setMasterGain, otherwise the gain would only be stored and the listener
        // would stay at 0.
        m_mute = false;
        setMasterGain(m_preMuteGain);
    }
}

void SESoundEngine::setEnabled(bool enabledValue)
{
    if (enabledValue == m_enabled)
    {
        return;
    }
    m_enabled = enabledValue;
    // Disabling stops every sound; enabling restarts nothing and only lets playSound accept new
    // plays.
    if (!enabledValue)
    {
        stopAllSounds();
    }
}

// --- Asynchronous loader ---------------------------------------------------------------

SEAsynchBufferLoader::SEAsynchBufferLoader(const std::vector<SEBufferLoadRequest*>& loadRequests,
                                           SESoundEngine* soundEngine)
    : m_loadRequests(loadRequests), m_soundEngine(soundEngine)
{
    // Because of these retains the caller may drop its own references once
    // loadBuffersAsynchronously returns.
    for (SEBufferLoadRequest* request : m_loadRequests)
    {
        request->retain();
    }
    m_soundEngine->retain();
}

SEAsynchBufferLoader::~SEAsynchBufferLoader()
{
    for (SEBufferLoadRequest* request : m_loadRequests)
    {
        request->release();
    }
    m_soundEngine->release();
}

void SEAsynchBufferLoader::main()
{
    m_soundEngine->setAsynchLoadProgress(0.0f);
    const std::size_t total = m_loadRequests.size();
    if (total > 0)
    {
        // Progress climbs by 1/total per request whether or not its load succeeded: 4 requests
        // give 0.25, 0.5, 0.75 and 1.
        const float step = 1.0f / static_cast<float>(total);
        for (SEBufferLoadRequest* request : m_loadRequests)
        {
            m_soundEngine->loadBuffer(request->soundId(), request->filePath());
            m_soundEngine->setAsynchLoadProgress(m_soundEngine->asynchLoadProgress() + step);
        }
    }
    // Set to exactly 1 at the end, as summed float steps may fall short; an empty batch goes
    // straight from 0 to 1.
    m_soundEngine->setAsynchLoadProgress(1.0f);
    // Posted even when some or all loads failed; the result of each load is not reported.
    postNotification(kSEN_AsynchLoadComplete);
}

} // namespace platform
} // namespace KilnAudio
