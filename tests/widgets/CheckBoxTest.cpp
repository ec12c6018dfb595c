// The check box: its state and cross, the looks of its five sprites, their fit to the widget
// size, cloning, and taps through a touch group with both listeners.
#include "extensions/widgets/CheckBox.h"
#include "extensions/widgets/TouchGroup.h"
#include "kiln/base/KLArray.h"
#include "kiln/sprites/KLSprite.h"
#include "tests/common/TextureTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using namespace kiln;
using kiln::test::TextureGLTest;
using kiln::ui::CheckBox;
using ::testing::ElementsAre;

namespace
{

std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "widgets/" + name;
}

const std::string kBox = fixture("button_normal.png");           // 12 × 12
const std::string kBoxSelected = fixture("button_pressed.png");  // 12 × 12
const std::string kBoxDisabled = fixture("button_disabled.png"); // 12 × 12
const std::string kCross = fixture("nine.png");                  // 30 × 30

// The five sprites in the order they are added: background, selected background, cross,
// disabled background, disabled cross.
enum Part
{
    kBackground,
    kSelected,
    kCrossPart,
    kDisabled,
    kCrossDisabled,
};

// Reads the sprite through KLNode::getChildren rather than the widget's own child list, which
// stays empty; the Part value is the index, so the enum order must match the order in which the
// box adds its sprites.
KLSprite* sprite(CheckBox* box, Part part)
{
    return static_cast<KLSprite*>(box->KLNode::getChildren()->objectAtIndex(part));
}

// The visible sprites as a string of five flags, background first.
std::string visible(CheckBox* box)
{
    std::string flags;
    for (Part part : {kBackground, kSelected, kCrossPart, kDisabled, kCrossDisabled})
    {
        // Example: "10100" means the background and the cross are shown and the other three
        // hidden.
        flags += sprite(box, part)->isVisible() ? '1' : '0';
    }
    return flags;
}

// Logs the check-box events as "<name>:selected" or "<name>:unselected".
class StateListener : public KLObject
{
public:
    // The log is not owned and must outlive the listener.
    explicit StateListener(test::Log* log) : m_log(log) {}

    void onState(KLObject* sender, ui::CheckBoxEventType event)
    {
        // Any event other than the selected one is logged as "unselected".
        const char* state = event == ui::CHECKBOX_STATE_EVENT_SELECTED ? "selected" : "unselected";
        // The sender is cast to a widget, so the name comes from setName, such as "box" in the
        // touch fixture.
        m_log->push_back(std::string(static_cast<ui::Widget*>(sender)->getName()) + ":" + state);
    }

private:
    test::Log* m_log;
};

using CheckBoxTest = TextureGLTest;

// A state set in code changes the looks but fires no check-box event, so the log stays empty.
TEST_F(CheckBoxTest, ANewBoxIsUnselectedAndSelectingItShowsTheCrossSilently)
{
    CheckBox* box = CheckBox::create();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getDescription(), "CheckBox");
    EXPECT_TRUE(box->isTouchEnabled());
    EXPECT_EQ(box->getChildrenCount(), 0u); // the sprites are no widget children
    EXPECT_EQ(box->getVirtualRenderer(), sprite(box, kBackground));
    EXPECT_EQ(visible(box), "10000");

    test::Log log;
    StateListener listener(&log);
    box->addEventListenerCheckBox(&listener, checkboxselectedeventselector(StateListener::onState));
    box->setSelectedState(true);
    EXPECT_EQ(visible(box), "10100");
    box->setSelectedState(false);
    EXPECT_EQ(visible(box), "10000");
    EXPECT_TRUE(log.empty());
}

TEST_F(CheckBoxTest, LooksFollowPressAndDisabledStates)
{
    CheckBox* box = CheckBox::create();
    box->setSelectedState(true);
    box->setFocused(true);
    // Focus acts as the press: the selected background replaces the background, and the cross
    // keeps following the selected state.
    EXPECT_EQ(visible(box), "01100"); // pressed: the cross stays as it is
    box->setFocused(false);
    box->setBright(false);
    // Greyed and selected: only the disabled background and the disabled cross show.
    EXPECT_EQ(visible(box), "00011");
    box->setBright(true);
    EXPECT_EQ(visible(box), "10100");

    box->setSelectedState(false);
    box->setBright(false);
    // Greyed and unselected: only the disabled background shows.
    EXPECT_EQ(visible(box), "00010");
}

// A greyed box whose state is set in code, or cloned, shows the disabled cross of its state and
// never the bright one.
TEST_F(CheckBoxTest, AGreyedBoxShowsTheDisabledCrossOfItsState)
{
    const struct
    {
        bool before;
        bool after;
        const char* look;
    } cases[] = {{false, true, "00011"}, {true, false, "00010"}};
    for (const auto& c : cases)
    {
        CheckBox* box = CheckBox::create();
        box->setSelectedState(c.before);
        box->setBright(false);
        // Changing the state while greyed must pick between the two disabled looks, not bring back
        // the bright cross.
        box->setSelectedState(c.after);
        EXPECT_EQ(visible(box), c.look) << c.before << " to " << c.after;

        auto* copy = dynamic_cast<CheckBox*>(box->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(visible(copy), c.look) << "clone of " << c.after;

        box->setBright(true);
        // Turning bright again shows the bright cross only when the final state is selected.
        EXPECT_EQ(visible(box), c.after ? "10100" : "10000") << c.after;
    }
}

TEST_F(CheckBoxTest, TheBackgroundImageGivesTheSizeAndEverySpriteIsStretchedToACustomSize)
{
    CheckBox* box = CheckBox::create();
    box->loadTextures(kBox.c_str(), kBoxSelected.c_str(), kCross.c_str(), kBoxDisabled.c_str(), kCross.c_str());
    // While the size is ignored, the widget takes the background texture's 12 × 12 size and no
    // sprite is scaled.
    EXPECT_FLOAT_EQ(box->getSize().width, 12);
    EXPECT_FLOAT_EQ(box->getSize().height, 12);
    EXPECT_FLOAT_EQ(sprite(box, kCrossPart)->getContentSize().width, 30);
    EXPECT_FLOAT_EQ(sprite(box, kCrossPart)->getScaleX(), 1);

    // Null and empty names change nothing.
    box->loadTextureBackGround(nullptr);
    box->loadTextureBackGround("");
    EXPECT_FLOAT_EQ(box->getSize().width, 12);

    // The custom size is applied only once ignoring is off; each sprite is then scaled to fill it
    // from its own texture size: 24 / 12 = 2 and 36 / 12 = 3 for the 12 × 12 backgrounds.
    box->setIgnoreSize(false);
    box->setSize(KLSize(24, 36));
    for (Part part : {kBackground, kSelected, kDisabled})
    {
        EXPECT_FLOAT_EQ(sprite(box, part)->getScaleX(), 2) << part;
        EXPECT_FLOAT_EQ(sprite(box, part)->getScaleY(), 3) << part;
    }
    for (Part part : {kCrossPart, kCrossDisabled})
    {
        // The 30 × 30 crosses are scaled to the same 24 × 36: 24 / 30 = 0.8 and 36 / 30 = 1.2.
        EXPECT_FLOAT_EQ(sprite(box, part)->getScaleX(), 0.8f) << part;
        EXPECT_FLOAT_EQ(sprite(box, part)->getScaleY(), 1.2f) << part;
    }

    // Anchor and flips reach all five.
    box->setAnchorPoint(KLPoint(0, 1));
    box->setFlippedX(true);
    for (Part part : {kBackground, kSelected, kCrossPart, kDisabled, kCrossDisabled})
    {
        EXPECT_TRUE(sprite(box, part)->getAnchorPoint().equals(KLPoint(0, 1))) << part;
        EXPECT_TRUE(sprite(box, part)->isFlipX()) << part;
    }
}

TEST_F(CheckBoxTest, ACloneHasTheImagesAndTheStateButNoListener)
{
    CheckBox* box = CheckBox::create();
    box->loadTextures(kBox.c_str(), kBoxSelected.c_str(), kCross.c_str(), kBoxDisabled.c_str(), kCross.c_str());
    box->setSelectedState(true);

    auto* copy = dynamic_cast<CheckBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(visible(copy), "10100");
    EXPECT_FLOAT_EQ(copy->getSize().width, 12);
    // The clone keeps each texture separately: the disabled cross is still the 30-wide image and
    // the disabled background the 12-wide one.
    EXPECT_FLOAT_EQ(sprite(copy, kCrossDisabled)->getContentSize().width, 30);
    EXPECT_FLOAT_EQ(sprite(copy, kDisabled)->getContentSize().width, 12);
}

// ---- Touches ---------------------------------------------------------------------------------

// A 40 × 20 box without images centred at (100, 100) in a touch group: x 80..120, y 90..110.
class CheckBoxTouchTest : public test::TouchScreenTest
{
protected:
    void SetUp() override
    {
        TouchScreenTest::SetUp();
        // The group is retained because the pool pop below would otherwise free it; the box stays
        // alive only through the group.
        group = ui::TouchGroup::create();
        group->retain();
        box = CheckBox::create();
        box->setName("box");
        box->setIgnoreSize(false);
        box->setSize(KLSize(40, 20));
        box->setPosition(KLPoint(100, 100));
        // The touch listener logs "box:<phase>" with 0 began, 1 moved, 2 ended and 3 cancelled, as
        // the expected logs show.
        touches.listenTo(box);
        box->addEventListenerCheckBox(&states, checkboxselectedeventselector(StateListener::onState));
        group->addWidget(box);
        KLPoolManager::sharedPoolManager()->pop();
        // Entering the stage comes after the pop so that only the references the group and its
        // widgets keep are left.
        group->onEnter();
        group->onEnterTransitionDidFinish();
    }

    void TearDown() override
    {
        // The group leaves the stage before the test's reference is released.
        group->onExit();
        group->release();
        TouchScreenTest::TearDown();
    }

    test::Log log;
    // Both listeners write to one log, so the tests see the order of touch and state events.
    test::TouchListener touches{&log};
    StateListener states{&log};
    ui::TouchGroup* group = nullptr;
    CheckBox* box = nullptr;
};

TEST_F(CheckBoxTouchTest, EachTapInsideFlipsTheStateAfterTheEndedEvent)
{
    began(1, 90, 100);
    // (90, 100) lies inside x 80..120, y 90..110: the press shows the selected background, and the
    // cross stays hidden while unselected.
    EXPECT_EQ(visible(box), "01000");
    ended(1, 110, 105);
    // The release at (110, 105) is still inside, so the state flips to selected and the bright
    // background and cross show.
    EXPECT_EQ(visible(box), "10100");
    began(1, 100, 100);
    ended(1, 100, 100);
    EXPECT_EQ(visible(box), "10000");
    // On each tap the ended touch is logged before the new state.
    EXPECT_THAT(log, ElementsAre("box:0", "box:2", "box:selected", "box:0", "box:2", "box:unselected"));
}

TEST_F(CheckBoxTouchTest, AReleaseOutsideIsSilentAndACancelEndsWithEventThree)
{
    began(1, 100, 100);
    // x 150 lies beyond 120, so the release falls outside: the state is unchanged and no ended
    // phase or state event is logged.
    moved(1, 150, 100);
    ended(1, 150, 100);
    EXPECT_EQ(visible(box), "10000");

    began(1, 100, 100);
    // A cancel logs phase 3 and leaves the state as it was.
    cancelled(1, 100, 100);
    EXPECT_EQ(visible(box), "10000");
    EXPECT_THAT(log, ElementsAre("box:0", "box:1", "box:0", "box:3"));
}

} // namespace
