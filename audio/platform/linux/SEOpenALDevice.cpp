#include "audio/platform/linux/SEOpenALDevice.h"

#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace KilnAudio
{
namespace platform
{

namespace
{

std::atomic<SEOpenALDevice::Output> g_output{SEOpenALDevice::kDefaultDevice};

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

ALCdevice* SEOpenALDevice::openDevice()
{
    switch (g_output.load())
    {
    case kDefaultDevice:
        return alcOpenDevice(nullptr);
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
