// The platform view's soft keyboard and text input: the simulated keyboard's notifications,
// their conversion into design coordinates for the engine's text-input objects, the caret,
// marked text, moving the view out of the keyboard's way, and text fields taking the keyboard.

#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/CustomUITextField.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLKeyboardNotificationCenter.h"
#include "kiln/platform/linux/StatusBarOrientation.h"
#include "kiln/platform/linux/SystemVersion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// An attachable text-input object that records what reaches it.
class Listener : public KLIMEDelegate
{
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, int len) override { log.push_back("insert:" + std::string(text, len)); }
    void deleteBackward() override { log.push_back("delete"); }
    void keyboardWillShow(KLIMEKeyboardNotificationInfo& info) override { note("willShow", info); }
    void keyboardDidShow(KLIMEKeyboardNotificationInfo& info) override { note("didShow", info); }
    void keyboardWillHide(KLIMEKeyboardNotificationInfo& info) override { note("willHide", info); }
    void keyboardDidHide(KLIMEKeyboardNotificationInfo& info) override { note("didHide", info); }

    std::vector<std::string> log;
    KLIMEKeyboardNotificationInfo last{};

private:
    void note(const char* what, const KLIMEKeyboardNotificationInfo& info)
    {
        log.push_back(what);
        last = info;
    }
};

::testing::AssertionResult rectNear(const KLRect& actual, const KLRect& expected)
{
    const float tolerance = 0.01f;
    if (std::abs(actual.origin.x - expected.origin.x) < tolerance &&
        std::abs(actual.origin.y - expected.origin.y) < tolerance &&
        std::abs(actual.size.width - expected.size.width) < tolerance &&
        std::abs(actual.size.height - expected.size.height) < tolerance)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.origin.x << ", " << actual.origin.y << ", "
                                         << actual.size.width << ", " << actual.size.height << ")";
}

// A 320 × 568 point phone view at two pixels per point, with a design resolution of half the
// pixel size (scale 2 on both axes) unless a test sets another.
class ViewKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = new EAGLView();
        ASSERT_TRUE(view->initWithFrame(KLRect(0, 0, 320, 568)));
        view->setContentScaleFactor(2.0f);
        delete KLEGLView::sharedOpenGLView();
        glView = KLEGLView::sharedOpenGLView();
        ASSERT_EQ(glView->getFrameSize().height, 1136.0f);
        glView->setDesignResolutionSize(320, 568, kResolutionExactFit);
    }

    void TearDown() override
    {
        view->release();
        delete KLEGLView::sharedOpenGLView();
        setSystemVersion(8.0f);
        setStatusBarOrientation(UIInterfaceOrientationPortrait);
    }

    static KLKeyboardNotification notification(KLKeyboardNotificationName name, const KLRect& begin, const KLRect& end)
    {
        return KLKeyboardNotification{name, begin, end, 0.25};
    }

    EAGLView* view = nullptr;
    KLEGLView* glView = nullptr;
    Listener listener;
};

TEST_F(ViewKeyboardTest, FirstResponderBringsUpAKeyboardOverTheBottomThird)
{
    EXPECT_FALSE(view->isFirstResponder());
    glView->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(view->isKeyboardShown());
    EXPECT_THAT(listener.log, ElementsAre("willShow", "didShow"));
    // A third of 568 points; it slides in from below the view.
    const float third = 568.0f / 3.0f;
    EXPECT_TRUE(rectNear(listener.last.begin, KLRect(0, -third, 320, third)));
    EXPECT_TRUE(rectNear(listener.last.end, KLRect(0, 0, 320, third)));
    EXPECT_FLOAT_EQ(listener.last.duration, 0.25f);
    EXPECT_TRUE(rectNear(view->caretRect(), KLRect(0, 568 - (third + 12), 320, 0)));

    // Asking again changes nothing.
    view->becomeFirstResponder();
    EXPECT_EQ(listener.log.size(), 2u);

    glView->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_THAT(listener.log, ElementsAre("willShow", "didShow", "willHide", "didHide"));
    EXPECT_TRUE(rectNear(listener.last.begin, KLRect(0, 0, 320, third)));
    EXPECT_TRUE(rectNear(listener.last.end, KLRect(0, -third, 320, third)));
    EXPECT_TRUE(rectNear(view->caretRect(), KLRectZero));

    // Resigning once more posts nothing.
    view->resignFirstResponder();
    EXPECT_EQ(listener.log.size(), 4u);
}

struct ConversionCase
{
    const char* name;
    float systemVersion;
    int orientation;
    KLSize design;
    ResolutionPolicy policy;
    KLRect begin;
    KLRect end;
    // The caret's y once the keyboard did show.
    float caretY;
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyboardConversionTest : public ViewKeyboardTest, public ::testing::WithParamInterface<ConversionCase>
{
};

// The keyboard moves from (0, 568) to (0, 352), 320 × 216 view points, in each case.
TEST_P(KeyboardConversionTest, FramesReachTheDelegatesInDesignPoints)
{
    const ConversionCase& c = GetParam();
    setSystemVersion(c.systemVersion);
    setStatusBarOrientation(c.orientation);
    glView->setDesignResolutionSize(c.design.width, c.design.height, c.policy);

    const KLRect up(0, 352, 320, 216);
    const KLRect down(0, 568, 320, 216);
    view->onUIKeyboardNotification(notification(KLKeyboardNotificationName::WillShow, down, up));
    ASSERT_THAT(listener.log, ElementsAre("willShow"));
    EXPECT_TRUE(rectNear(listener.last.begin, c.begin));
    EXPECT_TRUE(rectNear(listener.last.end, c.end));
    EXPECT_FALSE(view->isKeyboardShown());
    ASSERT_NE(view->keyboardShowNotification(), nullptr);

    view->onUIKeyboardNotification(notification(KLKeyboardNotificationName::DidShow, down, up));
    EXPECT_TRUE(view->isKeyboardShown());
    EXPECT_TRUE(rectNear(view->caretRect(), KLRect(c.end.origin.x, c.caretY, c.end.size.width, 0)));

    view->onUIKeyboardNotification(notification(KLKeyboardNotificationName::WillHide, up, down));
    EXPECT_TRUE(view->isKeyboardShown());
    view->onUIKeyboardNotification(notification(KLKeyboardNotificationName::DidHide, up, down));
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_TRUE(rectNear(view->caretRect(), KLRectZero));
    EXPECT_THAT(listener.log, ElementsAre("willShow", "didShow", "willHide", "didHide"));
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyboardConversionTest,
                         ::testing::Values(
                             // The 568-point phone: the keyboard's top edge is the design rectangle's bottom.
                             ConversionCase{"portrait", 8.0f, 1, KLSize(320, 568), kResolutionExactFit,
                                            KLRect(0, -216, 320, 216), KLRect(0, 0, 320, 216), 568 - (216 + 12)},
                             // Newer systems ignore the status bar's orientation.
                             ConversionCase{"newSystemLandscape", 9.0f, 3, KLSize(320, 568), kResolutionExactFit,
                                            KLRect(0, -216, 320, 216), KLRect(0, 0, 320, 216), 568 - (216 + 12)},
                             // A viewport 20 pixels below the screen's edge: the begin frame drops by 20 pixels and
                             // both frames grow by 20 pixels before the design scaling.
                             ConversionCase{"viewportBelowScreen", 8.0f, 1, KLSize(320, 588), kResolutionNoBorder,
                                            KLRect(0, -226, 320, 226), KLRect(0, 0, 320, 226), 568 - (226 + 12)},
                             ConversionCase{"upsideDown", 7.0f, 2, KLSize(320, 568), kResolutionExactFit,
                                            KLRect(0, 568, 320, 216), KLRect(0, 352, 320, 216), 568 - (352 + 216 + 12)},
                             // Landscape turns the frames and the view's height becomes its width.
                             ConversionCase{"landscapeRight", 7.0f, 3, KLSize(320, 568), kResolutionExactFit,
                                            KLRect(568, 0, 216, 320), KLRect(352, 0, 216, 320), 320 - (0 + 320 + 12)},
                             ConversionCase{"landscapeLeft", 7.0f, 4, KLSize(320, 568), kResolutionExactFit,
                                            KLRect(568, 0, 216, 320), KLRect(352, 0, 216, 320), 320 - (0 + 320 + 12)},
                             ConversionCase{"unknownOrientation", 7.0f, 9, KLSize(320, 568), kResolutionExactFit,
                                            KLRect(0, 568, 320, 216), KLRect(0, 352, 320, 216),
                                            568 - (352 + 216 + 12)}));

TEST_F(ViewKeyboardTest, MarkedTextIsInsertedOnceWhenCommittedAndDroppedByTyping)
{
    ASSERT_TRUE(listener.attachWithIME());
    view->setMarkedText("ka");
    view->setMarkedText("kan");
    view->unmarkText();
    view->unmarkText();
    view->setMarkedText("x");
    view->insertText("y");
    view->unmarkText();
    view->setMarkedText("z");
    view->deleteBackward();
    EXPECT_EQ(view->markedText(), "");
    EXPECT_THAT(listener.log, ElementsAre("insert:kan", "insert:y", "delete"));
    EXPECT_TRUE(listener.detachWithIME());
}

TEST_F(ViewKeyboardTest, ArrivingInAWindowAgainDoesNotDoubleTheNotifications)
{
    view->didMoveToWindow();
    view->didMoveToWindow();
    KLKeyboardNotificationCenter::defaultCenter()->postNotification(
        notification(KLKeyboardNotificationName::WillHide, KLRectZero, KLRectZero));
    EXPECT_THAT(listener.log, ElementsAre("willHide"));

    // A destroyed view hears nothing more.
    view->release();
    view = new EAGLView();
    listener.log.clear();
    KLKeyboardNotificationCenter::defaultCenter()->postNotification(
        notification(KLKeyboardNotificationName::WillHide, KLRectZero, KLRectZero));
    EXPECT_THAT(listener.log, IsEmpty());
}

TEST_F(ViewKeyboardTest, AnotherFieldClickedPostsTheStoredWillShowAgain)
{
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_THAT(listener.log, IsEmpty());

    view->becomeFirstResponder();
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_THAT(listener.log, ElementsAre("willShow", "didShow", "willShow"));
    EXPECT_TRUE(rectNear(listener.last.end, KLRect(0, 0, 320, 568.0f / 3.0f)));
    view->resignFirstResponder();
}

struct MoveCase
{
    const char* name;
    float systemVersion;
    int orientation;
    float distance;
    KLPoint origin;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyboardMoveTest : public ViewKeyboardTest, public ::testing::WithParamInterface<MoveCase>
{
};

// 100 design points at a design scale of 2 and a content scale of 2 move the view 100 points.
TEST_P(KeyboardMoveTest, TheViewMovesFromItsOriginalFrame)
{
    const MoveCase& c = GetParam();
    setSystemVersion(c.systemVersion);
    setStatusBarOrientation(c.orientation);
    // A first move shows that each move starts again from the original frame.
    view->doAnimationWhenKeyboardMoveWithDuration(0.3f, 40.0f);
    view->doAnimationWhenKeyboardMoveWithDuration(0.3f, c.distance);
    EXPECT_FLOAT_EQ(view->frame().origin.x, c.origin.x);
    EXPECT_FLOAT_EQ(view->frame().origin.y, c.origin.y);
    EXPECT_FLOAT_EQ(view->frame().size.width, 320.0f);
    EXPECT_FLOAT_EQ(view->frame().size.height, 568.0f);
    EXPECT_FLOAT_EQ(view->originalRect().origin.y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyboardMoveTest,
                         ::testing::Values(MoveCase{"portrait", 8.0f, 3, 100.0f, KLPoint(0, -100)},
                                           MoveCase{"negativeIsZero", 8.0f, 1, -30.0f, KLPoint(0, 0)},
                                           MoveCase{"upsideDown", 7.0f, 2, 100.0f, KLPoint(0, 100)},
                                           MoveCase{"landscapeRight", 7.0f, 3, 100.0f, KLPoint(100, 0)},
                                           MoveCase{"landscapeLeft", 7.0f, 4, 100.0f, KLPoint(-100, 0)},
                                           // Unknown: the frame stays where the first move put it.
                                           MoveCase{"unknownOrientation", 7.0f, 0, 100.0f, KLPoint(0, 0)}));

TEST_F(ViewKeyboardTest, TheMovedViewReadsKeyboardFramesInItsOwnCoordinates)
{
    view->doAnimationWhenKeyboardMoveWithDuration(0.25f, 50.0f);
    view->becomeFirstResponder();
    // The keyboard stays at the screen's bottom: 50 points lower in the raised view.
    EXPECT_TRUE(rectNear(listener.last.end, KLRect(0, -50, 320, 568.0f / 3.0f)));
    view->resignFirstResponder();
}

TEST_F(ViewKeyboardTest, TextFieldsTakeTheKeyboardOverAndATouchDismissesIt)
{
    CustomUITextField* field = CustomUITextField::textFieldWithFrame(KLRect(10, 10, 200, 40));
    // Outside a view a field cannot take the keyboard.
    EXPECT_FALSE(field->becomeFirstResponder());
    view->addSubview(field);
    EXPECT_EQ(field->superview(), view);

    // From the view to the field and back, the keyboard stays up.
    view->becomeFirstResponder();
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(view->isFirstResponder());
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_THAT(listener.log, ElementsAre("willShow", "didShow"));

    // Typing edits the field, not the engine's text input.
    ASSERT_TRUE(listener.attachWithIME());
    field->insertText("ab");
    EXPECT_EQ(field->text(), "ab");
    EXPECT_THAT(listener.log, ElementsAre("willShow", "didShow"));

    // While the keyboard is shown a touch that begins only makes the field resign.
    const EAGLTouch touch{1, 100, 100};
    view->touchesBegan(&touch, 1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_EQ(view->openTouchCount(), 0u);
    EXPECT_THAT(listener.log, ElementsAre("willShow", "didShow", "willHide", "didHide"));

    field->removeFromSuperview();
    EXPECT_EQ(field->superview(), nullptr);
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_TRUE(listener.detachWithIME());
}

// Turns the keyboard the other way, once, from inside the named notification.
class Turner : public KLIMEDelegate
{
public:
    Turner(std::string when, bool open) : m_when(std::move(when)), m_open(open) {}

    void keyboardWillShow(KLIMEKeyboardNotificationInfo&) override { heard("willShow"); }
    void keyboardDidShow(KLIMEKeyboardNotificationInfo&) override { heard("didShow"); }
    void keyboardWillHide(KLIMEKeyboardNotificationInfo&) override { heard("willHide"); }
    void keyboardDidHide(KLIMEKeyboardNotificationInfo&) override { heard("didHide"); }

private:
    void heard(const std::string& what)
    {
        if (what == m_when)
        {
            m_when.clear();
            KLEGLView::sharedOpenGLView()->setIMEKeyboardState(m_open);
        }
    }

    std::string m_when;
    bool m_open;
};

struct TurnCase
{
    const char* title;
    // The keyboard is asked to go this way, and turned back in this notification.
    bool open;
    const char* turnedIn;
    std::vector<std::string> heard;
};

std::ostream& operator<<(std::ostream& os, const TurnCase& c)
{
    return os << c.title;
}

const TurnCase kTurnCases[] = {
    {"HiddenInWillShow", true, "willShow", {"willShow", "willHide", "didHide"}},
    {"HiddenInDidShow", true, "didShow", {"willShow", "didShow", "willHide", "didHide"}},
    {"ShownAgainInWillHide", false, "willHide", {"willHide", "willShow", "didShow"}},
    {"ShownAgainInDidHide", false, "didHide", {"willHide", "didHide", "willShow", "didShow"}},
};

class KeyboardTurnedBackTest : public ViewKeyboardTest, public ::testing::WithParamInterface<TurnCase>
{
};

// A keyboard turned back from inside its own notifications ends as it was turned last: the
// view counts it that way and the last notification says so.
TEST_P(KeyboardTurnedBackTest, TheLastTurnWins)
{
    const TurnCase& c = GetParam();
    if (!c.open)
    {
        glView->setIMEKeyboardState(true);
    }
    Turner turner(c.turnedIn, !c.open);
    // Made last, it hears each notification first, before the turner turns the keyboard.
    Listener first;

    glView->setIMEKeyboardState(c.open);

    EXPECT_EQ(first.log, c.heard);
    EXPECT_EQ(view->isKeyboardShown(), !c.open);
    EXPECT_EQ(view->isFirstResponder(), !c.open);
    glView->setIMEKeyboardState(false);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyboardTurnedBackTest, ::testing::ValuesIn(kTurnCases),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.title; });

} // namespace
