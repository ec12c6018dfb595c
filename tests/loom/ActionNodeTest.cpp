#include "extensions/Loom/action/ActionNode.h"
#include "extensions/Loom/action/ActionFrame.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/base/KLArray.h"
#include "tests/loom/ActionTestSupport.h"

#include <gtest/gtest.h>

using namespace kiln;
using namespace kiln::extension;
using kiln::test::ActionTreeTest;
using kiln::test::parseJson;

namespace
{

class ActionNodeTest : public ActionTreeTest
{
protected:
    // A node read from the JSON text and bound to the test tree, with no unit time set yet.
    ActionNode* read(const std::string& text, KLObject* bindTo = nullptr)
    {
        rapidjson::Document document;
        parseJson(document, text);
        auto* node = new ActionNode();
        node->autorelease();
        node->loadFromJson(document, bindTo != nullptr ? bindTo : root);
        return node;
    }

    static ActionFrame* frameOf(ActionNode* node, int kind, unsigned int index)
    {
        return static_cast<ActionFrame*>(node->getFrameList(kind)->objectAtIndex(index));
    }
    static unsigned int countOf(ActionNode* node, int kind) { return node->getFrameList(kind)->count(); }
};

} // namespace

TEST_F(ActionNodeTest, FrameItemsGiveOneFramePerDecidingKey)
{
    ActionNode* node = read(R"({"ActionTag": 11, "actionframelist": [
        {"frameid": 7, "tweenType": 2, "tweenParameter": [1, "x", 3], "positionx": 4, "scalex": 2, "opacity": 300},
        {"frameid": 9, "positiony": 5, "scaley": 3, "colorg": 1},
        {"frameid": 12, "rotation": -30.5, "colorr": 256, "colorg": -1},
        {"frameid": 13, "positionx": null}
    ]})");
    EXPECT_EQ(node->getActionTag(), 11);
    EXPECT_EQ(countOf(node, kActionFrameMove), 2u);
    EXPECT_EQ(countOf(node, kActionFrameScale), 1u);
    EXPECT_EQ(countOf(node, kActionFrameRotate), 1u);
    EXPECT_EQ(countOf(node, kActionFrameTint), 1u);
    EXPECT_EQ(countOf(node, kActionFrameFade), 1u);

    auto* move = static_cast<ActionMoveFrame*>(frameOf(node, kActionFrameMove, 0));
    EXPECT_EQ(move->getFrameIndex(), 7);
    EXPECT_EQ(move->getEasingType(), 2);
    EXPECT_EQ(move->getEasingParameters(), (std::vector<float>{1.0f, 0.0f, 3.0f}));
    EXPECT_EQ(move->getPosition().x, 4.0f);
    EXPECT_EQ(move->getPosition().y, 0.0f);
    // The scale Y that the item lacks reads 0, not the frame's default 1.
    auto* scale = static_cast<ActionScaleFrame*>(frameOf(node, kActionFrameScale, 0));
    EXPECT_EQ(scale->getScaleX(), 2.0f);
    EXPECT_EQ(scale->getScaleY(), 0.0f);
    EXPECT_EQ(scale->getFrameIndex(), 7);
    EXPECT_EQ(scale->getEasingType(), 2);
    EXPECT_EQ(static_cast<ActionFadeFrame*>(frameOf(node, kActionFrameFade, 0))->getOpacity(), 300.0f);

    auto* rotation = static_cast<ActionRotationFrame*>(frameOf(node, kActionFrameRotate, 0));
    EXPECT_EQ(rotation->getRotation(), -30.5f);
    EXPECT_EQ(rotation->getFrameIndex(), 12);
    EXPECT_EQ(rotation->getEasingType(), 0);
    EXPECT_TRUE(rotation->getEasingParameters().empty());
    const klColor3B& color = static_cast<ActionTintFrame*>(frameOf(node, kActionFrameTint, 0))->getColor();
    EXPECT_EQ(color.r, 0);
    EXPECT_EQ(color.g, 255);
    EXPECT_EQ(color.b, 0);
    // A null deciding key still names the kind; its value reads 0.
    EXPECT_EQ(frameOf(node, kActionFrameMove, 1)->getFrameIndex(), 13);
    EXPECT_EQ(node->getFirstFrameIndex(), 7);
    EXPECT_EQ(node->getLastFrameIndex(), 13);
}

TEST_F(ActionNodeTest, BindingTakesTheFirstTaggedWidgetInPreOrder)
{
    EXPECT_EQ(read(R"({"ActionTag": 11})")->getTarget(), mover);
    EXPECT_EQ(read(R"({"ActionTag": 0})")->getTarget(), root);
    EXPECT_EQ(read(R"({})")->getTarget(), root);
    EXPECT_EQ(read(R"({"ActionTag": 11})", panel)->getTarget(), mover);
    EXPECT_EQ(read(R"({"ActionTag": 11})", spinner)->getTarget(), nullptr);
    // A root that is no widget binds nothing.
    EXPECT_EQ(read(R"({"ActionTag": 11})", KLNode::create())->getTarget(), nullptr);

    ActionNode* node = read(R"({"ActionTag": 12})");
    node->setTarget(decoy);
    node->bindTargetFromRoot(panel);
    EXPECT_EQ(node->getTarget(), decoy);
    EXPECT_EQ(node->getTargetNode(), decoy);
    node->setTarget(KLArray::create());
    EXPECT_EQ(node->getTargetNode(), nullptr);
}

TEST_F(ActionNodeTest, SegmentsLastTheirIndexDifferenceInUnitTimes)
{
    ActionNode* node = read(R"({"ActionTag": 11, "actionframelist": [
        {"frameid": 0, "positionx": 0}, {"frameid": 10, "positionx": 10}, {"frameid": 30, "positionx": 30},
        {"frameid": 5, "rotation": 0}, {"frameid": 6, "rotation": 90}, {"frameid": 8, "rotation": 450}]})");
    node->setUnitTime(0.1f);
    auto* combined = dynamic_cast<KLFiniteTimeAction*>(node->buildCombinedAction());
    ASSERT_NE(combined, nullptr);
    EXPECT_NEAR(combined->getDuration(), 3.0f, 1e-5f);
    EXPECT_EQ(node->getFirstFrameIndex(), 0);
    EXPECT_EQ(node->getLastFrameIndex(), 30);

    // 0 -> 90 -> 450 turns a full extra circle: the later segments rotate by the difference.
    // The turn is keyed from frame 5, so it waits until 0.5 s.
    node->playAction();
    startClock();
    advanceTo(0.25f);
    EXPECT_EQ(decoy->getPosition().x, 0.0f);
    EXPECT_EQ(mover->getRotation(), 0.0f);
    EXPECT_NEAR(mover->getPosition().x, 2.5f, 0.01f);
    advanceTo(0.75f);
    EXPECT_NEAR(mover->getRotation(), 360.0f, 0.5f);
    EXPECT_NEAR(mover->getPosition().x, 7.5f, 0.01f);
    advanceTo(2.0f);
    EXPECT_NEAR(mover->getRotation(), 450.0f, 1e-3f);
    EXPECT_NEAR(mover->getPosition().x, 20.0f, 0.01f);
    EXPECT_FALSE(node->isActionDone());
    advanceTo(3.25f);
    EXPECT_NEAR(mover->getPosition().x, 30.0f, 1e-3f);
    EXPECT_TRUE(node->isActionDone());
}

TEST_F(ActionNodeTest, UpdateToTimeSetsTheStateAtATime)
{
    ActionNode* node = read(R"({"ActionTag": 11, "actionframelist": [
        {"frameid": 10, "positionx": 10, "positiony": 1},
        {"frameid": 20, "positionx": 30, "positiony": 3, "tweenType": 4}]})");
    node->setUnitTime(0.1f);
    const struct
    {
        float time;
        bool result;
        float x;
    } cases[] = {
        {0.5f, false, 10.0f},  // before the first frame: at the first frame
        {1.0f, true, 10.0f},   // at a frame
        {1.5f, true, 15.0f},   // between: the second frame at progress 0.5, quadratic in -> 0.25
        {2.0f, true, 30.0f},   // at the last frame
        {1.75f, true, 21.25f}, // 0.75 eased to 0.5625
    };
    for (const auto& row : cases)
    {
        mover->setPosition(KLPoint(-100.0f, -100.0f));
        EXPECT_EQ(node->updateToTime(row.time), row.result) << row.time;
        EXPECT_NEAR(mover->getPosition().x, row.x, 1e-3f) << row.time;
    }
    // After every frame the list holds its last frame; the result is left as no list decided.
    mover->setPosition(KLPoint(-100.0f, -100.0f));
    EXPECT_FALSE(node->updateToTime(5.0f));
    EXPECT_EQ(mover->getPosition().x, 30.0f);
}

// A widget stepped once per tick reaches the end of each track, also when no tick lands on its
// last frame: here the fade ends at 0.5 s and the move at 1 s, the ticks fall every 0.4 s.
TEST_F(ActionNodeTest, SteppingPastATracksEndLeavesItsLastFrame)
{
    ActionNode* node = read(R"({"ActionTag": 11, "actionframelist": [
        {"frameid": 0, "positionx": 0, "opacity": 0}, {"frameid": 5, "opacity": 255},
        {"frameid": 10, "positionx": 100}]})");
    node->setUnitTime(0.1f);
    const struct
    {
        float time;
        float x;
        int opacity;
    } ticks[] = {{0.4f, 40.0f, 204}, {0.8f, 80.0f, 255}, {1.2f, 100.0f, 255}};
    for (const auto& tick : ticks)
    {
        node->updateToTime(tick.time);
        EXPECT_NEAR(mover->getPosition().x, tick.x, 1e-3f) << tick.time;
        EXPECT_EQ(mover->getOpacity(), tick.opacity) << tick.time;
    }
}

// A track keyed later than frame 0 holds its first frame's value until that frame's time, as
// stepping to a time reads it: a move keyed after a fade runs after it, and a staggered widget
// starts and ends late.
TEST_F(ActionNodeTest, PlayedTracksStartAtTheirFirstFrame)
{
    ActionNode* node = read(R"({"ActionTag": 11, "actionframelist": [
        {"frameid": 0, "opacity": 0}, {"frameid": 10, "opacity": 255, "positionx": 0},
        {"frameid": 20, "positionx": 100}]})");
    node->setUnitTime(0.1f);
    ActionNode* staggered = read(R"({"ActionTag": 12, "actionframelist": [
        {"frameid": 20, "scalex": 1, "scaley": 1}, {"frameid": 30, "scalex": 3, "scaley": 3}]})");
    staggered->setUnitTime(0.1f);
    mover->setPosition(KLPoint(-50.0f, 0.0f));
    spinner->setScale(5.0f);
    node->playAction();
    staggered->playAction();
    const struct
    {
        float time;
        float x;
        int opacity;
        float scale;
        bool moverDone;
        bool spinnerDone;
    } rows[] = {
        {0.5f, 0.0f, 127, 1.0f, false, false},
        {1.5f, 50.0f, 255, 1.0f, false, false},
        {2.5f, 100.0f, 255, 2.0f, true, false},
        {3.25f, 100.0f, 255, 3.0f, true, true},
    };
    startClock();
    for (const auto& row : rows)
    {
        advanceTo(row.time);
        SCOPED_TRACE(row.time);
        EXPECT_NEAR(mover->getPosition().x, row.x, 0.01f);
        EXPECT_NEAR(mover->getOpacity(), row.opacity, 1);
        EXPECT_NEAR(spinner->getScaleX(), row.scale, 1e-3f);
        EXPECT_EQ(node->isActionDone(), row.moverDone);
        EXPECT_EQ(staggered->isActionDone(), row.spinnerDone);
    }
}

TEST_F(ActionNodeTest, AnUnboundNodeBuildsAndPlaysNothing)
{
    ActionNode* node = read(R"({"ActionTag": 99, "actionframelist": [{"frameid": 0, "opacity": 0}]})");
    node->setUnitTime(0.1f);
    EXPECT_EQ(node->getTarget(), nullptr);
    EXPECT_EQ(node->buildCombinedAction(), nullptr);
    node->playAction();
    node->stopAction();
    EXPECT_TRUE(node->isActionDone());
    EXPECT_FALSE(node->updateToTime(0.5f));
    EXPECT_TRUE(node->updateToTime(0.0f));

    // Bound but without frames: no action either.
    ActionNode* empty = read(R"({"ActionTag": 11})");
    empty->setUnitTime(0.1f);
    EXPECT_EQ(empty->buildCombinedAction(), nullptr);
    empty->playAction();
    EXPECT_TRUE(empty->isActionDone());
    EXPECT_EQ(empty->getFirstFrameIndex(), 0);
    EXPECT_EQ(empty->getLastFrameIndex(), 0);
}

TEST_F(ActionNodeTest, RebuildingReleasesTheCombinedAction)
{
    ActionNode* node = read(R"({"ActionTag": 11, "actionframelist": [{"frameid": 0, "positionx": 1},
        {"frameid": 10, "positionx": 2}]})");
    node->setUnitTime(0.1f);
    KLAction* first = node->buildCombinedAction();
    first->retain();
    const unsigned int held = first->retainCount();
    node->setUnitTime(0.2f);
    EXPECT_EQ(first->retainCount(), held - 1);
    first->release();

    // While played, a rebuild drops the node's combined action; the play keeps its own.
    KLAction* played = node->buildCombinedAction();
    node->playAction();
    played->retain();
    const unsigned int before = played->retainCount();
    node->setUnitTime(0.1f);
    EXPECT_EQ(played->retainCount(), before - 1);
    played->release();
}

TEST_F(ActionNodeTest, NodesDieCleanWhilePlayingAndAfterTheirWidget)
{
    const char* text = R"({"ActionTag": 12, "actionframelist": [{"frameid": 0, "scalex": 1, "scaley": 1},
        {"frameid": 20, "scalex": 3, "scaley": 3}]})";
    {
        ActionNode* node = read(text);
        node->retain();
        node->setUnitTime(0.1f);
        node->playAction();
        startClock();
        advanceTo(1.0f);
        node->release(); // the autorelease pool still holds one reference
        KLPoolManager::sharedPoolManager()->pop();
        // The action manager keeps what it runs; the widget reaches the end.
        advanceTo(2.25f);
        EXPECT_NEAR(spinner->getScaleX(), 3.0f, 1e-4f);
    }
    {
        // The widget goes first; the node, which never retained it, is destroyed after.
        ui::Widget* lone = test::addWidget(nullptr, "lone", 12);
        lone->retain();
        ActionNode* node = read(text, lone);
        node->retain();
        node->setUnitTime(0.1f);
        node->playAction();
        node->stopAction();
        KLPoolManager::sharedPoolManager()->pop();
        lone->release();
        node->release();
    }
}
