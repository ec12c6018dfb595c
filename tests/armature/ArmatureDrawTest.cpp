// The armature's batched drawing read back from a headless framebuffer: draw calls per run of
// skins, blend breaks, atlas growth, skins without atlas, and one snapshot of the runner.
#include "extensions/Loom/Armature/display/KLDisplayManager.h"
#include "extensions/Loom/Armature/display/KLSkin.h"
#include "extensions/Loom/Armature/physics/KLColliderDetector.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/particle_nodes/KLParticleSystemQuad.h"
#include "kiln/platform/KLImage.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "tests/armature/ArmatureTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::extension;
using namespace kiln::test;

namespace
{

class ArmatureDrawTest : public ArmatureGLTest
{
protected:
    static unsigned int drawCalls(KLArmature* armature)
    {
        drawCallCounter = 0;
        armature->visit();
        return drawCallCounter;
    }

    // A bone showing the particle system of the fixture property list gravity.plist (ten
    // particles living 2 s, so five are emitted a second, standing still where they are born).
    static KLBoneData* addParticleBone(KLArmatureData* armature, const char* name)
    {
        KLBoneData* bone = ArmatureBuilder::addBone(armature, name, "", nullptr);
        KLParticleDisplayData* display = new KLParticleDisplayData();
        display->displayName = std::string(ORLUNE_FIXTURES) + "particles/gravity.plist";
        bone->addDisplayData(display);
        display->release();
        return bone;
    }

    // The data of the armature "sparkler": skins "under" (z 0) and "over" (z 2) on one atlas
    // with the particle bone "sparks" (z 1) between them.
    static void registerSparkler()
    {
        KLArmatureData* data = nullptr;
        KLAnimationData* animation = nullptr;
        ArmatureBuilder::registerData("sparkler", 1.0f, data, animation);
        ArmatureBuilder::addBone(data, "under", "", "body.png")->zOrder = 0;
        addParticleBone(data, "sparks")->zOrder = 1;
        ArmatureBuilder::addBone(data, "over", "", "body.png")->zOrder = 2;
    }

    // A "sparkler" with each bone showing its display.
    static KLArmature* makeSparkler()
    {
        registerSparkler();
        KLArmature* armature = KLArmature::create("sparkler");
        for (const char* name : {"under", "sparks", "over"})
        {
            armature->getBone(name)->changeDisplayWithIndex(0, false);
        }
        armature->update(0.0f);
        return armature;
    }

    // The armature "carrier": one bone "mount" with an armature display for each name, showing
    // the first.
    static KLArmature* makeCarrier(std::initializer_list<const char*> children)
    {
        KLArmatureData* data = nullptr;
        KLAnimationData* animation = nullptr;
        ArmatureBuilder::registerData("carrier", 1.0f, data, animation);
        KLBoneData* mount = ArmatureBuilder::addBone(data, "mount", "", nullptr);
        for (const char* child : children)
        {
            KLArmatureDisplayData* display = new KLArmatureDisplayData();
            display->displayName = child;
            mount->addDisplayData(display);
            display->release();
        }
        KLArmature* armature = KLArmature::create("carrier");
        armature->getBone("mount")->changeDisplayWithIndex(0, false);
        armature->update(0.0f);
        return armature;
    }
};

TEST_F(ArmatureDrawTest, SkinsOnOneAtlasShareOneDrawCall)
{
    KLArmature* armature = KLArmature::create("runner");
    EXPECT_EQ(1u, drawCalls(armature));
}

TEST_F(ArmatureDrawTest, SkinWithItsOwnBlendIsDrawnAlone)
{
    KLArmature* armature = KLArmature::create("runner");
    // Bones draw in z order: body, arm, ghost; the arm between the two others breaks the batch.
    armature->getBone("arm")->setBlendFunc(_klBlendFunc{770, 771});
    EXPECT_EQ(3u, drawCalls(armature));
}

TEST_F(ArmatureDrawTest, FiveSkinsGrowTheAtlasFromFourToEight)
{
    KLArmatureData* data = nullptr;
    KLAnimationData* animation = nullptr;
    ArmatureBuilder::registerData("five", 1.0f, data, animation);
    const char* const names[] = {"b1", "b2", "b3", "b4", "b5"};
    for (const char* name : names)
    {
        ArmatureBuilder::addBone(data, name, "", "body.png");
    }
    KLArmature* armature = KLArmature::create("five");
    for (const char* name : names)
    {
        armature->getBone(name)->changeDisplayWithIndex(0, false);
    }
    armature->update(0.0f);
    KLTextureAtlas* atlas = armature->getTextureAtlasWithTexture(
        static_cast<KLSkin*>(armature->getBone("b1")->getDisplayRenderNode())->getTexture());
    ASSERT_NE(nullptr, atlas);
    EXPECT_EQ(4u, atlas->getCapacity());
    EXPECT_EQ(1u, drawCalls(armature));
    EXPECT_EQ(8u, atlas->getCapacity());
    EXPECT_EQ(0u, atlas->getTotalQuads());
}

TEST_F(ArmatureDrawTest, SkinWithoutTextureOrAtlasIsSkipped)
{
    KLArmatureData* data = nullptr;
    KLAnimationData* animation = nullptr;
    ArmatureBuilder::registerData("bare", 1.0f, data, animation);
    ArmatureBuilder::addBone(data, "plain", "", "");
    ArmatureBuilder::addBone(data, "sheet", "", "body.png");
    KLArmature* armature = KLArmature::create("bare");
    // A skin given a bone outside any armature never gets an atlas.
    KLSkin* loose = KLSkin::createWithSpriteFrameName("body.png");
    ASSERT_NE(nullptr, loose);
    loose->setBone(KLBone::create("loose"));
    EXPECT_EQ(nullptr, loose->getTextureAtlas());
    armature->getBone("plain")->getDisplayManager()->getDecorativeDisplayByIndex(0)->setDisplay(loose);
    armature->getBone("plain")->changeDisplayWithIndex(0, false);
    armature->getBone("sheet")->changeDisplayWithIndex(0, false);
    ASSERT_EQ(loose, armature->getBone("plain")->getDisplayRenderNode());
    EXPECT_EQ(1u, drawCalls(armature));
}

TEST_F(ArmatureDrawTest, ChildArmatureJoinsTheParentBatch)
{
    KLArmatureData* data = nullptr;
    KLAnimationData* animation = nullptr;
    ArmatureBuilder::registerData("rider", 1.0f, data, animation);
    ArmatureBuilder::addBone(data, "seat", "", "body.png");
    KLBoneData* mount = ArmatureBuilder::addBone(data, "mount", "", nullptr);
    KLArmatureDisplayData* display = new KLArmatureDisplayData();
    display->displayName = "runner";
    mount->addDisplayData(display);
    display->release();
    // An armature that names itself as a display must not build itself without end.
    KLArmatureDisplayData* loop = new KLArmatureDisplayData();
    loop->displayName = "rider";
    mount->addDisplayData(loop);
    loop->release();

    KLArmature* armature = KLArmature::create("rider");
    armature->getBone("seat")->changeDisplayWithIndex(0, false);
    armature->getBone("mount")->changeDisplayWithIndex(0, false);
    KLArmature* child = armature->getBone("mount")->getChildArmature();
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(armature->getBone("mount"), child->getParentBone());
    armature->update(0.0f);
    // The first draw flushes once more: the child has no current atlas until it has drawn.
    EXPECT_EQ(2u, drawCalls(armature));
    EXPECT_EQ(1u, drawCalls(armature));

    armature->getBone("mount")->changeDisplayWithIndex(1, false);
    EXPECT_EQ(nullptr, armature->getBone("mount")->getChildArmature());
    EXPECT_EQ(nullptr, child->getParentBone());
}

TEST_F(ArmatureDrawTest, AParticleDisplayBetweenSkinsFlushesTheBatchBeforeItIsDrawn)
{
    KLArmature* armature = makeSparkler();
    ASSERT_NE(nullptr, dynamic_cast<KLParticleSystemQuad*>(armature->getBone("sparks")->getDisplayRenderNode()));
    // The skin below, the system, then the skin above: three calls. Drawing the system without
    // flushing first would put both skins into one call after it.
    EXPECT_EQ(3u, drawCalls(armature));
    armature->getBone("sparks")->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(1u, drawCalls(armature));
}

TEST_F(ArmatureDrawTest, AParticleSystemFollowsItsBoneAndRestartsWhenShownAgain)
{
    KLArmature* armature = makeSparkler();
    armature->setPosition(KLPoint(100.0f, 50.0f));
    KLBone* bone = armature->getBone("sparks");
    auto* system = static_cast<KLParticleSystemQuad*>(bone->getDisplayRenderNode());
    ASSERT_NE(nullptr, dynamic_cast<KLParticleSystemQuad*>(system));
    // The armature draws it: its parent, without holding it as a child.
    EXPECT_EQ(armature, system->getParent());
    EXPECT_FALSE(armature->getChildren()->containsObject(system));

    const struct
    {
        float x;
        float y;
        float scaleX;
        float scaleY;
    } poses[] = {{12.0f, -5.0f, 2.0f, 0.5f}, {-7.0f, 30.0f, 1.0f, 3.0f}};
    for (const auto& pose : poses)
    {
        KLFrameData* tween = bone->getTweenData();
        tween->x = pose.x;
        tween->y = pose.y;
        tween->scaleX = pose.scaleX;
        tween->scaleY = pose.scaleY;
        bone->setTransformDirty(true);
        armature->update(0.25f);
        EXPECT_FLOAT_EQ(pose.x, system->getPosition().x);
        EXPECT_FLOAT_EQ(pose.y, system->getPosition().y);
        EXPECT_FLOAT_EQ(pose.scaleX, system->getScaleX());
        EXPECT_FLOAT_EQ(pose.scaleY, system->getScaleY());
        // Its emitter stands where the armature puts the bone in the world.
        const KLPoint world = system->convertToWorldSpace(KLPointZero);
        EXPECT_FLOAT_EQ(100.0f + pose.x, world.x);
        EXPECT_FLOAT_EQ(50.0f + pose.y, world.y);
    }
    // Updated by the armature: half a second at five a second.
    EXPECT_EQ(2u, system->getParticleCount());

    bone->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(armature, system->getParent());
    system->stopSystem();
    ASSERT_FALSE(system->isActive());
    bone->changeDisplayWithIndex(0, false);
    EXPECT_TRUE(system->isActive());
}

TEST_F(ArmatureDrawTest, AParticleSystemForgetsAnArmatureItOutlives)
{
    KLArmature* owner = makeSparkler();
    KLBone* removed = owner->getBone("sparks");
    KLNode* removedSystem = removed->getDisplayRenderNode();
    ASSERT_EQ(owner, removedSystem->getParent());
    owner->removeBone(removed, false);
    EXPECT_EQ(nullptr, removedSystem->getParent());

    KLArmature* gone = makeSparkler();
    gone->retain();
    KLBone* kept = gone->getBone("sparks");
    kept->retain();
    KLNode* system = kept->getDisplayRenderNode();
    KLPoolManager::sharedPoolManager()->pop();
    gone->release();
    EXPECT_EQ(nullptr, system->getParent());
    // Letting the bone go afterwards touches nothing of the armature.
    kept->release();

    // A bone outside any armature gives its system no parent.
    KLBone* loose = KLBone::create("loose");
    loose->setBoneData(addParticleBone(KLArmatureData::create(), "loose"));
    loose->changeDisplayWithIndex(0, false);
    ASSERT_NE(nullptr, loose->getDisplayRenderNode());
    EXPECT_EQ(nullptr, loose->getDisplayRenderNode()->getParent());
}

// The armature drives its particle systems itself: nothing else keeps one, so a system goes with
// its armature (and lets go of its texture).
TEST_F(ArmatureDrawTest, AParticleSystemGoesWithItsArmature)
{
    KLArmature* armature = makeSparkler();
    KLNode* system = armature->getBone("sparks")->getDisplayRenderNode();
    ASSERT_NE(nullptr, dynamic_cast<KLParticleSystemQuad*>(system));
    system->retain();
    armature->update(0.25f);
    KLPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(1u, system->retainCount());
    system->release();
}

// The bone transforms of a child armature are in the space of the outermost armature, and so is
// the emitter of a particle display in it.
TEST_F(ArmatureDrawTest, AParticleSystemInAChildArmatureEmitsWhereItsBoneIsInTheWorld)
{
    registerSparkler();
    KLArmature* carrier = makeCarrier({"sparkler"});
    carrier->setPosition(KLPoint(100.0f, 50.0f));
    KLArmature* child = carrier->getBone("mount")->getChildArmature();
    ASSERT_NE(nullptr, child);
    KLBone* sparks = child->getBone("sparks");
    sparks->changeDisplayWithIndex(0, false);
    KLNode* system = sparks->getDisplayRenderNode();
    ASSERT_NE(nullptr, dynamic_cast<KLParticleSystemQuad*>(system));
    sparks->getTweenData()->x = 12.0f;
    sparks->setTransformDirty(true);
    carrier->update(0.25f);
    const KLPoint emitter = system->convertToWorldSpace(KLPointZero);
    EXPECT_FLOAT_EQ(112.0f, emitter.x);
    EXPECT_FLOAT_EQ(50.0f, emitter.y);
}

// An armature set on a bone by hand, the bone's display list not holding it, is not carried by
// that bone's armature, which may go without a word to it: its particle systems keep their own
// armature as their parent.
TEST_F(ArmatureDrawTest, AParticleSystemOfAnArmatureSetOnABoneByHandKeepsItsOwnArmature)
{
    KLArmature* moved = makeSparkler();
    moved->retain();
    KLArmature* other = KLArmature::create("runner");
    other->retain();
    KLBone* bone = other->getBone("body");
    bone->retain();
    moved->setParentBone(bone);
    KLNode* system = moved->getBone("sparks")->getDisplayRenderNode();
    ASSERT_NE(nullptr, dynamic_cast<KLParticleSystemQuad*>(system));
    EXPECT_EQ(moved, system->getParent());
    KLPoolManager::sharedPoolManager()->pop();
    other->release();

    EXPECT_EQ(moved, system->getParent());
    // The system places its new particles in the world through its parent.
    moved->update(0.5f);
    EXPECT_GT(static_cast<KLParticleSystemQuad*>(system)->getParticleCount(), 0u);
    drawCalls(moved);
    moved->release();
    bone->release();
}

// An armature set on a bone by hand, which that bone's display list does not hold, forgets the
// bone when it goes, however it goes, then updates and draws as an armature of its own; one that
// goes first leaves the bone nothing to reach.
TEST_F(ArmatureDrawTest, AnArmatureSetOnABoneByHandForgetsTheBoneWhenItGoes)
{
    enum class Goes
    {
        WithItsArmature,
        RemovedFromItsArmature,
        AfterTheArmatureSetOnItWent,
    };
    for (Goes goes : {Goes::WithItsArmature, Goes::RemovedFromItsArmature, Goes::AfterTheArmatureSetOnItWent})
    {
        const int row = static_cast<int>(goes);
        KLArmature* moved = makeSparkler();
        moved->retain();
        KLArmature* other = KLArmature::create("runner");
        other->retain();
        moved->setParentBone(other->getBone("arm"));
        // Set again elsewhere: only the last bone counts.
        moved->setParentBone(other->getBone("body"));
        KLPoolManager::sharedPoolManager()->pop();
        moved->update(0.5f);
        drawCalls(moved);

        if (goes == Goes::AfterTheArmatureSetOnItWent)
        {
            moved->release();
            other->release();
            continue;
        }
        if (goes == Goes::RemovedFromItsArmature)
        {
            other->removeBone(other->getBone("body"), false);
        }
        other->release();
        EXPECT_EQ(nullptr, moved->getParentBone()) << row;
        moved->update(0.5f);
        EXPECT_GT(drawCalls(moved), 0u) << row;
        moved->release();
    }
}

// An armature set on a bone by hand borrows the atlases of the bone's armature. When the bone
// leaves that armature, or the armature goes or is made anew while the game keeps the bone, it
// forgets them and draws on atlases of its own.
TEST_F(ArmatureDrawTest, AnArmatureSetOnABoneByHandForgetsTheAtlasesItBorrowed)
{
    enum class Change
    {
        HeroGoes,                   // the game keeps the hand bone
        HeroMadeAnew,               // the same, the hero made anew with init
        BoneRemovedThenHeroMadeAnew // the hand bone taken off with removeBone first
    };
    const struct
    {
        const char* label;
        bool createdOnTheBone; // KLArmature::create(name, bone), else setParentBone
        Change change;
    } rows[] = {
        {"created on the bone, the hero goes", true, Change::HeroGoes},
        {"set on the bone, the hero goes", false, Change::HeroGoes},
        {"created on the bone, the hero made anew", true, Change::HeroMadeAnew},
        {"set on the bone, the hero made anew", false, Change::HeroMadeAnew},
        {"created on the bone, the bone removed, the hero made anew", true, Change::BoneRemovedThenHeroMadeAnew},
        {"set on the bone, the bone removed, the hero made anew", false, Change::BoneRemovedThenHeroMadeAnew},
    };
    KLArmatureData* data = nullptr;
    KLAnimationData* animation = nullptr;
    ArmatureBuilder::registerData("blade", 1.0f, data, animation);
    ArmatureBuilder::addBone(data, "edge", "", "body.png");
    for (const auto& row : rows)
    {
        KLArmature* hero = KLArmature::create("runner");
        hero->retain();
        KLBone* hand = hero->getBone("arm");
        hand->retain();
        KLArmature* weapon = row.createdOnTheBone ? KLArmature::create("blade", hand) : KLArmature::create("blade");
        weapon->retain();
        if (!row.createdOnTheBone)
        {
            weapon->setParentBone(hand);
        }
        weapon->getBone("edge")->changeDisplayWithIndex(0, false);
        weapon->update(0.0f);
        drawCalls(weapon);
        drawCalls(hero);
        KLSkin* skin = static_cast<KLSkin*>(weapon->getBone("edge")->getDisplayRenderNode());
        ASSERT_EQ(hero->getTextureAtlasWithTexture(skin->getTexture()), skin->getTextureAtlas()) << row.label;
        KLPoolManager::sharedPoolManager()->pop();

        if (row.change == Change::BoneRemovedThenHeroMadeAnew)
        {
            hero->removeBone(hand, false);
        }
        if (row.change == Change::HeroGoes)
        {
            hero->release();
            hero = nullptr;
        }
        else
        {
            hero->init("runner");
        }
        EXPECT_EQ(hand, weapon->getParentBone()) << row.label;
        // The edge, alone on an atlas of the weapon's own.
        EXPECT_EQ(1u, drawCalls(weapon)) << row.label;
        EXPECT_EQ(weapon->getTextureAtlasWithTexture(skin->getTexture()), skin->getTextureAtlas()) << row.label;
        weapon->release();
        hand->release();
        if (hero != nullptr)
        {
            hero->release();
        }
    }
}

// A child armature's bones and skins are drawn in the space of the outermost armature, and their
// world transforms go through it: a bone is where it is drawn, and so is a point on its skin.
TEST_F(ArmatureDrawTest, ABoneOfAChildArmatureIsWhereItIsDrawn)
{
    KLArmature* carrier = makeCarrier({"runner"});
    carrier->setPosition(KLPoint(100.0f, 50.0f));
    KLArmature* child = carrier->getBone("mount")->getChildArmature();
    ASSERT_NE(nullptr, child);
    for (const char* name : {"body", "arm"})
    {
        KLBone* bone = child->getBone(name);
        KLSkin* skin = dynamic_cast<KLSkin*>(bone->getDisplayRenderNode());
        ASSERT_NE(nullptr, skin) << name;
        carrier->visit();
        // The quad as drawn, in the outer armature's space, and its centre in the world.
        const klV3F_C4B_T2F_Quad& quad = skin->getQuad();
        const KLPoint drawnCentre((quad.bl.vertices.x + quad.tr.vertices.x) / 2.0f,
                                  (quad.bl.vertices.y + quad.tr.vertices.y) / 2.0f);
        const KLPoint centre = carrier->convertToWorldSpace(drawnCentre);
        const KLSize size = skin->getTextureRect().size;
        const KLPoint skinCentre = skin->convertToWorldSpace(KLPoint(size.width / 2.0f, size.height / 2.0f));
        EXPECT_NEAR(centre.x, skinCentre.x, 1e-3f) << name;
        EXPECT_NEAR(centre.y, skinCentre.y, 1e-3f) << name;
        EXPECT_TRUE(bone->getDisplayManager()->containPoint(centre.x, centre.y)) << name;

        const KLAffineTransform pose = bone->nodeToArmatureTransform();
        const KLPoint origin = carrier->convertToWorldSpace(KLPoint(pose.tx, pose.ty));
        EXPECT_NEAR(origin.x, bone->convertToWorldSpace(KLPointZero).x, 1e-3f) << name;
        EXPECT_NEAR(origin.y, bone->convertToWorldSpace(KLPointZero).y, 1e-3f) << name;
    }
}

// The collider of a child armature's skin lies where the skin is drawn, in the space the outermost
// armature is placed in, as the colliders of the outermost armature's own skins do.
TEST_F(ArmatureDrawTest, AChildArmaturesCollidersAreWhereItsSkinsAreDrawn)
{
    ArmatureBuilder::registerContouredTexture("body");
    KLArmature* carrier = makeCarrier({"runner"});
    carrier->setPosition(KLPoint(100.0f, 50.0f));
    KLBone* mount = carrier->getBone("mount");
    mount->setTransformDirty(true);
    carrier->update(0.0f);

    KLBone* body = mount->getChildArmature()->getBone("body");
    KLSkin* skin = dynamic_cast<KLSkin*>(body->getDisplayRenderNode());
    ASSERT_NE(nullptr, skin);
    KLColliderDetector* detector = body->getDisplayManager()->getCurrentDecorativeDisplay()->getColliderDetector();
    ASSERT_NE(nullptr, detector);
    // The contour's corner (0, 0) lies on the skin's anchor.
    auto* corner =
        static_cast<KLContourVertex2*>(static_cast<ColliderBody*>(detector->getColliderBodyList()->objectAtIndex(0))
                                           ->getCalculatedVertexList()
                                           ->objectAtIndex(0));
    const KLPoint anchor = skin->convertToWorldSpace(skin->getAnchorPointInPoints());
    EXPECT_NEAR(anchor.x, corner->x, 1e-3f);
    EXPECT_NEAR(anchor.y, corner->y, 1e-3f);
}

// A child armature a caller keeps after its carrier bone is gone forgets that bone; one whose
// outer armature is gone while the bone stays is carried by a bone of no armature. Either way it
// updates and draws as an armature of its own, and so does one the bone had but did not show,
// whether or not the outer armature drew them, in its own atlases, before it went.
TEST_F(ArmatureDrawTest, AChildArmatureKeptPastItsCarrierForgetsIt)
{
    enum Goes
    {
        OuterArmature,
        CarrierBone,
        OuterArmatureButNotTheBone,
    };
    const char* const labels[] = {"outer armature", "carrier bone", "outer armature, bone kept"};
    const struct
    {
        Goes goes;
        bool drawnFirst;
    } rows[] = {{OuterArmature, false}, {CarrierBone, false}, {OuterArmatureButNotTheBone, false},
                {OuterArmature, true},  {CarrierBone, true},  {OuterArmatureButNotTheBone, true}};
    for (const auto& row : rows)
    {
        const Goes goes = row.goes;
        KLArmature* carrier = makeCarrier({"runner", "runner"});
        if (row.drawnFirst)
        {
            ASSERT_EQ(1u, drawCalls(carrier)) << labels[goes];
        }
        KLBone* mount = carrier->getBone("mount");
        KLArmature* kept[2] = {
            mount->getChildArmature(),
            static_cast<KLArmature*>(mount->getDisplayManager()->getDecorativeDisplayByIndex(1)->getDisplay())};
        for (KLArmature* child : kept)
        {
            ASSERT_NE(nullptr, child);
            ASSERT_EQ(mount, child->getParentBone());
            child->retain();
        }
        if (goes == CarrierBone)
        {
            carrier->retain();
            carrier->removeBone(mount, false);
        }
        if (goes == OuterArmatureButNotTheBone)
        {
            mount->retain();
        }
        KLPoolManager::sharedPoolManager()->pop();

        for (KLArmature* child : kept)
        {
            EXPECT_EQ(goes == OuterArmatureButNotTheBone ? mount : nullptr, child->getParentBone()) << labels[goes];
            child->getAnimation()->play("loop");
            step(child, 3);
            // Body, arm and ghost on one atlas of its own.
            EXPECT_EQ(1u, drawCalls(child)) << labels[goes] << (row.drawnFirst ? ", drawn first" : "");
            child->release();
        }
        if (goes == CarrierBone)
        {
            carrier->update(1.0f / 60.0f);
            carrier->release();
        }
        if (goes == OuterArmatureButNotTheBone)
        {
            mount->update(1.0f / 60.0f);
            mount->release();
        }
    }
}

// An armature made anew with init lets go of its atlases: it draws on new ones, never again on
// the atlas it last drew on.
TEST_F(ArmatureDrawTest, AnArmatureMadeAnewAfterItDrewDrawsOnItsNewAtlases)
{
    KLArmature* armature = KLArmature::create("runner");
    armature->retain();
    ASSERT_EQ(1u, drawCalls(armature));
    // Nothing but the armature holds its atlas now.
    KLPoolManager::sharedPoolManager()->pop();
    armature->init("runner");
    EXPECT_EQ(1u, drawCalls(armature));
    armature->release();
}

// A node of the user's among the armature's children, counting its draws and doing its deed at
// its first.
class DrawnNode : public KLNode
{
public:
    int* draws = nullptr;
    std::function<void(DrawnNode*)> deed;

    static DrawnNode* create(int* draws)
    {
        DrawnNode* node = new DrawnNode();
        node->init();
        node->autorelease();
        node->draws = draws;
        return node;
    }

    void draw() override
    {
        if (++*draws == 1 && deed)
        {
            deed(this);
        }
    }
};

// A node drawn among the armature's bones may take itself, the next node, every child or the
// armature itself out of the tree: the armature reads none of them once gone and still draws every
// node left in it, once a frame.
TEST_F(ArmatureDrawTest, ANodeDrawnAmongTheBonesMayChangeTheArmature)
{
    enum Deed
    {
        LeaveItself,
        RemoveTheNext,
        RemoveEveryChild,
        RemoveTheArmature,
    };
    // The draws of the two nodes over two frames.
    const struct
    {
        const char* label;
        Deed deed;
        int firstDraws;
        int secondDraws;
    } rows[] = {
        {"takes itself out", LeaveItself, 1, 2},
        {"takes the next node out", RemoveTheNext, 2, 0},
        {"takes every child of the armature out", RemoveEveryChild, 1, 0},
        {"takes the armature out of its parent", RemoveTheArmature, 1, 1},
    };
    for (const auto& row : rows)
    {
        // The runner with two nodes drawn after its bones, in a parent that visits it as a scene does.
        KLNode* parent = KLNode::create();
        parent->retain();
        KLArmature* armature = KLArmature::create("runner");
        parent->addChild(armature);
        int firstDraws = 0;
        int secondDraws = 0;
        DrawnNode* first = DrawnNode::create(&firstDraws);
        DrawnNode* second = DrawnNode::create(&secondDraws);
        armature->addChild(first, 10);
        armature->addChild(second, 11);
        const Deed deed = row.deed;
        first->deed = [deed, armature, second](DrawnNode* self)
        {
            switch (deed)
            {
            case LeaveItself:
                self->removeFromParentAndCleanup(true);
                break;
            case RemoveTheNext:
                armature->removeChild(second, true);
                break;
            case RemoveEveryChild:
                armature->removeAllChildrenWithCleanup(true);
                break;
            case RemoveTheArmature:
                armature->removeFromParentAndCleanup(true);
                break;
            }
        };
        KLPoolManager::sharedPoolManager()->pop();

        for (int frame = 0; frame < 2; ++frame)
        {
            parent->visit();
        }
        EXPECT_EQ(row.firstDraws, firstDraws) << row.label;
        EXPECT_EQ(row.secondDraws, secondDraws) << row.label;
        parent->release();
    }
}

// A node drawn among the armature's bones may remove or move the nodes around it: each node still
// among the armature's children when its turn comes is drawn once in that frame.
TEST_F(ArmatureDrawTest, ANodeDrawnAmongTheBonesMayRemoveOrMoveItsNeighbours)
{
    enum Deed
    {
        RemoveItselfAndTheNext,
        RemoveTheOnesBeforeAndAfter,
        MoveTheNextToTheEnd,
        MoveTheOneBeforeToTheEnd,
    };
    // The draws of the nodes "a", "acts", "b" and "c", drawn in that order after the bones.
    const struct
    {
        const char* label;
        Deed deed;
        int draws[4];
    } rows[] = {
        {"takes itself and the next node out", RemoveItselfAndTheNext, {1, 1, 0, 1}},
        {"takes the nodes before and after it out", RemoveTheOnesBeforeAndAfter, {1, 1, 0, 1}},
        {"moves the next node to the end", MoveTheNextToTheEnd, {1, 1, 1, 1}},
        {"moves the node drawn before it to the end", MoveTheOneBeforeToTheEnd, {1, 1, 1, 1}},
    };
    for (const auto& row : rows)
    {
        KLNode* parent = KLNode::create();
        parent->retain();
        KLArmature* armature = KLArmature::create("runner");
        parent->addChild(armature);
        int draws[4] = {0, 0, 0, 0};
        DrawnNode* nodes[4];
        for (int i = 0; i < 4; ++i)
        {
            nodes[i] = DrawnNode::create(&draws[i]);
            armature->addChild(nodes[i], 10 + i);
        }
        DrawnNode* before = nodes[0];
        DrawnNode* next = nodes[2];
        const Deed deed = row.deed;
        nodes[1]->deed = [deed, armature, before, next](DrawnNode* self)
        {
            // Added again above every other node, so that it stays last.
            auto moveToTheEnd = [armature](KLNode* node)
            {
                node->retain();
                armature->removeChild(node, false);
                armature->addChild(node, 20);
                node->release();
            };
            switch (deed)
            {
            case RemoveItselfAndTheNext:
                armature->removeChild(self, true);
                armature->removeChild(next, true);
                break;
            case RemoveTheOnesBeforeAndAfter:
                armature->removeChild(before, true);
                armature->removeChild(next, true);
                break;
            case MoveTheNextToTheEnd:
                moveToTheEnd(next);
                break;
            case MoveTheOneBeforeToTheEnd:
                moveToTheEnd(before);
                break;
            }
        };
        KLPoolManager::sharedPoolManager()->pop();

        parent->visit();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(row.draws[i], draws[i]) << row.label << ", node " << i;
        }
        parent->release();
    }
}

// A hidden bone, and a display hidden through its bone's display manager, are not drawn: also
// when the manager was hidden while the bone showed nothing and the display came later, and when
// the display is a child armature. The other bones draw on.
TEST_F(ArmatureDrawTest, HiddenBonesAndDisplaysAreNotDrawn)
{
    struct Row
    {
        const char* label;
        bool carried;
        std::function<void(KLArmature*)> hide;
    };
    const Row rows[] = {
        {"the bone hidden", false, [](KLArmature* runner) { runner->getBone("ghost")->setVisible(false); }},
        {"its display manager hidden while it shows nothing", false,
         [](KLArmature* runner)
         {
             KLBone* ghost = runner->getBone("ghost");
             ghost->changeDisplayWithIndex(-1, false);
             ghost->getDisplayManager()->setVisible(false);
             ghost->changeDisplayWithIndex(0, false);
         }},
        {"the display manager of the bone carrying it hidden", true,
         [](KLArmature* runner) { runner->getParentBone()->getDisplayManager()->setVisible(false); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        KLArmature* armature = row.carried ? makeCarrier({"runner"}) : KLArmature::create("runner");
        KLArmature* runner = row.carried ? armature->getBone("mount")->getChildArmature() : armature;
        ASSERT_NE(nullptr, runner);
        armature->setPosition(KLPoint(32.0f, 32.0f));
        armature->setScale(2.0f);
        // The centre of a bone's skin on the framebuffer, and whether it is drawn there.
        auto drawn = [&](const char* bone)
        {
            armature->update(0.0f);
            clear(klColor4B{0, 0, 0, 255});
            armature->visit();
            KLSkin* skin = dynamic_cast<KLSkin*>(runner->getBone(bone)->getDisplayRenderNode());
            EXPECT_NE(nullptr, skin) << bone;
            if (skin == nullptr)
            {
                return false;
            }
            const KLSize size = skin->getTextureRect().size;
            const KLPoint centre = skin->convertToWorldSpace(KLPoint(size.width / 2.0f, size.height / 2.0f));
            return !static_cast<bool>(
                pixelNear(static_cast<int>(centre.x), static_cast<int>(centre.y), klColor4B{0, 0, 0, 255}));
        };
        EXPECT_TRUE(drawn("ghost"));
        row.hide(runner);
        EXPECT_FALSE(drawn("ghost"));
        EXPECT_EQ(row.carried, !drawn("body"));
    }
}

// The expected image is tests/fixtures/armature/runner_snapshot.png (64 x 64). Setting
// ORLUNE_WRITE_SNAPSHOT=path writes the pixels read back as raw RGBA there instead of comparing.
TEST_F(ArmatureDrawTest, SnapshotMatchesTheStoredImage)
{
    KLArmature* armature = KLArmature::create("runner");
    armature->setPosition(KLPoint(20.0f, 16.0f));
    armature->setScale(2.0f);
    armature->getAnimation()->play("loop");
    armature->getAnimation()->gotoAndPause(5);
    clear(klColor4B{0, 0, 0, 255});
    armature->visit();

    std::vector<unsigned char> pixels(kWidth * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (const char* out = std::getenv("ORLUNE_WRITE_SNAPSHOT"))
    {
        FILE* file = std::fopen(out, "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(pixels.data(), 1, pixels.size(), file);
        std::fclose(file);
        GTEST_SKIP() << "snapshot written to " << out;
    }

    KLImage expected;
    ASSERT_TRUE(expected.initWithImageFile(armatureFixture("runner_snapshot.png").c_str()));
    ASSERT_EQ(kWidth, expected.getWidth());
    ASSERT_EQ(kHeight, expected.getHeight());
    const int stride = expected.hasAlpha() ? 4 : 3;
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            // The stored image runs top to bottom, the framebuffer bottom to top.
            const unsigned char* want = expected.getData() + ((kHeight - 1 - y) * kWidth + x) * stride;
            const unsigned char* got = pixels.data() + (y * kWidth + x) * 4;
            for (int c = 0; c < 3; ++c)
            {
                if (std::abs(want[c] - got[c]) > 8)
                {
                    ++differing;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(0, differing);
}

} // namespace
