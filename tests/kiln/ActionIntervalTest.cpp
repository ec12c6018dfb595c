/*
 * Tests the timed actions (fades, rotations, moves, scales, tints and delays) on a colour-capable
 * node or a plain one. Most tests drive step or update directly; one runs the action through an
 * action manager. runToEnd steps an action as a manager would until it reports done, and returns
 * the step count so tests can check when it finishes. Parameterised suites cover the angle
 * arithmetic of rotate-to and the byte arithmetic of opacity and tint. TearDown drains the shared
 * autorelease pool, which frees the actions that create() returned.
 */
#include "kiln/actions/KLActionInterval.h"
#include "kiln/actions/KLActionManager.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/nodes/KLNodeRGBA.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

using namespace kiln;

namespace
{

// Records every opacity it is given.
class OpacityLog : public KLNodeRGBA
{
public:
    // Each value is logged before being passed on, so the test sees every opacity the fade set, in
    // order.
    void setOpacity(GLubyte opacity) override
    {
        values.push_back(opacity);
        KLNodeRGBA::setOpacity(opacity);
    }
    std::vector<int> values;
};

class ActionIntervalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        node = new KLNodeRGBA();
        node->init();
        plain = new KLNode();
        plain->init();
    }
    void TearDown() override
    {
        node->release();
        plain->release();
        KLPoolManager::sharedPoolManager()->pop();
    }

    // Starts `action` on `target` and steps it by `dt` until it is done, as the action
    // manager would; returns the number of steps.
    static int runToEnd(KLActionInterval* action, KLNode* target, float dt)
    {
        action->startWithTarget(target);
        int steps = 0;
        do
        {
            action->step(dt);
            ++steps;
        } while (!action->isDone() && steps < 100000);
        // stop clears the action's target, as the manager does when an action finishes, before the
        // caller reuses the node or the action.
        action->stop();
        return steps;
    }

    KLNodeRGBA* node = nullptr;
    KLNode* plain = nullptr;
};

uint32_t bitsOf(float value)
{
    uint32_t bits = 0;
    // memcpy reads the float's raw bits without reinterpreting a pointer, so values are compared
    // by their exact representation.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST_F(ActionIntervalTest, FadeInThroughTheManagerStartsAtZeroAndEndsAtExactlyFullOpacity)
{
    OpacityLog* target = new OpacityLog();
    target->init();
    KLActionManager* manager = new KLActionManager();
    KLFadeIn* fade = KLFadeIn::create(0.8f);
    manager->addAction(fade, target, false);

    int steps = 0;
    // The manager clears the fade's target when it removes the finished action, which ends the
    // loop; the count caps it at 100 frames.
    while (fade->getTarget() != nullptr && steps < 100)
    {
        manager->update(1.0f / 30.0f);
        ++steps;
    }

    // 0, then about 255 * k / 24 for each further step, the last one exactly 255, then removed.
    ASSERT_GE(target->values.size(), 25u);
    // 0.8 seconds at 1/30 per frame is 24 frames of time, and the first frame counts none and sets
    // 0, giving 25 values; the bound allows one more for rounding in the summed frame times.
    ASSERT_LE(target->values.size(), 26u);
    EXPECT_EQ(target->values.front(), 0);
    EXPECT_EQ(target->values.back(), 255);
    for (size_t k = 1; k + 1 < target->values.size(); ++k)
    {
        // Step k has seen k/30 of 0.8 seconds, that is k/24 of the way: step 12 expects about
        // 127.5, within 1.
        EXPECT_NEAR(target->values[k], 255.0 * k / 24.0, 1.0) << "step " << k;
        EXPECT_GE(target->values[k], target->values[k - 1]);
    }
    EXPECT_EQ(fade->retainCount(), 1u); // only the pool holds it: the manager let go
    manager->release();
    target->release();
}

TEST_F(ActionIntervalTest, ZeroDurationIsStoredAsEpsilonAndFinishesAtTheSecondStep)
{
    std::vector<KLActionInterval*> kinds = {KLDelayTime::create(0), KLFadeIn::create(0), KLRotateBy::create(0, 90),
                                            KLMoveBy::create(0, KLPoint(1, 1)), KLScaleTo::create(0, 2, 2)};
    for (KLActionInterval* action : kinds)
    {
        // Comparing raw bits requires the exact stored duration for every kind.
        EXPECT_EQ(bitsOf(action->getDuration()), 0x34000000u);
        action->startWithTarget(node);
        // The first step counts no time whatever its dt, so the action is updated with 0 and is
        // not yet done.
        action->step(0.5f);
        EXPECT_FALSE(action->isDone()); // updated with 0
        // One epsilon of elapsed time reaches the stored duration, so progress reaches 1 and the
        // action is done.
        action->step(0.0f + FLT_EPSILON);
        EXPECT_TRUE(action->isDone());
    }
    // Only the rotate and the scale touch these properties, and each ended at its full value: 0
    // plus 90, and scale 2.
    EXPECT_EQ(node->getRotation(), 90.0f);
    EXPECT_EQ(node->getScaleX(), 2.0f);
}

TEST_F(ActionIntervalTest, FirstStepCountsNoTimeAndProgressIsClamped)
{
    KLRotateBy* rotate = KLRotateBy::create(1.0f, 100.0f);
    rotate->startWithTarget(node);
    // The first step's 5 seconds are ignored. The next 0.25 of 1 second turns 25 of 100 degrees.
    // The elapsed 5.25 then clamps progress to 1, giving exactly 100.
    rotate->step(5.0f);
    EXPECT_EQ(node->getRotation(), 0.0f);
    rotate->step(0.25f);
    EXPECT_FLOAT_EQ(node->getRotation(), 25.0f);
    rotate->step(5.0f);
    EXPECT_FLOAT_EQ(node->getRotation(), 100.0f);
    EXPECT_TRUE(rotate->isDone());
}

struct RotateToCase
{
    float from;
    float to;
    float expectedStart; // the start angle after reduction modulo 360
    // The signed turn expected from expectedStart; the end angle is start plus turn.
    float expectedTurn;
};

void PrintTo(const RotateToCase& c, std::ostream* os)
{
    *os << c.from << " to " << c.to;
}

class RotateToTest : public ActionIntervalTest, public ::testing::WithParamInterface<RotateToCase>
{
};

TEST_P(RotateToTest, TurnsTheShorterWayWithOneCorrection)
{
    const RotateToCase c = GetParam();
    // X and Y are set separately and both checked, so each axis must get the same reduction and
    // turn.
    node->setRotationX(c.from);
    node->setRotationY(c.from);
    KLRotateTo* rotate = KLRotateTo::create(1.0f, c.to);
    rotate->startWithTarget(node);
    rotate->update(0.5f);
    EXPECT_FLOAT_EQ(node->getRotationX(), c.expectedStart + c.expectedTurn / 2);
    EXPECT_FLOAT_EQ(node->getRotationY(), c.expectedStart + c.expectedTurn / 2);
    rotate->update(1.0f);
    EXPECT_FLOAT_EQ(node->getRotationX(), c.expectedStart + c.expectedTurn);
    EXPECT_FLOAT_EQ(node->getRotationY(), c.expectedStart + c.expectedTurn);
}

// The turn is measured from the reduced start. From 350 to 10 it is 20, and from 370 (reduced to
// 10) to 0 it is -10. For -350 to 0 the difference is 350, past 180, so one 360 is taken off,
// giving -10. Exactly 180 and -180 are kept. For 0 to 720 the difference is 720, and one
// correction leaves 360, not 0.
INSTANTIATE_TEST_SUITE_P(Angles, RotateToTest,
                         ::testing::Values(RotateToCase{350, 10, 350, 20}, RotateToCase{-350, 0, -350, -10},
                                           RotateToCase{0, 180, 0, 180}, RotateToCase{0, -180, 0, -180},
                                           RotateToCase{0, 720, 0, 360}, RotateToCase{370, 0, 10, -10},
                                           RotateToCase{90, 45, 90, -45}),
                         [](const ::testing::TestParamInfo<RotateToCase>& info)
                         { return "Case" + std::to_string(info.index); });

TEST_F(ActionIntervalTest, TwoMovesOnOneNodeAddUp)
{
    KLMoveBy* right = KLMoveBy::create(1.0f, KLPoint(10, 0));
    KLMoveBy* up = KLMoveBy::create(1.0f, KLPoint(0, 20));
    right->startWithTarget(node);
    up->startWithTarget(node);
    // Each move adds only the change in its own offset since its last update, so two moves from
    // the same point sum: progress 0.5 gives 5 and 10, then 1 gives 10 and 20.
    for (float t : {0.0f, 0.5f})
    {
        right->update(t);
        up->update(t);
    }
    EXPECT_FLOAT_EQ(node->getPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(node->getPosition().y, 10.0f);
    right->update(1.0f);
    up->update(1.0f);
    EXPECT_FLOAT_EQ(node->getPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(node->getPosition().y, 20.0f);
}

TEST_F(ActionIntervalTest, MoveToKeepsWhatOtherCodeMovedDuringTheMove)
{
    node->setPosition(KLPoint(0, 0));
    KLMoveTo* move = KLMoveTo::create(1.0f, KLPoint(100, 0));
    move->startWithTarget(node);
    move->update(0.5f);
    // The move-to adds only its own change from half-way to the end, so the 5 added to y in
    // between stays.
    node->setPosition(node->getPositionX(), node->getPositionY() + 5);
    move->update(1.0f);
    EXPECT_FLOAT_EQ(node->getPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(node->getPosition().y, 5.0f);
}

TEST_F(ActionIntervalTest, StartingAgainBeginsFromTheNewTargetsState)
{
    KLScaleTo* scale = KLScaleTo::create(1.0f, 3.0f, 5.0f);
    node->setScale(1.0f);
    runToEnd(scale, node, 0.5f);
    EXPECT_EQ(node->getScaleX(), 3.0f);
    EXPECT_EQ(node->getScaleY(), 5.0f);

    plain->setScale(2.0f);
    // Restarting on a new target reads that target's scale as the start: from 2 toward 3 and 5,
    // half-way gives 2.5 and 3.5.
    scale->startWithTarget(plain);
    scale->update(0.5f);
    EXPECT_FLOAT_EQ(plain->getScaleX(), 2.5f);
    EXPECT_FLOAT_EQ(plain->getScaleY(), 3.5f);
}

struct ColourCase
{
    const char* name;
    std::function<KLActionInterval*()> make;
    GLubyte startOpacity;
    klColor3B startColour;
    float t;
    int opacity;      // expected opacity after update(t)
    klColor3B colour; // expected colour after update(t)
};

void PrintTo(const ColourCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColourValueTest : public ActionIntervalTest, public ::testing::WithParamInterface<ColourCase>
{
};

TEST_P(ColourValueTest, TruncatesAndKeepsTheLowByte)
{
    const ColourCase& c = GetParam();
    // Set before the action starts, because start reads these as the from values.
    node->setOpacity(c.startOpacity);
    node->setColor(c.startColour);
    KLActionInterval* action = c.make();
    action->startWithTarget(node);
    action->update(c.t);
    EXPECT_EQ(node->getOpacity(), c.opacity);
    EXPECT_EQ(node->getColor().r, c.colour.r);
    EXPECT_EQ(node->getColor().g, c.colour.g);
    EXPECT_EQ(node->getColor().b, c.colour.b);
}

const klColor3B kGrey = {100, 100, 100};

// Worked values: 255 times 1/3 is 85; 255 times 0.75 is 191.25, cut to 191; 200 plus half of -100
// is 150; 255 times 0.3 is 76.5, cut to 76; 255 times 1.1 is 280.5, cut to 280, whose low byte is
// 24; 255 times -0.1 is -25.5, cut to -25, whose low byte is 231; tinting 100 half-way toward 200,
// 0 and 101 gives 150, 50 and 100.5, cut to 100.
INSTANTIATE_TEST_SUITE_P(
    Values, ColourValueTest,
    ::testing::Values(
        ColourCase{"FadeInThird", [] { return KLFadeIn::create(1); }, 7, kGrey, 1.0f / 3, 85, kGrey},
        ColourCase{"FadeInEnd", [] { return KLFadeIn::create(1); }, 7, kGrey, 1.0f, 255, kGrey},
        ColourCase{"FadeOutQuarter", [] { return KLFadeOut::create(1); }, 7, kGrey, 0.25f, 191, kGrey},
        ColourCase{"FadeOutEnd", [] { return KLFadeOut::create(1); }, 7, kGrey, 1.0f, 0, kGrey},
        ColourCase{"FadeToDown", [] { return KLFadeTo::create(1, 100); }, 200, kGrey, 0.5f, 150, kGrey},
        ColourCase{"FadeToUpTruncated", [] { return KLFadeTo::create(1, 255); }, 0, kGrey, 0.3f, 76, kGrey},
        ColourCase{"FadeToOvershootWraps", [] { return KLFadeTo::create(1, 255); }, 0, kGrey, 1.1f, 24, kGrey},
        ColourCase{"FadeInUndershootWraps", [] { return KLFadeIn::create(1); }, 7, kGrey, -0.1f, 231, kGrey},
        ColourCase{"TintHalf", [] { return KLTintTo::create(1, 200, 0, 101); }, 255, kGrey, 0.5f, 255,
                   klColor3B{150, 50, 100}},
        ColourCase{"TintEnd", [] { return KLTintTo::create(1, 200, 0, 101); }, 255, kGrey, 1.0f, 255,
                   klColor3B{200, 0, 101}}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST_F(ActionIntervalTest, ColourKindsOnAPlainNodeDoNothingAndFinish)
{
    for (KLActionInterval* action :
         std::vector<KLActionInterval*>{KLFadeTo::create(0.5f, 10), KLFadeIn::create(0.5f), KLFadeOut::create(0.5f),
                                        KLTintTo::create(0.5f, 1, 2, 3)})
    {
        // With a 0.5 second duration and 0.25 steps, the first step counts no time, the second
        // reaches 0.25 and the third 0.5, which finishes. That makes three steps, even though the
        // plain node has no colour to change.
        EXPECT_EQ(runToEnd(action, plain, 0.25f), 3);
    }
}

TEST_F(ActionIntervalTest, CopiesAreUnstartedAndKeepTheirSettings)
{
    KLMoveBy* move = KLMoveBy::create(2.0f, KLPoint(4, 6));
    move->setTag(42);
    move->startWithTarget(node);
    // Steps half of the two seconds, so the original is mid-run when it is copied.
    move->step(0);
    move->step(1.0f);

    // The copy keeps the tag and duration but has no target or progress. copy does not autorelease
    // it, so it is handed to the pool here.
    KLMoveBy* copy = static_cast<KLMoveBy*>(move->copy());
    copy->autorelease();
    EXPECT_NE(copy, move);
    EXPECT_EQ(copy->getTag(), 42);
    EXPECT_EQ(copy->getDuration(), 2.0f);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_FALSE(copy->isDone());

    plain->setPosition(KLPoint(1, 1));
    // One-second steps over two seconds take three steps (0, then 1, then 2) and add the full (4,
    // 6) to (1, 1).
    EXPECT_EQ(runToEnd(copy, plain, 1.0f), 3);
    EXPECT_FLOAT_EQ(plain->getPositionX(), 5.0f);
    EXPECT_FLOAT_EQ(plain->getPositionY(), 7.0f);

    // Every kind copies into its own class.
    std::vector<KLActionInterval*> kinds = {
        KLRotateTo::create(1, 30),  KLRotateBy::create(1, 30, 40), KLMoveTo::create(1, KLPoint(3, 3)),
        KLScaleTo::create(1, 2, 3), KLFadeIn::create(1),           KLFadeOut::create(1),
        KLFadeTo::create(1, 9),     KLTintTo::create(1, 1, 2, 3),  KLDelayTime::create(1)};
    for (KLActionInterval* action : kinds)
    {
        KLObject* c = action->copy();
        // typeid on the dereferenced pointer gives the dynamic class, so a copy built as a base
        // class would fail here.
        EXPECT_EQ(typeid(*c), typeid(*action));
        c->release();
    }
}

TEST_F(ActionIntervalTest, ReversesUndoTheirAction)
{
    node->setPosition(KLPoint(10, 10));
    node->setRotation(5.0f);

    KLActionInterval* rotate = KLRotateBy::create(1.0f, 30.0f, 60.0f);
    // Rotating by 30 and 60 from 5, then by the reverse, brings both axes back to 5.
    runToEnd(rotate, node, 0.5f);
    runToEnd(rotate->reverse(), node, 0.5f);
    EXPECT_FLOAT_EQ(node->getRotationX(), 5.0f);
    EXPECT_FLOAT_EQ(node->getRotationY(), 5.0f);

    KLActionInterval* moveBy = KLMoveBy::create(1.0f, KLPoint(3, -4));
    runToEnd(moveBy, node, 0.5f);
    runToEnd(moveBy->reverse(), node, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 10.0f);

    // A move-to reverses by the delta of its last start; before any start by nothing.
    KLMoveTo* moveTo = KLMoveTo::create(1.0f, KLPoint(0, 0));
    // Reversed before any start, so it holds a zero delta and later moves nothing.
    KLActionInterval* early = moveTo->reverse();
    runToEnd(moveTo, node, 0.5f);
    // After the run from (10, 10) to (0, 0), the reverse moves by (10, 10), back to the start.
    runToEnd(moveTo->reverse(), node, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 10.0f);
    runToEnd(early, node, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f);

    node->setOpacity(0);
    // A fade-out's reverse fades in, from 0 to 255; a fade-in's reverse fades back out to 0.
    runToEnd(KLFadeOut::create(1.0f)->reverse(), node, 0.5f);
    EXPECT_EQ(node->getOpacity(), 255);
    runToEnd(KLFadeIn::create(1.0f)->reverse(), node, 0.5f);
    EXPECT_EQ(node->getOpacity(), 0);

    // A delay reverses into another delay of the same length.
    KLActionInterval* delay = KLDelayTime::create(0.75f)->reverse();
    EXPECT_EQ(typeid(*delay), typeid(KLDelayTime));
    EXPECT_EQ(delay->getDuration(), 0.75f);
}

TEST_F(ActionIntervalTest, KindsWithoutAReverseAnswerNull)
{
    // These kinds set an absolute value and have no reverse, so they answer null.
    EXPECT_EQ(KLRotateTo::create(1, 10)->reverse(), nullptr);
    EXPECT_EQ(KLScaleTo::create(1, 2, 2)->reverse(), nullptr);
    EXPECT_EQ(KLFadeTo::create(1, 10)->reverse(), nullptr);
    EXPECT_EQ(KLTintTo::create(1, 1, 2, 3)->reverse(), nullptr);
}

TEST_F(ActionIntervalTest, UpdatesWithoutATargetDoNothing)
{
    std::vector<KLActionInterval*> kinds = {
        KLRotateTo::create(1, 30),  KLRotateBy::create(1, 30), KLMoveBy::create(1, KLPoint(1, 1)),
        KLScaleTo::create(1, 2, 3), KLFadeIn::create(1),       KLTintTo::create(1, 1, 2, 3)};
    for (KLActionInterval* action : kinds)
    {
        // The first update comes before any start and the second after stop has cleared the
        // target; neither changes the node.
        action->update(0.5f);
        action->startWithTarget(node);
        action->stop();
        action->update(0.5f);
        // stop clears the target but keeps the original target.
        EXPECT_EQ(action->getOriginalTarget(), node);
    }
    // Rotation and opacity are still at their defaults, so none of the updates reached the node.
    EXPECT_EQ(node->getRotation(), 0.0f);
    EXPECT_EQ(node->getOpacity(), 255);
}

} // namespace
