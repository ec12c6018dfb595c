#include "extensions/Loom/reader/ButtonReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/ObjectFactory.h"

namespace kiln
{
namespace extension
{

namespace
{
ObjectFactory::TInfo s_type("ButtonReader", &ButtonReader::createInstance);

// "微软雅黑": the font name the editor writes by default, handed to the title as a name.
const char* const kDefaultFontName = "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91";
} // namespace

KLObject* ButtonReader::createInstance()
{
    return getInstance();
}

ButtonReader* ButtonReader::getInstance()
{
    static ButtonReader* instance = new ButtonReader();
    return instance;
}

void ButtonReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const std::string folder = GUIReader::sharedReader()->getFilePath();
    auto* button = static_cast<ui::Button*>(widget);

    // Nine-slice first, so that the images go straight into renderers of that kind.
    const bool scale9 = json->getBoolValue(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    int type = 0;
    std::string name = imageName(options, "normalData", folder, &type);
    if (!name.empty())
    {
        button->loadTextureNormal(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    name = imageName(options, "pressedData", folder, &type);
    if (!name.empty())
    {
        button->loadTexturePressed(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    name = imageName(options, "disabledData", folder, &type);
    if (!name.empty())
    {
        button->loadTextureDisabled(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    if (scale9)
    {
        button->setCapInsets(
            KLRect(json->getFloatValue(options, "capInsetsX"), json->getFloatValue(options, "capInsetsY"),
                   json->getFloatValue(options, "capInsetsWidth"), json->getFloatValue(options, "capInsetsHeight")));
        if (json->hasKey(options, "scale9Width") && json->hasKey(options, "scale9Height"))
        {
            button->setSize(
                KLSize(json->getFloatValue(options, "scale9Width"), json->getFloatValue(options, "scale9Height")));
        }
    }
    if (const char* text = json->getStringValue(options, "text", nullptr))
    {
        button->setTitleText(text);
    }
    button->setTitleColor(klColor3B{byteValue(options, "textColorR", 255), byteValue(options, "textColorG", 255),
                                    byteValue(options, "textColorB", 255)});
    button->setTitleFontSize(json->getFloatValue(options, "fontSize", 14.0f));
    button->setTitleFontName(json->getStringValue(options, "fontName", kDefaultFontName));
    setColorPropertiesFromJson(widget, options);
}

void ButtonReader::setPropertiesFromBinary(ui::Widget*, LoomLoader*, LoomNode*) {}

} // namespace extension
} // namespace kiln
