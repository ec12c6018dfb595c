#include "audio/SEAudioDecoding.h"

#include "audio/SEAudioDevice.h"
#include "audio/SEAudioFileReader.h"

#include <algorithm>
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

// The rate goes out as a signed 32-bit value; the header's field is unsigned and can hold more.
bool rateFitsOutput(double sampleRate)
{
    return sampleRate >= 1 && sampleRate <= std::numeric_limits<int>::max();
}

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

struct BlockDeleter
{
    void operator()(void* block) const { std::free(block); }
};

// Frames of the first block on the converting path when the file announces more (or nothing):
// some forty seconds at 48 kHz, longer than sound effects run.
constexpr std::size_t kFirstGuessFrames = std::size_t(1) << 21;

// The block moved to a larger allocation; null (and the old block freed) when there is none.
void* grow(void* block, std::size_t size)
{
    void* larger = std::realloc(block, size);
    if (larger == nullptr)
    {
        std::free(block);
    }
    return larger;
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
        (format.bitsPerChannel != 8 && format.bitsPerChannel != 16) || !rateFitsOutput(format.sampleRate))
    {
        return nullptr;
    }
    // Only the bytes the file really holds count: a short file is not padded out to the size
    // its header claims, and a recorder that streamed the file without knowing its length
    // declares 0xFFFFFFFF bytes. A partial frame at the end is left out, as OpenAL takes whole
    // frames only. The count is checked before it is narrowed to the 32-bit size.
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(format.channelsPerFrame) * (format.bitsPerChannel / 8);
    const std::uint64_t wholeFrameBytes = layout.availableBytes - layout.availableBytes % frameBytes;
    if (wholeFrameBytes > kMaxBlockSize)
    {
        return nullptr;
    }
    const std::size_t bytesRead = static_cast<std::size_t>(wholeFrameBytes);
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
        *outDataFormat = stereo ? kSEFormatStereo16 : kSEFormatMono16;
    }
    else
    {
        *outDataFormat = stereo ? kSEFormatStereo8 : kSEFormatMono8;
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
    const std::size_t bytesPerFrame = 2u * static_cast<std::size_t>(file->channels());
    const std::size_t maxFrames = static_cast<std::size_t>(kMaxBlockSize) / bytesPerFrame;
    // The announced length is only a first guess at the size: for MP3 it is estimated from the
    // file size (tags count as sound), and a cut file announces what it once held. The block
    // grows while frames keep coming and is cut to the frames read, so nothing is padded. One
    // frame more than announced lets a file of the length it announces end without growing.
    const std::int64_t announced = file->lengthFrames();
    std::size_t capacity = kFirstGuessFrames;
    if (announced > 0 && static_cast<std::uint64_t>(announced) < kFirstGuessFrames)
    {
        capacity = static_cast<std::size_t>(announced) + 1;
    }
    std::size_t framesRead = 0;
    std::unique_ptr<std::int16_t, BlockDeleter> block(
        static_cast<std::int16_t*>(std::malloc(capacity * bytesPerFrame)));
    while (block)
    {
        framesRead += static_cast<std::size_t>(file->readFrames(block.get() + framesRead * file->channels(),
                                                                static_cast<std::int64_t>(capacity - framesRead)));
        if (framesRead < capacity)
        {
            break;
        }
        // Full: there may be more. One frame beyond the largest block is enough to refuse it.
        if (capacity > maxFrames)
        {
            return nullptr;
        }
        capacity = std::min(capacity * 2, maxFrames + 1);
        block.reset(static_cast<std::int16_t*>(grow(block.release(), capacity * bytesPerFrame)));
    }
    // A file cut inside a frame stops the decoder with an error: the whole frames before the cut
    // are the sound, as the bytes before the cut are for a cut WAV. An error before any frame
    // means the data is not sound at all.
    if (!block || (framesRead == 0 && file->failed()))
    {
        return nullptr;
    }
    const std::size_t size = framesRead * bytesPerFrame;
    // Hand back only what holds sound; a failed shrink keeps the larger block.
    void* result = block.release();
    void* shrunk = std::realloc(result, size == 0 ? 1 : size);
    result = shrunk != nullptr ? shrunk : result;
    *outDataSize = static_cast<int>(size);
    *outDataFormat = file->channels() == 2 ? kSEFormatStereo16 : kSEFormatMono16;
    *outSampleRate = static_cast<int>(file->sampleRate());
    return result;
}

} // namespace platform
} // namespace KilnAudio
