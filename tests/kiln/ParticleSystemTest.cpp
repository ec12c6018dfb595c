#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/particle_nodes/KLParticleSystem.h"
#include "kiln/particle_nodes/KLParticleSystemQuad.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

std::string fixture(const char* name)
{
    return std::string(ORLUNE_FIXTURES) + "particles/" + name;
}

// A system without drawing whose particle slots the tests can set.
class ProbeSystem : public KLParticleSystem
{
public:
    static ProbeSystem* create(unsigned int total)
    {
        ProbeSystem* system = new ProbeSystem();
        EXPECT_TRUE(system->initWithTotalParticles(total));
        system->autorelease();
        return system;
    }
    tKLParticle* slots() { return m_pParticles; }
    void updateQuadWithParticle(tKLParticle* particle, const KLPoint& newPosition) override
    {
        lastPositions[m_uParticleIdx] = newPosition;
        lastTimes[m_uParticleIdx] = particle->timeToLive;
    }
    KLPoint lastPositions[8];
    float lastTimes[8] = {};
};

class ParticleSystemTest : public TextureGLTest
{
protected:
    KLParticleSystemQuad* load(const char* name)
    {
        KLParticleSystemQuad* system = KLParticleSystemQuad::create(fixture(name).c_str());
        EXPECT_NE(system, nullptr) << name;
        return system;
    }
};

TEST_F(ParticleSystemTest, ReadsThePropertyList)
{
    KLParticleSystemQuad* system = load("gravity.plist");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getPlistFile(), fixture("gravity.plist"));
    EXPECT_EQ(system->getTotalParticles(), 10u);
    EXPECT_EQ(system->getLife(), 2.0f);
    EXPECT_EQ(system->getEmissionRate(), 5.0f);
    EXPECT_EQ(system->getDuration(), -1.0f);
    EXPECT_EQ(system->getAngle(), 90.0f);
    EXPECT_EQ(system->getStartSize(), 4.0f);
    EXPECT_EQ(system->getPosition().x, 32.0f);
    EXPECT_EQ(system->getEmitterMode(), kKLParticleModeGravity);
    ASSERT_NE(system->getTexture(), nullptr);
    // (1, 771) from the file with a texture without premultiplied alpha becomes straight alpha.
    EXPECT_EQ(system->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(system->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(system->isOpacityModifyRGB());

    KLParticleSystemQuad* radius = load("radius.plist");
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(radius->getEmitterMode(), kKLParticleModeRadius);
    EXPECT_EQ(radius->getStartRadius(), 10.0f);
    EXPECT_EQ(radius->getEndRadius(), -1.0f);
    EXPECT_EQ(radius->getRotatePerSecond(), 90.0f);
}

// The texture named images/glow.png is looked for beside dir/fx.plist; it has premultiplied
// alpha, so the blend (1, 771) stays and colours are premultiplied.
TEST_F(ParticleSystemTest, TextureIsFoundBesideThePropertyList)
{
    KLParticleSystemQuad* system = load("dir/fx.plist");
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture(),
              KLTextureCache::sharedTextureCache()->textureForKey(fixture("dir/glow.png").c_str()));
    EXPECT_EQ(system->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_TRUE(system->isOpacityModifyRGB());
}

TEST_F(ParticleSystemTest, EmbeddedTexturesDecodeThroughTheImageChecks)
{
    KLParticleSystemQuad* first = load("embedded.plist");
    KLParticleSystemQuad* second = load("embedded.plist");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->getTexture(), nullptr);
    EXPECT_EQ(first->getTexture()->getPixelsWide(), 4u);
    // Unnamed embedded textures are not shared under an empty key.
    EXPECT_NE(first->getTexture(), second->getTexture());

    KLParticleSystemQuad* named = load("embedded_zlib.plist");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getTexture(),
              KLTextureCache::sharedTextureCache()->textureForKey(fixture("named_embedded.png").c_str()));
}

TEST_F(ParticleSystemTest, BadFilesFailToLoad)
{
    for (const char* name : {"bad_emitter.plist", "bad_embedded.plist", "none.plist", "spark.png"})
    {
        EXPECT_EQ(KLParticleSystemQuad::create(fixture(name).c_str()), nullptr) << name;
    }
}

// Rate 5: 0.5 s emits two (the counter runs 0.5 -> 0.3 -> 0.1); a full system stops counting.
TEST_F(ParticleSystemTest, EmitsAtTheRateAndNoBurstWhenFull)
{
    KLParticleSystemQuad* system = load("gravity.plist");
    ASSERT_NE(system, nullptr);
    srand(1);
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 2u);
    EXPECT_NEAR(system->getEmitCounter(), 0.1f, 1e-5);

    system->setLife(100.0f);
    system->setEmissionRate(1000.0f);
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 10u);
    const float counter = system->getEmitCounter();
    system->update(0.5f);
    EXPECT_EQ(system->getEmitCounter(), counter);
    EXPECT_EQ(system->getParticleCount(), 10u);
}

TEST_F(ParticleSystemTest, DurationStopsEmissionButParticlesLiveOn)
{
    KLParticleSystemQuad* system = load("gravity.plist");
    ASSERT_NE(system, nullptr);
    system->setDuration(1.0f);
    for (int i = 0; i < 5; ++i)
    {
        system->update(0.25f);
    }
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getElapsed(), 1.0f);
    const unsigned int live = system->getParticleCount();
    EXPECT_GT(live, 0u);
    system->update(0.25f);
    EXPECT_EQ(system->getParticleCount(), live);

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    system->setEmissionRate(0.0f);
    system->update(0.0f);
    EXPECT_EQ(system->getParticleCount(), 0u);
}

// Gravity mode draws 19 random values per particle, one fewer with end size -1.
TEST(ParticleRandomTest, EndSizeMinusOneDrawsOneValueFewer)
{
    for (const float endSize : {4.0f, -1.0f})
    {
        ProbeSystem* system = ProbeSystem::create(1);
        system->setEndSize(endSize);
        srand(42);
        system->initParticle(system->slots());
        const int next = rand();
        srand(42);
        for (int i = 0; i < (endSize == -1.0f ? 18 : 19); ++i)
        {
            rand();
        }
        EXPECT_EQ(next, rand()) << endSize;
        if (endSize == -1.0f)
        {
            EXPECT_EQ(system->slots()->deltaSize, 0.0f);
        }
    }
    KLPoolManager::sharedPoolManager()->pop();
}

TEST(ParticleRandomTest, RotationFollowsDirectionStraightUp)
{
    ProbeSystem* system = ProbeSystem::create(1);
    system->setAngle(90.0f);
    system->setSpeed(10.0f);
    system->setRotationIsDir(true);
    system->setLife(1.0f);
    system->initParticle(system->slots());
    EXPECT_NEAR(system->slots()->rotation, -90.0f, 1e-4);
    KLPoolManager::sharedPoolManager()->pop();
}

// The last live particle replaces a dead one in the middle and moves in the same update.
TEST(ParticleUpdateTest, DeadParticleIsReplacedByTheLastWhichMovesAtOnce)
{
    ProbeSystem* system = ProbeSystem::create(3);
    system->setPositionType(kKLPositionTypeGrouped);
    system->setGravity(KLPoint(0, 10));
    system->setLife(1.0f);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(system->addParticle());
        tKLParticle& p = system->slots()[i];
        p = tKLParticle{};
        p.pos = KLPoint(static_cast<float>(i * 100), 0);
        p.timeToLive = i == 1 ? 0.05f : 1.0f;
    }
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 2u);
    // Slot 1 now holds the third particle, advanced by gravity: v = 1, y = 0.1.
    EXPECT_EQ(system->slots()[1].pos.x, 200.0f);
    EXPECT_NEAR(system->lastPositions[1].y, 0.1f, 1e-6);
    EXPECT_NEAR(system->lastTimes[1], 0.9f, 1e-6);
    KLPoolManager::sharedPoolManager()->pop();
}

TEST(ParticleUpdateTest, RadiusModeCirclesAtTheRadius)
{
    ProbeSystem* system = ProbeSystem::create(1);
    system->setEmitterMode(kKLParticleModeRadius);
    system->setPositionType(kKLPositionTypeGrouped);
    system->setStartRadius(10.0f);
    system->setEndRadius(-1.0f);
    system->setRotatePerSecond(90.0f);
    system->setLife(10.0f);
    ASSERT_TRUE(system->addParticle());
    system->update(0.5f);
    const KLPoint p = system->lastPositions[0];
    EXPECT_NEAR(p.x * p.x + p.y * p.y, 100.0f, 1e-3);
    EXPECT_NEAR(system->slots()->angle, 0.5f * 90.0f * 0.017453292f, 1e-5);
    KLPoolManager::sharedPoolManager()->pop();
}

TEST(ParticleBlendTest, AdditiveAndBackFollowTheTexture)
{
    ProbeSystem* system = ProbeSystem::create(1);
    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isBlendAdditive());
    EXPECT_EQ(system->getBlendFunc().dst, static_cast<GLenum>(GL_ONE));
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc().src, static_cast<GLenum>(GL_ONE)) << "no texture: premultiplied form";
    KLPoolManager::sharedPoolManager()->pop();
}

} // namespace
