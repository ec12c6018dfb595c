/*
 * Draws sprites into the test framebuffer and reads pixels back, and also inspects their quads
 * directly. Together these check how frames, flips, rotation, trim offsets, opacity and the white
 * fallback texture reach what is drawn. Pixel tests load sheet_format3.plist into the shared frame
 * cache, build a sprite from a frame name, scale it by 4 about (32, 32) and probe the centres of
 * its cells. Coordinate tests build a sprite over a 128 × 64 solid texture and compare its quad's
 * texture coordinates and vertices with worked numbers. The frame cache is purged after each test,
 * so no frames carry over.
 */
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteFrame.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

// Fully opaque colours that the probes expect to read back from the drawn cells.
const klColor4B kRed = {255, 0, 0, 255};
const klColor4B kGreen = {0, 255, 0, 255};
const klColor4B kBlue = {0, 0, 255, 255};
const klColor4B kWhite = {255, 255, 255, 255};
const klColor4B kYellow = {255, 255, 0, 255};
const klColor4B kCyan = {0, 255, 255, 255};
const klColor4B kMagenta = {255, 0, 255, 255};
const klColor4B kBlack = {0, 0, 0, 255};

std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "sprites/" + name;
}

class SpriteTest : public TextureGLTest
{
protected:
    // Purges the shared frame cache before the base teardown, so frames loaded by one test never
    // reach the next.
    void TearDown() override
    {
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureGLTest::TearDown();
    }

    // The frames of the fixture sheet (16 × 8 pixels; see make_sprites.py).
    static void loadSheet()
    {
        KLSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(fixture("sheet_format3.plist").c_str());
    }
};

// ---- Pixels ----------------------------------------------------------------------------------

struct Probe
{
    // Framebuffer pixel coordinates with y counted upward from the bottom, as the expected layouts
    // assume (y 40 is the upper cell of quad.png).
    int x;
    int y;
    klColor4B color;
};

// A frame drawn four times enlarged around (32, 32), read back at a few pixels.
struct PixelCase
{
    const char* name;
    const char* frame;
    // Applied through setFlipX and setFlipY before drawing; the flips mirror the image within the
    // sprite's own box.
    bool flipX;
    bool flipY;
    // Four probes, each near the centre of one 16-pixel cell or strip.
    Probe probes[4];
};

std::ostream& operator<<(std::ostream& out, const PixelCase& c)
{
    return out << c.name;
}

// quad.png covers (16..48, 16..48) in 16-pixel cells; rot.png (8 × 4) covers (16..48, 24..40)
// in 16 × 8 cells; trim.png shows its 4 × 4 pixels at (3, 1) inside its 8 × 8 content.
const PixelCase kPixelCases[] = {
    {"Upright", "quad.png", false, false, {{24, 40, kRed}, {40, 40, kGreen}, {24, 24, kBlue}, {40, 24, kWhite}}},
    {"FlipX", "quad.png", true, false, {{24, 40, kGreen}, {40, 40, kRed}, {24, 24, kWhite}, {40, 24, kBlue}}},
    {"FlipY", "quad.png", false, true, {{24, 40, kBlue}, {40, 40, kWhite}, {24, 24, kRed}, {40, 24, kGreen}}},
    {"FlipXY", "quad.png", true, true, {{24, 40, kWhite}, {40, 40, kBlue}, {24, 24, kGreen}, {40, 24, kRed}}},
    {"Rotated", "rot.png", false, false, {{24, 36, kYellow}, {40, 36, kCyan}, {24, 28, kMagenta}, {40, 28, kRed}}},
    {"RotatedFlipX", "rot.png", true, false, {{24, 36, kCyan}, {40, 36, kYellow}, {24, 28, kRed}, {40, 28, kMagenta}}},
    {"RotatedFlipY", "rot.png", false, true, {{24, 36, kMagenta}, {40, 36, kRed}, {24, 28, kYellow}, {40, 28, kCyan}}},
    {"Trimmed", "trim.png", false, false, {{36, 28, kGreen}, {33, 25, kGreen}, {24, 40, kBlack}, {20, 28, kBlack}}},
    {"TrimmedFlipX", "trim.png", true, false, {{28, 28, kGreen}, {25, 25, kGreen}, {40, 28, kBlack}, {30, 40, kBlack}}},
};

// Trim trace: the 8 × 8 content is centred at (4, 4), the 4 × 4 region is shifted by the offset
// (1, -1) to span x 3..7 and y 1..5, and scaled by 4 from a content origin at 16 it covers x
// 28..44 and y 20..36; FlipX mirrors it to x 20..36.
class SpritePixels : public SpriteTest, public ::testing::WithParamInterface<PixelCase>
{
};

TEST_P(SpritePixels, FrameShowsInItsOrientation)
{
    const PixelCase& c = GetParam();
    loadSheet();
    KLSprite* sprite = KLSprite::createWithSpriteFrameName(c.frame);
    ASSERT_NE(sprite, nullptr);
    sprite->setFlipX(c.flipX);
    sprite->setFlipY(c.flipY);
    sprite->setScale(4.0f);
    sprite->setPosition(KLPoint(32, 32));

    // Exactly one more draw call shows that the sprite drew itself in a single call.
    const unsigned int draws = drawCallCounter;
    sprite->visit();
    EXPECT_EQ(drawCallCounter, draws + 1);
    for (const Probe& probe : c.probes)
    {
        EXPECT_TRUE(pixelNear(probe.x, probe.y, probe.color));
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, SpritePixels, ::testing::ValuesIn(kPixelCases),
                         [](const ::testing::TestParamInfo<PixelCase>& info) { return info.param.name; });

TEST_F(SpriteTest, CreateWithoutImageShowsTheWhiteFallbackTexture)
{
    KLSprite* sprite = KLSprite::create();
    ASSERT_NE(sprite, nullptr);
    // The test expects a sprite created with no image to use the texture cached under this key.
    KLTexture2D* white = KLTextureCache::sharedTextureCache()->textureForKey("kl_2x2_white_image");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(sprite->getTexture(), white);
    EXPECT_EQ(white->getPixelsWide(), 2u);
    // The fallback texture is not premultiplied, so the sprite blends with straight alpha and does
    // not fold opacity into its RGB.
    EXPECT_FALSE(white->hasPremultipliedAlpha());
    EXPECT_EQ(sprite->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(sprite->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
    // The content size stays zero until a rect is set, and the anchor defaults to the centre.
    EXPECT_TRUE(sprite->getContentSize().equals(KLSizeZero));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(KLPoint(0.5f, 0.5f)));

    // A second sprite shares the texture, and setTexture(null) falls back to it as well.
    KLSprite* other = KLSprite::create(fixture("sheet.png").c_str());
    ASSERT_NE(other, nullptr);
    other->setTexture(nullptr);
    EXPECT_EQ(other->getTexture(), white);

    // Tinted, the white texture shows the vertex colour.
    sprite->setTextureRect(KLRect(0, 0, 2, 2));
    // A 2 × 2 rect scaled by 8 is 16 pixels wide and centred at (32, 32), covering 24..40 on each
    // axis: (25, 38) falls inside it and (22, 32) lies on the black background.
    sprite->setScale(8.0f);
    sprite->setPosition(KLPoint(32, 32));
    sprite->setColor(klColor3BMake(255, 0, 0));
    sprite->visit();
    EXPECT_TRUE(pixelNear(32, 32, kRed));
    EXPECT_TRUE(pixelNear(25, 38, kRed));
    EXPECT_TRUE(pixelNear(22, 32, kBlack));
}

TEST_F(SpriteTest, OpacityReachesTheVertexColoursAsTheAlphaKindAsks)
{
    KLSprite* sprite = KLSprite::create();
    ASSERT_NE(sprite, nullptr);
    // With straight alpha only the alpha channel takes the opacity, and red stays at 255.
    sprite->setOpacity(128);
    const klColor4B straight = sprite->getQuad().tl.colors;
    EXPECT_EQ(straight.r, 255);
    EXPECT_EQ(straight.a, 128);

    // Switching to opacity-modified RGB scales every corner's colour by the opacity: 255 × 128 /
    // 255 = 128.
    sprite->setOpacityModifyRGB(true);
    for (const klV3F_C4B_T2F* vertex :
         {&sprite->getQuad().tl, &sprite->getQuad().bl, &sprite->getQuad().tr, &sprite->getQuad().br})
    {
        EXPECT_EQ(vertex->colors.r, 128);
        EXPECT_EQ(vertex->colors.g, 128);
        EXPECT_EQ(vertex->colors.b, 128);
        EXPECT_EQ(vertex->colors.a, 128);
    }
}

// ---- Texture coordinates and offsets ---------------------------------------------------------

struct UVCase
{
    const char* name;
    // Passed to initWithTexture; when true, the rect's width runs along the texture's y axis.
    bool rotated;
    bool flipX;
    bool flipY;
    // Bottom-left, bottom-right, top-left, top-right in texels of a 128 × 64 texture.
    float uv[4][2];
};

std::ostream& operator<<(std::ostream& out, const UVCase& c)
{
    return out << c.name;
}

// The rect (10, 20, 30, 40); rotated, it spans 40 × 30 texels.
const UVCase kUVCases[] = {
    {"Plain", false, false, false, {{10, 60}, {40, 60}, {10, 20}, {40, 20}}},
    {"FlipX", false, true, false, {{40, 60}, {10, 60}, {40, 20}, {10, 20}}},
    {"FlipY", false, false, true, {{10, 20}, {40, 20}, {10, 60}, {40, 60}}},
    {"Rotated", true, false, false, {{10, 20}, {10, 50}, {50, 20}, {50, 50}}},
    {"RotatedFlipX", true, true, false, {{10, 50}, {10, 20}, {50, 50}, {50, 20}}},
    {"RotatedFlipY", true, false, true, {{50, 20}, {50, 50}, {10, 20}, {10, 50}}},
};

// Expected corners are in texels and are divided by 128 and 64; for Plain, bottom-left is (10, 60)
// because v grows downward, so the quad's bottom edge samples the rect's far edge at 20 + 40,
// while Rotated takes x 10..50 and y 20..50, with its bottom edge running down the texture's left
// column.
class SpriteTextureCoords : public SpriteTest, public ::testing::WithParamInterface<UVCase>
{
};

TEST_P(SpriteTextureCoords, FollowRotationAndFlips)
{
    const UVCase& c = GetParam();
    KLImage* image = solidImage(128, 64, kWhite);
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addUIImage(image, nullptr);
    image->release();
    ASSERT_NE(texture, nullptr);

    // new and initWithTexture let a rect and a rotation flag be given without a frame; this sprite
    // is released by hand below.
    KLSprite* sprite = new KLSprite();
    ASSERT_TRUE(sprite->initWithTexture(texture, KLRect(10, 20, 30, 40), c.rotated));
    sprite->setFlipX(c.flipX);
    sprite->setFlipY(c.flipY);
    const klV3F_C4B_T2F_Quad& quad = sprite->getQuad();
    const klTex2F actual[4] = {quad.bl.texCoords, quad.br.texCoords, quad.tl.texCoords, quad.tr.texCoords};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(actual[i].u, c.uv[i][0] / 128.0f) << "corner " << i;
        EXPECT_FLOAT_EQ(actual[i].v, c.uv[i][1] / 64.0f) << "corner " << i;
    }
    sprite->release();
    texture->release();
}

INSTANTIATE_TEST_SUITE_P(Rect, SpriteTextureCoords, ::testing::ValuesIn(kUVCases),
                         [](const ::testing::TestParamInfo<UVCase>& info) { return info.param.name; });

// Offset position = (content − rect) / 2 + offset: x = (100 − 50) / 2 + 5 = 30 and y = (100 − 40)
// / 2 − 3 = 27, so the top-right vertex is (80, 67); FlipX negates the x offset, giving 25 − 5 =
// 20.
TEST_F(SpriteTest, TrimmedFrameIsPlacedByItsOffsetAndMirroredByFlipX)
{
    KLImage* image = solidImage(128, 64, kWhite);
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addUIImage(image, nullptr);
    image->release();
    ASSERT_NE(texture, nullptr);

    KLSpriteFrame* frame =
        KLSpriteFrame::createWithTexture(texture, KLRect(0, 0, 50, 40), false, KLPoint(5, -3), KLSize(100, 100));
    KLSprite* sprite = KLSprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(KLSize(100, 100)));
    EXPECT_TRUE(sprite->getOffsetPosition().equals(KLPoint(30, 27)));
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.vertices.x, 80.0f);
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.vertices.y, 67.0f);

    sprite->setFlipX(true);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(KLPoint(20, 27)));
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.vertices.x, 20.0f);
    texture->release();
}

TEST_F(SpriteTest, DisplayFrameDescribesWhatIsShown)
{
    loadSheet();
    KLSpriteFrameCache* cache = KLSpriteFrameCache::sharedSpriteFrameCache();
    KLSprite* sprite = KLSprite::createWithSpriteFrameName("rot.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(cache->spriteFrameByName("rot.png")));
    EXPECT_FALSE(sprite->isFrameDisplayed(cache->spriteFrameByName("quad.png")));

    KLSpriteFrame* shown = sprite->displayFrame();
    ASSERT_NE(shown, nullptr);
    // The rotated frame reports its rect as stored, 8 × 4, and that size is also its original
    // size.
    EXPECT_TRUE(shown->getRectInPixels().equals(KLRect(8, 0, 8, 4)));
    EXPECT_TRUE(shown->isRotated());
    EXPECT_TRUE(shown->getOriginalSizeInPixels().equals(KLSize(8, 4)));

    sprite->setDisplayFrame(cache->spriteFrameByName("trim.png"));
    EXPECT_FALSE(sprite->isFrameDisplayed(shown));
    // Putting the earlier frame back restores its rotation flag and its 8 × 4 content size.
    sprite->setDisplayFrame(shown);
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_TRUE(sprite->getContentSize().equals(KLSize(8, 4)));

    // Nothing fills the animation cache: the sprite stays as it is.
    sprite->setDisplayFrameWithAnimationName("walk", 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
}

TEST_F(SpriteTest, CreationFailsWithoutImageOrFrame)
{
    loadSheet();
    // A missing image, a file that is not an image, and null each make create return null.
    EXPECT_EQ(KLSprite::create(fixture("no_such_image.png").c_str()), nullptr);
    EXPECT_EQ(KLSprite::create(fixture("truncated.plist").c_str()), nullptr);
    EXPECT_EQ(KLSprite::create(nullptr), nullptr);
    EXPECT_EQ(KLSprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(KLSprite::createWithSpriteFrameName("no_such_frame.png"), nullptr);
    EXPECT_EQ(KLSprite::createWithSpriteFrameName(nullptr), nullptr);

    KLSprite* sprite = KLSprite::create(fixture("sheet.png").c_str());
    ASSERT_NE(sprite, nullptr);
    // sheet.png is 16 × 8 pixels, so a sprite of the whole image has that content size.
    EXPECT_TRUE(sprite->getContentSize().equals(KLSize(16, 8)));
    // initWithFile on a sprite that already exists still reports failure for a missing file.
    EXPECT_FALSE(sprite->initWithFile(fixture("no_such_image.png").c_str()));
}

} // namespace
