// The runner fixture armature built and played headless: its bones and first pose, the movement
// and frame events of loops, single plays, list plays and jumps, and the calls that are ignored.
#include "extensions/Loom/Armature/animation/KLTween.h"
#include "extensions/Loom/Armature/display/KLDisplayManager.h"
#include "kiln/base/KLInteger.h"
#include "tests/armature/ArmatureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kiln;
using namespace kiln::extension;
using namespace kiln::test;

namespace
{

using Events = std::vector<std::string>;

class ArmaturePlaybackTest : public ArmatureGLTest
{
protected:
    void SetUp() override
    {
        ArmatureGLTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        armature = KLArmature::create("runner");
        ASSERT_NE(nullptr, armature);
        recorder.listenTo(armature->getAnimation());
    }

    KLArmatureAnimation* player() { return armature->getAnimation(); }

    KLArmature* armature = nullptr;
    EventRecorder recorder;
};

TEST_F(ArmaturePlaybackTest, BuildsBonesParentsFirstWithTheFirstPose)
{
    EXPECT_EQ("runner", armature->getName());
    ASSERT_EQ(3u, armature->getBoneDic()->count());
    KLBone* body = armature->getBone("body");
    KLBone* arm = armature->getBone("arm");
    ASSERT_NE(nullptr, body);
    ASSERT_NE(nullptr, arm);
    EXPECT_EQ(body, arm->getParentBone());
    EXPECT_EQ(2u, armature->getTopBoneList()->count());
    // The first movement's first key frame: display 0 shown, skins in the root's one atlas.
    EXPECT_EQ(0, body->getDisplayRenderNodeType());
    ASSERT_NE(nullptr, body->getDisplayRenderNode());
    // The arm's bind pose (x 6) is added to the tweened pose at data version 1.1.
    EXPECT_FLOAT_EQ(6.0f, arm->nodeToArmatureTransform().tx);
    EXPECT_NE(nullptr, armature->getArmatureData());
}

TEST_F(ArmaturePlaybackTest, LoopingMovementStartsOnceAndCompletesEveryPass)
{
    player()->play("loop");
    // A zero blend-in ends inside play's own zero-second update.
    EXPECT_EQ(Events({"START:loop"}), recorder.events);
    step(armature, 25);
    EXPECT_EQ(Events({"START:loop", "step@5/5", "LOOP_COMPLETE:loop", "step@5/5", "LOOP_COMPLETE:loop"}),
              recorder.events);
    EXPECT_FALSE(player()->isComplete());
}

TEST_F(ArmaturePlaybackTest, OncePlayedMovementCompletesAndBonesWithoutTrackHide)
{
    player()->play("once");
    step(armature, 20);
    EXPECT_EQ(Events({"START:once", "land@5/5", "COMPLETE:once"}), recorder.events);
    EXPECT_TRUE(player()->isComplete());
    // "ghost" has no track in this movement.
    EXPECT_EQ(nullptr, armature->getBone("ghost")->getDisplayRenderNode());
    EXPECT_EQ(3, armature->getBone("ghost")->getDisplayRenderNodeType());
}

// A hitch: the first step after a blend-in of two frames lasts ten, past the whole six-frame
// movement. It starts and completes in that step, in that order.
TEST_F(ArmaturePlaybackTest, AStepPastABlendInAndTheWholeMovementStartsAndCompletesIt)
{
    player()->play("once", 2);
    EXPECT_TRUE(recorder.events.empty());
    armature->update(10.0f / 60.0f);
    EXPECT_EQ(Events({"land@5/5", "START:once", "COMPLETE:once"}), recorder.events);
    EXPECT_TRUE(player()->isComplete());
    step(armature, 5);
    EXPECT_EQ(3u, recorder.events.size());
}

TEST_F(ArmaturePlaybackTest, ZeroDurationMovementNeverRaisesAnEvent)
{
    player()->play("zero");
    step(armature, 30);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(LOOP_SINGLE_FRAME, player()->getLoopType());
    EXPECT_TRUE(player()->isPlaying());
    EXPECT_FLOAT_EQ(1.0f, armature->getBone("body")->getTweenData()->x);
}

// Played with a blend of four frames, a movement of no duration blends into its pose (body x 1)
// and holds it, as a one-frame movement does; it still raises no event.
TEST_F(ArmaturePlaybackTest, ZeroDurationMovementPlayedWithABlendShowsItsPose)
{
    KLFrameData* pose = armature->getBone("body")->getTweenData();
    ASSERT_FLOAT_EQ(0.0f, pose->x);
    player()->play("zero", 4);
    step(armature, 2);
    EXPECT_NEAR(std::sin(0.5 * 1.5707963267948966), pose->x, 1e-4f);
    step(armature, 10);
    EXPECT_FLOAT_EQ(1.0f, pose->x);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ArmaturePlaybackTest, ListPlayDeliversEachCompleteInsideTheNextPlay)
{
    player()->playWithNames(std::vector<std::string>{"once", "loop"}, -1, false);
    step(armature, 40);
    // The next movement starts from the player's clock step, before the tweens take theirs:
    // the key frame on the very last frame of a list movement raises no event.
    EXPECT_EQ(Events({"START:once", "COMPLETE:once", "START:loop", "step@5/5", "COMPLETE:loop"}), recorder.events);
    EXPECT_EQ("loop", player()->getCurrentMovementID());
    EXPECT_TRUE(player()->isComplete());
}

TEST_F(ArmaturePlaybackTest, LoopingListWrapsToItsFirstName)
{
    player()->playWithIndexes(std::vector<int>{1}, -1, true);
    step(armature, 14);
    // A movement started from the completion step gets that step's tween update as well, so
    // from the second round on its tracks run one frame ahead of the player's clock.
    EXPECT_EQ(Events({"START:once", "COMPLETE:once", "START:once", "land@5/5", "COMPLETE:once", "START:once"}),
              recorder.events);
}

TEST_F(ArmaturePlaybackTest, GotoAndPauseHoldsTheFrameWithoutEvents)
{
    player()->play("loop");
    recorder.events.clear();
    player()->gotoAndPause(7);
    EXPECT_TRUE(player()->isPause());
    const float x = armature->getBone("body")->getTweenData()->x;
    step(armature, 20);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FLOAT_EQ(x, armature->getBone("body")->getTweenData()->x);
    EXPECT_FLOAT_EQ(4.0f, x);
    KLObject* object = nullptr;
    KLARRAY_FOREACH(player()->getTweenList(), object)
    {
        EXPECT_TRUE(static_cast<KLTween*>(object)->isPause());
    }
}

TEST_F(ArmaturePlaybackTest, IgnoredCallsKeepTheState)
{
    player()->play("loop");
    step(armature, 3);
    const float percent = player()->getCurrentPercent();
    player()->play("no such movement");
    player()->playWithNames(std::vector<std::string>{}, -1, true);
    // An index outside the movement names is reported once per call, list or not, and the call
    // is ignored.
    const std::string assertion = "Assertion failed: ((animationIndex > -1) && ((unsigned int)animationIndex < "
                                  "movName.size())), function playWithIndex, file "
                                  "extensions/Loom/Armature/animation/KLArmatureAnimation, line 265.";
    const std::vector<int> oneAndFour{1, 4};
    KLArray* listWithOutsider = KLArray::create();
    listWithOutsider->addObject(KLInteger::create(1));
    listWithOutsider->addObject(KLInteger::create(4));
    const struct
    {
        const char* call;
        std::function<void()> play;
    } outside[] = {
        {"playWithIndex(4)", [&] { player()->playWithIndex(4); }},
        {"playWithIndex(-1)", [&] { player()->playWithIndex(-1); }},
        {"playWithIndexes({1, 4})", [&] { player()->playWithIndexes(oneAndFour, -1, false); }},
        {"playWithIndexes({-1})", [&] { player()->playWithIndexes(std::vector<int>{-1}, -1, true); }},
        {"playWithIndexes(KLArray 1, 4)", [&] { player()->playWithIndexes(listWithOutsider, -1, false); }},
    };
    for (const auto& row : outside)
    {
        testing::internal::CaptureStdout();
        row.play();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, printed.find(assertion)) << row.call;
        EXPECT_EQ(printed.find("Assertion failed"), printed.rfind("Assertion failed")) << row.call;
        EXPECT_EQ("loop", player()->getCurrentMovementID()) << row.call;
        EXPECT_FLOAT_EQ(percent, player()->getCurrentPercent()) << row.call;
    }

    player()->playWithIndex(3);
    EXPECT_EQ("single", player()->getCurrentMovementID());
    player()->gotoAndPlay(0);
    EXPECT_FALSE(std::isnan(player()->getCurrentPercent()));
    step(armature, 3);
    EXPECT_FLOAT_EQ(3.0f, armature->getBone("body")->getTweenData()->x);
}

TEST_F(ArmaturePlaybackTest, CallbackMayReleaseTheArmature)
{
    struct Dropper : public KLObject
    {
        KLArmature* held = nullptr;
        int calls = 0;
        void onMovement(KLArmature*, MovementEventType, const char*)
        {
            ++calls;
            if (held != nullptr)
            {
                held->release();
                held = nullptr;
            }
        }
    } dropper;
    KLArmature* own = KLArmature::create("runner");
    own->retain();
    KLPoolManager::sharedPoolManager()->pop();
    dropper.held = own;
    own->getAnimation()->setMovementEventCallFunc(&dropper, movementEvent_selector(Dropper::onMovement));
    own->getAnimation()->play("loop");
    EXPECT_EQ(1, dropper.calls);
    EXPECT_EQ(nullptr, dropper.held);
}

// A player a caller keeps after its armature is gone forgets the armature: playing, stepping
// and moving to a frame then do nothing, and it raises no events.
TEST_F(ArmaturePlaybackTest, APlayerKeptPastItsArmatureForgetsIt)
{
    KLArmature* own = KLArmature::create("runner");
    KLArmatureAnimation* kept = own->getAnimation();
    kept->retain();
    recorder.listenTo(kept);
    kept->play("loop");
    recorder.events.clear();
    KLPoolManager::sharedPoolManager()->pop();

    kept->play("loop");
    kept->update(1.0f / 60.0f);
    kept->gotoAndPlay(2);
    kept->gotoAndPause(1);
    EXPECT_TRUE(recorder.events.empty());
    kept->release();
}

TEST_F(ArmaturePlaybackTest, SpeedScaleReachesTheTweens)
{
    player()->play("loop");
    player()->setSpeedScale(2.0f);
    EXPECT_FLOAT_EQ(2.0f, armature->getBone("body")->getTween()->getProcessScale());
    step(armature, 5);
    EXPECT_EQ(Events({"START:loop", "step@5/5", "LOOP_COMPLETE:loop"}), recorder.events);
}

} // namespace
