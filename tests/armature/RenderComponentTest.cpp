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

#include <ostream>
#include <string>

using namespace kiln;
using namespace kiln::extension;
using kiln::test::componentDescription;
using kiln::test::serializeJson;

namespace
{

enum class Built
{
    Nothing,
    Sprite,
    TileMap,
    Particles,
    Armature,
    WidgetTree,
};

struct RenderCase
{
    const char* key;
    Built built;
    // The component's name afterwards.
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const RenderCase& c)
{
    return out << c.key;
}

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
    return false;
}

class RenderComponentTest : public kiln::test::ComponentGLTest
{
};

class RenderDescriptionTest : public RenderComponentTest, public ::testing::WithParamInterface<RenderCase>
{
};

} // namespace

TEST_P(RenderDescriptionTest, BuildsTheNodeItsDescriptionNames)
{
    const RenderCase& c = GetParam();
    KLComRender* component = KLComRender::create();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(serializeJson(component, c.key), c.built != Built::Nothing);
    EXPECT_STREQ(component->getName(), c.name);
    EXPECT_TRUE(isKind(component->getNode(), c.built));
}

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
    ASSERT_TRUE(serializeJson(played, "armature"));
    auto* armature = static_cast<KLArmature*>(played->getNode());
    EXPECT_EQ(armature->getName(), "runner");
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "loop");
    EXPECT_TRUE(armature->getAnimation()->isPlaying());

    KLComRender* still = KLComRender::create();
    ASSERT_TRUE(serializeJson(still, "armatureUnplayed"));
    auto* unplayed = static_cast<KLArmature*>(still->getNode());
    EXPECT_EQ(unplayed->getAnimation()->getCurrentMovementID(), "");
    EXPECT_FALSE(unplayed->getAnimation()->isPlaying());
}

TEST_F(RenderComponentTest, ParticlesStandAtTheOriginAndWidgetsSitInATouchGroup)
{
    KLComRender* sparks = KLComRender::create();
    ASSERT_TRUE(serializeJson(sparks, "particles"));
    EXPECT_TRUE(sparks->getNode()->getPosition().equals(KLPoint(0, 0)));

    KLComRender* ui = KLComRender::create();
    ASSERT_TRUE(serializeJson(ui, "widgets"));
    auto* group = static_cast<ui::TouchGroup*>(ui->getNode());
    // loom/button.json: a root layout "root" holding the buttons "plain" and "nine".
    ui::Widget* root = group->getWidgetByName("root");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(group->getWidgetByName("plain"), nullptr);
    EXPECT_NE(root->getWidgetParent(), nullptr);
}

TEST_F(RenderComponentTest, TheOwnerDrawsTheSheetSpriteWhileTheComponentIsAttached)
{
    KLNode* owner = KLNode::create();
    owner->setPosition(KLPoint(32, 32));
    owner->setScale(4.0f);
    KLComRender* component = KLComRender::create();
    ASSERT_TRUE(serializeJson(component, "sheetSprite"));
    KLNode* sprite = component->getNode();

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
    clear(klColor4B{0, 0, 0, 255});
    owner->visit();
    EXPECT_TRUE(pixelNear(24, 40, klColor4B{0, 0, 0, 255}));
}

TEST_F(RenderComponentTest, AComponentWithoutNodeEntersAndLeavesQuietly)
{
    KLNode* owner = KLNode::create();
    KLComRender* component = KLComRender::create();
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
    EXPECT_EQ(sprite->retainCount(), 2u);
    sprite->release();
}
