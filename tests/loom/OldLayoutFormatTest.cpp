// A layout file of the older generation (no "version"): legacy class names, plain image names
// beside "useMergedTexture", old defaults, and classes outside the old table skipped.
#include "extensions/widgets/Button.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/KLScale9Sprite.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/LabelAtlas.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/LoadingBar.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Slider.h"
#include "kiln/nodes/KLLayer.h"
#include "tests/loom/LayoutTestSupport.h"

#include <gtest/gtest.h>

using namespace kiln;
using namespace kiln::test;
using kiln::extension::KLScale9Sprite;

TEST_F(LayoutFileTest, OldFormatFileGivesItsTreeWithTheOldKeys)
{
    ui::Widget* root = load("old.json");
    ASSERT_NE(root, nullptr);
    auto* panel = dynamic_cast<ui::Layout*>(root);
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(root->getName(), "oldRoot");
    EXPECT_EQ(ui::WidgetSearch::findWidgetByActionTag(root, 61), root);
    expectSize(root->getSize(), 400.0f, 300.0f);
    expectPoint(root->getAnchorPoint(), 0.0f, 0.0f);
    EXPECT_TRUE(panel->isClippingEnabled());
    expectColor(root->getColor(), 255, 255, 255); // old colour keys always apply, 255 when absent
    EXPECT_EQ(root->getUserObject(), nullptr);    // no timeline data in this generation
    const auto fills = renderers<KLLayerColor>(root);
    ASSERT_EQ(fills.size(), 1u);
    expectColor(fills[0]->getColor(), 10, 20, 30);
    EXPECT_EQ(fills[0]->getOpacity(), 40);
    const auto images = renderers<KLSprite>(root);
    ASSERT_EQ(images.size(), 1u);
    expectSize(images[0]->getContentSize(), 30.0f, 30.0f);

    auto* button = find<ui::Button>(root, "oldButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ui::WidgetSearch::findWidgetByActionTag(root, 62), button);
    expectPoint(button->getPosition(), 10.0f, 20.0f);
    const auto states = stateRenderers(button);
    ASSERT_EQ(states.size(), 3u);
    expectSize(states[0]->getContentSize(), 24.0f, 12.0f); // merged: a sprite-frame name
    expectSize(states[1]->getContentSize(), 0.0f, 0.0f);   // an empty name loads nothing
    EXPECT_STREQ(button->getTitleText(), "GO");
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 16.0f);
    expectColor(button->getColor(), 255, 0, 255);
    expectPoint(button->getAnchorPoint(), 0.5f, 0.5f);
    auto* fileButton = find<ui::Button>(root, "fileButton");
    ASSERT_NE(fileButton, nullptr);
    expectSize(fileButton->getSize(), 12.0f, 12.0f);

    auto* text = find<ui::Label>(root, "oldText");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getStringValue(), "old words");
    auto* renderer = dynamic_cast<KLLabelTTF*>(text->getVirtualRenderer());
    ASSERT_NE(renderer, nullptr);
    EXPECT_STREQ(renderer->getFontName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(renderer->getFontSize(), 12.0f);
    EXPECT_EQ(renderer->getHorizontalAlignment(), 2);
    EXPECT_EQ(text->getOpacity(), 44);
    EXPECT_FLOAT_EQ(text->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(text->getScaleY(), 1.0f); // absent: kept
    auto* noText = find<ui::Label>(root, "noText");
    ASSERT_NE(noText, nullptr);
    EXPECT_STREQ(noText->getStringValue(), ""); // an absent old text is empty

    auto* image = find<ui::ImageView>(root, "oldImage");
    ASSERT_NE(image, nullptr);
    expectSize(image->getSize(), 70.0f, 50.0f);
    auto* nine = dynamic_cast<KLScale9Sprite*>(image->getVirtualRenderer());
    ASSERT_NE(nine, nullptr);
    expectSize(nine->getOriginalSize(), 30.0f, 30.0f);
    expectRect(nine->getCapInsets(), 1.0f, 2.0f, 3.0f, 4.0f);

    auto* inner = find<ui::Layout>(root, "innerPanel");
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->isVisible());

    auto* drag = find<ui::ScrollView>(root, "drag");
    ASSERT_NE(drag, nullptr);
    // An old scroll view ignores "clipAble" and keeps the clipping it was made with.
    EXPECT_EQ(drag->isClippingEnabled(), ui::ScrollView::create()->isClippingEnabled());
    auto* bar = find<ui::LoadingBar>(root, "oldBar");
    ASSERT_NE(bar, nullptr);
    expectSize(bar->getSize(), 30.0f, 30.0f);
    auto* atlas = find<ui::LabelAtlas>(root, "oldAtlas");
    ASSERT_NE(atlas, nullptr);
    expectSize(atlas->getContentSize(), 0.0f, 0.0f); // without "startCharMap": no atlas
    auto* slider = find<ui::Slider>(root, "oldSlider");
    ASSERT_NE(slider, nullptr);
    EXPECT_NE(slider->getSize().width, 50.0f); // without "barFileName": not resized

    // Outside the old table: "LabelArea" (with its subtree) and "Layout".
    for (const char* name : {"skipped", "skippedChild", "notOld"})
    {
        EXPECT_EQ(ui::WidgetSearch::findWidgetByName(root, name), nullptr) << name;
    }
}
