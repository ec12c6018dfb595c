/*
 * Converts elapsed seconds into a frame position and a pass percentage, and hands the end of a
 * pass to updateHandler.
 */
#include "extensions/Loom/Armature/animation/KLProcessBase.h"

#include "extensions/Loom/Armature/utils/KLArmatureDefine.h"

#include <cmath>

namespace kiln
{
namespace extension
{

void KLProcessBase::update(float dt)
{
    // Steps of more than one second are dropped, not clamped.
    if (m_isComplete || m_isPause || rawDuration <= 0 || dt > 1.0f)
    {
        return;
    }
    // A pass of no length ends at once.
    if (passDuration <= 0)
    {
        currentPercent = 1.0f;
        currentFrame = 0.0f;
    }
    else
    {
        // Example: at scale 1, dt of 1/60 adds one frame; with a pass of 10, a position of 10.5
        // gives a percent of 1.05 and wraps to 0.5.
        currentFrame += processScale * (dt / animationInterval);
        // Taken before the wrap, so the handler sees the end of the pass as a percent of 1 or more.
        currentPercent = currentFrame / static_cast<float>(passDuration);
        currentFrame = std::fmod(currentFrame, static_cast<float>(passDuration));
    }
    updateHandler();
}

void KLProcessBase::play(int durationTo, int /*durationTween*/, int /*loop*/, int easing)
{
    m_isComplete = false;
    m_isPause = false;
    m_isPlaying = true;
    currentFrame = 0.0f;
    passDuration = durationTo;
    tweenEasing = easing;
}

void KLProcessBase::pause()
{
    m_isPause = true;
    m_isPlaying = false;
}

void KLProcessBase::resume()
{
    m_isPause = false;
    m_isPlaying = true;
}

void KLProcessBase::stop()
{
    m_isComplete = true;
    m_isPlaying = false;
}

int KLProcessBase::getCurrentFrameIndex()
{
    // Example: rawDuration 31 at 50% gives frame 15.
    curFrameIndex = klArmatureToInt((static_cast<float>(rawDuration) - 1.0f) * currentPercent);
    return curFrameIndex;
}

void KLProcessBase::gotoFrame(int frameIndex)
{
    if (loopType == LOOP_BLEND_ONCE)
    {
        loopType = LOOP_ONCE;
    }
    else if (loopType == LOOP_BLEND_LOOP)
    {
        loopType = LOOP_REPEAT;
    }
    curFrameIndex = frameIndex;
    passDuration = durationTween;
}

} // namespace extension
} // namespace kiln
