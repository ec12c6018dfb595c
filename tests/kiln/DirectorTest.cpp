#include "kiln/core/KLDirector.h"

#include "kiln/actions/KLActionInterval.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/input/KLTouchDispatcher.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/nodes/KLScene.h"
#include "kiln/platform/KLApplication.h"
#include "kiln/platform/KLEGLViewProtocol.h"
#include "kiln/platform/klGLFrame.h"
#include "kiln/platform/linux/KLDirectorCaller.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace kiln;

namespace
{

class TestApplication : public KLApplication
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// A view without GL: it has a frame size and counts what the director asks of it.
class FakeView : public KLEGLViewProtocol
{
public:
    FakeView(float width, float height, bool* destroyed = nullptr) : m_destroyed(destroyed)
    {
        setFrameSize(width, height);
    }
    ~FakeView() override
    {
        if (m_destroyed != nullptr)
        {
            *m_destroyed = true;
        }
    }
    void end() override { ++ends; }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { ++swaps; }
    EGLTouchDelegate* touchDelegate() const { return m_touchDelegate.get(); }

    int ends = 0;
    int swaps = 0;

private:
    bool* m_destroyed;
};

// A scene that logs its lifecycle calls and visits as "name:event".
class RecordingScene : public KLScene
{
public:
    static RecordingScene* create(const std::string& name, std::vector<std::string>* log)
    {
        RecordingScene* scene = new RecordingScene(name, log);
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~RecordingScene() override { record("dealloc"); }

    void onEnter() override
    {
        record("onEnter");
        KLScene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record("onEnterTransitionDidFinish");
        KLScene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record("onExitTransitionDidStart");
        KLScene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        record("onExit");
        KLScene::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        KLScene::cleanup();
    }
    void visit() override
    {
        record("visit");
        KLScene::visit();
    }

private:
    RecordingScene(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void record(const char* event) { m_log->push_back(m_name + ":" + event); }

    std::string m_name;
    std::vector<std::string>* m_log;
};

class UpdateCounter : public KLObject
{
public:
    void update(float dt) override
    {
        ++updates;
        lastDt = dt;
    }
    int updates = 0;
    float lastDt = -1.0f;
};

std::vector<std::string>* s_glCalls = nullptr;

void recordViewport(int x, int y, int w, int h)
{
    s_glCalls->push_back("viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                         std::to_string(h));
}
void recordClearColor(float r, float g, float b, float a)
{
    char text[64];
    std::snprintf(text, sizeof(text), "clearColor %g %g %g %g", r, g, b, a);
    s_glCalls->push_back(text);
}
void recordClear(unsigned int mask)
{
    s_glCalls->push_back("clear " + std::to_string(mask));
}
void recordDepthTest(bool enabled)
{
    s_glCalls->push_back(enabled ? "depthTest on" : "depthTest off");
}

class DirectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_glCalls = &glCalls;
        klGLSetFrameCalls(KLGLFrameCalls{recordViewport, recordClearColor, recordClear, recordDepthTest});
        app = new TestApplication();
        caller = KLDirectorCaller::sharedDirectorCaller();
        caller->setVirtualClock(true);
        // Whatever an earlier test left behind goes: every test starts with a new director.
        KLDirector::sharedDirector()->purgeDirector();
        director = KLDirector::sharedDirector();
    }

    void TearDown() override
    {
        director->purgeDirector();
        delete view;
        caller->setVirtualClock(false);
        KLDirectorCaller::destroy();
        delete app;
        klGLSetFrameCalls(KLGLFrameCalls{nullptr, nullptr, nullptr, nullptr});
        s_glCalls = nullptr;
    }

    // Runs frames through the pump, as the platform does.
    void tick(unsigned int frames = 1) { ASSERT_EQ(caller->runMainLoop(frames), frames); }

    void attachView(float width, float height)
    {
        view = new FakeView(width, height);
        director->setOpenGLView(view);
    }

    TestApplication* app = nullptr;
    KLDirectorCaller* caller = nullptr;
    KLDirector* director = nullptr;
    FakeView* view = nullptr;
    std::vector<std::string> log;
    std::vector<std::string> glCalls;
};

TEST_F(DirectorTest, SceneSwitchHappensInTheNextFrameInLifecycleOrder)
{
    RecordingScene* a = RecordingScene::create("A", &log);
    director->runWithScene(a);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_FALSE(director->isSendCleanupToScene());

    tick();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(log, (std::vector<std::string>{"A:onEnter", "A:onEnterTransitionDidFinish", "A:visit"}));
    // The pool let go of its reference; the stack and the running scene hold one each.
    EXPECT_EQ(a->retainCount(), 2u);

    log.clear();
    RecordingScene* b = RecordingScene::create("B", &log);
    director->replaceScene(b);
    EXPECT_TRUE(director->isSendCleanupToScene());
    // The stack let go of A; it still runs this frame.
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(director->getRunningScene(), a);

    tick();
    // A's last reference goes with the switch, before B enters.
    EXPECT_EQ(log, (std::vector<std::string>{"A:onExitTransitionDidStart", "A:onExit", "A:cleanup", "A:dealloc",
                                             "B:onEnter", "B:onEnterTransitionDidFinish", "B:visit"}));
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(b->retainCount(), 2u);
}

TEST_F(DirectorTest, OnlyTheLastOfTwoReplacementsInOneFrameEnters)
{
    director->runWithScene(RecordingScene::create("A", &log));
    tick();
    log.clear();

    RecordingScene* c = RecordingScene::create("C", &log);
    director->replaceScene(RecordingScene::create("B", &log));
    director->replaceScene(c);
    tick();

    EXPECT_EQ(director->getRunningScene(), c);
    EXPECT_EQ(log, (std::vector<std::string>{"A:onExitTransitionDidStart", "A:onExit", "A:cleanup", "A:dealloc",
                                             "C:onEnter", "C:onEnterTransitionDidFinish", "C:visit", "B:dealloc"}));
}

TEST_F(DirectorTest, ReplaceSceneWithoutAnySceneStartsTheDirector)
{
    director->stopAnimation();
    RecordingScene* a = RecordingScene::create("A", &log);
    director->replaceScene(a);
    EXPECT_FALSE(director->isSendCleanupToScene());

    tick();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(log, (std::vector<std::string>{"A:onEnter", "A:onEnterTransitionDidFinish", "A:visit"}));
}

// A node that logs its lifecycle calls and its end as "name:event" and can run a hook once from its
// onExitTransitionDidStart, before the base call or after it.
class LeavingNode : public KLNode
{
public:
    LeavingNode(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    ~LeavingNode() override { record("dealloc"); }

    void onEnter() override
    {
        record("onEnter");
        KLNode::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record("onEnterTransitionDidFinish");
        KLNode::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record("onExitTransitionDidStart");
        runHook(true);
        KLNode::onExitTransitionDidStart();
        runHook(false);
    }
    void onExit() override
    {
        record("onExit");
        KLNode::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        KLNode::cleanup();
    }

    std::function<void()> hook;
    bool hookFirst = false;

private:
    void runHook(bool first)
    {
        if (hook && hookFirst == first)
        {
            // Taken out first: the hook may let go of this node.
            std::function<void()> once = std::move(hook);
            hook = nullptr;
            once();
        }
    }
    void record(const char* event) { m_log->push_back(m_name + ":" + event); }

    std::string m_name;
    std::vector<std::string>* m_log;
};

struct SceneSwitchCase
{
    const char* title;
    // The node goes into the next scene rather than away.
    bool carried;
    // It goes at the start of its onExitTransitionDidStart, before the base call.
    bool first;
};

std::ostream& operator<<(std::ostream& os, const SceneSwitchCase& c)
{
    return os << c.title;
}

const SceneSwitchCase kSceneSwitchCases[] = {
    {"PopupRemovesItselfFirst", false, true},
    {"PopupRemovesItself", false, false},
    {"OverlayMovesIntoTheNextSceneFirst", true, true},
    {"OverlayMovesIntoTheNextScene", true, false},
};

class NodeLeavingWithItsScene : public DirectorTest, public ::testing::WithParamInterface<SceneSwitchCase>
{
protected:
    // The events of one node, in order.
    std::vector<std::string> callsOf(const std::string& name) const
    {
        std::vector<std::string> calls;
        for (const std::string& entry : log)
        {
            if (entry.compare(0, name.size() + 1, name + ":") == 0)
            {
                calls.push_back(entry.substr(name.size() + 1));
            }
        }
        return calls;
    }
};

// A node W whose own onExitTransitionDidStart takes it out of the scene being replaced (a popup
// closing itself) or into the next scene (an overlay carried across) starts that leaving once,
// as do its child K and its sibling S: game code there (a save, a sound) runs once per leaving.
// K starts a move as it starts leaving: a popup's cleanup, which comes after the onExit of its
// whole subtree as on any scene change, stops it, and K goes with the popup; carried across,
// K moves on in the next scene.
TEST_P(NodeLeavingWithItsScene, EachNodeStartsEachLeavingOnce)
{
    const SceneSwitchCase& c = GetParam();
    KLScene* a = KLScene::create();
    LeavingNode* w = new LeavingNode("W", &log);
    LeavingNode* k = new LeavingNode("K", &log);
    LeavingNode* s = new LeavingNode("S", &log);
    w->addChild(k);
    a->addChild(w);
    a->addChild(s);
    for (KLNode* n : {w, k, s})
    {
        n->release();
    }
    director->runWithScene(a);
    tick();
    log.clear();

    KLScene* next = KLScene::create();
    w->hookFirst = c.first;
    if (c.carried)
    {
        w->hook = [w, next]
        {
            w->retain();
            w->removeFromParentAndCleanup(false);
            next->addChild(w);
            w->release();
        };
    }
    else
    {
        w->hook = [w] { w->removeFromParent(); };
    }
    k->hook = [k] { k->runAction(KLMoveBy::create(1.0f, KLPoint(10.0f, 0.0f))); };
    director->replaceScene(next);
    tick();

    const std::vector<std::string> gone = {"onExitTransitionDidStart", "onExit", "cleanup", "dealloc"};
    const std::vector<std::string> carriedAcross = {"onExitTransitionDidStart", "onExit", "onEnter",
                                                    "onEnterTransitionDidFinish"};
    EXPECT_EQ(callsOf("W"), c.carried ? carriedAcross : gone);
    EXPECT_EQ(callsOf("K"), c.carried ? carriedAcross : gone);
    EXPECT_EQ(callsOf("S"), gone);
    if (c.carried)
    {
        ASSERT_EQ(w->getParent(), next);
        EXPECT_TRUE(w->isRunning());
        // The move started after the switch's frame stepped the actions; its first step takes no time.
        tick(2);
        EXPECT_GT(k->getPositionX(), 0.0f);
        // Its next leaving starts once again.
        log.clear();
        director->replaceScene(KLScene::create());
        tick();
        EXPECT_EQ(callsOf("W"), gone);
        EXPECT_EQ(callsOf("K"), gone);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeLeavingWithItsScene, ::testing::ValuesIn(kSceneSwitchCases),
                         [](const ::testing::TestParamInfo<SceneSwitchCase>& info) { return info.param.title; });

TEST_F(DirectorTest, PauseSlowsTheLoopAndResumeRestoresItWithAZeroDelta)
{
    UpdateCounter* counter = new UpdateCounter();
    director->getScheduler()->scheduleUpdateForTarget(counter, 0, false);
    director->runWithScene(RecordingScene::create("A", &log));
    director->setAnimationInterval(1.0 / 30);
    EXPECT_EQ(caller->getInterval(), 2);
    tick();
    EXPECT_NEAR(director->getDeltaTime(), 1.0 / 30, 1e-5);
    EXPECT_EQ(counter->updates, 1);

    director->pause();
    director->pause(); // a second pause must not save 0.25 s as the interval to restore
    EXPECT_TRUE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    EXPECT_EQ(caller->getInterval(), 15);
    tick();
    EXPECT_NEAR(director->getDeltaTime(), 0.25, 1e-5);
    EXPECT_EQ(counter->updates, 1) << "the scheduler stands still while paused";
    EXPECT_EQ(director->getTotalFrames(), 2u) << "paused frames are still drawn";

    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    EXPECT_EQ(caller->getInterval(), 2);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    tick();
    EXPECT_NEAR(director->getDeltaTime(), 1.0 / 30, 1e-5) << "measured from the resume";
    EXPECT_EQ(counter->updates, 2);
    EXPECT_NEAR(counter->lastDt, 1.0 / 30, 1e-5);
    counter->release();
}

TEST_F(DirectorTest, StoppedDirectorNeitherDrawsNorDrainsThePool)
{
    director->runWithScene(RecordingScene::create("A", &log));
    tick();
    log.clear();

    director->stopAnimation();
    director->setAnimationInterval(1.0 / 30);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    EXPECT_EQ(caller->getInterval(), 1) << "a stopped director only stores the interval";

    KLObject* object = new KLObject();
    object->retain();
    object->autorelease();
    tick(3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_EQ(object->getAutoreleaseCount(), 1u);
    EXPECT_EQ(object->retainCount(), 2u);

    director->startAnimation();
    EXPECT_EQ(caller->getInterval(), 2);
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"A:visit"}));
    EXPECT_EQ(object->getAutoreleaseCount(), 0u) << "drained after the frame";
    EXPECT_EQ(object->retainCount(), 1u);
    object->release();
}

TEST_F(DirectorTest, PausedDirectorStaysPausedAcrossStopAndStart)
{
    director->runWithScene(RecordingScene::create("A", &log));
    director->pause();
    director->stopAnimation();
    director->startAnimation();
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(caller->getInterval(), 15);
    director->resume();
    EXPECT_EQ(caller->getInterval(), 1);
}

TEST_F(DirectorTest, EachFrameClearsThenPresentsThroughTheView)
{
    attachView(640, 1136);
    glCalls.clear();
    director->runWithScene(RecordingScene::create("A", &log));
    tick(2);
    EXPECT_EQ(glCalls, (std::vector<std::string>{"clear 16640", "clear 16640"}));
    EXPECT_EQ(view->swaps, 2);
    EXPECT_EQ(director->getTotalFrames(), 2u);
}

TEST_F(DirectorTest, AttachingAViewSetsWindowSizeGLDefaultsAndTouchDelegate)
{
    attachView(640, 1136);
    EXPECT_TRUE(director->getWinSize().equals(KLSize(640, 1136)));
    EXPECT_TRUE(director->getWinSizeInPixels().equals(KLSize(640, 1136)));
    EXPECT_TRUE(director->getVisibleSize().equals(KLSize(640, 1136)));
    EXPECT_TRUE(director->getVisibleOrigin().equals(KLPointZero));
    EXPECT_EQ(view->touchDelegate(), director->getTouchDispatcher());
    EXPECT_EQ(glCalls, (std::vector<std::string>{"depthTest off", "viewport 0 0 640 1136", "clearColor 0 0 0 1"}));

    // The same view again changes nothing; null is ignored.
    glCalls.clear();
    director->setOpenGLView(view);
    director->setOpenGLView(nullptr);
    EXPECT_TRUE(glCalls.empty());
    EXPECT_EQ(director->getOpenGLView(), view);

    // A view replaced by another is deleted.
    bool destroyed = false;
    FakeView* first = new FakeView(320, 480, &destroyed);
    director->setOpenGLView(first);
    EXPECT_TRUE(destroyed == false);
    view = new FakeView(100, 200);
    director->setOpenGLView(view);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(director->getWinSize().equals(KLSize(100, 200)));
}

TEST_F(DirectorTest, OrthographicProjectionMapsTheWindow)
{
    attachView(640, 1136);
    director->setProjection(kKLDirectorProjection2D);
    EXPECT_EQ(director->getProjection(), kKLDirectorProjection2D);

    kmMat4 projection;
    kmMat4 modelview;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    // Box 0..640 × 0..1136, depth -1024..1024 (column-major).
    const float expected[16] = {2.0f / 640, 0, 0, 0, 0, 2.0f / 1136, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(projection.mat[i], expected[i], 1e-6) << "element " << i;
        EXPECT_EQ(modelview.mat[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
    }
}

struct ConvertCase
{
    klDirectorProjection projection;
    KLPoint view;
    KLPoint gl;
};

void PrintTo(const ConvertCase& c, std::ostream* os)
{
    *os << (c.projection == kKLDirectorProjection2D ? "2D" : "3D") << " (" << c.view.x << "," << c.view.y << ")";
}

class DirectorConvertTest : public DirectorTest, public ::testing::WithParamInterface<ConvertCase>
{
};

TEST_P(DirectorConvertTest, ConvertToGLFlipsTheYAxis)
{
    const ConvertCase& c = GetParam();
    attachView(640, 1136);
    director->setProjection(c.projection);
    KLPoint gl = director->convertToGL(c.view);
    // The 3D way back goes through the depth of the z = 0 plane, which single precision holds
    // only roughly at this distance from the eye: a fraction of a point is expected there.
    const float tolerance = c.projection == kKLDirectorProjection2D ? 1e-3f : 1.0f;
    EXPECT_NEAR(gl.x, c.gl.x, tolerance);
    EXPECT_NEAR(gl.y, c.gl.y, tolerance);
}

INSTANTIATE_TEST_SUITE_P(Projections, DirectorConvertTest,
                         ::testing::Values(ConvertCase{kKLDirectorProjection2D, {0, 0}, {0, 1136}},
                                           ConvertCase{kKLDirectorProjection2D, {100, 200}, {100, 936}},
                                           ConvertCase{kKLDirectorProjection2D, {640, 1136}, {640, 0}},
                                           ConvertCase{kKLDirectorProjection3D, {0, 0}, {0, 1136}},
                                           ConvertCase{kKLDirectorProjection3D, {100, 200}, {100, 936}},
                                           ConvertCase{kKLDirectorProjection3D, {320, 568}, {320, 568}}));

TEST_F(DirectorTest, ConvertToGLWithoutAWindowGivesZero)
{
    EXPECT_TRUE(director->convertToGL(KLPoint(10, 20)).equals(KLPointZero));
}

class RecordingProjection : public KLDirectorDelegate
{
public:
    void updateProjection() override { ++calls; }
    int calls = 0;
};

TEST_F(DirectorTest, CustomProjectionAsksTheDelegateAndUnknownKindsKeepTheMatrices)
{
    attachView(640, 1136);
    director->setProjection(kKLDirectorProjection2D);
    kmMat4 before;
    kmGLGetMatrix(KM_GL_PROJECTION, &before);

    director->setProjection(kKLDirectorProjectionCustom); // no delegate: nothing
    RecordingProjection delegate;
    director->setDelegate(&delegate);
    director->setProjection(kKLDirectorProjectionCustom);
    EXPECT_EQ(delegate.calls, 1);

    director->setProjection(static_cast<klDirectorProjection>(7));
    EXPECT_EQ(director->getProjection(), static_cast<klDirectorProjection>(7));
    kmMat4 after;
    kmGLGetMatrix(KM_GL_PROJECTION, &after);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(after.mat[i], before.mat[i]);
    }
    director->setDelegate(nullptr);
}

TEST_F(DirectorTest, DefaultsComeFromTheConfiguration)
{
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(director->getProjection(), kKLDirectorProjection3D);
    EXPECT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_TRUE(director->getWinSize().equals(KLSizeZero));
    EXPECT_TRUE(director->getVisibleSize().equals(KLSizeZero));
    EXPECT_EQ(director->getRunningScene(), nullptr);
}

TEST(DirectorProjectionName, NamesMapToKindsAndAnythingElseKeepsTheFallback)
{
    struct Case
    {
        const char* name;
        klDirectorProjection expected;
    };
    const Case cases[] = {{"3d", kKLDirectorProjection3D},         {"2d", kKLDirectorProjection2D},
                          {"custom", kKLDirectorProjectionCustom}, {"2D", kKLDirectorProjection3D},
                          {"", kKLDirectorProjection3D},           {"3d ", kKLDirectorProjection3D},
                          {nullptr, kKLDirectorProjection3D}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(klProjectionForName(c.name, kKLDirectorProjectionDefault), c.expected)
            << (c.name != nullptr ? c.name : "(null)");
    }
}

TEST_F(DirectorTest, TypeInfoIsTheHashOfTheClassName)
{
    EXPECT_EQ(director->getClassTypeInfo(), 1252082947L);
    TypeInfo* info = director;
    EXPECT_EQ(info->getClassTypeInfo(), 1252082947L);
}

TEST_F(DirectorTest, PurgeEndsTheSceneAndTheViewAndANewDirectorStartsClean)
{
    attachView(640, 1136);
    director->runWithScene(RecordingScene::create("A", &log));
    tick();
    log.clear();

    director->purgeDirector();
    EXPECT_EQ(log, (std::vector<std::string>{"A:onExitTransitionDidStart", "A:onExit", "A:cleanup", "A:dealloc"}));
    EXPECT_EQ(view->ends, 1);

    director = KLDirector::sharedDirector();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getTotalFrames(), 0u);

    // The new director runs scenes as the first did.
    RecordingScene* b = RecordingScene::create("B", &log);
    director->runWithScene(b);
    tick();
    EXPECT_EQ(director->getRunningScene(), b);
}

TEST_F(DirectorTest, PumpStopsFromInsideATickAndSurvivesItsOwnDestruction)
{
    director->runWithScene(RecordingScene::create("A", &log));

    static KLDirectorCaller* s_caller = nullptr;
    s_caller = caller;
    caller->setRunLoopSource([] { s_caller->stop(); });
    EXPECT_EQ(caller->runMainLoop(10), 0u) << "a stop before the frame skips it";

    // Starting twice leaves one link: three ticks move the clock by three intervals.
    caller->setRunLoopSource(nullptr);
    caller->startMainLoop();
    caller->startMainLoop();
    kl_timeval before;
    getTimeOfDay(&before, nullptr);
    EXPECT_EQ(caller->runMainLoop(3), 3u);
    kl_timeval after;
    getTimeOfDay(&after, nullptr);
    EXPECT_EQ((after.tv_sec - before.tv_sec) * 1000000 + (after.tv_usec - before.tv_usec), 50000);

    // Destroyed between ticks, as the view's end does during a purge: the loop ends and the
    // pump goes afterwards.
    caller->setRunLoopSource([] { KLDirectorCaller::destroy(); });
    EXPECT_EQ(caller->runMainLoop(5), 0u);
    caller = KLDirectorCaller::sharedDirectorCaller();
    EXPECT_FALSE(caller->isLinked());
    EXPECT_EQ(caller->runMainLoop(5), 0u) << "nothing is linked";
    caller->setVirtualClock(true);
}

TEST_F(DirectorTest, RealClockPacesTicksToTheFrameInterval)
{
    caller->setVirtualClock(false);
    director->runWithScene(RecordingScene::create("A", &log));
    director->setAnimationInterval(1.0 / 30);
    kl_timeval start;
    getTimeOfDay(&start, nullptr);
    tick(3);
    kl_timeval end;
    getTimeOfDay(&end, nullptr);
    const double elapsed = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_usec - start.tv_usec) / 1e6;
    // Three ticks one interval apart, the first one interval after the link: never sooner.
    EXPECT_GE(elapsed, 3.0 / 30 - 0.002);
    EXPECT_GT(director->getDeltaTime(), 0.0f);
}

// The time each update of the scheduler was given, in order. The update of frame `slowFrame`
// (counted from 1) takes `slowMs` milliseconds, as a frame does on a machine slow to draw it.
class FrameTimes : public KLObject
{
public:
    void update(float dt) override
    {
        times.push_back(dt);
        if (static_cast<int>(times.size()) == slowFrame)
        {
            usleep(static_cast<useconds_t>(slowMs) * 1000);
        }
    }
    std::vector<float> times;
    int slowFrame = 0;
    int slowMs = 0;
};

// Another process stops this one a tenth of a second from now, for `ms`, then lets it go on.
// Returns that process, to be waited for.
pid_t stopSoon(int ms)
{
    const pid_t self = getpid();
    const pid_t stopper = fork();
    if (stopper == 0)
    {
        usleep(100 * 1000);
        kill(self, SIGSTOP);
        usleep(static_cast<useconds_t>(ms) * 1000);
        kill(self, SIGCONT);
        _exit(0);
    }
    return stopper;
}

struct LostTimeCase
{
    // Stopped by another process for that long, or busy that long in one frame.
    bool stopped;
    int ms;
};

// The director hands each frame all the time since the last one, as a display link does: a frame
// that takes long, as on a slow machine, and one after the process was stopped for a while
// (Ctrl-Z then fg, a SIGSTOP then a SIGCONT) alike. The game bounds what a frame moves its play
// by. Frames after a stop once got no time, which meant holding the continue signal blocked in
// every thread of every program that links the engine; before that, a slow frame got no time
// either, and a game whose every frame was that slow never moved.
TEST_F(DirectorTest, TheFrameAfterAStopOrASlowOneGetsAllItsTime)
{
    caller->setVirtualClock(false);
    director->runWithScene(RecordingScene::create("A", &log));
    director->setAnimationInterval(1.0 / 30);
    for (const LostTimeCase& c : {LostTimeCase{true, 250}, LostTimeCase{true, 1500}, LostTimeCase{false, 1000}})
    {
        FrameTimes* frames = new FrameTimes();
        director->getScheduler()->scheduleUpdateForTarget(frames, 0, false);
        tick(2);
        pid_t stopper = 0;
        if (c.stopped)
        {
            stopper = stopSoon(c.ms);
            ASSERT_GT(stopper, 0);
        }
        else
        {
            frames->slowFrame = 5;
            frames->slowMs = c.ms;
        }
        tick(30);
        if (stopper > 0)
        {
            waitpid(stopper, nullptr, 0);
        }
        director->getScheduler()->unscheduleUpdateForTarget(frames);
        const std::vector<float>& times = frames->times;
        ASSERT_EQ(times.size(), 32u) << c.ms;
        const float longest = *std::max_element(times.begin() + 2, times.end());
        EXPECT_GT(longest, c.ms / 1000.0f - 0.01f) << c.ms;
        EXPECT_EQ(std::count(times.begin() + 2, times.end(), 0.0f), 0) << c.ms;
        frames->release();
    }
}

volatile sig_atomic_t s_continues = 0;

void countContinue(int)
{
    s_continues = s_continues + 1;
}

bool continueBlocked()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    return sigismember(&blocked, SIGCONT) == 1;
}

// Whether a program started from here starts with the continue signal blocked: its "SigBlk" line
// in /proc, a mask in hexadecimal.
bool continueBlockedInAStartedProgram()
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        return true;
    }
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(fds[1], STDOUT_FILENO);
        execl("/bin/grep", "grep", "^SigBlk:", "/proc/self/status", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char line[128] = {};
    const ssize_t got = read(fds[0], line, sizeof line - 1);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    if (got <= 0)
    {
        return true;
    }
    const unsigned long long mask = std::strtoull(line + std::strlen("SigBlk:"), nullptr, 16);
    return (mask >> (SIGCONT - 1) & 1) != 0;
}

// A program that runs the engine keeps its signals as it set them: the continue signal is not
// blocked in its threads or in the programs it starts, and the handler it installs hears each
// continue while the frames run. The engine once held the continue blocked from before main in
// every thread, to learn of a stop, and took it away from the program.
TEST_F(DirectorTest, TheEngineLeavesTheProgramsSignalsAlone)
{
    bool threadBlocked = true;
    std::thread([&] { threadBlocked = continueBlocked(); }).join();
    EXPECT_FALSE(continueBlocked());
    EXPECT_FALSE(threadBlocked);
    EXPECT_FALSE(continueBlockedInAStartedProgram());

    struct sigaction mine = {};
    mine.sa_handler = countContinue;
    sigemptyset(&mine.sa_mask);
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGCONT, &mine, &before), 0);
    s_continues = 0;
    caller->setVirtualClock(false);
    director->runWithScene(RecordingScene::create("A", &log));
    director->setAnimationInterval(1.0 / 30);
    const pid_t stopper = stopSoon(100);
    ASSERT_GT(stopper, 0);
    tick(15);
    waitpid(stopper, nullptr, 0);
    // The handler may run on any thread, a moment after the process goes on.
    for (int i = 0; i < 100 && s_continues == 0; ++i)
    {
        usleep(10 * 1000);
    }
    EXPECT_EQ(s_continues, 1);
    sigaction(SIGCONT, &before, nullptr);
}

} // namespace
