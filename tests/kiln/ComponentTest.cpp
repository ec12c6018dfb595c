/*
 * Checks how a node attaches, detaches, updates and frees named components. Each component appends
 * every lifecycle call to a shared log, so tests can compare exact call orders. One fixture drives
 * a single owner that has entered, with components the fixture creates and later releases itself.
 * A parameterized fixture instead leaves the stage and the owner as sole holders, so a removal
 * destroys a component at once. It then lets the first component's update remove itself, its
 * neighbour, all components or the owner, and compares two frames of log. Frames are driven by
 * ticking the shared director's scheduler after the owner has scheduled its update.
 */
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/nodes/KLComponent.h"
#include "kiln/nodes/KLComponentContainer.h"
#include "kiln/nodes/KLNode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace kiln;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

using Log = std::vector<std::string>;

// Logs "name.event" for enter, exit, update and destruction. The log must outlive the component,
// because the destructor still writes to it.
class RecComponent : public KLComponent
{
public:
    RecComponent(const char* name, Log* log) : m_log(log) { setName(name); }
    ~RecComponent() override { m_log->push_back(std::string(getName()) + ".dtor"); }
    void onEnter() override { m_log->push_back(std::string(getName()) + ".enter"); }
    void onExit() override { m_log->push_back(std::string(getName()) + ".exit"); }
    // Logs first, then runs the optional hook, so a hook's removals appear after this component's
    // own update entry.
    void update(float /*dt*/) override
    {
        m_log->push_back(std::string(getName()) + ".update");
        if (onUpdate)
        {
            onUpdate();
        }
    }

    std::function<void()> onUpdate;

private:
    Log* m_log;
};

// Counts how often the scheduler updates the node itself, then defers to the base update.
class UpdateCounter : public KLNode
{
public:
    void update(float dt) override
    {
        ++updates;
        KLNode::update(dt);
    }
    int updates = 0;
};

class ComponentTest : public ::testing::Test
{
protected:
    // The owner enters before any component is added, which is why a successful add logs "enter"
    // at once.
    void SetUp() override { owner->onEnter(); }
    // The owner is released before the fixture drops its own reference on each component, so the
    // components outlive the owner's release.
    void TearDown() override
    {
        owner->onExit();
        owner->release();
        for (RecComponent* c : components)
        {
            c->release();
        }
    }

    // Each component starts with the one reference the fixture keeps until TearDown, so retain
    // counts in the tests count from 1.
    RecComponent* component(const char* name)
    {
        RecComponent* c = new RecComponent(name, &log);
        components.push_back(c);
        return c;
    }

    void tick() { KLDirector::sharedDirector()->getScheduler()->update(0.1f); }

    Log log;
    UpdateCounter* owner = new UpdateCounter();
    std::vector<RecComponent*> components;
};

TEST_F(ComponentTest, AddAttachesOnceUnderEachName)
{
    RecComponent* first = component("a");
    RecComponent* second = component("a");

    // A second component under an existing name is refused, and so is null. The refused one stays
    // unowned at count 1 while the attached one is at 2.
    EXPECT_TRUE(owner->addComponent(first));
    EXPECT_FALSE(owner->addComponent(second));
    EXPECT_FALSE(owner->addComponent(nullptr));

    EXPECT_THAT(log, ElementsAre("a.enter"));
    EXPECT_EQ(first->getOwner(), owner);
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(first->retainCount(), 2u);
    EXPECT_EQ(second->retainCount(), 1u);
}

TEST_F(ComponentTest, RemoveByNameDetachesOnlyKnownNames)
{
    RecComponent* a = component("a");
    owner->addComponent(a);
    log.clear();

    // Unknown and null names are refused without logging any exit.
    EXPECT_FALSE(owner->removeComponent("b"));
    EXPECT_FALSE(owner->removeComponent(static_cast<const char*>(nullptr)));
    EXPECT_THAT(log, IsEmpty());

    EXPECT_TRUE(owner->removeComponent("a"));
    EXPECT_THAT(log, ElementsAre("a.exit"));
    EXPECT_EQ(a->getOwner(), nullptr);
    // The count falls back to the fixture's 1, so the container dropped its reference.
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_FALSE(owner->removeComponent("a"));
}

TEST_F(ComponentTest, RemoveByObjectAnswersWhetherTheNodeHeldIt)
{
    RecComponent* a = component("a");
    RecComponent* stranger = component("x");

    EXPECT_FALSE(owner->removeComponent(stranger)); // no table yet

    owner->addComponent(a);
    log.clear();
    EXPECT_FALSE(owner->removeComponent(stranger));
    EXPECT_THAT(log, IsEmpty());

    EXPECT_TRUE(owner->removeComponent(a));
    EXPECT_THAT(log, ElementsAre("a.exit"));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_FALSE(owner->removeComponent(a));
}

TEST_F(ComponentTest, GetFindsByName)
{
    // A container built directly on the owner. get matches whole names only, so "ab" does not find
    // "a". removeAll at the end lets go before TearDown releases the component.
    KLComponentContainer container(owner);
    EXPECT_EQ(container.get("a"), nullptr);
    EXPECT_TRUE(container.isEmpty());

    RecComponent* a = component("a");
    container.add(a);
    EXPECT_EQ(container.get("a"), a);
    EXPECT_EQ(container.get(nullptr), nullptr);
    EXPECT_EQ(container.get("ab"), nullptr);
    EXPECT_FALSE(container.isEmpty());
    container.removeAll();
}

TEST_F(ComponentTest, ScheduledNodeUpdatesItsComponentsInOrderUntilAllAreRemoved)
{
    owner->addComponent(component("b"));
    owner->addComponent(component("a"));
    owner->scheduleUpdate();
    log.clear();

    tick();
    // Updates follow insertion order (b, then a), not name order.
    EXPECT_THAT(log, ElementsAre("b.update", "a.update"));

    log.clear();
    owner->removeAllComponents();
    // Exits also follow insertion order.
    EXPECT_THAT(log, ElementsAre("b.exit", "a.exit"));
    EXPECT_FALSE(owner->removeComponent(components[0])); // already removed

    // Removing the components unschedules the node's own update as well.
    const int updates = owner->updates;
    tick();
    EXPECT_EQ(owner->updates, updates);
}

TEST_F(ComponentTest, RemoveAllWithoutComponentsLeavesTheSchedulerAlone)
{
    // With no components to remove, the node's own schedule stays, so one tick gives exactly one
    // update.
    owner->scheduleUpdate();
    owner->removeAllComponents();
    tick();
    EXPECT_EQ(owner->updates, 1);
}

TEST_F(ComponentTest, ComponentRemovingItselfDuringItsUpdateStaysAliveUntilItReturns)
{
    class SelfRemover : public KLComponent
    {
    public:
        void update(float /*dt*/) override
        {
            getOwner()->removeComponent(this);
            ++updates; // touches the object after its removal
        }
        int updates = 0;
    };
    SelfRemover* remover = new SelfRemover();
    remover->setName("r");
    owner->addComponent(remover);
    // From here the container holds the only reference, so removing during update drops the last
    // one while the update is still running.
    remover->release(); // the container holds the only reference
    owner->scheduleUpdate();

    tick();
    tick();
    // Two node updates over two ticks show that removing the last component by object leaves the
    // node's own schedule in place, unlike removeAllComponents above.
    EXPECT_EQ(owner->updates, 2);
}

// What the first component's update does.
enum class ComponentMove
{
    RemoveItself,
    RemoveTheNext,
    RemoveAll,
    RemoveTheOwnerFromTheStage,
};

struct ComponentWalkCase
{
    const char* title;
    ComponentMove move;
    // The frame of the move, then the frame after it.
    Log firstFrame;
    Log nextFrame;
};

std::ostream& operator<<(std::ostream& os, const ComponentWalkCase& c)
{
    return os << c.title;
}

// A component removed during the walk is destroyed at once, because the owner held its only
// reference. A component that is already updated or removed is not visited again that frame: b
// never updates after a removes it, while c still does.
const ComponentWalkCase kComponentWalkCases[] = {
    {"RemovesItself",
     ComponentMove::RemoveItself,
     {"a.update", "a.exit", "a.dtor", "b.update", "c.update"},
     {"b.update", "c.update"}},
    {"RemovesTheNext",
     ComponentMove::RemoveTheNext,
     {"a.update", "b.exit", "b.dtor", "c.update"},
     {"a.update", "c.update"}},
    {"RemovesAll",
     ComponentMove::RemoveAll,
     {"a.update", "a.exit", "b.exit", "c.exit", "a.dtor", "b.dtor", "c.dtor"},
     {}},
    // The scheduler keeps the owner until its pass ends; the owner then takes its components with it.
    {"RemovesTheOwnerFromTheStage",
     ComponentMove::RemoveTheOwnerFromTheStage,
     {"a.update", "b.update", "c.update", "a.exit", "a.dtor", "b.exit", "b.dtor", "c.exit", "c.dtor"},
     {}},
};

class ComponentWalk : public ::testing::TestWithParam<ComponentWalkCase>
{
protected:
    // The stage takes over the owner and the owner takes over each component, so every removal
    // frees its target at once and "dtor" lands in the same frame.
    void SetUp() override
    {
        stage->onEnter();
        stage->addChild(owner);
        owner->release();
        for (const char* name : {"a", "b", "c"})
        {
            RecComponent* c = new RecComponent(name, &log);
            owner->addComponent(c);
            c->release();
            // first keeps the first component created, "a", the only one given a hook.
            first = first != nullptr ? first : c;
        }
        owner->scheduleUpdate();
    }

    void TearDown() override
    {
        // The stage exits and cleans up before it is released; in the owner-removal case the owner
        // is already gone from it.
        stage->onExit();
        stage->cleanup();
        stage->release();
    }

    std::function<void()> act(ComponentMove move)
    {
        switch (move)
        {
        case ComponentMove::RemoveItself:
            return [this] { owner->removeComponent("a"); };
        case ComponentMove::RemoveTheNext:
            return [this] { owner->removeComponent("b"); };
        case ComponentMove::RemoveAll:
            return [this] { owner->removeAllComponents(); };
        case ComponentMove::RemoveTheOwnerFromTheStage:
            return [this] { owner->removeFromParentAndCleanup(true); };
        }
        // An out-of-range value yields an empty function, which RecComponent::update skips.
        return nullptr;
    }

    // Clears the log, ticks once and swaps the entries out, so the result holds only this frame's
    // calls.
    Log frame()
    {
        log.clear();
        KLDirector::sharedDirector()->getScheduler()->update(0.1f);
        Log out;
        out.swap(log);
        return out;
    }

    Log log;
    KLNode* stage = new KLNode();
    KLNode* owner = new KLNode();
    RecComponent* first = nullptr;
};

TEST_P(ComponentWalk, EveryComponentStillAttachedIsUpdatedOnceAFrame)
{
    const ComponentWalkCase& c = GetParam();
    first->onUpdate = act(c.move);

    EXPECT_EQ(frame(), c.firstFrame);
    EXPECT_EQ(frame(), c.nextFrame);
}

INSTANTIATE_TEST_SUITE_P(Cases, ComponentWalk, ::testing::ValuesIn(kComponentWalkCases),
                         [](const ::testing::TestParamInfo<ComponentWalkCase>& info) { return info.param.title; });

} // namespace
