#include "kiln/platform/KLImage.h"

#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLFileUtils.h"

#include <climits>
#include <cstring>

namespace kiln
{

namespace
{
// The width and height fields hold 16 bits.
constexpr unsigned long kLargestSide = 0xFFFF;
// No GPU this engine runs on takes a texture larger than 16384 x 16384; until the real limit is
// known this keeps a lying header from asking for gigabytes before decoding even starts.
constexpr unsigned long kLargestArea = 16384ul * 16384ul;
} // namespace

KLImage::KLImage()
    : m_nWidth(0), m_nHeight(0), m_nBitsPerComponent(0), m_pData(nullptr), m_bHasAlpha(false), m_bPreMulti(false)
{
}

KLImage::~KLImage()
{
    delete[] m_pData;
}

bool KLImage::isAllowedSize(unsigned long width, unsigned long height)
{
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide ||
        width * height > kLargestArea)
    {
        return false;
    }
    const int maxTextureSize = KLConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (maxTextureSize > 0 &&
        (width > static_cast<unsigned long>(maxTextureSize) || height > static_cast<unsigned long>(maxTextureSize)))
    {
        return false;
    }
    // Both sides fit 16 bits, so width x height x 4 stays below 2^34: no overflow of the
    // 64-bit size, and within what size_t addresses.
    return true;
}

void KLImage::setPixels(unsigned char* pData, unsigned int width, unsigned int height, bool premultiplied)
{
    delete[] m_pData;
    m_pData = pData;
    m_nWidth = static_cast<unsigned short>(width);
    m_nHeight = static_cast<unsigned short>(height);
    m_nBitsPerComponent = 8;
    m_bHasAlpha = true;
    m_bPreMulti = premultiplied;
}

bool KLImage::initWithImageFile(const char* strPath, EImageFormat imageType)
{
    if (strPath == nullptr)
    {
        return false;
    }
    unsigned long size = 0;
    unsigned char* bytes = KLFileUtils::sharedFileUtils()->getFileData(strPath, "rb", &size);
    bool ok = false;
    // The length travels as an int; a file too large for it cannot be an image we load.
    if (bytes != nullptr && size > 0 && size <= static_cast<unsigned long>(INT_MAX))
    {
        ok = initWithImageData(bytes, static_cast<int>(size), imageType, 0, 0, 8);
    }
    delete[] bytes;
    return ok;
}

bool KLImage::initWithImageData(void* pData, int nDataLen, EImageFormat eFmt, int nWidth, int nHeight,
                                int nBitsPerComponent)
{
    if (pData == nullptr || nDataLen <= 0)
    {
        return false;
    }
    switch (eFmt)
    {
    case kImageFormatWEBP:
        return initWithWebpData(pData, nDataLen);
    case kImageFormatRawData:
        return initWithRawData(pData, nDataLen, nWidth, nHeight, nBitsPerComponent);
    default:
        return initWithPlatformData(static_cast<const unsigned char*>(pData), static_cast<unsigned long>(nDataLen));
    }
}

bool KLImage::initWithRawData(void* pData, int nDataLen, int nWidth, int nHeight, int nBitsPerComponent)
{
    if (pData == nullptr || nWidth <= 0 || nHeight <= 0 ||
        !isAllowedSize(static_cast<unsigned long>(nWidth), static_cast<unsigned long>(nHeight)))
    {
        return false;
    }
    const size_t size = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4;
    if (nDataLen < 0 || static_cast<size_t>(nDataLen) != size)
    {
        return false;
    }
    unsigned char* pixels = new unsigned char[size];
    std::memcpy(pixels, pData, size);
    setPixels(pixels, static_cast<unsigned int>(nWidth), static_cast<unsigned int>(nHeight), false);
    m_nBitsPerComponent = nBitsPerComponent;
    return true;
}

} // namespace kiln
