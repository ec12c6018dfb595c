// Sound files to PCM blocks: the WAV path (stored bytes, refused variants), the choice of path
// by extension, and the converting path through the platform decoder.

#include "audio/SEAudioDecoding.h"
#include "audio/platform/linux/SEAudioFileReader.h"

#include "SoundTestSupport.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace KilnAudio::platform;

namespace
{

const std::string kSoundFixtures = std::string(ORLUNE_FIXTURES) + "sound/";

struct FreeDeleter
{
    void operator()(void* block) const { std::free(block); }
};
using Block = std::unique_ptr<void, FreeDeleter>;

// What a decoder wrote; the out-parameters start at a sentinel to show they were untouched.
struct Decoded
{
    Block data;
    int size = -7;
    int format = -7;
    int rate = -7;
};

using DecodeFunction = void* (*)(const std::string&, int*, int*, int*);

Decoded decode(const std::string& path, DecodeFunction function = decodeAudioFileForOpenAL)
{
    Decoded result;
    result.data.reset(function(path, &result.size, &result.format, &result.rate));
    return result;
}

// A WAVE file written byte by byte, so that every header field can be set to a bad value.
struct WaveHeader
{
    const char* riff = "RIFF";
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    std::uint16_t subFormat = 0;         // non-zero: WAVE_FORMAT_EXTENSIBLE with this sub-format
    std::uint32_t frames = 100;          // sample bytes written: frames * channels * bits / 8
    std::int64_t declaredDataSize = -1;  // -1: the size of the bytes written
    std::int64_t declaredRiffSize = -1;  // -1: the size of the rest of the file
    std::uint32_t partialFrameBytes = 0; // written after the whole frames, fewer than a frame
    bool oddChunkFirst = false;          // a 3-byte chunk (padded to 4) before the format chunk
};

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes, bool bigEndian)
{
    for (int i = 0; i < bytes; ++i)
    {
        const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putId(std::vector<std::uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

std::vector<std::uint8_t> sampleBytes(const WaveHeader& header)
{
    std::vector<std::uint8_t> bytes(header.frames * header.channels * (header.bits / 8u));
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    return bytes;
}

std::vector<std::uint8_t> waveImage(const WaveHeader& header)
{
    const bool big = std::strcmp(header.riff, "RIFX") == 0;
    const std::vector<std::uint8_t> samples = sampleBytes(header);
    std::vector<std::uint8_t> out;
    putId(out, header.riff);
    put(out, 0, 4, big); // patched below
    putId(out, "WAVE");
    if (header.oddChunkFirst)
    {
        putId(out, "junk");
        put(out, 3, 4, big);
        out.insert(out.end(), {1, 2, 3, 0});
    }
    putId(out, "fmt ");
    const bool extensible = header.subFormat != 0;
    put(out, extensible ? 40 : 16, 4, big);
    put(out, extensible ? 0xFFFE : header.formatTag, 2, big);
    put(out, header.channels, 2, big);
    put(out, header.rate, 4, big);
    put(out, header.rate * header.channels * header.bits / 8, 4, big);
    put(out, header.channels * header.bits / 8, 2, big);
    put(out, header.bits, 2, big);
    if (extensible)
    {
        put(out, 22, 2, big);
        put(out, header.bits, 2, big);
        put(out, 0, 4, big);
        put(out, header.subFormat, 2, big);
        out.insert(out.end(), 14, 0); // rest of the sub-format GUID
    }
    putId(out, "data");
    put(out,
        header.declaredDataSize < 0 ? static_cast<std::uint32_t>(samples.size())
                                    : static_cast<std::uint32_t>(header.declaredDataSize),
        4, big);
    out.insert(out.end(), samples.begin(), samples.end());
    out.insert(out.end(), header.partialFrameBytes, 0x5A);
    std::vector<std::uint8_t> size;
    put(size,
        header.declaredRiffSize < 0 ? static_cast<std::uint32_t>(out.size() - 8)
                                    : static_cast<std::uint32_t>(header.declaredRiffSize),
        4, big);
    std::copy(size.begin(), size.end(), out.begin() + 4);
    return out;
}

std::string writeTemp(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- The WAV path -----------------------------------------------------------------------

struct WaveCase
{
    const char* name;
    WaveHeader header;
    int format;       // 0: refused
    int expectedSize; // bytes of the block
};

class WaveDecoding : public testing::TestWithParam<WaveCase>
{
};

TEST_P(WaveDecoding, DecodesStoredBytesOrRefuses)
{
    const WaveCase& c = GetParam();
    const std::string path = writeTemp(std::string(c.name) + ".wav", waveImage(c.header));
    Decoded result = decode(path);
    if (c.format == 0)
    {
        EXPECT_EQ(result.data, nullptr);
        EXPECT_EQ(result.size, -7); // out-parameters untouched on failure
        EXPECT_EQ(result.format, -7);
        EXPECT_EQ(result.rate, -7);
        return;
    }
    ASSERT_NE(result.data, nullptr);
    EXPECT_EQ(result.format, c.format);
    EXPECT_EQ(result.rate, static_cast<int>(c.header.rate));
    ASSERT_EQ(result.size, c.expectedSize);
    const std::vector<std::uint8_t> stored = sampleBytes(c.header);
    EXPECT_EQ(std::memcmp(result.data.get(), stored.data(), static_cast<std::size_t>(c.expectedSize)), 0)
        << "samples must be copied as stored";
}

WaveHeader wave(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate, std::uint32_t frames)
{
    WaveHeader header;
    header.channels = channels;
    header.bits = bits;
    header.rate = rate;
    header.frames = frames;
    return header;
}

WaveHeader with(WaveHeader header, void (*change)(WaveHeader&))
{
    change(header);
    return header;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaveDecoding,
    testing::Values(
        WaveCase{"mono16", wave(1, 16, 22050, 1000), AL_FORMAT_MONO16, 2000},
        WaveCase{"stereo16", wave(2, 16, 44100, 50), AL_FORMAT_STEREO16, 200},
        WaveCase{"mono8", wave(1, 8, 8000, 77), AL_FORMAT_MONO8, 77},
        WaveCase{"stereo8", wave(2, 8, 11025, 40), AL_FORMAT_STEREO8, 80},
        WaveCase{"extensiblePcm", with(wave(2, 16, 48000, 10), [](WaveHeader& s) { s.subFormat = 1; }),
                 AL_FORMAT_STEREO16, 40},
        WaveCase{"oddChunkBeforeFormat", with(wave(1, 16, 22050, 10), [](WaveHeader& s) { s.oddChunkFirst = true; }),
                 AL_FORMAT_MONO16, 20},
        // A data chunk that claims more than the file holds gives the bytes that are there.
        WaveCase{"truncatedData", with(wave(1, 16, 22050, 100), [](WaveHeader& s) { s.declaredDataSize = 1000; }),
                 AL_FORMAT_MONO16, 200},
        // A recorder that streams declares 0xFFFFFFFF bytes (length unknown), often in the RIFF
        // size too: every sample present is taken.
        WaveCase{"unknownLength",
                 with(wave(1, 16, 22050, 100),
                      [](WaveHeader& s)
                      {
                          s.declaredDataSize = 0xFFFFFFFF;
                          s.declaredRiffSize = 0xFFFFFFFF;
                      }),
                 AL_FORMAT_MONO16, 200},
        WaveCase{"unknownLengthDataOnly",
                 with(wave(2, 8, 11025, 30), [](WaveHeader& s) { s.declaredDataSize = 0xFFFFFFFF; }), AL_FORMAT_STEREO8,
                 60},
        // A recording stopped inside a frame: OpenAL takes whole frames only.
        WaveCase{"unknownLengthEndsInsideAFrame",
                 with(wave(2, 16, 44100, 50),
                      [](WaveHeader& s)
                      {
                          s.declaredDataSize = 0xFFFFFFFF;
                          s.partialFrameBytes = 3;
                      }),
                 AL_FORMAT_STEREO16, 200},
        WaveCase{"truncatedInsideAFrame",
                 with(wave(1, 16, 22050, 100),
                      [](WaveHeader& s)
                      {
                          s.declaredDataSize = 1000;
                          s.partialFrameBytes = 1;
                      }),
                 AL_FORMAT_MONO16, 200},
        WaveCase{"bits24", wave(1, 24, 22050, 10), 0, 0},
        WaveCase{"float32", with(wave(1, 32, 22050, 10), [](WaveHeader& s) { s.formatTag = 3; }), 0, 0},
        WaveCase{"extensibleFloat", with(wave(1, 32, 22050, 10), [](WaveHeader& s) { s.subFormat = 3; }), 0, 0},
        WaveCase{"bigEndianRifx", with(wave(1, 16, 22050, 10), [](WaveHeader& s) { s.riff = "RIFX"; }), 0, 0},
        WaveCase{"threeChannels", wave(3, 16, 22050, 10), 0, 0},
        WaveCase{"adpcm", with(wave(1, 16, 22050, 10), [](WaveHeader& s) { s.formatTag = 0x11; }), 0, 0},
        WaveCase{"zeroChannels", wave(0, 16, 22050, 10), 0, 0}, WaveCase{"zeroRate", wave(1, 16, 0, 10), 0, 0},
        // The rate comes out as a signed 32-bit value: the largest one is taken, beyond it refused.
        WaveCase{"largestRate", wave(1, 16, 2147483647u, 10), AL_FORMAT_MONO16, 20},
        WaveCase{"rateBeyondInt32", wave(1, 16, 2147483648u, 10), 0, 0},
        WaveCase{"rateAllOnes", wave(1, 16, 0xFFFFFFFFu, 10), 0, 0},
        // A declared size beyond the 32-bit block size is not wrapped: the bytes present count.
        WaveCase{"hugeDeclaredSize",
                 with(wave(1, 16, 22050, 10), [](WaveHeader& s) { s.declaredDataSize = 0xFFFFFFF0; }), AL_FORMAT_MONO16,
                 20},
        WaveCase{"notRiff", with(wave(1, 16, 22050, 10), [](WaveHeader& s) { s.riff = "FORM"; }), 0, 0}),
    [](const testing::TestParamInfo<WaveCase>& info) { return std::string(info.param.name); });

TEST(WaveDecodingFiles, MissingEmptyAndCutHeaderFilesGiveNull)
{
    EXPECT_EQ(decode(kSoundFixtures + "no_such_file.wav").data, nullptr);
    EXPECT_EQ(decode(writeTemp("empty.wav", {})).data, nullptr);
    std::vector<std::uint8_t> image = waveImage(wave(1, 16, 22050, 10));
    image.resize(30); // inside the format chunk
    EXPECT_EQ(decode(writeTemp("cut_header.wav", image)).data, nullptr);
}

TEST(WaveDecodingFiles, UnknownLengthFileGivesEverySample)
{
    // The same file with its RIFF and data sizes set to 0xFFFFFFFF, as a streaming recorder writes it.
    const Decoded known = decode(kSoundFixtures + "mono16.wav");
    const Decoded unknown = decode(kSoundFixtures + "unknown_length.wav");
    ASSERT_NE(known.data, nullptr);
    ASSERT_NE(unknown.data, nullptr);
    EXPECT_EQ(unknown.size, 2000);
    EXPECT_EQ(unknown.format, AL_FORMAT_MONO16);
    EXPECT_EQ(unknown.rate, 22050);
    ASSERT_EQ(unknown.size, known.size);
    EXPECT_EQ(std::memcmp(unknown.data.get(), known.data.get(), static_cast<std::size_t>(known.size)), 0);
}

TEST(WaveDecodingFiles, AiffContentUnderAWavNameIsRefused)
{
    // The WAV path reads by content: big-endian AIFF samples are not taken for WAVE.
    const std::string path = writeTemp("aiff_named.wav", readFile(kSoundFixtures + "tone.aiff"));
    EXPECT_EQ(decode(path).data, nullptr);
}

// --- Choice of path ----------------------------------------------------------------------

struct DispatchCase
{
    const char* fileName;
    bool wavPath;
};

class DecodingDispatch : public testing::TestWithParam<DispatchCase>
{
};

// An 8-bit WAVE shows the path taken: the WAV path keeps its 8-bit bytes, the converting path
// (which reads WAVE content too) turns it into 16-bit samples.
TEST_P(DecodingDispatch, ExtensionChoosesThePath)
{
    const DispatchCase& c = GetParam();
    const std::string directory = testing::TempDir() + "dispatch.d/";
    ASSERT_EQ(std::system(("mkdir -p '" + directory + "'").c_str()), 0);
    const std::string path = directory + c.fileName;
    const std::vector<std::uint8_t> image = waveImage(wave(1, 8, 8000, 64));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    Decoded result = decode(path);
    ASSERT_NE(result.data, nullptr);
    EXPECT_EQ(result.format, c.wavPath ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16);
    EXPECT_EQ(result.size, c.wavPath ? 64 : 128);
}

INSTANTIATE_TEST_SUITE_P(Table, DecodingDispatch,
                         testing::Values(DispatchCase{"lower.wav", true}, DispatchCase{"UPPER.WAV", true},
                                         DispatchCase{"Mixed.Wav", true}, DispatchCase{"noextension", true},
                                         DispatchCase{"trailingdot.", true}, DispatchCase{"effect.mp3", false},
                                         DispatchCase{"effect.caf", false}, DispatchCase{"effect.wave", false}));

// --- The converting path -----------------------------------------------------------------

// The block holds the frames the decoder gives, not the count the file announces (for MP3 an
// estimate from the file size, for a cut file what it held before the cut).
struct CompressedCase
{
    const char* fixture;
    int format;
    int rate;
    int minFrames;
    int maxFrames;
    int framesPerPacket; // the decoder gives whole packets of this many frames
    bool toneToTheEnd;   // no silence after the content
};

// 0.2 s at 44100 Hz: 8820 frames, decoded as whole MPEG frames of 1152 that also hold the
// encoder's delay (576) and the padding of its last frame.
constexpr int kMp3Content = 8820;
constexpr int kMp3Frame = 1152;

class CompressedDecoding : public testing::TestWithParam<CompressedCase>
{
};

TEST_P(CompressedDecoding, DecodesTo16BitAtTheFilesRate)
{
    const CompressedCase& c = GetParam();
    const std::string path = kSoundFixtures + c.fixture;
    Decoded result = decode(path);
    ASSERT_NE(result.data, nullptr);
    EXPECT_EQ(result.format, c.format);
    EXPECT_EQ(result.rate, c.rate);
    const int bytesPerFrame = c.format == AL_FORMAT_STEREO16 ? 4 : 2;
    ASSERT_EQ(result.size % bytesPerFrame, 0);
    const int frames = result.size / bytesPerFrame;
    EXPECT_GE(frames, c.minFrames);
    EXPECT_LE(frames, c.maxFrames);
    EXPECT_EQ(frames % c.framesPerPacket, 0);
    const auto* samples = static_cast<const std::int16_t*>(result.data.get());
    int loud = 0;
    for (int i = 0; i < result.size / 2; ++i)
    {
        loud += std::abs(samples[i]) > 1000 ? 1 : 0;
    }
    EXPECT_GT(loud, result.size / 8) << "the tone must come out, not silence";
    if (c.toneToTheEnd)
    {
        int loudAtTheEnd = 0;
        for (int i = std::max(0, result.size / 2 - 64); i < result.size / 2; ++i)
        {
            loudAtTheEnd += std::abs(samples[i]) > 1000 ? 1 : 0;
        }
        EXPECT_GT(loudAtTheEnd, 16) << "padded with silence";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CompressedDecoding,
                         testing::Values(CompressedCase{"tone.mp3", AL_FORMAT_STEREO16, 44100, kMp3Content,
                                                        kMp3Content + 576 + 2 * kMp3Frame, kMp3Frame, false},
                                         // Announces four times its frames: the tag counts as sound.
                                         CompressedCase{"tone_id3.mp3", AL_FORMAT_STEREO16, 44100, kMp3Content,
                                                        kMp3Content + 576 + 2 * kMp3Frame, kMp3Frame, false},
                                         CompressedCase{"tone.ogg", AL_FORMAT_MONO16, 22050, 4410, 4410, 1, true},
                                         CompressedCase{"tone.aiff", AL_FORMAT_MONO16, 8000, 800, 800, 1, true},
                                         // Cut FLAC files announce 11025 frames; the whole blocks before the
                                         // cut are the sound, whether the decoder meets the end or loses sync.
                                         CompressedCase{"tone_cut.flac", AL_FORMAT_MONO16, 22050, 4096, 4096, 1, true},
                                         CompressedCase{"tone_cut_sync.flac", AL_FORMAT_MONO16, 22050, 8192, 8192, 1,
                                                        true}),
                         [](const testing::TestParamInfo<CompressedCase>& info)
                         {
                             std::string name = info.param.fixture;
                             return name.replace(name.find('.'), 1, "_");
                         });

TEST(CompressedDecodingFiles, TaggedMp3GivesTheSamplesOfTheUntagged)
{
    const Decoded plain = decode(kSoundFixtures + "tone.mp3");
    const Decoded tagged = decode(kSoundFixtures + "tone_id3.mp3");
    ASSERT_NE(plain.data, nullptr);
    ASSERT_NE(tagged.data, nullptr);
    ASSERT_EQ(tagged.size, plain.size);
    EXPECT_EQ(std::memcmp(tagged.data.get(), plain.data.get(), static_cast<std::size_t>(plain.size)), 0);
}

// Every sample type libsndfile reads comes out on the same 16-bit scale: floating-point data is
// scaled (libsndfile alone turns a full-scale float sound into +-1, i.e. silence) and clipped,
// never normalised to the file's own peak.
struct SampleTypeCase
{
    const char* name;
    int format;       // libsndfile container | sample type
    double amplitude; // of the source sine; above 1 it must clip
    int tolerance;    // in 16-bit steps: the quantisation of the stored sample type
};

void PrintTo(const SampleTypeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SampleTypeDecoding : public testing::TestWithParam<SampleTypeCase>
{
};

TEST_P(SampleTypeDecoding, ReachesTheSourcesLevelIn16Bits)
{
    const SampleTypeCase& c = GetParam();
    // An even length: libsndfile counts the pad byte of an odd-sized 8-bit AIFF sound chunk as a frame.
    const std::vector<double> source = soundtest::sineWave(2200, c.amplitude);
    const std::string path = soundtest::writeSoundFile(std::string(c.name) + ".snd", c.format, source);
    ASSERT_FALSE(path.empty()) << "libsndfile could not write the fixture";

    Decoded result = decode(path, decodeCompressedAudioFile);
    ASSERT_NE(result.data, nullptr);
    EXPECT_EQ(result.format, AL_FORMAT_MONO16);
    EXPECT_EQ(result.rate, 22050);
    ASSERT_EQ(result.size, static_cast<int>(source.size() * 2));
    const auto* samples = static_cast<const std::int16_t*>(result.data.get());
    int peak = 0;
    int expectedPeak = 0;
    int worst = 0;
    for (std::size_t i = 0; i < source.size(); ++i)
    {
        const int expected = static_cast<int>(std::lround(std::clamp(source[i] * 32768.0, -32768.0, 32767.0)));
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        expectedPeak = std::max(expectedPeak, std::abs(expected));
        worst = std::max(worst, std::abs(samples[i] - expected));
    }
    EXPECT_NEAR(peak, expectedPeak, c.tolerance);
    EXPECT_LE(worst, c.tolerance);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, SampleTypeDecoding,
                         testing::Values(SampleTypeCase{"WavU8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 0.25, 256},
                                         SampleTypeCase{"WavInt16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.25, 2},
                                         SampleTypeCase{"WavInt24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.25, 2},
                                         SampleTypeCase{"WavInt32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 0.25, 2},
                                         SampleTypeCase{"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.25, 1},
                                         SampleTypeCase{"WavDouble", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 0.25, 1},
                                         SampleTypeCase{"WavFloatClipped", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1.5, 1},
                                         SampleTypeCase{"WavDoubleClipped", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1.5, 1},
                                         SampleTypeCase{"AiffInt8", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 0.25, 256},
                                         SampleTypeCase{"AiffInt16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0.25, 2},
                                         SampleTypeCase{"AiffInt24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 0.25, 2},
                                         SampleTypeCase{"AiffInt32", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 0.25, 2},
                                         SampleTypeCase{"AiffcFloat", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0.25, 1},
                                         SampleTypeCase{"AiffcDouble", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE, 0.25, 1},
                                         SampleTypeCase{"CafInt8", SF_FORMAT_CAF | SF_FORMAT_PCM_S8, 0.25, 256},
                                         SampleTypeCase{"CafInt16", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 0.25, 2},
                                         SampleTypeCase{"CafInt24", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 0.25, 2},
                                         SampleTypeCase{"CafInt32", SF_FORMAT_CAF | SF_FORMAT_PCM_32, 0.25, 2},
                                         SampleTypeCase{"CafFloat", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 0.25, 1},
                                         SampleTypeCase{"CafDouble", SF_FORMAT_CAF | SF_FORMAT_DOUBLE, 0.25, 1}),
                         [](const testing::TestParamInfo<SampleTypeCase>& info)
                         { return std::string(info.param.name); });

TEST(CompressedDecodingFiles, RefusedFilesGiveNullOnEitherPath)
{
    // Three channels: refused by the converting path and by the WAV path alike.
    EXPECT_EQ(decode(kSoundFixtures + "three.ogg").data, nullptr);
    EXPECT_EQ(decode(writeTemp("three.wav", waveImage(wave(3, 16, 22050, 10)))).data, nullptr);
    EXPECT_EQ(decode(kSoundFixtures + "no_such_file.mp3").data, nullptr);
    Decoded garbage = decode(writeTemp("garbage.mp3", {'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'}));
    EXPECT_EQ(garbage.data, nullptr);
    EXPECT_EQ(garbage.size, -7);
}

} // namespace
