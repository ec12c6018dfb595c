/*
 * Tests PVR loading at two levels. Fixture files go through KLTexturePVR and
 * KLTexture2D::initWithPVRFile on this machine's GPU. Version-2 headers built in memory go through
 * unpackPVRData with an explicit support set, checking how each mip level is cut from the data.
 * Two further tests check the process-wide premultiplied-alpha flag, and the mipmap filters and
 * drawing of a loaded texture.
 */
#include "kiln/platform/KLFileUtils.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTexturePVR.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "textures/" + name;
}

// Files through the loader on this GPU (no PVRTC, no IMG BGRA8888).
struct PVRFileCase
{
    const char* file;
    bool loads;
    unsigned int width;
    unsigned int height;
    KLTexture2DPixelFormat format;
    // Expected byte length of each mip level, in order. When it is empty, the file has a header
    // but no data, and no GL name is made.
    std::vector<unsigned int> levels;
};

// Makes gtest name a failing case by its file.
std::ostream& operator<<(std::ostream& out, const PVRFileCase& c)
{
    return out << c.file;
}

class PVRFile : public TextureGLTest, public ::testing::WithParamInterface<PVRFileCase>
{
};

TEST_P(PVRFile, LoadsOrFailsCleanly)
{
    const PVRFileCase& c = GetParam();
    const std::string path = fixture(c.file);

    KLTexturePVR* pvr = new KLTexturePVR();
    // On failure the loader has released itself; the leak checker sees one that did not.
    const bool loaded = pvr->initWithContentsOfFile(path.c_str());
    ASSERT_EQ(loaded, c.loads);
    if (loaded)
    {
        EXPECT_EQ(pvr->getWidth(), c.width);
        EXPECT_EQ(pvr->getHeight(), c.height);
        EXPECT_EQ(pvr->getFormat(), c.format);
        ASSERT_EQ(pvr->getNumberOfMipmaps(), c.levels.size());
        for (unsigned int i = 0; i < c.levels.size(); ++i)
        {
            // 4 × 4 RGBA8888 gives 64, then 2 × 2 gives 16 and 1 × 1 gives 4. 4 × 2 RGBA4444 gives
            // 16, then 2 × 1 gives 4. 3 × 3 RGB888 gives 27.
            EXPECT_EQ(pvr->getMipmap(i).len, c.levels[i]) << "level " << i;
        }
        EXPECT_EQ(pvr->getName() != 0, !c.levels.empty());
        pvr->release();
    }

    KLTexture2D* texture = new KLTexture2D();
    EXPECT_EQ(texture->initWithPVRFile(path.c_str()), c.loads);
    if (c.loads)
    {
        EXPECT_EQ(texture->getPixelsWide(), c.width);
        EXPECT_EQ(texture->getPixelsHigh(), c.height);
        EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, static_cast<float>(c.width));
        // In every loading case, the 3 × 3 one included, the content fills the texture, so maxS
        // and maxT are 1.
        EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
        EXPECT_FLOAT_EQ(texture->getMaxT(), 1.0f);
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        EXPECT_EQ(texture->getName() != 0, !c.levels.empty());
    }
    else
    {
        EXPECT_EQ(texture->getName(), 0u);
    }
    // Released on both paths. Unlike KLTexturePVR, a failed initWithPVRFile leaves the object for
    // the caller to release.
    texture->release();
}

INSTANTIATE_TEST_SUITE_P(
    Files, PVRFile,
    ::testing::Values(PVRFileCase{"v2_rgba8888_mips.pvr", true, 4, 4, kKLTexture2DPixelFormat_RGBA8888, {64, 16, 4}},
                      PVRFileCase{
                          "v2_rgba8888_mips.pvr.klz", true, 4, 4, kKLTexture2DPixelFormat_RGBA8888, {64, 16, 4}},
                      PVRFileCase{"v2_rgba8888_mips.pvr.gz", true, 4, 4, kKLTexture2DPixelFormat_RGBA8888, {64, 16, 4}},
                      PVRFileCase{"v3_rgba4444_meta.pvr", true, 4, 2, kKLTexture2DPixelFormat_RGBA4444, {16, 4}},
                      PVRFileCase{"v3_rgb888.pvr", true, 3, 3, kKLTexture2DPixelFormat_RGB888, {27}},
                      PVRFileCase{"v2_empty.pvr", true, 4, 4, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"short.pvr", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"v2_truncated.pvr", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"v2_lying_length.pvr", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"v2_unknown_type.pvr", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"v2_bad_tag.pvr", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"v2_pvrtc4.pvr", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"v2_bgra8888.pvr", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"v3_lying_metadata.pvr", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"v3_too_many_levels.pvr", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"v3_truncated.pvr", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"truncated.pvr.gz", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"not_zlib.pvr.klz", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}},
                      PVRFileCase{"missing.pvr", false, 0, 0, kKLTexture2DPixelFormat_RGBA8888, {}}),
    [](const ::testing::TestParamInfo<PVRFileCase>& info)
    {
        std::string name;
        for (const char* p = info.param.file; *p != '\0'; ++p)
        {
            // gtest parameter names take only letters, digits and underscores, so
            // "v2_rgba8888_mips.pvr.klz" becomes "v2_rgba8888_mips_pvr_klz".
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        }
        return name;
    });

// Level cutting on headers built in memory, for GPUs this machine does not have.
std::vector<unsigned char> v2File(uint32_t width, uint32_t height, uint32_t type, uint32_t dataLength, size_t payload)
{
    // Thirteen 32-bit words make the 52-byte header, written least significant byte first. Height
    // is placed before width, the type is word 4 and the data length is word 5.
    const uint32_t words[13] = {52, height, width, 0, type, dataLength, 0, 0, 0, 0, 0, 0x21525650, 1};
    std::vector<unsigned char> bytes;
    for (uint32_t word : words)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            bytes.push_back(static_cast<unsigned char>(word >> shift));
        }
    }
    // The payload is sized apart from dataLength, so a header can claim more bytes than follow it.
    // DataLengthBeyondFile claims 65 and carries 64.
    bytes.resize(bytes.size() + payload, 0x5A);
    return bytes;
}

struct LevelCase
{
    const char* name;
    std::vector<unsigned char> file;
    // kEverything sets all three flags and kNothing none. The cases show that PVRTC, BGRA8888 and
    // non-power-of-two sides each depend on this support.
    KLPVRSupport support;
    bool ok;
    std::vector<unsigned int> levels;
};

std::ostream& operator<<(std::ostream& out, const LevelCase& c)
{
    return out << c.name;
}

class PVRLevels : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P(PVRLevels, AreCutFromTheData)
{
    const LevelCase& c = GetParam();
    KLTexturePVR* pvr = new KLTexturePVR();
    // This needs no GL context, so the fixture is a plain parameterised test.
    ASSERT_EQ(pvr->unpackPVRData(c.file.data(), c.file.size(), c.support), c.ok);
    ASSERT_EQ(pvr->getNumberOfMipmaps(), c.levels.size());
    // Levels point into the given buffer, starting right after the 52-byte header and following
    // one another with no gap.
    const unsigned char* expected = c.file.data() + 52;
    for (unsigned int i = 0; i < c.levels.size(); ++i)
    {
        EXPECT_EQ(pvr->getMipmap(i).len, c.levels[i]) << "level " << i;
        EXPECT_EQ(pvr->getMipmap(i).address, expected) << "level " << i;
        expected += c.levels[i];
    }
    // Released on every path, because a failed unpackPVRData does not release the object.
    pvr->release();
}

const KLPVRSupport kEverything{true, true, true};
const KLPVRSupport kNothing{false, false, false};

// Traced: PVRTC4 at 8 × 8 is 8·8·4/8 = 32 bytes, and 4 × 4 and 2 × 2 are raised to the 32-byte
// floor, so 96 bytes hold three levels. PVRTC2 at 16 × 8 is 16·8·2/8 = 32. LastLevelShort has 64 +
// 16 = 80 bytes for two levels, leaving 2 bytes where 4 are needed. SeventeenLevels has 68 bytes,
// which is seventeen 1 × 1 levels of 4 bytes each. HeaderOnlyShort is one byte short of a header.
INSTANTIATE_TEST_SUITE_P(
    Headers, PVRLevels,
    ::testing::Values(
        // Compressed levels never go below 2 × 2 blocks of 8 bytes.
        LevelCase{"PVRTC4Mipmaps", v2File(8, 8, 0x19, 96, 96), kEverything, true, {32, 32, 32}},
        LevelCase{"PVRTC2", v2File(16, 8, 0x18, 32, 32), kEverything, true, {32}},
        LevelCase{"PVRTCWithoutSupport", v2File(8, 8, 0x19, 32, 32), kNothing, false, {}},
        LevelCase{"BGRAWithSupport", v2File(2, 2, 0x1A, 16, 16), kEverything, true, {16}},
        // Thin uncompressed levels take exactly their pixels: 16x2, 8x1, 4x1, 2x1, 1x1.
        LevelCase{"ThinRGBA8888", v2File(16, 2, 0x12, 188, 188), kNothing, true, {128, 32, 16, 8, 4}},
        LevelCase{"NPOTWithoutSupport", v2File(3, 4, 0x12, 48, 48), kNothing, false, {}},
        LevelCase{"NPOTWithSupport", v2File(3, 4, 0x12, 48, 48), kEverything, true, {48}},
        LevelCase{"LastLevelShort", v2File(4, 4, 0x12, 82, 82), kEverything, false, {}},
        LevelCase{"DataLengthBeyondFile", v2File(4, 4, 0x12, 65, 64), kEverything, false, {}},
        LevelCase{"SeventeenLevels", v2File(1, 1, 0x12, 68, 68), kEverything, false, {}},
        LevelCase{"ZeroWidth", v2File(0, 4, 0x12, 16, 16), kEverything, false, {}},
        LevelCase{"HugeSidesShortData", v2File(0x80000000u, 0x80000000u, 0x12, 16, 16), kEverything, false, {}},
        // Sides GL cannot take as a size describe no texture, even without data.
        LevelCase{"WidthPastIntWithoutData", v2File(0x80000000u, 4, 0x12, 0, 0), kEverything, false, {}},
        LevelCase{"HeightPastIntWithoutData", v2File(4, 0xFFFFFFFFu, 0x12, 0, 0), kEverything, false, {}},
        LevelCase{"HeaderOnlyShort", std::vector<unsigned char>(51, 0), kEverything, false, {}}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

using TexturePVRTest = TextureGLTest;

TEST_F(TexturePVRTest, TextureReportsTheProcessWidePremultipliedFlag)
{
    for (bool premultiplied : {true, false})
    {
        // A process-wide static setting. The loop leaves it false for the tests that follow.
        KLTexture2D::PVRImagesHavePremultipliedAlpha(premultiplied);
        KLTexture2D* texture = new KLTexture2D();
        ASSERT_TRUE(texture->initWithPVRFile(fixture("v3_rgb888.pvr").c_str()));
        EXPECT_EQ(texture->hasPremultipliedAlpha(), premultiplied);
        texture->release();
    }
}

TEST_F(TexturePVRTest, MipmappedTextureDrawsItsFirstLevel)
{
    KLTexture2D* texture = new KLTexture2D();
    ASSERT_TRUE(texture->initWithPVRFile(fixture("v2_rgba8888_mips.pvr.klz").c_str()));
    // The texture is bound so that glGetTexParameteriv reads this texture's filters.
    klGLBindTexture2D(texture->getName());
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);

    // Switches to nearest filtering but keeps the mipmap part of the min filter.
    texture->setAliasTexParameters();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_NEAREST_MIPMAP_NEAREST);

    // Four 2 x 2 quadrants, drawn 8 times larger: red | green over blue | white.
    drawTexture(texture, 0, 0, 32, 32);
    EXPECT_TRUE(pixelNear(8, 24, klColor4BMake(255, 0, 0, 255)));
    EXPECT_TRUE(pixelNear(24, 24, klColor4BMake(0, 255, 0, 255)));
    EXPECT_TRUE(pixelNear(8, 8, klColor4BMake(0, 0, 255, 255)));
    EXPECT_TRUE(pixelNear(24, 8, klColor4BMake(255, 255, 255, 255)));
    texture->release();
}

} // namespace
