// fuzz-module: kiln_core
// Base64 decoding of untrusted text (particle textures, tile-map layers).
#include "FuzzSupport.h"

#include "kiln/support/base64.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    unsigned char* out = nullptr;
    const int length = kiln::base64Decode(data, static_cast<unsigned int>(size), &out);
    // Aborting turns any break of the decoder's contract into a finding: a negative length, a
    // buffer present without a length or missing with one, or more than three quarters of the
    // input (8 characters allow at most 6 bytes).
    if (length < 0 || (length > 0) != (out != nullptr) || static_cast<size_t>(length) > size * 3 / 4)
        std::abort();
    volatile unsigned char sink = 0;
    // Reading the first and last bytes lets the sanitizers catch a buffer shorter than the stated
    // length.
    if (length > 0)
        sink = sink + out[0] + out[length - 1];
    delete[] out;
    return 0;
}
