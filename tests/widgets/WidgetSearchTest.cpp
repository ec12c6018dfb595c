/*
 * Checks the WidgetSearch lookups against a small widget tree that the fixture rebuilds for each
 * test. The lookup by name and by action tag walks depth-first in pre-order, so the first match in
 * child order wins and the root is a candidate. The lookup by relative name looks only at the
 * root's direct children that carry a relative layout parameter. Every lookup gives null for a
 * null root. TouchGroup's getWidgetByName searches the widgets added to the group. After each test
 * TearDown pops the shared pool manager.
 */
#include "extensions/widgets/WidgetSearch.h"
#include "extensions/widgets/LayoutParameter.h"
#include "extensions/widgets/TouchGroup.h"
#include "extensions/widgets/Widget.h"
#include "kiln/base/KLAutoreleasePool.h"

#include <gtest/gtest.h>

using namespace kiln;
using namespace kiln::ui;

namespace
{

// Makes an autoreleased widget with the given name and action tag and attaches it only when a
// parent is given, as for the root. The default tag of 0 is the widget default, so
// findWidgetByActionTag(root, 0) returns the root.
Widget* add(Widget* parent, const char* name, int actionTag = 0)
{
    Widget* widget = Widget::create();
    widget->setName(name);
    widget->setActionTag(actionTag);
    if (parent != nullptr)
    {
        parent->addChild(widget);
    }
    return widget;
}

// findWidgetByRelativeName matches against the name stored in a RelativeLayoutParameter, so a
// widget without one cannot be found by relative name.
void giveRelativeName(Widget* widget, const char* name)
{
    RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
    parameter->setRelativeName(name);
    widget->setLayoutParameter(parameter);
}

// root ─┬─ a ─── twin (deep)
//       ├─ twin (shallow, later sibling of a)
//       └─ b
class WidgetSearchTest : public ::testing::Test
{
protected:
    // The order of children matters. a is added before shallowTwin, so the pre-order walk reaches
    // deepTwin, a grandchild, before the shallower shallowTwin. Both twins share the name "twin"
    // and action tag 2, which tells depth-first order from breadth-first.
    void SetUp() override
    {
        root = add(nullptr, "root");
        a = add(root, "a", 1);
        deepTwin = add(a, "twin", 2);
        shallowTwin = add(root, "twin", 2);
        b = add(root, "b", 3);
    }
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }

    Widget* root = nullptr;
    Widget* a = nullptr;
    Widget* deepTwin = nullptr;
    Widget* shallowTwin = nullptr;
    Widget* b = nullptr;
};

} // namespace

TEST_F(WidgetSearchTest, PreOrderFindsTheFirstMatchAndTheRootItself)
{
    EXPECT_EQ(WidgetSearch::findWidgetByName(root, "twin"), deepTwin);
    EXPECT_EQ(WidgetSearch::findWidgetByName(root, "b"), b);
    EXPECT_EQ(WidgetSearch::findWidgetByName(root, "root"), root);
    EXPECT_EQ(WidgetSearch::findWidgetByName(root, "nobody"), nullptr);
    EXPECT_EQ(WidgetSearch::findWidgetByActionTag(root, 2), deepTwin);
    EXPECT_EQ(WidgetSearch::findWidgetByActionTag(root, 3), b);
    // The root is checked first and has tag 0, so a search for 0 stops there.
    EXPECT_EQ(WidgetSearch::findWidgetByActionTag(root, 0), root);
    // getChildByName also descends, returning the grandchild deepTwin. From a, "b" is null because
    // b is a's sibling, outside a's subtree.
    EXPECT_EQ(root->getChildByName("twin"), deepTwin);
    EXPECT_EQ(a->getChildByName("b"), nullptr);

    // A widget still named "default", the name every new widget gets, is found like any other.
    Widget* unnamed = add(b, "default");
    EXPECT_EQ(WidgetSearch::findWidgetByName(b, "default"), unnamed);
}

TEST_F(WidgetSearchTest, RelativeNameLooksOnlyAtDirectChildrenWithARelativeParameter)
{
    // deepTwin is a grandchild, so its relative name is never seen. b then gets a linear
    // parameter, which is passed over, and only shallowTwin, a direct child with a relative
    // parameter, matches "r". An empty name matches nothing.
    giveRelativeName(deepTwin, "r");
    EXPECT_EQ(WidgetSearch::findWidgetByRelativeName(root, "r"), nullptr);
    b->setLayoutParameter(LinearLayoutParameter::create());
    giveRelativeName(shallowTwin, "r");
    EXPECT_EQ(WidgetSearch::findWidgetByRelativeName(root, "r"), shallowTwin);
    EXPECT_EQ(WidgetSearch::findWidgetByRelativeName(root, ""), nullptr);
}

TEST_F(WidgetSearchTest, NullRootsFindNothing)
{
    EXPECT_EQ(WidgetSearch::findWidgetByName(nullptr, "a"), nullptr);
    EXPECT_EQ(WidgetSearch::findWidgetByActionTag(nullptr, 0), nullptr);
    EXPECT_EQ(WidgetSearch::findWidgetByRelativeName(nullptr, "a"), nullptr);
}

TEST_F(WidgetSearchTest, TouchGroupSearchesFromItsRoot)
{
    // addWidget puts root under the group, so lookups reach b. clear removes it again, and the
    // same lookup then gives null.
    TouchGroup* group = TouchGroup::create();
    ASSERT_NE(group, nullptr);
    group->addWidget(root);
    EXPECT_EQ(group->getWidgetByName("b"), b);
    EXPECT_EQ(group->getWidgetByName("nobody"), nullptr);
    group->clear();
    EXPECT_EQ(group->getWidgetByName("b"), nullptr);
}
