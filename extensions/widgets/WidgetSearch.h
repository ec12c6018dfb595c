#pragma once
// Stateless searches of a widget tree. They walk the widget children lists only, never hosted
// nodes or renderers.

namespace kiln
{
namespace ui
{

class Widget;

class WidgetSearch
{
public:
    // Depth first, pre-order, the root included: the first widget with the name; null for none
    // or a null root.
    static Widget* findWidgetByName(Widget* root, const char* name);
    // The same walk, comparing the action tag.
    static Widget* findWidgetByActionTag(Widget* root, int tag);
    // Among the direct widget children only: the first whose relative parameter carries the
    // relative name.
    static Widget* findWidgetByRelativeName(Widget* root, const char* name);
};

} // namespace ui
} // namespace kiln
