// fuzz-module: kiln_core
// PVR texture headers on untrusted bytes, without GL: the header is read and the levels cut
// for a GPU that takes everything and for one that takes nothing. KLZ and gzip wrappers are
// recognised by their bytes and unwrapped first, as the loader does by the file name. Every
// level must lie inside the data, and its bytes are read to let the address checker see it.
#include "FuzzSupport.h"

#include "kiln/support/ZipUtils.h"
#include "kiln/textures/KLTexturePVR.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

unsigned int touchLevels(const kiln::KLTexturePVR& pvr, const unsigned char* data, size_t size)
{
    unsigned int sum = 0;
    for (unsigned int i = 0; i < pvr.getNumberOfMipmaps(); ++i)
    {
        const kiln::KLPVRMipmap& level = pvr.getMipmap(i);
        if (level.address < data || level.address + level.len > data + size)
        {
            std::abort();
        }
        for (unsigned int j = 0; j < level.len; ++j)
        {
            sum += level.address[j];
        }
    }
    return sum;
}

void parse(const unsigned char* data, size_t size)
{
    // A private copy of exactly the given length, so that reading one byte too far is caught.
    std::vector<unsigned char> bytes(data, data + size);
    const kiln::KLPVRSupport supports[] = {{true, true, true}, {false, false, false}};
    for (const kiln::KLPVRSupport& support : supports)
    {
        kiln::KLTexturePVR* pvr = new kiln::KLTexturePVR();
        if (pvr->unpackPVRData(bytes.data(), bytes.size(), support))
        {
            volatile unsigned int sum = touchLevels(*pvr, bytes.data(), bytes.size());
            (void)sum;
        }
        pvr->release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    if (size > (1u << 20))
    {
        return 0;
    }
    parse(data, size);

    // Deflate expands at most about 1032 times: small inputs keep the unwrapped data small.
    if (size > 4096)
    {
        return 0;
    }
    unsigned char* inflated = nullptr;
    int length = -1;
    if (size >= 4 && (std::memcmp(data, "KLZ!", 4) == 0 || std::memcmp(data, "KLZp", 4) == 0))
    {
        length = kiln::ZipUtils::klInflateKLZBuffer(data, size, &inflated);
    }
    else if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B)
    {
        length = kiln::ZipUtils::klInflateMemoryWithHint(data, static_cast<unsigned int>(size), &inflated, 4096);
    }
    if (length > 0 && inflated != nullptr)
    {
        parse(inflated, static_cast<size_t>(length));
    }
    delete[] inflated;
    return 0;
}
