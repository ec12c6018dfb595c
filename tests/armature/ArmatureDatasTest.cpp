/*
 * Tests the plain armature data records. The table-driven tests cover KLBaseData::subtract, which
 * writes into the receiver the change from one pose to another, with optional wrapping of skew
 * angles and the colour flag. Other tests cover the default field values, colour narrowing to
 * bytes, and KLFrameData::copy, which copies pose, timing and easing parameters but keeps the
 * target's identity. The rest covers copies between display types, name lookups in the animation,
 * armature and movement dictionaries with duplicate names, and init emptying member lists and
 * releasing what they held.
 */
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "kiln/base/KLAutoreleasePool.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

using namespace kiln;
using namespace kiln::extension;

namespace
{

// Field values for one side of a subtract case, written into a KLBaseData by apply.
struct Pose
{
    float x, y, skewX, skewY, scaleX, scaleY, tweenRotate;
    bool useColorInfo;
    int a, r, g, b;
};

void apply(KLBaseData& data, const Pose& pose)
{
    data.x = pose.x;
    data.y = pose.y;
    data.skewX = pose.skewX;
    data.skewY = pose.skewY;
    data.scaleX = pose.scaleX;
    data.scaleY = pose.scaleY;
    data.tweenRotate = pose.tweenRotate;
    data.useColorInfo = pose.useColorInfo;
    data.a = pose.a;
    data.r = pose.r;
    data.g = pose.g;
    data.b = pose.b;
}

struct SubtractCase
{
    const char* name;
    Pose from;
    Pose to;
    // Whether the result record already had useColorInfo set before subtract.
    bool resultHadColor;
    // Passed as subtract's limit argument, which turns on skew wrapping and tweenRotate turns.
    bool limit;
    Pose expected;
};

// Lets gtest print a case by its name in failure messages instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const SubtractCase& c)
{
    return out << c.name;
}

// The identity pose: unit scales, no colour info and every channel at 255.
constexpr Pose kPlain = {0, 0, 0, 0, 1, 1, 0, false, 255, 255, 255, 255};
constexpr float kTwoPi = 6.2831855f;

// Worked cases: a channel delta is to minus from, e.g. 10 - 255 = -245, whenever either side has
// colour, and 0 when neither has. With limit, a skew delta below -π gains one 2π, e.g. -6 becomes
// about 0.283, and one above π loses one. 10 - 2π is about 3.717, still above π, because only one
// turn is corrected. to.tweenRotate = 1 adds a turn to skewX and takes one from skewY. The int
// case expects 1 - INT_MIN to give INT_MIN + 1 and INT_MIN - 1 to give INT_MAX.
const SubtractCase kSubtractCases[] = {
    {"positions and scales",
     {1, 2, 0.5f, 0.25f, 1, 2, 0, false, 255, 255, 255, 255},
     {4, -2, 1.5f, -0.75f, 3, 1, 0, false, 255, 255, 255, 255},
     false,
     false,
     {3, -4, 1, -1, 2, -1, 0, false, 0, 0, 0, 0}},
    {"colour only on to",
     kPlain,
     {0, 0, 0, 0, 1, 1, 0, true, 128, 0, 255, 10},
     false,
     false,
     {0, 0, 0, 0, 0, 0, 0, true, -127, -255, 0, -245}},
    {"colour only on from",
     {0, 0, 0, 0, 1, 1, 0, true, 0, 0, 0, 0},
     kPlain,
     false,
     false,
     {0, 0, 0, 0, 0, 0, 0, true, 255, 255, 255, 255}},
    {"colour flag left on the result", kPlain, kPlain, true, false, {0, 0, 0, 0, 0, 0, 0, true, 0, 0, 0, 0}},
    {"colour channels at the ends of int",
     {0, 0, 0, 0, 1, 1, 0, true, INT_MIN, 1, 0, 0},
     {0, 0, 0, 0, 1, 1, 0, true, 1, INT_MIN, 0, 0},
     false,
     false,
     {0, 0, 0, 0, 0, 0, 0, true, INT_MIN + 1, INT_MAX, 0, 0}},
    {"limit wraps a long way round once",
     {0, 0, 3.0f, -3.0f, 1, 1, 0, false, 255, 255, 255, 255},
     {0, 0, -3.0f, 3.0f, 1, 1, 0, false, 255, 255, 255, 255},
     false,
     true,
     {0, 0, -6.0f + kTwoPi, 6.0f - kTwoPi, 0, 0, 0, false, 0, 0, 0, 0}},
    {"no wrap without limit",
     {0, 0, 3.0f, 0, 1, 1, 0, false, 255, 255, 255, 255},
     {0, 0, -3.0f, 0, 1, 1, 0, false, 255, 255, 255, 255},
     false,
     false,
     {0, 0, -6.0f, 0, 0, 0, 0, false, 0, 0, 0, 0}},
    {"beyond three half turns stays out of range",
     {0, 0, 0, 0, 1, 1, 0, false, 255, 255, 255, 255},
     {0, 0, 10.0f, 0, 1, 1, 0, false, 255, 255, 255, 255},
     false,
     true,
     {0, 0, 10.0f - kTwoPi, 0, 0, 0, 0, false, 0, 0, 0, 0}},
    {"tweenRotate of to adds whole turns, skewY the other way",
     kPlain,
     {0, 0, 0.5f, 0.5f, 1, 1, 1, false, 255, 255, 255, 255},
     false,
     true,
     {0, 0, 0.5f + 6.2831853f, 0.5f - 6.2831853f, 0, 0, 0, false, 0, 0, 0, 0}},
};

class SubtractTest : public testing::TestWithParam<SubtractCase>
{
};

TEST_P(SubtractTest, MakesTheChangeFromFromToTo)
{
    const SubtractCase& c = GetParam();
    KLBaseData from;
    KLBaseData to;
    KLBaseData result;
    apply(from, c.from);
    apply(to, c.to);
    // The result's flag, zOrder and tweenRotate are preset to show which fields subtract writes;
    // expected.tweenRotate is never compared.
    result.useColorInfo = c.resultHadColor;
    result.zOrder = 9;
    result.tweenRotate = 4;

    result.subtract(&from, &to, c.limit);

    EXPECT_FLOAT_EQ(c.expected.x, result.x);
    EXPECT_FLOAT_EQ(c.expected.y, result.y);
    // Skews are compared with a tolerance because wrapping adds a float 2π.
    EXPECT_NEAR(c.expected.skewX, result.skewX, 1e-6);
    EXPECT_NEAR(c.expected.skewY, result.skewY, 1e-6);
    EXPECT_FLOAT_EQ(c.expected.scaleX, result.scaleX);
    EXPECT_FLOAT_EQ(c.expected.scaleY, result.scaleY);
    EXPECT_EQ(c.expected.useColorInfo, result.useColorInfo);
    EXPECT_EQ(c.expected.a, result.a);
    EXPECT_EQ(c.expected.r, result.r);
    EXPECT_EQ(c.expected.g, result.g);
    EXPECT_EQ(c.expected.b, result.b);
    // The record's own order and turns are no part of a change.
    EXPECT_EQ(9, result.zOrder);
    EXPECT_EQ(4, result.tweenRotate);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubtractTest, testing::ValuesIn(kSubtractCases));

TEST(ArmatureDatasTest, Defaults)
{
    KLBaseData base;
    EXPECT_EQ(1.0f, base.scaleX);
    EXPECT_EQ(1.0f, base.scaleY);
    EXPECT_FALSE(base.useColorInfo);
    const klColor4B white = base.getColor();
    EXPECT_EQ(255, white.r);
    EXPECT_EQ(255, white.a);

    KLFrameData frame;
    EXPECT_EQ(1, frame.duration);
    EXPECT_TRUE(frame.isTween);
    EXPECT_EQ(1u, frame.blendFunc.src);
    EXPECT_EQ(771u, frame.blendFunc.dst);
    EXPECT_EQ(nullptr, frame.easingParams);

    EXPECT_EQ(DISPLAY_NONE, KLDisplayData().displayType);
    EXPECT_EQ(DISPLAY_SPRITE, KLSpriteDisplayData().displayType);
    EXPECT_EQ(DISPLAY_ARMATURE, KLArmatureDisplayData().displayType);
    EXPECT_EQ(DISPLAY_PARTICLE, KLParticleDisplayData().displayType);

    EXPECT_FLOAT_EQ(0.1f, KLArmatureData().dataVersion);
    KLTextureData texture;
    EXPECT_EQ(0.5f, texture.pivotX);
    EXPECT_EQ(0.5f, texture.pivotY);
    KLMovementData movement;
    EXPECT_TRUE(movement.loop);
    EXPECT_EQ(1.0f, movement.scale);
}

TEST(ArmatureDatasTest, ColourKeepsTheLowEightBits)
{
    KLBaseData data;
    data.r = 256;
    data.g = -1;
    data.b = 300;
    data.a = 127;
    const klColor4B color = data.getColor();
    // Channels keep their low eight bits: 256 becomes 0, -1 becomes 255, and 300 becomes 300 - 256
    // = 44.
    EXPECT_EQ(0, color.r);
    EXPECT_EQ(255, color.g);
    EXPECT_EQ(44, color.b);
    EXPECT_EQ(127, color.a);

    // setColor writes the channels but leaves useColorInfo as it was.
    data.useColorInfo = false;
    data.setColor(klColor4BMake(1, 2, 3, 4));
    EXPECT_EQ(1, data.r);
    EXPECT_EQ(4, data.a);
    EXPECT_FALSE(data.useColorInfo);
}

// Easing parameter counts given to the source and target before the copy.
struct FrameCopyCase
{
    int sourceParams;
    int targetParams;
};

class FrameCopyTest : public testing::TestWithParam<FrameCopyCase>
{
};

TEST_P(FrameCopyTest, CopiesPoseAndTimingButKeepsIndexAndNames)
{
    const float values[5] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f};
    KLFrameData source;
    source.x = 3;
    source.zOrder = 2;
    source.useColorInfo = true;
    source.r = 7;
    source.frameID = 11;
    source.duration = 6;
    source.displayIndex = 2;
    source.tweenEasing = -1;
    source.isTween = false;
    source.blendFunc = {770, 1};
    source.eventName = "theirs";
    source.setEasingParams(values, GetParam().sourceParams);

    KLFrameData target;
    target.frameID = 4;
    target.eventName = "mine";
    target.movementName = "move";
    target.setEasingParams(values, GetParam().targetParams);

    // Pose, order, colour, timing, display index, easing and blend come from source; frameID,
    // eventName and movementName stay the target's.
    target.copy(&source);

    EXPECT_EQ(3.0f, target.x);
    EXPECT_EQ(2, target.zOrder);
    EXPECT_TRUE(target.useColorInfo);
    EXPECT_EQ(7, target.r);
    EXPECT_EQ(6, target.duration);
    EXPECT_EQ(2, target.displayIndex);
    EXPECT_EQ(-1, target.tweenEasing);
    EXPECT_FALSE(target.isTween);
    EXPECT_EQ(770u, target.blendFunc.src);
    EXPECT_EQ(4, target.frameID);
    EXPECT_EQ("mine", target.eventName);
    EXPECT_EQ("move", target.movementName);
    ASSERT_EQ(GetParam().sourceParams, target.easingParamNumber);
    if (GetParam().sourceParams == 0)
    {
        EXPECT_EQ(nullptr, target.easingParams);
        return;
    }
    // The target gets its own buffer holding copies of the values, not the source's pointer.
    EXPECT_NE(source.easingParams, target.easingParams);
    for (int i = 0; i < GetParam().sourceParams; ++i)
    {
        EXPECT_EQ(values[i], target.easingParams[i]);
    }
}

// Covers shrinking from five parameters to three, clearing to none, filling from none, and none on
// both sides.
INSTANTIATE_TEST_SUITE_P(ParameterCounts, FrameCopyTest,
                         testing::Values(FrameCopyCase{3, 5}, FrameCopyCase{0, 5}, FrameCopyCase{5, 0},
                                         FrameCopyCase{0, 0}));

TEST(ArmatureDatasTest, FrameCopiedFromAPlainPoseTakesOnlyThePose)
{
    KLBaseData pose;
    pose.skewX = 1.25f;
    KLFrameData frame;
    frame.duration = 8;
    // Copying from a record that is not a frame takes only the base pose, so duration stays 8.
    frame.copy(&pose);
    EXPECT_EQ(1.25f, frame.skewX);
    EXPECT_EQ(8, frame.duration);

    // Copying a frame onto itself keeps its parameters.
    const float values[2] = {1, 2};
    frame.setEasingParams(values, 2);
    frame.copy(&frame);
    ASSERT_EQ(2, frame.easingParamNumber);
    EXPECT_EQ(2.0f, frame.easingParams[1]);
}

TEST(ArmatureDatasTest, DisplayCopies)
{
    KLSpriteDisplayData sprite;
    sprite.displayName = "a.png";
    sprite.skinData.x = 5;
    sprite.skinData.r = 9;

    KLSpriteDisplayData spriteCopy;
    spriteCopy.copy(&sprite);
    EXPECT_EQ("a.png", spriteCopy.displayName);
    EXPECT_EQ(5.0f, spriteCopy.skinData.x);
    EXPECT_EQ(9, spriteCopy.skinData.r);

    KLArmatureDisplayData armature;
    armature.displayName = "sword";
    // A copy from another display type takes its name and type, but skinData keeps the sprite's
    // values, e.g. x stays 5.
    spriteCopy.copy(&armature);
    EXPECT_EQ("sword", spriteCopy.displayName);
    EXPECT_EQ(DISPLAY_ARMATURE, spriteCopy.displayType);
    EXPECT_EQ(5.0f, spriteCopy.skinData.x);
}

TEST(ArmatureDatasTest, LookupsAndDuplicates)
{
    KLAnimationData animation;
    auto* first = new KLMovementData();
    auto* second = new KLMovementData();
    first->name = second->name = "walk";
    animation.addMovement(first);
    animation.addMovement(second);
    // The second add replaces the first in the dictionary, but movementNames gets "walk" appended
    // twice.
    EXPECT_EQ(second, animation.getMovement("walk"));
    ASSERT_EQ(2u, animation.movementNames.size());
    EXPECT_EQ("walk", animation.movementNames[1]);
    EXPECT_EQ(nullptr, animation.getMovement("run"));
    EXPECT_EQ(nullptr, animation.getMovement(nullptr));
    // The replaced movement was released by the dictionary; ours remain.
    EXPECT_EQ(1u, first->retainCount());
    EXPECT_EQ(2u, second->retainCount());
    first->release();
    second->release();

    KLArmatureData armature;
    auto* bone = new KLBoneData();
    bone->name = "body";
    armature.addBoneData(bone);
    bone->release();
    // After our release the armature's dictionary holds the only reference, and the lookup still
    // finds it.
    EXPECT_EQ(bone, armature.getBoneData("body"));
    EXPECT_EQ(nullptr, armature.getBoneData("arm"));

    KLMovementData movement;
    auto* track = new KLMovementBoneData();
    track->name = "body";
    auto* frame = new KLFrameData();
    track->addFrameData(frame);
    frame->release();
    movement.addMovementBoneData(track);
    track->release();
    EXPECT_EQ(track, movement.getMovementBoneData("body"));
    // A track's frames are read back by the index at which they were added.
    EXPECT_EQ(frame, movement.getMovementBoneData("body")->getFrameData(0));
    EXPECT_EQ(nullptr, movement.getMovementBoneData("arm"));
}

TEST(ArmatureDatasTest, InitEmptiesTheMemberLists)
{
    // A pool is pushed so that popping it drops any autoreleased reference to the new vertices,
    // leaving the list as the only holder.
    KLPoolManager::sharedPoolManager()->push();
    KLContourData contour;
    KLPoint a(1, 2);
    KLPoint b(3, 4);
    // addVertex stores a new KLContourVertex2 with the point's coordinates, not the KLPoint
    // itself.
    contour.addVertex(&a);
    contour.addVertex(&b);
    ASSERT_EQ(2u, contour.vertexList.count());
    auto* second = static_cast<KLContourVertex2*>(contour.vertexList.objectAtIndex(1));
    EXPECT_EQ(3.0f, second->x);
    EXPECT_EQ(4.0f, second->y);
    KLPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(1u, second->retainCount());
    EXPECT_TRUE(contour.init());
    EXPECT_EQ(0u, contour.vertexList.count());

    KLTextureData texture;
    auto* held = new KLContourData();
    texture.addContourData(held);
    // addContourData retains the contour, and init releases it, taking the count from 2 back to 1.
    EXPECT_EQ(2u, held->retainCount());
    EXPECT_TRUE(texture.init());
    EXPECT_EQ(1u, held->retainCount());
    held->release();
}

} // namespace
