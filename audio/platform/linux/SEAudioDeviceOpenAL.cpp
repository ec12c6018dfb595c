// The effects engine's device on OpenAL: each operation is the one OpenAL call that does it.
#include "audio/SEAudioDevice.h"

#include "audio/SESoundEngine.h"
#include "audio/platform/linux/SEOpenALDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace KilnAudio
{
namespace platform
{

// These asserts let format constants and error codes pass between the engine and OpenAL without
// translation; a mismatch stops the build instead of producing wrong output.
static_assert(kSEFormatMono8 == AL_FORMAT_MONO8 && kSEFormatMono16 == AL_FORMAT_MONO16 &&
                  kSEFormatStereo8 == AL_FORMAT_STEREO8 && kSEFormatStereo16 == AL_FORMAT_STEREO16,
              "sample formats are passed to OpenAL as they are");
static_assert(kSENoDeviceError == AL_NO_ERROR, "error codes are OpenAL's");
// Source and buffer names are written through std::uint32_t pointers straight into OpenAL calls,
// which requires the sizes to match.
static_assert(sizeof(std::uint32_t) == sizeof(ALuint), "names are OpenAL's");

namespace
{

// The engine's opaque output and context handles are the OpenAL pointers themselves, only
// reinterpreted.
ALCdevice* toAL(SEAudioOutput* output)
{
    return reinterpret_cast<ALCdevice*>(output);
}

ALCcontext* toAL(SEAudioContext* context)
{
    return reinterpret_cast<ALCcontext*>(context);
}

SEAudioContext* fromAL(ALCcontext* context)
{
    return reinterpret_cast<SEAudioContext*>(context);
}

// Maps the caller's state so a query can start from it; Initial maps to AL_INITIAL.
ALint toAL(SESourceState state)
{
    switch (state)
    {
    case SESourceState::Playing:
        return AL_PLAYING;
    case SESourceState::Paused:
        return AL_PAUSED;
    case SESourceState::Stopped:
        return AL_STOPPED;
    case SESourceState::Initial:
        break;
    }
    return AL_INITIAL;
}

// The mixer-rate setting of Apple's OpenAL; other implementations do not offer it.
using MixerOutputRateProc = ALvoid (*)(const ALdouble value);
// Cached entry point. It is looked up only while still null, so where the extension is missing,
// every call looks it up again and then does nothing.
MixerOutputRateProc g_mixerOutputRateProc = nullptr;

class SEOpenALAudioDevice final : public SEAudioDevice
{
public:
    void applyMixerOutputRate(float sampleRate) override
    {
        if (g_mixerOutputRateProc == nullptr)
        {
            g_mixerOutputRateProc =
                reinterpret_cast<MixerOutputRateProc>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
        }
        if (g_mixerOutputRateProc != nullptr)
        {
            g_mixerOutputRateProc(static_cast<ALdouble>(sampleRate));
        }
    }

    SEAudioOutput* openOutput() override { return reinterpret_cast<SEAudioOutput*>(SEOpenALDevice::openDevice()); }

    void closeOutput(SEAudioOutput* output) override { SEOpenALDevice::closeDevice(toAL(output)); }

    SEAudioContext* createContext(SEAudioOutput* output) override
    {
        ALCdevice* device = toAL(output);
        // The context attributes are chosen by the device helper for this particular device.
        return fromAL(alcCreateContext(device, SEOpenALDevice::contextAttributes(device)));
    }

    void destroyContext(SEAudioContext* context) override { alcDestroyContext(toAL(context)); }

    SEAudioContext* currentContext() override { return fromAL(alcGetCurrentContext()); }

    void makeContextCurrent(SEAudioContext* context) override { alcMakeContextCurrent(toAL(context)); }

    // alGetError returns and clears the pending error, so each read covers the calls made since
    // the previous read.
    int getError() override { return alGetError(); }

    void generateBuffer(std::uint32_t* buffer) override { alGenBuffers(1, buffer); }

    void deleteBuffer(std::uint32_t buffer) override { alDeleteBuffers(1, &buffer); }

    void bufferData(std::uint32_t buffer, int format, const void* data, int size, int frequency) override
    {
        alBufferData(buffer, format, data, size, frequency);
    }

    void generateSource(std::uint32_t* source) override { alGenSources(1, source); }

    void deleteSource(std::uint32_t source) override { alDeleteSources(1, &source); }

    void setSourceBuffer(std::uint32_t source, std::uint32_t buffer) override
    {
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    }

    void setSourceGain(std::uint32_t source, float gain) override { alSourcef(source, AL_GAIN, gain); }

    void getSourceGain(std::uint32_t source, float* gain) override { alGetSourcef(source, AL_GAIN, gain); }

    void setSourcePitch(std::uint32_t source, float pitch) override { alSourcef(source, AL_PITCH, pitch); }

    void getSourcePitch(std::uint32_t source, float* pitch) override { alGetSourcef(source, AL_PITCH, pitch); }

    void setSourceLooping(std::uint32_t source, bool looping) override
    {
        alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    }

    void getSourceLooping(std::uint32_t source, bool* looping) override
    {
        // Seeding with the caller's value keeps that value when the query fails and writes
        // nothing.
        ALint value = *looping ? AL_TRUE : AL_FALSE;
        alGetSourcei(source, AL_LOOPING, &value);
        *looping = value != 0;
    }

    // Pan is the x of the source position; y and z are reset to 0.
    void setSourcePan(std::uint32_t source, float pan) override { alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f); }

    void getSourcePan(std::uint32_t source, float* pan) override
    {
        ALfloat y = 0.0f;
        ALfloat z = 0.0f;
        // y and z are read only to complete the call and are then discarded.
        alGetSource3f(source, AL_POSITION, pan, &y, &z);
    }

    void getSourceState(std::uint32_t source, SESourceState* state) override
    {
        // Seeded with the caller's state so a failed query leaves it as it was; an unrecognised
        // result also leaves it unchanged.
        ALint value = toAL(*state);
        alGetSourcei(source, AL_SOURCE_STATE, &value);
        switch (value)
        {
        case AL_INITIAL:
            *state = SESourceState::Initial;
            break;
        case AL_PLAYING:
            *state = SESourceState::Playing;
            break;
        case AL_PAUSED:
            *state = SESourceState::Paused;
            break;
        case AL_STOPPED:
            *state = SESourceState::Stopped;
            break;
        default:
            break;
        }
    }

    void playSource(std::uint32_t source) override { alSourcePlay(source); }

    void stopSource(std::uint32_t source) override { alSourceStop(source); }

    void pauseSource(std::uint32_t source) override { alSourcePause(source); }

    void rewindSource(std::uint32_t source) override { alSourceRewind(source); }

    void setListenerGain(float gain) override { alListenerf(AL_GAIN, gain); }

    void getListenerGain(float* gain) override { alGetListenerf(AL_GAIN, gain); }
};

} // namespace

SEAudioDevice* SEAudioDevice::platformDevice()
{
    // One device object for the process, created on first use and never deleted.
    static SEAudioDevice* device = new SEOpenALAudioDevice();
    return device;
}

// The engine's context handle is reinterpreted as the OpenAL context it wraps.
ALCcontext* SESoundEngine::openALContext() const
{
    return toAL(audioContext());
}

} // namespace platform
} // namespace KilnAudio
