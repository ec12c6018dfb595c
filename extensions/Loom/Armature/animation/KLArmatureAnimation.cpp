/*
 * Plays the movements of one armature's animation data. play fills in the movement's defaults,
 * then walks a snapshot of the bones and starts one tween for each bone with key frames. update
 * advances the player's own clock, whose end-of-pass handling may queue movement events or start
 * the next movement of a list, then steps each tween once and delivers every queued event
 * afterwards. playCount lets each walk notice when a callback has started another play.
 * ArmatureHold keeps the player and the armature alive across those callbacks.
 */
#include "extensions/Loom/Armature/animation/KLArmatureAnimation.h"

#include "extensions/Loom/Armature/KLArmature.h"
#include "extensions/Loom/Armature/KLBone.h"
#include "extensions/Loom/Armature/animation/KLTween.h"
#include "extensions/Loom/Armature/display/KLDisplayManager.h"
#include "extensions/Loom/Armature/utils/KLArmatureDefine.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLLifeRef.h"
#include "kiln/base/KLString.h"
#include "kiln/platform/KLCommon.h"

#include <cmath>

namespace kiln
{
namespace extension
{

namespace
{
// Easing value meaning "none given": play swaps it for the movement's own tweenEasing, and
// updateMovementList passes it so each listed movement keeps its own easing.
constexpr int kNoTween = 10000;

// Keeps the armature and its player alive while callbacks run: a callback may remove the
// armature from the scene and drop its last reference, or make it anew with init, which lets go
// of this player. An armature kept by value goes with its owner whatever its count: it is not let
// go of then.
class ArmatureHold
{
public:
    ArmatureHold(KLArmature* armature, KLArmatureAnimation* player) : m_armature(armature), m_player(player)
    {
        // Balanced by the release in the destructor, so the player outlives the hold's scope even
        // if a callback runs init or drops its other references.
        m_player->retain();
    }
    ~ArmatureHold() { m_player->release(); }

private:
    const KLLifeHold m_armature;
    KLArmatureAnimation* m_player;
    // Copies are deleted so the retain and release stay paired one to one.
    ArmatureHold(const ArmatureHold&) = delete;
    ArmatureHold& operator=(const ArmatureHold&) = delete;
};

// Reported as the phone's assertion would, then ignored rather than stopping the program.
void reportIndexOutsideMovements()
{
    KLLog("Assertion failed: (%s), function %s, file %s, line %d.\n",
          "(animationIndex > -1) && ((unsigned int)animationIndex < movName.size())", "playWithIndex",
          "extensions/Loom/Armature/animation/KLArmatureAnimation", 265);
}
} // namespace

KLArmatureAnimation* KLArmatureAnimation::create(KLArmature* armature)
{
    KLArmatureAnimation* animation = new KLArmatureAnimation();
    animation->init(armature);
    animation->autorelease();
    return animation;
}

KLArmatureAnimation::~KLArmatureAnimation()
{
    // Frame events that were queued but never delivered still hold the bone reference frameEvent
    // took.
    for (KLFrameEvent& event : frameEventQueue)
    {
        klArmatureRelease(event.bone);
    }
    klArmatureRelease(tweenList);
    klArmatureRelease(animationData);
    klArmatureRelease(userObject);
}

bool KLArmatureAnimation::init(KLArmature* owner)
{
    armature = owner;
    // init may run again on a live player: the old tween list is released and a fresh empty one is
    // made, so the previous armature's tweens are no longer driven. The armature itself is not
    // retained.
    klArmatureRelease(tweenList);
    tweenList = new KLArray();
    return true;
}

void KLArmatureAnimation::applyToTweens(void (KLTween::*operation)())
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(tweenList, object)
    {
        (static_cast<KLTween*>(object)->*operation)();
    }
}

void KLArmatureAnimation::pause()
{
    // Tweens are paused before the player's own clock.
    applyToTweens(&KLTween::pause);
    KLProcessBase::pause();
}

void KLArmatureAnimation::resume()
{
    applyToTweens(&KLTween::resume);
    KLProcessBase::resume();
}

void KLArmatureAnimation::stop()
{
    applyToTweens(&KLTween::stop);
    // The emptied list means later updates step no tween until play fills it again.
    tweenList->removeAllObjects();
    KLProcessBase::stop();
}

void KLArmatureAnimation::setSpeedScale(float scale)
{
    // An unchanged scale returns before the bones and child armatures are walked again.
    if (scale == speedScale)
    {
        return;
    }
    speedScale = scale;
    // Worked example: speed 2 with movement scale 0.5 gives a process scale of 1.
    processScale = movementData != nullptr ? speedScale * movementData->scale : speedScale;
    if (armature == nullptr)
    {
        return;
    }
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(armature->getBoneDic(), element)
    {
        KLBone* bone = static_cast<KLBone*>(element->getObject());
        bone->getTween()->setProcessScale(processScale);
        if (bone->getChildArmature() != nullptr)
        {
            // A child gets the combined scale as its speed, so its own movement scale multiplies
            // on top: a parent at 1.5 and a child movement scaled 2 give the child 3.
            bone->getChildArmature()->getAnimation()->setSpeedScale(processScale);
        }
    }
}

void KLArmatureAnimation::setUserObject(KLObject* object)
{
    // Retaining before releasing keeps a repeated set of the same object from freeing it in
    // between.
    klArmatureRetain(object);
    klArmatureRelease(userObject);
    userObject = object;
}

void KLArmatureAnimation::setAnimationData(KLAnimationData* data)
{
    klArmatureAssign(animationData, data);
}

void KLArmatureAnimation::setMovementEventCallFunc(KLObject* target, SEL_MovementEventCallFunc callFunc)
{
    // The target is stored as a weak reference, so the callback does not keep it alive.
    movementEventTarget = target;
    movementEventCallFunc = callFunc;
}

void KLArmatureAnimation::setFrameEventCallFunc(KLObject* target, SEL_FrameEventCallFunc callFunc)
{
    frameEventTarget = target;
    frameEventCallFunc = callFunc;
}

void KLArmatureAnimation::play(const char* animationName, int durationTo, int durationTweenFrames, int loop, int easing)
{
    // A null name or missing animation data gives no movement.
    KLMovementData* movement =
        animationData != nullptr && animationName != nullptr ? animationData->getMovement(animationName) : nullptr;
    // Without a movement there is nothing to drive: the call changes nothing.
    if (movement == nullptr || armature == nullptr)
    {
        return;
    }
    ArmatureHold hold(armature, this);
    // The name may point into a string this call replaces.
    const std::string name(animationName);
    movementData = movement;
    rawDuration = movementData->duration;
    movementID = name;
    processScale = speedScale * movementData->scale;

    // With the defaults, a movement with duration 30, durationTo 6 and durationTween 0 gives a
    // blend-in of 6 frames and a pass of 30. A loop below zero takes the movement's loop flag as 1
    // or 0.
    durationTo = durationTo == -1 ? movementData->durationTo : durationTo;
    durationTweenFrames = durationTweenFrames == -1 ? movementData->durationTween : durationTweenFrames;
    durationTweenFrames = durationTweenFrames == 0 ? movementData->duration : durationTweenFrames;
    easing = easing == kNoTween ? movementData->tweenEasing : easing;
    loop = loop < 0 ? (movementData->loop ? 1 : 0) : loop;

    // A direct play ends any list; updateMovementList sets the flag back after its own play.
    onMovementList = false;
    // The base play makes passDuration the blend-in length durationTo; the movement's pass length
    // is kept in durationTween until the blend-in ends.
    KLProcessBase::play(durationTo, durationTweenFrames, loop, easing);
    if (rawDuration == 0)
    {
        // A movement of no duration completes as soon as its first pass reaches 100%.
        loopType = LOOP_SINGLE_FRAME;
    }
    else
    {
        loopType = loop != 0 ? LOOP_BLEND_LOOP : LOOP_BLEND_ONCE;
        durationTween = durationTweenFrames;
    }

    // playBone adds back each tween that has a track in the new movement.
    tweenList->removeAllObjects();
    // A nested play started from a callback increments the count again, which ends this walk.
    const unsigned int started = ++playCount;
    KLArmature* owner = armature;
    // Bones are copied out of the dictionary, so callbacks that change the dictionary do not
    // disturb the walk.
    KLArray* bones = KLArray::createWithCapacity(owner->getBoneDic()->count());
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(owner->getBoneDic(), element)
    {
        bones->addObject(element->getObject());
    }
    // A play a callback started has done this one's work anew; after init this player drives nothing.
    auto stillThisPlay = [&] { return playCount == started && armature == owner; };
    // Safe: the copy holds every bone and nothing else changes it; a key frame's child armature
    // callback may remove bones (skipped at their turn), init or play anew (ending the walk).
    for (unsigned int i = 0; i < bones->count() && stillThisPlay(); ++i)
    {
        KLBone* bone = static_cast<KLBone*>(bones->objectAtIndex(i));
        // A bone a callback removed no longer names this armature.
        if (bone->getArmature() == owner)
        {
            playBone(bone, durationTo, durationTweenFrames, loop, easing);
        }
    }
    if (stillThisPlay())
    {
        // The armature is updated with zero elapsed time, but only if no callback replaced this
        // play or the armature.
        owner->update(0.0f);
    }
}

void KLArmatureAnimation::playBone(KLBone* bone, int durationTo, int durationTweenFrames, int loop, int easing)
{
    // The bone's track is looked up by the bone's name.
    KLMovementBoneData* movementBoneData = movementData->getMovementBoneData(bone->getName().c_str());
    KLTween* tween = bone->getTween();
    if (movementBoneData != nullptr && movementBoneData->frameList.count() > 0)
    {
        tweenList->addObject(tween);
        // Each track takes the movement's duration, so every tween maps its percent onto the same
        // frame span.
        movementBoneData->duration = static_cast<float>(movementData->duration);
        tween->play(movementBoneData, durationTo, durationTweenFrames, loop, easing);
        // Set after the tween's play, which leaves the process scale as it was.
        tween->setProcessScale(processScale);
        if (bone->getChildArmature() != nullptr)
        {
            bone->getChildArmature()->getAnimation()->setSpeedScale(processScale);
        }
    }
    else if (!bone->isIgnoreMovementBoneData())
    {
        // A bone without a track is hidden (display index -1) and its tween stops, unless the bone
        // is set to ignore movement bone data.
        bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
        tween->stop();
    }
}

void KLArmatureAnimation::playByIndex(int animationIndex, int durationTo, int durationTweenFrames, int loop, int easing)
{
    playWithIndex(animationIndex, durationTo, durationTweenFrames, loop, easing);
}

void KLArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int durationTweenFrames, int loop,
                                        int easing)
{
    const int count = getMovementCount();
    // With no animation data the count is 0, so every index is rejected.
    if (animationIndex < 0 || animationIndex >= count)
    {
        reportIndexOutsideMovements();
        return;
    }
    // The name is copied, so play gets a string that it cannot replace.
    const std::string name = animationData->movementNames[static_cast<size_t>(animationIndex)];
    play(name.c_str(), durationTo, durationTweenFrames, loop, easing);
}

void KLArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop)
{
    // A looping list needs a name to come back to.
    if (loop && movementNames.empty())
    {
        return;
    }
    // Copied before movementList is cleared, so the names survive even if the argument is that
    // same vector.
    const std::vector<std::string> names(movementNames);
    movementList.clear();
    movementListLoop = loop;
    movementListDurationTo = durationTo;
    onMovementList = true;
    movementIndex = 0;
    movementList = names;
    // Starts the first name; complete starts each later one.
    updateMovementList();
}

void KLArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop)
{
    std::vector<std::string> names;
    names.reserve(movementIndexes.size());
    const int count = getMovementCount();
    for (int index : movementIndexes)
    {
        // One bad index rejects the whole list and changes nothing.
        if (index < 0 || index >= count)
        {
            reportIndexOutsideMovements();
            return;
        }
        names.push_back(animationData->movementNames[static_cast<size_t>(index)]);
    }
    playWithNames(names, durationTo, loop);
}

void KLArmatureAnimation::playWithNames(KLArray* movementNames, int durationTo, bool loop)
{
    std::vector<std::string> names;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(movementNames, object)
    {
        // Entries that are not strings are dropped: the list ["walk", 3, "run"] plays "walk" then
        // "run".
        KLString* name = dynamic_cast<KLString*>(object);
        if (name != nullptr)
        {
            names.push_back(name->getCString());
        }
    }
    playWithNames(names, durationTo, loop);
}

void KLArmatureAnimation::playWithIndexes(KLArray* movementIndexes, int durationTo, bool loop)
{
    std::vector<int> indexes;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(movementIndexes, object)
    {
        // Entries that are not integers are dropped before the indexes are checked.
        KLInteger* index = dynamic_cast<KLInteger*>(object);
        if (index != nullptr)
        {
            indexes.push_back(index->getValue());
        }
    }
    playWithIndexes(indexes, durationTo, loop);
}

void KLArmatureAnimation::gotoAndPlay(int frameIndex)
{
    // The frame must lie within the current movement's duration.
    if (movementData == nullptr || frameIndex < 0 || frameIndex >= movementData->duration || armature == nullptr)
    {
        return;
    }
    ArmatureHold hold(armature, this);
    const bool ignoreBefore = ignoreFrameEvent;
    // Frame events are muted during the jump, and the earlier value is restored at the end. It may
    // already be true if this is called from a frame event callback.
    ignoreFrameEvent = true;
    m_isPlaying = true;
    m_isPause = false;
    m_isComplete = false;

    // Ends any blend-in, sets curFrameIndex, and makes the pass durationTween long.
    KLProcessBase::gotoFrame(frameIndex);
    // A one-frame movement has no span to divide by: it sits at its start.
    currentPercent = movementData->duration > 1
                         ? static_cast<float>(curFrameIndex) / static_cast<float>(movementData->duration - 1)
                         : 0.0f;
    // Example: duration 11, frame 5 gives a percent of 5/10 = 0.5; with durationTween 20 the frame
    // position is 10.
    currentFrame = static_cast<float>(passDuration) * currentPercent;

    KLObject* object = nullptr;
    KLARRAY_FOREACH(tweenList, object)
    {
        static_cast<KLTween*>(object)->gotoAndPlay(frameIndex);
    }
    armature->update(0.0f);
    ignoreFrameEvent = ignoreBefore;
}

void KLArmatureAnimation::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    // The jump runs first, so the pose is applied before the clock and tweens stop.
    pause();
}

void KLArmatureAnimation::removeTween(KLTween* tween)
{
    if (tweenList != nullptr && tween != nullptr)
    {
        tweenList->removeObject(tween);
    }
}

void KLArmatureAnimation::forgetArmature()
{
    // Stopping empties the tween list before the armature is forgotten.
    stop();
    armature = nullptr;
}

void KLArmatureAnimation::update(float dt)
{
    ArmatureHold hold(armature, this);
    // The base clock may reach the end of a pass here. updateHandler may then queue movement
    // events or, through complete, play the next movement of a list.
    KLProcessBase::update(dt);
    // Read after the clock step, so a play started by the list does not end this walk.
    const unsigned int played = playCount;
    // Safe: each tween is held with its bone while it steps, and each still there at its turn steps once, whatever
    // a key frame's child armature callback removes. One that plays this armature again has stepped every tween
    // anew: the walk ends there.
    KLTween::forEachTweenOnce(tweenList,
                              [this, dt, played](KLObject* object)
                              {
                                  KLTween* tween = static_cast<KLTween*>(object);
                                  KLBone* bone = tween->getBone();
                                  klArmatureRetain(bone);
                                  tween->update(dt);
                                  klArmatureRelease(bone);
                                  return playCount == played;
                              });
    // Events are delivered only after every tween has stepped.
    drainEvents();
}

void KLArmatureAnimation::drainEvents()
{
    // The hold of update or play keeps this player and the armature; each queued frame event holds
    // its bone; each call holds its listener for that call alone and is not made once it has gone.
    while (!frameEventQueue.empty())
    {
        // Each event is copied and popped before its call, so a callback that queues more events
        // or re-enters never sees it again. The loops run until both queues are empty.
        KLFrameEvent event = frameEventQueue.front();
        frameEventQueue.pop_front();
        // While a frame event callback runs, tweens it drives raise no frame events.
        ignoreFrameEvent = true;
        frameEventTarget.call(frameEventCallFunc, event.bone, event.frameEventName.c_str(), event.originFrameIndex,
                              event.currentFrameIndex);
        ignoreFrameEvent = false;
        // Releases the reference frameEvent took.
        klArmatureRelease(event.bone);
    }
    // Movement events go out after every frame event of the drain.
    while (!movementEventQueue.empty())
    {
        const KLMovementEvent event = movementEventQueue.front();
        movementEventQueue.pop_front();
        movementEventTarget.call(movementEventCallFunc, event.armature, event.movementType, event.movementID.c_str());
    }
}

void KLArmatureAnimation::updateHandler()
{
    // Acts only once the pass has reached 100% or more.
    if (currentPercent < 1.0f)
    {
        return;
    }
    switch (loopType)
    {
    case LOOP_ONCE:
    case LOOP_SINGLE_FRAME:
        complete();
        break;
    case LOOP_BLEND_ONCE:
        loopType = LOOP_ONCE;
        // The overshoot carries into the movement's pass. With a blend-in of 10 and a percent of
        // 1.2, the frame position is 2; with durationTween 20 the percent becomes 0.1 and the pass
        // becomes 20 long.
        currentFrame = (currentPercent - 1.0f) * static_cast<float>(passDuration);
        currentPercent = currentFrame / static_cast<float>(durationTween);
        passDuration = durationTween;
        // START is raised when the blend-in ends, not when play is called.
        movementEvent(armature, START, movementID.c_str());
        // A step long enough to pass the whole movement as well (a hitch) ends it here.
        if (currentPercent >= 1.0f)
        {
            complete();
        }
        break;
    case LOOP_BLEND_LOOP:
        loopType = LOOP_REPEAT;
        // A percent of 1.3 wraps to 0.3.
        currentPercent = std::fmod(currentPercent, 1.0f);
        currentFrame = passDuration == 0 ? 0.0f : std::fmod(currentFrame, static_cast<float>(passDuration));
        // The pass length stays at least 1, so later percent divisions have a nonzero divisor.
        passDuration = durationTween > 0 ? durationTween : 1;
        movementEvent(armature, START, movementID.c_str());
        break;
    default:
        // A repeating movement wraps each pass and raises LOOP_COMPLETE each time.
        currentFrame = passDuration == 0 ? 0.0f : std::fmod(currentFrame, static_cast<float>(passDuration));
        toIndex = 0;
        movementEvent(armature, LOOP_COMPLETE, movementID.c_str());
        break;
    }
}

void KLArmatureAnimation::complete()
{
    // The percent is pinned at 1 even if the last step overshot.
    currentPercent = 1.0f;
    m_isComplete = true;
    m_isPlaying = false;
    movementEvent(armature, COMPLETE, movementID.c_str());
    // The next movement of a list starts only after COMPLETE has been queued, so COMPLETE precedes
    // that movement's own events.
    updateMovementList();
}

void KLArmatureAnimation::updateMovementList()
{
    if (!onMovementList || movementList.empty())
    {
        return;
    }
    if (movementListLoop)
    {
        // A looping list wraps its index: with names a and b it plays a, b, a, b and so on.
        const std::string name = movementList[movementIndex];
        // Each listed movement plays once (loop 0), so its COMPLETE starts the next. Its tween
        // length and easing are the movement's own.
        play(name.c_str(), movementListDurationTo, -1, 0, kNoTween);
        ++movementIndex;
        if (movementIndex >= movementList.size())
        {
            movementIndex = 0;
        }
    }
    else if (movementIndex < movementList.size())
    {
        const std::string name = movementList[movementIndex];
        play(name.c_str(), movementListDurationTo, -1, 0, kNoTween);
        ++movementIndex;
    }
    // Set again because the play just called clears it.
    onMovementList = true;
}

void KLArmatureAnimation::movementEvent(KLArmature* owner, MovementEventType type, const char* id)
{
    // Events are queued only while a callback and a live target are set.
    if (movementEventTarget.get() != nullptr && movementEventCallFunc != nullptr)
    {
        // A null id is queued as an empty string.
        movementEventQueue.push_back(KLMovementEvent{owner, type, id != nullptr ? id : ""});
    }
}

void KLArmatureAnimation::frameEvent(KLBone* bone, const char* name, int originFrameIndex, int currentFrameIndex)
{
    if (frameEventTarget.get() != nullptr && frameEventCallFunc != nullptr)
    {
        // Held until delivered: an earlier callback of the drain may remove the bone.
        klArmatureRetain(bone);
        frameEventQueue.push_back(KLFrameEvent{bone, name != nullptr ? name : "", originFrameIndex, currentFrameIndex});
    }
}

} // namespace extension
} // namespace kiln
