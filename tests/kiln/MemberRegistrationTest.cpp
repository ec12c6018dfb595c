// A dialog that keeps an engine object by value, ordinary composition, and registers it with the
// engine for longer than one call: with the scheduler, as an action's call target or as a node
// that runs actions, or with the touch dispatcher. The object closes its dialog from the engine's
// own call, and the dialog's destructor withdraws the registration as a careful game does. The
// engine may end that registration only after the call returns (at the end of its walk), by
// which time the object has gone with its dialog whatever its count: nothing the engine retained
// for it may be let go of then. A dialog the call opens in its place ("try again") lands where
// the old one was: its registration is a new one, held and called as the first was. Frames come
// from the frame pump and taps through the platform view, as the player's do. A dialog whose
// destructor forgets to withdraw what it registered leaves the engine a registration of an object
// that went: the engine never calls it, and a dialog opened where it was registers anew, with
// nothing of what the one that went had registered.

#include "kiln/actions/KLActionInstant.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/actions/KLActionManager.h"
#include "kiln/actions/KLActionSequence.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/input/KLTouchDelegateProtocol.h"
#include "kiln/input/KLTouchDispatcher.h"
#include "kiln/nodes/KLLayer.h"
#include "tests/common/KeyboardScreenSupport.h"
#include "tests/common/ScribblingArena.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace kiln;

namespace
{

// Calls that reached the dialog's objects; kept outside them, since they go with the dialog.
int s_calls = 0;
// Whether the next close opens a new dialog in place of the one that goes, as a "try again" does.
// The new one lands where the old one was.
bool s_reopens = false;
// The count of what each dialog registered, right after its registration.
std::vector<unsigned int> s_countsWhenRegistered;
// Whether a dialog's destructor withdraws what it registered, as a careful game does.
bool s_withdraws = true;

class Dialog;

// What a row does to the dialog once it is on the screen, and undoes in its destructor.
struct MemberCase
{
    const char* name;
    // Registers what the dialog keeps by value, and answers it.
    KLObject* (*enroll)(Dialog& dialog);
    void (*withdraw)(Dialog& dialog);
    // How many fingers touch the screen at once; none: frames alone bring the call.
    int fingers;
    // Whether the game may forget the withdrawal: without it the registration outlives the dialog.
    bool forgettable = false;
};

void PrintTo(const MemberCase& row, std::ostream* os)
{
    *os << row.name;
}

void closeDialog(Dialog* dialog);

// A dialog in memory that shows a write made to it after it went, with the objects it keeps.
class Dialog : public KLLayer
{
public:
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pDialog) { kiln::test::ScribblingArena::free(pDialog); }

    Dialog(const MemberCase& row, KLNode* pOther) : other(pOther), m_row(row) { helper.dialog = this; }
    ~Dialog() override
    {
        if (s_withdraws)
        {
            m_row.withdraw(*this);
        }
    }

    // The dialog opened last.
    static Dialog* s_pLast;

    // Puts a new dialog on `parent` and has the row register what it keeps.
    static void open(const MemberCase& row, KLNode* parent, KLNode* other)
    {
        auto* dialog = new Dialog(row, other);
        s_pLast = dialog;
        ASSERT_TRUE(dialog->init());
        parent->addChild(dialog);
        dialog->release();
        const KLObject* registered = row.enroll(*dialog);
        s_countsWhenRegistered.push_back(registered->retainCount());
    }

    const MemberCase& row() const { return m_row; }

    // The dialog's helper: whatever way the engine calls it, it closes the dialog, and touches
    // nothing of itself afterwards.
    struct Helper : KLObject, KLTouchDelegate
    {
        void close() { closeDialog(dialog); }
        void tick(float /*elapsed*/) { close(); }
        void update(float /*dt*/) override { close(); }
        bool klTouchBegan(KLTouch* /*pTouch*/, KLEvent* /*pEvent*/) override
        {
            if (closesOnBegan)
            {
                close();
            }
            return true;
        }
        void klTouchEnded(KLTouch* /*pTouch*/, KLEvent* /*pEvent*/) override { close(); }
        void klTouchesEnded(KLSet* /*pTouches*/, KLEvent* /*pEvent*/) override { close(); }

        Dialog* dialog = nullptr;
        bool closesOnBegan = false;
    };

    Helper helper;
    // A node the dialog keeps by value, as one of its children.
    KLNode badge;
    // A node outside the dialog, and the action the dialog had it run.
    KLNode* other;
    KLAction* action = nullptr;

private:
    const MemberCase& m_row;
};

Dialog* Dialog::s_pLast = nullptr;

// Reads all it needs of the dialog before the dialog goes.
void closeDialog(Dialog* dialog)
{
    ++s_calls;
    const MemberCase& row = dialog->row();
    KLNode* parent = dialog->getParent();
    KLNode* other = dialog->other;
    dialog->removeFromParent();
    if (s_reopens)
    {
        s_reopens = false;
        Dialog::open(row, parent, other);
    }
}

KLScheduler* scheduler()
{
    return KLDirector::sharedDirector()->getScheduler();
}

KLTouchDispatcher* touchDispatcher()
{
    return KLDirector::sharedDirector()->getTouchDispatcher();
}

KLAction* helperCall(Dialog& dialog)
{
    return KLCallFunc::create(&dialog.helper, callfunc_selector(Dialog::Helper::close));
}

// Its call, after a delay: the action is held by nothing else by then.
KLAction* delayedHelperCall(Dialog& dialog)
{
    return KLSequence::create(KLDelayTime::create(0.01f), helperCall(dialog), nullptr);
}

void nothingToWithdraw(Dialog& /*dialog*/) {}

const MemberCase kMemberCases[] = {
    {"ScheduledSelector",
     [](Dialog& d) -> KLObject*
     {
         scheduler()->scheduleSelector(schedule_selector(Dialog::Helper::tick), &d.helper, 0.0f, kKLRepeatForever, 0.0f,
                                       false);
         return &d.helper;
     },
     [](Dialog& d) { scheduler()->unscheduleSelector(schedule_selector(Dialog::Helper::tick), &d.helper); }, 0, true},
    {"ScheduledSelectorAllUnscheduled",
     [](Dialog& d) -> KLObject*
     {
         scheduler()->scheduleSelector(schedule_selector(Dialog::Helper::tick), &d.helper, 0.0f, kKLRepeatForever, 0.0f,
                                       false);
         return &d.helper;
     },
     [](Dialog& d) { scheduler()->unscheduleAllForTarget(&d.helper); }, 0},
    {"ScheduledUpdate",
     [](Dialog& d) -> KLObject*
     {
         scheduler()->scheduleUpdateForTarget(&d.helper, 0, false);
         return &d.helper;
     },
     [](Dialog& d) { scheduler()->unscheduleUpdateForTarget(&d.helper); }, 0, true},
    // The other node runs the call; the dialog stops what it started there.
    {"CallRunByAnotherNode",
     [](Dialog& d) -> KLObject*
     {
         d.action = d.other->runAction(delayedHelperCall(d));
         return &d.helper;
     },
     [](Dialog& d) { d.other->stopAction(d.action); }, 0, true},
    // A child of the dialog runs the call; the child's clean-up as the dialog leaves stops it.
    {"CallRunByAChildOfTheDialog",
     [](Dialog& d) -> KLObject*
     {
         KLNode* child = KLNode::create();
         d.addChild(child);
         child->runAction(delayedHelperCall(d));
         return &d.helper;
     },
     nothingToWithdraw, 0},
    // The node the dialog keeps by value runs the call; the dialog takes it out of its children
    // as it goes.
    {"CallRunByANodeKeptByValue",
     [](Dialog& d) -> KLObject*
     {
         d.addChild(&d.badge);
         d.badge.runAction(delayedHelperCall(d));
         return &d.badge;
     },
     [](Dialog& d) { d.removeChild(&d.badge, true); }, 0},
    {"TargetedTouchDelegate",
     [](Dialog& d) -> KLObject*
     {
         touchDispatcher()->addTargetedDelegate(&d.helper, -1, true);
         return &d.helper;
     },
     [](Dialog& d) { touchDispatcher()->removeDelegate(&d.helper); }, 1, true},
    {"StandardTouchDelegate",
     [](Dialog& d) -> KLObject*
     {
         touchDispatcher()->addStandardDelegate(&d.helper, -1);
         return &d.helper;
     },
     [](Dialog& d) { touchDispatcher()->removeDelegate(&d.helper); }, 1, true},
    // A node the dialog keeps by value, off the stage, runs the call through the action manager.
    {"ActionOnANodeKeptByValue",
     [](Dialog& d) -> KLObject*
     {
         KLDirector::sharedDirector()->getActionManager()->addAction(delayedHelperCall(d), &d.badge, false);
         return &d.badge;
     },
     [](Dialog& d) { KLDirector::sharedDirector()->getActionManager()->removeAllActionsFromTarget(&d.badge); }, 0,
     true},
    // Closed as the first of two fingers comes down: the second is offered on in the same dispatch.
    {"TargetedTouchDelegateTwoFingers",
     [](Dialog& d) -> KLObject*
     {
         d.helper.closesOnBegan = true;
         touchDispatcher()->addTargetedDelegate(&d.helper, -1, true);
         return &d.helper;
     },
     [](Dialog& d) { touchDispatcher()->removeDelegate(&d.helper); }, 2},
};

// A row, and whether its dialog, closed the first time, opens a new one in its place.
using MemberRow = std::tuple<MemberCase, bool>;

class MemberRegistrationTest : public kiln::test::KeyboardScreen<MemberRow>
{
protected:
    void SetUp() override
    {
        s_calls = 0;
        s_countsWhenRegistered.clear();
        s_withdraws = true;
        kiln::test::KeyboardScreen<MemberRow>::SetUp();
    }

    const MemberCase& row() const { return std::get<0>(GetParam()); }

    // The player taps or frames pass, as the row has it, until the engine's call comes.
    void bringTheCall()
    {
        const int before = s_calls;
        if (row().fingers > 0)
        {
            // Away from the game's own corner, where tapReachesTheGame taps.
            const EAGLTouch fingers[] = {{1, 100, 300}, {2, 200, 300}};
            platformView->touchesBegan(fingers, row().fingers);
            platformView->touchesEnded(fingers, row().fingers);
        }
        for (int i = 0; i < 3 && s_calls == before; ++i)
        {
            frame();
        }
    }
};

// The object went with its dialog in the engine's call: what the engine held for its
// registration is not let go of afterwards (a release would lower the count in the freed dialog,
// a handler's would reach into it), and the call came once. A dialog opened in its place, where
// it was, is held and called as the first was, and closes the same way. The screen plays on.
TEST_P(MemberRegistrationTest, WhatWentWithTheDialogInTheCallIsNotTouchedAgain)
{
    const bool reopens = std::get<1>(GetParam());
    Dialog::open(row(), form, form);
    ASSERT_FALSE(HasFatalFailure());

    s_reopens = reopens;
    bringTheCall();
    EXPECT_EQ(s_calls, 1);
    if (reopens)
    {
        ASSERT_EQ(s_countsWhenRegistered.size(), 2u);
        EXPECT_EQ(s_countsWhenRegistered[1], s_countsWhenRegistered[0]) << "the new dialog's registration holds it";
        bringTheCall();
        EXPECT_EQ(s_calls, 2) << "the new dialog hears its call";
    }

    EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
    EXPECT_TRUE(tapReachesTheGame());
    frame();
}

std::string rowName(const ::testing::TestParamInfo<MemberRow>& info)
{
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Reopened" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, MemberRegistrationTest,
                         ::testing::Combine(::testing::ValuesIn(kMemberCases), ::testing::Bool()), rowName);

using ForgottenRegistrationTest = MemberRegistrationTest;

// The dialog goes, and its destructor forgets to withdraw what it registered. Frames pass and the
// player taps: the engine never calls the object that went, nor touches anything of it. A dialog
// opened where it was at once, before the engine has passed over what the first one left,
// registers as the first did and alone hears its call, once. The screen plays on.
TEST_P(ForgottenRegistrationTest, WhatWentWithoutBeingWithdrawnIsNeverCalled)
{
    const bool reopens = std::get<1>(GetParam());
    Dialog::open(row(), form, form);
    ASSERT_FALSE(HasFatalFailure());
    s_withdraws = false;
    Dialog::s_pLast->removeFromParent();
    s_withdraws = true;

    if (reopens)
    {
        Dialog::open(row(), form, form);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(s_countsWhenRegistered.size(), 2u);
        EXPECT_EQ(s_countsWhenRegistered[1], s_countsWhenRegistered[0]) << "the new dialog's registration holds it";
        bringTheCall();
        EXPECT_EQ(s_calls, 1) << "the new dialog, and only it, hears its call";
    }
    else
    {
        bringTheCall();
        bringTheCall();
        EXPECT_EQ(s_calls, 0) << "the object that went was called";
    }
    EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
    EXPECT_TRUE(tapReachesTheGame());
    frame();
}

std::vector<MemberCase> forgettableRows()
{
    std::vector<MemberCase> rows;
    for (const MemberCase& row : kMemberCases)
    {
        if (row.forgettable)
        {
            rows.push_back(row);
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Cases, ForgottenRegistrationTest,
                         ::testing::Combine(::testing::ValuesIn(forgettableRows()), ::testing::Bool()), rowName);

// A popup keeps a helper and a node by value and registers them with the engine. It goes, mostly
// without withdrawing them: the game closes it between frames or from a call of its own, or the
// popup's own call closes it. Another popup is opened at once, before the engine's next walk, with
// a helper of the same class or of another, and lands where the first was. The engine calls what
// each popup asked for, and nothing else: the second hears its own selectors, with its own repeat
// and delay, at its own priority, and its node runs its own actions; and the game's objects still
// hear theirs. What the engine calls is heard frame by frame as "<frame>:<popup>.<call>", the first
// popup being 1, and as "<frame>:game" for the game's objects.

std::vector<std::string> s_heard;
int s_frame = 0;

void hear(const std::string& what)
{
    s_heard.push_back(std::to_string(s_frame) + ":" + what);
}

void hear(int popup, const char* call)
{
    hear(std::to_string(popup) + "." + call);
}

class Popup;
void closePopup(Popup* popup);

// Counts its calls in itself, so that a call that reaches it after it went writes to the freed
// popup. Its popup may close on its first call.
struct Assistant : KLObject
{
    void tick(float /*elapsed*/) { heard("tick"); }
    void tock(float /*elapsed*/) { heard("tock"); }
    void update(float /*dt*/) override { heard("update"); }
    void heard(const char* call);

    Popup* popup = nullptr;
    int number = 0;
    int calls = 0;
};

// A helper of another class, laid out as the first, with a selector of its own.
struct Stranger : KLObject
{
    void ring(float /*elapsed*/)
    {
        ++calls;
        hear(number, "ring");
    }

    Popup* popup = nullptr;
    int number = 0;
    int calls = 0;
};

// In memory that shows a write made to it after it went; every popup lands there.
class Popup : public KLLayer
{
public:
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pPopup) { kiln::test::ScribblingArena::free(pPopup); }

    Popup() : number(++s_opened) { s_open = this; }
    ~Popup() override
    {
        if (withdraw != nullptr)
        {
            withdraw(*this);
        }
        s_open = nullptr;
    }

    // The popups opened so far, and the one on the screen.
    static int s_opened;
    static Popup* s_open;
    // Opens the popup that lands where one closed goes; null: none.
    static void (*s_opensInItsPlace)();

    const int number;
    // Whether its helper's first call closes it.
    bool closesOnCall = false;
    // What it withdraws as it goes; null: nothing, as a game that forgets does.
    void (*withdraw)(Popup& popup) = nullptr;
};

int Popup::s_opened = 0;
Popup* Popup::s_open = nullptr;
void (*Popup::s_opensInItsPlace)() = nullptr;

// The helper is where every popup keeps it, whatever its class, and the node after it.
template <class H> class PopupWith : public Popup
{
public:
    PopupWith()
    {
        helper.popup = this;
        helper.number = number;
    }

    H helper;
    KLNode badge;
};

KLNode* s_stage = nullptr;

// A new popup whose helper is an H, on the screen.
template <class H> PopupWith<H>& openPopup()
{
    auto* popup = new PopupWith<H>();
    EXPECT_TRUE(popup->init());
    s_stage->addChild(popup);
    popup->release();
    return *popup;
}

void closePopup(Popup* popup)
{
    popup->removeFromParent();
    void (*opens)() = Popup::s_opensInItsPlace;
    Popup::s_opensInItsPlace = nullptr;
    if (opens != nullptr)
    {
        opens();
    }
}

void Assistant::heard(const char* call)
{
    ++calls;
    hear(number, call);
    if (popup->closesOnCall)
    {
        closePopup(popup);
    }
}

// The game closes the popup on the screen from its own update, timer or action, on frame
// `closesOnFrame` (0: never), and what it does is heard as "game".
void gameHeard(int closesOnFrame)
{
    hear("game");
    if (s_frame == closesOnFrame && Popup::s_open != nullptr)
    {
        closePopup(Popup::s_open);
    }
}

// An action on a node, of a popup or of the game: each step turns the node and is heard, and its
// stop turns the node back. Done after `steps` steps (0: never); it closes its popup in step
// `closesAt`, or as it goes when that is -1.
class Spin : public KLAction
{
public:
    Spin(Popup* popup, const char* name, int steps, int closesAt)
        : m_pPopup(popup), m_number(popup != nullptr ? popup->number : 0), m_name(name), m_nDoneAfter(steps),
          m_nClosesAt(closesAt)
    {
    }
    ~Spin() override
    {
        if (m_nClosesAt == -1)
        {
            closePopup(m_pPopup);
        }
    }

    void step(float /*dt*/) override
    {
        ++m_nSteps;
        m_pTarget->setRotation(m_pTarget->getRotation() + 18.0f);
        if (m_pPopup == nullptr)
        {
            gameHeard(m_nClosesAt);
            return;
        }
        hear(m_number, m_name);
        if (m_nSteps == m_nClosesAt)
        {
            closePopup(m_pPopup);
        }
    }
    bool isDone() override { return m_nDoneAfter > 0 && m_nSteps >= m_nDoneAfter; }
    void stop() override
    {
        hear(m_number, "stop");
        m_pTarget->setRotation(0.0f);
        KLAction::stop();
    }

private:
    Popup* m_pPopup;
    int m_number;
    const char* m_name;
    int m_nDoneAfter;
    int m_nClosesAt;
    int m_nSteps = 0;
};

KLActionManager* actionManager()
{
    return KLDirector::sharedDirector()->getActionManager();
}

// The game's own object, with a per-frame update or a timer.
struct GameClock : KLObject
{
    void update(float /*dt*/) override { gameHeard(closesOnFrame); }
    void tick(float /*elapsed*/) { gameHeard(closesOnFrame); }

    int closesOnFrame = 0;
};

// The game's per-frame update at `priority`: the popups' are heard before or after it.
void startTheGameClock(int priority = 0, int closesOnFrame = 0)
{
    auto* clock = new GameClock();
    clock->closesOnFrame = closesOnFrame;
    scheduler()->scheduleUpdateForTarget(clock, priority, false);
    clock->release();
}

// The game's timer, every frame for ever.
void startTheGameTimer(int closesOnFrame = 0)
{
    auto* clock = new GameClock();
    clock->closesOnFrame = closesOnFrame;
    scheduler()->scheduleSelector(schedule_selector(GameClock::tick), clock, 0.0f, kKLRepeatForever, 0.0f, false);
    clock->release();
}

// A node of the game, on the screen, spinning for ever.
void startTheGameSpin(int closesOnFrame = 0)
{
    KLNode* node = KLNode::create();
    s_stage->addChild(node);
    auto* spin = new Spin(nullptr, "game", 0, closesOnFrame);
    actionManager()->addAction(spin, node, false);
    spin->release();
}

const SEL_SCHEDULE kTick = schedule_selector(Assistant::tick);

// A popup whose helper ticks every frame for ever, or once.
PopupWith<Assistant>& ticking(unsigned int repeat = kKLRepeatForever)
{
    PopupWith<Assistant>& popup = openPopup<Assistant>();
    scheduler()->scheduleSelector(kTick, &popup.helper, 0.0f, repeat, 0.0f, false);
    return popup;
}

// A popup whose helper has a per-frame update at `priority`.
PopupWith<Assistant>& updating(int priority)
{
    PopupWith<Assistant>& popup = openPopup<Assistant>();
    scheduler()->scheduleUpdateForTarget(&popup.helper, priority, false);
    return popup;
}

// A popup whose node runs a spin.
PopupWith<Assistant>& spinning(const char* name, int steps = 0, int closesAt = 0)
{
    PopupWith<Assistant>& popup = openPopup<Assistant>();
    auto* spin = new Spin(&popup, name, steps, closesAt);
    actionManager()->addAction(spin, &popup.badge, false);
    spin->release();
    return popup;
}

void withdrawTheUpdate(Popup& popup)
{
    scheduler()->unscheduleUpdateForTarget(&static_cast<PopupWith<Assistant>&>(popup).helper);
}

struct InPlaceCase
{
    const char* name;
    // Opens the first popup with its registrations.
    void (*first)();
    // Opens the one that lands where the first went, as soon as it went; null: none.
    void (*second)();
    // Frames played. A first popup still open after the second frame is closed by the game then.
    int frames;
    std::vector<std::string> heard;
};

void PrintTo(const InPlaceCase& row, std::ostream* os)
{
    *os << row.name;
}

const InPlaceCase kInPlaceCases[] = {
    // A timer's first frame only starts it.
    {"ATimerOfAnotherSelector",
     [] { ticking(); },
     []
     {
         scheduler()->scheduleSelector(schedule_selector(Assistant::tock), &openPopup<Assistant>().helper, 0.0f,
                                       kKLRepeatForever, 0.0f, false);
     },
     5,
     {"2:1.tick", "4:2.tock", "5:2.tock"}},
    {"ATimerOfAnotherClass",
     [] { ticking(); },
     []
     {
         scheduler()->scheduleSelector(schedule_selector(Stranger::ring), &openPopup<Stranger>().helper, 0.0f,
                                       kKLRepeatForever, 0.0f, false);
     },
     5,
     {"2:1.tick", "4:2.ring", "5:2.ring"}},
    // Once, after 2.4 frames.
    {"ATimerWithItsOwnRepeatAndDelay",
     [] { ticking(); },
     [] { scheduler()->scheduleSelector(kTick, &openPopup<Assistant>().helper, 0.0f, 0, 0.04f, false); },
     7,
     {"2:1.tick", "6:2.tick"}},
    // The game's timer follows the first popup's in the table: the walk goes on to it.
    {"AForeverTimerAskedForInAOneShotCall",
     []
     {
         ticking(0).closesOnCall = true;
         startTheGameTimer();
     },
     [] { ticking(); },
     4,
     {"2:1.tick", "2:game", "3:game", "3:2.tick", "4:game", "4:2.tick"}},
    {"ATimerOpenedAgainFromTheTimerBeforeIt",
     []
     {
         startTheGameTimer(2);
         ticking();
     },
     [] { ticking(); },
     3,
     {"2:game", "3:game", "3:2.tick"}},
    {"AnUpdateAtItsOwnPriority",
     []
     {
         startTheGameClock();
         updating(5);
     },
     [] { updating(-5); },
     4,
     {"1:game", "1:1.update", "2:game", "2:1.update", "3:2.update", "3:game", "4:2.update", "4:game"}},
    // The first popup withdraws its update as it goes; the second opens from the first's update.
    {"AnUpdateOpenedAgainFromItsOwnUpdate",
     []
     {
         startTheGameClock();
         PopupWith<Assistant>& popup = updating(5);
         popup.closesOnCall = true;
         popup.withdraw = withdrawTheUpdate;
     },
     [] { updating(-5).withdraw = withdrawTheUpdate; },
     3,
     {"1:game", "1:1.update", "2:2.update", "2:game", "3:2.update", "3:game"}},
    {"AnUpdateOpenedAgainFromItsOwnUpdateWithoutWithdrawing",
     []
     {
         startTheGameClock();
         updating(5).closesOnCall = true;
     },
     [] { updating(-5); },
     3,
     {"1:game", "1:1.update", "2:2.update", "2:game", "3:2.update", "3:game"}},
    // The first popup's update follows the game's in the list: the walk was to call it next.
    {"AnUpdateOpenedAgainFromTheUpdateBeforeIt",
     []
     {
         startTheGameClock(5, 2);
         updating(5);
     },
     [] { updating(-5); },
     3,
     {"1:game", "1:1.update", "2:game", "3:2.update", "3:game"}},
    {"ANodeRunningItsOwnActions",
     [] { spinning("spin"); },
     [] { spinning("nod"); },
     4,
     {"1:1.spin", "2:1.spin", "3:2.nod", "4:2.nod"}},
    // The game's node follows the first popup's in the table: the walk goes on to it.
    {"ANodeOpenedAgainFromItsOwnAction",
     []
     {
         spinning("spin", 0, 2);
         startTheGameSpin();
     },
     [] { spinning("nod"); },
     3,
     {"1:1.spin", "1:game", "2:1.spin", "2:game", "2:2.nod", "3:game", "3:2.nod"}},
    // Its last reference goes with the action manager's as it finishes.
    {"ANodeOpenedAgainAsItsFinishedActionGoes",
     []
     {
         spinning("spin", 2, -1);
         startTheGameSpin();
     },
     [] { spinning("nod"); },
     3,
     {"1:1.spin", "1:game", "2:1.spin", "2:1.stop", "2:game", "2:2.nod", "3:game", "3:2.nod"}},
    {"ANodeOpenedAgainFromTheActionBeforeIt",
     []
     {
         startTheGameSpin(2);
         spinning("spin");
     },
     [] { spinning("nod"); },
     3,
     {"1:game", "1:1.spin", "2:game", "2:2.nod", "3:game", "3:2.nod"}},
    // Nothing opens in their place: what the engine held for them is neither called nor let go of.
    {"AnActionWhoseNodeWentInItsLastStep", [] { spinning("spin", 2, 2); }, nullptr, 3, {"1:1.spin", "2:1.spin"}},
    {"ATimerThatRanBeforeItsHelperWent", [] { ticking(); }, nullptr, 4, {"2:1.tick"}},
    {"AnActionThatRanBeforeItsNodeWent", [] { spinning("spin"); }, nullptr, 4, {"1:1.spin", "2:1.spin"}},
};

class OpenedInPlaceTest : public kiln::test::KeyboardScreen<InPlaceCase>
{
protected:
    void SetUp() override
    {
        s_heard.clear();
        s_frame = 0;
        Popup::s_opened = 0;
        Popup::s_open = nullptr;
        Popup::s_opensInItsPlace = nullptr;
        kiln::test::KeyboardScreen<InPlaceCase>::SetUp();
        s_stage = form;
    }
};

// Frames come from the frame pump while the rows' popups open, go and open again. Then the game
// closes the popup still open, forgetting what it registered too, and the screen plays on: nothing
// of the popups is called, read or let go of after they went.
TEST_P(OpenedInPlaceTest, ThePopupOpenedWhereAnotherWentHearsOnlyWhatItAskedFor)
{
    const InPlaceCase& row = GetParam();
    row.first();
    Popup::s_opensInItsPlace = row.second;
    for (s_frame = 1; s_frame <= row.frames; ++s_frame)
    {
        frame();
        if (s_frame == 2 && Popup::s_opened == 1 && Popup::s_open != nullptr)
        {
            closePopup(Popup::s_open);
        }
    }
    EXPECT_EQ(s_heard, row.heard);
    EXPECT_EQ(Popup::s_opened, row.second != nullptr ? 2 : 1);

    if (Popup::s_open != nullptr)
    {
        closePopup(Popup::s_open);
    }
    s_heard.clear();
    frame();
    frame();
    for (const std::string& what : s_heard)
    {
        EXPECT_EQ(what.substr(what.find(':')), ":game") << "a popup was called after it went";
    }
    EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
    EXPECT_TRUE(tapReachesTheGame());
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenedInPlaceTest, ::testing::ValuesIn(kInPlaceCases),
                         [](const ::testing::TestParamInfo<InPlaceCase>& info)
                         { return std::string(info.param.name); });

} // namespace
