/*
 * Reads button properties from both scene forms into a ui::Button. The JSON path runs the common
 * widget reader, then the images, nine-slice settings, title text and colour, font size and font
 * name, then the colour properties. The binary path runs the common reader, then walks the options
 * once. It applies most keys at once but collects cap insets, nine-slice size and title colour
 * into locals, applied after the walk closes. The factory hands out one shared reader instance.
 */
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
    // The factory receives the shared instance on every call, never a new object.
    return getInstance();
}

ButtonReader* ButtonReader::getInstance()
{
    // Created on the first call and never deleted; C++11 initializes a function-local static once,
    // even when first calls run concurrently.
    static ButtonReader* instance = new ButtonReader();
    return instance;
}

void ButtonReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropertiesFromJson(widget, options);
    auto* button = static_cast<ui::Button*>(widget);
    setImagesAndTitleFromJson(button, options, GUIReader::sharedReader()->getFilePath());
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // Defaults apply when the keys are missing: a size of 14 and the editor's default font name.
    button->setTitleFontSize(json->getFloatValue(options, "fontSize", 14.0f));
    button->setTitleFontName(json->getStringValue(options, "fontName", kDefaultFontName));
    setColorPropertiesFromJson(widget, options);
}

void ButtonReader::setImagesAndTitleFromJson(ui::Button* button, const rapidjson::Value& options,
                                             const std::string& folder)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // The mode is set first, so each texture below is loaded after the button already has the mode
    // the file selects.
    const bool scale9 = json->getBoolValue(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    int type = 0;
    // An empty name leaves that state's texture as it was.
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
    // Cap insets and the nine-slice size are read only in nine-slice mode. The size replaces the
    // widget's size only when both keys are present.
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
    // A missing "text" key leaves the title untouched rather than clearing it.
    if (const char* text = json->getStringValue(options, "text", nullptr))
    {
        button->setTitleText(text);
    }
    // Each channel defaults to 255, so a file with no colour keys gives a white title.
    button->setTitleColor(klColor3B{byteValue(options, "textColorR", 255), byteValue(options, "textColorG", 255),
                                    byteValue(options, "textColorB", 255)});
}

void ButtonReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    WidgetReader::setPropertiesFromBinary(widget, loader, options);
    auto* button = static_cast<ui::Button*>(widget);
    beginBinaryProperties(widget);
    KLRect capInsets;
    KLSize scale9Size;
    // The nine-slice size replaces the common size only when the file gives both of its keys, as
    // in the JSON form; otherwise the button keeps the size the common keys set.
    bool hasScale9Width = false;
    bool hasScale9Height = false;
    // Starts white, matching the JSON defaults, for any channel the file omits.
    klColor3B titleColor{255, 255, 255};
    using Loader = void (ui::Button::*)(const char*, ui::TextureResType);
    // One helper loads any state's texture through a member pointer, so the three image keys share
    // one path; an empty name loads nothing.
    auto loadImage = [&](Loader load, LoomNode* resource)
    {
        int type = 0;
        const std::string name = imageNameFromBinary(loader, resource, &type);
        if (!name.empty())
        {
            (button->*load)(name.c_str(), static_cast<ui::TextureResType>(type));
        }
    };
    forEachBinaryOption(loader, options,
                        [&](LoomNode* child, const std::string& key, const std::string& value)
                        {
                            // Common widget keys are tried first; a key handled there never
                            // reaches the button branches.
                            if (setCommonPropertyFromBinary(widget, loader, child, key, value))
                                return;
                            // Cap inset keys only fill the local rect here; it is applied after
                            // the walk.
                            if (readCapInsetFromBinary(key, value, &capInsets))
                                return;
                            // scale9Enable is applied at once, in file order, so image keys before
                            // it load while the earlier mode is still set.
                            if (key == "scale9Enable")
                                button->setScale9Enabled(valueToBool(value));
                            else if (key == "normalData")
                                loadImage(&ui::Button::loadTextureNormal, child);
                            else if (key == "pressedData")
                                loadImage(&ui::Button::loadTexturePressed, child);
                            else if (key == "disabledData")
                                loadImage(&ui::Button::loadTextureDisabled, child);
                            else if (key == "text")
                                button->setTitleText(value);
                            else if (key == "scale9Width")
                            {
                                scale9Size.width = valueToFloat(value);
                                hasScale9Width = true;
                            }
                            else if (key == "scale9Height")
                            {
                                scale9Size.height = valueToFloat(value);
                                hasScale9Height = true;
                            }
                            else if (key == "textColorR")
                                titleColor.r = byteFromText(value);
                            else if (key == "textColorG")
                                titleColor.g = byteFromText(value);
                            else if (key == "textColorB")
                                titleColor.b = byteFromText(value);
                            else if (key == "fontSize")
                                button->setTitleFontSize(valueToFloat(value));
                            else if (key == "fontName")
                                button->setTitleFontName(value.c_str());
                        });
    endBinaryProperties(widget);
    // Checked after the walk, so the insets apply whatever position scale9Enable had. With
    // nine-slice off, the collected insets and size are dropped.
    if (button->isScale9Enabled())
    {
        button->setCapInsets(capInsets);
        if (hasScale9Width && hasScale9Height)
        {
            button->setSize(scale9Size);
        }
    }
    // Always set, so any channel the file did not list becomes 255.
    button->setTitleColor(titleColor);
}

} // namespace extension
} // namespace kiln
