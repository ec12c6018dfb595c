// A panel whose text field the player tapped leaves the screen while the keyboard is up, for
// good or kept by the game: the keyboard closes by the end of that frame, the player's taps
// reach the game again, and the field's listener hears the editing end there, once, even when
// the game let go of the panel; a panel shown again later reports nothing stale. What the
// listener does with that editing end cannot give the keyboard to a field that went with the
// panel, only to one the player reaches: on the screen, or in a popup or scene the game is
// placing, which keeps it once that shows. The game quitting meanwhile gives it to none. A field
// the panel keeps by value goes with it at the frame's end, whatever its count: nothing reports
// for it or lets go of it afterwards.

#include "extensions/widgets/Layout.h"
#include "extensions/widgets/TextField.h"
#include "extensions/widgets/TouchGroup.h"
#include "tests/common/KeyboardScreenSupport.h"
#include "tests/common/ScribblingArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using kiln::test::FormGoes;

namespace
{

// The game's side of a panel's field: it logs "e<event>" and may act on typed text.
class FieldListener : public KLObject
{
public:
    void onEvent(KLObject*, ui::TextFieldEventType event)
    {
        log.push_back("e" + std::to_string(event));
        if (event == ui::TEXTFIELD_EVENT_INSERT_TEXT && onInsert)
        {
            onInsert();
        }
    }

    std::vector<std::string> log;
    std::function<void()> onInsert;
};

// How the editing ends as the panel goes.
enum class Ending
{
    ClosedWhileTyping, // the game closes the panel while the keyboard is up
    CodeComplete,      // the panel closes itself when its fourth digit is reported
    SentThenClosed,    // a send button lets the keyboard go and closes the panel in one frame
};

struct PanelRow
{
    Ending ending;
    FormGoes goes;
};

void PrintTo(const PanelRow& row, std::ostream* os)
{
    const char* endings[] = {"ClosedWhileTyping", "CodeComplete", "SentThenClosed"};
    *os << endings[static_cast<int>(row.ending)] << row.goes;
}

class TextFieldFormGoneTest : public kiln::test::FormGoingScreen<PanelRow>
{
protected:
    // A field in a panel filling the form, tapped by the player, with "12" typed; the listener
    // has heard the attach and the insert.
    ui::TextField* panelFieldTyping()
    {
        ui::TouchGroup* panel = ui::TouchGroup::create();
        ui::TextField* field = ui::TextField::create();
        EXPECT_NE(field, nullptr);
        field->setPosition(KLPoint(160, 240));
        field->addEventListenerTextField(&listener, textfieldeventselector(FieldListener::onEvent));
        panel->addWidget(field);
        form->addChild(panel);
        frame();
        // The player taps the field, in the middle of the 320 × 480 view.
        const EAGLTouch finger{1, 160, 240};
        platformView->touchesBegan(&finger, 1);
        platformView->touchesEnded(&finger, 1);
        frame();
        platformView->insertText("12");
        frame();
        EXPECT_EQ(listener.log, (std::vector<std::string>{"e0", "e2"}));
        return field;
    }

    FieldListener listener;
};

TEST_P(TextFieldFormGoneTest, TheListenerHearsTheEditingEndOnceAndNothingStaleLater)
{
    ui::TextField* field = panelFieldTyping();
    const KLWeakRef<ui::TextField> fieldRef(field);
    std::vector<std::string> heard = {"e0", "e2", "e1"};
    switch (GetParam().ending)
    {
    case Ending::ClosedWhileTyping:
        formGoesWithTheKeyboardUp(fieldRef);
        EXPECT_EQ(taps, 1) << "the tap on the field was the panel's";
        break;
    case Ending::CodeComplete:
        listener.onInsert = [this, field]
        {
            if (std::string(field->getStringValue()).size() >= 4 && form != nullptr)
            {
                formLeaves();
            }
        };
        platformView->insertText("34");
        frame();
        // A scene replaced goes with the next frame.
        frame();
        heard = {"e0", "e2", "e2", "e1"};
        break;
    case Ending::SentThenClosed:
        field->detachWithIME();
        formGoes();
        break;
    }
    EXPECT_EQ(listener.log, heard);
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_EQ(fieldRef.get() != nullptr, keepsTheForm(goes())) << "the game's hold alone keeps the field";

    if (keepsTheForm(goes()))
    {
        keptFormComesBack();
        frame();
        EXPECT_EQ(listener.log, heard);
    }
}

// What the game's listener does when it hears a field of the panel report the editing end.
enum class OnTheEnd
{
    NextFieldOfThePanel,      // Return moves on to the panel's next field
    SameFieldWhileShort,      // a required field keeps the keyboard while its text is short
    FieldOfTheScreen,         // the screen's own search field takes the keyboard
    FieldOfANewScene,         // the game moves on to a scene with a field, and focuses it
    NewSceneFocusingItsField, // the game builds a scene that focuses its field, then moves on to it
    PopupFocusedFirst,        // the game opens a popup, focusing its field before adding it
    PopupDropped,             // the game focuses a popup's field, then drops the popup unshown
    NewFieldOfThePanel,       // the game adds a field to the closed panel and focuses it
    NextFieldMovedToAPopup,   // the game moves the panel's next field into a popup it then opens
    FieldBackOnTheScreen,     // the game puts the field that went back on the screen and focuses it
    BackToItsKeptScene,       // the game goes back to the scene it kept, and focuses the field again
};

struct RefocusRow
{
    OnTheEnd onTheEnd;
    FormGoes goes;
};

void PrintTo(const RefocusRow& row, std::ostream* os)
{
    const char* names[] = {"NextFieldOfThePanel",  "SameFieldWhileShort",      "FieldOfTheScreen",
                           "FieldOfANewScene",     "NewSceneFocusingItsField", "PopupFocusedFirst",
                           "PopupDropped",         "NewFieldOfThePanel",       "NextFieldMovedToAPopup",
                           "FieldBackOnTheScreen", "BackToItsKeptScene"};
    *os << names[static_cast<int>(row.onTheEnd)] << row.goes;
}

// Whether the listener's field takes the keyboard at the editing end: none of the panel that
// went does, and the next field moved out of it only when the game kept the panel. A field of a
// popup dropped unshown has it until the popup goes.
bool aFieldTakesTheKeyboard(const RefocusRow& row)
{
    switch (row.onTheEnd)
    {
    case OnTheEnd::NextFieldOfThePanel:
    case OnTheEnd::SameFieldWhileShort:
    case OnTheEnd::NewFieldOfThePanel:
        return false;
    case OnTheEnd::NextFieldMovedToAPopup:
        return keepsTheForm(row.goes);
    case OnTheEnd::BackToItsKeptScene:
        return row.goes == FormGoes::SceneReplacedAndKept;
    default:
        return true;
    }
}

// Logs "<field>:e<event>" for the fields it listens to, and acts on a reported editing end.
class FormListener : public KLObject
{
public:
    void onEvent(KLObject* sender, ui::TextFieldEventType event)
    {
        log.push_back(names[sender] + ":e" + std::to_string(event));
        if (event == ui::TEXTFIELD_EVENT_DETACH_WITH_IME && onDetach)
        {
            onDetach(static_cast<ui::TextField*>(sender));
        }
    }

    std::map<KLObject*, std::string> names;
    std::vector<std::string> log;
    std::function<void(ui::TextField*)> onDetach;
};

ui::UIKLTextField* inputOf(ui::TextField* field)
{
    return static_cast<ui::UIKLTextField*>(field->getVirtualRenderer());
}

void focus(ui::TextField* field)
{
    inputOf(field)->attachWithIME();
}

class TextFieldRefocusTest : public kiln::test::FormGoingScreen<RefocusRow>
{
protected:
    ui::TextField* listenedField(ui::TouchGroup* group, const char* name, float y)
    {
        ui::TextField* field = ui::TextField::create();
        EXPECT_NE(field, nullptr);
        field->setPosition(KLPoint(160, y));
        field->addEventListenerTextField(&listener, textfieldeventselector(FormListener::onEvent));
        listener.names[field] = name;
        group->addWidget(field);
        return field;
    }

    // A group of widgets in its own layer over the scene's game layer.
    static ui::TouchGroup* groupIn(KLNode* parent)
    {
        ui::TouchGroup* group = ui::TouchGroup::create();
        parent->addChild(group);
        return group;
    }

    FormListener listener;
};

// The panel goes while its field "a" has the keyboard and "12" typed; its listener hears the
// editing end at that frame's end and acts on it. No field of the panel takes the keyboard
// again, nor one added to it, so the keyboard stays down, the taps reach the game and a panel
// let go is freed. A field on the screen takes it and keeps it, and so does one the game is
// placing, focused before or after its popup or scene is added, once that shows; one whose
// popup the game drops has it until the popup goes.
TEST_P(TextFieldRefocusTest, OnlyAFieldThePlayerReachesTakesTheKeyboardFromTheEditingEnd)
{
    ui::TouchGroup* panel = groupIn(form);
    ui::TextField* a = listenedField(panel, "a", 240);
    // The game's form names its fields without holding them.
    const KLWeakRef<ui::TextField> b(listenedField(panel, "b", 300));
    const KLWeakRef<ui::TouchGroup> panelRef(panel);
    frame();
    focus(a);
    frame();
    platformView->insertText("12");
    frame();
    ASSERT_EQ(listener.log, (std::vector<std::string>{"a:e0", "a:e2"}));

    // Taken by the field the row expects to have the keyboard in the end, null for none.
    KLWeakRef<ui::TextField> expected;
    std::vector<std::string> heard = {"a:e0", "a:e2", "a:e1"};
    switch (GetParam().onTheEnd)
    {
    case OnTheEnd::NextFieldOfThePanel:
        listener.onDetach = [&b](ui::TextField* sender)
        {
            if (b.get() != nullptr && sender != b.get())
            {
                focus(b.get());
            }
        };
        break;
    case OnTheEnd::SameFieldWhileShort:
        listener.onDetach = [](ui::TextField* sender)
        {
            if (std::string(sender->getStringValue()).size() < 4)
            {
                focus(sender);
            }
        };
        break;
    case OnTheEnd::FieldOfTheScreen:
        heard.push_back("search:e0");
        listener.onDetach = [this, &expected](ui::TextField*)
        {
            // The scene shown by then: the one the game moved on to when it replaced the scene.
            ui::TextField* search = listenedField(groupIn(director->getRunningScene()), "search", 400);
            expected = search;
            focus(search);
        };
        break;
    case OnTheEnd::FieldOfANewScene:
        listener.onDetach = [this, &expected](ui::TextField*)
        {
            KLScene* next = gameScene();
            ui::TextField* name = listenedField(groupIn(next), "name", 400);
            expected = name;
            director->replaceScene(next);
            focus(name);
        };
        break;
    case OnTheEnd::NewSceneFocusingItsField:
        listener.onDetach = [this, &expected](ui::TextField*)
        {
            KLScene* next = gameScene();
            ui::TextField* name = listenedField(groupIn(next), "name", 400);
            focus(name);
            expected = name;
            director->replaceScene(next);
        };
        break;
    case OnTheEnd::PopupFocusedFirst:
        listener.onDetach = [this, &expected](ui::TextField*)
        {
            ui::TouchGroup* popup = ui::TouchGroup::create();
            ui::TextField* name = listenedField(popup, "name", 400);
            focus(name);
            expected = name;
            director->getRunningScene()->addChild(popup);
        };
        break;
    case OnTheEnd::PopupDropped:
        // The popup and its field go with the frame's autoreleased objects.
        listener.onDetach = [this](ui::TextField*) { focus(listenedField(ui::TouchGroup::create(), "name", 400)); };
        break;
    case OnTheEnd::NewFieldOfThePanel:
        listener.onDetach = [this, panelRef](ui::TextField*)
        {
            if (ui::TouchGroup* closed = panelRef.get())
            {
                focus(listenedField(closed, "c", 360));
            }
        };
        break;
    case OnTheEnd::NextFieldMovedToAPopup:
        // The next field is still there when the game kept the panel.
        listener.onDetach = [this, &b, &expected](ui::TextField*)
        {
            ui::TextField* next = b.get();
            if (next == nullptr)
            {
                return;
            }
            ui::TouchGroup* popup = ui::TouchGroup::create();
            next->retain();
            next->removeFromParent();
            popup->addWidget(next);
            next->release();
            focus(next);
            expected = next;
            director->getRunningScene()->addChild(popup);
        };
        if (keepsTheForm(GetParam().goes))
        {
            heard.push_back("b:e0");
        }
        break;
    case OnTheEnd::FieldBackOnTheScreen:
        heard.push_back("a:e0");
        listener.onDetach = [this, &expected](ui::TextField* sender)
        {
            sender->retain();
            sender->removeFromParent();
            groupIn(director->getRunningScene())->addWidget(sender);
            sender->release();
            expected = sender;
            focus(sender);
        };
        break;
    case OnTheEnd::BackToItsKeptScene:
        // Only a scene the game kept is still the field's.
        listener.onDetach = [this, &expected](ui::TextField* sender)
        {
            KLNode* top = sender;
            while (top->getParent() != nullptr)
            {
                top = top->getParent();
            }
            if (auto* kept = dynamic_cast<KLScene*>(top))
            {
                director->replaceScene(kept);
                expected = sender;
                focus(sender);
            }
        };
        if (GetParam().goes == FormGoes::SceneReplacedAndKept)
        {
            heard.push_back("a:e0");
        }
        break;
    }
    formGoes();
    // Right at the editing end, the keyboard is up only when a field took it.
    EXPECT_EQ(platformView->isKeyboardShown(), aFieldTakesTheKeyboard(GetParam()));
    // The scene the game moved on to at the frame's end shows in the next frame.
    frame();
    frame();

    listener.onDetach = nullptr;
    // A field focused before it first shows has no delegate yet to hear its attach.
    EXPECT_EQ(listener.log, heard);
    if (expected.get() != nullptr)
    {
        EXPECT_TRUE(expected.get()->isRunning());
        EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), inputOf(expected.get()));
        EXPECT_TRUE(platformView->isKeyboardShown());
        inputOf(expected.get())->detachWithIME();
    }
    else
    {
        EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
        EXPECT_FALSE(platformView->isKeyboardShown());
        EXPECT_TRUE(tapReachesTheGame());
        frame();
        EXPECT_EQ(listener.log, heard) << "nothing more is reported";
    }
    EXPECT_EQ(panelRef.get() != nullptr, keepsTheForm(goes())) << "the game's hold alone keeps the panel";
}

std::vector<RefocusRow> everyRefocusRow()
{
    std::vector<RefocusRow> rows;
    for (OnTheEnd onTheEnd :
         {OnTheEnd::NextFieldOfThePanel, OnTheEnd::SameFieldWhileShort, OnTheEnd::FieldOfTheScreen,
          OnTheEnd::FieldOfANewScene, OnTheEnd::NewSceneFocusingItsField, OnTheEnd::PopupFocusedFirst,
          OnTheEnd::PopupDropped, OnTheEnd::NewFieldOfThePanel, OnTheEnd::NextFieldMovedToAPopup,
          OnTheEnd::FieldBackOnTheScreen, OnTheEnd::BackToItsKeptScene})
    {
        for (FormGoes goes : kiln::test::kEveryWayTheFormGoes)
        {
            rows.push_back({onTheEnd, goes});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFieldRefocusTest, ::testing::ValuesIn(everyRefocusRow()),
                         ::testing::PrintToStringParamName());

// How the game quits while the player types, and what its listener does on the editing end
// it hears after that.
enum class Quit
{
    FromTheEditingEndFieldRefocused, // a's editing end quits; b's, heard next, refocuses b
    FromTheEditingEndPopupFocused,   // a's editing end quits; b's opens the prompt's field
    WhileTypingPopupFocused,         // the game quits; a's editing end opens the prompt's field
    WhileTypingEditingEndQuits,      // the game quits; a's editing end, heard in that quit, quits too
};

void PrintTo(Quit quit, std::ostream* os)
{
    const char* names[] = {"FromTheEditingEndFieldRefocused", "FromTheEditingEndPopupFocused",
                           "WhileTypingPopupFocused", "WhileTypingEditingEndQuits"};
    *os << names[static_cast<int>(quit)];
}

class QuitWhileTypingTest : public kiln::test::KeyboardScreen<Quit>
{
protected:
    FormListener listener;
};

// No frame follows a quit, so no field can show any more: whatever the listeners do with the
// editing ends of a quit, quitting again included, no field takes the keyboard, the view's
// keyboard is down and no new director is made for it.
TEST_P(QuitWhileTypingTest, NoFieldTakesTheKeyboardAndNoDirectorIsMade)
{
    ui::TouchGroup* panel = ui::TouchGroup::create();
    form->addChild(panel);
    auto field = [this](ui::TouchGroup* group, const char* name, float y)
    {
        ui::TextField* made = ui::TextField::create();
        made->setPosition(KLPoint(160, y));
        made->addEventListenerTextField(&listener, textfieldeventselector(FormListener::onEvent));
        listener.names[made] = name;
        group->addWidget(made);
        return made;
    };
    ui::TextField* a = field(panel, "a", 240);
    ui::TextField* b = field(panel, "b", 300);
    // A prompt the game built beforehand and shows on demand.
    ui::TouchGroup* prompt = ui::TouchGroup::create();
    prompt->retain();
    ui::TextField* promptField = field(prompt, "prompt", 400);
    frame();
    const Quit quit = GetParam();
    listener.onDetach = [quit, a, b, promptField](ui::TextField* sender)
    {
        if (sender == a && quit != Quit::WhileTypingPopupFocused)
        {
            KLDirector::sharedDirector()->purgeDirector();
        }
        else if (sender == b && quit == Quit::FromTheEditingEndFieldRefocused)
        {
            focus(b);
        }
        else
        {
            focus(promptField);
        }
    };

    const bool gameQuits = quit == Quit::WhileTypingPopupFocused || quit == Quit::WhileTypingEditingEndQuits;
    if (gameQuits)
    {
        focus(a);
        frame();
        platformView->insertText("12");
        frame();
        director->purgeDirector();
    }
    else
    {
        // Within one frame the player names b, moves on to a and types there, and the game
        // closes the panel: both fields leave with their events unreported.
        focus(b);
        platformView->insertText("x\n");
        focus(a);
        platformView->insertText("12");
        panel->removeFromParent();
        frame();
    }

    auto heard = [this](const char* event)
    { return std::find(listener.log.begin(), listener.log.end(), event) != listener.log.end(); };
    EXPECT_TRUE(heard("a:e1"));
    EXPECT_EQ(heard("b:e1"), !gameQuits);
    EXPECT_EQ(KLDirector::sharedDirectorIfAny(), nullptr) << "a director was made after the quit";
    EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_FALSE(platformView->isFirstResponder());
    director = KLDirector::sharedDirector();
    prompt->release();
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitWhileTypingTest,
                         ::testing::Values(Quit::FromTheEditingEndFieldRefocused, Quit::FromTheEditingEndPopupFocused,
                                           Quit::WhileTypingPopupFocused, Quit::WhileTypingEditingEndQuits),
                         ::testing::PrintToStringParamName());

// How a panel that owns its listener by value closes from the listener's own call.
enum class PanelCloses
{
    OnTheCodesFourthDigit, // the text-field listener hears the fourth digit inserted
    OnTheSendTap,          // the touch listener of the send button hears the tap end
};

// A code panel in memory that shows a write made to it after it went, with its listener.
class CodePanel : public KLLayer
{
public:
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pPanel) { kiln::test::ScribblingArena::free(pPanel); }

    bool init() override
    {
        if (!KLLayer::init())
        {
            return false;
        }
        m_listener.panel = this;
        ui::TouchGroup* group = ui::TouchGroup::create();
        addChild(group);
        code = ui::TextField::create();
        code->setPosition(KLPoint(160, 240));
        code->addEventListenerTextField(&m_listener, textfieldeventselector(Listener::onText));
        group->addWidget(code);
        ui::Layout* send = ui::Layout::create();
        send->setSize(KLSize(100, 40));
        send->setPosition(KLPoint(110, 100));
        send->setTouchEnabled(true);
        send->addTouchEventListener(&m_listener, touchevent_selector(Listener::onTouch));
        group->addWidget(send);
        return true;
    }

    ui::TextField* code = nullptr;

private:
    struct Listener : KLObject
    {
        void onText(KLObject* sender, ui::TextFieldEventType event)
        {
            if (event == ui::TEXTFIELD_EVENT_INSERT_TEXT &&
                std::string(static_cast<ui::TextField*>(sender)->getStringValue()).size() >= 4)
            {
                panel->removeFromParent();
            }
        }
        void onTouch(KLObject*, ui::WidgetTouchEventType event)
        {
            if (event == ui::WIDGET_TOUCH_ENDED)
            {
                panel->removeFromParent();
            }
        }
        CodePanel* panel = nullptr;
    };

    Listener m_listener;
};

class PanelClosedByItsListenerTest : public kiln::test::KeyboardScreen<PanelCloses>
{
protected:
    void tap(float x, float y)
    {
        const EAGLTouch finger{1, x, y};
        platformView->touchesBegan(&finger, 1);
        platformView->touchesEnded(&finger, 1);
    }
};

// The listener went with its panel in its own call: nothing touches it afterwards (a release
// would lower the count in the freed panel), and a keyboard the code field had goes with it.
TEST_P(PanelClosedByItsListenerTest, TheListenerThatWentInItsCallIsNotTouchedAgain)
{
    auto* panel = new CodePanel();
    ASSERT_TRUE(panel->init());
    form->addChild(panel);
    panel->release();
    frame();
    if (GetParam() == PanelCloses::OnTheCodesFourthDigit)
    {
        tap(160, 240);
        frame();
        ASSERT_TRUE(platformView->isKeyboardShown());
        platformView->insertText("1234");
    }
    else
    {
        // The send button, 100 to 140 points up the 480-point view.
        tap(160, 360);
    }
    frame();

    EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_TRUE(tapReachesTheGame());
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelClosedByItsListenerTest,
                         ::testing::Values(PanelCloses::OnTheCodesFourthDigit, PanelCloses::OnTheSendTap),
                         [](const ::testing::TestParamInfo<PanelCloses>& info) {
                             return info.param == PanelCloses::OnTheCodesFourthDigit ? "OnTheCodesFourthDigit"
                                                                                     : "OnTheSendTap";
                         });

// The field a form panel keeps by value, as one of its children, beside its name field.
enum class Member
{
    EngineField, // an engine text field
    WidgetField, // a widgets' text field
};

// What lets go of the panel at the frame's end, after the member left with the keyboard.
enum class PanelLetGoBy
{
    NameFieldsListener,    // hearing the name field's editing end, held first, it lets the kept panel go
    MembersListener,       // hearing the member's own editing end, it lets the kept panel go
    FrameEndsFirstRelease, // the panel asked to be held as it left, and the game let go of it
};

struct ByValueRow
{
    Member member;
    PanelLetGoBy letGoBy;
};

void PrintTo(const ByValueRow& row, std::ostream* os)
{
    const char* members[] = {"EngineField", "WidgetField"};
    const char* ways[] = {"NameFieldsListener", "MembersListener", "FrameEndsFirstRelease"};
    *os << members[static_cast<int>(row.member)] << "LetGoBy" << ways[static_cast<int>(row.letGoBy)];
}

// A form panel in memory that shows a write made to it after it went. Its name field is made
// with create; its code field (a widget) and note field (an engine field) it keeps by value, each
// one of its children from init to its destructor. They go with it, whatever their counts. It
// listens to the keyboard, and may ask to hear the frame's end, once the keyboard is settled.
class FormPanel : public KLLayer, public KLIMEDelegate
{
public:
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pPanel) { kiln::test::ScribblingArena::free(pPanel); }

    FormPanel(bool heldAsItLeaves, FormListener* listener) : m_heldAsItLeaves(heldAsItLeaves), m_listener(listener) {}
    // A member leaves its parent before it goes, or the parent would let go of it after.
    ~FormPanel() override
    {
        code.removeFromParent();
        note.removeFromParent();
    }

    bool init() override
    {
        if (!KLLayer::init() || !code.init() || !note.initWithString("", "Helvetica", 20.0f))
        {
            return false;
        }
        ui::TouchGroup* group = ui::TouchGroup::create();
        addChild(group);
        name = listened(ui::TextField::create(), "name", 300);
        group->addWidget(name);
        countsBeforeAdding = {code.retainCount(), note.retainCount()};
        group->addWidget(listened(&code, "code", 240));
        addChild(&note);
        return true;
    }

    // Asks to be held before its fields leave: the first to hear the frame's end.
    void onExit() override
    {
        if (m_heldAsItLeaves)
        {
            KLIMEDispatcher::sharedDispatcher()->holdUntilTheFrameEnd(this);
        }
        KLLayer::onExit();
    }

    ui::TextField* name = nullptr;
    ui::TextField code;
    KLTextFieldTTF note;
    std::vector<unsigned int> countsBeforeAdding;

private:
    ui::TextField* listened(ui::TextField* field, const char* fieldName, float y)
    {
        field->setPosition(KLPoint(160, y));
        field->addEventListenerTextField(m_listener, textfieldeventselector(FormListener::onEvent));
        m_listener->names[field] = fieldName;
        return field;
    }

    bool m_heldAsItLeaves;
    FormListener* m_listener;
};

class FieldKeptByValueTest : public kiln::test::KeyboardScreen<ByValueRow>
{
protected:
    void tap(float x, float y)
    {
        const EAGLTouch finger{++m_finger, x, y};
        platformView->touchesBegan(&finger, 1);
        platformView->touchesEnded(&finger, 1);
    }

    FormListener listener;

private:
    int m_finger = 0;
};

// The player types in the name field, moves on to the member and types there, and the game
// closes the panel within that frame: both fields leave with something to report, the member
// with the keyboard. At the frame's end the panel goes the row's way, and its members with it:
// nothing is let go of them afterwards (a release would lower a count in the freed panel), nothing
// reports for them once they went, the keyboard goes and the taps reach the game.
TEST_P(FieldKeptByValueTest, WhatWentWithThePanelAtTheFrameEndIsNotTouchedAgain)
{
    const ByValueRow& row = GetParam();
    const bool heldAsItLeaves = row.letGoBy == PanelLetGoBy::FrameEndsFirstRelease;
    auto* panel = new FormPanel(heldAsItLeaves, &listener);
    ASSERT_TRUE(panel->init());
    EXPECT_EQ(panel->countsBeforeAdding, (std::vector<unsigned int>{1, 1}));
    // Its parent holds a member as any other child; a widget parent holds a widget twice.
    EXPECT_EQ(panel->code.retainCount(), 3u);
    EXPECT_EQ(panel->note.retainCount(), 2u);
    form->addChild(panel);
    panel->release();
    frame();
    // The name field, 300 points up the 480-point view.
    tap(160, 180);
    frame();
    platformView->insertText("ab");
    frame();
    ASSERT_EQ(listener.log, (std::vector<std::string>{"name:e0", "name:e2"}));

    // The game moves the player on, as a form's Next button does: a tap would only hide the keyboard.
    if (row.member == Member::WidgetField)
    {
        focus(&panel->code);
    }
    else
    {
        ASSERT_TRUE(panel->note.attachWithIME());
    }
    platformView->insertText("7");
    if (!heldAsItLeaves)
    {
        ui::TextField* closer = row.letGoBy == PanelLetGoBy::NameFieldsListener ? panel->name : &panel->code;
        listener.onDetach = [panel, closer](ui::TextField* sender)
        {
            if (sender == closer)
            {
                panel->release();
            }
        };
        panel->retain();
    }
    panel->removeFromParent();
    frame();
    listener.onDetach = nullptr;

    EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
    std::vector<std::string> heard = {"name:e0", "name:e2", "name:e1"};
    if (row.letGoBy == PanelLetGoBy::MembersListener)
    {
        heard.insert(heard.end(), {"code:e0", "code:e1"});
    }
    EXPECT_EQ(listener.log, heard);
    EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_TRUE(tapReachesTheGame());
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldKeptByValueTest,
                         ::testing::Values(ByValueRow{Member::EngineField, PanelLetGoBy::NameFieldsListener},
                                           ByValueRow{Member::EngineField, PanelLetGoBy::FrameEndsFirstRelease},
                                           ByValueRow{Member::WidgetField, PanelLetGoBy::NameFieldsListener},
                                           ByValueRow{Member::WidgetField, PanelLetGoBy::MembersListener},
                                           ByValueRow{Member::WidgetField, PanelLetGoBy::FrameEndsFirstRelease}),
                         ::testing::PrintToStringParamName());

std::vector<PanelRow> everyRow()
{
    std::vector<PanelRow> rows;
    for (Ending ending : {Ending::ClosedWhileTyping, Ending::CodeComplete, Ending::SentThenClosed})
    {
        for (FormGoes goes : kiln::test::kEveryWayTheFormGoes)
        {
            rows.push_back({ending, goes});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFieldFormGoneTest, ::testing::ValuesIn(everyRow()),
                         ::testing::PrintToStringParamName());

} // namespace
