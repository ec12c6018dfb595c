#include "audio/SEAudioDecoding.h"

#include "audio/platform/linux/SEAudioFileReader.h"

#include <AL/al.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <strings.h>
#include <vector>

namespace KilnAudio
{
namespace platform
{

namespace
{

constexpr std::uint64_t kMaxBlockSize = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

// The text after the last dot of the file name, or empty.
std::string pathExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
    {
        return std::string();
    }
    return path.substr(dot + 1);
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long length = ok ? std::ftell(file) : -1;
    ok = length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok)
    {
        bytes->resize(static_cast<std::size_t>(length));
        ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    return ok;
}

// A zero-filled block; never null for a size of 0, so an empty sound is still a result.
void* allocateBlock(std::size_t size)
{
    return std::calloc(size == 0 ? 1 : size, 1);
}

} // namespace

void* decodeAudioFileForOpenAL(const std::string& filePath, int* outDataSize, int* outDataFormat, int* outSampleRate)
{
    const std::string extension = pathExtension(filePath);
    if (extension.empty() || strcasecmp(extension.c_str(), "wav") == 0)
    {
        return decodeWavFile(filePath, outDataSize, outDataFormat, outSampleRate);
    }
    return decodeCompressedAudioFile(filePath, outDataSize, outDataFormat, outSampleRate);
}

void* decodeWavFile(const std::string& filePath, int* outDataSize, int* outDataFormat, int* outSampleRate)
{
    // The file is recognised by its content, not its name.
    std::vector<std::uint8_t> image;
    SEWaveLayout layout;
    if (!readWholeFile(filePath, &image) || !seParseWave(image.data(), image.size(), &layout))
    {
        return nullptr;
    }
    const SEAudioStreamDescription& format = layout.format;
    if (format.channelsPerFrame > 2 || format.formatId != kSEAudioFormatLinearPCM ||
        (format.formatFlags & kSEAudioFormatFlagIsBigEndian) != 0 ||
        (format.formatFlags & kSEAudioFormatFlagIsFloat) != 0 ||
        (format.bitsPerChannel != 8 && format.bitsPerChannel != 16))
    {
        return nullptr;
    }
    // The declared byte count is checked before it is narrowed to the 32-bit size.
    if (layout.dataByteCount > kMaxBlockSize)
    {
        return nullptr;
    }
    // Only the bytes the file really holds are read, so a short file is not padded out to
    // the size its header claims.
    const std::size_t bytesRead = static_cast<std::size_t>(layout.availableBytes);
    void* block = allocateBlock(bytesRead);
    if (block == nullptr)
    {
        return nullptr;
    }
    if (bytesRead > 0)
    {
        std::memcpy(block, image.data() + layout.dataOffset, bytesRead);
    }
    const bool stereo = format.channelsPerFrame == 2;
    *outDataSize = static_cast<int>(bytesRead);
    if (format.bitsPerChannel == 16)
    {
        *outDataFormat = stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    }
    else
    {
        *outDataFormat = stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    }
    *outSampleRate = static_cast<int>(format.sampleRate);
    return block;
}

void* decodeCompressedAudioFile(const std::string& filePath, int* outDataSize, int* outDataFormat, int* outSampleRate)
{
    std::unique_ptr<SECompressedAudioFile> file(SECompressedAudioFile::open(filePath));
    if (!file || file->channels() > 2)
    {
        return nullptr;
    }
    const std::uint64_t bytesPerFrame = 2u * static_cast<std::uint64_t>(file->channels());
    const std::uint64_t frames = static_cast<std::uint64_t>(file->lengthFrames());
    // frames * bytesPerFrame is checked before it is narrowed to the 32-bit size.
    if (frames > kMaxBlockSize / bytesPerFrame)
    {
        return nullptr;
    }
    const std::size_t size = static_cast<std::size_t>(frames * bytesPerFrame);
    void* block = allocateBlock(size);
    if (block == nullptr)
    {
        return nullptr;
    }
    // A short read leaves silence at the end of the block.
    if (file->readFrames(static_cast<std::int16_t*>(block), static_cast<std::int64_t>(frames)) < 0)
    {
        std::free(block);
        return nullptr;
    }
    *outDataSize = static_cast<int>(size);
    *outDataFormat = file->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    *outSampleRate = static_cast<int>(file->sampleRate());
    return block;
}

} // namespace platform
} // namespace KilnAudio
