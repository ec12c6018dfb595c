// A layout file holding one of each remaining widget class with its keys: check box, atlas and
// bitmap-font labels, slider, loading bar, and the scroll, list and page views with children
// that go in through the views' own add calls.
#include "extensions/widgets/Button.h"
#include "extensions/widgets/CheckBox.h"
#include "extensions/widgets/KLScale9Sprite.h"
#include "extensions/widgets/LabelAtlas.h"
#include "extensions/widgets/LabelBMFont.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/LoadingBar.h"
#include "extensions/widgets/PageView.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Slider.h"
#include "kiln/labels/KLLabelAtlas.h"
#include "kiln/labels/KLLabelBMFont.h"
#include "kiln/nodes/KLLayer.h"
#include "tests/loom/LayoutTestSupport.h"

#include <gtest/gtest.h>

using namespace kiln;
using namespace kiln::test;

TEST_F(LayoutFileTest, RemainingWidgetClassesReadTheirKeys)
{
    ui::Widget* root = load("widgets.json");
    ASSERT_NE(root, nullptr);

    auto* check = find<ui::CheckBox>(root, "check");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(ui::WidgetSearch::findWidgetByActionTag(root, 71), check);
    // Box, selected box, cross, disabled box, disabled cross.
    const auto sprites = renderers<KLSprite>(check);
    ASSERT_EQ(sprites.size(), 5u);
    expectSize(sprites[0]->getContentSize(), 12.0f, 12.0f);
    expectSize(sprites[1]->getContentSize(), 24.0f, 12.0f);
    expectSize(sprites[2]->getContentSize(), 0.0f, 0.0f); // type 3 loads nothing
    expectSize(sprites[3]->getContentSize(), 0.0f, 0.0f); // an empty path loads nothing
    expectSize(sprites[4]->getContentSize(), 12.0f, 12.0f);

    auto* digits = find<ui::LabelAtlas>(root, "digits");
    ASSERT_NE(digits, nullptr);
    auto* atlas = dynamic_cast<KLLabelAtlas*>(digits->getVirtualRenderer());
    ASSERT_NE(atlas, nullptr);
    EXPECT_STREQ(atlas->getString(), "123");
    expectSize(digits->getSize(), 24.0f, 16.0f); // three cells of 8 x 16
    auto* frameDigits = find<ui::LabelAtlas>(root, "frameDigits");
    ASSERT_NE(frameDigits, nullptr);
    expectSize(frameDigits->getContentSize(), 0.0f, 0.0f); // type 1 sets no char map

    auto* bitmap = find<ui::LabelBMFont>(root, "bitmap");
    ASSERT_NE(bitmap, nullptr);
    auto* glyphs = dynamic_cast<KLLabelBMFont*>(bitmap->getVirtualRenderer());
    ASSERT_NE(glyphs, nullptr);
    EXPECT_STREQ(glyphs->getString(), "ABCD");
    EXPECT_GT(bitmap->getSize().width, 40.0f);
    auto* noFont = find<ui::LabelBMFont>(root, "noFont");
    ASSERT_NE(noFont, nullptr);
    expectSize(noFont->getContentSize(), 0.0f, 0.0f); // no path: no font, no crash

    auto* slider = find<ui::Slider>(root, "slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->isScale9Enabled());
    expectSize(slider->getSize(), 150.0f, 30.0f); // "length", and the height the bar took
    EXPECT_EQ(slider->getPercent(), 100);         // clamped

    auto* bar = find<ui::LoadingBar>(root, "bar");
    ASSERT_NE(bar, nullptr);
    expectSize(bar->getSize(), 30.0f, 30.0f);
    auto* nineBar = find<ui::LoadingBar>(root, "nineBar");
    ASSERT_NE(nineBar, nullptr);
    EXPECT_TRUE(nineBar->isScale9Enabled());
    expectSize(nineBar->getSize(), 90.0f, 20.0f);

    auto* scroll = find<ui::ScrollView>(root, "scroll");
    ASSERT_NE(scroll, nullptr);
    expectSize(scroll->getInnerContainerSize(), 300.0f, 80.0f); // never smaller than the view
    EXPECT_EQ(scroll->getLayoutType(), 1);
    EXPECT_NE(find<ui::Button>(root, "inScroll"), nullptr);
    EXPECT_EQ(ui::WidgetSearch::findWidgetByActionTag(root, 77), find<ui::Button>(root, "inScroll"));
    // The scroll view's default fill.
    const auto fills = renderers<KLLayerColor>(scroll);
    ASSERT_EQ(fills.size(), 1u);
    expectColor(fills[0]->getColor(), 255, 150, 100);

    auto* list = find<ui::ListView>(root, "list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems()->count(), 2u);
    EXPECT_STREQ(static_cast<ui::Widget*>(list->getItems()->objectAtIndex(1))->getName(), "item1");
    EXPECT_EQ(list->getLayoutType(), 2); // horizontal by default

    auto* pages = find<ui::PageView>(root, "pages");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->getPages()->count(), 2u);
    EXPECT_STREQ(static_cast<ui::Widget*>(pages->getPages()->objectAtIndex(0))->getName(), "page0");
    EXPECT_STREQ(static_cast<ui::Widget*>(pages->getPages()->objectAtIndex(1))->getName(), "page1");
    EXPECT_EQ(ui::WidgetSearch::findWidgetByName(root, "notAPage"), nullptr);
}
