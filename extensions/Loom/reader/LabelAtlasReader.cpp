/*
 * Fills a character-map label from either the JSON or the binary form of a layout. Both paths
 * first apply the shared widget options, then gather the text, char-map image, cell width and
 * height and first character and pass them to the label in a single setProperty call, but only
 * when the image's resource type is 0. The reader is one lazily created instance, reached through
 * the factory name registered here.
 */
#include "extensions/Loom/reader/LabelAtlasReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/LabelAtlas.h"
#include "extensions/widgets/ObjectFactory.h"

namespace kiln
{
namespace extension
{

namespace
{
// Runs during static initialisation and registers createInstance under this name, so the object
// factory can create the reader from a string.
ObjectFactory::TInfo s_type("LabelAtlasReader", &LabelAtlasReader::createInstance);
}

KLObject* LabelAtlasReader::createInstance()
{
    return getInstance();
}

LabelAtlasReader* LabelAtlasReader::getInstance()
{
    // Built on the first call and never freed, so every call returns the same object.
    static LabelAtlasReader* instance = new LabelAtlasReader();
    return instance;
}

void LabelAtlasReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    // The shared widget options are applied before this label's own options.
    WidgetReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const std::string folder = GUIReader::sharedReader()->getFilePath();
    const rapidjson::Value& charMap = json->getSubValue(options, "charMapFileData");
    // Only an image file beside the layout file makes a char map.
    if (json->getIntValue(charMap, "resourceType", 0) == 0)
    {
        // A missing path names no file at all (not the folder), so nothing is loaded.
        const char* path = json->getStringValue(charMap, "path", nullptr);
        // With no other keys, this passes text "0123456789", 24 by 32 cells and an empty first
        // character; with folder "ui/" and path "digits.png" the file is "ui/digits.png", because
        // the folder is joined without adding a separator.
        static_cast<ui::LabelAtlas*>(widget)->setProperty(
            json->getStringValue(options, "stringValue", "0123456789"), path != nullptr ? folder + path : std::string(),
            json->getIntValue(options, "itemWidth", 24), json->getIntValue(options, "itemHeight", 32),
            json->getStringValue(options, "startCharMap", ""));
    }
    // The colour options are applied last, after the char map is set.
    setColorPropertiesFromJson(widget, options);
}

void LabelAtlasReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    beginBinaryProperties(widget);
    std::string text;
    std::string charMapFile;
    float itemWidth = 0.0f;
    float itemHeight = 0.0f;
    std::string startCharMap;
    int resourceType = 0;
    // Each value is only recorded during the walk and applied once afterwards, because setProperty
    // needs all of them together; a key that appears twice keeps its last value.
    forEachBinaryOption(loader, options,
                        [&](LoomNode* child, const std::string& key, const std::string& value)
                        {
                            // A key that the common handler has consumed is not examined again.
                            if (setCommonPropertyFromBinary(widget, loader, child, key, value))
                                return;
                            if (key == "stringValue")
                                text = value;
                            else if (key == "charMapFileData")
                                charMapFile = imageNameFromBinary(loader, child, &resourceType);
                            else if (key == "itemWidth")
                                itemWidth = valueToFloat(value);
                            else if (key == "itemHeight")
                                itemHeight = valueToFloat(value);
                            else if (key == "startCharMap")
                                startCharMap = value;
                        });
    // resourceType is still 0 when the node has no "charMapFileData", so the call below still
    // runs, with an empty file name and any sizes not read left at 0.
    if (resourceType == 0)
    {
        // For example, an "itemWidth" of "24.9" becomes 24.9f and then a cell width of 24.
        static_cast<ui::LabelAtlas*>(widget)->setProperty(text, charMapFile, cellSize(itemWidth), cellSize(itemHeight),
                                                          startCharMap);
    }
    endBinaryProperties(widget);
}

// For example, -7.9 gives -7 and 3e9 gives 0; a NaN fails both comparisons and also gives 0.
int LabelAtlasReader::cellSize(float value)
{
    // Truncated toward zero; a value out of int range counts as 0.
    return value > -2147483648.0f && value < 2147483648.0f ? static_cast<int>(value) : 0;
}

} // namespace extension
} // namespace kiln
