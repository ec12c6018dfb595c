// The binary form of armature files: JSON documents put into the binary container by the test
// writer, stored and compressed, read back by the binary reader; and broken files that must add
// nothing and read nothing outside them.
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "tests/common/LoomTestWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::extension;
using kiln::test::LoomTestWriter;

namespace
{

// Config path given to every load; getRelativeData(kConfig) then collects what each load added.
const char* const kConfig = "anim/hero.csb";

std::vector<char> binaryOf(const std::string& json, LoomTestWriter::Body body = LoomTestWriter::Body::Stored)
{
    // A failed write is reported with the writer's error and the JSON, and the bytes are still
    // returned so the load under test sees whatever was written.
    std::vector<char> file;
    std::string error;
    EXPECT_TRUE(LoomTestWriter().write(json, body, &file, &error)) << error << "\n" << json;
    return file;
}

std::string fixtureText(const char* name)
{
    // Reads a fixture below the ORLUNE_FIXTURES folder whole, byte for byte; a file that cannot be
    // opened gives an empty string.
    std::ifstream file(std::string(ORLUNE_FIXTURES) + "armature/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// An armature node as the binary form reads it: its children by position.
std::string armature(const char* version, const char* name, const std::string& bones = "[]")
{
    // "kind" comes first so version, name and bone_data land in the second, third and fourth
    // child, the positions the reader uses; version is spliced in unquoted, so it stays a number.
    return std::string(R"({"kind": 0, "version": )") + version + R"(, "name": ")" + name + R"(", "bone_data": )" +
           bones + "}";
}

class BinaryArmatureFileTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Purging clears the shared manager so each test, like each loop pass that purges too,
        // starts with no armatures, animations or textures.
        KLArmatureDataManager::purge();
        KLPoolManager::sharedPoolManager()->pop();
    }

    static KLArmatureDataManager* manager() { return KLArmatureDataManager::sharedArmatureDataManager(); }

    // The vector is taken by value, so its buffer lives through the call; baseFilePath "anim/" is
    // the prefix DisplaysByPosition expects on particle plist names.
    static _DataInfo load(std::vector<char> file)
    {
        _DataInfo dataInfo;
        dataInfo.configFilePath = kConfig;
        dataInfo.baseFilePath = "anim/";
        KLDataReaderHelper::addDataFromBinaryCache(file.data(), file.size(), &dataInfo);
        return dataInfo;
    }

    static _DataInfo load(const std::string& json) { return load(binaryOf(json)); }

    static size_t addedCount()
    {
        // Counts everything one load registered under kConfig; a load that adds nothing gives 0.
        KLRelativeData* added = manager()->getRelativeData(kConfig);
        return added->armatures.size() + added->animations.size() + added->textures.size();
    }

    static KLBoneData* bone(const char* armatureName, const char* boneName)
    {
        KLArmatureData* data = manager()->getArmatureData(armatureName);
        // Gives null rather than failing when the armature itself is missing, so callers assert on
        // one pointer.
        return data != nullptr ? data->getBoneData(boneName) : nullptr;
    }

    static KLMovementBoneData* track(const char* movement, const char* boneName)
    {
        KLAnimationData* data = manager()->getAnimationData("a");
        KLMovementData* moving = data != nullptr ? data->getMovement(movement) : nullptr;
        return moving != nullptr ? moving->getMovementBoneData(boneName) : nullptr;
    }

    // One track "b" in movement "m" of animation "a", after an armature of the version.
    static void loadTrack(const char* version, const std::string& frames)
    {
        // The armature comes first in the file, so its version governs how the track after it is
        // decoded.
        load("{\"armature_data\": [" + armature(version, "a") +
             R"(], "animation_data": [{"name": "a", "mov_data": [{"name": "m", "mov_bone_data": [{"name": "b",
             "frame_data": )" +
             frames + "}]}]}]}");
    }
};

TEST_F(BinaryArmatureFileTest, ContentThatIsNoFileAddsNothing)
{
    const std::vector<char> whole = binaryOf(R"({"armature_data": [{"k": 0, "version": 1, "name": "a"}]})");
    // The cut cases below take 87 and 88 bytes of this file, so it must be longer than that.
    ASSERT_GT(whole.size(), 88u);
    std::vector<char> zeros(200, 0);
    std::vector<char> garbage(whole);
    // A single byte of the otherwise valid file is overwritten, making the case labelled node area
    // outside.
    garbage[83] = 0x7f;
    const struct
    {
        const char* what;
        std::vector<char> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than the header", std::vector<char>(whole.begin(), whole.begin() + 87)},
        {"the header alone", std::vector<char>(whole.begin(), whole.begin() + 88)},
        {"zeros", zeros},
        {"node area outside", garbage},
        {"a root array", binaryOf(R"([{"k": 0, "version": 1, "name": "a"}])")},
        {"a root string", binaryOf(R"("armature_data")")},
    };
    // Each input must register nothing; purging between cases keeps every count independent.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        load(c.bytes);
        EXPECT_EQ(0u, addedCount());
        KLArmatureDataManager::purge();
    }
    // The untouched file adds exactly one entry, showing the cases fail because of their bytes and
    // not because of the loader.
    load(whole);
    EXPECT_EQ(1u, addedCount());
}

// "content_scale" acts on the positions decoded after it, bones and skins alike.
TEST_F(BinaryArmatureFileTest, ContentScaleActsOnWhatFollowsIt)
{
    // Bone position x 10, y -3 with skew and scale, and a sprite skin at x 10; a preceding
    // content_scale of 2 should double the positions only.
    const std::string bones = R"([{"name": "b", "x": 10, "y": -3, "kX": 0.5, "cX": 2,
        "display_data": [{"name": "b.png", "displayType": 0, "skin_data": [{"x": 10, "y": 1}]}]}])";
    // The texture width 8 and contour vertex x 2 are checked below to stay unchanged in both
    // cases, so content_scale does not reach them.
    const std::string texture = R"({"name": "t", "width": 8, "contour_data": [{"vertex": [{"x": 2, "y": 3}]}]})";
    const struct
    {
        std::string json;
        float x;
        float y;
        float skinX;
    } cases[] = {
        {R"({"content_scale": 2, "armature_data": [)" + armature("1.1", "a", bones) + R"(], "texture_data": [)" +
             texture + "]}",
         20, -6, 20},
        {R"({"armature_data": [)" + armature("1.1", "a", bones) + R"(], "content_scale": 2, "texture_data": [)" +
             texture + "]}",
         10, -3, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        const _DataInfo dataInfo = load(c.json);
        // Both orders record scale 2 in the info; only the decoded positions depend on where it
        // appears: x 10 becomes 20 when it precedes armature_data and stays 10 when it follows.
        EXPECT_EQ(2.0f, dataInfo.contentScale);
        KLBoneData* b = bone("a", "b");
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(c.x, b->x);
        EXPECT_EQ(c.y, b->y);
        // Skew and bone scale are not positions and keep their read values in both cases.
        EXPECT_EQ(0.5f, b->skewX);
        EXPECT_EQ(2.0f, b->scaleX);
        ASSERT_EQ(1u, b->displayDataList.count());
        auto* sprite = static_cast<KLSpriteDisplayData*>(b->displayDataList.objectAtIndex(0));
        EXPECT_EQ(c.skinX, sprite->skinData.x);
        KLTextureData* t = manager()->getTextureData("t");
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(8.0f, t->width);
        auto* contour = static_cast<KLContourData*>(t->contourDataList.objectAtIndex(0));
        EXPECT_EQ(2.0f, static_cast<KLContourVertex2*>(contour->vertexList.objectAtIndex(0))->x);
        KLArmatureDataManager::purge();
    }
}

// An armature's version, name and bones are its second, third and fourth child, whatever their
// names; children that are not there leave the defaults.
TEST_F(BinaryArmatureFileTest, ArmatureChildrenByPosition)
{
    // Row one: "any", "v", "n", "b" give version 0.35, name hero and two bones by position. Row
    // two: "name" is first, so 0.5 comes from the second child, the bone array sits where the name
    // belongs and yields the empty name, and with no fourth child there are no bones. A missing
    // version leaves 0.1; the text "null" gives version 0.0 and the empty name.
    const struct
    {
        const char* node;
        const char* name;
        float version;
        unsigned int bones;
    } cases[] = {
        {R"({"any": [1, 2], "v": 0.35, "n": "hero", "b": [{"name": "x"}, {"name": "y"}]})", "hero", 0.35f, 2},
        {R"({"name": "hero", "version": 0.5, "bone_data": [{"name": "x"}]})", "", 0.5f, 0},
        {R"({"kind": 0, "version": 0.5})", "", 0.5f, 0},
        {R"({"kind": 0})", "", 0.1f, 0},
        {R"({})", "", 0.1f, 0},
        {R"({"kind": 0, "version": "null", "name": "null", "bone_data": "null"})", "", 0.0f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        const _DataInfo dataInfo = load(std::string(R"({"armature_data": [)") + c.node + "]}");
        // The armature registers under its third child, so the lookup uses the expected name, in
        // most rows the empty one.
        KLArmatureData* data = manager()->getArmatureData(c.name);
        ASSERT_NE(nullptr, data);
        EXPECT_FLOAT_EQ(c.version, data->dataVersion);
        // The version read is also written back into the load info.
        EXPECT_FLOAT_EQ(c.version, dataInfo.dataVersion);
        EXPECT_EQ(c.bones, data->boneDataDic.count());
        KLArmatureDataManager::purge();
    }
}

// A display's name, type and skin are its first, second and third child; a display whose
// second child is not its type is dropped and the next one takes its index.
TEST_F(BinaryArmatureFileTest, DisplaysByPosition)
{
    // Nine displays go in: "dropped" has its name second and "alone" has no second child, so both
    // are dropped and seven remain, each later one moving up an index.
    load(R"({"armature_data": [)" + armature("1.1", "a", R"([{"name": "b", "display_data": [
        {"name": "a.png", "displayType": 0, "skin_data": [{"x": 10, "cX": 2, "kY": 0.5}, {"x": 99}]},
        {"displayType": 1, "name": "dropped"},
        {"name": "sword", "displayType": 1},
        {"name": "seven", "displayType": 7, "skin_data": [{"x": 10}]},
        {"name": "p", "displayType": 2, "plist": "fx/a.plist", "plist": "fx/fire.plist"},
        {"name": "alone"},
        {"name": "bare.png", "displayType": 0},
        {"name": "empty.png", "displayType": 0, "skin_data": []},
        {"name": "flat.png", "displayType": 0, "skin_data": [5]}
    ]}])") +
         "]}");
    KLBoneData* b = bone("a", "b");
    ASSERT_NE(nullptr, b);
    // Type 7 keeps no name and a default skin although its skin data has x 10; the particle's
    // plist name gains the base path "anim/"; a sprite with no, empty or non-object skin data gets
    // the default skin with scaleX 1.
    const struct
    {
        int type;
        const char* name;
        float skinX;
        float skinScaleX;
    } expected[] = {
        {0, "a.png", 10, 2},   {1, "sword", 0, 0},     {7, "", 0, 1},         {2, "anim/fx/fire.plist", 0, 0},
        {0, "bare.png", 0, 1}, {0, "empty.png", 0, 1}, {0, "flat.png", 0, 1},
    };
    ASSERT_EQ(7u, b->displayDataList.count());
    for (unsigned int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        auto* display = static_cast<KLDisplayData*>(b->displayDataList.objectAtIndex(i));
        EXPECT_EQ(expected[i].type, display->displayType);
        EXPECT_EQ(expected[i].name, display->displayName);
        auto* sprite = dynamic_cast<KLSpriteDisplayData*>(display);
        // Only types 0 and 7 give sprite display data carrying a skin, so skin values are checked
        // only for those.
        EXPECT_EQ(expected[i].type == 0 || expected[i].type == 7, sprite != nullptr);
        if (sprite != nullptr)
        {
            EXPECT_EQ(expected[i].skinX, sprite->skinData.x);
            EXPECT_EQ(expected[i].skinScaleX, sprite->skinData.scaleX);
        }
    }
    // The first skin's kY reaches skewY; the second skin entry with x 99 is not used, as skinX 10
    // above shows.
    EXPECT_EQ(0.5f, static_cast<KLSpriteDisplayData*>(b->displayDataList.objectAtIndex(0))->skinData.skewY);
    // Type 1 gives armature display data and type 2 particle display data, at indexes shifted by
    // the dropped display.
    EXPECT_NE(nullptr, dynamic_cast<KLArmatureDisplayData*>(b->displayDataList.objectAtIndex(1)));
    EXPECT_NE(nullptr, dynamic_cast<KLParticleDisplayData*>(b->displayDataList.objectAtIndex(3)));
}

// Values arrive as text: booleans are true only for "1", numbers are their leading decimal
// number, and the XML form's conversions of easing and delay do not apply.
TEST_F(BinaryArmatureFileTest, MovementAndTrackValues)
{
    // JSON true and the number 1 count as true; the string "true" does not, since only "1" is
    // true.
    const struct
    {
        const char* loop;
        bool expected;
    } loops[] = {{"\"1\"", true}, {"true", true}, {"\"0\"", false}, {"false", false}, {"\"true\"", false}, {"1", true}};
    for (const auto& c : loops)
    {
        SCOPED_TRACE(c.loop);
        // Every pass loads the same movement with a different loop value; the other members test
        // conversions: "twE" "2" gives 2, "to" "4x" gives its leading number 4, and the
        // out-of-range "dr" gives 0.
        load(std::string(R"({"animation_data": [{"name": "a", "mov_data": [{"name": "m", "lp": )") + c.loop +
             R"(, "twE": "2", "sc": 2, "to": "4x", "drTW": -3, "dr": 99999999999,
             "mov_bone_data": [{"name": "b", "dl": "0.5", "frame_data": [{"tweenFrame": "1", "twE": 2,
             "dI": 3, "bd_src": 770, "bd_dst": 1, "evt": "null", "fi": 7,
             "twEP": [0.25, 0.5, 0.75, 1]}, {"tweenFrame": "yes"}]}]}]}]})");
        KLMovementData* movement = manager()->getAnimationData("a")->getMovement("m");
        ASSERT_NE(nullptr, movement);
        EXPECT_EQ(c.expected, movement->loop);
        EXPECT_EQ(2, movement->tweenEasing);
        // Read whenever present, not only beside a duration as in JSON.
        EXPECT_EQ(2.0f, movement->scale);
        EXPECT_EQ(4, movement->durationTo);
        EXPECT_EQ(-3, movement->durationTween);
        // A duration beyond int reads as 0, as a text without a number does.
        EXPECT_EQ(0, movement->duration);
        KLMovementBoneData* data = movement->getMovementBoneData("b");
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(0.5f, data->delay);
        // No armature before the animation: the initial data version 0.1 applies.
        ASSERT_EQ(3u, data->frameList.count());
        KLFrameData* frame = data->getFrameData(0);
        EXPECT_TRUE(frame->isTween);
        // "yes" is not "1", so the second frame is not a tween.
        EXPECT_FALSE(data->getFrameData(1)->isTween);
        EXPECT_EQ(2, frame->tweenEasing);
        EXPECT_EQ(3, frame->displayIndex);
        EXPECT_EQ(770u, frame->blendFunc.src);
        EXPECT_EQ(1u, frame->blendFunc.dst);
        // The text "null" gives an empty event name.
        EXPECT_EQ("", frame->eventName);
        EXPECT_EQ(0, frame->frameID);
        // All four "twEP" numbers are kept as easing parameters, in order.
        ASSERT_EQ(4, frame->easingParamNumber);
        EXPECT_EQ(0.25f, frame->easingParams[0]);
        EXPECT_EQ(1.0f, frame->easingParams[3]);
        KLArmatureDataManager::purge();
    }
}

TEST_F(BinaryArmatureFileTest, VersionRulesOfTracks)
{
    // Below 0.3: durations give the frame indexes and a closing copy ends the track.
    loadTrack("0.2", R"([{"dr": 2, "fi": 50}, {"dr": 3}, {"dr": 4, "x": 7}])");
    // Worked: durations 2, 3, 4 give frame indexes 0, 2 and 5; the closing copy sits at 9 = 2 + 3
    // + 4 and repeats the last frame's x 7; "fi" 50 is ignored and the track duration is 9.
    KLMovementBoneData* old = track("m", "b");
    ASSERT_NE(nullptr, old);
    ASSERT_EQ(4u, old->frameList.count());
    const int ids[] = {0, 2, 5, 9};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ids[i], old->getFrameData(i)->frameID) << i;
    }
    EXPECT_EQ(7.0f, old->getFrameData(3)->x);
    EXPECT_EQ(9.0f, old->duration);
    KLArmatureDataManager::purge();

    // 0.5: "fi" is read, "dr" ignored; skews are unwound; no closing frame.
    loadTrack("0.5", R"([{"fi": 0, "dr": 5, "kX": 3.0}, {"fi": 10, "kX": -3.0}])");
    // The frames keep "fi" 0 and 10; the first frame's duration is 1 despite "dr" 5, and the track
    // duration stays 0.
    KLMovementBoneData* middle = track("m", "b");
    ASSERT_NE(nullptr, middle);
    ASSERT_EQ(2u, middle->frameList.count());
    EXPECT_EQ(10, middle->getFrameData(1)->frameID);
    EXPECT_EQ(1, middle->getFrameData(0)->duration);
    EXPECT_EQ(0.0f, middle->duration);
    // Unwinding takes a full turn off skew 3.0, giving 3 - 2π.
    EXPECT_NEAR(3.0f - 6.2831855f, middle->getFrameData(0)->skewX, 1e-6f);
    KLArmatureDataManager::purge();

    // 1.0: skews stay as read.
    loadTrack("1.0", R"([{"fi": 0, "kX": 3.0}, {"fi": 10, "kX": -3.0}])");
    // At version 1.0 the same 3.0 skew is kept unchanged.
    ASSERT_NE(nullptr, track("m", "b"));
    EXPECT_EQ(3.0f, track("m", "b")->getFrameData(0)->skewX);
}

TEST_F(BinaryArmatureFileTest, ColoursByVersion)
{
    // The member that counts differs by version, "color" in the 1.1 rows and "c" in the 1.0 rows,
    // and its channels are taken as a, r, g, b by position: {"b": 1, "g": 2, "r": 3, "a": 4} gives
    // a 1, r 2, g 3, b 4. Three children or an array still set useColorInfo but leave every
    // channel 255; the other version's member leaves it false.
    const struct
    {
        const char* version;
        const char* bone;
        bool used;
        int a, r, g, b;
    } cases[] = {
        {"1.1", R"({"name": "b", "color": {"a": 255, "r": 128, "g": 64, "b": 32}})", true, 255, 128, 64, 32},
        // By position, not by name.
        {"1.1", R"({"name": "b", "color": {"b": 1, "g": 2, "r": 3, "a": 4}})", true, 1, 2, 3, 4},
        {"1.1", R"({"name": "b", "color": {"r": 0, "g": 0, "b": 0}})", true, 255, 255, 255, 255},
        {"1.1", R"({"name": "b", "color": [1, 2, 3, 4]})", true, 255, 255, 255, 255},
        {"1.1", R"({"c": {"a": 10, "r": 20, "g": 30, "b": 40}, "name": "b"})", false, 255, 255, 255, 255},
        {"1.0", R"({"c": {"a": 10, "r": 20, "g": 30, "b": 40}, "name": "b"})", true, 10, 20, 30, 40},
        {"1.0", R"({"c": [10, 20], "name": "b"})", true, 255, 255, 255, 255},
        {"1.0", R"({"name": "b", "color": {"a": 10, "r": 20, "g": 30, "b": 40}})", false, 255, 255, 255, 255},
        // A number beyond int reads as 0, as "x" does.
        {"1.0", R"({"c": {"a": "99999999999", "r": -1, "g": "x", "b": 1.9}, "name": "b"})", true, 0, -1, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.version) + " " + c.bone);
        load(std::string(R"({"armature_data": [)") + armature(c.version, "a", std::string("[") + c.bone + "]") + "]}");
        KLBoneData* b = bone("a", "b");
        ASSERT_NE(nullptr, b);
        // Channels are compared as ints, so in the last row 1.9 reads as its leading number 1 and
        // -1 is kept.
        EXPECT_EQ(c.used, b->useColorInfo);
        EXPECT_EQ(c.a, b->a);
        EXPECT_EQ(c.r, b->r);
        EXPECT_EQ(c.g, b->g);
        EXPECT_EQ(c.b, b->b);
        KLArmatureDataManager::purge();
    }
}

TEST_F(BinaryArmatureFileTest, TexturesAndContours)
{
    // The texture named "null" registers under the empty name, since the text "null" reads as no
    // value; it has no pivot, so both pivots stay 0.5.
    load(R"({"texture_data": [
        {"name": "null", "width": 8, "height": 4, "contour_data": [
            {"other": [{"x": 9, "y": 9}], "vertex": [{"x": 1, "y": 2}, {"y": 4, "x": 3}, {"x": 5}, {}],
             "vertex": [{"x": 7, "y": 7}]}]},
        {"name": "p", "pX": 0.25, "pY": 0.75}
    ]})");
    KLTextureData* unnamed = manager()->getTextureData("");
    ASSERT_NE(nullptr, unnamed);
    EXPECT_EQ(0.5f, unnamed->pivotX);
    EXPECT_EQ(0.5f, unnamed->pivotY);
    EXPECT_EQ(8.0f, unnamed->width);
    EXPECT_EQ(4.0f, unnamed->height);
    ASSERT_EQ(1u, unnamed->contourDataList.count());
    // Only one contour results though the node holds "other" and two "vertex" arrays; its four
    // vertices come from the first "vertex" array.
    KLArray& vertices = static_cast<KLContourData*>(unnamed->contourDataList.objectAtIndex(0))->vertexList;
    // Last first, by position: a missing child reads as 0.
    const float expected[][2] = {{0, 0}, {5, 0}, {4, 3}, {1, 2}};
    // Worked: {"y": 4, "x": 3} becomes x 4, y 3 because its first child is taken as x; {"x": 5}
    // gives y 0 and {} gives 0, 0.
    ASSERT_EQ(4u, vertices.count());
    for (unsigned int i = 0; i < 4; ++i)
    {
        auto* vertex = static_cast<KLContourVertex2*>(vertices.objectAtIndex(i));
        EXPECT_EQ(expected[i][0], vertex->x) << i;
        EXPECT_EQ(expected[i][1], vertex->y) << i;
    }
    KLTextureData* pivoted = manager()->getTextureData("p");
    ASSERT_NE(nullptr, pivoted);
    // Explicit pX and pY replace the 0.5 default.
    EXPECT_EQ(0.25f, pivoted->pivotX);
    EXPECT_EQ(0.75f, pivoted->pivotY);
}

// Through the data manager from a file: the sheets listed are loaded from the file's folder;
// a root that is no object, and a missing file, load none.
TEST_F(BinaryArmatureFileTest, SpriteSheetsThroughTheDataManager)
{
    char pattern[] = "/tmp/armature_binary_XXXXXX";
    // mkdtemp fills in the X's of pattern in place and creates the folder; everything written
    // there is removed at the end.
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = std::string(pattern) + "/";
    auto writeFile = [&](const char* name, const std::vector<char>& bytes)
    {
        const std::string path = folder + name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    // The hero file is compressed and lists four sheet paths, each made a .plist in the file's
    // folder: "sheets/hero.png" gives sheets/hero.plist, "hero" gives hero.plist, null gives
    // .plist and "a.b/c" gives a.plist, cut at the first dot.
    const std::string hero = writeFile("hero.csb", binaryOf(R"({"armature_data": [)" + armature("1.1", "hero") +
                                                                R"(], "config_file_path": ["sheets/hero.png", "hero",
                                                                null, "a.b/c"]})",
                                                            LoomTestWriter::Body::Compressed));
    // A root array is no object, so this file loads no sheets.
    const std::string array = writeFile("array.csb", binaryOf(R"([{"config_file_path": ["x.png"]}])"));
    // Saved with an upper-case extension; the check below shows it adds no armature.
    const std::string upper =
        writeFile("upper.CSB", binaryOf(R"({"armature_data": [)" + armature("1", "upper") + "]}"));

    manager()->addArmatureFileInfo(hero.c_str());
    manager()->addArmatureFileInfo(array.c_str());
    manager()->addArmatureFileInfo(upper.c_str());
    // A missing path still gets relative data, holding no armatures, as checked below.
    manager()->addArmatureFileInfo((folder + "missing.csb").c_str());

    EXPECT_NE(nullptr, manager()->getArmatureData("hero"));
    EXPECT_EQ(nullptr, manager()->getArmatureData("upper"));
    const std::vector<std::string> sheets = {folder + "sheets/hero.plist", folder + "hero.plist", folder + ".plist",
                                             folder + "a.plist"};
    // The sheets appear in the order the file lists them.
    EXPECT_EQ(sheets, manager()->getRelativeData(hero.c_str())->plistFiles);
    EXPECT_TRUE(manager()->getRelativeData(array.c_str())->plistFiles.empty());
    EXPECT_TRUE(manager()->getRelativeData((folder + "missing.csb").c_str())->armatures.empty());
    std::filesystem::remove_all(folder);
}

// Every prefix of a real file, stored and compressed, and the stored file with each byte in turn
// changed, load without reading outside the content (checked by the sanitizer build).
TEST_F(BinaryArmatureFileTest, TruncatedAndCorruptFilesLoadWithoutHarm)
{
    const std::string json = fixtureText("twin.json");
    for (LoomTestWriter::Body body : {LoomTestWriter::Body::Stored, LoomTestWriter::Body::Compressed})
    {
        const std::vector<char> whole = binaryOf(json, body);
        // Every length from 0 to one short of the whole file is loaded; these loads assert nothing
        // and rely on the sanitizer build to catch reads outside the buffer.
        for (size_t length = 0; length < whole.size(); ++length)
        {
            load(std::vector<char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            KLArmatureDataManager::purge();
        }
        load(whole);
        // The complete twin.json registers four entries under kConfig in both body forms.
        EXPECT_EQ(4u, addedCount());
        KLArmatureDataManager::purge();
    }

    const std::vector<char> stored = binaryOf(json);
    for (size_t at = 0; at < stored.size(); ++at)
    {
        // Each byte in turn is flipped in all bits, then in its lowest bit, loaded, and purged
        // before the next change.
        for (char change : {'\xff', '\x01'})
        {
            std::vector<char> corrupt(stored);
            corrupt[at] = static_cast<char>(corrupt[at] ^ change);
            load(corrupt);
            KLArmatureDataManager::purge();
        }
    }
}

} // namespace
