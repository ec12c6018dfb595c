/*
 * Checks the extended ease wrappers by wrapping a probe action that records the progress each
 * update passes on. It then compares that progress with a table of expected curve values at five
 * times. Each table row pairs a display name with a creator function, so one loop covers all
 * fifteen wrappers. A second pass over the same table wraps a real move to check copy and reverse,
 * and two further tests cover the Bezier ease and its control values. Objects made with create()
 * are autoreleased and left to the pool the fixture pops after each test.
 */
#include "extensions/Loom/action/KLActionEaseEx.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/nodes/KLNode.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace kiln;
using namespace kiln::extension;

namespace
{

// Records the progress the ease hands on.
class ProgressProbe : public KLActionInterval
{
public:
    // Sets a 2 s duration so the tests can check that an ease reports its inner action's duration;
    // autorelease leaves the probe to the pool the fixture pops.
    static ProgressProbe* create()
    {
        auto* probe = new ProgressProbe();
        probe->initWithDuration(2.0f);
        probe->autorelease();
        return probe;
    }
    // Stores the eased progress instead of acting on a target, so the probe needs no node to run.
    void update(float t) override { last = t; }

    // Starts at -1, outside every expected value, so an update that never arrives cannot pass by
    // chance.
    float last = -1.0f;
};

using Creator = KLActionEase* (*)(KLActionInterval*);

// Adapts each wrapper's static create, whose return type differs per class, to the one Creator
// pointer type the table stores.
template <class T> KLActionEase* make(KLActionInterval* action)
{
    return T::create(action);
}

struct Curve
{
    const char* name;
    Creator create;
    // f(t) at t = 0, 0.25, 0.5, 0.75, 1.
    float values[5];
};

// Values follow the curve formulas: QuadraticIn at 0.25 is 0.25 squared, 0.0625, and
// QuadraticInOut at 0.25 doubles that to 0.125; every In-Out row passes 0.5 at the midpoint.
const Curve kCurves[] = {
    {"QuadraticIn", make<KLEaseQuadraticActionIn>, {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}},
    {"QuadraticOut", make<KLEaseQuadraticActionOut>, {0.0f, 0.4375f, 0.75f, 0.9375f, 1.0f}},
    {"QuadraticInOut", make<KLEaseQuadraticActionInOut>, {0.0f, 0.125f, 0.5f, 0.875f, 1.0f}},
    {"CubicIn", make<KLEaseCubicActionIn>, {0.0f, 0.015625f, 0.125f, 0.421875f, 1.0f}},
    {"CubicOut", make<KLEaseCubicActionOut>, {0.0f, 0.578125f, 0.875f, 0.984375f, 1.0f}},
    {"CubicInOut", make<KLEaseCubicActionInOut>, {0.0f, 0.0625f, 0.5f, 0.9375f, 1.0f}},
    {"QuarticIn", make<KLEaseQuarticActionIn>, {0.0f, 0.00390625f, 0.0625f, 0.31640625f, 1.0f}},
    {"QuarticOut", make<KLEaseQuarticActionOut>, {0.0f, 0.68359375f, 0.9375f, 0.99609375f, 1.0f}},
    {"QuarticInOut", make<KLEaseQuarticActionInOut>, {0.0f, 0.03125f, 0.5f, 0.96875f, 1.0f}},
    {"QuinticIn", make<KLEaseQuinticActionIn>, {0.0f, 0.0009765625f, 0.03125f, 0.2373046875f, 1.0f}},
    {"QuinticOut", make<KLEaseQuinticActionOut>, {0.0f, 0.7626953125f, 0.96875f, 0.9990234375f, 1.0f}},
    {"QuinticInOut", make<KLEaseQuinticActionInOut>, {0.0f, 0.015625f, 0.5f, 0.984375f, 1.0f}},
    {"CircleIn", make<KLEaseCircleActionIn>, {0.0f, 0.0317542f, 0.1339746f, 0.3385622f, 1.0f}},
    {"CircleOut", make<KLEaseCircleActionOut>, {0.0f, 0.6614378f, 0.8660254f, 0.9682458f, 1.0f}},
    {"CircleInOut", make<KLEaseCircleActionInOut>, {0.0f, 0.0669873f, 0.5f, 0.9330127f, 1.0f}},
};

class ActionEaseExTest : public testing::Test
{
protected:
    // Pops the shared autorelease pool after each test, where the probes, eases and nodes the test
    // made with create() were placed.
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

} // namespace

TEST_F(ActionEaseExTest, CurvesHandTheInnerActionTheirProgress)
{
    const float times[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (const Curve& curve : kCurves)
    {
        ProgressProbe* probe = ProgressProbe::create();
        KLActionEase* ease = curve.create(probe);
        ASSERT_NE(ease, nullptr) << curve.name;
        // The ease must report the probe's 2 s duration, not a fixed value of its own.
        EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f) << curve.name;
        for (int i = 0; i < 5; ++i)
        {
            ease->update(times[i]);
            EXPECT_NEAR(probe->last, curve.values[i], 1e-6f) << curve.name << " at " << times[i];
        }
    }
    ProgressProbe* probe = ProgressProbe::create();
    // CircleIn at 0.6 gives 1 - sqrt(1 - 0.36) = 1 - 0.8 = 0.2, a point off the table's grid.
    KLEaseCircleActionIn::create(probe)->update(0.6f);
    EXPECT_NEAR(probe->last, 0.2f, 1e-6f);
}

TEST_F(ActionEaseExTest, CopiesWrapACopyAndReversesKeepTheClass)
{
    for (const Curve& curve : kCurves)
    {
        KLMoveBy* move = KLMoveBy::create(1.5f, KLPoint(10.0f, -4.0f));
        KLActionEase* ease = curve.create(move);

        // The copy is not autoreleased by the test, hence the explicit release below.
        auto* copy = static_cast<KLActionEase*>(ease->copy());
        EXPECT_EQ(typeid(*copy), typeid(*ease)) << curve.name;
        // The copy must wrap its own copy of the move, not share the original inner action.
        EXPECT_NE(copy->getInnerAction(), move) << curve.name;
        EXPECT_EQ(typeid(*copy->getInnerAction()), typeid(KLMoveBy)) << curve.name;
        EXPECT_FLOAT_EQ(copy->getDuration(), 1.5f) << curve.name;
        copy->release();

        auto* reversed = static_cast<KLActionEase*>(ease->reverse());
        ASSERT_NE(reversed, nullptr) << curve.name;
        EXPECT_EQ(typeid(*reversed), typeid(*ease)) << curve.name;
        // The reversed move undoes the delta: started at (10, -4) it ends at the origin.
        KLNode* node = KLNode::create();
        node->setPosition(KLPoint(10.0f, -4.0f));
        reversed->startWithTarget(node);
        reversed->update(1.0f);
        EXPECT_NEAR(node->getPosition().x, 0.0f, 1e-4f) << curve.name;
        EXPECT_NEAR(node->getPosition().y, 0.0f, 1e-4f) << curve.name;

        // An inner action that cannot be undone gives no reverse instead of an empty ease.
        EXPECT_EQ(curve.create(KLFadeTo::create(1.0f, 10))->reverse(), nullptr) << curve.name;
    }
    // A null inner action makes create give nullptr instead of an ease around nothing.
    EXPECT_EQ(KLEaseQuarticActionIn::create(nullptr), nullptr);
}

TEST_F(ActionEaseExTest, BezierCurveFollowsItsControlValues)
{
    ProgressProbe* probe = ProgressProbe::create();
    KLEaseBezierAction* bezier = KLEaseBezierAction::create(probe);
    // Without control values the inner action is held at its start.
    bezier->update(0.7f);
    EXPECT_FLOAT_EQ(probe->last, 0.0f);

    // With p0..p3 = 0, 0.3, 0.7, 1 the progress is the cubic Bezier in t: at 0.25 it is
    // 3·0.5625·0.25·0.3 + 3·0.75·0.0625·0.7 + 0.015625 = 0.1265625 + 0.0984375 + 0.015625 =
    // 0.240625.
    bezier->setBezierParameters(0.0f, 0.3f, 0.7f, 1.0f);
    const float expected[][2] = {{0.0f, 0.0f}, {0.25f, 0.240625f}, {0.5f, 0.5f}, {0.75f, 0.759375f}, {1.0f, 1.0f}};
    for (const auto& row : expected)
    {
        bezier->update(row[0]);
        EXPECT_NEAR(probe->last, row[1], 1e-6f) << row[0];
    }
    // Not limited to 0..1: the ends are p0 and p3.
    bezier->setBezierParameters(-0.5f, 0.0f, 0.0f, 2.0f);
    bezier->update(0.0f);
    EXPECT_FLOAT_EQ(probe->last, -0.5f);
    bezier->update(1.0f);
    EXPECT_FLOAT_EQ(probe->last, 2.0f);
}

TEST_F(ActionEaseExTest, BezierCopyKeepsAndReverseTurnsTheControlValues)
{
    KLEaseBezierAction* bezier = KLEaseBezierAction::create(KLRotateBy::create(1.0f, 90.0f));
    bezier->setBezierParameters(0.0f, 0.3f, 0.7f, 1.0f);

    // The copy keeps all four control values and wraps a separate inner action.
    auto* copy = static_cast<KLEaseBezierAction*>(bezier->copy());
    EXPECT_EQ(copy->getP0(), 0.0f);
    EXPECT_EQ(copy->getP1(), 0.3f);
    EXPECT_EQ(copy->getP2(), 0.7f);
    EXPECT_EQ(copy->getP3(), 1.0f);
    EXPECT_NE(copy->getInnerAction(), bezier->getInnerAction());
    copy->release();

    // Reversing swaps the control values end to end, p0 with p3 and p1 with p2, so the curve is
    // mirrored in time.
    auto* reversed = static_cast<KLEaseBezierAction*>(bezier->reverse());
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getP0(), 1.0f);
    EXPECT_EQ(reversed->getP1(), 0.7f);
    EXPECT_EQ(reversed->getP2(), 0.3f);
    EXPECT_EQ(reversed->getP3(), 0.0f);
    EXPECT_EQ(typeid(*reversed->getInnerAction()), typeid(KLRotateBy));

    // The Bezier reverse also gives nullptr when its inner action, here a KLScaleTo, yields no
    // reverse.
    EXPECT_EQ(KLEaseBezierAction::create(KLScaleTo::create(1.0f, 2.0f, 2.0f))->reverse(), nullptr);
}
