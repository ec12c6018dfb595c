/*
 * Fills a loading bar from either form of its options: the base widget reader runs first, then
 * this reader sets the texture, nine-slice mode, direction and percent. The JSON path reads each
 * key by name in a fixed order, with defaults. The binary path walks the option node once and
 * holds back the percent and cap insets until the walk ends, so for those two the order of keys in
 * the file does not matter.
 */
#include "extensions/Loom/reader/LoadingBarReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/LoadingBar.h"
#include "extensions/widgets/ObjectFactory.h"

namespace kiln
{
namespace extension
{

namespace
{
// Registers createInstance with the object factory under the name "LoadingBarReader" when static
// objects are initialised.
ObjectFactory::TInfo s_type("LoadingBarReader", &LoadingBarReader::createInstance);
}

KLObject* LoadingBarReader::createInstance()
{
    return getInstance();
}

LoadingBarReader* LoadingBarReader::getInstance()
{
    // Built on the first call and reused for the rest of the run; as a function-local static it is
    // constructed only once.
    static LoadingBarReader* instance = new LoadingBarReader();
    return instance;
}

void LoadingBarReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const std::string folder = GUIReader::sharedReader()->getFilePath();
    auto* bar = static_cast<ui::LoadingBar*>(widget);
    int type = 0;
    // imageName gets type's address, and that value is passed on as the texture resource type; an
    // empty name leaves the bar's current texture in place.
    const std::string name = imageName(options, "textureData", folder, &type);
    if (!name.empty())
    {
        bar->loadTexture(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    const bool scale9 = json->getBoolValue(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    if (scale9)
    {
        // When cap width or height is absent it defaults to 1. The size is set only in nine-slice
        // mode.
        bar->setCapInsets(KLRect(json->getFloatValue(options, "capInsetsX"), json->getFloatValue(options, "capInsetsY"),
                                 json->getFloatValue(options, "capInsetsWidth", 1.0f),
                                 json->getFloatValue(options, "capInsetsHeight", 1.0f)));
        bar->setSize(KLSize(json->getFloatValue(options, "width"), json->getFloatValue(options, "height")));
    }
    bar->setDirection(json->getIntValue(options, "direction"));
    // An absent percent means a full bar, 100.
    bar->setPercent(json->getIntValue(options, "percent", 100));
    setColorPropertiesFromJson(widget, options);
}

void LoadingBarReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    WidgetReader::setPropertiesFromBinary(widget, loader, options);
    auto* bar = static_cast<ui::LoadingBar*>(widget);
    beginBinaryProperties(widget);
    // Both are filled during the walk and applied after it.
    KLRect capInsets;
    int percent = 0;
    forEachBinaryOption(loader, options,
                        [&](LoomNode* child, const std::string& key, const std::string& value)
                        {
                            // Common widget keys are handled first, then cap-inset keys; a key
                            // taken by either goes no further.
                            if (setCommonPropertyFromBinary(widget, loader, child, key, value))
                                return;
                            if (readCapInsetFromBinary(key, value, &capInsets))
                                return;
                            if (key == "scale9Enable")
                            {
                                bar->setScale9Enabled(valueToBool(value));
                            }
                            else if (key == "textureData")
                            {
                                int type = 0;
                                const std::string name = imageNameFromBinary(loader, child, &type);
                                if (!name.empty())
                                {
                                    bar->loadTexture(name.c_str(), static_cast<ui::TextureResType>(type));
                                }
                            }
                            else if (key == "direction")
                                bar->setDirection(valueToInt(value));
                            else if (key == "percent")
                                percent = valueToInt(value);
                        });
    // Percent and insets are set only after this point, so a "scale9Enable" that comes after the
    // inset keys still decides whether the insets apply. Unlike the JSON path, an absent percent
    // gives 0 here.
    endBinaryProperties(widget);
    bar->setPercent(percent);
    if (bar->isScale9Enabled())
    {
        bar->setCapInsets(capInsets);
    }
}

} // namespace extension
} // namespace kiln
