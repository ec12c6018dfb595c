// A form whose name field has the keyboard goes without the field letting it go: the keyboard
// closes with the field, and the player's taps reach the game again.

#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/labels/KLTextFieldTTF.h"
#include "tests/common/KeyboardScreenSupport.h"

#include <gtest/gtest.h>

using namespace kiln;
using kiln::test::FormGoes;

namespace
{

class FormGoneWithKeyboardTest : public kiln::test::KeyboardScreenTest
{
};

TEST_P(FormGoneWithKeyboardTest, TheKeyboardClosesWithTheFieldAndTapsReachTheGameAgain)
{
    auto* field = new KLTextFieldTTF();
    ASSERT_TRUE(field->initWithString("", "Helvetica", 20.0f));
    form->addChild(field);
    const KLWeakRef<KLTextFieldTTF> fieldRef(field);
    field->release();
    ASSERT_TRUE(field->attachWithIME());
    formGoesWithTheKeyboardUp(fieldRef);
    // Nothing holds the keyboard: typing reaches no one.
    KLIMEDispatcher::sharedDispatcher()->dispatchInsertText("x", 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormGoneWithKeyboardTest,
                         ::testing::Values(FormGoes::RemovedFromParent, FormGoes::SceneReplaced),
                         ::testing::PrintToStringParamName());

} // namespace
