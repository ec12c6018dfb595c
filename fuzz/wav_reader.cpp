// fuzz-module: kiln_audio
// The WAVE parser over arbitrary bytes: it must never read outside the image, and what it
// reports must lie inside the image.
#include "FuzzSupport.h"

#include "audio/platform/linux/SEAudioFileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    KilnAudio::platform::SEWaveLayout layout;
    if (KilnAudio::platform::seParseWave(data, size, &layout))
    {
        if (layout.dataOffset > size || layout.availableBytes > size - layout.dataOffset ||
            layout.availableBytes > layout.dataByteCount || layout.format.channelsPerFrame == 0)
        {
            std::abort();
        }
        // Touch every reported sample byte so the sanitizer sees any bad range.
        volatile std::uint8_t sum = 0;
        for (std::uint64_t i = 0; i < layout.availableBytes; ++i)
        {
            sum = static_cast<std::uint8_t>(sum + data[layout.dataOffset + i]);
        }
    }
    return 0;
}
