// The XML form of armature files: our fixture loaded through the data manager, the conversion
// tables on one-frame documents, and malformed or mutated files that must add nothing harmful.
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"
#include "kiln/base/KLAutoreleasePool.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace kiln;
using namespace kiln::extension;

namespace
{

// Path under which load() registers each text; counted() later finds what that load added by
// looking up the manager's record for this same path.
const char* const kConfig = "anim/hero.xml";

// Reads the whole fixture in binary so the bytes reach the reader unchanged; if the file cannot be
// read the result is empty, which MutatedFilesLoadWithoutHarm rejects with its ASSERT_FALSE.
std::string fixtureText(const char* name)
{
    std::ifstream file(std::string(ORLUNE_FIXTURES) + "armature/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces only the first match and returns the text unchanged when there is none, so a caller
// whose anchor text does not appear silently loads the unmodified fixture.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
    {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A document with armature "a" (bones "b" and "c", "c" a child of "b") and one movement "m" of
// animation "a" whose track for bone "b" holds one key frame.
std::string oneFrame(const std::string& movAttributes, const std::string& trackAttributes,
                     const std::string& frameAttributes, const std::string& frameBody = "")
{
    // The attribute strings are pasted in raw, so callers pass whole name="value" pairs; an empty
    // string leaves only a space inside the tag, which is still well-formed XML.
    return "<skeleton><armatures><armature name=\"a\"><b name=\"b\"/><b name=\"c\" parent=\"b\"/></armature>"
           "</armatures><animations><animation name=\"a\"><mov name=\"m\" " +
           movAttributes + "><b name=\"b\" " + trackAttributes + "><f " + frameAttributes + ">" + frameBody +
           "</f></b></mov></animation></animations></skeleton>";
}

// What one load added, counted through the records the manager keeps for the file.
struct Counts
{
    // Every field starts at zero, so an expected value of {} means the load added nothing; brace
    // lists fill the fields in declaration order, e.g. {1, 1, 0, 0, 0, 0} is one armature with one
    // bone.
    int armatures = 0;
    int bones = 0;
    int animations = 0;
    int movements = 0;
    int tracks = 0;
    int textures = 0;

    // Compares field by field so EXPECT_EQ can check a whole load at once; the operator<< below
    // lets a failure print both sides.
    bool operator==(const Counts& other) const
    {
        return armatures == other.armatures && bones == other.bones && animations == other.animations &&
               movements == other.movements && tracks == other.tracks && textures == other.textures;
    }
};

std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "{" << c.armatures << " armatures, " << c.bones << " bones, " << c.animations << " animations, "
               << c.movements << " movements, " << c.tracks << " tracks, " << c.textures << " textures}";
}

class XmlArmatureFileTest : public testing::Test
{
protected:
    // The manager is shared, so its data and the current autorelease pool are cleared after each
    // test; the loops inside tests also purge between cases so one case's data cannot satisfy the
    // next case's lookups.
    void TearDown() override
    {
        KLArmatureDataManager::purge();
        KLPoolManager::sharedPoolManager()->pop();
    }

    // The shared instance keeps what every load adds until purge() runs.
    static KLArmatureDataManager* manager() { return KLArmatureDataManager::sharedArmatureDataManager(); }

    // Loads the text as the file kConfig; returns the load state the reader left.
    static _DataInfo load(const std::string& text)
    {
        // The config path ties the added names to kConfig for counted(); the base path is set next
        // to it before the reader runs.
        _DataInfo dataInfo;
        dataInfo.configFilePath = kConfig;
        dataInfo.baseFilePath = "anim/";
        KLDataReaderHelper::addDataFromCache(text.c_str(), &dataInfo);
        // Returned by value so callers can inspect fields the reader filled in, such as
        // xmlVersion.
        return dataInfo;
    }

    // Counts only names the load recorded that the manager can still resolve, so a name recorded
    // but never stored adds nothing. Bones come from each armature's bone dictionary and tracks
    // from the bone dictionary of each movement listed in movementNames.
    static Counts counted()
    {
        Counts counts;
        KLRelativeData* added = manager()->getRelativeData(kConfig);
        for (const std::string& name : added->armatures)
        {
            if (KLArmatureData* armature = manager()->getArmatureData(name.c_str()))
            {
                ++counts.armatures;
                counts.bones += static_cast<int>(armature->boneDataDic.count());
            }
        }
        for (const std::string& name : added->animations)
        {
            if (KLAnimationData* animation = manager()->getAnimationData(name.c_str()))
            {
                ++counts.animations;
                for (const std::string& movementName : animation->movementNames)
                {
                    ++counts.movements;
                    counts.tracks +=
                        static_cast<int>(animation->getMovement(movementName.c_str())->movBoneDataDic.count());
                }
            }
        }
        for (const std::string& name : added->textures)
        {
            counts.textures += manager()->getTextureData(name.c_str()) != nullptr ? 1 : 0;
        }
        return counts;
    }

    // Returns null as soon as the animation, movement or bone track is missing, so tests can
    // ASSERT_NE on the result; the default animation "a" matches the documents built by oneFrame.
    static KLMovementBoneData* track(const char* movement, const char* bone, const char* animation = "a")
    {
        KLAnimationData* data = manager()->getAnimationData(animation);
        KLMovementData* moving = data != nullptr ? data->getMovement(movement) : nullptr;
        return moving != nullptr ? moving->getMovementBoneData(bone) : nullptr;
    }

    // The key frame of a oneFrame document.
    static KLFrameData* onlyFrame()
    {
        // Frame 0 is the key frame read from the document; a closing copy, if any, follows it.
        KLMovementBoneData* data = track("m", "b");
        return data != nullptr ? data->getFrameData(0) : nullptr;
    }
};

TEST_F(XmlArmatureFileTest, FixtureThroughTheDataManager)
{
    const std::string path = std::string(ORLUNE_FIXTURES) + "armature/hero.xml";
    // Goes through addArmatureFileInfo with the real path rather than the load() helper, so the
    // removal at the end must undo everything this call added.
    manager()->addArmatureFileInfo(path.c_str());

    KLArmatureData* armature = manager()->getArmatureData("hero");
    ASSERT_NE(nullptr, armature);
    EXPECT_FLOAT_EQ(0.1f, armature->dataVersion);
    KLBoneData* body = armature->getBoneData("body");
    KLBoneData* arm = armature->getBoneData("arm");
    ASSERT_NE(nullptr, body);
    ASSERT_NE(nullptr, arm);
    EXPECT_EQ(2, body->zOrder);
    // The root bone has an empty parent name, while the child names its parent.
    EXPECT_EQ("", body->parentName);
    EXPECT_EQ("body", arm->parentName);
    EXPECT_EQ(-1, arm->zOrder);
    // Bones carry no bind pose in this form.
    EXPECT_EQ(0.0f, arm->x);
    EXPECT_EQ(1.0f, arm->scaleX);

    // Displays keep their order; "isArmature" other than 0 makes an armature display.
    ASSERT_EQ(3u, body->displayDataList.count());
    const struct
    {
        int type;
        const char* name;
    } displays[] = {{DISPLAY_SPRITE, "body.png"}, {DISPLAY_ARMATURE, "sword"}, {DISPLAY_SPRITE, "shield.png"}};
    for (unsigned int i = 0; i < 3; ++i)
    {
        auto* display = static_cast<KLDisplayData*>(body->displayDataList.objectAtIndex(i));
        EXPECT_EQ(displays[i].type, display->displayType) << i;
        EXPECT_EQ(displays[i].name, display->displayName) << i;
    }
    // Beyond its type code, the second display must actually be the armature-display subclass.
    EXPECT_NE(nullptr, dynamic_cast<KLArmatureDisplayData*>(body->displayDataList.objectAtIndex(1)));

    KLAnimationData* animation = manager()->getAnimationData("hero");
    ASSERT_NE(nullptr, animation);
    // Movements are listed in document order, not sorted.
    EXPECT_EQ((std::vector<std::string>{"walk", "pose", "idle"}), animation->movementNames);
    KLMovementData* walk = animation->getMovement("walk");
    EXPECT_EQ(20, walk->duration);
    EXPECT_EQ(4, walk->durationTo);
    EXPECT_EQ(30, walk->durationTween);
    EXPECT_FALSE(walk->loop);
    EXPECT_EQ(3, walk->tweenEasing);
    EXPECT_EQ(1.0f, walk->scale);
    KLMovementData* idle = animation->getMovement("idle");
    EXPECT_TRUE(idle->loop);
    EXPECT_EQ(0, idle->duration);

    // The first track of a bone wins over a later one.
    KLMovementBoneData* bodyTrack = walk->getMovementBoneData("body");
    ASSERT_NE(nullptr, bodyTrack);
    // Scale 2 and delay -0.5 come from the first "body" track, so a later duplicate track is
    // ignored.
    EXPECT_EQ(2.0f, bodyTrack->scale);
    EXPECT_FLOAT_EQ(-0.5f, bodyTrack->delay);
    ASSERT_EQ(3u, bodyTrack->frameList.count());
    EXPECT_EQ(100.0f, bodyTrack->getFrameData(0)->x);

    // The arm's key frames are relative to the body's key frame covering them (spans 0-10 and
    // 10-20); the body's scale takes no part.
    KLMovementBoneData* armTrack = walk->getMovementBoneData("arm");
    ASSERT_NE(nullptr, armTrack);
    EXPECT_FLOAT_EQ(-0.75f, armTrack->delay);
    ASSERT_EQ(4u, armTrack->frameList.count());
    // Four key frames at 0, 4 and 10, plus a closing copy at 20, the track's duration.
    const float relativeX[] = {10.0f, 20.0f, 30.0f, 30.0f};
    const int frameIDs[] = {0, 4, 10, 20};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(relativeX[i], armTrack->getFrameData(i)->x, 1e-4f) << i;
        EXPECT_NEAR(0.0f, armTrack->getFrameData(i)->y, 1e-4f) << i;
        EXPECT_NEAR(1.0f, armTrack->getFrameData(i)->scaleX, 1e-6f) << i;
        EXPECT_EQ(frameIDs[i], armTrack->getFrameData(i)->frameID) << i;
    }
    EXPECT_EQ(20.0f, armTrack->duration);

    KLTextureData* texture = manager()->getTextureData("body");
    ASSERT_NE(nullptr, texture);
    EXPECT_FLOAT_EQ(0.5f, texture->pivotX);
    EXPECT_FLOAT_EQ(0.75f, texture->pivotY);
    EXPECT_EQ(0.0f, texture->width);
    EXPECT_EQ(0.0f, texture->height);
    ASSERT_EQ(1u, texture->contourDataList.count());
    // The contour's vertices keep document order.
    KLArray& vertices = static_cast<KLContourData*>(texture->contourDataList.objectAtIndex(0))->vertexList;
    ASSERT_EQ(2u, vertices.count());
    auto* first = static_cast<KLContourVertex2*>(vertices.objectAtIndex(0));
    auto* second = static_cast<KLContourVertex2*>(vertices.objectAtIndex(1));
    EXPECT_EQ(3.0f, first->x);
    EXPECT_EQ(-4.0f, first->y);
    EXPECT_EQ(5.0f, second->x);
    EXPECT_EQ(6.0f, second->y);
    // A sub-texture without pivot keeps the pivot 0 / 4 and (8 - 0) / 8.
    KLTextureData* armTexture = manager()->getTextureData("arm");
    ASSERT_NE(nullptr, armTexture);
    EXPECT_EQ(0.0f, armTexture->pivotX);
    EXPECT_EQ(1.0f, armTexture->pivotY);

    // Removing by the same path must drop the armature, the animation and the textures.
    manager()->removeArmatureFileInfo(path.c_str());
    EXPECT_EQ(nullptr, manager()->getArmatureData("hero"));
    EXPECT_EQ(nullptr, manager()->getAnimationData("hero"));
    EXPECT_EQ(nullptr, manager()->getTextureData("body"));
}

// The root "version" chooses which attribute names hold positions and pivots.
TEST_F(XmlArmatureFileTest, RootVersionChoosesPositionNames)
{
    // A missing or non-numeric version reads as 0 and still uses the 1.5 attribute names; 2.0 and
    // above read the other set, which the fixture fills with 99, -99 and different pivots.
    const struct
    {
        const char* version;
        float expectedVersion;
        float x;
        float y;
        float pivotX;
        float pivotY;
    } cases[] = {
        {"", 0.0f, 10.0f, -10.0f, 0.5f, 0.75f},
        {" version=\"fast\"", 0.0f, 10.0f, -10.0f, 0.5f, 0.75f},
        {" version=\"1.5\"", 1.5f, 10.0f, -10.0f, 0.5f, 0.75f},
        {" version=\"2.0\"", 2.0f, 99.0f, -99.0f, 0.25f, 0.875f},
        {" version=\"2.5\"", 2.5f, 99.0f, -99.0f, 0.25f, 0.875f},
    };
    const std::string text = fixtureText("hero.xml");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        // The anchor must match the fixture's root tag exactly, or replaced() leaves version 1.5
        // in place and the 0, 2.0 and 2.5 cases would fail.
        const _DataInfo dataInfo = load(
            replaced(text, "<skeleton name=\"hero\" version=\"1.5\">", std::string("<skeleton") + c.version + ">"));
        EXPECT_EQ(c.expectedVersion, dataInfo.xmlVersion);
        KLMovementBoneData* pose = track("pose", "body", "hero");
        ASSERT_NE(nullptr, pose);
        EXPECT_EQ(c.x, pose->getFrameData(0)->x);
        EXPECT_EQ(c.y, pose->getFrameData(0)->y);
        KLTextureData* texture = manager()->getTextureData("body");
        ASSERT_NE(nullptr, texture);
        EXPECT_FLOAT_EQ(c.pivotX, texture->pivotX);
        EXPECT_FLOAT_EQ(c.pivotY, texture->pivotY);
        // Purged inside the loop because each case registers the same names again.
        KLArmatureDataManager::purge();
    }
}

TEST_F(XmlArmatureFileTest, KeyFrameConversions)
{
    load(fixtureText("hero.xml"));
    KLMovementBoneData* pose = track("pose", "body", "hero");
    ASSERT_NE(nullptr, pose);
    ASSERT_EQ(2u, pose->frameList.count());
    KLFrameData* frame = pose->getFrameData(0);
    EXPECT_EQ(10.0f, frame->x);
    EXPECT_EQ(-10.0f, frame->y);
    // A quarter turn in radians, with opposite signs on the two skews.
    EXPECT_FLOAT_EQ(1.5707964f, frame->skewX);
    EXPECT_FLOAT_EQ(-1.5707964f, frame->skewY);
    EXPECT_EQ(2.0f, frame->scaleX);
    EXPECT_EQ(3.0f, frame->scaleY);
    EXPECT_EQ(4, frame->zOrder);
    EXPECT_EQ(5, frame->duration);
    EXPECT_EQ(1, frame->displayIndex);
    EXPECT_EQ(1.0f, frame->tweenRotate);
    EXPECT_FALSE(frame->isTween);
    EXPECT_EQ(0, frame->tweenEasing);
    EXPECT_EQ(770u, frame->blendFunc.src);
    EXPECT_EQ(1u, frame->blendFunc.dst);
    EXPECT_EQ("step", frame->eventName);
    EXPECT_EQ("swing", frame->movementName);
    EXPECT_EQ("hit.wav", frame->soundName);
    EXPECT_EQ("whoosh.wav", frame->soundEffectName);
    EXPECT_TRUE(frame->useColorInfo);
    // Alpha 254 and red 127 follow the truncation that ColourTransforms shows: 100 percent gives
    // 254, not 255, and 50 percent gives 127; blue -20 is kept, not clamped to 0.
    EXPECT_EQ(254, frame->a);
    EXPECT_EQ(127, frame->r);
    EXPECT_EQ(255, frame->g);
    EXPECT_EQ(-20, frame->b);

    // The closing copy takes the pose but not the names, at the track's end.
    KLFrameData* closing = pose->getFrameData(1);
    // The closing copy sits at frame 0 + 5, the first frame's duration, which is also the track's
    // duration.
    EXPECT_EQ(5, closing->frameID);
    EXPECT_EQ(-10.0f, closing->y);
    EXPECT_EQ(254, closing->a);
    EXPECT_EQ("", closing->eventName);
    EXPECT_EQ(5.0f, pose->duration);
}

TEST_F(XmlArmatureFileTest, EasingCodes)
{
    const struct
    {
        // NaN, non-numeric or missing values give 0; 2 becomes 3, while 7 and -1 pass through. The
        // same attribute goes on both the movement and the frame, and both fields are checked.
        const char* attribute;
        int expected;
    } cases[] = {
        {"twE=\"NaN\"", 0},  {"twE=\"2\"", 3},   {"twE=\"7\"", 7}, {"twE=\"-1\"", -1},
        {"twE=\"fast\"", 0}, {"twE=\"nan\"", 0}, {"", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        load(oneFrame(c.attribute, "", c.attribute));
        ASSERT_NE(nullptr, onlyFrame());
        EXPECT_EQ(c.expected, onlyFrame()->tweenEasing);
        EXPECT_EQ(c.expected, manager()->getAnimationData("a")->getMovement("m")->tweenEasing);
        KLArmatureDataManager::purge();
    }
}

TEST_F(XmlArmatureFileTest, BlendCodes)
{
    const struct
    {
        // Codes 3, 5 and 8 pick their own pairs; 0, 2, 9, negative and missing codes all fall back
        // to the same default pair.
        const char* attribute;
        unsigned int src;
        unsigned int dst;
    } cases[] = {
        {"bd=\"0\"", 1, 771}, {"bd=\"3\"", 774, 771}, {"bd=\"5\"", 1, 769},  {"bd=\"8\"", 770, 1},
        {"bd=\"2\"", 1, 771}, {"bd=\"9\"", 1, 771},   {"bd=\"-3\"", 1, 771}, {"", 1, 771},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        load(oneFrame("", "", c.attribute));
        ASSERT_NE(nullptr, onlyFrame());
        EXPECT_EQ(c.src, onlyFrame()->blendFunc.src);
        EXPECT_EQ(c.dst, onlyFrame()->blendFunc.dst);
        KLArmatureDataManager::purge();
    }
}

// Each channel is 2.55 x percentage + offset, truncated, not clamped; huge values saturate.
TEST_F(XmlArmatureFileTest, ColourTransforms)
{
    const struct
    {
        const char* attributes;
        // Worked cases: 2.55 x 50 = 127.5 truncates to 127; 2.55 x 2e9 + 2e9 is about 7.1e9, past
        // int range, so it saturates at INT_MAX.
        int alpha;
    } cases[] = {
        {"aM=\"100\" a=\"0\"", 254},
        {"aM=\"50\" a=\"0\"", 127},
        {"aM=\"100\" a=\"1\"", 255},
        {"aM=\"0\" a=\"-20\"", -20},
        {"", 100},
        {"aM=\"2000000000\" a=\"2000000000\"", INT_MAX},
        {"aM=\"-2000000000\" a=\"-2000000000\"", INT_MIN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // The second colorTransform would give a different alpha, so the expected values show that
        // only the first one is read; red has no attributes here and stays at 100.
        load(oneFrame("", "", "", std::string("<colorTransform ") + c.attributes + "/><colorTransform aM=\"1\"/>"));
        ASSERT_NE(nullptr, onlyFrame());
        EXPECT_TRUE(onlyFrame()->useColorInfo);
        EXPECT_EQ(c.alpha, onlyFrame()->a);
        EXPECT_EQ(100, onlyFrame()->r);
        KLArmatureDataManager::purge();
    }
    // Without a colorTransform the frame turns colour info off and keeps alpha at 255.
    load(oneFrame("", "", ""));
    EXPECT_FALSE(onlyFrame()->useColorInfo);
    EXPECT_EQ(255, onlyFrame()->a);
}

TEST_F(XmlArmatureFileTest, TrackDelays)
{
    const struct
    {
        // Positive delays come back one less (0.5 becomes -0.5, 2 becomes 1); zero, negative and
        // missing delays come through unchanged.
        const char* attribute;
        float delay;
    } cases[] = {
        {"dl=\"0.5\"", -0.5f}, {"dl=\"2\"", 1.0f}, {"dl=\"0\"", 0.0f}, {"dl=\"-0.2\"", -0.2f}, {"", 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        load(oneFrame("", c.attribute, ""));
        ASSERT_NE(nullptr, track("m", "b"));
        EXPECT_FLOAT_EQ(c.delay, track("m", "b")->delay);
        KLArmatureDataManager::purge();
    }
}

// Frame indexes accumulate from the durations, skews are unwound towards the first key frame,
// and a closing copy ends the track.
TEST_F(XmlArmatureFileTest, TrackTimingAndSkews)
{
    const std::string head = "<r><armatures><armature name=\"a\"><b name=\"b\"/></armature></armatures>"
                             "<animations><animation name=\"a\"><mov name=\"m\"><b name=\"b\">";
    const std::string tail = "</b></mov></animation></animations></r>";

    // 170 degrees minus 360 gives -190 degrees (-3.316 rad) on the first frame, so the step to
    // -170 degrees is +20 degrees rather than -340. The closing copy repeats the last key frame's
    // skew and duration 3 at frame 5 + 3 = 8.
    load(head + "<f dr=\"5\" kX=\"170\"/><f dr=\"3\" kX=\"-170\"/>" + tail);
    KLMovementBoneData* timed = track("m", "b");
    ASSERT_NE(nullptr, timed);
    ASSERT_EQ(3u, timed->frameList.count());
    EXPECT_EQ(0, timed->getFrameData(0)->frameID);
    EXPECT_EQ(5, timed->getFrameData(1)->frameID);
    EXPECT_EQ(8, timed->getFrameData(2)->frameID);
    EXPECT_EQ(8.0f, timed->duration);
    EXPECT_NEAR(-3.3161256f, timed->getFrameData(0)->skewX, 1e-5f);
    EXPECT_NEAR(-2.9670596f, timed->getFrameData(1)->skewX, 1e-5f);
    EXPECT_NEAR(-2.9670596f, timed->getFrameData(2)->skewX, 1e-5f);
    EXPECT_EQ(3, timed->getFrameData(2)->duration);
    KLArmatureDataManager::purge();

    // Durations that sum past int range saturate the frame index instead of overflowing.
    load(head + "<f dr=\"2000000000\"/><f dr=\"2000000000\"/><f dr=\"2000000000\"/>" + tail);
    KLMovementBoneData* huge = track("m", "b");
    ASSERT_NE(nullptr, huge);
    ASSERT_EQ(4u, huge->frameList.count());
    EXPECT_EQ(2000000000, huge->getFrameData(1)->frameID);
    EXPECT_EQ(INT_MAX, huge->getFrameData(2)->frameID);
    EXPECT_EQ(INT_MAX, huge->getFrameData(3)->frameID);
    EXPECT_FLOAT_EQ(6e9f, huge->duration);
    KLArmatureDataManager::purge();

    // A track without key frames gets no closing frame.
    load(head + tail);
    ASSERT_NE(nullptr, track("m", "b"));
    EXPECT_EQ(0u, track("m", "b")->frameList.count());
}

// The parent's key frame covering each child key frame; the parent's last one once its frames
// end; none when the parent's track has no key frames or the parent has no track.
TEST_F(XmlArmatureFileTest, ParentFramesCoverChildFrames)
{
    // Bone "o" names a parent that the armature does not define.
    const std::string armature = "<r><armatures><armature name=\"a\"><b name=\"p\"/><b name=\"c\" parent=\"p\"/>"
                                 "<b name=\"o\" parent=\"gone\"/></armature></armatures>"
                                 "<animations><animation name=\"a\"><mov name=\"m\">";
    // Child key frames start at 0, 4, 10 and 20 (durations 4, 6, 10 and 5). Against parent frames
    // at 0 (x 100) and 10 (x 200): 110 - 100 = 10, 120 - 100 = 20, 230 - 200 = 30, and 240 - 200 =
    // 40 at frame 20, where the parent's frames have ended.
    const std::string child = "<b name=\"c\"><f x=\"110\" dr=\"4\"/><f x=\"120\" dr=\"6\"/><f x=\"230\" dr=\"10\"/>"
                              "<f x=\"240\" dr=\"5\"/></b><b name=\"o\"><f x=\"7\"/></b>";
    const std::string tail = "</mov></animation></animations></r>";
    const struct
    {
        const char* parent;
        float x[4];
    } cases[] = {
        {"<b name=\"p\"><f x=\"100\" dr=\"10\"/><f x=\"200\" dr=\"10\" kY=\"0\" cX=\"4\"/></b>", {10, 20, 30, 40}},
        {"<b name=\"p\"><f x=\"100\" dr=\"10\"/><f x=\"200\" dr=\"nan\"/></b>", {10, 20, 30, 40}},
        {"<b name=\"p\"><f x=\"100\" dr=\"-10\"/><f x=\"200\" dr=\"-10\"/></b>", {-90, -80, 30, 40}},
        {"<b name=\"p\"/>", {110, 120, 230, 240}},
        {"", {110, 120, 230, 240}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parent);
        load(armature + child + c.parent + tail);
        KLMovementBoneData* childTrack = track("m", "c");
        ASSERT_NE(nullptr, childTrack);
        // Four key frames plus the closing copy.
        ASSERT_EQ(5u, childTrack->frameList.count());
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(c.x[i], childTrack->getFrameData(i)->x, 1e-4f) << i;
        }
        // A parent that has no track leaves the key frames as read.
        ASSERT_NE(nullptr, track("m", "o"));
        EXPECT_EQ(7.0f, track("m", "o")->getFrameData(0)->x);
        KLArmatureDataManager::purge();
    }
}

// A rotated parent turns the child's offset into its own frame.
TEST_F(XmlArmatureFileTest, ParentRotationAndPosition)
{
    // Parent at (10, -20) turned 90 degrees; child at (10, -25) with the same skews, so once made
    // relative its skews come out as 90 - 90 = 0.
    load("<r><armatures><armature name=\"a\"><b name=\"p\"/><b name=\"c\" parent=\"p\"/></armature></armatures>"
         "<animations><animation name=\"a\"><mov name=\"m\"><b name=\"p\"><f x=\"10\" y=\"-20\" kX=\"90\" kY=\"90\"/>"
         "</b><b name=\"c\"><f x=\"10\" y=\"-25\" kX=\"90\" kY=\"90\"/></b></mov></animation></animations></r>");
    KLMovementBoneData* childTrack = track("m", "c");
    ASSERT_NE(nullptr, childTrack);
    KLFrameData* frame = childTrack->getFrameData(0);
    // The parent's quarter turn points its x axis down: 5 higher is -5 along it.
    EXPECT_NEAR(-5.0f, frame->x, 1e-4f);
    EXPECT_NEAR(0.0f, frame->y, 1e-4f);
    EXPECT_NEAR(0.0f, frame->skewX, 1e-5f);
    EXPECT_NEAR(0.0f, frame->skewY, 1e-5f);
}

TEST_F(XmlArmatureFileTest, SubTexturePivots)
{
    // The pivot is pX / width and (height - pY) / height: 16 / 32 = 0.5 and (64 - 16) / 64 = 0.75.
    // An axis whose size is missing or zero gets 0.5, e.g. (32 - 8) / 32 = 0.75 when only the
    // height is given.
    const struct
    {
        const char* attributes;
        float pivotX;
        float pivotY;
    } cases[] = {
        {"pX=\"16\" pY=\"16\" width=\"32\" height=\"64\"", 0.5f, 0.75f},
        {"pX=\"8\" pY=\"8\" width=\"32\"", 0.25f, 0.5f},
        {"pX=\"8\" pY=\"8\" height=\"32\"", 0.5f, 0.75f},
        {"pX=\"8\" pY=\"8\" width=\"0\" height=\"0\"", 0.5f, 0.5f},
        {"pX=\"8\" pY=\"8\"", 0.5f, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        load(std::string("<r><TextureAtlas><SubTexture name=\"t\" ") + c.attributes + "/></TextureAtlas></r>");
        KLTextureData* texture = manager()->getTextureData("t");
        ASSERT_NE(nullptr, texture);
        EXPECT_FLOAT_EQ(c.pivotX, texture->pivotX);
        EXPECT_FLOAT_EQ(c.pivotY, texture->pivotY);
        KLArmatureDataManager::purge();
    }
}

// Whatever lacks what it needs adds nothing; the rest of the file still loads.
TEST_F(XmlArmatureFileTest, IncompleteDocumentsAddNothing)
{
    // Appended to some cases to show that a broken part of a file does not stop the textures from
    // loading.
    const std::string atlas = "<TextureAtlas><SubTexture name=\"t\"/></TextureAtlas>";
    const struct
    {
        const char* what;
        std::string text;
        Counts expected;
    } cases[] = {
        {"empty text", "", {}},
        {"no element", "<?xml version=\"1.0\"?><!-- nothing -->", {}},
        {"not XML", "armature_data", {}},
        {"unclosed", "<r><armatures><armature name=\"a\"><b name=\"b\"></armature></armatures>", {}},
        {"no holders", "<r><armature name=\"a\"/><animation name=\"a\"/><SubTexture name=\"t\"/></r>", {}},
        {"armature without name",
         "<r><armatures><armature><b name=\"b\"/></armature><armature name=\"x\"/></armatures>" + atlas + "</r>",
         {1, 0, 0, 0, 0, 1}},
        {"bone without name",
         "<r><armatures><armature name=\"a\"><b/><b name=\"b\"/></armature></armatures></r>",
         {1, 1, 0, 0, 0, 0}},
        {"animation without name",
         "<r><armatures><armature name=\"a\"/></armatures><animations><animation><mov name=\"m\"/></animation>"
         "</animations></r>",
         {1, 0, 0, 0, 0, 0}},
        {"animation of an unknown armature",
         "<r><armatures><armature name=\"a\"/></armatures><animations><animation name=\"z\"><mov name=\"m\"/>"
         "</animation></animations></r>",
         {1, 0, 0, 0, 0, 0}},
        {"movement without name",
         "<r><armatures><armature name=\"a\"/></armatures><animations><animation name=\"a\"><mov/><mov name=\"m\"/>"
         "</animation></animations></r>",
         {1, 0, 1, 1, 0, 0}},
        {"tracks without name or bone",
         "<r><armatures><armature name=\"a\"><b name=\"b\"/></armature></armatures><animations><animation "
         "name=\"a\"><mov name=\"m\"><b><f/></b><b name=\"z\"><f/></b><b name=\"b\"/></mov></animation>"
         "</animations></r>",
         {1, 1, 1, 1, 1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        load(c.text);
        EXPECT_EQ(c.expected, counted());
        KLArmatureDataManager::purge();
    }
}

// Every prefix of the fixture, and the fixture with each attribute value in turn replaced by
// hostile text, load without harm (the sanitizer build checks the reads).
TEST_F(XmlArmatureFileTest, MutatedFilesLoadWithoutHarm)
{
    const std::string text = fixtureText("hero.xml");
    ASSERT_FALSE(text.empty());
    // Every cut point from empty to complete, so each tag and attribute is truncated at every
    // possible character.
    for (size_t length = 0; length <= text.size(); ++length)
    {
        load(text.substr(0, length));
        KLArmatureDataManager::purge();
    }

    const char* const hostile[] = {"",    "NaN",        "-1",   "-2147483648", "99999999999", "1e39", "-1e39",
                                   "inf", "0x7fffffff", "true", "body",        "arm",         "hero", "&amp;"};
    // Parsed once; each mutation below edits this tree and prints it back to text, instead of
    // editing the text by hand.
    tinyxml2::XMLDocument document;
    ASSERT_EQ(tinyxml2::XML_SUCCESS, document.Parse(text.c_str()));
    std::vector<std::pair<tinyxml2::XMLElement*, std::string>> attributes;
    // An explicit stack visits every element; names are stored as strings paired with their
    // element so they can be looked up again later.
    std::vector<tinyxml2::XMLElement*> pending{document.RootElement()};
    while (!pending.empty())
    {
        tinyxml2::XMLElement* element = pending.back();
        pending.pop_back();
        for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
        {
            attributes.emplace_back(element, a->Name());
        }
        for (tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
        {
            pending.push_back(child);
        }
    }
    // Guards against a fixture that parsed but yielded too few attributes for the sweep to mean
    // much.
    ASSERT_GT(attributes.size(), 60u);
    for (const auto& [element, name] : attributes)
    {
        // Copied into a string so the original value survives the SetAttribute calls below.
        const std::string original = element->Attribute(name.c_str());
        for (const char* value : hostile)
        {
            // Each load sees exactly one hostile value, because every other attribute keeps its
            // original text.
            element->SetAttribute(name.c_str(), value);
            tinyxml2::XMLPrinter printer;
            document.Print(&printer);
            load(printer.CStr());
            KLArmatureDataManager::purge();
        }
        // Restored before moving on, so mutations never pile up across attributes.
        element->SetAttribute(name.c_str(), original.c_str());
    }
}

} // namespace
