// The text-field label: input against display (placeholder, one bullet per character), typed
// text up to a newline, deletion of whole UTF-8 characters, the delegate's vetoes, the keyboard
// it opens and closes, the placeholder drawn in its own colour, and a field whose delegate
// closes the box it lives in.

#include "kiln/base/KLWeakRef.h"
#include "kiln/core/KLDirector.h"
#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/labels/KLTextFieldTTF.h"
#include "kiln/nodes/KLLayer.h"
#include "kiln/platform/KLEGLViewProtocol.h"
#include "kiln/platform/linux/EAGLView.h"
#include "tests/common/TextureTestSupport.h"
#include "tests/kiln/TextFieldTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using kiln::test::TextureGLTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

using kiln::test::KeyboardView;

// Records the questions it is asked and vetoes the ones it is told to.
class Veto : public KLTextFieldDelegate
{
public:
    bool onTextFieldAttachWithIME(KLTextFieldTTF*) override { return ask("attach"); }
    bool onTextFieldDetachWithIME(KLTextFieldTTF*) override { return ask("detach"); }
    bool onTextFieldInsertText(KLTextFieldTTF*, const char* text, int len) override
    {
        return ask("insert:" + std::string(text, len));
    }
    bool onTextFieldDeleteBackward(KLTextFieldTTF*, const char* text, int len) override
    {
        return ask("delete:" + std::to_string(len) + ":" + std::string(text, len));
    }
    bool onDraw(KLTextFieldTTF*) override { return ask("draw"); }

    std::vector<std::string> asked;
    std::vector<std::string> refuse;

private:
    bool ask(const std::string& what)
    {
        asked.push_back(what);
        return std::find(refuse.begin(), refuse.end(), what) != refuse.end();
    }
};

class TextFieldTTFTest : public TextureGLTest
{
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        view = new KeyboardView(keyboard);
        KLDirector::sharedDirector()->setOpenGLView(view);
        // The director set its own projection: back to the test's pixel projection.
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4 ortho;
        kmMat4OrthographicProjection(&ortho, 0, kWidth, 0, kHeight, -1024, 1024);
        kmGLMultMatrix(&ortho);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        field = new KLTextFieldTTF();
        ASSERT_TRUE(field->initWithString("", "Helvetica", 20.0f));
    }

    void TearDown() override
    {
        field->release();
        KLDirector::sharedDirector()->purgeDirector();
        delete view;
        TextureGLTest::TearDown();
    }

    // What the label shows.
    std::string displayed() const { return field->KLLabelTTF::getString(); }

    KLTextFieldTTF* field = nullptr;
    KeyboardView* view = nullptr;
    std::vector<std::string> keyboard;
};

TEST_F(TextFieldTTFTest, DisplayShowsPlaceholderInputOrOneBulletPerCharacter)
{
    EXPECT_STREQ(field->getString(), "");
    EXPECT_EQ(field->getCharCount(), 0);
    EXPECT_EQ(field->getColorSpaceHolder().r, 127);

    field->setPlaceHolder("Name");
    EXPECT_EQ(displayed(), "Name");
    field->setString("abc");
    EXPECT_EQ(displayed(), "abc");
    field->setPlaceHolder("Other");
    EXPECT_EQ(displayed(), "abc");

    field->setSecureTextEntry(true);
    EXPECT_EQ(displayed(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_STREQ(field->getString(), "abc");
    EXPECT_STREQ(field->getContentText(), "abc");
    field->setSecureTextEntry(true);
    EXPECT_EQ(displayed(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");

    // U+00E9 and U+65E5 are characters of two and three bytes: one bullet each.
    field->setString("\xC3\xA9\xE6\x97\xA5"
                     "a");
    EXPECT_EQ(field->getCharCount(), 3);
    EXPECT_EQ(displayed(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    field->deleteBackward();
    field->deleteBackward();
    EXPECT_EQ(displayed(), "\xE2\x80\xA2");

    field->setSecureTextEntry(false);
    EXPECT_EQ(displayed(), "\xC3\xA9");
    field->setString(nullptr);
    EXPECT_EQ(displayed(), "Other");
    EXPECT_EQ(field->getCharCount(), 0);
    field->setPlaceHolder(nullptr);
    EXPECT_STREQ(field->getPlaceHolder(), "");
}

TEST_F(TextFieldTTFTest, TypedTextReachesOnlyTheAttachedFieldAndANewlineEndsEditing)
{
    KLIMEDispatcher* dispatcher = KLIMEDispatcher::sharedDispatcher();
    dispatcher->dispatchInsertText("lost", 4);
    EXPECT_STREQ(field->getString(), "");

    ASSERT_TRUE(field->attachWithIME());
    dispatcher->dispatchInsertText("x\xE6\x97\xA5", 4);
    EXPECT_EQ(field->getCharCount(), 2);
    dispatcher->dispatchInsertText("ab\ncd", 5);
    EXPECT_STREQ(field->getString(), "x\xE6\x97\xA5"
                                     "ab");
    EXPECT_EQ(field->getCharCount(), 4);
    // Detached: further typing goes nowhere.
    dispatcher->dispatchInsertText("z", 1);
    EXPECT_STREQ(field->getString(), "x\xE6\x97\xA5"
                                     "ab");
    EXPECT_THAT(keyboard, ElementsAre("open", "close"));

    // A lone newline only ends the editing.
    ASSERT_TRUE(field->attachWithIME());
    field->insertText("\n", 1);
    EXPECT_STREQ(field->getString(), "x\xE6\x97\xA5"
                                     "ab");
    EXPECT_THAT(keyboard, ElementsAre("open", "close", "open", "close"));
}

TEST_F(TextFieldTTFTest, DelegateVetoesStopEachStepAndLeaveTheFieldAsItWas)
{
    Veto veto;
    field->setDelegate(&veto);
    EXPECT_EQ(field->getDelegate(), &veto);

    veto.refuse = {"attach"};
    EXPECT_FALSE(field->attachWithIME());
    veto.refuse = {"detach"};
    ASSERT_TRUE(field->attachWithIME());
    EXPECT_FALSE(field->detachWithIME());

    // Vetoed text also keeps its newline from ending the editing.
    veto.refuse = {"insert:ab"};
    field->insertText("ab\ncd", 5);
    EXPECT_STREQ(field->getString(), "");
    // A vetoed newline keeps the field attached, with its text taken.
    veto.refuse = {"insert:\n"};
    field->insertText("ef\n", 3);
    EXPECT_STREQ(field->getString(), "ef");
    veto.refuse = {"delete:1:f"};
    field->deleteBackward();
    EXPECT_STREQ(field->getString(), "ef");

    veto.refuse.clear();
    ASSERT_TRUE(field->detachWithIME());
    EXPECT_THAT(veto.asked, ElementsAre("attach", "attach", "detach", "insert:ab", "insert:ef", "insert:\n",
                                        "delete:1:f", "detach"));
    EXPECT_THAT(keyboard, ElementsAre("open", "close"));
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, DeleteBackwardRemovesWholeCharacters)
{
    Veto veto;
    field->setDelegate(&veto);
    field->setPlaceHolder("hint");

    field->deleteBackward();
    EXPECT_THAT(veto.asked, IsEmpty());

    field->setString("a\xE6\x97\xA5");
    field->deleteBackward();
    EXPECT_STREQ(field->getString(), "a");
    EXPECT_EQ(field->getCharCount(), 1);
    field->deleteBackward();
    EXPECT_STREQ(field->getString(), "");
    EXPECT_EQ(field->getCharCount(), 0);
    EXPECT_EQ(displayed(), "hint");

    // Continuation bytes with no lead byte before them: the scan stops at the first byte and
    // the whole input goes.
    field->setString("\x80\x80");
    EXPECT_EQ(field->getCharCount(), 0);
    field->deleteBackward();
    EXPECT_STREQ(field->getString(), "");
    EXPECT_EQ(displayed(), "hint");
    EXPECT_THAT(veto.asked, ElementsAre("delete:3:\xE6\x97\xA5", "delete:1:a", "delete:2:\x80\x80"));
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, PlaceholderIsDrawnInItsColourAndTheLabelKeepsItsOwn)
{
    field->setPlaceHolder("HH");
    field->setColor(klColor3B{255, 255, 255});
    field->setColorSpaceHolder(klColor3B{255, 0, 0});
    field->setAnchorPoint(KLPoint(0.0f, 0.0f));
    field->setPosition(KLPoint(8.0f, 8.0f));
    clear(klColor4B{0, 0, 0, 255});
    field->visit();

    int red = 0;
    int other = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            const klColor4B px = kiln::test::GLTestContext::readPixel(x, y);
            if (px.r > 100)
            {
                (px.g < 40 && px.b < 40 ? red : other)++;
            }
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(field->getColor().g, 255);

    // A delegate's veto draws nothing.
    Veto veto;
    veto.refuse = {"draw"};
    field->setDelegate(&veto);
    clear(klColor4B{0, 0, 0, 255});
    field->visit();
    EXPECT_TRUE(pixelNear(12, 16, klColor4B{0, 0, 0, 255}));
    field->setDelegate(nullptr);
}

// A name box: its field's delegate stores the name and closes the box when the editing ends
// (Enter, or the game ending it) or on a deletion, and lets the field go on. The box is the
// field's only owner and the screen the box's, so closing it frees the field in the middle of
// the field's own call.
using NameBox = kiln::test::BoxClosingDelegate;
using kiln::test::CloseOn;

// A screen holding a box, and the box the name field: the box is the field's only owner.
struct NameBoxScreen
{
    explicit NameBoxScreen(CloseOn when) : box(new KLNode()), nameField(new KLTextFieldTTF()), delegate(box, when)
    {
        screen->addChild(box);
        box->release();
        EXPECT_TRUE(nameField->initWithString("", "Helvetica", 20.0f));
        box->addChild(nameField);
        nameField->release();
        fieldRef = nameField;
        nameField->setDelegate(&delegate);
    }
    ~NameBoxScreen() { screen->release(); }

    KLNode* screen = new KLNode();
    KLNode* box;
    KLTextFieldTTF* nameField;
    KLWeakRef<KLTextFieldTTF> fieldRef;
    NameBox delegate;
};

// What the player does after attaching: "\b" is the delete key, "<done>" the game ending the
// editing itself (detachWithIME); anything else is typed through the dispatcher.
struct NameBoxCase
{
    const char* title;
    CloseOn when;
    std::vector<std::string> steps;
    std::vector<std::string> keyboard;
};

std::ostream& operator<<(std::ostream& os, const NameBoxCase& c)
{
    return os << c.title;
}

const NameBoxCase kNameBoxCases[] = {
    {"NameAndEnterTypedTogether", CloseOn::Enter, {"Bob\n"}, {"open", "close"}},
    {"EnterTypedAfterTheName", CloseOn::Enter, {"Bob", "\n"}, {"open", "close"}},
    // The field, never on the stage, goes while attached: the attachment is cleared silently and
    // the next frame closes the keyboard.
    {"DeleteThatClosesTheBox", CloseOn::Delete, {"Bobs", "\b"}, {"open", "close"}},
    {"EditingEndedByTheGame", CloseOn::Detach, {"Bob", "<done>"}, {"open", "close"}},
};

class NameBoxTest : public TextFieldTTFTest, public ::testing::WithParamInterface<NameBoxCase>
{
};

TEST_P(NameBoxTest, BoxClosedFromTheDelegateLetsTheFieldGoWhenItsCallEnds)
{
    const NameBoxCase& c = GetParam();
    NameBoxScreen screen(c.when);
    KLTextFieldTTF* nameField = screen.nameField;

    KLIMEDispatcher* dispatcher = KLIMEDispatcher::sharedDispatcher();
    ASSERT_TRUE(nameField->attachWithIME());
    for (const std::string& step : c.steps)
    {
        if (step == "\b")
        {
            dispatcher->dispatchDeleteBackward();
        }
        else if (step == "<done>")
        {
            EXPECT_TRUE(nameField->detachWithIME());
        }
        else
        {
            dispatcher->dispatchInsertText(step.c_str(), static_cast<int>(step.size()));
        }
    }

    EXPECT_EQ(screen.delegate.text, c.when == CloseOn::Delete ? "Bobs" : "Bob");
    EXPECT_EQ(screen.fieldRef.get(), nullptr) << "the field went when its own call ended";
    EXPECT_EQ(screen.screen->getChildrenCount(), 0u);
    KLDirector::sharedDirector()->mainLoop();
    EXPECT_EQ(keyboard, c.keyboard);
    // Nothing is attached any more: typing goes nowhere.
    dispatcher->dispatchInsertText("x", 1);
    dispatcher->dispatchDeleteBackward();
    EXPECT_STREQ(field->getString(), "");
}

// The name box written the usual way: a layer that is its own fields' delegate and owns its
// name field, on a screen that holds its last reference. It closes on Enter, or when asked to
// let the keyboard go, and what it stored outlives it.
class SelfDelegatingBox : public KLLayer, public KLTextFieldDelegate
{
public:
    SelfDelegatingBox(CloseOn when, std::string* stored) : m_when(when), m_stored(stored) {}

    bool init() override
    {
        if (!KLLayer::init())
        {
            return false;
        }
        nameField = new KLTextFieldTTF();
        const bool made = nameField->initWithString("", "Helvetica", 20.0f);
        addChild(nameField);
        nameField->release();
        nameField->setDelegate(this);
        return made;
    }

    bool onTextFieldInsertText(KLTextFieldTTF* sender, const char* text, int len) override
    {
        if (m_when == CloseOn::Enter && std::string(text, len) == "\n")
        {
            close(sender);
        }
        return false;
    }
    bool onTextFieldDetachWithIME(KLTextFieldTTF* sender) override
    {
        if (m_when == CloseOn::Detach)
        {
            close(sender);
        }
        return false;
    }

    KLTextFieldTTF* nameField = nullptr;

private:
    void close(KLTextFieldTTF* sender)
    {
        *m_stored = sender->getString();
        removeFromParent();
    }

    CloseOn m_when;
    std::string* m_stored;
};

// How the box's editing ends: Enter typed through the dispatcher or on the soft keyboard, or
// another field of the screen, whose delegate the box is too, taking the keyboard.
enum class BoxEnd
{
    EnterThroughTheDispatcher,
    EnterOnTheSoftKeyboard,
    AnotherFieldTakesTheKeyboard,
};

struct SelfDelegatingCase
{
    const char* title;
    BoxEnd end;
    std::vector<std::string> keyboard;
};

std::ostream& operator<<(std::ostream& os, const SelfDelegatingCase& c)
{
    return os << c.title;
}

const SelfDelegatingCase kSelfDelegatingCases[] = {
    {"EnterThroughTheDispatcher", BoxEnd::EnterThroughTheDispatcher, {"open", "close"}},
    {"EnterOnTheSoftKeyboard", BoxEnd::EnterOnTheSoftKeyboard, {"open", "close"}},
    // The other field opens the keyboard again as it takes it.
    {"AnotherFieldTakesTheKeyboard", BoxEnd::AnotherFieldTakesTheKeyboard, {"open", "open"}},
};

class SelfDelegatingBoxTest : public TextFieldTTFTest, public ::testing::WithParamInterface<SelfDelegatingCase>
{
};

TEST_P(SelfDelegatingBoxTest, TheFieldForgetsTheBoxThatClosedAndEndsItsCallWithoutIt)
{
    const SelfDelegatingCase& c = GetParam();
    std::string stored;
    KLNode* screen = new KLNode();
    auto* box = new SelfDelegatingBox(c.end == BoxEnd::AnotherFieldTakesTheKeyboard ? CloseOn::Detach : CloseOn::Enter,
                                      &stored);
    ASSERT_TRUE(box->init());
    screen->addChild(box);
    box->release();
    // The screen's own field, watched by the box as well.
    screen->addChild(field);
    field->setDelegate(box);
    KLWeakRef<KLLayer> boxRef(box);
    KLWeakRef<KLTextFieldTTF> nameRef(box->nameField);

    ASSERT_TRUE(box->nameField->attachWithIME());
    KLIMEDispatcher::sharedDispatcher()->dispatchInsertText("Bob", 3);
    switch (c.end)
    {
    case BoxEnd::EnterThroughTheDispatcher:
        KLIMEDispatcher::sharedDispatcher()->dispatchInsertText("\n", 1);
        break;
    case BoxEnd::EnterOnTheSoftKeyboard:
    {
        auto* softKeyboard = new EAGLView();
        softKeyboard->insertText("\n");
        softKeyboard->release();
        break;
    }
    case BoxEnd::AnotherFieldTakesTheKeyboard:
        EXPECT_TRUE(field->attachWithIME());
        break;
    }

    EXPECT_EQ(stored, "Bob");
    EXPECT_EQ(boxRef.get(), nullptr) << "the box went when the field's call ended";
    EXPECT_EQ(nameRef.get(), nullptr);
    EXPECT_EQ(field->getDelegate(), nullptr) << "the screen's field forgot the box too";
    EXPECT_EQ(keyboard, c.keyboard);
    // Typing reaches the field that has the keyboard, if any, and asks no box.
    KLIMEDispatcher::sharedDispatcher()->dispatchInsertText("x", 1);
    EXPECT_STREQ(field->getString(), c.end == BoxEnd::AnotherFieldTakesTheKeyboard ? "x" : "");
    field->detachWithIME();
    field->removeFromParent();
    screen->release();
}

INSTANTIATE_TEST_SUITE_P(Cases, SelfDelegatingBoxTest, ::testing::ValuesIn(kSelfDelegatingCases),
                         [](const ::testing::TestParamInfo<SelfDelegatingCase>& info) { return info.param.title; });

// Whether the other field's delegate lets it take the keyboard, whether the name box is on the
// stage (so that its field leaves the stage as the box closes), and the keyboard requests.
struct TakerCase
{
    const char* title;
    bool refuses;
    bool onStage;
    std::vector<std::string> keyboard;
};

std::ostream& operator<<(std::ostream& os, const TakerCase& c)
{
    return os << c.title;
}

const TakerCase kTakerCases[] = {
    // The keyboard passes from the field that went to the other one: it stays open.
    {"TheOtherFieldTakesIt", false, false, {"open", "open"}},
    {"TheOtherFieldTakesItFromTheStage", false, true, {"open", "open"}},
    // Nobody holds it once the attach has ended: it closes.
    {"TheOtherFieldIsRefused", true, false, {"open", "close"}},
    // The field that left the stage holds it until the frame's end.
    {"TheOtherFieldIsRefusedOnTheStage", true, true, {"open"}},
};

class AnotherFieldTakingTheKeyboardTest : public TextFieldTTFTest, public ::testing::WithParamInterface<TakerCase>
{
};

// The player taps another field while the name box is up: the name box's delegate, asked
// whether its field may let the keyboard go, closes the box. The field goes with it, at the
// frame's end when it left the stage holding the keyboard, and the other field gets the keyboard
// unless its own delegate refuses it.
TEST_P(AnotherFieldTakingTheKeyboardTest, MayCloseTheBoxOfTheFirst)
{
    const TakerCase& c = GetParam();
    NameBoxScreen screen(CloseOn::Detach);
    if (c.onStage)
    {
        screen.screen->onEnter();
    }
    KLTextFieldTTF* nameField = screen.nameField;
    Veto veto;
    if (c.refuses)
    {
        veto.refuse = {"attach"};
    }
    field->setDelegate(&veto);

    KLIMEDispatcher* dispatcher = KLIMEDispatcher::sharedDispatcher();
    ASSERT_TRUE(nameField->attachWithIME());
    dispatcher->dispatchInsertText("Bob", 3);
    EXPECT_EQ(field->attachWithIME(), !c.refuses);
    EXPECT_EQ(screen.delegate.text, "Bob");
    EXPECT_EQ(screen.fieldRef.get() != nullptr, c.onStage) << "one that left the stage is held";
    EXPECT_EQ(keyboard, c.keyboard);
    dispatcher->dispatchInsertText("x", 1);
    EXPECT_STREQ(field->getString(), c.refuses ? "" : "x");
    EXPECT_EQ(field->detachWithIME(), !c.refuses);
    KLDirector::sharedDirector()->mainLoop();
    EXPECT_EQ(screen.fieldRef.get(), nullptr);
    EXPECT_EQ(keyboard.back(), "close");
    field->setDelegate(nullptr);
    if (c.onStage)
    {
        screen.screen->onExit();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AnotherFieldTakingTheKeyboardTest, ::testing::ValuesIn(kTakerCases),
                         [](const ::testing::TestParamInfo<TakerCase>& info) { return info.param.title; });

// A login form of two fields: when the name field lets the keyboard go, the form moves the
// focus to the password field. Asked again while it moves it, it lets the name field go.
class LoginForm : public KLTextFieldDelegate
{
public:
    LoginForm(KLTextFieldTTF* name, KLTextFieldTTF* password) : m_name(name), m_password(password) {}

    bool onTextFieldDetachWithIME(KLTextFieldTTF* sender) override
    {
        if (sender == m_name && !m_moving)
        {
            m_moving = true;
            m_password->attachWithIME();
            m_moving = false;
        }
        return false;
    }

private:
    KLTextFieldTTF* m_name;
    KLTextFieldTTF* m_password;
    bool m_moving = false;
};

// How the name field's editing ends, after "Bob" was typed into it.
enum class NameEnd
{
    EnterTyped,         // Enter through the dispatcher
    EndedByTheGame,     // the game's detachWithIME on the name field
    PasswordFieldTapped // the password field's attachWithIME
};

struct LoginCase
{
    const char* title;
    NameEnd end;
    // The keyboard requests until the password field has it.
    std::vector<std::string> keyboard;
};

std::ostream& operator<<(std::ostream& os, const LoginCase& c)
{
    return os << c.title;
}

const LoginCase kLoginCases[] = {
    {"EnterTyped", NameEnd::EnterTyped, {"open", "open"}},
    {"EndedByTheGame", NameEnd::EndedByTheGame, {"open", "open"}},
    // The tap that the form's move answered asks once more for the open keyboard.
    {"PasswordFieldTapped", NameEnd::PasswordFieldTapped, {"open", "open", "open"}},
};

class LoginFormTest : public TextFieldTTFTest, public ::testing::WithParamInterface<LoginCase>
{
};

// However the name field's editing ends, the focus the form moves meanwhile holds: the password
// field has the keyboard, which stays open, and the typing reaches it.
TEST_P(LoginFormTest, FocusMovedWhileTheNameFieldLetsGoStaysWithThePasswordField)
{
    const LoginCase& c = GetParam();
    KLTextFieldTTF* password = new KLTextFieldTTF();
    ASSERT_TRUE(password->initWithString("", "Helvetica", 20.0f));
    LoginForm form(field, password);
    field->setDelegate(&form);
    password->setDelegate(&form);
    KLIMEDispatcher* dispatcher = KLIMEDispatcher::sharedDispatcher();

    ASSERT_TRUE(field->attachWithIME());
    dispatcher->dispatchInsertText("Bob", 3);
    switch (c.end)
    {
    case NameEnd::EnterTyped:
        dispatcher->dispatchInsertText("\n", 1);
        break;
    case NameEnd::EndedByTheGame:
        // The name field did not let go by this call: the form's move took the keyboard from it.
        EXPECT_FALSE(field->detachWithIME());
        break;
    case NameEnd::PasswordFieldTapped:
        EXPECT_TRUE(password->attachWithIME());
        break;
    }

    EXPECT_EQ(keyboard, c.keyboard);
    dispatcher->dispatchInsertText("pw", 2);
    EXPECT_STREQ(password->getString(), "pw");
    EXPECT_STREQ(field->getString(), "Bob");
    EXPECT_TRUE(password->detachWithIME()) << "the password field holds the keyboard";
    EXPECT_EQ(keyboard.back(), "close");
    password->release();
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginFormTest, ::testing::ValuesIn(kLoginCases),
                         [](const ::testing::TestParamInfo<LoginCase>& info) { return info.param.title; });

INSTANTIATE_TEST_SUITE_P(Cases, NameBoxTest, ::testing::ValuesIn(kNameBoxCases),
                         [](const ::testing::TestParamInfo<NameBoxCase>& info) { return info.param.title; });

} // namespace
