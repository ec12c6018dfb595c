#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLWeakRef.h"
#include "kiln/labels/KLLabelBMFont.h"
#include "kiln/particle_nodes/KLParticleSystemQuad.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteBatchNode.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "kiln/textures/KLTextureCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

const klColor4B kRed = {255, 0, 0, 255};
const klColor4B kGreen = {0, 255, 0, 255};
const klColor4B kBlue = {0, 0, 255, 255};
const klColor4B kBlack = {0, 0, 0, 255};

// Solid cells of the fixture sheet (16 × 8 pixels; see make_sprites.py).
const KLRect kRedCell(0, 0, 4, 4);
const KLRect kGreenCell(4, 0, 4, 4);
const KLRect kBlueCell(0, 4, 4, 4);

std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + name;
}

// Adds the sprites below the node, at any depth; a child that an emptying under way has let go of is not below it.
void collectSpritesBelow(const KLNode* node, std::vector<const KLSprite*>& below)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(node->getChildren(), object)
    {
        const KLNode* child = static_cast<KLNode*>(object);
        if (child->getParent() == node)
        {
            below.push_back(static_cast<const KLSprite*>(child));
            collectSpritesBelow(child, below);
        }
    }
}

class SpriteBatchNodeTest : public TextureGLTest
{
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        m_texture = KLTextureCache::sharedTextureCache()->addImage(fixture("sprites/sheet.png").c_str());
        ASSERT_NE(m_texture, nullptr);
    }

    KLSprite* cell(const KLRect& rect, KLTexture2D* texture = nullptr)
    {
        KLSprite* sprite = new KLSprite();
        EXPECT_TRUE(sprite->initWithTexture(texture != nullptr ? texture : m_texture, rect));
        sprite->autorelease();
        return sprite;
    }

    static std::vector<KLSprite*> descendants(KLSpriteBatchNode* batch)
    {
        std::vector<KLSprite*> result;
        KLObject* object = nullptr;
        KLARRAY_FOREACH(batch->getDescendants(), object)
        {
            result.push_back(static_cast<KLSprite*>(object));
        }
        return result;
    }

    // Whether the batch holds each sprite below it once, with one quad each, and nothing else.
    static ::testing::AssertionResult holdsTheSpritesBelowIt(KLSpriteBatchNode* batch)
    {
        const std::vector<KLSprite*> descendantsNow = descendants(batch);
        std::vector<const KLSprite*> held(descendantsNow.begin(), descendantsNow.end());
        std::vector<const KLSprite*> below;
        collectSpritesBelow(batch, below);
        if (batch->getTextureAtlas()->getTotalQuads() != held.size())
        {
            return ::testing::AssertionFailure()
                   << batch->getTextureAtlas()->getTotalQuads() << " quads for " << held.size() << " sprites";
        }
        std::sort(held.begin(), held.end());
        std::sort(below.begin(), below.end());
        if (held != below)
        {
            return ::testing::AssertionFailure() << held.size() << " sprites held, " << below.size() << " below";
        }
        return ::testing::AssertionSuccess();
    }

    static bool collapsed(const klV3F_C4B_T2F_Quad& quad)
    {
        for (const klV3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br})
        {
            if (v->vertices.x != 0.0f || v->vertices.y != 0.0f || v->vertices.z != 0.0f)
            {
                return false;
            }
        }
        return true;
    }

    KLTexture2D* m_texture = nullptr;
};

TEST_F(SpriteBatchNodeTest, DrawsNegativeZChildrenBeforeTheirParentAndTheOthersAfterInOneCall)
{
    // A blue parent over (24..40)², a red child at z -1 over (16..32)², a green one at z 1
    // over (32..48)².
    KLSprite* parent = cell(kBlueCell);
    parent->setScale(4.0f);
    parent->setPosition(KLPoint(32, 32));
    KLSprite* below = cell(kRedCell);
    below->setPosition(KLPoint(0, 0));
    KLSprite* above = cell(kGreenCell);
    above->setPosition(KLPoint(4, 4));
    parent->addChild(below, -1);
    parent->addChild(above, 1);

    KLSpriteBatchNode* batch = KLSpriteBatchNode::createWithTexture(m_texture);
    ASSERT_NE(batch, nullptr);
    batch->addChild(parent);
    EXPECT_EQ(descendants(batch), (std::vector<KLSprite*>{parent, below, above}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3u);

    const unsigned int draws = drawCallCounter;
    batch->visit();
    EXPECT_EQ(drawCallCounter, draws + 1);
    EXPECT_EQ(descendants(batch), (std::vector<KLSprite*>{below, parent, above}));
    for (unsigned int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(descendants(batch)[i]->getAtlasIndex(), i);
    }
    EXPECT_TRUE(pixelNear(20, 20, kRed));
    EXPECT_TRUE(pixelNear(28, 28, kBlue)) << "the parent covers its negative-z child";
    EXPECT_TRUE(pixelNear(36, 36, kGreen)) << "the positive-z child covers the parent";
    EXPECT_TRUE(pixelNear(44, 44, kGreen));

    // Moved above its sibling, the red child now covers the parent.
    parent->reorderChild(below, 2);
    clear(kBlack);
    batch->visit();
    EXPECT_EQ(descendants(batch), (std::vector<KLSprite*>{parent, above, below}));
    EXPECT_TRUE(pixelNear(28, 28, kRed));
    EXPECT_TRUE(pixelNear(36, 28, kBlue));
}

// A child's own setZOrder moves it as its parent's reorderChild with the same z does, whether the parent is a sprite
// drawing itself, a batched sprite or the batch: at the next visit, and not at all for the z the child has already.
TEST_F(SpriteBatchNodeTest, SetZOrderReordersAChildAsReorderChildDoesUnderAnyParent)
{
    enum class Parent
    {
        Sprite,
        BatchedSprite,
        Batch,
    };
    const struct
    {
        const char* name;
        Parent parent;
    } parents[] = {
        {"sprite", Parent::Sprite},
        {"batched sprite", Parent::BatchedSprite},
        {"batch", Parent::Batch},
    };
    // Red and green cover the same square; red was added first, both at z 0, so green shows.
    const struct
    {
        bool red;
        int z;
        klColor4B shows;
    } steps[] = {
        {true, 1, kRed},    // to the front
        {false, 1, kGreen}, // to the front, after its equal
        {true, 1, kGreen},  // the z it has: nothing moves
        {false, -1, kRed},  // to the back
    };
    for (const auto& p : parents)
    {
        for (const bool bySetZOrder : {true, false})
        {
            SCOPED_TRACE(std::string(p.name) + (bySetZOrder ? ", setZOrder" : ", reorderChild"));
            KLSpriteBatchNode* batch = KLSpriteBatchNode::createWithTexture(m_texture);
            ASSERT_NE(batch, nullptr);
            KLNode* parent = batch;
            KLNode* root = batch;
            if (p.parent != Parent::Batch)
            {
                parent = cell(kBlueCell);
                // Its space is the screen's.
                parent->setAnchorPoint(KLPointZero);
                if (p.parent == Parent::BatchedSprite)
                {
                    batch->addChild(parent);
                }
                else
                {
                    root = parent;
                }
            }
            KLSprite* red = cell(kRedCell);
            KLSprite* green = cell(kGreenCell);
            for (KLSprite* child : {red, green})
            {
                child->setScale(4.0f);
                child->setPosition(KLPoint(40, 40));
                parent->addChild(child);
            }
            clear(kBlack);
            root->visit();
            ASSERT_TRUE(pixelNear(40, 40, kGreen));
            for (const auto& step : steps)
            {
                KLSprite* child = step.red ? red : green;
                if (bySetZOrder)
                {
                    child->setZOrder(step.z);
                }
                else
                {
                    parent->reorderChild(child, step.z);
                }
                clear(kBlack);
                root->visit();
                EXPECT_TRUE(pixelNear(40, 40, step.shows)) << (step.red ? "red" : "green") << " to z " << step.z;
                EXPECT_EQ(child->getZOrder(), step.z);
            }
        }
    }
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteMovesTheLaterOnesDown)
{
    KLSpriteBatchNode* batch = KLSpriteBatchNode::createWithTexture(m_texture);
    ASSERT_NE(batch, nullptr);
    KLSprite* first = cell(kRedCell);
    KLSprite* second = cell(kGreenCell);
    KLSprite* third = cell(kBlueCell);
    for (KLSprite* sprite : {first, second, third})
    {
        batch->addChild(sprite);
    }
    first->retain();
    batch->removeChild(first, true);

    EXPECT_EQ(descendants(batch), (std::vector<KLSprite*>{second, third}));
    EXPECT_EQ(second->getAtlasIndex(), 0u);
    EXPECT_EQ(third->getAtlasIndex(), 1u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2u);
    EXPECT_EQ(first->getBatchNode(), nullptr);
    EXPECT_EQ(first->getAtlasIndex(), KLSpriteIndexNotInitialized);
    first->release();

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(descendants(batch).empty());
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(second->getBatchNode(), nullptr);
}

TEST_F(SpriteBatchNodeTest, AtlasGrowsByAThirdAndRefusesSpritesBeyondWhatItAddresses)
{
    KLSpriteBatchNode* batch = KLSpriteBatchNode::createWithTexture(m_texture, 0);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29u);
    for (int i = 0; i < 30; ++i)
    {
        batch->addChild(cell(kRedCell));
    }
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40u);

    // One growth from just below the limit stops at the limit; the sprite after that is refused.
    KLSpriteBatchNode* full = KLSpriteBatchNode::createWithTexture(m_texture, kKLTextureAtlasMaxQuads - 4);
    ASSERT_NE(full, nullptr);
    for (unsigned int i = 0; i < kKLTextureAtlasMaxQuads; ++i)
    {
        full->addChild(cell(kRedCell));
    }
    EXPECT_EQ(full->getTextureAtlas()->getCapacity(), kKLTextureAtlasMaxQuads);
    KLSprite* extra = cell(kRedCell);
    full->addChild(extra);
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    EXPECT_EQ(full->getChildrenCount(), kKLTextureAtlasMaxQuads);
    EXPECT_EQ(full->getTextureAtlas()->getTotalQuads(), kKLTextureAtlasMaxQuads);

    // A sprite with a child, the child finding no room: neither stays.
    KLSprite* parent = cell(kRedCell);
    parent->addChild(cell(kRedCell));
    KLSpriteBatchNode* almost = KLSpriteBatchNode::createWithTexture(m_texture, kKLTextureAtlasMaxQuads);
    ASSERT_NE(almost, nullptr);
    for (unsigned int i = 0; i + 1 < kKLTextureAtlasMaxQuads; ++i)
    {
        almost->addChild(cell(kRedCell));
    }
    almost->addChild(parent);
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_EQ(parent->getBatchNode(), nullptr);
    EXPECT_EQ(almost->getTextureAtlas()->getTotalQuads(), kKLTextureAtlasMaxQuads - 1);
    EXPECT_EQ(almost->getDescendants()->count(), kKLTextureAtlasMaxQuads - 1);
}

TEST_F(SpriteBatchNodeTest, RefusesWhatItCannotDraw)
{
    EXPECT_EQ(KLSpriteBatchNode::createWithTexture(nullptr), nullptr);
    EXPECT_EQ(KLSpriteBatchNode::create(fixture("sprites/no_such_image.png").c_str()), nullptr);
    EXPECT_EQ(KLSpriteBatchNode::createWithTexture(m_texture, kKLTextureAtlasMaxQuads + 1), nullptr);

    KLSpriteBatchNode* batch = KLSpriteBatchNode::create(fixture("sprites/sheet.png").c_str());
    ASSERT_NE(batch, nullptr);
    batch->addChild(KLNode::create());
    KLSprite* white = KLSprite::create();
    batch->addChild(white);
    KLSprite* mixed = cell(kRedCell);
    mixed->addChild(KLSprite::create());
    batch->addChild(mixed);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);

    // A batched sprite takes only sprites on the batch's texture, and keeps its texture.
    KLSprite* sprite = cell(kRedCell);
    batch->addChild(sprite);
    sprite->addChild(KLSprite::create());
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    sprite->setTexture(white->getTexture());
    EXPECT_EQ(sprite->getTexture(), m_texture);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1u);
}

// How a sprite holding a node that is no sprite meets a batch through the batch's own plumbing, as a tile layer or a
// game's batch uses it:
// - given the batch by setBatchNode, emptied, then added to the batch;
// - given its quad by insertQuadFromSprite at index 0, then emptied;
// - a child of the batch taken out of its atlas by removeSpriteFromAtlas, given the node and put back by appendChild,
//   then drawn (sorted and placed with the node on it), and then emptied, or removed from the batch, emptied and
//   added again.
enum class NonSpriteRoute
{
    SetBatchNodeThenEmptied,
    InsertQuadThenEmptied,
    AppendedBackThenEmptied,
    AppendedBackThenRemoved,
};

// The nodes that are no sprite a game hangs on a sprite.
enum class NonSpriteKind
{
    Node,
    Label,
    ParticleSystem,
};

class NonSpriteChildTest : public SpriteBatchNodeTest,
                           public ::testing::WithParamInterface<std::tuple<NonSpriteRoute, NonSpriteKind>>
{
protected:
    static KLNode* nonSprite(NonSpriteKind kind)
    {
        switch (kind)
        {
        case NonSpriteKind::Node:
            return KLNode::create();
        case NonSpriteKind::Label:
            return KLLabelBMFont::create("AB", fixture("labels/font.fnt").c_str());
        case NonSpriteKind::ParticleSystem:
        {
            auto* system = new KLParticleSystemQuad();
            EXPECT_TRUE(system->initWithTotalParticles(4));
            system->autorelease();
            return system;
        }
        }
        return nullptr;
    }

    // The batch's child, out of its atlas, takes the node and is put back.
    void appendBack(KLSpriteBatchNode* batch, KLSprite* sprite, KLNode* other)
    {
        batch->addChild(sprite);
        batch->removeSpriteFromAtlas(sprite);
        sprite->addChild(other);
        ASSERT_EQ(other->getParent(), sprite);
        EXPECT_TRUE(batch->appendChild(sprite));
        EXPECT_EQ(descendants(batch), (std::vector<KLSprite*>{sprite}));
        clear(kBlack);
        batch->visit();
        EXPECT_TRUE(pixelNear(32, 32, kRed)) << "with the node on it";
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1u);
    }
};

// The batch's walks pass over the node: it takes no quad, the sprite's own quad is drawn where the sprite is, and the
// emptying lets the node go.
TEST_P(NonSpriteChildTest, TheBatchPassesOverIt)
{
    const auto [route, kind] = GetParam();
    KLSpriteBatchNode* batch = KLSpriteBatchNode::createWithTexture(m_texture);
    ASSERT_NE(batch, nullptr);
    // Over (24..40)².
    KLSprite* sprite = cell(kRedCell);
    sprite->setScale(4.0f);
    sprite->setPosition(KLPoint(32, 32));
    KLNode* other = nonSprite(kind);
    ASSERT_NE(other, nullptr);
    switch (route)
    {
    case NonSpriteRoute::SetBatchNodeThenEmptied:
        sprite->addChild(other);
        sprite->setBatchNode(batch);
        sprite->removeAllChildren();
        batch->addChild(sprite);
        break;
    case NonSpriteRoute::InsertQuadThenEmptied:
        sprite->addChild(other);
        batch->insertQuadFromSprite(sprite, 0);
        sprite->removeAllChildren();
        break;
    case NonSpriteRoute::AppendedBackThenEmptied:
        appendBack(batch, sprite, other);
        sprite->removeAllChildren();
        break;
    case NonSpriteRoute::AppendedBackThenRemoved:
        appendBack(batch, sprite, other);
        sprite->retain();
        batch->removeChild(sprite, true);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
        sprite->removeAllChildren();
        batch->addChild(sprite);
        sprite->release();
        break;
    }
    EXPECT_EQ(other->getParent(), nullptr);
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    EXPECT_EQ(sprite->getBatchNode(), batch);
    EXPECT_EQ(sprite->getAtlasIndex(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1u);
    clear(kBlack);
    batch->visit();
    EXPECT_TRUE(pixelNear(32, 32, kRed));
    EXPECT_TRUE(pixelNear(44, 44, kBlack));
}

std::string nonSpriteCaseName(const ::testing::TestParamInfo<NonSpriteChildTest::ParamType>& info)
{
    static const char* const routes[] = {"SetBatchNodeThenEmptied", "InsertQuadThenEmptied", "AppendedBackThenEmptied",
                                         "AppendedBackThenRemoved"};
    static const char* const kinds[] = {"Node", "Label", "ParticleSystem"};
    return std::string(routes[static_cast<int>(std::get<0>(info.param))]) + "_" +
           kinds[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    RoutesAndKinds, NonSpriteChildTest,
    ::testing::Combine(::testing::Values(NonSpriteRoute::SetBatchNodeThenEmptied, NonSpriteRoute::InsertQuadThenEmptied,
                                         NonSpriteRoute::AppendedBackThenEmptied,
                                         NonSpriteRoute::AppendedBackThenRemoved),
                       ::testing::Values(NonSpriteKind::Node, NonSpriteKind::Label, NonSpriteKind::ParticleSystem)),
    nonSpriteCaseName);

TEST_F(SpriteBatchNodeTest, BlendFollowsTheTexturesAlphaKind)
{
    KLTexture2D* premultiplied = KLTextureCache::sharedTextureCache()->addImage(fixture("images/rgba4x4.png").c_str());
    ASSERT_NE(premultiplied, nullptr);
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    ASSERT_FALSE(m_texture->hasPremultipliedAlpha());

    KLSpriteBatchNode* onPremultiplied = KLSpriteBatchNode::createWithTexture(premultiplied);
    ASSERT_NE(onPremultiplied, nullptr);
    EXPECT_EQ(onPremultiplied->getBlendFunc().src, static_cast<GLenum>(GL_ONE));

    KLSpriteBatchNode* onStraight = KLSpriteBatchNode::createWithTexture(m_texture);
    ASSERT_NE(onStraight, nullptr);
    EXPECT_EQ(onStraight->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    onStraight->setTexture(premultiplied);
    EXPECT_EQ(onStraight->getTexture(), premultiplied);
    EXPECT_EQ(onStraight->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(onStraight->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
}

TEST_F(SpriteBatchNodeTest, ChangedSpritesRewriteTheirQuadsAndHiddenOnesCollapse)
{
    KLSpriteBatchNode* batch = KLSpriteBatchNode::createWithTexture(m_texture);
    ASSERT_NE(batch, nullptr);
    KLSprite* parent = cell(kBlueCell);
    KLSprite* child = cell(kRedCell);
    parent->addChild(child);
    batch->addChild(parent);
    batch->visit();
    EXPECT_FALSE(parent->isDirty());
    EXPECT_FALSE(child->isDirty());
    KLTextureAtlas* atlas = batch->getTextureAtlas();
    const unsigned int p = parent->getAtlasIndex();
    const unsigned int c = child->getAtlasIndex();

    // Moving the parent dirties its subtree; the next draw writes the moved quads.
    parent->setPosition(KLPoint(10, 20));
    EXPECT_TRUE(parent->isDirty());
    EXPECT_TRUE(child->isDirty());
    batch->visit();
    EXPECT_FALSE(child->isDirty());
    // The parent's 4 × 4 quad, anchored at its centre, now starts at (8, 18).
    EXPECT_FLOAT_EQ(atlas->getQuads()[p].bl.vertices.x, 8.0f);
    EXPECT_FLOAT_EQ(atlas->getQuads()[p].bl.vertices.y, 18.0f);

    // A colour change of a placed sprite reaches the atlas at once.
    child->setColor(klColor3BMake(0, 255, 0));
    EXPECT_EQ(atlas->getQuads()[c].tl.colors.r, 0);
    EXPECT_EQ(atlas->getQuads()[c].tl.colors.g, 255);

    // Hidden, the parent and the child below it collapse; shown again, they come back.
    parent->setVisible(false);
    batch->visit();
    EXPECT_TRUE(collapsed(atlas->getQuads()[p]));
    EXPECT_TRUE(collapsed(atlas->getQuads()[c]));
    parent->setVisible(true);
    batch->visit();
    EXPECT_FALSE(collapsed(atlas->getQuads()[p]));
    EXPECT_FALSE(collapsed(atlas->getQuads()[c]));

    // An invisible batch node neither draws nor updates its sprites.
    batch->setVisible(false);
    parent->setPosition(KLPoint(30, 30));
    const unsigned int draws = drawCallCounter;
    batch->visit();
    EXPECT_EQ(drawCallCounter, draws);
    EXPECT_TRUE(parent->isDirty());
}

// A sprite whose leaving closes what holds it (the sheet's only owner lets go of it), for a sprite
// parent and for a batch node, removing the one child or all: the removal ends on the parent, which
// goes when the autorelease pool drains.
class ClosingSprite : public KLSprite
{
public:
    std::function<void()> then;

    void onExit() override
    {
        if (then)
        {
            const std::function<void()> run = std::move(then);
            then = nullptr;
            run();
        }
        KLSprite::onExit();
    }
};

TEST_F(SpriteBatchNodeTest, AParentClosedByItsLeavingSpriteEndsItsRemovalAndGoesAfterwards)
{
    for (const bool batch : {false, true})
    {
        for (const bool all : {false, true})
        {
            SCOPED_TRACE(std::string(batch ? "batch node" : "sprite") + (all ? ", all" : ", one"));
            KLNode* stage = KLNode::create();
            stage->retain();
            stage->onEnter();
            KLNode* sheet = batch ? static_cast<KLNode*>(KLSpriteBatchNode::createWithTexture(m_texture))
                                  : static_cast<KLNode*>(cell(kRedCell));
            stage->addChild(sheet);
            auto* child = new ClosingSprite();
            ASSERT_TRUE(child->initWithTexture(m_texture, kGreenCell));
            sheet->addChild(child);
            child->release();
            KLPoolManager::sharedPoolManager()->pop();
            const KLWeakRef<KLNode> alive(sheet);
            child->then = [sheet] { sheet->removeFromParent(); };

            if (all)
            {
                sheet->removeAllChildren();
            }
            else
            {
                sheet->removeChild(child, true);
            }

            ASSERT_NE(alive.get(), nullptr) << "freed inside the removal";
            EXPECT_EQ(sheet->getChildrenCount(), 0u);
            if (batch)
            {
                EXPECT_EQ(static_cast<KLSpriteBatchNode*>(sheet)->getDescendants()->count(), 0u);
                EXPECT_EQ(static_cast<KLSpriteBatchNode*>(sheet)->getTextureAtlas()->getTotalQuads(), 0u);
            }
            KLPoolManager::sharedPoolManager()->pop();
            EXPECT_EQ(alive.get(), nullptr);
            stage->onExit();
            stage->release();
        }
    }
}

// A sprite that leaves as its sheet is emptied adds the next one (a sheet refilled as it is
// cleared), with a child of its own. Added to the sheet being emptied, the new sprite leaves in
// a later round of the removal and leaves the batch too: no quad of it stays, and it names no
// batch, so it is usable once the batch has gone. Added to a sprite that stays in the batch, it
// stays batched. Either way the batch holds exactly the quads of the sprites still below it, also
// when the leaving sprite draws the stage after the addition (a snapshot of what it leaves).
TEST_F(SpriteBatchNodeTest, ASpriteAddedWhileItsSheetIsEmptiedLeavesTheBatchWithIt)
{
    enum class Sheet
    {
        BatchNode,
        BatchedSprite
    };
    const struct
    {
        const char* name;
        Sheet sheet;
        bool toAStayingSprite;
        bool drawn;
    } cases[] = {
        {"batch node", Sheet::BatchNode, false, false},
        {"batched sprite", Sheet::BatchedSprite, false, false},
        {"batched sprite, added to a sprite that stays", Sheet::BatchedSprite, true, false},
        {"batch node, drawn", Sheet::BatchNode, false, true},
        {"batched sprite, drawn", Sheet::BatchedSprite, false, true},
        {"batched sprite, added to a sprite that stays, drawn", Sheet::BatchedSprite, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KLNode* stage = KLNode::create();
        stage->retain();
        stage->onEnter();
        KLSpriteBatchNode* batch = KLSpriteBatchNode::createWithTexture(m_texture);
        ASSERT_NE(batch, nullptr);
        stage->addChild(batch);
        // Away from the corner where an unplaced sprite's quad lies.
        KLSprite* stays = cell(kBlueCell);
        stays->setPosition(KLPoint(32, 32));
        KLNode* sheet = batch;
        if (c.sheet == Sheet::BatchedSprite)
        {
            batch->addChild(stays);
            sheet = cell(kBlueCell);
            sheet->setPosition(KLPoint(48, 48));
            batch->addChild(sheet);
        }
        auto* old = new ClosingSprite();
        ASSERT_TRUE(old->initWithTexture(m_texture, kRedCell));
        sheet->addChild(old);
        KLSprite* next = cell(kGreenCell);
        next->retain();
        KLSprite* nextsChild = cell(kGreenCell);
        next->addChild(nextsChild);
        KLNode* target = c.toAStayingSprite ? static_cast<KLNode*>(stays) : sheet;
        old->then = [target, next, stage, drawn = c.drawn]
        {
            target->addChild(next);
            if (drawn)
            {
                stage->visit();
            }
        };

        sheet->removeAllChildren();

        EXPECT_EQ(sheet->getChildrenCount(), 0u);
        EXPECT_EQ(old->getBatchNode(), nullptr);
        std::vector<KLSprite*> below;
        if (c.sheet == Sheet::BatchedSprite)
        {
            below = {stays, static_cast<KLSprite*>(sheet)};
        }
        if (c.toAStayingSprite)
        {
            EXPECT_EQ(next->getParent(), stays);
            EXPECT_EQ(next->getBatchNode(), batch);
            EXPECT_EQ(nextsChild->getBatchNode(), batch);
            below.insert(below.end(), {next, nextsChild});
        }
        else
        {
            EXPECT_EQ(next->getParent(), nullptr);
            for (KLSprite* sprite : {next, nextsChild})
            {
                EXPECT_EQ(sprite->getBatchNode(), nullptr);
                EXPECT_EQ(sprite->getTextureAtlas(), nullptr);
                EXPECT_EQ(sprite->getAtlasIndex(), KLSpriteIndexNotInitialized);
            }
        }
        // The batch holds and draws the sprites still below it, each at its own place.
        batch->visit();
        std::vector<KLSprite*> held = descendants(batch);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), held.size());
        for (unsigned int i = 0; i < held.size(); ++i)
        {
            EXPECT_EQ(held[i]->getAtlasIndex(), i);
            EXPECT_EQ(held[i]->getBatchNode(), batch);
        }
        std::sort(held.begin(), held.end());
        std::sort(below.begin(), below.end());
        EXPECT_EQ(held, below);
        clear(kBlack);
        batch->visit();
        EXPECT_TRUE(pixelNear(2, 2, kBlack)) << "a quad of a sprite that left";

        // The batch goes; the sprite that left with it is a plain sprite again and takes a child.
        const KLWeakRef<KLNode> alive(batch);
        stage->removeChild(batch);
        KLPoolManager::sharedPoolManager()->pop();
        EXPECT_EQ(alive.get(), nullptr);
        if (!c.toAStayingSprite)
        {
            next->addChild(cell(kRedCell));
            EXPECT_EQ(next->getChildrenCount(), 2u);
        }
        next->release();
        old->release();
        stage->onExit();
        stage->release();
    }
}

// A sprite that takes a step of the game as it leaves (its onExit) or as it is cleaned up, once each time the step
// is set.
class SteppingSprite : public KLSprite
{
public:
    std::function<void()> atExit;
    std::function<void()> atCleanup;

    void onExit() override
    {
        runOnce(atExit);
        KLSprite::onExit();
    }
    void cleanup() override
    {
        runOnce(atCleanup);
        KLSprite::cleanup();
    }

private:
    static void runOnce(std::function<void()>& step)
    {
        if (step)
        {
            const std::function<void()> run = std::move(step);
            step = nullptr;
            run();
        }
    }
};

// The node taken out of its parent and added to another, as the game moves a node between layers.
void moveTo(KLNode* node, KLNode* parent)
{
    node->retain();
    node->removeFromParentAndCleanup(false);
    parent->addChild(node);
    node->release();
}

// A red stepping sprite on the texture (null: the white one), added to the parent, which holds it.
SteppingSprite* addSteppingChild(KLNode* parent, KLTexture2D* texture)
{
    auto* child = new SteppingSprite();
    EXPECT_TRUE(child->initWithTexture(texture, kRedCell));
    child->autorelease();
    parent->addChild(child);
    return child;
}

// A running stage with two batches of one texture, let go at the end of the scope.
struct TwoBatches
{
    explicit TwoBatches(KLTexture2D* texture)
        : stage(KLNode::create()), first(KLSpriteBatchNode::createWithTexture(texture)),
          second(KLSpriteBatchNode::createWithTexture(texture))
    {
        stage->retain();
        stage->onEnter();
        stage->addChild(first);
        stage->addChild(second);
    }
    ~TwoBatches()
    {
        stage->onExit();
        stage->release();
    }
    TwoBatches(const TwoBatches&) = delete;
    TwoBatches& operator=(const TwoBatches&) = delete;

    KLNode* stage;
    KLSpriteBatchNode* first;
    KLSpriteBatchNode* second;
};

// A character taken out of its batch, or drawn outside one, whose inner sprite one or two levels down gets a part
// behind another while the character is out: added at that z, or added and then given it by the part's setZOrder or
// the inner sprite's reorderChild, or given it by setZOrder outside with the other part reordered once inside. The
// character goes into its batch or the other, added to the batch, onto a sprite there, or by a sprite's exit call as
// it leaves that sprite: the part is drawn behind at the next draw, as in a character built afresh, and later z
// changes there take effect.
TEST_F(SpriteBatchNodeTest, ASubtreeChangedOutsideABatchIsDrawnInZOrderInsideOne)
{
    enum class Change
    {
        AddBehind,
        AddThenSetZOrder,
        AddThenReorderChild,
        SetZOrderOutsideThenReorderChildInside,
    };
    const struct
    {
        const char* name;
        Change change;
    } changes[] = {
        {"addChild behind", Change::AddBehind},
        {"addChild, then setZOrder", Change::AddThenSetZOrder},
        {"addChild, then reorderChild", Change::AddThenReorderChild},
        {"setZOrder outside, then reorderChild inside", Change::SetZOrderOutsideThenReorderChildInside},
    };
    enum class Join
    {
        ToTheBatch,
        OntoABatchedSprite,
        ByAnExitCall,
    };
    const struct
    {
        const char* name;
        Join join;
    } joins[] = {
        {"added to the batch", Join::ToTheBatch},
        {"added onto a batched sprite", Join::OntoABatchedSprite},
        {"added to the batch by a leaving sprite's exit call", Join::ByAnExitCall},
    };
    for (const auto& change : changes)
    {
        for (const int depth : {1, 2})
        {
            for (const bool drawnOutside : {false, true})
            {
                for (const bool intoTheOther : {false, true})
                {
                    for (const auto& join : joins)
                    {
                        SCOPED_TRACE(std::string(change.name) + ", " + std::to_string(depth) + " level(s) down, " +
                                     (drawnOutside ? "drawn outside, " : "taken out, ") +
                                     (intoTheOther ? "into the other batch, " : "into the same batch, ") + join.name);
                        TwoBatches batches(m_texture);
                        KLNode* stage = batches.stage;
                        KLNode* plain = KLNode::create();
                        stage->addChild(plain);
                        // In each batch, a sprite whose space is the screen's, with a child that can leave it.
                        std::vector<KLSprite*> hosts;
                        std::vector<SteppingSprite*> leavers;
                        for (KLSpriteBatchNode* batch : {batches.first, batches.second})
                        {
                            KLSprite* host = cell(kBlueCell);
                            host->setAnchorPoint(KLPointZero);
                            batch->addChild(host);
                            hosts.push_back(host);
                            leavers.push_back(addSteppingChild(host, m_texture));
                        }
                        KLSprite* character = cell(kBlueCell);
                        character->setAnchorPoint(KLPointZero);
                        character->setPosition(KLPoint(8, 8));
                        KLSprite* holder = character;
                        for (int level = 0; level < depth; ++level)
                        {
                            KLSprite* inner = cell(kBlueCell);
                            inner->setAnchorPoint(KLPointZero);
                            holder->addChild(inner);
                            holder = inner;
                        }
                        // Two parts over (28..44)² on the screen: the red one is the one put behind.
                        auto part = [this](const KLRect& rect)
                        {
                            KLSprite* made = cell(rect);
                            made->setAnchorPoint(KLPointZero);
                            made->setScale(4.0f);
                            made->setPosition(KLPoint(20, 20));
                            return made;
                        };
                        KLSprite* front = part(kGreenCell);
                        KLSprite* back = part(kRedCell);
                        holder->addChild(front);
                        if (change.change == Change::SetZOrderOutsideThenReorderChildInside)
                        {
                            holder->addChild(back);
                        }
                        batches.first->addChild(character);
                        stage->visit();

                        character->retain();
                        character->removeFromParentAndCleanup(false);
                        if (drawnOutside)
                        {
                            plain->addChild(character);
                            stage->visit();
                        }
                        switch (change.change)
                        {
                        case Change::AddBehind:
                            holder->addChild(back, -1);
                            break;
                        case Change::AddThenSetZOrder:
                            holder->addChild(back);
                            back->setZOrder(-1);
                            break;
                        case Change::AddThenReorderChild:
                            holder->addChild(back);
                            holder->reorderChild(back, -1);
                            break;
                        case Change::SetZOrderOutsideThenReorderChildInside:
                            back->setZOrder(-1);
                            break;
                        }
                        character->removeFromParentAndCleanup(false);

                        KLSpriteBatchNode* target = intoTheOther ? batches.second : batches.first;
                        switch (join.join)
                        {
                        case Join::ToTheBatch:
                            target->addChild(character);
                            break;
                        case Join::OntoABatchedSprite:
                            hosts[intoTheOther ? 1 : 0]->addChild(character);
                            break;
                        case Join::ByAnExitCall:
                            leavers[intoTheOther ? 1 : 0]->atExit = [target, character]
                            { target->addChild(character); };
                            leavers[intoTheOther ? 1 : 0]->removeFromParent();
                            break;
                        }
                        ASSERT_EQ(character->getBatchNode(), target);
                        character->release();
                        if (change.change == Change::SetZOrderOutsideThenReorderChildInside)
                        {
                            holder->reorderChild(front, 1);
                        }

                        clear(kBlack);
                        stage->visit();
                        EXPECT_TRUE(pixelNear(36, 36, kGreen)) << "the part put behind is drawn in front";
                        back->setZOrder(2);
                        clear(kBlack);
                        stage->visit();
                        EXPECT_TRUE(pixelNear(36, 36, kRed)) << "the part brought to the front stays behind";
                        holder->reorderChild(back, -2);
                        clear(kBlack);
                        stage->visit();
                        EXPECT_TRUE(pixelNear(36, 36, kGreen)) << "the part sent to the back stays in front";
                    }
                }
            }
        }
    }
}

// A shield removed alone from the hero or the batch holding it, whose exit or clean-up puts the hero, or the
// shield itself, back into a batch meanwhile: the shield ends out of every batch, names none, and draws by itself
// on a plain layer; no quad of it stays at a batch's corner.
TEST_F(SpriteBatchNodeTest, ASpriteRemovedAloneLeavesTheBatchWhateverItsExitCallsPutBack)
{
    enum class Step
    {
        MoveTheHeroToAnotherBatch,
        PutTheShieldBack,
    };
    const struct
    {
        const char* name;
        bool onTheHero;
        bool atCleanup;
        Step step;
    } cases[] = {
        {"exit moves the hero to another batch", true, false, Step::MoveTheHeroToAnotherBatch},
        {"clean-up moves the hero to another batch", true, true, Step::MoveTheHeroToAnotherBatch},
        {"exit puts the shield back on the hero", true, false, Step::PutTheShieldBack},
        {"clean-up puts the shield back on the hero", true, true, Step::PutTheShieldBack},
        {"exit puts the shield back in the batch", false, false, Step::PutTheShieldBack},
        {"clean-up puts the shield back in the batch", false, true, Step::PutTheShieldBack},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TwoBatches batches(m_texture);
        KLNode* stage = batches.stage;
        KLSpriteBatchNode* first = batches.first;
        KLSpriteBatchNode* second = batches.second;
        KLNode* plain = KLNode::create();
        stage->addChild(plain);
        KLSprite* hero = cell(kBlueCell);
        hero->setPosition(KLPoint(40, 40));
        first->addChild(hero);
        auto* shield = new SteppingSprite();
        ASSERT_TRUE(shield->initWithTexture(m_texture, kRedCell));
        shield->autorelease();
        shield->retain();
        KLNode* parent = c.onTheHero ? static_cast<KLNode*>(hero) : first;
        parent->addChild(shield);
        std::function<void()> step = [parent, shield] { moveTo(shield, parent); };
        if (c.step == Step::MoveTheHeroToAnotherBatch)
        {
            step = [hero, second] { moveTo(hero, second); };
        }
        (c.atCleanup ? shield->atCleanup : shield->atExit) = step;

        parent->removeChild(shield, true);

        EXPECT_EQ(shield->getParent(), nullptr);
        EXPECT_EQ(shield->getBatchNode(), nullptr);
        EXPECT_EQ(shield->getTextureAtlas(), nullptr);
        EXPECT_EQ(shield->getAtlasIndex(), KLSpriteIndexNotInitialized);
        KLSpriteBatchNode* herosBatch = c.step == Step::MoveTheHeroToAnotherBatch ? second : first;
        EXPECT_EQ(hero->getParent(), herosBatch);
        for (KLSpriteBatchNode* batch : {first, second})
        {
            const std::vector<KLSprite*> held = descendants(batch);
            EXPECT_EQ(held, batch == herosBatch ? std::vector<KLSprite*>{hero} : std::vector<KLSprite*>{});
            EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), held.size());
        }
        clear(kBlack);
        stage->visit();
        EXPECT_TRUE(pixelNear(2, 2, kBlack)) << "a quad of the shield at a batch's corner";
        EXPECT_TRUE(pixelNear(40, 40, kBlue));

        // On a plain layer the shield draws itself.
        shield->setPosition(KLPoint(16, 48));
        plain->addChild(shield);
        clear(kBlack);
        stage->visit();
        EXPECT_TRUE(pixelNear(16, 48, kRed));

        shield->release();
    }
}

// A batch emptied while its leaving sprites' exit calls move a sprite into a second batch, and then empty the first
// batch again or move another sprite back into it, to leave in a later round: the moved sprite stays in the second
// batch at its own place, its quad follows it there and goes with it when it is removed.
TEST_F(SpriteBatchNodeTest, ASpriteMovedIntoAnotherBatchAsItsBatchIsEmptiedLivesThere)
{
    const struct
    {
        const char* name;
        bool emptiedAgain;
    } cases[] = {
        {"the first batch emptied again", true},
        {"a sprite moved back into the first batch", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TwoBatches batches(m_texture);
        KLNode* stage = batches.stage;
        KLSpriteBatchNode* first = batches.first;
        KLSpriteBatchNode* second = batches.second;
        auto* a = new SteppingSprite();
        auto* b = new SteppingSprite();
        for (SteppingSprite* sprite : {a, b})
        {
            ASSERT_TRUE(sprite->initWithTexture(m_texture, kRedCell));
            sprite->autorelease();
            first->addChild(sprite);
        }
        KLSprite* moved = cell(kGreenCell);
        moved->setPosition(KLPoint(16, 16));
        first->addChild(moved);
        if (c.emptiedAgain)
        {
            a->atExit = [moved, second] { moveTo(moved, second); };
            b->atExit = [first] { first->removeAllChildren(); };
        }
        else
        {
            b->atExit = [a, moved, first, second]
            {
                moveTo(moved, second);
                moveTo(a, first);
            };
        }

        first->removeAllChildren();

        EXPECT_EQ(moved->getParent(), second);
        EXPECT_EQ(moved->getBatchNode(), second);
        EXPECT_EQ(moved->getAtlasIndex(), 0u);
        EXPECT_EQ(descendants(second), std::vector<KLSprite*>{moved});
        EXPECT_TRUE(descendants(first).empty());
        EXPECT_EQ(first->getTextureAtlas()->getTotalQuads(), 0u);
        moved->setPosition(KLPoint(48, 48));
        clear(kBlack);
        stage->visit();
        EXPECT_TRUE(pixelNear(48, 48, kGreen));
        EXPECT_TRUE(pixelNear(2, 2, kBlack)) << "a quad of the moved sprite that no longer follows it";

        second->removeChild(moved, true);
        EXPECT_EQ(second->getTextureAtlas()->getTotalQuads(), 0u);
        clear(kBlack);
        stage->visit();
        EXPECT_TRUE(pixelNear(48, 48, kBlack)) << "the removed sprite's quad stayed";
        EXPECT_TRUE(pixelNear(2, 2, kBlack)) << "the removed sprite's quad stayed";
    }
}

// A sprite emptied while one of its leaving children moves it into another batch: it takes there only the children
// it still has, each of which leaves that batch again as the emptying lets it go, so the batch holds the sprite
// alone. A child let go already is no reason to refuse the sprite, whatever its texture; one put back on the sprite
// first goes there once, and leaves again.
TEST_F(SpriteBatchNodeTest, ASpriteMovedIntoAnotherBatchAsItIsEmptiedTakesNoneOfItsChildrenThere)
{
    const struct
    {
        const char* name;
        bool batched;
        bool byTheLastChild;
        bool firstChildPutBack;
    } cases[] = {
        {"batched, moved by the first child", true, false, false},
        {"batched, moved by the last child", true, true, false},
        {"batched, moved by the last child after it put the first back", true, true, true},
        // The first child shows the white texture.
        {"drawing itself, moved by the last child", false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TwoBatches batches(m_texture);
        KLNode* stage = batches.stage;
        KLSpriteBatchNode* first = batches.first;
        KLSpriteBatchNode* second = batches.second;
        KLSprite* hero = cell(kBlueCell);
        hero->setPosition(KLPoint(40, 40));
        (c.batched ? first : stage)->addChild(hero);
        const std::vector<SteppingSprite*> children = {addSteppingChild(hero, c.batched ? m_texture : nullptr),
                                                       addSteppingChild(hero, m_texture)};
        children[c.byTheLastChild ? 1 : 0]->atExit = [hero, second, first = children[0], putBack = c.firstChildPutBack]
        {
            if (putBack)
            {
                hero->addChild(first);
            }
            moveTo(hero, second);
        };

        hero->removeAllChildren();

        EXPECT_EQ(hero->getParent(), second);
        EXPECT_EQ(descendants(second), std::vector<KLSprite*>{hero});
        EXPECT_EQ(second->getTextureAtlas()->getTotalQuads(), 1u);
        EXPECT_TRUE(descendants(first).empty());
        for (SteppingSprite* child : children)
        {
            EXPECT_EQ(child->getParent(), nullptr);
            EXPECT_EQ(child->getBatchNode(), nullptr);
        }
        clear(kBlack);
        stage->visit();
        EXPECT_TRUE(pixelNear(40, 40, kBlue));
        EXPECT_TRUE(pixelNear(2, 2, kBlack)) << "a quad of a child that left";
    }
}

// A batched sprite emptied while a leaving child puts a sibling let go already back into the batch, on its own or
// onto a sprite there, and then takes the emptied sprite out of the batch, moves it into another batch, empties it
// again or asks it to remove the sibling: the sibling keeps its quad where it went, and each batch holds exactly the
// sprites below it.
TEST_F(SpriteBatchNodeTest, ASiblingPutBackAsItsParentIsEmptiedKeepsItsQuadWhateverTheParentDoesNext)
{
    enum class Then
    {
        Leaves,
        MovesToAnotherBatch,
        IsEmptiedAgain,
        RemovesIt,
    };
    const struct
    {
        const char* name;
        bool ontoASprite;
        Then then;
    } cases[] = {
        {"into the batch, the parent leaves", false, Then::Leaves},
        {"into the batch, the parent moves", false, Then::MovesToAnotherBatch},
        {"into the batch, the parent is emptied again", false, Then::IsEmptiedAgain},
        {"into the batch, the parent is asked to remove it", false, Then::RemovesIt},
        {"onto a sprite, the parent leaves", true, Then::Leaves},
        {"onto a sprite, the parent moves", true, Then::MovesToAnotherBatch},
        {"onto a sprite, the parent is emptied again", true, Then::IsEmptiedAgain},
        {"onto a sprite, the parent is asked to remove it", true, Then::RemovesIt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TwoBatches batches(m_texture);
        KLNode* stage = batches.stage;
        KLSpriteBatchNode* first = batches.first;
        KLSpriteBatchNode* second = batches.second;
        KLSprite* stays = cell(kGreenCell);
        // Its space is the screen's.
        stays->setAnchorPoint(KLPointZero);
        first->addChild(stays);
        KLSprite* hero = cell(kBlueCell);
        hero->setPosition(KLPoint(40, 40));
        first->addChild(hero);
        SteppingSprite* sibling = addSteppingChild(hero, m_texture);
        SteppingSprite* putsBack = addSteppingChild(hero, m_texture);
        sibling->setPosition(KLPoint(16, 16));
        KLNode* target = c.ontoASprite ? static_cast<KLNode*>(stays) : first;
        const Then then = c.then;
        putsBack->atExit = [sibling, target, hero, second, then]
        {
            target->addChild(sibling);
            switch (then)
            {
            case Then::Leaves:
                hero->removeFromParent();
                break;
            case Then::MovesToAnotherBatch:
                moveTo(hero, second);
                break;
            case Then::IsEmptiedAgain:
                hero->removeAllChildren();
                break;
            case Then::RemovesIt:
                hero->removeChild(sibling, true);
                break;
            }
        };

        hero->removeAllChildren();

        EXPECT_EQ(sibling->getParent(), target);
        EXPECT_EQ(sibling->getBatchNode(), first);
        EXPECT_TRUE(holdsTheSpritesBelowIt(first));
        EXPECT_TRUE(holdsTheSpritesBelowIt(second));
        clear(kBlack);
        stage->visit();
        EXPECT_TRUE(pixelNear(16, 16, kRed)) << "the sibling put back is not drawn";
    }
}

// A sprite emptied, or a batch emptied and refilled, while a leaving child moves a sibling let go already onto a sprite
// of another batch, moves that sprite and draws the stage: the first batch draws before the other, yet the sibling's
// quad follows its new parent there, then and afterwards.
TEST_F(SpriteBatchNodeTest, ASiblingMovedOntoAMovingSpriteIsDrawnWhereThatSpriteWent)
{
    for (const bool batchEmptied : {false, true})
    {
        SCOPED_TRACE(batchEmptied ? "the batch emptied" : "a batched sprite emptied");
        TwoBatches batches(m_texture);
        KLNode* stage = batches.stage;
        KLSpriteBatchNode* first = batches.first;
        KLSprite* holder = cell(kBlueCell);
        holder->setAnchorPoint(KLPointZero);
        holder->setPosition(KLPoint(8, 8));
        batches.second->addChild(holder);
        KLNode* emptied = first;
        if (!batchEmptied)
        {
            emptied = cell(kBlueCell);
            emptied->setPosition(KLPoint(40, 40));
            first->addChild(emptied);
        }
        SteppingSprite* sibling = addSteppingChild(emptied, m_texture);
        SteppingSprite* mover = addSteppingChild(emptied, m_texture);
        stage->visit();
        KLSprite* refill = cell(kGreenCell);
        mover->atExit = [this, stage, first, holder, sibling, refill, batchEmptied]
        {
            moveTo(sibling, holder);
            sibling->setPosition(KLPoint(2, 2));
            holder->setPosition(KLPoint(48, 8));
            if (batchEmptied)
            {
                // Something for the first batch to draw.
                first->addChild(refill);
            }
            clear(kBlack);
            stage->visit();
        };

        emptied->removeAllChildren();

        EXPECT_TRUE(pixelNear(50, 10, kRed)) << "the sibling is not where its parent went";
        EXPECT_TRUE(pixelNear(10, 10, kBlack)) << "the sibling is where its parent was";
        clear(kBlack);
        stage->visit();
        EXPECT_TRUE(pixelNear(50, 10, kRed)) << "the sibling is not where its parent went";
        EXPECT_TRUE(pixelNear(10, 10, kBlack)) << "the sibling is where its parent was";
    }
}

// A small world on a running stage: two batches and a plain layer, and sprites of one texture among them whose
// exit and clean-up calls take ordinary steps of a game (a sprite removed, a sprite moved into a container, a
// container emptied) and draw the stage. The steps come from a seeded generator, so a run is the same each time.
class SteppingWorld
{
public:
    SteppingWorld(KLTexture2D* texture, unsigned int seed) : m_random(seed), m_draws(~seed)
    {
        m_stage = KLNode::create();
        m_stage->retain();
        m_stage->onEnter();
        for (int i = 0; i < 2; ++i)
        {
            KLSpriteBatchNode* batch = KLSpriteBatchNode::createWithTexture(texture);
            m_stage->addChild(batch);
            m_batches.push_back(batch);
            m_containers.push_back(batch);
        }
        KLNode* layer = KLNode::create();
        m_stage->addChild(layer);
        m_containers.push_back(layer);
        for (unsigned int i = 0; i < kSprites; ++i)
        {
            auto* sprite = new SteppingSprite();
            sprite->initWithTexture(texture, i % 2 == 0 ? kRedCell : kGreenCell);
            sprite->setPosition(KLPoint(static_cast<float>(8 * i), static_cast<float>(4 * i)));
            pick(m_containers)->addChild(sprite);
            m_sprites.push_back(sprite);
            m_containers.push_back(sprite);
            arm(sprite);
        }
    }

    ~SteppingWorld()
    {
        for (SteppingSprite* sprite : m_sprites)
        {
            sprite->atExit = nullptr;
            sprite->atCleanup = nullptr;
        }
        m_stage->onExit();
        for (SteppingSprite* sprite : m_sprites)
        {
            sprite->release();
        }
        m_stage->release();
    }

    // A step of the game, whose exit and clean-up calls take a few more.
    void step()
    {
        m_stepsLeft = 4;
        takeStep();
        m_stage->visit();
    }

    // What breaks "each batch holds exactly the sprites below it, in atlas order, and a sprite below no batch names
    // none"; empty when nothing does.
    std::string unsoundness() const
    {
        std::string found;
        std::set<const KLSprite*> batched;
        for (unsigned int b = 0; b < m_batches.size(); ++b)
        {
            KLSpriteBatchNode* batch = m_batches[b];
            std::vector<const KLSprite*> below;
            collectSpritesBelow(batch, below);
            std::vector<const KLSprite*> held;
            KLObject* object = nullptr;
            KLARRAY_FOREACH(batch->getDescendants(), object)
            {
                KLSprite* sprite = static_cast<KLSprite*>(object);
                if (sprite->getBatchNode() != batch || sprite->getAtlasIndex() != held.size())
                {
                    found += "; batch " + std::to_string(b) + " holds " + name(sprite) + " at " +
                             std::to_string(held.size()) + ", which names another batch or place";
                }
                held.push_back(sprite);
            }
            if (batch->getTextureAtlas()->getTotalQuads() != held.size())
            {
                found += "; batch " + std::to_string(b) + " has " +
                         std::to_string(batch->getTextureAtlas()->getTotalQuads()) + " quads for " +
                         std::to_string(held.size()) + " sprites";
            }
            std::sort(held.begin(), held.end());
            std::sort(below.begin(), below.end());
            if (held != below)
            {
                found +=
                    "; batch " + std::to_string(b) + " holds " + names(held) + " but has " + names(below) + " below it";
            }
            batched.insert(below.begin(), below.end());
        }
        for (SteppingSprite* sprite : m_sprites)
        {
            if (batched.count(sprite) == 0 && sprite->getBatchNode() != nullptr)
            {
                found += "; " + name(sprite) + " is below no batch and names one";
            }
        }
        return found;
    }

private:
    static constexpr unsigned int kSprites = 8;

    template <class T> T* pick(const std::vector<T*>& from) { return from[m_random() % from.size()]; }

    void takeStep()
    {
        switch (m_random() % 3)
        {
        case 0:
            pick(m_sprites)->removeFromParentAndCleanup(m_random() % 2 == 0);
            break;
        case 1:
            pick(m_containers)->removeAllChildrenWithCleanup(m_random() % 2 == 0);
            break;
        default:
        {
            KLNode* sprite = pick(m_sprites);
            moveTo(sprite, pick(m_containers));
            break;
        }
        }
    }

    void arm(SteppingSprite* sprite)
    {
        sprite->atExit = [this, sprite]
        {
            takeStepWhileLeaving();
            arm(sprite);
        };
        sprite->atCleanup = [this, sprite]
        {
            takeStepWhileLeaving();
            arm(sprite);
        };
    }

    // The step, and a draw of the stage half of the time (a snapshot of what is leaving, a draw forced to measure
    // it), from a generator of their own, so that the steps are those the seed gave before draws were taken.
    void takeStepWhileLeaving()
    {
        if (m_stepsLeft > 0 && m_random() % 2 == 0)
        {
            --m_stepsLeft;
            takeStep();
        }
        if (m_draws() % 2 == 0)
        {
            m_stage->visit();
        }
    }

    std::string name(const KLSprite* sprite) const
    {
        const auto at = std::find(m_sprites.begin(), m_sprites.end(), sprite);
        return "sprite " + std::to_string(at - m_sprites.begin());
    }

    std::string names(const std::vector<const KLSprite*>& sprites) const
    {
        std::string list = "{";
        for (const KLSprite* sprite : sprites)
        {
            list += " " + name(sprite);
        }
        return list + " }";
    }

    std::mt19937 m_random;
    std::mt19937 m_draws;
    KLNode* m_stage = nullptr;
    std::vector<KLSpriteBatchNode*> m_batches;
    std::vector<KLNode*> m_containers;
    std::vector<SteppingSprite*> m_sprites;
    int m_stepsLeft = 0;
};

// 1000 worlds of 6 steps each: after every step, whatever the exit and clean-up calls moved or drew, the batches are
// sound.
TEST_F(SpriteBatchNodeTest, EachBatchHoldsTheSpritesBelowItWhateverTheExitCallsMove)
{
    for (unsigned int seed = 1; seed <= 1000; ++seed)
    {
        {
            SteppingWorld world(m_texture, seed);
            for (int step = 0; step < 6; ++step)
            {
                world.step();
                const std::string unsound = world.unsoundness();
                if (!unsound.empty())
                {
                    ADD_FAILURE() << "seed " << seed << ", after step " << step << unsound;
                    break;
                }
            }
        }
        KLPoolManager::sharedPoolManager()->pop();
    }
}

} // namespace
