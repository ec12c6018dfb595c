// The input delegate through the controller component and the director's real dispatchers:
// where each switch registers it, the touches it claims, and what is left when it goes away.
#include "extensions/Loom/components/KLComController.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLSet.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/input/KLKeypadDispatcher.h"
#include "kiln/input/KLTouch.h"
#include "kiln/input/KLTouchDispatcher.h"
#include "kiln/input/KLTouchHandler.h"
#include "kiln/nodes/KLNode.h"
#include "kiln/platform/KLAccelerometer.h"
#include "kiln/platform/linux/AccelerometerSimulation.h"
#include "tests/common/DatagramTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace kiln;
using namespace kiln::extension;

namespace
{

// The director's touch dispatcher with its two handler lists in view.
class InspectedDispatcher : public KLTouchDispatcher
{
public:
    KLTouchHandler* standard(KLTouchDelegate* delegate) { return findHandler(m_pStandardHandlers, delegate); }
    KLTargetedTouchHandler* targeted(KLTouchDelegate* delegate)
    {
        return static_cast<KLTargetedTouchHandler*>(findHandler(m_pTargetedHandlers, delegate));
    }
};

// Counts the touches offered to it one at a time.
class TouchCounter : public KLObject, public KLTouchDelegate
{
public:
    bool klTouchBegan(KLTouch*, KLEvent*) override
    {
        ++began;
        return true;
    }
    void klTouchesBegan(KLSet*, KLEvent*) override { ++setsBegan; }
    int began = 0;
    int setsBegan = 0;
};

// Counts the updates its owner passes on.
class UpdateCounter : public KLComponent
{
public:
    UpdateCounter() { setName("counter"); }
    void update(float) override { ++updates; }
    int updates = 0;
};

// A controller that tells when it is destroyed.
class WatchedController : public KLComController
{
public:
    explicit WatchedController(bool* destroyed) : m_destroyed(destroyed) {}
    ~WatchedController() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

class InputDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        director = KLDirector::sharedDirector();
        previous = director->getTouchDispatcher();
        previous->retain();
        dispatcher = new InspectedDispatcher();
        ASSERT_TRUE(dispatcher->init());
        dispatcher->setDispatchEvents(true);
        director->setTouchDispatcher(dispatcher);
        controller = KLComController::create();
        controller->retain();
        touch = new KLTouch();
        touch->setTouchInfo(0, 10, 10);
    }

    void TearDown() override
    {
        controller->setTouchEnabled(false);
        controller->setKeypadEnabled(false);
        controller->setAccelerometerEnabled(false);
        controller->release();
        touch->release();
        director->setTouchDispatcher(previous);
        previous->release();
        dispatcher->release();
        KLPoolManager::sharedPoolManager()->pop();
    }

    void touchDown()
    {
        KLSet* set = new KLSet();
        set->addObject(touch);
        dispatcher->touchesBegan(set, nullptr);
        dispatcher->touchesEnded(set, nullptr);
        set->release();
    }

    KLDirector* director = nullptr;
    KLTouchDispatcher* previous = nullptr;
    InspectedDispatcher* dispatcher = nullptr;
    KLComController* controller = nullptr;
    KLTouch* touch = nullptr;
};

using kiln::test::sendSimulatorSample;

// A controller that counts the samples it hears.
class TiltController : public KLComController
{
public:
    void didAccelerate(KLAcceleration*) override { ++samples; }
    int samples = 0;
};

// One real sample through the simulator's socket, handed out on the main thread as a frame does.
void deliverOneSample()
{
    sendSimulatorSample("x,7,1,2,3");
    AccelerometerSimulation::drainSharedPending();
}

} // namespace

TEST_F(InputDelegateTest, ANewControllerHasEveryInputOffAndServesNothing)
{
    EXPECT_STREQ(controller->getName(), "KLComController");
    EXPECT_FALSE(controller->isTouchEnabled());
    EXPECT_FALSE(controller->isAccelerometerEnabled());
    EXPECT_FALSE(controller->isKeypadEnabled());
    EXPECT_EQ(controller->getTouchMode(), 0);
    EXPECT_EQ(controller->getTouchPriority(), 0);
    EXPECT_EQ(dispatcher->standard(controller), nullptr);
    EXPECT_EQ(dispatcher->targeted(controller), nullptr);
    // serialize reads nothing and changes nothing.
    EXPECT_TRUE(controller->serialize(nullptr));
    EXPECT_STREQ(controller->getName(), "KLComController");
}

TEST_F(InputDelegateTest, TouchModeAndPriorityDecideTheRegistration)
{
    controller->setTouchPriority(5);
    EXPECT_EQ(dispatcher->standard(controller), nullptr); // only stored while touch is off
    controller->setTouchEnabled(true);
    KLTouchHandler* standard = dispatcher->standard(controller);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->getPriority(), 0); // mode 0 ignores the priority
    EXPECT_EQ(dispatcher->targeted(controller), nullptr);

    controller->setTouchMode(1);
    EXPECT_EQ(dispatcher->standard(controller), nullptr);
    KLTargetedTouchHandler* targeted = dispatcher->targeted(controller);
    ASSERT_NE(targeted, nullptr);
    EXPECT_EQ(targeted->getPriority(), 5);
    EXPECT_TRUE(targeted->isSwallowsTouches());
    controller->setTouchMode(1);
    EXPECT_EQ(dispatcher->targeted(controller), targeted);

    controller->setTouchPriority(-3);
    ASSERT_NE(dispatcher->targeted(controller), nullptr);
    EXPECT_EQ(dispatcher->targeted(controller)->getPriority(), -3);

    controller->setTouchEnabled(false);
    EXPECT_EQ(dispatcher->standard(controller), nullptr);
    EXPECT_EQ(dispatcher->targeted(controller), nullptr);
}

TEST_F(InputDelegateTest, ATargetedControllerClaimsAndHidesEveryTouch)
{
    TouchCounter* behind = new TouchCounter();
    TouchCounter* sets = new TouchCounter();
    dispatcher->addTargetedDelegate(behind, 10, false);
    dispatcher->addStandardDelegate(sets, 0);
    touchDown();
    EXPECT_EQ(behind->began, 1);
    EXPECT_EQ(sets->setsBegan, 1);

    controller->setTouchMode(1);
    controller->setTouchPriority(-1);
    controller->setTouchEnabled(true);
    touchDown();
    EXPECT_EQ(behind->began, 1);
    EXPECT_EQ(sets->setsBegan, 1);

    dispatcher->removeDelegate(behind);
    dispatcher->removeDelegate(sets);
    behind->release();
    sets->release();
}

TEST_F(InputDelegateTest, TouchAndKeypadRegistrationsKeepTheControllerAlive)
{
    bool destroyed = false;
    WatchedController* watched = new WatchedController(&destroyed);
    watched->setTouchEnabled(true);
    watched->setKeypadEnabled(true);
    EXPECT_EQ(watched->retainCount(), 3u);
    watched->release();
    EXPECT_FALSE(destroyed);
    watched->setKeypadEnabled(false);
    EXPECT_FALSE(destroyed);
    watched->setTouchEnabled(false);
    KLPoolManager::sharedPoolManager()->pop();
    EXPECT_TRUE(destroyed);
}

TEST_F(InputDelegateTest, AccelerometerDelegateIsSingleAndSwitchingOffDropsOnlyItself)
{
    AccelerometerSimulation::setDefaultPort(0);
    KLAccelerometer* accelerometer = director->getAccelerometer();
    ASSERT_NE(accelerometer, nullptr);
    auto* game = new TiltController();
    auto* overlay = new TiltController();
    game->setAccelerometerEnabled(true);
    EXPECT_EQ(accelerometer->getDelegate(), static_cast<KLAccelerometerDelegate*>(game));
    overlay->setAccelerometerEnabled(true);
    EXPECT_EQ(accelerometer->getDelegate(), static_cast<KLAccelerometerDelegate*>(overlay));

    // The one that lost the tilt switching off leaves it with the one that took it.
    game->setAccelerometerEnabled(false);
    deliverOneSample();
    EXPECT_EQ(overlay->samples, 1);
    EXPECT_EQ(game->samples, 0);

    // The one that has it switching off drops it.
    overlay->setAccelerometerEnabled(false);
    EXPECT_EQ(accelerometer->getDelegate(), nullptr);
    deliverOneSample();
    EXPECT_EQ(overlay->samples, 1);
    game->release();
    overlay->release();
}

TEST_F(InputDelegateTest, ADestroyedControllerLeavesNoAccelerometerDelegateBehind)
{
    AccelerometerSimulation::setDefaultPort(0);
    KLAccelerometer* accelerometer = director->getAccelerometer();

    // Destroyed while another object receives: that one stays the receiver.
    KLComController* receiver = new KLComController();
    KLComController* first = new KLComController();
    first->setAccelerometerEnabled(true);
    receiver->setAccelerometerEnabled(true);
    first->release();
    EXPECT_EQ(accelerometer->getDelegate(), static_cast<KLAccelerometerDelegate*>(receiver));

    // Destroyed while it receives: the accelerometer forgets it, and a datagram that arrives
    // afterwards reaches nobody.
    receiver->release();
    EXPECT_EQ(accelerometer->getDelegate(), nullptr);
    sendSimulatorSample("x,7,1,2,3");
    AccelerometerSimulation::drainSharedPending();
    EXPECT_EQ(AccelerometerSimulation::getAccelerometer()->pendingCount(), 0u);
}

TEST_F(InputDelegateTest, EnteringAnOwnerSchedulesItsUpdateWhichReachesTheComponents)
{
    // A running owner, as in a scene: the scheduled update of a node that is not running waits.
    KLNode* owner = KLNode::create();
    owner->onEnter();
    UpdateCounter* counter = new UpdateCounter();
    ASSERT_TRUE(owner->addComponent(counter));
    counter->release();
    KLScheduler* scheduler = director->getScheduler();
    scheduler->update(0.1f);
    EXPECT_EQ(counter->updates, 0);

    ASSERT_TRUE(owner->addComponent(controller));
    scheduler->update(0.1f);
    EXPECT_EQ(counter->updates, 1);
    // Leaving undoes nothing: the owner stays scheduled.
    ASSERT_TRUE(owner->removeComponent(controller));
    scheduler->update(0.1f);
    EXPECT_EQ(counter->updates, 2);
    owner->onExit();
    owner->unscheduleUpdate();
    owner->removeAllComponents();
}
