/*
 * Tests that the keypad dispatcher holds one reference per registration on a delegate that is also
 * a KLObject, drops one per removal, and ignores null and non-object delegates. The fixture makes
 * a dispatcher and a target. After each step it drains the pool through referencesAfterDrain, so
 * that only lasting owners are counted. Teardown releases the dispatcher and expects the target
 * back at its single creation reference, so a registration a test leaves behind must go with the
 * dispatcher.
 */
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/input/KLKeypadDelegate.h"
#include "kiln/input/KLKeypadDispatcher.h"
#include "kiln/input/KLKeypadHandler.h"

#include <gtest/gtest.h>

using namespace kiln;

namespace
{

class KeyTarget : public KLObject, public KLKeypadDelegate
{
public:
    ~KeyTarget() override
    {
        if (destroyed != nullptr)
        {
            *destroyed = true;
        }
    }
    bool* destroyed = nullptr;
};

// Not an object: nothing could keep it alive, so it is not registered.
class PlainKeyTarget : public KLKeypadDelegate
{
};

unsigned int referencesAfterDrain(KLObject* pObject)
{
    // Popping the current pool first lets pending autoreleases run, so the count that follows
    // shows only lasting owners.
    KLPoolManager::sharedPoolManager()->pop();
    return pObject->retainCount();
}

class KeypadDispatcherTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        dispatcher->release();
        EXPECT_EQ(referencesAfterDrain(target), 1u);
        target->release();
    }

    KLKeypadDispatcher* dispatcher = new KLKeypadDispatcher();
    KeyTarget* target = new KeyTarget();
};

} // namespace

// Each add is one more registration holding the delegate; each remove drops one; removing what is not
// registered changes nothing.
TEST_F(KeypadDispatcherTest, RegistrationsCountAndKeepTheDelegateAlive)
{
    struct Step
    {
        bool add;
        unsigned int expectedReferences;
    };
    // Trace: a remove before any add leaves 1; two adds make 3; two removes bring it back to 1;
    // the extra remove still leaves 1; a fresh add makes 2.
    const Step steps[] = {{false, 1}, {true, 2}, {true, 3}, {false, 2}, {false, 1}, {false, 1}, {true, 2}};
    for (const Step& step : steps)
    {
        if (step.add)
        {
            dispatcher->addDelegate(target);
        }
        else
        {
            dispatcher->removeDelegate(target);
        }
        EXPECT_EQ(referencesAfterDrain(target), step.expectedReferences);
    }
}

TEST_F(KeypadDispatcherTest, TheRegistrationIsTheOnlyOwnerUntilRemoved)
{
    bool destroyed = false;
    KeyTarget* pOwned = new KeyTarget();
    pOwned->destroyed = &destroyed;
    dispatcher->addDelegate(pOwned);
    // From here on the registration is the target's only owner; draining the pool shows that no
    // pending autorelease is what keeps it alive.
    pOwned->release();
    KLPoolManager::sharedPoolManager()->pop();
    EXPECT_FALSE(destroyed);
    dispatcher->removeDelegate(pOwned);
    EXPECT_TRUE(destroyed);
}

TEST_F(KeypadDispatcherTest, NullAndNonObjectDelegatesAreIgnored)
{
    PlainKeyTarget plain;
    dispatcher->addDelegate(nullptr);
    dispatcher->addDelegate(&plain);
    dispatcher->removeDelegate(nullptr);
    dispatcher->removeDelegate(&plain);
    // Neither a non-object nor null gets a handler, so nothing was registered for them.
    EXPECT_EQ(KLKeypadHandler::handlerWithDelegate(&plain), nullptr);
    EXPECT_EQ(KLKeypadHandler::handlerWithDelegate(nullptr), nullptr);
}
