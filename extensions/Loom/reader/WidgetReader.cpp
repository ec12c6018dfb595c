#include "extensions/Loom/reader/WidgetReader.h"

#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/TimelineActionData.h"
#include "extensions/widgets/LayoutParameter.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/Widget.h"

#include <cstdlib>

namespace kiln
{
namespace extension
{

namespace
{
ObjectFactory::TInfo s_type("WidgetReader", &WidgetReader::createInstance);
}

WidgetReader::WidgetReader() = default;

KLObject* WidgetReader::createInstance()
{
    return getInstance();
}

WidgetReader* WidgetReader::getInstance()
{
    static WidgetReader* instance = new WidgetReader();
    return instance;
}

void WidgetReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    if (json->hasKey(options, "ignoreSize"))
    {
        widget->setIgnoreSize(json->getBoolValue(options, "ignoreSize"));
    }
    widget->setSizeType(json->getIntValue(options, "sizeType"));
    widget->setPositionType(json->getIntValue(options, "positionType"));
    widget->setSizePercent(
        KLPoint(json->getFloatValue(options, "sizePercentX"), json->getFloatValue(options, "sizePercentY")));
    widget->setPositionPercent(
        KLPoint(json->getFloatValue(options, "positionPercentX"), json->getFloatValue(options, "positionPercentY")));
    widget->setSize(KLSize(json->getFloatValue(options, "width"), json->getFloatValue(options, "height")));
    widget->setTag(json->getIntValue(options, "tag"));
    widget->setActionTag(json->getIntValue(options, "actiontag"));
    widget->setUserObject(loom::timeline::TimelineActionData::create(json->getIntValue(options, "actionTag")));
    widget->setTouchEnabled(json->getBoolValue(options, "touchAble"));
    widget->setName(json->getStringValue(options, "name", "default"));
    widget->setPosition(KLPoint(json->getFloatValue(options, "x"), json->getFloatValue(options, "y")));
    widget->setScaleX(json->getFloatValue(options, "scaleX", 1.0f));
    widget->setScaleY(json->getFloatValue(options, "scaleY", 1.0f));
    widget->setRotation(json->getFloatValue(options, "rotation"));
    if (json->hasKey(options, "visible"))
    {
        widget->setVisible(json->getBoolValue(options, "visible"));
    }
    widget->setZOrder(json->getIntValue(options, "ZOrder"));
    if (json->hasKey(options, "layoutParameter"))
    {
        setLayoutParameterFromJson(widget, json->getSubValue(options, "layoutParameter"));
    }
}

void WidgetReader::setLayoutParameterFromJson(ui::Widget* widget, const rapidjson::Value& parameter)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    ui::LayoutParameter* layoutParameter = nullptr;
    switch (json->getIntValue(parameter, "type"))
    {
    case 2:
    {
        // An absent or null name is the empty name: the setters copy the text.
        ui::RelativeLayoutParameter* relative = ui::RelativeLayoutParameter::create();
        relative->setRelativeName(json->getStringValue(parameter, "relativeName", ""));
        relative->setRelativeToWidgetName(json->getStringValue(parameter, "relativeToName", ""));
        relative->setAlign(json->getIntValue(parameter, "align"));
        layoutParameter = relative;
        break;
    }
    case 1:
    {
        ui::LinearLayoutParameter* linear = ui::LinearLayoutParameter::create();
        linear->setGravity(json->getIntValue(parameter, "gravity"));
        layoutParameter = linear;
        break;
    }
    default:
        return;
    }
    layoutParameter->setMargin(
        ui::Margin(json->getFloatValue(parameter, "marginLeft"), json->getFloatValue(parameter, "marginTop"),
                   json->getFloatValue(parameter, "marginRight"), json->getFloatValue(parameter, "marginDown")));
    widget->setLayoutParameter(layoutParameter);
}

void WidgetReader::setColorPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    widget->setOpacity(byteValue(options, "opacity", 255));
    if (json->hasKey(options, "colorR") && json->hasKey(options, "colorG") && json->hasKey(options, "colorB"))
    {
        widget->setColor(klColor3B{byteValue(options, "colorR", 0), byteValue(options, "colorG", 0),
                                   byteValue(options, "colorB", 0)});
    }
    const float anchorDefault = widget->getWidgetType() == 0 ? 0.5f : 0.0f;
    widget->setAnchorPoint(KLPoint(json->getFloatValue(options, "anchorPointX", anchorDefault),
                                   json->getFloatValue(options, "anchorPointY", anchorDefault)));
    widget->setFlippedX(json->getBoolValue(options, "flipX"));
    widget->setFlippedY(json->getBoolValue(options, "flipY"));
}

void WidgetReader::setPropertiesFromBinary(ui::Widget*, LoomLoader*, LoomNode*) {}

void WidgetReader::beginBinaryProperties(ui::Widget*) {}

void WidgetReader::endBinaryProperties(ui::Widget*) {}

int WidgetReader::valueToInt(const std::string& text)
{
    return std::atoi(text.c_str());
}

float WidgetReader::valueToFloat(const std::string& text)
{
    return static_cast<float>(std::atof(text.c_str()));
}

bool WidgetReader::valueToBool(const std::string& text)
{
    return valueToInt(text) == 1;
}

std::string WidgetReader::getResourcePathFromBinary(LoomLoader*, LoomNode*, int)
{
    return std::string();
}

std::string WidgetReader::imageName(const rapidjson::Value& options, const char* key, const std::string& folder,
                                    int* resourceType)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const rapidjson::Value& resource = json->getSubValue(options, key);
    const int type = json->getIntValue(resource, "resourceType", 0);
    const char* path = json->getStringValue(resource, "path", nullptr);
    *resourceType = type;
    if (path == nullptr || path[0] == '\0')
    {
        return std::string();
    }
    switch (type)
    {
    case 0:
        return folder + path;
    case 1:
        return path;
    default:
        return std::string();
    }
}

GLubyte WidgetReader::byteValue(const rapidjson::Value& options, const char* key, int def)
{
    return static_cast<GLubyte>(JsonValueHelper::sharedHelper()->getIntValue(options, key, def) & 0xFF);
}

} // namespace extension
} // namespace kiln
