/*
 * Tests KLImage decoding with gtest. The ImageTest fixture hands each test a fresh KLImage, which
 * is filled from fixture files, from bytes in memory, from PNGs built here, or from raw RGBA, and
 * the test then checks its size, flags and sample pixels. Each parameterised suite runs its
 * DecodeCase, CorruptCase or RawCase rows through one test body. Every failure path must leave a
 * null data pointer and zero sizes. SetUp and TearDown reset KLConfiguration and the search path,
 * so a texture limit set through setMaxTextureSize does not carry into later tests.
 */
#include "kiln/platform/KLConfiguration.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/platform/KLImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

using kiln::KLConfiguration;
using kiln::KLFileUtils;
using kiln::KLImage;

namespace
{

const std::string kImages = ORLUNE_FIXTURES "images/";

// Reads the whole fixture as bytes. A missing file gives an empty vector, which FailsCleanly
// asserts against before cutting or changing anything.
std::vector<unsigned char> readFixture(const std::string& name)
{
    std::ifstream in(kImages + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Pixel
{
    int x;
    int y;
    unsigned char rgba[4];
};

void expectPixel(KLImage* image, const Pixel& expected, int tolerance)
{
    // Pixels are four RGBA bytes in row-major order. In a 4-wide image, (2, 2) starts at (2 * 4 +
    // 2) * 4 = 40. Coordinates must lie inside the image, because nothing here checks them.
    const unsigned char* p = image->getData() + (expected.y * image->getWidth() + expected.x) * 4;
    for (int c = 0; c < 4; ++c)
    {
        // Tolerance 0 demands exact bytes. Only the JPEG row allows 2, for lossy coding.
        EXPECT_NEAR(p[c], expected.rgba[c], tolerance)
            << "pixel (" << expected.x << ", " << expected.y << ") channel " << c;
    }
}

void expectEmpty(KLImage* image)
{
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getWidth(), 0);
    EXPECT_EQ(image->getHeight(), 0);
}

// A GPU stand-in that reports a maximum texture size.
int g_maxTextureSize = 0;
const char* fakeGetString(unsigned int /*name*/)
{
    return "";
}
// Returns g_maxTextureSize for that one query name and zero for any other. setMaxTextureSize
// therefore sets the global before gatherGPUInfo reads it.
void fakeGetInteger(unsigned int name, int* value)
{
    *value = name == 0x0D33 ? g_maxTextureSize : 0;
}

class ImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Purging here and in TearDown means each test starts with no gathered GPU limit.
        KLConfiguration::purgeConfiguration();
        KLFileUtils::sharedFileUtils()->addSearchPath(ORLUNE_FIXTURES);
        m_image = new KLImage();
    }
    void TearDown() override
    {
        m_image->release();
        KLFileUtils::sharedFileUtils()->removeSearchPath(ORLUNE_FIXTURES);
        // The queries are cleared before the purge, so a later configuration cannot reach the fake
        // functions.
        KLConfiguration::setGLQueries({nullptr, nullptr});
        KLConfiguration::purgeConfiguration();
    }
    void setMaxTextureSize(int size)
    {
        g_maxTextureSize = size;
        KLConfiguration::setGLQueries({fakeGetString, fakeGetInteger});
        // Calling this again with another size gathers again.
        // KnownMaximumTextureSizeLimitsEveryInitialiser depends on this to move from 3 to 4.
        KLConfiguration::sharedConfiguration()->gatherGPUInfo();
    }

    KLImage* m_image = nullptr;
};

struct DecodeCase
{
    const char* file;
    KLImage::EImageFormat format;
    bool premultiplied;
    int tolerance;
    std::vector<Pixel> pixels;
};

class ImageDecodeTest : public ImageTest, public ::testing::WithParamInterface<DecodeCase>
{
};

// The fixtures hold the straight colours (200, 100, 50, 128), (0, 0, 0, 0) and
// (90, 180, 250, 200) at these places; premultiplied they read as below.
const std::vector<Pixel> kPremultiplied = {
    {0, 0, {255, 0, 0, 255}}, {0, 1, {100, 50, 25, 128}}, {0, 2, {0, 0, 0, 0}}, {2, 2, {71, 141, 196, 200}}};
// Straight colours keep their stored values. Premultiplying (90, 180, 250, 200) gives 90 * 200 /
// 255 = 70.6 → 71, then 141 and 196, so kPremultiplied expects values rounded to the nearest byte.
const std::vector<Pixel> kStraight = {
    {0, 0, {255, 0, 0, 255}}, {0, 1, {200, 100, 50, 128}}, {1, 2, {0, 0, 0, 0}}, {2, 2, {90, 180, 250, 200}}};

// Each row gives the file, the format code passed in, the expected premultiplied flag, the
// tolerance and the pixels to sample. The RGB PNG row expects alpha 255 at (0, 1), where the other
// fixtures hold alpha 128.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageDecodeTest,
    ::testing::Values(DecodeCase{"rgba4x4.png", KLImage::kImageFormatPNG, true, 0, kPremultiplied},
                      DecodeCase{"rgb4x4.png", KLImage::kImageFormatPNG, false, 0, {{0, 1, {200, 100, 50, 255}}}},
                      DecodeCase{"palette_trns4x4.png",
                                 KLImage::kImageFormatPNG,
                                 true,
                                 0,
                                 {{0, 0, {100, 50, 25, 128}}, {1, 0, {0, 0, 255, 255}}}},
                      // The caller's format code does not matter: the bytes say PNG.
                      DecodeCase{"rgba4x4.png", KLImage::kImageFormatJPEG, true, 0, kPremultiplied},
                      DecodeCase{"solid4x4.jpg",
                                 KLImage::kImageFormatJPEG,
                                 false,
                                 2,
                                 {{0, 0, {200, 100, 50, 255}}, {3, 3, {200, 100, 50, 255}}}},
                      DecodeCase{"rgba4x4.tif", KLImage::kImageFormatTIFF, true, 0, kPremultiplied},
                      DecodeCase{
                          "greyalpha4x4.tif",
                          KLImage::kImageFormatTIFF,
                          true,
                          0,
                          {{0, 0, {100, 100, 100, 128}}, {1, 0, {100, 100, 100, 255}}, {3, 3, {64, 64, 64, 64}}}},
                      // WebP through libwebp keeps straight colours, even with transparency...
                      DecodeCase{"rgba4x4.webp", KLImage::kImageFormatWEBP, false, 0, kStraight},
                      // ...while WebP bytes reaching the platform decoder are a platform image.
                      DecodeCase{"rgba4x4.webp", KLImage::kImageFormatUnknown, true, 0, kPremultiplied}));

TEST_P(ImageDecodeTest, DecodesToRGBAWithFlags)
{
    const DecodeCase& c = GetParam();
    // The path is relative to the fixtures directory that SetUp adds as a search path.
    ASSERT_TRUE(m_image->initWithImageFile((std::string("images/") + c.file).c_str(), c.format));
    EXPECT_EQ(m_image->getWidth(), 4);
    EXPECT_EQ(m_image->getHeight(), 4);
    EXPECT_EQ(m_image->getBitsPerComponent(), 8);
    // This is asserted for every row, including the RGB PNG and the JPEG, whose sampled alpha
    // reads 255.
    EXPECT_TRUE(m_image->hasAlpha());
    EXPECT_EQ(m_image->isPremultipliedAlpha(), c.premultiplied);
    for (const Pixel& pixel : c.pixels)
    {
        expectPixel(m_image, pixel, c.tolerance);
    }
}

TEST_F(ImageTest, BadFilesFailAndLeaveNoData)
{
    // Each bad file gets its own KLImage, so one failure cannot leave data that another's
    // expectEmpty would see.
    for (const char* name : {"images/truncated.png", "images/lying_header.png", "images/no-such-image.png"})
    {
        KLImage* image = new KLImage();
        EXPECT_FALSE(image->initWithImageFile(name, KLImage::kImageFormatPNG)) << name;
        expectEmpty(image);
        image->release();
    }
}

struct CorruptCase
{
    const char* label;
    const char* file;
    KLImage::EImageFormat format;
    // Keep this many bytes (0: all), then set the byte at flipAt (when not negative) to 0x5A.
    size_t keep;
    // This is signed so that -1 can mean no change. It is compared only after the sign check.
    long flipAt;
};

class ImageCorruptTest : public ImageTest, public ::testing::WithParamInterface<CorruptCase>
{
};

// As examples, png_signature_only keeps 8 bytes and png_bad_data_crc changes byte 60 of the full
// file. The name generator uses the labels as test names, so each label must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ImageCorruptTest,
    ::testing::Values(CorruptCase{"png_signature_only", "rgba4x4.png", KLImage::kImageFormatPNG, 8, -1},
                      CorruptCase{"png_half", "rgba4x4.png", KLImage::kImageFormatPNG, 56, -1},
                      CorruptCase{"png_no_end_chunk", "rgba4x4.png", KLImage::kImageFormatPNG, 100, -1},
                      CorruptCase{"png_bad_data_crc", "rgba4x4.png", KLImage::kImageFormatPNG, 0, 60},
                      CorruptCase{"jpeg_half", "solid4x4.jpg", KLImage::kImageFormatJPEG, 320, -1},
                      CorruptCase{"jpeg_header_only", "solid4x4.jpg", KLImage::kImageFormatJPEG, 3, -1},
                      CorruptCase{"tiff_half", "rgba4x4.tif", KLImage::kImageFormatTIFF, 100, -1},
                      CorruptCase{"tiff_bad_directory_offset", "rgba4x4.tif", KLImage::kImageFormatTIFF, 0, 5},
                      CorruptCase{"webp_half", "rgba4x4.webp", KLImage::kImageFormatWEBP, 58, -1},
                      CorruptCase{"webp_half_platform", "rgba4x4.webp", KLImage::kImageFormatPNG, 58, -1},
                      CorruptCase{"webp_bad_signature", "rgba4x4.webp", KLImage::kImageFormatWEBP, 0, 20}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.label); });

TEST_P(ImageCorruptTest, FailsCleanly)
{
    const CorruptCase& c = GetParam();
    std::vector<unsigned char> bytes = readFixture(c.file);
    ASSERT_FALSE(bytes.empty());
    if (c.keep > 0)
    {
        // keep must be strictly below the file size, so the cut really removes bytes. A fixture
        // shorter than expected fails here instead of passing untested.
        ASSERT_LT(c.keep, bytes.size());
        bytes.resize(c.keep);
    }
    if (c.flipAt >= 0)
    {
        ASSERT_LT(static_cast<size_t>(c.flipAt), bytes.size());
        // XOR with the nonzero 0x5A always changes the byte, whatever it held.
        bytes[static_cast<size_t>(c.flipAt)] ^= 0x5A;
    }
    // The fixture's m_image is reused, so expectEmpty also shows that failure leaves nothing
    // behind.
    EXPECT_FALSE(m_image->initWithImageData(bytes.data(), static_cast<int>(bytes.size()), c.format));
    expectEmpty(m_image);
}

TEST_F(ImageTest, UnknownOrMissingBytesFail)
{
    // Signature bytes that the test expects every path to refuse, whatever format code comes with
    // them.
    std::string gif = "GIF89a\x04\x00\x04\x00";
    EXPECT_FALSE(m_image->initWithImageData(&gif[0], static_cast<int>(gif.size()), KLImage::kImageFormatPNG));
    unsigned char byte = 0x89;
    EXPECT_FALSE(m_image->initWithImageData(&byte, 1, KLImage::kImageFormatUnknown));
    // A null pointer, a zero length and a negative length are each refused before any decoding.
    // The raw call also carries sizes, so only its length can refuse it.
    EXPECT_FALSE(m_image->initWithImageData(nullptr, 10, KLImage::kImageFormatPNG));
    EXPECT_FALSE(m_image->initWithImageData(&byte, 0, KLImage::kImageFormatPNG));
    EXPECT_FALSE(m_image->initWithImageData(&byte, -1, KLImage::kImageFormatRawData, 1, 1, 8));
    EXPECT_FALSE(m_image->initWithWebpData(&gif[0], static_cast<int>(gif.size())));
    expectEmpty(m_image);
}

void appendChunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& body)
{
    // A PNG chunk is a 4-byte big-endian body length, the 4-byte type, the body, then a CRC over
    // type and body. The length does not count the type.
    const unsigned long length = body.size();
    for (int i = 3; i >= 0; --i)
    {
        png.push_back(static_cast<unsigned char>(length >> (8 * i)));
    }
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    // The zlib crc32 starts from 0. For IEND, with an empty body, it covers just the four type
    // bytes.
    const unsigned long crc = crc32(0, typed.data(), static_cast<uInt>(typed.size()));
    for (int i = 3; i >= 0; --i)
    {
        png.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    }
}

// A valid black 1-bit greyscale PNG of any size (its zero rows compress to almost nothing).
std::vector<unsigned char> makeBlackPng(unsigned long width, unsigned long height)
{
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    for (unsigned long value : {width, height})
    {
        for (int i = 3; i >= 0; --i)
        {
            header.push_back(static_cast<unsigned char>(value >> (8 * i)));
        }
    }
    // Bit depth 1, colour type 0 (greyscale), then compression, filter and interlace all 0.
    header.insert(header.end(), {1, 0, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    // Each row is one filter byte plus ceil(width / 8) bytes. A 16385 × 16385 image needs 2050 ×
    // 16385 = 33,589,250 zero bytes, which compress to little.
    const std::vector<unsigned char> rows(((width + 7) / 8 + 1) * height, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> packed(packedSize);
    // This uses EXPECT because a gtest ASSERT cannot return from a function that returns a value.
    EXPECT_EQ(compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size())), Z_OK);
    packed.resize(packedSize);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

// Sides beyond the 16-bit size fields, and areas beyond the largest texture any GPU takes, are
// refused from the header, even when the GPU's limit is not known yet; a side that fits decodes.
TEST_F(ImageTest, SidesBeyondSixteenBitsAreRefused)
{
    struct Case
    {
        unsigned long width;
        unsigned long height;
        bool accepted;
    };
    // 65535 fits the 16-bit field. 65536 and 70000 exceed it. 16385 × 16385 fits on each side but
    // is refused on area, with no GPU limit gathered.
    for (const Case& c : {Case{65535, 1, true}, Case{65536, 1, false}, Case{1, 70000, false},
                          Case{16385, 16385, false}})
    {
        std::vector<unsigned char> png = makeBlackPng(c.width, c.height);
        KLImage* image = new KLImage();
        EXPECT_EQ(image->initWithImageData(png.data(), static_cast<int>(png.size()), KLImage::kImageFormatPNG),
                  c.accepted)
            << c.width << " x " << c.height;
        if (c.accepted)
        {
            EXPECT_EQ(image->getWidth(), c.width);
            // Black greyscale expanded to RGBA still has its alpha byte, the fourth, at 255.
            EXPECT_EQ(image->getData()[3], 255);
        }
        else
        {
            expectEmpty(image);
        }
        image->release();
    }
}

TEST_F(ImageTest, KnownMaximumTextureSizeLimitsEveryInitialiser)
{
    // A limit of 3 is below the 4-pixel side of every input, so the file, WebP and raw
    // initialisers must all refuse. A limit of 4 then accepts, which shows that a side equal to
    // the limit passes.
    setMaxTextureSize(3);
    // 4 × 4 × 4 = 64 bytes is exactly a 4 × 4 RGBA image, so only the limit can refuse it.
    std::vector<unsigned char> raw(4 * 4 * 4, 0xFF);
    EXPECT_FALSE(m_image->initWithImageFile("images/rgba4x4.png"));
    EXPECT_FALSE(m_image->initWithImageFile("images/rgba4x4.webp", KLImage::kImageFormatWEBP));
    EXPECT_FALSE(m_image->initWithRawData(raw.data(), static_cast<int>(raw.size()), 4, 4, 8));
    expectEmpty(m_image);

    setMaxTextureSize(4);
    EXPECT_TRUE(m_image->initWithImageFile("images/rgba4x4.png"));
}

struct RawCase
{
    int length;
    int width;
    int height;
    bool accepted;
};

class ImageRawTest : public ImageTest, public ::testing::WithParamInterface<RawCase>
{
};

// A 2 × 2 image at 8 bits needs 16 bytes, so 15 and 17 both fail. 70000 × 1 × 4 = 280000 matches
// its length but exceeds the 16-bit side.
INSTANTIATE_TEST_SUITE_P(Lengths, ImageRawTest,
                         ::testing::Values(RawCase{16, 2, 2, true}, RawCase{15, 2, 2, false}, RawCase{17, 2, 2, false},
                                           RawCase{16, 0, 2, false}, RawCase{16, 2, 0, false},
                                           RawCase{16, -2, -2, false}, RawCase{280000, 70000, 1, false}));

TEST_P(ImageRawTest, TakesExactlyTheStatedSize)
{
    const RawCase& c = GetParam();
    std::vector<unsigned char> bytes(static_cast<size_t>(c.length));
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // i * 7 + 1, wrapped to a byte, gives neighbouring bytes different values, so a shifted or
        // partial copy fails the comparison below.
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    const bool ok =
        m_image->initWithImageData(bytes.data(), c.length, KLImage::kImageFormatRawData, c.width, c.height, 8);
    ASSERT_EQ(ok, c.accepted);
    if (!ok)
    {
        expectEmpty(m_image);
        return;
    }
    EXPECT_EQ(m_image->getWidth(), c.width);
    EXPECT_EQ(m_image->getHeight(), c.height);
    EXPECT_TRUE(m_image->hasAlpha());
    // Accepted raw data is reported as straight RGBA and is kept byte for byte.
    EXPECT_FALSE(m_image->isPremultipliedAlpha());
    EXPECT_EQ(std::vector<unsigned char>(m_image->getData(), m_image->getData() + c.length), bytes);
}

} // namespace
