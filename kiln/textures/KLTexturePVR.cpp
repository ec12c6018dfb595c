/*
 * Loads a PVR texture file into a GL texture in three stages. initWithContentsOfFile reads the
 * bytes, inflating a KLZ or gzip wrapper when the file name says so. unpackPVRData parses the
 * header and records each mipmap level as a pointer and length into that buffer. createGLTexture
 * then uploads the recorded levels. The levels, the size and the chosen format-table row are
 * member state shared by these stages and cleared by reset before each parse attempt. Every length
 * read from the file is compared with the bytes really present before anything is recorded.
 */
#include "kiln/textures/KLTexturePVR.h"

#include "kiln/gl/klGLStateCache.h"
#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/support/ZipUtils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

namespace kiln
{

namespace
{

// Both header versions take 52 bytes; version 2 pixel data, and version 3 metadata, start right
// after them.
constexpr unsigned long kHeaderLength = 52;
constexpr uint32_t kPVRv2Tag = 0x21525650; // "PVR!"
constexpr uint32_t kPVRv3Version = 0x03525650;

// Enumerants of GL extensions, named here so that no extension header is needed.
constexpr GLenum kGLBGRA = 0x80E1;
constexpr GLenum kGLCompressedRGBPVRTC4 = 0x8C00;
constexpr GLenum kGLCompressedRGBPVRTC2 = 0x8C01;
constexpr GLenum kGLCompressedRGBAPVRTC4 = 0x8C02;
constexpr GLenum kGLCompressedRGBAPVRTC2 = 0x8C03;

// Indexes of kFormatTable, in the same order as its rows; cutLevels turns a row pointer back into
// one of these by pointer subtraction, so the enum and the table must stay aligned.
enum FormatRow
{
    kRowBGRA8888,
    kRowRGBA8888,
    kRowRGBA4444,
    kRowRGBA5551,
    kRowRGB565,
    kRowRGB888,
    kRowA8,
    kRowL8,
    kRowLA88,
    kRowPVRTC2RGB,
    kRowPVRTC2RGBA,
    kRowPVRTC4RGB,
    kRowPVRTC4RGBA,
};

// Each row gives the internal format, format and type handed to GL, the bits per pixel, whether
// the data is block-compressed, and the engine's own format. Compressed rows need only the
// internal format, the one value glCompressedTexImage2D takes.
const klPVRTexturePixelFormatInfo kFormatTable[] = {
    {GL_RGBA, kGLBGRA, GL_UNSIGNED_BYTE, 32, false, kKLTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, kKLTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, kKLTexture2DPixelFormat_RGBA4444},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, kKLTexture2DPixelFormat_RGB5A1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, kKLTexture2DPixelFormat_RGB565},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, kKLTexture2DPixelFormat_RGB888},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, kKLTexture2DPixelFormat_A8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, kKLTexture2DPixelFormat_I8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, kKLTexture2DPixelFormat_AI88},
    {kGLCompressedRGBPVRTC2, 0xFFFFFFFF, 0xFFFFFFFF, 2, true, kKLTexture2DPixelFormat_PVRTC2},
    {kGLCompressedRGBAPVRTC2, 0xFFFFFFFF, 0xFFFFFFFF, 2, true, kKLTexture2DPixelFormat_PVRTC2},
    {kGLCompressedRGBPVRTC4, 0xFFFFFFFF, 0xFFFFFFFF, 4, true, kKLTexture2DPixelFormat_PVRTC4},
    {kGLCompressedRGBAPVRTC4, 0xFFFFFFFF, 0xFFFFFFFF, 4, true, kKLTexture2DPixelFormat_PVRTC4},
};

struct V2Code
{
    uint32_t code;
    FormatRow row;
};

// Version 2 names its format in the low byte of the flags word; a code not listed here makes the
// version 2 parse fail.
const V2Code kV2Codes[] = {
    {0x10, kRowRGBA4444},   {0x11, kRowRGBA5551}, {0x12, kRowRGBA8888}, {0x13, kRowRGB565},
    {0x15, kRowRGB888},     {0x16, kRowL8},       {0x17, kRowLA88},     {0x18, kRowPVRTC2RGBA},
    {0x19, kRowPVRTC4RGBA}, {0x1A, kRowBGRA8888}, {0x1B, kRowA8},
};

struct V3Key
{
    uint64_t key;
    FormatRow row;
};

// Version 3 stores its format as a 64-bit key at offset 8; a key found here picks a table row, and
// any other key fails the parse.
const V3Key kV3Keys[] = {
    {0x0808080861726762ULL, kRowBGRA8888},
    {0x0808080861626772ULL, kRowRGBA8888},
    {0x0404040461626772ULL, kRowRGBA4444},
    {0x0105050561626772ULL, kRowRGBA5551},
    {0x0005060500626772ULL, kRowRGB565},
    {0x0008080800626772ULL, kRowRGB888},
    {0x0000000800000061ULL, kRowA8},
    {0x000000080000006CULL, kRowL8},
    {0x000008080000616CULL, kRowLA88},
    {0ULL, kRowPVRTC2RGB},
    {1ULL, kRowPVRTC2RGBA},
    {2ULL, kRowPVRTC4RGB},
    {3ULL, kRowPVRTC4RGBA},
};

// Assembles the value byte by byte, so host byte order and alignment do not matter: bytes 01 02 03
// 04 give 0x04030201.
uint32_t readLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t readLE64(const unsigned char* p)
{
    // The low word comes first, so bytes 0 to 3 fill bits 0 to 31.
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

// A side GL takes as a size (a signed int); a header giving more describes no texture.
bool isGLSize(uint32_t value)
{
    return value <= static_cast<uint32_t>(INT_MAX);
}

bool isPowerOfTwo(uint32_t value)
{
    // Clearing the lowest set bit leaves nothing only for powers of two and for zero: 64 & 63 is
    // 0, 48 & 47 is 32.
    return (value & (value - 1)) == 0;
}

// Compressed rows are known only when the GPU takes PVRTC.
const klPVRTexturePixelFormatInfo* usableRow(FormatRow row, const KLPVRSupport& support)
{
    // Every FormatRow value is a valid index into the table.
    const klPVRTexturePixelFormatInfo* info = &kFormatTable[row];
    if (info->compressed && !support.pvrtc)
    {
        return nullptr;
    }
    return info;
}

// The wrapper is told by the file name alone; folders in the path do not count.
std::string lowerCaseFileName(const char* path)
{
    std::string name(path);
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
    {
        name.erase(0, slash + 1);
    }
    // Lowered so that ".KLZ" and ".klz" pick the same inflater; passing the byte as unsigned char
    // keeps tolower defined for bytes above 127.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// Forgets GL errors raised before the upload, so that only the upload's own count.
void clearGLErrors()
{
    // glGetError hands back one recorded flag per call, so it is called until it reports none; the
    // limit of 32 keeps the loop finite if the context keeps reporting errors.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

} // namespace

KLPVRSupport KLPVRSupport::fromConfiguration()
{
    KLConfiguration* configuration = KLConfiguration::sharedConfiguration();
    return KLPVRSupport{configuration->supportsPVRTC(), configuration->supportsBGRA8888(),
                        configuration->supportsNPOT()};
}

KLTexturePVR::KLTexturePVR()
{
    // reset leaves the GL name and the retain flag alone, so the constructor sets them itself.
    reset();
    m_uName = 0;
    m_bRetainName = false;
}

KLTexturePVR::~KLTexturePVR()
{
    // Zero means no texture was created; a retained name now belongs to the texture that took it
    // over.
    if (m_uName != 0 && !m_bRetainName)
    {
        klGLDeleteTexture(m_uName);
    }
}

void KLTexturePVR::reset()
{
    // Level table, count, size and format row go back to empty, while the GL name and retain flag
    // are kept, so a texture made earlier survives a new parse.
    std::memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
    m_uNumberOfMipmaps = 0;
    m_uWidth = 0;
    m_uHeight = 0;
    m_eFormat = kKLTexture2DPixelFormat_RGBA8888;
    m_pPixelFormatInfo = nullptr;
}

bool KLTexturePVR::initWithContentsOfFile(const char* path)
{
    // Failure releases the loader itself, as every failed path below does.
    if (path == nullptr)
    {
        release();
        return false;
    }

    const std::string name = lowerCaseFileName(path);
    unsigned char* data = nullptr;
    long length = 0;
    // The wrapper is chosen by ".klz" or ".gz" appearing anywhere in the file name, with ".klz"
    // tested first.
    if (name.find(".klz") != std::string::npos)
    {
        length = ZipUtils::klInflateKLZFile(path, &data);
    }
    else if (name.find(".gz") != std::string::npos)
    {
        length = ZipUtils::klInflateGZipFile(path, &data);
    }
    else
    {
        unsigned long size = 0;
        data = KLFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
        // A size too large for a long becomes -1, which the check below refuses.
        length = size <= static_cast<unsigned long>(LONG_MAX) ? static_cast<long>(size) : -1;
    }
    if (length < 0 || data == nullptr)
    {
        // delete[] on a null pointer does nothing, so this also covers a reader that returned no
        // buffer.
        delete[] data;
        release();
        return false;
    }

    // Read once and passed down, so parsing and upload judge the file against the same
    // capabilities.
    const KLPVRSupport support = KLPVRSupport::fromConfiguration();
    // The && short-circuits: nothing is uploaded unless every level was cut from the data.
    const bool ok = unpackPVRData(data, static_cast<unsigned long>(length), support) && createGLTexture(support);
    delete[] data;
    // The levels pointed into the buffer just freed; their lengths stay readable.
    for (KLPVRMipmap& level : m_asMipmaps)
    {
        level.address = nullptr;
    }
    if (!ok)
    {
        release();
        return false;
    }
    return true;
}

bool KLTexturePVR::unpackPVRData(const unsigned char* data, unsigned long length, const KLPVRSupport& support)
{
    reset();
    // Both headers are 52 bytes; nothing shorter is read at all.
    if (data == nullptr || length < kHeaderLength)
    {
        return false;
    }
    if (unpackPVRv2Data(data, length, support))
    {
        return true;
    }
    // A failed version 2 attempt may already have set the size and format, so they are cleared
    // before version 3 reads.
    reset();
    if (unpackPVRv3Data(data, length, support))
    {
        return true;
    }
    // A failed parse leaves no half-filled levels behind.
    reset();
    return false;
}

bool KLTexturePVR::unpackPVRv2Data(const unsigned char* data, unsigned long length, const KLPVRSupport& support)
{
    // The tag sits at offset 44 of a version 2 header; any other value sends the caller on to
    // version 3.
    if (readLE32(data + 44) != kPVRv2Tag)
    {
        return false;
    }
    // This header stores height before width, at offsets 4 and 8.
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    // Without NPOT support a side such as 100 is refused here; a side of zero passes and is
    // refused in cutLevels when the file has data.
    if (!isGLSize(width) || !isGLSize(height) || (!support.npot && (!isPowerOfTwo(width) || !isPowerOfTwo(height))))
    {
        return false;
    }

    // Only the low byte of the flags word at offset 16 names the format.
    const uint32_t code = readLE32(data + 16) & 0xFF;
    const klPVRTexturePixelFormatInfo* info = nullptr;
    for (const V2Code& entry : kV2Codes)
    {
        if (entry.code == code)
        {
            info = usableRow(entry.row, support);
            break;
        }
    }
    if (info == nullptr)
    {
        return false;
    }

    // A data length beyond the end of the file is a lie; nothing past the end is read.
    const uint32_t dataLength = readLE32(data + 20);
    // length is at least 52 here, checked by unpackPVRData, so the subtraction cannot wrap.
    if (dataLength > length - kHeaderLength)
    {
        return false;
    }

    m_uWidth = width;
    m_uHeight = height;
    m_pPixelFormatInfo = info;
    m_eFormat = info->klPixelFormat;
    // A header with no data is accepted as a texture with no levels, for which createGLTexture
    // makes nothing.
    if (dataLength == 0)
    {
        return true;
    }
    // Version 2 gives no level count, so levels are cut until the dataLength bytes are consumed.
    return cutLevels(data + kHeaderLength, dataLength, true, 0, support);
}

bool KLTexturePVR::unpackPVRv3Data(const unsigned char* data, unsigned long length, const KLPVRSupport& support)
{
    if (readLE32(data) != kPVRv3Version)
    {
        return false;
    }
    const uint64_t key = readLE64(data + 8);
    const klPVRTexturePixelFormatInfo* info = nullptr;
    for (const V3Key& entry : kV3Keys)
    {
        if (entry.key == key)
        {
            info = usableRow(entry.row, support);
            break;
        }
    }
    if (info == nullptr)
    {
        return false;
    }

    // Pixel data starts after the header plus the metadata whose length is at offset 48; summing
    // in 64 bits keeps a length near 4 GiB from wrapping. Metadata of 15 bytes gives offset 67,
    // refused for a 60-byte file.
    const uint64_t dataOffset = kHeaderLength + static_cast<uint64_t>(readLE32(data + 48));
    if (dataOffset > length)
    {
        return false;
    }

    // Version 3 stores height at offset 24 and width at 28.
    m_uHeight = readLE32(data + 24);
    m_uWidth = readLE32(data + 28);
    if (!isGLSize(m_uWidth) || !isGLSize(m_uHeight))
    {
        return false;
    }
    m_pPixelFormatInfo = info;
    m_eFormat = info->klPixelFormat;
    // The level count at offset 44 is taken as is; cutLevels refuses the file when it exceeds
    // kKLPVRMipmapMax or the bytes run out.
    const uint32_t levels = readLE32(data + 44);
    return cutLevels(data + dataOffset, length - dataOffset, false, levels, support);
}

bool KLTexturePVR::cutLevels(const unsigned char* data, uint64_t length, bool untilUsedUp, uint64_t levels,
                             const KLPVRSupport& support)
{
    // No data (version 2) or a count of zero (version 3) is an empty texture, accepted before any
    // format or size check.
    const bool anyLevel = untilUsedUp ? length > 0 : levels > 0;
    if (!anyLevel)
    {
        return true;
    }
    // A BGRA header parses whatever the GPU supports, but is refused once there is data to upload
    // and the GPU lacks BGRA8888.
    if (m_pPixelFormatInfo == &kFormatTable[kRowBGRA8888] && !support.bgra8888)
    {
        return false;
    }
    if (m_uWidth == 0 || m_uHeight == 0)
    {
        return false;
    }

    uint64_t blockPixels = 1;
    uint64_t blockWidth = 1;
    uint64_t blockHeight = 1;
    // m_pPixelFormatInfo is set only from usableRow, so it points into kFormatTable and the
    // difference is a row index.
    const FormatRow row = static_cast<FormatRow>(m_pPixelFormatInfo - kFormatTable);
    if (row == kRowPVRTC2RGB || row == kRowPVRTC2RGBA)
    {
        blockPixels = 8 * 4;
        blockWidth = 8;
        blockHeight = 4;
    }
    else if (row == kRowPVRTC4RGB || row == kRowPVRTC4RGBA)
    {
        blockPixels = 4 * 4;
        blockWidth = 4;
        blockHeight = 4;
    }
    // Uncompressed formats use 1 × 1 blocks, so blockBytes is the pixel size (32 bpp gives 4).
    // Both PVRTC variants give 8-byte blocks: 8 × 4 × 2 / 8 and 4 × 4 × 4 / 8.
    const uint64_t blockBytes = blockPixels * m_pPixelFormatInfo->bpp / 8;

    uint64_t width = m_uWidth;
    uint64_t height = m_uHeight;
    uint64_t offset = 0;
    while (untilUsedUp ? offset < length : m_uNumberOfMipmaps < levels)
    {
        if (m_uNumberOfMipmaps >= kKLPVRMipmapMax)
        {
            // A seventeenth level fails the whole parse rather than being dropped.
            return false;
        }
        // PVRTC4 at 64 × 64 gives 16 × 16 blocks and 2048 bytes; at 4 × 4 the single block is
        // raised to 2 × 2, giving 32 bytes.
        uint64_t widthBlocks = width / blockWidth;
        uint64_t heightBlocks = height / blockHeight;
        // Compressed levels never shrink below 2 × 2 blocks. Uncompressed levels take exactly
        // their pixels; padding them would shift every later level.
        if (m_pPixelFormatInfo->compressed)
        {
            widthBlocks = std::max<uint64_t>(widthBlocks, 2);
            heightBlocks = std::max<uint64_t>(heightBlocks, 2);
        }
        uint64_t bytes = 0;
        // Both products are checked, since a header side near INT_MAX squared would otherwise wrap
        // to a small size.
        if (__builtin_mul_overflow(widthBlocks, heightBlocks, &bytes) ||
            __builtin_mul_overflow(bytes, blockBytes, &bytes))
        {
            return false;
        }
        // A level that needs more bytes than remain is truncated: refused, not read past.
        if (bytes > length - offset || bytes > UINT_MAX)
        {
            // The UINT_MAX bound holds because each level's length is stored as an unsigned int.
            return false;
        }
        m_asMipmaps[m_uNumberOfMipmaps].address = data + offset;
        m_asMipmaps[m_uNumberOfMipmaps].len = static_cast<unsigned int>(bytes);
        ++m_uNumberOfMipmaps;
        offset += bytes;
        // Each level halves both sides, never below 1. For 8 × 8 RGBA8888 the levels take 256, 64,
        // 16 and 4 bytes, then 4 bytes per further 1 × 1 level, which for version 2 go on until
        // the data ends.
        width = std::max<uint64_t>(width >> 1, 1);
        height = std::max<uint64_t>(height >> 1, 1);
    }
    return true;
}

bool KLTexturePVR::createGLTexture(const KLPVRSupport& support)
{
    // A file without levels creates no GL texture and leaves m_uName as it was.
    if (m_uNumberOfMipmaps == 0)
    {
        return true;
    }
    if (m_uWidth > static_cast<unsigned int>(INT_MAX) || m_uHeight > static_cast<unsigned int>(INT_MAX))
    {
        return false;
    }
    if (m_uName != 0)
    {
        // Loading again replaces the old texture instead of leaking it.
        klGLDeleteTexture(m_uName);
        m_uName = 0;
    }

    // Rows are tightly packed in the file: an RGB888 row of width 5 is 15 bytes, which GL's
    // default 4-byte alignment would expect padded to 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    clearGLErrors();
    glGenTextures(1, &m_uName);
    klGLBindTexture2D(m_uName);
    // A mipmapped min filter makes a texture with only one level incomplete in GL ES, so a single
    // level gets plain linear filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    m_uNumberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLsizei width = static_cast<GLsizei>(m_uWidth);
    GLsizei height = static_cast<GLsizei>(m_uHeight);
    for (unsigned int i = 0; i < m_uNumberOfMipmaps; ++i)
    {
        const KLPVRMipmap& level = m_asMipmaps[i];
        if (m_pPixelFormatInfo->compressed)
        {
            if (!support.pvrtc)
            {
                return false;
            }
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), m_pPixelFormatInfo->internalFormat, width,
                                   height, 0, static_cast<GLsizei>(level.len), level.address);
        }
        else
        {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(m_pPixelFormatInfo->internalFormat),
                         width, height, 0, m_pPixelFormatInfo->format, m_pPixelFormatInfo->type, level.address);
        }
        // On error m_uName stays set, so the destructor deletes the half-filled texture unless the
        // name is retained.
        if (glGetError() != GL_NO_ERROR)
        {
            return false;
        }
        // GL's level sizes halve exactly as in cutLevels, so each level's dimensions match the
        // bytes cut for it.
        width = std::max<GLsizei>(width >> 1, 1);
        height = std::max<GLsizei>(height >> 1, 1);
    }
    return true;
}

} // namespace kiln
