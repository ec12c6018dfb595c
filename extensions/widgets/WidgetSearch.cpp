/*
 * The name and action-tag searches share one recursive pre-order walk and differ only in the
 * predicate they pass. The relative-name search looks at a single level of children and never
 * recurses.
 */
#include "extensions/widgets/WidgetSearch.h"

#include "extensions/widgets/LayoutParameter.h"
#include "extensions/widgets/Widget.h"
#include "kiln/base/KLArray.h"

#include <cstring>

namespace kiln
{
namespace ui
{

namespace
{
// Children are tried in their list order, and the first match ends every level of the recursion;
// the recursion depth equals the tree's depth.
template <typename Matches> Widget* findPreOrder(Widget* root, const Matches& matches)
{
    if (root == nullptr)
    {
        return nullptr;
    }
    if (matches(root))
    {
        return root;
    }
    KLObject* object = nullptr;
    KLARRAY_FOREACH(root->getChildren(), object)
    {
        if (Widget* found = findPreOrder(static_cast<Widget*>(object), matches))
        {
            return found;
        }
    }
    return nullptr;
}
} // namespace

Widget* WidgetSearch::findWidgetByName(Widget* root, const char* name)
{
    // A null name would make strcmp fail, so it returns null before any walk.
    if (name == nullptr)
    {
        return nullptr;
    }
    return findPreOrder(root, [name](Widget* widget) { return std::strcmp(widget->getName(), name) == 0; });
}

Widget* WidgetSearch::findWidgetByActionTag(Widget* root, int tag)
{
    return findPreOrder(root, [tag](Widget* widget) { return widget->getActionTag() == tag; });
}

Widget* WidgetSearch::findWidgetByRelativeName(Widget* root, const char* name)
{
    if (root == nullptr || name == nullptr)
    {
        return nullptr;
    }
    KLObject* object = nullptr;
    KLARRAY_FOREACH(root->getChildren(), object)
    {
        Widget* child = static_cast<Widget*>(object);
        // The dynamic_cast skips children with no relative parameter or with one of another kind.
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
        if (parameter != nullptr && std::strcmp(parameter->getRelativeName(), name) == 0)
        {
            return child;
        }
    }
    return nullptr;
}

} // namespace ui
} // namespace kiln
