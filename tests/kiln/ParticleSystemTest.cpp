#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"
#include "kiln/base/KLWeakRef.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/particle_nodes/KLParticleSystem.h"
#include "kiln/particle_nodes/KLParticleSystemQuad.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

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

// A particle count from a file that is negative or more than an atlas can draw: the file is
// refused before any particle is allocated, also by a system that draws in its own way.
class ParticleCountTest : public ::testing::TestWithParam<const char*>
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

TEST_P(ParticleCountTest, CountNoAtlasHoldsIsRefused)
{
    KLDictionary* dict = KLDictionary::create();
    dict->setObject(KLString::create(GetParam()), "maxParticles");
    dict->setObject(KLString::create("1"), "particleLifespan");
    ProbeSystem* system = new ProbeSystem();
    EXPECT_FALSE(system->initWithDictionary(dict, ""));
    system->release();
}

INSTANTIATE_TEST_SUITE_P(ParticleSystemTest, ParticleCountTest,
                         ::testing::Values("-1", "16385", "2147483647", "4294967296", "-4294967296"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         {
                             std::string name;
                             for (const char* p = info.param; *p != '\0'; ++p)
                             {
                                 name += *p == '-' ? std::string("minus_") : std::string(1, *p);
                             }
                             return name;
                         });

TEST(ParticleCountTest, CountAnAtlasHoldsIsTaken)
{
    KLDictionary* dict = KLDictionary::create();
    dict->setObject(KLString::create("16384"), "maxParticles");
    dict->setObject(KLString::create("1"), "particleLifespan");
    ProbeSystem* system = new ProbeSystem();
    EXPECT_TRUE(system->initWithDictionary(dict, ""));
    EXPECT_EQ(system->getTotalParticles(), 16384u);
    system->release();
    KLPoolManager::sharedPoolManager()->pop();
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

// One random value r in [-1, 1), drawn as the system draws it.
float nextRandom()
{
    return 2.0f * (static_cast<float>(rand()) * (1.0f / 2147483648.0f)) - 1.0f;
}

float clamped(float value)
{
    return std::min(1.0f, std::max(0.0f, value));
}

// Every varied value of a new particle, worked from the same random sequence: the life, the
// position, the start and end colours, the sizes, the spins, the angle, then three values of
// the emitter mode. A value drawn out of turn, or a delta taken the wrong way round, shows here.
TEST(ParticleRandomTest, NewParticleTakesEachVariedValueInTurn)
{
    for (const int mode : {kKLParticleModeGravity, kKLParticleModeRadius})
    {
        SCOPED_TRACE(mode);
        ProbeSystem* system = ProbeSystem::create(1);
        system->setEmitterMode(mode);
        system->setPositionType(kKLPositionTypeGrouped);
        system->setLife(2.0f);
        system->setLifeVar(0.5f);
        system->setSourcePosition(KLPoint(5.0f, -3.0f));
        system->setPosVar(KLPoint(4.0f, 2.0f));
        system->setStartColor(klColor4FMake(0.2f, 0.4f, 0.6f, 0.8f));
        system->setStartColorVar(klColor4FMake(0.1f, 0.2f, 0.3f, 0.4f));
        system->setEndColor(klColor4FMake(0.9f, 0.7f, 0.5f, 0.3f));
        system->setEndColorVar(klColor4FMake(0.05f, 0.15f, 0.25f, 0.35f));
        system->setStartSize(10.0f);
        system->setStartSizeVar(3.0f);
        system->setEndSize(20.0f);
        system->setEndSizeVar(6.0f);
        system->setStartSpin(30.0f);
        system->setStartSpinVar(10.0f);
        system->setEndSpin(-60.0f);
        system->setEndSpinVar(20.0f);
        system->setAngle(45.0f);
        system->setAngleVar(30.0f);
        system->setSpeed(50.0f);
        system->setSpeedVar(10.0f);
        system->setRadialAccel(7.0f);
        system->setRadialAccelVar(2.0f);
        system->setTangentialAccel(-4.0f);
        system->setTangentialAccelVar(1.0f);
        system->setStartRadius(40.0f);
        system->setStartRadiusVar(5.0f);
        system->setEndRadius(10.0f);
        system->setEndRadiusVar(2.0f);
        system->setRotatePerSecond(90.0f);
        system->setRotatePerSecondVar(45.0f);
        srand(7);
        system->initParticle(system->slots());
        const int nextAfterTheParticle = rand();
        const tKLParticle& p = *system->slots();

        srand(7);
        float r[19];
        for (float& value : r)
        {
            value = nextRandom();
        }
        const float life = 2.0f + 0.5f * r[0];
        const float start[4] = {clamped(0.2f + 0.1f * r[3]), clamped(0.4f + 0.2f * r[4]), clamped(0.6f + 0.3f * r[5]),
                                clamped(0.8f + 0.4f * r[6])};
        const float end[4] = {clamped(0.9f + 0.05f * r[7]), clamped(0.7f + 0.15f * r[8]), clamped(0.5f + 0.25f * r[9]),
                              clamped(0.3f + 0.35f * r[10])};
        const float startSize = 10.0f + 3.0f * r[11];
        const float endSize = 20.0f + 6.0f * r[12];
        const float startSpin = 30.0f + 10.0f * r[13];
        const float endSpin = -60.0f + 20.0f * r[14];
        const float angle = (45.0f + 30.0f * r[15]) * 0.017453292f;

        constexpr float kTolerance = 1e-4f;
        EXPECT_NEAR(p.timeToLive, life, kTolerance);
        EXPECT_NEAR(p.pos.x, 5.0f + 4.0f * r[1], kTolerance);
        EXPECT_NEAR(p.pos.y, -3.0f + 2.0f * r[2], kTolerance);
        EXPECT_NEAR(p.color.r, start[0], kTolerance);
        EXPECT_NEAR(p.color.g, start[1], kTolerance);
        EXPECT_NEAR(p.color.b, start[2], kTolerance);
        EXPECT_NEAR(p.color.a, start[3], kTolerance);
        EXPECT_NEAR(p.deltaColor.r, (end[0] - start[0]) / life, kTolerance);
        EXPECT_NEAR(p.deltaColor.g, (end[1] - start[1]) / life, kTolerance);
        EXPECT_NEAR(p.deltaColor.b, (end[2] - start[2]) / life, kTolerance);
        EXPECT_NEAR(p.deltaColor.a, (end[3] - start[3]) / life, kTolerance);
        EXPECT_NEAR(p.size, startSize, kTolerance);
        EXPECT_NEAR(p.deltaSize, (endSize - startSize) / life, kTolerance);
        EXPECT_NEAR(p.rotation, startSpin, kTolerance);
        EXPECT_NEAR(p.deltaRotation, (endSpin - startSpin) / life, kTolerance);
        if (mode == kKLParticleModeGravity)
        {
            const float speed = 50.0f + 10.0f * r[16];
            EXPECT_NEAR(p.dir.x, std::cos(angle) * speed, kTolerance);
            EXPECT_NEAR(p.dir.y, std::sin(angle) * speed, kTolerance);
            EXPECT_NEAR(p.radialAccel, 7.0f + 2.0f * r[17], kTolerance);
            EXPECT_NEAR(p.tangentialAccel, -4.0f + 1.0f * r[18], kTolerance);
        }
        else
        {
            const float startRadius = 40.0f + 5.0f * r[16];
            const float endRadius = 10.0f + 2.0f * r[17];
            EXPECT_NEAR(p.angle, angle, kTolerance);
            EXPECT_NEAR(p.radius, startRadius, kTolerance);
            EXPECT_NEAR(p.deltaRadius, (endRadius - startRadius) / life, kTolerance);
            EXPECT_NEAR(p.degreesPerSecond, (90.0f + 45.0f * r[18]) * 0.017453292f, kTolerance);
        }
        EXPECT_EQ(rand(), nextAfterTheParticle) << "nineteen values, no more";
    }
    KLPoolManager::sharedPoolManager()->pop();
}

struct LookCase
{
    const char* name;
    klColor4F startColor;
    klColor4F endColor;
    float startSize;
    float endSize;
    float startSpin;
    float endSpin;
    // After one update of 0.5 s of a particle living 2 s.
    klColor4F color;
    float size;
    float rotation;
};

void PrintTo(const LookCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParticleLookTest : public ::testing::TestWithParam<LookCase>
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

// Colour, size and spin move a quarter of the way from start to end in a quarter of the life.
TEST_P(ParticleLookTest, ColourSizeAndSpinMoveTowardsTheirEnds)
{
    const LookCase& c = GetParam();
    ProbeSystem* system = ProbeSystem::create(1);
    system->setPositionType(kKLPositionTypeGrouped);
    system->setLife(2.0f);
    system->setStartColor(c.startColor);
    system->setEndColor(c.endColor);
    system->setStartSize(c.startSize);
    system->setEndSize(c.endSize);
    system->setStartSpin(c.startSpin);
    system->setEndSpin(c.endSpin);
    ASSERT_TRUE(system->addParticle());
    system->update(0.5f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    const tKLParticle& p = *system->slots();
    EXPECT_NEAR(p.timeToLive, 1.5f, 1e-6);
    EXPECT_NEAR(p.color.r, c.color.r, 1e-6);
    EXPECT_NEAR(p.color.g, c.color.g, 1e-6);
    EXPECT_NEAR(p.color.b, c.color.b, 1e-6);
    EXPECT_NEAR(p.color.a, c.color.a, 1e-6);
    EXPECT_NEAR(p.size, c.size, 1e-5);
    EXPECT_NEAR(p.rotation, c.rotation, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParticleLookTest,
                         ::testing::Values(LookCase{"FadesToAnotherColourAndGrows",
                                                    {1.0f, 0.5f, 0.0f, 1.0f},
                                                    {0.0f, 1.0f, 0.5f, 0.0f},
                                                    10.0f,
                                                    30.0f,
                                                    30.0f,
                                                    -90.0f,
                                                    {0.75f, 0.625f, 0.125f, 0.75f},
                                                    15.0f,
                                                    0.0f},
                                           LookCase{"ShrinksAndSpinsForward",
                                                    {0.0f, 0.0f, 0.0f, 0.0f},
                                                    {1.0f, 1.0f, 1.0f, 1.0f},
                                                    10.0f,
                                                    0.0f,
                                                    0.0f,
                                                    360.0f,
                                                    {0.25f, 0.25f, 0.25f, 0.25f},
                                                    7.5f,
                                                    90.0f},
                                           LookCase{"EndSizeMinusOneKeepsTheStartSize",
                                                    {0.5f, 0.5f, 0.5f, 0.5f},
                                                    {0.5f, 0.5f, 0.5f, 0.5f},
                                                    12.0f,
                                                    -1.0f,
                                                    45.0f,
                                                    45.0f,
                                                    {0.5f, 0.5f, 0.5f, 0.5f},
                                                    12.0f,
                                                    45.0f}),
                         [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

struct AccelCase
{
    const char* name;
    KLPoint pos;
    float radial;
    float tangential;
    KLPoint gravity;
    // After one update of 0.5 s from rest.
    KLPoint dir;
    KLPoint newPos;
};

void PrintTo(const AccelCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParticleAccelTest : public ::testing::TestWithParam<AccelCase>
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

// A particle at rest at (3, 4): radial acceleration pushes along (0.6, 0.8), tangential along
// the quarter turn counter-clockwise of it, (-0.8, 0.6); gravity adds as it is.
TEST_P(ParticleAccelTest, RadialAndTangentialAccelerationFollowThePosition)
{
    const AccelCase& c = GetParam();
    ProbeSystem* system = ProbeSystem::create(1);
    system->setPositionType(kKLPositionTypeGrouped);
    system->setGravity(c.gravity);
    system->setLife(10.0f);
    ASSERT_TRUE(system->addParticle());
    tKLParticle& p = *system->slots();
    p.pos = c.pos;
    p.radialAccel = c.radial;
    p.tangentialAccel = c.tangential;
    system->update(0.5f);
    EXPECT_NEAR(p.dir.x, c.dir.x, 1e-5);
    EXPECT_NEAR(p.dir.y, c.dir.y, 1e-5);
    EXPECT_NEAR(system->lastPositions[0].x, c.newPos.x, 1e-5);
    EXPECT_NEAR(system->lastPositions[0].y, c.newPos.y, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParticleAccelTest,
    ::testing::Values(AccelCase{"RadialPushesOutwards", {3, 4}, 10, 0, {0, 0}, {3, 4}, {4.5f, 6}},
                      AccelCase{"TangentialTurnsCounterClockwise", {3, 4}, 0, 5, {0, 0}, {-2, 1.5f}, {2, 4.75f}},
                      AccelCase{"NegativeRadialPullsInwards", {3, 4}, -10, 0, {0, 0}, {-3, -4}, {1.5f, 2}},
                      AccelCase{"AllThreeAdd", {3, 4}, 10, 5, {0, -2}, {1, 4.5f}, {3.5f, 6.25f}},
                      AccelCase{"AtTheOriginOnlyGravity", {0, 0}, 10, 5, {0, -2}, {0, -1}, {0, -0.5f}}),
    [](const ::testing::TestParamInfo<AccelCase>& info) { return std::string(info.param.name); });

struct PositionTypeCase
{
    const char* name;
    tKLPositionType type;
    KLPoint startPos;
    KLPoint drawnAt;
};

void PrintTo(const PositionTypeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParticlePositionTypeTest : public ::testing::TestWithParam<PositionTypeCase>
{
protected:
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

// The emitter sits at (10, 20) in a parent at (100, 0); a particle is born at the emission
// origin, then the parent moves by 50 and the emitter by 5. A free particle stays where it was
// in the world, a relative one ignores the parent's move, a grouped one moves with the emitter.
TEST_P(ParticlePositionTypeTest, ParticlesStayInTheirSpaceWhenTheEmitterMoves)
{
    const PositionTypeCase& c = GetParam();
    KLNode* parent = KLNode::create();
    parent->setPosition(KLPoint(100, 0));
    ProbeSystem* system = ProbeSystem::create(1);
    system->setPosition(KLPoint(10, 20));
    parent->addChild(system);
    system->setPositionType(c.type);
    system->setLife(10.0f);
    ASSERT_TRUE(system->addParticle());
    EXPECT_NEAR(system->slots()->startPos.x, c.startPos.x, 1e-4);
    EXPECT_NEAR(system->slots()->startPos.y, c.startPos.y, 1e-4);

    parent->setPosition(KLPoint(150, 0));
    system->setPosition(KLPoint(15, 20));
    system->update(0.1f);
    EXPECT_NEAR(system->lastPositions[0].x, c.drawnAt.x, 1e-4);
    EXPECT_NEAR(system->lastPositions[0].y, c.drawnAt.y, 1e-4);
    parent->removeChild(system, true);
}

INSTANTIATE_TEST_SUITE_P(Types, ParticlePositionTypeTest,
                         ::testing::Values(PositionTypeCase{"Free", kKLPositionTypeFree, {110, 20}, {-55, 0}},
                                           PositionTypeCase{"Relative", kKLPositionTypeRelative, {10, 20}, {-5, 0}},
                                           PositionTypeCase{"Grouped", kKLPositionTypeGrouped, {0, 0}, {0, 0}}),
                         [](const ::testing::TestParamInfo<PositionTypeCase>& info)
                         { return std::string(info.param.name); });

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

// ---- On and off the stage ----------------------------------------------------------------------

using UpdateLog = std::vector<std::string>;

// A node that notes its scheduled updates in a log.
class NotingNode : public KLNode
{
public:
    static NotingNode* create(const char* name, int priority, UpdateLog* log)
    {
        NotingNode* node = new NotingNode();
        node->init();
        node->m_name = name;
        node->m_log = log;
        node->scheduleUpdateWithPriority(priority);
        node->autorelease();
        return node;
    }
    void update(float) override { m_log->push_back(m_name); }

private:
    std::string m_name;
    UpdateLog* m_log = nullptr;
};

// A system that notes its updates in a log; its particles, four born a second and each living
// ten seconds, rise straight up from the emitter at 10 points a second.
class RisingSystem : public KLParticleSystem
{
public:
    static RisingSystem* create(UpdateLog* log)
    {
        RisingSystem* system = new RisingSystem();
        EXPECT_TRUE(system->initWithTotalParticles(8));
        system->m_log = log;
        system->setPositionType(kKLPositionTypeGrouped);
        system->setDuration(kKLParticleDurationInfinity);
        system->setLife(10.0f);
        system->setEmissionRate(4.0f);
        system->setAngle(90.0f);
        system->setSpeed(10.0f);
        system->autorelease();
        return system;
    }
    void update(float dt) override
    {
        m_log->push_back("particles");
        KLParticleSystem::update(dt);
    }
    float firstHeight() const { return m_pParticles[0].pos.y; }

private:
    UpdateLog* m_log = nullptr;
};

// A running root node standing for the running scene; frames run through the director's
// scheduler and end by draining the autorelease pool, as the director's main loop does.
class ParticleStageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stage = new KLNode();
        stage->onEnter();
    }
    void TearDown() override
    {
        stage->onExit();
        stage->cleanup();
        stage->release();
        KLPoolManager::sharedPoolManager()->pop();
    }
    static void frame(float dt)
    {
        KLDirector::sharedDirector()->getScheduler()->update(dt);
        KLPoolManager::sharedPoolManager()->pop();
    }

    UpdateLog log;
    KLNode* stage = nullptr;
};

// How an effect ends up off the stage, with no one keeping it.
struct LetGoCase
{
    const char* name;
    void (*letGo)(KLNode* stage, RisingSystem* effect, void (*frame)(float));
};

void PrintTo(const LetGoCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParticleLetGoTest : public ParticleStageTest, public ::testing::WithParamInterface<LetGoCase>
{
};

// A pool of effects made for a level, one of them not needed, one that has played: none is kept
// alive by the update that it only runs on the stage.
TEST_P(ParticleLetGoTest, EffectOffTheStageGoesWhenLetGo)
{
    RisingSystem* effect = RisingSystem::create(&log);
    const KLWeakRef<RisingSystem> ref(effect);
    GetParam().letGo(stage, effect, frame);
    frame(0.5f);
    frame(0.5f);
    EXPECT_TRUE(ref.expired());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ParticleLetGoTest,
    ::testing::Values(LetGoCase{"MadeAndNeverShown", [](KLNode*, RisingSystem*, void (*)(float)) {}},
                      LetGoCase{"PreparedInALevelNeverShown", [](KLNode*, RisingSystem* effect, void (*)(float))
                                { KLNode::create()->addChild(effect); }},
                      LetGoCase{"TakenOffWithoutCleanup",
                                [](KLNode* stage, RisingSystem* effect, void (*frame)(float))
                                {
                                    stage->addChild(effect);
                                    frame(0.5f);
                                    effect->removeFromParentAndCleanup(false);
                                }},
                      LetGoCase{"TakenOffWithCleanup",
                                [](KLNode* stage, RisingSystem* effect, void (*frame)(float))
                                {
                                    stage->addChild(effect);
                                    frame(0.5f);
                                    effect->removeFromParentAndCleanup(true);
                                }},
                      LetGoCase{"ItsLevelTakenOffWithoutCleanup",
                                [](KLNode* stage, RisingSystem* effect, void (*frame)(float))
                                {
                                    KLNode* level = KLNode::create();
                                    level->addChild(effect);
                                    stage->addChild(level);
                                    frame(0.5f);
                                    level->removeFromParentAndCleanup(false);
                                }},
                      LetGoCase{"FinishedAndRemovedItself",
                                [](KLNode* stage, RisingSystem* effect, void (*frame)(float))
                                {
                                    // One particle, born in the first frame, dies in the second.
                                    effect->setDuration(0.25f);
                                    effect->setLife(1.0f);
                                    effect->setAutoRemoveOnFinish(true);
                                    stage->addChild(effect);
                                    frame(0.5f);
                                    ASSERT_EQ(effect->getParticleCount(), 1u);
                                    ASSERT_FALSE(effect->isActive());
                                }}),
    [](const ::testing::TestParamInfo<LetGoCase>& info) { return std::string(info.param.name); });

// An auto-removing effect, run frame by frame (a quarter of a second each) on the stage.
struct AutoRemoveCase
{
    const char* name;
    float duration;
    float life;
    float emissionRate;
    // Particles fed by hand before the first frame.
    int handFed;
    // resetSystem() after this frame (0: never).
    int resetAfter;
    // The frame in which it leaves the stage.
    int leavesIn;
};

void PrintTo(const AutoRemoveCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParticleAutoRemoveTest : public ParticleStageTest, public ::testing::WithParamInterface<AutoRemoveCase>
{
};

// An emitting effect goes once no particle is left and its emission has ended, not whenever its live count touches
// 0 on the way; a burst fed by hand (emission rate 0) goes when its last particle dies. With a rate of 2 and frames
// of 0.25 s, a particle is born in every second frame from the third on.
TEST_P(ParticleAutoRemoveTest, LeavesOnceTheEmissionHasEndedAndNoParticleIsLeft)
{
    const AutoRemoveCase& c = GetParam();
    RisingSystem* effect = RisingSystem::create(&log);
    const KLWeakRef<RisingSystem> ref(effect);
    effect->setDuration(c.duration);
    effect->setLife(c.life);
    effect->setEmissionRate(c.emissionRate);
    effect->setAutoRemoveOnFinish(true);
    srand(1);
    for (int i = 0; i < c.handFed; ++i)
    {
        ASSERT_TRUE(effect->addParticle());
    }
    stage->addChild(effect);
    int frames = 0;
    while (!ref.expired() && frames < 40)
    {
        frame(0.25f);
        ++frames;
        if (frames == c.resetAfter)
        {
            ASSERT_EQ(effect->getParticleCount(), 1u);
            effect->resetSystem();
        }
    }
    EXPECT_EQ(frames, c.leavesIn);
    EXPECT_EQ(stage->getChildrenCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParticleAutoRemoveTest,
    ::testing::Values(
        // Each particle lives a frame and a bit: the count touches 0 between births (frames 3, 5, 7, 9); the
        // emission ends in frame 9.
        AutoRemoveCase{"ShortLivesWhileEmitting", 2.0f, 0.3f, 2.0f, 0, 0, 10},
        // Each particle dies in the frame of its birth; the emission ends in frame 6, which has none.
        AutoRemoveCase{"EmissionEndsWithNothingLeft", 1.25f, 0.2f, 2.0f, 0, 0, 6},
        // Restarted after its first particle (frame 3), which the next frame retires; it emits for another second
        // (frames 5 and 7), and the last particle dies in frame 9.
        AutoRemoveCase{"RestartedDuringItsBurst", 1.0f, 0.6f, 2.0f, 0, 3, 9},
        AutoRemoveCase{"HandFedBurst", kKLParticleDurationInfinity, 0.6f, 0.0f, 2, 0, 3}),
    [](const ::testing::TestParamInfo<AutoRemoveCase>& info) { return std::string(info.param.name); });

// What leaves the stage and comes back: the effect itself or the level holding it, with or
// without cleanup (a level unloaded and loaded again).
struct ComeBackCase
{
    const char* name;
    bool levelLeaves;
    bool cleanup;
};

void PrintTo(const ComeBackCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParticleComeBackTest : public ParticleStageTest, public ::testing::WithParamInterface<ComeBackCase>
{
};

// On the stage the system updates every frame between the updates of priority 0 and 2; off it,
// not at all; back on it, as before, however it left.
TEST_P(ParticleComeBackTest, EffectBackOnTheStageMovesOn)
{
    const ComeBackCase& row = GetParam();
    stage->addChild(NotingNode::create("before", 0, &log));
    stage->addChild(NotingNode::create("after", 2, &log));
    KLNode* level = KLNode::create();
    RisingSystem* effect = RisingSystem::create(&log);
    level->addChild(effect);
    stage->addChild(level);
    const UpdateLog onStage{"before", "particles", "after"};
    srand(1);
    frame(1.0f);
    EXPECT_EQ(log, onStage);
    const unsigned int count = effect->getParticleCount();
    const float height = effect->firstHeight();
    ASSERT_GT(count, 0u);
    ASSERT_GT(height, 0.0f);

    KLNode* leaving = row.levelLeaves ? level : static_cast<KLNode*>(effect);
    leaving->retain(); // the game's reference while it is off the stage
    leaving->removeFromParentAndCleanup(row.cleanup);
    log.clear();
    frame(1.0f);
    EXPECT_EQ(log, (UpdateLog{"before", "after"}));
    EXPECT_EQ(effect->getParticleCount(), count);

    (row.levelLeaves ? stage : level)->addChild(leaving);
    leaving->release();
    for (int i = 0; i < 2; ++i)
    {
        log.clear();
        frame(1.0f);
        EXPECT_EQ(log, onStage) << "frame " << i;
    }
    EXPECT_GT(effect->getParticleCount(), count);
    EXPECT_GT(effect->firstHeight(), height);
}

INSTANTIATE_TEST_SUITE_P(Ways, ParticleComeBackTest,
                         ::testing::Values(ComeBackCase{"EffectWithCleanup", false, true},
                                           ComeBackCase{"EffectWithoutCleanup", false, false},
                                           ComeBackCase{"LevelWithCleanup", true, true},
                                           ComeBackCase{"LevelWithoutCleanup", true, false}),
                         [](const ::testing::TestParamInfo<ComeBackCase>& info)
                         { return std::string(info.param.name); });

} // namespace
