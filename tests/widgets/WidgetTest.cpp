/*
 * Tests the Widget base and several subclasses. A widget keeps its widget children apart from
 * hosted nodes, and addChild rejects some children. Removal made through the KLNode interface
 * still reaches the widget list. Enabled state cascades down, and z-order sorting happens during
 * visit. Layout parameters are kept one per kind, the press looks follow bright and focus, cloning
 * copies a widget and its subtree, and percent size and position resolve once the widget runs
 * under a sized parent. Further tests cover hit testing, clipping ancestors and the image files
 * reported by each loader. namesOf turns child lists into comparable name vectors, and Stage
 * supplies a sized parent node and drives onEnter and onExit.
 */
#include "extensions/widgets/Widget.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/CheckBox.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/LabelAtlas.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/LayoutParameter.h"
#include "extensions/widgets/LoadingBar.h"
#include "extensions/widgets/Slider.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLString.h"
#include "kiln/sprites/KLSprite.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::ui;
using kiln::test::Log;
using kiln::test::ProbeWidget;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// Casts every element to Widget without checking, so pass only widget lists such as getChildren,
// never an array that may hold sprites or plain nodes.
std::vector<std::string> namesOf(KLArray* widgets)
{
    std::vector<std::string> names;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(widgets, object)
    {
        names.push_back(static_cast<Widget*>(object)->getName());
    }
    return names;
}

Widget* named(const char* name)
{
    Widget* widget = Widget::create();
    widget->setName(name);
    return widget;
}

// A widget with a parent node of the given content size, entered as the stage would.
struct Stage
{
    // Retains the root so it stays alive for the test's scope whatever the pool does. Percent size
    // and position are worked out against the parent when the tree enters, so tests call enter
    // after building the tree.
    explicit Stage(KLSize size) : root(KLNode::create())
    {
        root->retain();
        root->setContentSize(size);
    }
    // Calls onExit before the final release, so entered widgets get their exit callback before the
    // root goes away.
    ~Stage()
    {
        root->onExit();
        root->release();
    }
    void enter() { root->onEnter(); }
    KLNode* root;
};

class WidgetTest : public ::testing::Test
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

} // namespace

TEST_F(WidgetTest, NewWidgetHasTheDocumentedDefaults)
{
    Widget* widget = Widget::create();
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->getName(), "default");
    EXPECT_EQ(widget->getActionTag(), 0);
    EXPECT_EQ(widget->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(widget->getAnchorPoint().y, 0.5f);
    EXPECT_TRUE(widget->getSize().equals(KLSizeZero));
    // The channel sum reaches 3 × 255 only if each of r, g and b is 255, that is, white.
    EXPECT_EQ(widget->getColor().r + widget->getColor().g + widget->getColor().b, 3 * 255);
    EXPECT_EQ(widget->getOpacity(), 255);
    EXPECT_TRUE(widget->isEnabled());
    EXPECT_TRUE(widget->isBright());
    EXPECT_FALSE(widget->isTouchEnabled());
    EXPECT_EQ(widget->getWidgetType(), WIDGET_TYPE_WIDGET);
    EXPECT_EQ(widget->getDescription(), "Widget");
    // The base has no separate renderer, so it answers with itself.
    EXPECT_EQ(widget->getVirtualRenderer(), widget);
    EXPECT_EQ(widget->getChildrenCount(), 0u);
    // The widget base never gives the node a content size.
    EXPECT_TRUE(widget->KLNode::getContentSize().equals(KLSizeZero));
}

TEST_F(WidgetTest, WidgetChildrenAndHostedNodesAreSeparateLists)
{
    Widget* parent = named("parent");
    Widget* a = named("a");
    Widget* b = named("b");
    KLSprite* sprite = KLSprite::create();
    a->setTag(7);
    sprite->setTag(7);
    parent->addChild(a);
    parent->addChild(b, 3, 9);
    parent->addNode(sprite);

    EXPECT_THAT(namesOf(parent->getChildren()), ElementsAre("a", "b"));
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    // The node level counts a, b and the sprite, while the widget list counts only a and b.
    EXPECT_EQ(parent->KLNode::getChildrenCount(), 3u);
    EXPECT_EQ(b->getZOrder(), 3);
    EXPECT_EQ(parent->getChildByTag(9), b);
    // Tag lookups keep to their own list.
    EXPECT_EQ(parent->getChildByTag(7), a);
    EXPECT_EQ(parent->getNodeByTag(7), sprite);
    EXPECT_EQ(parent->getNodeByTag(9), nullptr);
    EXPECT_EQ(parent->getWidgetParent(), nullptr);
    EXPECT_EQ(a->getWidgetParent(), parent);

    // removeAllChildren keeps hosted nodes; called through a node pointer it still empties the list.
    static_cast<KLNode*>(parent)->removeAllChildrenWithCleanup(true);
    // Only the widget children went, so the sprite alone is left among the node's children.
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(parent->KLNode::getChildrenCount(), 1u);
    EXPECT_EQ(a->getParent(), nullptr);

    // Removing a hosted node by tag takes it out of both the hosted list and the node's children.
    parent->removeNodeByTag(7);
    EXPECT_EQ(parent->getNodes()->count(), 0u);
    EXPECT_EQ(parent->KLNode::getChildrenCount(), 0u);
}

TEST_F(WidgetTest, ListsGainOnlyChildrenTheNodeTook)
{
    Widget* grandParent = named("grand");
    Widget* parent = named("parent");
    Widget* child = named("child");
    grandParent->addChild(parent);
    parent->addChild(child);

    parent->addChild(child);       // already a child
    parent->addChild(grandParent); // an ancestor
    parent->addChild(parent);      // itself
    Widget* other = named("other");
    other->addChild(child); // has another parent
    other->addNode(child);
    parent->addChild(KLNode::create()); // a plain node is drawn but never treated as a widget

    EXPECT_THAT(namesOf(parent->getChildren()), ElementsAre("child"));
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(other->getNodes()->count(), 0u);
    EXPECT_EQ(parent->KLNode::getChildrenCount(), 2u);
}

TEST_F(WidgetTest, RemovalThroughTheNodeReachesTheWidgetList)
{
    Widget* parent = named("parent");
    Widget* a = named("a");
    Widget* b = named("b");
    Widget* c = named("c");
    b->setTag(5);
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);

    // Three removal paths (removeFromParent, removeChildByTag and removeChild on a KLNode pointer)
    // all drop the widget from the widget list, so the list and the node's children stay equal.
    a->removeFromParent();
    static_cast<KLNode*>(parent)->removeChildByTag(5);
    EXPECT_THAT(namesOf(parent->getChildren()), ElementsAre("c"));
    static_cast<KLNode*>(parent)->removeChild(c, true);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(parent->KLNode::getChildrenCount(), 0u);
}

TEST_F(WidgetTest, EnabledCascadesAndADisabledSubtreeIsNotVisited)
{
    Widget* parent = named("parent");
    Widget* child = named("child");
    Widget* grandChild = named("grand");
    parent->addChild(child);
    child->addChild(grandChild);

    // Disabling the parent disables child and grandchild, and enabling it again restores the whole
    // chain.
    parent->setEnabled(false);
    EXPECT_FALSE(child->isEnabled());
    EXPECT_FALSE(grandChild->isEnabled());
    parent->setEnabled(true);
    EXPECT_TRUE(grandChild->isEnabled());

    // The node's visit sorts the children (and through the widget, its list); a disabled
    // widget's visit never reaches that far.
    Widget* late = named("late");
    Widget* early = named("early");
    parent->addChild(late);
    parent->addChild(early);
    // early gets z-order −1 only after it is added, so the list stays in arrival order until a
    // sort. The disabled visit leaves it as child, late, early. The enabled visit sorts it as
    // early (−1), then child and late (both 0) in arrival order.
    early->setZOrder(-1);
    parent->setEnabled(false);
    parent->visit();
    EXPECT_THAT(namesOf(parent->getChildren()), ElementsAre("child", "late", "early"));
    parent->setEnabled(true);
    parent->visit();
    EXPECT_THAT(namesOf(parent->getChildren()), ElementsAre("early", "child", "late"));
}

TEST_F(WidgetTest, EqualZOrdersKeepTheOrderOfArrival)
{
    Widget* parent = named("parent");
    for (const char* name : {"a", "b", "c", "d"})
    {
        parent->addChild(named(name), 1);
    }
    // Indexes follow arrival order here, because no visit has sorted the list yet.
    static_cast<Widget*>(parent->getChildren()->objectAtIndex(3))->setZOrder(0);
    static_cast<Widget*>(parent->getChildren()->objectAtIndex(0))->setZOrder(2);
    parent->visit();
    EXPECT_THAT(namesOf(parent->getChildren()), ElementsAre("d", "b", "c", "a"));
    // The node's own array is sorted the same way.
    std::vector<std::string> nodeOrder;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(parent->KLNode::getChildren(), object)
    {
        nodeOrder.push_back(static_cast<Widget*>(object)->getName());
    }
    EXPECT_THAT(nodeOrder, ElementsAre("d", "b", "c", "a"));
}

TEST_F(WidgetTest, LayoutParametersAreKeptOnePerKind)
{
    Widget* widget = Widget::create();
    LinearLayoutParameter* first = LinearLayoutParameter::create();
    LinearLayoutParameter* second = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    widget->setLayoutParameter(first);
    widget->setLayoutParameter(relative);
    widget->setLayoutParameter(second);
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(LAYOUT_PARAMETER_LINEAR), second);
    EXPECT_EQ(widget->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE), relative);
    EXPECT_EQ(widget->getLayoutParameter(LAYOUT_PARAMETER_NONE), nullptr);
}

TEST_F(WidgetTest, BrightAndFocusDriveThePressLooks)
{
    // ProbeWidget records each look applied. The first focus gives pressed, and a repeated focus
    // gives nothing. Unfocusing gives normal, and setBright(true) gives normal again although the
    // widget was already bright. disable gives disabled, focusing while disabled still gives
    // disabled, and active returns to normal.
    Log log;
    ProbeWidget* widget = ProbeWidget::create("w", &log);
    widget->setFocused(true);
    widget->setFocused(true);
    widget->setFocused(false);
    widget->setBright(true); // the normal look is applied again
    widget->disable();
    widget->setFocused(true);
    widget->active();
    EXPECT_THAT(log, ElementsAre("w:pressed", "w:normal", "w:normal", "w:disabled", "w:disabled", "w:normal"));
    EXPECT_TRUE(widget->isTouchEnabled());
}

TEST_F(WidgetTest, ExtraObjectIsRetained)
{
    Widget* widget = Widget::create();
    KLString* extra = KLString::create("x");
    const unsigned int before = extra->retainCount();
    widget->setExtraObject(extra);
    EXPECT_EQ(extra->retainCount(), before + 1);
    widget->setExtraObject(nullptr);
    EXPECT_EQ(extra->retainCount(), before);
}

TEST_F(WidgetTest, CloneCopiesPropertiesParametersAndTheWidgetSubtree)
{
    Log log;
    Widget* model = named("model");
    model->setTag(4);
    model->setActionTag(77);
    model->setZOrder(3);
    model->setTouchEnabled(true);
    model->setBright(false);
    model->setVisible(false);
    model->setIgnoreSize(false);
    model->setSize(KLSize(30.0f, 10.0f));
    model->setSizeType(SIZE_PERCENT);
    model->setSizePercent(KLPoint(0.5f, 0.25f));
    model->setPositionType(POSITION_PERCENT);
    model->setPositionPercent(KLPoint(0.1f, 0.2f));
    model->setPosition(KLPoint(12.0f, 34.0f));
    model->setAnchorPoint(KLPoint(0.0f, 1.0f));
    model->setScaleX(2.0f);
    model->setRotation(30.0f);
    model->setFlippedX(true);
    model->setColor(klColor3BMake(10, 20, 30));
    model->setOpacity(99);
    RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
    parameter->setAlign(RELATIVE_BELOW_CENTERED);
    parameter->setRelativeName("m");
    parameter->setMargin(Margin(1, 2, 3, 4));
    // The put flag is set on the model's parameter, but the copy's parameter reports false, so put
    // is not carried into a clone.
    parameter->setPut(true);
    model->setLayoutParameter(parameter);
    Widget* child = named("child");
    child->addChild(named("grandchild"));
    model->addChild(child);
    model->addNode(KLSprite::create());
    kiln::test::TouchListener listener(&log);
    listener.listenTo(model);

    Widget* copy = model->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, model);
    EXPECT_STREQ(copy->getName(), "model");
    EXPECT_EQ(copy->getTag(), 4);
    EXPECT_EQ(copy->getActionTag(), 77);
    EXPECT_EQ(copy->getZOrder(), 3);
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_FALSE(copy->isBright());
    EXPECT_FALSE(copy->isVisible());
    EXPECT_TRUE(copy->getSize().equals(KLSize(30.0f, 10.0f)));
    EXPECT_EQ(copy->getSizeType(), SIZE_PERCENT);
    EXPECT_TRUE(copy->getSizePercent().equals(KLPoint(0.5f, 0.25f)));
    EXPECT_TRUE(copy->getPositionPercent().equals(KLPoint(0.1f, 0.2f)));
    EXPECT_TRUE(copy->getPosition().equals(KLPoint(12.0f, 34.0f)));
    EXPECT_TRUE(copy->getAnchorPoint().equals(KLPoint(0.0f, 1.0f)));
    EXPECT_EQ(copy->getScaleX(), 2.0f);
    EXPECT_EQ(copy->getRotation(), 30.0f);
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_EQ(copy->getColor().g, 20);
    EXPECT_EQ(copy->getOpacity(), 99);

    // The copy owns a separate parameter object with the same align, relative name and margin.
    auto* copiedParameter = dynamic_cast<RelativeLayoutParameter*>(copy->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
    ASSERT_NE(copiedParameter, nullptr);
    EXPECT_NE(copiedParameter, parameter);
    EXPECT_EQ(copiedParameter->getAlign(), RELATIVE_BELOW_CENTERED);
    EXPECT_STREQ(copiedParameter->getRelativeName(), "m");
    EXPECT_EQ(copiedParameter->getMargin().bottom, 4.0f);
    EXPECT_FALSE(copiedParameter->isPut());

    ASSERT_EQ(copy->getChildrenCount(), 1u);
    Widget* copiedChild = static_cast<Widget*>(copy->getChildren()->objectAtIndex(0));
    // The child is copied deeply, down to the grandchild, not shared with the model.
    EXPECT_NE(copiedChild, child);
    EXPECT_STREQ(copiedChild->getName(), "child");
    EXPECT_THAT(namesOf(copiedChild->getChildren()), ElementsAre("grandchild"));
    // Hosted nodes are not part of a clone.
    EXPECT_EQ(copy->getNodes()->count(), 0u);
}

TEST_F(WidgetTest, LayoutCloneKeepsItsKindAndBackground)
{
    Layout* model = Layout::create();
    model->setSize(KLSize(50.0f, 40.0f));
    model->setLayoutType(LAYOUT_RELATIVE);
    model->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    model->setClippingType(LAYOUT_CLIPPING_SCISSOR);
    model->setClippingEnabled(true);
    model->addChild(Widget::create());

    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayoutType(), LAYOUT_RELATIVE);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_TRUE(copy->KLNode::getContentSize().equals(KLSize(50.0f, 40.0f)));
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    auto* child = static_cast<Widget*>(copy->getChildren()->objectAtIndex(0));
    EXPECT_NE(child->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE), nullptr);
}

// --- Sizes and positions -------------------------------------------------------------------------

TEST_F(WidgetTest, PercentSizeFollowsTheParentLayoutSize)
{
    // Resolved on entering: 200 × 0.5 = 100 and 100 × 0.25 = 25. Resizing the running parent to
    // 400 wide resizes the child again, to 200 × 25.
    Layout* parent = Layout::create();
    parent->setSize(KLSize(200.0f, 100.0f));
    Widget* child = Widget::create();
    child->setIgnoreSize(false);
    child->setSizeType(SIZE_PERCENT);
    child->setSizePercent(KLPoint(0.5f, 0.25f));
    parent->addChild(child);
    Stage stage(KLSize(480.0f, 320.0f));
    stage.root->addChild(parent);
    stage.enter();
    EXPECT_TRUE(child->getSize().equals(KLSize(100.0f, 25.0f)));
    EXPECT_TRUE(child->getCustomSize().equals(KLSize(100.0f, 25.0f)));

    parent->setSize(KLSize(400.0f, 100.0f));
    EXPECT_TRUE(child->getSize().equals(KLSize(200.0f, 25.0f)));
}

// Inputs are the parent size and the child's absolute size and position; the last two fields are
// the percents expected once the tree has entered.
struct AbsoluteCase
{
    KLSize parent;
    KLSize childSize;
    KLPoint childPosition;
    KLPoint sizePercent;
    KLPoint positionPercent;
};

class AbsoluteSizeTest : public ::testing::TestWithParam<AbsoluteCase>
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

// With a 200 × 100 parent, the size percent is 50/200 = 0.25 and 20/100 = 0.2, and the position
// percent is 100/200 = 0.5 and 25/100 = 0.25. A zero parent dimension gives 0 for that size axis.
// The position percent becomes (0, 0) on both axes as soon as either parent dimension is zero.
TEST_P(AbsoluteSizeTest, PercentsAreDerivedWithoutDividingByZero)
{
    const AbsoluteCase& c = GetParam();
    Layout* parent = Layout::create();
    parent->setSize(c.parent);
    Widget* child = Widget::create();
    child->setIgnoreSize(false);
    child->setSize(c.childSize);
    child->setPosition(c.childPosition);
    parent->addChild(child);
    Stage stage(KLSize(480.0f, 320.0f));
    stage.root->addChild(parent);
    stage.enter();
    EXPECT_FLOAT_EQ(child->getSizePercent().x, c.sizePercent.x);
    EXPECT_FLOAT_EQ(child->getSizePercent().y, c.sizePercent.y);
    EXPECT_FLOAT_EQ(child->getPositionPercent().x, c.positionPercent.x);
    EXPECT_FLOAT_EQ(child->getPositionPercent().y, c.positionPercent.y);
    EXPECT_TRUE(child->getSize().equals(c.childSize));
}

INSTANTIATE_TEST_SUITE_P(Parents, AbsoluteSizeTest,
                         ::testing::Values(AbsoluteCase{KLSize(200, 100), KLSize(50, 20), KLPoint(100, 25),
                                                        KLPoint(0.25f, 0.2f), KLPoint(0.5f, 0.25f)},
                                           AbsoluteCase{KLSize(0, 100), KLSize(50, 20), KLPoint(100, 25),
                                                        KLPoint(0.0f, 0.2f), KLPoint(0.0f, 0.0f)},
                                           AbsoluteCase{KLSize(200, 0), KLSize(50, 20), KLPoint(100, 25),
                                                        KLPoint(0.25f, 0.0f), KLPoint(0.0f, 0.0f)}));

// While not running, setPositionPercent only records the percent. On entering, 0.5 × 200 = 100 and
// 0.5 × 100 = 50. Once running, setPosition(50, 75) records 0.25 and 0.75, and
// setPositionPercent(1, 0) moves the widget at once to (200, 0).
TEST_F(WidgetTest, PercentPositionIsAppliedOnEnteringAndAbsoluteMovesRecordIt)
{
    Layout* parent = Layout::create();
    parent->setSize(KLSize(200.0f, 100.0f));
    Widget* child = Widget::create();
    child->setPositionType(POSITION_PERCENT);
    child->setPositionPercent(KLPoint(0.5f, 0.5f));
    EXPECT_TRUE(child->getPosition().equals(KLPointZero)); // not running: only recorded
    parent->addChild(child);
    Stage stage(KLSize(480.0f, 320.0f));
    stage.root->addChild(parent);
    stage.enter();
    EXPECT_TRUE(child->getPosition().equals(KLPoint(100.0f, 50.0f)));

    child->setPosition(KLPoint(50.0f, 75.0f));
    EXPECT_TRUE(child->getPositionPercent().equals(KLPoint(0.25f, 0.75f)));
    child->setPositionPercent(KLPoint(1.0f, 0.0f));
    EXPECT_TRUE(child->getPosition().equals(KLPoint(200.0f, 0.0f)));
}

TEST_F(WidgetTest, IgnoreSizeKeepsTheCustomSizeForLater)
{
    // The custom size is stored even while ignored, and it takes effect once setIgnoreSize(false)
    // is called.
    Widget* widget = Widget::create(); // ignores its size: the base's natural size is its size
    widget->setSize(KLSize(30.0f, 20.0f));
    EXPECT_TRUE(widget->getSize().equals(KLSizeZero));
    EXPECT_TRUE(widget->getCustomSize().equals(KLSize(30.0f, 20.0f)));
    widget->setIgnoreSize(false);
    EXPECT_TRUE(widget->getSize().equals(KLSize(30.0f, 20.0f)));
}

TEST_F(WidgetTest, EdgesInParentFollowTheAnchor)
{
    Widget* widget = Widget::create();
    widget->setIgnoreSize(false);
    widget->setSize(KLSize(40.0f, 20.0f));
    widget->setPosition(KLPoint(100.0f, 100.0f));
    EXPECT_EQ(widget->getLeftInParent(), 80.0f);
    EXPECT_EQ(widget->getRightInParent(), 120.0f);
    EXPECT_EQ(widget->getBottomInParent(), 90.0f);
    EXPECT_EQ(widget->getTopInParent(), 110.0f);
}

TEST_F(WidgetTest, HitTestIncludesEveryEdge)
{
    Widget* widget = Widget::create();
    widget->setIgnoreSize(false);
    widget->setSize(KLSize(40.0f, 20.0f));
    widget->setPosition(KLPoint(100.0f, 100.0f));
    Layout* panel = Layout::create();
    panel->setSize(KLSize(40.0f, 20.0f));
    panel->setPosition(KLPoint(100.0f, 100.0f));

    struct Point
    {
        float x, y;
        bool widgetHit, panelHit;
    };
    const Point points[] = {{80, 90, true, false},      {120, 110, true, true},     {120, 90, true, false},
                            {100, 100, true, true},     {140, 120, false, true},    {79.5f, 100, false, false},
                            {100, 110.5f, false, true}, {100, 120.5f, false, false}};
    for (const Point& p : points)
    {
        EXPECT_EQ(widget->hitTest(KLPoint(p.x, p.y)), p.widgetHit) << p.x << "," << p.y;
        EXPECT_EQ(panel->hitTest(KLPoint(p.x, p.y)), p.panelHit) << p.x << "," << p.y;
    }
}

TEST_F(WidgetTest, EveryClippingAncestorMustContainThePoint)
{
    Layout* outer = Layout::create();
    outer->setSize(KLSize(100.0f, 100.0f));
    outer->setClippingType(LAYOUT_CLIPPING_SCISSOR);
    outer->setClippingEnabled(true);
    Layout* middle = Layout::create(); // clips nothing
    middle->setSize(KLSize(300.0f, 300.0f));
    Layout* inner = Layout::create();
    inner->setSize(KLSize(50.0f, 300.0f));
    inner->setClippingType(LAYOUT_CLIPPING_SCISSOR);
    inner->setClippingEnabled(true);
    Widget* widget = Widget::create();
    outer->addChild(middle);
    middle->addChild(inner);
    inner->addChild(widget);

    // The point must lie inside every clipping ancestor. (75, 25) fails inner's width and (25,
    // 150) fails outer's height.
    EXPECT_TRUE(widget->clippingParentAreaContainPoint(KLPoint(25.0f, 25.0f)));
    EXPECT_FALSE(widget->clippingParentAreaContainPoint(KLPoint(75.0f, 25.0f)));  // outside inner
    EXPECT_FALSE(widget->clippingParentAreaContainPoint(KLPoint(25.0f, 150.0f))); // outside outer
    // A widget tests only its ancestors, not itself, so inner accepts (75, 25). outer has no
    // clipping ancestor at all and accepts any point.
    EXPECT_TRUE(inner->clippingParentAreaContainPoint(KLPoint(75.0f, 25.0f)));
    EXPECT_TRUE(outer->clippingParentAreaContainPoint(KLPoint(500.0f, 500.0f)));
}

TEST_F(WidgetTest, AWidgetEnteringWithoutAParentKeepsItsGeometry)
{
    Widget* widget = Widget::create();
    widget->setIgnoreSize(false);
    widget->setSizeType(SIZE_PERCENT);
    widget->setSizePercent(KLPoint(0.5f, 0.5f));
    widget->setSize(KLSize(30.0f, 20.0f));
    widget->setPosition(KLPoint(5.0f, 6.0f));
    widget->onEnter();
    EXPECT_TRUE(widget->getSize().equals(KLSize(30.0f, 20.0f)));
    EXPECT_TRUE(widget->getPosition().equals(KLPoint(5.0f, 6.0f)));
    widget->onExit();
}

// What a caller that needs a widget's images checks: every image file its loaders were given,
// loaded or not (none of these exists), and no sprite-frame name, which names no file.
TEST_F(WidgetTest, TextureFilesAreTheImageFilesTheLoadersWereGiven)
{
    // Every name passed with this type is a sprite-frame name and never shows up in a file list.
    const TextureResType frame = TEXTURE_RES_SPRITE_FRAME;
    Button* button = Button::create();
    // The three-texture call is given the frame type. The two single loads then give n.png and
    // p.png again with the default type, and the list holds each once.
    button->loadTextures("n.png", "p.png", "frame", frame);
    button->loadTextureNormal("n.png");
    button->loadTexturePressed("p.png");
    CheckBox* box = CheckBox::create();
    box->loadTextures("b.png", "bs.png", "c.png", "bd.png", "cd.png");
    // Replacing the front cross with a frame drops c.png, and the other four files keep their slot
    // order.
    box->loadTextureFrontCross("frame", frame);
    Slider* slider = Slider::create();
    slider->loadBarTexture("bar.png");
    // The progress bar comes from a frame, so only the bar and the three ball images are listed.
    slider->loadProgressBarTexture("frame", frame);
    slider->loadSlidBallTextures("bn.png", "bp.png", "bd.png");
    ImageView* image = ImageView::create();
    image->loadTexture("i.png");
    Layout* layout = Layout::create();
    layout->setBackGroundImage("bg.png");
    LoadingBar* bar = LoadingBar::create();
    // The bar's only image is a frame, so it reports no files.
    bar->loadTexture("frame", frame);
    LabelAtlas* atlas = LabelAtlas::create();
    // The character-map image is the only file an atlas label reports.
    atlas->setProperty("12", "digits.png", 8, 12, "0");

    EXPECT_THAT(Widget::create()->getTextureFiles(), IsEmpty());
    EXPECT_THAT(button->getTextureFiles(), ElementsAre("n.png", "p.png"));
    EXPECT_THAT(box->getTextureFiles(), ElementsAre("b.png", "bs.png", "bd.png", "cd.png"));
    EXPECT_THAT(slider->getTextureFiles(), ElementsAre("bar.png", "bn.png", "bp.png", "bd.png"));
    EXPECT_THAT(image->getTextureFiles(), ElementsAre("i.png"));
    EXPECT_THAT(layout->getTextureFiles(), ElementsAre("bg.png"));
    EXPECT_THAT(bar->getTextureFiles(), IsEmpty());
    EXPECT_THAT(atlas->getTextureFiles(), ElementsAre("digits.png"));
}
