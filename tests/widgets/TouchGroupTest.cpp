// Synthetic touches through the GL view's touch entry and the director's touch dispatcher into a
// touch group, and the events they raise in the widgets.
#include "extensions/widgets/TouchGroup.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/Widget.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/input/KLTouchDelegateProtocol.h"
#include "kiln/input/KLTouchDispatcher.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::ui;
using kiln::test::Log;
using kiln::test::ProbeLayout;
using kiln::test::ProbeWidget;
using kiln::test::TouchListener;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{

// Behind the group: logs "pass" for each touch that the group left unclaimed.
class Fallback : public KLObject, public KLTouchDelegate
{
public:
    explicit Fallback(Log* log) : m_log(log) {}
    bool klTouchBegan(KLTouch*, KLEvent*) override
    {
        m_log->push_back("pass");
        return false;
    }

private:
    Log* m_log;
};

enum Phase
{
    Began,
    Moved,
    Ended,
    Cancelled
};

struct Step
{
    Phase phase;
    int id;
    float x;
    float y;
};

// group ── root ── panel (0, 0, 200 × 200, touch-enabled)
//                    ├─ a: 40 × 20 centred at (50, 50)   → x 30..70,  y 40..60
//                    └─ b: 40 × 20 centred at (60, 50)   → x 40..80,  y 40..60 (added later)
class TouchGroupTest : public kiln::test::TouchScreenTest
{
protected:
    void SetUp() override
    {
        TouchScreenTest::SetUp();
        group = TouchGroup::create();
        group->retain();
        buildHud();
        director->getTouchDispatcher()->addTargetedDelegate(&fallback, 10, false);
        // From here on the tree is the widgets' only owner.
        KLPoolManager::sharedPoolManager()->pop();
        group->onEnter();
        group->onEnterTransitionDidFinish();
    }

    void buildHud()
    {
        panel = ProbeLayout::create("panel", &log, KLSize(200.0f, 200.0f));
        a = ProbeWidget::create("a", &log);
        b = ProbeWidget::create("b", &log);
        for (Widget* widget : {static_cast<Widget*>(panel), static_cast<Widget*>(a), static_cast<Widget*>(b)})
        {
            widget->setIgnoreSize(false);
            widget->setTouchEnabled(true);
            listener.listenTo(widget);
        }
        a->setPosition(KLPoint(50.0f, 50.0f));
        b->setPosition(KLPoint(60.0f, 50.0f));
        panel->addChild(a);
        panel->addChild(b);
        group->addWidget(panel);
    }

    void TearDown() override
    {
        group->onExit();
        director->getTouchDispatcher()->removeDelegate(&fallback);
        group->release();
        TouchScreenTest::TearDown();
    }

    void run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps)
        {
            switch (step.phase)
            {
            case Began:
                began(step.id, step.x, step.y);
                break;
            case Moved:
                moved(step.id, step.x, step.y);
                break;
            case Ended:
                ended(step.id, step.x, step.y);
                break;
            case Cancelled:
                cancelled(step.id, step.x, step.y);
                break;
            }
        }
    }

    Log log;
    TouchListener listener{&log};
    Fallback fallback{&log};
    TouchGroup* group = nullptr;
    ProbeLayout* panel = nullptr;
    ProbeWidget* a = nullptr;
    ProbeWidget* b = nullptr;
};

struct Scenario
{
    const char* name;
    std::vector<Step> steps;
    // "<widget>:<event>" from the listener, "<widget>:pressed|normal" press looks, "panel:child<event>"
    // child events reaching the panel, "pass" for a touch the group did not claim.
    std::vector<std::string> expected;
};

std::ostream& operator<<(std::ostream& out, const Scenario& s)
{
    return out << s.name;
}

class TouchScenarioTest : public TouchGroupTest, public ::testing::WithParamInterface<Scenario>
{
};

} // namespace

TEST_P(TouchScenarioTest, EventsFollowTheTouch)
{
    run(GetParam().steps);
    EXPECT_THAT(log, ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, TouchScenarioTest,
    ::testing::Values(
        Scenario{"TapInside",
                 {{Began, 1, 35, 50}, {Ended, 1, 35, 50}},
                 {"a:pressed", "panel:child0", "a:0", "a:normal", "panel:child2", "a:2"}},
        Scenario{"OverlapGoesToTheLaterSibling",
                 {{Began, 1, 55, 50}, {Ended, 1, 55, 50}},
                 {"b:pressed", "panel:child0", "b:0", "b:normal", "panel:child2", "b:2"}},
        Scenario{"MoveOutAndRelease",
                 {{Began, 1, 35, 50}, {Moved, 1, 36, 50}, {Moved, 1, 100, 150}, {Ended, 1, 100, 150}},
                 {"a:pressed", "panel:child0", "a:0", "panel:child1", "a:1", "a:normal", "panel:child1", "a:1",
                  "panel:child2", "a:3"}},
        Scenario{"MoveOutAndBackIn",
                 {{Began, 1, 35, 50}, {Moved, 1, 100, 150}, {Moved, 1, 35, 45}, {Ended, 1, 35, 45}},
                 {"a:pressed", "panel:child0", "a:0", "a:normal", "panel:child1", "a:1", "a:pressed", "panel:child1",
                  "a:1", "a:normal", "panel:child2", "a:2"}},
        Scenario{"CancelledTouchTellsTheParent",
                 {{Began, 1, 35, 50}, {Cancelled, 1, 35, 50}},
                 {"a:pressed", "panel:child0", "a:0", "a:normal", "panel:child3", "a:3"}},
        Scenario{"PanelTakesWhatItsChildrenMiss",
                 {{Began, 1, 150, 150}, {Ended, 1, 150, 150}},
                 {"panel:pressed", "panel:0", "panel:normal", "panel:2"}},
        Scenario{"OutsideEveryWidgetPassesThrough", {{Began, 1, 250, 300}, {Ended, 1, 250, 300}}, {"pass"}},
        Scenario{"ASecondTouchJoinsAndEitherEndEndsBoth",
                 {{Began, 1, 35, 50}, {Began, 2, 150, 150}, {Moved, 2, 150, 160}, {Ended, 1, 35, 50}, {Ended, 2, 0, 0}},
                 {"a:pressed", "panel:child0", "a:0", "panel:pressed", "panel:0", "a:normal", "panel:child1", "a:1",
                  "panel:1", "panel:child2", "a:3", "panel:normal", "panel:2"}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST_F(TouchGroupTest, DisabledOrTouchDisabledWidgetsAreSkipped)
{
    a->setEnabled(false);
    b->setTouchEnabled(false);
    panel->setTouchEnabled(false);
    run({{Began, 1, 55, 50}, {Ended, 1, 55, 50}});
    EXPECT_THAT(log, ElementsAre("pass"));
}

TEST_F(TouchGroupTest, InvisibleWidgetsAreStillHit)
{
    a->setVisible(false);
    run({{Began, 1, 35, 50}, {Ended, 1, 35, 50}});
    EXPECT_THAT(log, ElementsAre("a:pressed", "panel:child0", "a:0", "a:normal", "panel:child2", "a:2"));
}

TEST_F(TouchGroupTest, AWidgetDisabledDuringTheTouchStillGetsItsMovesAndEnd)
{
    run({{Began, 1, 35, 50}});
    a->setEnabled(false);
    run({{Moved, 1, 36, 50}, {Ended, 1, 36, 50}});
    EXPECT_THAT(
        log, ElementsAre("a:pressed", "panel:child0", "a:0", "panel:child1", "a:1", "a:normal", "panel:child2", "a:2"));
}

TEST_F(TouchGroupTest, ClearedGroupClaimsNothing)
{
    group->clear();
    run({{Began, 1, 35, 50}, {Ended, 1, 35, 50}});
    EXPECT_THAT(log, ElementsAre("pass"));
}

TEST_F(TouchGroupTest, AWidgetInsideAClippingPanelIsNotHitOutsideIt)
{
    panel->setSize(KLSize(45.0f, 200.0f));
    panel->setClippingType(LAYOUT_CLIPPING_SCISSOR);
    panel->setClippingEnabled(true);
    // (65, 50) is on a, but outside the panel's 45-point width; b is not touchable.
    b->setTouchEnabled(false);
    run({{Began, 1, 65, 50}, {Ended, 1, 65, 50}});
    EXPECT_THAT(log, ElementsAre("pass"));
}

TEST_F(TouchGroupTest, AListenerMayDropItsOwnWidgetOnRelease)
{
    listener.then = [](Widget* sender, WidgetTouchEventType event)
    {
        if (event == WIDGET_TOUCH_ENDED)
        {
            sender->removeFromParent();
        }
    };
    run({{Began, 1, 35, 50}, {Ended, 1, 35, 50}});
    EXPECT_THAT(log, ElementsAre("a:pressed", "panel:child0", "a:0", "a:normal", "panel:child2", "a:2"));
    EXPECT_EQ(panel->getChildrenCount(), 1u);
}

TEST_F(TouchGroupTest, AListenerMayDropItsOwnWidgetWhenPressed)
{
    listener.then = [](Widget* sender, WidgetTouchEventType event)
    {
        if (event == WIDGET_TOUCH_BEGAN)
        {
            sender->removeFromParent();
        }
    };
    run({{Began, 1, 35, 50}, {Moved, 1, 36, 50}, {Ended, 1, 36, 50}});
    // Detached, the widget still finishes its touch, without a parent to tell.
    EXPECT_THAT(log, ElementsAre("a:pressed", "panel:child0", "a:0", "a:1", "a:normal", "a:2"));
    EXPECT_EQ(panel->getChildrenCount(), 1u);
}

TEST_F(TouchGroupTest, ExitingTheStageUnregisters)
{
    group->onExit();
    run({{Began, 1, 35, 50}, {Ended, 1, 35, 50}});
    EXPECT_THAT(log, ElementsAre("pass"));
    group->onEnter();
}

// A clone copies the touch switch but no listener: a tap on it claims the touch and tells the
// panel, and no listener hears of it. The model keeps its listener.
TEST_F(TouchGroupTest, ACloneTakesTouchesWithoutTheModelsListener)
{
    Widget* copy = a->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isTouchEnabled());
    copy->setPosition(KLPoint(150.0f, 100.0f)); // x 130..170, y 90..110: only the clone is there
    panel->addChild(copy);
    run({{Began, 1, 150, 100}, {Moved, 1, 151, 100}, {Ended, 1, 151, 100}});
    EXPECT_THAT(log, ElementsAre("panel:child0", "panel:child1", "panel:child2"));

    log.clear();
    run({{Began, 1, 35, 50}, {Ended, 1, 35, 50}});
    EXPECT_THAT(log, ElementsAre("a:pressed", "panel:child0", "a:0", "a:normal", "panel:child2", "a:2"));
}

namespace
{

// A dialog's panel that dismisses the dialog's full-screen overlay, its parent, when a touch
// begins outside it, as custom modal panels do.
class DismissingPanel : public Layout
{
public:
    static DismissingPanel* create(Widget* overlay)
    {
        auto* panel = new DismissingPanel();
        panel->init();
        panel->autorelease();
        panel->m_overlay = overlay;
        return panel;
    }

    bool onTouchBegan(KLTouch* touch, KLEvent* event) override
    {
        const bool claimed = Layout::onTouchBegan(touch, event);
        if (!isHitted())
        {
            m_overlay->removeFromParent();
        }
        return claimed;
    }

private:
    Widget* m_overlay = nullptr;
};

} // namespace

// The walk is on the overlay's children when the panel frees the overlay: it goes on with the
// overlay, which takes the tap that dismissed it, and a tap after that reaches the widget below.
TEST_F(TouchGroupTest, APanelMayDismissTheOverlayItsWalkIsIn)
{
    ProbeLayout* overlay = ProbeLayout::create("overlay", &log, KLSize(320.0f, 480.0f));
    overlay->setTouchEnabled(true);
    listener.listenTo(overlay);
    DismissingPanel* dialog = DismissingPanel::create(overlay);
    dialog->setSize(KLSize(100.0f, 100.0f));
    dialog->setPosition(KLPoint(110.0f, 190.0f));
    dialog->setTouchEnabled(true);
    overlay->addChild(dialog);
    group->addWidget(overlay);
    KLPoolManager::sharedPoolManager()->pop();

    run({{Began, 1, 35, 50}, {Ended, 1, 35, 50}});
    EXPECT_THAT(log, ElementsAre("overlay:pressed", "overlay:0", "overlay:normal", "overlay:2"));
    EXPECT_EQ(group->getWidgetByName("overlay"), nullptr);

    log.clear();
    run({{Began, 1, 35, 50}, {Ended, 1, 35, 50}});
    EXPECT_THAT(log, ElementsAre("a:pressed", "panel:child0", "a:0", "a:normal", "panel:child2", "a:2"));
}

namespace
{

// A widget that logs its touch-began and then removes siblings of its own choosing; it takes
// no touch, so the group's walk goes on to the widgets behind it.
class RemovingSibling : public Widget
{
public:
    static RemovingSibling* create(const char* name, Log* log)
    {
        auto* widget = new RemovingSibling();
        widget->init();
        widget->setName(name);
        widget->autorelease();
        widget->m_log = log;
        return widget;
    }

    bool onTouchBegan(KLTouch* touch, KLEvent* event) override
    {
        m_log->push_back(getName());
        auto* row = static_cast<Widget*>(getParent());
        for (const std::string& name : removes)
        {
            if (Widget* sibling = row->getChildByName(name.c_str()))
            {
                sibling->removeFromParent();
            }
        }
        removes.clear();
        return Widget::onTouchBegan(touch, event);
    }

    std::vector<std::string> removes;

private:
    Log* m_log = nullptr;
};

struct SiblingWalkCase
{
    const char* name;
    const char* remover;
    std::vector<std::string> removes;
    std::vector<std::string> heard;
};

void PrintTo(const SiblingWalkCase& c, std::ostream* out)
{
    *out << c.name;
}

class SiblingWalkTest : public TouchGroupTest, public ::testing::WithParamInterface<SiblingWalkCase>
{
};

} // namespace

// The group asks the front widget first. Whatever a widget's touch-began removes, each widget
// still there when its turn comes is asked once, and none is asked again.
TEST_P(SiblingWalkTest, EveryWidgetStillThereIsAskedOnce)
{
    const SiblingWalkCase& c = GetParam();
    Layout* row = Layout::create();
    row->setName("row");
    for (const char* name : {"A", "B", "C"})
    {
        row->addChild(RemovingSibling::create(name, &log));
    }
    static_cast<RemovingSibling*>(row->getChildByName(c.remover))->removes = c.removes;
    group->addWidget(row);
    KLPoolManager::sharedPoolManager()->pop();

    run({{Began, 1, 300, 400}, {Ended, 1, 300, 400}});
    EXPECT_THAT(log, ElementsAreArray(c.heard));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SiblingWalkTest,
    ::testing::Values(SiblingWalkCase{"RemovesTheOneAfterIt", "C", {"B"}, {"C", "A", "pass"}},
                      SiblingWalkCase{"RemovesTheLastInTheWalk", "C", {"A"}, {"C", "B", "pass"}},
                      SiblingWalkCase{"RemovesItselfAndTheLast", "C", {"C", "A"}, {"C", "B", "pass"}},
                      SiblingWalkCase{"RemovesOneAlreadyAsked", "B", {"C"}, {"C", "B", "A", "pass"}},
                      SiblingWalkCase{"RemovesEveryone", "C", {"A", "B", "C"}, {"C", "pass"}}),
    [](const ::testing::TestParamInfo<SiblingWalkCase>& info) { return std::string(info.param.name); });

namespace
{

// A HUD taken off the stage with fingers down on it, and what its listeners do meanwhile.
struct LeavingCase
{
    const char* name;
    // Fingers down before the group leaves: 1 on a (35, 50), 2 on the panel (150, 150).
    std::vector<Step> before;
    // Runs on each listener event, after it is logged.
    std::function<void(TouchGroup*, Widget*, WidgetTouchEventType)> then;
    // The first press takes the group off the stage (a game over raised by the press itself);
    // otherwise the test takes it off after the steps.
    bool leavesWhenPressed;
    std::vector<std::string> heardByTheLeave;
};

void PrintTo(const LeavingCase& c, std::ostream* out)
{
    *out << c.name;
}

class LeavingTheStageTest : public TouchGroupTest, public ::testing::WithParamInterface<LeavingCase>
{
};

} // namespace

// The game takes its HUD off the stage while a finger is down on a button, keeps it, and adds it
// back for the next round. The touches the group claimed are over for it: each selected widget
// hears a cancel (the press look goes, no click), the finger's late lift reaches nobody, and back
// on the stage a tap reaches only the widget under it and a tap on empty space goes on below.
TEST_P(LeavingTheStageTest, CancelsWhatItClaimedAndComesBackClean)
{
    const LeavingCase& c = GetParam();
    TouchGroup* const hud = group;
    bool left = false;
    listener.then = [&](Widget* sender, WidgetTouchEventType event)
    {
        if (c.leavesWhenPressed && event == WIDGET_TOUCH_BEGAN && !left)
        {
            left = true;
            hud->onExit();
        }
        if (c.then)
        {
            c.then(hud, sender, event);
        }
    };
    run(c.before);
    if (!left)
    {
        group->onExit();
    }
    EXPECT_THAT(log, ElementsAreArray(c.heardByTheLeave));

    log.clear();
    run({{Ended, 1, 35, 50}, {Ended, 2, 150, 150}});
    EXPECT_THAT(log, IsEmpty());

    listener.then = nullptr;
    if (group->getWidgetByName("panel") == nullptr)
    {
        // The next round's HUD, as the game builds it anew.
        buildHud();
        KLPoolManager::sharedPoolManager()->pop();
    }
    group->onEnter();
    run({{Began, 3, 250, 300}, {Ended, 3, 250, 300}});
    EXPECT_THAT(log, ElementsAre("pass"));

    log.clear();
    run({{Began, 4, 75, 50}, {Ended, 4, 75, 50}});
    EXPECT_THAT(log, ElementsAre("b:pressed", "panel:child0", "b:0", "b:normal", "panel:child2", "b:2"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeavingTheStageTest,
    ::testing::Values(LeavingCase{"FingerDownOnAButton",
                                  {{Began, 1, 35, 50}},
                                  nullptr,
                                  false,
                                  {"a:pressed", "panel:child0", "a:0", "a:normal", "panel:child3", "a:3"}},
                      LeavingCase{"FingerDraggedOffTheButton",
                                  {{Began, 1, 35, 50}, {Moved, 1, 100, 150}},
                                  nullptr,
                                  false,
                                  {"a:pressed", "panel:child0", "a:0", "a:normal", "panel:child1", "a:1",
                                   "panel:child3", "a:3"}},
                      LeavingCase{"TwoFingersDown",
                                  {{Began, 1, 35, 50}, {Began, 2, 150, 150}},
                                  nullptr,
                                  false,
                                  {"a:pressed", "panel:child0", "a:0", "panel:pressed", "panel:0", "a:normal",
                                   "panel:child3", "a:3", "panel:normal", "panel:3"}},
                      // The button's cancel drops it from the HUD: it is freed once its cancel returns.
                      LeavingCase{"ACancelDropsItsOwnButton",
                                  {{Began, 1, 35, 50}},
                                  [](TouchGroup*, Widget* sender, WidgetTouchEventType event)
                                  {
                                      if (event == WIDGET_TOUCH_CANCELLED && std::string(sender->getName()) == "a")
                                      {
                                          sender->removeFromParent();
                                      }
                                  },
                                  false,
                                  {"a:pressed", "panel:child0", "a:0", "a:normal", "panel:child3", "a:3"}},
                      // The button's cancel clears the HUD, freeing the panel that is still selected: the
                      // panel still hears its cancel, and is freed after it.
                      LeavingCase{"ACancelClearsTheWholeHud",
                                  {{Began, 1, 35, 50}, {Began, 2, 150, 150}},
                                  [](TouchGroup* hud, Widget* sender, WidgetTouchEventType event)
                                  {
                                      if (event == WIDGET_TOUCH_CANCELLED && std::string(sender->getName()) == "a")
                                      {
                                          hud->clear();
                                      }
                                  },
                                  false,
                                  {"a:pressed", "panel:child0", "a:0", "panel:pressed", "panel:0", "a:normal",
                                   "panel:child3", "a:3", "panel:normal", "panel:3"}},
                      // A drag whose move ends the round: the group leaves from inside its own walk of moves.
                      LeavingCase{"AMoveTakesTheGroupOffTheStage",
                                  {{Began, 1, 35, 50}, {Began, 2, 150, 150}, {Moved, 1, 36, 50}},
                                  [](TouchGroup* hud, Widget*, WidgetTouchEventType event)
                                  {
                                      if (event == WIDGET_TOUCH_MOVED && hud->isRunning())
                                      {
                                          hud->onExit();
                                      }
                                  },
                                  false,
                                  {"a:pressed", "panel:child0", "a:0", "panel:pressed", "panel:0", "panel:child1",
                                   "a:1", "a:normal", "panel:child3", "a:3", "panel:normal", "panel:3"}},
                      // The press itself ends the round: the widget hears its cancel, and the touch is kept
                      // from the layer below.
                      LeavingCase{"APressTakesTheGroupOffTheStage",
                                  {{Began, 1, 35, 50}},
                                  nullptr,
                                  true,
                                  {"a:pressed", "panel:child0", "a:0", "a:normal", "panel:child3", "a:3"}}),
    [](const ::testing::TestParamInfo<LeavingCase>& info) { return std::string(info.param.name); });
