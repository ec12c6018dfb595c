#include "kiln/actions/KLAction.h"
#include "kiln/actions/KLActionInstant.h"
#include "kiln/actions/KLActionInterval.h"
#include "kiln/actions/KLActionManager.h"
#include "kiln/actions/KLActionSequence.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/nodes/KLNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;

namespace
{

using Log = std::vector<std::string>;

// A plain node: the manager only retains it and keys its table by its address, and the probe
// actions never look inside it.
class Target : public KLNode
{
};

KLNode* asNode(KLObject* object)
{
    return static_cast<KLNode*>(object);
}

// Logs its lifecycle; done after `stepsToFinish` steps (0: never). Hooks run from inside step
// and stop so that tests can change the manager's tables at those points.
class Probe : public KLAction
{
public:
    Probe(Log* log, std::string name, int stepsToFinish)
        : m_log(log), m_name(std::move(name)), m_stepsToFinish(stepsToFinish)
    {
    }
    ~Probe() override
    {
        if (m_log != nullptr)
        {
            m_log->push_back(m_name + ".free");
        }
    }

    KLObject* copyWithZone(KLZone* pZone) override
    {
        KLZone* pNewZone = nullptr;
        Probe* pCopy = nullptr;
        if (pZone != nullptr && pZone->m_pCopyObject != nullptr)
        {
            pCopy = static_cast<Probe*>(pZone->m_pCopyObject);
        }
        else
        {
            pCopy = new Probe(m_log, m_name + "'", m_stepsToFinish);
            pZone = pNewZone = new KLZone(pCopy);
        }
        KLAction::copyWithZone(pZone);
        delete pNewZone;
        return pCopy;
    }

    void startWithTarget(KLNode* target) override
    {
        KLAction::startWithTarget(target);
        m_nSteps = 0;
        write(".start");
    }
    void step(float dt) override
    {
        ++m_nSteps;
        lastDt = dt;
        write(".step");
        if (onStep)
        {
            onStep();
        }
    }
    bool isDone() override { return m_stepsToFinish > 0 && m_nSteps >= m_stepsToFinish; }
    void stop() override
    {
        write(".stop");
        KLAction::stop();
        if (onStop)
        {
            onStop();
        }
    }

    std::function<void()> onStep;
    std::function<void()> onStop;
    float lastDt = 0.0f;

private:
    void write(const char* what)
    {
        if (m_log != nullptr)
        {
            m_log->push_back(m_name + what);
        }
    }

    Log* m_log;
    std::string m_name;
    int m_stepsToFinish;
    int m_nSteps = 0;
};

class ActionManagerTest : public ::testing::Test
{
protected:
    ~ActionManagerTest() override
    {
        if (manager != nullptr)
        {
            manager->release();
        }
        for (Target* t : targets)
        {
            t->release();
        }
    }

    Target* target()
    {
        targets.push_back(new Target());
        return targets.back();
    }

    // A probe owned by the manager alone: it goes when the manager lets it go.
    Probe* run(const std::string& name, Target* t, int stepsToFinish = 0, bool paused = false)
    {
        Probe* probe = new Probe(&log, name, stepsToFinish);
        manager->addAction(probe, asNode(t), paused);
        probe->release();
        return probe;
    }

    // The steps logged by one frame.
    Log frame(float dt = 0.1f)
    {
        log.clear();
        manager->update(dt);
        Log out;
        out.swap(log);
        return out;
    }

    KLActionManager* manager = new KLActionManager();
    std::vector<Target*> targets;
    Log log;
};

TEST_F(ActionManagerTest, FinishingActionIsStoppedRemovedAndReleasedInItsLastFrame)
{
    for (int steps : {1, 3})
    {
        SCOPED_TRACE(steps);
        Target* t = target();
        Probe* probe = new Probe(&log, "a", steps);
        manager->addAction(probe, asNode(t), false);
        EXPECT_EQ(probe->getTarget(), asNode(t));
        EXPECT_EQ(probe->retainCount(), 2u);
        EXPECT_EQ(t->retainCount(), 2u);

        for (int i = 1; i < steps; ++i)
        {
            EXPECT_EQ(frame(), Log{"a.step"});
        }
        EXPECT_EQ(frame(0.25f), (Log{"a.step", "a.stop"}));
        EXPECT_EQ(probe->lastDt, 0.25f);
        EXPECT_EQ(probe->retainCount(), 1u);
        EXPECT_EQ(t->retainCount(), 1u);
        EXPECT_EQ(probe->getTarget(), nullptr);
        EXPECT_EQ(probe->getOriginalTarget(), asNode(t));
        EXPECT_EQ(frame(), Log{});
        probe->release();
    }
}

TEST_F(ActionManagerTest, TargetsAreServedInOrderOfEntryCreation)
{
    Target* t1 = target();
    Target* t2 = target();
    run("t1.a", t1);
    run("t2.a", t2, 1);
    run("t1.b", t1);
    EXPECT_EQ(frame(), (Log{"t1.a.step", "t1.b.step", "t2.a.step", "t2.a.stop", "t2.a.free"}));

    // An entry that goes and comes back moves to the end.
    run("t2.c", t2);
    manager->removeAllActionsFromTarget(t1);
    run("t1.d", t1);
    EXPECT_EQ(frame(), (Log{"t2.c.step", "t1.d.step"}));
}

TEST_F(ActionManagerTest, PauseRulesFollowTheEntry)
{
    Target* t = target();
    Target* other = target();

    // Pausing a target without actions leaves no trace.
    manager->pauseTarget(other);
    run("other.a", other);

    run("t.a", t, 0, true);
    // An existing entry keeps its flag whatever a later add asks for.
    run("t.b", t, 0, false);
    EXPECT_EQ(frame(), Log{"other.a.step"});

    manager->resumeTarget(t);
    EXPECT_EQ(frame(), (Log{"other.a.step", "t.a.step", "t.b.step"}));

    manager->pauseTarget(t);
    EXPECT_EQ(frame(), Log{"other.a.step"});
}

TEST_F(ActionManagerTest, ActionRemovingItselfLivesUntilItsStepReturns)
{
    Target* t = target();
    Probe* a = run("a", t);
    run("b", t);
    a->onStep = [this, a]
    {
        manager->removeAction(a);
        // Still alive here: the manager took over the list's reference.
        EXPECT_EQ(a->retainCount(), 1u);
        log.push_back("a.after-removal");
    };
    // Not stopped, released after its step, and the next action is still stepped.
    EXPECT_EQ(frame(), (Log{"a.step", "a.after-removal", "a.free", "b.step"}));
    EXPECT_EQ(frame(), Log{"b.step"});
}

TEST_F(ActionManagerTest, RemovingTheActionBeforeTheCurrentOneStillStepsTheNextOnce)
{
    Target* t = target();
    Probe* a = run("a", t);
    Probe* b = run("b", t);
    run("c", t);
    b->onStep = [this, a] { manager->removeAction(a); };
    EXPECT_EQ(frame(), (Log{"a.step", "b.step", "a.free", "c.step"}));
    b->onStep = nullptr;
    EXPECT_EQ(frame(), (Log{"b.step", "c.step"}));
}

TEST_F(ActionManagerTest, RemovingAllOfItsTargetsActionsDuringAStep)
{
    Target* t = target();
    Target* later = target();
    Probe* a = run("a", t);
    run("b", t);
    run("later.a", later, 1);
    a->onStep = [this, t]
    {
        manager->removeAllActionsFromTarget(t);
        log.push_back("a.after-removal");
    };
    // b is released without a step; a goes after its step; the entry goes at the end of the
    // turn and the next target is still served.
    EXPECT_EQ(frame(),
              (Log{"a.step", "b.free", "a.after-removal", "a.free", "later.a.step", "later.a.stop", "later.a.free"}));
    EXPECT_EQ(t->retainCount(), 1u);
    EXPECT_EQ(later->retainCount(), 1u);
}

TEST_F(ActionManagerTest, EmptiedCurrentEntryRefilledDuringItsTurnIsKept)
{
    Target* t = target();
    Probe* a = run("a", t);
    a->onStep = [this, t]
    {
        manager->removeAllActionsFromTarget(t);
        run("n", t);
    };
    EXPECT_EQ(frame(), (Log{"a.step", "n.start", "a.free"}));
    EXPECT_EQ(t->retainCount(), 2u);
    EXPECT_EQ(frame(), Log{"n.step"});
}

TEST_F(ActionManagerTest, RemovingOtherTargetsDuringThePass)
{
    Target* before = target();
    Target* current = target();
    Target* after = target();
    Target* last = target();
    run("before.a", before);
    Probe* c = run("current.a", current);
    run("after.a", after);
    run("last.a", last);
    c->onStep = [this, before, after]
    {
        manager->removeAllActionsFromTarget(before);
        manager->removeAllActionsFromTarget(after);
    };
    EXPECT_EQ(frame(), (Log{"before.a.step", "current.a.step", "before.a.free", "after.a.free", "last.a.step"}));
    EXPECT_EQ(before->retainCount(), 1u);
    EXPECT_EQ(after->retainCount(), 1u);
    EXPECT_EQ(frame(), (Log{"current.a.step", "last.a.step"}));
}

TEST_F(ActionManagerTest, ActionsAddedDuringThePassRunInTheSamePass)
{
    Target* t = target();
    Target* other = target();
    Target* fresh = target();
    run("other.a", other);
    Probe* a = run("a", t, 1);
    run("b", t);
    a->onStep = [this, t, fresh]
    {
        run("t.new", t);
        run("fresh.new", fresh);
    };
    EXPECT_EQ(frame(), (Log{"other.a.step", "a.step", "t.new.start", "fresh.new.start", "a.stop", "a.free", "b.step",
                            "t.new.step", "fresh.new.step"}));
}

TEST_F(ActionManagerTest, ActionRemovingItselfFromItsStopIsReleasedOnce)
{
    Target* t = target();
    Probe* a = run("a", t, 1);
    a->onStop = [this, a] { manager->removeAction(a); };
    EXPECT_EQ(frame(), (Log{"a.step", "a.stop", "a.free"}));
    EXPECT_EQ(t->retainCount(), 1u);
}

TEST_F(ActionManagerTest, RemovalsOfUnknownOrNullThingsDoNothing)
{
    Target* t = target();
    Target* stranger = target();
    run("a", t);

    Probe* unstarted = new Probe(&log, "unstarted", 0);
    Probe* elsewhere = new Probe(&log, "elsewhere", 0);
    elsewhere->startWithTarget(asNode(t));

    manager->removeAction(nullptr);
    manager->removeAction(unstarted);
    manager->removeAction(elsewhere);
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAllActionsFromTarget(stranger);
    manager->resumeTarget(nullptr);
    manager->addAction(nullptr, asNode(t), false);
    manager->addAction(unstarted, nullptr, false);

    EXPECT_EQ(frame(), Log{"a.step"});
    EXPECT_EQ(unstarted->retainCount(), 1u);
    EXPECT_EQ(stranger->retainCount(), 1u);
    unstarted->release();
    elsewhere->release();
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesEveryActionAndTarget)
{
    Target* t1 = target();
    Target* t2 = target();
    run("t1.a", t1);
    run("t1.b", t1);
    run("t2.a", t2);
    log.clear();
    manager->release();
    manager = nullptr;
    EXPECT_EQ(log, (Log{"t1.b.free", "t1.a.free", "t2.a.free"}));
    EXPECT_EQ(t1->retainCount(), 1u);
    EXPECT_EQ(t2->retainCount(), 1u);
}

// --- A sequence whose last call changes the stage, through the director's tick -----------------

// A node of a running layer whose sequence ends by calling land(). Its destructor runs onGone,
// the way a bullet takes its trail with it.
class Flyer : public KLNode
{
public:
    Flyer(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    ~Flyer() override
    {
        m_log->push_back(m_name + ".gone");
        if (onGone)
        {
            onGone();
        }
    }
    void land()
    {
        m_log->push_back(m_name + ".land");
        if (onLand)
        {
            onLand();
        }
    }

    std::function<void()> onLand;
    std::function<void()> onGone;

private:
    std::string m_name;
    Log* m_log;
};

// What the bullet's last call, or its destructor, does to the layer.
enum class Move
{
    Nothing,
    RemoveBullet,
    RemoveTrail,
    ClearLayer,
};

struct LandingCase
{
    const char* title;
    Move onLand;
    Move onGone;
    // The frame in which the bullet lands, then the frame after it.
    Log landingFrame;
    Log nextFrame;
};

std::ostream& operator<<(std::ostream& os, const LandingCase& c)
{
    return os << c.title;
}

// The bullet's actions are the manager's first entry, the trail's the next, the rock's the last.
const LandingCase kLandingCases[] = {
    {"RemovesItself",
     Move::RemoveBullet,
     Move::Nothing,
     {"bullet.land", "bullet.gone", "trail.step", "rock.step"},
     {"trail.step", "rock.step"}},
    {"TakesTheTrailWithIt",
     Move::RemoveBullet,
     Move::RemoveTrail,
     {"bullet.land", "bullet.gone", "trail.free", "trail.gone", "rock.step"},
     {"rock.step"}},
    {"RemovesTheTrail",
     Move::RemoveTrail,
     Move::Nothing,
     {"bullet.land", "trail.free", "trail.gone", "rock.step"},
     {"rock.step"}},
    {"ClearsTheLayer",
     Move::ClearLayer,
     Move::Nothing,
     {"bullet.land", "trail.free", "rock.free", "rock.gone", "trail.gone", "bullet.gone"},
     {}},
    {"TakesTheLayerWithIt",
     Move::RemoveBullet,
     Move::ClearLayer,
     {"bullet.land", "bullet.gone", "trail.free", "rock.free", "rock.gone", "trail.gone"},
     {}},
};

class ActionManagerLanding : public ::testing::TestWithParam<LandingCase>
{
protected:
    void SetUp() override
    {
        layer->onEnter();
        bullet = fly("bullet");
        trail = fly("trail");
        rock = fly("rock");
        bullet->runAction(KLSequence::create(KLDelayTime::create(0.05f),
                                             KLCallFunc::create(bullet, callfunc_selector(Flyer::land)), nullptr));
        trail->runAction(steps("trail"));
        rock->runAction(steps("rock"));
        // The end of the frame that built the layer: from here the engine holds everything.
        KLPoolManager::sharedPoolManager()->pop();
    }

    void TearDown() override
    {
        layer->onExit();
        layer->cleanup();
        layer->release();
    }

    // A flyer held by the layer alone.
    Flyer* fly(const std::string& name)
    {
        Flyer* flyer = new Flyer(name, &log);
        layer->addChild(flyer);
        flyer->release();
        return flyer;
    }

    // An endless action held by the manager alone, logging "<name>.step" and "<name>.free".
    Probe* steps(const std::string& name)
    {
        Probe* probe = new Probe(&log, name, 0);
        probe->autorelease();
        return probe;
    }

    std::function<void()> act(Move move)
    {
        switch (move)
        {
        case Move::RemoveBullet:
            return [this] { bullet->removeFromParentAndCleanup(true); };
        case Move::RemoveTrail:
            return [this] { trail->removeFromParentAndCleanup(true); };
        case Move::ClearLayer:
            return [this] { layer->removeAllChildrenWithCleanup(true); };
        case Move::Nothing:
            break;
        }
        return nullptr;
    }

    // One frame as the director runs it: the scheduler's tick, which steps the action manager,
    // then the pool drained.
    Log frame()
    {
        log.clear();
        KLDirector::sharedDirector()->getScheduler()->update(0.1f);
        KLPoolManager::sharedPoolManager()->pop();
        Log out;
        out.swap(log);
        return out;
    }

    Log log;
    KLNode* layer = new KLNode();
    Flyer* bullet = nullptr;
    Flyer* trail = nullptr;
    Flyer* rock = nullptr;
};

TEST_P(ActionManagerLanding, EveryNodeStillOnStageIsSteppedOnceAFrame)
{
    const LandingCase& c = GetParam();
    bullet->onLand = act(c.onLand);
    bullet->onGone = act(c.onGone);

    // A sequence's first step only starts its clock.
    EXPECT_EQ(frame(), (Log{"trail.step", "rock.step"}));
    EXPECT_EQ(frame(), c.landingFrame);
    EXPECT_EQ(frame(), c.nextFrame);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActionManagerLanding, ::testing::ValuesIn(kLandingCases),
                         [](const ::testing::TestParamInfo<LandingCase>& info) { return info.param.title; });

TEST(ActionTest, CopyIsAFreshUnstartedActionWithTheTag)
{
    Target t;
    KLAction action;
    action.setTag(7);
    action.startWithTarget(asNode(&t));
    KLAction* copy = static_cast<KLAction*>(action.copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getOriginalTarget(), nullptr);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->getAutoreleaseCount(), 0u);
    copy->release();

    // A subclass hands its own object in and gets the base part filled.
    Probe probe(nullptr, "p", 0);
    probe.setTag(3);
    Probe* probeCopy = static_cast<Probe*>(probe.copy());
    EXPECT_EQ(probeCopy->getTag(), 3);
    probeCopy->release();

    KLFiniteTimeAction timed;
    timed.setTag(5);
    timed.setDuration(2.5f);
    KLFiniteTimeAction* timedCopy = dynamic_cast<KLFiniteTimeAction*>(timed.copy());
    ASSERT_NE(timedCopy, nullptr);
    EXPECT_EQ(timedCopy->getTag(), 5);
    EXPECT_EQ(timedCopy->getDuration(), 2.5f);
    timedCopy->release();
}

TEST(ActionTest, BaseBehaviour)
{
    Target t;
    KLFiniteTimeAction action;
    EXPECT_EQ(action.getTag(), -1);
    EXPECT_EQ(action.getDuration(), 0.0f);
    EXPECT_TRUE(action.isDone());
    EXPECT_EQ(action.reverse(), nullptr);
    action.startWithTarget(asNode(&t));
    action.stop();
    EXPECT_EQ(action.getTarget(), nullptr);
    EXPECT_EQ(action.getOriginalTarget(), asNode(&t));
}

} // namespace
