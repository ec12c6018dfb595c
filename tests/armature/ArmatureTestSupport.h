#pragma once
// Shared pieces of the armature runtime tests: a GL test with the runner fixture loaded, armature
// data built in code, and a recorder of movement and frame events.

#include "extensions/Loom/Armature/KLArmature.h"
#include "extensions/Loom/Armature/KLBone.h"
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "tests/common/TextureTestSupport.h"

#include <string>
#include <vector>

namespace kiln
{
namespace test
{

using namespace kiln::extension;

inline std::string armatureFixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "armature/" + name;
}

// Records events as "START:loop" or "step@5/5" (event name, origin frame, current frame).
class EventRecorder : public KLObject
{
public:
    std::vector<std::string> events;

    void onMovement(KLArmature*, MovementEventType type, const char* id)
    {
        static const char* const kNames[] = {"START", "COMPLETE", "LOOP_COMPLETE"};
        events.push_back(std::string(kNames[type]) + ":" + id);
    }

    void onFrame(KLBone*, const char* name, int origin, int current)
    {
        events.push_back(std::string(name) + "@" + std::to_string(origin) + "/" + std::to_string(current));
    }

    void listenTo(KLArmatureAnimation* animation)
    {
        animation->setMovementEventCallFunc(this, movementEvent_selector(EventRecorder::onMovement));
        animation->setFrameEventCallFunc(this, frameEvent_selector(EventRecorder::onFrame));
    }
};

// Key frames, tracks and bones made in code with known numbers.
struct ArmatureBuilder
{
    static KLFrameData* addFrame(KLMovementBoneData* track, int frameID, float x, int displayIndex = 0, int easing = 0,
                                 const char* eventName = "")
    {
        KLFrameData* frame = new KLFrameData();
        frame->frameID = frameID;
        frame->x = x;
        frame->displayIndex = displayIndex;
        frame->tweenEasing = easing;
        frame->eventName = eventName;
        track->addFrameData(frame);
        frame->release();
        return frame;
    }

    static KLMovementBoneData* addTrack(KLMovementData* movement, const char* bone)
    {
        KLMovementBoneData* track = new KLMovementBoneData();
        track->init();
        track->name = bone;
        movement->addMovementBoneData(track);
        track->release();
        return track;
    }

    static KLMovementData* addMovement(KLAnimationData* animation, const char* name, int duration, bool loop)
    {
        KLMovementData* movement = new KLMovementData();
        movement->name = name;
        movement->duration = duration;
        movement->durationTween = duration;
        movement->loop = loop;
        animation->addMovement(movement);
        movement->release();
        return movement;
    }

    // A bone showing one sprite display (an empty name gives a skin without texture).
    static KLBoneData* addBone(KLArmatureData* armature, const char* name, const char* parent, const char* image)
    {
        KLBoneData* bone = new KLBoneData();
        bone->init();
        bone->name = name;
        bone->parentName = parent;
        if (image != nullptr)
        {
            KLSpriteDisplayData* display = new KLSpriteDisplayData();
            display->displayName = image;
            bone->addDisplayData(display);
            display->release();
        }
        armature->addBoneData(bone);
        bone->release();
        return bone;
    }

    // Registers texture data under the name with one contour, the triangle (0, 0), (8, 0),
    // (8, 8): skins of that texture get a collider.
    static void registerContouredTexture(const char* name)
    {
        KLTextureData* texture = new KLTextureData();
        texture->name = name;
        KLContourData* contour = new KLContourData();
        for (KLPoint corner : {KLPoint(0, 0), KLPoint(8, 0), KLPoint(8, 8)})
        {
            contour->addVertex(&corner);
        }
        texture->addContourData(contour);
        contour->release();
        KLArmatureDataManager::sharedArmatureDataManager()->addTextureData(name, texture);
        texture->release();
    }

    // Registers armature and animation data under the name and returns them.
    static void registerData(const char* name, float version, KLArmatureData*& armature, KLAnimationData*& animation)
    {
        armature = KLArmatureData::create();
        armature->name = name;
        armature->dataVersion = version;
        animation = KLAnimationData::create();
        animation->name = name;
        KLArmatureDataManager::sharedArmatureDataManager()->addArmatureData(name, armature);
        KLArmatureDataManager::sharedArmatureDataManager()->addAnimationData(name, animation);
    }
};

class ArmatureGLTest : public TextureGLTest
{
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        KLArmatureDataManager::sharedArmatureDataManager()->addArmatureFileInfo(
            armatureFixture("runner.ExportJson").c_str());
    }

    void TearDown() override
    {
        KLPoolManager::sharedPoolManager()->pop();
        KLArmatureDataManager::purge();
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureGLTest::TearDown();
    }

    // Steps the armature by whole frames of 1/60 s.
    static void step(KLArmature* armature, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            armature->update(1.0f / 60.0f);
        }
    }
};

} // namespace test
} // namespace kiln
