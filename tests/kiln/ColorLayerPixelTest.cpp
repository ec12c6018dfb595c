/*
 * Draws colour and gradient layers into the GL test context's framebuffer and checks chosen pixels
 * against the colours the blends should give. A half-transparent colour layer is read inside its
 * content size and just past its edges. One parameterized suite runs a gradient per vector and
 * interpolation mode and reads the four corners. Another puts each layer kind inside a panel that
 * cascades colour and opacity, and checks that the panel's tint or fade reaches the drawn pixels.
 * Each case either clears the framebuffer or covers all of it before reading, so reads see only
 * that case's drawing.
 */
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/nodes/KLLayer.h"
#include "kiln/nodes/KLNodeRGBA.h"
#include "tests/common/GLTestContext.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace kiln;
using kiln::test::GLTest;

namespace
{

using ColorLayerPixelTest = GLTest;

TEST_F(ColorLayerPixelTest, HalfTransparentLayerBlendsOverTheBackgroundWithinItsContentSize)
{
    clear(klColor4BMake(0, 0, 255, 255));
    KLLayerColor* layer = KLLayerColor::create(klColor4BMake(255, 0, 0, 128));
    ASSERT_NE(layer, nullptr);
    // Right after create, the colour layer must already use the program cached under
    // "ShaderPositionColor".
    EXPECT_EQ(layer->getShaderProgram(), KLShaderCache::sharedShaderCache()->programForKey("ShaderPositionColor"));
    layer->setContentSize(KLSize(32, 48));

    // One visit must issue exactly one draw call, counted from the counter's value just before it.
    const unsigned int draws = drawCallCounter;
    layer->visit();
    EXPECT_EQ(drawCallCounter, draws + 1);

    // Red at alpha 128 over opaque blue gives a red channel of 255*128/255 = 128 and keeps
    // 255*127/255 = 127 of the blue, hence (128, 0, 127).
    const klColor4B blended = klColor4BMake(128, 0, 127, 255);
    EXPECT_TRUE(pixelNear(0, 0, blended));
    EXPECT_TRUE(pixelNear(31, 47, blended));
    // A 32x48 content size covers pixels 0..31 by 0..47. So (32, 20) lies just right of the layer
    // and (20, 48) just beyond its far edge, and both must still show the background.
    EXPECT_TRUE(pixelNear(32, 20, klColor4BMake(0, 0, 255, 255)));
    EXPECT_TRUE(pixelNear(20, 48, klColor4BMake(0, 0, 255, 255)));

    // The opacity follows setOpacity: fully opaque now.
    layer->setOpacity(255);
    layer->visit();
    // At opacity 255 the red covers the blue completely.
    EXPECT_TRUE(pixelNear(16, 16, klColor4BMake(255, 0, 0, 255)));
}

// A red-to-blue gradient over the whole framebuffer, read at its four corner pixels.
struct GradientCase
{
    const char* name;
    KLPoint vector;
    // Passed to setCompressedInterpolation before drawing.
    bool compressed;
    // The start colour's weight k at the corners (0, 0), (w, 0), (0, h), (w, h).
    float k[4];
};

std::ostream& operator<<(std::ostream& out, const GradientCase& c)
{
    return out << c.name;
}

class ColorLayerGradient : public GLTest, public ::testing::WithParamInterface<GradientCase>
{
};

TEST_P(ColorLayerGradient, CornersMixStartAndEndAlongTheVector)
{
    const GradientCase& c = GetParam();
    // Created with new, so this test owns the one reference and drops it with the release at the
    // end.
    KLLayerGradient* layer = new KLLayerGradient();
    ASSERT_TRUE(layer->initWithColor(klColor4BMake(255, 0, 0, 255), klColor4BMake(0, 0, 255, 255), c.vector));
    layer->setCompressedInterpolation(c.compressed);
    // The layer covers the whole framebuffer, so all four corner pixels lie inside it.
    layer->setContentSize(KLSize(kWidth, kHeight));
    layer->visit();

    // The far corners are read at the last pixel indices kWidth - 1 and kHeight - 1.
    const int corners[4][2] = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}};
    // Each expected colour rounds 255*k for red and 255*(1-k) for blue. For
    // RightwardsNotCompressed at (0, 0), 255*0.8536+0.5 = 218.2 gives red 218 and 255*0.1464+0.5 =
    // 37.8 gives blue 37.
    for (int i = 0; i < 4; ++i)
    {
        // Start red (255, 0, 0), end blue (0, 0, 255).
        const klColor4B expected = klColor4BMake(static_cast<GLubyte>(255 * c.k[i] + 0.5f), 0,
                                                 static_cast<GLubyte>(255 * (1 - c.k[i]) + 0.5f), 255);
        EXPECT_TRUE(pixelNear(corners[i][0], corners[i][1], expected)) << "corner " << i;
    }
    layer->release();
}

// The downward vector gives k 0 (pure blue) on the y = 0 row and k 1 (pure red) on the top row.
// Compressed rightwards runs from full red at the left to full blue at the right. A zero vector
// must draw only the start colour.
const GradientCase kGradients[] = {
    {"DownwardsStartsAtTheTop", KLPoint(0, -1), true, {0, 0, 1, 1}},
    {"RightwardsCompressed", KLPoint(1, 0), true, {1, 0, 1, 0}},
    {"RightwardsNotCompressed", KLPoint(1, 0), false, {0.8536f, 0.1464f, 0.8536f, 0.1464f}},
    {"DiagonalCompressed", KLPoint(1, 1), true, {1, 0.5f, 0.5f, 0}},
    {"DiagonalNotCompressed", KLPoint(1, 1), false, {1, 0.5f, 0.5f, 0}},
    {"NoVectorIsThePlainStartColour", KLPoint(0, 0), true, {1, 1, 1, 1}},
};

// Each case's name becomes the test name, so names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ColorLayerGradient, ::testing::ValuesIn(kGradients),
                         [](const ::testing::TestParamInfo<GradientCase>& info)
                         { return std::string(info.param.name); });

// A red colour layer or downward gradient filling the framebuffer inside a panel that cascades
// its colour and opacity, over blue: the panel's fade or tint reaches what the layer draws.
struct InPanelCase
{
    const char* name;
    bool gradient;
    // The panel is tinted grey instead of faded out.
    bool tint;
    // At the top of the framebuffer, where a gradient shows its start colour.
    klColor4B expected;
};

std::ostream& operator<<(std::ostream& out, const InPanelCase& c)
{
    return out << c.name;
}

class ColorLayerInPanel : public GLTest, public ::testing::WithParamInterface<InPanelCase>
{
};

TEST_P(ColorLayerInPanel, DrawsItsDisplayedColourAndOpacity)
{
    const InPanelCase& c = GetParam();
    clear(klColor4BMake(0, 0, 255, 255));
    KLNodeRGBA* panel = new KLNodeRGBA();
    ASSERT_TRUE(panel->init());
    // Both cascades are on so that the panel's setOpacity and setColor reach the child layer.
    panel->setCascadeOpacityEnabled(true);
    panel->setCascadeColorEnabled(true);
    const klColor4B red = klColor4BMake(255, 0, 0, 255);
    KLLayerColor* layer = nullptr;
    if (c.gradient)
    {
        KLLayerGradient* gradient = new KLLayerGradient();
        // Start and end are both red, so the gradient looks the same on every row and the expected
        // colour does not depend on where it is read.
        ASSERT_TRUE(gradient->initWithColor(red, red, KLPoint(0, -1)));
        // autorelease balances the new, leaving the panel's child reference as the one that keeps
        // the layer alive, as with the layer from create.
        gradient->autorelease();
        layer = gradient;
    }
    else
    {
        layer = KLLayerColor::create(red);
    }
    ASSERT_NE(layer, nullptr);
    layer->setContentSize(KLSize(kWidth, kHeight));
    panel->addChild(layer);

    if (c.tint)
    {
        // A grey of 128 scales red 255 to 128*255/255 = 128, which gives the (128, 0, 0) expected
        // by the tinted cases.
        panel->setColor(klColor3BMake(128, 128, 128));
    }
    else
    {
        // At opacity 0 the layer must vanish entirely, so the blue background shows through.
        panel->setOpacity(0);
    }
    panel->visit();

    EXPECT_TRUE(pixelNear(0, kHeight - 1, c.expected));
    EXPECT_TRUE(pixelNear(kWidth - 1, kHeight - 1, c.expected));
    panel->release();
}

const InPanelCase kInPanel[] = {
    {"LayerColorFadedOut", false, false, klColor4BMake(0, 0, 255, 255)},
    {"LayerColorTinted", false, true, klColor4BMake(128, 0, 0, 255)},
    {"LayerGradientFadedOut", true, false, klColor4BMake(0, 0, 255, 255)},
    {"LayerGradientTinted", true, true, klColor4BMake(128, 0, 0, 255)},
};

INSTANTIATE_TEST_SUITE_P(Cases, ColorLayerInPanel, ::testing::ValuesIn(kInPanel),
                         [](const ::testing::TestParamInfo<InPanelCase>& info)
                         { return std::string(info.param.name); });

} // namespace
