#pragma once
// The base of the widget readers: one shared instance per reader class, registered with the
// object factory under the widget class name followed by "Reader". It applies the properties
// every widget has (size and position models, tags, name, transform, visibility, order, layout
// parameter; then opacity, colour, anchor point and flips) and holds the values that the binary
// form collects for one widget and applies at its end. Main thread only; one widget at a time.

#include "extensions/Loom/reader/LoomLoader.h"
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
    // The colour keys after opacity: colour (all three components present), anchor point (0.5
    // for a plain widget, else 0) and flips.
    static void setColorAnchorAndFlipsFromJson(ui::Widget* widget, const rapidjson::Value& options);
    // The binary form's own entry of this base: a subset of the common keys, each applied at once.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

    // The binary form's deferred values around one walk. The start takes the widget's position,
    // opacity and anchor point, makes it white, and also takes its size, percentages and the
    // adapt-screen flag (false), so a node without those keys keeps the widget's own values
    // instead of those of the widget read before it. The end applies them all.
    void beginBinaryProperties(ui::Widget* widget);
    void endBinaryProperties(ui::Widget* widget);

    // Binary values are text: C's atoi and atof; a bool is true only for the integer value 1.
    // A number the result type cannot hold (beyond int; for a float not finite, or beyond float
    // when narrowed) reads as 0, as a text that holds no number does.
    static int valueToInt(const std::string& text);
    static float valueToFloat(const std::string& text);
    static bool valueToBool(const std::string& text);
    // Takes a "capInsetsX/Y/Width/Height" value into the rectangle; false for any other key.
    static bool readCapInsetFromBinary(const std::string& key, const std::string& value, KLRect* capInsets);
    // The path to load for a binary resource node (children by position: path, plist file,
    // resource type): empty for a path shorter than 3 characters; type 0 the layout file's folder
    // followed by the path, type 1 the path, any other type empty.
    std::string getResourcePathFromBinary(LoomLoader* loader, LoomNode* resource, int resourceType);
    // The resource type of such a node: its third child's value, 0 when it has none.
    static int resourceTypeFromBinary(LoomLoader* loader, LoomNode* resource);
    // Both of the above for one node: the name to load (empty when nothing is to be loaded).
    std::string imageNameFromBinary(LoomLoader* loader, LoomNode* resource, int* resourceType);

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

    // Calls fn(child, key, value) for each child of a binary options node in file order, with
    // its name and value text copied. A missing options node has no children.
    template <typename Fn> static void forEachBinaryOption(LoomLoader* loader, LoomNode* options, Fn fn)
    {
        const int count = options != nullptr ? options->GetChildCount() : 0;
        LoomNode* children = count > 0 ? options->GetChildArray(loader) : nullptr;
        for (int i = 0; i < count; ++i)
        {
            LoomNode* child = children + i;
            const std::string key = child->GetName(loader);
            const std::string value = child->GetValue(loader);
            fn(child, key, value);
        }
    }
    // One of the thirty common keys of a binary walk, applied at once or kept pending; false when
    // the key is none of them.
    bool setCommonPropertyFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* child, const std::string& key,
                                     const std::string& value);
    // A binary "layoutParameter" node: type 1 linear, 2 relative, margins on both.
    static void setLayoutParameterFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* parameter);
    // A binary integer value as a colour component: its low 8 bits.
    static GLubyte byteFromText(const std::string& text);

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
