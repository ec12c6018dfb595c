// A form that keeps its widget by value, as a member, on the stage under a touch group (directly,
// as an item of a list, or in a touch group it keeps by value too), closed by one of the widget's
// listeners, or the list's, in the middle of the player's gesture or of a frame, or by the game's
// countdown while the player's finger rests on the widget: the widget goes with the form whatever
// its count, and nothing of it is read, called or let go afterwards, its listeners hear nothing
// more, and the player's next tap reaches the game. Touches go through the platform view and frames
// through the frame pump, as the player's do.

#include "extensions/widgets/Button.h"
#include "extensions/widgets/CheckBox.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/PageView.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Slider.h"
#include "extensions/widgets/TextField.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/core/KLScheduler.h"
#include "tests/common/KeyboardScreenSupport.h"
#include "tests/common/ScribblingArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::ui;

namespace
{

// The game's side of the form: it logs what the widget's listeners say as "<listener><event>",
// and once armed closes the form when it hears the row's event.
class FormController : public KLObject
{
public:
    void onTouch(KLObject*, WidgetTouchEventType event) { heard("touch", event); }
    void onCheck(KLObject*, CheckBoxEventType event) { heard("check", event); }
    void onSlider(KLObject*, SliderEventType event) { heard("slider", event); }
    void onScroll(KLObject*, ScrollviewEventType event) { heard("scroll", event); }
    void onList(KLObject*, ListViewEventType event) { heard("list", event); }
    void onPage(KLObject*, PageViewEventType event) { heard("page", event); }

    std::vector<std::string> log;
    std::string closesOn;
    bool armed = false;
    // The form while the game still has it on the screen.
    KLNode* form = nullptr;

private:
    void heard(const char* listener, int event)
    {
        const std::string what = listener + std::to_string(event);
        log.push_back(what);
        if (armed && what == closesOn && form != nullptr)
        {
            KLNode* closing = form;
            form = nullptr;
            closing->removeFromParent();
        }
    }
};

// Scroll, list and page views take their listeners from the game's subclasses.
template <class View> class Listened : public View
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
    void listen(FormController* controller);
};

// A 100 × 100 view in the middle of the screen, whose content may be pulled past its edges.
template <class View> void centredView(View& view, FormController* controller)
{
    view.setSize(KLSize(100.0f, 100.0f));
    view.setPosition(KLPoint(110.0f, 190.0f));
    view.setBounceEnabled(true);
    view.listen(controller);
}

// Where the form keeps its widget.
enum class Placed
{
    InTheGroup,   // one of the widgets of a touch group made with create
    InAList,      // the item of a list in that group, the list listened to as well
    InAKeptGroup, // one of the widgets of a touch group the form keeps by value too
};

// A form in memory that shows a write made to it after it went; it logs "~form" as it goes.
class Form : public KLLayer
{
public:
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pForm) { kiln::test::ScribblingArena::free(pForm); }

    explicit Form(FormController* controller) : m_controller(controller) {}
    ~Form() override { m_controller->log.push_back("~form"); }

    virtual Widget* kept() = 0;

protected:
    FormController* m_controller;
};

// Keeps its widget by value, on the stage from init to its destructor, and the touch group by
// value too when asked: they go with the form, whatever their counts.
template <class W> class KeptForm : public Form
{
public:
    KeptForm(FormController* controller, Placed placed) : Form(controller), m_placed(placed) {}
    // A member leaves its parent before it goes, or the parent would let go of it after.
    ~KeptForm() override
    {
        widget.removeFromParent();
        m_keptGroup.removeFromParent();
    }

    bool init() override
    {
        const bool groupKept = m_placed == Placed::InAKeptGroup;
        if (!KLLayer::init() || !widget.init() || (groupKept && !m_keptGroup.init()))
        {
            return false;
        }
        TouchGroup* group = groupKept ? &m_keptGroup : TouchGroup::create();
        addChild(group);
        if (m_placed != Placed::InAList)
        {
            group->addWidget(&widget);
            return true;
        }
        auto* list = Listened<ListView>::create();
        centredView(*list, m_controller);
        list->pushBackCustomItem(&widget);
        group->addWidget(list);
        return true;
    }

    Widget* kept() override { return &widget; }

    W widget;

private:
    Placed m_placed;
    TouchGroup m_keptGroup;
};

template <> void Listened<ScrollView>::listen(FormController* controller)
{
    m_pScrollViewEventListener = controller;
    m_pfnScrollViewEventSelector = static_cast<SEL_ScrollViewEvent>(&FormController::onScroll);
}

template <> void Listened<ListView>::listen(FormController* controller)
{
    m_pScrollViewEventListener = controller;
    m_pfnScrollViewEventSelector = static_cast<SEL_ScrollViewEvent>(&FormController::onScroll);
    m_pListViewEventListener = controller;
    m_pfnListViewEventSelector = static_cast<SEL_ListViewEvent>(&FormController::onList);
}

template <> void Listened<PageView>::listen(FormController* controller)
{
    m_pPageViewEventListener = controller;
    m_pfnPageViewEventSelector = static_cast<SEL_PageViewEvent>(&FormController::onPage);
}

// The form with its widget set up, the controller listening to its touches and its own events.
template <class W, class SetUp> Form* formWith(FormController* controller, Placed placed, SetUp setUp)
{
    auto* form = new KeptForm<W>(controller, placed);
    EXPECT_TRUE(form->init());
    W& widget = form->widget;
    widget.addTouchEventListener(controller, touchevent_selector(FormController::onTouch));
    setUp(widget, controller);
    return form;
}

// A widget 80 × 40 (or as wide as given) in the middle of the 320 × 480 screen.
void centred(Widget& widget, float width = 80.0f)
{
    widget.setIgnoreSize(false);
    widget.setSize(KLSize(width, 40.0f));
    widget.setPosition(KLPoint(160.0f, 240.0f));
}

struct Kind
{
    const char* name;
    Form* (*make)(FormController* controller, Placed placed);
};

const Kind kButton{"Button", [](FormController* c, Placed placed)
                   { return formWith<Button>(c, placed, [](Button& button, FormController*) { centred(button); }); }};

const Kind kCheckBox{"CheckBox", [](FormController* c, Placed placed)
                     {
                         return formWith<CheckBox>(c, placed,
                                                   [](CheckBox& box, FormController* controller)
                                                   {
                                                       centred(box);
                                                       box.addEventListenerCheckBox(
                                                           controller,
                                                           checkboxselectedeventselector(FormController::onCheck));
                                                   });
                     }};

// 200 points wide: its right end is 100 points right of the middle.
const Kind kSlider{"Slider", [](FormController* c, Placed placed)
                   {
                       return formWith<Slider>(c, placed,
                                               [](Slider& slider, FormController* controller)
                                               {
                                                   centred(slider, 200.0f);
                                                   slider.addEventListenerSlider(
                                                       controller,
                                                       sliderpercentchangedselector(FormController::onSlider));
                                               });
                   }};

// 300 points of content, its top at the view's top.
const Kind kScrollView{"ScrollView", [](FormController* c, Placed placed)
                       {
                           return formWith<Listened<ScrollView>>(
                               c, placed,
                               [](Listened<ScrollView>& view, FormController* controller)
                               {
                                   centredView(view, controller);
                                   view.setInnerContainerSize(KLSize(100.0f, 300.0f));
                               });
                       }};

// One item, 40 points tall, at the top of the list: its middle is 30 points above the screen's.
const Kind kListView{"ListView", [](FormController* c, Placed placed)
                     {
                         return formWith<Listened<ListView>>(c, placed,
                                                             [](Listened<ListView>& list, FormController* controller)
                                                             {
                                                                 centredView(list, controller);
                                                                 Widget* item = Widget::create();
                                                                 item->setIgnoreSize(false);
                                                                 item->setSize(KLSize(100.0f, 40.0f));
                                                                 item->setTouchEnabled(true);
                                                                 list.pushBackCustomItem(item);
                                                             });
                     }};

// Two pages.
const Kind kPageView{"PageView", [](FormController* c, Placed placed)
                     {
                         return formWith<Listened<PageView>>(c, placed,
                                                             [](Listened<PageView>& pages, FormController* controller)
                                                             {
                                                                 pages.setSize(KLSize(100.0f, 100.0f));
                                                                 pages.setPosition(KLPoint(110.0f, 190.0f));
                                                                 pages.listen(controller);
                                                                 pages.addPage(Layout::create());
                                                                 pages.addPage(Layout::create());
                                                             });
                     }};

const Kind kTextField{"TextField", [](FormController* c, Placed placed)
                      {
                          return formWith<TextField>(c, placed,
                                                     [](TextField& field, FormController*)
                                                     { field.setPosition(KLPoint(160.0f, 240.0f)); });
                      }};

// What the player does; the controller is armed for the last step only.
enum class Gesture
{
    Press,          // a finger comes down
    Tap,            // down, then up
    Cancel,         // down, then the platform cancels the touch
    Drag,           // down, then a move
    DragAndRelease, // down, a move, then up
    ThenFrames,     // down, a move and up, then frames pass
    Flick,          // down, held three frames, a quick move and up, then frames pass
    ContentGrows,   // the game gives the view 600 points of content
};

struct ByValueRow
{
    const Kind* kind;
    Gesture gesture;
    // The event the form closes on.
    const char* closesOn;
    // Where the finger comes down and where it moves to, in the view's points (y down).
    KLPoint at = KLPoint(160.0f, 240.0f);
    KLPoint to = KLPoint(160.0f, 240.0f);
    Placed placed = Placed::InTheGroup;
};

void PrintTo(const ByValueRow& row, std::ostream* os)
{
    const char* gestures[] = {"Press",          "Tap",        "Cancel", "Drag",
                              "DragAndRelease", "ThenFrames", "Flick",  "ContentGrows"};
    const char* places[] = {"", "InAList", "InAKeptGroup"};
    *os << row.kind->name << places[static_cast<int>(row.placed)] << gestures[static_cast<int>(row.gesture)]
        << "ClosesOn_" << row.closesOn;
}

// The player's finger on the screen, and the game's side of the form.
template <class Row> class FingerOnTheScreen : public kiln::test::KeyboardScreen<Row>
{
protected:
    // The phases of the player's finger at a point of the view.
    void began(const KLPoint& at) { this->platformView->touchesBegan(finger(at), 1); }
    void moved(const KLPoint& at) { this->platformView->touchesMoved(finger(at), 1); }
    void ended(const KLPoint& at) { this->platformView->touchesEnded(finger(at), 1); }
    void cancelled(const KLPoint& at) { this->platformView->touchesCancelled(finger(at), 1); }

    // Frames until the form has gone, a second at most, and one more.
    void framesUntilTheFormGoes()
    {
        for (int i = 0; i < 60 && controller.form != nullptr; ++i)
        {
            this->frame();
        }
        this->frame();
    }

    FormController controller;

private:
    const EAGLTouch* finger(const KLPoint& at)
    {
        m_finger = EAGLTouch{1, at.x, at.y};
        return &m_finger;
    }

    EAGLTouch m_finger{};
};

using WidgetKeptByValueTest = FingerOnTheScreen<ByValueRow>;

TEST_P(WidgetKeptByValueTest, TheWidgetThatWentWithItsFormIsNotTouchedAgain)
{
    const ByValueRow& row = GetParam();
    controller.closesOn = row.closesOn;
    Form* built = row.kind->make(&controller, row.placed);
    form->addChild(built);
    built->release();
    controller.form = built;
    frame();

    auto arm = [this] { controller.armed = true; };
    bool fingerDown = true;
    switch (row.gesture)
    {
    case Gesture::Press:
        arm();
        began(row.at);
        break;
    case Gesture::Tap:
    case Gesture::Cancel:
        began(row.at);
        arm();
        if (row.gesture == Gesture::Tap)
        {
            ended(row.at);
        }
        else
        {
            cancelled(row.at);
        }
        fingerDown = false;
        break;
    case Gesture::Drag:
    case Gesture::DragAndRelease:
        began(row.at);
        if (row.gesture == Gesture::Drag)
        {
            arm();
        }
        moved(row.to);
        if (row.gesture == Gesture::DragAndRelease)
        {
            arm();
            ended(row.to);
            fingerDown = false;
        }
        break;
    case Gesture::ThenFrames:
    case Gesture::Flick:
        began(row.at);
        for (int i = 0; row.gesture == Gesture::Flick && i < 3; ++i)
        {
            frame();
        }
        moved(row.to);
        ended(row.to);
        fingerDown = false;
        arm();
        break;
    case Gesture::ContentGrows:
        fingerDown = false;
        arm();
        static_cast<ScrollView*>(built->kept())->setInnerContainerSize(KLSize(100.0f, 600.0f));
        break;
    }
    if (fingerDown)
    {
        // The player lifts the finger.
        ended(row.to);
    }
    framesUntilTheFormGoes();

    EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
    const std::vector<std::string>& log = controller.log;
    EXPECT_NE(std::find(log.begin(), log.end(), std::string(row.closesOn)), log.end());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "~form") << "the listeners heard " << ::testing::PrintToString(log);
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_TRUE(tapReachesTheGame());
}

// Each row reaches its own code: the widgets' touch phases and the overrides that go on after
// them, the listeners of each widget kind, and the touch group's walks.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetKeptByValueTest,
    ::testing::Values(
        // A close button that acts on the press, on the release, on a move, and one whose touch the
        // platform cancels.
        ByValueRow{&kButton, Gesture::Press, "touch0"}, ByValueRow{&kButton, Gesture::Tap, "touch2"},
        ByValueRow{&kButton, Gesture::Drag, "touch1", {160, 240}, {165, 240}},
        ByValueRow{&kButton, Gesture::Cancel, "touch3"},
        // The same button in a touch group the form keeps by value too.
        ByValueRow{&kButton, Gesture::Press, "touch0", {160, 240}, {160, 240}, Placed::InAKeptGroup},
        ByValueRow{&kButton, Gesture::Tap, "touch2", {160, 240}, {160, 240}, Placed::InAKeptGroup},
        // The same button as the item of a list, 30 points above the middle, whose listener closes
        // the form as the item is pressed, chosen, or its touch cancelled, or as the list is pulled
        // down from the item; and a tutorial in the list, pulled down from a page.
        ByValueRow{&kButton, Gesture::Press, "list0", {160, 210}, {160, 210}, Placed::InAList},
        ByValueRow{&kButton, Gesture::Tap, "list1", {160, 210}, {160, 210}, Placed::InAList},
        ByValueRow{&kButton, Gesture::Cancel, "list1", {160, 210}, {160, 210}, Placed::InAList},
        ByValueRow{&kButton, Gesture::Drag, "scroll0", {160, 210}, {160, 250}, Placed::InAList},
        ByValueRow{&kPageView, Gesture::Drag, "scroll0", {160, 240}, {160, 280}, Placed::InAList},
        // "Don't show this again": the release, or the box's own listener, closes the tip.
        ByValueRow{&kCheckBox, Gesture::Tap, "touch2"}, ByValueRow{&kCheckBox, Gesture::Tap, "check0"},
        // A slider pressed, or one slid to its end to confirm.
        ByValueRow{&kSlider, Gesture::Press, "touch0"}, ByValueRow{&kSlider, Gesture::Press, "slider0"},
        ByValueRow{&kSlider, Gesture::Drag, "slider0", {160, 240}, {270, 240}},
        // A scroll view closed by its touch listener in each phase, pulled down at its top, let go
        // past its top, springing back there, flicked to its bottom, and given more content.
        ByValueRow{&kScrollView, Gesture::Press, "touch0"},
        ByValueRow{&kScrollView, Gesture::Drag, "touch1", {160, 240}, {160, 250}},
        ByValueRow{&kScrollView, Gesture::Tap, "touch2"}, ByValueRow{&kScrollView, Gesture::Cancel, "touch3"},
        ByValueRow{&kScrollView, Gesture::Drag, "scroll0", {160, 240}, {160, 280}},
        ByValueRow{&kScrollView, Gesture::DragAndRelease, "scroll0", {160, 240}, {160, 270}},
        ByValueRow{&kScrollView, Gesture::ThenFrames, "scroll5", {160, 240}, {160, 270}},
        ByValueRow{&kScrollView, Gesture::Flick, "scroll1", {160, 280}, {160, 85}},
        ByValueRow{&kScrollView, Gesture::ContentGrows, "scroll4"},
        // A chooser closed when an item is chosen, or pressed in a touch group the form keeps by
        // value too, and one pulled down from its item and let go.
        ByValueRow{&kListView, Gesture::Tap, "list1", {160, 210}, {160, 210}},
        ByValueRow{&kListView, Gesture::Press, "list0", {160, 210}, {160, 210}, Placed::InAKeptGroup},
        ByValueRow{&kListView, Gesture::DragAndRelease, "scroll0", {160, 210}, {160, 240}},
        // A tutorial closed by its touch listener in each phase, and once its next page has turned.
        ByValueRow{&kPageView, Gesture::Press, "touch0"},
        ByValueRow{&kPageView, Gesture::Drag, "touch1", {160, 240}, {130, 240}},
        ByValueRow{&kPageView, Gesture::Tap, "touch2"}, ByValueRow{&kPageView, Gesture::Cancel, "touch3"},
        ByValueRow{&kPageView, Gesture::ThenFrames, "page0", {160, 240}, {100, 240}},
        // A text field whose press closes its form before the keyboard comes up.
        ByValueRow{&kTextField, Gesture::Press, "touch0"}),
    ::testing::PrintToStringParamName());

// A panel of the game's widgets, in the touch group, keeps its button by value, as a member; it
// logs "~panel" as it goes.
class Panel : public Widget
{
public:
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pPanel) { kiln::test::ScribblingArena::free(pPanel); }

    explicit Panel(FormController* controller) : m_controller(controller) {}
    ~Panel() override
    {
        button.removeFromParent();
        m_controller->log.push_back("~panel");
    }

    bool init() override
    {
        if (!Widget::init() || !button.init())
        {
            return false;
        }
        centred(button);
        button.addTouchEventListener(m_controller, touchevent_selector(FormController::onTouch));
        addChild(&button);
        return true;
    }

    Button button;

    // The game's countdown: when it runs out the panel closes, whatever the player does.
    void runOut(float /*elapsed*/) { removeFromParent(); }

private:
    FormController* m_controller;
};

// What the finger does once the panel under it went.
enum class FingerThen
{
    Moves,
    Lifts,
    IsCancelled,
};

std::ostream& operator<<(std::ostream& os, FingerThen then)
{
    const char* names[] = {"Moves", "Lifts", "IsCancelled"};
    return os << names[static_cast<int>(then)];
}

using ClosedUnderTheFingerTest = FingerOnTheScreen<FingerThen>;

// The finger rests on the button when the game's countdown closes its panel. The button went with
// the panel: the finger's next move, lift or cancel reads, calls and lets go of nothing of it, and
// the player's next tap reaches the game.
TEST_P(ClosedUnderTheFingerTest, TheButtonThatWentUnderTheFingerIsNotTouchedAgain)
{
    TouchGroup* group = TouchGroup::create();
    form->addChild(group);
    auto* panel = new Panel(&controller);
    ASSERT_TRUE(panel->init());
    group->addWidget(panel);
    panel->release();
    frame();

    const KLPoint at(160.0f, 240.0f);
    const KLPoint to(165.0f, 240.0f);
    began(at);
    director->getScheduler()->scheduleSelector(schedule_selector(Panel::runOut), panel, 0.0f, 0, 0.05f, false);
    for (int i = 0; i < 10; ++i)
    {
        frame();
    }
    const std::vector<std::string> heard{"touch0", "~panel"};
    ASSERT_EQ(controller.log, heard);

    switch (GetParam())
    {
    case FingerThen::Moves:
        moved(to);
        ended(to);
        break;
    case FingerThen::Lifts:
        ended(at);
        break;
    case FingerThen::IsCancelled:
        cancelled(at);
        break;
    }
    frame();

    EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
    EXPECT_EQ(controller.log, heard);
    EXPECT_TRUE(tapReachesTheGame());
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedUnderTheFingerTest,
                         ::testing::Values(FingerThen::Moves, FingerThen::Lifts, FingerThen::IsCancelled),
                         ::testing::PrintToStringParamName());

} // namespace
