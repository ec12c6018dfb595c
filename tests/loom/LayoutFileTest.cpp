// Layout files of the current format, one per widget class with all its keys, loaded through
// the UI file reader: each tree checked for class, name, geometry, colour, opacity, images and
// text, and its widgets found by name and by action tag.
#include "extensions/Loom/action/ActionManager.h"
#include "extensions/Loom/action/ActionObject.h"
#include "extensions/Loom/reader/TimelineActionData.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/KLScale9Sprite.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/LayoutParameter.h"
#include "kiln/nodes/KLLayer.h"
#include "tests/loom/LayoutTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using namespace kiln;
using namespace kiln::test;
using kiln::extension::ActionManager;
using kiln::extension::GUIReader;
using kiln::extension::KLScale9Sprite;

namespace
{

// "微软雅黑", the editor's default font name.
const char* const kDefaultFontName = "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91";

// Gives the texture of a node that is a sprite, or null for any other node, so state renderers of
// mixed classes can be checked the same way.
KLTexture2D* textureOf(KLNode* node)
{
    auto* sprite = dynamic_cast<KLSprite*>(node);
    return sprite != nullptr ? sprite->getTexture() : nullptr;
}

} // namespace

TEST_F(LayoutFileTest, ButtonFileGivesButtonsWithImagesTitlesAndCommonKeys)
{
    ui::Widget* root = load("button.json");
    ASSERT_NE(root, nullptr);
    // After a load, the reader's file path equals the fixture directory, as loomFixture builds it
    // for an empty name.
    EXPECT_EQ(GUIReader::sharedReader()->getFilePath(), loomFixture(""));
    EXPECT_NE(dynamic_cast<ui::Layout*>(root), nullptr);
    EXPECT_STREQ(root->getName(), "root");
    // A root of zero size takes the design size.
    expectSize(root->getSize(), 480.0f, 320.0f);
    // Direct children only, in file order.
    EXPECT_THAT(childNames(root), testing::ElementsAre("plain", "nine"));

    auto* plain = find<ui::Button>(root, "plain");
    ASSERT_NE(plain, nullptr);
    // Three different numbers are checked here: lookup by action tag 11 finds the button, its node
    // tag is 13, and its timeline data reports action tag 12.
    EXPECT_EQ(ui::WidgetSearch::findWidgetByActionTag(root, 11), plain);
    EXPECT_EQ(plain->getTag(), 13);
    // The reader attaches timeline data to the widget as its user object.
    auto* data = dynamic_cast<loom::timeline::TimelineActionData*>(plain->getUserObject());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 12);
    expectPoint(plain->getPosition(), 40.0f, 30.0f);
    EXPECT_FLOAT_EQ(plain->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(plain->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(plain->getRotation(), 30.0f);
    EXPECT_EQ(plain->getZOrder(), 4);
    EXPECT_TRUE(plain->isTouchEnabled());
    expectSize(plain->getSize(), 12.0f, 12.0f); // ignores its size: the normal image's
    EXPECT_EQ(plain->getOpacity(), 200);
    expectColor(plain->getColor(), 250, 240, 230);
    expectPoint(plain->getAnchorPoint(), 0.25f, 0.75f);
    EXPECT_TRUE(plain->isFlippedX());
    EXPECT_FALSE(plain->isFlippedY());
    // Asking for parameter kind 1 gives the linear parameter; its margins read 1, 2, 3, 4 for
    // left, top, right, bottom.
    auto* linear = dynamic_cast<ui::LinearLayoutParameter*>(plain->getLayoutParameter(1));
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->getGravity(), 2);
    const ui::Margin& margin = linear->getMargin();
    EXPECT_FLOAT_EQ(margin.left, 1.0f);
    EXPECT_FLOAT_EQ(margin.top, 2.0f);
    EXPECT_FLOAT_EQ(margin.right, 3.0f);
    EXPECT_FLOAT_EQ(margin.bottom, 4.0f);

    // Three state renderers, each loaded from a different kind of source, as the comments on each
    // line note.
    const auto states = stateRenderers(plain);
    ASSERT_EQ(states.size(), 3u);
    ASSERT_NE(textureOf(states[0]), nullptr);
    expectSize(states[0]->getContentSize(), 12.0f, 12.0f); // a file beside the layout file
    ASSERT_NE(textureOf(states[1]), nullptr);
    expectSize(states[1]->getContentSize(), 24.0f, 12.0f); // the sprite frame "wide.png"
    expectSize(states[2]->getContentSize(), 0.0f, 0.0f);   // an empty path loads nothing
    EXPECT_STREQ(plain->getTitleText(), "PLAY");
    expectColor(plain->getTitleColor(), 44, 20, 30); // 300 keeps its low 8 bits
    EXPECT_FLOAT_EQ(plain->getTitleFontSize(), 18.0f);
    EXPECT_STREQ(plain->getTitleFontName(), "DejaVu Sans");

    auto* nine = find<ui::Button>(root, "nine");
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->isScale9Enabled());
    expectSize(nine->getSize(), 90.0f, 40.0f); // the nine-slice size replaces width and height
    const auto nineStates = stateRenderers(nine);
    ASSERT_EQ(nineStates.size(), 3u);
    auto* normal = dynamic_cast<KLScale9Sprite*>(nineStates[0]);
    ASSERT_NE(normal, nullptr);
    // The original size is the image's 30 by 30, separate from the stretched 90 by 40 widget size.
    expectSize(normal->getOriginalSize(), 30.0f, 30.0f);
    expectRect(normal->getCapInsets(), 4.0f, 5.0f, 6.0f, 7.0f);
    auto* pressed = dynamic_cast<KLScale9Sprite*>(nineStates[1]);
    ASSERT_NE(pressed, nullptr);
    expectSize(pressed->getOriginalSize(), 0.0f, 0.0f); // resource type 2 loads nothing
    // Title defaults.
    EXPECT_STREQ(nine->getTitleText(), "");
    expectColor(nine->getTitleColor(), 255, 255, 255);
    EXPECT_FLOAT_EQ(nine->getTitleFontSize(), 14.0f);
    // The fallback font name when the file gives none.
    EXPECT_STREQ(nine->getTitleFontName(), kDefaultFontName);
    EXPECT_EQ(nine->getOpacity(), 255);
    expectPoint(nine->getAnchorPoint(), 0.5f, 0.5f);
}

TEST_F(LayoutFileTest, ImageViewFileGivesImagesFromFilesFramesAndNineSlices)
{
    ui::Widget* root = load("imageview.json");
    ASSERT_NE(root, nullptr);
    // Contrast with button.json, whose zero-size root took the design size.
    expectSize(root->getSize(), 300.0f, 200.0f); // a sized root keeps its size

    auto* picture = find<ui::ImageView>(root, "picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(ui::WidgetSearch::findWidgetByActionTag(root, 31), picture);
    expectPoint(picture->getPosition(), 100.0f, 50.0f);
    expectSize(picture->getSize(), 12.0f, 12.0f);
    // A plain image view renders through a sprite with a loaded texture.
    EXPECT_NE(textureOf(picture->getVirtualRenderer()), nullptr);
    EXPECT_EQ(picture->getOpacity(), 128);
    expectColor(picture->getColor(), 10, 20, 30);
    expectPoint(picture->getAnchorPoint(), 0.0f, 1.0f);
    EXPECT_FALSE(picture->isFlippedX());
    EXPECT_TRUE(picture->isFlippedY());

    auto* frame = find<ui::ImageView>(root, "frame");
    ASSERT_NE(frame, nullptr);
    // With no nine-slice, the widget's size follows its image: 24 by 12.
    expectSize(frame->getSize(), 24.0f, 12.0f);
    EXPECT_EQ(ui::WidgetSearch::findWidgetByActionTag(root, 32), frame);

    auto* panel = find<ui::ImageView>(root, "panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isScale9Enabled());
    expectSize(panel->getSize(), 120.0f, 60.0f);
    // With nine-slice enabled, the virtual renderer is the nine-slice sprite, not a plain sprite.
    auto* sprite = dynamic_cast<KLScale9Sprite*>(panel->getVirtualRenderer());
    ASSERT_NE(sprite, nullptr);
    expectSize(sprite->getOriginalSize(), 30.0f, 30.0f); // the image went into the nine-slice renderer
    expectRect(sprite->getCapInsets(), 3.0f, 4.0f, 20.0f, 21.0f);
}

TEST_F(LayoutFileTest, LabelFileGivesTextFontsAndAlignments)
{
    ui::Widget* root = load("label.json");
    ASSERT_NE(root, nullptr);

    auto* title = find<ui::Label>(root, "title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(ui::WidgetSearch::findWidgetByActionTag(root, 41), title);
    EXPECT_STREQ(title->getStringValue(), "HELLO");
    EXPECT_TRUE(title->isTouchScaleChangeEnabled());
    auto* renderer = dynamic_cast<KLLabelTTF*>(title->getVirtualRenderer());
    ASSERT_NE(renderer, nullptr);
    // A ".ttf" name in any case is a font file beside the layout file.
    EXPECT_EQ(std::string(renderer->getFontName()), loomFixture("fonts/Title.TtF"));
    EXPECT_FLOAT_EQ(renderer->getFontSize(), 24.0f);
    EXPECT_EQ(renderer->getHorizontalAlignment(), 1);
    EXPECT_EQ(renderer->getVerticalAlignment(), 2);
    // With set dimensions, the label's size follows them rather than its text.
    expectSize(renderer->getDimensions(), 120.0f, 40.0f);
    expectSize(title->getSize(), 120.0f, 40.0f);
    expectPoint(title->getPosition(), 150.0f, 180.0f);
    EXPECT_EQ(title->getOpacity(), 99);
    expectColor(title->getColor(), 1, 2, 3);

    auto* named = find<ui::Label>(root, "named");
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named->getStringValue(), "Text Label");
    auto* namedRenderer = dynamic_cast<KLLabelTTF*>(named->getVirtualRenderer());
    ASSERT_NE(namedRenderer, nullptr);
    EXPECT_STREQ(namedRenderer->getFontName(), "DejaVu Sans"); // a font name goes as it stands
    EXPECT_FLOAT_EQ(namedRenderer->getFontSize(), 20.0f);
    EXPECT_FALSE(named->isTouchScaleChangeEnabled());
    // A freshly created label supplies the default alignments, so the check holds without
    // hard-coding enum values.
    auto* fresh = dynamic_cast<KLLabelTTF*>(ui::Label::create()->getVirtualRenderer());
    EXPECT_EQ(namedRenderer->getHorizontalAlignment(), fresh->getHorizontalAlignment());
    EXPECT_EQ(namedRenderer->getVerticalAlignment(), fresh->getVerticalAlignment());
    EXPECT_GT(named->getSize().width, 0.0f); // sized by its text
}

TEST_F(LayoutFileTest, LayoutFileGivesFillImageParametersLegacyClassesAndActions)
{
    ui::Widget* root = load("layout.json");
    ASSERT_NE(root, nullptr);
    auto* layout = dynamic_cast<ui::Layout*>(root);
    ASSERT_NE(layout, nullptr);
    // The search includes the root itself, which carries action tag 51.
    EXPECT_EQ(ui::WidgetSearch::findWidgetByActionTag(root, 51), root);
    expectSize(root->getSize(), 400.0f, 300.0f);
    expectPoint(root->getPosition(), 5.0f, 6.0f);
    expectPoint(root->getAnchorPoint(), 0.0f, 0.0f);
    EXPECT_TRUE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getLayoutType(), 1);
    // "colorR" alone does not colour the widget, but tints the background image.
    expectColor(root->getColor(), 255, 255, 255);
    EXPECT_EQ(root->getOpacity(), 180);

    // Collects the root's renderers of the given class; exactly one gradient and one nine-slice
    // background are expected.
    const auto gradients = renderers<KLLayerGradient>(root);
    ASSERT_EQ(gradients.size(), 1u);
    expectColor(gradients[0]->getStartColor(), 21, 22, 23);
    expectColor(gradients[0]->getEndColor(), 31, 32, 33);
    expectPoint(gradients[0]->getVector(), 0.5f, 1.0f);
    EXPECT_EQ(gradients[0]->getOpacity(), 77);
    const auto images = renderers<KLScale9Sprite>(root);
    ASSERT_EQ(images.size(), 1u);
    expectSize(images[0]->getOriginalSize(), 30.0f, 30.0f);
    expectRect(images[0]->getCapInsets(), 2.0f, 3.0f, 4.0f, 5.0f);
    expectColor(images[0]->getColor(), 0, 255, 255);
    // The background image takes the widget's opacity of 180.
    EXPECT_EQ(images[0]->getOpacity(), 180);

    // Unknown classes, an entry without "classname" and "LabelArea" are skipped with their
    // subtrees; the siblings after them are read in order.
    EXPECT_THAT(childNames(root), testing::ElementsAre("legacyPanel", "legacyButton", "legacyText", "relativeBox"));
    // A child inside a skipped subtree cannot be found anywhere in the tree.
    EXPECT_EQ(ui::WidgetSearch::findWidgetByName(root, "ghostChild"), nullptr);
    auto* panel = find<ui::Layout>(root, "legacyPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(renderers<KLLayerColor>(panel).empty()); // "colorType" 0: no fill
    // The legacy button found by name and by action tag 53 is the same widget.
    EXPECT_EQ(find<ui::Button>(root, "legacyButton"), ui::WidgetSearch::findWidgetByActionTag(root, 53));
    auto* text = find<ui::Label>(root, "legacyText");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getStringValue(), "legacy"); // read by the label reader found by type

    auto* leaf = find<ui::ImageView>(root, "leaf");
    ASSERT_NE(leaf, nullptr);
    // Asking for parameter kind 2 gives the relative parameter, with align 9 and bottom margin 7
    // read from the file.
    auto* relative = dynamic_cast<ui::RelativeLayoutParameter*>(leaf->getLayoutParameter(2));
    ASSERT_NE(relative, nullptr);
    EXPECT_STREQ(relative->getRelativeName(), "leafName");
    EXPECT_STREQ(relative->getRelativeToWidgetName(), "");
    EXPECT_EQ(relative->getAlign(), 9);
    EXPECT_FLOAT_EQ(relative->getMargin().bottom, 7.0f);
    auto* nullName =
        dynamic_cast<ui::RelativeLayoutParameter*>(find<ui::ImageView>(root, "leaf2")->getLayoutParameter(2));
    ASSERT_NE(nullName, nullptr);
    // leaf2's relative name reads as an empty string, not as null.
    EXPECT_STREQ(nullName->getRelativeName(), "");
    // "type" 0 sets no parameter: the relative layout supplies its own, without the margin.
    ui::Widget* leaf3 = find<ui::ImageView>(root, "leaf3");
    ASSERT_NE(leaf3->getLayoutParameter(2), nullptr);
    EXPECT_FLOAT_EQ(leaf3->getLayoutParameter(2)->getMargin().left, 0.0f);
    EXPECT_EQ(ui::WidgetSearch::findWidgetByActionTag(root, 57), leaf3);

    // The file's actions are registered in the shared manager under the layout file name, with the
    // unit time read from the file.
    auto* action = ActionManager::sharedManager()->getActionByName("layout.json", "wiggle");
    ASSERT_NE(action, nullptr);
    EXPECT_FLOAT_EQ(action->getUnitTime(), 0.1f);
}
