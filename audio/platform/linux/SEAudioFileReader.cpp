/*
 * Turns sound files into 16-bit PCM for buffers. seParseWave walks a RIFF or RIFX image in memory,
 * finds the format and data chunks, and describes the format in stream-description terms, with
 * offsets into the image for the samples. For other files, SECompressedAudioFile opens a
 * libsndfile handle and records rate, channels, length and whether the samples are floating point.
 * readFrames then pulls interleaved frames through seReadFramesAsPcm16, which converts float data
 * with clamping through a fixed scratch buffer. The handle belongs to the object and is closed in
 * its destructor.
 */
#include "audio/platform/linux/SEAudioFileReader.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>

namespace KilnAudio
{
namespace platform
{

namespace
{

// WAVE format tags as read from the fmt chunk.
constexpr std::uint16_t kWaveFormatPCM = 1;
constexpr std::uint16_t kWaveFormatIEEEFloat = 3;
constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;

// Reads little- or big-endian integers out of a bounded image.
struct ByteReader
{
    const std::uint8_t* bytes;
    bool bigEndian;

    // Example: bytes 01 02 03 04 read as 0x04030201 little-endian and as 0x01020304 big-endian.
    std::uint32_t u32(std::size_t at) const
    {
        const std::uint8_t* p = bytes + at;
        return bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                         : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
    }
    std::uint16_t u16(std::size_t at) const
    {
        const std::uint8_t* p = bytes + at;
        return static_cast<std::uint16_t>(bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
    }
};

bool chunkIs(const std::uint8_t* at, const char* id)
{
    return std::memcmp(at, id, 4) == 0;
}

// The format chunk as the platform describes it; false when the chunk is malformed.
bool describeFormat(const ByteReader& in, std::size_t at, std::uint64_t chunkSize, SEAudioStreamDescription* format)
{
    // The 16 bytes hold tag, channels, rate, byte rate, block align and bits per sample at offsets
    // 0, 2, 4, 8, 12 and 14; the byte rate is not read.
    if (chunkSize < 16)
    {
        return false;
    }
    std::uint16_t formatTag = in.u16(at);
    std::uint16_t channels = in.u16(at + 2);
    std::uint32_t sampleRate = in.u32(at + 4);
    std::uint16_t blockAlign = in.u16(at + 12);
    std::uint16_t bitsPerSample = in.u16(at + 14);
    if (formatTag == kWaveFormatExtensible)
    {
        // cbSize, valid bits, channel mask, then the sub-format GUID whose first two bytes
        // carry the real format tag.
        if (chunkSize < 40)
        {
            return false;
        }
        formatTag = in.u16(at + 24);
    }
    // A chunk with zero channels or a zero rate is treated as malformed.
    if (channels == 0 || sampleRate == 0)
    {
        return false;
    }
    *format = SEAudioStreamDescription{};
    format->sampleRate = sampleRate;
    format->channelsPerFrame = channels;
    format->bitsPerChannel = bitsPerSample;
    // One frame per packet, so a packet's size is the block align, e.g. 4 bytes for 16-bit stereo.
    format->bytesPerFrame = blockAlign;
    format->bytesPerPacket = blockAlign;
    format->framesPerPacket = 1;
    if (formatTag == kWaveFormatPCM || formatTag == kWaveFormatIEEEFloat)
    {
        format->formatId = kSEAudioFormatLinearPCM;
        format->formatFlags = kSEAudioFormatFlagIsPacked;
        if (formatTag == kWaveFormatIEEEFloat)
        {
            format->formatFlags |= kSEAudioFormatFlagIsFloat;
        }
        else if (bitsPerSample > 8)
        {
            // 8-bit WAVE samples are unsigned; wider ones are signed.
            format->formatFlags |= kSEAudioFormatFlagIsSignedInteger;
        }
        if (in.bigEndian)
        {
            format->formatFlags |= kSEAudioFormatFlagIsBigEndian;
        }
    }
    else
    {
        // Compressed WAVE data (ADPCM, mu-law, ...) keeps its own tag as the format id.
        format->formatId = formatTag;
    }
    return true;
}

} // namespace

bool seParseWave(const std::uint8_t* bytes, std::size_t size, SEWaveLayout* layout)
{
    // Requires at least the 12-byte header, with bytes 8..11 reading "WAVE"; RIFX marks a
    // big-endian file.
    if (bytes == nullptr || layout == nullptr || size < 12 || !chunkIs(bytes + 8, "WAVE"))
    {
        return false;
    }
    ByteReader in{bytes, false};
    if (chunkIs(bytes, "RIFX"))
    {
        in.bigEndian = true;
    }
    else if (!chunkIs(bytes, "RIFF"))
    {
        return false;
    }

    bool haveFormat = false;
    bool haveData = false;
    SEWaveLayout result{};
    std::size_t at = 12;
    // Walks chunk headers (4-byte id, 4-byte size) from offset 12 until both chunks are found or
    // fewer than 8 bytes remain.
    while (size - at >= 8 && !(haveFormat && haveData))
    {
        const std::size_t body = at + 8;
        const std::uint64_t chunkSize = in.u32(at + 4);
        const std::uint64_t available = size - body;
        if (chunkIs(bytes + at, "fmt "))
        {
            // The format chunk must lie wholly inside the image, while the data chunk may be cut
            // short.
            if (chunkSize > available || !describeFormat(in, body, chunkSize, &result.format))
            {
                return false;
            }
            haveFormat = true;
        }
        else if (chunkIs(bytes + at, "data") && !haveData)
        {
            result.dataOffset = body;
            result.dataByteCount = chunkSize;
            // Example: a data chunk declaring 1000 bytes with only 600 left in the image gives
            // dataByteCount 1000 and availableBytes 600.
            result.availableBytes = chunkSize < available ? chunkSize : available;
            haveData = true;
        }
        // Chunks are padded to an even size; a chunk that runs past the image ends the walk.
        const std::uint64_t next = body + chunkSize + (chunkSize & 1);
        // Example: a chunk at 12 with size 17 has its body at 20 and the next header at 20 + 17 +
        // 1 = 38. The sum is 64-bit, so a size near 4 GiB cannot wrap.
        if (next > size)
        {
            break;
        }
        at = static_cast<std::size_t>(next);
    }
    // Both chunks are required; on failure the layout is left untouched.
    if (!haveFormat || !haveData)
    {
        return false;
    }
    *layout = result;
    return true;
}

namespace
{

std::int16_t pcm16FromFloat(float sample)
{
    if (std::isnan(sample))
    {
        return 0;
    }
    // Full scale is 32768, with the positive side capped: 0.5 gives 16384, 1.0 gives 32767 and
    // -1.0 gives -32768, while NaN gives silence.
    const float scaled = sample * 32768.0f;
    if (scaled >= 32767.0f)
    {
        return 32767;
    }
    if (scaled <= -32768.0f)
    {
        return -32768;
    }
    // lrint uses the current rounding mode, which by default rounds to nearest, ties to even.
    return static_cast<std::int16_t>(std::lrint(scaled));
}

// Reads float frames through a small fixed buffer, so that streaming allocates nothing.
std::int64_t readFloatFramesAsPcm16(SNDFILE* file, int channels, std::int16_t* out, std::int64_t frames)
{
    constexpr int kScratchSamples = 4096;
    float scratch[kScratchSamples];
    // Each pass reads as many whole frames as fit in the scratch buffer, e.g. 2048 for stereo.
    const std::int64_t chunkFrames = kScratchSamples / channels;
    std::int64_t total = 0;
    while (total < frames)
    {
        const std::int64_t want = frames - total < chunkFrames ? frames - total : chunkFrames;
        const sf_count_t got = sf_readf_float(file, scratch, want);
        if (got <= 0)
        {
            break;
        }
        // Output is interleaved, so frame number total starts at sample total × channels.
        std::int16_t* target = out + total * channels;
        for (std::int64_t i = 0; i < got * channels; ++i)
        {
            target[i] = pcm16FromFloat(scratch[i]);
        }
        total += got;
        // A short read means the end of the file or an error, so the loop stops.
        if (got < want)
        {
            break;
        }
    }
    return total;
}

} // namespace

bool seIsFloatSoundFormat(int format)
{
    // Float and double subtypes are read as floats and converted here; all other subtypes go
    // through libsndfile's own short conversion.
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

std::int64_t seReadFramesAsPcm16(SNDFILE* file, int channels, bool floatData, std::int16_t* out, std::int64_t frames)
{
    // No channels or no frames returns 0 without reading anything.
    if (channels < 1 || frames <= 0)
    {
        return 0;
    }
    if (floatData)
    {
        return readFloatFramesAsPcm16(file, channels, out, frames);
    }
    return sf_readf_short(file, out, frames);
}

SECompressedAudioFile* SECompressedAudioFile::open(const std::string& path)
{
    SF_INFO info;
    // libsndfile reads the format field in read mode, so the info is zeroed first.
    std::memset(&info, 0, sizeof(info));
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (handle == nullptr)
    {
        return nullptr;
    }
    // Rejects a handle with no channels or no rate, closing it before returning null.
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0)
    {
        sf_close(handle);
        return nullptr;
    }
    auto* file = new SECompressedAudioFile(handle);
    file->m_sampleRate = info.samplerate;
    file->m_channels = info.channels;
    file->m_lengthFrames = info.frames;
    file->m_floatData = seIsFloatSoundFormat(info.format);
    return file;
}

SECompressedAudioFile::~SECompressedAudioFile()
{
    sf_close(static_cast<SNDFILE*>(m_handle));
}

std::int64_t SECompressedAudioFile::readFrames(std::int16_t* out, std::int64_t frames)
{
    auto* handle = static_cast<SNDFILE*>(m_handle);
    // Loops because a read may return fewer frames than asked, and stops at the first read that
    // returns none.
    std::int64_t total = 0;
    while (total < frames)
    {
        const std::int64_t got =
            seReadFramesAsPcm16(handle, m_channels, m_floatData, out + total * m_channels, frames - total);
        if (got <= 0)
        {
            break;
        }
        total += got;
    }
    return total;
}

bool SECompressedAudioFile::failed() const
{
    // Reports libsndfile's error state for the handle, e.g. after a decode failure cut a read
    // short.
    return sf_error(static_cast<SNDFILE*>(m_handle)) != SF_ERR_NO_ERROR;
}

} // namespace platform
} // namespace KilnAudio
