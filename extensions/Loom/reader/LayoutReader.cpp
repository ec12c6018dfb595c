/*
 * Fills a layout container from the JSON or the binary form of a layout: size, clipping, the
 * background fill (type, solid colour, gradient ends, vector, opacity), the background image with
 * its tint, opacity and cap insets, and the layout type. In JSON, each absent fill channel falls
 * back to defaultFill's colour for the widget's class, which is found by dynamic_cast. The binary
 * path starts every fill value at zero, records the fill values during the walk and applies them
 * together afterwards, while clipping, scale-9 and the image are applied as each key arrives. One
 * lazily created instance is reached through the factory name registered here.
 */
#include "extensions/Loom/reader/LayoutReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/PageView.h"
#include "extensions/widgets/ScrollView.h"
#include "kiln/core/KLDirector.h"

namespace kiln
{
namespace extension
{

namespace
{
// Registers createInstance with the object factory under this name during static initialisation.
ObjectFactory::TInfo s_type("LayoutReader", &LayoutReader::createInstance);

// The fallback colours for the solid fill and for the start and end of the gradient.
struct FillColors
{
    klColor3B color;
    klColor3B start;
    klColor3B end;
};

// The editor's default fill of each container class; a subclass is tested before its base.
FillColors defaultFill(ui::Widget* widget)
{
    if (dynamic_cast<ui::PageView*>(widget) != nullptr)
    {
        return {{150, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    }
    if (dynamic_cast<ui::ListView*>(widget) != nullptr)
    {
        return {{150, 150, 255}, {255, 255, 255}, {150, 150, 255}};
    }
    if (dynamic_cast<ui::ScrollView*>(widget) != nullptr)
    {
        return {{255, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    }
    // A widget that is none of the three classes above gets this triple.
    return {{150, 200, 255}, {255, 255, 255}, {150, 200, 255}};
}

// Each channel is read with byteValue and falls back to the matching channel of def; on a plain
// layout, options holding only bgColorR = 10 give {10, 200, 255}.
klColor3B colorOf(const rapidjson::Value& options, const char* r, const char* g, const char* b, const klColor3B& def)
{
    return klColor3B{WidgetReader::byteValue(options, r, def.r), WidgetReader::byteValue(options, g, def.g),
                     WidgetReader::byteValue(options, b, def.b)};
}
} // namespace

KLObject* LayoutReader::createInstance()
{
    return getInstance();
}

LayoutReader* LayoutReader::getInstance()
{
    // Created on the first call and never freed; later calls return the same object.
    static LayoutReader* instance = new LayoutReader();
    return instance;
}

void LayoutReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const std::string folder = GUIReader::sharedReader()->getFilePath();
    auto* layout = static_cast<ui::Layout*>(widget);

    if (json->getBoolValue(options, "adaptScreen"))
    {
        // The width and height keys are ignored, and the window size at the time of reading is
        // used.
        layout->setSize(KLDirector::sharedDirector()->getWinSize());
    }
    else
    {
        // A missing width or height gives 0.
        layout->setSize(KLSize(json->getFloatValue(options, "width"), json->getFloatValue(options, "height")));
    }
    layout->setClippingEnabled(json->getBoolValue(options, "clipAble"));
    // Kept in a local because it also decides below whether cap insets are read.
    const bool scale9 = json->getBoolValue(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);

    const FillColors fill = defaultFill(widget);
    const klColor3B color = colorOf(options, "bgColorR", "bgColorG", "bgColorB", fill.color);
    const klColor3B start = colorOf(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", fill.start);
    const klColor3B end = colorOf(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", fill.end);
    layout->setBackGroundColorVector(
        KLPoint(json->getFloatValue(options, "vectorX"), json->getFloatValue(options, "vectorY", -0.5f)));
    // The fill opacity defaults to 100 and the colour type to 1.
    const GLubyte fillOpacity = byteValue(options, "bgColorOpacity", 100);
    layout->setBackGroundColorType(json->getIntValue(options, "colorType", 1));
    layout->setBackGroundGradientColors(start, end);
    layout->setBackGroundColor(color);
    layout->setBackGroundColorOpacity(fillOpacity);

    int type = 0;
    // imageName also fills type; an empty name leaves the layout's current background image in
    // place.
    const std::string name = imageName(options, "backGroundImageData", folder, &type);
    if (!name.empty())
    {
        layout->setBackGroundImage(name.c_str(), type);
    }
    // The image tint defaults to white and its opacity to 255.
    layout->setBackGroundImageColor(colorOf(options, "colorR", "colorG", "colorB", klColor3B{255, 255, 255}));
    layout->setBackGroundImageOpacity(byteValue(options, "opacity", 255));
    if (scale9)
    {
        // Without the keys, the insets are (0, 0, 1, 1); they are set only when scale-9 is on.
        layout->setBackGroundImageCapInsets(KLRect(json->getFloatValue(options, "capInsetsX"),
                                                   json->getFloatValue(options, "capInsetsY"),
                                                   json->getFloatValue(options, "capInsetsWidth", 1.0f),
                                                   json->getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    layout->setLayoutType(json->getIntValue(options, "layoutType"));
    setColorPropertiesFromJson(widget, options);
}

void LayoutReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    // The base binary pass runs before this class's own walk of the same node.
    WidgetReader::setPropertiesFromBinary(widget, loader, options);
    auto* layout = static_cast<ui::Layout*>(widget);
    beginBinaryProperties(widget);
    // No class defaults here: an absent fill key is 0, so a node without "colorType" has no fill.
    klColor3B color{0, 0, 0};
    klColor3B start{0, 0, 0};
    klColor3B end{0, 0, 0};
    KLPoint vector;
    int fillOpacity = 0;
    int colorType = 0;
    int layoutType = 0;
    KLRect capInsets;
    forEachBinaryOption(loader, options,
                        [&](LoomNode* child, const std::string& key, const std::string& value)
                        {
                            if (setCommonPropertyFromBinary(widget, loader, child, key, value))
                                return;
                            // Keys that readCapInsetFromBinary accepts only update capInsets and
                            // are not tested further.
                            if (readCapInsetFromBinary(key, value, &capInsets))
                                return;
                            if (key == "clipAble")
                            {
                                layout->setClippingEnabled(valueToBool(value));
                            }
                            else if (key == "backGroundScale9Enable")
                            {
                                layout->setBackGroundImageScale9Enabled(valueToBool(value));
                            }
                            else if (key == "backGroundImageData")
                            {
                                int type = 0;
                                const std::string name = imageNameFromBinary(loader, child, &type);
                                if (!name.empty())
                                {
                                    layout->setBackGroundImage(name.c_str(), type);
                                }
                            }
                            else if (key == "bgColorR")
                                color.r = byteFromText(value);
                            else if (key == "bgColorG")
                                color.g = byteFromText(value);
                            else if (key == "bgColorB")
                                color.b = byteFromText(value);
                            else if (key == "bgStartColorR")
                                start.r = byteFromText(value);
                            else if (key == "bgStartColorG")
                                start.g = byteFromText(value);
                            else if (key == "bgStartColorB")
                                start.b = byteFromText(value);
                            else if (key == "bgEndColorR")
                                end.r = byteFromText(value);
                            else if (key == "bgEndColorG")
                                end.g = byteFromText(value);
                            else if (key == "bgEndColorB")
                                end.b = byteFromText(value);
                            else if (key == "vectorX")
                                vector.x = valueToFloat(value);
                            else if (key == "vectorY")
                                vector.y = valueToFloat(value);
                            else if (key == "bgColorOpacity")
                                fillOpacity = valueToInt(value);
                            else if (key == "colorType")
                                colorType = valueToInt(value);
                            else if (key == "layoutType")
                                layoutType = valueToInt(value);
                        });
    // The fill values are applied after the walk, so the order of the keys in the file does not
    // affect them.
    layout->setBackGroundColorVector(vector);
    layout->setBackGroundColorType(colorType);
    layout->setBackGroundGradientColors(start, end);
    layout->setBackGroundColor(color);
    // Only the low 8 bits are kept; for example, 300 becomes 44.
    layout->setBackGroundColorOpacity(static_cast<GLubyte>(fillOpacity & 0xFF));
    // The image takes the colour and opacity that this pass read for the widget.
    layout->setBackGroundImageColor(m_color);
    // The same masking applies here, so -1 becomes 255.
    layout->setBackGroundImageOpacity(static_cast<GLubyte>(m_nOpacity & 0xFF));
    // The layout itself is asked rather than a local, so a node without "backGroundScale9Enable"
    // keeps the layout's earlier scale-9 state.
    if (layout->isBackGroundImageScale9Enabled())
    {
        layout->setBackGroundImageCapInsets(capInsets);
    }
    endBinaryProperties(widget);
    // On this path the layout type is set after endBinaryProperties.
    layout->setLayoutType(layoutType);
}

} // namespace extension
} // namespace kiln
