// fuzz-module: kiln_armature
// JSON armature file text read into the armature data manager, every record it added walked,
// then the file removed again and the caches purged. Sprite-sheet loading stays off (it is
// switched on only by adding a file from disk), so no file is opened.
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"
#include "extensions/Loom/Armature/utils/KLTweenFunction.h"
#include "kiln/base/KLAutoreleasePool.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kiln;
using namespace kiln::extension;

namespace
{

const char* const kConfigPath = "fuzz/hero.ExportJson";

float sumOf(const KLBaseData* node)
{
    return node->x + node->y + node->skewX + node->skewY + node->scaleX + node->scaleY +
           static_cast<float>(node->zOrder + node->a + node->r + node->g + node->b);
}

float walkArmature(KLArmatureData* armature)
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
            sum += static_cast<float>(display->displayType + display->displayName.size());
            if (auto* sprite = dynamic_cast<KLSpriteDisplayData*>(display))
            {
                sum += sumOf(&sprite->skinData);
            }
        }
    }
    return sum;
}

float walkAnimation(KLAnimationData* animation)
{
    float sum = 0.0f;
    for (const std::string& name : animation->movementNames)
    {
        KLMovementData* movement = animation->getMovement(name.c_str());
        sum += movement->scale + static_cast<float>(movement->duration + movement->durationTo);
        KLDictElement* element = nullptr;
        KLDICT_FOREACH(&movement->movBoneDataDic, element)
        {
            auto* track = static_cast<KLMovementBoneData*>(element->getObject());
            sum += track->delay + track->duration;
            for (unsigned int i = 0; i < track->frameList.count(); ++i)
            {
                KLFrameData* frame = track->getFrameData(static_cast<int>(i));
                sum += sumOf(frame) + static_cast<float>(frame->frameID + frame->displayIndex);
                // The tween evaluates the key frame's easing with the parameters it holds.
                sum +=
                    KLTweenFunction::tweenTo(0.5f, frame->tweenEasing, frame->easingParams, frame->easingParamNumber);
            }
        }
    }
    return sum;
}

float walkTexture(KLTextureData* texture)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    _DataInfo dataInfo;
    dataInfo.configFilePath = kConfigPath;
    dataInfo.baseFilePath = "fuzz/";
    KLDataReaderHelper::addDataFromJsonCache(text.c_str(), &dataInfo);

    KLArmatureDataManager* manager = KLArmatureDataManager::sharedArmatureDataManager();
    KLRelativeData* added = manager->getRelativeData(kConfigPath);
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

    manager->removeArmatureFileInfo(kConfigPath);
    KLArmatureDataManager::purge();
    KLPoolManager::sharedPoolManager()->pop();
    return 0;
}
