/*
 * Reads the properties every widget shares, either from a JSON options object or by walking the
 * child nodes of a binary options node, and turns the stored text and numbers into calls on the
 * widget. The JSON entries set everything in one pass, with the layout parameter built from its
 * own sub-object. The binary walk splits the work: beginBinaryProperties seeds member fields from
 * the widget, setCommonPropertyFromBinary either calls a setter at once or records a pending value
 * in those fields, and endBinaryProperties applies the pending values, so for one widget the three
 * must run in that order before the next widget starts.
 */
#include "extensions/Loom/reader/WidgetReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/TimelineActionData.h"
#include "extensions/widgets/LayoutParameter.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/Widget.h"
#include "kiln/core/KLDirector.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kiln
{
namespace extension
{

namespace
{
// Registers createInstance with the object factory under "WidgetReader"; the factory gets the
// shared instance back, not a fresh reader each time.
ObjectFactory::TInfo s_type("WidgetReader", &WidgetReader::createInstance);
}

WidgetReader::WidgetReader() = default;

KLObject* WidgetReader::createInstance()
{
    return getInstance();
}

WidgetReader* WidgetReader::getInstance()
{
    // Created on first use and never deleted; C++ runs this initialisation once, and every later
    // call returns the same pointer, so the pending binary state in the members is shared by every
    // caller.
    static WidgetReader* instance = new WidgetReader();
    return instance;
}

void WidgetReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // ignoreSize and visible are applied only when present, so an absent key leaves the widget's
    // own setting; every other key in this method is applied whether present or not, falling back
    // to the helper's default.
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
    // The timeline data is built from "actionTag" with a capital T, a different key from the
    // "actiontag" read just above for setActionTag.
    widget->setUserObject(loom::timeline::TimelineActionData::create(json->getIntValue(options, "actionTag")));
    widget->setTouchEnabled(json->getBoolValue(options, "touchAble"));
    widget->setName(json->getStringValue(options, "name", "default"));
    widget->setPosition(KLPoint(json->getFloatValue(options, "x"), json->getFloatValue(options, "y")));
    // Scales default to 1, so a file without them leaves the widget unscaled rather than at the
    // helper's plain default.
    widget->setScaleX(json->getFloatValue(options, "scaleX", 1.0f));
    widget->setScaleY(json->getFloatValue(options, "scaleY", 1.0f));
    widget->setRotation(json->getFloatValue(options, "rotation"));
    if (json->hasKey(options, "visible"))
    {
        widget->setVisible(json->getBoolValue(options, "visible"));
    }
    widget->setZOrder(json->getIntValue(options, "ZOrder"));
    // The layout parameter goes last, and it replaces the widget's parameter only when the
    // object's type is 1 or 2.
    if (json->hasKey(options, "layoutParameter"))
    {
        setLayoutParameterFromJson(widget, json->getSubValue(options, "layoutParameter"));
    }
}

void WidgetReader::setLayoutParameterFromJson(ui::Widget* widget, const rapidjson::Value& parameter)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    ui::LayoutParameter* layoutParameter = nullptr;
    // Only types 1 and 2 build a parameter; for any other value the default branch returns before
    // the margins are read, leaving the widget's layout parameter as it was.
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
    // Margins are read left, top, right, bottom, with "marginDown" giving the bottom edge.
    layoutParameter->setMargin(
        ui::Margin(json->getFloatValue(parameter, "marginLeft"), json->getFloatValue(parameter, "marginTop"),
                   json->getFloatValue(parameter, "marginRight"), json->getFloatValue(parameter, "marginDown")));
    widget->setLayoutParameter(layoutParameter);
}

void WidgetReader::setColorPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    // An absent opacity reads as 255, fully opaque; only the low 8 bits of a stored value count,
    // so 300 gives 44.
    widget->setOpacity(byteValue(options, "opacity", 255));
    setColorAnchorAndFlipsFromJson(widget, options);
}

void WidgetReader::setColorAnchorAndFlipsFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // The colour changes only when all three components are present; with one missing the widget
    // keeps its current colour, so the 0 defaults below never take effect.
    if (json->hasKey(options, "colorR") && json->hasKey(options, "colorG") && json->hasKey(options, "colorB"))
    {
        widget->setColor(klColor3B{byteValue(options, "colorR", 0), byteValue(options, "colorG", 0),
                                   byteValue(options, "colorB", 0)});
    }
    // A widget whose type is 0 defaults to the centred anchor (0.5, 0.5); any other type defaults
    // to (0, 0).
    const float anchorDefault = widget->getWidgetType() == 0 ? 0.5f : 0.0f;
    widget->setAnchorPoint(KLPoint(json->getFloatValue(options, "anchorPointX", anchorDefault),
                                   json->getFloatValue(options, "anchorPointY", anchorDefault)));
    widget->setFlippedX(json->getBoolValue(options, "flipX"));
    widget->setFlippedY(json->getBoolValue(options, "flipY"));
}

void WidgetReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    // Size and position keys are handled here, each changing one component and keeping the other
    // from the widget's current value: "width" 100 then "height" 50 leaves the size at (100, 50)
    // in two steps. Colour, anchor, flip, opacity and adaptScreen keys are skipped, and the rest
    // go to setCommonPropertyFromBinary, whose false result for an unknown key is ignored.
    forEachBinaryOption(
        loader, options,
        [&](LoomNode* child, const std::string& key, const std::string& value)
        {
            if (key == "sizePercentX")
            {
                widget->setSizePercent(KLPoint(valueToFloat(value), widget->getSizePercent().y));
            }
            else if (key == "sizePercentY")
            {
                widget->setSizePercent(KLPoint(widget->getSizePercent().x, valueToFloat(value)));
            }
            else if (key == "positionPercentX")
            {
                widget->setPositionPercent(KLPoint(valueToFloat(value), widget->getPositionPercent().y));
            }
            else if (key == "positionPercentY")
            {
                widget->setPositionPercent(KLPoint(widget->getPositionPercent().x, valueToFloat(value)));
            }
            else if (key == "width")
            {
                widget->setSize(KLSize(valueToFloat(value), widget->getSize().height));
            }
            else if (key == "height")
            {
                widget->setSize(KLSize(widget->getSize().width, valueToFloat(value)));
            }
            else if (key == "x")
            {
                widget->setPosition(KLPoint(valueToFloat(value), widget->getPosition().y));
            }
            else if (key == "y")
            {
                widget->setPosition(KLPoint(widget->getPosition().x, valueToFloat(value)));
            }
            else if (key != "adaptScreen" && key != "opacity" && key != "colorR" && key != "colorG" &&
                     key != "colorB" && key != "flipX" && key != "flipY" && key != "anchorPointX" &&
                     key != "anchorPointY")
            {
                // The rest of this entry's keys act at once, as in a reader's walk.
                setCommonPropertyFromBinary(widget, loader, child, key, value);
            }
        });
}

// Size and position percentages, width, height, x, y, adaptScreen, opacity, colour and anchor
// point are only recorded in the member fields and reach the widget in endBinaryProperties, so
// they need beginBinaryProperties before the walk and endBinaryProperties after it; every other
// matched key calls the widget's setter at once, and an empty name becomes "default".
bool WidgetReader::setCommonPropertyFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* child,
                                               const std::string& key, const std::string& value)
{
    if (key == "ignoreSize")
        widget->setIgnoreSize(valueToBool(value));
    else if (key == "sizeType")
        widget->setSizeType(valueToInt(value));
    else if (key == "positionType")
        widget->setPositionType(valueToInt(value));
    else if (key == "sizePercentX")
        m_fSizePercentX = valueToFloat(value);
    else if (key == "sizePercentY")
        m_fSizePercentY = valueToFloat(value);
    else if (key == "positionPercentX")
        m_fPositionPercentX = valueToFloat(value);
    else if (key == "positionPercentY")
        m_fPositionPercentY = valueToFloat(value);
    else if (key == "adaptScreen")
        m_isAdaptScreen = valueToBool(value);
    else if (key == "width")
        m_fWidth = valueToFloat(value);
    else if (key == "height")
        m_fHeight = valueToFloat(value);
    else if (key == "tag")
        widget->setTag(valueToInt(value));
    else if (key == "actiontag")
        widget->setActionTag(valueToInt(value));
    else if (key == "touchAble")
        widget->setTouchEnabled(valueToBool(value));
    else if (key == "name")
        widget->setName(value.empty() ? "default" : value.c_str());
    else if (key == "x")
        m_position.x = valueToFloat(value);
    else if (key == "y")
        m_position.y = valueToFloat(value);
    else if (key == "scaleX")
        widget->setScaleX(valueToFloat(value));
    else if (key == "scaleY")
        widget->setScaleY(valueToFloat(value));
    else if (key == "rotation")
        widget->setRotation(valueToFloat(value));
    else if (key == "visible")
        widget->setVisible(valueToBool(value));
    else if (key == "ZOrder")
        widget->setZOrder(valueToInt(value));
    else if (key == "layoutParameter")
        setLayoutParameterFromBinary(widget, loader, child);
    else if (key == "opacity")
        m_nOpacity = valueToInt(value);
    else if (key == "colorR")
        m_color.r = byteFromText(value);
    else if (key == "colorG")
        m_color.g = byteFromText(value);
    else if (key == "colorB")
        m_color.b = byteFromText(value);
    else if (key == "flipX")
        widget->setFlippedX(valueToBool(value));
    else if (key == "flipY")
        widget->setFlippedY(valueToBool(value));
    else if (key == "anchorPointX")
        m_originalAnchorPoint.x = valueToFloat(value);
    else if (key == "anchorPointY")
        m_originalAnchorPoint.y = valueToFloat(value);
    else
        return false;
    // Reached only when one of the branches above matched, letting a caller try its own keys on
    // false.
    return true;
}

void WidgetReader::setLayoutParameterFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* parameter)
{
    // Both kinds are created before the walk because "type" may come after "gravity", "align" or
    // the names in file order; each key fills its own kind, and the type picks one at the end.
    ui::LinearLayoutParameter* linear = ui::LinearLayoutParameter::create();
    ui::RelativeLayoutParameter* relative = ui::RelativeLayoutParameter::create();
    ui::Margin margin;
    // Stays -1 when the node has no "type" key, and then neither parameter is attached.
    int type = -1;
    forEachBinaryOption(loader, parameter,
                        [&](LoomNode*, const std::string& key, const std::string& value)
                        {
                            if (key == "type")
                                type = valueToInt(value);
                            else if (key == "gravity")
                                linear->setGravity(valueToInt(value));
                            else if (key == "relativeName")
                                relative->setRelativeName(value.c_str());
                            else if (key == "relativeToName")
                                relative->setRelativeToWidgetName(value.c_str());
                            else if (key == "align")
                                relative->setAlign(valueToInt(value));
                            else if (key == "marginLeft")
                                margin.left = valueToFloat(value);
                            else if (key == "marginTop")
                                margin.top = valueToFloat(value);
                            else if (key == "marginRight")
                                margin.right = valueToFloat(value);
                            else if (key == "marginDown")
                                margin.bottom = valueToFloat(value);
                        });
    // The margins go on both, so whichever one is attached carries them.
    linear->setMargin(margin);
    relative->setMargin(margin);
    // For a type other than 1 or 2 the widget keeps the layout parameter it had.
    if (type == 2)
    {
        widget->setLayoutParameter(relative);
    }
    else if (type == 1)
    {
        widget->setLayoutParameter(linear);
    }
}

void WidgetReader::beginBinaryProperties(ui::Widget* widget)
{
    // Width and height are seeded from the custom size, not the current size, so
    // endBinaryProperties gives back the stored custom size when a node has no size keys.
    m_position = widget->getPosition();
    // White is put on the widget at once as well as in the field, so a node without colour keys
    // leaves the widget white.
    m_color = klColor3B{255, 255, 255};
    widget->setColor(m_color);
    m_nOpacity = widget->getOpacity();
    m_originalAnchorPoint = widget->getAnchorPoint();
    m_fSizePercentX = widget->getSizePercent().x;
    m_fSizePercentY = widget->getSizePercent().y;
    m_fPositionPercentX = widget->getPositionPercent().x;
    m_fPositionPercentY = widget->getPositionPercent().y;
    m_fWidth = widget->getCustomSize().width;
    m_fHeight = widget->getCustomSize().height;
    m_isAdaptScreen = false;
}

void WidgetReader::endBinaryProperties(ui::Widget* widget)
{
    // Applied in a fixed order: percentages, then opacity and colour, then size, anchor point and
    // finally position.
    widget->setPositionPercent(KLPoint(m_fPositionPercentX, m_fPositionPercentY));
    widget->setSizePercent(KLPoint(m_fSizePercentX, m_fSizePercentY));
    // adaptScreen replaces any stored width and height with the window size, whatever the node
    // gave.
    if (m_isAdaptScreen)
    {
        const KLSize window = KLDirector::sharedDirector()->getWinSize();
        m_fWidth = window.width;
        m_fHeight = window.height;
    }
    // Only the low 8 bits of the opacity count; 511 gives 255 and 256 gives 0.
    widget->setOpacity(static_cast<GLubyte>(m_nOpacity & 0xFF));
    widget->setColor(m_color);
    widget->setSize(KLSize(m_fWidth, m_fHeight));
    widget->setAnchorPoint(m_originalAnchorPoint);
    widget->setPosition(m_position);
}

GLubyte WidgetReader::byteFromText(const std::string& text)
{
    // Negative values wrap: "-1" gives 255, and "256" gives 0.
    return static_cast<GLubyte>(valueToInt(text) & 0xFF);
}

int WidgetReader::resourceTypeFromBinary(LoomLoader* loader, LoomNode* resource)
{
    // The type is the third child, so a null node or one with fewer than three children reads as
    // type 0.
    if (resource == nullptr || resource->GetChildCount() < 3)
    {
        return 0;
    }
    return valueToInt(resource->GetChildArray(loader)[2].GetValue(loader));
}

int WidgetReader::valueToInt(const std::string& text)
{
    // strtol reaches further than int (and says when even long cannot hold the number), so that
    // a number beyond int is seen instead of being cut down to some other value.
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // errno is cleared just before the call, so only this strtol can leave ERANGE. A text with no
    // leading number gives 0, trailing text is ignored ("12px" gives 12), and "3000000000" gives 0
    // whether long is 32 or 64 bits wide.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
    {
        return 0;
    }
    return static_cast<int>(value);
}

float WidgetReader::valueToFloat(const std::string& text)
{
    // strtod accepts "inf" and "nan", which are rejected as not finite; "1e39" parses as a double
    // but exceeds FLT_MAX and also gives 0.
    const double value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX))
    {
        return 0.0f;
    }
    return static_cast<float>(value);
}

bool WidgetReader::valueToBool(const std::string& text)
{
    // Goes through valueToInt, so "1" and "1.5" are true while "true", "2" and an empty text are
    // false.
    return valueToInt(text) == 1;
}

bool WidgetReader::readCapInsetFromBinary(const std::string& key, const std::string& value, KLRect* capInsets)
{
    // The two arrays pair by index, so key i writes field i, and capInsets must not be null; each
    // call sets one field and leaves the other three as they were.
    float* const fields[] = {&capInsets->origin.x, &capInsets->origin.y, &capInsets->size.width,
                             &capInsets->size.height};
    const char* const keys[] = {"capInsetsX", "capInsetsY", "capInsetsWidth", "capInsetsHeight"};
    for (int i = 0; i < 4; ++i)
    {
        if (key == keys[i])
        {
            *fields[i] = valueToFloat(value);
            return true;
        }
    }
    return false;
}

std::string WidgetReader::getResourcePathFromBinary(LoomLoader* loader, LoomNode* resource, int resourceType)
{
    // A node without children names no path.
    if (resource == nullptr || resource->GetChildCount() < 1)
    {
        return std::string();
    }
    const std::string path = resource->GetChildArray(loader)[0].GetValue(loader);
    // A path under 3 characters counts as no path, so "a" returns empty even for type 0.
    if (path.size() < 3)
    {
        return std::string();
    }
    switch (resourceType)
    {
    case 0:
        // Type 0 is joined to the folder of the layout file being read, so "ui/" and "btn.png"
        // give "ui/btn.png".
        return GUIReader::sharedReader()->getFilePath() + path;
    case 1:
        return path;
    default:
        return std::string();
    }
}

// The type is stored before the path is looked up, so the caller gets it even when the returned
// name is empty.
std::string WidgetReader::imageNameFromBinary(LoomLoader* loader, LoomNode* resource, int* resourceType)
{
    *resourceType = resourceTypeFromBinary(loader, resource);
    return getResourcePathFromBinary(loader, resource, *resourceType);
}

std::string WidgetReader::imageName(const rapidjson::Value& options, const char* key, const std::string& folder,
                                    int* resourceType)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const rapidjson::Value& resource = json->getSubValue(options, key);
    // An absent type reads as 0, a file, and it is reported to the caller even when the path turns
    // out empty.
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
    // As in byteFromText, only the low 8 bits of the integer count, so 256 gives 0.
    return static_cast<GLubyte>(JsonValueHelper::sharedHelper()->getIntValue(options, key, def) & 0xFF);
}

} // namespace extension
} // namespace kiln
