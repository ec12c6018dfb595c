// bench-module: kiln_armature
// N looping armatures of 10 bones (a root with three arms of three bones) stepped by one frame of
// 1/60 s each: the movement player, the tweens and the bone tree, without drawing. One iteration
// is one frame for all N.

#include "extensions/Loom/Armature/KLArmature.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/EAGLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

using namespace kiln;
using namespace kiln::extension;

// Armatures take their shader program from the cache, which needs a GL context.
bool makeContext()
{
    // The context is attempted only once per process. If the view cannot be made, every later run
    // of the benchmark skips with an error and makes no new attempt.
    static bool ready = false;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        EAGLView* view = EAGLView::viewWithFrame(KLRect(0, 0, 64, 64), kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES,
                                                 false, nullptr, false, 0);
        if (view != nullptr)
        {
            // The retain is never undone, so the view and its GL context stay for the rest of the
            // process.
            view->retain();
            ready = KLEGLView::sharedOpenGLView()->isOpenGLReady();
        }
    }
    return ready;
}

void addFrame(KLMovementBoneData* track, int frameID, float x, float skew)
{
    KLFrameData* frame = new KLFrameData();
    frame->frameID = frameID;
    frame->x = x;
    frame->skewX = skew;
    frame->skewY = skew;
    track->addFrameData(frame);
    // Drops the reference that new gave this function once the frame has been handed to the track.
    frame->release();
}

void registerWalker()
{
    KLArmatureDataManager* manager = KLArmatureDataManager::sharedArmatureDataManager();
    // The data manager keeps "walker" across benchmark runs, so the Arg(1) and Arg(100) runs share
    // the data that the first run registered.
    if (manager->getArmatureData("walker") != nullptr)
    {
        return;
    }
    KLArmatureData* armature = KLArmatureData::create();
    armature->name = "walker";
    armature->dataVersion = 1.1f;
    KLAnimationData* animation = KLAnimationData::create();
    animation->name = "walker";
    KLMovementData* movement = new KLMovementData();
    movement->name = "walk";
    // Keyframes at 0, 15 and 29 fall inside this 30-frame looping movement.
    movement->duration = 30;
    movement->durationTween = 30;
    movement->loop = true;
    for (int i = 0; i < 10; ++i)
    {
        KLBoneData* bone = new KLBoneData();
        bone->init();
        bone->name = "bone" + std::to_string(i);
        // Bone 0 is the root. Bones 1, 4 and 7 (i % 3 == 1) hang from bone0, and each other bone
        // hangs from the one before it, for example bone3 from bone2 and bone9 from bone8. That
        // gives three arms of three bones.
        bone->parentName = i == 0 ? "" : (i % 3 == 1 ? "bone0" : "bone" + std::to_string(i - 1));
        bone->x = 4.0f;
        KLSpriteDisplayData* display = new KLSpriteDisplayData();
        bone->addDisplayData(display);
        display->release();
        armature->addBoneData(bone);
        bone->release();

        KLMovementBoneData* track = new KLMovementBoneData();
        track->init();
        track->name = "bone" + std::to_string(i);
        // Every bone runs the same track: x goes 0, then 2, then 0, and skew goes 0, then 0.3,
        // then 0, over the loop.
        addFrame(track, 0, 0.0f, 0.0f);
        addFrame(track, 15, 2.0f, 0.3f);
        addFrame(track, 29, 0.0f, 0.0f);
        movement->addMovementBoneData(track);
        track->release();
    }
    animation->addMovement(movement);
    movement->release();
    manager->addArmatureData("walker", armature);
    manager->addAnimationData("walker", animation);
}

void BM_ArmatureUpdate(benchmark::State& state)
{
    if (!makeContext())
    {
        state.SkipWithError("no GL context");
        return;
    }
    registerWalker();
    std::vector<KLArmature*> armatures;
    // N is the benchmark argument, 1 or 100.
    for (int i = 0; i < state.range(0); ++i)
    {
        KLArmature* armature = KLArmature::create("walker");
        armature->retain();
        armature->getAnimation()->play("walk");
        // Spread the phases so that segment changes do not all fall on one frame.
        armature->update(static_cast<float>(i % 30) / 60.0f);
        armatures.push_back(armature);
    }
    for (auto _ : state)
    {
        for (KLArmature* armature : armatures)
        {
            armature->update(1.0f / 60.0f);
        }
    }
    // One item is one armature stepped by one frame, so items per iteration equal N.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (KLArmature* armature : armatures)
    {
        armature->release();
    }
}
BENCHMARK(BM_ArmatureUpdate)->Arg(1)->Arg(100);

} // namespace
