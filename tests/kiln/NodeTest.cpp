#include "kiln/actions/KLAction.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/gl/KLCamera.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/nodes/KLComponent.h"
#include "kiln/nodes/KLGrid.h"
#include "kiln/nodes/KLNode.h"
#include "kiln/nodes/KLNodeRGBA.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace kiln;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{

using Log = std::vector<std::string>;

// Logs its lifecycle calls and draws as "<name>.<call>" and can run a hook from its draw.
class RecNode : public KLNode
{
public:
    RecNode(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    ~RecNode() override { record("dtor"); }

    void onEnter() override
    {
        record("enter");
        runHook("enter", true);
        KLNode::onEnter();
        runHook("enter", false);
    }
    void onEnterTransitionDidFinish() override
    {
        record("enterDone");
        runHook("enterDone", true);
        KLNode::onEnterTransitionDidFinish();
        runHook("enterDone", false);
    }
    void onExitTransitionDidStart() override
    {
        record("exitStart");
        runHook("exitStart", true);
        KLNode::onExitTransitionDidStart();
        runHook("exitStart", false);
    }
    void onExit() override
    {
        record("exit");
        runHook("exit", true);
        KLNode::onExit();
        runHook("exit", false);
    }
    void cleanup() override
    {
        record("cleanup");
        runHook("cleanup", true);
        KLNode::cleanup();
        runHook("cleanup", false);
    }
    void draw() override
    {
        record("draw");
        kmGLGetMatrix(KM_GL_MODELVIEW, &drawMatrix);
        if (onDraw)
        {
            onDraw();
        }
    }
    void update(float dt) override
    {
        record("update");
        KLNode::update(dt);
    }
    void tick(float /*dt*/) { record("tick"); }

    std::function<void()> onDraw;
    kmMat4 drawMatrix{};
    // Runs once, at the end of the named lifecycle call ("enter", "exit", ...), or at its start, before the base
    // call, when `hookFirst` is set.
    std::string hookOn;
    std::function<void()> hook;
    bool hookFirst = false;

    using KLNode::m_bInverseDirty;
    using KLNode::m_bTransformDirty;

private:
    void runHook(const char* what, bool first)
    {
        if (hook && hookOn == what && hookFirst == first)
        {
            // Taken out first: the hook may destroy this node.
            std::function<void()> once = std::move(hook);
            hook = nullptr;
            once();
        }
    }

    void record(const char* what)
    {
        if (m_log != nullptr)
        {
            m_log->push_back(m_name + "." + what);
        }
    }

    std::string m_name;
    Log* m_log;
};

// The names of the log entries that end in ".draw", in order.
std::vector<std::string> drawOrder(const Log& log)
{
    std::vector<std::string> names;
    for (const std::string& entry : log)
    {
        const std::string suffix = ".draw";
        if (entry.size() > suffix.size() && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
        {
            names.push_back(entry.substr(0, entry.size() - suffix.size()));
        }
    }
    return names;
}

// Steps the director's scheduler, which also steps the action manager.
void tickScheduler(float dt = 0.1f)
{
    KLDirector::sharedDirector()->getScheduler()->update(dt);
}

class NodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
    }

    // A node owned by the fixture; released at the end of the test.
    RecNode* node(const std::string& name)
    {
        RecNode* n = new RecNode(name, &log);
        owned.push_back(n);
        return n;
    }

    void TearDown() override
    {
        for (RecNode* n : owned)
        {
            n->release();
        }
    }

    Log log;
    std::vector<RecNode*> owned;
};

// --- Children order ------------------------------------------------------------------------------

// One step of a children-order scenario on parent "P".
struct OrderStep
{
    enum Kind
    {
        Add,     // add child `name` at z
        Reorder, // parent's reorderChild(name, z)
        SetZ,    // child's setZOrder(z)
        Visit,   // visit the parent; the expected draw order follows
    } kind;
    std::string name;
    int z;
    std::vector<std::string> drawn;
};

struct OrderCase
{
    const char* title;
    std::vector<OrderStep> steps;
};

std::ostream& operator<<(std::ostream& os, const OrderCase& c)
{
    return os << c.title;
}

const OrderCase kOrderCases[] = {
    {"EqualZKeepsOrderOfAddition",
     {{OrderStep::Add, "A", 0, {}}, {OrderStep::Add, "B", 0, {}}, {OrderStep::Visit, "", 0, {"P", "A", "B"}}}},
    {"ReorderToTheSameZMovesBehindItsEquals",
     {{OrderStep::Add, "A", 0, {}},
      {OrderStep::Add, "B", 0, {}},
      {OrderStep::Reorder, "A", 0, {}},
      {OrderStep::Visit, "", 0, {"P", "B", "A"}}}},
    {"NegativeZDrawsBeforeTheParentZeroAfter",
     {{OrderStep::Add, "A", 0, {}}, {OrderStep::Add, "B", -1, {}}, {OrderStep::Visit, "", 0, {"B", "P", "A"}}}},
    {"SortsByZThenArrival",
     {{OrderStep::Add, "A", 2, {}},
      {OrderStep::Add, "B", -3, {}},
      {OrderStep::Add, "C", 1, {}},
      {OrderStep::Add, "D", -3, {}},
      {OrderStep::Visit, "", 0, {"B", "D", "P", "C", "A"}}}},
    {"SetZOrderTakesEffectAtTheNextVisit",
     {{OrderStep::Add, "A", 0, {}},
      {OrderStep::Add, "B", 1, {}},
      {OrderStep::Visit, "", 0, {"P", "A", "B"}},
      {OrderStep::SetZ, "A", 2, {}},
      {OrderStep::Visit, "", 0, {"P", "B", "A"}},
      {OrderStep::SetZ, "A", -1, {}},
      {OrderStep::Visit, "", 0, {"A", "P", "B"}}}},
};

class NodeOrder : public NodeTest, public ::testing::WithParamInterface<OrderCase>
{
};

TEST_P(NodeOrder, DrawsChildrenInZThenArrivalOrder)
{
    RecNode* parent = node("P");
    std::map<std::string, RecNode*> children;
    for (const OrderStep& step : GetParam().steps)
    {
        switch (step.kind)
        {
        case OrderStep::Add:
            children[step.name] = node(step.name);
            parent->addChild(children[step.name], step.z);
            break;
        case OrderStep::Reorder:
            parent->reorderChild(children[step.name], step.z);
            break;
        case OrderStep::SetZ:
            children[step.name]->setZOrder(step.z);
            break;
        case OrderStep::Visit:
            log.clear();
            parent->visit();
            EXPECT_THAT(drawOrder(log), ElementsAreArray(step.drawn));
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeOrder, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.title; });

TEST_F(NodeTest, InvisibleNodeDrawsNothingAndKeepsItsArrivalStamp)
{
    RecNode* root = node("R");
    RecNode* hidden = node("H");
    RecNode* inner = node("I");
    root->addChild(hidden);
    hidden->addChild(inner);
    const unsigned int innerStamp = inner->getOrderOfArrival();
    hidden->setVisible(false);

    root->visit();

    EXPECT_THAT(drawOrder(log), ElementsAre("R"));
    // A visited node's stamp is reset, so siblings added later at the same z sort after it.
    EXPECT_NE(hidden->getOrderOfArrival(), 0u);
    EXPECT_EQ(inner->getOrderOfArrival(), innerStamp);
    EXPECT_EQ(root->getOrderOfArrival(), 0u);
}

TEST_F(NodeTest, ChildrenAddedDuringTheVisitAreVisitedInTheSamePass)
{
    RecNode* parent = node("P");
    RecNode* a = node("A");
    RecNode* late = node("L");
    parent->addChild(a);
    a->onDraw = [&] { parent->addChild(late); };

    parent->visit();

    EXPECT_THAT(drawOrder(log), ElementsAre("P", "A", "L"));
}

TEST_F(NodeTest, TagLookupAndRemovalByTag)
{
    RecNode* parent = node("P");
    RecNode* a = node("A");
    RecNode* b = node("B");
    parent->addChild(a, 0, 7);
    parent->addChild(b, 0, 7);

    EXPECT_EQ(parent->getChildByTag(7), a);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), b);
    parent->removeChildByTag(99); // nothing
    EXPECT_EQ(parent->getChildrenCount(), 1u);
}

// --- Refused additions -------------------------------------------------------------------------

struct RefusedCase
{
    const char* title;
    // Builds the tree: root <- mid <- leaf, plus "other" with no parent; returns (parent, child).
    std::function<std::pair<KLNode*, KLNode*>(KLNode* root, KLNode* mid, KLNode* leaf, KLNode* other)> pick;
};

std::ostream& operator<<(std::ostream& os, const RefusedCase& c)
{
    return os << c.title;
}

const RefusedCase kRefusedCases[] = {
    {"NullChild", [](KLNode*, KLNode*, KLNode*, KLNode* other) { return std::make_pair(other, nullptr); }},
    {"ChildOfAnotherParent", [](KLNode*, KLNode*, KLNode* leaf, KLNode* other) { return std::make_pair(other, leaf); }},
    {"ChildAddedTwice", [](KLNode*, KLNode* mid, KLNode* leaf, KLNode*) { return std::make_pair(mid, leaf); }},
    {"NodeToItself", [](KLNode*, KLNode*, KLNode*, KLNode* other) { return std::make_pair(other, other); }},
    {"AncestorToDescendant", [](KLNode* root, KLNode*, KLNode* leaf, KLNode*) { return std::make_pair(leaf, root); }},
};

class NodeRefusedAdd : public NodeTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(NodeRefusedAdd, LeavesTheTreeUntouched)
{
    RecNode* root = node("R");
    RecNode* mid = node("M");
    RecNode* leaf = node("L");
    RecNode* other = node("O");
    root->addChild(mid);
    mid->addChild(leaf);
    root->onEnter();
    log.clear();

    auto [parent, child] = GetParam().pick(root, mid, leaf, other);
    const unsigned int childRefs = child != nullptr ? child->retainCount() : 0;
    parent->addChild(child, 3, 42);
    parent->addChild(child, 3);
    parent->addChild(child);

    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(mid->getParent(), root);
    EXPECT_EQ(leaf->getParent(), mid);
    EXPECT_EQ(other->getParent(), nullptr);
    EXPECT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(mid->getChildrenCount(), 1u);
    EXPECT_EQ(leaf->getChildrenCount(), 0u);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    if (child != nullptr)
    {
        EXPECT_EQ(child->retainCount(), childRefs);
        EXPECT_NE(child->getTag(), 42);
    }
    root->onExit();
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeRefusedAdd, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.title; });

// --- Lifecycle ---------------------------------------------------------------------------------

TEST_F(NodeTest, EnterExitAndCleanupReachTheSubtreeInOrder)
{
    RecNode* root = node("R");
    RecNode* child = new RecNode("C", &log);
    RecNode* grandchild = new RecNode("G", &log);
    child->addChild(grandchild);
    grandchild->release();

    root->onEnter();
    root->onEnterTransitionDidFinish();
    log.clear();

    // A child added to a running parent enters at once.
    root->addChild(child);
    child->release();
    EXPECT_TRUE(child->isRunning());
    EXPECT_TRUE(grandchild->isRunning());
    EXPECT_THAT(log, ElementsAre("C.enter", "G.enter", "C.enterDone", "G.enterDone"));

    log.clear();
    root->removeChild(child, true);
    EXPECT_THAT(log, ElementsAre("C.exitStart", "G.exitStart", "C.exit", "G.exit", "C.cleanup", "G.cleanup", "C.dtor",
                                 "G.dtor"));
}

TEST_F(NodeTest, OnEnterSkipsChildrenThatAreAlreadyRunning)
{
    RecNode* root = node("R");
    RecNode* a = node("A");
    root->addChild(a);
    a->onEnter();
    log.clear();

    root->onEnter();

    EXPECT_THAT(log, ElementsAre("R.enter"));
}

TEST_F(NodeTest, RemoveAllChildrenLeavesEachChildThenReleasesThem)
{
    RecNode* root = node("R");
    for (const char* name : {"A", "B"})
    {
        RecNode* child = new RecNode(name, &log);
        root->addChild(child);
        child->release();
    }
    root->onEnter();
    log.clear();

    root->removeAllChildrenWithCleanup(false);

    EXPECT_THAT(log, ElementsAre("A.exitStart", "A.exit", "B.exitStart", "B.exit", "B.dtor", "A.dtor"));
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(NodeTest, RemovalWithoutCleanupKeepsTimersPausedUntilTheChildEntersAgain)
{
    RecNode* root = node("R");
    RecNode* child = node("C");
    root->onEnter();
    root->addChild(child);
    child->scheduleUpdate();
    child->schedule(schedule_selector(RecNode::tick));
    tickScheduler(); // a new timer starts counting at its first update

    log.clear();
    tickScheduler();
    EXPECT_THAT(log, ElementsAre("C.update", "C.tick"));

    root->removeChild(child, false);
    log.clear();
    tickScheduler();
    EXPECT_THAT(log, IsEmpty());

    root->addChild(child);
    log.clear();
    tickScheduler();
    EXPECT_THAT(log, ElementsAre("C.update", "C.tick"));

    root->removeChild(child, true);
    root->addChild(child);
    log.clear();
    tickScheduler();
    EXPECT_THAT(log, IsEmpty());
    root->onExit();
}

TEST_F(NodeTest, SchedulesMadeBeforeEnteringArePausedUntilOnEnter)
{
    RecNode* n = node("N");
    n->scheduleUpdate();
    tickScheduler();
    EXPECT_THAT(log, IsEmpty());

    n->onEnter();
    log.clear();
    tickScheduler();
    EXPECT_THAT(log, ElementsAre("N.update"));

    n->unschedule(nullptr); // ignored
    n->unscheduleUpdate();
    log.clear();
    tickScheduler();
    EXPECT_THAT(log, IsEmpty());
    n->onExit();
}

// Counts its frame steps; never finishes.
class CountingAction : public KLAction
{
public:
    bool isDone() override { return false; }
    void step(float /*dt*/) override { ++steps; }
    int steps = 0;
};

TEST_F(NodeTest, ActionsRunOnlyWhileTheNodeRunsAndStopWithCleanup)
{
    RecNode* n = node("N");
    CountingAction* action = new CountingAction();
    EXPECT_EQ(n->runAction(action), action);

    tickScheduler();
    EXPECT_EQ(action->steps, 0);

    n->onEnter();
    tickScheduler();
    EXPECT_EQ(action->steps, 1);

    n->onExit();
    tickScheduler();
    EXPECT_EQ(action->steps, 1);

    n->onEnter();
    n->cleanup();
    tickScheduler();
    EXPECT_EQ(action->steps, 1);
    EXPECT_EQ(action->retainCount(), 1u); // the manager let go of it
    action->release();
    n->onExit();
}

// --- Removal while visiting --------------------------------------------------------------------

TEST_F(NodeTest, ChildRemovedDuringItsOwnDrawLivesUntilItsVisitEnds)
{
    RecNode* parent = node("P");
    RecNode* child = new RecNode("C", &log);
    RecNode* grandchild = new RecNode("G", &log);
    child->addChild(grandchild);
    grandchild->release();
    parent->addChild(child);
    child->release(); // the parent holds the only reference
    child->onDraw = [child] { child->removeFromParent(); };

    parent->visit();

    EXPECT_THAT(log, ElementsAre("P.draw", "C.draw", "C.cleanup", "G.cleanup", "G.draw", "C.dtor", "G.dtor"));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTest, SiblingsRemovedDuringAVisitAreNotVisitedAfterwards)
{
    RecNode* parent = node("P");
    RecNode* a = new RecNode("A", &log);
    RecNode* b = new RecNode("B", &log);
    parent->addChild(a);
    parent->addChild(b);
    a->release();
    b->release();
    a->onDraw = [parent] { parent->removeAllChildren(); };

    parent->visit();

    EXPECT_THAT(drawOrder(log), ElementsAre("P", "A"));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

struct VisitChangeCase
{
    const char* title;
    // Whose draw changes the children: the parent P, or one of its children N (z -1), A, B, C and D (z 0).
    const char* drawer;
    // What the draw does, in order: "-X" removes child X with cleanup, "^X" brings X to the front (retains it,
    // removes it without cleanup and adds it again), "+X" adds a new child X at z 0, "~" pushes an opacity and a
    // colour over P's children, as a draw that fades P does.
    std::vector<std::string> changes;
    // The nodes drawn, in order: every child still in P when its turn comes, once.
    std::vector<std::string> drawn;
};

// A draw that takes children out of its parent, itself or others, moves them or adds new ones, costs no child
// still there its draw in the same visit, and draws none twice.
TEST_F(NodeTest, ADrawThatRemovesChildrenSkipsNoneStillThere)
{
    const VisitChangeCase cases[] = {
        {"B removes itself", "B", {"-B"}, {"N", "P", "A", "B", "C", "D"}},
        {"B removes the one before", "B", {"-A"}, {"N", "P", "A", "B", "C", "D"}},
        {"B removes itself and the one before", "B", {"-A", "-B"}, {"N", "P", "A", "B", "C", "D"}},
        {"B removes the one after", "B", {"-C"}, {"N", "P", "A", "B", "D"}},
        {"B removes itself and the one after", "B", {"-B", "-C"}, {"N", "P", "A", "B", "D"}},
        {"B removes the one before and the one after", "B", {"-A", "-C"}, {"N", "P", "A", "B", "D"}},
        {"N removes itself", "N", {"-N"}, {"N", "P", "A", "B", "C", "D"}},
        {"P removes the one behind it", "P", {"-N"}, {"N", "P", "A", "B", "C", "D"}},
        {"P removes the first in front of it", "P", {"-A"}, {"N", "P", "B", "C", "D"}},
        {"P removes the one behind it and the first in front", "P", {"-N", "-A"}, {"N", "P", "B", "C", "D"}},
        {"B brings itself to the front", "B", {"^B"}, {"N", "P", "A", "B", "C", "D"}},
        {"B brings the one after to the front", "B", {"^C"}, {"N", "P", "A", "B", "D", "C"}},
        {"B brings the one before to the front", "B", {"^A"}, {"N", "P", "A", "B", "C", "D"}},
        {"N brings itself to the front", "N", {"^N"}, {"N", "P", "A", "B", "C", "D"}},
        {"P brings the first in front of it to the front", "P", {"^A"}, {"N", "P", "B", "C", "D", "A"}},
        {"B adds one", "B", {"+X"}, {"N", "P", "A", "B", "C", "D", "X"}},
        // The pushes reach the children drawn already without unmarking them for the visit.
        {"B fades its parent and brings the one before to the front", "B", {"~", "^A"}, {"N", "P", "A", "B", "C", "D"}},
        // B ends where it stood, with a newcomer before it.
        {"D removes one before it, adds one and brings itself to the front",
         "D",
         {"-A", "+X", "^D"},
         {"N", "P", "A", "B", "C", "D", "X"}},
    };
    for (const VisitChangeCase& c : cases)
    {
        log.clear();
        RecNode* parent = node("P");
        std::map<std::string, RecNode*> nodes = {{"P", parent}};
        for (const char* name : {"N", "A", "B", "C", "D"})
        {
            RecNode* child = new RecNode(name, &log);
            parent->addChild(child, std::string(name) == "N" ? -1 : 0);
            child->release();
            nodes[name] = child;
        }
        const std::vector<std::string> changes = c.changes;
        Log* drawLog = &log;
        nodes[c.drawer]->onDraw = [parent, nodes, changes, drawLog]
        {
            for (const std::string& change : changes)
            {
                const std::string name = change.substr(1);
                if (change[0] == '~')
                {
                    rgba::pushOpacityToChildren(parent->getChildren(), 128);
                    rgba::pushColorToChildren(parent->getChildren(), klColor3BMake(128, 128, 128));
                    continue;
                }
                if (change[0] == '+')
                {
                    RecNode* added = new RecNode(name, drawLog);
                    parent->addChild(added);
                    added->release();
                    continue;
                }
                RecNode* child = nodes.at(name);
                child->retain();
                parent->removeChild(child, change[0] == '-');
                if (change[0] == '^')
                {
                    parent->addChild(child);
                }
                child->release();
            }
        };
        const auto count = [&c](char kind) {
            return std::count_if(c.changes.begin(), c.changes.end(),
                                 [kind](const std::string& s) { return s[0] == kind; });
        };

        parent->visit();

        EXPECT_EQ(drawOrder(log), c.drawn) << c.title;
        EXPECT_EQ(parent->getChildrenCount(), 5u - count('-') + count('+')) << c.title;
    }
}

// --- Children that change the tree from their lifecycle calls ---------------------------------

// Whom the middle child B removes, without cleanup, at the end of its own lifecycle call.
enum class Removal
{
    Itself,
    TheOneBefore,
    TheOneAfter,
    AllOfThem,
};

struct LifecycleCase
{
    const char* title;
    // The call B removes someone from: "enter", "enterDone", "exitStart", "exit" or "cleanup".
    const char* call;
    Removal removal;
    // Every such call the children A, B and C receive, in order. A running child that is removed
    // gets its own exit calls from the removal, the exit-transition call only while P still runs
    // and only if it has not had it since it entered.
    std::vector<std::string> calls;
    // B removes someone at the start of its call, before the base call, instead of at its end.
    bool first = false;
};

std::ostream& operator<<(std::ostream& os, const LifecycleCase& c)
{
    return os << c.title;
}

const LifecycleCase kLifecycleCases[] = {
    {"EnterRemovesItself", "enter", Removal::Itself, {"A", "B", "C"}},
    {"EnterRemovesTheOneBefore", "enter", Removal::TheOneBefore, {"A", "B", "C"}},
    {"EnterRemovesTheOneAfter", "enter", Removal::TheOneAfter, {"A", "B"}},
    {"EnterRemovesAll", "enter", Removal::AllOfThem, {"A", "B"}},
    {"EnterDoneRemovesItself", "enterDone", Removal::Itself, {"A", "B", "C"}},
    {"EnterDoneRemovesTheOneBefore", "enterDone", Removal::TheOneBefore, {"A", "B", "C"}},
    {"EnterDoneRemovesTheOneAfter", "enterDone", Removal::TheOneAfter, {"A", "B"}},
    {"EnterDoneRemovesAll", "enterDone", Removal::AllOfThem, {"A", "B"}},
    {"ExitStartRemovesItself", "exitStart", Removal::Itself, {"A", "B", "C"}},
    {"ExitStartRemovesTheOneBefore", "exitStart", Removal::TheOneBefore, {"A", "B", "C"}},
    {"ExitStartRemovesTheOneAfter", "exitStart", Removal::TheOneAfter, {"A", "B", "C"}},
    {"ExitStartRemovesAll", "exitStart", Removal::AllOfThem, {"A", "B", "C"}},
    {"ExitStartRemovesItselfFirst", "exitStart", Removal::Itself, {"A", "B", "C"}, true},
    {"ExitStartRemovesTheOneBeforeFirst", "exitStart", Removal::TheOneBefore, {"A", "B", "C"}, true},
    {"ExitStartRemovesTheOneAfterFirst", "exitStart", Removal::TheOneAfter, {"A", "B", "C"}, true},
    {"ExitStartRemovesAllFirst", "exitStart", Removal::AllOfThem, {"A", "B", "C"}, true},
    {"ExitRemovesItself", "exit", Removal::Itself, {"A", "B", "C"}},
    {"ExitRemovesTheOneBefore", "exit", Removal::TheOneBefore, {"A", "B", "C"}},
    {"ExitRemovesTheOneAfter", "exit", Removal::TheOneAfter, {"A", "B", "C"}},
    {"ExitRemovesAll", "exit", Removal::AllOfThem, {"A", "B", "C"}},
    {"ExitRemovesItselfFirst", "exit", Removal::Itself, {"A", "B", "C"}, true},
    {"ExitRemovesTheOneBeforeFirst", "exit", Removal::TheOneBefore, {"A", "B", "C"}, true},
    {"ExitRemovesTheOneAfterFirst", "exit", Removal::TheOneAfter, {"A", "B", "C"}, true},
    {"ExitRemovesAllFirst", "exit", Removal::AllOfThem, {"A", "B", "C"}, true},
    {"CleanupRemovesItself", "cleanup", Removal::Itself, {"A", "B", "C"}},
    {"CleanupRemovesTheOneBefore", "cleanup", Removal::TheOneBefore, {"A", "B", "C"}},
    {"CleanupRemovesTheOneAfter", "cleanup", Removal::TheOneAfter, {"A", "B"}},
    {"CleanupRemovesAll", "cleanup", Removal::AllOfThem, {"A", "B"}},
};

const char* const kChildNames[] = {"A", "B", "C"};

// A running root R; P with the children A, B and C, each with a timer, held by P alone. The
// nodes use a scheduler of their own, so that the nodes left scheduled go with the test.
class NodeFamily : public NodeTest
{
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        root = scheduled(node("R"));
        parent = scheduled(node("P"));
        root->onEnter();
        for (const char* name : kChildNames)
        {
            RecNode* child = scheduled(new RecNode(name, &log));
            child->schedule(schedule_selector(RecNode::tick));
            parent->addChild(child);
            child->release();
            children.push_back(child);
        }
    }

    void TearDown() override
    {
        scheduler->unscheduleAll();
        scheduler->release();
        NodeTest::TearDown();
    }

    RecNode* scheduled(RecNode* n)
    {
        n->setScheduler(scheduler);
        return n;
    }

    std::function<void()> removal(Removal which)
    {
        RecNode* a = children[0];
        RecNode* b = children[1];
        RecNode* c = children[2];
        switch (which)
        {
        case Removal::Itself:
            return [this, b] { parent->removeChild(b, false); };
        case Removal::TheOneBefore:
            return [this, a] { parent->removeChild(a, false); };
        case Removal::TheOneAfter:
            return [this, c] { parent->removeChild(c, false); };
        case Removal::AllOfThem:
            return [this] { parent->removeAllChildrenWithCleanup(false); };
        }
        return nullptr;
    }

    // The names of the children that received `call`, in order.
    std::vector<std::string> receivers(const std::string& call) const
    {
        std::vector<std::string> names;
        for (const std::string& entry : log)
        {
            for (const char* name : kChildNames)
            {
                if (entry == std::string(name) + "." + call)
                {
                    names.push_back(name);
                }
            }
        }
        return names;
    }

    // The children whose timers fire in a frame, in P or not; a new timer starts counting at its first.
    std::vector<std::string> tickingChildren()
    {
        scheduler->update(0.1f);
        log.clear();
        scheduler->update(0.1f);
        return receivers("tick");
    }

    // The names of P's children, in order.
    std::vector<std::string> namesOfTheChildren() const
    {
        std::vector<std::string> names;
        KLObject* object = nullptr;
        KLARRAY_FOREACH(parent->getChildren(), object)
        {
            for (size_t i = 0; i < children.size(); ++i)
            {
                if (children[i] == object)
                {
                    names.push_back(kChildNames[i]);
                }
            }
        }
        return names;
    }

    KLScheduler* scheduler = new KLScheduler();
    RecNode* root = nullptr;
    RecNode* parent = nullptr;
    std::vector<RecNode*> children;
};

class NodeLifecycleWalk : public NodeFamily, public ::testing::WithParamInterface<LifecycleCase>
{
};

TEST_P(NodeLifecycleWalk, EachChildStillThereAtItsTurnGetsTheCallOnce)
{
    const LifecycleCase& c = GetParam();
    const std::string call = c.call;
    const bool entering = call == "enter" || call == "enterDone";
    if (!entering)
    {
        root->addChild(parent);
    }
    log.clear();
    children[1]->hookOn = call;
    children[1]->hook = removal(c.removal);
    children[1]->hookFirst = c.first;

    if (entering)
    {
        root->addChild(parent);
    }
    else
    {
        root->removeChild(parent, call == "cleanup");
    }

    EXPECT_EQ(receivers(call), c.calls);
    // The children run exactly while they are in P and P runs: one removed on the way has left.
    EXPECT_EQ(tickingChildren(), entering ? namesOfTheChildren() : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeLifecycleWalk, ::testing::ValuesIn(kLifecycleCases),
                         [](const ::testing::TestParamInfo<LifecycleCase>& info) { return info.param.title; });

struct RemoveAllCase
{
    const char* title;
    // Whom B removes, without cleanup, at the end of the onExit its parent's removeAllChildren gives it.
    Removal removal;
    // Every onExit A, B and C receive, in order.
    std::vector<std::string> exits;
};

std::ostream& operator<<(std::ostream& os, const RemoveAllCase& c)
{
    return os << c.title;
}

const RemoveAllCase kRemoveAllCases[] = {
    {"ItRemovesItself", Removal::Itself, {"A", "B", "C"}},
    {"ItRemovesTheOneBefore", Removal::TheOneBefore, {"A", "B", "C"}},
    {"ItRemovesTheOneAfter", Removal::TheOneAfter, {"A", "B", "C"}},
    {"ItRemovesAll", Removal::AllOfThem, {"A", "B", "C"}},
};

class NodeRemoveAllWalk : public NodeFamily, public ::testing::WithParamInterface<RemoveAllCase>
{
};

TEST_P(NodeRemoveAllWalk, EachChildStillThereAtItsTurnLeavesOnce)
{
    const RemoveAllCase& c = GetParam();
    root->addChild(parent);
    log.clear();
    children[1]->hookOn = "exit";
    children[1]->hook = removal(c.removal);

    parent->removeAllChildrenWithCleanup(true);

    EXPECT_EQ(receivers("exit"), c.exits);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeRemoveAllWalk, ::testing::ValuesIn(kRemoveAllCases),
                         [](const ::testing::TestParamInfo<RemoveAllCase>& info) { return info.param.title; });

// A running child whose exit calls remove it again, while its removal is giving it them, gets
// each once and leaves once: the removal it started is the one that ends.
TEST_F(NodeFamily, AChildRemovedAgainFromItsOwnExitCallsGetsThemOnce)
{
    for (const char* call : {"exitStart", "exit"})
    {
        for (bool cleanup : {false, true})
        {
            RecNode* b = children[1];
            b->retain();
            root->addChild(parent);
            log.clear();
            b->hookOn = call;
            b->hook = [b] { b->removeFromParentAndCleanup(false); };

            parent->removeChild(b, cleanup);

            EXPECT_EQ(receivers("exitStart"), std::vector<std::string>{"B"}) << call << cleanup;
            EXPECT_EQ(receivers("exit"), std::vector<std::string>{"B"}) << call << cleanup;
            EXPECT_EQ(receivers("cleanup"), cleanup ? std::vector<std::string>{"B"} : std::vector<std::string>{})
                << call << cleanup;
            EXPECT_EQ(namesOfTheChildren().size(), 2u) << call << cleanup;
            EXPECT_EQ(b->getParent(), nullptr);
            root->removeChild(parent, false);
            parent->addChild(b);
            b->release();
        }
    }
}

// A child whose leaving lets go of the parent it leaves (a row that closes the dialog holding its list):
// the removal, of the one child or of all, ends on the parent, which goes when the pool drains.
TEST_F(NodeFamily, AParentFreedByItsChildLeavingFinishesTheRemoval)
{
    for (const bool all : {false, true})
    {
        SCOPED_TRACE(all ? "removeAllChildren" : "removeChild");
        RecNode* dialog = scheduled(new RecNode("D", &log));
        RecNode* list = scheduled(new RecNode("L", &log));
        RecNode* row = scheduled(new RecNode("W", &log));
        root->addChild(dialog);
        dialog->addChild(list);
        list->addChild(row);
        for (RecNode* n : {dialog, list, row})
        {
            n->release();
        }
        row->hookOn = "exit";
        row->hook = [dialog] { dialog->removeFromParent(); };
        log.clear();

        if (all)
        {
            list->removeAllChildrenWithCleanup(true);
        }
        else
        {
            list->removeChild(row, true);
        }
        // The list is held until the pool drains, for the removal's callers to finish on it.
        EXPECT_EQ(std::count(log.begin(), log.end(), "L.dtor"), 0);
        KLPoolManager::sharedPoolManager()->pop();

        // Each left once and is gone.
        for (const char* entry : {"W.exit", "D.exit", "L.exit", "D.dtor", "L.dtor", "W.dtor"})
        {
            EXPECT_EQ(std::count(log.begin(), log.end(), entry), 1) << entry;
        }
    }
}

// P takes itself out of R, with cleanup, at the start of one of its exit calls, before its base call (alone, or
// emptying R): as P is removed by R, or as R leaves the stage. The cleanup comes after the whole subtree's onExit,
// as on a scene change, so that what a child starts as it leaves (a move, a timer) goes with it instead of staying
// paused.
TEST_F(NodeFamily, ANodeRemovedWithCleanupFromItsOwnExitCallsIsCleanedUpAfterItsSubtreeLeft)
{
    const std::vector<std::string> expected = {"P.exitStart", "A.exitStart", "B.exitStart", "C.exitStart",
                                               "P.exit",      "A.exit",      "B.exit",      "C.exit",
                                               "P.cleanup",   "A.cleanup",   "B.cleanup",   "C.cleanup"};
    for (int round = 0; round < 8; ++round)
    {
        const char* call = round < 4 ? "exitStart" : "exit";
        const bool rootLeaves = (round & 2) != 0;
        const bool emptiesR = (round & 1) != 0;
        if (!root->isRunning())
        {
            root->onEnter();
        }
        root->addChild(parent);
        log.clear();
        parent->hookOn = call;
        parent->hookFirst = true;
        if (emptiesR)
        {
            parent->hook = [this] { root->removeAllChildrenWithCleanup(true); };
        }
        else
        {
            parent->hook = [this] { parent->removeFromParentAndCleanup(true); };
        }

        if (rootLeaves)
        {
            root->onExitTransitionDidStart();
            root->onExit();
        }
        else
        {
            root->removeChild(parent, false);
        }

        Log calls;
        std::copy_if(log.begin(), log.end(), std::back_inserter(calls),
                     [](const std::string& entry) { return entry.compare(0, 2, "R.") != 0; });
        EXPECT_EQ(calls, expected) << call << (rootLeaves ? " as R leaves" : " as R removes P")
                                   << (emptiesR ? ", emptying R" : "");
        EXPECT_EQ(parent->getParent(), nullptr);
    }
}

struct MovedByItsExitCase
{
    const char* title;
    // The exit call in which B moves itself to Q: "exitStart" or "exit".
    const char* call;
    // Whether P lets go of all its children rather than of B alone.
    bool all;
    bool cleanup;
};

std::ostream& operator<<(std::ostream& os, const MovedByItsExitCase& c)
{
    return os << c.title;
}

const MovedByItsExitCase kMovedByItsExitCases[] = {
    {"ExitStartOfARemoval", "exitStart", false, false},
    {"ExitStartOfARemovalWithCleanup", "exitStart", false, true},
    {"ExitOfARemoval", "exit", false, false},
    {"ExitOfARemovalWithCleanup", "exit", false, true},
    {"ExitStartOfARemoveAll", "exitStart", true, false},
    {"ExitStartOfARemoveAllWithCleanup", "exitStart", true, true},
    {"ExitOfARemoveAll", "exit", true, false},
    {"ExitOfARemoveAllWithCleanup", "exit", true, true},
};

class NodeMovedByItsExit : public NodeFamily, public ::testing::WithParamInterface<MovedByItsExitCase>
{
};

// A child that its own exit calls move to another parent, as P lets go of it, stays where it went: with its
// parent link, running there with its timer, and that parent can take it out again.
TEST_P(NodeMovedByItsExit, StaysWhereItWentWithItsParentAndTimers)
{
    const MovedByItsExitCase& c = GetParam();
    RecNode* q = scheduled(node("Q"));
    root->addChild(parent);
    root->addChild(q);
    RecNode* b = children[1];
    b->hookOn = c.call;
    b->hook = [b, q]
    {
        b->retain();
        b->removeFromParentAndCleanup(false);
        q->addChild(b);
        b->release();
    };
    log.clear();

    if (c.all)
    {
        parent->removeAllChildrenWithCleanup(c.cleanup);
    }
    else
    {
        parent->removeChild(b, c.cleanup);
    }

    EXPECT_EQ(b->getParent(), q);
    ASSERT_EQ(q->getChildrenCount(), 1u);
    EXPECT_EQ(q->getChildren()->objectAtIndex(0), b);
    EXPECT_FALSE(parent->getChildren()->containsObject(b));
    EXPECT_TRUE(b->isRunning());
    const std::vector<std::string> stayingInP = c.all ? std::vector<std::string>{} : std::vector<std::string>{"A", "C"};
    std::vector<std::string> ticking = tickingChildren();
    std::sort(ticking.begin(), ticking.end());
    std::vector<std::string> expected = stayingInP;
    expected.insert(expected.begin() + (c.all ? 0 : 1), "B");
    EXPECT_EQ(ticking, expected);

    b->retain();
    q->removeChild(b, true);
    EXPECT_EQ(b->getParent(), nullptr);
    b->release();
    EXPECT_EQ(q->getChildrenCount(), 0u);
    ticking = tickingChildren();
    std::sort(ticking.begin(), ticking.end());
    EXPECT_EQ(ticking, stayingInP);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeMovedByItsExit, ::testing::ValuesIn(kMovedByItsExitCases),
                         [](const ::testing::TestParamInfo<MovedByItsExitCase>& info) { return info.param.title; });

// A child that its clean-up moves to another parent, as P lets go of it with cleanup, stays where it went: once in
// that parent's children, with its parent link, and that parent can take it out again.
TEST_F(NodeFamily, AChildMovedByItsCleanupStaysWhereItWent)
{
    for (const bool all : {false, true})
    {
        SCOPED_TRACE(all ? "removeAllChildren" : "removeChild");
        RecNode* q = scheduled(node("Q"));
        root->addChild(parent);
        root->addChild(q);
        RecNode* b = children[1];
        b->retain();
        b->hookOn = "cleanup";
        b->hook = [b, q]
        {
            b->retain();
            b->removeFromParentAndCleanup(false);
            q->addChild(b);
            b->release();
        };

        if (all)
        {
            parent->removeAllChildrenWithCleanup(true);
        }
        else
        {
            parent->removeChild(b, true);
        }

        EXPECT_EQ(b->getParent(), q);
        ASSERT_EQ(q->getChildrenCount(), 1u);
        EXPECT_EQ(q->getChildren()->objectAtIndex(0), b);
        EXPECT_FALSE(parent->getChildren()->containsObject(b));
        EXPECT_TRUE(b->isRunning());
        q->removeChild(b, true);
        EXPECT_EQ(b->getParent(), nullptr);
        EXPECT_EQ(q->getChildrenCount(), 0u);
        root->removeChild(q, true);
        root->removeChild(parent, false);
        parent->addChild(b);
        b->release();
    }
}

// How P lets go of B, whose onExitTransitionDidStart moves it into Q, which is off stage.
enum class LetGo
{
    RemoveChild,
    RemoveAll,
    // P itself leaves the stage; B's move, made from every exit-start call it gets until it is in
    // Q, also runs inside the one its own removal from P gives it.
    ParentLeaves,
};

struct MovedOffStageCase
{
    const char* title;
    LetGo letGo;
    bool cleanup;
};

std::ostream& operator<<(std::ostream& os, const MovedOffStageCase& c)
{
    return os << c.title;
}

const MovedOffStageCase kMovedOffStageCases[] = {
    {"ByARemoval", LetGo::RemoveChild, false},         {"ByARemovalWithCleanup", LetGo::RemoveChild, true},
    {"ByARemoveAll", LetGo::RemoveAll, false},         {"ByARemoveAllWithCleanup", LetGo::RemoveAll, true},
    {"AsItsParentLeaves", LetGo::ParentLeaves, false}, {"AsItsParentLeavesWithCleanup", LetGo::ParentLeaves, true},
};

class NodeMovedOffStageByItsExit : public NodeFamily, public ::testing::WithParamInterface<MovedOffStageCase>
{
protected:
    size_t count(const std::string& entry) const
    {
        return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
    }
};

// A child that its own onExitTransitionDidStart moves into a parent built off stage (the next level's layer) stops
// there: it gets its onExit once, its timer stands still, and it enters, once, when that parent does.
TEST_P(NodeMovedOffStageByItsExit, StopsThereAndEntersWithIt)
{
    const MovedOffStageCase& c = GetParam();
    RecNode* q = scheduled(node("Q"));
    root->addChild(parent);
    RecNode* b = children[1];
    std::function<void()> move = [this, b, q, &move]
    {
        if (b->getParent() == q)
        {
            return;
        }
        b->hookOn = "exitStart";
        b->hook = move;
        b->retain();
        b->removeFromParentAndCleanup(false);
        q->addChild(b);
        b->release();
    };
    b->hookOn = "exitStart";
    b->hook = move;
    log.clear();

    switch (c.letGo)
    {
    case LetGo::RemoveChild:
        parent->removeChild(b, c.cleanup);
        break;
    case LetGo::RemoveAll:
        parent->removeAllChildrenWithCleanup(c.cleanup);
        break;
    case LetGo::ParentLeaves:
        root->removeChild(parent, c.cleanup);
        break;
    }

    ASSERT_EQ(b->getParent(), q);
    EXPECT_FALSE(b->isRunning());
    EXPECT_EQ(count("B.exit"), 1u);
    EXPECT_EQ(count("B.cleanup"), 0u) << "the move took it out of the removal";
    EXPECT_EQ(tickingChildren(),
              (c.letGo == LetGo::RemoveChild ? std::vector<std::string>{"A", "C"} : std::vector<std::string>{}));

    b->hook = nullptr;
    log.clear();
    root->addChild(q);
    EXPECT_TRUE(b->isRunning());
    EXPECT_EQ(count("B.enter"), 1u);
    EXPECT_EQ(count("B.enterDone"), 1u);
    std::vector<std::string> ticking = tickingChildren();
    EXPECT_NE(std::find(ticking.begin(), ticking.end(), "B"), ticking.end());
    q->removeChild(b, true);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeMovedOffStageByItsExit, ::testing::ValuesIn(kMovedOffStageCases),
                         [](const ::testing::TestParamInfo<MovedOffStageCase>& info) { return info.param.title; });

// Whom B moves into Q, at its own lifecycle call.
enum class Moved
{
    Itself,
    TheOneBefore,
    TheOneAfter,
    ItsParent,
};

// How the call reaches B: P enters or leaves the stage with its children, or P lets go of B alone.
enum class Trigger
{
    ParentEnters,
    ParentLeaves,
    ParentRemovesIt,
};

struct MoveCase
{
    std::string title;
    const char* call;
    // B moves it at the start of its call, before the base call, rather than at its end.
    bool first;
    Moved moved;
    bool toRunningParent;
    Trigger trigger;
};

std::ostream& operator<<(std::ostream& os, const MoveCase& c)
{
    return os << c.title;
}

// Every lifecycle call B gets from the trigger, at either end, moving each node into a parent on or off stage.
std::vector<MoveCase> moveCases()
{
    struct Named
    {
        const char* name;
        Moved moved;
    };
    const Named movedNodes[] = {{"Itself", Moved::Itself},
                                {"TheOneBefore", Moved::TheOneBefore},
                                {"TheOneAfter", Moved::TheOneAfter},
                                {"ItsParent", Moved::ItsParent}};
    struct Call
    {
        const char* call;
        const char* name;
        Trigger trigger;
    };
    const Call calls[] = {
        {"enter", "Enter", Trigger::ParentEnters},
        {"enterDone", "EnterDone", Trigger::ParentEnters},
        {"exitStart", "ExitStart", Trigger::ParentLeaves},
        {"exit", "Exit", Trigger::ParentLeaves},
        {"exitStart", "ExitStartOfItsRemoval", Trigger::ParentRemovesIt},
        {"exit", "ExitOfItsRemoval", Trigger::ParentRemovesIt},
    };
    std::vector<MoveCase> cases;
    for (const Call& call : calls)
    {
        for (bool first : {false, true})
        {
            for (const Named& moved : movedNodes)
            {
                for (bool running : {true, false})
                {
                    cases.push_back({std::string(call.name) + (first ? "First" : "") + "Moves" + moved.name +
                                         (running ? "OnStage" : "OffStage"),
                                     call.call, first, moved.moved, running, call.trigger});
                }
            }
        }
    }
    return cases;
}

class NodeMovedByALifecycleCall : public NodeFamily, public ::testing::WithParamInterface<MoveCase>
{
protected:
    // Every node of the family, the parent P among them, with a timer and an action of its own.
    void SetUp() override
    {
        NodeFamily::SetUp();
        parent->schedule(schedule_selector(RecNode::tick));
        watch(parent, "P");
        for (size_t i = 0; i < children.size(); ++i)
        {
            watch(children[i], kChildNames[i]);
        }
    }

    struct Named
    {
        RecNode* node;
        std::string name;
        CountingAction* action;
    };

    // Runs an action on the node, whose timer is already scheduled, and names it in the checks.
    void watch(RecNode* n, const std::string& name)
    {
        CountingAction* action = new CountingAction();
        n->runAction(action);
        named.push_back({n, name, action});
    }

    // The names of the nodes whose timers fire in a frame of their scheduler, sorted.
    std::vector<std::string> withTicks()
    {
        scheduler->update(0.1f);
        log.clear();
        scheduler->update(0.1f);
        std::vector<std::string> names;
        for (const Named& n : named)
        {
            if (std::find(log.begin(), log.end(), n.name + ".tick") != log.end())
            {
                names.push_back(n.name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The names of the nodes whose actions step in a frame of the director's scheduler, sorted.
    std::vector<std::string> withSteps()
    {
        std::vector<int> before;
        for (const Named& n : named)
        {
            before.push_back(n.action->steps);
        }
        tickScheduler();
        std::vector<std::string> names;
        for (size_t i = 0; i < named.size(); ++i)
        {
            if (named[i].action->steps != before[i])
            {
                names.push_back(named[i].name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<Named> named;

    // Whether the node hangs, through its parents, from the running root.
    bool onStage(const KLNode* n) const
    {
        for (; n != nullptr; n = n->getParent())
        {
            if (n == root)
            {
                return true;
            }
        }
        return false;
    }

    // Checks one node's calls against its state: onEnter and onExit alternate from where it started, each entering
    // gives at most one onEnterTransitionDidFinish and each stay on the stage at most one
    // onExitTransitionDidStart, and at the end the node runs, with that call had, exactly while it is on stage.
    void expectAlternating(const std::string& name, const RecNode* n, bool startedIn) const
    {
        bool in = startedIn;
        bool done = startedIn;
        bool leaving = false;
        std::string calls;
        for (const std::string& entry : log)
        {
            if (entry.compare(0, name.size() + 1, name + ".") != 0)
            {
                continue;
            }
            const std::string call = entry.substr(name.size() + 1);
            calls += " " + call;
            if (call == "enter")
            {
                EXPECT_FALSE(in) << name << " entered twice:" << calls;
                in = true;
                done = false;
                leaving = false;
            }
            else if (call == "exit")
            {
                EXPECT_TRUE(in) << name << " left twice:" << calls;
                in = false;
                done = false;
                leaving = false;
            }
            else if (call == "enterDone")
            {
                EXPECT_TRUE(in && !done) << name << " finished entering twice or outside:" << calls;
                done = true;
            }
            else if (call == "exitStart")
            {
                EXPECT_TRUE(in && !leaving) << name << " started leaving twice or outside:" << calls;
                leaving = true;
            }
        }
        EXPECT_EQ(in, onStage(n)) << name << calls;
        EXPECT_EQ(n->isRunning(), onStage(n)) << name << calls;
        EXPECT_EQ(done, onStage(n)) << name << calls;
    }
};

// However a lifecycle call moves a node, it or its siblings or parent, into a parent on or off stage, every node
// gets onEnter and onExit in turn, one onEnterTransitionDidFinish for each entering and one
// onExitTransitionDidStart for each leaving, and runs where it ends up exactly when that is on stage.
TEST_P(NodeMovedByALifecycleCall, EveryNodeEntersAndLeavesInTurn)
{
    const MoveCase& c = GetParam();
    RecNode* q = scheduled(node("Q"));
    if (c.toRunningParent)
    {
        root->addChild(q);
    }
    const bool entering = c.trigger == Trigger::ParentEnters;
    if (!entering)
    {
        root->addChild(parent);
    }
    RecNode* b = children[1];
    RecNode* moved = c.moved == Moved::Itself         ? b
                     : c.moved == Moved::TheOneBefore ? children[0]
                     : c.moved == Moved::TheOneAfter  ? children[2]
                                                      : parent;
    q->schedule(schedule_selector(RecNode::tick));
    watch(q, "Q");
    b->hookOn = c.call;
    b->hookFirst = c.first;
    b->hook = [moved, q]
    {
        moved->retain();
        moved->removeFromParentAndCleanup(false);
        q->addChild(moved);
        moved->release();
    };
    log.clear();

    switch (c.trigger)
    {
    case Trigger::ParentEnters:
        root->addChild(parent);
        break;
    case Trigger::ParentLeaves:
        root->removeChild(parent, false);
        break;
    case Trigger::ParentRemovesIt:
        parent->removeChild(b, false);
        break;
    }

    expectAlternating("P", parent, !entering);
    for (size_t i = 0; i < children.size(); ++i)
    {
        expectAlternating(kChildNames[i], children[i], !entering);
    }
    // Every node's timers and actions run exactly while it is on stage.
    std::vector<std::string> expected;
    for (const Named& n : named)
    {
        if (onStage(n.node))
        {
            expected.push_back(n.name);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(withTicks(), expected);
    EXPECT_EQ(withSteps(), expected);

    b->hook = nullptr;
    root->removeChild(q, true);
    root->removeChild(parent, true);
    for (const Named& n : named)
    {
        n.node->stopAllActions();
        n.action->release();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeMovedByALifecycleCall, ::testing::ValuesIn(moveCases()),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.title; });

// Who adds the shadow S while P enters, and where.
struct AddedWhileEnteringCase
{
    const char* title;
    // The node whose onEnter adds S: "P" or "B".
    const char* adder;
    // The node S is added to.
    const char* to;
    // The adder adds S at the start of its onEnter, before the base call.
    bool first;
};

std::ostream& operator<<(std::ostream& os, const AddedWhileEnteringCase& c)
{
    return os << c.title;
}

const AddedWhileEnteringCase kAddedWhileEnteringCases[] = {
    {"HeroAddsItsShadowBesideIt", "B", "P", false},     {"HeroAddsItsShadowBesideItFirst", "B", "P", true},
    {"HeroAddsAShadowOfItsOwn", "B", "B", false},       {"ParentAddsAChildInItsOnEnter", "P", "P", false},
    {"ParentAddsAChildBeforeEntering", "P", "P", true},
};

class NodeAddedWhileEntering : public NodeFamily, public ::testing::WithParamInterface<AddedWhileEnteringCase>
{
};

// A node added to a running node by an onEnter, while the tree it joins enters, gets each entering call once, as
// every other node of that tree does, and runs with its timer.
TEST_P(NodeAddedWhileEntering, EveryNodeGetsEachEnteringCallOnce)
{
    const AddedWhileEnteringCase& c = GetParam();
    RecNode* shadow = scheduled(node("S"));
    shadow->schedule(schedule_selector(RecNode::tick));
    RecNode* adder = std::string(c.adder) == "P" ? parent : children[1];
    RecNode* to = std::string(c.to) == "P" ? parent : children[1];
    adder->hookOn = "enter";
    adder->hookFirst = c.first;
    adder->hook = [to, shadow] { to->addChild(shadow); };

    root->addChild(parent);

    for (const char* name : {"P", "A", "B", "C", "S"})
    {
        for (const char* call : {"enter", "enterDone"})
        {
            const std::string entry = std::string(name) + "." + call;
            EXPECT_EQ(std::count(log.begin(), log.end(), entry), 1) << entry;
        }
    }
    EXPECT_TRUE(shadow->isRunning());
    scheduler->update(0.1f);
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "S.tick"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeAddedWhileEntering, ::testing::ValuesIn(kAddedWhileEnteringCases),
                         [](const ::testing::TestParamInfo<AddedWhileEnteringCase>& info) { return info.param.title; });

// A child that leaves its running parent in its own onEnter, as the parent adds it, gets no
// onEnterTransitionDidFinish afterwards from that addition; one that moved to another running parent gets only
// the one that parent gave it. The child may let go of the last reference besides the parent's as it leaves.
TEST_F(NodeFamily, AChildThatLeavesInItsOwnOnEnterGetsNoEnterTransitionDidFinishFromTheAddition)
{
    RecNode* q = scheduled(node("Q"));
    root->addChild(q);
    struct Case
    {
        const char* title;
        bool moves;
        // Whether the test's reference outlives the addition, or the child lets go of it as it leaves.
        bool kept;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"removes itself", false, true, {"X.enter", "X.exitStart", "X.exit", "X.cleanup"}},
        {"removes itself and lets go of the last other reference",
         false,
         false,
         {"X.enter", "X.exitStart", "X.exit", "X.cleanup", "X.dtor"}},
        {"moves to Q", true, true, {"X.enter", "X.exitStart", "X.exit", "X.enter", "X.enterDone"}},
    };
    for (const Case& c : cases)
    {
        log.clear();
        RecNode* x = scheduled(new RecNode("X", &log));
        x->hookOn = "enter";
        const bool moves = c.moves;
        const bool kept = c.kept;
        x->hook = [x, q, moves, kept]
        {
            x->retain();
            x->removeFromParentAndCleanup(!moves);
            if (moves)
            {
                q->addChild(x);
            }
            x->release();
            if (!kept)
            {
                x->release();
            }
        };

        root->addChild(x);

        EXPECT_EQ(log, c.calls) << c.title;
        if (kept)
        {
            EXPECT_EQ(x->getParent(), moves ? q : nullptr) << c.title;
            x->removeFromParent();
            x->release();
        }
    }
}

// --- Transforms --------------------------------------------------------------------------------

struct TransformCase
{
    const char* title;
    std::function<void(KLNode*)> setup;
    KLAffineTransform expected;
};

std::ostream& operator<<(std::ostream& os, const TransformCase& c)
{
    return os << c.title;
}

const TransformCase kTransformCases[] = {
    {"Identity", [](KLNode*) {}, {1, 0, 0, 1, 0, 0}},
    {"Rotation90TurnsClockwise", [](KLNode* n) { n->setRotation(90); }, {0, -1, 1, 0, 0, 0}},
    {"RotationXOnlyTurnsTheYAxis", [](KLNode* n) { n->setRotationX(90); }, {1, 0, 1, 0, 0, 0}},
    {"RotationYOnlyTurnsTheXAxis", [](KLNode* n) { n->setRotationY(90); }, {0, -1, 0, 1, 0, 0}},
    {"ScaleAroundTheAnchor",
     [](KLNode* n)
     {
         n->setContentSize(KLSize(10, 10));
         n->setAnchorPoint(KLPoint(0.5f, 0.5f));
         n->setScale(2, 3);
         n->setPosition(100, 50);
     },
     {2, 0, 0, 3, 90, 35}},
    {"RotationAroundTheAnchor",
     [](KLNode* n)
     {
         n->setContentSize(KLSize(10, 20));
         n->setAnchorPoint(KLPoint(0.5f, 0.5f));
         n->setRotation(90);
     },
     // The anchor (5, 10) must stay at the position: (5, 10) -> (10 - 10, -5 + 5).
     {0, -1, 1, 0, -10, 5}},
    {"SkewX", [](KLNode* n) { n->setSkewX(45); }, {1, 0, 1, 1, 0, 0}},
    {"SkewYWithAnchorAppliedAfterTheSkew",
     [](KLNode* n)
     {
         n->setContentSize(KLSize(20, 40));
         n->setAnchorPoint(KLPoint(0.5f, 0.5f));
         n->setSkewY(45);
         n->setPosition(7, 0);
     },
     // skew (1, 1, 0, 1) then translate by -(10, 20) before it: tx = 7 - 10, ty = -10 - 20.
     {1, 1, 0, 1, -3, -30}},
    {"IgnoreAnchorPlacesTheCorner",
     [](KLNode* n)
     {
         n->setContentSize(KLSize(100, 100));
         n->setAnchorPoint(KLPoint(0.5f, 0.5f));
         n->ignoreAnchorPointForPosition(true);
     },
     {1, 0, 0, 1, 0, 0}},
    {"AnchorOffsetWithoutIgnore",
     [](KLNode* n)
     {
         n->setContentSize(KLSize(100, 100));
         n->setAnchorPoint(KLPoint(0.5f, 0.5f));
     },
     {1, 0, 0, 1, -50, -50}},
    {"AdditionalTransformConcatenatedAfter",
     [](KLNode* n)
     {
         n->setScale(2);
         n->setAdditionalTransform(KLAffineTransformMake(1, 0, 0, 1, 10, 0));
     },
     {2, 0, 0, 2, 10, 0}},
};

class NodeTransform : public NodeTest, public ::testing::WithParamInterface<TransformCase>
{
};

void expectTransform(const KLAffineTransform& actual, const KLAffineTransform& expected)
{
    const float eps = 1e-5f;
    EXPECT_NEAR(actual.a, expected.a, eps);
    EXPECT_NEAR(actual.b, expected.b, eps);
    EXPECT_NEAR(actual.c, expected.c, eps);
    EXPECT_NEAR(actual.d, expected.d, eps);
    EXPECT_NEAR(actual.tx, expected.tx, 1e-4f);
    EXPECT_NEAR(actual.ty, expected.ty, 1e-4f);
}

TEST_P(NodeTransform, MatchesTheHandComputedMatrix)
{
    RecNode* n = node("N");
    GetParam().setup(n);
    expectTransform(n->nodeToParentTransform(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeTransform, ::testing::ValuesIn(kTransformCases),
                         [](const ::testing::TestParamInfo<TransformCase>& info) { return info.param.title; });

// A flip with a skew set as the node's additional transform is drawn with the node, and stays through a move and
// the visits after it, until another one replaces it.
TEST_F(NodeTest, AdditionalTransformStaysUntilItIsSetAgain)
{
    RecNode* parent = node("P");
    RecNode* n = node("N");
    parent->addChild(n);
    EXPECT_EQ(n->parentToNodeTransform().tx, 0.0f);

    n->setAdditionalTransform(KLAffineTransformMake(-1, 0, 0.5f, 1, 10, 0));
    parent->visit();
    EXPECT_EQ(n->drawMatrix.mat[0], -1.0f);
    EXPECT_EQ(n->drawMatrix.mat[4], 0.5f);
    EXPECT_EQ(n->drawMatrix.mat[12], 10.0f);
    // The inverse follows the transform that includes the additional one.
    EXPECT_EQ(n->parentToNodeTransform().tx, 10.0f);

    // The additional transform applies after the node's own: (x, y) -> (-x + 0.5 y + 10, y).
    n->setPosition(5, 4);
    parent->visit();
    parent->visit();
    EXPECT_EQ(n->drawMatrix.mat[0], -1.0f);
    EXPECT_EQ(n->drawMatrix.mat[4], 0.5f);
    EXPECT_EQ(n->drawMatrix.mat[12], 7.0f);
    EXPECT_EQ(n->drawMatrix.mat[13], 4.0f);
    const KLPoint world = n->convertToWorldSpace(KLPoint(1, 2));
    EXPECT_EQ(world.x, 7.0f);
    EXPECT_EQ(world.y, 6.0f);

    n->setAdditionalTransform(KLAffineTransformMakeIdentity());
    parent->visit();
    EXPECT_EQ(n->drawMatrix.mat[0], 1.0f);
    EXPECT_EQ(n->drawMatrix.mat[4], 0.0f);
    EXPECT_EQ(n->drawMatrix.mat[12], 5.0f);
}

TEST_F(NodeTest, SettersMarkTheCacheDirtyButEqualAnchorAndSizeDoNot)
{
    RecNode* n = node("N");
    n->setContentSize(KLSize(10, 10));
    n->setAnchorPoint(KLPoint(0.5f, 0.5f));
    n->parentToNodeTransform();
    ASSERT_FALSE(n->m_bTransformDirty);
    ASSERT_FALSE(n->m_bInverseDirty);

    n->setAnchorPoint(KLPoint(std::nextafter(0.5f, 1.0f), 0.5f)); // equal within FLT_EPSILON
    n->setContentSize(KLSize(10, 10));
    n->setVertexZ(3);
    EXPECT_FALSE(n->m_bTransformDirty);
    EXPECT_FALSE(n->m_bInverseDirty);

    const std::vector<std::function<void()>> setters = {
        [n] { n->setPositionX(1); },
        [n] { n->setScaleY(2); },
        [n] { n->setSkewX(1); },
        [n] { n->setRotationY(3); },
        [n] { n->ignoreAnchorPointForPosition(true); },
    };
    for (const auto& set : setters)
    {
        set();
        EXPECT_TRUE(n->m_bTransformDirty);
        EXPECT_TRUE(n->m_bInverseDirty);
        n->parentToNodeTransform();
    }
    EXPECT_EQ(n->getAnchorPointInPoints().x, 5.0f);
}

TEST_F(NodeTest, ScaleAndPositionAccessors)
{
    RecNode* n = node("N");
    n->setScale(2, 3);
    EXPECT_EQ(n->getScale(), 2.0f);
    n->setPosition(4, 5);
    n->setPositionY(6);
    float x = 0;
    float y = 0;
    n->getPosition(&x, &y);
    EXPECT_EQ(x, 4.0f);
    EXPECT_EQ(y, 6.0f);
}

TEST_F(NodeTest, WorldAndNodeSpaceConversionsFollowTheAncestors)
{
    RecNode* parent = node("P");
    RecNode* child = node("C");
    parent->setPosition(100, 100);
    parent->setRotation(90);
    child->setPosition(10, 0);
    child->setScale(2);
    parent->addChild(child);

    const KLPoint world = child->convertToWorldSpace(KLPoint(1, 0));
    EXPECT_NEAR(world.x, 100.0f, 1e-4f);
    EXPECT_NEAR(world.y, 88.0f, 1e-4f);

    const KLPoint local = child->convertToNodeSpace(KLPoint(100, 88));
    EXPECT_NEAR(local.x, 1.0f, 1e-4f);
    EXPECT_NEAR(local.y, 0.0f, 1e-4f);
}

TEST_F(NodeTest, BoundingBoxIsTheTransformedContentRect)
{
    RecNode* n = node("N");
    n->setContentSize(KLSize(10, 20));
    n->setRotation(90);
    n->setPosition(3, 4);

    const KLRect box = n->boundingBox();
    EXPECT_NEAR(box.origin.x, 3.0f, 1e-4f);
    EXPECT_NEAR(box.origin.y, -6.0f, 1e-4f);
    EXPECT_NEAR(box.size.width, 20.0f, 1e-4f);
    EXPECT_NEAR(box.size.height, 10.0f, 1e-4f);
}

// --- Visit and the matrix stack ----------------------------------------------------------------

TEST_F(NodeTest, VisitAppliesTheTransformsOfTheAncestorsAndRestoresTheStack)
{
    RecNode* parent = node("P");
    RecNode* child = node("C");
    parent->setPosition(10, 20);
    child->setPosition(5, 5);
    child->setVertexZ(7);
    parent->addChild(child);

    parent->visit();

    EXPECT_FLOAT_EQ(parent->drawMatrix.mat[12], 10.0f);
    EXPECT_FLOAT_EQ(child->drawMatrix.mat[12], 15.0f);
    EXPECT_FLOAT_EQ(child->drawMatrix.mat[13], 25.0f);
    EXPECT_FLOAT_EQ(child->drawMatrix.mat[14], 7.0f);

    kmMat4 after;
    kmGLGetMatrix(KM_GL_MODELVIEW, &after);
    kmMat4 identity;
    kmMat4Identity(&identity);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(after.mat[i], identity.mat[i]);
    }
}

TEST_F(NodeTest, CameraAppliesAroundTheAnchorUnlessAGridIsActive)
{
    RecNode* n = node("N");
    n->setContentSize(KLSize(10, 10));
    n->setAnchorPoint(KLPoint(0.5f, 0.5f));
    n->visit();
    const kmMat4 plain = n->drawMatrix;

    // A camera at its defaults changes nothing.
    KLCamera* camera = n->getCamera();
    EXPECT_EQ(n->getCamera(), camera);
    n->visit();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(n->drawMatrix.mat[i], plain.mat[i], 1e-6f) << i;
    }

    // A camera looking from the side turns the drawing.
    camera->setEyeXYZ(1, 0, 0);
    n->visit();
    EXPECT_FALSE(camera->isDirty());
    EXPECT_GT(std::abs(n->drawMatrix.mat[0] - plain.mat[0]), 0.5f);

    // With an active grid the camera step is skipped.
    KLGridBase* grid = new KLGridBase();
    grid->setActive(true);
    n->setGrid(grid);
    grid->release();
    n->visit();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(n->drawMatrix.mat[i], plain.mat[i], 1e-6f) << i;
    }
}

// --- Destruction -------------------------------------------------------------------------------

class ExitProbe : public KLComponent
{
public:
    void onExit() override { ++exits; }
    int exits = 0;
};

TEST_F(NodeTest, DestructorRemovesComponentsBeforeLettingGoOfItsScheduler)
{
    RecNode* n = new RecNode("N", nullptr);
    KLScheduler* scheduler = new KLScheduler();
    n->setScheduler(scheduler);
    scheduler->release(); // the node holds the only reference

    ExitProbe* component = new ExitProbe();
    component->setName("probe");
    ASSERT_TRUE(n->addComponent(component));

    n->release(); // unschedules through the scheduler while it is still alive

    EXPECT_EQ(component->exits, 1);
    EXPECT_EQ(component->getOwner(), nullptr);
    EXPECT_EQ(component->retainCount(), 1u);
    component->release();
}

TEST_F(NodeTest, DestroyedParentLeavesSurvivingChildrenWithoutAParent)
{
    RecNode* parent = new RecNode("P", nullptr);
    RecNode* child = node("C");
    parent->addChild(child);
    parent->release();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->retainCount(), 1u);
}

} // namespace
