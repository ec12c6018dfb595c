/*
 * Checks the TrueType text label widget: its renderer's defaults, its size and centred hit area
 * following the text, the text area obeying the ignore-size rule, the press zoom tied to focus,
 * which font name a clone takes, and horizontal alignment read back as pixels. Tests reach the
 * drawing node through rendererOf, and the pixel tests draw with visit and then count pixels
 * brighter than the clear colour with litPixels, so they check where text appears without
 * depending on exact glyph shapes.
 */
#include "extensions/widgets/Label.h"
#include "kiln/labels/KLLabelTTF.h"
#include "tests/common/TextureTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace kiln;
using kiln::test::TextureGLTest;
using kiln::ui::Label;

namespace
{

void expectSize(const KLSize& actual, float width, float height)
{
    EXPECT_FLOAT_EQ(actual.width, width);
    EXPECT_FLOAT_EQ(actual.height, height);
}

// Null if the renderer is not a KLLabelTTF; callers assert on it or read it straight away.
KLLabelTTF* rendererOf(Label* label)
{
    return dynamic_cast<KLLabelTTF*>(label->getVirtualRenderer());
}

class LabelTest : public TextureGLTest
{
protected:
    // The number of pixels in the rectangle (origin bottom left) brighter than the clear colour.
    static int litPixels(int x, int y, int width, int height)
    {
        // Four bytes per pixel, for RGBA.
        std::vector<GLubyte> pixels(static_cast<size_t>(width) * height * 4);
        // Rows are tightly packed for any width, matching the buffer's size.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            // A pixel counts when its channels sum above 192, that is, average more than 64.
            if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 3 * 64)
            {
                ++lit;
            }
        }
        return lit;
    }
};

TEST_F(LabelTest, NewLabelDrawsWithTheTrueTypeDefaults)
{
    Label* label = Label::create();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getDescription(), "Label");
    EXPECT_FALSE(label->isTouchEnabled());
    KLLabelTTF* renderer = rendererOf(label);
    ASSERT_NE(renderer, nullptr);
    // The recorded "Thonburi" is for clones; the renderer keeps its own font and size.
    EXPECT_STREQ(renderer->getFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(renderer->getFontSize(), 12);
    EXPECT_EQ(renderer->getHorizontalAlignment(), 0);
    EXPECT_EQ(renderer->getVerticalAlignment(), 0);
    EXPECT_STREQ(label->getStringValue(), "");
    expectSize(label->getSize(), 0, 0);
}

TEST_F(LabelTest, SizeAndHitAreaFollowTheText)
{
    Label* label = Label::create();
    label->setText("ab");
    const KLSize shortSize = label->getSize();
    EXPECT_GT(shortSize.width, 0);
    EXPECT_GT(shortSize.height, 0);
    expectSize(label->getContentSize(), shortSize.width, shortSize.height);

    label->setText("abcdefgh");
    const KLSize longSize = label->getSize();
    // Eight characters are wider than two, so the size follows the text.
    EXPECT_GT(longSize.width, shortSize.width);
    // Centred on the origin: a point just inside the long text's right edge now hits.
    label->setTouchEnabled(true);
    // The hit box spans ± half the width around the origin; one point inside the right edge hits,
    // one point outside misses.
    EXPECT_TRUE(label->hitTest(KLPoint(longSize.width / 2 - 1, 0)));
    EXPECT_FALSE(label->hitTest(KLPoint(longSize.width / 2 + 1, 0)));

    label->setFontSize(30);
    EXPECT_FLOAT_EQ(rendererOf(label)->getFontSize(), 30);
    // A larger font makes the renderer taller as well.
    EXPECT_GT(label->getSize().height, longSize.height);
}

TEST_F(LabelTest, TextBoxFollowsTheSizeRule)
{
    Label* label = Label::create();
    label->setText("one two three four five six seven eight nine ten");
    label->setTextAreaSize(KLSize(100, 30));
    expectSize(label->getTextAreaSize(), 0, 0); // ignoring the size: unbounded

    label->setIgnoreSize(false);
    label->setSize(KLSize(200, 40));
    label->setTextAreaSize(KLSize(100, 30));
    // With a custom size, the text area takes the widget size of 200 × 40, not the 100 × 30
    // requested, and the renderer is laid out at that size unscaled.
    expectSize(label->getTextAreaSize(), 200, 40);
    expectSize(rendererOf(label)->getContentSize(), 200, 40);
    EXPECT_FLOAT_EQ(rendererOf(label)->getScaleX(), 1);
    EXPECT_FLOAT_EQ(rendererOf(label)->getScaleY(), 1);
}

TEST_F(LabelTest, PressZoomFollowsTheFocus)
{
    Label* label = Label::create();
    label->setText("Tap");
    label->setTouchEnabled(true);
    KLNode* renderer = label->getVirtualRenderer();

    label->setFocused(true); // switched off: no zoom
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 1);
    label->setFocused(false);

    label->setTouchScaleChangeEnabled(true);
    label->setFocused(true);
    // With touch scale change on, focus zooms the renderer to 1.5 on both axes; losing focus
    // restores 1.
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(renderer->getScaleY(), 1.5f);
    label->setFocused(false);
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 1);
    EXPECT_FLOAT_EQ(renderer->getScaleY(), 1);
}

TEST_F(LabelTest, CloneTakesTheRecordedFontName)
{
    Label* label = Label::create();
    label->setText("Score");
    label->setFontSize(17);
    label->setTextHorizontalAlignment(2);
    label->setTextVerticalAlignment(1);
    label->setTouchScaleChangeEnabled(true);

    auto* copy = dynamic_cast<Label*>(label->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(rendererOf(label)->getFontName(), "Helvetica");
    // The clone takes the recorded name, not the name the original's renderer uses; once
    // setFontName records a new one, the next clone takes that.
    EXPECT_STREQ(rendererOf(copy)->getFontName(), "Thonburi");
    EXPECT_STREQ(copy->getStringValue(), "Score");
    EXPECT_FLOAT_EQ(rendererOf(copy)->getFontSize(), 17);
    EXPECT_EQ(rendererOf(copy)->getHorizontalAlignment(), 2);
    EXPECT_EQ(rendererOf(copy)->getVerticalAlignment(), 1);
    // Size, both alignments and the zoom switch are carried over to the clone.
    EXPECT_TRUE(copy->isTouchScaleChangeEnabled());

    label->setFontName("DejaVu Sans");
    auto* second = dynamic_cast<Label*>(label->clone());
    EXPECT_STREQ(rendererOf(second)->getFontName(), "DejaVu Sans");
}

// ---- Pixels ----------------------------------------------------------------------------------

struct AlignCase
{
    const char* name;
    int alignment;
    bool leftLit;
    bool rightLit;
};

std::ostream& operator<<(std::ostream& out, const AlignCase& c)
{
    return out << c.name;
}

// 0 puts the text in the left half of the box and 2 in the right half.
const AlignCase kAlignCases[] = {
    {"Left", 0, true, false},
    {"Right", 2, false, true},
};

class LabelPixels : public LabelTest, public ::testing::WithParamInterface<AlignCase>
{
};

// A 60 × 24 box around (32, 32) covers (2..62, 20..44); one short word sits in one half of it.
TEST_P(LabelPixels, TextIsAlignedInsideTheBox)
{
    const AlignCase& c = GetParam();
    Label* label = Label::create();
    label->setFontSize(16);
    // Two narrow letters at size 16 stay inside one 24-pixel half of the box.
    label->setText("II");
    label->setIgnoreSize(false);
    label->setSize(KLSize(60, 24));
    label->setTextHorizontalAlignment(c.alignment);
    label->setPosition(KLPoint(32, 32));
    label->visit();
    // The windows cover x 2..26 and 38..62 over rows 20..44; the 12 pixels in the middle belong to
    // neither, so centred overhang is not counted.
    EXPECT_EQ(litPixels(2, 20, 24, 24) > 0, c.leftLit);
    EXPECT_EQ(litPixels(38, 20, 24, 24) > 0, c.rightLit);
    // Rows 0..18 lie below the box's bottom edge at 20.
    EXPECT_EQ(litPixels(0, 0, 64, 18), 0); // nothing below the box
}

INSTANTIATE_TEST_SUITE_P(Alignments, LabelPixels, ::testing::ValuesIn(kAlignCases),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return info.param.name; });

} // namespace
