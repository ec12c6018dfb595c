/*
 * Implements the armature data records: copying poses, the pose difference that a tween scales by
 * its percent, packing colours, and adding and looking up bone, movement, animation and texture
 * records. Named records are stored in dictionaries under their own name field. Every lookup goes
 * through one helper that answers null for a null name. Key frames own their easing parameters and
 * copy them deeply, so copying a frame gives it its own array.
 */
#include "extensions/Loom/Armature/datas/KLDatas.h"

#include <algorithm>

namespace kiln
{
namespace extension
{

namespace
{

constexpr double kPi = 3.141592653589793;
// Two pi as the float arithmetic of the wrap uses it.
constexpr float kTwoPiF = 6.2831855f;

// The single wrap of a skew difference into the half turn around zero; a value beyond 3 pi
// stays out of range, as the tween expects.
float wrapOnce(float value)
{
    // The tests compare in double against kPi but subtract the float two pi. If value is above pi,
    // value minus two pi is above minus pi, so the second test cannot undo the first. For example,
    // 4.0 becomes about -2.283.
    if (static_cast<double>(value) > kPi)
    {
        value -= kTwoPiF;
    }
    if (static_cast<double>(value) < -kPi)
    {
        value += kTwoPiF;
    }
    return value;
}

// Channels come from files as any int; the difference wraps instead of overflowing, which
// equals the plain difference for every colour a file can sensibly hold.
int channelDifference(int to, int from)
{
    // The subtraction is done unsigned, where wrapping is defined, and then turned back to int.
    // For example, to 0 and from 255 gives -255.
    return static_cast<int>(static_cast<unsigned int>(to) - static_cast<unsigned int>(from));
}

// Lookups by a null name find nothing instead of building a string from null.
KLObject* lookup(const KLDictionary& dictionary, const char* name)
{
    return name != nullptr ? dictionary.objectForKey(std::string(name)) : nullptr;
}

} // namespace

void KLBaseData::copy(const KLBaseData* node)
{
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
    skewX = node->skewX;
    skewY = node->skewY;
    tweenRotate = node->tweenRotate;
    useColorInfo = node->useColorInfo;
    a = node->a;
    r = node->r;
    g = node->g;
    b = node->b;
}

void KLBaseData::subtract(KLBaseData* from, KLBaseData* to, bool limit)
{
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    // This record's own earlier flag also counts. A record that once held a colour difference
    // keeps computing one in every later subtract.
    if (useColorInfo || from->useColorInfo || to->useColorInfo)
    {
        a = channelDifference(to->a, from->a);
        r = channelDifference(to->r, from->r);
        g = channelDifference(to->g, from->g);
        b = channelDifference(to->b, from->b);
        useColorInfo = true;
    }
    else
    {
        // The difference is zero, so adding any fraction of it leaves the start colour as it was.
        a = r = g = b = 0;
        useColorInfo = false;
    }

    // The wrap comes before the extra turns are added, so the turns from tweenRotate are never
    // wrapped away.
    if (limit)
    {
        skewX = wrapOnce(skewX);
        skewY = wrapOnce(skewY);
    }

    if (to->tweenRotate != 0.0f)
    {
        // skewY takes the opposite sign. For example, tweenRotate 1 adds about 6.283 to skewX and
        // subtracts it from skewY.
        const double turn = static_cast<double>(to->tweenRotate) * kPi * 2;
        skewX = static_cast<float>(static_cast<double>(skewX) + turn);
        skewY = static_cast<float>(static_cast<double>(skewY) - turn);
    }
}

void KLBaseData::setColor(const klColor4B& color)
{
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

klColor4B KLBaseData::getColor()
{
    // Only the low byte of each channel is kept. For example, 256 becomes 0 and -1 becomes 255.
    return klColor4BMake(static_cast<GLubyte>(r & 0xFF), static_cast<GLubyte>(g & 0xFF), static_cast<GLubyte>(b & 0xFF),
                         static_cast<GLubyte>(a & 0xFF));
}

void KLDisplayData::copy(KLDisplayData* source)
{
    displayName = source->displayName;
    displayType = source->displayType;
}

void KLSpriteDisplayData::copy(KLDisplayData* source)
{
    KLDisplayData::copy(source);
    // A source that is not a sprite display leaves skinData unchanged.
    if (auto* sprite = dynamic_cast<KLSpriteDisplayData*>(source))
    {
        skinData.copy(&sprite->skinData);
    }
}

bool KLBoneData::init()
{
    return displayDataList.init();
}

void KLBoneData::addDisplayData(KLDisplayData* displayData)
{
    displayDataList.addObject(displayData);
}

KLFrameData::~KLFrameData()
{
    delete[] easingParams;
}

void KLFrameData::copy(const KLBaseData* node)
{
    KLBaseData::copy(node);
    const auto* frame = dynamic_cast<const KLFrameData*>(node);
    // A non-frame node gives only the base fields. Copying from itself must stop here, because
    // setEasingParams frees the array before it reads from it.
    if (frame == nullptr || frame == this)
    {
        return;
    }
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    tweenEasing = frame->tweenEasing;
    setEasingParams(frame->easingParams, frame->easingParamNumber);
    blendFunc = frame->blendFunc;
    isTween = frame->isTween;
}

void KLFrameData::setEasingParams(const float* params, int count)
{
    // The old array is freed first, so params must not point into it.
    delete[] easingParams;
    easingParams = nullptr;
    easingParamNumber = 0;
    if (params == nullptr || count <= 0)
    {
        return;
    }
    easingParams = new float[count];
    std::copy(params, params + count, easingParams);
    easingParamNumber = count;
}

KLArmatureData* KLArmatureData::create()
{
    auto* data = new KLArmatureData();
    if (!data->init())
    {
        data->release();
        return nullptr;
    }
    data->autorelease();
    return data;
}

bool KLArmatureData::init()
{
    return true;
}

void KLArmatureData::addBoneData(KLBoneData* boneData)
{
    boneDataDic.setObject(boneData, boneData->name);
}

KLBoneData* KLArmatureData::getBoneData(const char* boneName)
{
    return static_cast<KLBoneData*>(lookup(boneDataDic, boneName));
}

bool KLMovementBoneData::init()
{
    return frameList.init();
}

void KLMovementBoneData::addFrameData(KLFrameData* frameData)
{
    frameList.addObject(frameData);
}

KLFrameData* KLMovementBoneData::getFrameData(int index)
{
    return static_cast<KLFrameData*>(frameList.objectAtIndex(static_cast<unsigned int>(index)));
}

void KLMovementData::addMovementBoneData(KLMovementBoneData* movBoneData)
{
    movBoneDataDic.setObject(movBoneData, movBoneData->name);
}

KLMovementBoneData* KLMovementData::getMovementBoneData(const char* boneName)
{
    return static_cast<KLMovementBoneData*>(lookup(movBoneDataDic, boneName));
}

KLAnimationData* KLAnimationData::create()
{
    auto* data = new KLAnimationData();
    data->autorelease();
    return data;
}

void KLAnimationData::addMovement(KLMovementData* movData)
{
    movementDataDic.setObject(movData, movData->name);
    movementNames.push_back(movData->name);
}

KLMovementData* KLAnimationData::getMovement(const char* movementName)
{
    return static_cast<KLMovementData*>(lookup(movementDataDic, movementName));
}

bool KLContourData::init()
{
    return vertexList.init();
}

void KLContourData::addVertex(KLPoint* vertex)
{
    // The list keeps its own vertex built from the coordinates, so the caller's point need not
    // outlive the call.
    auto* point = new KLContourVertex2(vertex->x, vertex->y);
    point->autorelease();
    vertexList.addObject(point);
}

bool KLTextureData::init()
{
    return contourDataList.init();
}

void KLTextureData::addContourData(KLContourData* contourData)
{
    contourDataList.addObject(contourData);
}

} // namespace extension
} // namespace kiln
