// The tap that opens a text field's keyboard ends while the keyboard is up: the field hears it
// end as any tap, the engine keeps no touch open, and once the keyboard closes the next click of
// the window's one mouse id reaches the game. Touches that begin while the keyboard is up still
// reach nothing.

#include "extensions/widgets/TextField.h"
#include "extensions/widgets/TouchGroup.h"
#include "tests/common/KeyboardScreenSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

using namespace kiln;
using ::testing::ElementsAre;

namespace
{

// How the touch that opened the keyboard finishes, the keyboard still up.
enum class OpeningTouch
{
    Ends,
    IsCancelled,
    AppResigns, // cancelled by leaving the foreground; its release comes after
    AppGoesToBackground,
};

std::ostream& operator<<(std::ostream& os, OpeningTouch how)
{
    switch (how)
    {
    case OpeningTouch::Ends:
        return os << "Ends";
    case OpeningTouch::IsCancelled:
        return os << "IsCancelled";
    case OpeningTouch::AppResigns:
        return os << "AppResigns";
    default:
        return os << "AppGoesToBackground";
    }
}

// A window's mouse: every click has this id.
constexpr int kMouse = 1 << 30;

class TextFieldKeyboardTapTest : public kiln::test::KeyboardScreen<OpeningTouch>
{
protected:
    void SetUp() override
    {
        KeyboardScreen::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        panel = ui::TouchGroup::create();
        field = ui::TextField::create();
        ASSERT_NE(field, nullptr);
        field->setName("f");
        field->setPosition(KLPoint(160, 240));
        listener.listenTo(field);
        panel->addWidget(field);
        form->addChild(panel);
        frame();
    }

    void finishOpeningTouch(const EAGLTouch& click)
    {
        switch (GetParam())
        {
        case OpeningTouch::Ends:
            platformView->touchesEnded(&click, 1);
            break;
        case OpeningTouch::IsCancelled:
            platformView->touchesCancelled(&click, 1);
            break;
        case OpeningTouch::AppResigns:
            platformView->deliverLifecycleEvent(KLLifecycleEvent::Resign);
            platformView->touchesEnded(&click, 1);
            break;
        case OpeningTouch::AppGoesToBackground:
            platformView->deliverLifecycleEvent(KLLifecycleEvent::Background);
            platformView->touchesEnded(&click, 1);
            break;
        }
    }

    // The field's touch event for the opening touch's finish.
    const char* fieldHeardFinish() const { return GetParam() == OpeningTouch::Ends ? "f:2" : "f:3"; }

    // A mouse click away from the field; true when the game heard it.
    bool clickReachesTheGame()
    {
        const int before = taps;
        const EAGLTouch click{kMouse, 160, 40};
        platformView->touchesBegan(&click, 1);
        platformView->touchesEnded(&click, 1);
        return taps == before + 1;
    }

    ui::TouchGroup* panel = nullptr;
    ui::TextField* field = nullptr;
    kiln::test::Log log;
    kiln::test::TouchListener listener{&log};
};

TEST_P(TextFieldKeyboardTapTest, TheOpeningTapFinishesAndTheNextClickReachesTheGame)
{
    const EAGLTouch click{kMouse, 160, 240};
    platformView->touchesBegan(&click, 1);
    ASSERT_TRUE(platformView->isKeyboardShown());
    ASSERT_EQ(platformView->openTouchCount(), 1u);

    finishOpeningTouch(click);
    EXPECT_EQ(platformView->openTouchCount(), 0u) << "the opening touch keeps a touch slot";
    EXPECT_THAT(log, ElementsAre("f:0", fieldHeardFinish()));
    ASSERT_TRUE(platformView->isKeyboardShown());

    // A click while the keyboard is up reaches nothing, its release included, wherever it is.
    log.clear();
    EXPECT_FALSE(clickReachesTheGame());
    platformView->touchesBegan(&click, 1);
    platformView->touchesEnded(&click, 1);
    EXPECT_THAT(log, ::testing::IsEmpty());
    EXPECT_EQ(platformView->openTouchCount(), 0u);

    // Return closes the keyboard.
    KLIMEDispatcher::sharedDispatcher()->dispatchInsertText("\n", 1);
    ASSERT_FALSE(platformView->isKeyboardShown());
    EXPECT_TRUE(clickReachesTheGame());
    EXPECT_EQ(platformView->openTouchCount(), 0u);
    EXPECT_EQ(taps, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFieldKeyboardTapTest,
                         ::testing::Values(OpeningTouch::Ends, OpeningTouch::IsCancelled, OpeningTouch::AppResigns,
                                           OpeningTouch::AppGoesToBackground),
                         ::testing::PrintToStringParamName());

} // namespace
