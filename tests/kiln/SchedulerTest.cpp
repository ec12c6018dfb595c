/*
 * Exercises the scheduler's two tables: per-frame updates ordered by priority, and selector
 * timers. Target objects add their name to a shared log on every call. The fixture owns the
 * scheduler and every target built by make, and releases them all at teardown. A retain count of 1
 * therefore means only the test holds a target, and each extra count is one scheduler table. Hooks
 * on Target let callbacks unschedule, reschedule or destroy entries in the middle of a pass. Most
 * tests compare the log with the exact call order across frames, and two case tables fix timer
 * timing and the timer walk.
 */
#include "kiln/core/KLScheduler.h"
#include "tests/common/ScribblingArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <sys/mman.h>
#include <utility>
#include <vector>

using kiln::kKLPrioritySystem;
using kiln::kKLRepeatForever;
using kiln::KLObject;
using kiln::KLScheduler;

namespace
{

// A target that logs its per-frame updates and timer calls, with optional hooks that change
// the schedule from inside the callbacks.
class Target : public KLObject
{
public:
    // log may be null, in which case calls land only in ticks and lastDt; destroyed, when given,
    // is set by the destructor so a test can see when the scheduler's last release happened.
    Target(std::vector<std::string>* log, std::string name, bool* destroyed = nullptr)
        : m_log(log), m_name(std::move(name)), m_destroyed(destroyed)
    {
    }
    ~Target() override
    {
        if (m_destroyed != nullptr)
        {
            *m_destroyed = true;
        }
        // onDestroy runs inside whichever release dropped the last reference, which is often a
        // release made by the scheduler during its own walk over a table.
        if (onDestroy)
        {
            onDestroy();
        }
    }

    // dt arrives already multiplied by the scheduler's time scale; the bare name is logged before
    // the hook runs.
    void update(float dt) override
    {
        lastDt = dt;
        if (m_log != nullptr)
        {
            m_log->push_back(m_name);
        }
        if (onUpdate)
        {
            onUpdate();
        }
    }

    // elapsed is the time the scheduler reports for this call, and it is kept in ticks so the
    // timing tables can check it.
    void tick(float elapsed)
    {
        ticks.push_back(elapsed);
        if (m_log != nullptr)
        {
            m_log->push_back(m_name + ".tick");
        }
        if (onTick)
        {
            onTick();
        }
    }

    // A second selector, so that one target can own two timers; it logs name.tock.
    void tock(float /*elapsed*/)
    {
        if (m_log != nullptr)
        {
            m_log->push_back(m_name + ".tock");
        }
        if (onTock)
        {
            onTock();
        }
    }

    std::function<void()> onUpdate;
    std::function<void()> onDestroy;
    std::function<void()> onTick;
    std::function<void()> onTock;
    std::vector<float> ticks;
    float lastDt = 0.0f;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    bool* m_destroyed;
};

// Handles used both to schedule a timer and to pick which one to unschedule.
const kiln::SEL_SCHEDULE kTick = schedule_selector(Target::tick);
const kiln::SEL_SCHEDULE kTock = schedule_selector(Target::tock);

class SchedulerTest : public ::testing::Test
{
protected:
    // The scheduler is released first, so any release it makes of a target happens while the test
    // still holds that target. Tests that release the scheduler themselves set the pointer to
    // null.
    ~SchedulerTest() override
    {
        if (scheduler != nullptr)
        {
            scheduler->release();
        }
        for (Target* t : targets)
        {
            t->release();
        }
    }

    // A target from make starts with the one reference this fixture releases, and it writes to the
    // fixture's log.
    Target* make(const std::string& name)
    {
        targets.push_back(new Target(&log, name));
        return targets.back();
    }

    void frames(int n, float dt)
    {
        for (int i = 0; i < n; ++i)
        {
            scheduler->update(dt);
        }
    }

    // A new scheduler per test, whose single reference belongs to the fixture.
    KLScheduler* scheduler = new KLScheduler();
    std::vector<Target*> targets;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(SchedulerTest, UpdatesRunByPriorityWithSchedulingOrderForTies)
{
    // kKLPrioritySystem runs ahead of every negative priority here, and the two entries at 5 keep
    // the order they were scheduled in: p5a, then p5b.
    const std::vector<std::pair<std::string, int>> schedule = {{"p5a", 5}, {"m1", -1}, {"z", 0},
                                                               {"p5b", 5}, {"m3", -3}, {"actions", kKLPrioritySystem}};
    for (const auto& [name, priority] : schedule)
    {
        scheduler->scheduleUpdateForTarget(make(name), priority, false);
    }

    scheduler->update(0.5f);
    EXPECT_EQ(log, (Log{"actions", "m3", "m1", "z", "p5a", "p5b"}));
    EXPECT_FLOAT_EQ(targets[0]->lastDt, 0.5f);

    // The time scale multiplies each frame's dt before updates see it: 0.5 × 2 = 1.0.
    scheduler->setTimeScale(2.0f);
    scheduler->update(0.5f);
    EXPECT_FLOAT_EQ(targets[0]->lastDt, 1.0f);
}

// When and with which elapsed time a timer calls, for steady frames of dt seconds.
struct TimerCase
{
    const char* name;
    float interval;
    // Calls after the first: 2 gives three calls, 0 gives one, and kKLRepeatForever never ends.
    unsigned int repeat;
    // The time before the first call; once it has passed, only the interval applies.
    float delay;
    float dt;
    int frames;
    std::vector<std::pair<int, float>> calls; // (frame after scheduling, elapsed)
    bool removed;                             // the timer has left the scheduler at the end
};

void PrintTo(const TimerCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimerTableTest : public SchedulerTest, public ::testing::WithParamInterface<TimerCase>
{
};

TEST_P(TimerTableTest, CallsOnTheExpectedFrames)
{
    const TimerCase& c = GetParam();
    Target* target = make("t");
    std::vector<std::pair<int, float>> calls;
    int frame = 0;
    // Each call records the frame counter at that moment, together with the elapsed value the tick
    // received.
    target->onTick = [&] { calls.emplace_back(frame, target->ticks.back()); };

    scheduler->scheduleSelector(kTick, target, c.interval, c.repeat, c.delay, false);
    // 1 from make plus 1 for the timer table.
    EXPECT_EQ(target->retainCount(), 2u);
    for (frame = 1; frame <= c.frames; ++frame)
    {
        scheduler->update(c.dt);
    }

    ASSERT_EQ(calls.size(), c.calls.size());
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(calls[i].first, c.calls[i].first) << "call " << i;
        EXPECT_NEAR(calls[i].second, c.calls[i].second, 1e-5) << "call " << i;
    }
    // A timer whose calls have run out leaves the table and gives its retain back.
    EXPECT_EQ(target->retainCount(), c.removed ? 1u : 2u);
}

// Worked case Interval05Repeat2: frame 1 only starts the timer, and frames 2 and 3 add 0.25 each
// to reach 0.5 and call. Elapsed then restarts, so calls fall on frames 3, 5 and 7, and the third
// ends it. In DelayRemainderCarries, frame 3 reaches 0.5, past the 0.3 delay, and calls with 0.5.
// The 0.2 left over grows to 0.45 and then 0.7, so the interval call on frame 5 reports 0.7.
INSTANTIATE_TEST_SUITE_P(
    Timers, TimerTableTest,
    ::testing::Values(
        TimerCase{"Interval05Repeat2", 0.5f, 2, 0.0f, 0.25f, 10, {{3, 0.5f}, {5, 0.5f}, {7, 0.5f}}, true},
        TimerCase{"Delay1Interval02Once", 0.2f, 0, 1.0f, 0.25f, 10, {{5, 1.0f}}, true},
        TimerCase{"EveryFrameForever", 0.0f, kKLRepeatForever, 0.0f, 0.1f, 4, {{2, 0.1f}, {3, 0.1f}, {4, 0.1f}}, false},
        // A frame longer than the interval gives one call; the excess is dropped, not caught up.
        TimerCase{
            "LongFramesForever", 0.5f, kKLRepeatForever, 0.0f, 0.75f, 4, {{2, 0.75f}, {3, 0.75f}, {4, 0.75f}}, false},
        TimerCase{"LongFramesCounted", 0.5f, 3, 0.0f, 2.0f, 8, {{2, 2.0f}, {3, 2.0f}, {4, 2.0f}, {5, 2.0f}}, true},
        // The delay is waited for once, then the interval applies without end.
        TimerCase{
            "DelayThenForever", 1.0f, kKLRepeatForever, 0.5f, 0.25f, 11, {{3, 0.5f}, {7, 1.0f}, {11, 1.0f}}, false},
        // After the delay call the time beyond the delay carries over into the interval.
        TimerCase{"DelayRemainderCarries", 0.5f, 1, 0.3f, 0.25f, 8, {{3, 0.5f}, {5, 0.7f}}, true},
        TimerCase{"ZeroIntervalOnce", 0.0f, 0, 0.0f, 0.1f, 5, {{2, 0.1f}}, true}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, SchedulingAScheduledSelectorChangesOnlyItsInterval)
{
    Target* target = make("t");
    scheduler->scheduleSelector(kTick, target, 0.5f, 2, 0.0f, false);
    // Frame 1 starts the timer and frame 2 takes elapsed to 0.25.
    frames(2, 0.25f); // elapsed 0.25, no call yet

    // Repeat, delay and elapsed stay: no delay is waited for, the count still ends it.
    scheduler->scheduleSelector(kTick, target, 0.25f, kKLRepeatForever, 5.0f, true);
    // The next frame brings elapsed to 0.5 and calls with it. The new 0.25 interval then calls on
    // each of the two following frames, which completes the three calls repeat 2 allows, and the
    // last three frames do nothing.
    frames(6, 0.25f);

    EXPECT_EQ(target->ticks, (std::vector<float>{0.5f, 0.25f, 0.25f}));
    // The finished timer gave back its retain.
    EXPECT_EQ(target->retainCount(), 1u);
}

TEST_F(SchedulerTest, EachTargetIsRetainedOncePerTable)
{
    Target* target = make("t");
    scheduler->scheduleSelector(kTick, target, 0.0f, kKLRepeatForever, 0.0f, false);
    scheduler->scheduleSelector(kTock, target, 1.0f, kKLRepeatForever, 0.0f, false);
    // Both selectors live under one timer entry for the target, so they add a single retain.
    EXPECT_EQ(target->retainCount(), 2u);
    scheduler->scheduleUpdateForTarget(target, 3, false);
    scheduler->scheduleUpdateForTarget(target, 0, false);
    // A second update schedule for the same target adds no retain: one for the timers and one for
    // the updates.
    EXPECT_EQ(target->retainCount(), 3u);

    scheduler->unscheduleSelector(kTick, target);
    // The timer entry stays while any of its selectors remains, so removing kTick alone keeps the
    // retain.
    EXPECT_EQ(target->retainCount(), 3u);
    scheduler->unscheduleSelector(kTock, target);
    EXPECT_EQ(target->retainCount(), 2u);
    scheduler->unscheduleUpdateForTarget(target);
    EXPECT_EQ(target->retainCount(), 1u);

    // Null targets and selectors, and targets without entries, are ignored.
    scheduler->unscheduleSelector(kTick, target);
    scheduler->unscheduleSelector(nullptr, target);
    scheduler->unscheduleSelector(kTick, nullptr);
    scheduler->unscheduleUpdateForTarget(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    EXPECT_EQ(target->retainCount(), 1u);

    // The scheduler's destruction releases what it still holds.
    scheduler->scheduleSelector(kTick, target, 0.0f, kKLRepeatForever, 0.0f, false);
    scheduler->scheduleUpdateForTarget(target, -4, false);
    // This release destroys the scheduler, since the fixture's reference was its only one; nulling
    // the pointer keeps the fixture from releasing it again.
    scheduler->release();
    scheduler = nullptr;
    EXPECT_EQ(target->retainCount(), 1u);
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerUpdates)
{
    Target* actions = make("actions");
    Target* low = make("low");
    Target* zero = make("zero");
    Target* high = make("high");
    Target* timed = make("timed");
    scheduler->scheduleUpdateForTarget(actions, kKLPrioritySystem, false);
    scheduler->scheduleUpdateForTarget(low, -5, false);
    scheduler->scheduleUpdateForTarget(zero, 0, false);
    scheduler->scheduleUpdateForTarget(high, 2, false);
    scheduler->scheduleSelector(kTick, timed, 0.0f, kKLRepeatForever, 0.0f, false);

    // The minimum is inclusive: -5 and every higher update go, along with every timer. Only the
    // system-priority update survives, so kKLPrioritySystem lies below -5.
    scheduler->unscheduleAllWithMinPriority(-5);
    frames(2, 0.1f);
    EXPECT_EQ(log, (Log{"actions", "actions"}));
    EXPECT_EQ(low->retainCount(), 1u);
    EXPECT_EQ(timed->retainCount(), 1u);

    // Everything, the action manager included.
    scheduler->unscheduleAll();
    log.clear();
    frames(1, 0.1f);
    EXPECT_TRUE(log.empty());
    // Unlike the call above, unscheduleAll also dropped the system-priority entry and returned
    // actions to the test's single reference.
    EXPECT_EQ(actions->retainCount(), 1u);
}

// The two ways a target is scheduled, each with the call that takes it off again.
struct ScheduleKind
{
    const char* name;
    // Captureless lambdas turn into these plain function pointers.
    void (*schedule)(KLScheduler*, Target*);
    void (*unschedule)(KLScheduler*, Target*);
};
// Timers use kTick every frame and are removed with unscheduleAllForTarget; updates use priority 1
// and are removed with unscheduleUpdateForTarget.
const ScheduleKind kScheduleKinds[] = {
    {"timers", [](KLScheduler* s, Target* t) { s->scheduleSelector(kTick, t, 0.0f, kKLRepeatForever, 0.0f, false); },
     [](KLScheduler* s, Target* t) { s->unscheduleAllForTarget(t); }},
    {"updates", [](KLScheduler* s, Target* t) { s->scheduleUpdateForTarget(t, 1, false); },
     [](KLScheduler* s, Target* t) { s->unscheduleUpdateForTarget(t); }},
};

TEST_F(SchedulerTest, UnscheduleAllSurvivesATargetWhoseDestructionUnschedulesTheNext)
{
    // Two targets held only by the scheduler; the first one's destructor unschedules the second,
    // which frees the entry that follows the first in the table or list being walked.
    for (const ScheduleKind& c : kScheduleKinds)
    {
        SCOPED_TRACE(c.name);
        bool firstDestroyed = false;
        bool secondDestroyed = false;
        Target* first = new Target(&log, "first", &firstDestroyed);
        Target* second = new Target(&log, "second", &secondDestroyed);
        c.schedule(scheduler, first);
        c.schedule(scheduler, second);
        // second is captured by value, while c and scheduler are captured by reference; both stay
        // alive through this iteration.
        first->onDestroy = [&, second] { c.unschedule(scheduler, second); };
        // After these releases the scheduler holds the only references. Unscheduling everything
        // therefore destroys first, whose hook removes second in the middle of the same walk.
        first->release();
        second->release();

        // With the inclusive minimum at kKLPrioritySystem, this reaches every update and every
        // timer.
        scheduler->unscheduleAllWithMinPriority(kKLPrioritySystem);
        EXPECT_TRUE(firstDestroyed);
        EXPECT_TRUE(secondDestroyed);
        log.clear();
        frames(2, 0.1f);
        EXPECT_TRUE(log.empty());
    }
}

// A target that keeps another by value, ordinary composition, in memory that shows a write made
// to it after it went; both are scheduled, and its destructor unschedules the member.
struct Owner : Target
{
    // Owners live in ScribblingArena memory, which freedAndUntouched inspects once the walk is
    // over.
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pOwner) { kiln::test::ScribblingArena::free(pOwner); }

    explicit Owner(std::vector<std::string>* log) : Target(log, "owner"), member(log, "member") {}
    ~Owner() override { unscheduleMember(); }

    // member lies inside the owner's allocation, so it is destroyed with the owner whatever retain
    // the scheduler holds on it.
    Target member;
    std::function<void()> unscheduleMember;
};

TEST_F(SchedulerTest, UnscheduleAllLetsGoOfNoMemberThatWentWithItsOwner)
{
    // The owner goes with its member before the member's own turn. Either it is held only by the
    // scheduler, so that unscheduling everything lets it go and its destructor unschedules the
    // member, or it went before, forgetting to unschedule the member. Nothing of the member is
    // read or let go of, and no frame calls it.
    for (const ScheduleKind& c : kScheduleKinds)
    {
        for (const bool forgets : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (forgets ? ", not unscheduled by its owner" : ""));
            auto* owner = new Owner(&log);
            if (!forgets)
            {
                c.schedule(scheduler, owner);
            }
            // The member is scheduled after the owner, so its entry comes later in the walk.
            c.schedule(scheduler, &owner->member);
            owner->unscheduleMember = [this, c, owner, forgets]
            {
                if (!forgets)
                {
                    c.unschedule(scheduler, &owner->member);
                }
            };
            // In the forgets case the owner was never scheduled, so this release destroys it and
            // its member while the member's entry is still in a scheduler table.
            owner->release();

            scheduler->unscheduleAllWithMinPriority(kKLPrioritySystem);
            // True when the owner's freed block has not been written since it was freed.
            EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
            log.clear();
            frames(2, 0.1f);
            EXPECT_TRUE(log.empty());
        }
    }
}

TEST_F(SchedulerTest, UpdateThatUnschedulesItselfIsReleasedAfterThePass)
{
    Target* self = make("self");
    Target* after = make("after");
    scheduler->scheduleUpdateForTarget(self, 0, false);
    scheduler->scheduleUpdateForTarget(after, 0, false);
    unsigned int countInside = 0;
    self->onUpdate = [&]
    {
        scheduler->unscheduleUpdateForTarget(self);
        // Read inside the pass, straight after unscheduling itself.
        countInside = self->retainCount();
    };

    frames(2, 0.1f);
    // after still runs in the frame where self leaves, and self is absent from the second frame.
    EXPECT_EQ(log, (Log{"self", "after", "after"}));
    // The scheduler's retain is still held inside the pass; it is given back only once the pass
    // ends.
    EXPECT_EQ(countInside, 2u);
    EXPECT_EQ(self->retainCount(), 1u);
}

TEST_F(SchedulerTest, UnscheduleAndRescheduleInOneFrameKeepsEntryAndPriority)
{
    Target* first = make("first");
    Target* mover = make("mover");
    scheduler->scheduleUpdateForTarget(first, 1, false);
    scheduler->scheduleUpdateForTarget(mover, 5, false);
    mover->onUpdate = [&]
    {
        scheduler->unscheduleUpdateForTarget(mover);
        scheduler->scheduleUpdateForTarget(mover, -10, false);
    };

    frames(2, 0.1f);
    // mover keeps its place after first, and -10 has no effect, because unscheduling and
    // rescheduling in one pass keeps the existing entry.
    EXPECT_EQ(log, (Log{"first", "mover", "first", "mover"}));
    // One retain for the update list, not two.
    EXPECT_EQ(mover->retainCount(), 2u);
}

TEST_F(SchedulerTest, UnschedulingTheNextTargetDuringThePassIsSafe)
{
    // The victim follows the killer in the same list and has a timer too; its last outside
    // reference is dropped in the callback, so it dies when the scheduler lets go of it.
    bool victimDestroyed = false;
    Target* killer = make("killer");
    Target* victim = new Target(&log, "victim", &victimDestroyed);
    scheduler->scheduleUpdateForTarget(killer, 0, false);
    scheduler->scheduleUpdateForTarget(victim, 0, false);
    scheduler->scheduleSelector(kTick, victim, 0.0f, kKLRepeatForever, 0.0f, false);
    frames(1, 0.1f); // the timer's first frame only starts it
    log.clear();

    killer->onUpdate = [&]
    {
        if (victim != nullptr)
        {
            scheduler->unscheduleAllForTarget(victim);
            victim->release();
            victim = nullptr;
        }
    };
    scheduler->update(0.1f);
    // Both of the victim's entries come after killer, and once they are removed neither its update
    // nor its tick runs.
    EXPECT_EQ(log, (Log{"killer"}));
    // The scheduler held the victim's last references, so removing the entries destroyed it.
    EXPECT_TRUE(victimDestroyed);
}

TEST_F(SchedulerTest, UpdateScheduledBehindTheLastEntryWaitsForTheNextFrame)
{
    Target* last = make("last");
    Target* late = make("late");
    scheduler->scheduleUpdateForTarget(last, 0, false);
    last->onUpdate = [&] { scheduler->scheduleUpdateForTarget(late, 0, false); };

    frames(2, 0.1f);
    // An entry added behind the one now running is not reached in the same pass; late starts on
    // the next frame.
    EXPECT_EQ(log, (Log{"last", "last", "late"}));
}

TEST_F(SchedulerTest, TimerThatUnschedulesItselfFinishesItsStep)
{
    Target* target = make("t");
    scheduler->scheduleSelector(kTick, target, 0.0f, kKLRepeatForever, 0.0f, false);
    target->onTick = [&] { scheduler->unscheduleSelector(kTick, target); };

    frames(3, 0.1f);
    // One tick across three frames, since the timer removed itself on its first call.
    EXPECT_EQ(target->ticks.size(), 1u);
    EXPECT_EQ(target->retainCount(), 1u);
}

TEST_F(SchedulerTest, TimerThatUnschedulesItsTargetSkipsTheRest)
{
    Target* target = make("t");
    scheduler->scheduleSelector(kTick, target, 0.0f, kKLRepeatForever, 0.0f, false);
    scheduler->scheduleSelector(kTock, target, 0.0f, kKLRepeatForever, 0.0f, false);
    scheduler->scheduleUpdateForTarget(target, 0, false);
    frames(1, 0.1f);
    log.clear();
    target->onTick = [&] { scheduler->unscheduleAllForTarget(target); };

    frames(2, 0.1f);
    // Updates run before timers, so t has already updated when the tick removes everything; tock
    // is skipped, and the next frame is empty.
    EXPECT_EQ(log, (Log{"t", "t.tick"}));
    EXPECT_EQ(target->retainCount(), 1u);
}

TEST_F(SchedulerTest, TimerThatUnschedulesItselfDoesNotSkipTheNext)
{
    Target* target = make("t");
    scheduler->scheduleSelector(kTick, target, 0.0f, kKLRepeatForever, 0.0f, false);
    scheduler->scheduleSelector(kTock, target, 0.0f, kKLRepeatForever, 0.0f, false);
    frames(1, 0.1f);
    target->onTick = [&] { scheduler->unscheduleSelector(kTick, target); };

    frames(2, 0.1f);
    // The walk moves on to the timer that took the removed one's place.
    EXPECT_EQ(log, (Log{"t.tick", "t.tock", "t.tock"}));
    // The tock timer is still scheduled: 1 from make plus 1 for the timer table.
    EXPECT_EQ(target->retainCount(), 2u);
}

// What the first target's timer, or its destructor, does to the timer table.
enum class TimerMove
{
    Nothing,
    UnscheduleItself,
    UnscheduleTheNext,
    UnscheduleAll,
};

struct TimerWalkCase
{
    const char* name;
    TimerMove onTick;
    TimerMove onDestroy;
    // The frame of the first call, then the frame after it.
    Log firstFrame;
    Log nextFrame;
};

void PrintTo(const TimerWalkCase& c, std::ostream* os)
{
    *os << c.name;
}

// The shooter's timer entry is the table's first, the next one's follows, the last one's ends it.
const TimerWalkCase kTimerWalkCases[] = {
    {"UnschedulesItself",
     TimerMove::UnscheduleItself,
     TimerMove::Nothing,
     {"shooter.tick", "shooter.gone", "next.tick", "last.tick"},
     {"next.tick", "last.tick"}},
    {"TakesTheNextWithIt",
     TimerMove::UnscheduleItself,
     TimerMove::UnscheduleTheNext,
     {"shooter.tick", "shooter.gone", "next.gone", "last.tick"},
     {"last.tick"}},
    {"UnschedulesTheNext",
     TimerMove::UnscheduleTheNext,
     TimerMove::Nothing,
     {"shooter.tick", "next.gone", "last.tick"},
     {"shooter.tick", "last.tick"}},
    {"UnschedulesEverything",
     TimerMove::UnscheduleAll,
     TimerMove::Nothing,
     {"shooter.tick", "next.gone", "last.gone", "shooter.gone"},
     {}},
    {"TakesEverythingWithIt",
     TimerMove::UnscheduleItself,
     TimerMove::UnscheduleAll,
     {"shooter.tick", "shooter.gone", "last.gone", "next.gone"},
     {}},
};

class TimerWalkTest : public SchedulerTest, public ::testing::WithParamInterface<TimerWalkCase>
{
protected:
    // A target that ticks every frame and is held by the scheduler alone.
    Target* scheduled(const std::string& name)
    {
        Target* target = new Target(&log, name);
        // The log gets name.gone when the scheduler's release destroys the target.
        target->onDestroy = [this, name] { log.push_back(name + ".gone"); };
        scheduler->scheduleSelector(kTick, target, 0.0f, kKLRepeatForever, 0.0f, false);
        // From here the scheduler's retain is the only one, so unscheduling the timer destroys the
        // target.
        target->release();
        return target;
    }

    // Turns a case's move into a hook; Nothing gives an empty function, which callers test before
    // calling it.
    std::function<void()> act(TimerMove move)
    {
        switch (move)
        {
        case TimerMove::UnscheduleItself:
            return [this] { scheduler->unscheduleSelector(kTick, shooter); };
        case TimerMove::UnscheduleTheNext:
            return [this] { scheduler->unscheduleAllForTarget(next); };
        case TimerMove::UnscheduleAll:
            return [this] { scheduler->unscheduleAll(); };
        case TimerMove::Nothing:
            break;
        }
        return nullptr;
    }

    // Runs one frame and returns only what that frame logged.
    Log frame()
    {
        log.clear();
        scheduler->update(0.1f);
        Log out;
        out.swap(log);
        return out;
    }

    // The member initializers schedule shooter, next and last in that order, which is the order
    // their timers run in.
    Target* shooter = scheduled("shooter");
    Target* next = scheduled("next");
    Target* last = scheduled("last");
};

TEST_P(TimerWalkTest, EveryTargetStillScheduledTicksOnceAFrame)
{
    const TimerWalkCase& c = GetParam();
    frame(); // a new timer starts counting at its first update
    shooter->onTick = act(c.onTick);
    // The move is built once, when the hook is made. The destructor logs shooter.gone before
    // running it, so in TakesTheNextWithIt the log reads shooter.gone and then next.gone.
    shooter->onDestroy = [this, gone = act(c.onDestroy)]
    {
        log.push_back("shooter.gone");
        if (gone)
        {
            gone();
        }
    };

    // In TakesTheNextWithIt the shooter removes itself and is destroyed, and its destructor takes
    // next along. last still ticks, and the next frame has only last.
    EXPECT_EQ(frame(), c.firstFrame);
    EXPECT_EQ(frame(), c.nextFrame);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimerWalkTest, ::testing::ValuesIn(kTimerWalkCases),
                         [](const ::testing::TestParamInfo<TimerWalkCase>& info)
                         { return std::string(info.param.name); });

TEST_F(SchedulerTest, FinishedTimerKeepsTheSelectorItsCallbackScheduledAgain)
{
    Target* target = make("t");
    scheduler->scheduleSelector(kTick, target, 0.0f, 0, 0.0f, false);
    target->onTick = [&]
    {
        if (target->ticks.size() == 1)
        {
            scheduler->unscheduleSelector(kTick, target);
            scheduler->scheduleSelector(kTick, target, 0.0f, 0, 0.0f, false);
        }
    };

    // Frame 1 starts the timer and frame 2 ticks. The callback replaces the finished one-shot, so
    // the table keeps the new timer and its retain.
    frames(2, 0.1f);
    EXPECT_EQ(target->ticks.size(), 1u);
    EXPECT_EQ(target->retainCount(), 2u);
    // The new timer starts on frame 3, ticks on frame 4 and finishes, giving its retain back.
    frames(2, 0.1f);
    EXPECT_EQ(target->ticks.size(), 2u);
    EXPECT_EQ(target->retainCount(), 1u);
}

TEST_F(SchedulerTest, PausedTargetKeepsItsState)
{
    Target* target = make("t");
    scheduler->scheduleSelector(kTick, target, 0.5f, kKLRepeatForever, 0.0f, false);
    scheduler->scheduleUpdateForTarget(target, 0, false);
    frames(2, 0.25f); // timer elapsed 0.25
    log.clear();

    scheduler->pauseTarget(target);
    // While paused, neither the update nor the timer runs, and the timer's elapsed does not grow.
    frames(4, 0.25f);
    EXPECT_TRUE(log.empty());

    scheduler->resumeTarget(target);
    frames(1, 0.25f);
    // Elapsed resumes from 0.25 and reaches the 0.5 interval on the first frame, so the tick
    // reports 0.5.
    EXPECT_EQ(log, (Log{"t", "t.tick"}));
    EXPECT_EQ(target->ticks, (std::vector<float>{0.5f}));
}

TEST_F(SchedulerTest, TimerEntryPausedFlagIsFixedByTheFirstSchedule)
{
    Target* target = make("t");
    scheduler->scheduleSelector(kTick, target, 0.0f, kKLRepeatForever, 0.0f, true);
    // kTock joins the entry created paused by kTick, so its false does not unpause it.
    scheduler->scheduleSelector(kTock, target, 0.0f, kKLRepeatForever, 0.0f, false);
    frames(3, 0.1f);
    EXPECT_TRUE(log.empty());

    scheduler->resumeTarget(target);
    frames(2, 0.1f);
    EXPECT_EQ(log, (Log{"t.tick", "t.tock"}));
}

// Objects placed at two addresses whose low 32 bits are equal; never freed by release.
class PlacedTarget : public Target
{
public:
    using Target::Target;
    // An empty operator delete, so no delete of a placed object frees a page the test mapped
    // itself.
    static void operator delete(void*) {}
};

TEST_F(SchedulerTest, TargetsDifferingOnlyInHighAddressBitsAreDistinct)
{
    const uintptr_t base = 0x7e0000000000ull;
    const size_t page = 4096;
    void* a = mmap(reinterpret_cast<void*>(base), page, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    // The second page lies exactly 1 << 32 bytes above the first, which makes the low 32 bits of
    // the two addresses equal.
    void* b = mmap(reinterpret_cast<void*>(base + (1ull << 32)), page, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    // MAP_FIXED_NOREPLACE fails instead of replacing a mapping already present, so an occupied
    // address skips the test.
    if (a != reinterpret_cast<void*>(base) || b != reinterpret_cast<void*>(base + (1ull << 32)))
    {
        GTEST_SKIP() << "could not map the two addresses";
    }
    Target* first = new (a) PlacedTarget(&log, "first");
    Target* second = new (b) PlacedTarget(&log, "second");

    scheduler->scheduleUpdateForTarget(first, 0, false);
    scheduler->scheduleUpdateForTarget(second, 0, false);
    scheduler->scheduleSelector(kTick, first, 0.0f, kKLRepeatForever, 0.0f, false);
    scheduler->scheduleSelector(kTick, second, 0.0f, kKLRepeatForever, 0.0f, false);
    frames(2, 0.1f);
    // Updates run before timers each frame, and the timers' first frame only starts them, so the
    // ticks appear once.
    EXPECT_EQ(log, (Log{"first", "second", "first", "second", "first.tick", "second.tick"}));

    scheduler->unscheduleAllForTarget(first);
    log.clear();
    frames(1, 0.1f);
    EXPECT_EQ(log, (Log{"second", "second.tick"}));
    EXPECT_EQ(first->retainCount(), 1u);
    // first is back to its construction reference; second has that, plus one for the update list
    // and one for the timer table.
    EXPECT_EQ(second->retainCount(), 3u);

    // The scheduler must let go of both objects before they are destroyed by hand and their pages
    // are unmapped.
    scheduler->unscheduleAll();
    first->~Target();
    second->~Target();
    munmap(a, page);
    munmap(b, page);
}

} // namespace
