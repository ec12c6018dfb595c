#pragma once
// The movement player of one armature: starts a named movement of the armature's animation data,
// drives one tween per animated bone, raises movement events (start, complete, loop complete)
// and frame events (named key frames a tween passes), and plays lists of movements in turn.
// Callbacks run after every tween of an update has stepped, through two FIFO queues.

#include "extensions/Loom/Armature/animation/KLProcessBase.h"
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLWeakRef.h"

#include <deque>
#include <string>
#include <vector>

namespace kiln
{
namespace extension
{

class KLArmature;
class KLBone;
class KLTween;

enum MovementEventType
{
    START = 0,
    COMPLETE = 1,
    LOOP_COMPLETE = 2,
};

typedef void (KLObject::*SEL_MovementEventCallFunc)(KLArmature*, MovementEventType, const char*);
typedef void (KLObject::*SEL_FrameEventCallFunc)(KLBone*, const char*, int, int);
#define movementEvent_selector(_SELECTOR) (kiln::extension::SEL_MovementEventCallFunc)(&_SELECTOR)
#define frameEvent_selector(_SELECTOR) (kiln::extension::SEL_FrameEventCallFunc)(&_SELECTOR)

struct KLMovementEvent
{
    KLArmature* armature;
    MovementEventType movementType;
    std::string movementID;
};

// A frame event is queued with its bone and delivered with it even when an earlier callback of
// the same drain removed that bone: the bone is still whole then, but no longer has an armature.
struct KLFrameEvent
{
    KLBone* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

class KLArmatureAnimation : public KLProcessBase
{
public:
    static KLArmatureAnimation* create(KLArmature* armature);

    KLArmatureAnimation() = default;
    ~KLArmatureAnimation() override;

    void update(float dt) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void updateHandler() override;

    virtual bool init(KLArmature* armature);
    virtual void setAnimationScale(float animationScale) { setSpeedScale(animationScale); }
    virtual float getAnimationScale() { return getSpeedScale(); }
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() { return speedScale; }
    // Armature time always counts frames of 1/60 s.
    virtual void setAnimationInterval(float) {}
    // -1 (and 10000 for the easing) take the movement's own values. A name the animation data
    // does not hold is ignored.
    virtual void play(const char* animationName, int durationTo = -1, int durationTween = -1, int loop = -1,
                      int tweenEasing = 10000);
    using KLProcessBase::play;
    virtual void playByIndex(int animationIndex, int durationTo = -1, int durationTween = -1, int loop = -1,
                             int tweenEasing = 10000);
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int durationTween = -1, int loop = -1,
                               int tweenEasing = 10000);
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);
    virtual void playWithNames(KLArray* movementNames, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(KLArray* movementIndexes, int durationTo = -1, bool loop = true);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual KLObject* getUserObject() { return userObject; }
    virtual void setUserObject(KLObject* object);
    virtual KLAnimationData* getAnimationData() { return animationData; }
    virtual void setAnimationData(KLAnimationData* data);

    // The target is not retained: it is held for each call alone, and one that has gone is not
    // called. A listener that lets go of itself in its callback goes when the call returns and
    // hears nothing more.
    void setMovementEventCallFunc(KLObject* target, SEL_MovementEventCallFunc callFunc);
    void setFrameEventCallFunc(KLObject* target, SEL_FrameEventCallFunc callFunc);

    void updateMovementList();
    void movementEvent(KLArmature* armature, MovementEventType type, const char* movementID);
    void frameEvent(KLBone* bone, const char* frameEventName, int originFrameIndex, int currentFrameIndex);
    bool isIgnoreFrameEvent() { return ignoreFrameEvent; }
    // The tween of a bone that leaves the armature stops being driven.
    void removeTween(KLTween* tween);
    // The armature is going: a player someone still holds stops and names it no more, so that
    // playing it afterwards does nothing.
    void forgetArmature();

    std::string getCurrentMovementID() { return movementID; }
    KLMovementData* getMovementData() { return movementData; }
    int getMovementCount()
    {
        return animationData != nullptr ? static_cast<int>(animationData->movementNames.size()) : 0;
    }
    KLArray* getTweenList() { return tweenList; }

private:
    void drainEvents();
    // The movement has played its pass: COMPLETE, then the next movement of a list.
    void complete();
    // Starts the bone's track of the current movement, or hides the bone when it has none.
    void playBone(KLBone* bone, int durationTo, int durationTween, int loop, int tweenEasing);
    void applyToTweens(void (KLTween::*operation)());

    KLAnimationData* animationData = nullptr;
    float speedScale = 1.0f;
    KLMovementData* movementData = nullptr;
    KLArmature* armature = nullptr;
    std::string movementID;
    int toIndex = 0;
    KLArray* tweenList = nullptr;
    bool ignoreFrameEvent = false;
    std::deque<KLFrameEvent> frameEventQueue;
    std::deque<KLMovementEvent> movementEventQueue;
    std::vector<std::string> movementList;
    bool onMovementList = false;
    bool movementListLoop = false;
    unsigned int movementIndex = 0;
    int movementListDurationTo = -1;
    KLObject* userObject = nullptr;
    SEL_MovementEventCallFunc movementEventCallFunc = nullptr;
    SEL_FrameEventCallFunc frameEventCallFunc = nullptr;
    KLWeakRef<KLObject> movementEventTarget;
    KLWeakRef<KLObject> frameEventTarget;
    // Counts the plays started, so that a walk over the bones or tweens ends when a callback
    // starts another play.
    unsigned int playCount = 0;

    KLArmatureAnimation(const KLArmatureAnimation&) = delete;
    KLArmatureAnimation& operator=(const KLArmatureAnimation&) = delete;
};

} // namespace extension
} // namespace kiln
