// The bitmap-font label widget: text recorded before the font, glyphs read back as pixels, the
// size following the text, a fresh renderer per font file, an unreadable font, and cloning.
#include "extensions/widgets/LabelBMFont.h"
#include "kiln/labels/KLLabelBMFont.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace kiln;
using kiln::test::TextureGLTest;
using kiln::ui::LabelBMFont;

namespace
{

std::string labelFixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "labels/" + name;
}

// Glyphs A to D: white 10 × 20 boxes, advance 12, line height 32 (labels/make_fixtures.py).
const std::string kFont = labelFixture("font.fnt");

const klColor4B kBlack{0, 0, 0, 255};
const klColor4B kWhite{255, 255, 255, 255};

void expectSize(const KLSize& size, float width, float height)
{
    EXPECT_FLOAT_EQ(size.width, width);
    EXPECT_FLOAT_EQ(size.height, height);
}

using LabelBMFontTest = TextureGLTest;

TEST_F(LabelBMFontTest, TextBeforeTheFontShowsOnceTheFontIsSet)
{
    LabelBMFont* label = LabelBMFont::create();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getDescription(), "LabelBMFont");
    EXPECT_FALSE(label->isTouchEnabled());
    label->setText("AB");
    expectSize(label->getSize(), 0, 0);
    label->setPosition(KLPoint(32, 32));
    label->visit();
    EXPECT_TRUE(pixelNear(32, 32, kBlack));

    label->setFntFile(kFont.c_str());
    const KLSize size = label->getSize();
    EXPECT_GT(size.width, 20);
    EXPECT_FLOAT_EQ(size.height, 32);
    label->visit();
    // The first glyph's box, 1..11 from the left, 2..22 from the top.
    const int left = static_cast<int>(32 - size.width / 2);
    EXPECT_TRUE(pixelNear(left + 6, 32 + 16 - 12, kWhite));

    label->setText("ABCD");
    EXPECT_GT(label->getSize().width, size.width);
}

TEST_F(LabelBMFontTest, EachFontFileMakesAFreshRenderer)
{
    LabelBMFont* label = LabelBMFont::create();
    label->setFntFile(kFont.c_str());
    label->setText("AB");
    label->setColor(klColor3B{255, 0, 0});
    KLNode* first = label->getVirtualRenderer();
    EXPECT_EQ(dynamic_cast<KLLabelBMFont*>(first)->getColor().g, 0);

    // Null and empty names are ignored.
    label->setFntFile(nullptr);
    label->setFntFile("");
    label->setText(nullptr);
    EXPECT_EQ(label->getVirtualRenderer(), first);

    label->setFntFile(kFont.c_str());
    auto* fresh = dynamic_cast<KLLabelBMFont*>(label->getVirtualRenderer());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, first);
    EXPECT_STREQ(fresh->getString(), "AB");
    EXPECT_EQ(label->KLNode::getChildrenCount(), 1u);
    EXPECT_EQ(fresh->getColor().g, 0); // the widget's colour comes along

    auto* copy = dynamic_cast<LabelBMFont*>(label->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(dynamic_cast<KLLabelBMFont*>(copy->getVirtualRenderer())->getString(), "AB");
    EXPECT_FLOAT_EQ(copy->getSize().width, label->getSize().width);
}

// A colour and an opacity set before the font reach the glyphs the font draws.
TEST_F(LabelBMFontTest, TheFontDrawsInTheColourAndOpacitySetBefore)
{
    LabelBMFont* label = LabelBMFont::create();
    label->setColor(klColor3B{255, 0, 0});
    label->setOpacity(128);
    label->setText("AB");
    label->setFntFile(kFont.c_str());
    EXPECT_EQ(label->getColor().g, 0);
    EXPECT_EQ(label->getOpacity(), 128);
    label->setPosition(KLPoint(32, 32));
    label->visit();
    const int left = static_cast<int>(32 - label->getSize().width / 2);
    EXPECT_TRUE(pixelNear(left + 6, 32 + 16 - 12, klColor4B{128, 0, 0, 255}));
}

TEST_F(LabelBMFontTest, AnUnreadableFontCountsAsSetAndShowsNothing)
{
    LabelBMFont* label = LabelBMFont::create();
    label->setFntFile(labelFixture("missing_page.fnt").c_str());
    label->setText("AB");
    EXPECT_STREQ(dynamic_cast<KLLabelBMFont*>(label->getVirtualRenderer())->getString(), "AB");
    label->setPosition(KLPoint(32, 32));
    label->visit();
    EXPECT_TRUE(pixelNear(32, 32, kBlack));
}

} // namespace
