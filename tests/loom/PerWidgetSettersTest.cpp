// The per-widget setters of the current layout reader: the same keys as the widget readers,
// with the differences of their own (values applied only when present, plain zero defaults,
// images joined to the layout reader's own folder).
#include "extensions/Loom/reader/WidgetPropertiesReader0300.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/KLScale9Sprite.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/LabelAtlas.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/Slider.h"
#include "kiln/nodes/KLLayer.h"
#include "tests/loom/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace kiln;
using namespace kiln::test;
using kiln::extension::KLScale9Sprite;
using kiln::extension::WidgetPropertiesReader0300;

namespace
{

// A reader whose folder is the fixtures' loom folder, as after loading a file there.
class FolderReader : public WidgetPropertiesReader0300
{
public:
    // Sets the base reader's m_strFilePath to the fixtures' loom folder. The setters join relative
    // image paths such as "../widgets/button_normal.png" to this string, so they resolve beside
    // the fixtures.
    FolderReader() { m_strFilePath = loomFixture(""); }
};

// One reader and one rapidjson document are shared by all calls in a test. Each parse replaces the
// document's contents, so a value returned by an earlier parse must not be used after the next
// one.
class PerWidgetSettersTest : public LayoutFileTest
{
protected:
    // Parses the text into the member document and returns it as the options object. A parse error
    // fails the test without stopping it, quotes the text, and still returns the document.
    const rapidjson::Value& parse(const char* text)
    {
        EXPECT_FALSE(document.Parse(text).HasParseError()) << text;
        return document;
    }

    FolderReader reader;
    rapidjson::Document document;
};

} // namespace

TEST_F(PerWidgetSettersTest, CommonAndColourKeysApplyOnlyWhatIsPresent)
{
    // Gives the image a size, x scale and opacity that differ from a new image's. A setter that
    // wrote a default for an absent key would therefore show up in the checks below.
    ui::ImageView* image = ui::ImageView::create();
    image->setIgnoreSize(false);
    image->setSize(KLSize(30.0f, 40.0f));
    image->setScaleX(3.0f);
    image->setOpacity(90);
    // The options carry "width" and "height", yet the size stays 30 x 40: the common setter does
    // not read those keys.
    reader.applyCommonOptions(image,
                              parse(R"({"width": 5, "height": 6, "name": "n", "actiontag": 4, "rotation": 15})"));
    expectSize(image->getSize(), 30.0f, 40.0f); // no size keys here
    EXPECT_FLOAT_EQ(image->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(image->getRotation(), 15.0f);
    EXPECT_STREQ(image->getName(), "n");
    EXPECT_EQ(image->getActionTag(), 4);
    // applyCommonOptions attaches no user object, whereas the widget readers attach a
    // TimelineActionData.
    EXPECT_EQ(image->getUserObject(), nullptr);
    reader.applyColorOptions(image, parse(R"({"colorR": 1, "colorG": 2, "colorB": 3})"));
    // The colour setter saw no "opacity" or anchor keys, so the 90 set above and a new image's
    // 0.5, 0.5 anchor both survive.
    EXPECT_EQ(image->getOpacity(), 90);
    expectColor(image->getColor(), 1, 2, 3);
    expectPoint(image->getAnchorPoint(), 0.5f, 0.5f);
}

TEST_F(PerWidgetSettersTest, KindSettersUseTheirOwnDefaults)
{
    ui::Button* button = ui::Button::create();
    // Only one state's image is given; the title font keys are absent, so size and name stay as a
    // fresh Button has them. Comparing against a fresh Button avoids pinning literal defaults
    // here.
    reader.applyButtonOptions(button,
                              parse(R"({"normalData": {"resourceType": 0, "path": "../widgets/button_normal.png"}})"));
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), ui::Button::create()->getTitleFontSize());
    EXPECT_STREQ(button->getTitleFontName(), ui::Button::create()->getTitleFontName());
    expectSize(stateRenderers(button)[0]->getContentSize(), 12.0f, 12.0f); // joined to the reader's folder

    ui::ImageView* image = ui::ImageView::create();
    reader.applyImageViewOptions(
        image, parse(R"({"fileNameData": {"path": "../widgets/nine.png"}, "scale9Enable": true, "scale9Width": 50})"));
    auto* nine = dynamic_cast<KLScale9Sprite*>(image->getVirtualRenderer());
    ASSERT_NE(nine, nullptr);
    // With "scale9Enable" but no inset keys, this setter leaves the insets at zero, not at
    // ImageViewReader's default.
    expectRect(nine->getCapInsets(), 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NE(image->getSize().width, 50.0f); // the nine-slice size needs both keys

    ui::Label* label = ui::Label::create();
    // A null "fontName" gives an empty font name, where LabelReader puts in its default name.
    reader.applyLabelOptions(label, parse(R"({"fontName": null})"));
    EXPECT_STREQ(label->getStringValue(), ""); // no default text
    EXPECT_STREQ(static_cast<KLLabelTTF*>(label->getVirtualRenderer())->getFontName(), "");

    ui::Layout* layout = ui::Layout::create();
    // "colorType" 1 makes one solid fill. With no background colour or opacity keys its colour and
    // opacity are both 0, unlike LayoutReader's 150, 200, 255 at 100.
    reader.applyLayoutOptions(layout, parse(R"({"colorType": 1, "width": 20, "height": 10})"));
    expectSize(layout->getSize(), 20.0f, 10.0f);
    const auto fills = renderers<KLLayerColor>(layout);
    ASSERT_EQ(fills.size(), 1u);
    expectColor(fills[0]->getColor(), 0, 0, 0);
    EXPECT_EQ(fills[0]->getOpacity(), 0);

    ui::Layout* page = ui::Layout::create();
    // One page-view call applies both "layoutType" and "name"; a plain Layout is enough to receive
    // them.
    reader.applyPageViewOptions(page, parse(R"({"layoutType": 2, "name": "page"})"));
    EXPECT_EQ(page->getLayoutType(), 2);
    EXPECT_STREQ(page->getName(), "page");
}

TEST_F(PerWidgetSettersTest, AtlasAndSliderNeedTheirGateKeys)
{
    ui::LabelAtlas* atlas = ui::LabelAtlas::create();
    // All keys except "startCharMap" are given; the atlas setter needs all five before it builds
    // anything.
    reader.applyLabelAtlasOptions(atlas, parse(R"({"stringValue": "12", "charMapFile": "x", "itemWidth": 8,
        "itemHeight": 16, "charMapFileData": {"path": "../labels/charmap.png"}})"));
    expectSize(atlas->getContentSize(), 0.0f, 0.0f); // four of the five keys: untouched
    reader.applyLabelAtlasOptions(atlas, parse(R"({"stringValue": "12", "charMapFile": "x", "itemWidth": 8,
        "itemHeight": 16, "startCharMap": "0", "charMapFileData": {"path": "../labels/charmap.png"}})"));
    // The string "12" has two items of width 8, so the width is 2 × 8 = 16; the height is the item
    // height, 16.
    expectSize(atlas->getContentSize(), 16.0f, 16.0f);

    ui::Slider* slider = ui::Slider::create();
    // Only the data object is present; the setter loads a bar only when the "barFileName" key
    // exists.
    reader.applySliderOptions(slider, parse(R"({"barFileNameData": {"path": "../widgets/nine.png"}})"));
    expectSize(slider->getContentSize(), 0.0f, 0.0f); // without "barFileName" no bar is loaded
    reader.applySliderOptions(slider,
                              parse(R"({"barFileName": "", "barFileNameData": {"path": "../widgets/nine.png"}})"));
    // "barFileName" is present but empty, which is enough: the image still comes from
    // "barFileNameData", here 30 x 30.
    expectSize(slider->getContentSize(), 30.0f, 30.0f);
}
