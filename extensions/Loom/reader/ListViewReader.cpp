/*
 * Fills a list view from the JSON or the binary form of a layout: first everything the scroll view
 * reader sets, then direction, gravity and item margin. The JSON path reads the direction through
 * truncatedDirection with a default of 2 and the gravity with a default of 3. The binary path
 * walks the option node a second time, looking only at these three keys. One lazily created
 * instance is reached through the factory name registered here.
 */
#include "extensions/Loom/reader/ListViewReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/ObjectFactory.h"

namespace kiln
{
namespace extension
{

namespace
{
// Registers createInstance with the object factory under this name during static initialisation.
ObjectFactory::TInfo s_type("ListViewReader", &ListViewReader::createInstance);
}

KLObject* ListViewReader::createInstance()
{
    return getInstance();
}

ListViewReader* ListViewReader::getInstance()
{
    // Created on the first call and never freed; later calls return the same object.
    static ListViewReader* instance = new ListViewReader();
    return instance;
}

void ListViewReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    // The scroll view reader's options go first, so the list's own settings below are applied
    // after them.
    ScrollViewReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    auto* listView = static_cast<ui::ListView*>(widget);
    listView->setDirection(truncatedDirection(options, 2));
    listView->setGravity(json->getIntValue(options, "gravity", 3));
    // A missing item margin gives 0.
    listView->setItemsMargin(json->getFloatValue(options, "itemMargin"));
}

void ListViewReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    ScrollViewReader::setPropertiesFromBinary(widget, loader, options);
    auto* listView = static_cast<ui::ListView*>(widget);
    // This second walk has no begin or end call and no common handler; every key other than these
    // three is ignored, and a missing key leaves that setting unchanged.
    forEachBinaryOption(loader, options,
                        [&](LoomNode*, const std::string& key, const std::string& value)
                        {
                            if (key == "direction")
                                listView->setDirection(valueToInt(value));
                            else if (key == "gravity")
                                listView->setGravity(valueToInt(value));
                            else if (key == "itemMargin")
                                listView->setItemsMargin(valueToFloat(value));
                        });
}

} // namespace extension
} // namespace kiln
