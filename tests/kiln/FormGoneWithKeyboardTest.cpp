// A form whose field has the keyboard leaves the screen without the field letting it go: the
// keyboard closes at the end of that frame, only what is still there hears it go, and the
// player's taps reach the game again. A field that goes without ever having been on the screen
// calls no one from its destructor, and its keyboard closes on the next frame.

#include "kiln/actions/KLActionInterval.h"
#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/labels/KLTextFieldTTF.h"
#include "tests/common/KeyboardScreenSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using kiln::test::FormGoes;

namespace
{

class FormGoneWithKeyboardTest : public kiln::test::KeyboardScreenTest
{
protected:
    // What the form's parts heard; it outlives a form the game keeps.
    std::vector<std::string> log;
};

KLTextFieldTTF* newField()
{
    auto* field = new KLTextFieldTTF();
    EXPECT_TRUE(field->initWithString("", "Helvetica", 20.0f));
    return field;
}

TEST_P(FormGoneWithKeyboardTest, TheKeyboardClosesWithTheFieldAndTapsReachTheGameAgain)
{
    KLTextFieldTTF* field = newField();
    form->addChild(field);
    const KLWeakRef<KLTextFieldTTF> fieldRef(field);
    field->release();
    ASSERT_TRUE(field->attachWithIME());
    formGoesWithTheKeyboardUp(fieldRef);
    // Nothing holds the keyboard: typing reaches no one.
    KLIMEDispatcher::sharedDispatcher()->dispatchInsertText("x", 1);
    if (KLTextFieldTTF* kept = fieldRef.get())
    {
        EXPECT_STREQ(kept->getString(), "");
    }
}

// The room's name, long enough to live on the heap.
const char kRoom[] = "the lobby of the northern towers";

// A chat layer written with the keyboard's base first. It owns its message field and notes
// its room when the keyboard goes.
class ChatLayer : public KLIMEDelegate, public KLLayer
{
public:
    explicit ChatLayer(std::vector<std::string>* log) : m_log(log), m_room(kRoom) {}
    ~ChatLayer() override { m_log->push_back("chat.gone"); }

    bool init() override
    {
        if (!KLLayer::init())
        {
            return false;
        }
        messageField = newField();
        addChild(messageField);
        messageField->release();
        return true;
    }

    void keyboardWillHide(KLIMEKeyboardNotificationInfo&) override { m_log->push_back("chat.willHide:" + m_room); }

    KLTextFieldTTF* messageField = nullptr;

private:
    std::vector<std::string>* m_log;
    std::string m_room;
};

// A panel beside the form that slides up with the keyboard and back down when it goes.
class SlidingPanel : public KLNode, public KLIMEDelegate
{
public:
    explicit SlidingPanel(std::vector<std::string>* log) : m_log(log) {}

    void keyboardWillShow(KLIMEKeyboardNotificationInfo& info) override { slideTo(info.end.size.height); }
    void keyboardWillHide(KLIMEKeyboardNotificationInfo&) override
    {
        m_log->push_back("panel.willHide");
        slideTo(0);
    }

private:
    void slideTo(float y) { runAction(KLMoveTo::create(0.25f, KLPoint(0, y))); }

    std::vector<std::string>* m_log;
};

// The chat layer and the panel hear the keyboard go when they are still there, on the screen
// or kept by the game; the chat layer of a form that went and the panel of a scene that went
// hear nothing.
TEST_P(FormGoneWithKeyboardTest, WhatIsStillThereHearsTheKeyboardGo)
{
    auto* chat = new ChatLayer(&log);
    ASSERT_TRUE(chat->init());
    form->addChild(chat);
    chat->release();
    auto* panel = new SlidingPanel(&log);
    // Behind the form, which the scene lets go of first.
    director->getRunningScene()->addChild(panel, -1);
    panel->release();
    const KLWeakRef<KLNode> panelRef(panel);
    const KLWeakRef<KLTextFieldTTF> fieldRef(chat->messageField);
    ASSERT_TRUE(chat->messageField->attachWithIME());
    frame();

    formGoesWithTheKeyboardUp(fieldRef);

    const bool kept = kiln::test::keepsTheForm(GetParam());
    std::vector<std::string> expected;
    if (!kept)
    {
        expected.push_back("chat.gone");
    }
    if (GetParam() != FormGoes::SceneReplaced)
    {
        expected.push_back("panel.willHide");
    }
    if (kept)
    {
        expected.push_back(std::string("chat.willHide:") + kRoom);
    }
    EXPECT_EQ(log, expected);
    EXPECT_EQ(panelRef.get() == nullptr, GetParam() == FormGoes::SceneReplaced);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormGoneWithKeyboardTest, ::testing::ValuesIn(kiln::test::kEveryWayTheFormGoes),
                         ::testing::PrintToStringParamName());

// Notes the keyboard's notifications.
class KeyboardWatcher : public KLIMEDelegate
{
public:
    void keyboardWillShow(KLIMEKeyboardNotificationInfo&) override { heard("willShow"); }
    void keyboardDidShow(KLIMEKeyboardNotificationInfo&) override { heard("didShow"); }
    void keyboardWillHide(KLIMEKeyboardNotificationInfo&) override { heard("willHide"); }
    void keyboardDidHide(KLIMEKeyboardNotificationInfo&) override { heard("didHide"); }

    std::vector<std::string> log;
    // Run once, on the first notification of that name.
    std::string closeOn;
    std::function<void()> close;

private:
    void heard(const std::string& what)
    {
        log.push_back(what);
        if (what == closeOn && close)
        {
            std::function<void()> now = std::move(close);
            close = nullptr;
            now();
        }
    }
};

class NeverShownFieldTest : public kiln::test::KeyboardScreen<int>
{
};

// A field the game made and attached but never put on the screen goes with the keyboard up: its
// destructor calls no one, and the next frame closes the keyboard it left.
TEST_F(NeverShownFieldTest, ItsDestructorCallsNoOneAndTheNextFrameClosesItsKeyboard)
{
    KeyboardWatcher watcher;
    KLTextFieldTTF* field = newField();
    ASSERT_TRUE(field->attachWithIME());
    ASSERT_TRUE(platformView->isKeyboardShown());
    watcher.log.clear();

    field->release();
    EXPECT_TRUE(watcher.log.empty()) << "heard " << ::testing::PrintToString(watcher.log);
    frame();
    EXPECT_EQ(watcher.log, (std::vector<std::string>{"willHide", "didHide"}));
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_TRUE(tapReachesTheGame());
}

// Where the field is when something closes it from inside a keyboard notification.
struct InsideNotificationCase
{
    const char* title;
    const char* notification;
    bool onTheForm;
};

std::ostream& operator<<(std::ostream& os, const InsideNotificationCase& c)
{
    return os << c.title;
}

const InsideNotificationCase kInsideNotificationCases[] = {
    {"FormClosedInWillShow", "willShow", true},
    {"FormClosedInDidShow", "didShow", true},
    {"LoneFieldReleasedInWillShow", "willShow", false},
    {"LoneFieldReleasedInDidShow", "didShow", false},
};

class GoneInsideNotificationTest : public kiln::test::KeyboardScreen<InsideNotificationCase>
{
};

// The keyboard that went while it showed counts as gone: once a frame has passed, nothing holds
// it, it is not shown, and taps reach the game.
TEST_P(GoneInsideNotificationTest, TheKeyboardCountsAsGoneAndTapsReachTheGame)
{
    const InsideNotificationCase& c = GetParam();
    KeyboardWatcher watcher;
    KLTextFieldTTF* field = newField();
    if (c.onTheForm)
    {
        form->addChild(field);
        field->release();
        watcher.close = [this]
        {
            form->removeFromParent();
            form = nullptr;
        };
    }
    else
    {
        watcher.close = [field] { field->release(); };
    }
    const KLWeakRef<KLTextFieldTTF> fieldRef(field);
    watcher.closeOn = c.notification;

    field->attachWithIME();
    frame();

    EXPECT_EQ(fieldRef.get(), nullptr);
    EXPECT_FALSE(platformView->isKeyboardShown());
    EXPECT_FALSE(platformView->isFirstResponder());
    EXPECT_TRUE(tapReachesTheGame());
}

INSTANTIATE_TEST_SUITE_P(Cases, GoneInsideNotificationTest, ::testing::ValuesIn(kInsideNotificationCases),
                         [](const ::testing::TestParamInfo<InsideNotificationCase>& info) { return info.param.title; });

} // namespace
