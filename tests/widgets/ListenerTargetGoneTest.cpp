// Listener targets that go while their widgets stay. A dialog, a pause menu or a sheet closes
// from its own listener in the middle of a touch that the touch group goes on sending to the
// widget it heard; and widgets whose listener went without unregistering stay on the screen,
// sending nothing. A target that has gone is never called and never read again: not by the rest
// of the touch, not by the next touch anywhere on the screen, not by the next frame. Touches go
// through the GL view's touch entry and the director's touch dispatcher into a touch group;
// frames go through the director's scheduler.
#include "extensions/widgets/Button.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Slider.h"
#include "extensions/widgets/TextField.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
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

// A listener target on top of Base (a plain object or a layout): logs each call as
// "<name>:<listener><event>" and its destruction as "~<name>"; `then` runs after each call with
// the event heard.
template <class Base> class Heard : public Base
{
public:
    ~Heard() override { m_log->push_back("~" + m_name); }

    void onTouch(KLObject*, WidgetTouchEventType event) { heard("touch", event); }
    void onSlider(KLObject*, SliderEventType event) { heard("slider", event); }
    void onScroll(KLObject*, ScrollviewEventType event) { heard("scroll", event); }
    void onText(KLObject*, TextFieldEventType event) { heard("text", event); }

    void named(const std::string& name, Log* log)
    {
        m_name = name;
        m_log = log;
    }

    std::function<void(int)> then;

private:
    void heard(const char* listener, int event)
    {
        m_log->push_back(m_name + ":" + listener + std::to_string(event));
        if (then)
        {
            then(event);
        }
    }

    std::string m_name;
    Log* m_log = nullptr;
};

// A controller as a game keeps one: made with one reference, its own.
using Controller = Heard<KLObject>;
// A dialog or a sheet that listens to its own widgets; autoreleased.
using Panel = Heard<Layout>;

Controller* makeController(const char* name, Log* log)
{
    auto* controller = new Controller();
    controller->named(name, log);
    return controller;
}

Panel* makePanel(const char* name, Log* log, const KLSize& size)
{
    auto* panel = new Panel();
    panel->named(name, log);
    panel->init();
    panel->autorelease();
    panel->setSize(size);
    return panel;
}

// Scroll views take their listener from subclasses.
class ListenedScrollView : public ScrollView
{
public:
    static ListenedScrollView* create()
    {
        auto* view = new ListenedScrollView();
        view->init();
        view->autorelease();
        return view;
    }
    void listenToScrolls(KLObject* target, SEL_ScrollViewEvent selector)
    {
        m_pScrollViewEventListener = target;
        m_pfnScrollViewEventSelector = selector;
    }
};

// A 100 × 100 scroll view at the origin over 100 × 300 of content, at the top of it.
ListenedScrollView* makeScrollView()
{
    ListenedScrollView* scroll = ListenedScrollView::create();
    scroll->setSize(KLSize(100.0f, 100.0f));
    scroll->setInnerContainerSize(KLSize(100.0f, 300.0f));
    return scroll;
}

Button* makeButton(const KLPoint& position)
{
    Button* button = Button::create();
    button->setIgnoreSize(false);
    button->setSize(KLSize(80.0f, 40.0f));
    button->setPosition(position);
    return button;
}

enum Phase
{
    Began,
    Moved,
    Ended
};

struct Step
{
    Phase phase;
    float x;
    float y;
};

// A 320 × 480 screen: a scene holds a touch group; the test holds the scene.
class ListenerTargetGoneTest : public test::TextureGLTest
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
        scene->addChild(group);
    }

    void TearDown() override
    {
        scene->onExit();
        scene->release();
        frame(); // the scheduler lets go of what left it
        KLPoolManager::sharedPoolManager()->pop();
        KLDirector::sharedDirector()->purgeDirector();
        delete view;
        TextureGLTest::TearDown();
    }

    // Puts the scene on the stage; from here on the tree and the touch dispatcher hold what they
    // keep.
    void start()
    {
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
        KLPoolManager::sharedPoolManager()->pop();
    }

    // One touch phase at a GL point (origin bottom left), then a frame.
    void touch(const Step& step)
    {
        static void (KLEGLViewProtocol::*const phases[])(int, int[], float[], float[]) = {
            &KLEGLViewProtocol::handleTouchesBegin, &KLEGLViewProtocol::handleTouchesMove,
            &KLEGLViewProtocol::handleTouchesEnd};
        int ids[] = {1};
        float xs[] = {step.x};
        float ys[] = {kScreenHeight - step.y};
        (view->*phases[step.phase])(1, ids, xs, ys);
        frame();
    }

    static void frame() { KLDirector::sharedDirector()->getScheduler()->update(1.0f / 30.0f); }

    static constexpr float kScreenHeight = 480.0f;
    Log log;
    test::TouchView* view = nullptr;
    KLScene* scene = nullptr;
    TouchGroup* group = nullptr;
};

// ---- Closed from its own listener in the middle of a touch ------------------------------------

struct ClosingCase
{
    const char* name;
    void (*build)(ListenerTargetGoneTest& t);
    std::vector<Step> touch;
    std::vector<std::string> expected;
};

std::ostream& operator<<(std::ostream& out, const ClosingCase& c)
{
    return out << c.name;
}

class ClosedFromItsOwnListener : public ListenerTargetGoneTest, public ::testing::WithParamInterface<ClosingCase>
{
};

// A full-screen dialog listens to its OK button and closes on the press.
void dialogClosedOnPress(ListenerTargetGoneTest& t)
{
    Panel* dialog = makePanel("dialog", &t.log, KLSize(320.0f, 480.0f));
    Button* ok = makeButton(KLPoint(160.0f, 100.0f));
    ok->addTouchEventListener(dialog, touchevent_selector(Panel::onTouch));
    dialog->addChild(ok);
    dialog->then = [dialog](int event)
    {
        if (event == WIDGET_TOUCH_BEGAN)
        {
            dialog->removeFromParent();
        }
    };
    t.group->addWidget(dialog);
}

// A pause-menu controller listens to the resume button of its panel; on the press it closes the
// panel and lets go of itself.
void pauseMenuClosedOnPress(ListenerTargetGoneTest& t)
{
    Layout* panel = Layout::create();
    panel->setSize(KLSize(200.0f, 200.0f));
    panel->setPosition(KLPoint(60.0f, 140.0f));
    Button* resume = makeButton(KLPoint(100.0f, 100.0f));
    panel->addChild(resume);
    t.group->addWidget(panel);
    Controller* menu = makeController("menu", &t.log);
    resume->addTouchEventListener(menu, touchevent_selector(Controller::onTouch));
    menu->then = [menu, panel](int event)
    {
        if (event == WIDGET_TOUCH_BEGAN)
        {
            panel->removeFromParent();
            menu->release();
        }
    };
}

// A sheet listens to its own scroll view and closes when a drag pulls the content down past its
// top.
void sheetPulledToClose(ListenerTargetGoneTest& t)
{
    Panel* sheet = makePanel("sheet", &t.log, KLSize(320.0f, 480.0f));
    ListenedScrollView* scroll = makeScrollView();
    scroll->listenToScrolls(sheet, static_cast<SEL_ScrollViewEvent>(&Panel::onScroll));
    sheet->addChild(scroll);
    sheet->then = [sheet](int event)
    {
        if (event == SCROLLVIEW_EVENT_SCROLL_TO_TOP)
        {
            sheet->removeFromParent();
        }
    };
    t.group->addWidget(sheet);
}

} // namespace

TEST_P(ClosedFromItsOwnListener, TheRestOfTheTouchCallsNothing)
{
    GetParam().build(*this);
    start();
    for (const Step& step : GetParam().touch)
    {
        touch(step);
    }
    frame();
    EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedFromItsOwnListener,
    ::testing::Values(ClosingCase{"DialogClosedOnPress",
                                  dialogClosedOnPress,
                                  {{Began, 160, 100}, {Moved, 165, 100}, {Moved, 170, 100}, {Ended, 170, 100}},
                                  {"dialog:touch0", "~dialog"}},
                      ClosingCase{"PauseMenuClosedOnPress",
                                  pauseMenuClosedOnPress,
                                  {{Began, 160, 240}, {Moved, 160, 245}, {Ended, 160, 245}},
                                  {"menu:touch0", "~menu"}},
                      ClosingCase{"SheetPulledToClose",
                                  sheetPulledToClose,
                                  {{Began, 50, 50}, {Moved, 50, 40}, {Moved, 50, 30}, {Moved, 50, 20}, {Ended, 50, 20}},
                                  {"sheet:scroll4", "sheet:scroll0", "~sheet"}}),
    [](const ::testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

namespace
{

// ---- Gone while the widget sends nothing ------------------------------------------------------

struct QuietCase
{
    const char* name;
    // Puts a widget that `target` listens to in the group.
    void (*build)(ListenerTargetGoneTest& t, Controller* target);
    // Where the next tap lands.
    KLPoint tap;
};

std::ostream& operator<<(std::ostream& out, const QuietCase& c)
{
    return out << c.name;
}

class GoneWhileQuiet : public ListenerTargetGoneTest, public ::testing::WithParamInterface<QuietCase>
{
};

void listenToTouches(Widget* widget, Controller* target)
{
    widget->addTouchEventListener(target, touchevent_selector(Controller::onTouch));
}

void touchDisabledWidget(ListenerTargetGoneTest& t, Controller* target)
{
    Widget* widget = Widget::create();
    widget->setIgnoreSize(false);
    widget->setSize(KLSize(80.0f, 40.0f));
    widget->setPosition(KLPoint(160.0f, 240.0f));
    listenToTouches(widget, target);
    t.group->addWidget(widget);
}

void disabledButton(ListenerTargetGoneTest& t, Controller* target)
{
    Button* button = makeButton(KLPoint(160.0f, 240.0f));
    button->setEnabled(false);
    listenToTouches(button, target);
    t.group->addWidget(button);
}

void buttonElsewhere(ListenerTargetGoneTest& t, Controller* target)
{
    Button* button = makeButton(KLPoint(60.0f, 60.0f));
    listenToTouches(button, target);
    t.group->addWidget(button);
}

void sliderElsewhere(ListenerTargetGoneTest& t, Controller* target)
{
    Slider* slider = Slider::create();
    slider->setIgnoreSize(false);
    slider->setSize(KLSize(200.0f, 20.0f));
    slider->setPosition(KLPoint(160.0f, 60.0f));
    slider->addEventListenerSlider(target, sliderpercentchangedselector(Controller::onSlider));
    t.group->addWidget(slider);
}

void scrollViewAtRest(ListenerTargetGoneTest& t, Controller* target)
{
    ListenedScrollView* scroll = makeScrollView();
    scroll->listenToScrolls(target, static_cast<SEL_ScrollViewEvent>(&Controller::onScroll));
    t.group->addWidget(scroll);
}

void textFieldWithNothingToReport(ListenerTargetGoneTest& t, Controller* target)
{
    TextField* field = TextField::create();
    field->setPosition(KLPoint(160.0f, 60.0f));
    field->addEventListenerTextField(target, textfieldeventselector(Controller::onText));
    t.group->addWidget(field);
}

} // namespace

TEST_P(GoneWhileQuiet, TheNextTapAndFramesReadNothingOfIt)
{
    Controller* target = makeController("gone", &log);
    GetParam().build(*this, target);
    start();
    target->release();
    const KLPoint& at = GetParam().tap;
    touch({Began, at.x, at.y});
    touch({Ended, at.x, at.y});
    frame();
    EXPECT_EQ(log, (Log{"~gone"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoneWhileQuiet,
    ::testing::Values(QuietCase{"TouchDisabledWidget", touchDisabledWidget, KLPoint(160.0f, 240.0f)},
                      QuietCase{"DisabledButton", disabledButton, KLPoint(160.0f, 240.0f)},
                      QuietCase{"ButtonMissedByTheTap", buttonElsewhere, KLPoint(250.0f, 400.0f)},
                      QuietCase{"SliderMissedByTheTap", sliderElsewhere, KLPoint(250.0f, 400.0f)},
                      QuietCase{"ScrollViewAtRest", scrollViewAtRest, KLPoint(250.0f, 400.0f)},
                      QuietCase{"TextFieldWithNothingToReport", textFieldWithNothingToReport, KLPoint(250.0f, 400.0f)}),
    [](const ::testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });
