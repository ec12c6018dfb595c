// The character-map label widget: its size follows the text, its cells read back as pixels,
// an image that fails to load, the renderer's opacity, and cloning.
#include "extensions/widgets/LabelAtlas.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace kiln;
using kiln::test::TextureGLTest;
using kiln::ui::LabelAtlas;

namespace
{

std::string labelFixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "labels/" + name;
}

// 80 × 32, cells of 8 × 16, ten to a row; cell k is (255, 12 k, 0) (labels/make_fixtures.py).
const std::string kCharMap = labelFixture("charmap.png");

const klColor4B kBlack{0, 0, 0, 255};

// Worked example: cell(9) is (255, 108, 0).
klColor4B cell(int k)
{
    return klColor4B{255, static_cast<GLubyte>(12 * k), 0, 255};
}

void expectSize(const KLSize& size, float width, float height)
{
    EXPECT_FLOAT_EQ(size.width, width);
    EXPECT_FLOAT_EQ(size.height, height);
}

using LabelAtlasTest = TextureGLTest;

TEST_F(LabelAtlasTest, ANewLabelShowsNothingAndDrawsSafely)
{
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getDescription(), "LabelAtlas");
    EXPECT_FALSE(label->isTouchEnabled());
    expectSize(label->getSize(), 0, 0);
    label->setPosition(KLPoint(32, 32));
    label->visit();
    // An empty label draws nothing, so the clear colour stays at its position.
    EXPECT_TRUE(pixelNear(32, 32, kBlack));
}

TEST_F(LabelAtlasTest, TheTextSizesTheWidgetAndShowsItsCells)
{
    LabelAtlas* label = LabelAtlas::create();
    // With "0" as the start character, '0' is cell 0, so "0369" shows cells 0, 3, 6 and 9; four
    // characters × 8 = 32 wide and one row of 16 high.
    label->setProperty("0369", kCharMap, 8, 16, "0");
    expectSize(label->getSize(), 32, 16);
    label->setPosition(KLPoint(32, 32)); // cells at x 16..48, y 24..40
    label->visit();
    for (int i = 0; i < 4; ++i)
    {
        // The centre of character i is 16 + 8 i + 4 = 20 + 8 i across.
        EXPECT_TRUE(pixelNear(20 + 8 * i, 32, cell(3 * i))) << i;
    }
    // Four pixels left of the text, the clear colour remains.
    EXPECT_TRUE(pixelNear(12, 32, kBlack));

    // A custom size stretches the text on each axis.
    label->setIgnoreSize(false);
    // 64 / 32 = 2 across and 8 / 16 = 0.5 down.
    label->setSize(KLSize(64, 8));
    EXPECT_FLOAT_EQ(label->getVirtualRenderer()->getScaleX(), 2);
    EXPECT_FLOAT_EQ(label->getVirtualRenderer()->getScaleY(), 0.5f);
}

TEST_F(LabelAtlasTest, AnEmptyStartCharMapStartsTheImageAtCharacterZero)
{
    LabelAtlas* label = LabelAtlas::create();
    // With an empty start map, each byte's value is its cell index: 1 is cell 1, and 10 is the
    // first cell of the second row.
    label->setProperty(std::string("\x01\x0a", 2), kCharMap, 8, 16, "");
    expectSize(label->getSize(), 16, 16);
    label->setPosition(KLPoint(32, 32)); // x 24..40
    label->visit();
    EXPECT_TRUE(pixelNear(28, 32, cell(1)));
    EXPECT_TRUE(pixelNear(36, 32, cell(10)));
}

TEST_F(LabelAtlasTest, AMissingImageKeepsTheValuesForAClone)
{
    LabelAtlas* label = LabelAtlas::create();
    label->setProperty("12", labelFixture("no_such_map.png"), 8, 16, "0");
    // A map that fails to load leaves the size at zero and draws nothing.
    expectSize(label->getSize(), 0, 0);
    label->setPosition(KLPoint(32, 32));
    label->visit();
    EXPECT_TRUE(pixelNear(32, 32, kBlack));

    label->setProperty("12", kCharMap, 8, 16, "0");
    auto* copy = dynamic_cast<LabelAtlas*>(label->clone());
    ASSERT_NE(copy, nullptr);
    // The clone takes the values of the later, working call: two characters, 16 × 16.
    expectSize(copy->getSize(), 16, 16);
}

TEST_F(LabelAtlasTest, TheRendererTakesTheParentsOpacityAsItsOwn)
{
    LabelAtlas* label = LabelAtlas::create();
    label->setProperty("0", kCharMap, 8, 16, "0");
    auto* renderer = dynamic_cast<ui::UIKLLabelAtlas*>(label->getVirtualRenderer());
    ASSERT_NE(renderer, nullptr);
    renderer->setOpacity(100);
    // The parent's 200 replaces the renderer's own 100 rather than being combined with it, for
    // both the opacity and the displayed opacity.
    renderer->updateDisplayedOpacity(200);
    EXPECT_EQ(renderer->getOpacity(), 200);
    EXPECT_EQ(renderer->getDisplayedOpacity(), 200);
}

} // namespace
