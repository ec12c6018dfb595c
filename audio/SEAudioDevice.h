#pragma once
// The sound device as the effects engine sees it: an output with a context, buffers of
// samples, sources that play them, and one listener. Buffers and sources are small integer
// names; errors are the device's own codes (0 for none), collected and cleared by getError.
// Every operation works on the context that is current, as the device's library does.
//
// The engine makes one call here per device operation, so that the order of operations the
// device sees is the engine's own. The platform's implementation lives beside the platform
// layer; a test can stand in a device of its own.

#include <cstdint>

namespace KilnAudio
{
namespace platform
{

// Handles of the platform's objects; never defined here.
class SEAudioOutput;
class SEAudioContext;

// Formats of sample data: 8-bit unsigned or 16-bit signed little-endian samples, one channel
// or two interleaved (the values the device's library uses for them).
enum : int
{
    kSEFormatMono8 = 0x1100,
    kSEFormatMono16 = 0x1101,
    kSEFormatStereo8 = 0x1102,
    kSEFormatStereo16 = 0x1103,
};

// The error code that stands for no error.
constexpr int kSENoDeviceError = 0;

enum class SESourceState
{
    Initial,
    Playing,
    Paused,
    Stopped,
};

class SEAudioDevice
{
public:
    // The platform's device (OpenAL); it lives until the process ends.
    static SEAudioDevice* platformDevice();

    // Output and context. applyMixerOutputRate asks the platform's mixer for that output rate
    // where the platform has such a setting. openOutput answers null when there is no device.
    virtual void applyMixerOutputRate(float sampleRate) = 0;
    virtual SEAudioOutput* openOutput() = 0;
    virtual void closeOutput(SEAudioOutput* output) = 0;
    virtual SEAudioContext* createContext(SEAudioOutput* output) = 0;
    virtual void destroyContext(SEAudioContext* context) = 0;
    virtual SEAudioContext* currentContext() = 0;
    // Null detaches the current context.
    virtual void makeContextCurrent(SEAudioContext* context) = 0;

    // The error of the operations since the last call, which clears it.
    virtual int getError() = 0;

    // Buffers. A failed generation leaves the name as it was.
    virtual void generateBuffer(std::uint32_t* buffer) = 0;
    virtual void deleteBuffer(std::uint32_t buffer) = 0;
    // The device copies the data.
    virtual void bufferData(std::uint32_t buffer, int format, const void* data, int size, int frequency) = 0;

    // Sources. A getter leaves the value as it was when the device cannot answer.
    virtual void generateSource(std::uint32_t* source) = 0;
    virtual void deleteSource(std::uint32_t source) = 0;
    // Buffer 0 detaches the source's buffer.
    virtual void setSourceBuffer(std::uint32_t source, std::uint32_t buffer) = 0;
    virtual void setSourceGain(std::uint32_t source, float gain) = 0;
    virtual void getSourceGain(std::uint32_t source, float* gain) = 0;
    virtual void setSourcePitch(std::uint32_t source, float pitch) = 0;
    virtual void getSourcePitch(std::uint32_t source, float* pitch) = 0;
    virtual void setSourceLooping(std::uint32_t source, bool looping) = 0;
    virtual void getSourceLooping(std::uint32_t source, bool* looping) = 0;
    // The pan is the x of the source's position (pan, 0, 0).
    virtual void setSourcePan(std::uint32_t source, float pan) = 0;
    virtual void getSourcePan(std::uint32_t source, float* pan) = 0;
    virtual void getSourceState(std::uint32_t source, SESourceState* state) = 0;
    virtual void playSource(std::uint32_t source) = 0;
    virtual void stopSource(std::uint32_t source) = 0;
    virtual void pauseSource(std::uint32_t source) = 0;
    virtual void rewindSource(std::uint32_t source) = 0;

    // The listener: the gain of everything the context plays.
    virtual void setListenerGain(float gain) = 0;
    virtual void getListenerGain(float* gain) = 0;

protected:
    SEAudioDevice() = default;
    ~SEAudioDevice() = default;
    SEAudioDevice(const SEAudioDevice&) = delete;
    SEAudioDevice& operator=(const SEAudioDevice&) = delete;
};

} // namespace platform
} // namespace KilnAudio
