/*
 * Checks how the Loom action frames turn their stored values into kiln actions:
 * getAction(duration) builds the plain action for the frame's kind, then wraps it in the ease
 * chosen by an integer easing code. A Bezier ease takes its control values from the easing
 * parameters. Each test makes frames through frame<T>() and runs the result on one widget with
 * finish(), which starts it there and jumps to progress 1. The rotation frame can also build a
 * relative turn from an earlier frame, and the base frame only logs and returns nullptr.
 */
#include "extensions/Loom/action/ActionFrame.h"
#include "extensions/Loom/action/KLActionEaseEx.h"
#include "extensions/widgets/Widget.h"
#include "kiln/actions/KLActionEase.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/base/KLAutoreleasePool.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <typeinfo>

using namespace kiln;
using namespace kiln::extension;

namespace
{

class ActionFrameTest : public testing::Test
{
protected:
    // Gives the widget values that differ from every frame default, so each check after finish
    // shows the action moved it rather than that it was already there; the 90 degrees is also the
    // start the rotate-by test turns from.
    void SetUp() override
    {
        widget = ui::Widget::create();
        widget->setPosition(KLPoint(5.0f, 5.0f));
        widget->setRotation(90.0f);
        widget->setScaleX(3.0f);
        widget->setScaleY(4.0f);
        widget->setOpacity(100);
        widget->setColor(klColor3BMake(10, 20, 30));
    }
    // Drains the pool holding the autoreleased widget, frames and actions of the test.
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }

    // Runs the action to its end on the widget.
    void finish(KLAction* action)
    {
        ASSERT_NE(action, nullptr);
        action->startWithTarget(widget);
        // update(1.0f) jumps straight to the end state, so no scheduler or elapsed time is needed.
        action->update(1.0f);
    }

    // Frames are made with new plus autorelease, so the pool pop in TearDown releases them.
    template <class T> T* frame()
    {
        auto* made = new T();
        made->autorelease();
        return made;
    }

    ui::Widget* widget = nullptr;
};

} // namespace

TEST_F(ActionFrameTest, EasingCodesPickTheirWrapper)
{
    // Codes 1 to 30 name the wrappers in threes of In, Out and InOut; -2, 0 and 31 lie outside
    // that range and leave the bare KLMoveTo unwrapped.
    const struct
    {
        int code;
        std::type_index wrapper;
    } cases[] = {
        {-2, typeid(KLMoveTo)},
        {0, typeid(KLMoveTo)},
        {1, typeid(KLEaseSineIn)},
        {2, typeid(KLEaseSineOut)},
        {3, typeid(KLEaseSineInOut)},
        {4, typeid(KLEaseQuadraticActionIn)},
        {5, typeid(KLEaseQuadraticActionOut)},
        {6, typeid(KLEaseQuadraticActionInOut)},
        {7, typeid(KLEaseCubicActionIn)},
        {8, typeid(KLEaseCubicActionOut)},
        {9, typeid(KLEaseCubicActionInOut)},
        {10, typeid(KLEaseQuarticActionIn)},
        {11, typeid(KLEaseQuarticActionOut)},
        {12, typeid(KLEaseQuarticActionInOut)},
        {13, typeid(KLEaseQuinticActionIn)},
        {14, typeid(KLEaseQuinticActionOut)},
        {15, typeid(KLEaseQuinticActionInOut)},
        {16, typeid(KLEaseExponentialIn)},
        {17, typeid(KLEaseExponentialOut)},
        {18, typeid(KLEaseExponentialInOut)},
        {19, typeid(KLEaseCircleActionIn)},
        {20, typeid(KLEaseCircleActionOut)},
        {21, typeid(KLEaseCircleActionInOut)},
        {22, typeid(KLEaseElasticIn)},
        {23, typeid(KLEaseElasticOut)},
        {24, typeid(KLEaseElasticInOut)},
        {25, typeid(KLEaseBackIn)},
        {26, typeid(KLEaseBackOut)},
        {27, typeid(KLEaseBackInOut)},
        {28, typeid(KLEaseBounceIn)},
        {29, typeid(KLEaseBounceOut)},
        {30, typeid(KLEaseBounceInOut)},
        {31, typeid(KLMoveTo)},
    };
    for (const auto& row : cases)
    {
        ActionMoveFrame* move = frame<ActionMoveFrame>();
        move->setEasingType(row.code);
        KLAction* action = move->getAction(1.0f);
        ASSERT_NE(action, nullptr) << row.code;
        EXPECT_EQ(std::type_index(typeid(*action)), row.wrapper) << row.code;
        // Elastic wrappers must come out with a period of 0.3.
        if (auto* elastic = dynamic_cast<KLEaseElastic*>(action))
        {
            EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.3f) << row.code;
        }
        // Every wrapper, whatever the code, must wrap a KLMoveTo, the move frame's plain action.
        if (auto* ease = dynamic_cast<KLActionEase*>(action))
        {
            EXPECT_EQ(typeid(*ease->getInnerAction()), typeid(KLMoveTo)) << row.code;
        }
    }
    // applyEasing hands a null action back as nullptr.
    EXPECT_EQ(frame<ActionMoveFrame>()->applyEasing(nullptr), nullptr);
}

TEST_F(ActionFrameTest, BezierNeedsFourParameters)
{
    ActionScaleFrame* scale = frame<ActionScaleFrame>();
    scale->setEasingType(kActionEasingBezier);
    // Only the first four values are read; the trailing 9.0 is ignored.
    scale->setEasingParameters({0.0f, 0.3f, 0.7f, 1.0f, 9.0f});
    auto* bezier = dynamic_cast<KLEaseBezierAction*>(scale->getAction(1.0f));
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(bezier->getP0(), 0.0f);
    EXPECT_EQ(bezier->getP1(), 0.3f);
    EXPECT_EQ(bezier->getP2(), 0.7f);
    EXPECT_EQ(bezier->getP3(), 1.0f);

    // Fewer than four: the segment stays linear instead of reading past the list.
    scale->setEasingParameters({0.0f, 0.3f, 0.7f});
    KLAction* plain = scale->getAction(1.0f);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(typeid(*plain), typeid(KLScaleTo));
    // An empty list is stored as given and, like the three-value list, leaves the scale unwrapped.
    scale->setEasingParameters({});
    EXPECT_TRUE(scale->getEasingParameters().empty());
    EXPECT_EQ(typeid(*scale->getAction(1.0f)), typeid(KLScaleTo));
}

TEST_F(ActionFrameTest, EachKindBringsTheWidgetToItsValue)
{
    ActionMoveFrame* move = frame<ActionMoveFrame>();
    move->setPosition(KLPoint(30.0f, -40.0f));
    // getAction(2.0f) is a 2 s move, but finish jumps to its end, so only the destination is
    // checked.
    finish(move->getAction(2.0f));
    EXPECT_FLOAT_EQ(widget->getPosition().x, 30.0f);
    EXPECT_FLOAT_EQ(widget->getPosition().y, -40.0f);

    // Made without setters: scale (1, 1), white.
    finish(frame<ActionScaleFrame>()->getAction(1.0f));
    EXPECT_FLOAT_EQ(widget->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(widget->getScaleY(), 1.0f);
    finish(frame<ActionTintFrame>()->getAction(1.0f));
    EXPECT_EQ(widget->getColor().r, 255);
    EXPECT_EQ(widget->getColor().g, 255);
    EXPECT_EQ(widget->getColor().b, 255);

    ActionTintFrame* tint = frame<ActionTintFrame>();
    tint->setColor(klColor3BMake(1, 2, 3));
    finish(tint->getAction(1.0f));
    EXPECT_EQ(widget->getColor().b, 3);

    // The fade keeps the low eight bits of the opacity.
    const int opacities[][2] = {{0, 0}, {255, 255}, {300, 44}, {-1, 255}, {256, 0}, {2147483647, 0}};
    // Worked cases: 300 is 256 + 44, so 44 remains; -1 has all eight low bits set, so 255; 256
    // wraps to 0.
    for (const auto& row : opacities)
    {
        ActionFadeFrame* fade = frame<ActionFadeFrame>();
        fade->setOpacity(row[0]);
        finish(fade->getAction(1.0f));
        EXPECT_EQ(widget->getOpacity(), row[1]) << row[0];
    }
    // A frame without setOpacity reports 255, read back here as a float.
    EXPECT_FLOAT_EQ(frame<ActionFadeFrame>()->getOpacity(), 255.0f);
}

TEST_F(ActionFrameTest, RotationAfterAnEarlierFrameTurnsByTheDifference)
{
    ActionRotationFrame* first = frame<ActionRotationFrame>();
    first->setRotation(90.0f);
    ActionRotationFrame* second = frame<ActionRotationFrame>();
    second->setRotation(450.0f);

    // With an earlier frame the rotation becomes a KLRotateBy of the difference, 450 - 90 = 360;
    // from the widget's 90 degrees it ends at 450.
    KLAction* by = second->getActionFrom(1.0f, first);
    ASSERT_NE(by, nullptr);
    EXPECT_EQ(typeid(*by), typeid(KLRotateBy));
    finish(by);
    EXPECT_FLOAT_EQ(widget->getRotation(), 450.0f);

    // Without an earlier frame there is no difference to take, so it builds an absolute
    // KLRotateTo.
    KLAction* to = second->getActionFrom(1.0f, nullptr);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(typeid(*to), typeid(KLRotateTo));

    // The rotate-by is eased as well.
    second->setEasingType(5);
    // Easing code 5 wraps the rotate-by in KLEaseQuadraticActionOut, just as it would a plain
    // action.
    KLAction* eased = second->getActionFrom(1.0f, first);
    ASSERT_NE(dynamic_cast<KLEaseQuadraticActionOut*>(eased), nullptr);
    EXPECT_EQ(typeid(*static_cast<KLActionEase*>(eased)->getInnerAction()), typeid(KLRotateBy));

    // Other kinds ignore the previous frame.
    ActionMoveFrame* move = frame<ActionMoveFrame>();
    // A move frame given the same earlier rotation frame still builds its absolute KLMoveTo.
    EXPECT_EQ(typeid(*move->getActionFrom(1.0f, first)), typeid(KLMoveTo));
}

TEST_F(ActionFrameTest, BaseFrameLogsAndMakesNoAction)
{
    ActionFrame* base = frame<ActionFrame>();
    // Captures stdout so the log lines from both calls can be compared exactly.
    testing::internal::CaptureStdout();
    KLAction* action = base->getAction(1.0f);
    KLAction* from = base->getActionFrom(1.0f, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(action, nullptr);
    EXPECT_EQ(from, nullptr);
    // Both calls print the same message naming getAction, one line each.
    EXPECT_EQ(out, "Kiln: Need a definition of <getAction> for ActionFrame\n"
                   "Kiln: Need a definition of <getAction> for ActionFrame\n");
}
