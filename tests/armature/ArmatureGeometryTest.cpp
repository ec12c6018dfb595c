// The armature node's own geometry against numbers worked by hand: the bounding box of its bones'
// displays, the offset point, content size and anchor taken from it, and the node transform with
// its offset, anchor, rotation, scale and skew terms.
#include "tests/armature/ArmatureTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kiln;
using namespace kiln::extension;
using namespace kiln::test;

namespace
{

constexpr float kTolerance = 1e-4f;

void expectRect(const KLRect& r, float x, float y, float width, float height)
{
    EXPECT_NEAR(x, r.origin.x, kTolerance);
    EXPECT_NEAR(y, r.origin.y, kTolerance);
    EXPECT_NEAR(width, r.size.width, kTolerance);
    EXPECT_NEAR(height, r.size.height, kTolerance);
}

class ArmatureGeometryTest : public ArmatureGLTest
{
protected:
    static constexpr const char* kBones[] = {"a", "b", "z"};

    // Bone a shows the 8 x 8 frame body.png at (10, 6), so covers (6, 2)-(14, 10); bone b the
    // 4 x 8 frame arm.png at (-6, 20), covering (-8, 16)-(-4, 24); bone z a skin without texture,
    // of zero size, at (50, -30). Skins turn about their centres. Every display is shown.
    KLArmature* makeArmature()
    {
        KLArmatureData* data = nullptr;
        KLAnimationData* animation = nullptr;
        ArmatureBuilder::registerData("geo", 1.0f, data, animation);
        place(ArmatureBuilder::addBone(data, "a", "", "body.png"), 10.0f, 6.0f);
        place(ArmatureBuilder::addBone(data, "b", "", "arm.png"), -6.0f, 20.0f);
        place(ArmatureBuilder::addBone(data, "z", "", ""), 50.0f, -30.0f);
        KLArmature* armature = KLArmature::create("geo");
        showDisplays(armature, 0);
        return armature;
    }

    static void place(KLBoneData* bone, float x, float y)
    {
        bone->x = x;
        bone->y = y;
    }

    static void showDisplays(KLArmature* armature, int index)
    {
        for (const char* name : kBones)
        {
            armature->getBone(name)->changeDisplayWithIndex(index, false);
        }
        armature->update(0.0f);
    }
};

TEST_F(ArmatureGeometryTest, TheBoxJoinsDisplaysWithASizeAndMovesTheAnchorToItsOrigin)
{
    KLArmature* armature = makeArmature();
    // The zero-size display at (50, -30) would stretch the box to (-8, -30, 58, 54).
    expectRect(armature->boundingBox(), -8.0f, 2.0f, 22.0f, 22.0f);

    armature->updateOffsetPoint();
    EXPECT_NEAR(22.0f, armature->getContentSize().width, kTolerance);
    EXPECT_NEAR(22.0f, armature->getContentSize().height, kTolerance);
    EXPECT_NEAR(8.0f, armature->getOffsetPoint().x, kTolerance);
    EXPECT_NEAR(-2.0f, armature->getOffsetPoint().y, kTolerance);
    EXPECT_NEAR(8.0f / 22.0f, armature->getAnchorPoint().x, kTolerance);
    EXPECT_NEAR(-2.0f / 22.0f, armature->getAnchorPoint().y, kTolerance);
    // Offset and anchor in points cancel: the box stays over the displays.
    expectRect(armature->boundingBox(), -8.0f, 2.0f, 22.0f, 22.0f);

    // Nothing shown: an empty box, and the anchor stays where it was.
    showDisplays(armature, -1);
    armature->updateOffsetPoint();
    EXPECT_EQ(0.0f, armature->getContentSize().width);
    EXPECT_EQ(0.0f, armature->getContentSize().height);
    EXPECT_NEAR(0.0f, armature->getOffsetPoint().x, kTolerance);
    EXPECT_NEAR(0.0f, armature->getOffsetPoint().y, kTolerance);
    EXPECT_NEAR(8.0f / 22.0f, armature->getAnchorPoint().x, kTolerance);
    EXPECT_NEAR(-2.0f / 22.0f, armature->getAnchorPoint().y, kTolerance);
}

struct TransformCase
{
    const char* name;
    KLPoint anchor;
    float scaleX;
    float scaleY;
    float rotation;
    float skewX;
    float skewY;
    bool ignoreAnchor;
    // a, b, c, d, tx, ty
    float transform[6];
    KLRect box;
};

std::ostream& operator<<(std::ostream& out, const TransformCase& c)
{
    return out << c.name;
}

class ArmatureTransformTest : public ArmatureGeometryTest, public ::testing::WithParamInterface<TransformCase>
{
};

// Every row: the box (-8, 2, 22, 22) of the fixture armature taken as offset (8, -2) and content
// size 22 x 22, the node at (100, 50), then the row's anchor (0.5, 0.25 is (11, 5.5) in points),
// scale, rotation and skew.
TEST_P(ArmatureTransformTest, OffsetAnchorAndSkewTermsGiveTheHandWorkedTransform)
{
    const TransformCase& c = GetParam();
    KLArmature* armature = makeArmature();
    armature->updateOffsetPoint();
    armature->setPosition(KLPoint(100.0f, 50.0f));
    armature->setAnchorPoint(c.anchor);
    armature->setScaleX(c.scaleX);
    armature->setScaleY(c.scaleY);
    armature->setRotation(c.rotation);
    armature->setSkewX(c.skewX);
    armature->setSkewY(c.skewY);
    armature->ignoreAnchorPointForPosition(c.ignoreAnchor);
    armature->update(0.0f);
    ASSERT_FALSE(armature->getArmatureTransformDirty());

    const KLAffineTransform t = armature->nodeToParentTransform();
    EXPECT_TRUE(armature->getArmatureTransformDirty());
    const float got[] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(c.transform[i], got[i], kTolerance) << "term " << i;
    }
    expectRect(armature->boundingBox(), c.box.origin.x, c.box.origin.y, c.box.size.width, c.box.size.height);
}

const KLPoint kNoAnchor(0.0f, 0.0f);
const KLPoint kAnchor(0.5f, 0.25f);

INSTANTIATE_TEST_SUITE_P(
    HandWorked, ArmatureTransformTest,
    ::testing::Values(
        // x = 100 + 8, y = 50 - 2.
        TransformCase{"offset", kNoAnchor, 1, 1, 0, 0, 0, false, {1, 0, 0, 1, 108, 48}, KLRect(100, 50, 22, 22)},
        // The anchor in points comes off: 108 - 11, 48 - 5.5.
        TransformCase{"anchor", kAnchor, 1, 1, 0, 0, 0, false, {1, 0, 0, 1, 97, 42.5f}, KLRect(89, 44.5f, 22, 22)},
        // Both terms scaled: 100 + 8 * 2 - 11 * 2, 50 - 2 * 3 - 5.5 * 3.
        TransformCase{"scaled", kAnchor, 2, 3, 0, 0, 0, false, {2, 0, 0, 3, 94, 27.5f}, KLRect(78, 33.5f, 44, 66)},
        // -90 degrees: cos 0, sin -1. x = 100 - (-1)(-2) + (-1)(5.5), y = 50 + (-1)(8) + (-1)(-11).
        TransformCase{"rotated", kAnchor, 1, 1, 90, 0, 0, false, {0, -1, 1, 0, 92.5f, 53}, KLRect(94.5f, 39, 22, 22)},
        // With skew the anchor leaves after the skew: (1, 0, tan 45, 1) then a move by (-11, -5.5)
        // through it: 108 - 11 - 5.5, 48 - 5.5.
        TransformCase{
            "skewX", kAnchor, 1, 1, 0, 45, 0, false, {1, 0, 1, 1, 91.5f, 42.5f}, KLRect(85.5f, 44.5f, 44, 22)},
        TransformCase{
            "skewXWithoutAnchor", kNoAnchor, 1, 1, 0, 45, 0, false, {1, 0, 1, 1, 108, 48}, KLRect(102, 50, 44, 22)},
        // (1, tan 45, 0, 1) on scale 2 at (116, 46); then 116 - 22, 46 - 22 - 11.
        TransformCase{"skewYScaled", kAnchor, 2, 2, 0, 0, 45, false, {2, 2, 0, 2, 94, 13}, KLRect(78, 1, 44, 88)},
        // The anchor in points is added to the position first: 100 + 11 + 8 - 11, 50 + 5.5 - 2 - 5.5.
        TransformCase{"ignoreAnchor", kAnchor, 1, 1, 0, 0, 0, true, {1, 0, 0, 1, 108, 48}, KLRect(100, 50, 22, 22)}));

// A flip set once on the armature itself is part of its transform through later moves.
TEST_F(ArmatureGeometryTest, AnAdditionalTransformStaysThroughAMove)
{
    KLArmature* armature = makeArmature();
    armature->setAdditionalTransform(KLAffineTransformMake(-1, 0, 0, 1, 0, 0));
    armature->setPosition(KLPoint(100.0f, 50.0f));
    EXPECT_NEAR(armature->nodeToParentTransform().a, -1.0f, kTolerance);

    armature->setPosition(KLPoint(120.0f, 50.0f));
    const KLAffineTransform t = armature->nodeToParentTransform();
    EXPECT_NEAR(t.a, -1.0f, kTolerance);
    // The flip applies after the node's own transform.
    EXPECT_NEAR(t.tx, -120.0f, kTolerance);
}

} // namespace
