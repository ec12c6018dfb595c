#include "extensions/Loom/Armature/animation/KLTween.h"

#include "extensions/Loom/Armature/KLArmature.h"
#include "extensions/Loom/Armature/KLBone.h"
#include "extensions/Loom/Armature/animation/KLArmatureAnimation.h"
#include "extensions/Loom/Armature/display/KLDisplayManager.h"
#include "extensions/Loom/Armature/utils/KLArmatureDefine.h"
#include "extensions/Loom/Armature/utils/KLTweenFunction.h"

#include <cmath>
#include <cstdint>

namespace kiln
{
namespace extension
{

namespace
{
constexpr int kNoTween = 10000;
constexpr double kHalfPi = 1.5707963267948966;

// Colour channels come from files as any int; their blend may leave the int range.
int channelAt(int fromValue, int change, float percent)
{
    return klArmatureToInt(static_cast<float>(fromValue) + percent * static_cast<float>(change));
}
} // namespace

KLTween* KLTween::create(KLBone* bone)
{
    KLTween* tween = new KLTween();
    tween->init(bone);
    tween->autorelease();
    return tween;
}

KLTween::~KLTween()
{
    klArmatureRelease(from);
    klArmatureRelease(between);
}

bool KLTween::init(KLBone* owner)
{
    klArmatureRelease(from);
    klArmatureRelease(between);
    from = new KLFrameData();
    between = new KLFrameData();
    bone = owner;
    tweenData = bone->getTweenData();
    tweenData->displayIndex = -1;
    animation = bone->getArmature() != nullptr ? bone->getArmature()->getAnimation() : nullptr;
    return true;
}

void KLTween::resetSegment()
{
    segmentStart = 0;
    segmentLength = 0;
    toIndex = 0;
    fromIndex = 0;
}

void KLTween::play(KLMovementBoneData* data, int durationTo, int durationTweenFrames, int loop, int easing)
{
    ++playCount;
    KLProcessBase::play(durationTo, durationTweenFrames, loop, easing);
    loopType = loop != 0 ? LOOP_BLEND_LOOP : LOOP_BLEND_ONCE;
    resetSegment();

    const bool sameData = movementBoneData == data;
    movementBoneData = data;
    rawDuration = klArmatureToInt(data->duration);
    KLFrameData* first = data->getFrameData(0);
    tweenData->displayIndex = first->displayIndex;
    // The tween data holds the track's own values: the bone adds its bind pose when it builds
    // its world pose, so there is nothing to take back out here.

    if (rawDuration == 0 || data->frameList.count() == 1)
    {
        loopType = LOOP_SINGLE_FRAME;
        // A track of no duration still blends into its pose: its clock runs over the blend-in as
        // a one-frame track's does (a clock of no duration never runs).
        if (rawDuration == 0)
        {
            rawDuration = 1;
        }
        setBetween(durationTo == 0 ? first : tweenData, first, true);
        frameTweenEasing = 0;
    }
    else if (data->frameList.count() > 1)
    {
        durationTween = klArmatureToInt(static_cast<float>(durationTweenFrames) * data->scale);
        if (loop == 0 || data->delay == 0.0f)
        {
            setBetween(sameData || durationTo == 0 ? first : tweenData, first, true);
        }
        else
        {
            // Only the pose at the start is wanted here; the blend-in's end starts the track there.
            const float percent = updateFrameDataSkipping(1.0f - data->delay, Unplayed::All);
            tweenNodeTo(percent, between);
            setBetween(tweenData, between, true);
        }
    }
    tweenNodeTo(0.0f, nullptr);
}

void KLTween::gotoAndPlay(int frameIndex)
{
    KLProcessBase::gotoFrame(frameIndex);
    resetSegment();
    m_isPlaying = true;
    m_isPause = false;
    m_isComplete = false;
    // A one-frame track has no span to divide by: it sits at its start.
    currentPercent =
        rawDuration > 1 ? static_cast<float>(static_cast<double>(curFrameIndex) / (rawDuration - 1.0)) : 0.0f;
    currentFrame = static_cast<float>(passDuration) * currentPercent;
}

void KLTween::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    pause();
}

void KLTween::updateHandler()
{
    // A tween whose bone has gone holds nothing to write to.
    if (bone == nullptr || movementBoneData == nullptr)
    {
        return;
    }
    bool startsMidway = false;
    if (currentPercent >= 1.0f)
    {
        switch (loopType)
        {
        case LOOP_SINGLE_FRAME:
            currentPercent = 1.0f;
            m_isPlaying = false;
            break;
        case LOOP_BLEND_ONCE:
            loopType = LOOP_ONCE;
            currentPercent = durationTween <= 0 ? 1.0f
                                                : (currentPercent - 1.0f) * static_cast<float>(passDuration) /
                                                      static_cast<float>(durationTween);
            if (currentPercent >= 1.0f)
            {
                currentPercent = 1.0f;
                m_isComplete = true;
                m_isPlaying = false;
                break;
            }
            passDuration = durationTween;
            currentFrame = currentPercent * static_cast<float>(passDuration);
            resetSegment();
            break;
        case LOOP_BLEND_LOOP:
            loopType = LOOP_REPEAT;
            passDuration = durationTween <= 0 ? 1 : durationTween;
            if (movementBoneData->delay != 0.0f)
            {
                currentFrame = (1.0f - movementBoneData->delay) * static_cast<float>(passDuration);
                currentPercent = currentFrame / static_cast<float>(passDuration);
                startsMidway = true;
            }
            else
            {
                currentPercent = 0.0f;
                currentFrame = 0.0f;
            }
            resetSegment();
            break;
        case LOOP_ONCE:
            currentPercent = 1.0f;
            m_isComplete = true;
            m_isPlaying = false;
            break;
        default:
            currentFrame = passDuration > 0 ? std::fmod(currentFrame, static_cast<float>(passDuration)) : 0.0f;
            segmentStart = 0;
            segmentLength = 0;
            break;
        }
    }

    if (loopType <= -1 && currentPercent < 1.0f)
    {
        currentPercent = static_cast<float>(std::sin(currentPercent * kHalfPi));
    }

    float percent = currentPercent;
    if (loopType >= 0)
    {
        const unsigned int played = playCount;
        // A track that starts partway has not played the key frames before its start.
        percent = updateFrameDataSkipping(currentPercent, startsMidway ? Unplayed::BeforePlayedTime : Unplayed::None);
        // A key frame's child armature callback played the armature anew, this tween with it.
        if (playCount != played)
        {
            return;
        }
    }
    if (frameTweenEasing != kNoTween)
    {
        tweenNodeTo(percent, nullptr);
    }
}

float KLTween::updateFrameDataSkipping(float percent, Unplayed skipped)
{
    const Unplayed before = unplayed;
    unplayed = skipped;
    const float result = updateFrameData(percent);
    unplayed = before;
    return result;
}

void KLTween::raiseFrameEvent(KLFrameData* keyFrame, float playedTime)
{
    if (unplayed == Unplayed::All ||
        (unplayed == Unplayed::BeforePlayedTime && static_cast<float>(keyFrame->frameID) < playedTime))
    {
        return;
    }
    if (!keyFrame->eventName.empty() && animation != nullptr && !animation->isIgnoreFrameEvent())
    {
        animation->frameEvent(bone, keyFrame->eventName.c_str(), keyFrame->frameID, klArmatureToInt(playedTime));
    }
}

bool KLTween::findSegment(float playedTime)
{
    const int count = static_cast<int>(movementBoneData->frameList.count());
    KLFrameData* first = movementBoneData->getFrameData(0);
    KLFrameData* last = movementBoneData->getFrameData(count - 1);
    if (playedTime < static_cast<float>(first->frameID))
    {
        setBetween(first, first, true);
        return false;
    }
    if (playedTime >= static_cast<float>(last->frameID))
    {
        if (pastLastFrame)
        {
            setBetween(last, last, true);
            return false;
        }
        pastLastFrame = true;
    }
    else
    {
        pastLastFrame = false;
    }

    // Terminates within one round: the played frame lies between the first and the last key
    // frame, so some consecutive pair brackets it (or the last one is reached past the end).
    KLFrameData* fromFrame = nullptr;
    KLFrameData* toFrame = nullptr;
    do
    {
        fromIndex = toIndex;
        fromFrame = movementBoneData->getFrameData(fromIndex);
        segmentStart = fromFrame->frameID;
        toIndex = fromIndex + 1 >= count ? 0 : fromIndex + 1;
        toFrame = movementBoneData->getFrameData(toIndex);
        raiseFrameEvent(fromFrame, playedTime);
        if (playedTime == static_cast<float>(fromFrame->frameID) || (pastLastFrame && fromIndex == count - 1))
        {
            break;
        }
    } while (playedTime < static_cast<float>(fromFrame->frameID) || playedTime >= static_cast<float>(toFrame->frameID));

    // Frame numbers from a file may be far apart: the difference is taken wide.
    segmentLength = klArmatureToInt(static_cast<float>(static_cast<int64_t>(toFrame->frameID) - fromFrame->frameID));
    frameTweenEasing = fromFrame->tweenEasing;
    setBetween(fromFrame, toFrame, false);
    return true;
}

float KLTween::updateFrameData(float percent)
{
    if (percent > 1.0f && movementBoneData->delay != 0.0f)
    {
        percent = std::fmod(percent, 1.0f);
    }
    const float playedTime = (static_cast<float>(rawDuration) - 1.0f) * percent;

    if (playedTime < static_cast<float>(segmentStart) ||
        playedTime >= static_cast<float>(segmentStart) + static_cast<float>(segmentLength))
    {
        if (!findSegment(playedTime))
        {
            return currentPercent;
        }
    }

    // Past the last key frame the segment wraps to the first one and its length is negative:
    // dividing by it would carry the pose beyond both key frames for that step.
    float t =
        segmentLength > 0 ? (playedTime - static_cast<float>(segmentStart)) / static_cast<float>(segmentLength) : 0.0f;
    const int easing = frameTweenEasing != 0 ? frameTweenEasing : tweenEasing;
    if (easing != kNoTween && easing != 0 && !pastLastFrame)
    {
        // The count keeps a curve from reading parameters the key frame does not have.
        t = KLTweenFunction::tweenTo(t, easing, from->easingParams, from->easingParamNumber);
    }
    return t;
}

void KLTween::setBetween(KLFrameData* fromFrame, KLFrameData* toFrame, bool limit)
{
    if (fromFrame->displayIndex < 0 && toFrame->displayIndex >= 0)
    {
        from->copy(toFrame);
        between->subtract(toFrame, toFrame, limit);
    }
    else if (toFrame->displayIndex < 0 && fromFrame->displayIndex >= 0)
    {
        from->copy(fromFrame);
        between->subtract(fromFrame, fromFrame, limit);
    }
    else
    {
        from->copy(fromFrame);
        between->subtract(fromFrame, toFrame, limit);
    }
    if (!fromFrame->isTween)
    {
        tweenData->copy(fromFrame);
        tweenData->isTween = true;
    }
    arriveKeyFrame(fromFrame);
}

void KLTween::arriveKeyFrame(KLFrameData* keyFrame)
{
    if (keyFrame == nullptr)
    {
        return;
    }
    KLDisplayManager* displayManager = bone->getDisplayManager();
    if (!displayManager->isForceChangeDisplay())
    {
        displayManager->changeDisplayWithIndex(keyFrame->displayIndex, false);
    }
    tweenData->zOrder = keyFrame->zOrder;
    bone->updateZOrder();
    bone->setBlendFunc(keyFrame->blendFunc);

    KLArmature* childArmature = bone->getChildArmature();
    if (childArmature != nullptr && !keyFrame->movementName.empty())
    {
        childArmature->getAnimation()->play(keyFrame->movementName.c_str(), -1, -1, -1, kNoTween);
    }
}

KLFrameData* KLTween::tweenNodeTo(float percent, KLFrameData* node)
{
    if (node == nullptr)
    {
        node = tweenData;
    }
    if (!from->isTween)
    {
        percent = 0.0f;
    }
    node->x = from->x + percent * between->x;
    node->y = from->y + percent * between->y;
    node->scaleX = from->scaleX + percent * between->scaleX;
    node->scaleY = from->scaleY + percent * between->scaleY;
    node->skewX = from->skewX + percent * between->skewX;
    node->skewY = from->skewY + percent * between->skewY;
    bone->setTransformDirty(true);
    if (between->useColorInfo)
    {
        tweenColorTo(percent, node);
    }
    return node;
}

void KLTween::tweenColorTo(float percent, KLFrameData* node)
{
    node->a = channelAt(from->a, between->a, percent);
    node->r = channelAt(from->r, between->r, percent);
    node->g = channelAt(from->g, between->g, percent);
    node->b = channelAt(from->b, between->b, percent);
    bone->updateColor();
}

} // namespace extension
} // namespace kiln
