#pragma once
// What the armature file harnesses share: every record one load added is walked (so that a
// record left half built shows up under the sanitizers), then the file is removed again and the
// caches purged.
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLTweenFunction.h"

#include <string>

namespace kiln
{
namespace fuzz
{

using namespace kiln::extension;

// Sums in float: a file may hold any int, and an int sum could overflow in the harness itself.
inline float sumOf(const KLBaseData* node)
{
    return node->x + node->y + node->skewX + node->skewY + node->scaleX + node->scaleY +
           static_cast<float>(node->zOrder) + static_cast<float>(node->a) + static_cast<float>(node->r) +
           static_cast<float>(node->g) + static_cast<float>(node->b);
}

inline float walkArmature(KLArmatureData* armature)
{
    float sum = armature->dataVersion;
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(&armature->boneDataDic, element)
    {
        auto* bone = static_cast<KLBoneData*>(element->getObject());
        sum += sumOf(bone) + static_cast<float>(bone->parentName.size());
        KLObject* object = nullptr;
        KLARRAY_FOREACH(&bone->displayDataList, object)
        {
            auto* display = static_cast<KLDisplayData*>(object);
            sum += static_cast<float>(display->displayType) + static_cast<float>(display->displayName.size());
            if (auto* sprite = dynamic_cast<KLSpriteDisplayData*>(display))
            {
                sum += sumOf(&sprite->skinData);
            }
        }
    }
    return sum;
}

inline float walkAnimation(KLAnimationData* animation)
{
    float sum = 0.0f;
    for (const std::string& name : animation->movementNames)
    {
        KLMovementData* movement = animation->getMovement(name.c_str());
        sum += movement->scale + static_cast<float>(movement->duration) + static_cast<float>(movement->durationTo);
        KLDictElement* element = nullptr;
        KLDICT_FOREACH(&movement->movBoneDataDic, element)
        {
            auto* track = static_cast<KLMovementBoneData*>(element->getObject());
            sum += track->delay + track->duration;
            for (unsigned int i = 0; i < track->frameList.count(); ++i)
            {
                KLFrameData* frame = track->getFrameData(static_cast<int>(i));
                sum += sumOf(frame) + static_cast<float>(frame->frameID) + static_cast<float>(frame->displayIndex);
                // The tween evaluates the key frame's easing with the parameters it holds.
                sum +=
                    KLTweenFunction::tweenTo(0.5f, frame->tweenEasing, frame->easingParams, frame->easingParamNumber);
            }
        }
    }
    return sum;
}

inline float walkTexture(KLTextureData* texture)
{
    float sum = texture->width + texture->height + texture->pivotX + texture->pivotY;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(&texture->contourDataList, object)
    {
        KLObject* vertex = nullptr;
        KLARRAY_FOREACH(&static_cast<KLContourData*>(object)->vertexList, vertex)
        {
            sum += static_cast<KLContourVertex2*>(vertex)->x + static_cast<KLContourVertex2*>(vertex)->y;
        }
    }
    return sum;
}

// Walks what the load recorded under the config path, then removes it and purges the caches.
inline void walkAndRemove(const char* configPath)
{
    KLArmatureDataManager* manager = KLArmatureDataManager::sharedArmatureDataManager();
    KLRelativeData* added = manager->getRelativeData(configPath);
    volatile float sink = 0.0f;
    for (const std::string& name : added->armatures)
    {
        if (KLArmatureData* armature = manager->getArmatureData(name.c_str()))
        {
            sink = sink + walkArmature(armature);
        }
    }
    for (const std::string& name : added->animations)
    {
        if (KLAnimationData* animation = manager->getAnimationData(name.c_str()))
        {
            sink = sink + walkAnimation(animation);
        }
    }
    for (const std::string& name : added->textures)
    {
        if (KLTextureData* texture = manager->getTextureData(name.c_str()))
        {
            sink = sink + walkTexture(texture);
        }
    }
    (void)sink;
    manager->removeArmatureFileInfo(configPath);
    KLArmatureDataManager::purge();
}

} // namespace fuzz
} // namespace kiln
