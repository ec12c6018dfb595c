/*
 * Reader for the oldest JSON layout generation. It creates each widget directly by class name and
 * applies the options itself, instead of going through widget readers. createWidget runs the
 * shared buildFromJson, which calls widgetFromJsonDictionary recursively; each entry becomes a
 * widget through createOldWidget and one apply function per class. Those functions share an order:
 * common options (size, tag, position, transform) first, class-specific options next, and colour,
 * anchor and flip last. The binary entry points return null here.
 */
#include "extensions/Loom/reader/WidgetPropertiesReader0250.h"

#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/ScrollViewReader.h"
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
#include "kiln/core/KLDirector.h"

namespace kiln
{
namespace extension
{

namespace
{

// Shorthand for the shared JSON helper used by every function below.
JsonValueHelper* json()
{
    return JsonValueHelper::sharedHelper();
}

// Built from four separate keys, in x, y, width, height order.
KLRect capInsets(const rapidjson::Value& options)
{
    return KLRect(json()->getFloatValue(options, "capInsetsX"), json()->getFloatValue(options, "capInsetsY"),
                  json()->getFloatValue(options, "capInsetsWidth"), json()->getFloatValue(options, "capInsetsHeight"));
}

// Used where a size pair is applied only when both halves are present.
bool hasBoth(const rapidjson::Value& options, const char* first, const char* second)
{
    return json()->hasKey(options, first) && json()->hasKey(options, second);
}

// def is passed for each channel on its own. With 255, for example, an absent "colorG" alone gives
// a green of 255.
klColor3B colorOf(const rapidjson::Value& options, const char* r, const char* g, const char* b, int def)
{
    return klColor3B{WidgetReader::byteValue(options, r, def), WidgetReader::byteValue(options, g, def),
                     WidgetReader::byteValue(options, b, def)};
}

// A cell size in whole points (truncated toward zero); out of int range counts as 0.
int cellSize(float points)
{
    // Worked: 12.7 gives 12 and -3.9 gives -3, while 3e9, -3e9 and NaN give 0 (NaN fails both
    // comparisons). Both bounds are exactly 2^31, so every value that passes fits in an int.
    return points > -2147483648.0f && points < 2147483648.0f ? static_cast<int>(points) : 0;
}

// A string the setters pass on; an absent or null one is the empty text.
const char* textOf(const rapidjson::Value& options, const char* key)
{
    return json()->getStringValue(options, key, "");
}

} // namespace

ui::Widget* WidgetPropertiesReader0250::createWidget(const rapidjson::Value& root, const char* filePath,
                                                     const char* fileName)
{
    // This generation adds no steps of its own to the shared load.
    return buildFromJson(root, filePath, fileName);
}

ui::Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& entry)
{
    const char* className = json()->getStringValue(entry, "classname", nullptr);
    // An entry without a class name yields no widget. At the depth limit the entry and everything
    // below it are dropped, without an error.
    if (className == nullptr || m_depth >= kMaxTreeDepth)
    {
        return nullptr;
    }
    // Options are applied before any children are added.
    ui::Widget* widget = createOldWidget(className, json()->getSubValue(entry, "options"));
    if (widget == nullptr)
    {
        // Nothing to attach the entry's children to: the whole subtree is skipped.
        return nullptr;
    }
    // Counts levels on the current path, raised only around the children loop. Root children are
    // read at depth 1, and a chain reaches at most 256 levels.
    ++m_depth;
    const int count = json()->getArrayCount(entry, "children", 0);
    for (int i = 0; i < count; ++i)
    {
        // A child that yields null is skipped, and its siblings still load in stored order.
        if (ui::Widget* child = widgetFromJsonDictionary(json()->getArrayItem(entry, "children", i)))
        {
            widget->addChild(child);
        }
    }
    --m_depth;
    return widget;
}

ui::Widget* WidgetPropertiesReader0250::createOldWidget(const std::string& className, const rapidjson::Value& options)
{
    ui::Widget* widget = nullptr;
    // Any class name not listed below leaves widget null, and the caller then drops the entry with
    // its subtree.
    if (className == "Button" || className == "TextButton")
    {
        widget = ui::Button::create();
        applyButtonOptions(widget, options);
    }
    else if (className == "Label" || className == "TextArea")
    {
        widget = ui::Label::create();
        applyLabelOptions(widget, options);
    }
    else if (className == "ImageView")
    {
        widget = ui::ImageView::create();
        applyImageViewOptions(widget, options);
    }
    else if (className == "Panel")
    {
        widget = ui::Layout::create();
        applyLayoutOptions(widget, options);
    }
    else if (className == "ScrollView" || className == "DragPanel")
    {
        // applyScrollViewOptions runs the layout options first, so scroll views get background and
        // clipping handling too.
        widget = ui::ScrollView::create();
        applyScrollViewOptions(widget, options);
    }
    else if (className == "CheckBox")
    {
        widget = ui::CheckBox::create();
        applyCheckBoxOptions(widget, options);
    }
    else if (className == "LabelAtlas")
    {
        widget = ui::LabelAtlas::create();
        applyLabelAtlasOptions(widget, options);
    }
    else if (className == "LabelBMFont")
    {
        widget = ui::LabelBMFont::create();
        applyLabelBMFontOptions(widget, options);
    }
    else if (className == "LoadingBar")
    {
        widget = ui::LoadingBar::create();
        applyLoadingBarOptions(widget, options);
    }
    else if (className == "Slider")
    {
        widget = ui::Slider::create();
        applySliderOptions(widget, options);
    }
    return widget;
}

std::string WidgetPropertiesReader0250::imageName(const rapidjson::Value& options, const char* key, int* type) const
{
    // This flag decides both the resource type and the folder prefix. Merged names are used as
    // stored with type 1; other names are joined to the folder with type 0, so folder "ui/" and
    // "btn.png" give "ui/btn.png".
    const bool merged = json()->getBoolValue(options, "useMergedTexture");
    const char* name = json()->getStringValue(options, key, nullptr);
    *type = merged ? 1 : 0;
    // An absent or empty name gives an empty string, not the bare folder.
    if (name == nullptr || name[0] == '\0')
    {
        return std::string();
    }
    return merged ? std::string(name) : m_strFilePath + name;
}

void WidgetPropertiesReader0250::setWidgetPropsWithReader(WidgetReaderProtocol*, ui::Widget*, const rapidjson::Value&)
{
}

void WidgetPropertiesReader0250::setCustomWidgetProps(const std::string&, KLObject*, const rapidjson::Value&) {}

ui::Widget* WidgetPropertiesReader0250::createWidgetFromBinary(LoomLoader*, LoomNode*, const char*)
{
    return nullptr;
}

ui::Widget* WidgetPropertiesReader0250::widgetFromBinary(LoomLoader*, LoomNode*)
{
    return nullptr;
}

void WidgetPropertiesReader0250::setWidgetPropsWithReaderFromBinary(WidgetReaderProtocol*, ui::Widget*, LoomLoader*,
                                                                    LoomNode*)
{
}

void WidgetPropertiesReader0250::applyCommonOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    // Set only when present, ahead of the size.
    if (json()->hasKey(options, "ignoreSize"))
    {
        widget->setIgnoreSize(json()->getBoolValue(options, "ignoreSize"));
    }
    // Size, tag, action tag, touch, name and z-order are always set, falling back to the helper's
    // results for absent keys. Scale, rotation and visibility change only when present; otherwise
    // the widget keeps its own values.
    widget->setSize(KLSize(json()->getFloatValue(options, "width"), json()->getFloatValue(options, "height")));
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
}

void WidgetPropertiesReader0250::applyColorOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    // Opacity changes only when present. The colour is always set, with 255 for each absent
    // channel.
    if (json()->hasKey(options, "opacity"))
    {
        widget->setOpacity(WidgetReader::byteValue(options, "opacity", 255));
    }
    widget->setColor(colorOf(options, "colorR", "colorG", "colorB", 255));
    // The anchor default depends on the widget type, 0.5 for type 0 and 0 otherwise. Explicit
    // anchorPointX/Y values still take precedence.
    const float anchorDefault = widget->getWidgetType() == 0 ? 0.5f : 0.0f;
    widget->setAnchorPoint(KLPoint(json()->getFloatValue(options, "anchorPointX", anchorDefault),
                                   json()->getFloatValue(options, "anchorPointY", anchorDefault)));
    widget->setFlippedX(json()->getBoolValue(options, "flipX"));
    widget->setFlippedY(json()->getBoolValue(options, "flipY"));
}

void WidgetPropertiesReader0250::applyButtonOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    auto* button = static_cast<ui::Button*>(widget);
    // Nine-slice mode is set before the textures load.
    const bool scale9 = json()->getBoolValue(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    // One type serves all three images; each imageName call rewrites it from the same flag.
    int type = 0;
    const std::string normal = imageName(options, "normal", &type);
    const std::string pressed = imageName(options, "pressed", &type);
    const std::string disabled = imageName(options, "disabled", &type);
    button->loadTextures(normal.c_str(), pressed.c_str(), disabled.c_str(), static_cast<ui::TextureResType>(type));
    // Cap insets and the nine-slice size apply only in nine-slice mode. The scale9 size replaces
    // the size set by the common options.
    if (scale9)
    {
        button->setCapInsets(capInsets(options));
        if (hasBoth(options, "scale9Width", "scale9Height"))
        {
            button->setSize(
                KLSize(json()->getFloatValue(options, "scale9Width"), json()->getFloatValue(options, "scale9Height")));
        }
    }
    // The title changes only when a string is present. The title colour is always set, with 255
    // for each absent channel.
    if (const char* text = json()->getStringValue(options, "text", nullptr))
    {
        button->setTitleText(text);
    }
    button->setTitleColor(colorOf(options, "textColorR", "textColorG", "textColorB", 255));
    if (json()->hasKey(options, "fontSize"))
    {
        // Stored as an int, then passed on as a float.
        button->setTitleFontSize(static_cast<float>(json()->getIntValue(options, "fontSize")));
    }
    if (json()->hasKey(options, "fontName"))
    {
        button->setTitleFontName(textOf(options, "fontName"));
    }
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyCheckBoxOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    int type = 0;
    // The five images share one type, as with the button.
    const std::string box = imageName(options, "backGroundBox", &type);
    const std::string selected = imageName(options, "backGroundBoxSelected", &type);
    const std::string cross = imageName(options, "frontCross", &type);
    const std::string boxDisabled = imageName(options, "backGroundBoxDisabled", &type);
    const std::string crossDisabled = imageName(options, "frontCrossDisabled", &type);
    static_cast<ui::CheckBox*>(widget)->loadTextures(box.c_str(), selected.c_str(), cross.c_str(), boxDisabled.c_str(),
                                                     crossDisabled.c_str(), static_cast<ui::TextureResType>(type));
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyImageViewOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    auto* imageView = static_cast<ui::ImageView*>(widget);
    int type = 0;
    const std::string name = imageName(options, "fileName", &type);
    // Nine-slice mode is set before the load. An empty name skips loadTexture, so the new view
    // keeps its initial texture.
    const bool scale9 = json()->getBoolValue(options, "scale9Enable");
    imageView->setScale9Enabled(scale9);
    if (!name.empty())
    {
        imageView->loadTexture(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    if (scale9)
    {
        // Here the size is applied before the cap insets, the reverse of the button's order.
        if (hasBoth(options, "scale9Width", "scale9Height"))
        {
            imageView->setSize(
                KLSize(json()->getFloatValue(options, "scale9Width"), json()->getFloatValue(options, "scale9Height")));
        }
        imageView->setCapInsets(capInsets(options));
    }
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyLabelOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    auto* label = static_cast<ui::Label*>(widget);
    label->setTouchScaleChangeEnabled(json()->getBoolValue(options, "touchScaleEnable"));
    // Always set; an absent text gives the empty string.
    label->setText(textOf(options, "text"));
    if (json()->hasKey(options, "fontSize"))
    {
        label->setFontSize(json()->getIntValue(options, "fontSize"));
    }
    if (json()->hasKey(options, "fontName"))
    {
        label->setFontName(textOf(options, "fontName"));
    }
    if (hasBoth(options, "areaWidth", "areaHeight"))
    {
        label->setTextAreaSize(
            KLSize(json()->getFloatValue(options, "areaWidth"), json()->getFloatValue(options, "areaHeight")));
    }
    if (json()->hasKey(options, "hAlignment"))
    {
        label->setTextHorizontalAlignment(json()->getIntValue(options, "hAlignment"));
    }
    if (json()->hasKey(options, "vAlignment"))
    {
        label->setTextVerticalAlignment(json()->getIntValue(options, "vAlignment"));
    }
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyLabelAtlasOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    const char* charMapFile = json()->getStringValue(options, "charMapFile", nullptr);
    // All five keys plus a non-empty file name are needed. Otherwise setProperty is never called,
    // but the colour options below still apply.
    const bool complete = hasBoth(options, "stringValue", "charMapFile") &&
                          hasBoth(options, "itemWidth", "itemHeight") && json()->hasKey(options, "startCharMap");
    if (complete && charMapFile != nullptr && charMapFile[0] != '\0')
    {
        // Cells are stored in pixels; the atlas counts points.
        const float scale = KLDirector::sharedDirector()->getContentScaleFactor();
        const float width = json()->getIntValue(options, "itemWidth") / scale;
        const float height = json()->getIntValue(options, "itemHeight") / scale;
        // The char map file is always joined to the folder, whatever useMergedTexture says.
        static_cast<ui::LabelAtlas*>(widget)->setProperty(textOf(options, "stringValue"), m_strFilePath + charMapFile,
                                                          cellSize(width), cellSize(height),
                                                          textOf(options, "startCharMap"));
    }
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyLabelBMFontOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    auto* label = static_cast<ui::LabelBMFont*>(widget);
    // Loaded only when a name is present, joined to the folder.
    if (const char* fileName = json()->getStringValue(options, "fileName", nullptr))
    {
        label->setFntFile((m_strFilePath + fileName).c_str());
    }
    label->setText(textOf(options, "text"));
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyLoadingBarOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    auto* bar = static_cast<ui::LoadingBar*>(widget);
    int type = 0;
    const std::string name = imageName(options, "texture", &type);
    // Unlike ImageView, an empty name is still passed to loadTexture.
    bar->loadTexture(name.c_str(), static_cast<ui::TextureResType>(type));
    // Direction and percent are passed on as raw ints.
    bar->setDirection(json()->getIntValue(options, "direction"));
    bar->setPercent(json()->getIntValue(options, "percent"));
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applySliderOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    auto* slider = static_cast<ui::Slider*>(widget);
    // Applies only to the bar image and must precede its load.
    const bool scale9 = json()->getBoolValue(options, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    const float length = json()->getFloatValue(options, "length");
    int type = 0;
    if (json()->hasKey(options, "barFileName"))
    {
        const std::string bar = imageName(options, "barFileName", &type);
        slider->loadBarTexture(bar.c_str(), static_cast<ui::TextureResType>(type));
        // The length sets only the width, and the height comes from the loaded bar: length 300 on
        // a 20-high bar gives 300×20. With no "barFileName" the length is read but not used.
        if (scale9)
        {
            slider->setSize(KLSize(length, slider->getContentSize().height));
        }
    }
    // The three ball images and the progress bar all reuse the same type variable.
    const std::string normal = imageName(options, "ballNormal", &type);
    const std::string pressed = imageName(options, "ballPressed", &type);
    const std::string disabled = imageName(options, "ballDisabled", &type);
    slider->loadSlidBallTextures(normal.c_str(), pressed.c_str(), disabled.c_str(),
                                 static_cast<ui::TextureResType>(type));
    // Set before the progress bar texture loads.
    slider->setPercent(json()->getIntValue(options, "percent"));
    const std::string progress = imageName(options, "progressBarFileName", &type);
    slider->loadProgressBarTexture(progress.c_str(), static_cast<ui::TextureResType>(type));
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyTextFieldOptions(ui::Widget*, const rapidjson::Value&) {}

void WidgetPropertiesReader0250::applyLayoutOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    applyCommonOptions(widget, options);
    auto* layout = static_cast<ui::Layout*>(widget);
    // A scroll view ("ScrollView", "DragPanel") of this generation ignores the key.
    if (dynamic_cast<ui::ScrollView*>(widget) == nullptr)
    {
        layout->setClippingEnabled(json()->getBoolValue(options, "clipAble"));
    }
    const bool scale9 = json()->getBoolValue(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);
    // Background colours use 0 for each absent channel.
    const klColor3B color = colorOf(options, "bgColorR", "bgColorG", "bgColorB", 0);
    const klColor3B start = colorOf(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", 0);
    const klColor3B end = colorOf(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", 0);
    layout->setBackGroundColorVector(
        KLPoint(json()->getFloatValue(options, "vectorX"), json()->getFloatValue(options, "vectorY")));
    // An absent opacity reads as 0.
    const GLubyte fillOpacity = WidgetReader::byteValue(options, "bgColorOpacity", 0);
    // The colour type is set before the gradient and fill colours are given.
    layout->setBackGroundColorType(json()->getIntValue(options, "colorType"));
    layout->setBackGroundGradientColors(start, end);
    layout->setBackGroundColor(color);
    layout->setBackGroundColorOpacity(fillOpacity);
    int type = 0;
    const std::string name = imageName(options, "backGroundImage", &type);
    // The raw type int from imageName goes straight to the layout.
    layout->setBackGroundImage(name.c_str(), type);
    if (scale9)
    {
        layout->setBackGroundImageCapInsets(capInsets(options));
    }
    // For scroll views this runs here and again after the scroll settings; both runs read the same
    // keys.
    applyColorOptions(widget, options);
}

void WidgetPropertiesReader0250::applyScrollViewOptions(ui::Widget* widget, const rapidjson::Value& options)
{
    // Runs the layout options first, including a pass of the colour options, then the inner size,
    // direction and bounce.
    applyLayoutOptions(widget, options);
    auto* scrollView = static_cast<ui::ScrollView*>(widget);
    scrollView->setInnerContainerSize(
        KLSize(json()->getFloatValue(options, "innerWidth"), json()->getFloatValue(options, "innerHeight")));
    // Direction goes through ScrollViewReader's helper with 0 as its default.
    scrollView->setDirection(ScrollViewReader::truncatedDirection(options, 0));
    scrollView->setBounceEnabled(json()->getBoolValue(options, "bounceEnable"));
    applyColorOptions(widget, options);
}

} // namespace extension
} // namespace kiln
