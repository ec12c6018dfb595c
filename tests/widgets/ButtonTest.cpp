/*
 * Tests for the Button widget, covering its natural size, its normal, pressed and disabled state
 * renderers, and the press look (pressed image, zoom or grey tint). They also cover nine-slice
 * mode, title placement, cloning, flips, texture resource types, touch events, drawn pixels and
 * fading. The helpers reach the renderers and the title by walking the node-level child list and
 * telling the TrueType label apart from the others, and runActions steps a node's actions by hand.
 * Parameterised suites carry a name field that both operator<< and the instantiation name
 * generators use. Drawing tests run on the GL texture fixture, and touch tests run on a
 * touch-screen fixture that records events into a log.
 */
#include "extensions/widgets/Button.h"
#include "extensions/widgets/KLScale9Sprite.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/actions/KLActionManager.h"
#include "kiln/base/KLArray.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/labels/KLLabelTTF.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "tests/common/TextureTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using kiln::extension::KLScale9Sprite;
using kiln::test::TextureGLTest;
using kiln::ui::Button;

namespace
{

// Fixture images and sheets live under ORLUNE_FIXTURES in widgets/.
std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "widgets/" + name;
}

// The sizes noted here drive the expected sizes and stretch ratios below.
const std::string kNormal = fixture("button_normal.png");     // 12 × 12
const std::string kPressed = fixture("button_pressed.png");   // 12 × 12
const std::string kDisabled = fixture("button_disabled.png"); // 12 × 12
const std::string kLarge = fixture("nine.png");               // 30 × 30

// ASSERT_NE inside a helper returns only from the helper, so the calling test goes on after a null
// node.
void expectScale(KLNode* node, float x, float y)
{
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getScaleX(), x);
    EXPECT_FLOAT_EQ(node->getScaleY(), y);
}

void expectSize(const KLSize& actual, float width, float height)
{
    EXPECT_FLOAT_EQ(actual.width, width);
    EXPECT_FLOAT_EQ(actual.height, height);
}

// The state renderers are the node's own children other than the title, in the order
// normal, pressed, disabled (they are always added in that order).
KLNode* stateRenderer(Button* button, unsigned int state)
{
    // index counts only non-label children. The post-increment compares before counting, so state
    // 0 matches the first non-label child. If there are too few children the result is nullptr.
    KLObject* object = nullptr;
    unsigned int index = 0;
    // The qualified call reads the node-level children, which hold the renderers and the title,
    // even though the widget child count stays 0.
    KLARRAY_FOREACH(button->KLNode::getChildren(), object)
    {
        if (dynamic_cast<KLLabelTTF*>(object) == nullptr && index++ == state)
        {
            return static_cast<KLNode*>(object);
        }
    }
    return nullptr;
}

KLNode* normalRenderer(Button* button)
{
    return stateRenderer(button, 0);
}

KLNode* pressedRenderer(Button* button)
{
    return stateRenderer(button, 1);
}

// The title is the one TrueType label among the node's own children.
KLLabelTTF* title(Button* button)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(button->KLNode::getChildren(), object)
    {
        if (KLLabelTTF* label = dynamic_cast<KLLabelTTF*>(object))
        {
            return label;
        }
    }
    return nullptr;
}

// Runs the actions of the node for dt seconds (the first step of an action counts no time).
void runActions(KLNode* node, float dt)
{
    // Resuming the target keeps its actions from being paused, so both updates reach them.
    KLActionManager* manager = node->getActionManager();
    manager->resumeTarget(node);
    // The zero step starts the actions, so the second step applies the whole dt.
    manager->update(0.0f);
    manager->update(dt);
}

using ButtonTest = TextureGLTest;

TEST_F(ButtonTest, NewButtonTakesTouchesAndIgnoresItsSize)
{
    Button* button = Button::create();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getDescription(), "Button");
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_FALSE(button->isScale9Enabled());
    expectSize(button->getSize(), 0, 0);
    // The default title colour has full green.
    EXPECT_EQ(button->getTitleColor().g, 255);
    EXPECT_STREQ(button->getTitleText(), "");
    EXPECT_NE(dynamic_cast<KLSprite*>(button->getVirtualRenderer()), nullptr);
    EXPECT_EQ(button->getChildrenCount(), 0u); // renderers are no widget children
}

TEST_F(ButtonTest, NullOrEmptyNamesChangeNothing)
{
    Button* button = Button::create();
    // The null and empty names go in all three slots.
    button->loadTextures(nullptr, "", nullptr);
    expectSize(button->getSize(), 0, 0);
    // No pressed image recorded: pressing zooms the normal image instead of switching.
    button->setFocused(true);
    EXPECT_TRUE(normalRenderer(button)->isVisible());
    // 1.1 is the normal scale of 1 plus the 0.1 press zoom.
    expectScale(normalRenderer(button), 1.1f, 1.1f);
}

TEST_F(ButtonTest, NaturalSizeIsTheNormalImage)
{
    Button* button = Button::create();
    // The natural size comes from the normal image only. The 30 × 30 pressed image loaded next
    // leaves it at 12 × 12.
    button->loadTextureNormal(kNormal.c_str());
    expectSize(button->getSize(), 12, 12);
    button->loadTexturePressed(kLarge.c_str());
    expectSize(button->getSize(), 12, 12);
    expectSize(button->getContentSize(), 12, 12);

    // Not ignoring the size, each image is stretched on its own to the widget size.
    button->setIgnoreSize(false);
    // Each image is scaled by the widget size over its own size. The 12 × 12 normal image gives
    // 24/12 = 2 and 36/12 = 3, and the 30 × 30 pressed image gives 24/30 = 0.8 and 36/30 = 1.2.
    button->setSize(KLSize(24, 36));
    expectScale(normalRenderer(button), 2, 3);
    expectScale(pressedRenderer(button), 0.8f, 1.2f);
    // Pressing without the zoom shows the pressed image as it is.
    button->setFocused(true);
    EXPECT_FALSE(normalRenderer(button)->isVisible());
    expectScale(pressedRenderer(button), 0.8f, 1.2f);
}

TEST_F(ButtonTest, PressWithoutPressedImageZoomsOrTints)
{
    // Plain sprites: +0.1 on both scales while pressed.
    Button* button = Button::create();
    button->loadTextureNormal(kNormal.c_str());
    KLNode* normal = normalRenderer(button);
    button->setFocused(true);
    EXPECT_TRUE(normal->isVisible());
    expectScale(normal, 1.1f, 1.1f);
    button->setFocused(false);
    expectScale(normal, 1, 1);

    // Nine-slice sprites: tinted grey while pressed, the widget colour again on release.
    Button* nine = Button::create();
    // Nine-slice mode is switched on before loading, so the normal renderer is a KLScale9Sprite.
    nine->setScale9Enabled(true);
    nine->loadTextureNormal(kNormal.c_str());
    nine->setColor(klColor3B{10, 20, 30});
    auto* renderer = dynamic_cast<KLScale9Sprite*>(normalRenderer(nine));
    ASSERT_NE(renderer, nullptr);
    nine->setFocused(true);
    // While focused, the renderer shows grey 166 on red and blue instead of the widget colour 10,
    // 20, 30.
    EXPECT_EQ(renderer->getColor().r, 166);
    EXPECT_EQ(renderer->getColor().b, 166);
    nine->setFocused(false);
    EXPECT_EQ(renderer->getColor().r, 10);
    EXPECT_EQ(renderer->getColor().b, 30);
}

TEST_F(ButtonTest, PressedActionZoomsAroundTheFittedScales)
{
    Button* button = Button::create();
    button->loadTextures(kNormal.c_str(), kPressed.c_str(), kDisabled.c_str());
    // With the pressed action on, state changes run zoom actions instead of setting scales
    // directly.
    button->setPressedActionEnabled(true);
    KLNode* normal = normalRenderer(button);
    KLNode* pressed = pressedRenderer(button);

    button->setFocused(true);
    EXPECT_TRUE(pressed->isVisible());
    EXPECT_FALSE(normal->isVisible());
    // The normal image waits enlarged, so that the zoom back starts from there.
    expectScale(normal, 1.1f, 1.1f);
    // The test expects the pressed image to reach 1.1 within 0.05 s.
    runActions(pressed, 0.05f);
    expectScale(pressed, 1.1f, 1.1f);

    button->setFocused(false);
    // Release puts the pressed image back to 1 at once. The normal image then zooms back from 1.1
    // to 1.
    expectScale(pressed, 1, 1);
    runActions(normal, 0.05f);
    expectScale(normal, 1, 1);
}

TEST_F(ButtonTest, MissingPressedImageStillCountsAsLoaded)
{
    Button* button = Button::create();
    button->loadTextureNormal(kNormal.c_str());
    // The file does not exist, yet the pressed name still counts as loaded.
    button->loadTexturePressed(fixture("missing.png").c_str());
    // The pressed look is the empty pressed renderer, not the zoomed normal image.
    button->setFocused(true);
    EXPECT_FALSE(normalRenderer(button)->isVisible());
    // While focused, the virtual renderer is the one shown, here the empty pressed renderer with
    // content size 0 × 0.
    KLNode* pressed = button->getVirtualRenderer();
    EXPECT_TRUE(pressed->isVisible());
    expectSize(pressed->getContentSize(), 0, 0);
    expectSize(button->getSize(), 12, 12);
}

TEST_F(ButtonTest, Scale9TurnsIgnoringTheSizeOffAndBack)
{
    Button* button = Button::create();
    button->loadTextures(kNormal.c_str(), kPressed.c_str(), kDisabled.c_str());
    button->setCapInsets(KLRect(4, 4, 4, 4));
    // Switching to nine-slice rebuilds the renderers as KLScale9Sprite with the insets set earlier
    // and turns ignoring the size off.
    button->setScale9Enabled(true);
    auto* renderer = dynamic_cast<KLScale9Sprite*>(normalRenderer(button));
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->getCapInsets().equals(KLRect(4, 4, 4, 4)));
    expectSize(renderer->getOriginalSize(), 12, 12);

    // Nine-slice mode keeps ignoring the size off, so setSize takes effect and becomes the
    // preferred size of the renderer.
    button->setIgnoreSize(true); // refused
    button->setSize(KLSize(40, 20));
    expectSize(button->getSize(), 40, 20);
    expectSize(renderer->getPreferredSize(), 40, 20);

    // The same value again: nothing is rebuilt.
    button->setScale9Enabled(true);
    // The renderer pointer is unchanged.
    EXPECT_EQ(normalRenderer(button), renderer);

    button->setScale9Enabled(false);
    // Leaving nine-slice mode brings back plain sprites and ignoring the size, so the size falls
    // back to the 12 × 12 normal image.
    EXPECT_NE(dynamic_cast<KLSprite*>(normalRenderer(button)), nullptr);
    expectSize(button->getSize(), 12, 12); // ignoring the size again
}

TEST_F(ButtonTest, TitleSitsAtTheCentreOfTheBox)
{
    Button* button = Button::create();
    button->setIgnoreSize(false);
    button->setSize(KLSize(200, 100));
    // With anchor (0, 0), the centre of the 200 × 100 box is (100, 50) in the node's own space,
    // and the label is centred on it by its 0.5 anchor.
    button->setAnchorPoint(KLPoint(0, 0));
    KLLabelTTF* label = title(button);
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getPosition().x, 100);
    EXPECT_FLOAT_EQ(label->getPosition().y, 50);
    EXPECT_TRUE(label->getAnchorPoint().equals(KLPoint(0.5f, 0.5f)));
}

TEST_F(ButtonTest, CloneCopiesImagesTitleAndPressAction)
{
    Button* button = Button::create();
    button->setScale9Enabled(true);
    button->loadTextures(kNormal.c_str(), kPressed.c_str(), kDisabled.c_str());
    button->setCapInsets(KLRect(3, 3, 6, 6));
    button->setTitleText("Go");
    button->setTitleFontName("DejaVu Sans");
    button->setTitleFontSize(18);
    button->setTitleColor(klColor3B{255, 0, 0});
    button->setPressedActionEnabled(true);

    // clone is cast back to Button because its declared return type may be a base class.
    auto* copy = dynamic_cast<Button*>(button->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_STREQ(copy->getTitleText(), "Go");
    EXPECT_STREQ(copy->getTitleFontName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(copy->getTitleFontSize(), 18);
    EXPECT_EQ(copy->getTitleColor().g, 0);
    // The displayed colour of the label shows that the title colour reached the label and is not
    // only stored.
    EXPECT_EQ(title(copy)->getDisplayedColor().g, 0);
    auto* renderer = dynamic_cast<KLScale9Sprite*>(normalRenderer(copy));
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->getCapInsets().equals(KLRect(3, 3, 6, 6)));
    expectSize(renderer->getOriginalSize(), 12, 12);
    // The press action came along: the pressed image zooms.
    copy->setFocused(true);
    KLNode* pressed = copy->getVirtualRenderer();
    // Stepping the pressed renderer's actions gives the same 1.1 as on the original, so the press
    // action was copied.
    runActions(pressed, 0.05f);
    expectScale(pressed, 1.1f, 1.1f);
}

// ---- Flips and texture types -----------------------------------------------------------------

struct FlipCase
{
    const char* name;
    bool scale9;
    bool flipFirst; // flipped before scale-9 was switched on, so the rebuilt renderers load flipped
    bool flipX;
    bool flipY;
};

// Lets gtest print a parameter by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const FlipCase& c)
{
    return out << c.name;
}

class ButtonFlip : public ButtonTest, public ::testing::WithParamInterface<FlipCase>
{
protected:
    // The title flips as a sprite; the state images flip as sprites or, in scale-9 mode, by a
    // scale of -1 on the flipped axis (plain sprites keep positive scales).
    static void expectFlipped(Button* button, bool scale9, bool x, bool y)
    {
        EXPECT_EQ(title(button)->isFlipX(), x);
        EXPECT_EQ(title(button)->isFlipY(), y);
        // All three state renderers, normal, pressed and disabled, are checked.
        for (unsigned int state = 0; state < 3; ++state)
        {
            // Adds the state index to any failure inside this iteration.
            SCOPED_TRACE(state);
            KLNode* renderer = stateRenderer(button, state);
            ASSERT_NE(renderer, nullptr);
            if (scale9)
            {
                ASSERT_NE(dynamic_cast<KLScale9Sprite*>(renderer), nullptr);
                // Nine-slice renderers flip by the sign of their scale. Their size comes from the
                // preferred size, so the magnitude stays exactly 1 even after resizing.
                expectScale(renderer, x ? -1.0f : 1.0f, y ? -1.0f : 1.0f);
            }
            else
            {
                auto* sprite = dynamic_cast<KLSprite*>(renderer);
                ASSERT_NE(sprite, nullptr);
                EXPECT_EQ(sprite->isFlipX(), x);
                EXPECT_EQ(sprite->isFlipY(), y);
                // Plain sprites carry the flip in their flip flags, so their scales stay positive.
                EXPECT_GT(renderer->getScaleX(), 0.0f);
                EXPECT_GT(renderer->getScaleY(), 0.0f);
            }
        }
    }
};

TEST_P(ButtonFlip, TitleAndEveryStateImageFlip)
{
    const FlipCase& c = GetParam();
    Button* button = Button::create();
    button->setTitleText("Go");
    button->loadTextures(kNormal.c_str(), kPressed.c_str(), kDisabled.c_str());
    // In the rebuilt-flipped case the flips come before nine-slice mode is switched on, so the
    // rebuilt renderers must pick them up.
    if (c.flipFirst)
    {
        button->setFlippedX(c.flipX);
        button->setFlippedY(c.flipY);
    }
    // For the sprite cases this passes false again, the value the button already has.
    button->setScale9Enabled(c.scale9);
    button->setFlippedX(c.flipX);
    button->setFlippedY(c.flipY);
    expectFlipped(button, c.scale9, c.flipX, c.flipY);
    // A new size keeps the flip.
    button->setIgnoreSize(false);
    // The new size must not lose the flip: sprites change a positive scale and nine-slice
    // renderers keep their ±1.
    button->setSize(KLSize(24, 12));
    expectFlipped(button, c.scale9, c.flipX, c.flipY);

    // Unflipping must clear every flag and sign again.
    button->setFlippedX(false);
    button->setFlippedY(false);
    expectFlipped(button, c.scale9, false, false);
}

// Each case is named by its name field, giving readable test names.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonFlip,
                         ::testing::Values(FlipCase{"SpritesOnX", false, false, true, false},
                                           FlipCase{"SpritesOnY", false, false, false, true},
                                           FlipCase{"SpritesOnBoth", false, false, true, true},
                                           FlipCase{"NineSliceOnX", true, false, true, false},
                                           FlipCase{"NineSliceOnY", true, false, false, true},
                                           FlipCase{"NineSliceRebuiltFlipped", true, true, true, true}),
                         [](const ::testing::TestParamInfo<FlipCase>& info) { return info.param.name; });

struct TextureTypeCase
{
    const char* name;
    int type;
    std::string file;
    bool imageFirst; // a local image is loaded before
    KLSize size;     // the natural size afterwards
};

std::ostream& operator<<(std::ostream& out, const TextureTypeCase& c)
{
    return out << c.name;
}

class ButtonTextureType : public ButtonTest, public ::testing::WithParamInterface<TextureTypeCase>
{
protected:
    // Every test adds the sheet's frames to the shared cache, so the cache is purged before the
    // base fixture tears down.
    void TearDown() override
    {
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        ButtonTest::TearDown();
    }
};

// A type other than an image file or a sprite frame loads nothing: the renderer keeps what it
// showed, and the name still counts as loaded, so pressing shows the pressed renderer as it is.
TEST_P(ButtonTextureType, OnlyFilesAndSpriteFramesLoad)
{
    const TextureTypeCase& c = GetParam();
    // The sheet supplies the frame named wide.png, which is 24 × 12.
    KLSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(fixture("sheet.plist").c_str());
    Button* button = Button::create();
    if (c.imageFirst)
    {
        button->loadTextures(kNormal.c_str(), kNormal.c_str(), kNormal.c_str());
    }
    // The plain int allows values outside the named resource types, here 2 and -1.
    const auto type = static_cast<ui::TextureResType>(c.type);
    // The same name and type are used for all three states.
    button->loadTextures(c.file.c_str(), c.file.c_str(), c.file.c_str(), type);
    expectSize(button->getSize(), c.size.width, c.size.height);
    expectSize(button->getContentSize(), c.size.width, c.size.height);
    // The normal renderer's content size follows the natural size.
    expectSize(normalRenderer(button)->getContentSize(), c.size.width, c.size.height);

    button->setFocused(true);
    EXPECT_FALSE(normalRenderer(button)->isVisible());
    EXPECT_TRUE(pressedRenderer(button)->isVisible());
    expectSize(pressedRenderer(button)->getContentSize(), c.size.width, c.size.height);
    // The pressed action is off, so the pressed renderer is shown unscaled.
    expectScale(pressedRenderer(button), 1, 1);
}

// Type 0 loads a file and type 1 a sprite frame. Types 2 and -1 load nothing: a new button stays 0
// × 0, and a button that already had the 12 × 12 image keeps it.
INSTANTIATE_TEST_SUITE_P(Types, ButtonTextureType,
                         ::testing::Values(TextureTypeCase{"ImageFile", 0, kLarge, false, {30, 30}},
                                           TextureTypeCase{"SpriteFrame", 1, "wide.png", false, {24, 12}},
                                           TextureTypeCase{"OtherTypeOnANewButton", 2, kLarge, false, {0, 0}},
                                           TextureTypeCase{"OtherTypeKeepsTheImage", 2, kLarge, true, {12, 12}},
                                           TextureTypeCase{"NegativeType", -1, kLarge, true, {12, 12}}),
                         [](const ::testing::TestParamInfo<TextureTypeCase>& info) { return info.param.name; });

// ---- Touches ---------------------------------------------------------------------------------

// A 40 × 20 button without images centred at (100, 100) in a touch group: x 80..120, y 90..110.
class ButtonTouchTest : public kiln::test::TouchScreenTest
{
protected:
    void SetUp() override
    {
        TouchScreenTest::SetUp();
        // The group is retained so that it outlives the pool pop below. TearDown releases it.
        group = ui::TouchGroup::create();
        group->retain();
        button = Button::create();
        button->setName("button");
        button->setIgnoreSize(false);
        button->setSize(KLSize(40, 20));
        button->setPosition(KLPoint(100, 100));
        // The listener records the button's touch events into log by widget name.
        listener.listenTo(button);
        group->addWidget(button);
        KLPoolManager::sharedPoolManager()->pop();
        // The enter callbacks run as they would in a scene, before any touch is sent.
        group->onEnter();
        group->onEnterTransitionDidFinish();
    }

    void TearDown() override
    {
        // Exiting before the release balances the SetUp steps.
        group->onExit();
        group->release();
        TouchScreenTest::TearDown();
    }

    // Without a pressed image the press look is the normal image grown by 0.1.
    float normalScale() { return normalRenderer(button)->getScaleX(); }

    kiln::test::Log log;
    kiln::test::TouchListener listener{&log};
    ui::TouchGroup* group = nullptr;
    Button* button = nullptr;
};

TEST_F(ButtonTouchTest, PressLookFollowsTheFingerAndTheReleaseDecidesTheEvent)
{
    // (119, 109) lies just inside the top-right corner of x 80..120, y 90..110.
    began(1, 119, 109);
    EXPECT_FLOAT_EQ(normalScale(), 1.1f);
    // x 130 is beyond 120, so the press look goes away while the touch continues.
    moved(1, 130, 100); // off the button
    EXPECT_FLOAT_EQ(normalScale(), 1);
    moved(1, 100, 100); // back on
    EXPECT_FLOAT_EQ(normalScale(), 1.1f);
    // Releasing on the button ends the press look.
    ended(1, 100, 100);
    EXPECT_FLOAT_EQ(normalScale(), 1);

    // The second touch starts just inside the bottom-left corner and is released far outside.
    began(1, 81, 91);
    moved(1, 60, 60);
    ended(1, 60, 60);
    // The log shows code 0 for each begin and 1 for each move. A release on the button gives 2 and
    // a release off it gives 3.
    EXPECT_THAT(log, ::testing::ElementsAre("button:0", "button:1", "button:1", "button:2", "button:0", "button:1",
                                            "button:3"));
}

TEST_F(ButtonTouchTest, DisabledButtonTakesNoTouch)
{
    // A disabled button records no event. Once active again, a touch with no move gives only 0 and
    // 2.
    button->disable();
    began(1, 100, 100);
    ended(1, 100, 100);
    EXPECT_TRUE(log.empty());
    button->active();
    began(1, 100, 100);
    ended(1, 100, 100);
    EXPECT_THAT(log, ::testing::ElementsAre("button:0", "button:2"));
}

// ---- Pixels ----------------------------------------------------------------------------------

struct LookCase
{
    const char* name;
    bool pressed;
    bool bright;
    // Colours expected in a corner, an edge and the centre of the nine-slice image.
    klColor4B corner;
    klColor4B edge;
    klColor4B centre;
};

std::ostream& operator<<(std::ostream& out, const LookCase& c)
{
    return out << c.name;
}

// The fixtures' colours (make_widgets.py).
const LookCase kLooks[] = {
    {"Normal", false, true, {255, 0, 0, 255}, {255, 255, 0, 255}, {0, 0, 255, 255}},
    {"Pressed", true, true, {0, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}},
    {"Disabled", false, false, {128, 128, 128, 255}, {255, 255, 255, 255}, {255, 128, 0, 255}},
};

class ButtonLook : public ButtonTest, public ::testing::WithParamInterface<LookCase>
{
};

// A 40 × 24 nine-slice button with 4-pixel borders around (32, 32) covers (12..52, 20..44).
TEST_P(ButtonLook, NineSliceButtonShowsTheStateImage)
{
    const LookCase& c = GetParam();
    Button* button = Button::create();
    button->loadTextures(kNormal.c_str(), kPressed.c_str(), kDisabled.c_str());
    button->setScale9Enabled(true);
    button->setCapInsets(KLRect(4, 4, 4, 4));
    // The size takes effect without setIgnoreSize(false) because nine-slice mode keeps ignoring
    // the size off.
    button->setSize(KLSize(40, 24));
    button->setPosition(KLPoint(32, 32));
    // Not bright selects the disabled image, and focused selects the pressed one.
    button->setBright(c.bright);
    button->setFocused(c.pressed);

    // Draws into the framebuffer that pixelNear reads.
    button->visit();
    // (14, 42) and (50, 22) lie 2 pixels inside opposite corners. (32, 42) and (14, 32) sit on the
    // top and left edges, and (10, 32) lies 2 pixels left of the box.
    EXPECT_TRUE(pixelNear(14, 42, c.corner));
    EXPECT_TRUE(pixelNear(50, 22, c.corner));
    EXPECT_TRUE(pixelNear(32, 42, c.edge));
    EXPECT_TRUE(pixelNear(14, 32, c.edge));
    EXPECT_TRUE(pixelNear(32, 32, c.centre));
    EXPECT_TRUE(pixelNear(40, 28, c.centre));
    EXPECT_TRUE(pixelNear(10, 32, klColor4B{0, 0, 0, 255})); // outside the box
}

INSTANTIATE_TEST_SUITE_P(States, ButtonLook, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<LookCase>& info) { return info.param.name; });

struct FadeCase
{
    const char* name;
    void (*fade)(Button* button);
};

std::ostream& operator<<(std::ostream& out, const FadeCase& c)
{
    return out << c.name;
}

const FadeCase kFades[] = {
    {"SetOpacity", [](Button* button) { button->setOpacity(128); }},
    {"FadeAction",
     [](Button* button)
     {
         // The fade runs 0.1 s, and four 0.05 s scheduler steps cover 0.2 s, so it ends at 128.
         button->runAction(KLFadeTo::create(0.1f, 128));
         for (int frame = 0; frame < 4; ++frame)
         {
             KLDirector::sharedDirector()->getScheduler()->update(0.05f);
         }
     }},
};

class ButtonFade : public ButtonTest, public ::testing::WithParamInterface<FadeCase>
{
protected:
    // The brightest pixel of the rectangle (origin bottom left).
    static klColor4B brightest(int x, int y, int width, int height)
    {
        // Pack alignment 1 stops glReadPixels from padding rows beyond width × 4 bytes.
        std::vector<GLubyte> pixels(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        klColor4B best{0, 0, 0, 255};
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            // The largest R + G + B wins, and on ties the first pixel found is kept. The result is
            // always opaque.
            if (pixels[i] + pixels[i + 1] + pixels[i + 2] > best.r + best.g + best.b)
            {
                best = klColor4B{pixels[i], pixels[i + 1], pixels[i + 2], 255};
            }
        }
        return best;
    }
};

// A red title on a button without images, centred at (32, 32): half faded, it is half red, in
// its own colour whatever the button's.
TEST_P(ButtonFade, TheTitleFadesWithTheButtonInItsOwnColour)
{
    Button* button = Button::create();
    button->setTitleText("II");
    button->setTitleFontName("DejaVu Sans");
    button->setTitleFontSize(40);
    button->setTitleColor(klColor3B{255, 0, 0});
    button->setColor(klColor3B{0, 255, 0});
    button->setPosition(KLPoint(32, 32));
    // The button is entered before fading so the scheduler runs its action. onExit at the end
    // balances it.
    button->onEnter();
    GetParam().fade(button);
    EXPECT_EQ(button->getOpacity(), 128);

    button->visit();
    // The 32 × 32 square spans 16..48, centred on the button.
    const klColor4B title = brightest(16, 16, 32, 32);
    // Half opacity leaves the red near 128 of 255. Green 0 shows that the button's green colour
    // does not tint the title.
    EXPECT_NEAR(title.r, 128, 8);
    EXPECT_EQ(title.g, 0);
    EXPECT_EQ(title.b, 0);
    button->onExit();
}

INSTANTIATE_TEST_SUITE_P(Fades, ButtonFade, ::testing::ValuesIn(kFades),
                         [](const ::testing::TestParamInfo<FadeCase>& info) { return info.param.name; });

} // namespace
