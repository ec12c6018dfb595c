// Only a text field on the stage holds the keyboard, and whether it still is gets checked at the
// frame's end, where no removal is under way: a form the game takes off the screen and keeps
// lets the keyboard go even when it hands the keyboard to another of its fields, a box that
// closes itself as its field lets go is asked once, and a field moved to another parent keeps
// the keyboard.

#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/labels/KLTextFieldTTF.h"
#include "tests/common/KeyboardScreenSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;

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
};

struct ChatCase
{
    const char* title;
    LineEnd end;
};

std::ostream& operator<<(std::ostream& os, const ChatCase& c)
{
    return os << c.title;
}

const ChatCase kChatCases[] = {
    {"ReturnKey", LineEnd::ReturnKey},
    {"SendButton", LineEnd::SendButton},
    {"OtherFieldTapped", LineEnd::OtherFieldTapped},
};

class ChatBoxTest : public kiln::test::KeyboardScreen<ChatCase>
{
};

// The box hears one question, so the line goes once; the field it closed let the keyboard go,
// which stays up only for the field that took it.
TEST_P(ChatBoxTest, TheLineIsSentOnceAndTheFieldLetsGo)
{
    const LineEnd end = GetParam().end;
    std::vector<std::string> sent;
    auto* box = new ChatBox(&sent);
    ASSERT_TRUE(box->init());
    form->addChild(box);
    box->release();
    KLTextFieldTTF* other = addField(form);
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
    }
    frame();

    EXPECT_EQ(sent, std::vector<std::string>{"gg"});
    EXPECT_EQ(fieldRef.get(), nullptr);
    const bool otherHasIt = end == LineEnd::OtherFieldTapped;
    EXPECT_EQ(platformView->isKeyboardShown(), otherHasIt);
    EXPECT_EQ(tapReachesTheGame(), !otherHasIt);
    platformView->insertText("ok");
    EXPECT_STREQ(other->getString(), otherHasIt ? "ok" : "");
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

} // namespace
