/*
 * Tests how layers sign up with the touch dispatcher, the keypad dispatcher and the accelerometer,
 * and checks the corner colours and vertices kept by colour and gradient layers. The LayerTest
 * fixture builds layers that write to a shared log each time they are offered a touch. It keeps
 * every node it makes in a list, and on teardown it takes running nodes off the stage, clears the
 * dispatcher and releases the nodes, in that order. The touch and tilt helpers clear the log, push
 * one event through the real dispatch path and return the log, so each expectation reads as the
 * order in which layers heard the event. The colour tests read protected corner arrays through
 * probe subclasses.
 */
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLSet.h"
#include "kiln/core/KLDirector.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/input/KLKeypadDispatcher.h"
#include "kiln/input/KLTouch.h"
#include "kiln/input/KLTouchDispatcher.h"
#include "kiln/nodes/KLLayer.h"
#include "kiln/nodes/KLScene.h"
#include "kiln/nodes/KLTransitionScene.h"
#include "kiln/platform/KLAccelerometer.h"
#include "kiln/platform/linux/AccelerometerSimulation.h"
#include "tests/common/DatagramTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

// Registrations are autoreleased objects: a removed one lets go of its layer when the frame's
// pool drains.
void drainPool()
{
    // Popping the current pool releases what was autoreleased since the last push. A retain count
    // checked right after this counts only owners that last, not registrations that are waiting to
    // be released.
    KLPoolManager::sharedPoolManager()->pop();
}

// Logs the touches it is offered and never claims one, so every registered layer is offered
// the touch in dispatch order.
class TouchLayer : public KLLayer
{
public:
    // The log is not owned. The fixture's log outlives every layer, because TearDown releases the
    // layers before the fixture is destroyed.
    TouchLayer(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}

    bool klTouchBegan(KLTouch* /*pTouch*/, KLEvent* /*pEvent*/) override
    {
        m_log->push_back(m_name);
        // Returning false declines the touch, so the dispatcher goes on to offer it to the next
        // targeted layer. That is why each expected list names every registered layer and not just
        // the first.
        return false;
    }
    // The "*" suffix marks delivery in all-at-once mode, so one log can tell the two modes apart,
    // e.g. "SC*" next to "C".
    void klTouchesBegan(KLSet* /*pTouches*/, KLEvent* /*pEvent*/) override { m_log->push_back(m_name + "*"); }

private:
    std::string m_name;
    Log* m_log;
};

class LayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dispatcher is the director's shared one, so its state carries over between tests.
        // Dispatching is switched on here because touch() relies on touchesBegan reaching the
        // delegates.
        dispatcher = KLDirector::sharedDirector()->getTouchDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        dispatcher->setDispatchEvents(true);
    }

    void TearDown() override
    {
        // Nodes still on the stage leave it first, so their own exit steps run. The dispatcher is
        // cleared of anything left after that, and our references are dropped only at the end.
        for (KLNode* n : owned)
        {
            if (n->isRunning())
            {
                n->onExit();
            }
        }
        dispatcher->removeAllDelegates();
        for (KLNode* n : owned)
        {
            n->release();
        }
    }

    // Mode and priority are set before touch is switched on. The new layer is not running yet, so
    // setTouchEnabled only records the switch, and the layer registers with these settings when it
    // enters.
    TouchLayer* layer(const std::string& name, int mode, int priority = 0)
    {
        TouchLayer* l = new TouchLayer(name, &log);
        l->setTouchMode(mode);
        l->setTouchPriority(priority);
        l->setTouchEnabled(true);
        owned.push_back(l);
        return l;
    }

    KLNode* root()
    {
        // A plain node used as the root of a small tree; it is kept in owned so TearDown exits and
        // releases it.
        KLNode* n = new KLNode();
        owned.push_back(n);
        return n;
    }

    // One finger down; returns who was offered it, in order.
    Log touch()
    {
        // The log is shared by all layers, so it is cleared first and the result holds only this
        // dispatch.
        log.clear();
        KLTouch* t = new KLTouch();
        // One touch, id 0 at (10, 10). The set keeps the touch alive after its own reference is
        // dropped on the next lines, and the set is released once dispatch has returned.
        t->setTouchInfo(0, 10, 10);
        KLSet* set = new KLSet();
        set->addObject(t);
        t->release();
        // No event object is passed; the layers here ignore it.
        dispatcher->touchesBegan(set, nullptr);
        set->release();
        return log;
    }

    KLTouchDispatcher* dispatcher = nullptr;
    Log log;
    std::vector<KLNode*> owned;
};

TEST_F(LayerTest, ParentRegistersBeforeItsChildLayersSoTheChildIsServedFirst)
{
    KLNode* scene = root();
    TouchLayer* parent = layer("P", kKLTouchesOneByOne);
    TouchLayer* child = layer("C", kKLTouchesOneByOne);
    TouchLayer* setParent = layer("SP", kKLTouchesAllAtOnce);
    TouchLayer* setChild = layer("SC", kKLTouchesAllAtOnce);
    scene->addChild(parent);
    parent->addChild(child);
    scene->addChild(setParent);
    setParent->addChild(setChild);

    // Touch is switched on but nothing has entered, so nothing is registered and nobody is offered
    // the touch.
    EXPECT_THAT(touch(), IsEmpty());
    scene->onEnter();
    // With equal priorities the later registration is offered first, and the targeted (one-by-one)
    // layers come before any all-at-once layer. Each parent registers before its child on
    // entering, so C precedes P and SC precedes SP.
    EXPECT_THAT(touch(), ElementsAre("C", "P", "SC*", "SP*"));
    scene->onExit();
    // Exit unregisters the whole tree, not only the root.
    EXPECT_THAT(touch(), IsEmpty());
}

TEST_F(LayerTest, AllAtOnceModeRegistersAtPriorityZero)
{
    TouchLayer* a = layer("A", kKLTouchesAllAtOnce, -5);
    TouchLayer* b = layer("B", kKLTouchesAllAtOnce, 0);
    a->onEnter();
    b->onEnter();
    // At -5, A would come first; at 0 the later registration does.
    EXPECT_THAT(touch(), ElementsAre("B*", "A*"));
}

TEST_F(LayerTest, ChangingPriorityOrModeOfARunningLayerReRegistersIt)
{
    TouchLayer* a = layer("A", kKLTouchesOneByOne);
    TouchLayer* b = layer("B", kKLTouchesOneByOne);
    a->onEnter();
    b->onEnter();
    EXPECT_THAT(touch(), ElementsAre("B", "A"));

    // A lower priority value is served earlier, so A at -1 now comes before B at 0. The change
    // takes effect without leaving and re-entering.
    a->setTouchPriority(-1);
    EXPECT_THAT(touch(), ElementsAre("A", "B"));

    // In all-at-once mode A moves to the all-at-once delegates, which come after targeted B
    // whatever A's priority was.
    a->setTouchMode(kKLTouchesAllAtOnce);
    EXPECT_THAT(touch(), ElementsAre("B", "A*"));
}

TEST_F(LayerTest, TouchSwitchTakesEffectAtOnceOnlyWhileRunning)
{
    TouchLayer* a = new TouchLayer("A", &log);
    owned.push_back(a);
    // Baseline taken before any registration, so the later checks show exactly the references the
    // dispatcher adds.
    const unsigned int refs = a->retainCount();

    // The layer is not running: the switch is only recorded, nothing is registered and no
    // reference is taken.
    a->setTouchEnabled(true);
    EXPECT_THAT(touch(), IsEmpty());
    EXPECT_EQ(a->retainCount(), refs);

    a->onEnter();
    EXPECT_THAT(touch(), ElementsAre("A*"));
    // The pool is drained so that the only extra reference left is the dispatcher's registration.
    drainPool();
    EXPECT_EQ(a->retainCount(), refs + 1); // the dispatcher keeps it alive

    // Switching off while running unregisters at once, and switching back on registers again
    // without an exit and enter.
    a->setTouchEnabled(false);
    EXPECT_THAT(touch(), IsEmpty());
    a->setTouchEnabled(true);
    EXPECT_THAT(touch(), ElementsAre("A*"));

    // Exit unregisters. After draining, the count is back to the baseline, so no reference is left
    // behind.
    a->onExit();
    EXPECT_THAT(touch(), IsEmpty());
    drainPool();
    EXPECT_EQ(a->retainCount(), refs);
}

TEST_F(LayerTest, KeypadRegistrationFollowsTheStage)
{
    KLLayer* a = new KLLayer();
    owned.push_back(a);
    const unsigned int refs = a->retainCount();

    // As with touch, switching on before entering adds no reference.
    a->setKeypadEnabled(true);
    EXPECT_EQ(a->retainCount(), refs);
    a->onEnter();
    drainPool();
    EXPECT_EQ(a->retainCount(), refs + 1);
    // Switching off while running drops the dispatcher's reference once the pool drains.
    a->setKeypadEnabled(false);
    drainPool();
    EXPECT_EQ(a->retainCount(), refs);
    // Switched back on while running, then exit removes the registration but keeps the switch set,
    // as the last check shows.
    a->setKeypadEnabled(true);
    a->onExit();
    drainPool();
    EXPECT_EQ(a->retainCount(), refs);
    EXPECT_TRUE(a->isKeypadEnabled());
}

// --- The accelerometer's single delegate -------------------------------------------------------

// A level of a tilt game: it notes its name for each sample it hears.
class TiltLayer : public KLLayer
{
public:
    // Switching on in the constructor only records it. The accelerometer takes a layer as its
    // delegate when the layer enters, and it has one delegate, so the most recent enabled layer to
    // enter takes over, as the overlay test shows.
    TiltLayer(std::string name, Log* log) : m_name(std::move(name)), m_log(log) { setAccelerometerEnabled(true); }
    void didAccelerate(KLAcceleration* /*pAccelerationValue*/) override { m_log->push_back(m_name); }

private:
    std::string m_name;
    Log* m_log;
};

// How the game swaps its level layers in the running scene.
enum class LevelSwap
{
    AddTheNextThenRemoveTheOld,
    RemoveTheOldThenAddTheNext,
    // The old level's scene leaves the stage after the next level's scene entered it.
    NextSceneEntersThenOldSceneLeaves,
    // No next level: the old one leaves alone.
    RemoveTheOldOnly,
};

struct TiltCase
{
    const char* title;
    LevelSwap swap;
    // Who hears a sample after the swap.
    Log heard;
};

std::ostream& operator<<(std::ostream& os, const TiltCase& c)
{
    return os << c.title;
}

// Each title also becomes the generated test name, so titles must be unique and use only letters,
// digits and underscores. An empty heard list means no layer receives the sample.
const TiltCase kTiltCases[] = {
    {"AddTheNextThenRemoveTheOld", LevelSwap::AddTheNextThenRemoveTheOld, {"L2"}},
    {"RemoveTheOldThenAddTheNext", LevelSwap::RemoveTheOldThenAddTheNext, {"L2"}},
    {"NextSceneEntersThenOldSceneLeaves", LevelSwap::NextSceneEntersThenOldSceneLeaves, {"L2"}},
    {"RemoveTheOldOnly", LevelSwap::RemoveTheOldOnly, {}},
};

// Real samples through the simulator's socket to the running layers.
class TiltTest : public LayerTest
{
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        // Set after the base setup and before any sample is sent by tilt().
        AccelerometerSimulation::setDefaultPort(0);
    }

    void TearDown() override
    {
        // Layers leave the stage first. The delegate is then cleared, so samples drained below
        // reach no layer and none are left for the next test.
        LayerTest::TearDown();
        KLDirector::sharedDirector()->getAccelerometer()->setDelegate(nullptr);
        AccelerometerSimulation::drainSharedPending();
    }

    // A scene on the stage, as the director shows it.
    KLScene* enteredScene()
    {
        // create() hands back an autoreleased scene. The retain gives the fixture a lasting
        // reference, which TearDown releases.
        KLScene* scene = KLScene::create();
        scene->retain();
        owned.push_back(scene);
        // Entering and then finishing the enter transition is the order the director uses when it
        // shows a scene.
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
        return scene;
    }

    // One real sample through the simulator's socket, handed out on the main thread as a frame
    // does; answers who heard it.
    Log tilt()
    {
        log.clear();
        // One datagram is sent. Draining hands pending samples to the delegate on this thread, so
        // the log is complete when this returns.
        kiln::test::sendSimulatorSample("x,7,0.5,0,0");
        AccelerometerSimulation::drainSharedPending();
        return log;
    }
};

class LayerTiltTest : public TiltTest, public ::testing::WithParamInterface<TiltCase>
{
};

// A level that leaves takes the tilt away only from itself: the level that took it meanwhile keeps it.
TEST_P(LayerTiltTest, TheLevelThatHasTheTiltKeepsItWhenAnotherLeaves)
{
    const TiltCase& c = GetParam();
    KLScene* scene = enteredScene();
    auto* first = new TiltLayer("L1", &log);
    auto* next = new TiltLayer("L2", &log);
    owned.push_back(first);
    owned.push_back(next);
    scene->addChild(first);
    // Confirms the first level holds the tilt before any swap, so the check after the swap tests
    // only the swap.
    ASSERT_THAT(tilt(), ElementsAre("L1"));

    switch (c.swap)
    {
    case LevelSwap::AddTheNextThenRemoveTheOld:
        // The next level enters and takes the tilt while the first is still on stage. Removing the
        // first afterwards must not take the tilt from the next level.
        scene->addChild(next);
        scene->removeChild(first, true);
        break;
    case LevelSwap::RemoveTheOldThenAddTheNext:
        // After removal nobody holds the tilt, and the next level takes it when it enters.
        scene->removeChild(first, true);
        scene->addChild(next);
        break;
    case LevelSwap::NextSceneEntersThenOldSceneLeaves:
    {
        // The next scene and its level enter before the old scene starts its exit transition and
        // leaves, as in a scene transition.
        KLScene* nextScene = enteredScene();
        nextScene->addChild(next);
        scene->onExitTransitionDidStart();
        scene->onExit();
        break;
    }
    case LevelSwap::RemoveTheOldOnly:
        // No level replaces the first one, so no layer hears the sample.
        scene->removeChild(first, true);
        break;
    }

    EXPECT_EQ(tilt(), c.heard);
    EXPECT_TRUE(first->isAccelerometerEnabled()) << "leaving keeps the switch for the next entering";
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerTiltTest, ::testing::ValuesIn(kTiltCases),
                         [](const ::testing::TestParamInfo<TiltCase>& info) { return info.param.title; });

// A calibration overlay with the tilt on comes over the game layer and takes the tilt; the game
// layer pausing its own tilt leaves the overlay's alone, and the overlay switching off drops it.
TEST_F(TiltTest, SwitchingTheTiltOffTakesItOnlyFromTheLayerThatHasIt)
{
    KLScene* scene = enteredScene();
    auto* game = new TiltLayer("game", &log);
    auto* overlay = new TiltLayer("overlay", &log);
    owned.push_back(game);
    owned.push_back(overlay);
    scene->addChild(game);
    ASSERT_THAT(tilt(), ElementsAre("game"));
    scene->addChild(overlay);
    ASSERT_THAT(tilt(), ElementsAre("overlay"));

    // The game layer no longer holds the tilt, so switching it off leaves the overlay as the
    // delegate.
    game->setAccelerometerEnabled(false);
    EXPECT_THAT(tilt(), ElementsAre("overlay"));

    // The overlay holds the tilt, so switching it off clears the delegate and nobody hears the
    // next sample.
    overlay->setAccelerometerEnabled(false);
    EXPECT_THAT(tilt(), IsEmpty());
}

TEST_F(LayerTest, LayerAndSceneDefaults)
{
    // create() hands back an autoreleased layer that is not in owned, so the pool frees it and
    // TearDown does not.
    KLLayer* l = KLLayer::create();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(l->getAnchorPoint().x, 0.5f);
    EXPECT_TRUE(l->getContentSize().equals(KLDirector::sharedDirector()->getWinSize()));
    EXPECT_FALSE(l->isTouchEnabled());
    EXPECT_EQ(l->getTouchMode(), kKLTouchesAllAtOnce);
    // Called directly with null arguments, the base layer's klTouchBegan claims the touch.
    EXPECT_TRUE(l->klTouchBegan(nullptr, nullptr));

    KLScene* s = KLScene::create();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(s->getAnchorPoint().y, 0.5f);
    EXPECT_TRUE(s->getContentSize().equals(KLDirector::sharedDirector()->getWinSize()));

    // Made with new, so it is released at the end of the test. The two casts check that a
    // transition is recognised through a KLScene pointer and that a plain scene is not.
    KLTransitionScene* transition = new KLTransitionScene();
    KLScene* asScene = transition;
    EXPECT_NE(dynamic_cast<KLTransitionScene*>(asScene), nullptr);
    EXPECT_EQ(dynamic_cast<KLTransitionScene*>(s), nullptr);
    transition->release();
}

// --- Colour layers -----------------------------------------------------------------------------

class ColorProbe : public KLLayerColor
{
public:
    using KLLayerColor::m_pSquareColors;
    using KLLayerColor::m_pSquareVertices;
};

// The using-declaration makes the protected corner colours public here, so the tests can read
// them.
class GradientProbe : public KLLayerGradient
{
public:
    using KLLayerGradient::m_pSquareColors;
};

void expectCorner(const klColor4F& actual, float r, float g, float b, float a)
{
    // A tolerance of 1e-4 allows for float rounding when byte values are turned into 0–1 floats.
    EXPECT_NEAR(actual.r, r, 1e-4f);
    EXPECT_NEAR(actual.g, g, 1e-4f);
    EXPECT_NEAR(actual.b, b, 1e-4f);
    EXPECT_NEAR(actual.a, a, 1e-4f);
}

TEST(LayerColor, CornersFollowColourOpacityAndContentSize)
{
    ColorProbe* l = new ColorProbe();
    // Alpha 128 becomes 128 / 255 ≈ 0.502 at each of the four corners.
    ASSERT_TRUE(l->initWithColor(klColor4BMake(255, 0, 0, 128)));
    EXPECT_TRUE(l->getContentSize().equals(KLDirector::sharedDirector()->getWinSize()));
    for (const klColor4F& corner : l->m_pSquareColors)
    {
        expectCorner(corner, 1, 0, 0, 128 / 255.0f);
    }
    EXPECT_EQ(l->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(l->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));

    // After the opacity change and then the colour change, each corner carries the latest colour
    // together with opacity 64, giving alpha 64 / 255 ≈ 0.251.
    l->setOpacity(64);
    l->setColor(klColor3BMake(0, 255, 0));
    for (const klColor4F& corner : l->m_pSquareColors)
    {
        expectCorner(corner, 0, 1, 0, 64 / 255.0f);
    }

    l->setContentSize(KLSize(30, 40));
    // Corner order (0, 0), (w, 0), (0, h), (w, h). The same index order is used for colours, which
    // the gradient weights below rely on.
    const float expected[4][2] = {{0, 0}, {30, 0}, {0, 40}, {30, 40}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(l->m_pSquareVertices[i].x, expected[i][0]);
        EXPECT_EQ(l->m_pSquareVertices[i].y, expected[i][1]);
    }

    // One visit of a lone colour layer adds exactly one draw call to the shared counter.
    const unsigned int draws = drawCallCounter;
    l->visit();
    EXPECT_EQ(drawCallCounter, draws + 1);
    l->release();
}

TEST(LayerColor, CreateGivesTheRequestedColourOverTheWindow)
{
    KLLayerColor* plain = KLLayerColor::create();
    ASSERT_NE(plain, nullptr);
    // create() with no colour gives a fully transparent layer.
    EXPECT_EQ(plain->getOpacity(), 0);
    EXPECT_EQ(plain->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));

    KLLayerColor* red = KLLayerColor::create(klColor4BMake(181, 220, 225, 255));
    // The byte channels are kept as given, and with no parent the displayed opacity equals the
    // layer's own.
    EXPECT_EQ(red->getColor().g, 220);
    EXPECT_EQ(red->getDisplayedOpacity(), 255);
    EXPECT_TRUE(red->getContentSize().equals(KLDirector::sharedDirector()->getWinSize()));
}

struct GradientCase
{
    const char* title;
    KLPoint vector;
    bool compressed;
    // Weight of the start colour at corners (0, 0), (w, 0), (0, h), (w, h).
    float k[4];
};

std::ostream& operator<<(std::ostream& os, const GradientCase& c)
{
    return os << c.title;
}

// The vector points from the start colour to the end colour. For example, (0, -1) puts full start
// weight on the top corners (indices 2 and 3). Uncompressed rightwards gives (1 + 1/√2) / 2 ≈
// 0.853553 at the left edge, and compression stretches that to 1. The diagonal already reaches 1
// and 0 at its far corners, so compression does not change it.
const GradientCase kGradientCases[] = {
    {"DownwardsEndsAtTheBottom", {0, -1}, true, {0, 0, 1, 1}},
    {"ZeroVectorDrawsTheStartColour", {0, 0}, true, {1, 1, 1, 1}},
    {"RightwardsCompressed", {1, 0}, true, {1, 0, 1, 0}},
    {"RightwardsUncompressed", {1, 0}, false, {0.853553f, 0.146447f, 0.853553f, 0.146447f}},
    {"DiagonalCompressed", {1, 1}, true, {1, 0.5f, 0.5f, 0}},
    {"DiagonalUncompressed", {1, 1}, false, {1, 0.5f, 0.5f, 0}},
};

class LayerGradient : public ::testing::TestWithParam<GradientCase>
{
};

TEST_P(LayerGradient, InterpolatesFromStartToEndAlongTheVector)
{
    const GradientCase& c = GetParam();
    GradientProbe* l = new GradientProbe();
    // Start is opaque red and end is opaque blue, so a corner with start weight k has colour (k,
    // 0, 1 − k, 1), as checked below.
    ASSERT_TRUE(l->initWithColor(klColor4BMake(255, 0, 0, 255), klColor4BMake(0, 0, 255, 255), c.vector));
    l->setCompressedInterpolation(c.compressed);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        expectCorner(l->m_pSquareColors[i], c.k[i], 0, 1 - c.k[i], 1);
    }
    l->release();
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerGradient, ::testing::ValuesIn(kGradientCases),
                         [](const ::testing::TestParamInfo<GradientCase>& info) { return info.param.title; });

TEST(LayerGradientOpacity, StartAndEndOpacityScaleWithTheLayerOpacity)
{
    GradientProbe* l = new GradientProbe();
    // The layer opacity starts at 255, and the start and end alphas are kept separately as 128 and
    // 0.
    ASSERT_TRUE(l->initWithColor(klColor4BMake(255, 0, 0, 128), klColor4BMake(0, 0, 255, 0)));
    EXPECT_EQ(l->getOpacity(), 255);
    EXPECT_EQ(l->getStartOpacity(), 128);
    // Index 2 is corner (0, h), which gets the start colour, and index 0 is (0, 0), which gets the
    // end colour.
    expectCorner(l->m_pSquareColors[2], 1, 0, 0, 128 / 255.0f);
    expectCorner(l->m_pSquareColors[0], 0, 0, 1, 0);

    // Opacity 51 is 0.2 of 255, so the start alpha becomes 128 × 0.2 / 255 ≈ 0.1004.
    l->setOpacity(51);
    expectCorner(l->m_pSquareColors[2], 1, 0, 0, 128 * 0.2f / 255.0f);

    l->setEndColor(klColor3BMake(0, 255, 0));
    l->setEndOpacity(255);
    // End opacity 255 scaled by the layer's 0.2 gives alpha 0.2 at the end corner.
    expectCorner(l->m_pSquareColors[0], 0, 1, 0, 0.2f);
    l->release();

    KLLayerGradient* black = KLLayerGradient::create();
    ASSERT_NE(black, nullptr);
    // create() points the gradient down, ends fully opaque and compresses the interpolation.
    EXPECT_EQ(black->getVector().y, -1.0f);
    EXPECT_EQ(black->getEndOpacity(), 255);
    EXPECT_TRUE(black->isCompressedInterpolation());
}

} // namespace
