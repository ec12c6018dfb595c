// Our armature files at data versions 1.1, 0.5 and 0.2, loaded through the data manager as a
// game would, with the sprite sheet they list (loading it needs a GL context).
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::extension;

namespace
{

std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "armature/" + name;
}

class JsonArmatureFileTest : public kiln::test::TextureGLTest
{
protected:
    void TearDown() override
    {
        KLArmatureDataManager::purge();
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureGLTest::TearDown();
    }

    static KLArmatureDataManager* manager() { return KLArmatureDataManager::sharedArmatureDataManager(); }

    static bool hasFrame(const char* name)
    {
        return KLSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name) != nullptr;
    }

    static KLMovementBoneData* track(const char* animation, const char* movement, const char* bone)
    {
        KLAnimationData* data = manager()->getAnimationData(animation);
        KLMovementData* moving = data != nullptr ? data->getMovement(movement) : nullptr;
        return moving != nullptr ? moving->getMovementBoneData(bone) : nullptr;
    }
};

TEST_F(JsonArmatureFileTest, Version11WithItsSpriteSheet)
{
    const std::string path = fixture("hero.ExportJson");
    // Loading registers the armature, animation and texture data under the names the file gives,
    // and records the sheets it lists in the relative data kept for this path.
    manager()->addArmatureFileInfo(path.c_str());
    // Auto-loading of the listed sheet is on here, which is why the frame checks further down can
    // expect the sheet's frames to be in the cache.
    EXPECT_TRUE(manager()->isAutoLoadSpriteFile());

    KLArmatureData* armature = manager()->getArmatureData("hero");
    ASSERT_NE(nullptr, armature);
    EXPECT_FLOAT_EQ(1.1f, armature->dataVersion);
    KLBoneData* body = armature->getBoneData("body");
    ASSERT_NE(nullptr, body);
    // Positions take the content scale 2; skews and scales do not.
    EXPECT_EQ(20.0f, body->x);
    EXPECT_EQ(-8.0f, body->y);
    EXPECT_EQ(1, body->zOrder);
    EXPECT_EQ(0.5f, body->skewX);
    EXPECT_EQ(-0.5f, body->skewY);
    EXPECT_EQ(2.0f, body->scaleX);
    EXPECT_EQ(3.0f, body->scaleY);
    EXPECT_TRUE(body->useColorInfo);
    EXPECT_EQ(0, body->r);
    EXPECT_EQ(255, body->a);
    EXPECT_EQ(255, body->g);
    EXPECT_EQ("", body->parentName);

    // The four entries are, in order, a sprite, a nested armature, a particle system and a record
    // of a type the reader does not know; the order is checked by index below.
    ASSERT_EQ(4u, body->displayDataList.count());
    auto* sprite = dynamic_cast<KLSpriteDisplayData*>(body->displayDataList.objectAtIndex(0));
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ("body.png", sprite->displayName);
    EXPECT_EQ(20.0f, sprite->skinData.x);
    EXPECT_EQ(2.0f, sprite->skinData.y);
    EXPECT_EQ(1.5f, sprite->skinData.scaleX);
    EXPECT_EQ(0.5f, sprite->skinData.scaleY);
    EXPECT_EQ(0.25f, sprite->skinData.skewX);
    EXPECT_EQ(0.75f, sprite->skinData.skewY);
    auto* child = dynamic_cast<KLArmatureDisplayData*>(body->displayDataList.objectAtIndex(1));
    ASSERT_NE(nullptr, child);
    EXPECT_EQ("sword", child->displayName);
    auto* particle = dynamic_cast<KLParticleDisplayData*>(body->displayDataList.objectAtIndex(2));
    ASSERT_NE(nullptr, particle);
    // The particle file name comes back resolved against the armature file's folder rather than as
    // written, so it is compared with the joined fixture path.
    EXPECT_EQ(fixture("fx/fire.plist"), particle->displayName);
    // An unknown type is a sprite record that keeps the type and reads nothing.
    auto* unknown = dynamic_cast<KLSpriteDisplayData*>(body->displayDataList.objectAtIndex(3));
    ASSERT_NE(nullptr, unknown);
    EXPECT_EQ(5, unknown->displayType);
    EXPECT_EQ("", unknown->displayName);

    KLBoneData* arm = armature->getBoneData("arm");
    ASSERT_NE(nullptr, arm);
    EXPECT_EQ("body", arm->parentName);
    EXPECT_FALSE(arm->useColorInfo);
    // Unlike the casts above this one is static and unchecked, so the test depends on arm's first
    // display being a sprite record.
    auto* armSkin = static_cast<KLSpriteDisplayData*>(arm->displayDataList.objectAtIndex(0));
    EXPECT_EQ(1.0f, armSkin->skinData.scaleX);
    EXPECT_EQ(0.0f, armSkin->skinData.x);

    KLAnimationData* animation = manager()->getAnimationData("hero");
    ASSERT_NE(nullptr, animation);
    // A vector comparison is order-sensitive, so this also shows the movements are kept in the
    // file's order.
    EXPECT_EQ((std::vector<std::string>{"walk", "idle"}), animation->movementNames);
    KLMovementData* walk = animation->getMovement("walk");
    EXPECT_EQ(20, walk->duration);
    EXPECT_EQ(4, walk->durationTo);
    EXPECT_EQ(30, walk->durationTween);
    EXPECT_FALSE(walk->loop);
    EXPECT_EQ(2, walk->tweenEasing);
    EXPECT_EQ(2.0f, walk->scale);
    // A scale without a duration is not taken.
    EXPECT_EQ(1.0f, animation->getMovement("idle")->scale);

    // The bone track's delay and frames are read from the walk movement of the same file.
    KLMovementBoneData* bodyTrack = track("hero", "walk", "body");
    ASSERT_NE(nullptr, bodyTrack);
    EXPECT_EQ(0.25f, bodyTrack->delay);
    ASSERT_EQ(2u, bodyTrack->frameList.count());
    KLFrameData* first = bodyTrack->getFrameData(0);
    EXPECT_EQ(2.0f, first->x);
    // From 1.0 on skews are stored as read.
    EXPECT_EQ(3.0f, first->skewX);
    EXPECT_EQ(-1, first->tweenEasing);
    // ASSERT rather than EXPECT, so a shorter parameter array stops the test before index 3 is
    // read.
    ASSERT_EQ(8, first->easingParamNumber);
    EXPECT_EQ(0.1f, first->easingParams[3]);
    EXPECT_EQ("step", first->eventName);
    EXPECT_EQ(1, first->displayIndex);
    EXPECT_EQ(770u, first->blendFunc.src);
    EXPECT_EQ(1u, first->blendFunc.dst);
    EXPECT_FALSE(first->isTween);
    EXPECT_TRUE(first->useColorInfo);
    EXPECT_EQ(128, first->a);
    EXPECT_EQ(3, first->b);
    KLFrameData* second = bodyTrack->getFrameData(1);
    // Version 1.1 frames keep the index and duration from the file; compare the 0.2 test, where
    // indices are rebuilt from durations.
    EXPECT_EQ(10, second->frameID);
    EXPECT_EQ(1, second->duration);
    EXPECT_EQ(0, second->easingParamNumber);
    EXPECT_TRUE(second->isTween);
    EXPECT_FALSE(second->useColorInfo);

    KLTextureData* texture = manager()->getTextureData("body");
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(8.0f, texture->width);
    EXPECT_EQ(0.25f, texture->pivotX);
    EXPECT_EQ(0.75f, texture->pivotY);
    ASSERT_EQ(1u, texture->contourDataList.count());
    // A reference into the contour's own list, so the counts and casts below look at the stored
    // vertices themselves.
    KLArray& vertices = static_cast<KLContourData*>(texture->contourDataList.objectAtIndex(0))->vertexList;
    ASSERT_EQ(3u, vertices.count());
    // Stored in the reverse of the file's order, not scaled.
    EXPECT_EQ(5.0f, static_cast<KLContourVertex2*>(vertices.objectAtIndex(0))->x);
    EXPECT_EQ(2.0f, static_cast<KLContourVertex2*>(vertices.objectAtIndex(2))->y);
    KLTextureData* armTexture = manager()->getTextureData("arm");
    ASSERT_NE(nullptr, armTexture);
    EXPECT_EQ(0.0f, armTexture->pivotX);
    EXPECT_EQ(0.0f, armTexture->pivotY);

    // Only one sheet is listed, resolved against the armature file's folder like the particle file
    // above.
    EXPECT_EQ((std::vector<std::string>{fixture("hero0.plist")}), manager()->getRelativeData(path.c_str())->plistFiles);
    EXPECT_TRUE(hasFrame("body.png"));
    EXPECT_TRUE(hasFrame("arm.png"));

    // Removal undoes the whole load: the armature, animation and texture entries, and the frames
    // the sheet put into the shared frame cache.
    manager()->removeArmatureFileInfo(path.c_str());
    EXPECT_EQ(nullptr, manager()->getArmatureData("hero"));
    EXPECT_EQ(nullptr, manager()->getAnimationData("hero"));
    EXPECT_EQ(nullptr, manager()->getTextureData("body"));
    EXPECT_FALSE(hasFrame("body.png"));
    EXPECT_FALSE(hasFrame("arm.png"));

    // Removed files are read again.
    manager()->addArmatureFileInfo(path.c_str());
    EXPECT_NE(nullptr, manager()->getArmatureData("hero"));
    EXPECT_TRUE(hasFrame("body.png"));
}

TEST_F(JsonArmatureFileTest, Version05UnwrapsSkewsAndStopsAtANullSheet)
{
    const std::string path = fixture("hero_v05.json");
    manager()->addArmatureFileInfo(path.c_str());

    // The armature lookup is dereferenced at once; the null check is on the bone.
    KLBoneData* body = manager()->getArmatureData("hero05")->getBoneData("body");
    ASSERT_NE(nullptr, body);
    // "color" is read from 1.1 on only.
    EXPECT_FALSE(body->useColorInfo);
    EXPECT_EQ(255, body->r);

    KLMovementBoneData* spin = track("hero05", "spin", "body");
    ASSERT_NE(nullptr, spin);
    ASSERT_EQ(2u, spin->frameList.count());
    // 3.0 followed by -3.0 turns the earlier skew a whole turn back; 1.0 and -1.0 stay.
    EXPECT_NEAR(3.0 - 2 * M_PI, spin->getFrameData(0)->skewX, 1e-6);
    EXPECT_EQ(1.0f, spin->getFrameData(0)->skewY);
    EXPECT_EQ(-3.0f, spin->getFrameData(1)->skewX);
    // From 0.3 on frames carry their index and keep the default duration.
    EXPECT_EQ(4, spin->getFrameData(1)->frameID);
    EXPECT_EQ(1, spin->getFrameData(0)->duration);
    // At this version the track's own duration is not filled in and stays at 0.
    EXPECT_EQ(0.0f, spin->duration);
    ASSERT_EQ(4, spin->getFrameData(1)->easingParamNumber);
    EXPECT_EQ(0.75f, spin->getFrameData(1)->easingParams[2]);

    // "hero0" has no extension; the null entry ends the list before "other.png".
    EXPECT_EQ((std::vector<std::string>{fixture("hero0.plist")}), manager()->getRelativeData(path.c_str())->plistFiles);
    EXPECT_TRUE(hasFrame("arm.png"));
}

TEST_F(JsonArmatureFileTest, Version02AccumulatesDurationsAndClosesTracks)
{
    manager()->addArmatureFileInfo(fixture("hero_v02.json").c_str());

    KLArmatureData* armature = manager()->getArmatureData("hero02");
    ASSERT_NE(nullptr, armature);
    EXPECT_FLOAT_EQ(0.2f, armature->dataVersion);
    EXPECT_FALSE(armature->getBoneData("body")->useColorInfo);
    // Before 1.1 a node given as an array carries its colour in the first element.
    KLBoneData* coloured = armature->getBoneData("");
    ASSERT_NE(nullptr, coloured);
    EXPECT_TRUE(coloured->useColorInfo);
    EXPECT_EQ(10, coloured->r);
    EXPECT_EQ(20, coloured->g);
    EXPECT_EQ(255, coloured->b);

    KLMovementBoneData* walk = track("hero02", "walk", "body");
    ASSERT_NE(nullptr, walk);
    // The IDs 0, 2, 5 and 9 are running sums of the frame durations, 2, 3 and 4 here; the closing
    // frame lands at 9, and the track duration takes that same value below.
    ASSERT_EQ(4u, walk->frameList.count());
    const int ids[4] = {0, 2, 5, 9};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ids[i], walk->getFrameData(i)->frameID) << i;
    }
    EXPECT_EQ(9.0f, walk->duration);
    // The closing frame copies the last pose and easing but not its event.
    KLFrameData* closing = walk->getFrameData(3);
    EXPECT_EQ(3.0f, closing->x);
    EXPECT_EQ(4, closing->duration);
    EXPECT_EQ(5, closing->tweenEasing);
    ASSERT_EQ(3, closing->easingParamNumber);
    // The pointers differ, so the closing frame has its own copy of the easing parameters rather
    // than sharing the last frame's array.
    EXPECT_NE(walk->getFrameData(2)->easingParams, closing->easingParams);
    EXPECT_EQ("", closing->eventName);
    EXPECT_EQ("last", walk->getFrameData(2)->eventName);
    // No sheet listed.
    EXPECT_FALSE(hasFrame("body.png"));
}

} // namespace
