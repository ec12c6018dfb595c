// fuzz-module: kiln_core
// The KLZ container reader on untrusted bytes. A key is set once so that the decryption of
// "KLZp" bodies is exercised too.
#include "FuzzSupport.h"

#include "kiln/support/ZipUtils.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    static const bool keySet = []
    {
        const unsigned int key[4] = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
        kiln::ZipUtils::klSetKLZEncryptionKey(key);
        return true;
    }();
    (void)keySet;
    unsigned char* out = nullptr;
    const int length = kiln::ZipUtils::klInflateKLZBuffer(data, size, &out);
    if (length < -1 || (length > 0) != (out != nullptr))
        std::abort();
    volatile unsigned char sink = 0;
    if (length > 0)
        sink = sink + out[0] + out[length - 1];
    delete[] out;
    return 0;
}
