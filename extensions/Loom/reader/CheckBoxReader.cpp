/*
 * Applies a check box's five images from either form of layout file, driven by one table that
 * pairs each option key with the CheckBox member that loads that image. The JSON path runs the
 * common widget options, then walks the table in its own order, then applies the colour options.
 * The binary path walks the node's children in file order and looks up in the same table each key
 * the common handler does not take. Both paths skip an image whose name comes back empty.
 */
#include "extensions/Loom/reader/CheckBoxReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/CheckBox.h"
#include "extensions/widgets/ObjectFactory.h"

namespace kiln
{
namespace extension
{

namespace
{
// Built during static initialisation from the reader's name and creator.
// GUIReader::registerClasses registers the same pair again in case this did not run.
ObjectFactory::TInfo s_type("CheckBoxReader", &CheckBoxReader::createInstance);

using Loader = void (ui::CheckBox::*)(const char*, ui::TextureResType);
// The table's order is the order the JSON path loads the images; the binary path follows the file
// instead. A new image needs one entry here, and both paths then use it.
const struct
{
    const char* key;
    Loader load;
} kTextures[] = {
    {"backGroundBoxData", &ui::CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", &ui::CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", &ui::CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", &ui::CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", &ui::CheckBox::loadTextureFrontCrossDisabled},
};
} // namespace

KLObject* CheckBoxReader::createInstance()
{
    return getInstance();
}

CheckBoxReader* CheckBoxReader::getInstance()
{
    // Created on the first call and never freed, so every factory creation returns this same
    // reader.
    static CheckBoxReader* instance = new CheckBoxReader();
    return instance;
}

void CheckBoxReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropertiesFromJson(widget, options);
    // The folder comes from the shared GUIReader, so images are found beside the file only while a
    // load has set it.
    loadTexturesFromJson(static_cast<ui::CheckBox*>(widget), options, GUIReader::sharedReader()->getFilePath());
    setColorPropertiesFromJson(widget, options);
}

void CheckBoxReader::loadTexturesFromJson(ui::CheckBox* checkBox, const rapidjson::Value& options,
                                          const std::string& folder)
{
    for (const auto& texture : kTextures)
    {
        int type = 0;
        const std::string name = imageName(options, texture.key, folder, &type);
        // An empty name means the option gave no image, and that image is left as it was.
        if (!name.empty())
        {
            (checkBox->*texture.load)(name.c_str(), static_cast<ui::TextureResType>(type));
        }
    }
}

void CheckBoxReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    auto* checkBox = static_cast<ui::CheckBox*>(widget);
    // The begin and end calls bracket the walk. The lambda's returns only leave the current child,
    // so the end call always runs.
    beginBinaryProperties(widget);
    forEachBinaryOption(loader, options,
                        [&](LoomNode* child, const std::string& key, const std::string& value)
                        {
                            // Common widget keys are handled first, and a key claimed there never
                            // reaches the image table.
                            if (setCommonPropertyFromBinary(widget, loader, child, key, value))
                            {
                                return;
                            }
                            for (const auto& texture : kTextures)
                            {
                                if (key == texture.key)
                                {
                                    int type = 0;
                                    const std::string name = imageNameFromBinary(loader, child, &type);
                                    if (!name.empty())
                                    {
                                        (checkBox->*texture.load)(name.c_str(), static_cast<ui::TextureResType>(type));
                                    }
                                    // Returns after the matching key even when the name is empty:
                                    // the table's keys differ, so no later entry could match.
                                    return;
                                }
                            }
                        });
    endBinaryProperties(widget);
}

} // namespace extension
} // namespace kiln
