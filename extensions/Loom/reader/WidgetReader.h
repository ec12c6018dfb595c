#pragma once
// The base of the widget readers: one shared instance per reader class, registered with the
// object factory under the widget class name followed by "Reader". It applies the properties
// every widget has (size and position models, tags, name, transform, visibility, order, layout
// parameter; then opacity, colour, anchor point and flips) and holds the values that the binary
// form collects for one widget and applies at its end. Main thread only; one widget at a time.

#include "extensions/Loom/reader/WidgetReaderProtocol.h"
#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"
#include "kiln/base/KLTypes.h"

#include <rapidjson/document.h>

#include <string>

namespace kiln
{
namespace extension
{

class WidgetReader : public KLObject, public WidgetReaderProtocol
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static WidgetReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void setColorPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options);
    // Filled in with the binary layout files.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

    // The binary form's deferred values around one walk; filled in with the binary layout files.
    void beginBinaryProperties(ui::Widget* widget);
    void endBinaryProperties(ui::Widget* widget);

    // Binary values are text: C's atoi and atof; a bool is true only for the integer value 1.
    static int valueToInt(const std::string& text);
    static float valueToFloat(const std::string& text);
    static bool valueToBool(const std::string& text);
    // The path to load for a binary resource node; filled in with the binary layout files.
    std::string getResourcePathFromBinary(LoomLoader* loader, LoomNode* resource, int resourceType);

    // The image that a resource object of the options ({"resourceType", "path"}) names: type 0
    // a file, `folder` followed by the path; type 1 a sprite-frame name, the path as it stands.
    // Empty when there is nothing to load (an absent or empty path, or any other type).
    static std::string imageName(const rapidjson::Value& options, const char* key, const std::string& folder,
                                 int* resourceType);
    // An integer option as a colour component: its low 8 bits.
    static GLubyte byteValue(const rapidjson::Value& options, const char* key, int def);
    // The "layoutParameter" object: type 1 linear (gravity), 2 relative (names, align), with
    // margins; any other type sets nothing.
    static void setLayoutParameterFromJson(ui::Widget* widget, const rapidjson::Value& parameter);

protected:
    WidgetReader();

    float m_fSizePercentX = 0.0f;
    float m_fSizePercentY = 0.0f;
    float m_fPositionPercentX = 0.0f;
    float m_fPositionPercentY = 0.0f;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    klColor3B m_color{255, 255, 255};
    int m_nOpacity = 0;
    KLPoint m_position;
    bool m_isAdaptScreen = false;
    KLPoint m_originalAnchorPoint;

private:
    WidgetReader(const WidgetReader&) = delete;
    WidgetReader& operator=(const WidgetReader&) = delete;
};

} // namespace extension
} // namespace kiln
