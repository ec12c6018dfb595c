/*
 * After the layout reader has run, sets a scroll view's inner container size, scroll direction and
 * bouncing. The JSON path reads each key with a default. The binary path walks the option node
 * once and sets the inner size only when the walk ends, once both its width and height have been
 * seen.
 */
#include "extensions/Loom/reader/ScrollViewReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/ScrollView.h"

namespace kiln
{
namespace extension
{

namespace
{
ObjectFactory::TInfo s_type("ScrollViewReader", &ScrollViewReader::createInstance);
}

KLObject* ScrollViewReader::createInstance()
{
    return getInstance();
}

ScrollViewReader* ScrollViewReader::getInstance()
{
    static ScrollViewReader* instance = new ScrollViewReader();
    return instance;
}

void ScrollViewReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    LayoutReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    auto* scrollView = static_cast<ui::ScrollView*>(widget);
    // An absent inner width or height defaults to 200.
    scrollView->setInnerContainerSize(KLSize(json->getFloatValue(options, "innerWidth", 200.0f),
                                             json->getFloatValue(options, "innerHeight", 200.0f)));
    // An absent direction gives 1.
    scrollView->setDirection(truncatedDirection(options, 1));
    scrollView->setBounceEnabled(json->getBoolValue(options, "bounceEnable"));
    setColorPropertiesFromJson(widget, options);
}

int ScrollViewReader::truncatedDirection(const rapidjson::Value& options, int def)
{
    // Stored as a number and truncated toward zero; out of int range counts as absent.
    const float direction =
        JsonValueHelper::sharedHelper()->getFloatValue(options, "direction", static_cast<float>(def));
    // 2.7 becomes 2 and -1.5 becomes -1; 3e9 lies outside int range and gives def, as does NaN,
    // for which both comparisons are false.
    return direction > -2147483648.0f && direction < 2147483648.0f ? static_cast<int>(direction) : def;
}

void ScrollViewReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    LayoutReader::setPropertiesFromBinary(widget, loader, options);
    auto* scrollView = static_cast<ui::ScrollView*>(widget);
    // A width or height missing from the node keeps KLSize's default.
    KLSize innerSize;
    // Here direction is read as an int, and any key that is absent leaves the view's current
    // setting untouched.
    forEachBinaryOption(loader, options,
                        [&](LoomNode*, const std::string& key, const std::string& value)
                        {
                            if (key == "innerWidth")
                                innerSize.width = valueToFloat(value);
                            else if (key == "innerHeight")
                                innerSize.height = valueToFloat(value);
                            else if (key == "direction")
                                scrollView->setDirection(valueToInt(value));
                            else if (key == "bounceEnable")
                                scrollView->setBounceEnabled(valueToBool(value));
                        });
    scrollView->setInnerContainerSize(innerSize);
}

} // namespace extension
} // namespace kiln
