// Callbacks that change the armature while it walks: frame events whose bones go during the
// drain, listeners that go or re-initialise the armature during it, and child armatures whose
// callbacks change the outer armature during its walks over tweens and bones.
#include "extensions/Loom/Armature/display/KLDisplayManager.h"
#include "extensions/Loom/Armature/physics/KLColliderDetector.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/nodes/KLLayer.h"
#include "kiln/nodes/KLScene.h"
#include "tests/armature/ArmatureTestSupport.h"
#include "tests/common/ScribblingArena.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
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

// Where in the outer armature's work the child armature's callback runs.
enum class Walk
{
    BoneWalk,  // the child completes its movement while the outer updates its bones
    TweenWalk, // the outer's key frame starts the child's movement while the outer steps its tweens
    PlayWalk,  // the outer's first key frame starts it while the outer starts its own movement
};

// What a listening layer does when it hears the event it waits for.
enum class LayerDeed
{
    Close,              // takes itself out of the scene, its last reference
    CloseUnregistering, // the same, and its destructor stops listening
    Reinitialise,       // makes its armature anew with init
    DropArmature,       // takes the armature out of itself, its last reference
};

// A layer showing an armature (its only child) or none, and listening to the events of the
// armatures it is given. An event heard off the stage is marked so: a handler that told its
// parent scene would find none.
class ListeningLayer : public KLLayer
{
public:
    Events* log = nullptr;
    std::string trigger;
    LayerDeed deed = LayerDeed::Close;
    KLArmature* armature = nullptr;
    std::vector<KLArmature*> sources;

    static ListeningLayer* create(Events* log, const char* trigger, LayerDeed deed, const char* shown = "runner")
    {
        ListeningLayer* layer = new ListeningLayer();
        layer->init();
        layer->autorelease();
        layer->log = log;
        layer->trigger = trigger;
        layer->deed = deed;
        if (shown != nullptr)
        {
            layer->armature = KLArmature::create(shown);
            layer->addChild(layer->armature);
            layer->listenTo(layer->armature);
        }
        return layer;
    }

    ~ListeningLayer() override
    {
        log->push_back("gone");
        if (deed == LayerDeed::CloseUnregistering)
        {
            for (KLArmature* source : sources)
            {
                source->getAnimation()->setFrameEventCallFunc(nullptr, nullptr);
                source->getAnimation()->setMovementEventCallFunc(nullptr, nullptr);
            }
        }
    }

    void listenTo(KLArmature* source)
    {
        sources.push_back(source);
        source->getAnimation()->setFrameEventCallFunc(this, frameEvent_selector(ListeningLayer::onFrame));
        source->getAnimation()->setMovementEventCallFunc(this, movementEvent_selector(ListeningLayer::onMovement));
    }

    void onFrame(KLBone*, const char* name, int, int) { heard(name); }

    void onMovement(KLArmature*, MovementEventType type, const char* id)
    {
        static const char* const kNames[] = {"START", "COMPLETE", "LOOP_COMPLETE"};
        heard(std::string(kNames[type]) + ":" + id);
    }

    void heard(const std::string& event)
    {
        log->push_back(getParent() != nullptr ? event : event + " offstage");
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

// A running scene driven by the director's scheduler, its layers let go by the caller.
class Stage
{
public:
    Stage() : m_scene(KLScene::create())
    {
        m_scene->retain();
        m_scene->onEnter();
    }
    ~Stage()
    {
        m_scene->onExit();
        m_scene->release();
    }
    KLScene* scene() { return m_scene; }
    // Lets go of the autoreleased objects, so that the scene holds the layers alone.
    void start() { KLPoolManager::sharedPoolManager()->pop(); }
    void run(int frames, float dt = kFrame)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            KLDirector::sharedDirector()->getScheduler()->update(dt);
        }
    }

private:
    KLScene* m_scene;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
};

// A listener that goes during the drain hears nothing more: each call holds it for that call
// alone, and a listener that has gone, or stopped listening in its destructor, is not called. One
// that re-initialises the armature whose player is draining hears the rest of the drain. Driven
// by the director's scheduler, the armature updating as a running child of the layer.
TEST_F(ArmatureCallbackTest, AListenerThatGoesDuringTheDrainHearsNothingMore)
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
        {"closes on the last key frame", "land", LayerDeed::Close, {"land", "gone"}},
        {"closes and stops listening as it goes", "land", LayerDeed::CloseUnregistering, {"land", "gone"}},
        {"closes on the complete event", "COMPLETE:once", LayerDeed::Close, {"land", "COMPLETE:once", "gone"}},
        {"re-initialises the armature on the frame event", "land", LayerDeed::Reinitialise, {"land", "COMPLETE:once"}},
        {"re-initialises the armature on the complete event",
         "COMPLETE:once",
         LayerDeed::Reinitialise,
         {"land", "COMPLETE:once"}},
        {"drops the armature on the frame event", "land", LayerDeed::DropArmature, {"land", "COMPLETE:once"}},
    };
    for (const Row& row : rows)
    {
        Events log;
        Stage stage;
        ListeningLayer* layer = ListeningLayer::create(&log, row.trigger, row.deed);
        stage.scene()->addChild(layer);
        layer->armature->getAnimation()->play("once");
        stage.start();
        log.clear();
        stage.run(12);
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
    }
}

// A layer shows a hero whose bone "hand" shows the armature "blade", listens to both and closes
// on an event of one of them. The other's events of the same update, drained before or after,
// reach it no more.
TEST_F(ArmatureCallbackTest, ALayerListeningToAnArmatureAndItsWeaponHearsNothingAfterClosing)
{
    // The blade "slash": its bone "edge" flashes on frame 3, or on frame 0 when the hero's hand
    // starts it. The hero "swing": the torso strikes on frame 3, where the hand may start the blade.
    auto registerHero = [](Walk walk)
    {
        KLArmatureData* data = nullptr;
        KLAnimationData* animation = nullptr;
        ArmatureBuilder::registerData("blade", 1.0f, data, animation);
        ArmatureBuilder::addBone(data, "edge", "", "arm.png");
        KLMovementData* slash = ArmatureBuilder::addMovement(animation, "slash", 6, false);
        slash->durationTo = 0;
        KLMovementBoneData* edge = ArmatureBuilder::addTrack(slash, "edge");
        ArmatureBuilder::addFrame(edge, 0, 0.0f, 0, 0, walk == Walk::TweenWalk ? "flash" : "");
        ArmatureBuilder::addFrame(edge, 3, 3.0f, 0, 0, walk == Walk::BoneWalk ? "flash" : "");
        ArmatureBuilder::addFrame(edge, 5, 5.0f);

        ArmatureBuilder::registerData("hero", 1.0f, data, animation);
        KLBoneData* hand = ArmatureBuilder::addBone(data, "hand", "", nullptr);
        KLArmatureDisplayData* display = new KLArmatureDisplayData();
        display->displayName = "blade";
        hand->addDisplayData(display);
        display->release();
        ArmatureBuilder::addBone(data, "torso", "", "body.png");
        KLMovementData* swing = ArmatureBuilder::addMovement(animation, "swing", 11, false);
        swing->durationTo = 0;
        KLMovementBoneData* handTrack = ArmatureBuilder::addTrack(swing, "hand");
        ArmatureBuilder::addFrame(handTrack, 0, 0.0f);
        ArmatureBuilder::addFrame(handTrack, 3, 3.0f)->movementName = walk == Walk::TweenWalk ? "slash" : "";
        ArmatureBuilder::addFrame(handTrack, 10, 10.0f);
        KLMovementBoneData* torso = ArmatureBuilder::addTrack(swing, "torso");
        ArmatureBuilder::addFrame(torso, 0, 0.0f);
        ArmatureBuilder::addFrame(torso, 3, 3.0f, 0, 0, "strike");
        ArmatureBuilder::addFrame(torso, 10, 10.0f);
    };
    const struct
    {
        const char* label;
        Walk walk;
        const char* trigger;
        LayerDeed deed;
    } rows[] = {
        {"closes on the hero's event, the blade's follows in the bone walk", Walk::BoneWalk, "strike",
         LayerDeed::Close},
        {"the same, stopping to listen as it goes", Walk::BoneWalk, "strike", LayerDeed::CloseUnregistering},
        {"closes on the blade's event in the tween walk, the hero's follows", Walk::TweenWalk, "flash",
         LayerDeed::Close},
        {"the same, stopping to listen as it goes", Walk::TweenWalk, "flash", LayerDeed::CloseUnregistering},
    };
    for (const auto& row : rows)
    {
        registerHero(row.walk);
        Events log;
        Stage stage;
        ListeningLayer* layer = ListeningLayer::create(&log, row.trigger, row.deed, "hero");
        stage.scene()->addChild(layer);
        KLArmature* blade = layer->armature->getBone("hand")->getChildArmature();
        ASSERT_NE(nullptr, blade) << row.label;
        layer->listenTo(blade);
        if (row.walk == Walk::BoneWalk)
        {
            blade->getAnimation()->play("slash");
        }
        layer->armature->getAnimation()->play("swing");
        stage.start();
        log.clear();
        stage.run(12);
        EXPECT_EQ((Events{row.trigger, "gone"}), log) << row.label;
    }
}

// A HUD hears two armatures of the scene complete in one frame and closes on the first: the
// second's events reach it no more.
TEST_F(ArmatureCallbackTest, AHudClosedByTheFirstOfTwoArmaturesHearsNothingFromTheSecond)
{
    Events log;
    Stage stage;
    KLLayer* game = KLLayer::create();
    stage.scene()->addChild(game);
    ListeningLayer* hud = ListeningLayer::create(&log, "COMPLETE:once", LayerDeed::Close, nullptr);
    stage.scene()->addChild(hud);
    for (int i = 0; i < 2; ++i)
    {
        KLArmature* runner = KLArmature::create("runner");
        game->addChild(runner);
        hud->listenTo(runner);
        runner->getAnimation()->play("once");
    }
    stage.start();
    log.clear();
    stage.run(12);
    EXPECT_EQ((Events{"land", "COMPLETE:once", "gone"}), log);
}

// What a child armature's callback does to the outer armature.
enum class OuterDeed
{
    RemoveCarrier, // the bone showing the child armature
    RemoveNext,    // the top bone after the carrier
    RemoveEveryBone,
    DropOuter,      // the last reference to the outer armature
    PlayOuterAgain, // starts the outer armature's movement anew
    RemakeOuter,    // makes the outer armature anew with init
};

// Listens to the child armature and acts on the outer armature once, at the event it waits for.
class ChildListener : public KLObject
{
public:
    KLArmature* outer = nullptr; // the only reference, null once dropped
    MovementEventType trigger = COMPLETE;
    OuterDeed deed = OuterDeed::RemoveCarrier;
    bool acted = false;
    bool remade = false; // in this frame the outer armature was made anew, its bones with it

    void onMovement(KLArmature*, MovementEventType type, const char*)
    {
        if (acted || type != trigger)
        {
            return;
        }
        acted = true;
        switch (deed)
        {
        case OuterDeed::RemoveCarrier:
            outer->removeBone(outer->getBone("mount"), false);
            break;
        case OuterDeed::RemoveNext:
            outer->removeBone(outer->getBone("after"), false);
            break;
        case OuterDeed::RemoveEveryBone:
            for (const char* name : {"mount", "after", "tail"})
            {
                outer->removeBone(outer->getBone(name), false);
            }
            break;
        case OuterDeed::DropOuter:
            outer->release();
            outer = nullptr;
            break;
        case OuterDeed::PlayOuterAgain:
            outer->getAnimation()->play("ride");
            break;
        case OuterDeed::RemakeOuter:
            outer->init("rider");
            remade = true;
            break;
        }
    }
};

// The armature "rider": top bones "mount", showing the runner, "after", showing a skin, and
// "tail". In its movement "ride" the mount's key frame 0 (play walk) or 2 (tween walk) starts the
// runner's "once"; the mount and the tail move one unit a frame, the bone "after" has no track.
void registerRider(Walk walk)
{
    KLArmatureData* data = nullptr;
    KLAnimationData* animation = nullptr;
    ArmatureBuilder::registerData("rider", 1.0f, data, animation);
    KLBoneData* mount = ArmatureBuilder::addBone(data, "mount", "", nullptr);
    KLArmatureDisplayData* display = new KLArmatureDisplayData();
    display->displayName = "runner";
    mount->addDisplayData(display);
    display->release();
    ArmatureBuilder::addBone(data, "after", "", "body.png");
    ArmatureBuilder::addBone(data, "tail", "", "arm.png");
    KLMovementData* ride = ArmatureBuilder::addMovement(animation, "ride", 11, false);
    KLMovementBoneData* track = ArmatureBuilder::addTrack(ride, "mount");
    ArmatureBuilder::addFrame(track, 0, 0.0f)->movementName = walk == Walk::PlayWalk ? "once" : "";
    ArmatureBuilder::addFrame(track, 2, 2.0f)->movementName = walk == Walk::TweenWalk ? "once" : "";
    ArmatureBuilder::addFrame(track, 10, 10.0f);
    KLMovementBoneData* tail = ArmatureBuilder::addTrack(ride, "tail");
    ArmatureBuilder::addFrame(tail, 0, 0.0f);
    ArmatureBuilder::addFrame(tail, 10, 10.0f);
}

// A child armature's callback that removes bones of the outer armature, drops it or plays it
// again while the outer walks its bones, its tweens or its bone list at play: the outer reads none
// of them once gone, every bone it still has gets its update in that frame, and no tween is
// driven twice.
TEST_F(ArmatureCallbackTest, AChildArmatureCallbackMayChangeTheOuterArmatureDuringItsWalks)
{
    const struct
    {
        const char* label;
        Walk walk;
        MovementEventType trigger;
    } walks[] = {
        {"bone walk", Walk::BoneWalk, COMPLETE},
        {"tween walk", Walk::TweenWalk, START},
        {"play walk", Walk::PlayWalk, START},
    };
    const struct
    {
        const char* label;
        OuterDeed deed;
    } deeds[] = {
        {"removes its carrier", OuterDeed::RemoveCarrier},
        {"removes the next bone", OuterDeed::RemoveNext},
        {"removes every bone", OuterDeed::RemoveEveryBone},
        {"drops the outer armature", OuterDeed::DropOuter},
        {"plays the outer armature again", OuterDeed::PlayOuterAgain},
        {"makes the outer armature anew", OuterDeed::RemakeOuter},
    };
    for (const auto& walk : walks)
    {
        for (const auto& deed : deeds)
        {
            const std::string label = std::string(walk.label) + ": the child " + deed.label;
            registerRider(walk.walk);
            ChildListener listener;
            listener.outer = makeOwned("rider");
            listener.trigger = walk.trigger;
            listener.deed = deed.deed;
            KLArmature* child = listener.outer->getBone("mount")->getChildArmature();
            ASSERT_NE(nullptr, child) << label;
            child->getAnimation()->setMovementEventCallFunc(&listener,
                                                            movementEvent_selector(ChildListener::onMovement));
            if (walk.walk == Walk::BoneWalk)
            {
                child->getAnimation()->play("once");
            }
            // Each frame the bone "after" is given a new pose, which its update must take.
            for (int frame = 0; frame < 12 && listener.outer != nullptr; ++frame)
            {
                listener.remade = false;
                const float x = static_cast<float>(frame);
                if (KLBone* after = listener.outer->getBone("after"))
                {
                    after->getTweenData()->x = x;
                    after->setTransformDirty(true);
                }
                if (frame == 0 && walk.walk != Walk::BoneWalk)
                {
                    listener.outer->getAnimation()->play("ride");
                }
                else
                {
                    listener.outer->update(kFrame);
                }
                // A bone "after" made anew in this frame has the pose it was made with.
                KLBone* after = listener.outer != nullptr ? listener.outer->getBone("after") : nullptr;
                if (after != nullptr && !listener.remade)
                {
                    EXPECT_FLOAT_EQ(x, after->nodeToArmatureTransform().tx) << label << ", frame " << frame;
                }
            }
            EXPECT_TRUE(listener.acted) << label;
            if (listener.outer != nullptr)
            {
                const bool keepsMount = deed.deed == OuterDeed::RemoveNext || deed.deed == OuterDeed::PlayOuterAgain ||
                                        deed.deed == OuterDeed::RemakeOuter;
                EXPECT_EQ(keepsMount, listener.outer->getBone("mount") != nullptr) << label;
                KLArray* tweens = listener.outer->getAnimation()->getTweenList();
                std::set<KLObject*> distinct;
                KLObject* tween = nullptr;
                KLARRAY_FOREACH(tweens, tween)
                {
                    distinct.insert(tween);
                }
                EXPECT_EQ(distinct.size(), tweens->count()) << label;
                listener.outer->release();
            }
            KLPoolManager::sharedPoolManager()->pop();
        }
    }
}

// A panel of the game's own, in memory that shows a write made to it after it went, that keeps
// the armature it shows by value: a child from init, taken out in the destructor. It listens to
// that armature, or to the armature its bone "mount" shows, and closes on the event it waits for:
// the armature it keeps goes with it in its own update, whatever its count.
class PanelShowingByValue : public KLLayer
{
public:
    static void* operator new(std::size_t size) { return ScribblingArena::allocate(size); }
    static void operator delete(void* pPanel) { ScribblingArena::free(pPanel); }

    PanelShowingByValue(Events* pLog, std::string closeOn) : log(pLog), trigger(std::move(closeOn)) {}
    ~PanelShowingByValue() override
    {
        log->push_back("gone");
        removeChild(&shown, true);
    }

    bool init(const char* name, bool listensToTheMount)
    {
        if (!KLLayer::init() || !shown.init(name))
        {
            return false;
        }
        addChild(&shown);
        KLArmature* heard = listensToTheMount ? shown.getBone("mount")->getChildArmature() : &shown;
        heard->getAnimation()->setFrameEventCallFunc(this, frameEvent_selector(PanelShowingByValue::onFrame));
        heard->getAnimation()->setMovementEventCallFunc(this, movementEvent_selector(PanelShowingByValue::onMovement));
        return true;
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
        if (event == trigger)
        {
            removeFromParentAndCleanup(true);
        }
    }

    Events* log;
    std::string trigger;
    KLArmature shown;
};

// The panel closes from an event heard in the update of the armature it keeps by value: from the
// armature's own player as it drains, or from the armature its mount shows, during the walk over
// the bones or the tweens. Nothing of the armature, its bones, its player or the panel is touched
// afterwards, and the scene plays on.
TEST_F(ArmatureCallbackTest, AnArmatureKeptByValueThatGoesWithItsPanelInItsOwnUpdateIsNotTouchedAgain)
{
    const struct
    {
        const char* label;
        const char* shown;
        Walk walk; // for the rider: when its mount's runner plays
        const char* trigger;
    } rows[] = {
        {"the runner's frame event", "runner", Walk::BoneWalk, "land"},
        {"the runner's complete event", "runner", Walk::BoneWalk, "COMPLETE:once"},
        {"the mount's runner completes in the bone walk", "rider", Walk::BoneWalk, "COMPLETE:once"},
        {"the mount's runner starts in the tween walk", "rider", Walk::TweenWalk, "START:once"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        registerRider(row.walk);
        const bool rider = std::string(row.shown) == "rider";
        Events log;
        Stage stage;
        auto* panel = new PanelShowingByValue(&log, row.trigger);
        ASSERT_TRUE(panel->init(row.shown, rider));
        stage.scene()->addChild(panel);
        panel->release();
        if (!rider)
        {
            panel->shown.getAnimation()->play("once");
        }
        else if (row.walk == Walk::BoneWalk)
        {
            panel->shown.getBone("mount")->getChildArmature()->getAnimation()->play("once");
        }
        else
        {
            panel->shown.getAnimation()->play("ride");
        }
        stage.start();
        stage.run(12);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "gone");
        EXPECT_TRUE(ScribblingArena::freedAndUntouched());
        stage.run(2);
    }
}

// What a child armature's callback does to the bones of the armature "parade", which stand in the
// order lead, mount (carrying the child), after, tail. A bone moved to the end is taken out and
// added again under the parent it had, showing what it showed.
enum class ParadeDeed
{
    RemoveCarrierAndNext,
    RemoveBeforeAndAfter,
    MoveNextToTheEnd,
    MoveLeadToTheEnd,
};

class ParadeListener : public KLObject
{
public:
    KLArmature* outer = nullptr;
    const char* parent = "";
    MovementEventType trigger = COMPLETE;
    ParadeDeed deed = ParadeDeed::RemoveCarrierAndNext;
    bool acted = false;

    void onMovement(KLArmature*, MovementEventType type, const char*)
    {
        if (acted || type != trigger)
        {
            return;
        }
        acted = true;
        switch (deed)
        {
        case ParadeDeed::RemoveCarrierAndNext:
            remove("mount");
            remove("after");
            break;
        case ParadeDeed::RemoveBeforeAndAfter:
            remove("lead");
            remove("after");
            break;
        case ParadeDeed::MoveNextToTheEnd:
            moveToTheEnd("after");
            break;
        case ParadeDeed::MoveLeadToTheEnd:
            moveToTheEnd("lead");
            break;
        }
    }

private:
    void remove(const char* name) { outer->removeBone(outer->getBone(name), false); }

    void moveToTheEnd(const char* name)
    {
        KLBone* bone = outer->getBone(name);
        bone->retain();
        outer->removeBone(bone, false);
        outer->addBone(bone, parent);
        // A bone taken from its parent bone stops showing its display: shown again, as a game would.
        if (bone->getDisplayRenderNode() == nullptr)
        {
            bone->changeDisplayWithIndex(-1, true);
            bone->changeDisplayWithIndex(0, true);
        }
        bone->release();
    }
};

const char* const kParadeBones[] = {"lead", "mount", "after", "tail"};

// The armature "parade": the bones "lead", "mount", "after" and "tail", at the top or under a bone
// "body". The lead, the mount and the tail show a runner, the bone "after" a skin. In the movement
// "march" every one of the four moves one unit a frame and the mount's key frame 2 starts its
// runner's "once".
void registerParade(bool underBody)
{
    KLArmatureData* data = nullptr;
    KLAnimationData* animation = nullptr;
    ArmatureBuilder::registerData("parade", 1.0f, data, animation);
    const char* parent = underBody ? "body" : "";
    if (underBody)
    {
        ArmatureBuilder::addBone(data, "body", "", nullptr);
    }
    KLMovementData* march = ArmatureBuilder::addMovement(animation, "march", 11, false);
    for (const char* name : kParadeBones)
    {
        const bool skin = std::string(name) == "after";
        KLBoneData* bone = ArmatureBuilder::addBone(data, name, parent, skin ? "body.png" : nullptr);
        if (!skin)
        {
            KLArmatureDisplayData* display = new KLArmatureDisplayData();
            display->displayName = "runner";
            bone->addDisplayData(display);
            display->release();
        }
        KLMovementBoneData* track = ArmatureBuilder::addTrack(march, name);
        ArmatureBuilder::addFrame(track, 0, 0.0f);
        ArmatureBuilder::addFrame(track, 2, 2.0f)->movementName = std::string(name) == "mount" ? "once" : "";
        ArmatureBuilder::addFrame(track, 10, 10.0f);
    }
}

// A child armature completing its movement while the outer updates its bones, top bones or the
// children of one bone, may remove or move bones: every bone still there when its turn comes takes
// its update in that frame, once (the lead's and the tail's runners keep step).
TEST_F(ArmatureCallbackTest, TheBoneWalkUpdatesEachBoneStillThereOnceWhateverAChildArmatureMoves)
{
    const struct
    {
        const char* label;
        ParadeDeed deed;
    } deeds[] = {
        {"removes its carrier and the next bone", ParadeDeed::RemoveCarrierAndNext},
        {"removes the bones before and after its carrier", ParadeDeed::RemoveBeforeAndAfter},
        {"moves the next bone to the end", ParadeDeed::MoveNextToTheEnd},
        {"moves the bone already updated to the end", ParadeDeed::MoveLeadToTheEnd},
    };
    for (const bool underBody : {false, true})
    {
        for (const auto& deed : deeds)
        {
            const std::string label =
                std::string(underBody ? "child bones" : "top bones") + ": the child " + deed.label;
            registerParade(underBody);
            ParadeListener listener;
            listener.outer = makeOwned("parade");
            listener.parent = underBody ? "body" : "";
            listener.deed = deed.deed;
            KLArmature* outer = listener.outer;
            KLArmature* child = outer->getBone("mount")->getChildArmature();
            ASSERT_NE(nullptr, child) << label;
            child->getAnimation()->setMovementEventCallFunc(&listener,
                                                            movementEvent_selector(ParadeListener::onMovement));
            child->getAnimation()->play("once");
            KLArmature* leadRunner = outer->getBone("lead")->getChildArmature();
            KLArmature* tailRunner = outer->getBone("tail")->getChildArmature();
            leadRunner->getAnimation()->play("loop");
            tailRunner->getAnimation()->play("loop");
            // Each frame every bone is given a new pose, which its update must take.
            for (int frame = 0; frame < 12; ++frame)
            {
                const float x = static_cast<float>(frame);
                for (const char* name : kParadeBones)
                {
                    if (KLBone* bone = outer->getBone(name))
                    {
                        bone->getTweenData()->x = x;
                        bone->setTransformDirty(true);
                    }
                }
                outer->update(kFrame);
                for (const char* name : kParadeBones)
                {
                    if (KLBone* bone = outer->getBone(name))
                    {
                        EXPECT_FLOAT_EQ(x, bone->nodeToArmatureTransform().tx)
                            << label << ", frame " << frame << ", bone " << name;
                    }
                }
                if (outer->getBone("lead") != nullptr)
                {
                    EXPECT_EQ(tailRunner->getAnimation()->getCurrentFrameIndex(),
                              leadRunner->getAnimation()->getCurrentFrameIndex())
                        << label << ", frame " << frame;
                }
            }
            EXPECT_TRUE(listener.acted) << label;
            outer->release();
            KLPoolManager::sharedPoolManager()->pop();
        }
    }
}

// A child armature starting its movement while the outer steps its tweens may remove the tweens'
// bones: every tween still there when its turn comes is stepped in that frame, so the bones left
// move together. (Nothing adds a tween to the walk but a new play, which ends it.)
TEST_F(ArmatureCallbackTest, TheTweenWalkStepsEachTweenStillThereWhateverAChildArmatureRemoves)
{
    const struct
    {
        const char* label;
        ParadeDeed deed;
    } deeds[] = {
        {"removes its carrier and the next bone", ParadeDeed::RemoveCarrierAndNext},
        {"removes the bones before and after its carrier", ParadeDeed::RemoveBeforeAndAfter},
    };
    for (const auto& deed : deeds)
    {
        registerParade(false);
        ParadeListener listener;
        listener.outer = makeOwned("parade");
        listener.trigger = START;
        listener.deed = deed.deed;
        KLArmature* outer = listener.outer;
        outer->getBone("mount")->getChildArmature()->getAnimation()->setMovementEventCallFunc(
            &listener, movementEvent_selector(ParadeListener::onMovement));
        outer->getAnimation()->play("march");
        for (int frame = 1; frame <= 12; ++frame)
        {
            outer->update(kFrame);
            const float tail = outer->getBone("tail")->getTweenData()->x;
            for (const char* name : {"lead", "mount"})
            {
                if (KLBone* bone = outer->getBone(name))
                {
                    EXPECT_FLOAT_EQ(bone->getTweenData()->x, tail)
                        << "the child " << deed.label << ", frame " << frame << ", bone " << name;
                }
            }
        }
        EXPECT_TRUE(listener.acted) << deed.label;
        outer->release();
        KLPoolManager::sharedPoolManager()->pop();
    }
}

// A child armature's callback that plays the outer armature again while the outer steps its
// tweens starts every bone of the outer anew: the rest of that step is not taken, and the bones
// after the carrier move with those before it for the whole movement.
TEST_F(ArmatureCallbackTest, AnOuterArmaturePlayedAgainFromItsTweenWalkMovesItsBonesTogether)
{
    registerRider(Walk::TweenWalk);
    ChildListener listener;
    listener.outer = makeOwned("rider");
    listener.trigger = START;
    listener.deed = OuterDeed::PlayOuterAgain;
    KLArmature* outer = listener.outer;
    outer->getBone("mount")->getChildArmature()->getAnimation()->setMovementEventCallFunc(
        &listener, movementEvent_selector(ChildListener::onMovement));
    outer->getAnimation()->play("ride");
    KLFrameData* mount = outer->getBone("mount")->getTweenData();
    KLFrameData* tail = outer->getBone("tail")->getTweenData();
    for (int frame = 1; frame <= 12; ++frame)
    {
        outer->update(kFrame);
        EXPECT_FLOAT_EQ(mount->x, tail->x) << "frame " << frame;
    }
    EXPECT_TRUE(listener.acted);
    outer->release();
}

// A child armature's callback may give its carrier bone its display list anew and show a sprite
// of it: the carrier's update then places the collider of the sprite shown, where the sprite is,
// and never reads the child armature that went with the old list.
TEST_F(ArmatureCallbackTest, AChildArmatureCallbackMayReplaceItsCarriersDisplays)
{
    // The armature "rack": a bone "mount" at (5, 7) showing the runner, or the skin body.png
    // whose texture has a contour.
    ArmatureBuilder::registerContouredTexture("body");
    KLArmatureData* data = nullptr;
    KLAnimationData* animation = nullptr;
    ArmatureBuilder::registerData("rack", 1.0f, data, animation);
    KLBoneData* mountData = ArmatureBuilder::addBone(data, "mount", "", nullptr);
    mountData->x = 5.0f;
    mountData->y = 7.0f;
    KLArmatureDisplayData* display = new KLArmatureDisplayData();
    display->displayName = "runner";
    mountData->addDisplayData(display);
    display->release();
    KLSpriteDisplayData* sprite = new KLSpriteDisplayData();
    sprite->displayName = "body.png";
    mountData->addDisplayData(sprite);
    sprite->release();

    struct Rebuilder : public KLObject
    {
        KLBone* mount = nullptr;
        bool acted = false;
        void onMovement(KLArmature*, MovementEventType type, const char*)
        {
            if (type == COMPLETE && !acted)
            {
                acted = true;
                mount->setBoneData(mount->getBoneData());
                mount->changeDisplayWithIndex(1, false);
            }
        }
    } rebuilder;
    KLArmature* outer = makeOwned("rack");
    outer->setPosition(KLPoint(100.0f, 50.0f));
    rebuilder.mount = outer->getBone("mount");
    rebuilder.mount->changeDisplayWithIndex(0, false);
    KLArmature* child = rebuilder.mount->getChildArmature();
    ASSERT_NE(nullptr, child);
    child->getAnimation()->setMovementEventCallFunc(&rebuilder, movementEvent_selector(Rebuilder::onMovement));
    child->getAnimation()->play("once");
    for (int frame = 0; frame < 10; ++frame)
    {
        rebuilder.mount->setTransformDirty(true);
        outer->update(kFrame);
    }
    ASSERT_TRUE(rebuilder.acted);
    KLDecorativeDisplay* shown = rebuilder.mount->getDisplayManager()->getCurrentDecorativeDisplay();
    ASSERT_NE(nullptr, shown);
    ASSERT_NE(nullptr, shown->getColliderDetector());
    // The contour's corner (0, 0) lies on the sprite's anchor, which sits on the bone.
    KLArray* bodies = shown->getColliderDetector()->getColliderBodyList();
    auto* corner = static_cast<KLContourVertex2*>(
        static_cast<ColliderBody*>(bodies->objectAtIndex(0))->getCalculatedVertexList()->objectAtIndex(0));
    const KLPoint bone = outer->convertToWorldSpace(KLPoint(5.0f, 7.0f));
    EXPECT_NEAR(bone.x, corner->x, 1e-3f);
    EXPECT_NEAR(bone.y, corner->y, 1e-3f);
    outer->release();
}

} // namespace
