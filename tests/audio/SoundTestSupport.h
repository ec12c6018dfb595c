#pragma once
// Helpers of the audio tests: an engine on a loopback device (sources stay playing until
// samples are rendered, so tests need no wall clock), PCM made in memory, reads of a source's
// OpenAL state and peaks of rendered output.

#include "audio/SESoundEngine.h"
#include "audio/platform/linux/SEOpenALDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace soundtest
{

using KilnAudio::platform::SEOpenALDevice;
using KilnAudio::platform::SESoundEngine;

// Opens an engine on the given output; the output choice goes back to the default afterwards.
inline SESoundEngine* makeEngine(SEOpenALDevice::Output output = SEOpenALDevice::kLoopbackDevice)
{
    SEOpenALDevice::setOutput(output);
    auto* engine = new SESoundEngine();
    SEOpenALDevice::setOutput(SEOpenALDevice::kDefaultDevice);
    return engine;
}

// A 440 Hz sine, 16-bit mono.
inline std::vector<std::int16_t> sine16(int frames, int rate = 22050)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate));
    }
    return samples;
}

// Loads frames of the sine into a sound id as mono 16-bit at 22050 Hz.
inline bool loadSine(SESoundEngine* engine, int soundId, int frames)
{
    auto samples = sine16(frames);
    return engine->loadBufferFromData(soundId, samples.data(), AL_FORMAT_MONO16,
                                      static_cast<int>(samples.size() * sizeof(std::int16_t)), 22050);
}

inline ALint sourceState(ALuint source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// The byte size of the buffer a source holds (0 for none).
inline ALint attachedBufferSize(ALuint source)
{
    ALint buffer = 0;
    alGetSourcei(source, AL_BUFFER, &buffer);
    if (buffer == 0)
    {
        return 0;
    }
    ALint size = 0;
    alGetBufferi(static_cast<ALuint>(buffer), AL_SIZE, &size);
    return size;
}

// Renders frames of the engine's loopback output; true when a sample stands above the
// one-or-two-step dither noise of 16-bit output.
inline bool renderHasSound(SESoundEngine* engine, int frames)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 0);
    ALCdevice* device = alcGetContextsDevice(engine->openALContext());
    if (!SEOpenALDevice::renderSamples(device, out.data(), frames))
    {
        return false;
    }
    for (std::int16_t sample : out)
    {
        if (sample > 64 || sample < -64)
        {
            return true;
        }
    }
    return false;
}

// The mixer dithers its 16-bit output, so silence is a peak of a step or two.
constexpr int kSilence = 4;
constexpr int kAudible = 1000;

// Largest absolute sample of a render of stereo frames. A change reaches the mixer one render
// call later and fades in over the next, so two renders before the measured one let it settle.
inline int renderedPeak(ALCdevice* device, int frames = 1024)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (int render = 0; render < 3; ++render)
    {
        EXPECT_TRUE(SEOpenALDevice::renderSamples(device, samples.data(), frames));
    }
    int peak = 0;
    for (std::int16_t sample : samples)
    {
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

inline int renderedPeak(ALCcontext* context)
{
    return renderedPeak(alcGetContextsDevice(context));
}

// A mono 440 Hz sine of the given amplitude (1 = full scale) at 22050 Hz.
inline std::vector<double> sineWave(int frames, double amplitude)
{
    std::vector<double> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        samples[static_cast<std::size_t>(i)] = amplitude * std::sin(2.0 * M_PI * 440.0 * i / 22050.0);
    }
    return samples;
}

// Writes mono samples at 22050 Hz in a libsndfile format (container | sample type) to a
// temporary file whose name is unique to this process; the path, or empty on failure.
inline std::string writeSoundFile(const std::string& name, int format, const std::vector<double>& samples)
{
    const std::string path = testing::TempDir() + std::to_string(::getpid()) + "-" + name;
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        return std::string();
    }
    const sf_count_t frames = static_cast<sf_count_t>(samples.size());
    const bool written = sf_writef_double(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written ? path : std::string();
}

inline void copyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

} // namespace soundtest
