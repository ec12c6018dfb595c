/*
 * Tests the immediate drawing helpers, which draw at the moment they are called, by counting draw
 * calls and sampling pixels of the GL test context. The cases cover a solid rectangle, a
 * translucent solid polygon blended with the state cache's blend function, white outlines with and
 * without a closing edge, and helpers that keep working after a shader cache purge and after
 * klDrawFree.
 */
#include "kiln/draw_nodes/klDrawingPrimitives.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "tests/common/GLTestContext.h"

#include <gtest/gtest.h>

using namespace kiln;
using kiln::test::GLTest;

namespace
{

constexpr klColor4B kBackground = {0, 0, 0, 255};
constexpr klColor4B kRed = {255, 0, 0, 255};
constexpr klColor4B kWhite = {255, 255, 255, 255};

using DrawPrimitivesTest = GLTest;

TEST_F(DrawPrimitivesTest, SolidRectFillsExactlyItsCorners)
{
    const unsigned int draws = drawCallCounter;
    // The rectangle from (8, 16) to (40, 48) covers pixels 8 to 39 across and 16 to 47 up, and is
    // drawn with one draw call.
    klDrawSolidRect(KLPoint(8, 16), KLPoint(40, 48), klColor4FMake(1, 0, 0, 1));
    EXPECT_EQ(drawCallCounter, draws + 1);

    EXPECT_TRUE(pixelNear(8, 16, kRed));
    EXPECT_TRUE(pixelNear(39, 47, kRed));
    EXPECT_TRUE(pixelNear(24, 32, kRed));
    // One pixel past each side stays background, so neither end point is drawn one pixel too far.
    EXPECT_TRUE(pixelNear(7, 32, kBackground));
    EXPECT_TRUE(pixelNear(40, 32, kBackground));
    EXPECT_TRUE(pixelNear(24, 15, kBackground));
    EXPECT_TRUE(pixelNear(24, 48, kBackground));
}

TEST_F(DrawPrimitivesTest, SolidPolyBlendsItsColourWithTheStateCachesBlend)
{
    clear(klColor4BMake(0, 0, 255, 255));
    // The blend is set through the state cache, and the helper must draw with it.
    klGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const KLPoint triangle[] = {KLPoint(0, 0), KLPoint(64, 0), KLPoint(0, 64)};
    klDrawSolidPoly(triangle, 3, klColor4FMake(1, 1, 0, 0.5f));

    // Half-alpha yellow over blue gives 0.5 × 255 ≈ 128 for red and green and 0.5 × 255 ≈ 127 for
    // blue; (50, 50) lies beyond the hypotenuse x + y = 64 and stays blue.
    EXPECT_TRUE(pixelNear(10, 10, klColor4BMake(128, 128, 127, 255)));
    EXPECT_TRUE(pixelNear(50, 50, klColor4BMake(0, 0, 255, 255)));
}

TEST_F(DrawPrimitivesTest, PolyOutlinesInWhiteClosedOrOpen)
{
    // Pixel centres, so the one-pixel lines land on whole pixels.
    const KLPoint square[] = {KLPoint(10.5f, 10.5f), KLPoint(50.5f, 10.5f), KLPoint(50.5f, 50.5f),
                              KLPoint(10.5f, 50.5f)};
    // The flag closes the outline with an edge from the last point back to the first.
    klDrawPoly(square, 4, true);
    EXPECT_TRUE(pixelNear(30, 10, kWhite));
    EXPECT_TRUE(pixelNear(50, 30, kWhite));
    EXPECT_TRUE(pixelNear(30, 50, kWhite));
    EXPECT_TRUE(pixelNear(10, 30, kWhite)) << "the closing edge";
    EXPECT_TRUE(pixelNear(30, 30, kBackground));

    clear(kBackground);
    klDrawPoly(square, 4, false);
    EXPECT_TRUE(pixelNear(30, 10, kWhite));
    EXPECT_TRUE(pixelNear(30, 50, kWhite));
    EXPECT_TRUE(pixelNear(10, 30, kBackground)) << "an open outline has no closing edge";
}

TEST_F(DrawPrimitivesTest, PrimitivesSurviveTheirOwnFreeAndAShaderCachePurge)
{
    klDrawSolidRect(KLPoint(0, 0), KLPoint(8, 8), klColor4FMake(1, 0, 0, 1));
    // The primitives hold their program: a purged cache does not take it away.
    KLShaderCache::purgeSharedShaderCache();
    klDrawSolidRect(KLPoint(8, 0), KLPoint(16, 8), klColor4FMake(1, 0, 0, 1));
    // After the free the next primitive fetches the program again.
    klDrawFree();
    klDrawSolidRect(KLPoint(16, 0), KLPoint(24, 8), klColor4FMake(1, 0, 0, 1));

    EXPECT_TRUE(pixelNear(4, 4, kRed));
    EXPECT_TRUE(pixelNear(12, 4, kRed));
    EXPECT_TRUE(pixelNear(20, 4, kRed));
}

} // namespace
