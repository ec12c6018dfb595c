/*
 * Maps each effect file path to a sound id whose buffer the sound engine holds, loading the file
 * on its first request and unloading it on release. Freed ids go on a stack and are handed out
 * again before any new id is made.
 */
#include "audio/SEBufferManager.h"

#include "audio/SESoundEngine.h"

namespace KilnAudio
{
namespace platform
{

namespace
{
constexpr size_t kInitialTableCapacity = 64;
}

SEBufferManager::SEBufferManager(SESoundEngine* theSoundEngine) : m_soundEngine(theSoundEngine)
{
    m_loadedBuffers.reserve(kInitialTableCapacity);
}

SEBufferManager::~SEBufferManager() = default;

int SEBufferManager::bufferForFile(const std::string& filePath, bool create)
{
    auto found = m_loadedBuffers.find(filePath);
    if (found != m_loadedBuffers.end())
    {
        return found->second;
    }
    if (!create)
    {
        return kNoBuffer;
    }
    int soundId;
    if (!m_freedBuffers.empty())
    {
        soundId = m_freedBuffers.back();
        m_freedBuffers.pop_back();
    }
    else
    {
        soundId = m_nextBufferId++;
    }
    // A failed load puts the id back on the freed stack, so a missing file uses up no id: if next
    // id 3 fails, the next request takes 3 again.
    if (m_soundEngine->loadBuffer(soundId, filePath))
    {
        m_loadedBuffers.emplace(filePath, soundId);
        return soundId;
    }
    m_freedBuffers.push_back(soundId);
    return kNoBuffer;
}

void SEBufferManager::releaseBufferForFile(const std::string& filePath)
{
    const int soundId = bufferForFile(filePath, false);
    if (soundId == kNoBuffer)
    {
        return;
    }
    m_soundEngine->unloadBuffer(soundId);
    m_loadedBuffers.erase(filePath);
    m_freedBuffers.push_back(soundId);
}

} // namespace platform
} // namespace KilnAudio
