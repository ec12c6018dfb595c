// A layout file's UI animation played as a screen plays the animation of a dialog it loaded:
// through the director's scheduler, stopped after a speed change, and asked for again by name
// after the dialog has gone.
#include "extensions/Loom/action/ActionManager.h"
#include "extensions/Loom/action/ActionNode.h"
#include "extensions/Loom/action/ActionObject.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/nodes/KLNode.h"
#include "tests/loom/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace kiln;
using namespace kiln::test;
using kiln::extension::ActionManager;
using kiln::extension::ActionNode;
using kiln::extension::ActionObject;

namespace
{

// dialog.json: "box" moves from x 0 to x 100 and "ok" fades from 0 to 250, both over ten frames
// of its "popup" list (1 s at the file's unit time of 0.1 s).
class LayoutAnimationTest : public LayoutFileTest
{
protected:
    void SetUp() override
    {
        LayoutFileTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        screen = KLNode::create();
        screen->retain();
        screen->onEnter();
        dialog = load("dialog.json");
        ASSERT_NE(dialog, nullptr);
        screen->addChild(dialog);
        box = find<ui::Widget>(dialog, "box");
        ok = find<ui::Widget>(dialog, "ok");
        ASSERT_NE(popup(), nullptr);
    }

    void TearDown() override
    {
        if (screen != nullptr)
        {
            screen->onExit();
            screen->cleanup();
            screen->release();
        }
        LayoutFileTest::TearDown();
    }

    static ActionObject* popup() { return ActionManager::sharedManager()->getActionByName("dialog.json", "popup"); }

    static void forEachNode(void (ActionNode::*operation)())
    {
        KLArray* nodes = popup()->getActionNodes();
        for (unsigned int i = 0; i < nodes->count(); ++i)
        {
            (static_cast<ActionNode*>(nodes->objectAtIndex(i))->*operation)();
        }
    }

    // Plays the list and runs its first frame, which, as the first step of every interval
    // action, counts no time.
    static void play()
    {
        forEachNode(&ActionNode::playAction);
        KLDirector::sharedDirector()->getScheduler()->update(0.0f);
    }
    static void stop() { forEachNode(&ActionNode::stopAction); }

    static void runFrames(float seconds)
    {
        const float frame = 0.125f;
        for (float run = 0.0f; run < seconds; run += frame)
        {
            KLDirector::sharedDirector()->getScheduler()->update(frame);
        }
    }

    void expectAt(float x, int opacity)
    {
        EXPECT_NEAR(box->getPosition().x, x, 0.05f);
        EXPECT_NEAR(ok->getOpacity(), opacity, 1);
    }

    KLNode* screen = nullptr;
    ui::Widget* dialog = nullptr;
    ui::Widget* box = nullptr;
    ui::Widget* ok = nullptr;
};

} // namespace

TEST_F(LayoutAnimationTest, StopAfterASpeedChangeStopsWhatTheLastPlayStarted)
{
    play();
    runFrames(0.25f);
    expectAt(25.0f, 62);

    // Half the speed while it plays: the play goes on as it started until it is stopped.
    popup()->setUnitTime(0.2f);
    EXPECT_FALSE(static_cast<ActionNode*>(popup()->getActionNodes()->objectAtIndex(0))->isActionDone());
    stop();
    runFrames(0.25f);
    expectAt(25.0f, 62);

    // Played again, the list runs once, over its new 2 s, and stops where it is stopped.
    play();
    runFrames(0.25f);
    expectAt(12.5f, 31);
    stop();
    runFrames(1.0f);
    expectAt(12.5f, 31);
}

// A popup's button tapped twice: the second play starts the list afresh in place of the first,
// and a stop then leaves the widgets where it found them.
TEST_F(LayoutAnimationTest, PlayingAgainWhileItPlaysRestartsItAndStopStopsIt)
{
    play();
    runFrames(0.25f);
    expectAt(25.0f, 62);

    play();
    runFrames(0.25f);
    expectAt(25.0f, 62);
    stop();
    runFrames(1.0f);
    expectAt(25.0f, 62);

    // Played twice and left to run, it ends where the list ends, once.
    play();
    play();
    runFrames(0.5f);
    expectAt(50.0f, 125);
    runFrames(1.0f);
    expectAt(100.0f, 250);
    EXPECT_TRUE(static_cast<ActionNode*>(popup()->getActionNodes()->objectAtIndex(0))->isActionDone());
}

namespace
{

// What a screen may still do with the list of a dialog it closed.
struct AfterClose
{
    const char* name;
    void (*use)(ActionNode* node);
};

void PrintTo(const AfterClose& c, std::ostream* os)
{
    *os << c.name;
}

class ClosedDialogAnimationTest : public LayoutAnimationTest, public testing::WithParamInterface<AfterClose>
{
};

} // namespace

TEST_P(ClosedDialogAnimationTest, IsUnboundOnceTheDialogHasGone)
{
    play();
    runFrames(0.5f);
    expectAt(50.0f, 125);

    // Closed while its animation plays; the load's autorelease goes with the frame.
    dialog->removeFromParent();
    KLPoolManager::sharedPoolManager()->pop();
    runFrames(0.25f);

    // The list is still handed out by name; its nodes no longer reach any widget.
    ActionObject* kept = popup();
    ASSERT_NE(kept, nullptr);
    KLArray* nodes = kept->getActionNodes();
    ASSERT_EQ(nodes->count(), 2u);
    for (unsigned int i = 0; i < nodes->count(); ++i)
    {
        auto* node = static_cast<ActionNode*>(nodes->objectAtIndex(i));
        GetParam().use(node);
        EXPECT_EQ(node->getTarget(), nullptr) << i;
        EXPECT_EQ(node->getTargetNode(), nullptr) << i;
        EXPECT_EQ(node->buildCombinedAction(), nullptr) << i;
        EXPECT_TRUE(node->isActionDone()) << i;
    }
    runFrames(0.5f);
}

INSTANTIATE_TEST_SUITE_P(Uses, ClosedDialogAnimationTest,
                         testing::Values(AfterClose{"stop", [](ActionNode* node) { node->stopAction(); }},
                                         AfterClose{"play", [](ActionNode* node) { node->playAction(); }},
                                         // Between the two frames of each list: the step still tells it found the time.
                                         AfterClose{"step",
                                                    [](ActionNode* node) { EXPECT_TRUE(node->updateToTime(0.5f)); }}),
                         [](const testing::TestParamInfo<AfterClose>& info) { return std::string(info.param.name); });
