// A panel whose text field the player tapped leaves the screen while the keyboard is up, for
// good or kept by the game: the keyboard closes by the end of that frame, and the player's taps
// reach the game again.

#include "extensions/widgets/TextField.h"
#include "extensions/widgets/TouchGroup.h"
#include "tests/common/KeyboardScreenSupport.h"

#include <gtest/gtest.h>

using namespace kiln;

namespace
{

class TextFieldFormGoneTest : public kiln::test::KeyboardScreenTest
{
};

TEST_P(TextFieldFormGoneTest, TheKeyboardClosesWithTheFieldAndTapsReachTheGameAgain)
{
    ui::TouchGroup* panel = ui::TouchGroup::create();
    ui::TextField* field = ui::TextField::create();
    ASSERT_NE(field, nullptr);
    field->setPosition(KLPoint(160, 240));
    panel->addWidget(field);
    form->addChild(panel);
    const KLWeakRef<ui::TextField> fieldRef(field);
    frame();

    // The player taps the field, in the middle of the 320 × 480 view.
    const EAGLTouch finger{1, 160, 240};
    platformView->touchesBegan(&finger, 1);
    platformView->touchesEnded(&finger, 1);
    formGoesWithTheKeyboardUp(fieldRef);
    EXPECT_EQ(taps, 1) << "the tap on the field was the panel's";
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFieldFormGoneTest, ::testing::ValuesIn(kiln::test::kEveryWayTheFormGoes),
                         ::testing::PrintToStringParamName());

} // namespace
