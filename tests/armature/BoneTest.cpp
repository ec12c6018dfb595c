// Bones inside armatures made in code: the worked examples of the world pose, z order and
// colour, the bone hierarchy operations, the drift regression and the tween's table of cases.
#include "extensions/Loom/Armature/animation/KLTween.h"
#include "extensions/Loom/Armature/display/KLDisplayManager.h"
#include "extensions/Loom/Armature/display/KLSkin.h"
#include "extensions/Loom/Armature/physics/KLColliderDetector.h"
#include "tests/armature/ArmatureTestSupport.h"
#include "tests/common/ScribblingArena.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kiln;
using namespace kiln::extension;
using namespace kiln::test;

namespace
{

class BoneTest : public ArmatureGLTest
{
protected:
    // An armature of that name with one bone "b" (bind pose x 10) showing a skin without texture.
    KLArmature* makeArmature(const char* name, float version)
    {
        KLArmatureData* data = nullptr;
        KLAnimationData* animation = nullptr;
        ArmatureBuilder::registerData(name, version, data, animation);
        KLBoneData* bone = ArmatureBuilder::addBone(data, "b", "", "");
        bone->x = 10.0f;
        bone->zOrder = 2;
        return KLArmature::create(name);
    }
};

TEST_F(BoneTest, NewBoneDefaults)
{
    KLBone* bone = KLBone::create("fresh");
    EXPECT_EQ("fresh", bone->getName());
    EXPECT_EQ(-1, bone->getTweenData()->displayIndex);
    EXPECT_TRUE(bone->isTransformDirty());
    EXPECT_EQ(1u, bone->getBlendFunc().src);
    EXPECT_EQ(771u, bone->getBlendFunc().dst);
    EXPECT_EQ(0u, bone->getDisplayManager()->getDecorativeDisplayList()->count());
    EXPECT_EQ(nullptr, bone->getParentBone());
    EXPECT_FLOAT_EQ(1.0f, bone->nodeToArmatureTransform().a);
}

TEST_F(BoneTest, WorldPoseAddsTheBindPoseFromVersion03)
{
    struct Row
    {
        float version;
        float expectedX;
        int expectedZ;
    };
    const Row rows[] = {{0.3f, 17.0f, 5}, {0.2f, 7.0f, 3}, {0.1f, 7.0f, 3}};
    int index = 0;
    for (const Row& row : rows)
    {
        const std::string name = "worked" + std::to_string(index++);
        KLBone* bone = makeArmature(name.c_str(), row.version)->getBone("b");
        ASSERT_NE(nullptr, bone);
        bone->setPosition(KLPoint(2.0f, 0.0f));
        bone->getTweenData()->x = 5.0f;
        bone->getTweenData()->zOrder = 3;
        bone->setTransformDirty(true);
        bone->update(0.0f);
        bone->updateZOrder();
        EXPECT_FLOAT_EQ(row.expectedX, bone->getWorldInfo()->x) << row.version;
        EXPECT_FLOAT_EQ(1.0f, bone->getWorldInfo()->scaleX) << row.version;
        EXPECT_EQ(row.expectedZ, bone->getZOrder()) << row.version;
    }
}

// A bone made dirty every frame while its tween writes nothing must stay where it is.
TEST_F(BoneTest, WorldPoseDoesNotDriftWhenNothingMoves)
{
    KLArmature* armature = KLArmature::create("runner");
    armature->getAnimation()->play("loop");
    armature->getAnimation()->gotoAndPause(2);
    KLBone* arm = armature->getBone("arm");
    const float x = arm->nodeToArmatureTransform().tx;
    for (int frame = 0; frame < 10; ++frame)
    {
        arm->setTransformDirty(true);
        armature->getBone("body")->setTransformDirty(true);
        armature->update(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(x, arm->nodeToArmatureTransform().tx) << "frame " << frame;
    }
    // Blending from the held pose into another movement starts from that same pose.
    armature->getAnimation()->play("once", 4);
    EXPECT_FLOAT_EQ(x, arm->nodeToArmatureTransform().tx);
}

TEST_F(BoneTest, ColourOfTheDisplayIsTheBoneColourTimesTheTween)
{
    KLBone* bone = makeArmature("tinted", 1.0f)->getBone("b");
    bone->changeDisplayWithIndex(0, false);
    KLSkin* skin = dynamic_cast<KLSkin*>(bone->getDisplayRenderNode());
    ASSERT_NE(nullptr, skin);
    bone->getTweenData()->r = 128;
    bone->getTweenData()->g = 255;
    bone->getTweenData()->b = 255;
    bone->getTweenData()->a = 128;
    bone->setColor(klColor3B{255, 128, 0});
    bone->setOpacity(200);
    EXPECT_EQ(128, skin->getColor().r);
    EXPECT_EQ(128, skin->getColor().g);
    EXPECT_EQ(0, skin->getColor().b);
    EXPECT_EQ(100, skin->getOpacity());
}

// A skin of the game's own that takes its bone out of the armature when it is tinted black.
class LeavingSkin : public KLSkin
{
public:
    KLArmature* armature = nullptr;
    KLBone* leaving = nullptr; // null once it has acted

    static LeavingSkin* create(KLArmature* armature, KLBone* leaving)
    {
        LeavingSkin* skin = new LeavingSkin();
        skin->initWithSpriteFrameName("arm.png");
        skin->autorelease();
        skin->armature = armature;
        skin->leaving = leaving;
        return skin;
    }

    void setColor(const klColor3B& color) override
    {
        KLSkin::setColor(color);
        if (leaving != nullptr && color.r == 0 && color.g == 0 && color.b == 0)
        {
            KLBone* bone = leaving;
            leaving = nullptr;
            // May free this skin with the bone's displays: nothing of it is read afterwards.
            armature->removeBone(bone, false);
        }
    }
};

// The bone's colour reaches its display in two calls, colour then opacity. A display that takes
// its bone out of the armature on the first, the bone's last reference, leaves nothing for the
// second to read, whether the game tints the bone, the armature's cascade does, or the display
// is shown on a bone already tinted; the armature goes on without the bone.
TEST_F(BoneTest, ADisplayThatTakesItsBoneOutWhenTintedLeavesTheCascadeWhole)
{
    enum class Tint
    {
        TheBone,
        TheArmature,
        BeforeItIsShown,
    };
    const struct
    {
        const char* label;
        Tint tint;
    } rows[] = {{"the game tints the bone", Tint::TheBone},
                {"the armature's cascade tints it", Tint::TheArmature},
                {"it is shown on a bone tinted before", Tint::BeforeItIsShown}};
    KLArmatureData* data = nullptr;
    KLAnimationData* animation = nullptr;
    ArmatureBuilder::registerData("fading", 1.0f, data, animation);
    ArmatureBuilder::addBone(data, "stays", "", "body.png");
    ArmatureBuilder::addBone(data, "leaves", "", "arm.png");
    for (const auto& row : rows)
    {
        KLArmature* armature = KLArmature::create("fading");
        KLBone* stays = armature->getBone("stays");
        KLBone* leaves = armature->getBone("leaves");
        stays->changeDisplayWithIndex(0, false);
        leaves->getDisplayManager()->getDecorativeDisplayByIndex(0)->setDisplay(LeavingSkin::create(armature, leaves));
        const klColor3B black{0, 0, 0};
        if (row.tint == Tint::BeforeItIsShown)
        {
            leaves->setColor(black);
        }
        else
        {
            leaves->changeDisplayWithIndex(0, false);
        }
        // Nothing but the armature holds the bone, nothing but the bone the skin.
        armature->retain();
        KLPoolManager::sharedPoolManager()->pop();

        if (row.tint == Tint::TheBone)
        {
            leaves->setColor(black);
        }
        else if (row.tint == Tint::BeforeItIsShown)
        {
            leaves->changeDisplayWithIndex(0, false);
        }
        else
        {
            armature->setColor(black);
            EXPECT_EQ(0, static_cast<KLSkin*>(stays->getDisplayRenderNode())->getColor().r) << row.label;
        }
        EXPECT_EQ(nullptr, armature->getBone("leaves")) << row.label;
        armature->update(1.0f / 60.0f);
        armature->visit();
        armature->release();
    }
}

// Which setter of the display shown on a character's weapon closes the character.
enum class ClosesOn
{
    TheSkinsColour,   // the skin, tinted as it is shown
    TheSkinsOpacity,  // the skin, given the bone's opacity next
    TheArmaturesBone, // a weapon that is an armature of its own, told the bone that carries it
};

// Closes the character, once, from the setter the row names of a display of the game's own.
struct CharacterCloser
{
    ClosesOn on;
    KLNode* character = nullptr;

    void closeOn(ClosesOn setter)
    {
        if (setter == on && character != nullptr)
        {
            KLNode* closing = character;
            character = nullptr;
            closing->removeFromParent();
        }
    }
};

class ClosingSkin : public KLSkin
{
public:
    explicit ClosingSkin(CharacterCloser* closer) : m_closer(closer) {}
    void setColor(const klColor3B& color) override
    {
        KLSkin::setColor(color);
        m_closer->closeOn(ClosesOn::TheSkinsColour);
    }
    void setOpacity(GLubyte opacity) override
    {
        KLSkin::setOpacity(opacity);
        m_closer->closeOn(ClosesOn::TheSkinsOpacity);
    }

private:
    CharacterCloser* m_closer;
};

class ClosingArmature : public KLArmature
{
public:
    explicit ClosingArmature(CharacterCloser* closer) : m_closer(closer) {}
    void setParentBone(KLBone* bone) override
    {
        KLArmature::setParentBone(bone);
        if (bone != nullptr)
        {
            m_closer->closeOn(ClosesOn::TheArmaturesBone);
        }
    }

private:
    CharacterCloser* m_closer;
};

// A character of the game's own, in memory that shows a write made to it after it went, that
// keeps its weapon bone by value: added to the armature in init, taken out in the destructor. The
// bone goes with the character whatever its count.
class ArmedCharacter : public KLArmature
{
public:
    static void* operator new(std::size_t size) { return ScribblingArena::allocate(size); }
    static void operator delete(void* pCharacter) { ScribblingArena::free(pCharacter); }

    explicit ArmedCharacter(KLBoneData* weaponData) : m_weaponData(weaponData) {}
    ~ArmedCharacter() override { removeBone(&weapon, false); }

    bool init(const char* name) override
    {
        if (!KLArmature::init(name) || !weapon.init())
        {
            return false;
        }
        weapon.setBoneData(m_weaponData);
        addBone(&weapon, "");
        return true;
    }

    KLBone weapon;

private:
    KLBoneData* m_weaponData;
};

// The game shows a display of its own on its character's weapon, or tints the weapon showing it,
// and one of the display's setters closes the character: the bone goes with it, and nothing of the
// bone, its display manager or its display is touched afterwards.
TEST_F(BoneTest, AWeaponBoneKeptByValueThatGoesWithItsCharacterIsNotTouchedAgain)
{
    KLArmatureData* data = nullptr;
    KLAnimationData* animation = nullptr;
    ArmatureBuilder::registerData("armed", 1.0f, data, animation);
    ArmatureBuilder::addBone(data, "body", "", "body.png");
    // Shown by the character's own bone, not made by the armature.
    KLBoneData* weaponData = ArmatureBuilder::addBone(data, "weapon", "", "arm.png");
    weaponData->retain();
    data->boneDataDic.removeObjectForKey("weapon");
    const struct
    {
        ClosesOn on;
        bool tints; // the weapon shows the display already, and the game tints the weapon
    } rows[] = {
        {ClosesOn::TheSkinsColour, false}, {ClosesOn::TheSkinsOpacity, false}, {ClosesOn::TheArmaturesBone, false},
        {ClosesOn::TheSkinsColour, true},  {ClosesOn::TheSkinsOpacity, true},
    };
    for (const auto& row : rows)
    {
        const ClosesOn on = row.on;
        SCOPED_TRACE(static_cast<int>(on) * 2 + (row.tints ? 1 : 0));
        CharacterCloser closer{on};
        KLNode* stage = KLNode::create();
        stage->retain();
        auto* character = new ArmedCharacter(weaponData);
        ASSERT_TRUE(character->init("armed"));
        stage->addChild(character);
        character->release();
        KLNode* display = nullptr;
        if (on == ClosesOn::TheArmaturesBone)
        {
            auto* weapon = new ClosingArmature(&closer);
            ASSERT_TRUE(weapon->init("armed"));
            display = weapon;
        }
        else
        {
            auto* skin = new ClosingSkin(&closer);
            ASSERT_TRUE(skin->initWithSpriteFrameName("arm.png"));
            display = skin;
        }
        display->autorelease();
        character->weapon.getDisplayManager()->getDecorativeDisplayByIndex(0)->setDisplay(display);
        // Nothing but the stage holds the character, nothing but the weapon's display list the display.
        KLPoolManager::sharedPoolManager()->pop();

        if (row.tints)
        {
            character->weapon.changeDisplayWithIndex(0, false);
            closer.character = character;
            if (on == ClosesOn::TheSkinsColour)
            {
                character->weapon.setColor(klColor3B{255, 0, 0});
            }
            else
            {
                character->weapon.setOpacity(128);
            }
        }
        else
        {
            closer.character = character;
            character->weapon.changeDisplayWithIndex(0, false);
        }

        EXPECT_TRUE(ScribblingArena::freedAndUntouched());
        EXPECT_EQ(0u, stage->getChildrenCount());
        stage->release();
    }
    weaponData->release();
}

TEST_F(BoneTest, HierarchyOperations)
{
    KLBone* parent = KLBone::create("parent");
    KLBone* child = KLBone::create("child");
    parent->addChildBone(child);
    parent->addChildBone(child);
    EXPECT_EQ(1u, parent->getChildren()->count());
    EXPECT_EQ(parent, child->getParentBone());
    KLBone* grandchildren[3] = {KLBone::create("g1"), KLBone::create("g2"), KLBone::create("g3")};
    for (KLBone* bone : grandchildren)
    {
        child->addChildBone(bone);
    }
    parent->removeChildBone(grandchildren[0], true);
    EXPECT_EQ(3u, child->getChildren()->count());

    parent->removeChildBone(child, false);
    EXPECT_EQ(3u, child->getChildren()->count());
    parent->addChildBone(child);
    parent->removeChildBone(child, true);
    EXPECT_EQ(0u, child->getChildren()->count());
    EXPECT_EQ(nullptr, grandchildren[1]->getParentBone());
    EXPECT_EQ(nullptr, child->getParentBone());

    child->setBlendFunc(_klBlendFunc{1, 771});
    EXPECT_FALSE(child->isBlendDirty());
    child->setBlendFunc(_klBlendFunc{770, 771});
    EXPECT_TRUE(child->isBlendDirty());
}

TEST_F(BoneTest, RemovedBoneLeavesTheUpdatesAndThePlayer)
{
    KLArmature* armature = KLArmature::create("runner");
    armature->getAnimation()->play("loop");
    KLBone* arm = armature->getBone("arm");
    KLTween* tween = arm->getTween();
    ASSERT_TRUE(armature->getAnimation()->getTweenList()->containsObject(tween));
    armature->removeBone(arm, true);
    EXPECT_FALSE(armature->getAnimation()->getTweenList()->containsObject(tween));
    EXPECT_EQ(nullptr, armature->getBone("arm"));
    KLPoolManager::sharedPoolManager()->pop();
    armature = KLArmature::create("runner");
    armature->getAnimation()->play("loop");
    // Given no parent, the bone leaves its parent bone for the top bones; the armature keeps playing.
    KLBone* body = armature->getBone("body");
    KLBone* other = armature->getBone("arm");
    armature->changeBoneParent(other, nullptr);
    EXPECT_TRUE(armature->getTopBoneList()->containsObject(other));
    EXPECT_FALSE(body->getChildren()->containsObject(other));
    EXPECT_EQ(nullptr, other->getParentBone());
    step(armature, 12);
}

// A bone given no parent, or a parent name the armature lacks, becomes a top bone: listed once,
// and updated with the others.
TEST_F(BoneTest, ABoneGivenNoParentOrAnUnknownOneBecomesATopBone)
{
    const struct
    {
        const char* bone;
        const char* parent;
    } rows[] = {{"arm", nullptr}, {"arm", "nosuch"}, {"ghost", "nosuch"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.bone) + " to " + (row.parent != nullptr ? row.parent : "null"));
        KLArmature* armature = KLArmature::create("runner");
        KLBone* bone = armature->getBone(row.bone);
        armature->changeBoneParent(bone, row.parent);
        EXPECT_EQ(nullptr, bone->getParentBone());
        EXPECT_FALSE(armature->getBone("body")->getChildren()->containsObject(bone));
        unsigned int listed = 0;
        KLObject* object = nullptr;
        KLARRAY_FOREACH(armature->getTopBoneList(), object)
        {
            listed += object == bone ? 1 : 0;
        }
        EXPECT_EQ(1u, listed);
        bone->setPosition(KLPoint(0.0f, 20.0f));
        bone->setTransformDirty(true);
        armature->update(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(20.0f, bone->nodeToArmatureTransform().ty);
    }
}

// A bone a caller keeps after its armature is gone forgets the armature, the player and a parent
// bone that went with it; its pose, its update and its tween go on without them.
TEST_F(BoneTest, ABoneKeptPastItsArmatureForgetsIt)
{
    // "arm" loses its parent bone with the armature; "body" has a tween with an event frame.
    for (const char* name : {"arm", "body"})
    {
        KLArmature* armature = KLArmature::create("runner");
        EventRecorder recorder;
        recorder.listenTo(armature->getAnimation());
        armature->getAnimation()->play("loop");
        step(armature, 2);
        KLBone* bone = armature->getBone(name);
        bone->retain();
        recorder.events.clear();
        KLPoolManager::sharedPoolManager()->pop();

        EXPECT_EQ(nullptr, bone->getArmature()) << name;
        EXPECT_EQ(nullptr, bone->getParentBone()) << name;
        EXPECT_EQ(nullptr, bone->getTween()->getAnimation()) << name;
        for (const bool dirty : {false, true})
        {
            bone->setTransformDirty(dirty);
            bone->update(1.0f / 60.0f);
        }
        const KLAffineTransform world = bone->nodeToWorldTransform();
        EXPECT_FLOAT_EQ(bone->nodeToArmatureTransform().tx, world.tx) << name;
        // Past frame 5, where "body" has its event: no player is left to hear it.
        for (int frame = 0; frame < 6; ++frame)
        {
            bone->getTween()->update(1.0f / 60.0f);
        }
        EXPECT_TRUE(recorder.events.empty()) << name;
        bone->release();
    }
}

// The child bones of a bone removed without recursion stay in the armature as top bones; with
// recursion they leave it hidden, as from a parent bone. Either way none names the removed bone.
TEST_F(BoneTest, RemovingABoneLetsGoOfItsChildBones)
{
    struct Row
    {
        const char* removed;
        const char* child;
        bool recursion;
    };
    const Row rows[] = {
        {"top", "mid", false},
        {"top", "mid", true},
        {"mid", "leaf", false},
        {"mid", "leaf", true},
    };
    int index = 0;
    for (const Row& row : rows)
    {
        // The chain top -> mid -> leaf and a bone "side" beside it, each showing its skin.
        const std::string name = "chain" + std::to_string(index++);
        KLArmatureData* data = nullptr;
        KLAnimationData* animation = nullptr;
        ArmatureBuilder::registerData(name.c_str(), 1.0f, data, animation);
        ArmatureBuilder::addBone(data, "top", "", "");
        ArmatureBuilder::addBone(data, "mid", "top", "");
        ArmatureBuilder::addBone(data, "leaf", "mid", "");
        ArmatureBuilder::addBone(data, "side", "", "");
        KLArmature* armature = KLArmature::create(name.c_str());
        armature->retain();
        for (const char* bone : {"top", "mid", "leaf", "side"})
        {
            armature->getBone(bone)->changeDisplayWithIndex(0, false);
        }
        KLBone* child = armature->getBone(row.child);
        child->retain();
        armature->removeBone(armature->getBone(row.removed), row.recursion);
        // Nothing but this test holds the removed bones any more.
        KLPoolManager::sharedPoolManager()->pop();

        const std::string label = std::string(row.removed) + (row.recursion ? " with recursion" : " alone");
        EXPECT_EQ(nullptr, child->getParentBone()) << label;
        EXPECT_EQ(!row.recursion, armature->getTopBoneList()->containsObject(child)) << label;
        EXPECT_EQ(!row.recursion, child->getDisplayRenderNode() != nullptr) << label;
        armature->changeBoneParent(child, "side");
        EXPECT_EQ(armature->getBone("side"), child->getParentBone()) << label;
        EXPECT_FALSE(armature->getTopBoneList()->containsObject(child)) << label;
        armature->update(1.0f / 60.0f);
        child->release();
        armature->release();
    }
}

// The bones below one removed with recursion leave the armature as fully as it does: no name
// finds them, the player drives and hears them no more, and the armature never draws them again.
TEST_F(BoneTest, RemovingABoneWithRecursionTakesItsDescendantsOutOfTheArmature)
{
    // The chain top (at 8, 8) -> mid -> leaf (30 further right and up) and the bone "side" (at
    // 50, 8), each showing body.png; the looping movement "sway" moves them all, and the leaf,
    // hidden at its key frame 0, shows again at key frame 2, which raises "tick".
    KLArmatureData* data = nullptr;
    KLAnimationData* animation = nullptr;
    ArmatureBuilder::registerData("pruned", 1.0f, data, animation);
    KLBoneData* top = ArmatureBuilder::addBone(data, "top", "", "body.png");
    top->x = 8.0f;
    top->y = 8.0f;
    ArmatureBuilder::addBone(data, "mid", "top", "body.png");
    KLBoneData* leaf = ArmatureBuilder::addBone(data, "leaf", "mid", "body.png");
    leaf->x = 30.0f;
    leaf->y = 30.0f;
    KLBoneData* side = ArmatureBuilder::addBone(data, "side", "", "body.png");
    side->x = 50.0f;
    side->y = 8.0f;
    KLMovementData* sway = ArmatureBuilder::addMovement(animation, "sway", 11, true);
    for (const char* name : {"top", "mid", "leaf", "side"})
    {
        const bool isLeaf = std::string(name) == "leaf";
        KLMovementBoneData* track = ArmatureBuilder::addTrack(sway, name);
        ArmatureBuilder::addFrame(track, 0, 0.0f, isLeaf ? -1 : 0);
        ArmatureBuilder::addFrame(track, 2, 1.0f, 0, 0, isLeaf ? "tick" : "");
        ArmatureBuilder::addFrame(track, 10, 0.0f);
    }
    KLArmature* armature = KLArmature::create("pruned");
    armature->retain();
    EventRecorder recorder;
    recorder.listenTo(armature->getAnimation());
    armature->getAnimation()->play("sway");
    KLBone* removedLeaf = armature->getBone("leaf");
    removedLeaf->retain();
    armature->removeBone(armature->getBone("mid"), true);
    KLPoolManager::sharedPoolManager()->pop();

    EXPECT_EQ(nullptr, armature->getBone("mid"));
    EXPECT_EQ(nullptr, armature->getBone("leaf"));
    EXPECT_EQ(nullptr, removedLeaf->getArmature());
    EXPECT_FALSE(armature->getChildren()->containsObject(removedLeaf));
    EXPECT_FALSE(armature->getAnimation()->getTweenList()->containsObject(removedLeaf->getTween()));
    recorder.events.clear();
    step(armature, 12);
    for (const std::string& event : recorder.events)
    {
        EXPECT_EQ(std::string::npos, event.find("tick")) << event;
    }
    // At a frame where the leaf would show, the armature draws the skins of top and side, each
    // 8 x 8 about its bone, and nothing else.
    armature->getAnimation()->gotoAndPlay(5);
    const klColor4B black{0, 0, 0, 255};
    clear(black);
    armature->visit();
    EXPECT_FALSE(pixelNear(8, 8, black));
    EXPECT_FALSE(pixelNear(50, 8, black));
    auto onSkinOfTopOrSide = [](int x, int y)
    { return y >= 3 && y <= 13 && ((x >= 3 && x <= 14) || (x >= 45 && x <= 56)); };
    int strayPixels = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            strayPixels += !onSkinOfTopOrSide(x, y) && !pixelNear(x, y, black) ? 1 : 0;
        }
    }
    EXPECT_EQ(0, strayPixels);
    removedLeaf->release();
    armature->release();
}

// A display manager, or a collider detector of its list, that a caller keeps after the bone is
// gone forgets the bone: it shows nothing, changing its display does nothing, and the detector
// names no bone.
TEST_F(BoneTest, ADisplayManagerKeptPastItsBoneForgetsIt)
{
    // The bone "held" shows the skin body.png, which has a contour, or the runner.
    ArmatureBuilder::registerContouredTexture("body");
    KLArmatureData* data = nullptr;
    KLAnimationData* animation = nullptr;
    ArmatureBuilder::registerData("keeper", 1.0f, data, animation);
    KLBoneData* held = ArmatureBuilder::addBone(data, "held", "", "body.png");
    KLArmatureDisplayData* display = new KLArmatureDisplayData();
    display->displayName = "runner";
    held->addDisplayData(display);
    display->release();

    const struct
    {
        const char* label;
        bool withItsArmature;
        int shown;
    } rows[] = {
        {"removed from its armature, showing its skin", false, 0},
        {"removed from its armature, showing the runner", false, 1},
        {"gone with its armature, showing its skin", true, 0},
        {"gone with its armature, showing the runner", true, 1},
    };
    for (const auto& row : rows)
    {
        KLArmature* armature = KLArmature::create("keeper");
        armature->retain();
        KLBone* bone = armature->getBone("held");
        bone->changeDisplayWithIndex(row.shown, false);
        KLDisplayManager* manager = bone->getDisplayManager();
        manager->retain();
        KLColliderDetector* detector = manager->getDecorativeDisplayByIndex(0)->getColliderDetector();
        ASSERT_NE(nullptr, detector) << row.label;
        ASSERT_EQ(bone, detector->getBone()) << row.label;
        detector->retain();
        if (!row.withItsArmature)
        {
            armature->removeBone(bone, false);
        }
        KLPoolManager::sharedPoolManager()->pop();
        if (row.withItsArmature)
        {
            armature->release();
        }

        EXPECT_EQ(nullptr, detector->getBone()) << row.label;
        for (const int index : {1 - row.shown, row.shown, -1, 0})
        {
            manager->changeDisplayWithIndex(index, false);
            EXPECT_EQ(nullptr, manager->getDisplayRenderNode()) << row.label << ", display " << index;
        }
        EXPECT_EQ(nullptr, manager->getCurrentDecorativeDisplay()) << row.label;
        manager->release();
        detector->release();
        if (!row.withItsArmature)
        {
            armature->update(1.0f / 60.0f);
            armature->release();
        }
    }
}

TEST_F(BoneTest, ArmatureKeepsItsDataThroughPurgeAndAnonymousTwins)
{
    KLArmature* first = KLArmature::create("");
    KLArmature* second = KLArmature::create(nullptr);
    EXPECT_EQ("new_armature", first->getName());
    EXPECT_EQ("new_armature", second->getName());
    // The second registration replaced the first in the manager; each armature keeps its own.
    KLArmatureData* firstData = first->getArmatureData();
    EXPECT_NE(firstData, second->getArmatureData());
    EXPECT_EQ(second->getArmatureData(),
              KLArmatureDataManager::sharedArmatureDataManager()->getArmatureData("new_armature"));
    KLArmature* runner = KLArmature::create("runner");
    KLArmatureData* runnerData = runner->getArmatureData();

    KLArmatureDataManager::purge();
    // The manager made afresh holds nothing the armatures were built from...
    KLArmatureDataManager* manager = KLArmatureDataManager::sharedArmatureDataManager();
    EXPECT_EQ(nullptr, manager->getArmatureData("runner"));
    EXPECT_EQ(nullptr, manager->getAnimationData("runner"));
    EXPECT_EQ(nullptr, manager->getArmatureData("new_armature"));
    // ...and the armatures still hold it whole.
    EXPECT_EQ(firstData, first->getArmatureData());
    EXPECT_EQ("new_armature", firstData->name);
    ASSERT_EQ(runnerData, runner->getArmatureData());
    EXPECT_EQ("runner", runnerData->name);
    EXPECT_EQ(3u, runnerData->boneDataDic.count());
    EXPECT_FLOAT_EQ(1.1f, runnerData->dataVersion);
    first->addBone(KLBone::create("extra"), "");
    runner->addBone(KLBone::create("extra"), "body");
    EXPECT_EQ(runner->getBone("body"), runner->getBone("extra")->getParentBone());
    // The movements play with the numbers of the file: the body stands at x 4 on frame 5.
    runner->getAnimation()->play("loop");
    runner->getAnimation()->gotoAndPause(5);
    EXPECT_FLOAT_EQ(4.0f, runner->getBone("body")->getTweenData()->x);
}

TEST_F(BoneTest, MissingDataGivesAnEmptyArmature)
{
    KLArmature* armature = KLArmature::create("nobody");
    EXPECT_EQ("nobody", armature->getName());
    EXPECT_EQ(0u, armature->getBoneDic()->count());
    armature->getAnimation()->play("loop");
    armature->update(0.1f);
    drawCallCounter = 0;
    armature->visit();
    EXPECT_EQ(0u, drawCallCounter);
}

TEST_F(BoneTest, DisplayIndexOutOfRangeShowsNothing)
{
    KLBone* bone = makeArmature("ranged", 1.0f)->getBone("b");
    bone->changeDisplayWithIndex(0, false);
    ASSERT_NE(nullptr, bone->getDisplayRenderNode());
    bone->changeDisplayWithIndex(7, true);
    EXPECT_EQ(nullptr, bone->getDisplayRenderNode());
    EXPECT_EQ(-1, bone->getDisplayManager()->getCurrentDisplayIndex());
    EXPECT_TRUE(bone->getDisplayManager()->isForceChangeDisplay());
    EXPECT_EQ(nullptr, bone->getDisplayManager()->getDecorativeDisplayByIndex(7));
}

TEST_F(BoneTest, ContainPointTestsTheSkin)
{
    KLArmature* armature = KLArmature::create("runner");
    KLBone* body = armature->getBone("body");
    KLNode* skin = body->getDisplayRenderNode();
    ASSERT_NE(nullptr, skin);
    const KLRect box = skin->boundingBox();
    const float midY = box.getMinY() + box.size.height / 2.0f;
    KLPoint inside(box.getMinX() + box.size.width / 2.0f, midY);
    EXPECT_TRUE(body->getDisplayManager()->containPoint(inside));
    EXPECT_TRUE(body->getDisplayManager()->containPoint(box.getMaxX() - 0.01f, midY));
    EXPECT_FALSE(body->getDisplayManager()->containPoint(box.getMaxX() + 1.0f, midY));
}

// One track played through the player, its pose read after each step.
class TweenTableTest : public BoneTest
{
protected:
    KLArmature* armature = nullptr;
    KLMovementBoneData* track = nullptr;
    KLMovementData* movement = nullptr;

    void build(const char* name, int duration, bool loop)
    {
        KLArmatureData* data = nullptr;
        KLAnimationData* animation = nullptr;
        ArmatureBuilder::registerData(name, 1.0f, data, animation);
        ArmatureBuilder::addBone(data, "b", "", "");
        movement = ArmatureBuilder::addMovement(animation, "m", duration, loop);
        track = ArmatureBuilder::addTrack(movement, "b");
    }

    void start(int durationTo = 0)
    {
        armature = KLArmature::create(armatureName.c_str());
        armature->getAnimation()->play("m", durationTo);
    }

    float x() { return armature->getBone("b")->getTweenData()->x; }

    std::string armatureName;
};

TEST_F(TweenTableTest, EasingCases)
{
    struct Row
    {
        const char* label;
        int easing;
        int paramCount;
        float expectedAfterFive;
    };
    // Frames 0 (x 0) and 10 (x 10) over a movement of 11 frames: five steps play 50/11 frames.
    const float linear = 10.0f * 5.0f / 11.0f;
    const Row rows[] = {
        {"linear", 0, 0, linear},
        {"hold", 10000, 0, 0.0f},
        {"bezier with four parameters stays linear", -1, 4, linear},
        {"quad in", 4, 0, 10.0f * (linear / 10.0f) * (linear / 10.0f)},
    };
    int index = 0;
    for (const Row& row : rows)
    {
        armatureName = "ease" + std::to_string(index++);
        build(armatureName.c_str(), 11, false);
        KLFrameData* first = ArmatureBuilder::addFrame(track, 0, 0.0f, 0, row.easing);
        const float params[4] = {0.0f, 0.5f, 1.0f, 0.5f};
        first->setEasingParams(row.paramCount > 0 ? params : nullptr, row.paramCount);
        ArmatureBuilder::addFrame(track, 10, 10.0f);
        start();
        step(armature, 5);
        EXPECT_NEAR(row.expectedAfterFive, x(), 1e-4f) << row.label;
    }
}

TEST_F(TweenTableTest, NextKeyFrameWithoutDisplayHoldsThePose)
{
    armatureName = "hold";
    build("hold", 11, false);
    ArmatureBuilder::addFrame(track, 0, 3.0f);
    ArmatureBuilder::addFrame(track, 10, 10.0f, -1);
    start();
    step(armature, 5);
    EXPECT_FLOAT_EQ(3.0f, x());
}

TEST_F(TweenTableTest, JumpOverThreeEventFramesQueuesThemInOrder)
{
    armatureName = "jump";
    build("jump", 11, false);
    ArmatureBuilder::addFrame(track, 0, 0.0f);
    ArmatureBuilder::addFrame(track, 1, 1.0f, 0, 0, "e1");
    ArmatureBuilder::addFrame(track, 2, 2.0f, 0, 0, "e2");
    ArmatureBuilder::addFrame(track, 3, 3.0f, 0, 0, "e3");
    ArmatureBuilder::addFrame(track, 10, 10.0f);
    start();
    EventRecorder recorder;
    recorder.listenTo(armature->getAnimation());
    armature->update(4.6f / 60.0f);
    EXPECT_EQ(std::vector<std::string>({"e1@1/4", "e2@2/4", "e3@3/4"}), recorder.events);
}

TEST_F(TweenTableTest, LoopingTrackWithDelayStartsAtThreeQuarters)
{
    armatureName = "delay";
    build("delay", 11, true);
    track->delay = 0.25f;
    ArmatureBuilder::addFrame(track, 0, 0.0f);
    ArmatureBuilder::addFrame(track, 10, 10.0f);
    start();
    EXPECT_NEAR(7.5f, x(), 1e-4f);
}

// A looping track with a delay of a half starts at frame 5 of 0..10: the event of frame 2 comes
// when the next pass plays it, not at the start, and the one of frame 8 when it is reached. Also
// after a blend-in, which starts the track there again.
TEST_F(TweenTableTest, ALoopingTrackWithADelayRaisesOnlyTheFramesItPlays)
{
    for (const int durationTo : {0, 3})
    {
        SCOPED_TRACE(durationTo);
        armatureName = "delayed" + std::to_string(durationTo);
        build(armatureName.c_str(), 11, true);
        track->delay = 0.5f;
        ArmatureBuilder::addFrame(track, 0, 0.0f);
        ArmatureBuilder::addFrame(track, 2, 2.0f, 0, 0, "early");
        ArmatureBuilder::addFrame(track, 8, 8.0f, 0, 0, "late");
        ArmatureBuilder::addFrame(track, 10, 10.0f);
        armature = KLArmature::create(armatureName.c_str());
        EventRecorder recorder;
        recorder.listenTo(armature->getAnimation());
        armature->getAnimation()->play("m", durationTo);
        step(armature, durationTo);
        EXPECT_NEAR(5.0f, x(), 1e-4f);
        step(armature, 8);
        EXPECT_EQ(std::vector<std::string>({"START:m", "late@8/8", "early@2/2"}), recorder.events);
    }
}

TEST_F(TweenTableTest, SingleKeyFrameBlendsInSineEasedAndStays)
{
    armatureName = "blend";
    build("blend", 10, false);
    ArmatureBuilder::addFrame(track, 0, 8.0f);
    start(0);
    EXPECT_FLOAT_EQ(8.0f, x());
    armature->getBone("b")->getTweenData()->x = 0.0f;
    armature->getAnimation()->play("m", 4);
    step(armature, 2);
    EXPECT_NEAR(8.0f * std::sin(0.5 * 1.5707963267948966), x(), 1e-4f);
    step(armature, 10);
    EXPECT_FLOAT_EQ(8.0f, x());
}

// Numbers a file may hold at the ends of the int and float ranges (checked by the sanitizer build).
TEST_F(TweenTableTest, HugeNumbersFromAFileStayDefined)
{
    armatureName = "huge";
    build("huge", 2147483647, true);
    track->scale = 1e30f;
    KLFrameData* first = ArmatureBuilder::addFrame(track, -2147483647 - 1, 0.0f, 0, 0, "edge");
    first->useColorInfo = true;
    first->a = 2147483647;
    first->r = -2147483647 - 1;
    KLFrameData* last = ArmatureBuilder::addFrame(track, 2147483647, 1e30f);
    last->useColorInfo = true;
    last->a = -2147483647 - 1;
    last->r = 2147483647;
    start();
    armature->getAnimation()->setSpeedScale(1e30f);
    EventRecorder recorder;
    recorder.listenTo(armature->getAnimation());
    step(armature, 3);
    armature->getAnimation()->gotoAndPlay(5);
    EXPECT_GE(armature->getAnimation()->getCurrentFrameIndex(), 0);
}

} // namespace
