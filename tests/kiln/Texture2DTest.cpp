/*
 * Tests KLTexture2D in three areas: the free functions that repack RGBA8888 pixels into smaller
 * formats, the bits-per-pixel table, and uploads to GL from raw data, images and text. The
 * conversion and table tests need no GL context. The others run under TextureGLTest, whose helpers
 * build solid images, draw a texture, compare read-back pixels and set the maximum texture size.
 * Uploads are checked by reading GL state back (unpack alignment, texture parameters, glGetError)
 * or by sampling the drawn texels.
 */
#include "kiln/gl/KLShaderCache.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/platform/KLImage.h"
#include "kiln/textures/KLFontDefinition.h"
#include "kiln/textures/KLTexture2D.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

// One RGBA8888 pixel repacked into each format: the bytes as they go to GL (16-bit words
// little-endian on this machine).
struct ConversionCase
{
    const char* name;
    KLTexture2DPixelFormat format;
    klColor4B pixel;
    std::vector<unsigned char> expected;
};

// Prints only the case name, so failure messages name the case instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const ConversionCase& c)
{
    return out << c.name;
}

class PixelConversion : public ::testing::TestWithParam<ConversionCase>
{
};

// Converts one pixel into a buffer one byte longer than expected, pre-filled with 0xEE. The byte
// after the pixel must be untouched, and the reported size must match the bytes written.
TEST_P(PixelConversion, RepacksOnePixel)
{
    const ConversionCase& c = GetParam();
    const unsigned char rgba[4] = {c.pixel.r, c.pixel.g, c.pixel.b, c.pixel.a};
    ASSERT_EQ(klTexture2DConvertedSize(c.format, 1), c.expected.size());
    std::vector<unsigned char> out(c.expected.size() + 1, 0xEE);
    ASSERT_TRUE(klTexture2DConvertRGBA8888(rgba, 1, c.format, out.data()));
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end() - 1), c.expected);
    EXPECT_EQ(out.back(), 0xEE) << "wrote past the pixel";
}

// RGBA4444 keeps the top nibbles: 0x80, 0x40, 0x20, 0x10 give the word 0x8421, stored low byte
// first as 0x21, 0x84. RGB5A1 keeps five bits per colour and sets alpha to 1 when it is 0x80 or
// more: 16 << 11 | 8 << 6 | 4 << 1 | 1 = 0x8209. An alpha of 0x7F clears the low bit. RGB565 gives
// 16 << 11 | 16 << 5 | 4 = 0x8204.
INSTANTIATE_TEST_SUITE_P(
    Formats, PixelConversion,
    ::testing::Values(
        ConversionCase{"RGBA4444White", kKLTexture2DPixelFormat_RGBA4444, {255, 255, 255, 255}, {0xFF, 0xFF}},
        ConversionCase{"RGBA4444", kKLTexture2DPixelFormat_RGBA4444, {0x80, 0x40, 0x20, 0x10}, {0x21, 0x84}},
        ConversionCase{"RGB5A1AlphaBelowHalf", kKLTexture2DPixelFormat_RGB5A1, {255, 255, 255, 0x7F}, {0xFE, 0xFF}},
        ConversionCase{"RGB5A1", kKLTexture2DPixelFormat_RGB5A1, {0x80, 0x40, 0x20, 0x80}, {0x09, 0x82}},
        ConversionCase{"RGB565", kKLTexture2DPixelFormat_RGB565, {0x80, 0x40, 0x20, 0xFF}, {0x04, 0x82}},
        ConversionCase{"RGB888", kKLTexture2DPixelFormat_RGB888, {1, 2, 3, 4}, {1, 2, 3}},
        ConversionCase{"A8", kKLTexture2DPixelFormat_A8, {1, 2, 3, 0x7F}, {0x7F}},
        ConversionCase{"I8White", kKLTexture2DPixelFormat_I8, {255, 255, 255, 0}, {0xFF}},
        ConversionCase{"I8Red", kKLTexture2DPixelFormat_I8, {255, 0, 0, 255}, {77}},
        ConversionCase{"AI88", kKLTexture2DPixelFormat_AI88, {0, 255, 0, 0x80}, {149, 0x80}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

// Formats with no repacking from RGBA8888 report size 0 and convert nothing: RGBA8888 itself, the
// two PVRTC formats, and code 10, which lies past the last format code.
TEST(PixelConversionTest, FormatsWithoutConversionAreRefused)
{
    const unsigned char rgba[4] = {1, 2, 3, 4};
    unsigned char out[4] = {};
    for (KLTexture2DPixelFormat format : {kKLTexture2DPixelFormat_RGBA8888, kKLTexture2DPixelFormat_PVRTC4,
                                          kKLTexture2DPixelFormat_PVRTC2, static_cast<KLTexture2DPixelFormat>(10)})
    {
        EXPECT_EQ(klTexture2DConvertedSize(format, 1), 0u) << format;
        EXPECT_FALSE(klTexture2DConvertRGBA8888(rgba, 1, format, out)) << format;
    }
}

// Format codes 0 to 9 are checked in enum order; code 10 is outside the enum and reports -1.
TEST(Texture2DFormatTest, BitsPerPixel)
{
    const int expected[] = {32, 24, 16, 8, 8, 16, 16, 16, 4, 2};
    for (int code = 0; code < 10; ++code)
    {
        EXPECT_EQ(KLTexture2D::bitsPerPixelForFormat(static_cast<KLTexture2DPixelFormat>(code)), expected[code])
            << code;
    }
    EXPECT_EQ(KLTexture2D::bitsPerPixelForFormat(static_cast<KLTexture2DPixelFormat>(10)), -1);
}

using Texture2DTest = TextureGLTest;

// initWithData picks the largest unpack alignment that divides the row length.
struct AlignmentCase
{
    KLTexture2DPixelFormat format;
    unsigned int width;
    unsigned int height;
    GLint alignment;
};

TEST_F(Texture2DTest, DataUploadsWithTheRowsAlignmentAndDefaults)
{
    // Row bytes decide each alignment. RGBA8888 at width 3 is 12 bytes, divisible by 4 but not 8,
    // giving 4. RGB888 at width 3 is 9 bytes, giving 1. RGBA8888 at width 2 is 8 bytes, giving 8.
    const AlignmentCase cases[] = {
        {kKLTexture2DPixelFormat_RGBA8888, 3, 5, 4}, {kKLTexture2DPixelFormat_RGB565, 3, 2, 2},
        {kKLTexture2DPixelFormat_A8, 1, 3, 1},       {kKLTexture2DPixelFormat_RGBA8888, 2, 2, 8},
        {kKLTexture2DPixelFormat_RGB888, 3, 3, 1},   {kKLTexture2DPixelFormat_AI88, 2, 1, 4},
    };
    for (const AlignmentCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.width << " x " << c.height);
        // Four bytes per pixel is enough for every format in the table.
        std::vector<unsigned char> pixels(c.width * c.height * 4, 0x55);
        KLTexture2D* texture = new KLTexture2D();
        // Reset to 1 first so the read-back shows the value initWithData chose, not one left by an
        // earlier case.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        ASSERT_TRUE(
            texture->initWithData(pixels.data(), c.format, c.width, c.height, KLSize(c.width - 1.0f, c.height / 2.0f)));
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_NE(texture->getName(), 0u);
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        EXPECT_EQ(texture->getPixelsWide(), c.width);
        EXPECT_EQ(texture->getPixelsHigh(), c.height);
        // The content size (width - 1, height / 2) over the pixel size gives the texture
        // coordinate limits. Width 3 gives maxS 2/3, and half the height gives maxT 0.5.
        EXPECT_FLOAT_EQ(texture->getMaxS(), (c.width - 1.0f) / c.width);
        EXPECT_FLOAT_EQ(texture->getMaxT(), 0.5f);
        // These raw-data uploads are not marked premultiplied, and the texture gets the
        // position-texture shader from the shared cache.
        EXPECT_FALSE(texture->hasPremultipliedAlpha());
        EXPECT_EQ(texture->getShaderProgram(),
                  KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionTexture));
        texture->release();
    }
}

// An image uploaded under each default alpha format and drawn: the texels GL samples are the
// image's colour as that format keeps it.
struct UploadCase
{
    const char* name;
    KLTexture2DPixelFormat format;
    klColor4B drawn;
};

std::ostream& operator<<(std::ostream& out, const UploadCase& c)
{
    return out << c.name;
}

class Texture2DUpload : public TextureGLTest, public ::testing::WithParamInterface<UploadCase>
{
};

// The default alpha pixel format set before initWithImage decides how the RGBA image is stored,
// and drawing it shows the colour that format kept. Under RGBA4444, 240, 128, 48 keep the nibbles
// 0xF, 0x8, 0x3, which expand to 255, 136, 51.
TEST_P(Texture2DUpload, ImageIsConvertedToTheDefaultFormat)
{
    const UploadCase& c = GetParam();
    KLTexture2D::setDefaultAlphaPixelFormat(c.format);
    KLImage* image = solidImage(2, 2, klColor4BMake(240, 128, 48, 255));
    KLTexture2D* texture = new KLTexture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    // The image can be released right after upload; the draw below uses only the texture.
    image->release();
    EXPECT_EQ(texture->getPixelFormat(), c.format);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    drawTexture(texture, 8, 8, 16, 16);
    EXPECT_TRUE(pixelNear(16, 16, c.drawn));
    // A point expected to lie outside the drawn texture must stay black.
    EXPECT_TRUE(pixelNear(40, 40, klColor4BMake(0, 0, 0, 255)));
    texture->release();
}

// Each channel is rounded to the format's bits. RGB565 keeps six bits of green, so 128 becomes 32
// of 63 and reads back as 130, while five-bit RGB5A1 reads 132. A8 keeps no colour, and I8 and
// AI88 show one grey level in all three channels.
INSTANTIATE_TEST_SUITE_P(
    DefaultFormats, Texture2DUpload,
    ::testing::Values(UploadCase{"RGBA8888", kKLTexture2DPixelFormat_RGBA8888, {240, 128, 48, 255}},
                      UploadCase{"RGBA4444", kKLTexture2DPixelFormat_RGBA4444, {255, 136, 51, 255}},
                      UploadCase{"RGB5A1", kKLTexture2DPixelFormat_RGB5A1, {247, 132, 49, 255}},
                      UploadCase{"RGB565", kKLTexture2DPixelFormat_RGB565, {247, 130, 49, 255}},
                      UploadCase{"RGB888", kKLTexture2DPixelFormat_RGB888, {240, 128, 48, 255}},
                      UploadCase{"A8", kKLTexture2DPixelFormat_A8, {0, 0, 0, 255}},
                      UploadCase{"I8", kKLTexture2DPixelFormat_I8, {153, 153, 153, 255}},
                      UploadCase{"AI88", kKLTexture2DPixelFormat_AI88, {153, 153, 153, 255}}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.name); });

// The texture copies the image's premultiplied flag. The PNG with alpha loads premultiplied; the
// RGB PNG and the JPEG do not.
TEST_F(Texture2DTest, TexturesFromImagesKeepThePremultipliedFlag)
{
    struct Case
    {
        const char* file;
        bool premultiplied;
    };
    const Case cases[] = {{"images/rgba4x4.png", true}, {"images/rgb4x4.png", false}, {"images/solid4x4.jpg", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        KLImage* image = new KLImage();
        ASSERT_TRUE(
            image->initWithImageFile((std::string(ORLUNE_FIXTURES) + c.file).c_str(), KLImage::kImageFormatUnknown));
        ASSERT_EQ(image->isPremultipliedAlpha(), c.premultiplied);
        KLTexture2D* texture = new KLTexture2D();
        ASSERT_TRUE(texture->initWithImage(image));
        EXPECT_EQ(texture->hasPremultipliedAlpha(), c.premultiplied);
        texture->release();
        image->release();
    }
}

// The texture keeps the image's exact size with no rounding up: a 300 x 200 image fills it, so
// maxS and maxT are 1.
TEST_F(Texture2DTest, TextureHasTheImagesExactSize)
{
    KLImage* image = solidImage(300, 200, klColor4BMake(1, 2, 3, 255));
    KLTexture2D* texture = new KLTexture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    image->release();
    EXPECT_EQ(texture->getPixelsWide(), 300u);
    EXPECT_EQ(texture->getPixelsHigh(), 200u);
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_FLOAT_EQ(texture->getMaxT(), 1.0f);
    EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, 300.0f);
    // The content scale factor is 1 in this system: points and pixels agree.
    EXPECT_FLOAT_EQ(texture->getContentSize().width, 300.0f);
    EXPECT_FLOAT_EQ(texture->getContentSize().height, 200.0f);
    texture->release();
}

// With a maximum texture size of 2, a 3 x 2 or 2 x 3 image is refused, as are an image with no
// data and a null pointer. Each refusal leaves the name and width at 0. The 2 x 2 image is
// accepted, so the limit includes the maximum itself.
TEST_F(Texture2DTest, ImagesWithoutDataOrAboveTheMaximumSizeAreRefused)
{
    KLImage* wide = solidImage(3, 2, klColor4BMake(1, 2, 3, 255));
    KLImage* high = solidImage(2, 3, klColor4BMake(1, 2, 3, 255));
    KLImage* fits = solidImage(2, 2, klColor4BMake(1, 2, 3, 255));
    KLImage* empty = new KLImage();
    useMaxTextureSize(2);

    for (KLImage* image : {wide, high, empty, static_cast<KLImage*>(nullptr)})
    {
        KLTexture2D* texture = new KLTexture2D();
        EXPECT_FALSE(texture->initWithImage(image));
        EXPECT_EQ(texture->getName(), 0u);
        EXPECT_EQ(texture->getPixelsWide(), 0u);
        texture->release();
    }
    KLTexture2D* texture = new KLTexture2D();
    EXPECT_TRUE(texture->initWithImage(fits));
    texture->release();

    // The null entry of the first loop is not in this list, so only real images are released.
    for (KLImage* image : {wide, high, fits, empty})
    {
        image->release();
    }
}

// Text textures with vertical alignment 0, 1 or 2 are premultiplied. Alignment 3 is refused, as is
// null text with a default definition, and the refusals leave the GL name at 0.
TEST_F(Texture2DTest, TextureFromTextIsPremultipliedAndRefusesUnknownVerticalAlignment)
{
    _klFontDefinition definition;
    definition.m_fontName = "Helvetica";
    definition.m_fontSize = 16;
    definition.m_stroke.m_strokeEnabled = true;
    definition.m_stroke.m_strokeSize = 1.5f;
    for (int vertical : {0, 1, 2})
    {
        definition.m_vertAlignment = vertical;
        KLTexture2D* texture = new KLTexture2D();
        EXPECT_TRUE(texture->initWithString("Orlune", definition)) << vertical;
        EXPECT_TRUE(texture->hasPremultipliedAlpha());
        EXPECT_GT(texture->getPixelsWide(), 0u);
        texture->release();
    }

    definition.m_vertAlignment = 3;
    KLTexture2D* texture = new KLTexture2D();
    EXPECT_FALSE(texture->initWithString("Orlune", definition));
    EXPECT_FALSE(texture->initWithString(nullptr, _klFontDefinition()));
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
}

// A text box that is no pixel size: the text is refused, never converted to an int.
struct TextBoxCase
{
    const char* name;
    float width;
    float height;
};

std::ostream& operator<<(std::ostream& out, const TextBoxCase& c)
{
    return out << c.name;
}

class Texture2DTextBox : public TextureGLTest, public ::testing::WithParamInterface<TextBoxCase>
{
};

// Each box is either not finite or beyond the int range (2^31 is one past the largest int).
// initWithString must refuse it without creating a GL texture.
TEST_P(Texture2DTextBox, BoxThatIsNoPixelSizeIsRefused)
{
    _klFontDefinition definition;
    definition.m_fontName = "Helvetica";
    definition.m_fontSize = 16;
    definition.m_dimensions = KLSize(GetParam().width, GetParam().height);
    KLTexture2D* texture = new KLTexture2D();
    EXPECT_FALSE(texture->initWithString("Orlune", definition));
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
}

INSTANTIATE_TEST_SUITE_P(Texture2DTest, Texture2DTextBox,
                         ::testing::Values(TextBoxCase{"infinite_width", INFINITY, 20.0f},
                                           TextBoxCase{"minus_infinite_height", 40.0f, -INFINITY},
                                           TextBoxCase{"nan_width", NAN, 20.0f},
                                           TextBoxCase{"width_1e30", 1e30f, 20.0f},
                                           TextBoxCase{"height_minus_1e30", 40.0f, -1e30f},
                                           TextBoxCase{"width_2_to_the_31", 2147483648.0f, 20.0f}),
                         [](const ::testing::TestParamInfo<TextBoxCase>& info) { return info.param.name; });

// Clearing the GL query hooks and purging the configuration leaves the maximum texture size
// unknown, and text is refused then. After useMaxTextureSize(0), the same texture object accepts
// the text, so a refusal leaves it reusable.
TEST_F(Texture2DTest, TextIsRefusedUntilTheMaximumSizeIsKnown)
{
    _klFontDefinition definition;
    definition.m_fontName = "Helvetica";
    definition.m_fontSize = 16;
    KLConfiguration::setGLQueries({nullptr, nullptr});
    KLConfiguration::purgeConfiguration();
    KLTexture2D* texture = new KLTexture2D();
    EXPECT_FALSE(texture->initWithString("Orlune", definition));
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelsWide(), 0u);

    useMaxTextureSize(0);
    EXPECT_TRUE(texture->initWithString("Orlune", definition));
    EXPECT_GT(texture->getPixelsWide(), 0u);
    texture->release();
}

TEST_F(Texture2DTest, ParametersReachTheGLTexture)
{
    KLImage* image = solidImage(4, 4, klColor4BMake(1, 2, 3, 255));
    KLTexture2D* texture = new KLTexture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    image->release();
    // Binds before each read because glGetTexParameteriv reads whatever texture is bound to
    // GL_TEXTURE_2D.
    auto parameter = [texture](GLenum name)
    {
        klGLBindTexture2D(texture->getName());
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    };
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    // Fields in the order the asserts read them: min filter, mag filter, wrap S, wrap T.
    klTexParams params = {GL_LINEAR, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT};
    texture->setTexParameters(&params);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);

    // Aliased parameters switch both filters to nearest.
    texture->setAliasTexParameters();
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    texture->release();
}

TEST_F(Texture2DTest, ETCFilesNeverLoad)
{
    KLTexture2D* texture = new KLTexture2D();
    // Given the PNG fixture, initWithETCFile must return false and leave the GL name at 0.
    EXPECT_FALSE(texture->initWithETCFile((std::string(ORLUNE_FIXTURES) + "images/rgba4x4.png").c_str()));
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
}

} // namespace
