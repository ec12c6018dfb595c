#pragma once
// Animates one bone through the key frames of one movement: finds the key frames around the
// played time, raises the events of key frames it passes, switches display, z-order and blend at
// key frames and writes the interpolated pose into the bone's tween data.

#include "extensions/Loom/Armature/animation/KLProcessBase.h"
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "kiln/base/KLArray.h"

namespace kiln
{
namespace extension
{

class KLArmatureAnimation;
class KLBone;

class KLTween : public KLProcessBase
{
public:
    static KLTween* create(KLBone* bone);

    KLTween() = default;
    ~KLTween() override;

    void updateHandler() override;

    virtual bool init(KLBone* bone);
    virtual void play(KLMovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    using KLProcessBase::play;
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    // The eased percent within the segment around the played time.
    virtual float updateFrameData(float currentPercent);
    virtual void setBetween(KLFrameData* from, KLFrameData* to, bool limit);
    // Writes from + percent * between into node (the bone's tween data when null).
    virtual KLFrameData* tweenNodeTo(float percent, KLFrameData* node);
    virtual void tweenColorTo(float percent, KLFrameData* node);
    virtual void arriveKeyFrame(KLFrameData* keyFrameData);
    virtual KLMovementBoneData* getMovementBoneData() { return movementBoneData; }
    virtual void setMovementBoneData(KLMovementBoneData* data) { movementBoneData = data; }

    void setAnimation(KLArmatureAnimation* value) { animation = value; }
    KLArmatureAnimation* getAnimation() { return animation; }
    // Forgets the bone; the player drops such a tween when its bone leaves the armature.
    void clearBone() { bone = nullptr; }
    KLBone* getBone() { return bone; }
    // Calls `visit` with each tween in `tweens` that is still there when its turn comes, once, as
    // klArrayForEachOnce does.
    template <class Visit> static void forEachTweenOnce(KLArray* tweens, Visit visit)
    {
        klArrayForEachOnce(
            tweens, [](KLObject* tween) -> unsigned int& { return static_cast<KLTween*>(tween)->stepPass; }, visit);
    }

private:
    // Which key frames a search steps over without playing them: a delayed looping track starts
    // partway, and the frames before its start are not played there.
    enum class Unplayed
    {
        None,
        BeforePlayedTime,
        All,
    };

    void resetSegment();
    // Steps the key-frame indexes until the segment holds the played frame; false when the
    // played frame lies before the first or after the last key frame and the pose was set.
    bool findSegment(float playedTime);
    // updateFrameData with the key frames that `skipped` names raising no event.
    float updateFrameDataSkipping(float percent, Unplayed skipped);
    void raiseFrameEvent(KLFrameData* keyFrame, float playedTime);

    KLMovementBoneData* movementBoneData = nullptr;
    KLFrameData* tweenData = nullptr;
    KLFrameData* from = nullptr;
    KLFrameData* between = nullptr;
    KLBone* bone = nullptr;
    int frameTweenEasing = 0;
    int segmentLength = 0;
    int segmentStart = 0;
    int fromIndex = 0;
    int toIndex = 0;
    KLArmatureAnimation* animation = nullptr;
    bool pastLastFrame = false;
    // Key frames whose events the search under way does not raise.
    Unplayed unplayed = Unplayed::None;
    // Counts the plays started, so that a step during which a key frame's callback played the
    // armature anew writes no pose over the one that play wrote.
    unsigned int playCount = 0;
    // The pass of the player's last walk that stepped this tween.
    unsigned int stepPass = 0;

    KLTween(const KLTween&) = delete;
    KLTween& operator=(const KLTween&) = delete;
};

} // namespace extension
} // namespace kiln
