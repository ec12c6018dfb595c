// KLImage's platform half on Linux: the decoders and the text rasteriser of this folder.
#include "kiln/platform/KLImage.h"

#include "kiln/platform/linux/KLImageDecoders.h"
#include "kiln/platform/linux/KLTextRasterizer.h"

namespace kiln
{

// Picks the decoder from the leading bytes, so the file name or extension plays no part. An
// Unknown kind, or any decoder failure, returns false before setPixels, leaving the image
// untouched. Releasing the unique_ptr hands the buffer to setPixels, so `decoded` does not free it
// when it goes out of scope.
bool KLImage::initWithPlatformData(const unsigned char* pData, unsigned long nDataLen)
{
    KLDecodedImage decoded;
    bool ok = false;
    switch (klSniffImageKind(pData, nDataLen))
    {
    case KLEncodedImageKind::PNG:
        ok = klDecodePNG(pData, nDataLen, decoded);
        break;
    case KLEncodedImageKind::JPEG:
        ok = klDecodeJPEG(pData, nDataLen, decoded);
        break;
    case KLEncodedImageKind::TIFF:
        ok = klDecodeTIFF(pData, nDataLen, decoded);
        break;
    // Premultiplied here so that a WebP loaded this way matches PNG, JPEG and TIFF, which the
    // decoders premultiply when the image has alpha.
    case KLEncodedImageKind::WebP:
        // Through the platform path WebP is a platform image like the others.
        ok = klDecodeWebP(pData, nDataLen, true, decoded);
        break;
    case KLEncodedImageKind::Unknown:
        break;
    }
    if (!ok)
    {
        return false;
    }
    setPixels(decoded.pixels.release(), decoded.width, decoded.height, decoded.hasAlpha);
    return true;
}

// A null pointer or a length of zero or less is refused before the int becomes a size_t, where a
// negative length would turn into a huge size. The decoder keeps straight colours here, unlike the
// platform path.
bool KLImage::initWithWebpData(void* pData, int nDataLen)
{
    if (pData == nullptr || nDataLen <= 0)
    {
        return false;
    }
    KLDecodedImage decoded;
    if (!klDecodeWebP(static_cast<const unsigned char*>(pData), static_cast<size_t>(nDataLen), false, decoded))
    {
        return false;
    }
    setPixels(decoded.pixels.release(), decoded.width, decoded.height, false);
    return true;
}

// Copies the text, colour, shadow and stroke settings into one request for the rasteriser. A
// failed rasterise returns false and leaves the image as it was. The bitmap is always marked as
// having alpha.
bool KLImage::initWithStringShadowStroke(const char* pText, int nWidth, int nHeight, int eAlignMask,
                                         const char* pFontName, int nSize, float textTintR, float textTintG,
                                         float textTintB, bool shadow, float shadowOffsetX, float shadowOffsetY,
                                         float /*shadowOpacity*/, float shadowBlur, bool stroke, float strokeR,
                                         float strokeG, float strokeB, float strokeSize)
{
    KLTextRequest request;
    request.width = nWidth;
    request.height = nHeight;
    request.alignment = eAlignMask;
    request.fillRed = textTintR;
    request.fillGreen = textTintG;
    request.fillBlue = textTintB;
    request.shadow = shadow;
    request.shadowOffsetX = shadowOffsetX;
    request.shadowOffsetY = shadowOffsetY;
    request.shadowBlur = shadowBlur;
    request.stroke = stroke;
    request.strokeRed = strokeR;
    request.strokeGreen = strokeG;
    request.strokeBlue = strokeB;
    request.strokeSize = strokeSize;
    KLTextBitmap bitmap;
    if (!KLTextRasterizer::rasterize(pText, pFontName, nSize, request, bitmap))
    {
        return false;
    }
    setPixels(bitmap.pixels.release(), bitmap.width, bitmap.height, true);
    return true;
}

} // namespace kiln
