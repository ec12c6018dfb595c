/*
 * Creates GL textures from raw pixels, decoded images, rendered text and PVR or ETC files, and
 * records their pixel size, content size and format. initWithImage picks a pixel format, repacks
 * the image's four-byte pixels with klTexture2DConvertRGBA8888 and passes them to initWithData,
 * which creates the GL texture and uploads the pixels. initWithString renders text into an image
 * and goes through initWithImage. The file loaders take the GL texture name from their loader
 * object instead. Two file-wide settings are read only at initialisation: the pixel format for
 * images with alpha, and whether PVR data is premultiplied. Both must be set before the textures
 * they should affect are created.
 */
#include "kiln/textures/KLTexture2D.h"

#include "kiln/base/KLNumbers.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLDirectorCalls.h"
#include "kiln/platform/KLImage.h"
#include "kiln/textures/KLFontDefinition.h"
#include "kiln/textures/KLTextureETC.h"
#include "kiln/textures/KLTexturePVR.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace kiln
{

namespace
{

// initWithImage reads this for every image with alpha; setDefaultAlphaPixelFormat changes it.
KLTexture2DPixelFormat s_defaultAlphaPixelFormat = kKLTexture2DPixelFormat_Default;
// Copied into each texture made by initWithPVRFile; PVRImagesHavePremultipliedAlpha changes it.
bool s_PVRHaveAlphaPremultiplied = false;

// The GL upload parameters of the uncompressed formats; false for the others.
bool glFormatAndType(KLTexture2DPixelFormat format, GLenum* glFormat, GLenum* glType)
{
    // The internal format passed to glTexImage2D is the same as the data format, as the unsized GL
    // formats require.
    switch (format)
    {
    case kKLTexture2DPixelFormat_RGBA8888:
        *glFormat = GL_RGBA;
        *glType = GL_UNSIGNED_BYTE;
        return true;
    case kKLTexture2DPixelFormat_RGB888:
        *glFormat = GL_RGB;
        *glType = GL_UNSIGNED_BYTE;
        return true;
    case kKLTexture2DPixelFormat_RGB565:
        *glFormat = GL_RGB;
        *glType = GL_UNSIGNED_SHORT_5_6_5;
        return true;
    case kKLTexture2DPixelFormat_A8:
        *glFormat = GL_ALPHA;
        *glType = GL_UNSIGNED_BYTE;
        return true;
    case kKLTexture2DPixelFormat_I8:
        *glFormat = GL_LUMINANCE;
        *glType = GL_UNSIGNED_BYTE;
        return true;
    case kKLTexture2DPixelFormat_AI88:
        *glFormat = GL_LUMINANCE_ALPHA;
        *glType = GL_UNSIGNED_BYTE;
        return true;
    case kKLTexture2DPixelFormat_RGBA4444:
        *glFormat = GL_RGBA;
        *glType = GL_UNSIGNED_SHORT_4_4_4_4;
        return true;
    case kKLTexture2DPixelFormat_RGB5A1:
        *glFormat = GL_RGBA;
        *glType = GL_UNSIGNED_SHORT_5_5_5_1;
        return true;
    default:
        return false;
    }
}

// The largest of 8, 4, 2 and 1 that divides the row length, so rows stay tightly packed.
GLint unpackAlignmentForRow(uint64_t bytesPerRow)
{
    // Example: a row of 3 RGB888 pixels is 9 bytes and gets alignment 1; a row of 10 RGBA4444
    // pixels is 20 bytes and gets 4.
    if (bytesPerRow % 8 == 0)
    {
        return 8;
    }
    if (bytesPerRow % 4 == 0)
    {
        return 4;
    }
    if (bytesPerRow % 2 == 0)
    {
        return 2;
    }
    return 1;
}

void putWord(unsigned char* out, uint16_t value)
{
    std::memcpy(out, &value, sizeof(value));
}

// Luminance with integer weights that sum to 256, so white stays 255.
unsigned char luminance(const unsigned char* p)
{
    // Example: white gives (256 * 255 + 128) >> 8 = 255; adding 128 rounds to the nearest value.
    return static_cast<unsigned char>((77u * p[0] + 150u * p[1] + 29u * p[2] + 128u) >> 8);
}

// The image's format code for the text renderer's alignment byte: vertical placement in the
// high nibble (1 top, 3 centre, 2 bottom), horizontal in the low one (1 left, 3 centre,
// 2 right). -1 when the vertical alignment has no code.
int imageAlignmentCode(int vertical, int horizontal)
{
    int high = 0;
    switch (vertical)
    {
    case 0:
        high = 1;
        break;
    case 1:
        high = 3;
        break;
    case 2:
        high = 2;
        break;
    default:
        return -1;
    }
    // Any horizontal value other than 0 and 1 is placed right.
    int low = 2;
    if (horizontal == 1)
    {
        low = 3;
    }
    else if (horizontal == 0)
    {
        low = 1;
    }
    // Example: vertical 1 and horizontal 1 give (3 << 4) | 3 = 0x33.
    return (high << 4) | low;
}

} // namespace

size_t klTexture2DConvertedSize(KLTexture2DPixelFormat target, size_t pixelCount)
{
    switch (target)
    {
    case kKLTexture2DPixelFormat_RGB565:
    case kKLTexture2DPixelFormat_RGBA4444:
    case kKLTexture2DPixelFormat_RGB5A1:
    case kKLTexture2DPixelFormat_AI88:
        return pixelCount * 2;
    case kKLTexture2DPixelFormat_RGB888:
        return pixelCount * 3;
    case kKLTexture2DPixelFormat_A8:
    case kKLTexture2DPixelFormat_I8:
        return pixelCount;
    // RGBA8888 and the compressed formats fall to this case and give 0. initWithImage takes 0 as
    // "upload the source as it is"; klTexture2DConvertRGBA8888 takes it as an unsupported target.
    default:
        return 0;
    }
}

bool klTexture2DConvertRGBA8888(const unsigned char* rgba, size_t pixelCount, KLTexture2DPixelFormat target,
                                unsigned char* out)
{
    // Asking for the size of one pixel checks the target before any byte of out is written.
    if (klTexture2DConvertedSize(target, 1) == 0)
    {
        return false;
    }
    for (size_t i = 0; i < pixelCount; ++i)
    {
        const unsigned char* p = rgba + i * 4;
        const unsigned int r = p[0];
        const unsigned int g = p[1];
        const unsigned int b = p[2];
        const unsigned int a = p[3];
        switch (target)
        {
        case kKLTexture2DPixelFormat_RGB565:
            // Each channel keeps its top bits: r 255, g 128, b 0 give (31 << 11) | (32 << 5) | 0 =
            // 0xFC00. putWord stores the 16-bit value in the machine's byte order.
            putWord(out + i * 2, static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
            break;
        case kKLTexture2DPixelFormat_RGBA4444:
            putWord(out + i * 2,
                    static_cast<uint16_t>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4)));
            break;
        case kKLTexture2DPixelFormat_RGB5A1:
            putWord(out + i * 2,
                    static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7)));
            break;
        case kKLTexture2DPixelFormat_RGB888:
            out[i * 3] = p[0];
            out[i * 3 + 1] = p[1];
            out[i * 3 + 2] = p[2];
            break;
        case kKLTexture2DPixelFormat_A8:
            out[i] = p[3];
            break;
        case kKLTexture2DPixelFormat_I8:
            out[i] = luminance(p);
            break;
        case kKLTexture2DPixelFormat_AI88:
            out[i * 2] = luminance(p);
            out[i * 2 + 1] = p[3];
            break;
        default:
            return false;
        }
    }
    return true;
}

KLTexture2D::KLTexture2D()
    : m_ePixelFormat(kKLTexture2DPixelFormat_Default), m_uPixelsWide(0), m_uPixelsHigh(0), m_uName(0), m_fMaxS(0.0f),
      m_fMaxT(0.0f), m_bHasPremultipliedAlpha(false), m_bHasMipmaps(false), m_pShaderProgram(nullptr)
{
}

KLTexture2D::~KLTexture2D()
{
    // The texture holds one reference to its shader program and owns its GL texture name.
    if (m_pShaderProgram != nullptr)
    {
        m_pShaderProgram->release();
    }
    if (m_uName != 0)
    {
        klGLDeleteTexture(m_uName);
    }
}

KLSize KLTexture2D::getContentSize()
{
    // Content size is stored in pixels and reported in points: 200 pixels at a scale of 2 give
    // 100.
    const float scale = klDirectorCalls().contentScaleFactor();
    return KLSize(m_tContentSize.width / scale, m_tContentSize.height / scale);
}

void KLTexture2D::setShaderProgram(KLGLProgram* program)
{
    // Retaining before releasing keeps the program alive when the same program is set again.
    if (program != nullptr)
    {
        program->retain();
    }
    if (m_pShaderProgram != nullptr)
    {
        m_pShaderProgram->release();
    }
    m_pShaderProgram = program;
}

bool KLTexture2D::initWithData(const void* data, KLTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                               unsigned int pixelsHigh, const KLSize& contentSize)
{
    const int bitsPerPixel = bitsPerPixelForFormat(pixelFormat);
    // Formats without a known size leave the unpack alignment unchanged. The 64-bit product keeps
    // wide rows from overflowing.
    if (bitsPerPixel > 0)
    {
        const uint64_t bytesPerRow = static_cast<uint64_t>(pixelsWide) * static_cast<uint64_t>(bitsPerPixel) / 8;
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentForRow(bytesPerRow));
    }

    // A texture is initialised once; a second initialiser must not leak the first GL texture.
    if (m_uName != 0)
    {
        klGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    // The parameters set next apply to the bound texture, so the bind must come first. Every
    // texture made here starts with linear filtering and edge clamping.
    glGenTextures(1, &m_uName);
    klGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLenum glFormat = 0;
    GLenum glType = 0;
    // Only the uncompressed formats have GL upload parameters; for any other format the texture is
    // created without an image.
    if (glFormatAndType(pixelFormat, &glFormat, &glType))
    {
        // glTexImage2D copies the pixels, so the caller may free data once this call returns.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), static_cast<GLsizei>(pixelsWide),
                     static_cast<GLsizei>(pixelsHigh), 0, glFormat, glType, data);
    }

    m_tContentSize = contentSize;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_ePixelFormat = pixelFormat;
    // This is the fraction of the texture that the content covers: 100 content pixels in a
    // 128-pixel texture give 0.78125.
    m_fMaxS = pixelsWide != 0 ? contentSize.width / static_cast<float>(pixelsWide) : 0.0f;
    m_fMaxT = pixelsHigh != 0 ? contentSize.height / static_cast<float>(pixelsHigh) : 0.0f;
    // Reset here; initWithImage sets the image's own value afterwards.
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;
    setShaderProgram(KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionTexture));
    return true;
}

bool KLTexture2D::initWithImage(KLImage* uiImage)
{
    if (uiImage == nullptr || uiImage->getData() == nullptr)
    {
        return false;
    }
    const unsigned int width = uiImage->getWidth();
    const unsigned int height = uiImage->getHeight();
    const int maxTextureSize = KLConfiguration::sharedConfiguration()->getMaxTextureSize();
    // A maximum of zero (no GL view yet) refuses every image; any image larger than the maximum on
    // either side is refused too.
    if (width == 0 || height == 0 || maxTextureSize <= 0 || width > static_cast<unsigned int>(maxTextureSize) ||
        height > static_cast<unsigned int>(maxTextureSize))
    {
        return false;
    }

    // Images without alpha and with fewer than 8 bits per component get RGB565. Images without
    // alpha and with 8 bits or more get RGB888. Images with alpha get the file-wide default.
    KLTexture2DPixelFormat pixelFormat = kKLTexture2DPixelFormat_RGB565;
    if (uiImage->hasAlpha())
    {
        pixelFormat = s_defaultAlphaPixelFormat;
    }
    else if (uiImage->getBitsPerComponent() >= 8)
    {
        pixelFormat = kKLTexture2DPixelFormat_RGB888;
    }
    // Compressed formats cannot be made from pixels here; the image keeps its own format
    // rather than becoming an empty texture.
    if (pixelFormat == kKLTexture2DPixelFormat_PVRTC4 || pixelFormat == kKLTexture2DPixelFormat_PVRTC2 ||
        bitsPerPixelForFormat(pixelFormat) < 0)
    {
        pixelFormat = kKLTexture2DPixelFormat_RGBA8888;
    }

    // Decoded images always hold four bytes per pixel, with or without meaningful alpha.
    const unsigned char* source = uiImage->getData();
    const size_t pixelCount = static_cast<size_t>(width) * height;
    // RGBA8888 gives a size of 0, so the image's own pixels are uploaded without a copy.
    const size_t convertedSize = klTexture2DConvertedSize(pixelFormat, pixelCount);
    unsigned char* converted = nullptr;
    if (convertedSize > 0)
    {
        converted = new (std::nothrow) unsigned char[convertedSize];
        if (converted == nullptr)
        {
            return false;
        }
        klTexture2DConvertRGBA8888(source, pixelCount, pixelFormat, converted);
    }

    initWithData(converted != nullptr ? converted : source, pixelFormat, width, height,
                 KLSize(static_cast<float>(width), static_cast<float>(height)));
    // The upload has already copied the pixels, so the converted copy is freed at once.
    delete[] converted;
    m_bHasPremultipliedAlpha = uiImage->isPremultipliedAlpha();
    return true;
}

bool KLTexture2D::initWithString(const char* text, const _klFontDefinition& textDefinition)
{
    if (text == nullptr)
    {
        return false;
    }
    // An unknown vertical alignment refuses the text; an unknown horizontal one is treated as
    // right.
    const int alignment = imageAlignmentCode(textDefinition.m_vertAlignment, textDefinition.m_alignment);
    if (alignment < 0)
    {
        return false;
    }
    // A box that is no pixel size (infinite, NaN, beyond the int range) cannot be rendered.
    const float boxWidth = textDefinition.m_dimensions.width;
    const float boxHeight = textDefinition.m_dimensions.height;
    if (!klFitsInt(boxWidth) || !klFitsInt(boxHeight))
    {
        return false;
    }
    // Until the maximum texture size is known (no GL view yet) every image is refused: the text
    // would be rendered only to be thrown away.
    if (KLConfiguration::sharedConfiguration()->getMaxTextureSize() <= 0)
    {
        return false;
    }

    bool shadowEnabled = false;
    float shadowDX = 0.0f;
    float shadowDY = 0.0f;
    float shadowBlur = 0.0f;
    float shadowOpacity = 0.0f;
    if (textDefinition.m_shadow.m_shadowEnabled)
    {
        shadowEnabled = true;
        shadowDX = textDefinition.m_shadow.m_shadowOffset.width;
        shadowDY = textDefinition.m_shadow.m_shadowOffset.height;
        shadowBlur = textDefinition.m_shadow.m_shadowBlur;
        shadowOpacity = textDefinition.m_shadow.m_shadowOpacity;
    }

    bool strokeEnabled = false;
    // When the stroke is disabled, white and a size of 1 are passed, so the renderer always gets a
    // complete argument list.
    float strokeR = 1.0f;
    float strokeG = 1.0f;
    float strokeB = 1.0f;
    float strokeSize = 1.0f;
    if (textDefinition.m_stroke.m_strokeEnabled)
    {
        strokeEnabled = true;
        // Colour bytes 0..255 become floats 0..1; for example, 128 gives about 0.502.
        strokeR = textDefinition.m_stroke.m_strokeColor.r / 255.0f;
        strokeG = textDefinition.m_stroke.m_strokeColor.g / 255.0f;
        strokeB = textDefinition.m_stroke.m_strokeColor.b / 255.0f;
        strokeSize = textDefinition.m_stroke.m_strokeSize;
    }

    KLImage* image = new KLImage();
    bool ok = image->initWithStringShadowStroke(
        text, static_cast<int>(boxWidth), static_cast<int>(boxHeight), alignment, textDefinition.m_fontName.c_str(),
        textDefinition.m_fontSize, textDefinition.m_fontFillColor.r / 255.0f, textDefinition.m_fontFillColor.g / 255.0f,
        textDefinition.m_fontFillColor.b / 255.0f, shadowEnabled, shadowDX, shadowDY, shadowOpacity, shadowBlur,
        strokeEnabled, strokeR, strokeG, strokeB, strokeSize);
    if (ok)
    {
        ok = initWithImage(image);
    }
    // The texture now holds its own copy of the pixels, so the image is released whether or not it
    // loaded.
    image->release();
    return ok;
}

bool KLTexture2D::initWithPVRFile(const char* file)
{
    KLTexturePVR* pvr = new KLTexturePVR();
    // On failure the loader has released itself.
    if (!pvr->initWithContentsOfFile(file))
    {
        return false;
    }
    pvr->setRetainName(true);
    // A texture that was initialised before gives up its old GL name before it takes the loader's
    // name.
    if (m_uName != 0)
    {
        klGLDeleteTexture(m_uName);
    }
    m_uName = pvr->getName();
    m_fMaxS = 1.0f;
    m_fMaxT = 1.0f;
    m_uPixelsWide = pvr->getWidth();
    m_uPixelsHigh = pvr->getHeight();
    m_tContentSize = KLSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
    m_bHasPremultipliedAlpha = s_PVRHaveAlphaPremultiplied;
    m_ePixelFormat = pvr->getFormat();
    // Only more than one level counts as mipmapped; this flag chooses the filter in
    // setAliasTexParameters.
    m_bHasMipmaps = pvr->getNumberOfMipmaps() > 1;
    pvr->release();
    return true;
}

bool KLTexture2D::initWithETCFile(const char* file)
{
    KLTextureETC* etc = new KLTextureETC();
    bool ok = etc->initWithFile(file);
    if (ok)
    {
        if (m_uName != 0)
        {
            klGLDeleteTexture(m_uName);
        }
        m_uName = etc->getName();
        m_uPixelsWide = etc->getWidth();
        m_uPixelsHigh = etc->getHeight();
        m_tContentSize = KLSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
        m_fMaxS = 1.0f;
        m_fMaxT = 1.0f;
        // ETC textures are always marked as premultiplied, whatever the PVR setting is.
        m_bHasPremultipliedAlpha = true;
    }
    etc->release();
    return ok;
}

void KLTexture2D::setTexParameters(klTexParams* texParams)
{
    if (texParams == nullptr)
    {
        return;
    }
    // glTexParameteri acts on the bound texture, so this texture is bound first; the values go to
    // GL as given.
    klGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams->minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams->magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams->wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams->wrapT));
}

void KLTexture2D::setAliasTexParameters()
{
    klGLBindTexture2D(m_uName);
    // A mipmapped texture needs a mipmap minification filter; otherwise plain nearest filtering is
    // used.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

int KLTexture2D::bitsPerPixelForFormat(KLTexture2DPixelFormat format)
{
    switch (format)
    {
    case kKLTexture2DPixelFormat_RGBA8888:
        return 32;
    case kKLTexture2DPixelFormat_RGB888:
        return 24;
    case kKLTexture2DPixelFormat_RGB565:
    case kKLTexture2DPixelFormat_AI88:
    case kKLTexture2DPixelFormat_RGBA4444:
    case kKLTexture2DPixelFormat_RGB5A1:
        return 16;
    case kKLTexture2DPixelFormat_A8:
    case kKLTexture2DPixelFormat_I8:
        return 8;
    // The PVRTC sizes are used only for initWithData's row alignment; these formats get no GL
    // upload parameters here.
    case kKLTexture2DPixelFormat_PVRTC4:
        return 4;
    case kKLTexture2DPixelFormat_PVRTC2:
        return 2;
    default:
        // -1 marks a format with no known size; initWithImage replaces such a format with
        // RGBA8888.
        return -1;
    }
}

void KLTexture2D::setDefaultAlphaPixelFormat(KLTexture2DPixelFormat format)
{
    // Affects only images turned into textures after this call.
    s_defaultAlphaPixelFormat = format;
}

KLTexture2DPixelFormat KLTexture2D::defaultAlphaPixelFormat()
{
    return s_defaultAlphaPixelFormat;
}

void KLTexture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    // Affects only PVR files loaded after this call.
    s_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

} // namespace kiln
