// Callbacks that change the armature while it walks: frame events whose bones go during the
// drain, and listeners that go or re-initialise the armature during it.
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/nodes/KLLayer.h"
#include "kiln/nodes/KLScene.h"
#include "tests/armature/ArmatureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::extension;
using namespace kiln::test;

namespace
{

using Events = std::vector<std::string>;
constexpr float kFrame = 1.0f / 60.0f;

// What a callback does to the armature it hears from.
enum class Deed
{
    RemoveBone, // removes the bone it names
    RemoveEveryBone,
    DropArmature, // lets go of the last reference to the armature
};

// Removes bones of its armature, or drops the armature, on the first frame event it hears, and
// records every event with the name of its bone.
class FrameEventDoer : public KLObject
{
public:
    KLArmature* armature = nullptr; // the only reference, null once dropped
    Deed deed = Deed::RemoveBone;
    const char* removed = "";
    Events events;

    void onFrame(KLBone* bone, const char* name, int, int)
    {
        events.push_back(std::string(name) + ":" + bone->getName());
        if (events.size() == 1)
        {
            act(deed, removed);
        }
    }

    void act(Deed what, const char* boneName)
    {
        switch (what)
        {
        case Deed::RemoveBone:
            armature->removeBone(armature->getBone(boneName), false);
            break;
        case Deed::RemoveEveryBone:
            for (const char* name : {"sword", "shield"})
            {
                armature->removeBone(armature->getBone(name), false);
            }
            break;
        case Deed::DropArmature:
            armature->release();
            armature = nullptr;
            break;
        }
    }
};

class ArmatureCallbackTest : public ArmatureGLTest
{
protected:
    // The armature "duel": top bones "sword" and "shield" showing skins, and a movement "clash" of
    // 11 frames in which both raise an event on frame 3 and the sword another on frame 4.
    static void registerDuel()
    {
        KLArmatureData* data = nullptr;
        KLAnimationData* animation = nullptr;
        ArmatureBuilder::registerData("duel", 1.0f, data, animation);
        ArmatureBuilder::addBone(data, "sword", "", "body.png");
        ArmatureBuilder::addBone(data, "shield", "", "arm.png");
        KLMovementData* clash = ArmatureBuilder::addMovement(animation, "clash", 11, false);
        KLMovementBoneData* sword = ArmatureBuilder::addTrack(clash, "sword");
        ArmatureBuilder::addFrame(sword, 0, 0.0f);
        ArmatureBuilder::addFrame(sword, 3, 3.0f, 0, 0, "hit");
        ArmatureBuilder::addFrame(sword, 4, 4.0f, 0, 0, "recoil");
        ArmatureBuilder::addFrame(sword, 10, 10.0f);
        KLMovementBoneData* shield = ArmatureBuilder::addTrack(clash, "shield");
        ArmatureBuilder::addFrame(shield, 0, 0.0f);
        ArmatureBuilder::addFrame(shield, 3, 3.0f, 0, 0, "block");
        ArmatureBuilder::addFrame(shield, 10, 10.0f);
    }

    // An armature held only by the caller: nothing else keeps it or its bones alive.
    static KLArmature* makeOwned(const char* name)
    {
        KLArmature* armature = KLArmature::create(name);
        armature->retain();
        KLPoolManager::sharedPoolManager()->pop();
        return armature;
    }
};

// A queued frame event keeps its bone alive until it is delivered: a callback that removes a
// bone (its own, the next event's, all of them) or drops the armature leaves every later event
// of the same drain naming a whole bone, and every event raised is delivered.
TEST_F(ArmatureCallbackTest, FrameEventsOfOneDrainNameLiveBones)
{
    struct Row
    {
        const char* label;
        float step;
        Deed deed;
        const char* removed;
        Events expected;
    };
    const Events sameFrame{"hit:sword", "block:shield"};
    const Events longStep{"hit:sword", "recoil:sword", "block:shield"};
    const Row rows[] = {
        {"two bones on one frame, the first removes itself", kFrame, Deed::RemoveBone, "sword", sameFrame},
        {"two bones on one frame, the first removes the next", kFrame, Deed::RemoveBone, "shield", sameFrame},
        {"two bones on one frame, the first removes both", kFrame, Deed::RemoveEveryBone, "", sameFrame},
        {"two bones on one frame, the first drops the armature", kFrame, Deed::DropArmature, "", sameFrame},
        {"two events of one bone in a long step, the first removes it", 4.6f * kFrame, Deed::RemoveBone, "sword",
         longStep},
        {"two events of one bone in a long step, the first removes all", 4.6f * kFrame, Deed::RemoveEveryBone, "",
         longStep},
    };
    registerDuel();
    for (const Row& row : rows)
    {
        FrameEventDoer doer;
        doer.armature = makeOwned("duel");
        doer.deed = row.deed;
        doer.removed = row.removed;
        doer.armature->getAnimation()->setFrameEventCallFunc(&doer, frameEvent_selector(FrameEventDoer::onFrame));
        doer.armature->getAnimation()->play("clash");
        for (int frame = 0; frame < 5 && doer.armature != nullptr && doer.events.empty(); ++frame)
        {
            doer.armature->update(row.step);
        }
        EXPECT_EQ(row.expected, doer.events) << row.label;
        if (doer.armature != nullptr)
        {
            EXPECT_EQ(nullptr, doer.armature->getBone(row.removed)) << row.label;
            doer.armature->update(kFrame);
            doer.armature->release();
        }
    }
}

// What a listening layer does when it hears the event it waits for.
enum class LayerDeed
{
    Close,              // takes itself out of the scene, its last reference
    CloseUnregistering, // the same, and its destructor stops listening
    Reinitialise,       // makes its armature anew with init
    DropArmature,       // takes the armature out of itself, its last reference
};

// A layer showing the runner and listening to its events; the armature is its only child.
class ListeningLayer : public KLLayer
{
public:
    Events* log = nullptr;
    std::string trigger;
    LayerDeed deed = LayerDeed::Close;
    KLArmature* armature = nullptr;

    static ListeningLayer* create(Events* log, const char* trigger, LayerDeed deed)
    {
        ListeningLayer* layer = new ListeningLayer();
        layer->init();
        layer->autorelease();
        layer->log = log;
        layer->trigger = trigger;
        layer->deed = deed;
        layer->armature = KLArmature::create("runner");
        layer->addChild(layer->armature);
        layer->listen();
        return layer;
    }

    ~ListeningLayer() override
    {
        log->push_back("gone");
        if (deed == LayerDeed::CloseUnregistering)
        {
            armature->getAnimation()->setFrameEventCallFunc(nullptr, nullptr);
            armature->getAnimation()->setMovementEventCallFunc(nullptr, nullptr);
        }
    }

    void listen()
    {
        armature->getAnimation()->setFrameEventCallFunc(this, frameEvent_selector(ListeningLayer::onFrame));
        armature->getAnimation()->setMovementEventCallFunc(this, movementEvent_selector(ListeningLayer::onMovement));
    }

    void onFrame(KLBone*, const char* name, int, int) { heard(name); }

    void onMovement(KLArmature*, MovementEventType type, const char* id)
    {
        static const char* const kNames[] = {"START", "COMPLETE", "LOOP_COMPLETE"};
        heard(std::string(kNames[type]) + ":" + id);
    }

    void heard(const std::string& event)
    {
        log->push_back(event);
        if (event != trigger)
        {
            return;
        }
        switch (deed)
        {
        case LayerDeed::Close:
        case LayerDeed::CloseUnregistering:
            removeFromParentAndCleanup(true);
            break;
        case LayerDeed::Reinitialise:
            armature->init("runner");
            break;
        case LayerDeed::DropArmature:
            armature->removeFromParentAndCleanup(true);
            armature = nullptr;
            break;
        }
    }
};

// A listener that goes during a drain, or re-initialises the armature whose player is draining,
// is called only while whole: the drain holds the player and its listeners until it is done, and
// a listener that stops listening in its destructor is left alone afterwards. Driven by the
// director's scheduler, the armature updating as a running child of the layer.
TEST_F(ArmatureCallbackTest, AListenerThatGoesDuringTheDrainIsCalledOnlyWhileWhole)
{
    struct Row
    {
        const char* label;
        const char* trigger;
        LayerDeed deed;
        Events expected;
    };
    // The runner's "once" raises "land" on its last key frame and completes in the same update.
    const Row rows[] = {
        {"closes on the last key frame", "land", LayerDeed::Close, {"land", "COMPLETE:once", "gone"}},
        {"closes and stops listening as it goes",
         "land",
         LayerDeed::CloseUnregistering,
         {"land", "COMPLETE:once", "gone"}},
        {"closes on the complete event", "COMPLETE:once", LayerDeed::Close, {"land", "COMPLETE:once", "gone"}},
        {"re-initialises the armature on the frame event", "land", LayerDeed::Reinitialise, {"land", "COMPLETE:once"}},
        {"re-initialises the armature on the complete event",
         "COMPLETE:once",
         LayerDeed::Reinitialise,
         {"land", "COMPLETE:once"}},
        {"drops the armature on the frame event", "land", LayerDeed::DropArmature, {"land", "COMPLETE:once"}},
    };
    KLScheduler* scheduler = KLDirector::sharedDirector()->getScheduler();
    for (const Row& row : rows)
    {
        Events log;
        KLScene* scene = KLScene::create();
        scene->retain();
        scene->onEnter();
        ListeningLayer* layer = ListeningLayer::create(&log, row.trigger, row.deed);
        scene->addChild(layer);
        layer->armature->getAnimation()->play("once");
        KLPoolManager::sharedPoolManager()->pop();
        log.clear();
        for (int frame = 0; frame < 12; ++frame)
        {
            scheduler->update(kFrame);
        }
        EXPECT_EQ(row.expected, log) << row.label;
        if (row.deed == LayerDeed::Reinitialise)
        {
            // The armature made anew plays on.
            KLArmature* armature = layer->armature;
            ASSERT_NE(nullptr, armature->getBone("body")) << row.label;
            armature->getAnimation()->play("loop");
            step(armature, 6);
            EXPECT_FLOAT_EQ(4.0f, armature->getBone("body")->getTweenData()->x) << row.label;
        }
        scene->onExit();
        scene->release();
    }
}

} // namespace
