// fuzz-module: kiln_core
// In-memory zlib/gzip inflation of untrusted data (embedded particle textures, tile-map layers).
// The first byte picks the size hint, so tiny, zero and default hints are all exercised.
#include "FuzzSupport.h"

#include "kiln/support/ZipUtils.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    if (size < 1)
        return 0;
    static const unsigned int hints[4] = {0, 1, 100, 256 * 1024};
    const unsigned int hint = hints[data[0] & 3];
    unsigned char* out = nullptr;
    const int length =
        kiln::ZipUtils::klInflateMemoryWithHint(data + 1, static_cast<unsigned int>(size - 1), &out, hint);
    if ((length > 0) != (out != nullptr) || length < 0)
        std::abort();
    // The whole claimed length must be ours to read.
    volatile unsigned char sink = 0;
    if (length > 0)
        sink = sink + out[0] + out[length - 1];
    delete[] out;
    return 0;
}
