// The XML form of armature files (".xml"). Values live in attributes; angles are degrees and y
// points down, so both are turned into the engine's radians and upward y here.
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"
#include "extensions/Loom/Armature/utils/KLDataReaderTrackRules.h"
#include "extensions/Loom/Armature/utils/KLTransformHelper.h"

#include <tinyxml2.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace kiln
{
namespace extension
{

using namespace armature_keys;
using namespace track_rules;
using tinyxml2::XML_SUCCESS;
using tinyxml2::XMLElement;

namespace
{

// From this root "version" on, positions and pivots are read from their "kiln_" attributes.
constexpr float VERSION_KILN_NAMES = 2.0f;
// Pi / 180 in single precision.
constexpr float kDegreeToRadian = 0.017453292f;

template <typename Visit> void forEachChild(const XMLElement* parent, const char* name, Visit visit)
{
    for (const XMLElement* child = parent->FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name))
    {
        visit(child);
    }
}

void readText(const XMLElement* element, const char* key, std::string* out)
{
    if (const char* text = element->Attribute(key))
    {
        *out = text;
    }
}

// tinyxml2 reads "inf", "nan" and 1e99 as floats: none is a value a file can mean, so such an
// attribute is refused like one that holds no number and the value stays as it was.
tinyxml2::XMLError queryFloat(const XMLElement* element, const char* key, float* out)
{
    float value = 0.0f;
    const tinyxml2::XMLError result = element->QueryFloatAttribute(key, &value);
    if (result != XML_SUCCESS)
    {
        return result;
    }
    if (!std::isfinite(value))
    {
        return tinyxml2::XML_WRONG_ATTRIBUTE_TYPE;
    }
    *out = value;
    return XML_SUCCESS;
}

// An integer beyond int (4294967296) would be cut down to some other value on the way in: it is
// refused like an attribute that holds no integer.
tinyxml2::XMLError queryInt(const XMLElement* element, const char* key, int* out)
{
    int64_t value = 0;
    const tinyxml2::XMLError result = element->QueryInt64Attribute(key, &value);
    if (result != XML_SUCCESS)
    {
        return result;
    }
    if (value < INT_MIN || value > INT_MAX)
    {
        return tinyxml2::XML_WRONG_ATTRIBUTE_TYPE;
    }
    *out = static_cast<int>(value);
    return XML_SUCCESS;
}

bool usesKilnNames(const _DataInfo* dataInfo)
{
    return dataInfo->xmlVersion >= VERSION_KILN_NAMES;
}

// "NaN" is linear; the editor's code 2 is the engine's 3; text that is no integer changes
// nothing.
void readEasing(const XMLElement* element, int* easing)
{
    const char* text = element->Attribute(A_TWEEN_EASING);
    if (text == nullptr)
    {
        return;
    }
    if (std::strcmp(text, A_EASING_NAN) == 0)
    {
        *easing = 0;
        return;
    }
    int code = 0;
    if (queryInt(element, A_TWEEN_EASING, &code) == XML_SUCCESS)
    {
        *easing = code == 2 ? 3 : code;
    }
}

_klBlendFunc blendOf(int blendType)
{
    switch (blendType)
    {
    case 3:
        return {774, 771};
    case 5:
        return {1, 769};
    case 8:
        return {770, 1};
    default:
        return {1, 771};
    }
}

// A channel of a colour transform: percentage and offset, truncated and not clamped.
int channelOf(const XMLElement* color, const char* percentKey, const char* offsetKey)
{
    int percent = 0;
    int offset = 100;
    queryInt(color, percentKey, &percent);
    queryInt(color, offsetKey, &offset);
    return saturatedInt(2.55 * percent + offset);
}

void readColorTransform(const XMLElement* color, KLFrameData* frame)
{
    frame->a = channelOf(color, A_ALPHA_MUL, A_ALPHA);
    frame->r = channelOf(color, A_RED_MUL, A_RED);
    frame->g = channelOf(color, A_GREEN_MUL, A_GREEN);
    frame->b = channelOf(color, A_BLUE_MUL, A_BLUE);
    frame->useColorInfo = true;
}

// Position and skews of a key frame, in the engine's units: y up, radians.
void readPose(const XMLElement* frameXML, const _DataInfo* dataInfo, KLBaseData* pose)
{
    const bool kilnNames = usesKilnNames(dataInfo);
    queryFloat(frameXML, kilnNames ? A_KILN_X : A_X, &pose->x);
    queryFloat(frameXML, kilnNames ? A_KILN_Y : A_Y, &pose->y);
    pose->y = -pose->y;
    float skewX = 0.0f;
    float skewY = 0.0f;
    queryFloat(frameXML, A_SKEW_X, &skewX);
    queryFloat(frameXML, A_SKEW_Y, &skewY);
    pose->skewX = skewX * kDegreeToRadian;
    pose->skewY = -skewY * kDegreeToRadian;
}

// A child bone's key frames are stored relative to the parent bone's key frame that covers
// them; the parent's scale does not take part.
void makeRelativeToParent(KLFrameData* frame, const XMLElement* parentFrameXML, const _DataInfo* dataInfo)
{
    KLBaseData parentPose;
    readPose(parentFrameXML, dataInfo, &parentPose);
    KLTransformHelper::transformFromParent(*frame, parentPose);
}

// The first track element of each named bone in a movement.
std::unordered_map<std::string, const XMLElement*> firstTracksOf(const XMLElement* movementXML)
{
    std::unordered_map<std::string, const XMLElement*> tracks;
    forEachChild(movementXML, BONE,
                 [&](const XMLElement* trackXML)
                 {
                     if (const char* name = trackXML->Attribute(A_NAME))
                     {
                         tracks.emplace(name, trackXML);
                     }
                 });
    return tracks;
}

// Walks a parent track's key frames along a child track: the chosen one is the parent key
// frame whose span covers the child's frame, or the parent's last when its frames end earlier.
class ParentFrameCursor
{
public:
    explicit ParentFrameCursor(const XMLElement* parentXML)
    {
        if (parentXML != nullptr)
        {
            forEachChild(parentXML, FRAME, [&](const XMLElement* frame) { frames.push_back(frame); });
        }
    }

    const XMLElement* frameCovering(int64_t frame)
    {
        while (next < frames.size() && (chosen == nullptr || frame < start || frame >= start + length))
        {
            chosen = frames[next++];
            start += length;
            int duration = 0;
            if (queryInt(chosen, A_DURATION, &duration) == XML_SUCCESS)
            {
                length = duration;
            }
        }
        return chosen;
    }

private:
    std::vector<const XMLElement*> frames;
    size_t next = 0;
    const XMLElement* chosen = nullptr;
    // Sums of a file's durations, kept wide so that they cannot overflow.
    int64_t start = 0;
    int64_t length = 0;
};

template <typename Decode, typename Add>
void addEachChild(const XMLElement* parent, const char* name, Decode decode, Add add)
{
    if (parent == nullptr)
    {
        return;
    }
    forEachChild(parent, name,
                 [&](const XMLElement* child)
                 {
                     if (auto* record = decode(child))
                     {
                         add(record);
                         record->release();
                     }
                 });
}

} // namespace

void KLDataReaderHelper::addDataFromCache(const char* fileContent, _DataInfo* dataInfo)
{
    if (fileContent == nullptr || dataInfo == nullptr)
    {
        return;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(fileContent) != XML_SUCCESS)
    {
        return;
    }
    const XMLElement* root = document.RootElement();
    if (root == nullptr)
    {
        return;
    }
    queryFloat(root, VERSION, &dataInfo->xmlVersion);

    KLArmatureDataManager* manager = KLArmatureDataManager::sharedArmatureDataManager();
    const char* configFilePath = dataInfo->configFilePath.c_str();

    // Armatures go in first: an animation looks its armature up in the manager.
    addEachChild(
        root->FirstChildElement(ARMATURES), ARMATURE,
        [&](const XMLElement* xml) { return decodeArmature(xml, dataInfo); },
        [&](KLArmatureData* armature) { manager->addArmatureData(armature->name.c_str(), armature, configFilePath); });
    addEachChild(
        root->FirstChildElement(ANIMATIONS), ANIMATION,
        [&](const XMLElement* xml) { return decodeAnimation(xml, dataInfo); },
        [&](KLAnimationData* animation)
        { manager->addAnimationData(animation->name.c_str(), animation, configFilePath); });
    addEachChild(
        root->FirstChildElement(TEXTURE_ATLAS), SUB_TEXTURE,
        [&](const XMLElement* xml) { return decodeTexture(xml, dataInfo); },
        [&](KLTextureData* texture) { manager->addTextureData(texture->name.c_str(), texture, configFilePath); });
}

KLArmatureData* KLDataReaderHelper::decodeArmature(const XMLElement* armatureXML, _DataInfo* dataInfo)
{
    const char* name = armatureXML->Attribute(A_NAME);
    if (name == nullptr)
    {
        return nullptr;
    }
    auto* armature = new KLArmatureData();
    armature->init();
    armature->name = name;
    addEachChild(
        armatureXML, BONE, [&](const XMLElement* xml) { return decodeBone(xml, dataInfo); },
        [&](KLBoneData* bone) { armature->addBoneData(bone); });
    return armature;
}

KLBoneData* KLDataReaderHelper::decodeBone(const XMLElement* boneXML, _DataInfo* dataInfo)
{
    const char* name = boneXML->Attribute(A_NAME);
    if (name == nullptr)
    {
        return nullptr;
    }
    auto* bone = new KLBoneData();
    bone->init();
    bone->name = name;
    readText(boneXML, A_PARENT, &bone->parentName);
    queryInt(boneXML, A_Z, &bone->zOrder);
    addEachChild(
        boneXML, DISPLAY, [&](const XMLElement* xml) { return decodeBoneDisplay(xml, dataInfo); },
        [&](KLDisplayData* display) { bone->addDisplayData(display); });
    return bone;
}

KLDisplayData* KLDataReaderHelper::decodeBoneDisplay(const XMLElement* displayXML, _DataInfo* /*dataInfo*/)
{
    int isArmature = 0;
    KLDisplayData* display = nullptr;
    if (queryInt(displayXML, A_IS_ARMATURE, &isArmature) == XML_SUCCESS && isArmature != 0)
    {
        display = new KLArmatureDisplayData();
    }
    else
    {
        display = new KLSpriteDisplayData();
    }
    readText(displayXML, A_NAME, &display->displayName);
    return display;
}

KLAnimationData* KLDataReaderHelper::decodeAnimation(const XMLElement* animationXML, _DataInfo* dataInfo)
{
    const char* name = animationXML->Attribute(A_NAME);
    if (name == nullptr)
    {
        return nullptr;
    }
    // The parent-relative key frames need the armature's bone hierarchy.
    KLArmatureData* armature = KLArmatureDataManager::sharedArmatureDataManager()->getArmatureData(name);
    if (armature == nullptr)
    {
        return nullptr;
    }
    auto* animation = new KLAnimationData();
    animation->name = name;
    addEachChild(
        animationXML, MOVEMENT, [&](const XMLElement* xml) { return decodeMovement(xml, armature, dataInfo); },
        [&](KLMovementData* movement) { animation->addMovement(movement); });
    return animation;
}

KLMovementData* KLDataReaderHelper::decodeMovement(const XMLElement* movementXML, KLArmatureData* armatureData,
                                                   _DataInfo* dataInfo)
{
    const char* name = movementXML->Attribute(A_NAME);
    if (name == nullptr || armatureData == nullptr)
    {
        return nullptr;
    }
    auto* movement = new KLMovementData();
    movement->name = name;
    queryInt(movementXML, A_DURATION, &movement->duration);
    queryInt(movementXML, A_DURATION_TO, &movement->durationTo);
    queryInt(movementXML, A_DURATION_TWEEN, &movement->durationTween);
    int loop = 0;
    if (queryInt(movementXML, A_LOOP, &loop) == XML_SUCCESS)
    {
        movement->loop = loop != 0;
    }
    readEasing(movementXML, &movement->tweenEasing);

    const auto firstTracks = firstTracksOf(movementXML);
    forEachChild(movementXML, BONE,
                 [&](const XMLElement* trackXML)
                 {
                     const char* boneName = trackXML->Attribute(A_NAME);
                     // The first track of a bone wins; a track for a bone the armature lacks drives nothing.
                     if (boneName == nullptr || movement->getMovementBoneData(boneName) != nullptr)
                     {
                         return;
                     }
                     KLBoneData* bone = armatureData->getBoneData(boneName);
                     if (bone == nullptr)
                     {
                         return;
                     }
                     const XMLElement* parentXML = nullptr;
                     if (!bone->parentName.empty())
                     {
                         const auto parent = firstTracks.find(bone->parentName);
                         parentXML = parent != firstTracks.end() ? parent->second : nullptr;
                     }
                     KLMovementBoneData* track = decodeMovementBone(trackXML, parentXML, dataInfo);
                     movement->addMovementBoneData(track);
                     track->release();
                 });
    return movement;
}

KLMovementBoneData* KLDataReaderHelper::decodeMovementBone(const XMLElement* movBoneXML, const XMLElement* parentXML,
                                                           _DataInfo* dataInfo)
{
    auto* track = new KLMovementBoneData();
    track->init();
    queryFloat(movBoneXML, A_MOVEMENT_SCALE, &track->scale);
    float delay = 0.0f;
    if (queryFloat(movBoneXML, A_MOVEMENT_DELAY, &delay) == XML_SUCCESS)
    {
        // The editor counts a positive delay from one; the track's delay is a fraction before it.
        track->delay = delay > 0.0f ? delay - 1.0f : delay;
    }
    readText(movBoneXML, A_NAME, &track->name);

    ParentFrameCursor parentFrames(parentXML);
    int64_t total = 0;
    forEachChild(movBoneXML, FRAME,
                 [&](const XMLElement* frameXML)
                 {
                     const XMLElement* parentFrameXML =
                         parentXML != nullptr ? parentFrames.frameCovering(total) : nullptr;
                     KLFrameData* frame = decodeFrame(frameXML, parentFrameXML, dataInfo);
                     track->addFrameData(frame);
                     frame->frameID = saturatedInt(static_cast<double>(total));
                     total += frame->duration;
                     track->duration = static_cast<float>(total);
                     frame->release();
                 });

    unwrapSkews(track);
    appendClosingFrame(track);
    return track;
}

KLFrameData* KLDataReaderHelper::decodeFrame(const XMLElement* frameXML, const XMLElement* parentFrameXML,
                                             _DataInfo* dataInfo)
{
    auto* frame = new KLFrameData();
    readText(frameXML, A_MOVEMENT, &frame->movementName);
    readText(frameXML, A_EVENT, &frame->eventName);
    readText(frameXML, A_SOUND, &frame->soundName);
    readText(frameXML, A_SOUND_EFFECT, &frame->soundEffectName);
    frameXML->QueryBoolAttribute(A_TWEEN_FRAME, &frame->isTween);

    readPose(frameXML, dataInfo, frame);
    queryFloat(frameXML, A_SCALE_X, &frame->scaleX);
    queryFloat(frameXML, A_SCALE_Y, &frame->scaleY);
    queryInt(frameXML, A_DURATION, &frame->duration);
    queryInt(frameXML, A_DISPLAY_INDEX, &frame->displayIndex);
    queryInt(frameXML, A_Z, &frame->zOrder);
    queryFloat(frameXML, A_TWEEN_ROTATE, &frame->tweenRotate);

    int blendType = 0;
    if (queryInt(frameXML, A_BLEND_TYPE, &blendType) == XML_SUCCESS)
    {
        frame->blendFunc = blendOf(blendType);
    }
    if (const XMLElement* color = frameXML->FirstChildElement(COLOR_TRANSFORM))
    {
        readColorTransform(color, frame);
    }
    readEasing(frameXML, &frame->tweenEasing);

    if (parentFrameXML != nullptr)
    {
        makeRelativeToParent(frame, parentFrameXML, dataInfo);
    }
    return frame;
}

KLTextureData* KLDataReaderHelper::decodeTexture(const XMLElement* textureXML, _DataInfo* dataInfo)
{
    auto* texture = new KLTextureData();
    texture->init();
    readText(textureXML, A_NAME, &texture->name);

    const bool kilnNames = usesKilnNames(dataInfo);
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    queryFloat(textureXML, kilnNames ? A_KILN_PIVOT_X : A_PIVOT_X, &pivotX);
    queryFloat(textureXML, kilnNames ? A_KILN_PIVOT_Y : A_PIVOT_Y, &pivotY);
    queryFloat(textureXML, A_WIDTH, &width);
    queryFloat(textureXML, A_HEIGHT, &height);
    // The pivot is given in pixels and kept as fractions; a side of size 0 keeps the centre
    // instead of an infinite or undefined anchor.
    if (width != 0.0f)
    {
        texture->pivotX = pivotX / width;
    }
    if (height != 0.0f)
    {
        texture->pivotY = (height - pivotY) / height;
    }

    addEachChild(
        textureXML, CONTOUR, [&](const XMLElement* xml) { return decodeContour(xml, dataInfo); },
        [&](KLContourData* contour) { texture->addContourData(contour); });
    return texture;
}

KLContourData* KLDataReaderHelper::decodeContour(const XMLElement* contourXML, _DataInfo* /*dataInfo*/)
{
    auto* contour = new KLContourData();
    contour->init();
    forEachChild(contourXML, CONTOUR_VERTEX,
                 [&](const XMLElement* vertexXML)
                 {
                     float x = 0.0f;
                     float y = 0.0f;
                     queryFloat(vertexXML, A_X, &x);
                     queryFloat(vertexXML, A_Y, &y);
                     auto* vertex = new KLContourVertex2(x, -y);
                     contour->vertexList.addObject(vertex);
                     vertex->release();
                 });
    return contour;
}

} // namespace extension
} // namespace kiln
