// The scroll view: drags, flicks and spring-backs scripted frame by frame through the director's
// scheduler at 1/30 s, boundary tables, drags that start on a child widget (synthetic touches
// through a touch group), slides and spring-backs cut short by leaving the stage or a new size,
// cloning, and the clipped content drawn on the headless context.
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Slider.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLLifeRef.h"
#include "kiln/core/KLScheduler.h"
#include "tests/common/TextureTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace kiln;
using namespace kiln::ui;
using kiln::test::Log;
using kiln::test::ProbeWidget;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatEq;

namespace
{

constexpr float kFrame = 1.0f / 30.0f;

class EventLog : public KLObject
{
public:
    void onScroll(KLObject*, ScrollviewEventType event)
    {
        events.push_back(event);
        if (event == closesOn && owner != nullptr)
        {
            KLNode* closing = owner;
            owner = nullptr;
            closing->release();
        }
    }
    std::vector<int> events;
    // Hearing that event, the listener closes what holds the view: it lets go of the owner.
    int closesOn = -1;
    KLNode* owner = nullptr;
};

// A scroll view whose listener and inner state the test can see.
class ScrollProbe : public ScrollView
{
public:
    static ScrollProbe* create()
    {
        auto* probe = new ScrollProbe();
        if (!probe->init())
        {
            delete probe;
            return nullptr;
        }
        probe->autorelease();
        return probe;
    }

    void listen(EventLog* log)
    {
        m_pScrollViewEventListener = log;
        m_pfnScrollViewEventSelector = static_cast<SEL_ScrollViewEvent>(&EventLog::onScroll);
    }

    ScrollInnerContainer* inner() const { return m_pInnerContainer; }
    float top() const { return m_pInnerContainer->getTopInParent(); }
    KLPoint innerPosition() const { return m_pInnerContainer->getPosition(); }
    bool bouncing() const { return m_bBouncing; }
    bool autoScrolling() const { return m_bAutoScroll; }
    float autoScrollSpeed() const { return m_fAutoScrollOriginalSpeed; }
    int direction() const { return m_eDirection; }
    bool bounceEnabled() const { return m_bBounceEnabled; }
    bool inertiaEnabled() const { return m_bInertiaScrollEnabled; }

protected:
    Widget* createCloneInstance() override { return ScrollProbe::create(); }
};

// A view at the origin of the world, so world points are its node-space points.
class ScrollViewTest : public kiln::test::TouchScreenTest
{
protected:
    void SetUp() override
    {
        TouchScreenTest::SetUp();
        view = ScrollProbe::create();
        view->retain();
        view->setSize(KLSize(100.0f, 100.0f));
        view->listen(&events);
    }

    void TearDown() override
    {
        if (view->isRunning())
        {
            view->onExit();
        }
        view->release();
        TouchScreenTest::TearDown();
    }

    void start() { view->onEnter(); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            director->getScheduler()->update(kFrame);
        }
    }
    void drag(float fromY, float toY)
    {
        view->handlePressLogic(KLPoint(50.0f, fromY));
        view->handleMoveLogic(KLPoint(50.0f, toY));
    }

    ScrollProbe* view = nullptr;
    EventLog events;
};

} // namespace

TEST_F(ScrollViewTest, NewViewClipsAndTakesTouchesAndItsContentStartsAtTheTop)
{
    EXPECT_EQ(view->getDescription(), "ScrollView");
    EXPECT_TRUE(view->isClippingEnabled());
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_FALSE(view->inner()->isTouchEnabled());
    EXPECT_EQ(view->inner()->getZOrder(), 1);
    EXPECT_EQ(view->inner()->getTag(), 1);
    EXPECT_TRUE(view->getInnerContainerSize().equals(KLSize(100.0f, 100.0f)));

    view->setInnerContainerSize(KLSize(100.0f, 300.0f));
    EXPECT_TRUE(view->innerPosition().equals(KLPoint(0.0f, -200.0f)));
    // Never smaller than the view.
    view->setInnerContainerSize(KLSize(20.0f, 30.0f));
    EXPECT_TRUE(view->getInnerContainerSize().equals(KLSize(100.0f, 100.0f)));
    EXPECT_TRUE(view->innerPosition().equals(KLPointZero));
}

TEST_F(ScrollViewTest, ChildrenAndNodesLiveInTheInnerContainer)
{
    Widget* child = Widget::create();
    child->setTag(7);
    child->setName("item");
    view->addChild(child);
    EXPECT_EQ(child->getParent(), view->inner());
    EXPECT_EQ(view->getChildren(), view->inner()->getChildren());
    EXPECT_EQ(view->getChildrenCount(), 1u);
    EXPECT_EQ(view->getChildByTag(7), child);
    EXPECT_EQ(view->getChildByName("item"), child);

    KLNode* node = KLNode::create();
    node->setTag(3);
    view->addNode(node);
    EXPECT_EQ(node->getParent(), view->inner());
    EXPECT_EQ(view->getNodeByTag(3), node);
    view->removeNodeByTag(3);
    EXPECT_EQ(view->getNodes()->count(), 0u);

    view->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    EXPECT_EQ(view->inner()->getLayoutType(), LAYOUT_LINEAR_VERTICAL);
    EXPECT_EQ(view->getLayoutType(), LAYOUT_LINEAR_VERTICAL);

    view->removeChild(child);
    EXPECT_EQ(view->getChildrenCount(), 0u);
    // The view's own widget list still holds the container.
    EXPECT_EQ(view->Widget::getChildByTag(1), view->inner());
}

TEST_F(ScrollViewTest, InnerContainerOffersItsChildrenTheVisibleArea)
{
    view->setInnerContainerSize(KLSize(100.0f, 300.0f));
    Layout* root = Layout::create();
    root->setSize(KLSize(100.0f, 100.0f));
    root->addChild(view);
    Widget* child = Widget::create();
    child->setIgnoreSize(false);
    child->setSizeType(SIZE_PERCENT);
    child->setSizePercent(KLPoint(0.5f, 0.5f));
    view->addChild(child);
    root->onEnter();
    EXPECT_TRUE(child->getSize().equals(KLSize(50.0f, 50.0f)));
    root->onExit();
    root->removeChild(view);
}

TEST_F(ScrollViewTest, DraggingDownAtTheTopHoldsWithoutBounce)
{
    view->setInnerContainerSize(KLSize(100.0f, 300.0f));
    events.events.clear();
    drag(50.0f, 0.0f);
    EXPECT_FLOAT_EQ(view->top(), 100.0f);
    EXPECT_THAT(events.events, ElementsAre(SCROLLVIEW_EVENT_SCROLLING, SCROLLVIEW_EVENT_SCROLL_TO_TOP));
    // Dragging up moves the content with the finger.
    view->handleMoveLogic(KLPoint(50.0f, 30.0f));
    EXPECT_FLOAT_EQ(view->top(), 130.0f);
}

TEST_F(ScrollViewTest, BounceLetsTheTopComeAThirdDownThenSpringsBackIn02Seconds)
{
    view->setInnerContainerSize(KLSize(100.0f, 300.0f));
    view->setBounceEnabled(true);
    start();
    drag(50.0f, 0.0f);
    EXPECT_NEAR(view->top(), 100.0f - 100.0f / 3.0f, 1e-4);
    events.events.clear();

    view->handleReleaseLogic(KLPoint(50.0f, 0.0f));
    EXPECT_TRUE(view->bouncing());
    EXPECT_THAT(events.events, ElementsAre(SCROLLVIEW_EVENT_SCROLL_TO_TOP));
    frames(3);
    EXPECT_NEAR(view->top(), 100.0f - 100.0f / 6.0f, 1e-3);
    frames(3);
    EXPECT_NEAR(view->top(), 100.0f, 1e-3);
    frames(1);
    EXPECT_FALSE(view->bouncing());
    EXPECT_NEAR(view->top(), 100.0f, 1e-4);
    EXPECT_EQ(events.events.back(), SCROLLVIEW_EVENT_BOUNCE_TOP);
    frames(5);
    EXPECT_NEAR(view->top(), 100.0f, 1e-4);
}

TEST_F(ScrollViewTest, AFlickIsCappedAt1000PointsPerSecondAndDeceleratesTo500Points)
{
    view->setInnerContainerSize(KLSize(100.0f, 2000.0f));
    start();
    view->handlePressLogic(KLPoint(50.0f, 0.0f));
    frames(3); // 0.1 s of drag
    view->handleMoveLogic(KLPoint(50.0f, 300.0f));
    view->handleReleaseLogic(KLPoint(50.0f, 300.0f));
    ASSERT_TRUE(view->autoScrolling());
    EXPECT_FLOAT_EQ(view->autoScrollSpeed(), 1000.0f);
    const float released = view->innerPosition().y;

    frames(15); // 0.5 s: 1000 × 0.5 − 1000 × 0.5² / 2
    EXPECT_NEAR(view->innerPosition().y - released, 375.0f, 0.05f);
    int more = 0;
    while (view->autoScrolling() && more < 60)
    {
        frames(1);
        ++more;
    }
    EXPECT_FALSE(view->autoScrolling());
    EXPECT_LE(more, 16);
    // The step that would bring the speed to 0 is not taken: a little short of 500.
    EXPECT_GT(view->innerPosition().y - released, 499.0f);
    EXPECT_LE(view->innerPosition().y - released, 500.0f);
}

struct SlideCase
{
    float seconds;
    bool inertia;
    bool autoScrolls;
};

std::ostream& operator<<(std::ostream& out, const SlideCase& c)
{
    return out << c.seconds << "s inertia " << c.inertia;
}

class SlideTimeTest : public ScrollViewTest, public ::testing::WithParamInterface<SlideCase>
{
};

TEST_P(SlideTimeTest, OnlyADragLongerThan16MillisecondsStartsInertia)
{
    const SlideCase& c = GetParam();
    view->setInnerContainerSize(KLSize(100.0f, 2000.0f));
    view->setInertiaScrollEnabled(c.inertia);
    start();
    view->handlePressLogic(KLPoint(50.0f, 0.0f));
    director->getScheduler()->update(c.seconds);
    view->handleMoveLogic(KLPoint(50.0f, 100.0f));
    view->handleReleaseLogic(KLPoint(50.0f, 100.0f));
    EXPECT_EQ(view->autoScrolling(), c.autoScrolls);
}

INSTANTIATE_TEST_SUITE_P(Drags, SlideTimeTest,
                         ::testing::Values(SlideCase{0.016f, true, false}, SlideCase{0.017f, true, true},
                                           SlideCase{0.2f, false, false}));

TEST_F(ScrollViewTest, InertiaStoppedByABoundarySpringsBackWithBounce)
{
    view->setInnerContainerSize(KLSize(100.0f, 300.0f));
    view->setBounceEnabled(true);
    start();
    view->handlePressLogic(KLPoint(50.0f, 0.0f));
    frames(3);
    view->handleMoveLogic(KLPoint(50.0f, 100.0f));
    view->handleReleaseLogic(KLPoint(50.0f, 100.0f));
    ASSERT_TRUE(view->autoScrolling());
    frames(30);
    EXPECT_FALSE(view->autoScrolling());
    EXPECT_FALSE(view->bouncing());
    // Back with the bottom edge on the view's bottom.
    EXPECT_NEAR(view->innerPosition().y, 0.0f, 1e-3);
    EXPECT_EQ(events.events.back(), SCROLLVIEW_EVENT_BOUNCE_BOTTOM);
}

TEST_F(ScrollViewTest, ANewPressStopsInertiaAndSpringBack)
{
    view->setInnerContainerSize(KLSize(100.0f, 300.0f));
    view->setBounceEnabled(true);
    start();
    drag(50.0f, 0.0f);
    view->handleReleaseLogic(KLPoint(50.0f, 0.0f));
    frames(1);
    ASSERT_TRUE(view->bouncing());
    const float top = view->top();
    view->handlePressLogic(KLPoint(50.0f, 50.0f));
    frames(3);
    EXPECT_FALSE(view->bouncing());
    EXPECT_FLOAT_EQ(view->top(), top);
}

struct ScrollCase
{
    const char* name;
    int direction;
    bool bounce;
    KLPoint offset;
    KLPoint position; // the container's afterwards; it starts at (0, −200)
    bool unclamped;
    std::vector<int> events;
};

std::ostream& operator<<(std::ostream& out, const ScrollCase& c)
{
    return out << c.name;
}

class ScrollChildrenTest : public ScrollViewTest, public ::testing::WithParamInterface<ScrollCase>
{
};

TEST_P(ScrollChildrenTest, ClampsAtTheBoundariesOfItsDirection)
{
    const ScrollCase& c = GetParam();
    view->setInnerContainerSize(KLSize(300.0f, 300.0f));
    view->setDirection(c.direction);
    view->setBounceEnabled(c.bounce);
    events.events.clear();
    EXPECT_EQ(view->scrollChildren(c.offset.x, c.offset.y), c.unclamped);
    EXPECT_NEAR(view->innerPosition().x, c.position.x, 1e-3);
    EXPECT_NEAR(view->innerPosition().y, c.position.y, 1e-3);
    EXPECT_THAT(events.events, ElementsAreArray(c.events));
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, ScrollChildrenTest,
    ::testing::Values(ScrollCase{"HorizontalFree", 2, false, {-50, 0}, {-50, -200}, true, {4}},
                      ScrollCase{"HorizontalLeftHolds", 2, false, {50, 0}, {0, -200}, false, {4, 2}},
                      ScrollCase{"HorizontalRightEnd", 2, false, {-250, 0}, {-200, -200}, false, {4, 3}},
                      ScrollCase{"HorizontalBounceLeft", 2, true, {50, 0}, {100.0f / 3.0f, -200}, false, {4, 2}},
                      ScrollCase{"VerticalBottomEnd", 1, false, {0, 250}, {0, 0}, false, {4, 1}},
                      ScrollCase{"BothFree", 3, false, {-30, 30}, {-30, -170}, true, {4}},
                      ScrollCase{"BothLeftAndTopHold", 3, false, {10, -10}, {0, -200}, false, {4, 2, 0}},
                      ScrollCase{"BothZeroTestsNothing", 3, true, {0, 0}, {0, -200}, true, {4}},
                      ScrollCase{"NoDirectionMovesNothing", 0, false, {-30, 30}, {0, -200}, true, {4}}));

// A dialog that keeps its scroll view by value, as a member: the view goes with the dialog whatever its count. The
// view is 100 × 100 with 300 points of content, its top at the view's top.
class DialogKeepingItsView : public KLNode
{
public:
    DialogKeepingItsView()
    {
        init();
        view.init();
        view.setSize(KLSize(100.0f, 100.0f));
        view.setInnerContainerSize(KLSize(100.0f, 300.0f));
        addChild(&view);
    }
    // A member leaves its parent before it goes, or the parent would let go of it after.
    ~DialogKeepingItsView() override { view.removeFromParent(); }

    ScrollProbe view;
};

// scrollChildren answers false when a boundary cut the move and true when the content moved freely, also when the
// scroll listener closes the dialog that keeps the view, taking the view along: the caller learns that from its hold
// of the view, as the engine's own callers do.
TEST_F(ScrollViewTest, ScrollChildrenAnswersWhetherABoundaryCutTheMoveWhetherOrNotTheViewWent)
{
    const struct
    {
        const char* name;
        float dy;
        int closesOn;
        bool unclamped;
    } cases[] = {
        {"free", 50.0f, -1, true},
        {"cut at the top", -10.0f, -1, false},
        {"free, the dialog closed as the content scrolls", 50.0f, SCROLLVIEW_EVENT_SCROLLING, true},
        {"cut at the top, the dialog closed as the content reaches it", -10.0f, SCROLLVIEW_EVENT_SCROLL_TO_TOP, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* dialog = new DialogKeepingItsView();
        EventLog log;
        log.closesOn = c.closesOn;
        log.owner = dialog;
        dialog->view.listen(&log);
        const KLLifeHold hold(&dialog->view);
        EXPECT_EQ(dialog->view.scrollChildren(0.0f, c.dy), c.unclamped);
        EXPECT_EQ(hold.get() == nullptr, c.closesOn >= 0);
        if (log.owner != nullptr)
        {
            log.owner->release();
        }
    }
}

struct CornerCase
{
    const char* name;
    KLPoint corner; // the container's position with that corner of the content in the view's
    KLPoint drag;   // a drag past both edges of the corner, within the bounce room
    std::vector<int> releaseEvents;
    std::vector<int> bounceEvents;
};

std::ostream& operator<<(std::ostream& out, const CornerCase& c)
{
    return out << c.name;
}

class CornerBounceTest : public ScrollViewTest, public ::testing::WithParamInterface<CornerCase>
{
};

// Content 300 × 300 scrolling both ways, dragged 25 points past a corner: the spring-back heads
// straight for the corner and takes 0.2 s, so after 0.09 s 55 % of the way is left on each axis,
// and the step past 0.2 s lands on the corner, stopping at both edges at once.
TEST_P(CornerBounceTest, SpringsBackDiagonallyIntoTheCorner)
{
    const CornerCase& c = GetParam();
    view->setInnerContainerSize(KLSize(300.0f, 300.0f));
    view->setDirection(SCROLLVIEW_DIR_BOTH);
    view->setBounceEnabled(true);
    start();
    view->scrollChildren(c.corner.x, c.corner.y + 200.0f);
    ASSERT_NEAR(view->innerPosition().x, c.corner.x, 1e-4);
    ASSERT_NEAR(view->innerPosition().y, c.corner.y, 1e-4);

    view->handlePressLogic(KLPoint(50.0f, 50.0f));
    view->handleMoveLogic(KLPoint(50.0f + c.drag.x, 50.0f + c.drag.y));
    EXPECT_NEAR(view->innerPosition().x, c.corner.x + c.drag.x, 1e-4);
    EXPECT_NEAR(view->innerPosition().y, c.corner.y + c.drag.y, 1e-4);
    events.events.clear();
    view->handleReleaseLogic(KLPoint(50.0f + c.drag.x, 50.0f + c.drag.y));
    ASSERT_TRUE(view->bouncing());
    EXPECT_THAT(events.events, ElementsAreArray(c.releaseEvents));

    for (int i = 0; i < 3; ++i)
    {
        director->getScheduler()->update(0.03f);
    }
    EXPECT_NEAR(view->innerPosition().x, c.corner.x + 0.55f * c.drag.x, 1e-3);
    EXPECT_NEAR(view->innerPosition().y, c.corner.y + 0.55f * c.drag.y, 1e-3);
    EXPECT_TRUE(view->bouncing());

    events.events.clear();
    for (int i = 0; i < 4; ++i)
    {
        director->getScheduler()->update(0.03f);
    }
    EXPECT_FALSE(view->bouncing());
    EXPECT_NEAR(view->innerPosition().x, c.corner.x, 1e-4);
    EXPECT_NEAR(view->innerPosition().y, c.corner.y, 1e-4);
    EXPECT_THAT(events.events, ElementsAreArray(c.bounceEvents));
}

INSTANTIATE_TEST_SUITE_P(Corners, CornerBounceTest,
                         ::testing::Values(CornerCase{"TopLeft", {0, -200}, {25, -25}, {0, 2}, {7, 5}},
                                           CornerCase{"TopRight", {-200, -200}, {-25, -25}, {0, 3}, {8, 5}},
                                           CornerCase{"BottomLeft", {0, 0}, {25, 25}, {1, 2}, {7, 6}},
                                           CornerCase{"BottomRight", {-200, 0}, {-25, 25}, {1, 3}, {8, 6}}),
                         [](const ::testing::TestParamInfo<CornerCase>& info) { return std::string(info.param.name); });

struct ShrinkCase
{
    const char* name;
    int direction;
    float scrolledX; // where the 300 × 300 content was scrolled sideways first
    KLSize size;
    KLPoint position; // the container's afterwards
};

std::ostream& operator<<(std::ostream& out, const ShrinkCase& c)
{
    return out << c.name;
}

class ShrinkSidewaysTest : public ScrollViewTest, public ::testing::WithParamInterface<ShrinkCase>
{
};

// A narrower content whose right edge was in view keeps its right edge on the view's right
// edge; one scrolled to its left end keeps its left edge where it was.
TEST_P(ShrinkSidewaysTest, TheVisibleEdgeStaysInPlace)
{
    const ShrinkCase& c = GetParam();
    view->setInnerContainerSize(KLSize(300.0f, 300.0f));
    view->setDirection(c.direction);
    view->scrollChildren(c.scrolledX, 0.0f);
    ASSERT_NEAR(view->innerPosition().x, c.scrolledX, 1e-4);
    view->setInnerContainerSize(c.size);
    EXPECT_TRUE(view->getInnerContainerSize().equals(c.size));
    EXPECT_NEAR(view->innerPosition().x, c.position.x, 1e-4);
    EXPECT_NEAR(view->innerPosition().y, c.position.y, 1e-4);
    EXPECT_NEAR(view->inner()->getTopInParent(), 100.0f, 1e-4) << "the top stays at the view's top";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShrinkSidewaysTest,
                         ::testing::Values(ShrinkCase{"HorizontalRightEdgeInView", 2, -200, {200, 300}, {-100, -200}},
                                           ShrinkCase{"HorizontalToTheViewWidth", 2, -200, {150, 300}, {-50, -200}},
                                           ShrinkCase{"HorizontalAtTheLeftEnd", 2, 0, {200, 300}, {0, -200}},
                                           ShrinkCase{"BothRightEdgeInView", 3, -200, {200, 300}, {-100, -200}},
                                           ShrinkCase{
                                               "BothRightEdgeInViewAndShorter", 3, -200, {200, 200}, {-100, -100}},
                                           ShrinkCase{"BothAtTheLeftEnd", 3, 0, {200, 200}, {0, -100}}),
                         [](const ::testing::TestParamInfo<ShrinkCase>& info) { return std::string(info.param.name); });

TEST_F(ScrollViewTest, CloneKeepsContentSizeDirectionSwitchesLayoutTypeAndChildren)
{
    view->setInnerContainerSize(KLSize(100.0f, 300.0f));
    view->setDirection(SCROLLVIEW_DIR_BOTH);
    view->setBounceEnabled(true);
    view->setInertiaScrollEnabled(false);
    view->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    Widget* child = Widget::create();
    child->setName("item");
    view->addChild(child);

    auto* copy = dynamic_cast<ScrollProbe*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getInnerContainerSize().equals(KLSize(100.0f, 300.0f)));
    EXPECT_EQ(copy->direction(), SCROLLVIEW_DIR_BOTH);
    EXPECT_TRUE(copy->bounceEnabled());
    EXPECT_FALSE(copy->inertiaEnabled());
    EXPECT_EQ(copy->getLayoutType(), LAYOUT_LINEAR_VERTICAL);
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    Widget* copied = static_cast<Widget*>(copy->getChildren()->objectAtIndex(0));
    EXPECT_NE(copied, child);
    EXPECT_STREQ(copied->getName(), "item");
    EXPECT_EQ(copied->getParent(), copy->inner());
}

// group ── view (0, 0, 100 × 100; content 100 × 300) ── button 40 × 20 at content (50, 250),
// which is the world point (50, 50).
class ScrollChildTouchTest : public ScrollViewTest
{
protected:
    void SetUp() override
    {
        ScrollViewTest::SetUp();
        view->setInnerContainerSize(KLSize(100.0f, 300.0f));
        button = kiln::test::touchableProbe("button", &log, KLPoint(50.0f, 250.0f));
        listener.listenTo(button);
        view->addChild(button);
        group = kiln::test::groupOnStage(view);
    }

    void TearDown() override
    {
        kiln::test::groupOffStage(group);
        ScrollViewTest::TearDown();
    }

    Log log;
    kiln::test::TouchListener listener{&log};
    TouchGroup* group = nullptr;
    ProbeWidget* button = nullptr;
};

TEST_F(ScrollChildTouchTest, AMoveOf4PointsKeepsTheButtonPressedAnd6PointsScrollFromThePress)
{
    began(1, 50.0f, 50.0f);
    moved(1, 50.0f, 54.0f);
    EXPECT_TRUE(button->isFocused());
    EXPECT_NEAR(view->innerPosition().y, -200.0f, 1e-4);

    moved(1, 50.0f, 56.0f);
    EXPECT_FALSE(button->isFocused());
    EXPECT_NEAR(view->innerPosition().y, -194.0f, 1e-4);
    ended(1, 50.0f, 56.0f);
    EXPECT_THAT(log, ElementsAre("button:pressed", "button:0", "button:1", "button:normal", "button:1", "button:3"));
}

TEST_F(ScrollChildTouchTest, ATouchBesideTheContentsWidgetsDragsTheViewItself)
{
    began(1, 10.0f, 10.0f);
    moved(1, 10.0f, 40.0f);
    EXPECT_NEAR(view->innerPosition().y, -170.0f, 1e-4);
    ended(1, 10.0f, 40.0f);
    EXPECT_TRUE(log.empty());
}

// A drag from the button that pulls the bouncing content down past its top, then is cancelled:
// the view ends the drag as on a release, and the content springs back to its top.
TEST_F(ScrollChildTouchTest, ACancelledDragFromTheButtonSpringsBack)
{
    view->setBounceEnabled(true);
    began(1, 50.0f, 50.0f);
    moved(1, 50.0f, 10.0f);
    ASSERT_NEAR(view->top(), 100.0f - 100.0f / 3.0f, 1e-4);
    cancelled(1, 50.0f, 10.0f);
    EXPECT_THAT(log, ElementsAre("button:pressed", "button:0", "button:normal", "button:1", "button:3"));
    frames(10);
    EXPECT_NEAR(view->top(), 100.0f, 1e-4);
    EXPECT_FALSE(view->bouncing());
}

namespace
{

struct FlingCase
{
    const char* name;
    bool onTheSlider; // else on the button
    bool flings;
};

void PrintTo(const FlingCase& c, std::ostream* out)
{
    *out << c.name;
}

// group ── a horizontal view 320 × 100 at the origin, content 960 × 100 ── a slider 200 × 20
// centred at (160, 50) and a button 40 × 20 centred at (260, 80).
class DragFromAChildTest : public ScrollViewTest, public ::testing::WithParamInterface<FlingCase>
{
protected:
    void SetUp() override
    {
        ScrollViewTest::SetUp();
        view->setSize(KLSize(320.0f, 100.0f));
        view->setDirection(SCROLLVIEW_DIR_HORIZONTAL);
        view->setInnerContainerSize(KLSize(960.0f, 100.0f));
        Slider* slider = Slider::create();
        slider->setIgnoreSize(false);
        slider->setSize(KLSize(200.0f, 20.0f));
        slider->setTouchEnabled(true);
        slider->setPosition(KLPoint(160.0f, 50.0f));
        view->addChild(slider);
        ProbeWidget* button = kiln::test::touchableProbe("button", &log, KLPoint(260.0f, 80.0f));
        view->addChild(button);
        group = kiln::test::groupOnStage(view);
    }

    void TearDown() override
    {
        kiln::test::groupOffStage(group);
        ScrollViewTest::TearDown();
    }

    Log log;
    TouchGroup* group = nullptr;
};

} // namespace

// A drag of 180 points to the left in 0.1 s from a child. The slider takes the whole drag for its
// thumb, so the view never followed it and stays; a drag from the button the view took over
// flings the content on after the release.
TEST_P(DragFromAChildTest, OnlyADragTheViewFollowedFlingsIt)
{
    const FlingCase& c = GetParam();
    const float y = c.onTheSlider ? 50.0f : 80.0f;
    began(1, 250.0f, y);
    frames(3);
    moved(1, 70.0f, y);
    const float released = view->innerPosition().x;
    ended(1, 70.0f, y);
    EXPECT_EQ(view->autoScrolling(), c.flings);
    frames(30);
    if (c.flings)
    {
        EXPECT_LT(view->innerPosition().x, released - 100.0f);
    }
    else
    {
        EXPECT_FLOAT_EQ(view->innerPosition().x, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DragFromAChildTest,
                         ::testing::Values(FlingCase{"SliderDragStays", true, false},
                                           FlingCase{"ButtonDragFlings", false, true}),
                         [](const ::testing::TestParamInfo<FlingCase>& info) { return std::string(info.param.name); });

namespace
{

// How an automatic scroll is cut short: the HUD's touch group leaves the stage before the finger
// lifts (the group cancels the drag, which starts the movement) and comes back; or the finger
// lifts, and one frame into the movement the view is taken off the stage and put back, or the
// view or its content gets a new size on the stage.
enum Cut
{
    GroupLeavesBeforeTheLift,
    ViewHiddenAndShown,
    ViewResized,
    ContentResized,
};

enum Motion
{
    SpringBackFromTheTop,    // dragged down 50 at the top
    SpringBackFromTheBottom, // dragged up 250: the bottom a third of the view up
    Flick,                   // 60 up in 0.1 s
};

struct CutCase
{
    const char* name;
    Cut cut;
    Motion motion;
};

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

// A list in a HUD: group ── view 100 × 100 at the origin, bouncing ── content 100 × 300.
class CutShortTest : public ScrollViewTest, public ::testing::WithParamInterface<CutCase>
{
protected:
    void SetUp() override
    {
        ScrollViewTest::SetUp();
        view->setInnerContainerSize(KLSize(100.0f, 300.0f));
        view->setBounceEnabled(true);
        group = TouchGroup::create();
        group->retain();
        group->addWidget(view);
        KLPoolManager::sharedPoolManager()->pop();
        group->onEnter();
        group->onEnterTransitionDidFinish();
    }

    void TearDown() override
    {
        if (group->isRunning())
        {
            group->onExit();
        }
        group->release();
        ScrollViewTest::TearDown();
    }

    // Presses, moves and cuts the movement short; the finger's lift goes through the touches.
    void cutShort(const CutCase& c)
    {
        const float to = c.motion == SpringBackFromTheTop      ? 10.0f
                         : c.motion == SpringBackFromTheBottom ? 310.0f
                                                               : 120.0f;
        began(1, 50.0f, 60.0f);
        frames(c.motion == Flick ? 3 : 0);
        moved(1, 50.0f, to);
        if (c.cut == GroupLeavesBeforeTheLift)
        {
            group->onExit();
            ended(1, 50.0f, to);
            frames(3);
            group->onEnter();
            group->onEnterTransitionDidFinish();
            return;
        }
        ended(1, 50.0f, to);
        frames(1);
        ASSERT_TRUE(view->autoScrolling() || view->bouncing());
        switch (c.cut)
        {
        case ViewHiddenAndShown:
            view->removeFromParent();
            frames(3);
            group->addWidget(view);
            break;
        case ViewResized:
            view->setSize(KLSize(100.0f, 120.0f));
            break;
        case ContentResized:
            view->setInnerContainerSize(KLSize(100.0f, 600.0f));
            break;
        default:
            break;
        }
    }

    bool insideItsBounds()
    {
        const KLSize size = view->getSize();
        Widget* inner = view->inner();
        return inner->getLeftInParent() <= 0.0f && inner->getRightInParent() >= size.width &&
               inner->getBottomInParent() <= 0.0f && inner->getTopInParent() >= size.height;
    }

    TouchGroup* group = nullptr;
};

class LeavingMidScrollTest : public CutShortTest
{
};

class NewLayoutMidScrollTest : public CutShortTest
{
};

} // namespace

// Shown again, the content rests where the view lays it out on entering, its top at the view's
// top, from the first frame on: neither the slide nor the spring-back from before carries on.
TEST_P(LeavingMidScrollTest, ShownAgainTheContentRestsAtItsTop)
{
    cutShort(GetParam());
    ASSERT_TRUE(view->isRunning());
    events.events.clear();
    std::vector<float> tops = {view->top()};
    for (int i = 0; i < 30; ++i)
    {
        frames(1);
        tops.push_back(view->top());
    }
    EXPECT_THAT(tops, Each(FloatEq(100.0f)));
    EXPECT_FALSE(view->autoScrolling());
    EXPECT_FALSE(view->bouncing());
    EXPECT_THAT(events.events, ElementsAre());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeavingMidScrollTest,
    ::testing::Values(CutCase{"SpringBackFromTheTopAsTheGroupLeaves", GroupLeavesBeforeTheLift, SpringBackFromTheTop},
                      CutCase{"SpringBackFromTheBottomAsTheGroupLeaves", GroupLeavesBeforeTheLift,
                              SpringBackFromTheBottom},
                      CutCase{"FlickAsTheGroupLeaves", GroupLeavesBeforeTheLift, Flick},
                      CutCase{"SpringBackFromTheTopAsTheViewIsHidden", ViewHiddenAndShown, SpringBackFromTheTop},
                      CutCase{"SpringBackFromTheBottomAsTheViewIsHidden", ViewHiddenAndShown, SpringBackFromTheBottom},
                      CutCase{"FlickAsTheViewIsHidden", ViewHiddenAndShown, Flick}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// On the stage a new size does not stop a flick: it carries on from where the new layout put the
// content, frame after frame, against the new boundaries, and comes to rest inside them. A
// spring-back too ends inside them.
TEST_P(NewLayoutMidScrollTest, CarriesOnAndEndsInsideItsBounds)
{
    const CutCase& c = GetParam();
    cutShort(c);
    if (c.motion == Flick)
    {
        std::vector<float> ys = {view->innerPosition().y};
        for (int i = 0; i < 10; ++i)
        {
            frames(1);
            ys.push_back(view->innerPosition().y);
        }
        for (size_t i = 1; i < ys.size(); ++i)
        {
            EXPECT_GT(ys[i], ys[i - 1]) << "frame " << i << " after the new size";
        }
    }
    frames(40);
    EXPECT_FALSE(view->autoScrolling());
    EXPECT_FALSE(view->bouncing());
    EXPECT_TRUE(insideItsBounds()) << view->innerPosition().y;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewLayoutMidScrollTest,
    ::testing::Values(CutCase{"SpringBackFromTheBottomAsTheViewIsResized", ViewResized, SpringBackFromTheBottom},
                      CutCase{"FlickAsTheViewIsResized", ViewResized, Flick},
                      CutCase{"SpringBackFromTheBottomAsTheContentIsResized", ContentResized, SpringBackFromTheBottom},
                      CutCase{"FlickAsTheContentIsResized", ContentResized, Flick}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// The view 32 × 32 at (16, 16); its content 32 × 64, green in its lower half, red in its upper.
class ScrollViewPixelTest : public kiln::test::TextureGLTest
{
protected:
    static Layout* fill(float y, const klColor3B& color)
    {
        Layout* layout = Layout::create();
        layout->setSize(KLSize(32.0f, 32.0f));
        layout->setPosition(KLPoint(0.0f, y));
        layout->setBackGroundColorType(LAYOUT_COLOR_SOLID);
        layout->setBackGroundColor(color);
        return layout;
    }
};

TEST_F(ScrollViewPixelTest, TheContentIsDrawnOnlyInsideTheViewWhereverItScrolls)
{
    const klColor4B black = {0, 0, 0, 255};
    const klColor4B red = {255, 0, 0, 255};
    const klColor4B green = {0, 255, 0, 255};
    ScrollView* view = ScrollView::create();
    view->setSize(KLSize(32.0f, 32.0f));
    view->setPosition(KLPoint(16.0f, 16.0f));
    view->setInnerContainerSize(KLSize(32.0f, 64.0f));
    view->addChild(fill(0.0f, klColor3BMake(0, 255, 0)));
    view->addChild(fill(32.0f, klColor3BMake(255, 0, 0)));

    view->visit();
    EXPECT_TRUE(pixelNear(32, 32, red));
    EXPECT_TRUE(pixelNear(32, 8, black)); // the green half lies here, outside the view

    view->scrollChildren(0.0f, 32.0f);
    clear(black);
    view->visit();
    EXPECT_TRUE(pixelNear(32, 32, green));
    EXPECT_TRUE(pixelNear(32, 56, black)); // the red half lies here now
    EXPECT_TRUE(pixelNear(8, 32, black));
}
