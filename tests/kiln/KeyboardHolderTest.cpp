// Only a text field on the stage holds the keyboard, and whether it still is gets checked at the
// frame's end, where no removal is under way: a form the game takes off the screen and keeps
// lets the keyboard go even when it hands the keyboard to another of its fields, a box that
// closes itself as its field lets go is asked once, and a field moved to another parent keeps
// the keyboard. A field that leaves with the keyboard is held until then, so a delegate living
// apart from it hears its editing end once, even when the game lets go of the field; a field
// whose box closes while it is being attached is not attached. A field focused as the game builds
// its popup or scene, from the frame's end too, keeps the keyboard once that shows, and one whose
// popup never shows cannot keep it up. A field kept by value by a panel that the frame's end
// closes, by what it held before the field, or that its delegate closes on a key the player types,
// is neither called nor let go after it went.

#include "kiln/base/KLObject.h"
#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/labels/KLTextFieldTTF.h"
#include "tests/common/KeyboardScreenSupport.h"
#include "tests/common/ScribblingArena.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using kiln::test::FormGoes;

namespace
{

KLTextFieldTTF* addField(KLNode* parent)
{
    auto* field = new KLTextFieldTTF();
    EXPECT_TRUE(field->initWithString("", "Helvetica", 20.0f));
    parent->addChild(field);
    field->release();
    return field;
}

// When the login form sends the player back to its empty name field.
enum class BackToTheName
{
    WhenThePasswordLetsGo, // asked to let the keyboard go, the password field's delegate moves it
    WhenTheKeyboardHides,  // the form, listening to the keyboard, takes it back for the name field
};

// A login form of a name and a password field, the delegate of both.
class LoginForm : public KLLayer, public KLTextFieldDelegate, public KLIMEDelegate
{
public:
    explicit LoginForm(BackToTheName back) : m_back(back) {}

    bool init() override
    {
        if (!KLLayer::init())
        {
            return false;
        }
        name = addField(this);
        password = addField(this);
        name->setDelegate(this);
        password->setDelegate(this);
        return true;
    }

    bool onTextFieldDetachWithIME(KLTextFieldTTF* sender) override
    {
        if (m_back == BackToTheName::WhenThePasswordLetsGo && sender == password)
        {
            backToTheName();
        }
        return false;
    }
    void keyboardWillHide(KLIMEKeyboardNotificationInfo&) override
    {
        if (m_back == BackToTheName::WhenTheKeyboardHides)
        {
            backToTheName();
        }
    }

    KLTextFieldTTF* name = nullptr;
    KLTextFieldTTF* password = nullptr;
    bool refocusing = true;

private:
    // The move asks the password field again, which then lets go.
    void backToTheName()
    {
        if (!refocusing || m_moving)
        {
            return;
        }
        m_moving = true;
        name->attachWithIME();
        m_moving = false;
    }

    BackToTheName m_back;
    bool m_moving = false;
};

class LoginFormGoneTest : public kiln::test::KeyboardScreenTest
{
protected:
    // The password field has the keyboard when the form goes the row's way: the keyboard does
    // not pass to the name field off the screen, so it closes and the taps reach the game.
    void passwordFieldHasTheKeyboardAsTheFormGoes(BackToTheName back)
    {
        auto* login = new LoginForm(back);
        ASSERT_TRUE(login->init());
        form->addChild(login);
        login->release();
        const KLWeakRef<LoginForm> loginRef(login);
        ASSERT_TRUE(login->password->attachWithIME());
        frame();

        formGoesWithTheKeyboardUp(KLWeakRef<KLTextFieldTTF>(login->password));

        // Nothing holds the keyboard: typing reaches neither field of a kept form.
        KLIMEDispatcher::sharedDispatcher()->dispatchInsertText("x", 1);
        if (LoginForm* kept = loginRef.get())
        {
            EXPECT_STREQ(kept->name->getString(), "");
            EXPECT_STREQ(kept->password->getString(), "");
            kept->refocusing = false;
        }
    }
};

TEST_P(LoginFormGoneTest, AFormSendingThePlayerBackToTheNameFieldLetsTheKeyboardGo)
{
    passwordFieldHasTheKeyboardAsTheFormGoes(BackToTheName::WhenThePasswordLetsGo);
}

TEST_P(LoginFormGoneTest, AFormTakingTheKeyboardBackAsItHidesLetsItGo)
{
    passwordFieldHasTheKeyboardAsTheFormGoes(BackToTheName::WhenTheKeyboardHides);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginFormGoneTest, ::testing::ValuesIn(kiln::test::kEveryWayTheFormGoes),
                         ::testing::PrintToStringParamName());

struct UnshownLoginCase
{
    const char* title;
    BackToTheName back;
    // The game keeps the popup, never to show it, rather than dropping it.
    bool kept;
};

std::ostream& operator<<(std::ostream& os, const UnshownLoginCase& c)
{
    return os << c.title;
}

const UnshownLoginCase kUnshownLoginCases[] = {
    {"PasswordLetsGoPopupDropped", BackToTheName::WhenThePasswordLetsGo, false},
    {"PasswordLetsGoPopupKept", BackToTheName::WhenThePasswordLetsGo, true},
    {"KeyboardHidesPopupDropped", BackToTheName::WhenTheKeyboardHides, false},
    {"KeyboardHidesPopupKept", BackToTheName::WhenTheKeyboardHides, true},
};

class UnshownLoginPopupTest : public kiln::test::KeyboardScreen<UnshownLoginCase>
{
};

// The game focuses the password field of a login popup it is about to show, then drops the popup
// or keeps it without ever showing it. The frame's end takes the keyboard from the field whose
// popup did not show, and the form cannot hand it on to its name field, which would never show
// either: the keyboard goes at that frame's end and stays down.
TEST_P(UnshownLoginPopupTest, TheKeyboardGoesAtTheFrameEndAndStaysDown)
{
    const UnshownLoginCase& c = GetParam();
    auto* login = new LoginForm(c.back);
    ASSERT_TRUE(login->init());
    if (!c.kept)
    {
        // Let go with the frame's autoreleased objects, before the frame's end.
        login->autorelease();
    }
    ASSERT_TRUE(login->password->attachWithIME());
    ASSERT_TRUE(platformView->isKeyboardShown());

    frame();

    EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(platformView->isKeyboardShown());
    frame();
    frame();
    EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_TRUE(tapReachesTheGame());
    if (c.kept)
    {
        login->refocusing = false;
        login->release();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnshownLoginPopupTest, ::testing::ValuesIn(kUnshownLoginCases),
                         [](const ::testing::TestParamInfo<UnshownLoginCase>& info) { return info.param.title; });

// A chat box: a layer that is its field's delegate. When the field lets the keyboard go, the box
// sends the line and closes.
class ChatBox : public KLLayer, public KLTextFieldDelegate
{
public:
    explicit ChatBox(std::vector<std::string>* sent) : m_sent(sent) {}

    bool init() override
    {
        if (!KLLayer::init())
        {
            return false;
        }
        field = addField(this);
        field->setDelegate(this);
        return true;
    }

    bool onTextFieldDetachWithIME(KLTextFieldTTF* sender) override
    {
        m_sent->push_back(sender->getString());
        removeFromParent();
        return false;
    }

    KLTextFieldTTF* field = nullptr;

private:
    std::vector<std::string>* m_sent;
};

// How the player ends the line.
enum class LineEnd
{
    ReturnKey,
    SendButton,       // the game ends the editing: detachWithIME
    OtherFieldTapped, // another field of the screen takes the keyboard
    OtherFieldLocked, // another field of the screen is tapped, but its delegate refuses it
};

struct ChatCase
{
    const char* title;
    LineEnd end;
    // The game keeps the box it closed for the next time.
    bool kept;
};

std::ostream& operator<<(std::ostream& os, const ChatCase& c)
{
    return os << c.title;
}

const ChatCase kChatCases[] = {
    {"ReturnKey", LineEnd::ReturnKey, false},
    {"SendButton", LineEnd::SendButton, false},
    {"OtherFieldTapped", LineEnd::OtherFieldTapped, false},
    {"OtherFieldLocked", LineEnd::OtherFieldLocked, false},
    {"OtherFieldLockedBoxKept", LineEnd::OtherFieldLocked, true},
};

// Refuses its field the keyboard.
class Locked : public KLTextFieldDelegate
{
public:
    bool onTextFieldAttachWithIME(KLTextFieldTTF*) override { return true; }
};

class ChatBoxTest : public kiln::test::KeyboardScreen<ChatCase>
{
};

// The box hears one question, so the line goes once, also when the other field is refused and
// the field it closed keeps the keyboard until the frame's end; the keyboard stays up only for
// the field that took it.
TEST_P(ChatBoxTest, TheLineIsSentOnceAndTheFieldLetsGo)
{
    const LineEnd end = GetParam().end;
    std::vector<std::string> sent;
    auto* box = new ChatBox(&sent);
    ASSERT_TRUE(box->init());
    form->addChild(box);
    if (!GetParam().kept)
    {
        box->release();
    }
    KLTextFieldTTF* other = addField(form);
    Locked locked;
    if (end == LineEnd::OtherFieldLocked)
    {
        other->setDelegate(&locked);
    }
    const KLWeakRef<KLTextFieldTTF> fieldRef(box->field);
    ASSERT_TRUE(box->field->attachWithIME());
    frame();
    platformView->insertText("gg");

    switch (end)
    {
    case LineEnd::ReturnKey:
        platformView->insertText("\n");
        break;
    case LineEnd::SendButton:
        EXPECT_TRUE(box->field->detachWithIME()) << "the field let go";
        break;
    case LineEnd::OtherFieldTapped:
        EXPECT_TRUE(other->attachWithIME());
        break;
    case LineEnd::OtherFieldLocked:
        EXPECT_FALSE(other->attachWithIME());
        break;
    }
    frame();

    EXPECT_EQ(sent, std::vector<std::string>{"gg"});
    EXPECT_EQ(fieldRef.get() != nullptr, GetParam().kept);
    const bool otherHasIt = end == LineEnd::OtherFieldTapped;
    EXPECT_EQ(platformView->isKeyboardShown(), otherHasIt);
    EXPECT_EQ(tapReachesTheGame(), !otherHasIt);
    platformView->insertText("ok");
    EXPECT_STREQ(other->getString(), otherHasIt ? "ok" : "");
    other->setDelegate(nullptr);
    if (GetParam().kept)
    {
        box->release();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChatBoxTest, ::testing::ValuesIn(kChatCases),
                         [](const ::testing::TestParamInfo<ChatCase>& info) { return info.param.title; });

// When the chat layer acts on its field, and what it does.
struct LiftCase
{
    const char* title;
    // "willShow", "didShow", or "" for a frame after the keyboard came up.
    const char* when;
    // Lifted into the overlay above the keyboard, or let go.
    bool lifted;
};

std::ostream& operator<<(std::ostream& os, const LiftCase& c)
{
    return os << c.title;
}

const LiftCase kLiftCases[] = {
    {"LiftedInWillShow", "willShow", true},
    {"LiftedInDidShow", "didShow", true},
    {"LiftedOnALaterFrame", "", true},
    {"LetGoInWillShow", "willShow", false},
};

// A chat layer that lifts its message field above the keyboard, into an overlay, when the
// keyboard comes up.
class ChatLayer : public KLLayer, public KLIMEDelegate
{
public:
    ChatLayer(const char* when, std::function<void()> act) : m_when(when), m_act(std::move(act)) {}

    void keyboardWillShow(KLIMEKeyboardNotificationInfo&) override { heard("willShow"); }
    void keyboardDidShow(KLIMEKeyboardNotificationInfo&) override { heard("didShow"); }

private:
    void heard(const std::string& what)
    {
        if (what == m_when && m_act)
        {
            std::function<void()> now = std::move(m_act);
            m_act = nullptr;
            now();
        }
    }

    std::string m_when;
    std::function<void()> m_act;
};

class FieldLiftedTest : public kiln::test::KeyboardScreen<LiftCase>
{
};

// The field back on the stage in the same frame keeps the keyboard: it is up, the typing reaches
// the field and the game hears no tap; attachWithIME answers whether the field holds it.
TEST_P(FieldLiftedTest, AFieldMovedToAnotherParentKeepsTheKeyboard)
{
    const LiftCase& c = GetParam();
    KLNode* overlay = KLNode::create();
    director->getRunningScene()->addChild(overlay, 1);
    KLTextFieldTTF* field = nullptr;
    auto act = [&c, &field, overlay]
    {
        if (!c.lifted)
        {
            field->detachWithIME();
            return;
        }
        field->retain();
        field->removeFromParentAndCleanup(false);
        overlay->addChild(field);
        field->release();
    };
    auto* chat = new ChatLayer(c.when, act);
    ASSERT_TRUE(chat->init());
    form->addChild(chat);
    chat->release();
    field = addField(chat);

    EXPECT_EQ(field->attachWithIME(), c.lifted);
    frame();
    if (std::string(c.when).empty())
    {
        act();
        frame();
    }

    EXPECT_EQ(field->getParent(), c.lifted ? overlay : static_cast<KLNode*>(chat));
    EXPECT_EQ(platformView->isKeyboardShown(), c.lifted);
    EXPECT_EQ(tapReachesTheGame(), !c.lifted);
    platformView->insertText("hi");
    EXPECT_STREQ(field->getString(), c.lifted ? "hi" : "");
    field->detachWithIME();
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldLiftedTest, ::testing::ValuesIn(kLiftCases),
                         [](const ::testing::TestParamInfo<LiftCase>& info) { return info.param.title; });

// The game's chat state: it lives apart from the screens and is the delegate of the chat form's
// message field. When the field's editing ends, it keeps the unsent line as a draft.
class ChatState : public KLObject, public KLTextFieldDelegate
{
public:
    explicit ChatState(std::vector<std::string>* drafts) : m_drafts(drafts) {}

    bool onTextFieldDetachWithIME(KLTextFieldTTF* sender) override
    {
        m_drafts->push_back(sender->getString());
        return false;
    }

private:
    std::vector<std::string>* m_drafts;
};

// A field of the form whose delegate lives elsewhere, with the keyboard and "brb" typed in it
// through the platform view.
KLTextFieldTTF* typingIn(KLNode* form, KLTextFieldDelegate* delegate, EAGLView* platformView)
{
    KLTextFieldTTF* field = addField(form);
    field->setDelegate(delegate);
    EXPECT_TRUE(field->attachWithIME());
    EXPECT_EQ(KLDirectorCaller::sharedDirectorCaller()->runMainLoop(1), 1u);
    platformView->insertText("brb");
    return field;
}

class DelegateElsewhereTest : public kiln::test::KeyboardScreenTest
{
protected:
    // The form's message field has the keyboard, with "brb" typed, when the form goes; when
    // `stateGoes`, the game lets go of its chat state too before the frame ends. The drafts kept.
    std::vector<std::string> formGoesWhileTyping(bool stateGoes)
    {
        std::vector<std::string> drafts;
        auto* state = new ChatState(&drafts);
        KLTextFieldTTF* field = typingIn(form, state, platformView);

        formGoesWithTheKeyboardUp(KLWeakRef<KLTextFieldTTF>(field),
                                  [&state, stateGoes]
                                  {
                                      if (stateGoes)
                                      {
                                          state->release();
                                          state = nullptr;
                                      }
                                  });
        if (state != nullptr)
        {
            state->release();
        }
        return drafts;
    }
};

// However the form goes, kept or let go with its field, the chat state hears the editing end
// once and keeps the line.
TEST_P(DelegateElsewhereTest, TheDelegateHearsTheEditingEndOnce)
{
    EXPECT_EQ(formGoesWhileTyping(false), std::vector<std::string>{"brb"});
}

// A chat state the game let go of is asked nothing (the sanitizer build sees no use after free).
TEST_P(DelegateElsewhereTest, ADelegateThatWentIsAskedNothing)
{
    EXPECT_EQ(formGoesWhileTyping(true), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, DelegateElsewhereTest, ::testing::ValuesIn(kiln::test::kEveryWayTheFormGoes),
                         ::testing::PrintToStringParamName());

// A message form that owns its field's delegate as a plain member, no engine object: ordinary
// composition. The delegate keeps the unsent line as a draft.
class DraftForm : public KLLayer
{
public:
    explicit DraftForm(std::vector<std::string>* drafts) { m_keeper.drafts = drafts; }
    KLTextFieldDelegate* keeper() { return &m_keeper; }

    KLTextFieldTTF* field = nullptr;

private:
    struct DraftKeeper : KLTextFieldDelegate
    {
        bool onTextFieldDetachWithIME(KLTextFieldTTF* sender) override
        {
            drafts->push_back(sender->getString());
            return false;
        }
        std::vector<std::string>* drafts = nullptr;
    };

    DraftKeeper m_keeper;
};

class MemberDelegateTest : public kiln::test::KeyboardScreenTest
{
protected:
    // The draft form, filling the test's form, with the keyboard and "brb" typed in its field.
    DraftForm* draftFormTyping(std::vector<std::string>* drafts)
    {
        auto* draftForm = new DraftForm(drafts);
        EXPECT_TRUE(draftForm->init());
        form->addChild(draftForm);
        draftForm->release();
        draftForm->field = typingIn(draftForm, draftForm->keeper(), platformView);
        return draftForm;
    }

    std::vector<std::string> draftsIfKept() const
    {
        return keepsTheForm(GetParam()) ? std::vector<std::string>{"brb"} : std::vector<std::string>{};
    }
};

// A form the game keeps hears the editing end once; one that went took its delegate with it, and
// nothing calls that delegate (the sanitizer build sees no use after free).
TEST_P(MemberDelegateTest, ADelegateThatWentWithItsFormIsNeverCalled)
{
    std::vector<std::string> drafts;
    DraftForm* draftForm = draftFormTyping(&drafts);
    formGoesWithTheKeyboardUp(KLWeakRef<KLTextFieldTTF>(draftForm->field));
    EXPECT_EQ(drafts, draftsIfKept());
}

INSTANTIATE_TEST_SUITE_P(Cases, MemberDelegateTest, ::testing::ValuesIn(kiln::test::kEveryWayTheFormGoes),
                         ::testing::PrintToStringParamName());

class MemberDelegateRefocusTest : public MemberDelegateTest
{
};

// Right after closing the form the game focuses a field of the screen: its attach asks the field
// that left, whose delegate is asked only while it lives, and the screen's field keeps the keyboard.
TEST_P(MemberDelegateRefocusTest, AFieldFocusedRightAfterTheFormClosesTakesTheKeyboard)
{
    KLTextFieldTTF* search = addField(director->getRunningScene());
    std::vector<std::string> drafts;
    draftFormTyping(&drafts);
    formGoes([search] { EXPECT_TRUE(search->attachWithIME()); });
    EXPECT_EQ(drafts, draftsIfKept());
    EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), search);
    EXPECT_TRUE(platformView->isKeyboardShown());
    search->detachWithIME();
}

// The form leaves within the frame: a scene replaced goes only when the next one shows.
const FormGoes kFormRemoved[] = {FormGoes::RemovedFromParent, FormGoes::RemovedAndKept};

INSTANTIATE_TEST_SUITE_P(Cases, MemberDelegateRefocusTest, ::testing::ValuesIn(kFormRemoved),
                         ::testing::PrintToStringParamName());

// How a form that owns its field's delegate by value, an engine object, closes from the
// delegate's own call.
enum class ClosesOn
{
    Return,           // the player types Return: the form sends and closes
    FrameEndQuestion, // the game took the form off and kept it; asked at the frame's end, it lets it go
};

// The form, in memory that shows a write made to it after it went, and its delegate.
class SendForm : public KLLayer
{
public:
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pForm) { kiln::test::ScribblingArena::free(pForm); }

    explicit SendForm(ClosesOn closesOn) { m_sender.closesOn = closesOn; }
    KLTextFieldDelegate* sender() { return &m_sender; }

private:
    struct Sender : KLObject, KLTextFieldDelegate
    {
        bool onTextFieldInsertText(KLTextFieldTTF* field, const char* text, int) override
        {
            if (closesOn == ClosesOn::Return && std::string(text) == "\n")
            {
                field->getParent()->removeFromParent();
            }
            return false;
        }
        bool onTextFieldDetachWithIME(KLTextFieldTTF* field) override
        {
            if (closesOn == ClosesOn::FrameEndQuestion)
            {
                field->getParent()->release();
            }
            return false;
        }
        ClosesOn closesOn = ClosesOn::Return;
    };

    Sender m_sender;
};

class FormClosedByItsDelegateTest : public kiln::test::KeyboardScreen<ClosesOn>
{
};

// The delegate went with its form in its own call: nothing touches it afterwards (a release would
// lower the count in the freed form), the field lets the keyboard go, and the taps reach the game.
TEST_P(FormClosedByItsDelegateTest, TheDelegateThatWentInItsCallIsNotTouchedAgain)
{
    auto* sendForm = new SendForm(GetParam());
    ASSERT_TRUE(sendForm->init());
    form->addChild(sendForm);
    sendForm->release();
    const KLWeakRef<KLTextFieldTTF> field(typingIn(sendForm, sendForm->sender(), platformView));

    if (GetParam() == ClosesOn::Return)
    {
        platformView->insertText("\n");
    }
    else
    {
        sendForm->retain();
        sendForm->removeFromParent();
    }
    frame();

    EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
    EXPECT_EQ(field.get(), nullptr);
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_TRUE(tapReachesTheGame());
}

INSTANTIATE_TEST_SUITE_P(Cases, FormClosedByItsDelegateTest,
                         ::testing::Values(ClosesOn::Return, ClosesOn::FrameEndQuestion),
                         [](const ::testing::TestParamInfo<ClosesOn>& info)
                         { return info.param == ClosesOn::Return ? "Return" : "FrameEndQuestion"; });

// What lets go of a chat panel whose note field the panel keeps by value: at the frame's end,
// after the note left the stage with the panel holding the keyboard, or the note's delegate, the
// panel, closing itself on a key the player types in the note.
enum class PanelLetGo
{
    ByTheFrameEndsFirstRelease, // the panel asked to be held as it left, and the game let go of it
    ByItsLiftAtTheFrameEnd,     // the game kept it for its keyboard lift, held first, to let go
    ByTheNotesAnswer,           // the game kept it; the note's delegate, asked at the frame's end, lets it go
    ByTheNotesReturn,           // the player types Return: the panel sends the note and closes
    ByTheNotesFourthCharacter,  // the note is full with four characters: the panel closes as the fourth comes
    ByTheNotesBackspace,        // the player deletes a character: the panel closes, as a cancel key would
};

void PrintTo(PanelLetGo letGo, std::ostream* os)
{
    const char* names[] = {"ByTheFrameEndsFirstRelease", "ByItsLiftAtTheFrameEnd",    "ByTheNotesAnswer",
                           "ByTheNotesReturn",           "ByTheNotesFourthCharacter", "ByTheNotesBackspace"};
    *os << names[static_cast<int>(letGo)];
}

// A chat panel in memory that shows a write made to it after it went. It keeps its note field by
// value, as one of its children from init to its destructor, and its keyboard lift, which moves
// the screen back once the keyboard is settled, by value too. Both go with it, whatever their
// counts; what the frame's end holds of them is held in a panel that went.
class NotePanel : public KLLayer, public KLIMEDelegate, public KLTextFieldDelegate
{
public:
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pPanel) { kiln::test::ScribblingArena::free(pPanel); }

    explicit NotePanel(PanelLetGo letGo) : m_letGo(letGo) { m_lift.panel = this; }
    ~NotePanel() override { removeChild(&note, true); }

    bool init() override
    {
        if (!KLLayer::init() || !note.initWithString("", "Helvetica", 20.0f))
        {
            return false;
        }
        noteCountBeforeAdding = note.retainCount();
        addChild(&note);
        note.setDelegate(this);
        return true;
    }

    // Asks to be held, or has its lift held, before its children leave: the first to hear the
    // frame's end.
    void onExit() override
    {
        KLIMEDispatcher* dispatcher = KLIMEDispatcher::sharedDispatcher();
        if (m_letGo == PanelLetGo::ByTheFrameEndsFirstRelease)
        {
            dispatcher->holdUntilTheFrameEnd(this);
        }
        else if (m_letGo == PanelLetGo::ByItsLiftAtTheFrameEnd)
        {
            dispatcher->holdUntilTheFrameEnd(&m_lift);
        }
        KLLayer::onExit();
    }

    bool onTextFieldDetachWithIME(KLTextFieldTTF*) override
    {
        if (m_letGo == PanelLetGo::ByTheNotesAnswer && !isRunning())
        {
            release();
        }
        return false;
    }
    bool onTextFieldInsertText(KLTextFieldTTF*, const char* text, int) override
    {
        if ((m_letGo == PanelLetGo::ByTheNotesReturn && std::string(text) == "\n") ||
            (m_letGo == PanelLetGo::ByTheNotesFourthCharacter && note.getCharCount() == 3))
        {
            removeFromParent();
        }
        return false;
    }
    bool onTextFieldDeleteBackward(KLTextFieldTTF*, const char*, int) override
    {
        if (m_letGo == PanelLetGo::ByTheNotesBackspace)
        {
            removeFromParent();
        }
        return false;
    }

    KLTextFieldTTF note;
    unsigned int noteCountBeforeAdding = 0;

private:
    // Lets go of the panel the game kept for it.
    struct Lift : KLObject, KLIMEDelegate
    {
        void heldFrameEnded() override { panel->release(); }
        NotePanel* panel = nullptr;
    };

    PanelLetGo m_letGo;
    Lift m_lift;
};

class FieldKeptByValueTest : public kiln::test::KeyboardScreen<PanelLetGo>
{
};

// The player types in the note, and the game closes the panel, to go at the frame's end the row's
// way, or the player's next key closes it. Its note and lift go with it. Neither is touched
// afterwards (a call would go through a scribbled table, a release would lower a count in the freed
// panel, the note would take the key after it went), the keyboard goes and the taps reach the game.
TEST_P(FieldKeptByValueTest, WhatWentWithThePanelIsNotTouchedAgain)
{
    auto* panel = new NotePanel(GetParam());
    ASSERT_TRUE(panel->init());
    EXPECT_EQ(panel->noteCountBeforeAdding, 1u);
    EXPECT_EQ(panel->note.retainCount(), 2u) << "the panel holds its member as a child, as any other";
    form->addChild(panel);
    panel->release();
    frame();
    ASSERT_TRUE(panel->note.attachWithIME());
    frame();
    platformView->insertText("brb");

    switch (GetParam())
    {
    case PanelLetGo::ByTheNotesReturn:
        platformView->insertText("\n");
        break;
    case PanelLetGo::ByTheNotesFourthCharacter:
        platformView->insertText("!");
        break;
    case PanelLetGo::ByTheNotesBackspace:
        platformView->deleteBackward();
        break;
    default:
        if (GetParam() != PanelLetGo::ByTheFrameEndsFirstRelease)
        {
            panel->retain();
        }
        panel->removeFromParent();
        break;
    }
    frame();

    EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
    EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_TRUE(tapReachesTheGame());
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldKeptByValueTest,
                         ::testing::Values(PanelLetGo::ByTheFrameEndsFirstRelease, PanelLetGo::ByItsLiftAtTheFrameEnd,
                                           PanelLetGo::ByTheNotesAnswer, PanelLetGo::ByTheNotesReturn,
                                           PanelLetGo::ByTheNotesFourthCharacter, PanelLetGo::ByTheNotesBackspace),
                         ::testing::PrintToStringParamName());

class QuitWithTheKeyboardUpTest : public kiln::test::KeyboardScreen<int>
{
};

// The game quits (the director is purged) while a field has the keyboard: no frame ends after
// it, yet the chat state hears the editing end once, and the field goes with its scene instead
// of being held for a frame that never comes.
TEST_F(QuitWithTheKeyboardUpTest, TheDelegateHearsTheEditingEndAndTheFieldGoes)
{
    std::vector<std::string> drafts;
    auto* state = new ChatState(&drafts);
    const KLWeakRef<KLTextFieldTTF> weakField(typingIn(form, state, platformView));

    director->purgeDirector();
    director = KLDirector::sharedDirector();

    EXPECT_EQ(drafts, std::vector<std::string>{"brb"});
    EXPECT_EQ(weakField.get(), nullptr);
    EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(platformView->isKeyboardShown());
    state->release();
}

// The game closes a form that owns its field's delegate as a plain member, and quits in the same
// frame: the delegate went with the form and is asked nothing.
TEST_F(QuitWithTheKeyboardUpTest, ADelegateThatWentWithItsFormIsAskedNothing)
{
    std::vector<std::string> drafts;
    auto* draftForm = new DraftForm(&drafts);
    ASSERT_TRUE(draftForm->init());
    form->addChild(draftForm);
    draftForm->release();
    const KLWeakRef<KLTextFieldTTF> weakField(typingIn(draftForm, draftForm->keeper(), platformView));

    draftForm->removeFromParent();
    director->purgeDirector();
    director = KLDirector::sharedDirector();

    EXPECT_EQ(drafts, std::vector<std::string>{});
    EXPECT_EQ(weakField.get(), nullptr);
    EXPECT_FALSE(platformView->isKeyboardShown());
}

// A delegate that quits the game when its field's editing ends, and counts how often it heard it.
class QuittingDelegate : public KLObject, public KLTextFieldDelegate
{
public:
    bool onTextFieldDetachWithIME(KLTextFieldTTF*) override
    {
        ++editingEnds;
        KLDirector::sharedDirector()->purgeDirector();
        return false;
    }

    int editingEnds = 0;
};

class QuitFromTheEditingEndTest : public kiln::test::KeyboardScreenTest
{
protected:
    // After a quit: no director was made for the quit's own calls, the view's keyboard is down,
    // and a game started again on the view hears the player's taps.
    void theViewIsReadyForAGameStartedAgain()
    {
        EXPECT_EQ(KLDirector::sharedDirectorIfAny(), nullptr) << "a director was made after the quit";
        EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
        EXPECT_FALSE(platformView->isKeyboardShown());
        EXPECT_FALSE(platformView->isFirstResponder());
        startTheGame();
        EXPECT_TRUE(tapReachesTheGame());
    }
};

class QuitDuringAQuitTest : public QuitFromTheEditingEndTest
{
};

// The game quits while the player types, and the field's delegate quits too when the quit asks
// it to let the keyboard go: the quit in progress finishes alone, and the delegate hears the
// editing end once.
TEST_F(QuitDuringAQuitTest, AQuitAskedForDuringAQuitAddsNothing)
{
    auto* quitter = new QuittingDelegate();
    typingIn(form, quitter, platformView);

    director->purgeDirector();

    EXPECT_EQ(quitter->editingEnds, 1);
    theViewIsReadyForAGameStartedAgain();
    quitter->release();
}

// The panel goes the row's way while the player types; asked at the frame's end, the field's
// delegate quits the game.
TEST_P(QuitFromTheEditingEndTest, TheKeyboardIsDownAfterAQuitFromTheFrameEnd)
{
    auto* quitter = new QuittingDelegate();
    typingIn(form, quitter, platformView);

    formLeaves();
    frame();

    EXPECT_EQ(quitter->editingEnds, 1);
    theViewIsReadyForAGameStartedAgain();
    quitter->release();
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitFromTheEditingEndTest, ::testing::ValuesIn(kiln::test::kEveryWayTheFormGoes),
                         ::testing::PrintToStringParamName());

// The screen's controller, the delegate of a popup's field: when the popup's editing ends, it
// sends the player back to the screen's search bar.
class ScreenController : public KLObject, public KLTextFieldDelegate
{
public:
    bool onTextFieldDetachWithIME(KLTextFieldTTF* sender) override
    {
        ++asked;
        // Asked again by the search bar's attach while it moves the keyboard, it lets go.
        if (sender != searchBar && !m_moving)
        {
            m_moving = true;
            searchBar->attachWithIME();
            m_moving = false;
        }
        return false;
    }

    KLTextFieldTTF* searchBar = nullptr;
    int asked = 0;

private:
    bool m_moving = false;
};

class BackToTheSearchBarTest : public kiln::test::KeyboardScreenTest
{
};

// The popup, whose field has the keyboard, goes: the controller is asked once, and the search bar
// on the screen takes the keyboard, which stays up for it.
TEST_P(BackToTheSearchBarTest, TheControllerIsAskedOnceAndTheSearchBarKeepsTheKeyboard)
{
    auto* controller = new ScreenController();
    controller->searchBar = addField(director->getRunningScene());
    controller->searchBar->setDelegate(controller);
    KLTextFieldTTF* popupField = addField(form);
    popupField->setDelegate(controller);
    ASSERT_TRUE(popupField->attachWithIME());
    frame();

    formGoes();

    EXPECT_EQ(controller->asked, 1);
    EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), controller->searchBar);
    EXPECT_TRUE(platformView->isKeyboardShown());
    EXPECT_FALSE(tapReachesTheGame());
    platformView->insertText("maps");
    EXPECT_STREQ(controller->searchBar->getString(), "maps");
    controller->searchBar->detachWithIME();
    controller->release();
}

INSTANTIATE_TEST_SUITE_P(Cases, BackToTheSearchBarTest, ::testing::ValuesIn(kFormRemoved),
                         ::testing::PrintToStringParamName());

// What moves a quiz on to its next question, whose field it focuses in a fresh popup.
enum class NextQuestion
{
    OnTheEditingEnd,     // the field's delegate, asked to let the keyboard go, puts the popup in the quiz panel
    OnTheKeyboardHiding, // a keyboard listener focuses the field, and the game drops the popup unshown
};

struct QuizRow
{
    NextQuestion next;
    FormGoes goes;
};

void PrintTo(const QuizRow& row, std::ostream* os)
{
    *os << (row.next == NextQuestion::OnTheEditingEnd ? "OnTheEditingEnd" : "OnTheKeyboardHiding") << row.goes;
}

// The game's quiz: the delegate of every question's field, and a listener of the keyboard. Each
// question is a fresh popup with one field, focused as it is built, before it shows.
class Quiz : public KLObject, public KLTextFieldDelegate, public KLIMEDelegate
{
public:
    explicit Quiz(NextQuestion next) : m_next(next) {}

    bool onTextFieldDetachWithIME(KLTextFieldTTF*) override
    {
        if (m_next == NextQuestion::OnTheEditingEnd)
        {
            nextQuestion();
        }
        return false;
    }
    void keyboardWillHide(KLIMEKeyboardNotificationInfo&) override
    {
        if (m_next == NextQuestion::OnTheKeyboardHiding)
        {
            nextQuestion();
        }
    }

    // The panel the questions go into, which the game keeps.
    KLLayer* panel = nullptr;
    int questionsLeft = 10;

private:
    void nextQuestion()
    {
        // The field's attach asks the one that has the keyboard again.
        if (questionsLeft == 0 || m_asking)
        {
            return;
        }
        --questionsLeft;
        m_asking = true;
        KLLayer* popup = KLLayer::create();
        KLTextFieldTTF* field = addField(popup);
        field->setDelegate(this);
        field->attachWithIME();
        if (m_next == NextQuestion::OnTheEditingEnd)
        {
            panel->addChild(popup);
        }
        m_asking = false;
    }

    NextQuestion m_next;
    bool m_asking = false;
};

class QuizPanelClosedTest : public kiln::test::FormGoingScreen<QuizRow>
{
};

// The game closes the quiz panel, which it keeps, while the player types an answer. Every next
// question the quiz builds at a frame's end goes into the closed panel or is dropped: its field
// never shows, so the keyboard may stay up for it one frame at most, then stays down, and the
// taps reach the game again.
TEST_P(QuizPanelClosedTest, TheKeyboardIsUpOneFrameAtMostForQuestionsThatNeverShow)
{
    auto* quiz = new Quiz(GetParam().next);
    quiz->panel = form;
    KLTextFieldTTF* answer = addField(form);
    answer->setDelegate(quiz);
    ASSERT_TRUE(answer->attachWithIME());
    frame();
    platformView->insertText("42");

    formLeaves();
    int framesUp = 0;
    for (int i = 0; i < 10; ++i)
    {
        frame();
        framesUp += platformView->isKeyboardShown() ? 1 : 0;
    }

    EXPECT_LE(framesUp, 1);
    EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_FALSE(platformView->isFirstResponder());
    EXPECT_TRUE(tapReachesTheGame());
    quiz->questionsLeft = 0;
    quiz->release();
}

const QuizRow kQuizRows[] = {
    {NextQuestion::OnTheEditingEnd, FormGoes::RemovedAndKept},
    {NextQuestion::OnTheEditingEnd, FormGoes::SceneReplacedAndKept},
    {NextQuestion::OnTheKeyboardHiding, FormGoes::RemovedAndKept},
    {NextQuestion::OnTheKeyboardHiding, FormGoes::SceneReplacedAndKept},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuizPanelClosedTest, ::testing::ValuesIn(kQuizRows),
                         ::testing::PrintToStringParamName());

// Where the controller asks the player to confirm when a popup's editing ends.
enum class ConfirmIn
{
    APopup,    // a popup over the screen
    ANewScene, // the scene the game moves on to
};

struct ConfirmRow
{
    ConfirmIn in;
    FormGoes goes;
};

void PrintTo(const ConfirmRow& row, std::ostream* os)
{
    *os << (row.in == ConfirmIn::APopup ? "APopup" : "ANewScene") << row.goes;
}

// The delegate of a popup's field: when the popup's editing ends, it builds where the player
// confirms, focusing the confirmation field as it builds it, before the game shows it.
class ConfirmingController : public KLObject, public KLTextFieldDelegate
{
public:
    bool onTextFieldDetachWithIME(KLTextFieldTTF*) override
    {
        if (onEditingEnd)
        {
            std::function<void()> now = std::move(onEditingEnd);
            onEditingEnd = nullptr;
            now();
        }
        return false;
    }

    std::function<void()> onEditingEnd;
};

class ConfirmationFieldTest : public kiln::test::FormGoingScreen<ConfirmRow>
{
};

// The popup, whose field has the keyboard, goes the row's way; asked at the frame's end, its
// controller builds the confirmation and focuses its field before the game shows it. The field
// holds the keyboard once it shows, as it would from a tap: the keyboard stays up, the typing
// reaches it and the game hears no tap. The game then closes that confirmation too, and the
// controller builds a second one the same way: a field that showed is like any other, so the
// second holds the keyboard as the first did.
TEST_P(ConfirmationFieldTest, EachConfirmationFieldFocusedBeforeItShowsKeepsTheKeyboard)
{
    const ConfirmIn in = GetParam().in;
    auto* controller = new ConfirmingController();
    KLTextFieldTTF* popupField = addField(form);
    popupField->setDelegate(controller);
    KLWeakRef<KLTextFieldTTF> confirmation;
    int confirmationsLeft = 2;
    // Builds where the player confirms; the editing end of its field builds the next one.
    std::function<void()> confirm = [this, in, controller, &confirmation, &confirmationsLeft, &confirm]
    {
        if (confirmationsLeft-- == 0)
        {
            return;
        }
        controller->onEditingEnd = confirm;
        KLNode* where = in == ConfirmIn::APopup ? static_cast<KLNode*>(KLLayer::create()) : gameScene();
        confirmation = addField(where);
        confirmation.get()->setDelegate(controller);
        confirmation.get()->attachWithIME();
        if (in == ConfirmIn::APopup)
        {
            director->getRunningScene()->addChild(where);
        }
        else
        {
            director->replaceScene(static_cast<KLScene*>(where));
        }
    };
    controller->onEditingEnd = confirm;
    ASSERT_TRUE(popupField->attachWithIME());
    frame();

    formGoes();
    for (const char* answer : {"yes", "sure"})
    {
        // A scene the controller moved on to shows in the next frame.
        frame();
        KLTextFieldTTF* field = confirmation.get();
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isRunning());
        EXPECT_EQ(KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), field);
        EXPECT_TRUE(platformView->isKeyboardShown());
        EXPECT_FALSE(tapReachesTheGame());
        platformView->insertText(answer);
        EXPECT_STREQ(field->getString(), answer);
        if (confirmationsLeft > 0)
        {
            // The game closes the confirmation while the keyboard is up.
            if (in == ConfirmIn::APopup)
            {
                field->getParent()->removeFromParent();
            }
            else
            {
                director->replaceScene(gameScene());
            }
            frame();
        }
    }
    controller->onEditingEnd = nullptr;
    if (KLTextFieldTTF* field = confirmation.get())
    {
        field->detachWithIME();
    }
    controller->release();
}

std::vector<ConfirmRow> everyConfirmRow()
{
    std::vector<ConfirmRow> rows;
    for (ConfirmIn in : {ConfirmIn::APopup, ConfirmIn::ANewScene})
    {
        for (FormGoes goes : kiln::test::kEveryWayTheFormGoes)
        {
            rows.push_back({in, goes});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfirmationFieldTest, ::testing::ValuesIn(everyConfirmRow()),
                         ::testing::PrintToStringParamName());

const int kNoteTag = 7;

// A profile box whose name is locked: when the player taps its name field, the box shows a note
// on the screen and closes.
class LockedProfileBox : public KLLayer, public KLTextFieldDelegate
{
public:
    bool init() override
    {
        if (!KLLayer::init())
        {
            return false;
        }
        nameField = addField(this);
        nameField->setDelegate(this);
        return true;
    }

    bool onTextFieldAttachWithIME(KLTextFieldTTF*) override
    {
        KLDirector::sharedDirector()->getRunningScene()->addChild(KLNode::create(), 0, kNoteTag);
        removeFromParent();
        return false;
    }

    KLTextFieldTTF* nameField = nullptr;
};

struct LockedCase
{
    const char* title;
    // A chat field on the screen has the keyboard when the player taps the name.
    bool chatHasTheKeyboard;
};

std::ostream& operator<<(std::ostream& os, const LockedCase& c)
{
    return os << c.title;
}

const LockedCase kLockedCases[] = {
    {"NoFieldHasTheKeyboard", false},
    {"TheChatFieldHasIt", true},
};

// Notes every keyboard notification.
class KeyboardWatcher : public KLIMEDelegate
{
public:
    void keyboardWillShow(KLIMEKeyboardNotificationInfo&) override { log.push_back("willShow"); }
    void keyboardDidShow(KLIMEKeyboardNotificationInfo&) override { log.push_back("didShow"); }
    void keyboardWillHide(KLIMEKeyboardNotificationInfo&) override { log.push_back("willHide"); }
    void keyboardDidHide(KLIMEKeyboardNotificationInfo&) override { log.push_back("didHide"); }

    std::vector<std::string> log;
};

class LockedProfileBoxTest : public kiln::test::KeyboardScreen<LockedCase>
{
};

// The name field went off the screen while it was being attached: it is not attached, the
// keyboard neither opens nor closes, and the chat field keeps it if it had it.
TEST_P(LockedProfileBoxTest, TheNameFieldIsNotAttachedAndTheKeyboardStaysAsItWas)
{
    const bool chatHasIt = GetParam().chatHasTheKeyboard;
    KLTextFieldTTF* chat = addField(form);
    if (chatHasIt)
    {
        ASSERT_TRUE(chat->attachWithIME());
    }
    auto* box = new LockedProfileBox();
    ASSERT_TRUE(box->init());
    form->addChild(box);
    box->release();
    frame();
    KeyboardWatcher watcher;
    const KLWeakRef<KLTextFieldTTF> nameRef(box->nameField);

    EXPECT_FALSE(box->nameField->attachWithIME());
    EXPECT_EQ(nameRef.get(), nullptr) << "the closed box's field went when the tap's call ended";
    frame();

    EXPECT_NE(director->getRunningScene()->getChildByTag(kNoteTag), nullptr);
    EXPECT_EQ(watcher.log, std::vector<std::string>{});
    EXPECT_EQ(platformView->isKeyboardShown(), chatHasIt);
    EXPECT_EQ(tapReachesTheGame(), !chatHasIt);
    platformView->insertText("ok");
    EXPECT_STREQ(chat->getString(), chatHasIt ? "ok" : "");
    chat->detachWithIME();
}

INSTANTIATE_TEST_SUITE_P(Cases, LockedProfileBoxTest, ::testing::ValuesIn(kLockedCases),
                         [](const ::testing::TestParamInfo<LockedCase>& info) { return info.param.title; });

} // namespace
