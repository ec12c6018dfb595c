/*
 * Tests the shared armature data manager, which keeps armature, animation and texture records by
 * name and, per file path, a relative record listing the names that file added. Tests add records
 * with addAll, then remove them by name, by file with removeArmatureFileInfo, or all at once with
 * purge. They check lookups and retain counts. Each test gets its manager from the lazily made
 * singleton, and TearDown purges it so the next test starts with a fresh one.
 */
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::extension;

namespace
{

class ArmatureDataManagerTest : public testing::Test
{
protected:
    // Purging after each test means the next manager() call makes an empty singleton, so records
    // left by one test never reach the next.
    void TearDown() override { KLArmatureDataManager::purge(); }

    static KLArmatureDataManager* manager() { return KLArmatureDataManager::sharedArmatureDataManager(); }

    // A record of each kind under the name, added for the file; our references are dropped.
    static void addAll(const char* name, const char* file)
    {
        auto* armature = new KLArmatureData();
        auto* animation = new KLAnimationData();
        auto* texture = new KLTextureData();
        manager()->addArmatureData(name, armature, file);
        manager()->addAnimationData(name, animation, file);
        manager()->addTextureData(name, texture, file);
        // The manager keeps its own retain on each record, so after these releases its references
        // are the only ones and removal by the manager frees them.
        armature->release();
        animation->release();
        texture->release();
    }

    static bool holdsAny(const char* name)
    {
        // True if any of the three dictionaries has the name; holdsAll needs all three.
        return manager()->getArmatureData(name) != nullptr || manager()->getAnimationData(name) != nullptr ||
               manager()->getTextureData(name) != nullptr;
    }

    static bool holdsAll(const char* name)
    {
        return manager()->getArmatureData(name) != nullptr && manager()->getAnimationData(name) != nullptr &&
               manager()->getTextureData(name) != nullptr;
    }
};

TEST_F(ArmatureDataManagerTest, AFreshManagerIsEmpty)
{
    EXPECT_FALSE(holdsAny("hero"));
    // A null name is looked up without failing and finds nothing.
    EXPECT_FALSE(holdsAny(nullptr));
    EXPECT_FALSE(manager()->isAutoLoadSpriteFile());
    // For an unknown path, getRelativeData makes and stores an empty record rather than returning
    // null.
    KLRelativeData* record = manager()->getRelativeData("a.json");
    ASSERT_NE(nullptr, record);
    EXPECT_TRUE(record->armatures.empty() && record->animations.empty() && record->textures.empty() &&
                record->plistFiles.empty());
    // The record now exists and stays the same one.
    record->armatures.push_back("x");
    EXPECT_EQ(record, manager()->getRelativeData("a.json"));
    // Adding a record for a path that already has one keeps the existing record and its entries,
    // so the size stays 1.
    manager()->addRelativeData("a.json");
    EXPECT_EQ(1u, manager()->getRelativeData("a.json")->armatures.size());
}

TEST_F(ArmatureDataManagerTest, TheSameNameTwiceInOneFile)
{
    auto* first = new KLArmatureData();
    auto* second = new KLArmatureData();
    manager()->addArmatureData("hero", first, "a.json");
    // The second add replaces the first object under "hero" and releases it, leaving only our
    // reference; the file record lists the name once per add.
    manager()->addArmatureData("hero", second, "a.json");
    EXPECT_EQ(second, manager()->getArmatureData("hero"));
    EXPECT_EQ(1u, first->retainCount());
    EXPECT_EQ((std::vector<std::string>{"hero", "hero"}), manager()->getRelativeData("a.json")->armatures);

    manager()->removeArmatureFileInfo("a.json");
    EXPECT_EQ(nullptr, manager()->getArmatureData("hero"));
    // Removing the file released the manager's hold on second, leaving our one reference.
    EXPECT_EQ(1u, second->retainCount());
    first->release();
    second->release();
}

TEST_F(ArmatureDataManagerTest, RemovingAFileRemovesWhatItAddedAndItsRecord)
{
    addAll("hero", "a.json");
    addAll("enemy", "b.json");
    // The empty name under the empty path.
    addAll("", "");

    manager()->removeArmatureFileInfo("a.json");
    EXPECT_FALSE(holdsAny("hero"));
    EXPECT_TRUE(holdsAll("enemy"));
    EXPECT_TRUE(holdsAll(""));
    // The a.json record went with its data, so this lookup makes a fresh, empty one.
    EXPECT_TRUE(manager()->getRelativeData("a.json")->armatures.empty());

    // Data of armatures made without a file live under the empty path.
    manager()->removeArmatureFileInfo("");
    EXPECT_FALSE(holdsAny(""));
    EXPECT_TRUE(holdsAll("enemy"));

    // A path without a record removes nothing.
    manager()->removeArmatureFileInfo("c.json");
    EXPECT_TRUE(holdsAll("enemy"));
}

TEST_F(ArmatureDataManagerTest, ANameSharedByTwoFilesLeavesWithEither)
{
    // Each dictionary holds one entry per name, so b.json's add replaces a.json's; removing a.json
    // removes "hero" by name and takes b.json's records too, and the later removal finds nothing
    // and does not fail.
    addAll("hero", "a.json");
    addAll("hero", "b.json");
    manager()->removeArmatureFileInfo("a.json");
    EXPECT_FALSE(holdsAny("hero"));
    manager()->removeArmatureFileInfo("b.json");
    EXPECT_FALSE(holdsAny("hero"));
}

TEST_F(ArmatureDataManagerTest, RemovingOneEntryLeavesTheFileRecord)
{
    addAll("hero", "a.json");
    // Removing single entries leaves the file record, which still lists "hero"; an unknown name is
    // ignored.
    manager()->removeArmatureData("hero");
    manager()->removeAnimationData("hero");
    EXPECT_EQ(nullptr, manager()->getArmatureData("hero"));
    EXPECT_NE(nullptr, manager()->getTextureData("hero"));
    EXPECT_EQ(1u, manager()->getRelativeData("a.json")->armatures.size());
    manager()->removeArmatureData("never added");
}

// The game creates the manager at exit and purges it at once; a purge without a manager (or
// twice) must be harmless too.
TEST_F(ArmatureDataManagerTest, PurgeOfAnUnusedOrMissingManager)
{
    ASSERT_NE(nullptr, manager());
    KLArmatureDataManager::purge();
    KLArmatureDataManager::purge();
    KLDataReaderHelper::purge();
}

TEST_F(ArmatureDataManagerTest, PurgeDestroysTheCachesAndStartsOver)
{
    addAll("hero", "a.json");
    auto* kept = new KLArmatureData();
    // kept is never released here, so our reference survives the purge.
    manager()->addArmatureData("kept", kept, "a.json");
    KLArmatureDataManager::purge();

    // Data something else retains outlives the purge.
    EXPECT_EQ(1u, kept->retainCount());
    kept->release();
    EXPECT_FALSE(holdsAny("hero"));
    EXPECT_FALSE(manager()->isAutoLoadSpriteFile());
    EXPECT_TRUE(manager()->getRelativeData("a.json")->armatures.empty());
}

} // namespace
