#pragma once
// The frame tick of the engine: per-frame updates by priority and selectors scheduled at
// intervals. Callbacks may schedule and unschedule anything, their own entry included, while
// the scheduler walks its tables; every such change is deferred or protected. What a target that
// went without being unscheduled left is nobody's: a target made at its address gets entries of
// its own, with nothing of the one that went. Main thread only.

#include "kiln/base/KLObject.h"
#include "kiln/base/KLSelectors.h"

#include <climits>
#include <vector>

namespace kiln
{

class KLArray;
class KLLifeHold;
class KLScheduler;

// Repeat count of a timer that runs without end. Any other count, 0xFFFFFFFF included, is
// a number of repeats after the first call.
constexpr unsigned int kKLRepeatForever = 0xFFFFFFFEu;

// Priority of the action manager's per-frame update: before every other update.
constexpr int kKLPrioritySystem = INT_MIN;

// One scheduled selector of one target. The target is not retained by the timer; the
// scheduler's entry for the target holds the reference.
class KLTimer : public KLObject
{
public:
    KLTimer();

    // `scheduler` is the owner that the timer leaves once its repeats are used up.
    bool initWithTarget(KLScheduler* scheduler, KLObject* target, SEL_SCHEDULE selector, float interval,
                        unsigned int repeat, float delay);

    float getInterval() const { return m_fInterval; }
    void setInterval(float interval) { m_fInterval = interval; }
    SEL_SCHEDULE getSelector() const { return m_pfnSelector; }

    // Advances the timer by dt and calls the selector when it is due.
    void update(float dt) override;

private:
    KLTimer(const KLTimer&) = delete;
    KLTimer& operator=(const KLTimer&) = delete;

    void fire();

    KLObject* m_pTarget;
    // Time since the last call; -1 until the first update after scheduling.
    float m_fElapsed;
    bool m_bRunForever;
    // A first delay is still pending.
    bool m_bUseDelay;
    unsigned int m_uTimesExecuted;
    unsigned int m_uRepeat;
    float m_fDelay;
    float m_fInterval;
    SEL_SCHEDULE m_pfnSelector;
    // A script engine's handler; no script engine schedules anything here, so it stays 0.
    int m_nScriptHandler;
    KLScheduler* m_pScheduler;
};

struct tListEntry;
struct tHashUpdateEntry;
struct tHashTimerEntry;

class KLScheduler : public KLObject
{
public:
    KLScheduler();
    // Unschedules everything, releasing every target it holds.
    ~KLScheduler() override;

    float getTimeScale() const { return m_fTimeScale; }
    void setTimeScale(float timeScale) { m_fTimeScale = timeScale; }

    // The frame tick: per-frame updates (negative, zero, positive priorities), then timers.
    void update(float dt) override;

    // Schedules `selector` of `target` every `interval` seconds (0: every frame), first after
    // `delay` seconds, `repeat` more times after the first call (kKLRepeatForever: without
    // end). A selector that is already scheduled for the target only gets the new interval.
    // `paused` applies only when the target has no timers yet. Null target or selector: nothing.
    void scheduleSelector(SEL_SCHEDULE selector, KLObject* target, float interval, unsigned int repeat, float delay,
                          bool paused);
    void unscheduleSelector(SEL_SCHEDULE selector, KLObject* target);

    // Calls the target's update(dt) every frame. Lower priorities go first; equal priorities
    // keep their order of scheduling. A target that already has an update entry keeps its
    // priority; only its paused flag is set (and a pending removal is cancelled).
    void scheduleUpdateForTarget(KLObject* target, int priority, bool paused);
    void unscheduleUpdateForTarget(const KLObject* target);

    // Timers and per-frame update of the target.
    void unscheduleAllForTarget(KLObject* target);
    // Every target's timers, and every per-frame update whose priority is at least `minPriority`.
    void unscheduleAllWithMinPriority(int minPriority);
    // Everything, the action manager's update included.
    void unscheduleAll();

    void pauseTarget(KLObject* target);
    void resumeTarget(KLObject* target);

private:
    KLScheduler(const KLScheduler&) = delete;
    KLScheduler& operator=(const KLScheduler&) = delete;

    friend class KLTimer;
    // A timer whose repeats are used up leaves its target's timers; nothing when it has left already.
    void unscheduleTimer(KLTimer* timer, KLObject* target);

    void removeTimerAt(tHashTimerEntry* element, unsigned int index);
    void removeHashElement(tHashTimerEntry* element);
    // Takes the entry out of the table; a walk waiting on it goes on from the next one.
    void unlinkTimerEntry(tHashTimerEntry* element);
    // Frees an entry out of the table, letting go of its target.
    void freeTimerEntry(tHashTimerEntry* element);
    // Takes out the entry of a target that went, for one made at its address to get its own. The
    // walk frees it when it is in one of its timers, else it goes now.
    void dropTimerEntry(tHashTimerEntry* element);
    void removeUpdateFromHash(tListEntry* entry);
    // As dropTimerEntry, for an update entry: during a walk the sweep frees its list entry.
    void dropUpdateEntry(tHashUpdateEntry* element);
    void priorityIn(tListEntry** list, KLObject* target, int priority, bool paused);
    void appendIn(tListEntry** list, KLObject* target, bool paused);
    // Files a new list entry under its target in the update table; the table keeps the target alive.
    void hashUpdateEntry(tListEntry** list, tListEntry* listElement);
    void updateList(tListEntry* list, float dt);
    void removeMarkedIn(tListEntry** list);
    // Appends, in list order, the targets of the entries with at least the given priority.
    void collectUpdateTargets(tListEntry* list, int minPriority, std::vector<KLLifeHold>& targets);
    // Unschedules each target in turn, all of them held until their own turn has passed.
    template <class Unschedule> void unscheduleEach(std::vector<KLLifeHold>& targets, Unschedule unschedule);
    void setTargetPaused(KLObject* target, bool paused);

    float m_fTimeScale;
    tListEntry* m_pUpdatesNegList;
    tListEntry* m_pUpdates0List;
    tListEntry* m_pUpdatesPosList;
    tHashUpdateEntry* m_pHashForUpdates;
    tHashTimerEntry* m_pHashForTimers;
    // The timer entry update is at (the one whose timers it walks, or the next one while the
    // one before goes or after one that left the table in its turn), else null.
    tHashTimerEntry* m_pCurrentTarget;
    // The current timer entry lost all its timers during the walk; it goes after the walk.
    bool m_bCurrentTargetSalvaged;
    // Set during update: removals of update entries are only marked.
    bool m_bUpdateHashLocked;
    // Script-engine schedules; none exist without a script engine, so it stays null.
    KLArray* m_pScriptHandlerEntries;
};

} // namespace kiln
