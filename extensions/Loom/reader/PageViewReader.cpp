/*
 * Both forms are handed straight to the layout reader, so a page view gets only the layout's
 * properties. The reader is registered with the object factory under its own name and used as one
 * shared instance.
 */
#include "extensions/Loom/reader/PageViewReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/ObjectFactory.h"

namespace kiln
{
namespace extension
{

namespace
{
ObjectFactory::TInfo s_type("PageViewReader", &PageViewReader::createInstance);
}

KLObject* PageViewReader::createInstance()
{
    return getInstance();
}

PageViewReader* PageViewReader::getInstance()
{
    // Built on the first call and reused afterwards.
    static PageViewReader* instance = new PageViewReader();
    return instance;
}

void PageViewReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    LayoutReader::setPropertiesFromJson(widget, options);
}

void PageViewReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    LayoutReader::setPropertiesFromBinary(widget, loader, options);
}

} // namespace extension
} // namespace kiln
