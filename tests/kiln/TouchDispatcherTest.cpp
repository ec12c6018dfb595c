#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLSet.h"
#include "kiln/input/KLTouch.h"
#include "kiln/input/KLTouchDelegateProtocol.h"
#include "kiln/input/KLTouchDispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace kiln;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace
{

using Log = std::vector<std::string>;

std::string idsOf(KLSet* pTouches)
{
    std::vector<int> ids;
    for (KLSetIterator it = pTouches->begin(); it != pTouches->end(); ++it)
    {
        ids.push_back(static_cast<KLTouch*>(*it)->getID());
    }
    std::sort(ids.begin(), ids.end());
    std::string text;
    for (int id : ids)
    {
        text += (text.empty() ? "" : ",") + std::to_string(id);
    }
    return text;
}

// Writes every call it gets into a shared log as "<name>:<call>:<touch ids>".
class Recorder : public KLObject, public KLTouchDelegate
{
public:
    Recorder(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    ~Recorder() override
    {
        if (destroyed != nullptr)
        {
            *destroyed = true;
        }
    }

    bool claims = true;
    int claimOnlyId = -1; // when set, only this touch is claimed
    std::function<void()> onBegan;
    bool* destroyed = nullptr;

    bool klTouchBegan(KLTouch* pTouch, KLEvent*) override
    {
        record("began", std::to_string(pTouch->getID()));
        if (onBegan)
        {
            onBegan();
        }
        return claims && (claimOnlyId < 0 || claimOnlyId == pTouch->getID());
    }
    void klTouchMoved(KLTouch* pTouch, KLEvent*) override { record("moved", std::to_string(pTouch->getID())); }
    void klTouchEnded(KLTouch* pTouch, KLEvent*) override { record("ended", std::to_string(pTouch->getID())); }
    void klTouchCancelled(KLTouch* pTouch, KLEvent*) override { record("cancelled", std::to_string(pTouch->getID())); }
    void klTouchesBegan(KLSet* pTouches, KLEvent*) override { record("set-began", idsOf(pTouches)); }
    void klTouchesMoved(KLSet* pTouches, KLEvent*) override { record("set-moved", idsOf(pTouches)); }
    void klTouchesEnded(KLSet* pTouches, KLEvent*) override { record("set-ended", idsOf(pTouches)); }
    void klTouchesCancelled(KLSet* pTouches, KLEvent*) override { record("set-cancelled", idsOf(pTouches)); }

private:
    void record(const char* call, const std::string& ids) { m_log.push_back(m_name + ":" + call + ":" + ids); }

    std::string m_name;
    Log& m_log;
};

// A delegate that is no KLObject: nothing could keep it alive, so it must not be registered.
class PlainDelegate : public KLTouchDelegate
{
public:
    int calls = 0;
    bool klTouchBegan(KLTouch*, KLEvent*) override
    {
        ++calls;
        return true;
    }
    void klTouchesBegan(KLSet*, KLEvent*) override { ++calls; }
};

enum Phase
{
    Began,
    Moved,
    Ended,
    Cancelled
};

void drainPool()
{
    KLPoolManager::sharedPoolManager()->pop();
}

class TouchDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dispatcher = new KLTouchDispatcher();
        ASSERT_TRUE(dispatcher->init());
        for (int i = 0; i < 2; ++i)
        {
            touch[i] = new KLTouch();
            touch[i]->setTouchInfo(i, 10.0f * i, 20.0f * i);
        }
    }

    void TearDown() override
    {
        dispatcher->release();
        drainPool();
        // Nothing else may still hold a recorder: every handler reference went with the dispatcher.
        for (auto& entry : recorders)
        {
            EXPECT_EQ(entry.second->retainCount(), 1u) << entry.first;
            entry.second->release();
        }
        for (KLTouch* pTouch : touch)
        {
            pTouch->release();
        }
    }

    // Same name, same delegate: lets a table register one delegate twice.
    Recorder* recorder(const std::string& name)
    {
        for (auto& entry : recorders)
        {
            if (entry.first == name)
            {
                return entry.second;
            }
        }
        recorders.emplace_back(name, new Recorder(name, log));
        return recorders.back().second;
    }

    // The given set of one dispatch; returned so that a test can inspect it afterwards.
    KLSet* send(Phase phase, std::initializer_list<int> ids)
    {
        KLSet* pSet = new KLSet();
        pSet->autorelease();
        for (int id : ids)
        {
            pSet->addObject(touch[id]);
        }
        switch (phase)
        {
        case Began:
            dispatcher->touchesBegan(pSet, nullptr);
            break;
        case Moved:
            dispatcher->touchesMoved(pSet, nullptr);
            break;
        case Ended:
            dispatcher->touchesEnded(pSet, nullptr);
            break;
        case Cancelled:
            dispatcher->touchesCancelled(pSet, nullptr);
            break;
        }
        return pSet;
    }

    // Handler references only: the pool may still hold autoreleased handlers.
    unsigned int referencesAfterDrain(Recorder* pRecorder)
    {
        drainPool();
        return pRecorder->retainCount();
    }

    KLTouchDispatcher* dispatcher = nullptr;
    KLTouch* touch[2] = {};
    std::vector<std::pair<std::string, Recorder*>> recorders;
    Log log;
};

struct Registration
{
    const char* name;
    bool targeted;
    int priority;
    bool claims;
    bool swallows;
};

struct Scenario
{
    const char* name;
    std::vector<Registration> registrations;
    std::vector<Phase> phases; // each sends touch 0 alone
    std::vector<std::string> expected;
};

const Scenario kScenarios[] = {
    // A lower priority value is served first; swallowing stops the walk.
    {"lowerPriorityFirstAndSwallowed",
     {{"B", true, 0, true, true}, {"A", true, -128, true, true}},
     {Began, Moved, Ended},
     {"A:began:0", "A:moved:0", "A:ended:0"}},
    // Among equal priorities the later registration is served first.
    {"equalPriorityLaterFirst",
     {{"A", true, 0, true, true}, {"B", true, 0, true, true}},
     {Began, Moved, Ended},
     {"B:began:0", "B:moved:0", "B:ended:0"}},
    // A claim without swallowing passes the touch on to targeted and standard handlers.
    {"claimWithoutSwallowPassesOn",
     {{"A", true, -1, true, false}, {"B", true, 0, true, false}, {"S", false, 0, false, false}},
     {Began, Moved, Ended},
     {"A:began:0", "B:began:0", "S:set-began:0", "A:moved:0", "B:moved:0", "S:set-moved:0", "A:ended:0", "B:ended:0",
      "S:set-ended:0"}},
    // A touch that was not claimed gets no move or end through the targeted handler.
    {"unclaimedGetsNoMoveOrEnd",
     {{"A", true, 0, false, true}, {"S", false, 0, false, false}},
     {Began, Moved, Ended},
     {"A:began:0", "S:set-began:0", "S:set-moved:0", "S:set-ended:0"}},
    // Targeted handlers come before standard ones whatever the priorities.
    {"targetedBeforeStandard",
     {{"S", false, -100, false, false}, {"A", true, 100, true, false}},
     {Began, Ended},
     {"A:began:0", "S:set-began:0", "A:ended:0", "S:set-ended:0"}},
    {"standardByPriority",
     {{"S1", false, 5, false, false}, {"S2", false, -5, false, false}},
     {Began},
     {"S2:set-began:0", "S1:set-began:0"}},
    {"swallowedSkipsStandard",
     {{"A", true, 0, true, true}, {"S", false, 0, false, false}},
     {Began, Moved, Ended},
     {"A:began:0", "A:moved:0", "A:ended:0"}},
    // A cancel ends the claim: a later move goes to the standard handlers.
    {"cancelEndsClaim",
     {{"A", true, 0, true, true}, {"S", false, 0, false, false}},
     {Began, Cancelled, Moved},
     {"A:began:0", "A:cancelled:0", "S:set-moved:0"}},
    {"endEndsClaim",
     {{"A", true, 0, true, true}, {"S", false, 0, false, false}},
     {Began, Ended, Moved},
     {"A:began:0", "A:ended:0", "S:set-moved:0"}},
    // One delegate may hold a targeted and a standard registration.
    {"sameDelegateInBothLists",
     {{"A", true, 0, true, false}, {"A", false, 0, false, false}},
     {Began},
     {"A:began:0", "A:set-began:0"}},
    // A second targeted registration of a delegate is ignored: the first priority stays.
    {"secondRegistrationIgnored",
     {{"A", true, 0, true, true}, {"B", true, -50, true, true}, {"A", true, -100, true, true}},
     {Began, Ended},
     {"B:began:0", "B:ended:0"}},
};

void PrintTo(const Scenario& scenario, std::ostream* os)
{
    *os << scenario.name;
}

class TouchDispatchScenario : public TouchDispatcherTest, public ::testing::WithParamInterface<Scenario>
{
};

} // namespace

TEST(Touch, FirstUpdateFixesTheStartPointAndLeavesThePreviousPointAtZero)
{
    KLTouch* pTouch = new KLTouch();
    pTouch->setTouchInfo(3, 5.0f, 6.0f);
    EXPECT_EQ(pTouch->getID(), 3);
    EXPECT_TRUE(pTouch->getLocationInView().equals(KLPoint(5, 6)));
    EXPECT_TRUE(pTouch->getStartLocationInView().equals(KLPoint(5, 6)));
    EXPECT_TRUE(pTouch->getPreviousLocationInView().equals(KLPoint(0, 0)));

    pTouch->setTouchInfo(3, 7.0f, 9.0f);
    EXPECT_TRUE(pTouch->getLocationInView().equals(KLPoint(7, 9)));
    EXPECT_TRUE(pTouch->getPreviousLocationInView().equals(KLPoint(5, 6)));
    EXPECT_TRUE(pTouch->getStartLocationInView().equals(KLPoint(5, 6)));
    pTouch->release();
}

TEST_P(TouchDispatchScenario, DeliversToTheRightHandlersInOrder)
{
    const Scenario& scenario = GetParam();
    for (const Registration& reg : scenario.registrations)
    {
        Recorder* pRecorder = recorder(reg.name);
        pRecorder->claims = reg.claims;
        if (reg.targeted)
        {
            dispatcher->addTargetedDelegate(pRecorder, reg.priority, reg.swallows);
        }
        else
        {
            dispatcher->addStandardDelegate(pRecorder, reg.priority);
        }
    }
    for (Phase phase : scenario.phases)
    {
        send(phase, {0});
    }
    EXPECT_THAT(log, ElementsAreArray(scenario.expected));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TouchDispatchScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// Only the swallowed touch leaves the set the standard handlers get; the caller's set is never changed,
// whether a copy is needed (standard handlers present) or not.
TEST_F(TouchDispatcherTest, SwallowingRemovesOnlyTheClaimedTouchAndLeavesTheGivenSetAlone)
{
    Recorder* a = recorder("A");
    a->claimOnlyId = 1;
    dispatcher->addTargetedDelegate(a, 0, true);

    KLSet* pGiven = send(Began, {0, 1});
    EXPECT_EQ(pGiven->count(), 2u);
    EXPECT_THAT(log, UnorderedElementsAre("A:began:0", "A:began:1"));

    log.clear();
    dispatcher->addStandardDelegate(recorder("S"), 0);
    pGiven = send(Moved, {0, 1});
    EXPECT_EQ(pGiven->count(), 2u);
    EXPECT_THAT(log, ElementsAre("A:moved:1", "S:set-moved:0"));
}

TEST_F(TouchDispatcherTest, DispatchEventsOffDropsTouches)
{
    dispatcher->addStandardDelegate(recorder("S"), 0);
    dispatcher->setDispatchEvents(false);
    send(Began, {0});
    EXPECT_THAT(log, IsEmpty());
    dispatcher->setDispatchEvents(true);
    send(Began, {0});
    EXPECT_THAT(log, ElementsAre("S:set-began:0"));
}

TEST_F(TouchDispatcherTest, HandlersKeepTheirDelegateAliveUntilRemoved)
{
    Recorder* a = recorder("A");
    dispatcher->addTargetedDelegate(a, 0, true);
    EXPECT_EQ(referencesAfterDrain(a), 2u);
    dispatcher->addTargetedDelegate(a, 5, false); // already registered: no second handler
    EXPECT_EQ(referencesAfterDrain(a), 2u);
    dispatcher->addStandardDelegate(a, 0);
    EXPECT_EQ(referencesAfterDrain(a), 3u);
    dispatcher->removeDelegate(a); // both kinds go
    EXPECT_EQ(referencesAfterDrain(a), 1u);

    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->addStandardDelegate(recorder("S"), 0);
    dispatcher->removeAllDelegates();
    EXPECT_EQ(referencesAfterDrain(a), 1u);
    send(Began, {0});
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(TouchDispatcherTest, TheRegistrationOfADelegateThatWentWithoutBeingRemovedIsLetGoOfAfterADispatch)
{
    // Kept by value, as a dialog's member, it claims a touch and goes with its dialog, which
    // forgets to remove it. The next dispatch passes over it, then lets go of its registration
    // and of the touch it claimed.
    drainPool();
    const unsigned int unclaimed = touch[0]->retainCount();
    {
        Recorder member("member", log);
        dispatcher->addTargetedDelegate(&member, 0, true);
        send(Began, {0});
        drainPool();
        EXPECT_GT(touch[0]->retainCount(), unclaimed);
    }
    send(Ended, {0});
    drainPool();
    EXPECT_EQ(touch[0]->retainCount(), unclaimed);
    EXPECT_THAT(log, ElementsAre("member:began:0"));
}

TEST_F(TouchDispatcherTest, DelegatesThatCannotBeKeptAliveAreNotRegistered)
{
    PlainDelegate plain;
    dispatcher->addTargetedDelegate(&plain, 0, true);
    dispatcher->addStandardDelegate(&plain, 0);
    dispatcher->addTargetedDelegate(nullptr, 0, true);
    dispatcher->addStandardDelegate(nullptr, 0);
    dispatcher->removeDelegate(nullptr);
    send(Began, {0});
    EXPECT_EQ(plain.calls, 0);
}

// A handler removed while its touch is down takes its claim along; the rest of that touch is no
// longer swallowed and reaches the standard handlers without a began.
TEST_F(TouchDispatcherTest, RemovingAClaimingHandlerLetsTheRestOfItsTouchReachStandardHandlers)
{
    Recorder* a = recorder("A");
    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->addStandardDelegate(recorder("S"), 0);
    send(Began, {0});
    dispatcher->removeDelegate(a);
    send(Moved, {0});
    send(Ended, {0});
    EXPECT_THAT(log, ElementsAre("A:began:0", "S:set-moved:0", "S:set-ended:0"));
}

// The dispatcher holds the only reference: the delegate must survive the rest of the dispatch in which
// it removed itself (it is still offered the other touch) and be freed when the dispatch ends.
TEST_F(TouchDispatcherTest, SelfRemovalInsideBeganTakesEffectWhenTheDispatchEnds)
{
    bool destroyed = false;
    Recorder* a = new Recorder("A", log);
    a->destroyed = &destroyed;
    a->claims = false;
    a->onBegan = [this, a] { dispatcher->removeDelegate(a); };
    dispatcher->addTargetedDelegate(a, 0, true);
    drainPool();
    a->release();

    send(Began, {0, 1});
    EXPECT_THAT(log, UnorderedElementsAre("A:began:0", "A:began:1"));
    EXPECT_TRUE(destroyed);

    log.clear();
    send(Began, {0});
    EXPECT_THAT(log, IsEmpty());
}

// A layer changing its touch priority or mode inside a touch callback removes and re-adds itself:
// the add only cancels the queued removal, so the old registration stays with its old priority and kind.
TEST_F(TouchDispatcherTest, RemoveThenAddInsideACallbackKeepsTheOldRegistration)
{
    Recorder* a = recorder("A");
    Recorder* b = recorder("B");
    bool reAddAsStandard = false;
    a->onBegan = [this, a, &reAddAsStandard]
    {
        dispatcher->removeDelegate(a);
        if (reAddAsStandard)
        {
            dispatcher->addStandardDelegate(a, 20);
        }
        else
        {
            dispatcher->addTargetedDelegate(a, 20, true);
        }
    };
    dispatcher->addTargetedDelegate(a, -10, true);
    dispatcher->addTargetedDelegate(b, 0, true);

    send(Began, {0});
    reAddAsStandard = true;
    send(Began, {1});
    a->onBegan = nullptr;
    send(Began, {1});
    EXPECT_THAT(log, ElementsAre("A:began:0", "A:began:1", "A:began:1"));
    EXPECT_EQ(referencesAfterDrain(a), 2u);
}

TEST_F(TouchDispatcherTest, AdditionsInsideACallbackWaitForTheDispatchToEnd)
{
    Recorder* a = recorder("A");
    Recorder* b = recorder("B");
    a->claims = false;
    a->onBegan = [this, a, b]
    {
        dispatcher->addTargetedDelegate(b, -100, true);
        a->onBegan = nullptr;
    };
    dispatcher->addTargetedDelegate(a, 0, true);

    send(Began, {0, 1});
    EXPECT_THAT(log, UnorderedElementsAre("A:began:0", "A:began:1"));
    log.clear();
    send(Began, {0});
    EXPECT_THAT(log, ElementsAre("B:began:0"));
}

TEST_F(TouchDispatcherTest, RemovalInsideACallbackCancelsAnAdditionQueuedInTheSameDispatch)
{
    Recorder* a = recorder("A");
    Recorder* b = recorder("B");
    a->claims = false;
    a->onBegan = [this, b]
    {
        dispatcher->addStandardDelegate(b, 0);
        dispatcher->removeDelegate(b);
    };
    dispatcher->addTargetedDelegate(a, 0, true);

    send(Began, {0});
    EXPECT_EQ(referencesAfterDrain(b), 1u);
    log.clear();
    a->onBegan = nullptr;
    send(Began, {0});
    EXPECT_THAT(log, ElementsAre("A:began:0"));
}

// removeAllDelegates inside a callback waits for the dispatch (the standard handler still gets this
// one) and runs after the queued additions, so the added handler goes as well.
TEST_F(TouchDispatcherTest, RemoveAllInsideACallbackEmptiesBothListsAfterQueuedAdditions)
{
    Recorder* a = recorder("A");
    Recorder* b = recorder("B");
    a->claims = false;
    a->onBegan = [this, b]
    {
        dispatcher->addTargetedDelegate(b, 0, true);
        dispatcher->removeAllDelegates();
    };
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addStandardDelegate(recorder("S"), 0);

    send(Began, {0});
    EXPECT_THAT(log, ElementsAre("A:began:0", "S:set-began:0"));
    EXPECT_EQ(referencesAfterDrain(a), 1u);
    EXPECT_EQ(referencesAfterDrain(b), 1u);
    log.clear();
    send(Began, {0});
    EXPECT_THAT(log, IsEmpty());
}

// A delegate that starts a dispatch of its own and removes itself in it: the changes wait for the
// outer dispatch, which is still walking the delegate's handler.
TEST_F(TouchDispatcherTest, ADispatchStartedInsideACallbackDefersChangesToTheOuterOne)
{
    bool destroyed = false;
    Recorder* a = new Recorder("A", log);
    a->destroyed = &destroyed;
    a->onBegan = [this, a]
    {
        a->onBegan = nullptr;
        dispatcher->removeDelegate(a);
        send(Began, {1});
        EXPECT_FALSE(*a->destroyed);
    };
    dispatcher->addTargetedDelegate(a, 0, true);
    drainPool();
    a->release();

    send(Began, {0});
    EXPECT_THAT(log, ElementsAre("A:began:0", "A:began:1"));
    EXPECT_TRUE(destroyed);
}
