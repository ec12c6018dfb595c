/*
 * Fills a text label from the JSON or the binary form of a layout: first the shared widget
 * options, then press zoom, text, font size and name, text area and alignments. In JSON, a font
 * name is joined to the layout folder only when isFontFile finds a ".ttf" extension, and the area
 * and alignments are set only when their keys are present. The binary path joins every font name
 * to the folder and sets each side of the area as its key arrives. One lazily created instance is
 * reached through the factory name registered here.
 */
#include "extensions/Loom/reader/LabelReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/ObjectFactory.h"

#include <cctype>

namespace kiln
{
namespace extension
{

namespace
{
// Registers createInstance with the object factory under this name during static initialisation.
ObjectFactory::TInfo s_type("LabelReader", &LabelReader::createInstance);

// "微软雅黑": the font name the editor writes by default, handed to the label as a name.
const char* const kDefaultFontName = "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91";

// Whether the name's last extension is ".ttf" in any case: such a name is a font file that
// lies beside the layout file.
bool isFontFile(const std::string& name)
{
    // rfind takes the last dot, so "a.b.ttf" is tested on ".ttf".
    const std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos)
    {
        return false;
    }
    std::string extension = name.substr(dot);
    for (char& c : extension)
    {
        // Each char is cast to unsigned char first, because passing a negative char (a byte of a
        // non-ASCII name) to toupper is undefined.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // For example, "Hei.TtF" gives ".TTF" and true, "Arial" has no dot and gives false, and
    // "x.ttf2" gives false.
    return extension == ".TTF";
}
} // namespace

KLObject* LabelReader::createInstance()
{
    return getInstance();
}

LabelReader* LabelReader::getInstance()
{
    // Created on the first call and never freed; later calls return the same object.
    static LabelReader* instance = new LabelReader();
    return instance;
}

void LabelReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const std::string folder = GUIReader::sharedReader()->getFilePath();
    auto* label = static_cast<ui::Label*>(widget);

    label->setTouchScaleChangeEnabled(json->getBoolValue(options, "touchScaleEnable"));
    label->setText(json->getStringValue(options, "text", "Text Label"));
    label->setFontSize(json->getIntValue(options, "fontSize", 20));
    // The default name contains no '.' byte, so isFontFile rejects it and it is never joined to
    // the folder.
    const std::string fontName = json->getStringValue(options, "fontName", kDefaultFontName);
    // For example, folder "ui/" and "hei.ttf" give "ui/hei.ttf", while "Arial" is passed on
    // unchanged.
    label->setFontName(isFontFile(fontName) ? folder + fontName : fontName);
    setTextAreaAndAlignmentFromJson(label, options);
    setColorPropertiesFromJson(widget, options);
}

void LabelReader::setTextAreaAndAlignmentFromJson(ui::Label* label, const rapidjson::Value& options)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // hasKey is also true for a key whose value is null; getFloatValue then returns 0, so a null
    // "areaWidth" sets a width of 0.
    if (json->hasKey(options, "areaWidth") && json->hasKey(options, "areaHeight"))
    {
        label->setTextAreaSize(
            KLSize(json->getFloatValue(options, "areaWidth"), json->getFloatValue(options, "areaHeight")));
    }
    if (json->hasKey(options, "hAlignment"))
    {
        // A key that is present but holds a non-number still sets alignment 0, because getIntValue
        // falls back to its default.
        label->setTextHorizontalAlignment(json->getIntValue(options, "hAlignment"));
    }
    if (json->hasKey(options, "vAlignment"))
    {
        label->setTextVerticalAlignment(json->getIntValue(options, "vAlignment"));
    }
}

void LabelReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    auto* label = static_cast<ui::Label*>(widget);
    const std::string folder = GUIReader::sharedReader()->getFilePath();
    beginBinaryProperties(widget);
    forEachBinaryOption(loader, options,
                        [&](LoomNode* child, const std::string& key, const std::string& value)
                        {
                            if (setCommonPropertyFromBinary(widget, loader, child, key, value))
                                return;
                            if (key == "touchScaleEnable")
                                label->setTouchScaleChangeEnabled(valueToBool(value));
                            else if (key == "text")
                                label->setText(value);
                            else if (key == "fontSize")
                                label->setFontSize(valueToInt(value));
                            else if (key == "fontName")
                                label->setFontName(folder + value);
                            else if (key == "areaWidth")
                                label->setTextAreaSize(KLSize(valueToFloat(value), label->getTextAreaSize().height));
                            else if (key == "areaHeight")
                                label->setTextAreaSize(KLSize(label->getTextAreaSize().width, valueToFloat(value)));
                            else if (key == "hAlignment")
                                label->setTextHorizontalAlignment(valueToInt(value));
                            else if (key == "vAlignment")
                                label->setTextVerticalAlignment(valueToInt(value));
                        });
    endBinaryProperties(widget);
}

} // namespace extension
} // namespace kiln
