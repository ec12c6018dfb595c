// The page view: page-turn sequences stepped through the director's scheduler at 1/30 s, the
// ends of the row, drags that start on a child of a page (synthetic touches through a touch
// group), turns cut short by leaving the stage or a new size, pages removed or added at rest and
// as the row moves, then dragged again (run under the sanitizers), cloning, and the pages clipped
// to the view on the headless context.
#include "extensions/widgets/PageView.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/base/KLArray.h"
#include "kiln/core/KLScheduler.h"
#include "tests/common/TextureTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::ui;
using kiln::test::Log;
using kiln::test::ProbeWidget;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatNear;

namespace
{

constexpr float kFrame = 1.0f / 30.0f;

// Notes each event, and the current page at each.
class PageEventLog : public KLObject
{
public:
    void onPage(KLObject* sender, PageViewEventType event);
    std::vector<int> events;
    std::vector<int> pages;
};

class PageProbe : public PageView
{
public:
    static PageProbe* create()
    {
        auto* probe = new PageProbe();
        if (!probe->init())
        {
            delete probe;
            return nullptr;
        }
        probe->autorelease();
        return probe;
    }

    void listen(PageEventLog* log)
    {
        m_pPageViewEventListener = log;
        m_pfnPageViewEventSelector = static_cast<SEL_PageViewEvent>(&PageEventLog::onPage);
    }

    int current() const { return m_nCurPageIdx; }
    bool turning() const { return m_bIsAutoScrolling; }
    Layout* left() const { return m_pLeftChild; }
    Layout* right() const { return m_pRightChild; }

protected:
    Widget* createCloneInstance() override { return PageProbe::create(); }
};

void PageEventLog::onPage(KLObject* sender, PageViewEventType event)
{
    events.push_back(event);
    pages.push_back(static_cast<PageProbe*>(sender)->current());
}

// A layout that is not a container, as no real class is.
class NotAContainer : public Layout
{
public:
    static NotAContainer* create()
    {
        auto* layout = new NotAContainer();
        layout->init();
        layout->m_nWidgetType = WIDGET_TYPE_WIDGET;
        layout->autorelease();
        return layout;
    }
};

Layout* page(const char* name)
{
    Layout* layout = Layout::create();
    layout->setName(name);
    return layout;
}

// A 320 × 200 view at the world's origin with three pages a, b, c.
class PageViewTest : public kiln::test::TouchScreenTest
{
protected:
    void SetUp() override
    {
        TouchScreenTest::SetUp();
        view = PageProbe::create();
        view->retain();
        view->setSize(KLSize(320.0f, 200.0f));
        view->listen(&events);
        for (const char* name : {"a", "b", "c"})
        {
            view->addPage(page(name));
        }
        // From here on the view is the pages' only owner.
        KLPoolManager::sharedPoolManager()->pop();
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

    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            director->getScheduler()->update(kFrame);
        }
    }

    void dragX(float from, float to)
    {
        view->handlePressLogic(KLPoint(from, 100.0f));
        view->handleMoveLogic(KLPoint(to, 100.0f));
    }

    Layout* pageAt(unsigned int i) { return static_cast<Layout*>(view->getPages()->objectAtIndex(i)); }

    std::vector<float> xs()
    {
        std::vector<float> result;
        for (unsigned int i = 0; i < view->getPages()->count(); ++i)
        {
            result.push_back(pageAt(i)->getPosition().x);
        }
        return result;
    }

    PageProbe* view = nullptr;
    PageEventLog events;
};

} // namespace

TEST_F(PageViewTest, PagesAreSizedToTheViewAndPlacedInARow)
{
    EXPECT_EQ(view->getDescription(), "PageView");
    EXPECT_TRUE(view->isClippingEnabled());
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_THAT(xs(), ElementsAre(0.0f, 320.0f, 640.0f));
    EXPECT_TRUE(pageAt(2)->getSize().equals(KLSize(320.0f, 200.0f)));
    EXPECT_EQ(view->getChildrenCount(), 3u);
    EXPECT_EQ(view->left(), pageAt(0));
    EXPECT_EQ(view->right(), pageAt(2));

    view->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    EXPECT_EQ(view->getLayoutType(), LAYOUT_ABSOLUTE);
}

TEST_F(PageViewTest, NullDuplicateAndNonContainerPagesAreIgnored)
{
    view->addPage(nullptr);
    view->addPage(pageAt(1));
    view->addPage(NotAContainer::create());
    EXPECT_EQ(view->getPages()->count(), 3u);
    EXPECT_EQ(view->getChildrenCount(), 3u);
}

TEST_F(PageViewTest, DraggingLeft170TurnsToPage1AndAnimatesTheLast150In02Seconds)
{
    view->onEnter();
    dragX(200.0f, 30.0f);
    EXPECT_THAT(xs(), ElementsAre(-170.0f, 150.0f, 470.0f));
    view->handleReleaseLogic(KLPoint(30.0f, 100.0f));
    EXPECT_EQ(view->current(), 1);
    ASSERT_TRUE(view->turning());

    frames(3); // 750 points per second
    EXPECT_NEAR(pageAt(1)->getPosition().x, 75.0f, 1e-3);
    frames(3);
    EXPECT_NEAR(pageAt(1)->getPosition().x, 0.0f, 1e-3);
    frames(1);
    EXPECT_FALSE(view->turning());
    EXPECT_NEAR(pageAt(0)->getPosition().x, -320.0f, 1e-3);
    EXPECT_NEAR(pageAt(1)->getPosition().x, 0.0f, 1e-3);
    EXPECT_NEAR(pageAt(2)->getPosition().x, 320.0f, 1e-3);
    EXPECT_THAT(events.events, ElementsAre(PAGEVIEW_EVENT_TURNING));
    frames(3);
    EXPECT_EQ(events.events.size(), 1u);
}

TEST_F(PageViewTest, DraggingLeft150ReturnsToPage0)
{
    view->onEnter();
    dragX(200.0f, 50.0f);
    view->handleReleaseLogic(KLPoint(50.0f, 100.0f));
    EXPECT_EQ(view->current(), 0);
    frames(3);
    EXPECT_NEAR(pageAt(0)->getPosition().x, -75.0f, 1e-3);
    frames(4);
    EXPECT_FALSE(view->turning());
    EXPECT_NEAR(pageAt(0)->getPosition().x, 0.0f, 1e-3);
    EXPECT_NEAR(pageAt(2)->getPosition().x, 640.0f, 1e-3);
    EXPECT_THAT(events.events, ElementsAre(PAGEVIEW_EVENT_TURNING));
}

TEST_F(PageViewTest, TheRowsEndsStopAtTheViewsEdges)
{
    dragX(100.0f, 180.0f); // right on the first page
    EXPECT_THAT(xs(), ElementsAre(0.0f, 320.0f, 640.0f));

    dragX(300.0f, -900.0f); // far left: the last page's right edge stops at 320
    EXPECT_THAT(xs(), ElementsAre(-640.0f, -320.0f, 0.0f));
}

TEST_F(PageViewTest, ScrollToPageOutsideThePagesDoesNothing)
{
    for (int index : {3, -1})
    {
        view->scrollToPage(index);
        EXPECT_FALSE(view->turning()) << index;
        EXPECT_EQ(view->current(), 0) << index;
    }
}

TEST_F(PageViewTest, AfterRemovingEveryChildThePagesAreEmptyAndDraggingDoesNothing)
{
    view->removeAllChildren();
    EXPECT_EQ(view->getPages()->count(), 0u);
    EXPECT_EQ(view->left(), nullptr);
    EXPECT_EQ(view->right(), nullptr);
    dragX(200.0f, 30.0f);
    view->handleReleaseLogic(KLPoint(30.0f, 100.0f));
    EXPECT_FALSE(view->turning());
}

// Without looking the boundary pages up again, the drags below read freed pages.
TEST_F(PageViewTest, RemovingTheFirstOrLastPageThenDraggingUsesTheNewEnds)
{
    Layout* last = pageAt(2);
    view->removeChild(last); // its last owner
    EXPECT_EQ(view->getPages()->count(), 2u);
    EXPECT_EQ(view->right(), pageAt(1));
    dragX(300.0f, -900.0f);
    EXPECT_THAT(xs(), ElementsAre(-320.0f, 0.0f));

    pageAt(0)->removeFromParent();
    EXPECT_EQ(view->left(), pageAt(0));
    dragX(0.0f, 500.0f); // right: the remaining page's left edge stops at 0
    EXPECT_THAT(xs(), ElementsAre(0.0f));
    view->handleReleaseLogic(KLPoint(500.0f, 100.0f));

    view->removeChild(pageAt(0), true);
    EXPECT_EQ(view->left(), nullptr);
    EXPECT_FALSE(view->scrollPages(-40.0f));
}

TEST_F(PageViewTest, ANewSizeResizesAndRepositionsThePages)
{
    view->scrollToPage(1);
    view->setSize(KLSize(400.0f, 100.0f));
    EXPECT_THAT(xs(), ElementsAre(-400.0f, 0.0f, 400.0f));
    EXPECT_TRUE(pageAt(0)->getSize().equals(KLSize(400.0f, 100.0f)));
}

TEST_F(PageViewTest, CloneHasClonesOfThePagesInOrder)
{
    pageAt(1)->addChild(Widget::create());
    auto* copy = dynamic_cast<PageProbe*>(view->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getPages()->count(), 3u);
    const char* names[] = {"a", "b", "c"};
    for (unsigned int i = 0; i < 3; ++i)
    {
        auto* copied = static_cast<Layout*>(copy->getPages()->objectAtIndex(i));
        EXPECT_NE(copied, pageAt(i));
        EXPECT_STREQ(copied->getName(), names[i]);
        EXPECT_FLOAT_EQ(copied->getPosition().x, 320.0f * static_cast<float>(i));
    }
    EXPECT_EQ(static_cast<Layout*>(copy->getPages()->objectAtIndex(1))->getChildrenCount(), 1u);
    EXPECT_EQ(copy->right(), copy->getPages()->objectAtIndex(2));
}

// group ── view ── page a ── button 40 × 20 at (100, 100).
class PageChildTouchTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        button = kiln::test::touchableProbe("button", &log, KLPoint(100.0f, 100.0f));
        pageAt(0)->addChild(button);
        group = kiln::test::groupOnStage(view);
    }

    void TearDown() override
    {
        kiln::test::groupOffStage(group);
        PageViewTest::TearDown();
    }

    Log log;
    TouchGroup* group = nullptr;
    ProbeWidget* button = nullptr;
};

TEST_F(PageChildTouchTest, OnlyAHorizontalMoveOfMoreThan5PointsTakesTheDrag)
{
    began(1, 100.0f, 100.0f);
    moved(1, 96.0f, 108.0f); // 4 across, 8 up
    EXPECT_TRUE(button->isFocused());
    EXPECT_THAT(xs(), ElementsAre(0.0f, 320.0f, 640.0f));

    moved(1, 94.0f, 108.0f);
    EXPECT_FALSE(button->isFocused());
    EXPECT_THAT(xs(), ElementsAre(-6.0f, 314.0f, 634.0f));
    ended(1, 94.0f, 108.0f);
    EXPECT_EQ(view->current(), 0);
    EXPECT_TRUE(view->turning()); // back to page 0
}

TEST_F(PageChildTouchTest, ADragOnThePageItselfTurnsIt)
{
    began(1, 250.0f, 30.0f);
    moved(1, 60.0f, 30.0f);
    ended(1, 60.0f, 30.0f);
    EXPECT_EQ(view->current(), 1);
    frames(7);
    EXPECT_THAT(xs(), ElementsAre(FloatNear(-320.0f, 0.01f), FloatNear(0.0f, 0.01f), FloatNear(320.0f, 0.01f)));
    EXPECT_TRUE(log.empty());
}

namespace
{

// How a turn is cut short: the HUD's touch group leaves the stage before the finger lifts (the
// group cancels the drag, which starts the turn) and comes back; or the finger lifts, and one
// frame into the turn the view is taken off the stage and put back, or given a new size.
enum Cut
{
    GroupLeavesBeforeTheLift,
    ViewHiddenAndShown,
    ViewResized,
};

struct MidTurnCase
{
    const char* name;
    Cut cut;
    float dragTo; // from x 150, on page a
    int page;     // where the turn was going
};

void PrintTo(const MidTurnCase& c, std::ostream* out)
{
    *out << c.name;
}

// A level chooser in a HUD: group ── view 200 × 100 at the origin ── pages a, b, c.
class HudPageViewTest : public kiln::test::TouchScreenTest
{
protected:
    void SetUp() override
    {
        TouchScreenTest::SetUp();
        group = TouchGroup::create();
        group->retain();
        view = PageProbe::create();
        view->retain();
        view->setSize(KLSize(200.0f, 100.0f));
        for (const char* name : {"a", "b", "c"})
        {
            view->addPage(page(name));
        }
        view->listen(&log);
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
        view->release();
        TouchScreenTest::TearDown();
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            director->getScheduler()->update(kFrame);
        }
    }

    std::vector<float> xs()
    {
        std::vector<float> result;
        KLObject* object = nullptr;
        KLARRAY_FOREACH(view->getPages(), object)
        {
            result.push_back(static_cast<Layout*>(object)->getPosition().x);
        }
        return result;
    }

    // The pages lined up with page k shown, to a hundredth of a point.
    std::vector<::testing::Matcher<float>> lined(int k)
    {
        std::vector<::testing::Matcher<float>> result;
        const float width = view->getSize().width;
        for (int i = 0; i < static_cast<int>(view->getPages()->count()); ++i)
        {
            result.push_back(FloatNear(width * static_cast<float>(i - k), 0.01f));
        }
        return result;
    }

    TouchGroup* group = nullptr;
    PageProbe* view = nullptr;
    PageEventLog log;
};

class MidTurnTest : public HudPageViewTest, public ::testing::WithParamInterface<MidTurnCase>
{
};

} // namespace

// Wherever the turn was when it was cut short, the view shows the page it was going to, lined up,
// from the first frame on, and reports that page once.
TEST_P(MidTurnTest, ShowsThePageTheTurnWasGoingToAndReportsItOnce)
{
    const MidTurnCase& c = GetParam();
    began(1, 150.0f, 50.0f);
    moved(1, c.dragTo, 50.0f);
    switch (c.cut)
    {
    case GroupLeavesBeforeTheLift:
        group->onExit();
        ended(1, c.dragTo, 50.0f);
        frames(3);
        group->onEnter();
        group->onEnterTransitionDidFinish();
        break;
    case ViewHiddenAndShown:
        ended(1, c.dragTo, 50.0f);
        frames(1);
        view->removeFromParent();
        frames(3);
        group->addWidget(view);
        break;
    case ViewResized:
        ended(1, c.dragTo, 50.0f);
        frames(1);
        view->setSize(KLSize(240.0f, 100.0f));
        break;
    }
    const float width = view->getSize().width;
    const std::vector<float> lined = {-width * c.page, width * (1 - c.page), width * (2 - c.page)};
    EXPECT_THAT(xs(), ElementsAreArray(lined));
    EXPECT_TRUE(log.pages.empty()); // the turn ends on the view's next frame, as every turn does
    frames(1);
    EXPECT_THAT(xs(), ElementsAreArray(lined));
    EXPECT_THAT(log.pages, ElementsAre(c.page));
    frames(20);
    EXPECT_THAT(xs(), ElementsAreArray(lined));
    EXPECT_THAT(log.pages, ElementsAre(c.page));
    EXPECT_FALSE(view->turning());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MidTurnTest,
    ::testing::Values(MidTurnCase{"BackToTheFirstPageAsTheGroupLeaves", GroupLeavesBeforeTheLift, 60.0f, 0},
                      MidTurnCase{"OnToTheSecondPageAsTheGroupLeaves", GroupLeavesBeforeTheLift, 40.0f, 1},
                      MidTurnCase{"BackToTheFirstPageAsTheViewIsHidden", ViewHiddenAndShown, 75.0f, 0},
                      MidTurnCase{"OnToTheSecondPageAsTheViewIsHidden", ViewHiddenAndShown, 30.0f, 1},
                      MidTurnCase{"BackToTheFirstPageAsTheViewIsResized", ViewResized, 75.0f, 0},
                      MidTurnCase{"OnToTheSecondPageAsTheViewIsResized", ViewResized, 30.0f, 1}),
    [](const ::testing::TestParamInfo<MidTurnCase>& info) { return std::string(info.param.name); });

namespace
{

// How the game changes the pages: a save slot deleted while its page is shown or while a turn
// heads for it, one deleted before the page shown or the one a turn heads for, the row emptied
// and refilled, a page of a gallery appended as it loads while the player drags or a turn runs.
enum PageChange
{
    RemoveTheLastPageAtRestOnIt,
    RemoveThePageATurnHeadsFor,
    RemoveAPageBeforeTheCurrent,
    RemoveAPageBeforeTheOneATurnHeadsFor,
    EmptyAndRefillOnTheLastPage,
    EmptyAndRefillMidTurn,
    AddAPageMidDrag,
    AddAPageMidTurn,
};

struct PageChangeCase
{
    const char* name;
    PageChange change;
    std::vector<std::string> row; // the pages afterwards, in order
    int page;                     // the one shown once the row rests
    std::vector<int> reported;    // the turns reported from the change on
};

void PrintTo(const PageChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class PageChangeTest : public HudPageViewTest, public ::testing::WithParamInterface<PageChangeCase>
{
protected:
    Layout* named(const char* name) { return static_cast<Layout*>(view->getChildByName(name)); }

    void restOnTheLastPage()
    {
        view->scrollToPage(2);
        frames(10);
        log.pages.clear();
    }

    // A drag from page a far enough to turn to page b, its release left to the caller.
    void dragTowardsB()
    {
        began(1, 150.0f, 50.0f);
        moved(1, 30.0f, 50.0f);
    }

    void make(PageChange change)
    {
        switch (change)
        {
        case RemoveTheLastPageAtRestOnIt:
            restOnTheLastPage();
            view->removeChild(named("c"));
            break;
        case RemoveThePageATurnHeadsFor:
            dragTowardsB();
            ended(1, 30.0f, 50.0f);
            frames(1);
            named("b")->removeFromParent();
            break;
        case RemoveAPageBeforeTheCurrent:
            restOnTheLastPage();
            view->removeChild(named("b"), true);
            break;
        case RemoveAPageBeforeTheOneATurnHeadsFor:
            view->scrollToPage(2);
            frames(1);
            view->removeChild(named("a"));
            break;
        case EmptyAndRefillOnTheLastPage:
            restOnTheLastPage();
            view->removeAllChildren();
            view->addPage(page("d"));
            view->addPage(page("e"));
            break;
        case EmptyAndRefillMidTurn:
            dragTowardsB();
            ended(1, 30.0f, 50.0f);
            frames(1);
            view->removeAllChildren();
            view->addPage(page("d"));
            view->addPage(page("e"));
            break;
        case AddAPageMidDrag:
            dragTowardsB();
            view->addPage(page("d"));
            ended(1, 30.0f, 50.0f);
            break;
        case AddAPageMidTurn:
            dragTowardsB();
            ended(1, 30.0f, 50.0f);
            frames(1);
            view->addPage(page("d"));
            break;
        }
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> result;
        KLObject* object = nullptr;
        KLARRAY_FOREACH(view->getPages(), object)
        {
            result.emplace_back(static_cast<Layout*>(object)->getName());
        }
        return result;
    }

    // The distances from each page to the next.
    std::vector<float> steps()
    {
        const std::vector<float> x = xs();
        std::vector<float> result;
        for (size_t i = 1; i < x.size(); ++i)
        {
            result.push_back(x[i] - x[i - 1]);
        }
        return result;
    }
};

} // namespace

// Whatever the game does to the pages, the row stays in one piece at once, comes to rest on a
// page it has, and a later drag turns it again.
TEST_P(PageChangeTest, TheRowStaysInOnePieceAndTurnsAgain)
{
    const PageChangeCase& c = GetParam();
    make(c.change);
    EXPECT_THAT(steps(), Each(FloatNear(200.0f, 0.01f)));
    frames(10);
    EXPECT_THAT(names(), ElementsAreArray(c.row));
    EXPECT_EQ(view->current(), c.page);
    EXPECT_THAT(xs(), ElementsAreArray(lined(c.page)));
    EXPECT_THAT(log.pages, ElementsAreArray(c.reported));

    const bool onTheLast = c.page == static_cast<int>(c.row.size()) - 1;
    const int next = onTheLast ? c.page - 1 : c.page + 1;
    began(1, onTheLast ? 30.0f : 150.0f, 50.0f);
    moved(1, onTheLast ? 150.0f : 30.0f, 50.0f);
    ended(1, onTheLast ? 150.0f : 30.0f, 50.0f);
    frames(10);
    EXPECT_EQ(view->current(), next);
    EXPECT_THAT(xs(), ElementsAreArray(lined(next)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageChangeTest,
    ::testing::Values(
        PageChangeCase{"RemoveTheLastPageAtRestOnIt", RemoveTheLastPageAtRestOnIt, {"a", "b"}, 1, {}},
        PageChangeCase{"RemoveThePageATurnHeadsFor", RemoveThePageATurnHeadsFor, {"a", "c"}, 1, {1}},
        PageChangeCase{"RemoveAPageBeforeTheCurrent", RemoveAPageBeforeTheCurrent, {"a", "c"}, 1, {}},
        PageChangeCase{
            "RemoveAPageBeforeTheOneATurnHeadsFor", RemoveAPageBeforeTheOneATurnHeadsFor, {"b", "c"}, 1, {1}},
        PageChangeCase{"EmptyAndRefillOnTheLastPage", EmptyAndRefillOnTheLastPage, {"d", "e"}, 0, {}},
        // The turn went with the pages it was turning: the new row rests, and no turn is reported.
        PageChangeCase{"EmptyAndRefillMidTurn", EmptyAndRefillMidTurn, {"d", "e"}, 0, {}},
        PageChangeCase{"AddAPageMidDrag", AddAPageMidDrag, {"a", "b", "c", "d"}, 1, {1}},
        PageChangeCase{"AddAPageMidTurn", AddAPageMidTurn, {"a", "b", "c", "d"}, 1, {1}}),
    [](const ::testing::TestParamInfo<PageChangeCase>& info) { return std::string(info.param.name); });

// A listener looks up the page at the index it is told about: a view emptied mid-turn has no
// page to show, and reports no turn.
TEST_F(HudPageViewTest, EmptiedMidTurnItReportsNoTurn)
{
    began(1, 150.0f, 50.0f);
    moved(1, 30.0f, 50.0f);
    ended(1, 30.0f, 50.0f);
    frames(1);
    view->removeAllChildren();
    frames(10);
    EXPECT_THAT(log.pages, ElementsAre());
    EXPECT_FALSE(view->turning());
}

namespace
{

struct CancelCase
{
    const char* name;
    bool groupLeaves; // else the touch itself is cancelled
    float dragTo;     // from the button at x 150, on page a
    int page;         // where the pages settle
};

void PrintTo(const CancelCase& c, std::ostream* out)
{
    *out << c.name;
}

// The same HUD with a button 40 × 20 at (150, 50) on page a.
class CancelledSwipeFromAButtonTest : public HudPageViewTest, public ::testing::WithParamInterface<CancelCase>
{
protected:
    void SetUp() override
    {
        HudPageViewTest::SetUp();
        button = kiln::test::touchableProbe("button", &touches, KLPoint(150.0f, 50.0f));
        static_cast<Layout*>(view->getPages()->objectAtIndex(0))->addChild(button);
    }

    Log touches;
    ProbeWidget* button = nullptr;
};

} // namespace

// A swipe that starts on a button of a page and is cancelled settles the pages as a release
// there would: on to the next page past half a page, else back. A group that left the stage
// comes back for the next round, showing the page the swipe settled on.
TEST_P(CancelledSwipeFromAButtonTest, SettlesThePagesAsARelease)
{
    const CancelCase& c = GetParam();
    began(1, 150.0f, 50.0f);
    moved(1, c.dragTo, 50.0f);
    ASSERT_FALSE(button->isFocused());
    if (c.groupLeaves)
    {
        group->onExit();
        frames(3);
        group->onEnter();
        group->onEnterTransitionDidFinish();
    }
    else
    {
        cancelled(1, c.dragTo, 50.0f);
    }
    frames(10);
    EXPECT_EQ(view->current(), c.page);
    EXPECT_THAT(xs(), ElementsAreArray(lined(c.page)));
    EXPECT_THAT(log.pages, ElementsAre(c.page));
}

INSTANTIATE_TEST_SUITE_P(Table, CancelledSwipeFromAButtonTest,
                         ::testing::Values(CancelCase{"OnAsTheGroupLeaves", true, 30.0f, 1},
                                           CancelCase{"BackAsTheGroupLeaves", true, 90.0f, 0},
                                           CancelCase{"OnAsTheTouchIsCancelled", false, 30.0f, 1},
                                           CancelCase{"BackAsTheTouchIsCancelled", false, 90.0f, 0}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// A 32 × 32 view at (16, 16) with a red page and a green one, half turned.
class PageViewPixelTest : public kiln::test::TextureGLTest
{
};

TEST_F(PageViewPixelTest, PagesAreDrawnOnlyInsideTheView)
{
    const klColor4B black = {0, 0, 0, 255};
    const klColor4B red = {255, 0, 0, 255};
    const klColor4B green = {0, 255, 0, 255};
    PageView* view = PageView::create();
    view->setSize(KLSize(32.0f, 32.0f));
    view->setPosition(KLPoint(16.0f, 16.0f));
    for (const klColor3B& color : {klColor3BMake(255, 0, 0), klColor3BMake(0, 255, 0)})
    {
        Layout* layout = Layout::create();
        layout->setBackGroundColorType(LAYOUT_COLOR_SOLID);
        layout->setBackGroundColor(color);
        view->addPage(layout);
    }
    view->handlePressLogic(KLPoint(40.0f, 30.0f));
    view->handleMoveLogic(KLPoint(24.0f, 30.0f));

    view->visit();
    EXPECT_TRUE(pixelNear(20, 30, red));
    EXPECT_TRUE(pixelNear(44, 30, green));
    EXPECT_TRUE(pixelNear(56, 30, black)); // the green page reaches 64 outside the view
    EXPECT_TRUE(pixelNear(8, 30, black));
}
