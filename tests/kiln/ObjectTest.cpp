/*
 * Tests kiln's reference counting and autorelease pools through Tracked objects, each of which
 * appends its name to the fixture's log when destroyed, so the order of destructions can be read
 * off one vector. Every test starts and ends with a purged pool manager, so no pool exists until a
 * push or the first autorelease creates one. The tests then count pool entries, push, pop and
 * purge pools, and check which objects died and in what order.
 */
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLObject.h"
#include "kiln/base/KLString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kiln;

namespace
{

// Records its name into a shared log when destroyed; may run a hook from its destructor.
class Tracked : public KLObject
{
public:
    // onDestroy defaults to nullptr, so most Tracked objects run no hook; with one, a test can act
    // from inside a destructor, for example by autoreleasing during a drain.
    Tracked(std::vector<std::string>& log, std::string name, std::function<void()> onDestroy = nullptr)
        : m_log(log), m_name(std::move(name)), m_onDestroy(std::move(onDestroy))
    {
    }
    ~Tracked() override
    {
        // The name is logged before the hook runs, so an object created by the hook and destroyed
        // later is logged after its parent.
        m_log.push_back(m_name);
        if (m_onDestroy)
        {
            m_onDestroy();
        }
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    std::function<void()> m_onDestroy;
};

class ObjectTest : public ::testing::Test
{
protected:
    // Purging first throws away any pools left by an earlier test, so entry counts and logs here
    // start from nothing.
    void SetUp() override
    {
        KLPoolManager::purgePoolManager();
        mgr = KLPoolManager::sharedPoolManager();
    }
    void TearDown() override { KLPoolManager::purgePoolManager(); }

    // Dereferences the current pool, so call it only after a push or an autorelease has created
    // one.
    unsigned int pooledEntries() const { return mgr->getCurrentPool()->getManagedObjects()->count(); }

    KLPoolManager* mgr = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(ObjectTest, DrainReleasesInReverseOrderOfAutorelease)
{
    (new Tracked(log, "a"))->autorelease();
    (new Tracked(log, "b"))->autorelease();
    (new Tracked(log, "c"))->autorelease();
    EXPECT_TRUE(log.empty());

    mgr->pop();
    EXPECT_EQ(log, (Log{"c", "b", "a"}));
}

// new plus retain gives a count of 2; each autorelease adds one pool entry without changing that
// count, so the drain's two releases take it from 2 to 0 and destroy it once.
TEST_F(ObjectTest, AutoreleasedTwiceIsHeldAndReleasedTwice)
{
    Tracked* t = new Tracked(log, "t");
    t->retain();
    t->autorelease();
    t->autorelease();
    EXPECT_EQ(t->getAutoreleaseCount(), 2u);
    EXPECT_EQ(t->retainCount(), 2u);
    EXPECT_EQ(pooledEntries(), 2u);

    mgr->pop();
    EXPECT_EQ(log, (Log{"t"}));
    EXPECT_EQ(pooledEntries(), 0u);
}

TEST_F(ObjectTest, ObjectDestroyedWhilePooledLeavesThePool)
{
    // Entries after this block: once 1, twice 2, kept 1, which makes the 4 asserted below.
    Tracked* once = new Tracked(log, "once");
    once->autorelease();
    Tracked* twice = new Tracked(log, "twice");
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    Tracked* kept = new Tracked(log, "kept");
    kept->autorelease();
    ASSERT_EQ(pooledEntries(), 4u);

    // Owners that release more often than they retained.
    once->release();
    // twice goes from 2 to 0 here; each destroyed object takes all its own entries out of the
    // pool, leaving only kept's.
    twice->release();
    twice->release();
    EXPECT_EQ(log, (Log{"once", "twice"}));
    EXPECT_EQ(pooledEntries(), 1u);

    mgr->pop(); // must not touch the destroyed objects again (checked by the sanitizers)
    EXPECT_EQ(log, (Log{"once", "twice", "kept"}));
}

TEST_F(ObjectTest, ObjectDestroyedWhileWaitingInALowerPoolLeavesThatPool)
{
    mgr->push();
    KLAutoreleasePool* bottom = mgr->getCurrentPool();
    Tracked* t = new Tracked(log, "t");
    t->autorelease();
    mgr->push();

    // The entry sits in the bottom pool, not the current one, and the release still finds and
    // removes it there.
    t->release();
    EXPECT_EQ(log, (Log{"t"}));
    EXPECT_EQ(bottom->getManagedObjects()->count(), 0u);

    mgr->pop();
    // The first pop discards the empty top pool and the second drains the bottom one; a log size
    // of 1 shows t was not released again.
    mgr->pop();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ObjectTest, FirstAutoreleaseCreatesTheFirstPool)
{
    EXPECT_EQ(mgr->getCurrentPool(), nullptr);
    // Popping with no pool does nothing and creates none.
    mgr->pop(); // nothing to drain yet
    (new Tracked(log, "a"))->autorelease();
    ASSERT_NE(mgr->getCurrentPool(), nullptr);
    EXPECT_EQ(pooledEntries(), 1u);
}

TEST_F(ObjectTest, PopKeepsTheBottomPoolAndDiscardsHigherOnes)
{
    mgr->push();
    KLAutoreleasePool* bottom = mgr->getCurrentPool();
    (new Tracked(log, "bottom"))->autorelease();
    mgr->push();
    KLAutoreleasePool* top = mgr->getCurrentPool();
    ASSERT_NE(top, bottom);
    (new Tracked(log, "top"))->autorelease();

    // Two pools: the top one is drained and dropped, the bottom one is not drained.
    mgr->pop();
    EXPECT_EQ(log, (Log{"top"}));
    EXPECT_EQ(mgr->getCurrentPool(), bottom);

    // One pool: drained and kept for the next frame.
    mgr->pop();
    EXPECT_EQ(log, (Log{"top", "bottom"}));
    EXPECT_EQ(mgr->getCurrentPool(), bottom);
    (new Tracked(log, "next frame"))->autorelease();
    EXPECT_EQ(bottom->getManagedObjects()->count(), 1u);
}

TEST_F(ObjectTest, PurgeDrainsEveryPoolBottomFirst)
{
    mgr->push();
    (new Tracked(log, "bottom"))->autorelease();
    mgr->push();
    (new Tracked(log, "top"))->autorelease();

    // Unlike pop, purge drains every pool, starting at the bottom, and leaves no current pool at
    // all.
    KLPoolManager::purgePoolManager();
    EXPECT_EQ(log, (Log{"bottom", "top"}));
    EXPECT_EQ(KLPoolManager::sharedPoolManager()->getCurrentPool(), nullptr);
}

TEST_F(ObjectTest, ObjectsAutoreleasedByADestructorDuringTheDrainAreReleasedToo)
{
    (new Tracked(log, "parent", [this] { (new Tracked(log, "child"))->autorelease(); }))->autorelease();
    // The child is autoreleased into the pool while that pool is being drained, and is still
    // released by this same pop.
    mgr->pop();
    EXPECT_EQ(log, (Log{"parent", "child"}));
    EXPECT_EQ(pooledEntries(), 0u);
}

TEST_F(ObjectTest, IdsCountUpAndPlainObjectsCannotBeCopied)
{
    KLObject a;
    KLObject b;
    // Each construction takes the next id, so two objects built one after the other differ by 1.
    EXPECT_EQ(b.m_uID, a.m_uID + 1);
    EXPECT_EQ(a.m_nScriptID, 0);
    EXPECT_EQ(a.retainCount(), 1u);
    EXPECT_EQ(a.getAutoreleaseCount(), 0u);
    EXPECT_EQ(a.copy(), nullptr);
    EXPECT_TRUE(a.isEqual(&a));
    EXPECT_FALSE(a.isEqual(&b));

    // A copy-constructed object is a new object with its own id and one reference.
    a.retain();
    KLObject c(a);
    EXPECT_EQ(c.m_uID, b.m_uID + 1);
    EXPECT_EQ(c.retainCount(), 1u);
}

TEST_F(ObjectTest, AssignmentCopiesDataButKeepsTheTargetsIdentityAndCounts)
{
    KLString* pooled = new KLString("target");
    pooled->retain();
    pooled->autorelease();
    const unsigned int id = pooled->m_uID;

    KLString other("source");
    other.retain();
    // other ends with a count of 3 and script id 7, so the assertions below can show that neither
    // is copied into the target.
    other.retain();
    other.m_nScriptID = 7;
    *pooled = other;

    EXPECT_STREQ(pooled->getCString(), "source");
    EXPECT_EQ(pooled->m_uID, id);
    EXPECT_EQ(pooled->m_nScriptID, 0);
    EXPECT_EQ(pooled->retainCount(), 2u);
    EXPECT_EQ(pooled->getAutoreleaseCount(), 1u);

    // The pool and the one owner still account for every reference: no leak, no double free.
    pooled->release();
    mgr->pop();
}

} // namespace
