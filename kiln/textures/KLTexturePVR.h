#pragma once
// The loader of PVR texture files, versions 2 and 3, read plain or from inside a KLZ (".klz")
// or gzip (".gz") wrapper. It cuts the file's pixel data into mipmap levels and uploads them
// into a new GL texture, which a KLTexture2D then takes over. A loader lives for one load.
//
// Every length in a file is checked against the bytes really there: a file shorter than its
// header, a data length or metadata length that points beyond the end, and a level that
// would need more bytes than remain are refused, never read past. Main thread only.

#include "kiln/base/KLObject.h"
#include "kiln/textures/KLTexture2D.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace kiln
{

// At most this many levels are taken from a file.
constexpr unsigned int kKLPVRMipmapMax = 16;

// One level of the loaded data, pointing into the file buffer (valid only while loading).
struct KLPVRMipmap
{
    const unsigned char* address;
    unsigned int len;
};

// One row of the PVR format table.
struct klPVRTexturePixelFormatInfo
{
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    uint32_t bpp;
    bool compressed;
    KLTexture2DPixelFormat klPixelFormat;
};

// What the GPU can take, as far as PVR files are concerned.
struct KLPVRSupport
{
    bool pvrtc;
    bool bgra8888;
    bool npot;

    // The facts the configuration gathered from the GL context.
    static KLPVRSupport fromConfiguration();
};

class KLTexturePVR : public KLObject
{
public:
    KLTexturePVR();
    // Deletes the GL texture unless the name is retained by a texture that took it over.
    ~KLTexturePVR() override;

    // Loads and uploads the file (a full path). On failure the loader releases itself: the
    // caller must not touch it again.
    bool initWithContentsOfFile(const char* path);

    // Reads the header and cuts the levels of data already in memory, without touching GL:
    // version 2 first, then version 3. The levels point into `data`.
    bool unpackPVRData(const unsigned char* data, unsigned long length, const KLPVRSupport& support);

    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    KLTexture2DPixelFormat getFormat() const { return m_eFormat; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }
    // A level cut by the last unpack; level must be below the number of levels. After a
    // load from a file only its length remains (the file buffer is gone).
    const KLPVRMipmap& getMipmap(unsigned int level) const { return m_asMipmaps[level]; }
    bool isRetainName() const { return m_bRetainName; }
    void setRetainName(bool retainName) { m_bRetainName = retainName; }

private:
    KLTexturePVR(const KLTexturePVR&) = delete;
    KLTexturePVR& operator=(const KLTexturePVR&) = delete;

    void reset();
    bool unpackPVRv2Data(const unsigned char* data, unsigned long length, const KLPVRSupport& support);
    bool unpackPVRv3Data(const unsigned char* data, unsigned long length, const KLPVRSupport& support);
    // Cuts levels from `data` (`length` bytes). For version 2 the levels go on until the data
    // is used up; for version 3 exactly `levels` are cut.
    bool cutLevels(const unsigned char* data, uint64_t length, bool untilUsedUp, uint64_t levels,
                   const KLPVRSupport& support);
    bool createGLTexture(const KLPVRSupport& support);

    KLPVRMipmap m_asMipmaps[kKLPVRMipmapMax];
    unsigned int m_uNumberOfMipmaps;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
    GLuint m_uName;
    bool m_bRetainName;
    KLTexture2DPixelFormat m_eFormat;
    const klPVRTexturePixelFormatInfo* m_pPixelFormatInfo;
};

} // namespace kiln
