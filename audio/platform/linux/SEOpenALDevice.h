#pragma once
// Where OpenAL output goes. Normally the system's default playback device; a program without
// a sound card (tests, a server) may choose a loopback device, which mixes only when asked to
// render and so lets a test see the samples an engine produced, or no device at all, which
// makes an engine run silent exactly as on a machine without sound.
//
// The choice applies to devices opened after it is made.

// Callers that choose the output work with OpenAL's sources and contexts too.
#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>

namespace KilnAudio
{
namespace platform
{

class SEOpenALDevice
{
public:
    enum Output
    {
        kDefaultDevice,
        kLoopbackDevice, // 16-bit stereo at kLoopbackFrequency, rendered on demand
        kNoDevice,
    };
    static constexpr int kLoopbackFrequency = 44100;

    static void setOutput(Output output);
    static Output output();

    // Opens a device for the current choice; null when there is none (or the choice is kNoDevice).
    // The first default device that cannot be opened calls the missing-device handler, once
    // per process.
    static ALCdevice* openDevice();
    // Called (on the thread that tried) the first time the system's default device cannot be
    // opened; play goes on silent. Null: nobody is told.
    static void setMissingDeviceHandler(void (*handler)());
    // Keeps the sound libraries' own diagnostics (OpenAL Soft's log, the ALSA library's error
    // messages) off standard error, unless ALSOFT_LOGLEVEL asks for OpenAL's log. openDevice
    // does this on its first call; a program calls it first, before it starts threads, since
    // it may set ALSOFT_LOGLEVEL in the environment.
    static void quietLibraryLogs();
    // The attributes a context on this device needs: null for an ordinary device, the render
    // format for a loopback device.
    static const ALCint* contextAttributes(ALCdevice* device);
    // Closes a device opened by openDevice.
    static void closeDevice(ALCdevice* device);
    // Mixes the given number of 16-bit stereo frames of a loopback device into out (2 values
    // per frame). False when the device is no loopback device of ours.
    static bool renderSamples(ALCdevice* device, std::int16_t* out, int frames);
};

} // namespace platform
} // namespace KilnAudio
