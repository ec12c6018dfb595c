/*
 * Checks the image widget through its visible results: sizes read back after loading from a file
 * or from the sprite-frame cache, renderer scale when stretched, the switch between a plain sprite
 * and a scale-9 sprite with insets stored beforehand, flipping in both modes, cloning, and pixels
 * drawn for each stretch mode. Each test builds its widget with ImageView::create and inspects
 * getVirtualRenderer, dynamic_cast telling the two renderer kinds apart. The GL fixture supplies
 * the drawing context and pixelNear, and the fixture's TearDown purges the shared frame cache so a
 * sheet loaded by one test cannot satisfy a lookup in another.
 */
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/KLScale9Sprite.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace kiln;
using kiln::extension::KLScale9Sprite;
using kiln::test::TextureGLTest;
using kiln::ui::ImageView;

namespace
{

// Fixture paths are ORLUNE_FIXTURES joined with the widgets folder and the file name.
std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "widgets/" + name;
}

const std::string kNine = fixture("nine.png"); // 30 × 30

void expectSize(const KLSize& actual, float width, float height)
{
    EXPECT_FLOAT_EQ(actual.width, width);
    EXPECT_FLOAT_EQ(actual.height, height);
}

class ImageViewTest : public TextureGLTest
{
protected:
    void TearDown() override
    {
        // Purged before the base TearDown, which tears down the GL side.
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureGLTest::TearDown();
    }
};

TEST_F(ImageViewTest, SizeFollowsTheImageWhileIgnoringIt)
{
    ImageView* view = ImageView::create();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDescription(), "ImageView");
    EXPECT_FALSE(view->isTouchEnabled());
    expectSize(view->getSize(), 0, 0);

    // While size is ignored, the widget takes the texture's 30 × 30.
    view->loadTexture(kNine.c_str());
    expectSize(view->getSize(), 30, 30);
    // An image that does not load leaves the renderer, and so the size, as they were.
    view->loadTexture(fixture("missing.png").c_str());
    expectSize(view->getSize(), 30, 30);
    view->loadTexture(nullptr);
    view->loadTexture("");
    expectSize(view->getSize(), 30, 30);

    KLSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(fixture("sheet.plist").c_str());
    // The name is looked up among the frames loaded from sheet.plist just above; 24 × 12 is that
    // frame's size.
    view->loadTexture("wide.png", ui::TEXTURE_RES_SPRITE_FRAME);
    expectSize(view->getSize(), 24, 12);
}

TEST_F(ImageViewTest, ImageIsStretchedToTheWidgetSize)
{
    ImageView* view = ImageView::create();
    view->loadTexture(kNine.c_str());
    view->setIgnoreSize(false);
    // Scale is the custom size over the image size: 60 / 30 = 2 across, 90 / 30 = 3 down.
    view->setSize(KLSize(60, 90));
    KLNode* sprite = view->getVirtualRenderer();
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 3);
}

TEST_F(ImageViewTest, Scale9ForcesTheCustomSizeAndTakesTheStoredInsets)
{
    ImageView* view = ImageView::create();
    view->loadTexture(kNine.c_str());
    view->setCapInsets(KLRect(5, 5, 20, 20)); // only stored while plain
    EXPECT_NE(dynamic_cast<KLSprite*>(view->getVirtualRenderer()), nullptr);

    // Turning scale 9 on swaps the renderer for a KLScale9Sprite and applies the insets stored
    // while plain.
    view->setScale9Enabled(true);
    auto* nine = dynamic_cast<KLScale9Sprite*>(view->getVirtualRenderer());
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->getCapInsets().equals(KLRect(5, 5, 20, 20)));
    view->setIgnoreSize(true); // refused
    view->setSize(KLSize(80, 40));
    expectSize(view->getSize(), 80, 40);
    // The scale-9 sprite takes the widget size as its own content size instead of being scaled.
    expectSize(nine->getContentSize(), 80, 40);

    view->setFlippedX(true);
    // In scale-9 mode a flip is a negative X scale; unflipping restores 1.
    EXPECT_FLOAT_EQ(nine->getScaleX(), -1);
    view->setFlippedX(false);
    EXPECT_FLOAT_EQ(nine->getScaleX(), 1);

    view->setScale9Enabled(false);
    expectSize(view->getSize(), 30, 30); // ignoring the size again
    view->setFlippedY(true);
    auto* sprite = dynamic_cast<KLSprite*>(view->getVirtualRenderer());
    ASSERT_NE(sprite, nullptr);
    // The plain sprite flips through its flag, not its scale.
    EXPECT_TRUE(sprite->isFlipY());
}

TEST_F(ImageViewTest, CloneShowsTheSameImage)
{
    ImageView* view = ImageView::create();
    view->setScale9Enabled(true);
    view->loadTexture(kNine.c_str());
    view->setCapInsets(KLRect(4, 4, 22, 22));
    view->setSize(KLSize(50, 50));

    // clone returns a base pointer; dynamic_cast checks it is an ImageView.
    auto* copy = dynamic_cast<ImageView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    expectSize(copy->getSize(), 50, 50);
    auto* nine = dynamic_cast<KLScale9Sprite*>(copy->getVirtualRenderer());
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->getCapInsets().equals(KLRect(4, 4, 22, 22)));
    // The clone's scale-9 sprite keeps the texture's 30 × 30 as its original size, and the clone's
    // own content size stays 30 × 30 while its widget size is 50 × 50.
    expectSize(nine->getOriginalSize(), 30, 30);
    expectSize(copy->getContentSize(), 30, 30);
}

// ---- Pixels ----------------------------------------------------------------------------------

struct StretchCase
{
    const char* name;
    bool scale9;
    klColor4B nearTopLeft; // 12 pixels in from the left edge, 2 down from the top
};

std::ostream& operator<<(std::ostream& out, const StretchCase& c)
{
    return out << c.name;
}

// nine.png at 60 × 40: plain, its 10-pixel red corner cell is stretched to 20 pixels; in
// scale-9 mode the corner keeps 10 pixels and the green top edge begins after it.
const StretchCase kStretchCases[] = {
    {"Plain", false, {255, 0, 0, 255}},
    {"Scale9", true, {0, 255, 0, 255}},
};

class ImageViewPixels : public ImageViewTest, public ::testing::WithParamInterface<StretchCase>
{
};

TEST_P(ImageViewPixels, ImageFillsTheWidgetBox)
{
    const StretchCase& c = GetParam();
    ImageView* view = ImageView::create();
    view->loadTexture(kNine.c_str());
    view->setScale9Enabled(c.scale9);
    view->setIgnoreSize(false);
    view->setSize(KLSize(60, 40));
    // Centred at (32, 32), the 60 × 40 box spans 32 ± 30 across and 32 ± 20 down.
    view->setPosition(KLPoint(32, 32)); // covers (2..62, 12..52)
    view->visit();
    // That point is x = 2 + 12 and y = 52 − 2. Plain, the red corner is stretched to x 2..22 and
    // covers it; scale 9, the corner ends at x 12 and the green edge is there.
    EXPECT_TRUE(pixelNear(14, 50, c.nearTopLeft));
    // One pixel in from the left edge lies in the red corner in both modes.
    EXPECT_TRUE(pixelNear(3, 50, klColor4B{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(32, 32, klColor4B{0, 255, 255, 255}));
    // One pixel in from the right and bottom edges, the same colour is expected in both modes.
    EXPECT_TRUE(pixelNear(61, 13, klColor4B{255, 128, 0, 255}));
}

// Each case's name becomes the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Modes, ImageViewPixels, ::testing::ValuesIn(kStretchCases),
                         [](const ::testing::TestParamInfo<StretchCase>& info) { return info.param.name; });

} // namespace
