/*
 * Tests composite actions (sequence, spawn, repeat), their copies and reverses, and the
 * zero-duration and null-input edge cases, by asserting on a shared text log. Rec and RecInstant
 * append their start, update and stop calls to the fixture's Log, and a KLCallFunc bumps a counter
 * on Receiver. The fixture owns a fresh node and receiver for each test and drains the autorelease
 * pool in TearDown, so every object made with create() lives until the test ends. runToEnd drives
 * an action one step at a time, and framesToFinish drives it through the director's scheduler.
 */
#include "kiln/actions/KLActionEase.h"
#include "kiln/actions/KLActionInstant.h"
#include "kiln/actions/KLActionManager.h"
#include "kiln/actions/KLActionSequence.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/nodes/KLNodeRGBA.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

using namespace kiln;
using ::testing::ElementsAre;

namespace
{

using Log = std::vector<std::string>;

// Formats a progress value with %g, which keeps six significant digits, so 1/3 logs as "0.333333"
// and 1.0 logs as "1". This is the text the expected logs spell out.
std::string number(float t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(t));
    return text;
}

// An interval action that logs "<name>.start", "<name>.update(t)" and "<name>.stop". Its copy
// is named "<name>'", its reverse "<name>~" (none when not reversible).
class Rec : public KLActionInterval
{
public:
    // Autoreleased, so the TearDown pool pop frees it. The log is only pointed to, so it must
    // outlive the action.
    static Rec* create(Log* log, const std::string& name, float d, bool reversible = true)
    {
        Rec* rec = new Rec();
        rec->initWithDuration(d);
        rec->m_log = log;
        rec->m_name = name;
        rec->m_reversible = reversible;
        rec->autorelease();
        return rec;
    }
    // The copy shares the log and the reversible flag, but its name gets a trailing "'", so the
    // log shows whether a composite ran its copy or the original.
    KLObject* copyWithZone(KLZone* pZone) override
    {
        KLActionCopySlot<Rec> slot(pZone);
        KLActionInterval::copyWithZone(slot.zone());
        slot.object()->m_log = m_log;
        slot.object()->m_name = m_name + "'";
        slot.object()->m_reversible = m_reversible;
        return slot.object();
    }
    // The base start runs first, so the target and elapsed time are set before the entry is
    // logged.
    void startWithTarget(KLNode* target) override
    {
        KLActionInterval::startWithTarget(target);
        m_log->push_back(m_name + ".start");
    }
    void update(float t) override { m_log->push_back(m_name + ".update(" + number(t) + ")"); }
    // The entry is logged before the base stop, so it shows up even if the base clears the
    // action's state.
    void stop() override
    {
        m_log->push_back(m_name + ".stop");
        KLActionInterval::stop();
    }
    // A Rec made with reversible false returns null here, which lets tests check that composites
    // pass a missing reverse up to their own reverse().
    KLActionInterval* reverse() override
    {
        return m_reversible ? Rec::create(m_log, m_name + "~", m_fDuration) : nullptr;
    }

private:
    Log* m_log = nullptr;
    std::string m_name;
    bool m_reversible = true;
};

// The same for an instant action.
class RecInstant : public KLActionInstant
{
public:
    static RecInstant* create(Log* log, const std::string& name)
    {
        RecInstant* rec = new RecInstant();
        rec->m_log = log;
        rec->m_name = name;
        rec->autorelease();
        return rec;
    }
    void startWithTarget(KLNode* target) override
    {
        KLActionInstant::startWithTarget(target);
        m_log->push_back(m_name + ".start");
    }
    void update(float t) override { m_log->push_back(m_name + ".update(" + number(t) + ")"); }
    void stop() override
    {
        m_log->push_back(m_name + ".stop");
        KLActionInstant::stop();
    }

private:
    Log* m_log = nullptr;
    std::string m_name;
};

// Counts how often a KLCallFunc built by call() has invoked hit().
class Receiver : public KLObject
{
public:
    void hit() { ++calls; }
    int calls = 0;
};

class ActionSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        node = new KLNodeRGBA();
        node->init();
        receiver = new Receiver();
    }
    void TearDown() override
    {
        node->release();
        // Drains the autoreleased actions, arrays and copies the test made with create(); the node
        // and receiver were made with new and are released directly.
        KLPoolManager::sharedPoolManager()->pop();
        receiver->release();
    }

    // Each call makes a new autoreleased call action that invokes hit() on the fixture's receiver.
    KLCallFunc* call() { return KLCallFunc::create(receiver, callfunc_selector(Receiver::hit)); }

    // Starts `action` on the node and steps it by `dt` as the action manager would, until it is
    // done; returns the number of steps.
    int runToEnd(KLFiniteTimeAction* action, float dt, int maxSteps = 100000)
    {
        // The first step sees an elapsed time of 0, so a duration D stepped by dt takes D/dt + 1
        // steps; for example 4 s at 0.5 gives 9.
        action->startWithTarget(node);
        int steps = 0;
        // A do-while, so even an action that is done right away, such as one of zero length, gets
        // one step; maxSteps bounds a step size that never finishes it.
        do
        {
            action->step(dt);
            ++steps;
        } while (!action->isDone() && steps < maxSteps);
        // Stopping after the last step mirrors the manager's removal, and Rec logs one more
        // ".stop" for whichever inner action is still current.
        action->stop();
        return steps;
    }

    KLNodeRGBA* node = nullptr;
    Receiver* receiver = nullptr;
    Log log;
};

// ---- Sequence -----------------------------------------------------------------------------

TEST_F(ActionSequenceTest, DelayThenCallFuncCallsOnceWhenTheDelayCompletes)
{
    KLActionManager* manager = new KLActionManager();
    KLSequence* sequence = KLSequence::create(KLDelayTime::create(0.5f), call(), nullptr);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->getDuration(), 0.5f);
    // The manager steps the sequence from its own update, with no scheduler involved.
    manager->addAction(sequence, node, false);

    manager->update(0.25f); // progress 0
    manager->update(0.25f); // 0.5
    EXPECT_EQ(receiver->calls, 0);
    manager->update(0.25f); // 1: the delay ends, the call runs, the sequence is removed
    EXPECT_EQ(receiver->calls, 1);
    // The manager removed the finished sequence, which left it with no target.
    EXPECT_EQ(sequence->getTarget(), nullptr);
    manager->update(0.25f);
    EXPECT_EQ(receiver->calls, 1);
    manager->release();
}

TEST_F(ActionSequenceTest, InstantFirstActionRunsAtTheFirstStep)
{
    KLSequence* sequence = KLSequence::createWithTwoActions(RecInstant::create(&log, "I"), Rec::create(&log, "M", 1));
    sequence->startWithTarget(node);
    EXPECT_THAT(log, ElementsAre()); // the inner actions start lazily
    sequence->step(0.1f);
    // All five entries come from the one first step at progress 0: the zero-length instant runs to
    // 1 and stops before M starts and gets 0.
    EXPECT_THAT(log, ElementsAre("I.start", "I.update(1)", "I.stop", "M.start", "M.update(0)"));
}

TEST_F(ActionSequenceTest, ProgressCrossingTheSplitStartsAndStopsTheActionsBothWays)
{
    KLSequence* sequence = KLSequence::createWithTwoActions(Rec::create(&log, "A", 1), Rec::create(&log, "B", 3));
    sequence->startWithTarget(node);
    sequence->update(0.125f);
    sequence->update(0.5f);
    // With A taking 1 s and B 3 s, the split is at 0.25. Progress 0.5 finishes A, then gives B
    // (0.5 - 0.25) / 0.75 = 0.333333.
    EXPECT_THAT(log, ElementsAre("A.start", "A.update(0.5)", "A.update(1)", "A.stop", "B.start", "B.update(0.333333)"));

    // Driven back below the split (as an overshooting ease does): B is undone, A starts again.
    log.clear();
    sequence->update(0.125f);
    // Progress 0.125 is A's half-way point again, after B is rewound to 0 and stopped.
    EXPECT_THAT(log, ElementsAre("B.update(0)", "B.stop", "A.start", "A.update(0.5)"));

    log.clear();
    sequence->stop();
    // Only the inner action that is current now, A, is stopped.
    EXPECT_THAT(log, ElementsAre("A.stop"));
}

TEST_F(ActionSequenceTest, ProgressJumpingPastTheSplitStillRunsTheFirstAction)
{
    KLSequence* sequence = KLSequence::createWithTwoActions(Rec::create(&log, "A", 1), Rec::create(&log, "B", 1));
    sequence->startWithTarget(node);
    // Jumping from start to end in a single update still starts A, updates it to 1 and stops it
    // before B begins.
    sequence->update(1.0f);
    EXPECT_THAT(log, ElementsAre("A.start", "A.update(1)", "A.stop", "B.start", "B.update(1)"));
}

TEST_F(ActionSequenceTest, AFinishedInstantSecondActionIsNotUpdatedAgain)
{
    KLSequence* sequence = KLSequence::createWithTwoActions(Rec::create(&log, "A", 1), RecInstant::create(&log, "I"));
    sequence->startWithTarget(node);
    sequence->update(1.0f);
    sequence->update(1.0f);
    // The second update(1.0) adds nothing, because the instant action already ran.
    EXPECT_THAT(log, ElementsAre("A.start", "A.update(1)", "A.stop", "I.start", "I.update(1)"));
}

TEST_F(ActionSequenceTest, LongerListsNestToTheLeftAndRunInOrder)
{
    KLSequence* sequence =
        KLSequence::create(Rec::create(&log, "a", 1), Rec::create(&log, "b", 1), Rec::create(&log, "c", 2), nullptr);
    // The durations 1 + 1 + 2 add up, and 4 s at 0.5 s per step takes 8 steps plus the first one
    // at progress 0.
    EXPECT_EQ(sequence->getDuration(), 4.0f);
    EXPECT_EQ(runToEnd(sequence, 0.5f), 9);

    Log starts;
    for (const std::string& entry : log)
    {
        // Only start and stop entries are kept, which checks the hand-over order without the
        // update values.
        if (entry.find(".start") != std::string::npos || entry.find(".stop") != std::string::npos)
        {
            starts.push_back(entry);
        }
    }
    EXPECT_THAT(starts, ElementsAre("a.start", "a.stop", "b.start", "b.stop", "c.start", "c.stop"));
    EXPECT_EQ(log.back(), "c.stop");
    // The last step ends c at exactly 1, and then runToEnd's stop stops it.
    EXPECT_EQ(log[log.size() - 2], "c.update(1)");
}

TEST_F(ActionSequenceTest, ASequenceOfOneLastsAsLongAsItsAction)
{
    KLArray* one = KLArray::create();
    one->addObject(Rec::create(&log, "a", 1.5f));
    KLSequence* fromArray = KLSequence::create(one);
    KLSequence* fromList = KLSequence::create(Rec::create(&log, "b", 1.5f), nullptr);
    // The array form and the variadic list form must behave the same: 1.5 s at 0.5 s per step
    // takes 3 + 1 steps.
    for (KLSequence* sequence : {fromArray, fromList})
    {
        ASSERT_NE(sequence, nullptr);
        EXPECT_EQ(sequence->getDuration(), 1.5f);
        EXPECT_EQ(runToEnd(sequence, 0.5f), 4);
    }
    // fromList runs second, so its action's stop is the last entry.
    EXPECT_EQ(log.back(), "b.stop");
}

TEST_F(ActionSequenceTest, EmptyOrInvalidListsGiveNoSequence)
{
    // Each factory answers null, not a broken composite, for a null first action, a null or empty
    // array, an array holding a non-action, or a null operand.
    EXPECT_EQ(KLSequence::create(static_cast<KLFiniteTimeAction*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(KLSequence::create(static_cast<KLArray*>(nullptr)), nullptr);
    EXPECT_EQ(KLSequence::create(KLArray::create()), nullptr);
    EXPECT_EQ(KLSpawn::create(KLArray::create()), nullptr);
    KLArray* mixed = KLArray::create();
    mixed->addObject(KLDelayTime::create(1));
    mixed->addObject(receiver); // not an action
    EXPECT_EQ(KLSequence::create(mixed), nullptr);
    EXPECT_EQ(KLSpawn::create(mixed), nullptr);
    EXPECT_EQ(KLSequence::createWithTwoActions(KLDelayTime::create(1), nullptr), nullptr);
    EXPECT_EQ(KLSpawn::createWithTwoActions(nullptr, KLDelayTime::create(1)), nullptr);
    EXPECT_EQ(KLRepeat::create(nullptr, 3), nullptr);
}

// ---- Zero durations -----------------------------------------------------------------------

TEST_F(ActionSequenceTest, ZeroDurationCompositesRunEachInstantOnce)
{
    KLSequence* twoCalls = KLSequence::createWithTwoActions(call(), call());
    // Two instants make a composite with a tiny nonzero duration rather than 0.
    EXPECT_EQ(twoCalls->getDuration(), 1.1920929e-7f);
    // Both calls run within the two steps that runToEnd always takes at the least.
    EXPECT_EQ(runToEnd(twoCalls, 0.1f), 2);
    EXPECT_EQ(receiver->calls, 2);

    KLSequence* twoDelays = KLSequence::createWithTwoActions(KLDelayTime::create(0), KLDelayTime::create(0));
    EXPECT_EQ(runToEnd(twoDelays, 0.1f), 2);

    receiver->calls = 0;
    KLSpawn* callAndMove = KLSpawn::createWithTwoActions(call(), KLMoveBy::create(1, KLPoint(4, 0)));
    EXPECT_EQ(callAndMove->getDuration(), 1.0f);
    // The spawn lasts as long as its 1 s move, so stepping by 0.25 takes 4 + 1 steps, and the call
    // still fires only once.
    EXPECT_EQ(runToEnd(callAndMove, 0.25f), 5);
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 4.0f);
}

// ---- Repeat -------------------------------------------------------------------------------

TEST_F(ActionSequenceTest, RepeatCrossingBoundariesInLargeStepsCarriesTheExcessIntoTheNextRun)
{
    KLRepeat* repeat = KLRepeat::create(KLMoveBy::create(1.0f, KLPoint(10, 0)), 3);
    EXPECT_EQ(repeat->getDuration(), 3.0f);
    repeat->startWithTarget(node);

    std::vector<float> xs;
    int steps = 0;
    do
    {
        repeat->step(1.2f);
        xs.push_back(node->getPositionX());
        ++steps;
    } while (!repeat->isDone() && steps < 10);

    // 1.2 s into the second run is 0.2 of it; 2.4 s is 0.4 into the third.
    ASSERT_EQ(xs.size(), 4u);
    // The positions trace as follows: step 1 sees t = 0, step 2 sees 1.2 s, step 3 sees 2.4 s, and
    // step 4 sees 3.6 s, which is clamped to the 3 s end, so x = 3 × 10.
    EXPECT_FLOAT_EQ(xs[0], 0.0f);
    EXPECT_FLOAT_EQ(xs[1], 12.0f);
    EXPECT_FLOAT_EQ(xs[2], 24.0f);
    EXPECT_FLOAT_EQ(xs[3], 30.0f);
}

TEST_F(ActionSequenceTest, RepeatedRunsRestartTheInnerActionAtEachBoundary)
{
    KLRepeat* repeat = KLRepeat::create(Rec::create(&log, "A", 1), 2);
    // 2 s at 0.5 s per step takes 4 + 1 steps. The two final stops come from the repeat ending its
    // last run and from runToEnd's own stop.
    EXPECT_EQ(runToEnd(repeat, 0.5f), 5);
    // The step that lands exactly on the boundary completes the first run; the next one
    // restarts it and carries on half-way into the second.
    EXPECT_THAT(log, ElementsAre("A.start", "A.update(0)", "A.update(0.5)", "A.update(1)", "A.update(1)", "A.stop",
                                 "A.start", "A.update(0.5)", "A.update(1)", "A.stop", "A.stop"));
}

// One repeat count, paired with the number of scheduler frames the manager needs before it drops
// the repeat.
struct InstantRepeatCase
{
    unsigned int asked;
    int framesToFinish;
};

// Lets gtest print a case as "<n> times" in failure messages instead of as raw bytes.
void PrintTo(const InstantRepeatCase& c, std::ostream* os)
{
    *os << c.asked << " times";
}

class InstantRepeatTest : public ActionSequenceTest, public ::testing::WithParamInterface<InstantRepeatCase>
{
protected:
    // Runs `action` on the running node through the director's action manager, frame by frame, until the manager
    // lets go of it; returns the number of frames.
    int framesToFinish(KLAction* action)
    {
        // The node must be running for runAction to have the director's scheduler step the action.
        node->onEnter();
        // Kept alive past its removal from the manager, so getTarget() can still be read after the
        // last frame.
        action->retain();
        node->runAction(action);
        int frames = 0;
        // The manager clears the target when it removes a finished action, which ends the loop;
        // 100 frames bounds an action that never finishes.
        while (action->getTarget() != nullptr && frames < 100)
        {
            KLDirector::sharedDirector()->getScheduler()->update(0.1f);
            ++frames;
        }
        action->release();
        node->onExit();
        return frames;
    }
};

// An instant action repeated n times runs n times, all in the frame in which the repeat's progress reaches its end.
TEST_P(InstantRepeatTest, RunsAsOftenAsAsked)
{
    const InstantRepeatCase c = GetParam();
    KLRepeat* repeat = KLRepeat::create(call(), c.asked);
    // Even a count of 0 gives the same tiny nonzero duration as a single instant.
    EXPECT_EQ(repeat->getDuration(), 1.1920929e-7f);
    EXPECT_EQ(framesToFinish(repeat), c.framesToFinish);
    EXPECT_EQ(receiver->calls, static_cast<int>(c.asked));

    // A copy and a reverse repeat as often as the original.
    receiver->calls = 0;
    // copy() returns an object that the caller owns, so autorelease hands it to the pool that
    // TearDown drains.
    EXPECT_EQ(framesToFinish(static_cast<KLRepeat*>(repeat->copy()->autorelease())), c.framesToFinish);
    EXPECT_EQ(receiver->calls, static_cast<int>(c.asked));
    receiver->calls = 0;
    EXPECT_EQ(framesToFinish(repeat->reverse()), c.framesToFinish);
    EXPECT_EQ(receiver->calls, static_cast<int>(c.asked));
}

// Asking for 0 runs needs 1 frame, while 1 to 3 runs all need 2, because the first frame sees
// progress 0.
INSTANTIATE_TEST_SUITE_P(Counts, InstantRepeatTest,
                         ::testing::Values(InstantRepeatCase{0, 1}, InstantRepeatCase{1, 2}, InstantRepeatCase{2, 2},
                                           InstantRepeatCase{3, 2}),
                         [](const ::testing::TestParamInfo<InstantRepeatCase>& info)
                         { return "Asked" + std::to_string(info.param.asked); });

TEST_F(ActionSequenceTest, NestedRepeatsMultiply)
{
    // The durations multiply: 0.5 s × 2 × 3 = 3 s, and the distances add up to 6 units.
    KLRepeat* repeat = KLRepeat::create(KLRepeat::create(KLMoveBy::create(0.5f, KLPoint(1, 0)), 2), 3);
    EXPECT_EQ(repeat->getDuration(), 3.0f);
    float previous = -1.0f;
    repeat->startWithTarget(node);
    int steps = 0;
    do
    {
        repeat->step(0.125f);
        // x never goes back, even across the inner repeat's restarts or the outer one's.
        EXPECT_GE(node->getPositionX(), previous);
        previous = node->getPositionX();
        ++steps;
    } while (!repeat->isDone() && steps < 100);
    repeat->stop();
    // 3 s at 0.125 s per step takes 24 steps, plus the first one at progress 0.
    EXPECT_EQ(steps, 25);
    EXPECT_NEAR(node->getPositionX(), 6.0f, 1e-4f);
}

// The start screen's blink: fade in 0.8 s, hold 0.4 s, fade out 0.8 s, 4294967295 times.
TEST_F(ActionSequenceTest, TheEndlessBlinkKeepsItsRhythmOverTenCycles)
{
    KLRepeat* blink = KLRepeat::create(
        KLSequence::create(KLFadeIn::create(0.8f), KLDelayTime::create(0.4f), KLFadeOut::create(0.8f), nullptr),
        4294967295u);
    // Each cycle is 0.8 + 0.4 + 0.8 = 2 s. The exact product 8589934590 is not a float, so it
    // rounds to 2^33 = 8589934592.
    EXPECT_EQ(blink->getDuration(), 4294967296.0f * 2.0f);
    blink->startWithTarget(node);

    // 600 frames of 1/30 s are 20 s, which is 10 cycles of 2 s.
    const float dt = 1.0f / 30.0f;
    int worst = 0;
    for (int frame = 0; frame < 600; ++frame)
    {
        blink->step(dt);
        ASSERT_FALSE(blink->isDone());
        // The opacity that the time within the cycle asks for, away from the corners.
        const double inCycle = std::fmod(frame * static_cast<double>(dt), 2.0);
        // For example, frame 12 is at 0.4 s, so it asks for 255 × 0.4 / 0.8 = 127.5.
        double expected = inCycle < 0.8 ? 255 * inCycle / 0.8 : inCycle < 1.2 ? 255 : 255 * (2.0 - inCycle) / 0.8;
        // Within 0.05 s of a phase change, one frame's timing can put the opacity in either phase,
        // so those frames are skipped.
        const bool nearCorner =
            std::fabs(inCycle - 0.8) < 0.05 || std::fabs(inCycle - 1.2) < 0.05 || inCycle < 0.05 || inCycle > 1.95;
        if (!nearCorner)
        {
            // Opacity is an integer, so the error is truncated and allows for its rounding.
            const int error = static_cast<int>(std::fabs(node->getOpacity() - expected));
            worst = std::max(worst, error);
        }
    }
    EXPECT_LE(worst, 3);
}

// ---- Spawn --------------------------------------------------------------------------------

TEST_F(ActionSequenceTest, SpawnRunsBothFromTheSameStepAndLastsAsLongAsTheLonger)
{
    // Starting from 0, the fade in has a known starting point.
    node->setOpacity(0);
    KLSpawn* spawn = KLSpawn::createWithTwoActions(KLFadeIn::create(1.0f), KLMoveBy::create(2.0f, KLPoint(100, 0)));
    EXPECT_EQ(spawn->getDuration(), 2.0f);
    spawn->startWithTarget(node);

    // At 0.5 s steps, the fade is at 0, 0.5 and 1, where 255 × 0.5 = 127.5 gives 127; it then
    // holds 255 while the 2 s move goes on by 25 units per step.
    const int opacity[] = {0, 127, 255, 255, 255};
    const float x[] = {0, 25, 50, 75, 100};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(spawn->isDone());
        spawn->step(0.5f);
        EXPECT_EQ(node->getOpacity(), opacity[i]) << "step " << i;
        EXPECT_FLOAT_EQ(node->getPositionX(), x[i]) << "step " << i;
    }
    EXPECT_TRUE(spawn->isDone());
}

TEST_F(ActionSequenceTest, SpawnOfAnArrayLastsAsLongAsItsLongestAction)
{
    KLArray* actions = KLArray::create();
    actions->addObject(Rec::create(&log, "a", 1));
    actions->addObject(Rec::create(&log, "b", 3));
    actions->addObject(Rec::create(&log, "c", 2));
    KLSpawn* spawn = KLSpawn::create(actions);
    EXPECT_EQ(spawn->getDuration(), 3.0f);
    // The longest action sets the 3 s duration, and 3 s at 1 s per step takes 3 + 1 steps.
    EXPECT_EQ(runToEnd(spawn, 1.0f), 4);
    // The longest action reaches 1 in the last step only and is not updated again.
    EXPECT_EQ(std::count(log.begin(), log.end(), "b.update(1)"), 1);

    KLArray* one = KLArray::create();
    one->addObject(KLDelayTime::create(0.5f));
    // A spawn of one action takes that action's duration.
    EXPECT_EQ(KLSpawn::create(one)->getDuration(), 0.5f);
}

// ---- Copies and reverses ------------------------------------------------------------------

TEST_F(ActionSequenceTest, CopiesHoldCopiesOfTheirInnerActions)
{
    std::vector<KLActionInterval*> composites = {
        KLSequence::createWithTwoActions(Rec::create(&log, "s1", 1), Rec::create(&log, "s2", 1)),
        KLRepeat::create(Rec::create(&log, "r", 1), 2),
        KLSpawn::createWithTwoActions(Rec::create(&log, "p1", 1), Rec::create(&log, "p2", 1))};
    for (KLActionInterval* composite : composites)
    {
        // A tag on the original checks that copies carry it over.
        composite->setTag(3);
        KLActionInterval* copy = static_cast<KLActionInterval*>(composite->copy()->autorelease());
        EXPECT_EQ(typeid(*copy), typeid(*composite));
        EXPECT_EQ(copy->getTag(), 3);
        EXPECT_EQ(copy->getDuration(), composite->getDuration());
        runToEnd(copy, 0.5f);
    }
    for (const std::string& entry : log)
    {
        EXPECT_NE(entry.find("'."), std::string::npos) << entry; // only the copies ran
    }
    // One entry from each kind of composite checks that every copy's inner actions really ran.
    EXPECT_NE(std::find(log.begin(), log.end(), "s2'.update(1)"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "r'.start"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "p2'.stop"), log.end());
}

TEST_F(ActionSequenceTest, ReversedCompositesRunTheReversedActionsBackwards)
{
    KLActionInterval* sequence =
        KLSequence::createWithTwoActions(Rec::create(&log, "A", 1), Rec::create(&log, "B", 1))->reverse();
    ASSERT_NE(sequence, nullptr);
    runToEnd(sequence, 1.0f);
    // The sequence's reverse runs B's reverse first, then A's, each over its own second.
    EXPECT_THAT(log, ElementsAre("B~.start", "B~.update(0)", "B~.update(1)", "B~.stop", "A~.start", "A~.update(0)",
                                 "A~.update(1)", "A~.stop"));

    // The shorter side's padding comes first in the reverse.
    log.clear();
    KLActionInterval* spawn =
        KLSpawn::createWithTwoActions(Rec::create(&log, "A", 1), Rec::create(&log, "B", 2))->reverse();
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->getDuration(), 2.0f);
    runToEnd(spawn, 1.0f);
    // At t = 0 both reverses start. At 1 s A~ reaches 1 while B~ is at 0.5. At 2 s B~ ends, and
    // both are stopped.
    EXPECT_THAT(log, ElementsAre("B~.start", "B~.update(0)", "A~.start", "A~.update(0)", "B~.update(0.5)",
                                 "A~.update(1)", "B~.update(1)", "A~.stop", "B~.stop"));

    log.clear();
    KLActionInterval* repeat = KLRepeat::create(Rec::create(&log, "A", 1), 2)->reverse();
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->getDuration(), 2.0f);
    runToEnd(repeat, 1.0f);
    // Each of the two runs starts a new A~.
    EXPECT_EQ(std::count(log.begin(), log.end(), "A~.start"), 2);

    // Moves and turns come back to where they began.
    node->setPosition(KLPoint(5, 5));
    KLActionInterval* there = KLSequence::createWithTwoActions(
        KLMoveBy::create(1, KLPoint(10, 0)),
        KLSpawn::createWithTwoActions(KLRotateBy::create(1, 90), KLMoveBy::create(0.5f, KLPoint(0, 3))));
    // The forward run moves x by +10, turns by 90 and moves y by +3, and the reverse must undo all
    // three.
    runToEnd(there, 0.25f);
    runToEnd(there->reverse(), 0.25f);
    EXPECT_NEAR(node->getPositionX(), 5.0f, 1e-5f);
    EXPECT_NEAR(node->getPositionY(), 5.0f, 1e-5f);
    EXPECT_NEAR(node->getRotation(), 0.0f, 1e-5f);
}

TEST_F(ActionSequenceTest, CompositesAroundAnActionWithoutReverseAnswerNull)
{
    // An action whose reverse() is null; a single one anywhere in a composite, at any depth, makes
    // the whole reverse null.
    auto fixed = [this] { return Rec::create(&log, "X", 1, false); };
    auto fine = [this] { return Rec::create(&log, "A", 1); };
    EXPECT_EQ(KLSequence::createWithTwoActions(fine(), fixed())->reverse(), nullptr);
    EXPECT_EQ(KLSequence::createWithTwoActions(fixed(), fine())->reverse(), nullptr);
    EXPECT_EQ(KLSpawn::createWithTwoActions(fine(), fixed())->reverse(), nullptr);
    // A repeat of a KLTintTo answers null, and so do the KLScaleTo and KLRotateTo cases below.
    EXPECT_EQ(KLRepeat::create(KLTintTo::create(1, 0, 0, 0), 3)->reverse(), nullptr);
    KLSequence* nested =
        KLSequence::createWithTwoActions(KLSequence::createWithTwoActions(fine(), KLScaleTo::create(1, 2, 2)), fine());
    EXPECT_EQ(nested->reverse(), nullptr);
    EXPECT_EQ(KLEaseSineIn::create(nested)->reverse(), nullptr);
    EXPECT_EQ(KLSequence::create(KLRotateTo::create(1, 10), nullptr)->reverse(), nullptr);
}

TEST_F(ActionSequenceTest, ExtraActionIsAnEmptyAlwaysDoneAction)
{
    ExtraAction* extra = ExtraAction::create();
    extra->setTag(4);
    // A duration of 0 with isDone() true before any step means a composite can hold it and pass
    // over it.
    EXPECT_EQ(extra->getDuration(), 0.0f);
    EXPECT_TRUE(extra->isDone());
    KLObject* copy = extra->copy();
    EXPECT_EQ(typeid(*copy), typeid(ExtraAction));
    // The tag of 4 is not copied: the copy has a tag of -1.
    EXPECT_EQ(static_cast<ExtraAction*>(copy)->getTag(), -1);
    // The copy is not autoreleased, so the test must release it itself.
    EXPECT_EQ(copy->getAutoreleaseCount(), 0u);
    copy->release();
    KLFiniteTimeAction* reversed = extra->reverse();
    EXPECT_EQ(typeid(*reversed), typeid(ExtraAction));
    // reverse() returns a new ExtraAction, not the same object.
    EXPECT_NE(reversed, extra);
}

} // namespace
