#include "audio/platform/linux/SEOpenALDevice.h"

#include <AL/alext.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace KilnAudio
{
namespace platform
{

namespace
{

std::atomic<SEOpenALDevice::Output> g_output{SEOpenALDevice::kDefaultDevice};
std::atomic<void (*)()> g_missingDeviceHandler{nullptr};
std::atomic<bool> g_missingDeviceReported{false};

// The ALSA library's error handler, which prints every failed step of opening a card.
void silentAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* /*format*/,
                     ...)
{
}

void quietLibraryLogsOnce()
{
    if (std::getenv("ALSOFT_LOGLEVEL") != nullptr)
    {
        // Someone asked for OpenAL's log: the ALSA library's messages stay with it.
        return;
    }
    // OpenAL Soft reads its log level when it first initialises, at the first device opened.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL Soft loads the ALSA library itself; this is the same library, whose error handler
    // is process-wide. Without it there is nothing to quiet.
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (alsa == nullptr)
    {
        return;
    }
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetErrorHandler = int (*)(ErrorHandler);
    auto setHandler = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr)
    {
        setHandler(&silentAlsaError);
    }
    // The library stays loaded: OpenAL uses it later, and the handler lives in it.
}

// The loopback devices we opened: only they take render attributes and can be rendered.
std::mutex g_loopbackMutex;
std::vector<ALCdevice*>& loopbackDevices()
{
    static auto* devices = new std::vector<ALCdevice*>();
    return *devices;
}

bool isLoopback(ALCdevice* device)
{
    std::lock_guard<std::mutex> lock(g_loopbackMutex);
    const auto& devices = loopbackDevices();
    return device != nullptr && std::find(devices.begin(), devices.end(), device) != devices.end();
}

const ALCint kLoopbackAttributes[] = {ALC_FREQUENCY,
                                      SEOpenALDevice::kLoopbackFrequency,
                                      ALC_FORMAT_CHANNELS_SOFT,
                                      ALC_STEREO_SOFT,
                                      ALC_FORMAT_TYPE_SOFT,
                                      ALC_SHORT_SOFT,
                                      0};

} // namespace

void SEOpenALDevice::setOutput(Output output)
{
    g_output.store(output);
}

SEOpenALDevice::Output SEOpenALDevice::output()
{
    return g_output.load();
}

void SEOpenALDevice::setMissingDeviceHandler(void (*handler)())
{
    g_missingDeviceHandler.store(handler);
}

void SEOpenALDevice::quietLibraryLogs()
{
    static std::once_flag once;
    std::call_once(once, quietLibraryLogsOnce);
}

ALCdevice* SEOpenALDevice::openDevice()
{
    quietLibraryLogs();
    switch (g_output.load())
    {
    case kDefaultDevice:
    {
        ALCdevice* device = alcOpenDevice(nullptr);
        if (device == nullptr && !g_missingDeviceReported.exchange(true))
        {
            if (void (*handler)() = g_missingDeviceHandler.load())
            {
                handler();
            }
        }
        return device;
    }
    case kLoopbackDevice:
    {
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        ALCdevice* device = open != nullptr ? open(nullptr) : nullptr;
        if (device != nullptr)
        {
            std::lock_guard<std::mutex> lock(g_loopbackMutex);
            loopbackDevices().push_back(device);
        }
        return device;
    }
    case kNoDevice:
        break;
    }
    return nullptr;
}

const ALCint* SEOpenALDevice::contextAttributes(ALCdevice* device)
{
    return isLoopback(device) ? kLoopbackAttributes : nullptr;
}

void SEOpenALDevice::closeDevice(ALCdevice* device)
{
    if (device == nullptr)
    {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_loopbackMutex);
        auto& devices = loopbackDevices();
        devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
    }
    alcCloseDevice(device);
}

bool SEOpenALDevice::renderSamples(ALCdevice* device, std::int16_t* out, int frames)
{
    if (!isLoopback(device) || out == nullptr || frames < 0)
    {
        return false;
    }
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
    if (render == nullptr)
    {
        return false;
    }
    render(device, out, frames);
    return alcGetError(device) == ALC_NO_ERROR;
}

} // namespace platform
} // namespace KilnAudio
