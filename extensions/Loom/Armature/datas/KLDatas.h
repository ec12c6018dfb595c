#pragma once
// The in-memory form of armature files: skeletons (bones with bind pose and displays),
// animations (movements made of per-bone key-frame tracks) and sub-texture data with collision
// contours. Plain reference-counted records; readers fill them, the data manager keeps the
// top-level ones by name and the runtime reads their public fields. Angles are radians, scales
// factors, colours ints (a difference made by subtract may be negative). Main thread only.

#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"
#include "kiln/base/KLTypes.h"

#include <string>
#include <vector>

namespace kiln
{
namespace extension
{

// The kind of a display record; DISPLAY_NONE marks the base record, which shows nothing.
enum DisplayType
{
    DISPLAY_SPRITE = 0,
    DISPLAY_ARMATURE = 1,
    DISPLAY_PARTICLE = 2,
    DISPLAY_NONE = 3,
};

// The transform and colour of one bone pose, key frame or skin.
class KLBaseData : public KLObject
{
public:
    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // Whole extra turns added when tweening towards this record.
    float tweenRotate = 0.0f;
    bool useColorInfo = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;

    KLBaseData() = default;
    ~KLBaseData() override = default;

    using KLObject::copy;
    // Takes all thirteen fields of node.
    virtual void copy(const KLBaseData* node);
    // This record becomes the change from `from` to `to` that a tween applies; zOrder and
    // tweenRotate of this record stay.
    virtual void subtract(KLBaseData* from, KLBaseData* to, bool limit);
    // Takes the four bytes; useColorInfo is left alone.
    virtual void setColor(const klColor4B& color);
    // Each channel reduced to its low eight bits.
    virtual klColor4B getColor();

private:
    KLBaseData(const KLBaseData&) = delete;
    KLBaseData& operator=(const KLBaseData&) = delete;
};

class KLDisplayData : public KLObject
{
public:
    int displayType = DISPLAY_NONE;
    // Image name (sprite), armature name (armature) or particle file (particle).
    std::string displayName;

    KLDisplayData() = default;
    ~KLDisplayData() override = default;

    using KLObject::copy;
    virtual void copy(KLDisplayData* source);

private:
    KLDisplayData(const KLDisplayData&) = delete;
    KLDisplayData& operator=(const KLDisplayData&) = delete;
};

class KLSpriteDisplayData : public KLDisplayData
{
public:
    // The image's transform relative to its bone.
    KLBaseData skinData;

    KLSpriteDisplayData() { displayType = DISPLAY_SPRITE; }
    // Also takes the skin when the source is a sprite display.
    void copy(KLDisplayData* source) override;
};

class KLArmatureDisplayData : public KLDisplayData
{
public:
    KLArmatureDisplayData() { displayType = DISPLAY_ARMATURE; }
};

class KLParticleDisplayData : public KLDisplayData
{
public:
    KLParticleDisplayData() { displayType = DISPLAY_PARTICLE; }
};

// One bone of an armature; the inherited transform is its bind pose.
class KLBoneData : public KLBaseData
{
public:
    std::string name;
    // Empty for a bone at the top.
    std::string parentName;
    // KLDisplayData records in display-index order.
    KLArray displayDataList;

    virtual bool init();
    void addDisplayData(KLDisplayData* displayData);
};

// One key frame of a bone's track; the inherited fields are the bone's pose at this frame.
class KLFrameData : public KLBaseData
{
public:
    // Movement frame at which this key frame starts.
    int frameID = 0;
    int duration = 1;
    // KLTweenType of the tween from this key frame to the next.
    int tweenEasing = 0;
    int easingParamNumber = 0;
    // easingParamNumber floats (array new), owned; null when there are none.
    float* easingParams = nullptr;
    bool isTween = true;
    int displayIndex = 0;
    _klBlendFunc blendFunc = {1, 771};
    std::string eventName;
    // Movement for a child armature on this bone.
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;

    KLFrameData() = default;
    ~KLFrameData() override;

    // The base copy plus, from another key frame, its duration, display, easing (a copy of the
    // parameters), blend and tween flag; frameID and the names stay this record's own.
    void copy(const KLBaseData* node) override;
    // Replaces the parameters with a copy of count floats (none for count <= 0 or null).
    void setEasingParams(const float* params, int count);
};

// The skeleton of one armature.
class KLArmatureData : public KLObject
{
public:
    std::string name;
    // Bone name to KLBoneData.
    KLDictionary boneDataDic;
    float dataVersion = 0.1f;

    static KLArmatureData* create();
    bool init();
    // Stored under the bone's name, replacing a bone of that name.
    void addBoneData(KLBoneData* boneData);
    KLBoneData* getBoneData(const char* boneName);
};

// The track of one bone within one movement.
class KLMovementBoneData : public KLObject
{
public:
    float delay = 0.0f;
    float scale = 1.0f;
    // Length of the track in frames.
    float duration = 0.0f;
    // The bone the track drives.
    std::string name;
    // KLFrameData records in time order.
    KLArray frameList;

    virtual bool init();
    void addFrameData(KLFrameData* frameData);
    // The caller keeps index below frameList.count().
    KLFrameData* getFrameData(int index);
};

// One movement (an animation clip).
class KLMovementData : public KLObject
{
public:
    std::string name;
    int duration = 0;
    float scale = 1.0f;
    // Frames over which bones blend in from the previous movement.
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    int tweenEasing = 0;
    // Bone name to KLMovementBoneData.
    KLDictionary movBoneDataDic;

    void addMovementBoneData(KLMovementBoneData* movBoneData);
    KLMovementBoneData* getMovementBoneData(const char* boneName);
};

// All movements of one armature.
class KLAnimationData : public KLObject
{
public:
    // The armature's name.
    std::string name;
    // Movement name to KLMovementData.
    KLDictionary movementDataDic;
    // Names in order of addition; a movement's index is its place here. A name added twice is
    // listed twice while the dictionary keeps the later movement.
    std::vector<std::string> movementNames;

    static KLAnimationData* create();
    void addMovement(KLMovementData* movData);
    KLMovementData* getMovement(const char* movementName);
};

// One contour point.
class KLContourVertex2 : public KLObject
{
public:
    float x;
    float y;

    KLContourVertex2(float xx, float yy) : x(xx), y(yy) {}
};

// One collision contour of a sub-texture.
class KLContourData : public KLObject
{
public:
    // KLContourVertex2 points in order.
    KLArray vertexList;

    virtual bool init();
    virtual void addVertex(KLPoint* vertex);
};

// One sub-texture of a texture atlas.
class KLTextureData : public KLObject
{
public:
    float height = 0.0f;
    float width = 0.0f;
    // Anchor as fractions of the size.
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name;
    // KLContourData records.
    KLArray contourDataList;

    virtual bool init();
    void addContourData(KLContourData* contourData);
};

} // namespace extension
} // namespace kiln
