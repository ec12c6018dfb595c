// The list view: item parameters and content size after the visit that refreshes and arranges
// them (on the headless context), the gravity table, rows removed (by the list or by themselves)
// after a tap selected one, the item under a touch, and cloning.
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/base/KLArray.h"
#include "tests/common/TextureTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::ui;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{

// Collects list events in the order they arrive, so a test can compare the whole sequence.
class ListEventLog : public KLObject
{
public:
    // Matches SEL_ListViewEvent so listen can install it; the sender is not used.
    void onList(KLObject*, ListViewEventType event) { events.push_back(event); }
    std::vector<int> events;
};

// Exposes the list's protected state for checks and can install an event listener.
class ListProbe : public ListView
{
public:
    static ListProbe* create()
    {
        auto* probe = new ListProbe();
        // A failed init deletes the object at once and returns null instead of an autoreleased,
        // half-built list.
        if (!probe->init())
        {
            delete probe;
            return nullptr;
        }
        probe->autorelease();
        return probe;
    }

    void listen(ListEventLog* log)
    {
        // Only a raw pointer is stored here, so the log must outlive the touches that report to
        // it; the touch test keeps it on its stack for the whole test.
        m_pListViewEventListener = log;
        m_pfnListViewEventSelector = static_cast<SEL_ListViewEvent>(&ListEventLog::onList);
    }

    bool refreshDirty() const { return m_bRefreshViewDirty; }
    // Clears the refresh flag so the next check sees only what the following call sets.
    void clean() { m_bRefreshViewDirty = false; }
    int selected() const { return m_nCurSelectedIndex; }
    int direction() const { return m_eDirection; }
    Widget* model() const { return m_pModel; }
    int gravity() const { return m_eGravity; }
    float margin() const { return m_fItemsMargin; }

protected:
    // Clones are made as ListProbe, so a test can dynamic_cast a clone and read its fields.
    Widget* createCloneInstance() override { return ListProbe::create(); }
};

// setIgnoreSize(false) makes the given size the one the list stacks by.
Widget* item(float w, float h, const char* name = "item")
{
    Widget* widget = Widget::create();
    widget->setIgnoreSize(false);
    widget->setSize(KLSize(w, h));
    widget->setName(name);
    return widget;
}

Widget* itemAt(ListView* list, unsigned int i)
{
    // getItems holds the items in list order; the index is not range-checked here.
    return static_cast<Widget*>(list->getItems()->objectAtIndex(i));
}

LinearLayoutParameter* linearOf(Widget* widget)
{
    // Null when the widget has no linear parameter.
    return dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
}

// A 200 × 100 vertical list; refreshing and arranging happen in its visit.
class ListViewTest : public kiln::test::TextureGLTest
{
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        // Each test starts from this 200 × 100 list with default settings.
        list = ListProbe::create();
        list->setSize(KLSize(200.0f, 100.0f));
    }

    void fillThree(float margin)
    {
        list->setItemsMargin(margin);
        for (const char* name : {"a", "b", "c"})
        {
            list->pushBackCustomItem(item(40.0f, 40.0f, name));
        }
    }

    ListProbe* list = nullptr;
};

} // namespace

TEST_F(ListViewTest, NewListIsVerticalLinearAndCentredWithContentOfItsOwnSize)
{
    EXPECT_EQ(list->getDescription(), "ListView");
    EXPECT_EQ(list->direction(), SCROLLVIEW_DIR_VERTICAL);
    EXPECT_EQ(list->getLayoutType(), LAYOUT_LINEAR_VERTICAL);
    EXPECT_EQ(list->gravity(), LISTVIEW_GRAVITY_CENTER_HORIZONTAL);
    list->visit();
    EXPECT_TRUE(list->getInnerContainerSize().equals(KLSize(200.0f, 100.0f)));
}

TEST_F(ListViewTest, ThreeItemsStackFromTheTopWithTheMarginBetween)
{
    fillThree(10.0f);
    list->visit();
    // The content height is 3 × 40 + 2 × 10 = 140, above the view's 100, so the inner container
    // grows.
    EXPECT_TRUE(list->getInnerContainerSize().equals(KLSize(200.0f, 140.0f)));
    // Counting down from the top at 140: 140 - 40 = 100, then 100 - 10 - 40 = 50, then 50 - 10 -
    // 40 = 0.
    const float bottoms[] = {100.0f, 50.0f, 0.0f};
    for (unsigned int i = 0; i < 3; ++i)
    {
        Widget* w = itemAt(list, i);
        // Items live in the inner container, found by tag 1, not directly in the list.
        EXPECT_EQ(w->getParent(), list->Widget::getChildByTag(1)); // the inner container
        EXPECT_FLOAT_EQ(w->getBottomInParent(), bottoms[i]) << i;
        EXPECT_FLOAT_EQ(w->getPosition().x, 100.0f) << i;
        EXPECT_EQ(w->getZOrder(), static_cast<int>(i));
        // The first item has no top margin; the two later ones take the items margin as their top
        // margin.
        EXPECT_FLOAT_EQ(linearOf(w)->getMargin().top, i == 0 ? 0.0f : 10.0f) << i;
        EXPECT_EQ(list->getIndex(w), static_cast<int>(i));
    }
    // Null and a widget never pushed both give -1.
    EXPECT_EQ(list->getIndex(nullptr), -1);
    EXPECT_EQ(list->getIndex(item(1, 1)), -1);
}

TEST_F(ListViewTest, ARemovedChildLeavesTheItemsAndTheRestCloseUp)
{
    fillThree(10.0f);
    list->visit();
    Widget* middle = itemAt(list, 1);
    Widget* last = itemAt(list, 2);
    // removeChild on the list takes the item out of the items array as well as the container.
    list->removeChild(middle);
    EXPECT_EQ(middle->getParent(), nullptr);
    EXPECT_EQ(list->getChildrenCount(), 2u);
    ASSERT_EQ(list->getItems()->count(), 2u);
    EXPECT_EQ(list->getIndex(middle), -1);
    EXPECT_EQ(list->getIndex(last), 1);

    list->setItemsMargin(12.0f);
    list->visit();
    // Two items and one gap fit the view: the content keeps the view's size.
    EXPECT_TRUE(list->getInnerContainerSize().equals(KLSize(200.0f, 100.0f)));
    // Two items and one gap take 40 + 12 + 40 = 92, under 100, so stacking starts at the top of
    // 100: bottoms at 60 and 60 - 12 - 40 = 8.
    EXPECT_FLOAT_EQ(itemAt(list, 0)->getBottomInParent(), 60.0f);
    EXPECT_FLOAT_EQ(last->getBottomInParent(), 8.0f);
    // The remaining last item's top margin follows the new margin.
    EXPECT_FLOAT_EQ(linearOf(last)->getMargin().top, 12.0f);

    list->removeAllChildren();
    EXPECT_EQ(list->getItems()->count(), 0u);
    list->visit();
    // With no items, the content falls back to the view's size.
    EXPECT_TRUE(list->getInnerContainerSize().equals(KLSize(200.0f, 100.0f)));
}

namespace
{

// A row whose leaving the stage runs the action once.
class ClosingRow : public Layout
{
public:
    static ClosingRow* create(std::function<void()> action)
    {
        auto* row = new ClosingRow();
        row->init();
        row->m_action = std::move(action);
        row->autorelease();
        return row;
    }

    // The base onExit runs first. The action is swapped out before it is called, so a later onExit
    // finds nothing to run.
    void onExit() override
    {
        Layout::onExit();
        std::function<void()> action;
        action.swap(m_action);
        if (action)
        {
            action();
        }
    }

private:
    std::function<void()> m_action;
};

} // namespace

// The row's leaving closes the dialog that holds the list, the list's last owner: the list and
// its content go once the removal is over.
TEST_F(ListViewTest, ARowWhoseLeavingClosesTheListGoesWithIt)
{
    Layout* screen = Layout::create();
    screen->retain();
    Layout* dialog = Layout::create();
    screen->addChild(dialog);
    dialog->addChild(list);
    // The lambda holds the dialog by raw pointer; removing the dialog drops the screen's hold on
    // it.
    Widget* row = ClosingRow::create([dialog] { dialog->removeFromParent(); });
    list->pushBackCustomItem(row);
    // Popping the pool leaves each object held only by its parent, and the screen only by the
    // retain above. That makes the dialog's removal inside the row's onExit what frees the list.
    KLPoolManager::sharedPoolManager()->pop();
    // Entering the tree means that removing the row runs its onExit.
    screen->onEnter();
    row->removeFromParent();
    // The nested removal has finished and the screen holds nothing.
    EXPECT_EQ(screen->getChildrenCount(), 0u);
    // Leaves the tree and drops the retain, balancing the onEnter and retain above.
    screen->onExit();
    screen->release();
}

TEST_F(ListViewTest, HorizontalListStacksFromTheLeft)
{
    list->setDirection(SCROLLVIEW_DIR_HORIZONTAL);
    list->setGravity(LISTVIEW_GRAVITY_BOTTOM);
    list->setItemsMargin(5.0f);
    list->pushBackCustomItem(item(60.0f, 20.0f));
    list->pushBackCustomItem(item(80.0f, 30.0f));
    list->pushBackCustomItem(item(70.0f, 40.0f));
    list->visit();
    EXPECT_EQ(list->getLayoutType(), LAYOUT_LINEAR_HORIZONTAL);
    // Widths 60 + 80 + 70 plus two gaps of 5 make 220, wider than the 200 view.
    EXPECT_TRUE(list->getInnerContainerSize().equals(KLSize(220.0f, 100.0f)));
    // Lefts: 0, then 0 + 60 + 5 = 65, then 65 + 80 + 5 = 150.
    const float lefts[] = {0.0f, 65.0f, 150.0f};
    for (unsigned int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(itemAt(list, i)->getLeftInParent(), lefts[i]) << i;
        // Bottom gravity puts each item on the content's bottom edge, whatever its height.
        EXPECT_FLOAT_EQ(itemAt(list, i)->getBottomInParent(), 0.0f) << i;
    }
}

struct GravityCase
{
    // Raw direction value passed to setDirection.
    int direction;
    int listGravity;
    int linearGravity; // of a new parameter
};

std::ostream& operator<<(std::ostream& out, const GravityCase& c)
{
    return out << "direction " << c.direction << " gravity " << c.listGravity;
}

class ListGravityTest : public ListViewTest, public ::testing::WithParamInterface<GravityCase>
{
};

TEST_P(ListGravityTest, ListGravityMapsToTheItemsLinearGravity)
{
    const GravityCase& c = GetParam();
    list->setDirection(c.direction);
    list->setGravity(c.listGravity);
    list->pushBackCustomItem(item(40.0f, 40.0f));
    // A new item without a parameter gets a linear one whose gravity comes from the list gravity.
    EXPECT_EQ(linearOf(itemAt(list, 0))->getGravity(), c.linearGravity);

    // An item that has a parameter keeps its gravity when the list gravity means nothing here.
    Widget* own = item(40.0f, 40.0f);
    LinearLayoutParameter* parameter = LinearLayoutParameter::create();
    parameter->setGravity(LINEAR_GRAVITY_TOP);
    own->setLayoutParameter(parameter);
    list->pushBackCustomItem(own);
    // Where the list gravity maps to none in this direction, the item's own top gravity stays;
    // otherwise the list overwrites it.
    EXPECT_EQ(parameter->getGravity(), c.linearGravity == LINEAR_GRAVITY_NONE ? LINEAR_GRAVITY_TOP : c.linearGravity);
}

// Each row gives a direction, a list gravity and the linear gravity expected on a new item. The
// rows expecting LINEAR_GRAVITY_NONE are the ones where an existing parameter keeps its gravity.
INSTANTIATE_TEST_SUITE_P(
    Gravities, ListGravityTest,
    ::testing::Values(GravityCase{1, 0, LINEAR_GRAVITY_LEFT}, GravityCase{1, 1, LINEAR_GRAVITY_RIGHT},
                      GravityCase{1, 2, LINEAR_GRAVITY_CENTER_HORIZONTAL}, GravityCase{1, 3, LINEAR_GRAVITY_NONE},
                      GravityCase{2, 3, LINEAR_GRAVITY_TOP}, GravityCase{2, 4, LINEAR_GRAVITY_BOTTOM},
                      GravityCase{2, 5, LINEAR_GRAVITY_CENTER_VERTICAL}, GravityCase{2, 0, LINEAR_GRAVITY_NONE}));

TEST_F(ListViewTest, RightGravityRightAlignsTheItems)
{
    list->setGravity(LISTVIEW_GRAVITY_RIGHT);
    fillThree(0.0f);
    list->visit();
    for (unsigned int i = 0; i < 3; ++i)
    {
        // Right gravity puts each item's right edge on the 200-wide content's right edge.
        EXPECT_FLOAT_EQ(itemAt(list, i)->getRightInParent(), 200.0f) << i;
    }
}

TEST_F(ListViewTest, OnlyRealChangesMarkTheListForRefreshing)
{
    list->visit();
    ASSERT_FALSE(list->refreshDirty());
    // The current gravity and the default margin 0 are no change, so the flag stays clear.
    list->setGravity(LISTVIEW_GRAVITY_CENTER_HORIZONTAL);
    list->setItemsMargin(0.0f);
    EXPECT_FALSE(list->refreshDirty());
    list->setItemsMargin(3.0f);
    EXPECT_TRUE(list->refreshDirty());
    list->clean();
    list->setGravity(LISTVIEW_GRAVITY_LEFT);
    EXPECT_TRUE(list->refreshDirty());
    list->clean();
    // A size change marks the list even without any gravity or margin change.
    list->setSize(KLSize(100.0f, 100.0f));
    EXPECT_TRUE(list->refreshDirty());

    // Directions other than 1 and 2 leave the list as it was.
    list->setDirection(SCROLLVIEW_DIR_HORIZONTAL);
    // 3, 0 and 7 each leave the direction and the layout type horizontal.
    for (int direction : {3, 0, 7})
    {
        list->setDirection(direction);
        EXPECT_EQ(list->direction(), SCROLLVIEW_DIR_HORIZONTAL);
        EXPECT_EQ(list->getLayoutType(), LAYOUT_LINEAR_HORIZONTAL);
    }
}

TEST_F(ListViewTest, ATouchSelectsTheItemItStartedAndEndedOn)
{
    ListEventLog log;
    list->listen(&log);
    fillThree(0.0f);
    Layout* row = Layout::create();
    Widget* button = Widget::create();
    row->addChild(button);
    list->pushBackCustomItem(row);

    // The sender is the button inside the row; the list resolves it to the item holding it, index
    // 3.
    list->interceptTouchEvent(WIDGET_TOUCH_BEGAN, button, KLPoint(10.0f, 10.0f));
    EXPECT_EQ(list->selected(), 3);
    // A second began moves the selection to the item that touch started on.
    list->interceptTouchEvent(WIDGET_TOUCH_BEGAN, itemAt(list, 1), KLPoint(10.0f, 10.0f));
    EXPECT_EQ(list->selected(), 1);
    // Moved changes neither the selection nor the log.
    list->interceptTouchEvent(WIDGET_TOUCH_MOVED, button, KLPoint(10.0f, 12.0f));
    EXPECT_EQ(list->selected(), 1);
    // Ended recomputes the selection from its own sender, so it lands on the button's row even
    // though began was on item 1.
    list->interceptTouchEvent(WIDGET_TOUCH_ENDED, button, KLPoint(10.0f, 12.0f));
    EXPECT_EQ(list->selected(), 3);
    // A sender outside the content has no item.
    Widget* stray = Widget::create();
    list->interceptTouchEvent(WIDGET_TOUCH_CANCELLED, stray, KLPoint(10.0f, 12.0f));
    // Cancelled still resolves the sender and, finding no item, sets -1.
    EXPECT_EQ(list->selected(), -1);
    // Two starts come from the began events and two ends from ended and cancelled; moved adds
    // none.
    EXPECT_THAT(log.events, ElementsAre(LISTVIEW_ONSELECTEDITEM_START, LISTVIEW_ONSELECTEDITEM_START,
                                        LISTVIEW_ONSELECTEDITEM_END, LISTVIEW_ONSELECTEDITEM_END));
}

namespace
{

// A row 200 × 40 that touches select; it notes when it is freed.
class Row : public Layout
{
public:
    // Each row records its name in alive when made and removes it when destroyed, so a test can
    // see which rows have been freed.
    static Row* create(const char* name, std::set<std::string>* alive)
    {
        auto* row = new Row();
        row->init();
        row->setName(name);
        row->setSize(KLSize(200.0f, 40.0f));
        row->setTouchEnabled(true);
        row->m_alive = alive;
        alive->insert(name);
        row->autorelease();
        return row;
    }

    // Reads the name during destruction, so the row's name must still be set then.
    ~Row() override { m_alive->erase(getName()); }

private:
    std::set<std::string>* m_alive = nullptr;
};

enum Removal
{
    TheListRemovesIt,
    ItRemovesItself,
};

struct RemovalCase
{
    const char* name;
    Removal removal;
    // Name of the row to remove.
    const char* row;
    std::vector<std::string> rows; // the items afterwards
    int selected;                  // the selected index afterwards; c was selected
    const char* third;             // the row shown third afterwards
};

void PrintTo(const RemovalCase& c, std::ostream* out)
{
    *out << c.name;
}

// A shop list on a 320 × 480 touch screen: group ── list 200 × 100 at the origin ── rows a to e,
// one under the other; a, b and the top half of c show.
class ListRowRemovalTest : public ListViewTest, public ::testing::WithParamInterface<RemovalCase>
{
protected:
    void SetUp() override
    {
        // If the base set-up fails, group stays null, which TearDown checks.
        ListViewTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        screen = test::makeTouchScreen(kScreenHeight);
        group = TouchGroup::create();
        // Retained so the group survives the pool pop below, which leaves the list held by the
        // group and the rows held by the list.
        group->retain();
        for (const char* name : {"a", "b", "c", "d", "e"})
        {
            list->pushBackCustomItem(Row::create(name, &alive));
        }
        group->addWidget(list);
        KLPoolManager::sharedPoolManager()->pop();
        // Entering the group and finishing its transition readies touch handling; the visit lays
        // the rows out so that taps reach them.
        group->onEnter();
        group->onEnterTransitionDidFinish();
        list->visit();
    }

    void TearDown() override
    {
        // Null when SetUp stopped early, so there is nothing to leave or free.
        if (group != nullptr)
        {
            group->onExit();
            group->release();
            KLDirector::sharedDirector()->purgeDirector();
            delete screen;
        }
        ListViewTest::TearDown();
    }

    void tap(float x, float y)
    {
        int ids[] = {1};
        float xs[] = {x};
        // Screen touch y runs down from the top, so a list y of 10 becomes 480 - 10 = 470.
        float ys[] = {kScreenHeight - y};
        // Beginning and ending at the same point makes a tap with no movement.
        screen->handleTouchesBegin(1, ids, xs, ys);
        screen->handleTouchesEnd(1, ids, xs, ys);
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> result;
        KLObject* object = nullptr;
        KLARRAY_FOREACH(list->getItems(), object)
        {
            result.emplace_back(static_cast<Widget*>(object)->getName());
        }
        return result;
    }

    static constexpr float kScreenHeight = 480.0f;
    std::set<std::string> alive;
    test::TouchView* screen = nullptr;
    TouchGroup* group = nullptr;
};

} // namespace

// The player taps the third row, c, then the game removes a row. The row goes, freed with the
// list's hold on it; the rest close up, the content shrinks by a row, and the indexes and the
// selection follow the rows shown: a tap on the row now shown third answers index 2.
TEST_P(ListRowRemovalTest, TheRowLeavesTheListAndTheIndexesFollowTheRowsShown)
{
    const RemovalCase& c = GetParam();
    // The list shows the top 100 of 200 of content, so y = 10 in the view is content y 110. That
    // is inside c's 80..120, so c at index 2 is selected.
    tap(100.0f, 10.0f);
    ASSERT_EQ(list->selected(), 2);

    Widget* row = list->getChildByName(c.row);
    ASSERT_NE(row, nullptr);
    if (c.removal == TheListRemovesIt)
    {
        list->removeChild(row);
    }
    else
    {
        row->removeFromParent();
    }
    // The row's name has left alive, so the row was freed when it left the list.
    EXPECT_EQ(alive.count(c.row), 0u);
    EXPECT_THAT(names(), ElementsAreArray(c.rows));
    EXPECT_EQ(list->selected(), c.selected);
    EXPECT_EQ(list->getIndex(list->getChildByName(c.third)), 2);

    list->visit();
    // Four rows of 40 give 160.
    EXPECT_TRUE(list->getInnerContainerSize().equals(KLSize(200.0f, 160.0f))) << list->getInnerContainerSize().height;
    // With 160 of content, the view shows 60..160 and the third row spans 40..80. A view y of 10
    // is content 70, inside that row, so the next tap selects index 2 again.
    EXPECT_FLOAT_EQ(list->getChildByName(c.third)->getBottomInParent(), 40.0f);
    tap(100.0f, 10.0f);
    EXPECT_EQ(list->selected(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListRowRemovalTest,
    ::testing::Values(RemovalCase{"TheListRemovesARowAbove", TheListRemovesIt, "b", {"a", "c", "d", "e"}, 1, "d"},
                      RemovalCase{"ARowAboveRemovesItself", ItRemovesItself, "b", {"a", "c", "d", "e"}, 1, "d"},
                      RemovalCase{"TheListRemovesTheSelectedRow", TheListRemovesIt, "c", {"a", "b", "d", "e"}, -1, "d"},
                      RemovalCase{"ARowBelowRemovesItself", ItRemovesItself, "e", {"a", "b", "c", "d"}, 2, "c"}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

TEST_F(ListViewTest, CloneHasClonesOfEveryItemInOrderWithTheSameSettings)
{
    Widget* model = Widget::create();
    list->setItemModel(model);
    // Null is ignored, so the model set before stays, as the clone check shows.
    list->setItemModel(nullptr);
    list->setGravity(LISTVIEW_GRAVITY_LEFT);
    fillThree(7.0f);

    auto* copy = dynamic_cast<ListProbe*>(list->clone());
    ASSERT_NE(copy, nullptr);
    // The clone holds the same model object as the source.
    EXPECT_EQ(copy->model(), model);
    EXPECT_FLOAT_EQ(copy->margin(), 7.0f);
    EXPECT_EQ(copy->gravity(), LISTVIEW_GRAVITY_LEFT);
    EXPECT_EQ(copy->getLayoutType(), LAYOUT_LINEAR_VERTICAL);
    ASSERT_EQ(copy->getItems()->count(), 3u);
    ASSERT_EQ(copy->getChildrenCount(), 3u);
    const char* names[] = {"a", "b", "c"};
    for (unsigned int i = 0; i < 3; ++i)
    {
        // Each item of the clone is a different widget from the source's item.
        EXPECT_NE(itemAt(copy, i), itemAt(list, i));
        EXPECT_STREQ(itemAt(copy, i)->getName(), names[i]);
    }
    copy->visit();
    // 3 × 40 + 2 × 7 = 134, so the margin carries over to the cloned items.
    EXPECT_TRUE(copy->getInnerContainerSize().equals(KLSize(200.0f, 134.0f)));
}
