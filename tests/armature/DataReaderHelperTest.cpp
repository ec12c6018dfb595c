/*
 * Checks how the armature data reader helper fills the shared armature data manager, first from
 * real files and then from JSON texts. The file fixture writes each case into its own temporary
 * folder and loads it by path. It expects a path to be read only once until removeConfigFile or
 * purge forgets it, and the reader to be chosen by the exact file extension. The JSON fixture
 * passes texts straight to addDataFromJsonCache under one fixed config path and inspects what the
 * manager recorded for that path. Both fixtures purge the manager in TearDown, so no case sees
 * armatures left by another.
 */
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace kiln;
using namespace kiln::extension;

namespace
{

// The two documents differ only in the armature name, so when a file is rewritten and loaded
// again, the name shows whether the disk was read a second time.
const char* const kOne = R"({"armature_data": [{"name": "one"}]})";
const char* const kTwo = R"({"armature_data": [{"name": "two"}]})";

// Reading through files: every case writes its own files into a fresh folder.
class DataReaderHelperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp fills in the trailing X's in place, so the array must be writable and the folder
        // name is read back from it; the added slash lets names be joined by plain concatenation.
        char pattern[] = "/tmp/armature_reader_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
        folder += "/";
    }

    void TearDown() override
    {
        // Only the manager is purged here; the helper's record of read paths survives, but every
        // case starts in a new folder, so none of its paths has been recorded yet.
        KLArmatureDataManager::purge();
        std::filesystem::remove_all(folder);
    }

    std::string write(const std::string& name, const char* text)
    {
        const std::string path = folder + name;
        // Creating the parent folders lets names with a folder part, such as "res.old/g", be
        // written.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static void load(const std::string& path)
    {
        KLDataReaderHelper::sharedDataReaderHelper()->addDataFromFile(path.c_str());
    }

    static bool has(const char* armature)
    {
        return KLArmatureDataManager::sharedArmatureDataManager()->getArmatureData(armature) != nullptr;
    }

    std::string folder;
};

TEST_F(DataReaderHelperTest, APathIsReadOnceUntilItIsForgotten)
{
    const std::string path = write("hero.json", kOne);
    load(path);
    EXPECT_TRUE(has("one"));

    write("hero.json", kTwo);
    load(path);
    // The path was already read, so this load is skipped and the rewritten "two" never reaches the
    // manager.
    EXPECT_FALSE(has("two"));

    KLDataReaderHelper::sharedDataReaderHelper()->removeConfigFile(path.c_str());
    load(path);
    EXPECT_TRUE(has("two"));

    // Another spelling of the same file is another entry.
    write("hero.json", R"({"armature_data": [{"name": "three"}]})");
    // "./hero.json" reaches the same file through a different string, and the expectation shows
    // that the record is keyed on the text of the path.
    load(folder + "./hero.json");
    EXPECT_TRUE(has("three"));
}

TEST_F(DataReaderHelperTest, AMissingFileIsRecordedAndAddsNothing)
{
    const std::string path = folder + "late.json";
    // Loading a missing file still records its path, so once the file exists the same path stays
    // skipped until the purge below.
    load(path);
    write("late.json", kOne);
    load(path);
    EXPECT_FALSE(has("one"));

    // Forgetting a path that was never recorded changes nothing.
    KLDataReaderHelper::sharedDataReaderHelper()->removeConfigFile("elsewhere.json");
    load(path);
    EXPECT_FALSE(has("one"));

    KLDataReaderHelper::purge();
    load(path);
    EXPECT_TRUE(has("one"));
}

// Each form's reader gets only its exact extensions: ".xml", ".json" and ".ExportJson".
TEST_F(DataReaderHelperTest, DispatchByTheExactExtension)
{
    const char* const xml = "<r><armatures><armature name=\"one\"/></armatures></r>";
    // Matching is case sensitive and looks at the final extension: "c.JSON", "e.XML" and
    // "h.json.bak" read nothing, and "res.old/g" has its dot only in the folder name. The reader
    // is picked from the name rather than the content, so XML in "e.json" or "k.xml.json", and
    // JSON in "j.xml", adds no armature.
    const struct
    {
        const char* name;
        const char* text;
        bool read;
    } cases[] = {
        {"a.json", kOne, true},        {"b.ExportJson", kOne, true}, {"c.JSON", kOne, false},
        {"d.exportjson", kOne, false}, {"e.xml", xml, true},         {"e.XML", xml, false},
        {"e.json", xml, false},        {"j.xml", kOne, false},       {"f.csb", kOne, false},
        {"noextension", kOne, false},  {"res.old/g", kOne, false},   {"h.json.bak", kOne, false},
        {"i.ExportJson", kOne, true},  {"k.xml.json", xml, false},
    };
    for (const auto& c : cases)
    {
        // Purging before each case makes has("one") reflect only the file just loaded.
        KLArmatureDataManager::purge();
        load(write(c.name, c.text));
        EXPECT_EQ(c.read, has("one")) << c.name;
    }
}

TEST_F(DataReaderHelperTest, PurgeForgetsThePathsReadButNotTheirData)
{
    const std::string path = write("hero.json", kOne);
    load(path);
    write("hero.json", kTwo);
    load(path);
    ASSERT_FALSE(has("two"));

    KLDataReaderHelper::purge();
    // A second purge finds no reader and changes nothing.
    KLDataReaderHelper::purge();
    EXPECT_TRUE(has("one"));
    load(path);
    EXPECT_TRUE(has("two"));
}

// Texts handed to the JSON reader directly.
class JsonCacheTest : public testing::Test
{
protected:
    void TearDown() override { KLArmatureDataManager::purge(); }

    static KLArmatureDataManager* manager() { return KLArmatureDataManager::sharedArmatureDataManager(); }

    void read(const std::string& text)
    {
        // Every read uses the same config path, so added() always looks up the relative data
        // recorded for that one path.
        info.configFilePath = "anim/test.json";
        info.baseFilePath = "anim/";
        KLDataReaderHelper::addDataFromJsonCache(text.c_str(), &info);
    }

    KLRelativeData* added() { return manager()->getRelativeData("anim/test.json"); }

    bool addedNothing()
    {
        return added()->armatures.empty() && added()->animations.empty() && added()->textures.empty() &&
               added()->plistFiles.empty();
    }

    _DataInfo info;
};

TEST_F(JsonCacheTest, TextsThatHoldNoArmatureAddNothing)
{
    // The texts cover empty input, truncated JSON, a top-level array, armature_data given as an
    // object or a scalar, trailing text and a NaN literal. None of them may add anything, not even
    // in part.
    const char* const texts[] = {
        "",
        "{}",
        "{\"armature_data\": [",
        "[{\"armature_data\": [{\"name\": \"a\"}]}]",
        "{\"armature_data\": {\"name\": \"a\"}}",
        "{\"armature_data\": \"a\", \"animation_data\": 3, \"texture_data\": null}",
        "{\"armature_data\": [{\"name\": \"a\"}]} trailing",
        "{\"content_scale\": NaN}",
    };
    for (const char* text : texts)
    {
        read(text);
        EXPECT_TRUE(addedNothing()) << text;
    }
}

TEST_F(JsonCacheTest, DeepNestingDoesNotExhaustTheStack)
{
    // There are 200000 brackets, first balanced and then left unclosed; the case passes only if
    // reading at that depth does not exhaust the stack.
    read("{\"deep\": " + std::string(200000, '[') + std::string(200000, ']') + "}");
    EXPECT_TRUE(addedNothing());
    read(std::string(200000, '['));
    EXPECT_TRUE(addedNothing());
}

// Values of the wrong kind read as their defaults, except whole numbers where integers are due.
TEST_F(JsonCacheTest, ValuesOfOtherKinds)
{
    // A name of 5 is not a text, so the armature is stored under "". The version text "1.1" reads
    // as the default 0.1, and the bare element 7 becomes a bone named "". A "z" of 3.0 is whole,
    // so zOrder is 3, while the text "1" leaves x at 0. A "dr" of 10.0 gives duration 10, the
    // fractional "to" of 2.5 gives 0, and loop is expected to be true.
    read(R"({"armature_data": [{"name": 5, "version": "1.1", "bone_data": [7, {"name": "b", "z": 3.0, "x": "1"}]}],
             "animation_data": [{"name": "m", "mov_data": [{"name": "walk", "dr": 10.0, "to": 2.5, "lp": 1}]}]})");
    KLArmatureData* armature = manager()->getArmatureData("");
    ASSERT_NE(nullptr, armature);
    EXPECT_FLOAT_EQ(0.1f, armature->dataVersion);
    KLBoneData* bone = armature->getBoneData("b");
    ASSERT_NE(nullptr, bone);
    EXPECT_EQ(3, bone->zOrder);
    EXPECT_EQ(0.0f, bone->x);
    // The element that is no object reads as a bone with every default.
    EXPECT_NE(nullptr, armature->getBoneData(""));

    KLMovementData* walk = manager()->getAnimationData("m")->getMovement("walk");
    ASSERT_NE(nullptr, walk);
    EXPECT_EQ(10, walk->duration);
    EXPECT_EQ(0, walk->durationTo);
    EXPECT_TRUE(walk->loop);
}

// Before any armature entry the load reads as version 0.1: frames carry "dr", not "fi".
TEST_F(JsonCacheTest, AnimationsWithoutArmatureUseTheFirstVersion)
{
    // With no version given, ids are summed from "dr" and "fi" is ignored: durations 4 and 2 give
    // ids 0, 4 and 6, so three frames and a track duration of 6 are expected.
    read(R"({"animation_data": [{"name": "m", "mov_data": [{"name": "walk", "mov_bone_data": [
             {"name": "b", "frame_data": [{"dr": 4, "fi": 30}, {"dr": 2, "fi": 40}]}]}]}]})");
    KLMovementBoneData* track = manager()->getAnimationData("m")->getMovement("walk")->getMovementBoneData("b");
    ASSERT_NE(nullptr, track);
    ASSERT_EQ(3u, track->frameList.count());
    EXPECT_EQ(0, track->getFrameData(0)->frameID);
    EXPECT_EQ(4, track->getFrameData(1)->frameID);
    EXPECT_EQ(6, track->getFrameData(2)->frameID);
    EXPECT_EQ(6.0f, track->duration);
}

// Summed durations beyond int range saturate the frame index.
TEST_F(JsonCacheTest, HugeOldStyleDurations)
{
    // Version 0.2 still sums "dr": after 0 and 2147483647, adding another 2147483647 would pass
    // the int range, so the third id is held at 2147483647, and four frames are expected.
    read(R"({"armature_data": [{"name": "a", "version": 0.2}],
             "animation_data": [{"name": "m", "mov_data": [{"name": "walk", "mov_bone_data": [
             {"name": "b", "frame_data": [{"dr": 2147483647}, {"dr": 2147483647}, {"dr": -2147483648}]}]}]}]})");
    KLMovementBoneData* track = manager()->getAnimationData("m")->getMovement("walk")->getMovementBoneData("b");
    ASSERT_NE(nullptr, track);
    ASSERT_EQ(4u, track->frameList.count());
    EXPECT_EQ(2147483647, track->getFrameData(2)->frameID);
}

TEST_F(JsonCacheTest, SpriteSheetsLoadOnlyWhenTheManagerSaysSo)
{
    // Nothing here tells the manager to load sprite sheets, so the listed image is not expected
    // among the plist files.
    const char* const text = R"({"config_file_path": ["hero0.png"]})";
    read(text);
    EXPECT_TRUE(added()->plistFiles.empty());
}

} // namespace
