#pragma once
// The platform's audio-file services. Uncompressed RIFF WAVE data is read by our own parser,
// which reports the stored format without converting anything; every other format is decoded
// by the platform's decoder into 16-bit signed native-endian PCM.

#include <cstddef>
#include <cstdint>
#include <string>

namespace KilnAudio
{
namespace platform
{

// A stream's data format, in the platform's terms.
struct SEAudioStreamDescription
{
    double sampleRate;
    std::uint32_t formatId;
    std::uint32_t formatFlags;
    std::uint32_t bytesPerPacket;
    std::uint32_t framesPerPacket;
    std::uint32_t bytesPerFrame;
    std::uint32_t channelsPerFrame;
    std::uint32_t bitsPerChannel;
};

constexpr std::uint32_t kSEAudioFormatLinearPCM = 0x6C70636D; // 'lpcm'
constexpr std::uint32_t kSEAudioFormatFlagIsFloat = 1u << 0;
constexpr std::uint32_t kSEAudioFormatFlagIsBigEndian = 1u << 1;
constexpr std::uint32_t kSEAudioFormatFlagIsSignedInteger = 1u << 2;
constexpr std::uint32_t kSEAudioFormatFlagIsPacked = 1u << 3;

// The format and sample bytes of a RIFF (little-endian) or RIFX (big-endian) WAVE image.
struct SEWaveLayout
{
    SEAudioStreamDescription format;
    std::size_t dataOffset;       // where the sample bytes start in the image
    std::uint64_t dataByteCount;  // as the data chunk declares it
    std::uint64_t availableBytes; // of those, how many the image holds
};

// Parses a WAVE image. False for anything that is not a WAVE file with a format chunk before
// a data chunk. Formats other than PCM are reported (formatId other than linear PCM, or the
// float flag) so that the caller can refuse them. Never reads outside the image.
bool seParseWave(const std::uint8_t* bytes, std::size_t size, SEWaveLayout* layout);

// A file decoded to 16-bit PCM frames.
class SECompressedAudioFile
{
public:
    // Null when the file cannot be opened or its format is not understood.
    static SECompressedAudioFile* open(const std::string& path);
    ~SECompressedAudioFile();

    SECompressedAudioFile(const SECompressedAudioFile&) = delete;
    SECompressedAudioFile& operator=(const SECompressedAudioFile&) = delete;

    double sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    // The frame count the file announces (an estimate for MP3).
    std::int64_t lengthFrames() const { return m_lengthFrames; }
    // Reads up to frames interleaved 16-bit frames: the number read, fewer only at the end of
    // the data or at a decoding error (failed() tells which).
    std::int64_t readFrames(std::int16_t* out, std::int64_t frames);
    // True once the decoder has met data it cannot decode, as where a cut file ends mid-frame.
    bool failed() const;

private:
    explicit SECompressedAudioFile(void* handle) : m_handle(handle) {}

    void* m_handle;
    double m_sampleRate = 0;
    int m_channels = 0;
    bool m_floatData = false;
    std::int64_t m_lengthFrames = 0;
};

} // namespace platform
} // namespace KilnAudio
