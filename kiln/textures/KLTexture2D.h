#pragma once
// One GL 2D texture and what drawing code needs to know about it: pixel format, size in
// pixels, the part that holds the image (content size, texture-coordinate maxima), whether
// its colours are premultiplied by alpha, whether it has mipmaps, and the program that draws
// it alone. Textures are made from decoded images, raw pixel data, rasterised text and PVR
// files. Images arrive as RGBA8888 and are repacked at upload into the process-wide default
// format for images with alpha. Main thread only (the GL context's).

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

namespace kiln
{

class KLGLProgram;
class KLImage;
struct _klFontDefinition;

// The pixel formats a texture can hold; the values are stored in configuration and files.
enum KLTexture2DPixelFormat : int32_t
{
    kKLTexture2DPixelFormat_RGBA8888 = 0,
    kKLTexture2DPixelFormat_RGB888 = 1,
    kKLTexture2DPixelFormat_RGB565 = 2,
    kKLTexture2DPixelFormat_A8 = 3,
    kKLTexture2DPixelFormat_I8 = 4,
    kKLTexture2DPixelFormat_AI88 = 5,
    kKLTexture2DPixelFormat_RGBA4444 = 6,
    kKLTexture2DPixelFormat_RGB5A1 = 7,
    // Compressed; only PVR files carry them.
    kKLTexture2DPixelFormat_PVRTC4 = 8,
    kKLTexture2DPixelFormat_PVRTC2 = 9,

    kKLTexture2DPixelFormat_Default = kKLTexture2DPixelFormat_RGBA8888,
};

// Minification filter, magnification filter, wrap S, wrap T.
struct klTexParams
{
    GLuint minFilter;
    GLuint magFilter;
    GLuint wrapS;
    GLuint wrapT;
};

// Repacks pixelCount RGBA8888 pixels (bytes R, G, B, A) into `target`'s layout at `out`,
// which holds klTexture2DConvertedSize(target, pixelCount) bytes. 16-bit formats are written
// as native 16-bit words, the way GL reads them. I8 takes the pixel's luminance and AI88 its
// luminance and alpha, so that even these formats show the image. False for formats that
// have no conversion (RGBA8888 and the compressed ones use the source unchanged).
bool klTexture2DConvertRGBA8888(const unsigned char* rgba, size_t pixelCount, KLTexture2DPixelFormat target,
                                unsigned char* out);
// Bytes that klTexture2DConvertRGBA8888 writes; 0 for formats without a conversion.
size_t klTexture2DConvertedSize(KLTexture2DPixelFormat target, size_t pixelCount);

class KLTexture2D : public KLObject
{
public:
    KLTexture2D();
    // Releases the program and deletes the GL texture.
    ~KLTexture2D() override;

    virtual KLTexture2DPixelFormat getPixelFormat() { return m_ePixelFormat; }
    virtual unsigned int getPixelsWide() { return m_uPixelsWide; }
    virtual unsigned int getPixelsHigh() { return m_uPixelsHigh; }
    virtual GLuint getName() { return m_uName; }
    virtual GLfloat getMaxS() { return m_fMaxS; }
    virtual void setMaxS(GLfloat maxS) { m_fMaxS = maxS; }
    virtual GLfloat getMaxT() { return m_fMaxT; }
    virtual void setMaxT(GLfloat maxT) { m_fMaxT = maxT; }
    // The content size in points (pixels divided by the director's content scale factor).
    virtual KLSize getContentSize();
    virtual KLGLProgram* getShaderProgram() { return m_pShaderProgram; }
    // Retains the new program, releases the old.
    virtual void setShaderProgram(KLGLProgram* program);

    // Uploads level 0 of pixel data in the given format (compressed formats upload nothing)
    // with linear filtering and clamp-to-edge wrapping. `data` holds pixelsWide × pixelsHigh
    // pixels, rows tightly packed.
    bool initWithData(const void* data, KLTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                      unsigned int pixelsHigh, const KLSize& contentSize);
    // False for a null or empty image and for one with a side above the GPU's maximum texture
    // size (nothing is created then). The texture has exactly the image's size.
    bool initWithImage(KLImage* uiImage);
    // Rasterises the text with the font settings. False when the alignment cannot be mapped or
    // the text cannot be rendered.
    bool initWithString(const char* text, const _klFontDefinition& textDefinition);
    // A PVR file, plain or wrapped in KLZ or gzip. The premultiplied flag is the process-wide
    // PVR setting, whatever the file says.
    bool initWithPVRFile(const char* file);
    // ETC files do not load on this platform: always false.
    bool initWithETCFile(const char* file);

    void setTexParameters(klTexParams* texParams);
    // Nearest-neighbour sampling (nearest mipmap when the texture has mipmaps).
    void setAliasTexParameters();

    // The format's bits per pixel; -1 for an unknown format.
    static int bitsPerPixelForFormat(KLTexture2DPixelFormat format);
    int bitsPerPixelForFormat() { return bitsPerPixelForFormat(m_ePixelFormat); }

    const KLSize& getContentSizeInPixels() { return m_tContentSize; }
    bool hasPremultipliedAlpha() { return m_bHasPremultipliedAlpha; }

    // The format images with alpha are converted to; starts as RGBA8888.
    static void setDefaultAlphaPixelFormat(KLTexture2DPixelFormat format);
    static KLTexture2DPixelFormat defaultAlphaPixelFormat();
    // Whether textures from PVR files count as premultiplied; starts false.
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

private:
    KLTexture2D(const KLTexture2D&) = delete;
    KLTexture2D& operator=(const KLTexture2D&) = delete;

    KLTexture2DPixelFormat m_ePixelFormat;
    unsigned int m_uPixelsWide;
    unsigned int m_uPixelsHigh;
    GLuint m_uName;
    GLfloat m_fMaxS;
    GLfloat m_fMaxT;
    KLSize m_tContentSize;
    bool m_bHasPremultipliedAlpha;
    bool m_bHasMipmaps;
    KLGLProgram* m_pShaderProgram;
};

} // namespace kiln
