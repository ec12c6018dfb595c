// Dialogs closed from their own listeners in the middle of one event. A tap, a press, a drag, a
// frame or a draw calls two listeners (or one listener twice); the first call closes the dialog
// that holds the widget, unregisters the second listener, lets go of the object listening second,
// closes the dialog and lets go of both objects listening, or takes the touch group off the stage.
// Every listener still registered is called while its target is there. A target let go goes at
// once, or when its own call returns if it was let go inside it, and is never called again; the
// widgets hold only themselves for the rest of the event, and a dialog the touch group's walk is
// in goes when that walk is over. A touch group taken off the stage cancels the touch on the
// widgets it had selected (a "touch3" in the log). Touches go through the GL view's touch entry and the director's
// touch dispatcher into a touch group; frames go through the director's scheduler, and draws
// through the scene's visit.
#include "extensions/widgets/CheckBox.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/PageView.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Slider.h"
#include "extensions/widgets/TextField.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/nodes/KLScene.h"
#include "tests/common/TextureTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::ui;
using kiln::test::Log;

namespace
{

// The object a dialog's listeners call, as a game's dialog controller or layer is. It logs each
// call as "<name>:<listener><event>" and its destruction; a step the test gives it runs inside
// its next call, after which it logs "<name>:back".
class Controller : public KLObject
{
public:
    Controller(const char* name, Log* log, int* alive) : m_name(name), m_log(log), m_alive(alive) { ++*m_alive; }
    ~Controller() override
    {
        m_log->push_back("~" + m_name);
        --*m_alive;
    }

    void onTouch(KLObject*, WidgetTouchEventType event) { heard("touch", event); }
    void onCheck(KLObject*, CheckBoxEventType event) { heard("check", event); }
    void onSlider(KLObject*, SliderEventType event) { heard("slider", event); }
    void onScroll(KLObject*, ScrollviewEventType event) { heard("scroll", event); }
    void onList(KLObject*, ListViewEventType event) { heard("list", event); }
    void onText(KLObject*, TextFieldEventType event) { heard("text", event); }

    std::function<void()> step;

private:
    void heard(const char* listener, int event)
    {
        m_log->push_back(m_name + ":" + listener + std::to_string(event));
        if (step)
        {
            const std::function<void()> run = std::move(step);
            step = nullptr;
            run();
            m_log->push_back(m_name + ":back");
        }
    }

    std::string m_name;
    Log* m_log;
    int* m_alive;
};

// The dialog: a full-screen layout that logs its destruction.
class Dialog : public Layout
{
public:
    static Dialog* create(Log* log, int* alive)
    {
        auto* dialog = new Dialog(log, alive);
        if (!dialog->init())
        {
            delete dialog;
            return nullptr;
        }
        dialog->autorelease();
        dialog->setSize(KLSize(320.0f, 480.0f));
        return dialog;
    }
    ~Dialog() override
    {
        m_log->push_back("~dialog");
        --*m_alive;
    }

private:
    Dialog(Log* log, int* alive) : m_log(log), m_alive(alive) { ++*m_alive; }

    Log* m_log;
    int* m_alive;
};

// Scroll and list views take their listeners from subclasses.
template <typename View> class Listened : public View
{
public:
    static Listened* create()
    {
        auto* view = new Listened();
        if (!view->init())
        {
            delete view;
            return nullptr;
        }
        view->autorelease();
        return view;
    }
    void listenToScrolls(Controller* target)
    {
        this->m_pScrollViewEventListener = target;
        this->m_pfnScrollViewEventSelector =
            target != nullptr ? static_cast<SEL_ScrollViewEvent>(&Controller::onScroll) : nullptr;
    }
    void listenToItems(Controller* target);
};

template <> void Listened<ListView>::listenToItems(Controller* target)
{
    m_pListViewEventListener = target;
    m_pfnListViewEventSelector = static_cast<SEL_ListViewEvent>(&Controller::onList);
}

class ClosingFromAListenerTest;

// One widget in the dialog with two listeners: "first" hears the event first, "second" next.
struct WidgetKind
{
    const char* name;
    void (*build)(ClosingFromAListenerTest& t);
    // What happens before the event: a press, typing.
    void (*prepare)(ClosingFromAListenerTest& t);
    void (*event)(ClosingFromAListenerTest& t);
    // Clears the listener that makes the event's second call.
    void (*unregisterSecond)(ClosingFromAListenerTest& t);
};

enum class FirstListenerStep
{
    CloseTheDialog,
    UnregisterTheSecond,
    LetGoOfTheSecond,
    CloseEverything,
    TakeTheTouchGroupOff,
};

struct ClosingCase
{
    const WidgetKind* kind;
    FirstListenerStep step;
    // The log from the event's first call to the end of the event.
    std::vector<std::string> expected;
};

std::string caseName(const ::testing::TestParamInfo<ClosingCase>& info)
{
    static const char* const steps[] = {"ClosesTheDialog", "UnregistersTheSecond", "LetsGoOfTheSecond",
                                        "ClosesEverything", "TakesTheTouchGroupOff"};
    return std::string(info.param.kind->name) + steps[static_cast<int>(info.param.step)];
}

std::ostream& operator<<(std::ostream& out, const ClosingCase& c)
{
    return out << c.kind->name << static_cast<int>(c.step);
}

// A 320 × 480 screen: a scene holds the touch group, which holds the dialog, which holds the widget;
// the test owns the scene, the group and the two controllers, the tree owns everything else.
class ClosingFromAListenerTest : public test::TextureGLTest, public ::testing::WithParamInterface<ClosingCase>
{
public:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        view = test::makeTouchScreen(kScreenHeight);
        scene = KLScene::create();
        scene->retain();
        group = TouchGroup::create();
        group->retain();
        scene->addChild(group);
        dialog = Dialog::create(&log, &alive);
        group->addWidget(dialog);
        first = new Controller("first", &log, &alive);
        second = new Controller("second", &log, &alive);
        GetParam().kind->build(*this);
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
        // The frame that put the dialog on the stage ends: from here on the tree and the touch
        // dispatcher hold what they keep.
        KLPoolManager::sharedPoolManager()->pop();
    }

    void TearDown() override
    {
        KLDirector::sharedDirector()->purgeDirector();
        delete view;
        TextureGLTest::TearDown();
    }

    // Touch phases at a GL point (origin bottom left).
    void began(float x, float y) { send(&KLEGLViewProtocol::handleTouchesBegin, x, y); }
    void moved(float x, float y) { send(&KLEGLViewProtocol::handleTouchesMove, x, y); }
    void ended(float x, float y) { send(&KLEGLViewProtocol::handleTouchesEnd, x, y); }
    void cancelAnyTouch() { send(&KLEGLViewProtocol::handleTouchesCancel, 0.0f, 0.0f); }
    static void frame() { KLDirector::sharedDirector()->getScheduler()->update(1.0f / 30.0f); }

    void runStep(FirstListenerStep step)
    {
        switch (step)
        {
        case FirstListenerStep::CloseTheDialog:
            dialog->removeFromParent();
            break;
        case FirstListenerStep::UnregisterTheSecond:
            GetParam().kind->unregisterSecond(*this);
            break;
        case FirstListenerStep::LetGoOfTheSecond:
            letGo(second);
            break;
        case FirstListenerStep::CloseEverything:
            dialog->removeFromParent();
            letGo(first);
            letGo(second);
            break;
        case FirstListenerStep::TakeTheTouchGroupOff:
            group->removeFromParent();
            letGo(group);
            break;
        }
    }

    // Drops the test's reference, if it still has it.
    template <typename Object> static void letGo(Object*& object)
    {
        if (object != nullptr)
        {
            object->release();
            object = nullptr;
        }
    }

    // The group goes before the touch ends: a controller let go while still registered must
    // hear nothing more.
    void endEverything()
    {
        if (group != nullptr)
        {
            group->removeFromParent();
        }
        letGo(group);
        cancelAnyTouch();
        letGo(first);
        letGo(second);
        scene->onExit();
        letGo(scene);
        frame(); // the scheduler lets go of what left it
        KLPoolManager::sharedPoolManager()->pop();
    }

    static constexpr float kScreenHeight = 480.0f;
    Log log;
    int alive = 0;
    test::TouchView* view = nullptr;
    KLScene* scene = nullptr;
    TouchGroup* group = nullptr;
    Dialog* dialog = nullptr;
    Controller* first = nullptr;
    Controller* second = nullptr;
    Widget* widget = nullptr;

private:
    void send(void (KLEGLViewProtocol::*phase)(int, int[], float[], float[]), float x, float y)
    {
        int ids[] = {1};
        float xs[] = {x};
        float ys[] = {kScreenHeight - y};
        (view->*phase)(1, ids, xs, ys);
    }
};

// A tap on a check box: the touch listener hears the end of the touch, then the check-box listener
// the new state.
const WidgetKind kCheckBox{
    "CheckBox",
    [](ClosingFromAListenerTest& t)
    {
        CheckBox* box = CheckBox::create();
        box->setIgnoreSize(false);
        box->setSize(KLSize(40.0f, 20.0f));
        box->setPosition(KLPoint(100.0f, 100.0f));
        box->addTouchEventListener(t.first, touchevent_selector(Controller::onTouch));
        box->addEventListenerCheckBox(t.second, checkboxselectedeventselector(Controller::onCheck));
        t.dialog->addChild(box);
        t.widget = box;
    },
    [](ClosingFromAListenerTest& t) { t.began(100.0f, 100.0f); },
    [](ClosingFromAListenerTest& t) { t.ended(100.0f, 100.0f); },
    [](ClosingFromAListenerTest& t) { static_cast<CheckBox*>(t.widget)->addEventListenerCheckBox(nullptr, nullptr); }};

// A press on a slider: the touch listener hears the press, then the slider listener the percent.
const WidgetKind kSlider{
    "Slider",
    [](ClosingFromAListenerTest& t)
    {
        Slider* slider = Slider::create();
        slider->setIgnoreSize(false);
        slider->setSize(KLSize(200.0f, 20.0f));
        slider->setPosition(KLPoint(160.0f, 240.0f));
        slider->addTouchEventListener(t.first, touchevent_selector(Controller::onTouch));
        slider->addEventListenerSlider(t.second, sliderpercentchangedselector(Controller::onSlider));
        t.dialog->addChild(slider);
        t.widget = slider;
    },
    [](ClosingFromAListenerTest&) {}, [](ClosingFromAListenerTest& t) { t.began(160.0f, 240.0f); },
    [](ClosingFromAListenerTest& t) { static_cast<Slider*>(t.widget)->addEventListenerSlider(nullptr, nullptr); }};

// The end of a tap on a list item: the list view's listener hears the item chosen, then the
// item's touch listener the end of the touch. The 200 × 200 list sits at the origin, the 40 × 20
// item at (50, 50).
const WidgetKind kListItem{"ListItem",
                           [](ClosingFromAListenerTest& t)
                           {
                               auto* list = Listened<ListView>::create();
                               list->setSize(KLSize(200.0f, 200.0f));
                               list->listenToItems(t.first);
                               Widget* item = Widget::create();
                               item->setIgnoreSize(false);
                               item->setSize(KLSize(40.0f, 20.0f));
                               item->setTouchEnabled(true);
                               item->addTouchEventListener(t.second, touchevent_selector(Controller::onTouch));
                               list->pushBackCustomItem(item);
                               item->setPosition(KLPoint(50.0f, 50.0f));
                               t.dialog->addChild(list);
                               t.widget = item;
                           },
                           [](ClosingFromAListenerTest& t) { t.began(50.0f, 50.0f); },
                           [](ClosingFromAListenerTest& t) { t.ended(50.0f, 50.0f); },
                           [](ClosingFromAListenerTest& t) { t.widget->addTouchEventListener(nullptr, nullptr); }};

// A press on a list item: the list view's listener hears the item chosen, then the item's touch
// listener the press.
const WidgetKind kListItemPress{"ListItemPress", kListItem.build, [](ClosingFromAListenerTest&) {},
                                [](ClosingFromAListenerTest& t) { t.began(50.0f, 50.0f); }, kListItem.unregisterSecond};

// A 100 × 100 scroll view at the origin with 100 × 300 of content listened to by "first"; the 40 ×
// 20 child at the top of the content, at the world point (50, 50), is touched by "second".
void putInAScrollView(ClosingFromAListenerTest& t, Widget* child)
{
    auto* scroll = Listened<ScrollView>::create();
    scroll->setSize(KLSize(100.0f, 100.0f));
    scroll->setInnerContainerSize(KLSize(100.0f, 300.0f));
    scroll->listenToScrolls(t.first);
    child->setIgnoreSize(false);
    child->setSize(KLSize(40.0f, 20.0f));
    child->setAnchorPoint(KLPoint(0.5f, 0.5f));
    child->setTouchEnabled(true);
    child->setPosition(KLPoint(50.0f, 250.0f));
    child->addTouchEventListener(t.second, touchevent_selector(Controller::onTouch));
    scroll->addChild(child);
    t.dialog->addChild(scroll);
    t.widget = child;
}

// A drag down on a button at the top of a scroll view: the scroll listener hears the content
// scroll and stop at the top, then the button's touch listener the move.
const WidgetKind kScrollChild{"ScrollChild", [](ClosingFromAListenerTest& t) { putInAScrollView(t, Widget::create()); },
                              [](ClosingFromAListenerTest& t) { t.began(50.0f, 50.0f); },
                              [](ClosingFromAListenerTest& t) { t.moved(50.0f, 40.0f); },
                              [](ClosingFromAListenerTest& t) { t.widget->addTouchEventListener(nullptr, nullptr); }};

// The same drag on a page view, which handles its own moves.
const WidgetKind kScrollPageView{"ScrollPageView",
                                 [](ClosingFromAListenerTest& t) { putInAScrollView(t, PageView::create()); },
                                 kScrollChild.prepare, kScrollChild.event, kScrollChild.unregisterSecond};

// A drag down on the scroll view itself at the top of its content: the view's touch listener hears
// the move, then the scroll listener the content scroll and stop at the top.
const WidgetKind kScrollDrag{"ScrollDrag",
                             [](ClosingFromAListenerTest& t)
                             {
                                 auto* scroll = Listened<ScrollView>::create();
                                 scroll->setSize(KLSize(100.0f, 100.0f));
                                 scroll->setInnerContainerSize(KLSize(100.0f, 300.0f));
                                 scroll->addTouchEventListener(t.first, touchevent_selector(Controller::onTouch));
                                 scroll->listenToScrolls(t.second);
                                 t.dialog->addChild(scroll);
                                 t.widget = scroll;
                             },
                             [](ClosingFromAListenerTest& t) { t.began(50.0f, 50.0f); },
                             [](ClosingFromAListenerTest& t) { t.moved(50.0f, 40.0f); },
                             [](ClosingFromAListenerTest& t)
                             { static_cast<Listened<ScrollView>*>(t.widget)->listenToScrolls(nullptr); }};

// The release of a drag that pulled the content of a bouncing scroll view 30 points down from its
// top: the view's touch listener hears the end of the touch, then the scroll listener that the
// content is to spring back to the top.
const WidgetKind kScrollRelease{"ScrollRelease",
                                [](ClosingFromAListenerTest& t)
                                {
                                    kScrollDrag.build(t);
                                    static_cast<ScrollView*>(t.widget)->setBounceEnabled(true);
                                },
                                [](ClosingFromAListenerTest& t)
                                {
                                    t.began(50.0f, 50.0f);
                                    t.moved(50.0f, 20.0f);
                                },
                                [](ClosingFromAListenerTest& t) { t.ended(50.0f, 20.0f); },
                                kScrollDrag.unregisterSecond};

// The same drag cancelled.
const WidgetKind kScrollCancel{"ScrollCancel", kScrollRelease.build, kScrollRelease.prepare,
                               [](ClosingFromAListenerTest& t) { t.cancelAnyTouch(); }, kScrollDrag.unregisterSecond};

// The draw after an item 300 points tall joined a 100 × 100 list: refreshing the list grows its
// content, and the scroll listener hears the content scroll, then stop at the top. The second
// controller listens to the list's touches and hears nothing then.
const WidgetKind kListRefresh{"ListRefresh",
                              [](ClosingFromAListenerTest& t)
                              {
                                  auto* list = Listened<ListView>::create();
                                  list->setSize(KLSize(100.0f, 100.0f));
                                  list->addTouchEventListener(t.second, touchevent_selector(Controller::onTouch));
                                  list->listenToScrolls(t.first);
                                  t.dialog->addChild(list);
                                  t.widget = list;
                              },
                              [](ClosingFromAListenerTest& t)
                              {
                                  Widget* item = Widget::create();
                                  item->setIgnoreSize(false);
                                  item->setSize(KLSize(100.0f, 300.0f));
                                  static_cast<ListView*>(t.widget)->pushBackCustomItem(item);
                              },
                              [](ClosingFromAListenerTest& t) { t.scene->visit(); },
                              [](ClosingFromAListenerTest& t)
                              { static_cast<Listened<ListView>*>(t.widget)->listenToScrolls(nullptr); }};

// The first frame of a flick that ends 5 points short of the bottom of a scroll view's content:
// the scroll listener hears the content scroll, then stop at the bottom. The second controller
// listens to the view's touches and hears nothing then.
const WidgetKind kScrollFlick{"ScrollFlick",
                              [](ClosingFromAListenerTest& t)
                              {
                                  auto* scroll = Listened<ScrollView>::create();
                                  scroll->setSize(KLSize(100.0f, 100.0f));
                                  scroll->setInnerContainerSize(KLSize(100.0f, 300.0f));
                                  scroll->listenToScrolls(t.first);
                                  scroll->addTouchEventListener(t.second, touchevent_selector(Controller::onTouch));
                                  t.dialog->addChild(scroll);
                                  t.widget = scroll;
                              },
                              [](ClosingFromAListenerTest& t)
                              {
                                  t.began(50.0f, 10.0f);
                                  for (int i = 0; i < 3; ++i)
                                  {
                                      ClosingFromAListenerTest::frame();
                                  }
                                  t.moved(50.0f, 205.0f);
                                  t.ended(50.0f, 205.0f);
                              },
                              [](ClosingFromAListenerTest&) { ClosingFromAListenerTest::frame(); },
                              [](ClosingFromAListenerTest& t)
                              { static_cast<Listened<ScrollView>*>(t.widget)->listenToScrolls(nullptr); }};

// A frame after the keyboard opened and a key was typed: the text-field listener hears both, in
// that order. The second controller listens to the field's touches and hears nothing then.
const WidgetKind kTextField{"TextField",
                            [](ClosingFromAListenerTest& t)
                            {
                                TextField* field = TextField::create();
                                field->setPosition(KLPoint(160.0f, 240.0f));
                                field->addTouchEventListener(t.second, touchevent_selector(Controller::onTouch));
                                field->addEventListenerTextField(t.first, textfieldeventselector(Controller::onText));
                                t.dialog->addChild(field);
                                t.widget = field;
                            },
                            [](ClosingFromAListenerTest& t)
                            {
                                t.began(160.0f, 240.0f);
                                t.ended(160.0f, 240.0f);
                                KLIMEDispatcher::sharedDispatcher()->dispatchInsertText("a", 1);
                            },
                            [](ClosingFromAListenerTest&) { ClosingFromAListenerTest::frame(); },
                            [](ClosingFromAListenerTest& t)
                            { static_cast<TextField*>(t.widget)->addEventListenerTextField(nullptr, nullptr); }};

} // namespace

TEST_P(ClosingFromAListenerTest, EveryListenerStillThereIsCalledAndAllIsFreedAfterwards)
{
    const ClosingCase& c = GetParam();
    c.kind->prepare(*this);
    log.clear();
    first->step = [this, &c] { runStep(c.step); };
    c.kind->event(*this);
    const Log duringTheEvent = log;
    endEverything();
    EXPECT_EQ(duringTheEvent, c.expected);
    EXPECT_EQ(alive, 0) << "everything the test made is freed";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClosingFromAListenerTest,
    ::testing::Values(
        ClosingCase{
            &kCheckBox, FirstListenerStep::CloseTheDialog, {"first:touch2", "~dialog", "first:back", "second:check0"}},
        ClosingCase{&kCheckBox, FirstListenerStep::UnregisterTheSecond, {"first:touch2", "first:back"}},
        ClosingCase{&kCheckBox, FirstListenerStep::LetGoOfTheSecond, {"first:touch2", "~second", "first:back"}},
        ClosingCase{&kCheckBox,
                    FirstListenerStep::CloseEverything,
                    {"first:touch2", "~dialog", "~second", "first:back", "~first"}},
        ClosingCase{&kCheckBox,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:touch2", "first:back", "second:check0", "~dialog"}},
        ClosingCase{
            &kSlider, FirstListenerStep::CloseTheDialog, {"first:touch0", "first:back", "second:slider0", "~dialog"}},
        ClosingCase{&kSlider, FirstListenerStep::UnregisterTheSecond, {"first:touch0", "first:back"}},
        ClosingCase{&kSlider, FirstListenerStep::LetGoOfTheSecond, {"first:touch0", "~second", "first:back"}},
        ClosingCase{&kSlider,
                    FirstListenerStep::CloseEverything,
                    {"first:touch0", "~second", "first:back", "~first", "~dialog"}},
        ClosingCase{&kSlider,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:touch0", "first:back", "second:slider0", "first:touch3", "~dialog"}},
        ClosingCase{
            &kListItem, FirstListenerStep::CloseTheDialog, {"first:list1", "~dialog", "first:back", "second:touch2"}},
        ClosingCase{&kListItem, FirstListenerStep::UnregisterTheSecond, {"first:list1", "first:back"}},
        ClosingCase{&kListItem, FirstListenerStep::LetGoOfTheSecond, {"first:list1", "~second", "first:back"}},
        ClosingCase{&kListItem,
                    FirstListenerStep::CloseEverything,
                    {"first:list1", "~dialog", "~second", "first:back", "~first"}},
        ClosingCase{&kListItem,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:list1", "first:back", "second:touch2", "~dialog"}},
        ClosingCase{&kListItemPress,
                    FirstListenerStep::CloseTheDialog,
                    {"first:list0", "first:back", "second:touch0", "~dialog"}},
        ClosingCase{&kListItemPress, FirstListenerStep::UnregisterTheSecond, {"first:list0", "first:back"}},
        ClosingCase{&kListItemPress, FirstListenerStep::LetGoOfTheSecond, {"first:list0", "~second", "first:back"}},
        ClosingCase{&kListItemPress,
                    FirstListenerStep::CloseEverything,
                    {"first:list0", "~second", "first:back", "~first", "~dialog"}},
        ClosingCase{&kListItemPress,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:list0", "first:back", "second:touch0", "first:list1", "second:touch3", "~dialog"}},
        ClosingCase{&kScrollChild,
                    FirstListenerStep::CloseTheDialog,
                    {"first:scroll4", "~dialog", "first:back", "first:scroll0", "second:touch1"}},
        ClosingCase{
            &kScrollChild, FirstListenerStep::UnregisterTheSecond, {"first:scroll4", "first:back", "first:scroll0"}},
        ClosingCase{&kScrollChild,
                    FirstListenerStep::LetGoOfTheSecond,
                    {"first:scroll4", "~second", "first:back", "first:scroll0"}},
        ClosingCase{&kScrollChild,
                    FirstListenerStep::CloseEverything,
                    {"first:scroll4", "~dialog", "~second", "first:back", "~first"}},
        ClosingCase{&kScrollChild,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:scroll4", "second:touch3", "first:back", "first:scroll0", "second:touch1", "~dialog"}},
        ClosingCase{&kScrollPageView,
                    FirstListenerStep::CloseTheDialog,
                    {"first:scroll4", "~dialog", "first:back", "first:scroll0", "second:touch1"}},
        ClosingCase{
            &kScrollPageView, FirstListenerStep::UnregisterTheSecond, {"first:scroll4", "first:back", "first:scroll0"}},
        ClosingCase{&kScrollPageView,
                    FirstListenerStep::LetGoOfTheSecond,
                    {"first:scroll4", "~second", "first:back", "first:scroll0"}},
        ClosingCase{&kScrollPageView,
                    FirstListenerStep::CloseEverything,
                    {"first:scroll4", "~dialog", "~second", "first:back", "~first"}},
        ClosingCase{&kScrollPageView,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:scroll4", "second:touch3", "first:back", "first:scroll0", "second:touch1", "~dialog"}},
        ClosingCase{&kScrollDrag,
                    FirstListenerStep::CloseTheDialog,
                    {"first:touch1", "~dialog", "first:back", "second:scroll4", "second:scroll0"}},
        ClosingCase{&kScrollDrag, FirstListenerStep::UnregisterTheSecond, {"first:touch1", "first:back"}},
        ClosingCase{&kScrollDrag, FirstListenerStep::LetGoOfTheSecond, {"first:touch1", "~second", "first:back"}},
        ClosingCase{&kScrollDrag,
                    FirstListenerStep::CloseEverything,
                    {"first:touch1", "~dialog", "~second", "first:back", "~first"}},
        ClosingCase{&kScrollDrag,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:touch1", "first:touch3", "first:back", "second:scroll4", "second:scroll0", "~dialog"}},
        ClosingCase{&kScrollRelease,
                    FirstListenerStep::CloseTheDialog,
                    {"first:touch2", "~dialog", "first:back", "second:scroll0"}},
        ClosingCase{&kScrollRelease, FirstListenerStep::UnregisterTheSecond, {"first:touch2", "first:back"}},
        ClosingCase{&kScrollRelease, FirstListenerStep::LetGoOfTheSecond, {"first:touch2", "~second", "first:back"}},
        ClosingCase{&kScrollRelease,
                    FirstListenerStep::CloseEverything,
                    {"first:touch2", "~dialog", "~second", "first:back", "~first"}},
        ClosingCase{&kScrollRelease,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:touch2", "first:back", "second:scroll0", "~dialog"}},
        ClosingCase{&kScrollCancel,
                    FirstListenerStep::CloseTheDialog,
                    {"first:touch3", "~dialog", "first:back", "second:scroll0"}},
        ClosingCase{&kScrollCancel, FirstListenerStep::UnregisterTheSecond, {"first:touch3", "first:back"}},
        ClosingCase{&kScrollCancel, FirstListenerStep::LetGoOfTheSecond, {"first:touch3", "~second", "first:back"}},
        ClosingCase{&kScrollCancel,
                    FirstListenerStep::CloseEverything,
                    {"first:touch3", "~dialog", "~second", "first:back", "~first"}},
        ClosingCase{&kScrollCancel,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:touch3", "first:back", "second:scroll0", "~dialog"}},
        ClosingCase{&kListRefresh,
                    FirstListenerStep::CloseTheDialog,
                    {"first:scroll4", "first:back", "first:scroll0", "~dialog"}},
        ClosingCase{&kListRefresh, FirstListenerStep::UnregisterTheSecond, {"first:scroll4", "first:back"}},
        ClosingCase{&kListRefresh,
                    FirstListenerStep::LetGoOfTheSecond,
                    {"first:scroll4", "~second", "first:back", "first:scroll0"}},
        ClosingCase{&kListRefresh,
                    FirstListenerStep::CloseEverything,
                    {"first:scroll4", "~second", "first:back", "~first", "~dialog"}},
        ClosingCase{&kListRefresh,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:scroll4", "first:back", "first:scroll0", "~dialog"}},
        ClosingCase{&kScrollFlick,
                    FirstListenerStep::CloseTheDialog,
                    {"first:scroll4", "~dialog", "first:back", "first:scroll1"}},
        ClosingCase{&kScrollFlick, FirstListenerStep::UnregisterTheSecond, {"first:scroll4", "first:back"}},
        ClosingCase{&kScrollFlick,
                    FirstListenerStep::LetGoOfTheSecond,
                    {"first:scroll4", "~second", "first:back", "first:scroll1"}},
        ClosingCase{&kScrollFlick,
                    FirstListenerStep::CloseEverything,
                    {"first:scroll4", "~dialog", "~second", "first:back", "~first"}},
        ClosingCase{&kScrollFlick,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:scroll4", "~dialog", "first:back", "first:scroll1"}},
        ClosingCase{
            &kTextField, FirstListenerStep::CloseTheDialog, {"first:text0", "~dialog", "first:back", "first:text2"}},
        ClosingCase{&kTextField, FirstListenerStep::UnregisterTheSecond, {"first:text0", "first:back"}},
        ClosingCase{
            &kTextField, FirstListenerStep::LetGoOfTheSecond, {"first:text0", "~second", "first:back", "first:text2"}},
        ClosingCase{&kTextField,
                    FirstListenerStep::CloseEverything,
                    {"first:text0", "~dialog", "~second", "first:back", "~first"}},
        ClosingCase{&kTextField,
                    FirstListenerStep::TakeTheTouchGroupOff,
                    {"first:text0", "~dialog", "first:back", "first:text2"}}),
    caseName);
