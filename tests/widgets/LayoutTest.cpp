/*
 * Tests layouts without drawing: the defaults of a new layout, the background fill layers kept as
 * node children apart from the widget children, and how a layout type hands layout parameters to
 * children. It also checks where linear, relative and absolute arrangements put children. The
 * arrangement cases are table-driven. Each Child records a size, anchor, parameter and expected
 * position, makeChild turns it into a widget, and a visit runs the arrangement. The last test
 * shows that a visit rearranges only after something has marked the layout dirty.
 */
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/LayoutParameter.h"
#include "extensions/widgets/Widget.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/nodes/KLLayer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::ui;
using ::testing::ElementsAre;

namespace
{

class LayoutTest : public ::testing::Test
{
protected:
    // Pops the pool that holds the autoreleased layouts and widgets made during the test.
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

// The layout's own node children that are fill layers, as "colour" or "gradient".
std::vector<std::string> fills(Layout* layout)
{
    std::vector<std::string> kinds;
    KLObject* object = nullptr;
    // Walks KLNode's own child list, which holds the fill layers that the widget child list leaves
    // out.
    KLARRAY_FOREACH(layout->KLNode::getChildren(), object)
    {
        // Tested before the colour type, so a gradient layer is reported as a gradient even if it
        // also casts to KLLayerColor.
        if (dynamic_cast<KLLayerGradient*>(object) != nullptr)
        {
            kinds.push_back("gradient");
        }
        else if (dynamic_cast<KLLayerColor*>(object) != nullptr)
        {
            kinds.push_back("colour");
        }
    }
    return kinds;
}

// One child of an arranged layout: its size, anchor and layout parameter, where it starts and
// where the arrangement must put it.
struct Child
{
    KLSize size;
    KLPoint anchor;
    // Gravity for linear layouts, align code for relative ones.
    int code;
    Margin margin;
    // The name this child goes by, and the name of the sibling it is placed against; empty for
    // none.
    const char* relativeName;
    const char* relativeTo;
    // The position expected after the visit; kStart where the layout must leave the child alone,
    // as in the cycle and absolute cases.
    KLPoint expected;
};

// Each child starts here, so a child left unmoved is seen at (7, 7).
const KLPoint kStart(7.0f, 7.0f);
const KLPoint kMid(0.5f, 0.5f);

// Linear children carry no names. Example: in the 100-high vertical case, a 20-high centred child
// with top margin 5 sits at y = 100 - 5 - 10 = 85 and x = 25, half its width. The next child
// starts below the first's bottom at 75 and both margins: 75 - 5 - 5 - 10 = 55.
Child linear(KLSize size, KLPoint anchor, int gravity, Margin margin, KLPoint expected)
{
    return Child{size, anchor, gravity, margin, "", "", expected};
}

// Defaults: a 20 × 10 child with margins left 1, top 2, right 3 and bottom 4, anchored at its
// centre. In a 200 × 100 layout, the top-left placement of codes 0 and 1 gives x = 1 + 10 = 11 and
// y = 100 - 2 - 5 = 93; the bottom-right one of code 9 gives 200 - 3 - 10 = 187 and 4 + 5 = 9.
Child relative(int align, const char* name, const char* to, KLPoint expected, KLSize size = KLSize(20, 10),
               Margin margin = Margin(1, 2, 3, 4))
{
    return Child{size, kMid, align, margin, name, to, expected};
}

struct Arrangement
{
    const char* name;
    int type;
    KLSize layout;
    // Children in the order they are added. Some relative cases list a child before the sibling it
    // names, to show that order does not matter. For example, y lands at (90, 85): its left edge
    // is on s's left at 80, plus half its width, and its top is on s's bottom at 90, so 90 - 5 =
    // 85. Then x sits under y at 75.
    std::vector<Child> children;
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const Arrangement& a)
{
    return out << a.name;
}

Widget* makeChild(const Child& spec, int layoutType)
{
    Widget* child = Widget::create();
    // Without this, the size set next would not be the size used, as the new-layout test shows.
    child->setIgnoreSize(false);
    child->setSize(spec.size);
    child->setAnchorPoint(spec.anchor);
    child->setPosition(kStart);
    // Relative layouts read relative parameters; every other type gets linear ones, including
    // absolute, whose children stay put anyway.
    if (layoutType == LAYOUT_RELATIVE)
    {
        RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
        parameter->setAlign(spec.code);
        parameter->setRelativeName(spec.relativeName);
        parameter->setRelativeToWidgetName(spec.relativeTo);
        parameter->setMargin(spec.margin);
        child->setLayoutParameter(parameter);
    }
    else
    {
        LinearLayoutParameter* parameter = LinearLayoutParameter::create();
        parameter->setGravity(spec.code);
        parameter->setMargin(spec.margin);
        child->setLayoutParameter(parameter);
    }
    return child;
}

class ArrangementTest : public LayoutTest, public ::testing::WithParamInterface<Arrangement>
{
};

} // namespace

TEST_F(LayoutTest, NewLayoutIsAnEmptyContainerAnchoredAtItsCorner)
{
    Layout* layout = Layout::create();
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->getAnchorPoint().equals(KLPointZero));
    EXPECT_TRUE(layout->getSize().equals(KLSizeZero));
    EXPECT_EQ(layout->getLayoutType(), LAYOUT_ABSOLUTE);
    EXPECT_EQ(layout->getWidgetType(), WIDGET_TYPE_CONTAINER);
    EXPECT_EQ(layout->getDescription(), "Layout");
    EXPECT_FALSE(layout->isClippingEnabled());
    EXPECT_FALSE(layout->isBackGroundImageScale9Enabled());
    // Counts KLNode's children, fill layers included, so zero also means no background layer
    // exists yet.
    EXPECT_EQ(layout->KLNode::getChildrenCount(), 0u);
    // Not ignoring its size: a size set is the size used, and the node's content size follows.
    layout->setSize(KLSize(30.0f, 20.0f));
    EXPECT_TRUE(layout->getSize().equals(KLSize(30.0f, 20.0f)));
    EXPECT_TRUE(layout->KLNode::getContentSize().equals(KLSize(30.0f, 20.0f)));
}

TEST_F(LayoutTest, FillLayersFollowTheColourType)
{
    Layout* layout = Layout::create();
    layout->setSize(KLSize(30.0f, 20.0f));
    layout->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    EXPECT_THAT(fills(layout), ElementsAre("colour"));
    layout->setBackGroundColorType(LAYOUT_COLOR_GRADIENT);
    EXPECT_THAT(fills(layout), ElementsAre("gradient"));
    layout->setBackGroundColorType(LAYOUT_COLOR_NONE);
    EXPECT_TRUE(fills(layout).empty());
    // 7 is none of the named colour types; it removes the gradient and adds nothing.
    layout->setBackGroundColorType(7);
    EXPECT_TRUE(fills(layout).empty());

    // Colour and opacity set while no layer exists are kept and applied when the next solid layer
    // is made.
    layout->setBackGroundColor(klColor3BMake(1, 2, 3));
    layout->setBackGroundColorOpacity(40);
    layout->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    auto* colour = static_cast<KLLayerColor*>(layout->KLNode::getChildren()->objectAtIndex(0));
    EXPECT_EQ(colour->getColor().b, 3);
    EXPECT_EQ(colour->getOpacity(), 40);
    // The fill gets a negative z order, so it draws before children at z 0 or above.
    EXPECT_EQ(colour->getZOrder(), -2);
    EXPECT_TRUE(colour->getContentSize().equals(KLSize(30.0f, 20.0f)));
    // Resizing the layout resizes the existing layer to match.
    layout->setSize(KLSize(50.0f, 60.0f));
    EXPECT_TRUE(colour->getContentSize().equals(KLSize(50.0f, 60.0f)));
    // Fill layers are no widget children.
    EXPECT_EQ(layout->getChildrenCount(), 0u);
}

TEST_F(LayoutTest, EmptyBackgroundImageNameChangesNothing)
{
    Layout* layout = Layout::create();
    // Both an empty name and null are ignored, so no sprite is added.
    layout->setBackGroundImage("");
    layout->setBackGroundImage(nullptr);
    EXPECT_EQ(layout->KLNode::getChildrenCount(), 0u);
}

TEST_F(LayoutTest, LayoutTypeSuppliesMissingParametersOfItsKind)
{
    Layout* layout = Layout::create();
    Widget* early = Widget::create();
    LinearLayoutParameter* own = LinearLayoutParameter::create();
    early->setLayoutParameter(own);
    layout->addChild(early);
    // The child's own linear parameter is kept when a linear type is set.
    layout->setLayoutType(LAYOUT_LINEAR_HORIZONTAL);
    EXPECT_EQ(early->getLayoutParameter(LAYOUT_PARAMETER_LINEAR), own);
    Widget* late = Widget::create();
    // A child added after the type is set gets a linear parameter made for it, and no relative
    // one.
    layout->addChild(late);
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(late->getLayoutParameter(LAYOUT_PARAMETER_LINEAR)), nullptr);
    EXPECT_EQ(late->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE), nullptr);
    // Switching to relative gives both children a relative parameter, whatever they held before.
    layout->setLayoutType(LAYOUT_RELATIVE);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(early->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE)), nullptr);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(late->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE)), nullptr);
}

TEST_P(ArrangementTest, ChildrenLandWhereTheParametersSay)
{
    const Arrangement& a = GetParam();
    Layout* layout = Layout::create();
    layout->setSize(a.layout);
    layout->setLayoutType(a.type);
    std::vector<Widget*> children;
    for (const Child& spec : a.children)
    {
        children.push_back(makeChild(spec, a.type));
        layout->addChild(children.back());
    }
    // The visit runs the arrangement; nothing before it moves the children from kStart.
    layout->visit();
    for (size_t i = 0; i < children.size(); ++i)
    {
        // A tolerance of 1e-4 allows for float rounding in the computed positions.
        EXPECT_NEAR(children[i]->getPosition().x, a.children[i].expected.x, 1e-4) << "child " << i;
        EXPECT_NEAR(children[i]->getPosition().y, a.children[i].expected.y, 1e-4) << "child " << i;
    }
}

// Gravity traces: in the 200 × 300 vertical case, right gravity puts a 50-wide child at 200 - 25 =
// 175. In the horizontal case, the third child starts at 55 + 40 = 95, so x = 115, and its top
// margin 1 moves its vertical centre from 50 to 49. The cycle case's last child sits under c,
// whose bottom is 95: 95 - 2 - 5 = 88, with x = 90 + 1 + 10 = 101.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ArrangementTest,
    ::testing::Values(
        Arrangement{"VerticalStacksFromTheTopWithMargins",
                    LAYOUT_LINEAR_VERTICAL,
                    KLSize(200, 100),
                    {linear(KLSize(50, 20), kMid, 0, Margin(0, 5, 0, 5), KLPoint(25, 85)),
                     linear(KLSize(50, 20), kMid, 0, Margin(0, 5, 0, 5), KLPoint(25, 55))}},
        Arrangement{
            "VerticalGravity",
            LAYOUT_LINEAR_VERTICAL,
            KLSize(200, 300),
            {linear(KLSize(50, 20), kMid, LINEAR_GRAVITY_RIGHT, Margin(), KLPoint(175, 290)),
             linear(KLSize(50, 20), kMid, LINEAR_GRAVITY_CENTER_HORIZONTAL, Margin(), KLPoint(100, 270)),
             linear(KLSize(50, 20), kMid, LINEAR_GRAVITY_LEFT, Margin(), KLPoint(25, 250)),
             linear(KLSize(50, 20), KLPoint(0, 0), LINEAR_GRAVITY_BOTTOM, Margin(2, 0, 0, 0), KLPoint(2, 220))}},
        Arrangement{"HorizontalStacksFromTheLeft",
                    LAYOUT_LINEAR_HORIZONTAL,
                    KLSize(300, 100),
                    {linear(KLSize(40, 20), kMid, 0, Margin(5, 0, 7, 0), KLPoint(25, 90)),
                     linear(KLSize(40, 20), KLPoint(0, 0), LINEAR_GRAVITY_BOTTOM, Margin(3, 0, 0, 0), KLPoint(55, 0)),
                     linear(KLSize(40, 20), kMid, LINEAR_GRAVITY_CENTER_VERTICAL, Margin(0, 1, 0, 0), KLPoint(115, 49)),
                     linear(KLSize(40, 20), kMid, LINEAR_GRAVITY_RIGHT, Margin(), KLPoint(155, 90))}},
        Arrangement{"RelativeToTheParent",
                    LAYOUT_RELATIVE,
                    KLSize(200, 100),
                    {relative(0, "", "", KLPoint(11, 93)), relative(1, "", "", KLPoint(11, 93)),
                     relative(2, "", "", KLPoint(100, 93)), relative(3, "", "", KLPoint(187, 93)),
                     relative(4, "", "", KLPoint(11, 50)), relative(5, "", "", KLPoint(100, 50)),
                     relative(6, "", "", KLPoint(187, 50)), relative(7, "", "", KLPoint(11, 9)),
                     relative(8, "", "", KLPoint(100, 9)), relative(9, "", "", KLPoint(187, 9)),
                     relative(22, "", "", KLPoint(0, 0)), relative(-1, "", "", KLPoint(0, 0))}},
        // The sibling "s" is centred: left 80, right 120, bottom 90, top 110.
        Arrangement{"RelativeToASibling",
                    LAYOUT_RELATIVE,
                    KLSize(200, 200),
                    {relative(10, "", "s", KLPoint(91, 119)), relative(5, "s", "", KLPoint(100, 100), KLSize(40, 20)),
                     relative(11, "", "s", KLPoint(100, 119)), relative(12, "", "s", KLPoint(107, 119)),
                     relative(13, "", "s", KLPoint(67, 103)), relative(14, "", "s", KLPoint(67, 100)),
                     relative(15, "", "s", KLPoint(67, 99)), relative(16, "", "s", KLPoint(131, 103)),
                     relative(17, "", "s", KLPoint(131, 100)), relative(18, "", "s", KLPoint(131, 99)),
                     relative(19, "", "s", KLPoint(91, 83)), relative(20, "", "s", KLPoint(100, 83)),
                     relative(21, "", "s", KLPoint(107, 83)), relative(10, "", "nobody", KLPoint(1, 4))}},
        Arrangement{"RelativeChainListedBackwards",
                    LAYOUT_RELATIVE,
                    KLSize(200, 200),
                    {relative(19, "x", "y", KLPoint(90, 75), KLSize(20, 10), Margin()),
                     relative(19, "y", "s", KLPoint(90, 85), KLSize(20, 10), Margin()),
                     relative(5, "s", "", KLPoint(100, 100), KLSize(40, 20), Margin())}},
        // Siblings naming each other, or a child naming itself, are left where they were.
        Arrangement{"RelativeCyclesEnd",
                    LAYOUT_RELATIVE,
                    KLSize(200, 200),
                    {relative(10, "p", "q", kStart), relative(10, "q", "p", kStart), relative(16, "me", "me", kStart),
                     relative(5, "c", "", KLPoint(100, 100)), relative(19, "", "c", KLPoint(101, 88))}},
        Arrangement{"AbsoluteNeverMoves",
                    LAYOUT_ABSOLUTE,
                    KLSize(200, 200),
                    {linear(KLSize(50, 20), kMid, LINEAR_GRAVITY_RIGHT, Margin(1, 2, 3, 4), kStart)}}),
    [](const ::testing::TestParamInfo<Arrangement>& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, ArrangesOnlyWhenMarkedDirty)
{
    Layout* layout = Layout::create();
    layout->setSize(KLSize(100.0f, 100.0f));
    layout->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    Widget* child = Widget::create();
    child->setIgnoreSize(false);
    child->setSize(KLSize(20.0f, 20.0f));
    layout->addChild(child);
    layout->visit();
    // (10, 90) puts the 20 × 20 child's centre 10 in from the left and top edges of the 100 × 100
    // layout.
    EXPECT_TRUE(child->getPosition().equals(KLPoint(10.0f, 90.0f)));

    // A child's own size or parameter change does not rearrange.
    child->setPosition(KLPoint(1.0f, 1.0f));
    child->setSize(KLSize(40.0f, 40.0f));
    // Changing the parameter's gravity does not mark the layout dirty either.
    static_cast<LinearLayoutParameter*>(child->getLayoutParameter(LAYOUT_PARAMETER_LINEAR))->setGravity(3);
    layout->visit();
    EXPECT_TRUE(child->getPosition().equals(KLPoint(1.0f, 1.0f)));

    // Setting the same type again marks the layout dirty, so the next visit uses the new size and
    // gravity. (80, 80) is 20 in from the right and top edges, half of the new 40 × 40 size.
    layout->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    layout->visit();
    EXPECT_TRUE(child->getPosition().equals(KLPoint(80.0f, 80.0f)));

    child->setPosition(KLPoint(1.0f, 1.0f));
    // Setting an unchanged size also marks the layout dirty, so the moved child is placed again.
    layout->setSize(KLSize(100.0f, 100.0f));
    layout->visit();
    EXPECT_TRUE(child->getPosition().equals(KLPoint(80.0f, 80.0f)));

    // A disabled layout is not visited, so it does not arrange either.
    child->setPosition(KLPoint(1.0f, 1.0f));
    // The added child would otherwise bring on an arrangement; the check shows the disabled layout
    // skips it.
    layout->addChild(Widget::create());
    layout->setEnabled(false);
    layout->visit();
    EXPECT_TRUE(child->getPosition().equals(KLPoint(1.0f, 1.0f)));
}
