// fuzz-module: kiln_core
// The point, size and rectangle text forms of property lists, fed arbitrary bytes.
#include "FuzzSupport.h"

#include "kiln/base/KLGeometry.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const kiln::KLPoint point = kiln::KLPointFromString(text.c_str());
    const kiln::KLSize extent = kiln::KLSizeFromString(text.c_str());
    const kiln::KLRect rect = kiln::KLRectFromString(text.c_str());
    // Use the results so nothing is optimised away.
    volatile float sink = point.x + point.y + extent.width + extent.height + rect.origin.x + rect.size.height;
    (void)sink;
    return 0;
}
