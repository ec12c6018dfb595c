/*
 * Tests KLParticleSystemQuad: the index and quad buffers it builds, how a particle's size,
 * rotation and colour become quad corners and colours, and how changing the budget or the texture
 * keeps those buffers right. Other tests batch a system into a KLParticleBatchNode, where it
 * writes into the batch's atlas at its atlas index, and check that it draws on its own again once
 * it leaves the batch or the batch goes. The rendering tests clear the frame, visit a node and
 * sample pixels with pixelNear. Runs from the fixture plist are seeded with srand(3), and one
 * second of emission then gives five particles.
 */
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLWeakRef.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/particle_nodes/KLParticleBatchNode.h"
#include "kiln/particle_nodes/KLParticleSystemQuad.h"
#include "kiln/platform/KLImage.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

std::string fixture(const char* name)
{
    // Plain concatenation, so ORLUNE_FIXTURES must end in a path separator for the result to name
    // a file in the particles directory.
    return std::string(ORLUNE_FIXTURES) + "particles/" + name;
}

// slots exposes m_pParticles so tests can set a particle's size, position, life and atlas index
// directly.
class ProbeQuad : public KLParticleSystemQuad
{
public:
    // The system is returned autoreleased, and it is returned even if init fails, with only the
    // EXPECT reporting the failure.
    static ProbeQuad* create(unsigned int total)
    {
        ProbeQuad* system = new ProbeQuad();
        EXPECT_TRUE(system->initWithTotalParticles(total));
        system->autorelease();
        return system;
    }
    tKLParticle* slots() { return m_pParticles; }
};

class ParticleSystemQuadTest : public TextureGLTest
{
protected:
    static tKLParticle particleAt(float size, float rotation, klColor4F color)
    {
        // Fields not set below are zeroed by p{}, so the particle sits at (0, 0) and the test's
        // position argument alone places the quad.
        tKLParticle p{};
        p.size = size;
        p.rotation = rotation;
        p.color = color;
        p.timeToLive = 1;
        return p;
    }
};

TEST_F(ParticleSystemQuadTest, IndicesMakeTwoTrianglesPerQuad)
{
    ProbeQuad* system = ProbeQuad::create(3);
    // Quad i uses vertices 4i..4i+3 in the order 0,1,2,3,2,1; three quads give 18 indices, for
    // example quad 2 gives 8,9,10,11,10,9.
    const std::vector<GLushort> indices(system->getIndices(), system->getIndices() + 18);
    EXPECT_EQ(indices, (std::vector<GLushort>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9}));
    EXPECT_NE(system->getVAOName(), 0u);
    // Quads past what 16-bit indices reach are refused.
    KLParticleSystemQuad* tooMany = new KLParticleSystemQuad();
    // tooMany was never autoreleased, so the direct release below is its only owner letting go.
    EXPECT_FALSE(tooMany->initWithTotalParticles(kKLTextureAtlasMaxQuads + 1));
    tooMany->release();
}

TEST_F(ParticleSystemQuadTest, QuadCornersAndColours)
{
    ProbeQuad* system = ProbeQuad::create(1);
    tKLParticle p = particleAt(10, 0, klColor4FMake(1, 0.5f, 0, 0.5f));
    // Size 10 at (100, 50) puts each corner 5 out from the centre: bl (95, 45), tr (105, 55).
    // Colour 0.5 becomes 127, since 0.5 × 255 = 127.5 is truncated.
    system->updateQuadWithParticle(&p, KLPoint(100, 50));
    const klV3F_C4B_T2F_Quad& q = system->getQuads()[0];
    EXPECT_EQ(q.bl.vertices.x, 95);
    EXPECT_EQ(q.bl.vertices.y, 45);
    EXPECT_EQ(q.tr.vertices.x, 105);
    EXPECT_EQ(q.tr.vertices.y, 55);
    EXPECT_EQ(q.tl.colors.r, 255);
    EXPECT_EQ(q.tl.colors.g, 127);
    EXPECT_EQ(q.tl.colors.a, 127);

    // With opacityModifyRGB set, red, green and blue are multiplied by alpha first: g = 0.5 × 0.5
    // × 255 = 63.75, stored as 63.
    system->setOpacityModifyRGB(true);
    system->updateQuadWithParticle(&p, KLPoint(100, 50));
    EXPECT_EQ(q.br.colors.r, 127);
    EXPECT_EQ(q.br.colors.g, 63);
    EXPECT_EQ(q.br.colors.b, 0);
    EXPECT_EQ(q.br.colors.a, 127);

    // A quarter turn clockwise: the top-left corner goes to the top right.
    p.rotation = 90;
    system->updateQuadWithParticle(&p, KLPoint(100, 50));
    EXPECT_NEAR(q.tl.vertices.x, 105, 1e-4);
    EXPECT_NEAR(q.tl.vertices.y, 55, 1e-4);
    EXPECT_NEAR(q.bl.vertices.x, 95, 1e-4);
    EXPECT_NEAR(q.bl.vertices.y, 55, 1e-4);

    // Colours that drifted out of range clamp instead of wrapping.
    tKLParticle drifted = particleAt(2, 0, klColor4FMake(1.2f, -0.1f, 0.5f, -0.01f));
    system->setOpacityModifyRGB(false);
    // 1.2 clamps to 255, and -0.1 and -0.01 both clamp to 0, rather than wrapping round as bytes.
    system->updateQuadWithParticle(&drifted, KLPoint(0, 0));
    EXPECT_EQ(q.tl.colors.r, 255);
    EXPECT_EQ(q.tl.colors.g, 0);
    EXPECT_EQ(q.tl.colors.a, 0);
}

TEST_F(ParticleSystemQuadTest, TotalParticlesGrowsOrOnlyChangesTheCount)
{
    ProbeQuad* system = ProbeQuad::create(4);
    system->setLife(10);
    ASSERT_TRUE(system->addParticle());
    // Shrinking within the allocation only lowers the count and resets every particle, which is
    // why the live one's timeToLive reads 0.
    system->setTotalParticles(2);
    EXPECT_EQ(system->getTotalParticles(), 2u);
    EXPECT_EQ(system->getAllocatedParticles(), 4u);
    EXPECT_EQ(system->slots()[0].timeToLive, 0.0f) << "reset";

    // Growing past the 4 allocated reallocates to 6 and rebuilds the indices; index 35 is the last
    // of quad 5, 4 × 5 + 1 = 21.
    system->setTotalParticles(6);
    EXPECT_EQ(system->getTotalParticles(), 6u);
    EXPECT_EQ(system->getAllocatedParticles(), 6u);
    EXPECT_EQ(system->getIndices()[35], 21u);
    // A budget above kKLTextureAtlasMaxQuads is refused, and the allocation stays at 6.
    system->setTotalParticles(kKLTextureAtlasMaxQuads + 1);
    EXPECT_EQ(system->getAllocatedParticles(), 6u);
}

TEST_F(ParticleSystemQuadTest, SameTextureNameOnlyRecomputesTexCoords)
{
    KLImage* image = solidImage(8, 4, {255, 255, 255, 255});
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addUIImage(image, "particle-strip");
    image->release();
    ProbeQuad* system = ProbeQuad::create(2);
    system->setTexture(texture);
    EXPECT_EQ(system->getQuads()[1].tr.texCoords.u, 1.0f);
    system->setBlendFunc(_klBlendFunc{GL_SRC_ALPHA, GL_ONE});
    // Same texture again: only the texture coordinates change, here to u 4/8 = 0.5 through 1,
    // while the additive blend set above survives.
    system->setTextureWithRect(texture, KLRect(4, 0, 4, 4));
    EXPECT_EQ(system->getQuads()[1].tl.texCoords.u, 0.5f);
    EXPECT_EQ(system->getQuads()[1].tr.texCoords.u, 1.0f);
    EXPECT_TRUE(system->isBlendAdditive()) << "the blend was not recomputed";
}

// A budget raised after the texture was set keeps the texture on every quad: the fixture's particles, 16 points wide
// at the emitter (32, 32), show a texture red on its left half and white on its right, and a texture rectangle
// given by hand stays too.
TEST_F(ParticleSystemQuadTest, AGrownBudgetKeepsItsTextureCoordinates)
{
    unsigned char halves[] = {255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    KLImage* image = new KLImage();
    ASSERT_TRUE(image->initWithRawData(halves, sizeof halves, 2, 2, 8));
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addUIImage(image, "particle-halves");
    image->release();
    KLParticleSystemQuad* system = KLParticleSystemQuad::create(fixture("gravity.plist").c_str());
    ASSERT_NE(system, nullptr);
    system->setTexture(texture);
    // Each particle then spans 8 points either side of (32, 32), so x 26 falls in the texture's
    // left half and x 38 in its right half.
    system->setStartSize(16);
    system->setEndSize(16);
    system->setTotalParticles(20);
    KLNode* stage = new KLNode();
    // The stage is entered before the system is added, so the scheduler's update below steps the
    // system.
    stage->onEnter();
    stage->addChild(system);
    srand(3);
    KLDirector::sharedDirector()->getScheduler()->update(1.0f);
    ASSERT_EQ(system->getParticleCount(), 5u);
    clear({0, 0, 0, 255});
    stage->visit();
    EXPECT_TRUE(pixelNear(26, 32, {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(38, 32, {255, 255, 255, 255}));

    // The rectangle (1, 0, 1, 2) gives u from 0.5 to 1 and v from 0 to 1, and all 30 quads,
    // including the 10 added by the growth, must carry it.
    system->setTextureWithRect(texture, KLRect(1, 0, 1, 2));
    system->setTotalParticles(30);
    for (unsigned int i = 0; i < 30; ++i)
    {
        const klV3F_C4B_T2F_Quad& q = system->getQuads()[i];
        EXPECT_EQ(q.tl.texCoords.u, 0.5f) << i;
        EXPECT_EQ(q.br.texCoords.u, 1.0f) << i;
        EXPECT_EQ(q.br.texCoords.v, 1.0f) << i;
    }
    // The stage leaves and is cleaned up before its last release, matching the onEnter above.
    stage->onExit();
    stage->cleanup();
    stage->release();
}

// A seeded run from the fixture draws its particles where the emitter is.
TEST_F(ParticleSystemQuadTest, DrawsLiveParticlesHeadless)
{
    KLParticleSystemQuad* system = KLParticleSystemQuad::create(fixture("gravity.plist").c_str());
    ASSERT_NE(system, nullptr);
    srand(3);
    // Stepped directly rather than through the scheduler, since the system is in no entered node.
    system->update(1.0f);
    ASSERT_EQ(system->getParticleCount(), 5u);
    EXPECT_EQ(system->getParticleIdx(), 5u);
    clear({0, 0, 0, 255});
    system->visit();
    EXPECT_TRUE(pixelNear(32, 32, {255, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(30, 30, {255, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(36, 36, {0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(5, 5, {0, 0, 0, 255}));

    // Without a texture nothing is drawn.
    clear({0, 0, 0, 255});
    // The system was drawing with the texture its plist gave it; without one, the frame stays
    // black.
    system->setTexture(nullptr);
    system->visit();
    EXPECT_TRUE(pixelNear(32, 32, {0, 0, 0, 255}));
}

// The system's quads start at atlas index 2. Every particle first writes its quad; then the
// middle one dies: its quad is hidden, the last particle takes its record but keeps drawing
// into its own quad, and the next particle born reuses the hidden one.
TEST_F(ParticleSystemQuadTest, BatchedSystemWritesIntoTheBatchAtlas)
{
    KLImage* image = solidImage(4, 4, {255, 255, 255, 255});
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addUIImage(image, "particle-batch");
    image->release();
    KLParticleBatchNode* batch = KLParticleBatchNode::createWithTexture(texture, 8);
    ASSERT_NE(batch, nullptr);
    ProbeQuad* system = ProbeQuad::create(3);
    system->setTexture(texture);
    // With atlas index 2, the system's three particles write atlas quads 2 to 4, each at 2 plus
    // its own atlas index.
    system->setPositionType(kKLPositionTypeGrouped);
    system->setAtlasIndex(2);
    system->setBatchNode(batch);
    // Inside a batch the system keeps no quads or VAO of its own; its quads were copied into the
    // batch's atlas, which is why atlas quad 4 already has u = 1.
    EXPECT_EQ(system->getQuads(), nullptr);
    EXPECT_EQ(system->getVAOName(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[4].tr.texCoords.u, 1.0f) << "quads copied in";

    system->setLife(10);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(system->addParticle());
        // Size 2 puts tr.x at pos.x + 1, giving 1, 11 and 21 for the three particles.
        system->slots()[i].size = 2;
        system->slots()[i].pos = KLPoint(static_cast<float>(10 * i), 0);
    }
    // A life of 0.15 survives the first 0.1 step and ends in the second.
    system->slots()[1].timeToLive = 0.15f;
    const klV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 3u);
    EXPECT_EQ(quads[2].tr.vertices.x, 1.0f);
    EXPECT_EQ(quads[3].tr.vertices.x, 11.0f);
    EXPECT_EQ(quads[4].tr.vertices.x, 21.0f);

    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 2u);
    EXPECT_EQ(quads[2].tr.vertices.x, 1.0f);
    for (const klV3F_C4B_T2F* corner : {&quads[3].tl, &quads[3].bl, &quads[3].tr, &quads[3].br})
    {
        EXPECT_EQ(corner->vertices.x, 0.0f) << "the dead particle's quad is hidden";
        EXPECT_EQ(corner->vertices.y, 0.0f);
    }
    EXPECT_EQ(quads[4].tr.vertices.x, 21.0f) << "the moved particle still draws into its own quad";
    // The last particle's record now fills slot 1 but keeps atlas index 2 (quad 4), while slot 2
    // holds atlas index 1, the hidden quad 3.
    EXPECT_EQ(system->slots()[1].pos.x, 20.0f);
    EXPECT_EQ(system->slots()[1].atlasIndex, 2u);
    EXPECT_EQ(system->slots()[2].atlasIndex, 1u);

    // The newborn takes slot 2 and so atlas index 1, which is quad 2 + 1 = 3, and tr.x becomes 30
    // + 1 = 31.
    ASSERT_TRUE(system->addParticle());
    system->slots()[2].size = 2;
    system->slots()[2].pos = KLPoint(30, 0);
    system->update(0.1f);
    EXPECT_EQ(quads[3].tr.vertices.x, 31.0f) << "the newborn takes the freed quad";
    EXPECT_EQ(quads[4].tr.vertices.x, 21.0f);

    // Leaving the batch rebuilds the system's own quads and VAO and keeps the texture.
    system->setBatchNode(nullptr);
    ASSERT_NE(system->getQuads(), nullptr);
    EXPECT_NE(system->getVAOName(), 0u);
    EXPECT_EQ(system->getTexture(), texture);
}

// Hiding a quad moves its four corners to (0, 0) and touches nothing else; an index past the
// atlas is ignored.
TEST_F(ParticleSystemQuadTest, DisableParticleCollapsesOnlyThatQuad)
{
    KLImage* image = solidImage(4, 4, {255, 255, 255, 255});
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addUIImage(image, "particle-disable");
    image->release();
    KLParticleBatchNode* batch = KLParticleBatchNode::createWithTexture(texture, 4);
    ASSERT_NE(batch, nullptr);
    KLTextureAtlas* atlas = batch->getTextureAtlas();
    ASSERT_EQ(atlas->getCapacity(), 4u);
    klV3F_C4B_T2F_Quad* quads = atlas->getQuads();
    auto corners = [](klV3F_C4B_T2F_Quad& q) { return std::vector<klV3F_C4B_T2F*>{&q.tl, &q.bl, &q.tr, &q.br}; };
    // Gives each corner distinct values: corner n of quad i has x = 10(i + 1) + n and y = 20 + n,
    // so quad 2's first corner sits at (31, 21).
    for (unsigned int i = 0; i < 4; ++i)
    {
        float n = 1;
        for (klV3F_C4B_T2F* v : corners(quads[i]))
        {
            v->vertices = klVertex3F{10.0f * static_cast<float>(i + 1) + n, 20.0f + n, 3.0f};
            v->colors = klColor4B{1, 2, 3, 4};
            v->texCoords = klTex2F{0.25f * n, 0.5f};
            ++n;
        }
    }
    std::vector<klV3F_C4B_T2F_Quad> before(quads, quads + 4);

    batch->disableParticle(2);
    // With a capacity of 4, index 4 is already one past the last quad, so it is ignored just like
    // 1000.
    batch->disableParticle(4);
    batch->disableParticle(1000);
    for (unsigned int i = 0; i < 4; ++i)
    {
        const std::vector<klV3F_C4B_T2F*> now = corners(quads[i]);
        const std::vector<klV3F_C4B_T2F*> was = corners(before[i]);
        for (std::size_t c = 0; c < 4; ++c)
        {
            SCOPED_TRACE(::testing::Message() << "quad " << i << " corner " << c);
            // Only quad 2's x and y drop to 0; z, colour and texture coordinates keep their old
            // values.
            EXPECT_EQ(now[c]->vertices.x, i == 2 ? 0.0f : was[c]->vertices.x);
            EXPECT_EQ(now[c]->vertices.y, i == 2 ? 0.0f : was[c]->vertices.y);
            EXPECT_EQ(now[c]->vertices.z, was[c]->vertices.z);
            EXPECT_EQ(now[c]->colors.a, was[c]->colors.a);
            EXPECT_EQ(now[c]->texCoords.u, was[c]->texCoords.u);
            EXPECT_EQ(now[c]->texCoords.v, was[c]->texCoords.v);
        }
    }
}

// A batch node is kept unretained and goes without telling its systems; once it has gone, a
// system draws on its own. The fixture's particles stand still at the emitter, (32, 32).
class BatchGoneTest : public ParticleSystemQuadTest
{
protected:
    void TearDown() override
    {
        // A test that has already released a level sets its pointer to null, so only levels still
        // held are exited and released here.
        for (KLNode* level : {oldLevel, newLevel})
        {
            if (level != nullptr)
            {
                level->onExit();
                level->release();
            }
        }
        ParticleSystemQuadTest::TearDown();
    }

    // A running level with a batch of the fixture's texture, at the end of a frame (nothing
    // waits in the pool).
    void enterLevelWithBatch()
    {
        oldLevel = new KLNode();
        oldLevel->onEnter();
        batch = new KLParticleBatchNode();
        KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage(fixture("spark.png").c_str());
        ASSERT_TRUE(batch->initWithTexture(texture, 10));
        oldLevel->addChild(batch);
        // After this release the level holds the only reference to the batch, and the pop empties
        // the pool, so nothing waiting there keeps the batch alive.
        batch->release();
        KLPoolManager::sharedPoolManager()->pop();
    }

    static void tick(float dt) { KLDirector::sharedDirector()->getScheduler()->update(dt); }

    bool drawsAtTheEmitter(KLNode* level)
    {
        clear({0, 0, 0, 255});
        level->visit();
        // True only when the emitter pixel is white and a far corner stays black.
        return pixelNear(32, 32, {255, 255, 255, 255}) && pixelNear(5, 5, {0, 0, 0, 255});
    }

    KLNode* oldLevel = nullptr;
    KLNode* newLevel = nullptr;
    KLParticleBatchNode* batch = nullptr;
};

// A pooled effect, made inside its batch (so without a texture of its own), outlives the level
// and its batch, and is detached before the next level.
TEST_F(BatchGoneTest, PooledEffectDetachedAfterItsBatchWentDrawsOnItsOwn)
{
    enterLevelWithBatch();
    KLParticleSystemQuad* effect = new KLParticleSystemQuad(); // the pool's reference
    // The batch is set before init, so init gives the effect no texture of its own.
    effect->setBatchNode(batch);
    ASSERT_TRUE(effect->initWithFile(fixture("gravity.plist").c_str()));
    EXPECT_EQ(effect->getTexture(), nullptr) << "a batched system draws with its batch's texture";
    oldLevel->addChild(effect);
    srand(3);
    tick(1.0f);
    ASSERT_EQ(effect->getParticleCount(), 5u);

    const KLWeakRef<KLParticleBatchNode> batchRef(batch);
    effect->removeFromParentAndCleanup(false);
    oldLevel->onExit();
    // Releasing the level destroys the batch, its only holder, and the weak reference and the
    // effect both report it gone.
    oldLevel->release();
    oldLevel = nullptr;
    ASSERT_EQ(batchRef.get(), nullptr);
    EXPECT_EQ(effect->getBatchNode(), nullptr);

    // Detaching again, with no batch left, still rebuilds the effect's own quads, VAO and texture.
    effect->setBatchNode(nullptr);
    ASSERT_NE(effect->getQuads(), nullptr);
    EXPECT_NE(effect->getVAOName(), 0u);
    EXPECT_NE(effect->getTexture(), nullptr);
    newLevel = new KLNode();
    newLevel->onEnter();
    newLevel->addChild(effect);
    // From here newLevel holds the only reference to the effect.
    effect->release();
    tick(0.01f);
    EXPECT_TRUE(drawsAtTheEmitter(newLevel));
}

// The batch is removed from the level while its system goes on running beside it.
TEST_F(BatchGoneTest, RunningSystemWhoseBatchIsRemovedDrawsOnItsOwn)
{
    enterLevelWithBatch();
    KLParticleSystemQuad* effect = KLParticleSystemQuad::create(fixture("gravity.plist").c_str());
    ASSERT_NE(effect, nullptr);
    oldLevel->addChild(effect);
    effect->setBatchNode(batch);
    srand(3);
    tick(1.0f);
    ASSERT_EQ(effect->getParticleCount(), 5u);
    // Once batched, the system has no quads of its own, so visiting the level draws nothing at the
    // emitter.
    EXPECT_EQ(effect->getQuads(), nullptr);
    EXPECT_FALSE(drawsAtTheEmitter(oldLevel)) << "a batched system does not draw itself";

    oldLevel->removeChild(batch);
    tick(0.01f);
    tick(0.01f);
    // Two ticks after the batch's removal, the effect reports no batch, keeps its five particles
    // and draws them itself.
    EXPECT_EQ(effect->getBatchNode(), nullptr);
    EXPECT_EQ(effect->getParticleCount(), 5u);
    EXPECT_TRUE(drawsAtTheEmitter(oldLevel));
}

} // namespace
