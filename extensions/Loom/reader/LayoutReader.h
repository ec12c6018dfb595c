#pragma once
// Applies a layout's options: size (or the window size), clipping, the background fill and its
// colours, the background image with its tint, opacity and cap insets, and the layout type.
// The scroll, list and page view readers run it first; the default fill colours depend on
// which of those classes the widget is.

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace extension
{

class LayoutReader : public WidgetReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static LayoutReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

protected:
    LayoutReader() = default;
};

} // namespace extension
} // namespace kiln
