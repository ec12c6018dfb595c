/*
 * Tests KLLabelTTF on a GL test context: its defaults after create, that a texture is rendered
 * only when a setter really changes a value, and that the content size follows the texture or the
 * given box. It also checks that the font definition passed to the renderer mirrors the label's
 * settings and that drawn pixels stay inside the label's box. Non-finite sizes are refused,
 * leaving the old values and texture in place. Finite sizes beyond the int range are stored but
 * saturate on the way to the renderer.
 */
#include "kiln/labels/KLLabelTTF.h"
#include "kiln/textures/KLTexture2D.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

class LabelTTFTest : public TextureGLTest
{
};

TEST_F(LabelTTFTest, CreateIsEmptyLeftTopAlignedHelvetica12WithoutTexture)
{
    KLLabelTTF* label = KLLabelTTF::create();
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "");
    EXPECT_STREQ(label->getFontName(), "Helvetica");
    EXPECT_EQ(label->getFontSize(), 12.0f);
    EXPECT_EQ(label->getHorizontalAlignment(), 0);
    EXPECT_EQ(label->getVerticalAlignment(), 0);
    EXPECT_EQ(label->getContentSize().width, 0.0f);
    EXPECT_EQ(label->getContentSize().height, 0.0f);
}

TEST_F(LabelTTFTest, EachRealChangeRendersOnceAndSizeFollowsTheTexture)
{
    KLLabelTTF* label = KLLabelTTF::create();
    ASSERT_NE(label, nullptr);

    // A property set while the text is empty is only stored.
    label->setFontSize(24.0f);
    EXPECT_EQ(label->getContentSize().width, 0.0f);

    // The first non-empty text renders a texture, and the content size is copied from that
    // texture's size.
    label->setString("Hello");
    KLTexture2D* first = label->getTexture();
    ASSERT_NE(first, nullptr);
    const KLSize big = label->getContentSize();
    EXPECT_GT(big.width, 0.0f);
    EXPECT_EQ(big.width, first->getContentSize().width);
    EXPECT_EQ(big.height, first->getContentSize().height);

    // The same text, and the same values, render nothing new.
    label->setString("Hello");
    label->setFontSize(24.0f);
    label->setDimensions(KLSize(0.0f, 0.0f));
    label->setFontName("Helvetica");
    // The test detects "no new render" by the texture pointer staying the same.
    EXPECT_EQ(label->getTexture(), first);

    // A smaller size renders a new, smaller texture.
    label->setFontSize(12.0f);
    EXPECT_NE(label->getTexture(), first);
    EXPECT_LT(label->getContentSize().width, big.width);

    // A box gives the box's size.
    label->setDimensions(KLSize(100.0f, 40.0f));
    EXPECT_EQ(label->getContentSize().width, 100.0f);
    EXPECT_EQ(label->getContentSize().height, 40.0f);

    label->setString("");
    EXPECT_STREQ(label->getString(), "");
}

TEST_F(LabelTTFTest, TextDefinitionCarriesTheLabelsSettings)
{
    KLLabelTTF* label = new KLLabelTTF();
    ASSERT_TRUE(label->initWithString("", "Helvetica", 12.6f, KLSize(30.0f, 20.0f), 2, 1));
    const _klFontDefinition def = label->_prepareTextDefinition(true);
    // The float size is truncated to the definition's int: 12.6 gives 12, not 13.
    EXPECT_EQ(def.m_fontSize, 12);
    EXPECT_EQ(def.m_fontName, "Helvetica");
    // The horizontal and vertical alignment arguments of initWithString, 2 and 1, pass through
    // unchanged.
    EXPECT_EQ(def.m_alignment, 2);
    EXPECT_EQ(def.m_vertAlignment, 1);
    EXPECT_EQ(def.m_dimensions.width, 30.0f);
    EXPECT_EQ(def.m_dimensions.height, 20.0f);
    EXPECT_FALSE(def.m_shadow.m_shadowEnabled);
    EXPECT_FALSE(def.m_stroke.m_strokeEnabled);
    EXPECT_EQ(def.m_fontFillColor.r, 255);
    label->release();
}

TEST_F(LabelTTFTest, DrawsItsTextInsideItsBox)
{
    KLLabelTTF* label = new KLLabelTTF();
    ASSERT_TRUE(label->initWithString("HH", "Helvetica", 20.0f));
    label->setColor(klColor3B{255, 0, 0});
    label->setAnchorPoint(KLPoint(0.0f, 0.0f));
    label->setPosition(KLPoint(8.0f, 8.0f));
    const KLSize size = label->getContentSize();
    ASSERT_GT(size.width, 0.0f);
    clear(klColor4B{0, 0, 0, 255});
    label->visit();

    // The background is black, so any pixel with red above 100 counts as drawn text; it is then
    // sorted by whether it lies inside the label's box.
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            const klColor4B px = kiln::test::GLTestContext::readPixel(x, y);
            if (px.r > 100)
            {
                // With anchor (0, 0) the box spans from the position (8, 8) to (8 + width, 8 +
                // height), with the upper edge excluded.
                const bool in = x >= 8 && x < 8 + size.width && y >= 8 && y < 8 + size.height;
                (in ? inside : outside)++;
            }
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    label->release();
}

// Values that are no size, as a layout file's "inf" or "nan" reads: each setter refuses them and
// the label keeps the size and the texture it had.
struct NoNumberCase
{
    const char* name;
    float value;
};

// gtest uses this to print a parameter by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const NoNumberCase& c)
{
    return out << c.name;
}

class LabelTTFNoNumber : public LabelTTFTest, public ::testing::WithParamInterface<NoNumberCase>
{
};

TEST_P(LabelTTFNoNumber, FontSizeIsRefusedAndTheLabelKeepsItsTexture)
{
    KLLabelTTF* label = new KLLabelTTF();
    ASSERT_TRUE(label->initWithString("Hi", "Helvetica", 20.0f));
    KLTexture2D* before = label->getTexture();
    const KLSize size = label->getContentSize();
    ASSERT_GT(size.width, 0.0f);

    label->setFontSize(GetParam().value);
    // The refused size leaves the stored size, the texture and the size sent to the renderer all
    // at 20.
    EXPECT_EQ(label->getFontSize(), 20.0f);
    EXPECT_EQ(label->getTexture(), before);
    EXPECT_EQ(label->_prepareTextDefinition(false).m_fontSize, 20);
    label->release();
}

TEST_P(LabelTTFNoNumber, DimensionsAreRefusedAndTheLabelKeepsItsBox)
{
    KLLabelTTF* label = new KLLabelTTF();
    ASSERT_TRUE(label->initWithString("Hi", "Helvetica", 20.0f, KLSize(60.0f, 30.0f), 0, 0));
    KLTexture2D* before = label->getTexture();

    // Each axis is tried on its own, so a refusal of either one has to keep the whole box.
    label->setDimensions(KLSize(GetParam().value, 30.0f));
    label->setDimensions(KLSize(60.0f, GetParam().value));
    EXPECT_EQ(label->getDimensions().width, 60.0f);
    EXPECT_EQ(label->getDimensions().height, 30.0f);
    EXPECT_EQ(label->getTexture(), before);
    EXPECT_EQ(label->getContentSize().width, 60.0f);
    label->release();
}

TEST_P(LabelTTFNoNumber, InitialisationKeepsTheSizesItHad)
{
    KLLabelTTF* label = new KLLabelTTF();
    // When both sizes are non-finite, init keeps the zero font size and zero box of a new label.
    ASSERT_TRUE(label->initWithString("Hi", "Helvetica", GetParam().value, KLSize(GetParam().value, 30.0f), 0, 0));
    EXPECT_EQ(label->getFontSize(), 0.0f);
    EXPECT_EQ(label->getDimensions().width, 0.0f);
    EXPECT_EQ(label->getDimensions().height, 0.0f);
    // A size of 0 renders nothing.
    EXPECT_EQ(label->getContentSize().width, 0.0f);
    label->release();
}

// The name generator gives each instance the case name as its suffix.
INSTANTIATE_TEST_SUITE_P(LabelTTFTest, LabelTTFNoNumber,
                         ::testing::Values(NoNumberCase{"infinity", INFINITY},
                                           NoNumberCase{"minus_infinity", -INFINITY}, NoNumberCase{"nan", NAN}),
                         [](const ::testing::TestParamInfo<NoNumberCase>& info) { return info.param.name; });

// A finite size too large for the renderer's int saturates on its way there; the renderer then
// refuses it as too large and the label shows nothing.
TEST_F(LabelTTFTest, FontSizeBeyondTheIntRangeSaturatesAndRendersNothing)
{
    KLLabelTTF* label = new KLLabelTTF();
    ASSERT_TRUE(label->initWithString("Hi", "Helvetica", 20.0f));
    ASSERT_GT(label->getContentSize().width, 0.0f);

    // 1e30 is stored unchanged, but it becomes INT_MAX for the renderer, which renders nothing, so
    // the content width drops to 0.
    label->setFontSize(1e30f);
    EXPECT_EQ(label->getFontSize(), 1e30f);
    EXPECT_EQ(label->_prepareTextDefinition(true).m_fontSize, INT_MAX);
    EXPECT_EQ(label->getContentSize().width, 0.0f);

    label->setFontSize(-1e30f);
    EXPECT_EQ(label->_prepareTextDefinition(true).m_fontSize, INT_MIN);
    EXPECT_EQ(label->getContentSize().width, 0.0f);

    // A valid size renders again, so the earlier refusals do not stick.
    label->setFontSize(20.0f);
    EXPECT_GT(label->getContentSize().width, 0.0f);
    label->release();
}

} // namespace
