// What each widget reader gives a new widget from options without a single key, and the rules
// of the common keys (colour bytes, the colour triple, layout parameters), as tables.
#include "extensions/Loom/reader/ButtonReader.h"
#include "extensions/Loom/reader/ImageViewReader.h"
#include "extensions/Loom/reader/LabelReader.h"
#include "extensions/Loom/reader/LayoutReader.h"
#include "extensions/Loom/reader/TimelineActionData.h"
#include "extensions/Loom/reader/WidgetReader.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/LayoutParameter.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/LoadingBar.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Slider.h"
#include "extensions/widgets/TextField.h"
#include "kiln/core/KLDirector.h"
#include "kiln/nodes/KLLayer.h"
#include "tests/loom/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace kiln;
using namespace kiln::test;
using kiln::extension::ObjectFactory;
using kiln::extension::WidgetReader;
using kiln::extension::WidgetReaderProtocol;

namespace
{

// Compared byte for byte with the font name that ButtonReader, LabelReader and TextFieldReader set
// when options carry no font key.
const char* const kDefaultFontName = "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91";

// One row per reader. It holds the factory names of the reader and of the widget it is given, the
// anchor expected on both axes, and a check of that widget kind's own defaults that runs after the
// shared checks.
struct DefaultsCase
{
    const char* reader;
    const char* widgetClass;
    float anchor;
    std::function<void(ui::Widget*)> own;
};

// gtest finds PrintTo by argument-dependent lookup to name a parameter in failure output. Printing
// only the reader name avoids a raw byte dump of the std::function member.
void PrintTo(const DefaultsCase& c, std::ostream* os)
{
    *os << c.reader;
}

class ReaderDefaultsTest : public LayoutFileTest, public testing::WithParamInterface<DefaultsCase>
{
};

// Builds both objects by class name through ObjectFactory and applies the parsed options with
// setPropertiesFromJson. A parse error or an unknown name fails the test without stopping it.
ui::Widget* readWith(const char* readerName, const char* widgetClass, const char* options)
{
    rapidjson::Document document;
    EXPECT_FALSE(document.Parse(options).HasParseError()) << options;
    // dynamic_cast yields null if the factory returns null or an object of another type.
    auto* widget = dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(widgetClass));
    auto* reader = dynamic_cast<WidgetReaderProtocol*>(ObjectFactory::getInstance()->createObject(readerName));
    EXPECT_NE(widget, nullptr);
    EXPECT_NE(reader, nullptr);
    // If either object is missing, the widget is returned unread and may be null. Callers
    // therefore ASSERT it before use.
    if (widget != nullptr && reader != nullptr)
    {
        reader->setPropertiesFromJson(widget, document);
    }
    return widget;
}

// Colour of the first KLLayerColor among the widget's renderers, or black when there is none. A
// missing fill then fails the colour check instead of dereferencing nothing.
klColor3B fillColor(ui::Widget* widget)
{
    auto fills = LayoutFileTest::renderers<KLLayerColor>(widget);
    return fills.empty() ? klColor3B{0, 0, 0} : fills.front()->getColor();
}

} // namespace

TEST_P(ReaderDefaultsTest, EmptyOptionsGiveTheReadersDefaults)
{
    const DefaultsCase& c = GetParam();
    // "{}" leaves every key absent, so each value checked is either written by the reader's own
    // default or kept from construction.
    ui::Widget* widget = readWith(c.reader, c.widgetClass, "{}");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getSizeType(), 0);
    expectPoint(widget->getSizePercent(), 0.0f, 0.0f);
    expectPoint(widget->getPositionPercent(), 0.0f, 0.0f);
    EXPECT_EQ(widget->getTag(), 0);
    EXPECT_EQ(widget->getActionTag(), 0);
    // The readers attach a TimelineActionData as the user object even without options, its action
    // tag 0 like the widget's.
    auto* data = dynamic_cast<loom::timeline::TimelineActionData*>(widget->getUserObject());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 0);
    EXPECT_FALSE(widget->isTouchEnabled());
    // An absent name gives "default"; the common-key cases below show that null also gives
    // "default" while "" is kept.
    EXPECT_STREQ(widget->getName(), "default");
    expectPoint(widget->getPosition(), 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(widget->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(widget->getRotation(), 0.0f);
    EXPECT_EQ(widget->getZOrder(), 0);
    // No layout parameter of type 1 or 2 is created without a "layoutParameter" key.
    EXPECT_EQ(widget->getLayoutParameter(1), nullptr);
    EXPECT_EQ(widget->getLayoutParameter(2), nullptr);
    EXPECT_TRUE(widget->isVisible());
    expectColor(widget->getColor(), 255, 255, 255);
    expectPoint(widget->getAnchorPoint(), c.anchor, c.anchor);
    EXPECT_FALSE(widget->isFlippedX());
    EXPECT_FALSE(widget->isFlippedY());
    // Only the bare WidgetReader row skips this check; every reader of a particular kind sets
    // opacity 255.
    if (std::string(c.reader) != "WidgetReader")
    {
        EXPECT_EQ(widget->getOpacity(), 255);
    }
    // The row's own checks run last, after the ones every reader shares.
    c.own(widget);
}

// The anchor column is 0 for Layout, ScrollView, ListView and PageView and 0.5 for the other
// widgets.
INSTANTIATE_TEST_SUITE_P(
    Readers, ReaderDefaultsTest,
    testing::Values(DefaultsCase{"WidgetReader", "Layout", 0.0f, [](ui::Widget*) {}},
                    DefaultsCase{"ButtonReader", "Button", 0.5f,
                                 [](ui::Widget* widget)
                                 {
                                     auto* button = static_cast<ui::Button*>(widget);
                                     EXPECT_FALSE(button->isScale9Enabled());
                                     EXPECT_STREQ(button->getTitleText(), "");
                                     expectColor(button->getTitleColor(), 255, 255, 255);
                                     EXPECT_FLOAT_EQ(button->getTitleFontSize(), 14.0f);
                                     EXPECT_STREQ(button->getTitleFontName(), kDefaultFontName);
                                 }},
                    DefaultsCase{"ImageViewReader", "ImageView", 0.5f,
                                 [](ui::Widget* widget)
                                 {
                                     auto* image = static_cast<ui::ImageView*>(widget);
                                     EXPECT_FALSE(image->isScale9Enabled());
                                     expectSize(image->getSize(), 0.0f, 0.0f);
                                 }},
                    DefaultsCase{"LabelReader", "Label", 0.5f,
                                 [](ui::Widget* widget)
                                 {
                                     auto* label = static_cast<ui::Label*>(widget);
                                     // LabelReader writes its own text and a size of 20 when the
                                     // keys are absent, instead of leaving the new label's values.
                                     EXPECT_STREQ(label->getStringValue(), "Text Label");
                                     EXPECT_FALSE(label->isTouchScaleChangeEnabled());
                                     auto* renderer = static_cast<KLLabelTTF*>(label->getVirtualRenderer());
                                     EXPECT_FLOAT_EQ(renderer->getFontSize(), 20.0f);
                                     EXPECT_STREQ(renderer->getFontName(), kDefaultFontName);
                                 }},
                    DefaultsCase{"LayoutReader", "Layout", 0.0f,
                                 [](ui::Widget* widget)
                                 {
                                     auto* layout = static_cast<ui::Layout*>(widget);
                                     expectSize(layout->getSize(), 0.0f, 0.0f);
                                     EXPECT_FALSE(layout->isClippingEnabled());
                                     EXPECT_FALSE(layout->isBackGroundImageScale9Enabled());
                                     EXPECT_EQ(layout->getLayoutType(), 0);
                                     // A solid fill at opacity 100 in the layout's colour.
                                     const auto fills = LayoutFileTest::renderers<KLLayerColor>(widget);
                                     ASSERT_EQ(fills.size(), 1u);
                                     // Without "colorType" the reader still makes exactly one
                                     // fill, and it is a solid one, not a gradient.
                                     EXPECT_EQ(dynamic_cast<KLLayerGradient*>(fills[0]), nullptr);
                                     expectColor(fills[0]->getColor(), 150, 200, 255);
                                     EXPECT_EQ(fills[0]->getOpacity(), 100);
                                     // No background image key, so no sprite is made.
                                     EXPECT_TRUE(LayoutFileTest::renderers<KLSprite>(widget).empty());
                                 }},
                    DefaultsCase{"CheckBoxReader", "CheckBox", 0.5f,
                                 [](ui::Widget* widget)
                                 {
                                     // Without image paths every state sprite has zero size. The
                                     // loop also passes if the reader made no sprites at all.
                                     for (KLSprite* sprite : LayoutFileTest::renderers<KLSprite>(widget))
                                     {
                                         expectSize(sprite->getContentSize(), 0.0f, 0.0f);
                                     }
                                 }},
                    DefaultsCase{"LabelAtlasReader", "LabelAtlas", 0.5f,
                                 [](ui::Widget* widget) { expectSize(widget->getContentSize(), 0.0f, 0.0f); }},
                    DefaultsCase{"LabelBMFontReader", "LabelBMFont", 0.5f,
                                 [](ui::Widget* widget) { expectSize(widget->getContentSize(), 0.0f, 0.0f); }},
                    DefaultsCase{"SliderReader", "Slider", 0.5f,
                                 [](ui::Widget* widget)
                                 {
                                     EXPECT_EQ(static_cast<ui::Slider*>(widget)->getPercent(), 0);
                                     EXPECT_FALSE(static_cast<ui::Slider*>(widget)->isScale9Enabled());
                                 }},
                    DefaultsCase{"LoadingBarReader", "LoadingBar", 0.5f,
                                 [](ui::Widget* widget)
                                 { EXPECT_FALSE(static_cast<ui::LoadingBar*>(widget)->isScale9Enabled()); }},
                    DefaultsCase{"ScrollViewReader", "ScrollView", 0.0f,
                                 [](ui::Widget* widget)
                                 {
                                     // Each scrolling or paged layout reader has its own fill
                                     // colour default, distinct from LayoutReader's 150, 200, 255.
                                     expectSize(static_cast<ui::ScrollView*>(widget)->getInnerContainerSize(), 200.0f,
                                                200.0f);
                                     expectColor(fillColor(widget), 255, 150, 100);
                                 }},
                    DefaultsCase{"ListViewReader", "ListView", 0.0f,
                                 [](ui::Widget* widget)
                                 {
                                     EXPECT_EQ(static_cast<ui::ListView*>(widget)->getLayoutType(), 2); // horizontal
                                     expectColor(fillColor(widget), 150, 150, 255);
                                 }},
                    DefaultsCase{"TextFieldReader", "TextField", 0.5f,
                                 [](ui::Widget* widget)
                                 {
                                     auto* field = static_cast<ui::TextField*>(widget);
                                     // The default text is ten characters, which the length-limit
                                     // cases below rely on.
                                     EXPECT_STREQ(field->getStringValue(), "Text Field");
                                     EXPECT_FALSE(field->isMaxLengthEnabled());
                                     EXPECT_FALSE(field->isPasswordEnabled());
                                     // The reader's own defaults, not those of a new field.
                                     auto* renderer = static_cast<ui::UIKLTextField*>(field->getVirtualRenderer());
                                     EXPECT_STREQ(renderer->getPlaceHolder(), "inputs words here");
                                     EXPECT_FLOAT_EQ(renderer->getFontSize(), 20.0f);
                                     EXPECT_STREQ(renderer->getFontName(), kDefaultFontName);
                                 }},
                    DefaultsCase{"PageViewReader", "PageView", 0.0f,
                                 [](ui::Widget* widget) { expectColor(fillColor(widget), 150, 150, 100); }}));

// Options text plus its checks; every row goes through ImageViewReader on an ImageView.
struct CommonKeyCase
{
    const char* options;
    std::function<void(ui::Widget*)> check;
};

void PrintTo(const CommonKeyCase& c, std::ostream* os)
{
    *os << c.options;
}

class CommonKeysTest : public LayoutFileTest, public testing::WithParamInterface<CommonKeyCase>
{
};

TEST_P(CommonKeysTest, ApplyByTheirRules)
{
    // ImageViewReader reads the shared keys as well as the nine-slice and size keys that some rows
    // use.
    ui::Widget* widget = readWith("ImageViewReader", "ImageView", GetParam().options);
    ASSERT_NE(widget, nullptr);
    GetParam().check(widget);
}

// Opacity is kept as a byte, so 256 becomes 0 and 300 becomes 300 − 256 = 44. The colour applies
// only when all three keys are present, and 259 becomes 3 the same way. An empty name is kept
// while null falls back to "default". A lone "anchorPointX" leaves y at 0.5, and invisibility
// holds even with "ignoreSize".
INSTANTIATE_TEST_SUITE_P(
    Keys, CommonKeysTest,
    testing::Values(
        CommonKeyCase{R"({"opacity": 256})", [](ui::Widget* w) { EXPECT_EQ(w->getOpacity(), 0); }},
        CommonKeyCase{R"({"opacity": 300})", [](ui::Widget* w) { EXPECT_EQ(w->getOpacity(), 44); }},
        CommonKeyCase{R"({"colorR": 1, "colorG": 2})",
                      [](ui::Widget* w) { expectColor(w->getColor(), 255, 255, 255); }},
        CommonKeyCase{R"({"colorR": 1, "colorG": 2, "colorB": 259})",
                      [](ui::Widget* w) { expectColor(w->getColor(), 1, 2, 3); }},
        CommonKeyCase{R"({"name": ""})", [](ui::Widget* w) { EXPECT_STREQ(w->getName(), ""); }},
        CommonKeyCase{R"({"name": null})", [](ui::Widget* w) { EXPECT_STREQ(w->getName(), "default"); }},
        CommonKeyCase{R"({"visible": false, "ignoreSize": true})", [](ui::Widget* w) { EXPECT_FALSE(w->isVisible()); }},
        CommonKeyCase{R"({"anchorPointX": 0.2})", [](ui::Widget* w) { expectPoint(w->getAnchorPoint(), 0.2f, 0.5f); }},
        CommonKeyCase{R"({"layoutParameter": {"type": 0, "marginLeft": 5}})",
                      [](ui::Widget* w)
                      {
                          // A "layoutParameter" of type 0 creates no parameter of either checked
                          // type, and its margin is dropped.
                          EXPECT_EQ(w->getLayoutParameter(1), nullptr);
                          EXPECT_EQ(w->getLayoutParameter(2), nullptr);
                      }},
        CommonKeyCase{R"({"layoutParameter": {"type": 2, "relativeToName": "other", "align": 3, "marginTop": 6}})",
                      [](ui::Widget* w)
                      {
                          // Type 2 builds a relative parameter. "relativeToName" fills the
                          // relative-to name, while the parameter's own relative name stays empty.
                          auto* p = dynamic_cast<ui::RelativeLayoutParameter*>(w->getLayoutParameter(2));
                          ASSERT_NE(p, nullptr);
                          EXPECT_STREQ(p->getRelativeName(), "");
                          EXPECT_STREQ(p->getRelativeToWidgetName(), "other");
                          EXPECT_EQ(p->getAlign(), 3);
                          EXPECT_FLOAT_EQ(p->getMargin().top, 6.0f);
                      }},
        CommonKeyCase{R"({"scale9Enable": true})",
                      [](ui::Widget* w)
                      {
                          // The nine-slice size and insets default to 80 x 80 and (0, 0, 1, 1).
                          expectSize(w->getSize(), 80.0f, 80.0f);
                          auto* image = static_cast<ui::ImageView*>(w);
                          // With only "scale9Enable" given, the nine-slice size of 80 x 80 becomes
                          // the widget size.
                          EXPECT_TRUE(image->isScale9Enabled());
                      }},
        CommonKeyCase{
            R"({"ignoreSize": false, "scale9Enable": false, "scale9Width": 50, "scale9Height": 50, "width": 7, "height": 8})",
            [](ui::Widget* w) { expectSize(w->getSize(), 7.0f, 8.0f); }}));

// One row: the options, the expected switch state, the expected maximum length, and the text after
// the limit is applied.
struct LengthLimitCase
{
    const char* options;
    bool enabled;
    int maxLength;
    const char* text;
};

void PrintTo(const LengthLimitCase& c, std::ostream* os)
{
    *os << c.options;
}

class TextFieldLengthLimitTest : public LayoutFileTest, public testing::WithParamInterface<LengthLimitCase>
{
};

// The limit's switch decides whether a length is set at all; switched on without a length it
// takes 10, which keeps the default text "Text Field" whole and cuts a longer one.
TEST_P(TextFieldLengthLimitTest, TheSwitchDecidesTheLength)
{
    const LengthLimitCase& c = GetParam();
    // static_cast assumes the factory made a TextField for "TextField"; the null check follows.
    auto* field = static_cast<ui::TextField*>(readWith("TextFieldReader", "TextField", c.options));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->isMaxLengthEnabled(), c.enabled);
    EXPECT_EQ(field->getMaxLength(), c.maxLength);
    // The text is cut to the limit: "eleven char" has 11 characters and becomes "eleven cha" at
    // 10, and "Text Field" becomes "Text" at 4.
    EXPECT_STREQ(field->getStringValue(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Options, TextFieldLengthLimitTest,
    testing::Values(LengthLimitCase{R"({"maxLengthEnable": true})", true, 10, "Text Field"},
                    LengthLimitCase{R"({"maxLengthEnable": true, "text": "eleven char"})", true, 10, "eleven cha"},
                    LengthLimitCase{R"({"maxLengthEnable": true, "maxLength": 4})", true, 4, "Text"},
                    // No length call: a new field's 0 stays.
                    LengthLimitCase{R"({"maxLengthEnable": false, "maxLength": 4})", false, 0, "Text Field"}));

TEST_F(LayoutFileTest, LayoutReaderFillFollowsColourTypeAndVector)
{
    // A background colour byte of 300 is taken as 300 − 256 = 44; an absent "colorType" still
    // gives a solid fill.
    ui::Widget* solid = readWith("LayoutReader", "Layout", R"({"bgColorR": 300, "bgColorG": 1, "bgColorB": 2})");
    expectColor(fillColor(solid), 44, 1, 2);
    // "colorType" 2 gives a gradient from white to the layout default 150, 200, 255, with vector
    // (0, −0.5) when no vector keys are given.
    ui::Widget* gradient = readWith("LayoutReader", "Layout", R"({"colorType": 2})");
    const auto gradients = renderers<KLLayerGradient>(gradient);
    ASSERT_EQ(gradients.size(), 1u);
    expectColor(gradients[0]->getStartColor(), 255, 255, 255);
    expectColor(gradients[0]->getEndColor(), 150, 200, 255);
    expectPoint(gradients[0]->getVector(), 0.0f, -0.5f);
    // "adaptScreen" replaces the given 10 x 10 with the director's window size.
    ui::Widget* adapted = readWith("LayoutReader", "Layout", R"({"adaptScreen": true, "width": 10, "height": 10})");
    expectSize(adapted->getSize(), KLDirector::sharedDirector()->getWinSize().width,
               KLDirector::sharedDirector()->getWinSize().height);
    // "colorType" 0 makes no fill. A background image given with resourceType 3 yields no sprite
    // either.
    ui::Widget* none = readWith("LayoutReader", "Layout",
                                R"({"colorType": 0, "backGroundImageData": {"resourceType": 3, "path": "x.png"}})");
    EXPECT_TRUE(renderers<KLLayerColor>(none).empty());
    EXPECT_TRUE(renderers<KLSprite>(none).empty());
}
