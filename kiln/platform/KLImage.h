#pragma once
// A decoded image: one tightly packed buffer of 8-bit R, G, B, A pixels, rows top to bottom,
// with the flags that tell the texture code whether the fourth byte is meaningful and
// whether the colours are already multiplied by alpha. It is made from encoded bytes (the
// platform decoder recognises PNG, JPEG, TIFF and WebP by their first bytes), from WebP
// bytes, from raw RGBA pixels or from text rasterised with a font, and it lives only while a
// texture is made from it. Every initialiser returns false on bad input and then leaves the
// image without data. Main thread only.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLImage : public KLObject
{
public:
    // How a caller says the bytes are encoded. Only WebP and raw data change the path; every
    // other code goes to the platform decoder, which looks at the bytes itself.
    enum EImageFormat
    {
        kImageFormatJPEG = 0,
        kImageFormatPNG = 1,
        kImageFormatTIFF = 2,
        kImageFormatWEBP = 3,
        kImageFormatRawData = 4,
        kImageFormatUnknown = 5,
    };

    KLImage();
    ~KLImage() override;

    virtual unsigned short getWidth() { return m_nWidth; }
    virtual unsigned short getHeight() { return m_nHeight; }
    virtual int getBitsPerComponent() { return m_nBitsPerComponent; }

    unsigned char* getData() { return m_pData; }
    bool hasAlpha() { return m_bHasAlpha; }
    bool isPremultipliedAlpha() { return m_bPreMulti; }

    // The file is found through the file utilities and read whole.
    bool initWithImageFile(const char* strPath, EImageFormat imageType = kImageFormatPNG);
    // Width, height and bits per component are used by raw data only.
    bool initWithImageData(void* pData, int nDataLen, EImageFormat eFmt = kImageFormatUnknown, int nWidth = 0,
                           int nHeight = 0, int nBitsPerComponent = 8);
    // Takes exactly width x height x 4 bytes; any other length is refused, so a short buffer
    // is never read past its end. Straight (not premultiplied) alpha.
    bool initWithRawData(void* pData, int nDataLen, int nWidth, int nHeight, int nBitsPerComponent);
    // Straight alpha, whatever the image carries.
    bool initWithWebpData(void* pData, int nDataLen);

    // Rasterises UTF-8 text; the result is premultiplied. A width or height of 0 leaves that
    // direction unconstrained. The alignment code is one byte: the high nibble places the text
    // vertically (1 top, 2 bottom, 3 centre), the low nibble aligns it horizontally (1 left,
    // 2 right, 3 centre). The font name may be a font file name; its last path component
    // without extension names the font. The shadow opacity is accepted and not used.
    bool initWithStringShadowStroke(const char* pText, int nWidth, int nHeight, int eAlignMask, const char* pFontName,
                                    int nSize, float textTintR = 1.0f, float textTintG = 1.0f, float textTintB = 1.0f,
                                    bool shadow = false, float shadowOffsetX = 0.0f, float shadowOffsetY = 0.0f,
                                    float shadowOpacity = 0.0f, float shadowBlur = 0.0f, bool stroke = false,
                                    float strokeR = 1.0f, float strokeG = 1.0f, float strokeB = 1.0f,
                                    float strokeSize = 1.0f);

    // Whether an image of this size may be allocated: both sides non-zero and no larger than
    // the GPU's maximum texture size once that is known, and always within the 16-bit size
    // fields. Decoders ask before they allocate, so a crafted header cannot demand a huge
    // buffer.
    static bool isAllowedSize(unsigned long width, unsigned long height);

private:
    KLImage(const KLImage&) = delete;
    KLImage& operator=(const KLImage&) = delete;

    // The platform decoder: PNG, JPEG, TIFF and WebP recognised by their bytes; images with
    // alpha come premultiplied.
    bool initWithPlatformData(const unsigned char* pData, unsigned long nDataLen);
    // Takes over a filled buffer of width x height x 4 bytes.
    void setPixels(unsigned char* pData, unsigned int width, unsigned int height, bool premultiplied);

    unsigned short m_nWidth;
    unsigned short m_nHeight;
    int m_nBitsPerComponent;
    unsigned char* m_pData;
    bool m_bHasAlpha;
    bool m_bPreMulti;
};

} // namespace kiln
