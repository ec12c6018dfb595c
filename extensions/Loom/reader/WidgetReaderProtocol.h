#pragma once
// What a layout walk asks of a widget reader: apply one widget's options, from a JSON
// "options" object or from an options node of the binary export. A reader made by the object
// factory is used only through this interface.

#include <rapidjson/document.h>

namespace kiln
{
namespace ui
{
class Widget;
}

namespace extension
{

class LoomLoader;
class LoomNode;

class WidgetReaderProtocol
{
public:
    virtual void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) = 0;

protected:
    // Readers are shared instances that nobody deletes through this interface.
    ~WidgetReaderProtocol() = default;
};

} // namespace extension
} // namespace kiln
