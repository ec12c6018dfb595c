#include "extensions/Loom/action/ActionManager.h"
#include "extensions/Loom/action/ActionNode.h"
#include "extensions/Loom/action/ActionObject.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "kiln/actions/KLAction.h"
#include "kiln/base/KLArray.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "tests/loom/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace kiln;
using namespace kiln::extension;
using kiln::test::ActionTreeTest;
using kiln::test::parseJson;
using kiln::test::readFixture;

namespace
{

class ActionManagerExTest : public ActionTreeTest
{
protected:
    // Loads the "animation" member of the JSON text (a null value when it has none).
    KLArray* load(const char* fileName, const std::string& text)
    {
        rapidjson::Document document;
        parseJson(document, text);
        const rapidjson::Value& animation = JsonValueHelper::sharedHelper()->getSubValue(document, "animation");
        ActionManager::sharedManager()->loadActionsFromJson(fileName, animation, root);
        return ActionManager::sharedManager()->getActionList(fileName);
    }

    static ActionObject* objectAt(KLArray* list, unsigned int i)
    {
        return static_cast<ActionObject*>(list->objectAtIndex(i));
    }
    static ActionNode* nodeAt(ActionObject* object, unsigned int i)
    {
        return static_cast<ActionNode*>(object->getActionNodes()->objectAtIndex(i));
    }
};

} // namespace

TEST_F(ActionManagerExTest, FileKeyIsTheLastPathComponent)
{
    const struct
    {
        const char* name;
        const char* key;
    } cases[] = {
        {"layer/start1.json", "start1.json"},
        {"start1.json", "start1.json"},
        {"/a/b/c.json", "c.json"},
        {"dir/", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& row : cases)
    {
        EXPECT_EQ(ActionManager::fileKeyOf(row.name), row.key) << (row.name != nullptr ? row.name : "(null)");
    }
    EXPECT_EQ(ActionManager::sharedManager(), ActionManager::sharedManager());
}

TEST_F(ActionManagerExTest, EachLoadStoresOrReplacesTheFilesList)
{
    const std::string two = R"({"animation": {"actionlist": [{"name": "a"}, {"name": "b"}]}})";
    KLArray* first = load("layer/keyed.json", two);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count(), 2u);
    EXPECT_STREQ(objectAt(first, 1)->getName(), "b");
    EXPECT_EQ(ActionManager::sharedManager()->getActionList("keyed.json"), first);
    EXPECT_EQ(ActionManager::sharedManager()->getActionByName("other/keyed.json", "b"), objectAt(first, 1));
    EXPECT_EQ(ActionManager::sharedManager()->getActionByName("keyed.json", "c"), nullptr);
    EXPECT_EQ(ActionManager::sharedManager()->getActionByName("keyed.json", nullptr), nullptr);
    EXPECT_EQ(ActionManager::sharedManager()->getActionList("never-loaded.json"), nullptr);

    // A file of the same last name from another folder replaces the list; the old one is freed.
    first->retain();
    const unsigned int held = first->retainCount();
    KLArray* second = load("other/keyed.json", R"({"animation": {"actionlist": [{"name": "c"}]}})");
    EXPECT_NE(second, first);
    EXPECT_EQ(first->retainCount(), held - 1);
    first->release();
    EXPECT_EQ(second->count(), 1u);

    // Without an "animation" section, or with one of another kind, an empty list is stored.
    const char* empties[] = {R"({})", R"({"animation": null})", R"({"animation": [1, 2]})",
                             R"({"animation": {"actionlist": {"name": "x"}}})", R"([])"};
    for (const char* text : empties)
    {
        KLArray* empty = load("layer/keyed.json", text);
        ASSERT_NE(empty, nullptr) << text;
        EXPECT_EQ(empty->count(), 0u) << text;
    }
}

TEST_F(ActionManagerExTest, ObjectsTakeTheirKeysAndDefaults)
{
    KLArray* list = load("layer/actions.json", readFixture("loom/actions.json"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3u);

    ActionObject* intro = objectAt(list, 0);
    EXPECT_STREQ(intro->getName(), "intro");
    EXPECT_TRUE(intro->getLoop());
    EXPECT_FLOAT_EQ(intro->getUnitTime(), 0.1f);
    ASSERT_EQ(intro->getActionNodes()->count(), 2u);
    // Tracks 0..20 and 5..35: the second waits for frame 5, so the list plays until frame 35.
    EXPECT_NEAR(intro->getTotalTime(), 3.5f, 1e-5f);
    EXPECT_EQ(nodeAt(intro, 0)->getTarget(), mover);
    EXPECT_EQ(nodeAt(intro, 1)->getTarget(), spinner);
    EXPECT_FLOAT_EQ(nodeAt(intro, 1)->getUnitTime(), 0.1f);

    ActionObject* unbound = objectAt(list, 1);
    EXPECT_FALSE(unbound->getLoop());
    EXPECT_NEAR(unbound->getTotalTime(), 0.8f, 1e-6f);
    EXPECT_EQ(nodeAt(unbound, 0)->getTarget(), nullptr);

    // No name (taken as empty), a loop of the wrong kind (false) and no unit time (0).
    ActionObject* bare = objectAt(list, 2);
    EXPECT_STREQ(bare->getName(), "");
    EXPECT_FALSE(bare->getLoop());
    EXPECT_EQ(bare->getUnitTime(), 0.0f);
    EXPECT_EQ(bare->getTotalTime(), 0.0f);
    EXPECT_EQ(nodeAt(bare, 0)->getUnitTime(), 0.0f);

    // A new unit time rebuilds every node's action: here from zero-length segments to 0.3 s.
    ActionObject* object = objectAt(load("layer/rebuilt.json", R"({"animation": {"actionlist": [{"unittime": 0.1,
        "actionnodelist": [{"ActionTag": 12, "actionframelist": [{"frameid": 0, "opacity": 0},
                                                                   {"frameid": 3, "opacity": 90}]}]}]}})"),
                                    0);
    KLAction* before = nodeAt(object, 0)->buildCombinedAction();
    EXPECT_NEAR(static_cast<KLFiniteTimeAction*>(before)->getDuration(), 0.3f, 1e-5f);
    object->setUnitTime(1.0f);
    EXPECT_FLOAT_EQ(nodeAt(object, 0)->getUnitTime(), 1.0f);
    KLAction* after = nodeAt(object, 0)->buildCombinedAction();
    EXPECT_NEAR(static_cast<KLFiniteTimeAction*>(after)->getDuration(), 3.0f, 1e-5f);
}

TEST_F(ActionManagerExTest, ScheduledObjectHoldsTheDirectorsScheduler)
{
    KLScheduler* scheduler = KLDirector::sharedDirector()->getScheduler();
    const unsigned int before = scheduler->retainCount();
    auto* object = new ActionObject();
    EXPECT_EQ(scheduler->retainCount(), before + 1);
    object->setName(nullptr);
    EXPECT_STREQ(object->getName(), "");
    object->release();
    EXPECT_EQ(scheduler->retainCount(), before);
}

// The fixture's list played through its nodes while its widget tree is alive.
TEST_F(ActionManagerExTest, PlayedListReachesItsKeyFramesOnTime)
{
    KLArray* list = load("layer/actions.json", readFixture("loom/actions.json"));
    ASSERT_NE(list, nullptr);
    ActionObject* intro = ActionManager::sharedManager()->getActionByName("actions.json", "intro");
    ASSERT_NE(intro, nullptr);
    KLArray* nodes = intro->getActionNodes();
    for (unsigned int i = 0; i < nodes->count(); ++i)
    {
        static_cast<ActionNode*>(nodes->objectAtIndex(i))->playAction();
    }
    // The unbound list plays nothing.
    ActionNode* unbound = nodeAt(objectAt(list, 1), 0);
    unbound->playAction();
    EXPECT_TRUE(unbound->isActionDone());

    struct Expect
    {
        float time;
        float x, y;
        int opacity;
        float rotation, scaleX, scaleY;
        int r, g, b;
    };
    // Mover: linear (0, 0) -> (100, 200) and opacity 255 -> 0 over 1 s, then a quadratic-in
    // move to (100, 0). Spinner, keyed from frame 5: still until 0.5 s, then a Bezier
    // (0, 0.3, 0.7, 1) turn to 90 deg and scale to (2, 0.5) over 1 s, then a linear turn by
    // 360 deg over 2 s; a 3 s tint to (0, 128, 44) from 0.5 s.
    const Expect expected[] = {
        {0.0f, 0.0f, 0.0f, 255, 0.0f, 1.0f, 1.0f, 255, 255, 255},
        {0.5f, 50.0f, 100.0f, 127, 0.0f, 1.0f, 1.0f, 255, 255, 255},
        {1.0f, 100.0f, 200.0f, 0, 45.0f, 1.5f, 0.75f, 212, 233, 219},
        {1.5f, 100.0f, 150.0f, 0, 90.0f, 2.0f, 0.5f, 170, 212, 184},
        {2.0f, 100.0f, 0.0f, 0, 180.0f, 2.0f, 0.5f, 127, 191, 149},
        {2.5f, 100.0f, 0.0f, 0, 270.0f, 2.0f, 0.5f, 85, 170, 114},
        {3.5f, 100.0f, 0.0f, 0, 450.0f, 2.0f, 0.5f, 0, 128, 44},
    };
    startClock();
    for (const Expect& row : expected)
    {
        advanceTo(row.time);
        SCOPED_TRACE(row.time);
        EXPECT_NEAR(mover->getPosition().x, row.x, 0.05f);
        EXPECT_NEAR(mover->getPosition().y, row.y, 0.05f);
        EXPECT_NEAR(mover->getOpacity(), row.opacity, 1);
        EXPECT_NEAR(spinner->getRotation(), row.rotation, 0.05f);
        EXPECT_NEAR(spinner->getScaleX(), row.scaleX, 1e-3f);
        EXPECT_NEAR(spinner->getScaleY(), row.scaleY, 1e-3f);
        EXPECT_NEAR(spinner->getColor().r, row.r, 1);
        EXPECT_NEAR(spinner->getColor().g, row.g, 1);
        EXPECT_NEAR(spinner->getColor().b, row.b, 1);
        // The decoy carries the same tag later in the tree and is never touched.
        EXPECT_EQ(decoy->getPosition().x, 0.0f);
        if (row.time <= 1.5f)
        {
            EXPECT_FALSE(nodeAt(intro, 0)->isActionDone());
        }
    }
    EXPECT_TRUE(nodeAt(intro, 0)->isActionDone());
    advanceTo(3.75f);
    EXPECT_TRUE(nodeAt(intro, 0)->isActionDone());
    EXPECT_TRUE(nodeAt(intro, 1)->isActionDone());

    // Stepped by hand instead: at 1.5 s the mover sits between its second and third frames.
    EXPECT_TRUE(nodeAt(intro, 0)->updateToTime(1.5f));
    EXPECT_NEAR(mover->getPosition().y, 150.0f, 0.05f);
}

TEST_F(ActionManagerExTest, ReloadingWhilePlayingFreesTheOldNodesSafely)
{
    load("layer/actions.json", readFixture("loom/actions.json"));
    ActionObject* intro = ActionManager::sharedManager()->getActionByName("actions.json", "intro");
    ASSERT_NE(intro, nullptr);
    nodeAt(intro, 0)->playAction();
    nodeAt(intro, 1)->playAction();
    startClock();
    advanceTo(1.0f);
    // The reload replaces the objects; the running actions belong to the action manager now.
    load("layer/actions.json", R"({"animation": {"actionlist": []}})");
    KLPoolManager::sharedPoolManager()->pop();
    advanceTo(3.75f);
    EXPECT_NEAR(mover->getPosition().y, 0.0f, 0.05f);
    EXPECT_NEAR(spinner->getRotation(), 450.0f, 0.05f);
}
