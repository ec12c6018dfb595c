#include "kiln/labels/KLLabelTTF.h"
#include "kiln/textures/KLTexture2D.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(def.m_fontSize, 12);
    EXPECT_EQ(def.m_fontName, "Helvetica");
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

    int inside = 0;
    int outside = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            const klColor4B px = kiln::test::GLTestContext::readPixel(x, y);
            if (px.r > 100)
            {
                const bool in = x >= 8 && x < 8 + size.width && y >= 8 && y < 8 + size.height;
                (in ? inside : outside)++;
            }
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    label->release();
}

} // namespace
