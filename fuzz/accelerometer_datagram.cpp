// fuzz-module: kiln_core
// The accelerometer simulator's datagrams, which come from the network, fed arbitrary bytes.
#include "FuzzSupport.h"

#include "kiln/platform/linux/AccelerometerSimulation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    const std::optional<kiln::KLAcceleration> sample =
        kiln::parseAccelerometerDatagram(reinterpret_cast<const char*>(data), size);
    if (sample)
    {
        // Use the result so nothing is optimised away.
        volatile double sink = sample->x + sample->y + sample->z + sample->timestamp;
        (void)sink;
    }
    return 0;
}
