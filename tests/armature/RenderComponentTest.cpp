// The render component: the node each kind of description builds, the naming rules, the
// failures that leave no node, and the node attached to and detached from the owner.
#include "extensions/Loom/Armature/KLArmature.h"
#include "extensions/Loom/components/KLComRender.h"
#include "extensions/widgets/TouchGroup.h"
#include "extensions/widgets/Widget.h"
#include "kiln/particle_nodes/KLParticleSystemQuad.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/tilemap_parallax_nodes/KLTMXTiledMap.h"

#include "ComponentTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kiln;
using namespace kiln::extension;
using kiln::test::componentDescription;
using kiln::test::serializeJson;

namespace
{

// The kind of node a description is expected to leave in the component; Nothing means the
// component must end with no node at all.
enum class Built
{
    Nothing,
    Sprite,
    TileMap,
    Particles,
    Armature,
    WidgetTree,
};

// One row of a parameterised case: key picks the description from the shared test support, and the
// expected name is checked whether or not the build succeeded.
struct RenderCase
{
    const char* key;
    Built built;
    // The component's name afterwards.
    const char* name;
};

// Lets gtest print a failing parameter by its key rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const RenderCase& c)
{
    return out << c.key;
}

// A null node fails every kind but Nothing, because dynamic_cast of a null pointer yields null.
bool isKind(KLNode* node, Built built)
{
    switch (built)
    {
    case Built::Nothing:
        return node == nullptr;
    case Built::Sprite:
        return dynamic_cast<KLSprite*>(node) != nullptr;
    case Built::TileMap:
        return dynamic_cast<KLTMXTiledMap*>(node) != nullptr;
    case Built::Particles:
        return dynamic_cast<KLParticleSystemQuad*>(node) != nullptr;
    case Built::Armature:
        return dynamic_cast<KLArmature*>(node) != nullptr;
    case Built::WidgetTree:
        return dynamic_cast<ui::TouchGroup*>(node) != nullptr;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

class RenderComponentTest : public kiln::test::ComponentGLTest
{
};

class RenderDescriptionTest : public RenderComponentTest, public ::testing::WithParamInterface<RenderCase>
{
};

} // namespace

// Success is expected exactly when a node is expected, so a case that builds a node but reports
// failure, or the reverse, fails here.
TEST_P(RenderDescriptionTest, BuildsTheNodeItsDescriptionNames)
{
    const RenderCase& c = GetParam();
    KLComRender* component = KLComRender::create();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(serializeJson(component, c.key), c.built != Built::Nothing);
    EXPECT_STREQ(component->getName(), c.name);
    EXPECT_TRUE(isKind(component->getNode(), c.built));
}

// Several failing cases still carry the name from their description, so naming happens before the
// resource is loaded; withoutName succeeds and takes KLSprite instead.
INSTANTIATE_TEST_SUITE_P(Json, RenderDescriptionTest,
                         ::testing::Values(RenderCase{"sprite", Built::Sprite, "hero"},
                                           // The ".png" test is case-sensitive.
                                           RenderCase{"spriteInCapitals", Built::Nothing, "caps"},
                                           RenderCase{"spriteMissing", Built::Nothing, "gone"},
                                           RenderCase{"sheetSprite", Built::Sprite, "framed"},
                                           RenderCase{"sheetWithoutPlist", Built::Nothing, "framed"},
                                           RenderCase{"sheetOfAnotherClass", Built::Nothing, "framed"},
                                           RenderCase{"tileMap", Built::TileMap, "map"},
                                           RenderCase{"tileMapWithoutExtension", Built::Nothing, "map"},
                                           RenderCase{"particles", Built::Particles, "sparks"},
                                           // ".ExportJson" is compared in upper case, so the mixed case passes.
                                           RenderCase{"armature", Built::Armature, "runner"},
                                           RenderCase{"armatureWithoutData", Built::Nothing, "empty"},
                                           RenderCase{"armatureListEmpty", Built::Nothing, "none"},
                                           // A first entry without a name builds the empty armature.
                                           RenderCase{"armatureWithoutName", Built::Armature, "nameless"},
                                           RenderCase{"armatureUnreadable", Built::Nothing, "absent"},
                                           RenderCase{"armatureOtherExtension", Built::Nothing, "plist"},
                                           RenderCase{"widgets", Built::WidgetTree, "ui"},
                                           RenderCase{"widgetsUnreadable", Built::Nothing, "ui"},
                                           // Stops before the naming step keep the class's own name.
                                           RenderCase{"withoutClassName", Built::Nothing, "KLComRender"},
                                           RenderCase{"withoutFiles", Built::Nothing, "KLComRender"},
                                           RenderCase{"withoutFileData", Built::Nothing, "KLComRender"},
                                           RenderCase{"withoutName", Built::Sprite, "KLSprite"},
                                           RenderCase{"withoutResourceType", Built::Nothing, "notype"},
                                           RenderCase{"unknownClass", Built::Nothing, "label"}));

// Neither a JSON value nor binary data is set in the empty struct, and the null pointer has no
// data at all; both must fail without renaming the component or building a node.
TEST_F(RenderComponentTest, DataInNeitherFormOrNoDataFailBeforeNaming)
{
    KLComRender* component = KLComRender::create();
    SerializeData empty;
    EXPECT_FALSE(component->serialize(&empty));
    EXPECT_FALSE(component->serialize(nullptr));
    EXPECT_STREQ(component->getName(), "KLComRender");
    EXPECT_EQ(component->getNode(), nullptr);
}

TEST_F(RenderComponentTest, AnUnreadableArmatureFileIsLogged)
{
    KLComRender* component = KLComRender::create();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(serializeJson(component, "armatureUnreadable"));
    // The message contains the path, so a failure shows it was the absent file, and not some other
    // file, that could not be read.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("read json file["), std::string::npos) << printed;
    EXPECT_NE(printed.find("components/absent.json] error!"), std::string::npos) << printed;

    // A readable file without armature data fails silently.
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(serializeJson(component, "armatureWithoutData"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(RenderComponentTest, TheArmaturePlaysTheSelectedMovementOnly)
{
    KLComRender* played = KLComRender::create();
    // The JSON description selects the movement "loop", which the built armature is playing.
    ASSERT_TRUE(serializeJson(played, "armature"));
    auto* armature = static_cast<KLArmature*>(played->getNode());
    EXPECT_EQ(armature->getName(), "runner");
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "loop");
    EXPECT_TRUE(armature->getAnimation()->isPlaying());

    KLComRender* still = KLComRender::create();
    ASSERT_TRUE(serializeJson(still, "armatureUnplayed"));
    auto* unplayed = static_cast<KLArmature*>(still->getNode());
    // With no movement selected the armature is built but never asked to play, so no current ID is
    // set.
    EXPECT_EQ(unplayed->getAnimation()->getCurrentMovementID(), "");
    EXPECT_FALSE(unplayed->getAnimation()->isPlaying());
}

TEST_F(RenderComponentTest, AnArmatureEntryWithoutNameBuildsTheEmptyArmature)
{
    KLComRender* component = KLComRender::create();
    ASSERT_TRUE(serializeJson(component, "armatureWithoutName"));
    auto* armature = static_cast<KLArmature*>(component->getNode());
    EXPECT_EQ(armature->getName(), "new_armature");
    EXPECT_EQ(armature->getBoneDic()->count(), 0u);
    // The empty armature is registered in the shared data manager under the name new_armature.
    EXPECT_NE(KLArmatureDataManager::sharedArmatureDataManager()->getArmatureData("new_armature"), nullptr);
    // The file was read into the data caches all the same.
    const std::string file = KLFileUtils::sharedFileUtils()->fullPathForFilename("components/nameless_armature.json");
    EXPECT_EQ(KLArmatureDataManager::sharedArmatureDataManager()->getRelativeData(file.c_str())->armatures.size(), 1u);
}

TEST_F(RenderComponentTest, ParticlesStandAtTheOriginAndWidgetsSitInATouchGroup)
{
    KLComRender* sparks = KLComRender::create();
    ASSERT_TRUE(serializeJson(sparks, "particles"));
    // A particle system is placed at the origin regardless of its own file.
    EXPECT_TRUE(sparks->getNode()->getPosition().equals(KLPoint(0, 0)));

    KLComRender* ui = KLComRender::create();
    ASSERT_TRUE(serializeJson(ui, "widgets"));
    auto* group = static_cast<ui::TouchGroup*>(ui->getNode());
    // loom/button.json: a root layout "root" holding the buttons "plain" and "nine".
    ui::Widget* root = group->getWidgetByName("root");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(group->getWidgetByName("plain"), nullptr);
    // The root is found through the group and has a parent widget, so it was placed under the
    // group rather than left alone.
    EXPECT_NE(root->getWidgetParent(), nullptr);
}

TEST_F(RenderComponentTest, TheOwnerDrawsTheSheetSpriteWhileTheComponentIsAttached)
{
    KLNode* owner = KLNode::create();
    // With the owner at (32, 32) and scale 4, the samples below lie 8 pixels to each side of its
    // position, one in each quadrant of the sprite, and the rows at y 40 hold the top colours.
    owner->setPosition(KLPoint(32, 32));
    owner->setScale(4.0f);
    KLComRender* component = KLComRender::create();
    ASSERT_TRUE(serializeJson(component, "sheetSprite"));
    KLNode* sprite = component->getNode();

    // Adding the component makes its node a child of the owner, so visiting the owner draws the
    // sprite.
    ASSERT_TRUE(owner->addComponent(component));
    EXPECT_EQ(sprite->getParent(), owner);
    owner->visit();
    // quad.png: red, green over blue, white, four times enlarged around the owner.
    EXPECT_TRUE(pixelNear(24, 40, klColor4B{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(40, 40, klColor4B{0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(24, 24, klColor4B{0, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(40, 24, klColor4B{255, 255, 255, 255}));

    ASSERT_TRUE(owner->removeComponent(component));
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_EQ(owner->getChildrenCount(), 0u);
    // Clearing to black and drawing again shows that the detached sprite no longer draws through
    // the owner.
    clear(klColor4B{0, 0, 0, 255});
    owner->visit();
    EXPECT_TRUE(pixelNear(24, 40, klColor4B{0, 0, 0, 255}));
}

TEST_F(RenderComponentTest, AComponentWithoutNodeEntersAndLeavesQuietly)
{
    KLNode* owner = KLNode::create();
    KLComRender* component = KLComRender::create();
    // The failed description leaves the component without a node, and adding and removing it must
    // still succeed and must leave the owner with no children.
    EXPECT_FALSE(serializeJson(component, "spriteMissing"));
    ASSERT_TRUE(owner->addComponent(component));
    EXPECT_EQ(owner->getChildrenCount(), 0u);
    EXPECT_TRUE(owner->removeComponent(component));
}

TEST_F(RenderComponentTest, SetNodeReplacesAndReleasesTheHeldNode)
{
    KLComRender* component = KLComRender::create();
    KLNode* first = KLNode::create();
    KLNode* second = KLNode::create();
    component->setNode(first);
    // Creation leaves a count of 1 and the component adds its own, hence 2; replacing the node
    // drops the first back to 1.
    EXPECT_EQ(first->retainCount(), 2u);
    component->setNode(second);
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(second->retainCount(), 2u);
    component->setNode(nullptr);
    EXPECT_EQ(component->getNode(), nullptr);
    EXPECT_EQ(second->retainCount(), 1u);

    // A second successful serialize replaces the node the same way.
    ASSERT_TRUE(serializeJson(component, "sprite"));
    KLNode* sprite = component->getNode();
    sprite->retain();
    ASSERT_TRUE(serializeJson(component, "tileMap"));
    // The 2 is the test's own retain plus the one the sprite was created with; the component's
    // reference went when the tile map took its place.
    EXPECT_EQ(sprite->retainCount(), 2u);
    sprite->release();
}

// ---- The binary form -------------------------------------------------------------------------

namespace
{

// The same rows as the JSON cases, but the description is built in the binary form.
class RenderBinaryTest : public RenderComponentTest, public ::testing::WithParamInterface<RenderCase>
{
};

// A scene armature file in the binary form, written to a temporary file.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::vector<char>& bytes)
    {
        // mkstemps keeps the last 4 characters, ".csb", as the suffix and fills in the six X
        // characters, so the file has the extension a binary scene file carries.
        char pattern[] = "/tmp/orlune-component-XXXXXX.csb";
        const int fd = mkstemps(pattern, 4);
        // A failed create or write is reported but not fatal; the path is kept either way, and the
        // destructor removes it.
        EXPECT_GE(fd, 0);
        if (fd >= 0)
        {
            EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            close(fd);
        }
        m_path = pattern;
    }
    // Runs on scope exit even when an ASSERT leaves the test early, so no case leaves its file
    // behind.
    ~TemporaryFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Converts a JSON text into the stored, uncompressed binary form; on failure the writer's error
// text is added to the failure message, and whatever bytes were produced are returned.
std::vector<char> binaryFile(const std::string& json)
{
    std::vector<char> file;
    std::string error;
    EXPECT_TRUE(kiln::test::LoomTestWriter().write(json, kiln::test::LoomTestWriter::Body::Stored, &file, &error))
        << error;
    return file;
}

// A JSON description of a component of the class whose file is the given path.
bool serializeWithFile(KLComRender* component, const char* className, const std::string& path)
{
    // Both strings are copied into the document through its allocator, so the description does not
    // point into path or className after this function returns.
    rapidjson::Document description;
    description.SetObject();
    auto& allocator = description.GetAllocator();
    rapidjson::Value fileData(rapidjson::kObjectType);
    fileData.AddMember("path", rapidjson::Value(path.c_str(), allocator), allocator);
    fileData.AddMember("resourceType", 0, allocator);
    description.AddMember("classname", rapidjson::Value(className, allocator), allocator);
    description.AddMember("fileData", fileData, allocator);
    SerializeData data;
    // The struct holds a pointer to the local document, which is valid only while serialize runs
    // here.
    data.jsonValue = &description;
    return component->serialize(&data);
}

bool serializeArmatureFile(KLComRender* component, const std::string& path)
{
    return serializeWithFile(component, "KLArmature", path);
}

} // namespace

// The binary description lays out its member nodes in the order renderMemberOrder gives, and the
// case passes if the outcome and name match the expected ones.
TEST_P(RenderBinaryTest, BuildsTheNodeItsMemberNodesName)
{
    const RenderCase& c = GetParam();
    kiln::test::BinaryDescription description(c.key, kiln::test::renderMemberOrder());
    KLComRender* component = KLComRender::create();
    EXPECT_EQ(description.serialize(component), c.built != Built::Nothing);
    EXPECT_STREQ(component->getName(), c.name);
    EXPECT_TRUE(isKind(component->getNode(), c.built));
}

INSTANTIATE_TEST_SUITE_P(Binary, RenderBinaryTest,
                         ::testing::Values(RenderCase{"sprite", Built::Sprite, "hero"},
                                           RenderCase{"spriteMissing", Built::Nothing, "gone"},
                                           RenderCase{"sheetSprite", Built::Sprite, "framed"},
                                           RenderCase{"tileMap", Built::TileMap, "map"},
                                           RenderCase{"particles", Built::Particles, "sparks"},
                                           RenderCase{"armature", Built::Armature, "runner"},
                                           RenderCase{"armatureUnplayed", Built::Armature, "runner"},
                                           RenderCase{"widgets", Built::WidgetTree, "ui"},
                                           RenderCase{"unknownClass", Built::Nothing, "label"}));

TEST_F(RenderComponentTest, BinaryMembersArePlayedOnlyWhenPresentAndNotEmpty)
{
    // Both descriptions are serialized into the same component, so the second serialize replaces
    // the first armature.
    kiln::test::BinaryDescription played("armature", kiln::test::renderMemberOrder());
    KLComRender* component = KLComRender::create();
    ASSERT_TRUE(played.serialize(component));
    EXPECT_EQ(static_cast<KLArmature*>(component->getNode())->getAnimation()->getCurrentMovementID(), "loop");

    // The selection's member node is there, empty: nothing plays.
    kiln::test::BinaryDescription unplayed("armatureUnplayed", kiln::test::renderMemberOrder());
    ASSERT_TRUE(unplayed.serialize(component));
    EXPECT_FALSE(static_cast<KLArmature*>(component->getNode())->getAnimation()->isPlaying());

    // Fewer member nodes than the positions: the selection is not read past the end.
    KLComRender* shorter = KLComRender::create();
    // The optional count limits how many member nodes the description gives the component.
    ASSERT_TRUE(played.serialize(shorter, 6));
    EXPECT_FALSE(static_cast<KLArmature*>(shorter->getNode())->getAnimation()->isPlaying());
}

TEST_F(RenderComponentTest, BinaryDescriptionsWithoutTheirMembersFailBeforeNaming)
{
    kiln::test::BinaryDescription description("sprite", kiln::test::renderMemberOrder());
    // The sprite description needs its first five member nodes: 0, 1, 2 and 4 fail before naming,
    // and 5 succeeds.
    for (int count : {0, 1, 2, 4})
    {
        SCOPED_TRACE(count);
        KLComRender* component = KLComRender::create();
        EXPECT_FALSE(description.serialize(component, count));
        EXPECT_STREQ(component->getName(), "KLComRender");
        EXPECT_EQ(component->getNode(), nullptr);
    }
    KLComRender* whole = KLComRender::create();
    EXPECT_TRUE(description.serialize(whole, 5));
}

TEST_F(RenderComponentTest, ABinaryArmatureFileBuildsTheArmatureItNames)
{
    const TemporaryFile single(binaryFile(R"({"armature_data": [{"name": "runner"}], "animation_data": []})"));
    KLComRender* component = KLComRender::create();
    ASSERT_TRUE(serializeArmatureFile(component, single.path()));
    auto* armature = dynamic_cast<KLArmature*>(component->getNode());
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "runner");

    // Each "name" builds an armature; the last one stays and the others are released.
    const TemporaryFile repeated(binaryFile(R"({"armature_data": [{"name": "first", "name": "second"}]})"));
    KLComRender* twice = KLComRender::create();
    ASSERT_TRUE(serializeArmatureFile(twice, repeated.path()));
    EXPECT_EQ(static_cast<KLArmature*>(twice->getNode())->getName(), "second");
    // The 2 is the component's reference and the one the armature was created with; the first
    // armature was released when it was replaced.
    EXPECT_EQ(twice->getNode()->retainCount(), 2u);
}

TEST_F(RenderComponentTest, BinaryArmatureFilesWithoutAnArmatureBuildNothing)
{
    const std::vector<char> valid = binaryFile(R"({"armature_data": [{"name": "runner"}]})");
    // Half of a valid file, so the header may be readable while the body is cut off.
    std::vector<char> truncated(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2));
    // In order: an empty armature list, an entry without a name, no armature list at all, a
    // top-level array instead of an object, the truncated file and an empty file.
    const std::vector<char> cases[] = {
        binaryFile(R"({"armature_data": []})"),
        binaryFile(R"({"armature_data": [{"bones": 1}]})"),
        binaryFile(R"({"animation_data": [{"name": "runner"}]})"),
        binaryFile(R"([{"name": "runner"}])"),
        truncated,
        std::vector<char>(),
    };
    for (const std::vector<char>& bytes : cases)
    {
        const TemporaryFile file(bytes);
        KLComRender* component = KLComRender::create();
        // Prints the index of the failing case, found from its position in the array.
        EXPECT_FALSE(serializeArmatureFile(component, file.path())) << &bytes - cases;
        EXPECT_EQ(component->getNode(), nullptr);
    }
}

TEST_F(RenderComponentTest, ABinaryLayoutFileBuildsTheWidgetTreeInATouchGroup)
{
    std::ifstream in(std::string(ORLUNE_FIXTURES) + "loom/button.json");
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<char> bytes;
    std::string error;
    // The layout writer and the compressed body are used here, unlike the stored bodies of the
    // armature files above.
    ASSERT_TRUE(kiln::test::LoomTestWriter::forLayouts().write(json, kiln::test::LoomTestWriter::Body::Compressed,
                                                               &bytes, &error))
        << error;
    const TemporaryFile layout(bytes);
    KLComRender* component = KLComRender::create();
    ASSERT_TRUE(serializeWithFile(component, "GUIComponent", layout.path()));
    auto* group = dynamic_cast<ui::TouchGroup*>(component->getNode());
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->getWidgetByName("root"), nullptr);
    EXPECT_NE(group->getWidgetByName("nine"), nullptr);

    // Bytes the binary reader refuses build nothing.
    const TemporaryFile broken(std::vector<char>(bytes.begin(), bytes.begin() + 100));
    KLComRender* refused = KLComRender::create();
    EXPECT_FALSE(serializeWithFile(refused, "GUIComponent", broken.path()));
    EXPECT_EQ(refused->getNode(), nullptr);
}
