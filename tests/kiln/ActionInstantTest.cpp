/*
 * Tests instant actions and the call-function action built on them, driving them directly or
 * through an action manager bound to a fresh node. Each test gets its node and manager from SetUp.
 * TearDown releases them and then drains the shared autorelease pool, so the objects that create()
 * autoreleased go too. The checks pin down when the call runs, how many references the action
 * holds on its receiver, and what copy, reverse and initWithTarget do to those references.
 */
#include "kiln/actions/KLActionInstant.h"
#include "kiln/actions/KLActionManager.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/nodes/KLNode.h"
#include "tests/common/ScribblingArena.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace kiln;

namespace
{

// The object a call-function action calls; reports its own destruction.
class Receiver : public KLObject
{
public:
    explicit Receiver(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Receiver() override
    {
        if (m_destroyed != nullptr)
        {
            *m_destroyed = true;
        }
    }
    // hit adds 1 and other adds 100, so a total shows which selector ran and how often.
    void hit() { ++calls; }
    void other() { calls += 100; }

    int calls = 0;

private:
    // May be null; the destructor reports through it only when it is set.
    bool* m_destroyed;
};

// Counts its updates and the progress it was given.
class CountingInstant : public KLActionInstant
{
public:
    // Only update is overridden, so the counters record exactly the progress values the base
    // action passes in.
    void update(float t) override
    {
        ++updates;
        lastT = t;
    }
    int updates = 0;
    float lastT = -1.0f;
};

class ActionInstantTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        node = new KLNode();
        node->init();
        manager = new KLActionManager();
    }
    void TearDown() override
    {
        manager->release();
        node->release();
        // Drained after the fixture's own references are gone, releasing whatever create()
        // autoreleased during the test.
        KLPoolManager::sharedPoolManager()->pop();
    }

    KLNode* node = nullptr;
    KLActionManager* manager = nullptr;
};

TEST_F(ActionInstantTest, StartBindsOnlyAndEveryStepUpdatesWithOne)
{
    CountingInstant* action = new CountingInstant();
    EXPECT_EQ(action->getDuration(), 0.0f);
    // An instant action reports done even before it has started.
    EXPECT_TRUE(action->isDone());
    action->startWithTarget(node);
    EXPECT_EQ(action->updates, 0);
    EXPECT_EQ(action->getTarget(), node);
    // An instant action ignores the elapsed time: a step of 123 seconds still gives exactly one
    // update, with progress 1.
    action->step(123.0f);
    EXPECT_EQ(action->updates, 1);
    EXPECT_EQ(action->lastT, 1.0f);
    action->release();
}

TEST_F(ActionInstantTest, CallFuncRunsOnceAndIsRemovedInTheSameFrameStep)
{
    Receiver* receiver = new Receiver();
    KLCallFunc* call = KLCallFunc::create(receiver, callfunc_selector(Receiver::hit));
    manager->addAction(call, node, false);
    EXPECT_EQ(receiver->calls, 0); // nothing runs at start

    // The first frame both calls the receiver and finishes the action, so the manager stops it and
    // drops its reference within that frame; the second frame finds nothing to run.
    manager->update(0.016f);
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(call->getTarget(), nullptr); // stopped
    EXPECT_EQ(call->retainCount(), 1u);    // the manager let go; only the pool holds it

    manager->update(0.016f);
    EXPECT_EQ(receiver->calls, 1);
    receiver->release();
}

TEST_F(ActionInstantTest, CallFuncKeepsItsTargetAliveUntilTheActionGoes)
{
    bool destroyed = false;
    Receiver* receiver = new Receiver(&destroyed);
    KLCallFunc* call = KLCallFunc::create(receiver, callfunc_selector(Receiver::hit));
    // The call took its own reference on the receiver, so after this release it holds the only
    // one.
    receiver->release(); // only the action holds it now
    EXPECT_FALSE(destroyed);

    manager->addAction(call, node, false);
    KLPoolManager::sharedPoolManager()->pop(); // the manager keeps the action
    EXPECT_FALSE(destroyed);

    // Without this extra reference, the manager's release after the call would free the action,
    // and the receiver with it, before the checks below.
    call->retain(); // look at it after it ran
    manager->update(0.016f);
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_FALSE(destroyed); // a finished action still holds its target
    call->release();
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionInstantTest, ReverseAndCopyAreNewCallsOfTheSameTargetAndSelector)
{
    Receiver* receiver = new Receiver();
    KLCallFunc* call = KLCallFunc::create(receiver, callfunc_selector(Receiver::hit));
    call->setTag(5);
    // One reference is the test's own from new, the other is the call's.
    EXPECT_EQ(receiver->retainCount(), 2u);

    KLFiniteTimeAction* reversed = call->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_NE(reversed, call);
    EXPECT_EQ(typeid(*reversed), typeid(KLCallFunc));
    EXPECT_EQ(reversed->getTag(), 5);
    // Each new call, whether a reverse or a copy, takes its own reference on the receiver: 2, then
    // 3, then 4.
    EXPECT_EQ(receiver->retainCount(), 3u);

    KLCallFunc* copy = static_cast<KLCallFunc*>(call->copy());
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->getAutoreleaseCount(), 0u);
    EXPECT_EQ(receiver->retainCount(), 4u);

    reversed->update(1.0f);
    copy->update(1.0f);
    EXPECT_EQ(receiver->calls, 2);

    copy->release();
    // The copy came back owned by the test and was released above. The reversed call and the
    // original were autoreleased, so draining the pool frees both and leaves the receiver at 1.
    KLPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(receiver->retainCount(), 1u);
    receiver->release();
}

// A screen that keeps the object a call calls by value, ordinary composition, in memory that
// shows a write made to it after it went.
struct ReceiverScreen
{
    static void* operator new(std::size_t size) { return kiln::test::ScribblingArena::allocate(size); }
    static void operator delete(void* pScreen) { kiln::test::ScribblingArena::free(pScreen); }

    Receiver receiver;
};

TEST_F(ActionInstantTest, CopiesOfACallWhoseTargetWentWithItsOwnerTakeNoTarget)
{
    // The receiver lives inside a struct whose memory comes from the scribbling arena. After the
    // delete, any write to the dead receiver, such as a retain or release, would show in
    // freedAndUntouched.
    auto* screen = new ReceiverScreen();
    KLCallFunc* call = KLCallFunc::create(&screen->receiver, callfunc_selector(Receiver::hit));
    delete screen;

    KLCallFunc* copy = static_cast<KLCallFunc*>(call->copy());
    call->reverse()->update(1.0f);
    copy->update(1.0f);
    copy->release();
    // The call and its reverse go too, letting go of nothing.
    KLPoolManager::sharedPoolManager()->pop();
    EXPECT_TRUE(kiln::test::ScribblingArena::freedAndUntouched());
}

TEST_F(ActionInstantTest, InitWithTargetSwapsTargetsWithoutLosingAReference)
{
    Receiver* first = new Receiver();
    Receiver* second = new Receiver();
    KLCallFunc* call = KLCallFunc::create(first, callfunc_selector(Receiver::hit));

    // Binding the target it already holds leaves the count at 2, not 3.
    call->initWithTarget(first);
    EXPECT_EQ(first->retainCount(), 2u);

    call->initWithTarget(second);
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(second->retainCount(), 2u);
    call->execute();
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(first->calls, 0);

    // create autoreleased the call, so draining the pool frees it along with its reference on
    // second.
    KLPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(second->retainCount(), 1u);
    first->release();
    second->release();
}

TEST_F(ActionInstantTest, EachUpdateCallsAgain)
{
    Receiver* receiver = new Receiver();
    KLCallFunc* call = KLCallFunc::create(receiver, callfunc_selector(Receiver::other));
    // update calls the selector on every invocation whatever the progress; two calls of other add
    // 100 each, giving 200.
    call->update(0.0f);
    call->update(0.3f);
    EXPECT_EQ(receiver->calls, 200);
    receiver->release();
}

TEST_F(ActionInstantTest, MissingSelectorOrTargetCallsNothing)
{
    Receiver* receiver = new Receiver();
    KLCallFunc* noSelector = KLCallFunc::create(receiver, nullptr);
    KLCallFunc* noTarget = KLCallFunc::create(nullptr, callfunc_selector(Receiver::hit));
    ASSERT_NE(noSelector, nullptr);
    ASSERT_NE(noTarget, nullptr);
    manager->addAction(noSelector, node, false);
    manager->addAction(noTarget, node, false);
    manager->update(0.016f);
    EXPECT_EQ(receiver->calls, 0);
    // A copy of a call with no target comes back with one reference; autorelease hands that
    // reference to the pool without changing the count.
    EXPECT_EQ(noTarget->copy()->autorelease()->retainCount(), 1u);
    receiver->release();
}

} // namespace
