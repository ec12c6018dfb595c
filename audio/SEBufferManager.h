#pragma once
// Sound ids for effect files. Each file path gets a small integer id under which the sound
// engine holds its buffer; ids of released files are reused, the most recently freed first,
// so that ids stay dense and the engine's buffer table small.

#include "audio/SEAudioTypes.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace KilnAudio
{
namespace platform
{

class SESoundEngine;

class SEBufferManager : public SEObject
{
public:
    // The id that stands for no buffer.
    static constexpr int kNoBuffer = -1;

    // The engine is kept, not owned: it must outlive the buffer manager.
    explicit SEBufferManager(SESoundEngine* theSoundEngine);

    // The id of the file's buffer. Unless it is loaded already, creates it when create is set
    // (loading the file into the engine) and answers kNoBuffer otherwise or when the load fails.
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads the file's buffer and frees its id; nothing when the file has none.
    void releaseBufferForFile(const std::string& filePath);

protected:
    // Buffers still loaded stay in the engine.
    ~SEBufferManager() override;

private:
    std::unordered_map<std::string, int> m_loadedBuffers;
    std::vector<int> m_freedBuffers;
    SESoundEngine* m_soundEngine;
    int m_nextBufferId = 0;
};

} // namespace platform
} // namespace KilnAudio
