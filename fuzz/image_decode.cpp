// fuzz-module: kiln_core
// The image decoders on untrusted bytes. The first byte picks the path: even bytes go to the
// platform decoder (PNG, JPEG, TIFF, WebP recognised by their bytes), odd ones to the WebP
// path. A GPU limit of 1024 pixels per side is installed first, as the running program has
// one once its GL view exists; without it a crafted header could ask for gigabytes.
#include "FuzzSupport.h"

#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLImage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
const char* fakeGetString(unsigned int /*name*/)
{
    return "";
}
void fakeGetInteger(unsigned int name, int* value)
{
    *value = name == 0x0D33 ? 1024 : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    static const bool limited = []
    {
        kiln::KLConfiguration::setGLQueries({fakeGetString, fakeGetInteger});
        kiln::KLConfiguration::sharedConfiguration()->gatherGPUInfo();
        return true;
    }();
    (void)limited;
    if (size < 1 || size > (1u << 20))
    {
        return 0;
    }
    const kiln::KLImage::EImageFormat format =
        (data[0] & 1) != 0 ? kiln::KLImage::kImageFormatWEBP : kiln::KLImage::kImageFormatPNG;
    // A private copy: the decoders must not depend on bytes beyond the given length.
    unsigned char* bytes = new unsigned char[size];
    std::memcpy(bytes, data + 1, size - 1);
    kiln::KLImage* image = new kiln::KLImage();
    const bool ok = image->initWithImageData(bytes, static_cast<int>(size - 1), format);
    if (ok)
    {
        const size_t length = static_cast<size_t>(image->getWidth()) * image->getHeight() * 4;
        if (length == 0 || image->getData() == nullptr || image->getWidth() > 1024 || image->getHeight() > 1024)
        {
            std::abort();
        }
        volatile unsigned char sink = image->getData()[0];
        sink = sink + image->getData()[length - 1];
    }
    else if (image->getData() != nullptr || image->getWidth() != 0)
    {
        std::abort();
    }
    image->release();
    delete[] bytes;
    return 0;
}
