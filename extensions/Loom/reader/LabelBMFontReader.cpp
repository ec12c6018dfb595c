/*
 * Fills a bitmap-font label from the JSON or the binary form of a layout: first the shared widget
 * options, then the font file and the text. The JSON path joins the font path to the layout folder
 * through setFontFromJson, which is public and static, so it can be called with any folder. The
 * binary path uses the name from imageNameFromBinary as it is. In both paths only resource type 0
 * sets a font. One lazily created instance is reached through the factory name registered here.
 */
#include "extensions/Loom/reader/LabelBMFontReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/LabelBMFont.h"
#include "extensions/widgets/ObjectFactory.h"

namespace kiln
{
namespace extension
{

namespace
{
// Registers createInstance with the object factory under this name during static initialisation.
ObjectFactory::TInfo s_type("LabelBMFontReader", &LabelBMFontReader::createInstance);
}

KLObject* LabelBMFontReader::createInstance()
{
    return getInstance();
}

LabelBMFontReader* LabelBMFontReader::getInstance()
{
    // Created on the first call and never freed; later calls return the same object.
    static LabelBMFontReader* instance = new LabelBMFontReader();
    return instance;
}

void LabelBMFontReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    auto* label = static_cast<ui::LabelBMFont*>(widget);
    setFontFromJson(label, options, GUIReader::sharedReader()->getFilePath());
    // A missing text, or one that is not a string, becomes "Text Label".
    label->setText(json->getStringValue(options, "text", "Text Label"));
    setColorPropertiesFromJson(widget, options);
}

void LabelBMFontReader::setFontFromJson(ui::LabelBMFont* label, const rapidjson::Value& options,
                                        const std::string& folder)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const rapidjson::Value& font = json->getSubValue(options, "fileNameData");
    // A missing "fileNameData" is the shared null value, whose resourceType reads as 0, so the
    // code goes on to the path check, which then finds no path.
    if (json->getIntValue(font, "resourceType", 0) == 0)
    {
        // A missing path names no file: the label stays without a font.
        if (const char* path = json->getStringValue(font, "path", nullptr))
        {
            // For example, folder "ui/" and path "num.fnt" give "ui/num.fnt"; no separator is
            // inserted between them.
            label->setFntFile((folder + path).c_str());
        }
    }
}

void LabelBMFontReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    auto* label = static_cast<ui::LabelBMFont*>(widget);
    beginBinaryProperties(widget);
    forEachBinaryOption(loader, options,
                        [&](LoomNode* child, const std::string& key, const std::string& value)
                        {
                            if (setCommonPropertyFromBinary(widget, loader, child, key, value))
                                return;
                            if (key == "fileNameData")
                            {
                                int type = 0;
                                const std::string name = imageNameFromBinary(loader, child, &type);
                                if (type == 0)
                                {
                                    // This name is not joined to the layout folder here; it is
                                    // used exactly as imageNameFromBinary returned it.
                                    label->setFntFile(name.c_str());
                                }
                            }
                            else if (key == "text")
                            {
                                // The binary form has no default text, so a node without "text"
                                // leaves the label's text unchanged.
                                label->setText(value.c_str());
                            }
                        });
    endBinaryProperties(widget);
}

} // namespace extension
} // namespace kiln
