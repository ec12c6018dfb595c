// The per-widget setters of the current-format layout reader. Where a widget reader applies the
// same keys with the same defaults, the setter calls that reader's piece with its own folder;
// each setter that keeps its own code says which default or condition differs.
#include "extensions/Loom/reader/ButtonReader.h"
#include "extensions/Loom/reader/CheckBoxReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/LabelBMFontReader.h"
#include "extensions/Loom/reader/LabelReader.h"
#include "extensions/Loom/reader/ScrollViewReader.h"
#include "extensions/Loom/reader/SliderReader.h"
#include "extensions/Loom/reader/WidgetPropertiesReader0300.h"
#include "extensions/Loom/reader/WidgetReader.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/CheckBox.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/LabelAtlas.h"
#include "extensions/widgets/LabelBMFont.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/LoadingBar.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Slider.h"
#include "extensions/widgets/TextField.h"
#include "kiln/core/KLDirector.h"

namespace kiln
{
namespace extension
{

namespace
{

JsonValueHelper* json()
{
    return JsonValueHelper::sharedHelper();
}

KLRect capInsets(const rapidjson::Value& options)
{
    return KLRect(json()->getFloatValue(options, "capInsetsX"), json()->getFloatValue(options, "capInsetsY"),
                  json()->getFloatValue(options, "capInsetsWidth"), json()->getFloatValue(options, "capInsetsHeight"));
}

bool hasBoth(const rapidjson::Value& options, const char* first, const char* second)
{
    return json()->hasKey(options, first) && json()->hasKey(options, second);
}

KLSize sizeOf(const rapidjson::Value& options, const char* width, const char* height)
{
    return KLSize(json()->getFloatValue(options, width), json()->getFloatValue(options, height));
}

klColor3B colorOf(const rapidjson::Value& options, const char* r, const char* g, const char* b)
{
    return klColor3B{WidgetReader::byteValue(options, r, 0), WidgetReader::byteValue(options, g, 0),
                     WidgetReader::byteValue(options, b, 0)};
}

// A string the setters pass on; an absent or null one is the empty text.
const char* textOf(const rapidjson::Value& options, const char* key)
{
    return json()->getStringValue(options, key, "");
}

} // namespace

void WidgetPropertiesReader0300::applyCommonOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    // Own code: no size and no timeline data, and the transform keys only when present, so the
    // widget keeps what it has where the widget reader would reset it.
    if (json()->hasKey(options, "ignoreSize"))
    {
        widget->setIgnoreSize(json()->getBoolValue(options, "ignoreSize"));
    }
    widget->setSizeType(json()->getIntValue(options, "sizeType"));
    widget->setPositionType(json()->getIntValue(options, "positionType"));
    widget->setSizePercent(
        KLPoint(json()->getFloatValue(options, "sizePercentX"), json()->getFloatValue(options, "sizePercentY")));
    widget->setPositionPercent(KLPoint(json()->getFloatValue(options, "positionPercentX"),
                                       json()->getFloatValue(options, "positionPercentY")));
    widget->setTag(json()->getIntValue(options, "tag"));
    widget->setActionTag(json()->getIntValue(options, "actiontag"));
    widget->setTouchEnabled(json()->getBoolValue(options, "touchAble"));
    widget->setName(json()->getStringValue(options, "name", "default"));
    widget->setPosition(KLPoint(json()->getFloatValue(options, "x"), json()->getFloatValue(options, "y")));
    if (json()->hasKey(options, "scaleX"))
    {
        widget->setScaleX(json()->getFloatValue(options, "scaleX"));
    }
    if (json()->hasKey(options, "scaleY"))
    {
        widget->setScaleY(json()->getFloatValue(options, "scaleY"));
    }
    if (json()->hasKey(options, "rotation"))
    {
        widget->setRotation(json()->getFloatValue(options, "rotation"));
    }
    if (json()->hasKey(options, "visible"))
    {
        widget->setVisible(json()->getBoolValue(options, "visible"));
    }
    widget->setZOrder(json()->getIntValue(options, "ZOrder"));
    if (json()->hasKey(options, "layoutParameter"))
    {
        WidgetReader::setLayoutParameterFromJson(widget, json()->getSubValue(options, "layoutParameter"));
    }
}

void WidgetPropertiesReader0300::applyColorOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    // Opacity only when present, where the widget reader makes an absent one opaque.
    if (json()->hasKey(options, "opacity"))
    {
        widget->setOpacity(WidgetReader::byteValue(options, "opacity", 255));
    }
    WidgetReader::setColorAnchorAndFlipsFromJson(widget, options);
}

void WidgetPropertiesReader0300::applyButtonOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    auto* button = static_cast<ui::Button*>(widget);
    ButtonReader::setImagesAndTitleFromJson(button, options, m_strFilePath);
    // The title's size and font only when present: no default size or font here.
    if (json()->hasKey(options, "fontSize"))
    {
        button->setTitleFontSize(static_cast<float>(json()->getIntValue(options, "fontSize")));
    }
    if (json()->hasKey(options, "fontName"))
    {
        button->setTitleFontName(textOf(options, "fontName"));
    }
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0300::applyCheckBoxOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    CheckBoxReader::loadTexturesFromJson(static_cast<ui::CheckBox*>(widget), options, m_strFilePath);
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0300::applyImageViewOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    // Own code: nine-slice mode only when present, the nine-slice size only from both keys (no
    // 80 by 80) and cap-inset width and height defaulting to 0, not 1.
    auto* imageView = static_cast<ui::ImageView*>(widget);
    int type = 0;
    const std::string name = WidgetReader::imageName(options, "fileNameData", m_strFilePath, &type);
    if (!name.empty())
    {
        imageView->loadTexture(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    if (json()->hasKey(options, "scale9Enable"))
    {
        imageView->setScale9Enabled(json()->getBoolValue(options, "scale9Enable"));
    }
    if (imageView->isScale9Enabled())
    {
        if (hasBoth(options, "scale9Width", "scale9Height"))
        {
            imageView->setSize(sizeOf(options, "scale9Width", "scale9Height"));
        }
        imageView->setCapInsets(capInsets(options));
    }
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0300::applyLabelOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    // Own text and font code: no default text, font size or name, and no font files.
    auto* label = static_cast<ui::Label*>(widget);
    label->setTouchScaleChangeEnabled(json()->getBoolValue(options, "touchScaleEnable"));
    label->setText(textOf(options, "text"));
    if (json()->hasKey(options, "fontSize"))
    {
        label->setFontSize(json()->getIntValue(options, "fontSize"));
    }
    if (json()->hasKey(options, "fontName"))
    {
        label->setFontName(textOf(options, "fontName"));
    }
    LabelReader::setTextAreaAndAlignmentFromJson(label, options);
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0300::applyLabelAtlasOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    // Own code: nothing without all five keys, only a char map of resource type 0, no defaults.
    const bool complete = hasBoth(options, "stringValue", "charMapFile") &&
                          hasBoth(options, "itemWidth", "itemHeight") && json()->hasKey(options, "startCharMap");
    const rapidjson::Value& charMap = json()->getSubValue(options, "charMapFileData");
    if (complete && json()->getIntValue(charMap, "resourceType", 0) == 0)
    {
        const char* path = json()->getStringValue(charMap, "path", nullptr);
        static_cast<ui::LabelAtlas*>(widget)->setProperty(
            textOf(options, "stringValue"), path != nullptr ? m_strFilePath + path : std::string(),
            json()->getIntValue(options, "itemWidth"), json()->getIntValue(options, "itemHeight"),
            textOf(options, "startCharMap"));
    }
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0300::applyLabelBMFontOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    auto* label = static_cast<ui::LabelBMFont*>(widget);
    LabelBMFontReader::setFontFromJson(label, options, m_strFilePath);
    // No default text here.
    label->setText(textOf(options, "text"));
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0300::applyLoadingBarOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    // Own code: cap-inset width and height default to 0 and the percent to 0, not 1 and 100.
    auto* bar = static_cast<ui::LoadingBar*>(widget);
    int type = 0;
    const std::string name = WidgetReader::imageName(options, "textureData", m_strFilePath, &type);
    if (!name.empty())
    {
        bar->loadTexture(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    const bool scale9 = json()->getBoolValue(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    if (scale9)
    {
        bar->setCapInsets(capInsets(options));
        bar->setSize(sizeOf(options, "width", "height"));
    }
    bar->setDirection(json()->getIntValue(options, "direction"));
    bar->setPercent(json()->getIntValue(options, "percent"));
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0300::applySliderOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    // Own bar code: nine-slice mode from "barTextureScale9Enable", the bar only with "barFileName"
    // present and a length defaulting to 0.
    auto* slider = static_cast<ui::Slider*>(widget);
    const bool scale9 = json()->getBoolValue(options, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    int type = 0;
    std::string name;
    if (json()->hasKey(options, "barFileName"))
    {
        const float length = json()->getFloatValue(options, "length");
        name = WidgetReader::imageName(options, "barFileNameData", m_strFilePath, &type);
        if (!name.empty())
        {
            slider->loadBarTexture(name.c_str(), static_cast<ui::TextureResType>(type));
        }
        if (scale9)
        {
            slider->setSize(KLSize(length, slider->getContentSize().height));
        }
    }
    SliderReader::setBallAndProgressFromJson(slider, options, m_strFilePath);
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0300::applyTextFieldOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    // The keys as the old-format setter reads them: no default texts, size or font, no text
    // area or alignments, where the widget reader has all of them.
    applyTextFieldKeys(static_cast<ui::TextField*>(widget), options);
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0300::applyTextFieldKeys(ui::TextField* field, const rapidjson::Value& options)
{
    if (json()->hasKey(options, "placeHolder"))
    {
        field->setPlaceHolder(textOf(options, "placeHolder"));
    }
    field->setText(textOf(options, "text"));
    if (json()->hasKey(options, "fontSize"))
    {
        field->setFontSize(json()->getIntValue(options, "fontSize"));
    }
    if (json()->hasKey(options, "fontName"))
    {
        field->setFontName(textOf(options, "fontName"));
    }
    if (hasBoth(options, "touchSizeWidth", "touchSizeHeight"))
    {
        field->setTouchSize(sizeOf(options, "touchSizeWidth", "touchSizeHeight"));
    }
    const bool maxLengthEnabled = json()->getBoolValue(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled)
    {
        field->setMaxLength(json()->getIntValue(options, "maxLength"));
    }
    const bool passwordEnabled = json()->getBoolValue(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled)
    {
        field->setPasswordStyleText(textOf(options, "passwordStyleText"));
    }
}

void WidgetPropertiesReader0300::applyLayoutOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    // Own code: every fill colour, the vector's y and the fill opacity default to 0 for every
    // layout kind, no background image colour or opacity, and no clipping switch on a scroll view.
    auto* layout = static_cast<ui::Layout*>(widget);
    if (json()->getBoolValue(options, "adaptScreen"))
    {
        layout->setSize(KLDirector::sharedDirector()->getWinSize());
    }
    else
    {
        layout->setSize(sizeOf(options, "width", "height"));
    }
    if (dynamic_cast<ui::ScrollView*>(widget) == nullptr)
    {
        layout->setClippingEnabled(json()->getBoolValue(options, "clipAble"));
    }
    const bool scale9 = json()->getBoolValue(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);
    const klColor3B color = colorOf(options, "bgColorR", "bgColorG", "bgColorB");
    const klColor3B start = colorOf(options, "bgStartColorR", "bgStartColorG", "bgStartColorB");
    const klColor3B end = colorOf(options, "bgEndColorR", "bgEndColorG", "bgEndColorB");
    layout->setBackGroundColorVector(
        KLPoint(json()->getFloatValue(options, "vectorX"), json()->getFloatValue(options, "vectorY")));
    const GLubyte fillOpacity = WidgetReader::byteValue(options, "bgColorOpacity", 0);
    layout->setBackGroundColorType(json()->getIntValue(options, "colorType"));
    layout->setBackGroundGradientColors(start, end);
    layout->setBackGroundColor(color);
    layout->setBackGroundColorOpacity(fillOpacity);
    int type = 0;
    const std::string name = WidgetReader::imageName(options, "backGroundImageData", m_strFilePath, &type);
    if (!name.empty())
    {
        layout->setBackGroundImage(name.c_str(), type);
    }
    if (scale9)
    {
        layout->setBackGroundImageCapInsets(capInsets(options));
    }
    layout->setLayoutType(json()->getIntValue(options, "layoutType"));
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0300::applyPageViewOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyLayoutOptions(widget, options);
}

void WidgetPropertiesReader0300::applyScrollViewOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyLayoutOptions(widget, options);
    // Own code: the inner size and the direction default to 0, not 200 by 200 and vertical.
    auto* scrollView = static_cast<ui::ScrollView*>(widget);
    scrollView->setInnerContainerSize(sizeOf(options, "innerWidth", "innerHeight"));
    scrollView->setDirection(ScrollViewReader::truncatedDirection(options, 0));
    scrollView->setBounceEnabled(json()->getBoolValue(options, "bounceEnable"));
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0300::applyListViewOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyLayoutOptions(widget, options);
    // Own code: on the layout's keys, not the scroll view's (no bounce), defaults 0.
    auto* listView = static_cast<ui::ListView*>(widget);
    listView->setInnerContainerSize(sizeOf(options, "innerWidth", "innerHeight"));
    listView->setDirection(ScrollViewReader::truncatedDirection(options, 0));
    listView->setGravity(json()->getIntValue(options, "gravity"));
    listView->setItemsMargin(json()->getFloatValue(options, "itemMargin"));
}

} // namespace extension
} // namespace kiln
