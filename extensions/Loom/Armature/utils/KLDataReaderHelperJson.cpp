// The JSON form of armature files (".json", and ".ExportJson" as the editor exports it).
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"
#include "extensions/Loom/Armature/utils/KLDataReaderTrackRules.h"
#include "extensions/Loom/reader/JsonValueHelper.h"

#include <string>

namespace kiln
{
namespace extension
{

using namespace armature_keys;
using namespace track_rules;
using rapidjson::Value;

namespace
{

// Each getter call through this helper passes, as its last argument, the value to use when the key
// yields nothing.
JsonValueHelper* json()
{
    return JsonValueHelper::sharedHelper();
}

// Assigns only when the helper returns text, so a missing key leaves *out exactly as it was.
void readString(const Value& value, const char* key, std::string* out)
{
    if (const char* text = json()->getStringValue(value, key, nullptr))
    {
        *out = text;
    }
}

// Each channel falls back to 255, and useColorInfo is set even when the colour object holds none
// of the four keys.
void readColor(KLBaseData* node, const Value& color)
{
    node->a = json()->getIntValue(color, A_ALPHA, 255);
    node->r = json()->getIntValue(color, A_RED, 255);
    node->g = json()->getIntValue(color, A_GREEN, 255);
    node->b = json()->getIntValue(color, A_BLUE, 255);
    node->useColorInfo = true;
}

// Walks the CONFIG_FILE_PATH array in order and stops at the first entry that yields no string.
// With three entries and a null second one, only the first sheet is loaded.
void loadSpriteSheets(const Value& document, _DataInfo* dataInfo, KLArmatureDataManager* manager)
{
    const int count = json()->getArrayCount(document, CONFIG_FILE_PATH, 0);
    for (int i = 0; i < count; ++i)
    {
        const char* listed = json()->getStringFromArray(document, CONFIG_FILE_PATH, i, nullptr);
        if (listed == nullptr)
        {
            return;
        }
        loadSpriteSheet(listed, dataInfo, manager);
    }
}

} // namespace

// Parses the text and registers its armatures, then animations, then textures with the shared
// manager under each record's name and this file's config path. A null argument or a parse error
// returns before anything is registered. The order matters because decodeArmature writes
// dataInfo->dataVersion, which the animation decoders read. If the file has no armatures, the
// version keeps whatever value dataInfo already held.
void KLDataReaderHelper::addDataFromJsonCache(const char* fileContent, _DataInfo* dataInfo)
{
    if (fileContent == nullptr || dataInfo == nullptr)
    {
        return;
    }
    rapidjson::Document document;
    // The iterative parser accepts exactly what the default one does, but deep nesting in a
    // hostile file cannot exhaust the call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(fileContent);
    if (document.HasParseError())
    {
        return;
    }
    KLArmatureDataManager* manager = KLArmatureDataManager::sharedArmatureDataManager();
    const char* configFilePath = dataInfo->configFilePath.c_str();

    // Must be read before any decoding, because decodeNode and sprite skins multiply x and y by
    // it. With a scale of 0.5, an x of 40 is stored as 20.
    dataInfo->contentScale = json()->getFloatValue(document, CONTENT_SCALE, 1.0f);

    const int armatureCount = json()->getArrayCount(document, ARMATURE_DATA, 0);
    for (int i = 0; i < armatureCount; ++i)
    {
        // With several armatures, each one overwrites dataInfo->dataVersion, so the last
        // armature's version governs every animation decoded below.
        KLArmatureData* armature = decodeArmature(json()->getSubValueAt(document, ARMATURE_DATA, i), dataInfo);
        manager->addArmatureData(armature->name.c_str(), armature, configFilePath);
        // Drops the reference this function got from the decoder's new. The record outlives this
        // call only if addArmatureData kept one.
        armature->release();
    }

    const int animationCount = json()->getArrayCount(document, ANIMATION_DATA, 0);
    for (int i = 0; i < animationCount; ++i)
    {
        KLAnimationData* animation = decodeAnimation(json()->getSubValueAt(document, ANIMATION_DATA, i), dataInfo);
        manager->addAnimationData(animation->name.c_str(), animation, configFilePath);
        animation->release();
    }

    const int textureCount = json()->getArrayCount(document, TEXTURE_DATA, 0);
    for (int i = 0; i < textureCount; ++i)
    {
        KLTextureData* texture = decodeTexture(json()->getSubValueAt(document, TEXTURE_DATA, i));
        manager->addTextureData(texture->name.c_str(), texture, configFilePath);
        texture->release();
    }

    // Sprite sheets are loaded last, and only when the manager's auto-load switch is on.
    if (manager->isAutoLoadSpriteFile())
    {
        loadSpriteSheets(document, dataInfo, manager);
    }
}

// A missing version reads as 0.1. That value is also copied into dataInfo for the frame and track
// decoders that run later.
KLArmatureData* KLDataReaderHelper::decodeArmature(const Value& value, _DataInfo* dataInfo)
{
    auto* armature = new KLArmatureData();
    armature->init();
    readString(value, A_NAME, &armature->name);
    armature->dataVersion = json()->getFloatValue(value, VERSION, 0.1f);
    dataInfo->dataVersion = armature->dataVersion;

    const int count = json()->getArrayCount(value, BONE_DATA, 0);
    for (int i = 0; i < count; ++i)
    {
        KLBoneData* bone = decodeBone(json()->getSubValueAt(value, BONE_DATA, i), dataInfo);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

// decodeNode fills the transform and colour first. Name, parent name and the displays, in file
// order, follow.
KLBoneData* KLDataReaderHelper::decodeBone(const Value& value, _DataInfo* dataInfo)
{
    auto* bone = new KLBoneData();
    bone->init();
    decodeNode(bone, value, dataInfo);
    readString(value, A_NAME, &bone->name);
    readString(value, A_PARENT, &bone->parentName);

    const int count = json()->getArrayCount(value, DISPLAY_DATA, 0);
    for (int i = 0; i < count; ++i)
    {
        KLDisplayData* display = decodeBoneDisplay(json()->getSubValueAt(value, DISPLAY_DATA, i), dataInfo);
        bone->addDisplayData(display);
        display->release();
    }
    return bone;
}

// The type defaults to DISPLAY_SPRITE. An unknown type code yields an empty sprite display that
// still carries the unknown code in displayType.
KLDisplayData* KLDataReaderHelper::decodeBoneDisplay(const Value& value, _DataInfo* dataInfo)
{
    const int type = json()->getIntValue(value, A_DISPLAY_TYPE, DISPLAY_SPRITE);
    KLDisplayData* display = nullptr;
    switch (type)
    {
    case DISPLAY_SPRITE:
    {
        auto* sprite = new KLSpriteDisplayData();
        readString(value, A_NAME, &sprite->displayName);
        // Only the first SKIN_DATA entry is read. Its x and y are scaled by contentScale; its
        // scales and skews are not.
        const Value& skin = json()->getSubValueAt(value, SKIN_DATA, 0);
        if (json()->isNotNull(skin))
        {
            KLBaseData& skinData = sprite->skinData;
            skinData.x = json()->getFloatValue(skin, A_X, 0.0f) * dataInfo->contentScale;
            skinData.y = json()->getFloatValue(skin, A_Y, 0.0f) * dataInfo->contentScale;
            skinData.scaleX = json()->getFloatValue(skin, A_SCALE_X, 1.0f);
            skinData.scaleY = json()->getFloatValue(skin, A_SCALE_Y, 1.0f);
            skinData.skewX = json()->getFloatValue(skin, A_SKEW_X, 0.0f);
            skinData.skewY = json()->getFloatValue(skin, A_SKEW_Y, 0.0f);
        }
        display = sprite;
        break;
    }
    case DISPLAY_ARMATURE:
        display = new KLArmatureDisplayData();
        readString(value, A_NAME, &display->displayName);
        break;
    case DISPLAY_PARTICLE:
        display = new KLParticleDisplayData();
        if (const char* plist = json()->getStringValue(value, A_PLIST, nullptr))
        {
            // The plist is joined to the base path. A base path "fx/" and plist "spark.plist" give
            // "fx/spark.plist".
            display->displayName = dataInfo->baseFilePath + plist;
        }
        break;
    default:
        display = new KLSpriteDisplayData();
        break;
    }
    display->displayType = type;
    return display;
}

KLAnimationData* KLDataReaderHelper::decodeAnimation(const Value& value, _DataInfo* dataInfo)
{
    auto* animation = new KLAnimationData();
    readString(value, A_NAME, &animation->name);

    const int count = json()->getArrayCount(value, MOVEMENT_DATA, 0);
    for (int i = 0; i < count; ++i)
    {
        KLMovementData* movement = decodeMovement(json()->getSubValueAt(value, MOVEMENT_DATA, i), dataInfo);
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

KLMovementData* KLDataReaderHelper::decodeMovement(const Value& value, _DataInfo* dataInfo)
{
    auto* movement = new KLMovementData();
    // A movement loops unless the file says otherwise. The durations fall back to 0.
    movement->loop = json()->getBoolValue(value, A_LOOP, true);
    movement->durationTween = json()->getIntValue(value, A_DURATION_TWEEN, 0);
    movement->durationTo = json()->getIntValue(value, A_DURATION_TO, 0);
    movement->duration = json()->getIntValue(value, A_DURATION, 0);
    // The editor writes a meaningful scale only beside a duration.
    if (json()->hasKey(value, A_DURATION))
    {
        // Without a duration key, scale keeps the value it was constructed with.
        movement->scale = json()->getFloatValue(value, A_MOVEMENT_SCALE, 1.0f);
    }
    movement->tweenEasing = json()->getIntValue(value, A_TWEEN_EASING, 0);
    readString(value, A_NAME, &movement->name);

    const int count = json()->getArrayCount(value, MOVEMENT_BONE_DATA, 0);
    for (int i = 0; i < count; ++i)
    {
        KLMovementBoneData* track = decodeMovementBone(json()->getSubValueAt(value, MOVEMENT_BONE_DATA, i), dataInfo);
        movement->addMovementBoneData(track);
        track->release();
    }
    return movement;
}

KLMovementBoneData* KLDataReaderHelper::decodeMovementBone(const Value& value, _DataInfo* dataInfo)
{
    auto* track = new KLMovementBoneData();
    track->init();
    track->delay = json()->getFloatValue(value, A_MOVEMENT_DELAY, 0.0f);
    readString(value, A_NAME, &track->name);

    // Files older than VERSION_COMBINED give each frame a duration but no index.
    const bool combined = dataInfo->dataVersion < VERSION_COMBINED;
    const int count = json()->getArrayCount(value, FRAME_DATA, 0);
    for (int i = 0; i < count; ++i)
    {
        KLFrameData* frame = decodeFrame(json()->getSubValueAt(value, FRAME_DATA, i), dataInfo);
        track->addFrameData(frame);
        // Old files give durations only; the frame indexes follow from them.
        if (combined)
        {
            // Each frame's index is the sum of the durations before it. Durations 3, 2 and 4 give
            // indexes 0, 3 and 5, and a track duration of 9.
            frame->frameID = saturatedInt(track->duration);
            track->duration += static_cast<float>(frame->duration);
        }
        frame->release();
    }

    if (dataInfo->dataVersion < VERSION_CHANGE_ROTATION_RANGE)
    {
        // Runs after every frame is in place, so the skews are adjusted across the whole track at
        // once.
        unwrapSkews(track);
    }

    // Old files have no closing key frame: the last pose holds until the track's end.
    if (combined)
    {
        appendClosingFrame(track);
    }
    return track;
}

// Reads the shared transform first, then key-frame fields, with blend factors defaulting to 1 and
// 771 and tweening on.
KLFrameData* KLDataReaderHelper::decodeFrame(const Value& value, _DataInfo* dataInfo)
{
    auto* frame = new KLFrameData();
    decodeNode(frame, value, dataInfo);

    frame->tweenEasing = json()->getIntValue(value, A_TWEEN_EASING, 0);
    frame->displayIndex = json()->getIntValue(value, A_DISPLAY_INDEX, 0);
    frame->blendFunc.src = static_cast<GLenum>(json()->getIntValue(value, A_BLEND_SRC, 1));
    frame->blendFunc.dst = static_cast<GLenum>(json()->getIntValue(value, A_BLEND_DST, 771));
    frame->isTween = json()->getBoolValue(value, A_TWEEN_FRAME, true);
    readString(value, A_EVENT, &frame->eventName);

    if (dataInfo->dataVersion < VERSION_COMBINED)
    {
        // An old frame without a duration counts as one frame long. decodeMovementBone turns these
        // durations into frame indexes.
        frame->duration = json()->getIntValue(value, A_DURATION, 1);
    }
    else
    {
        // Newer files give the index directly, and duration is left as constructed.
        frame->frameID = json()->getIntValue(value, A_FRAME_INDEX, 0);
    }

    const int count = json()->getArrayCount(value, A_EASING_PARAM, 0);
    if (count > 0)
    {
        // The buffer holds exactly count floats, and easingParamNumber records that size. Any
        // element that is not a number reads as 0.
        frame->easingParams = new float[count];
        frame->easingParamNumber = count;
        for (int i = 0; i < count; ++i)
        {
            frame->easingParams[i] = json()->getFloatFromArray(value, A_EASING_PARAM, i, 0.0f);
        }
    }
    return frame;
}

// Size and pivot are taken as written, without the contentScale applied to node positions.
KLTextureData* KLDataReaderHelper::decodeTexture(const Value& value)
{
    auto* texture = new KLTextureData();
    texture->init();
    readString(value, A_NAME, &texture->name);
    texture->width = json()->getFloatValue(value, A_WIDTH, 0.0f);
    texture->height = json()->getFloatValue(value, A_HEIGHT, 0.0f);
    texture->pivotX = json()->getFloatValue(value, A_PIVOT_X, 0.0f);
    texture->pivotY = json()->getFloatValue(value, A_PIVOT_Y, 0.0f);

    const int count = json()->getArrayCount(value, CONTOUR_DATA, 0);
    for (int i = 0; i < count; ++i)
    {
        KLContourData* contour = decodeContour(json()->getSubValueAt(value, CONTOUR_DATA, i));
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

KLContourData* KLDataReaderHelper::decodeContour(const Value& value)
{
    auto* contour = new KLContourData();
    contour->init();
    // Kept from the last vertex to the first: the file winds its outlines the other way round.
    for (int i = json()->getArrayCount(value, VERTEX_POINT, 0) - 1; i >= 0; --i)
    {
        const Value& point = json()->getSubValueAt(value, VERTEX_POINT, i);
        auto* vertex =
            new KLContourVertex2(json()->getFloatValue(point, A_X, 0.0f), json()->getFloatValue(point, A_Y, 0.0f));
        contour->vertexList.addObject(vertex);
        vertex->release();
    }
    return contour;
}

// Only x and y are multiplied by contentScale. Skews, scales and zOrder are stored as read.
void KLDataReaderHelper::decodeNode(KLBaseData* node, const Value& value, _DataInfo* dataInfo)
{
    node->x = json()->getFloatValue(value, A_X, 0.0f) * dataInfo->contentScale;
    node->y = json()->getFloatValue(value, A_Y, 0.0f) * dataInfo->contentScale;
    node->zOrder = json()->getIntValue(value, A_Z, 0);
    node->skewX = json()->getFloatValue(value, A_SKEW_X, 0.0f);
    node->skewY = json()->getFloatValue(value, A_SKEW_Y, 0.0f);
    node->scaleX = json()->getFloatValue(value, A_SCALE_X, 1.0f);
    node->scaleY = json()->getFloatValue(value, A_SCALE_Y, 1.0f);

    // From VERSION_COLOR_READING on, colour is an object under A_COLOR and is read only when that
    // key exists.
    if (dataInfo->dataVersion >= VERSION_COLOR_READING)
    {
        if (json()->hasKey(value, A_COLOR))
        {
            readColor(node, json()->getSubValue(value, A_COLOR));
        }
    }
    else if (json()->isValidIndex(value, 0))
    {
        // Files before 1.1 carry a node's colour as the first element of an array-valued node.
        readColor(node, json()->getItemAt(value, 0));
    }
}

} // namespace extension
} // namespace kiln
