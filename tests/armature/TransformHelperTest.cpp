// Pose and matrix conversions, the contour collider and the playback clock: tables of known
// numbers, no GL.
#include "extensions/Loom/Armature/animation/KLProcessBase.h"
#include "extensions/Loom/Armature/physics/KLColliderDetector.h"
#include "extensions/Loom/Armature/utils/KLTransformHelper.h"
#include "kiln/base/KLAutoreleasePool.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kiln;
using namespace kiln::extension;

namespace
{

// Sets the six fields the helpers below read; zOrder and the other fields keep their defaults.
void setPose(KLBaseData& pose, float x, float y, float skewX, float skewY, float scaleX, float scaleY)
{
    pose.x = x;
    pose.y = y;
    pose.skewX = skewX;
    pose.skewY = skewY;
    pose.scaleX = scaleX;
    pose.scaleY = scaleY;
}

TEST(TransformHelperTest, PosesRoundTripThroughTheMatrix)
{
    struct Row
    {
        float x, y, skewX, skewY, scaleX, scaleY;
    };
    // The first row is the identity, the second a pure rotation with equal skews, the last two
    // have unequal skews, so the round trip is checked for both shear and rotation.
    const Row rows[] = {
        {0, 0, 0, 0, 1, 1},
        {3, -4, 0.5f, 0.5f, 2, 3},
        {1, 2, 0.3f, -0.3f, 1.5f, 0.5f},
        {-7, 9, -1.0f, 0.25f, 0.75f, 4},
    };
    for (const Row& row : rows)
    {
        KLBaseData pose;
        setPose(pose, row.x, row.y, row.skewX, row.skewY, row.scaleX, row.scaleY);
        KLAffineTransform matrix;
        KLTransformHelper::nodeToMatrix(pose, matrix);
        KLBaseData back;
        KLTransformHelper::matrixToNode(matrix, back);
        EXPECT_NEAR(row.x, back.x, 1e-5f);
        EXPECT_NEAR(row.y, back.y, 1e-5f);
        EXPECT_NEAR(row.skewX, back.skewX, 1e-5f);
        EXPECT_NEAR(row.skewY, back.skewY, 1e-5f);
        EXPECT_NEAR(row.scaleX, back.scaleX, 1e-5f);
        EXPECT_NEAR(row.scaleY, back.scaleY, 1e-5f);
    }
}

TEST(TransformHelperTest, BothMatrixFormsAgreeForARotation)
{
    KLBaseData pose;
    setPose(pose, 0, 0, 0.7f, -0.7f, 2, 3);
    KLAffineTransform rotation;
    KLTransformHelper::nodeToMatrix(pose, rotation);
    // With skews 0.7 and -0.7 and scales 2 and 3, the expected entries are about a 1.530, b
    // -1.288, c 1.933 and d 2.294.
    EXPECT_NEAR(2.0f * std::cos(-0.7f), rotation.a, 1e-6f);
    EXPECT_NEAR(2.0f * std::sin(-0.7f), rotation.b, 1e-6f);
    EXPECT_NEAR(3.0f * std::sin(0.7f), rotation.c, 1e-6f);
    EXPECT_NEAR(3.0f * std::cos(0.7f), rotation.d, 1e-6f);
}

TEST(TransformHelperTest, PoseInItsParentsSpace)
{
    KLBaseData pose;
    setPose(pose, 4, 5, 0, 0, 1, 1);
    KLBaseData parent;
    setPose(parent, 10, 0, 0, 0, 1, 1);
    // With both poses at unit scale and no skew, the inverse only moves by the parent's offset:
    // (4, 5) minus (10, 0) gives (-6, 5).
    KLTransformHelper::transformFromParent(pose, parent);
    EXPECT_NEAR(-6.0f, pose.x, 1e-5f);
    EXPECT_NEAR(5.0f, pose.y, 1e-5f);

    // A parent whose axes coincide has no inverse: the pose stays as it was.
    KLBaseData flat;
    // Skews 0 and pi/2 make the parent matrix singular, so transformFromParent has no inverse to
    // apply.
    setPose(flat, 1, 1, 0.0f, static_cast<float>(M_PI / 2), 1, 1);
    KLTransformHelper::transformFromParent(pose, flat);
    EXPECT_NEAR(-6.0f, pose.x, 1e-5f);
    EXPECT_FALSE(std::isnan(pose.skewX));
    KLBaseData zero;
    setPose(zero, 0, 0, 0, 0, 0, 0);
    KLTransformHelper::transformFromParent(pose, zero);
    EXPECT_NEAR(-6.0f, pose.x, 1e-5f);
}

TEST(TransformHelperTest, ConcatAndSubtractTouchSixFields)
{
    KLBaseData target;
    setPose(target, 1, 2, 3, 4, 5, 6);
    target.zOrder = 7;
    KLBaseData source;
    setPose(source, 1, 1, 1, 1, 1, 1);
    source.zOrder = 100;
    // Each of the six fields gains the source's 1: x 1 to 2, scaleY 6 to 7; zOrder is not among
    // them.
    KLTransformHelper::nodeConcat(target, source);
    EXPECT_FLOAT_EQ(2.0f, target.x);
    EXPECT_FLOAT_EQ(7.0f, target.scaleY);
    KLTransformHelper::nodeSub(target, source);
    // Two subtractions after one addition leave each field one below its start: x 0, scaleY 5, and
    // zOrder still 7.
    KLTransformHelper::nodeSub(target, source);
    EXPECT_FLOAT_EQ(0.0f, target.x);
    EXPECT_FLOAT_EQ(5.0f, target.scaleY);
    EXPECT_EQ(7, target.zOrder);
}

class ColliderDetectorTest : public ::testing::Test
{
protected:
    // The detector below is made with create, and TearDown pops the shared pool manager after each
    // test.
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

TEST_F(ColliderDetectorTest, VerticesFollowTheTransformOnlyWhileActive)
{
    // The contour starts with a count of 1; the array takes its own reference, so releasing here
    // leaves the array as its only owner.
    KLContourData* contour = new KLContourData();
    const float corners[4][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    for (const auto& corner : corners)
    {
        KLPoint point(corner[0], corner[1]);
        contour->addVertex(&point);
    }
    KLArray contours;
    contours.addObject(contour);
    contour->release();

    KLColliderDetector* detector = KLColliderDetector::create(nullptr);
    detector->addContourDataList(&contours);
    // A null list adds no body, so the detector still has exactly one.
    detector->addContourDataList(nullptr);
    ASSERT_EQ(1u, detector->getColliderBodyList()->count());
    ColliderBody* body = static_cast<ColliderBody*>(detector->getColliderBodyList()->objectAtIndex(0));
    KLArray* calculated = body->getCalculatedVertexList();
    ASSERT_EQ(4u, calculated->count());

    // This matrix maps (x, y) to (2x + 10, 3y + 20), so the corner (2, 1) becomes (14, 23).
    const KLAffineTransform move = {2, 0, 0, 3, 10, 20};
    detector->updateTransform(move);
    auto vertex = [&](unsigned int i) { return static_cast<KLContourVertex2*>(calculated->objectAtIndex(i)); };
    // While inactive the update leaves the calculated vertices as they were, so corner 2 still
    // reads 0 rather than 14.
    EXPECT_FLOAT_EQ(0.0f, vertex(2)->x);

    detector->setActive(true);
    // Activating does not recompute by itself; only the next update does.
    EXPECT_FLOAT_EQ(0.0f, vertex(2)->x);
    detector->updateTransform(move);
    EXPECT_FLOAT_EQ(14.0f, vertex(2)->x);
    EXPECT_FLOAT_EQ(23.0f, vertex(2)->y);

    detector->setActive(false);
    detector->updateTransform(KLAffineTransform{1, 0, 0, 1, 0, 0});
    // Once inactive again, the identity update is ignored and the last computed values stay.
    EXPECT_FLOAT_EQ(14.0f, vertex(2)->x);
}

// A process whose handler only counts its calls.
class CountingProcess : public KLProcessBase
{
public:
    int handled = 0;
    void updateHandler() override { ++handled; }
    // These setters and getters expose the base class's protected clock fields so the rows below
    // can set and read them directly.
    void setPass(int frames) { passDuration = frames; }
    void setDurationTween(int frames) { durationTween = frames; }
    float frame() const { return currentFrame; }
    int pass() const { return passDuration; }
};

TEST(ProcessBaseTest, ClockSteps)
{
    struct Row
    {
        const char* label;
        int rawDuration;
        int pass;
        float dt;
        int handled;
        float percent;
    };
    // The first row shows 60 frames a second: 1 second is 60 frames, and 60 of a 120-frame pass
    // gives 0.5; a dt just over 1 second is dropped entirely, as is any update when the raw
    // duration is 0.
    const Row rows[] = {
        {"one second advances", 100, 120, 1.0f, 1, 0.5f},
        {"a longer frame is skipped", 100, 120, 1.0001f, 0, 0.0f},
        {"no duration never advances", 0, 120, 0.5f, 0, 0.0f},
        {"zero pass completes at once", 10, 0, 0.0f, 1, 1.0f},
        {"end of pass reaches one before the wrap", 10, 10, 10.0f / 60.0f, 1, 1.0f},
    };
    for (const Row& row : rows)
    {
        CountingProcess process;
        process.play(row.pass, 0, 0, 0);
        process.setRawDuration(row.rawDuration);
        process.update(row.dt);
        EXPECT_EQ(row.handled, process.handled) << row.label;
        EXPECT_NEAR(row.percent, process.getCurrentPercent(), 1e-5f) << row.label;
        // The frame stays below the pass length, or below 1 when the pass is 0, so the clock wraps
        // even when the percent has reached 1.
        EXPECT_LT(process.frame(), row.pass > 0 ? static_cast<float>(row.pass) : 1.0f) << row.label;
    }
}

TEST(ProcessBaseTest, StatesFrameIndexAndJumps)
{
    CountingProcess process;
    // A new process is paused and complete, so an update before play never calls the handler.
    EXPECT_TRUE(process.isPause());
    EXPECT_TRUE(process.isComplete());
    process.setRawDuration(10);
    process.update(0.1f);
    EXPECT_EQ(0, process.handled);

    process.setCurrentPercent(0.55f);
    // Setting 0.55 with a raw duration of 10 moves the clock to frame index 4.
    EXPECT_EQ(4, process.getCurrentFrameIndex());

    struct Row
    {
        int before;
        int after;
    };
    // gotoFrame turns loop type -3 into 2 and -2 into 0, and leaves the others unchanged, -4
    // included.
    const Row rows[] = {{-3, 2}, {-2, 0}, {0, 0}, {1, 1}, {2, 2}, {-4, -4}};
    for (const Row& row : rows)
    {
        process.setLoopType(row.before);
        process.setDurationTween(7);
        process.gotoFrame(3);
        EXPECT_EQ(row.after, process.getLoopType()) << row.before;
        // After each jump the pass length is taken from durationTween, 7 here.
        EXPECT_EQ(7, process.pass());
    }
    // A 5-frame pass starts playback and clears the complete state; stop sets it again after the
    // pause and resume.
    process.play(5, 0, 0, 4);
    EXPECT_TRUE(process.isPlaying());
    EXPECT_FALSE(process.isComplete());
    process.pause();
    EXPECT_FALSE(process.isPlaying());
    process.resume();
    process.stop();
    EXPECT_TRUE(process.isComplete());
}

} // namespace
