#pragma once
// The playback clock shared by the movement player and the per-bone tweens: it turns elapsed
// seconds into a fractional frame position and a percentage of the current pass, then lets the
// subclass decide what the end of a pass means. Armature time counts frames of 1/60 s.

#include "kiln/base/KLObject.h"

namespace kiln
{
namespace extension
{

// Loop codes of a process (plain ints; any other value acts like LOOP_REPEAT).
enum ProcessLoopType
{
    LOOP_SINGLE_FRAME = -4,
    LOOP_BLEND_ONCE = -3,
    LOOP_BLEND_LOOP = -2,
    LOOP_REPEAT = 0,
    LOOP_DEFAULT = 1,
    LOOP_ONCE = 2,
};

class KLProcessBase : public KLObject
{
public:
    KLProcessBase() = default;
    ~KLProcessBase() override = default;

    // Skips frames longer than one second entirely rather than clamping them.
    void update(float dt) override;

    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    virtual int getCurrentFrameIndex();
    // Ends a blend-in and jumps to the frame; the pass becomes durationTween long.
    virtual void gotoFrame(int frameIndex);
    virtual void updateHandler() {}

    virtual float getProcessScale() { return processScale; }
    virtual void setProcessScale(float value) { processScale = value; }
    virtual bool isPause() { return m_isPause; }
    virtual void setIsPause(bool value) { m_isPause = value; }
    virtual bool isComplete() { return m_isComplete; }
    virtual void setIsComplete(bool value) { m_isComplete = value; }
    virtual bool isPlaying() { return m_isPlaying; }
    virtual void setIsPlaying(bool value) { m_isPlaying = value; }
    virtual float getCurrentPercent() { return currentPercent; }
    virtual void setCurrentPercent(float value) { currentPercent = value; }
    virtual int getRawDuration() { return rawDuration; }
    virtual void setRawDuration(int value) { rawDuration = value; }
    virtual int getLoopType() { return loopType; }
    virtual void setLoopType(int value) { loopType = value; }
    virtual int getTweenEasing() { return tweenEasing; }
    virtual void setTweenEasing(int value) { tweenEasing = value; }

protected:
    float processScale = 1.0f;
    bool m_isPause = true;
    bool m_isComplete = true;
    bool m_isPlaying = false;
    float currentPercent = 0.0f;
    int rawDuration = 0;
    int loopType = LOOP_DEFAULT;
    int tweenEasing = 0;
    int durationTween = 0;
    float currentFrame = 0.0f;
    int curFrameIndex = 0;
    int passDuration = 0;
    float animationInterval = 1.0f / 60.0f;

private:
    KLProcessBase(const KLProcessBase&) = delete;
    KLProcessBase& operator=(const KLProcessBase&) = delete;
};

} // namespace extension
} // namespace kiln
