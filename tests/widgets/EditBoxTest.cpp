// The native edit box: its platform half editing a text field inside the GL view, within the
// engine side's maximum length, and telling the engine side and its delegate about it in
// order; the field's inset text rectangle.

#include "extensions/widgets/editbox/KLEditBox.h"
#include "extensions/widgets/editbox/KLEditBoxDelegate.h"
#include "extensions/widgets/editbox/KLEditBoxImpl.h"
#include "kiln/input/KLIMEDelegate.h"
#include "kiln/nodes/KLLayer.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/CustomUITextField.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/EditBoxImplIOS.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::extension;
using ::testing::ElementsAre;

namespace
{

// An implementation object whose text is the platform field's, as a real one's would be.
class TestImpl : public KLEditBoxImpl
{
public:
    // The log reference is the same vector the fixture's Recorder writes to, so the
    // implementation's own calls and the delegate's notifications fall into one sequence, and
    // tests can check how they interleave.
    TestImpl(KLEditBox* box, std::vector<std::string>& log) : KLEditBoxImpl(box), m_log(log) {}

    int getMaxLength() override { return maxLength; }
    // Reads through the platform half, so the engine side always sees what the field holds; before
    // SetUp assigns platform it reports an empty string.
    const char* getText() override { return platform != nullptr ? platform->textField()->text().c_str() : ""; }
    // The platform half pushes the field's text here when editing ends, which is why the logs show
    // "setText:ab" after typing and "setText:" when nothing was typed.
    void setText(const char* text) override { m_log.push_back(std::string("setText:") + text); }
    void onEndEditing() override { m_log.push_back("onEndEditing"); }

    // -1 is the default; the noLimit case uses it and accepts a 23-character replacement into five
    // characters, so in these tests -1 places no limit.
    int maxLength = -1;
    // Assigned only after initWithFrame succeeds; not owned here, since the fixture or a test
    // releases the platform half.
    EditBoxImplIOS* platform = nullptr;

private:
    std::vector<std::string>& m_log;
};

class Recorder : public KLEditBoxDelegate
{
public:
    explicit Recorder(std::vector<std::string>& log) : m_log(log) {}

    void onEditingBegan(KLEditBox* box) override { note(box, "began"); }
    void onEditingEnded(KLEditBox* box) override { note(box, "ended"); }
    void onTextChanged(KLEditBox* box, const std::string& text) override { note(box, "changed:" + text); }
    void onReturn(KLEditBox* box) override { note(box, "return"); }

    // SetUp sets this to the fixture's box; a notification carrying any other box logs "wrong
    // box", so an ElementsAre mismatch exposes it.
    KLEditBox* expectedBox = nullptr;

private:
    void note(KLEditBox* box, const std::string& what) { m_log.push_back(box == expectedBox ? what : "wrong box"); }

    std::vector<std::string>& m_log;
};

// Notes the keyboard's will-show notifications as the engine's text input hears them.
class KeyboardWatch : public KLIMEDelegate
{
public:
    // Only counts; the test compares the count before and after each runLoopSource pass to see
    // when a reposted will-show arrives.
    void keyboardWillShow(KLIMEKeyboardNotificationInfo&) override { ++willShow; }
    int willShow = 0;
};

// A 320 × 480 point view, two pixels per point, at a design scale of 1.
class EditBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = new EAGLView();
        ASSERT_TRUE(view->initWithFrame(KLRect(0, 0, 320, 480)));
        view->setContentScaleFactor(2.0f);
        // Drops any shared view left over from an earlier test before the design resolution is set
        // on the shared view.
        delete KLEGLView::sharedOpenGLView();
        // A 640 × 960 design with exact fit over a 320 × 480 point view at two pixels per point
        // gives 640 / (320 × 2) = 1.
        KLEGLView::sharedOpenGLView()->setDesignResolutionSize(640, 960, kResolutionExactFit);
        box = new KLEditBox();
        impl = new TestImpl(box, log);
        recorder.expectedBox = box;
        // The delegate is set before the platform half exists, so the very first notification
        // ("began" on openKeyboard) already reaches the recorder.
        impl->setDelegate(&recorder);
        platform = new EditBoxImplIOS();
        // The frame is in points; impl is the engine side the field's events report to.
        ASSERT_TRUE(platform->initWithFrame(KLRect(10, 20, 200, 30), impl));
        impl->platform = platform;
    }

    void TearDown() override
    {
        // Tests that release the platform half themselves null this pointer, so it is not released
        // twice.
        if (platform != nullptr)
        {
            platform->release();
        }
        // The implementation is deleted while the box it was built with is still alive; the shared
        // view is dropped again last so the next test starts without it.
        delete impl;
        box->release();
        view->release();
        delete KLEGLView::sharedOpenGLView();
    }

    // Declared before recorder because members are constructed in declaration order, so the vector
    // recorder binds to already exists.
    std::vector<std::string> log;
    EAGLView* view = nullptr;
    KLEditBox* box = nullptr;
    TestImpl* impl = nullptr;
    Recorder recorder{log};
    EditBoxImplIOS* platform = nullptr;
};

TEST_F(EditBoxTest, ANewPlatformHalfHasAHiddenFieldOutsideTheView)
{
    CustomUITextField* field = platform->textField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isHidden());
    EXPECT_EQ(field->superview(), nullptr);
    EXPECT_EQ(field->delegate(), platform);
    EXPECT_EQ(platform->editBox(), impl);
    EXPECT_FALSE(platform->isEditState());

    // Position and content size pass straight to the field's frame in points, unscaled.
    platform->setPosition(KLPoint(5, 6));
    platform->setContentSize(KLSize(50, 60));
    EXPECT_EQ(field->frame().origin.x, 5.0f);
    EXPECT_EQ(field->frame().origin.y, 6.0f);
    EXPECT_EQ(field->frame().size.width, 50.0f);
    EXPECT_EQ(field->frame().size.height, 60.0f);
}

TEST_F(EditBoxTest, TheTextRectangleIsInsetByTwoAndAHalfPoints)
{
    // Design scale 1 × 5 points / a content scale of 2.
    CustomUITextField* field = platform->textField();
    // Bounds of 200 × 30 lose 2.5 on each side: origin (2.5, 2.5), size 200 − 5 = 195 by 30 − 5 =
    // 25.
    const KLRect text = field->textRectForBounds(KLRect(0, 0, 200, 30));
    EXPECT_FLOAT_EQ(text.origin.x, 2.5f);
    EXPECT_FLOAT_EQ(text.origin.y, 2.5f);
    EXPECT_FLOAT_EQ(text.size.width, 195.0f);
    EXPECT_FLOAT_EQ(text.size.height, 25.0f);
    // The editing rectangle uses the same inset: 4 + 2.5 = 6.5 for the origin, 10 − 5 = 5 for the
    // height.
    const KLRect editing = field->editingRectForBounds(KLRect(4, 4, 20, 10));
    EXPECT_FLOAT_EQ(editing.origin.x, 6.5f);
    EXPECT_FLOAT_EQ(editing.size.height, 5.0f);
}

// One should-change query: the field's starting text, the range {location, length} to replace, the
// replacement, and whether the platform half accepts it.
struct LengthCase
{
    const char* name;
    int maxLength;
    const char* text;
    KLTextRange range;
    const char* replacement;
    bool allowed;
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditBoxLengthTest : public EditBoxTest, public ::testing::WithParamInterface<LengthCase>
{
};

TEST_P(EditBoxLengthTest, ChangesStayWithinTheMaximumLength)
{
    const LengthCase& c = GetParam();
    impl->maxLength = c.maxLength;
    CustomUITextField* field = platform->textField();
    field->setText(c.text);
    // Only the answer of the should-change query is checked; the field's text is never changed by
    // it.
    EXPECT_EQ(platform->textField(field, c.range, c.replacement), c.allowed);
}

// Length after the change is old length − range length + replacement length: 5 − 0 + 1 = 6 is
// refused, 5 − 2 + 2 = 5 and 5 − 1 + 0 = 4 are accepted, 4 + 2 = 6 UTF-16 units is refused and 4 +
// 1 = 5 accepted.
INSTANTIATE_TEST_SUITE_P(Cases, EditBoxLengthTest,
                         ::testing::Values(LengthCase{"oneMoreThanFive", 5, "hello", {5, 0}, "x", false},
                                           LengthCase{"twoForTwo", 5, "hello", {1, 2}, "yz", true},
                                           LengthCase{"deleteAtTheLimit", 5, "hello", {4, 1}, "", true},
                                           LengthCase{"noLimit", -1, "hello", {5, 0}, "a very long replacement", true},
                                           // The platform counts UTF-16 units: U+1F600 takes two, U+65E5 one.
                                           LengthCase{"surrogatePair", 5, "abcd", {4, 0}, "\xF0\x9F\x98\x80", false},
                                           LengthCase{"basicPlane", 5, "abcd", {4, 0}, "\xE6\x97\xA5", true}));

// With a limit of 3: "a" gives 1, "bc" gives 3, "d" would give 4 and is refused without a change
// event, and deleteBackward leaves "ab", each accepted step logging its text.
TEST_F(EditBoxTest, TypingAndReturnReachTheEngineSideInOrder)
{
    impl->maxLength = 3;
    platform->openKeyboard();
    CustomUITextField* field = platform->textField();
    EXPECT_EQ(field->superview(), view);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(platform->isEditState());
    EXPECT_TRUE(view->isKeyboardShown());

    field->insertText("a");
    field->insertText("bc");
    // Past the maximum: refused, no change event.
    field->insertText("d");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "ab");

    // The return key: the field resigns, the engine side hears ended, return, end of editing.
    field->returnKey();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(platform->isEditState());
    EXPECT_FALSE(view->isKeyboardShown());
    // On return the engine side first receives the field's text through setText, then the delegate
    // hears ended and return, and the implementation's onEndEditing comes last.
    EXPECT_THAT(log, ElementsAre("began", "changed:a", "changed:abc", "changed:ab", "setText:ab", "ended", "return",
                                 "onEndEditing"));

    // After the return key has already ended editing, closing only takes the field out of the
    // view; the log stays at eight entries, so ending is not reported twice.
    platform->closeKeyboard();
    EXPECT_EQ(field->superview(), nullptr);
    EXPECT_EQ(log.size(), 8u);
}

TEST_F(EditBoxTest, AFieldOpenedOverAShownKeyboardRepostsItsWillShowOnTheNextPass)
{
    // Created before the view takes first responder, so the first will-show counts as 1.
    KeyboardWatch watch;
    view->becomeFirstResponder();
    ASSERT_TRUE(view->isKeyboardShown());
    ASSERT_EQ(watch.willShow, 1);

    // The keyboard is already up, so taking first responder from the view posts no will-show at
    // once; the first run-loop pass delivers one reposted notification, and the second adds none.
    platform->openKeyboard();
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_EQ(watch.willShow, 1);
    EAGLView::runLoopSource();
    EXPECT_EQ(watch.willShow, 2);
    EAGLView::runLoopSource();
    EXPECT_EQ(watch.willShow, 2);

    // The platform half moves the view through the shared view.
    platform->doAnimationWhenKeyboardMoveWithDuration(0.25f, 40.0f);
    EXPECT_FLOAT_EQ(view->frame().origin.y, -20.0f);
}

TEST_F(EditBoxTest, ATouchOrTheEndOfThePlatformHalfEndsTheEditing)
{
    platform->openKeyboard();
    const EAGLTouch touch{1, 10, 10};
    // A touch on the view ends editing with the same sequence as the return key, the empty field
    // giving "setText:".
    view->touchesBegan(&touch, 1);
    EXPECT_FALSE(platform->isEditState());
    EXPECT_THAT(log, ElementsAre("began", "setText:", "ended", "return", "onEndEditing"));

    // Released while editing: the field resigns and leaves the view; the engine side hears it.
    log.clear();
    platform->openKeyboard();
    CustomUITextField* field = platform->textField();
    // Retained so the field outlives the platform half and can be inspected after it is released.
    field->retain();
    // Releasing while editing runs the full end-of-editing sequence, takes the field out of the
    // view, hides the keyboard and clears the field's delegate.
    platform->release();
    platform = nullptr;
    EXPECT_EQ(field->superview(), nullptr);
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_EQ(field->delegate(), nullptr);
    EXPECT_THAT(log, ElementsAre("began", "setText:", "ended", "return", "onEndEditing"));
    field->release();
}

// A screen that is the edit box's delegate, closed without clearing it.
class EditingScreen : public KLLayer, public KLEditBoxDelegate
{
public:
    explicit EditingScreen(int* calls) : m_calls(calls) {}
    void onEditingBegan(KLEditBox*) override { ++*m_calls; }
    void onEditingEnded(KLEditBox*) override { ++*m_calls; }
    void onTextChanged(KLEditBox*, const std::string&) override { ++*m_calls; }
    void onReturn(KLEditBox*) override { ++*m_calls; }

private:
    // A pointer to the test's counter, so the count stays readable after the screen is released.
    int* m_calls;
};

TEST_F(EditBoxTest, ADelegateScreenThatClosedHearsNothingOfTheEditing)
{
    int calls = 0;
    auto* screen = new EditingScreen(&calls);
    impl->setDelegate(screen);
    platform->openKeyboard();
    EXPECT_EQ(calls, 1);
    // Releasing the screen leaves the implementation with no delegate, as the next check shows;
    // later events reach only the implementation's own setText and onEndEditing.
    screen->release();
    EXPECT_EQ(impl->getDelegate(), nullptr);

    CustomUITextField* field = platform->textField();
    field->insertText("a");
    field->returnKey();
    EXPECT_EQ(calls, 1);
    EXPECT_THAT(log, ElementsAre("setText:a", "onEndEditing"));
}

// A delegate that closes the edit box, and with it the platform half, when the text changes.
class ClosingOnChange : public KLEditBoxDelegate
{
public:
    // Binds to the fixture's pointer itself, so nulling it in the callback also keeps TearDown
    // from releasing the platform half again.
    explicit ClosingOnChange(EditBoxImplIOS*& platform) : m_platform(platform) {}
    void onTextChanged(KLEditBox*, const std::string& text) override
    {
        heard = text;
        m_platform->release();
        m_platform = nullptr;
    }
    std::string heard;

private:
    EditBoxImplIOS*& m_platform;
};

TEST_F(EditBoxTest, ADelegateMayCloseThePlatformHalfWhenTheTextChanges)
{
    ClosingOnChange closing(platform);
    impl->setDelegate(&closing);
    platform->openKeyboard();
    CustomUITextField* field = platform->textField();
    // Retained so it can be inspected after the delegate releases the platform half in the middle
    // of insertText.
    field->retain();
    field->insertText("a");
    EXPECT_EQ(closing.heard, "a");
    EXPECT_EQ(platform, nullptr);
    EXPECT_EQ(field->superview(), nullptr) << "the platform half took its field down when it went";
    EXPECT_FALSE(view->isKeyboardShown());
    field->release();
    // Cleared before closing goes out of scope, so the implementation keeps no pointer to the
    // destroyed local.
    impl->setDelegate(nullptr);
}

TEST_F(EditBoxTest, WithoutAnEngineSideNothingIsCalledAndNothingIsLimited)
{
    // With no engine side, typing and return reach neither the implementation nor the recorder:
    // the log stays empty and the six characters are kept.
    platform->setEditBox(nullptr);
    platform->openKeyboard();
    CustomUITextField* field = platform->textField();
    field->insertText("abcdef");
    field->returnKey();
    EXPECT_EQ(field->text(), "abcdef");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(box->getScriptEditBoxHandler(), 0);
}

} // namespace
