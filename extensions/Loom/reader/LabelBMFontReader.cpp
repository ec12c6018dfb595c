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
ObjectFactory::TInfo s_type("LabelBMFontReader", &LabelBMFontReader::createInstance);
}

KLObject* LabelBMFontReader::createInstance()
{
    return getInstance();
}

LabelBMFontReader* LabelBMFontReader::getInstance()
{
    static LabelBMFontReader* instance = new LabelBMFontReader();
    return instance;
}

void LabelBMFontReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const std::string folder = GUIReader::sharedReader()->getFilePath();
    auto* label = static_cast<ui::LabelBMFont*>(widget);
    const rapidjson::Value& font = json->getSubValue(options, "fileNameData");
    if (json->getIntValue(font, "resourceType", 0) == 0)
    {
        // A missing path names no file: the label stays without a font.
        if (const char* path = json->getStringValue(font, "path", nullptr))
        {
            label->setFntFile((folder + path).c_str());
        }
    }
    label->setText(json->getStringValue(options, "text", "Text Label"));
    setColorPropertiesFromJson(widget, options);
}

void LabelBMFontReader::setPropertiesFromBinary(ui::Widget*, LoomLoader*, LoomNode*) {}

} // namespace extension
} // namespace kiln
