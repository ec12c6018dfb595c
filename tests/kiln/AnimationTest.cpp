/*
 * Tests animations built from timed sprite frames, and the animate action that plays them on a
 * sprite. The first fixture checks how delay units add up to a duration, what copying shares and
 * what a missing image adds. Everything it makes comes from create or autorelease and is released
 * when TearDown pops the pool. The second fixture loads three frames from a sprite sheet into the
 * shared frame cache and puts a recording sprite on an unrelated starting frame. It then steps a
 * KLAnimate over that sprite and compares the frames the sprite was asked to show against the
 * expected timeline.
 */
#include "kiln/actions/KLActionInterval.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/sprites/KLAnimation.h"
#include "kiln/sprites/KLAnimationCache.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteFrame.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "kiln/textures/KLTextureCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

// Builds an autoreleased animation frame around a textureless 1x1 sprite frame, so tests can set
// delay units without loading images; callers must not release it, since the pool pop in TearDown
// does.
KLAnimationFrame* animationFrame(float delayUnits)
{
    KLAnimationFrame* frame = new KLAnimationFrame();
    frame->initWithSpriteFrame(KLSpriteFrame::createWithTexture(nullptr, KLRect(0, 0, 1, 1)), delayUnits, nullptr);
    frame->autorelease();
    return frame;
}

class AnimationTest : public ::testing::Test
{
protected:
    // Pops the current autorelease pool so that the animations, arrays and frames each test made
    // with create or autorelease are released before the next test.
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

TEST_F(AnimationTest, DelayUnitsAddUpToTheDuration)
{
    KLAnimation* added = KLAnimation::create();
    EXPECT_EQ(added->getLoops(), 1u);
    added->setDelayPerUnit(0.1f);
    for (int i = 0; i < 3; ++i)
    {
        added->addSpriteFrame(KLSpriteFrame::createWithTexture(nullptr, KLRect(0, 0, 1, 1)));
    }
    // A null sprite frame is ignored, so the count stays at three and the total at 3 units; 3
    // units times 0.1 s per unit gives the 0.3 s duration.
    added->addSpriteFrame(nullptr);
    EXPECT_EQ(added->getFrames()->count(), 3u);
    EXPECT_FLOAT_EQ(added->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(added->getDuration(), 0.3f);

    KLArray* frames = KLArray::create();
    for (float units : {1.0f, 2.0f, 0.5f})
    {
        frames->addObject(animationFrame(units));
    }
    // The units add up as 1 + 2 + 0.5 = 3.5, and 3.5 × 0.2 s gives 0.7 s, so the duration covers
    // one pass and is not multiplied by the 4 loops.
    KLAnimation* given = KLAnimation::createWithAnimationFrames(frames, 0.2f, 4);
    EXPECT_FLOAT_EQ(given->getTotalDelayUnits(), 3.5f);
    EXPECT_FLOAT_EQ(given->getDuration(), 0.7f);
    EXPECT_EQ(given->getLoops(), 4u);
    // The animation keeps an array of its own, but that array holds the very frame objects that
    // were passed in, as the pointer comparison at index 2 shows.
    EXPECT_NE(given->getFrames(), frames);
    EXPECT_EQ(given->getFrames()->objectAtIndex(2), frames->objectAtIndex(2));
}

TEST_F(AnimationTest, CopySharesTheAnimationFrames)
{
    KLArray* frames = KLArray::create();
    frames->addObject(animationFrame(1.0f));
    frames->addObject(animationFrame(1.0f));
    KLAnimation* animation = KLAnimation::createWithAnimationFrames(frames, 0.1f, 2);
    animation->setRestoreOriginalFrame(true);

    // copy hands back an object owned by the caller (retain count 1), hence the explicit release
    // below; its frame array holds the original frame objects, so a delay change made through the
    // copy shows in the original too.
    KLAnimation* copy = static_cast<KLAnimation*>(animation->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getLoops(), 2u);
    static_cast<KLAnimationFrame*>(copy->getFrames()->objectAtIndex(0))->setDelayUnits(5.0f);
    EXPECT_FLOAT_EQ(static_cast<KLAnimationFrame*>(animation->getFrames()->objectAtIndex(0))->getDelayUnits(), 5.0f);
    // Totals are not recomputed.
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 2.0f);
    copy->release();

    // A copied animation frame holds copies of its sprite frame.
    KLAnimationFrame* original = animationFrame(3.0f);
    KLAnimationFrame* frameCopy = static_cast<KLAnimationFrame*>(original->copy());
    EXPECT_NE(frameCopy->getSpriteFrame(), original->getSpriteFrame());
    EXPECT_TRUE(frameCopy->getSpriteFrame()->getRect().equals(original->getSpriteFrame()->getRect()));
    EXPECT_FLOAT_EQ(frameCopy->getDelayUnits(), 3.0f);
    // The frame copy is owned by the caller and released here, while the original stays in the
    // autorelease pool.
    frameCopy->release();
}

TEST_F(AnimationTest, MissingImageAddsNoFrameAndTheCacheKnowsNoName)
{
    KLAnimation* animation = KLAnimation::create();
    // The image file does not exist, so addSpriteFrameWithFileName adds nothing and the frame
    // count stays 0.
    animation->addSpriteFrameWithFileName((std::string(ORLUNE_FIXTURES) + "sprites/no_such_image.png").c_str());
    EXPECT_EQ(animation->getFrames()->count(), 0u);
    EXPECT_EQ(KLAnimationCache::sharedAnimationCache()->animationByName("walk"), nullptr);
    // Purging both shared caches keeps anything loaded here from carrying into later tests.
    KLAnimationCache::purgeSharedAnimationCache();
    KLTextureCache::purgeSharedTextureCache();
}

// ---- The animate action ----------------------------------------------------------------------

// Remembers every frame it is asked to show.
class RecordingSprite : public KLSprite
{
public:
    // Records each frame before passing it on, so tests can check the order of requests and,
    // through isFrameDisplayed, what the sprite actually ended up showing.
    void setDisplayFrame(KLSpriteFrame* frame) override
    {
        shown.push_back(frame);
        KLSprite::setDisplayFrame(frame);
    }

    std::vector<KLSpriteFrame*> shown;
};

class AnimateTest : public TextureGLTest
{
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        // After a fatal GL setup failure nothing is loaded and m_sprite stays null, which TearDown
        // allows for.
        if (HasFatalFailure())
        {
            return;
        }
        KLSpriteFrameCache* cache = KLSpriteFrameCache::sharedSpriteFrameCache();
        cache->addSpriteFramesWithFile((std::string(ORLUNE_FIXTURES) + "sprites/sheet_format3.plist").c_str());
        for (const char* name : {"quad.png", "rot.png", "trim.png"})
        {
            m_frames.push_back(cache->spriteFrameByName(name));
            // A fatal failure here ends SetUp, and gtest then skips the test body.
            ASSERT_NE(m_frames.back(), nullptr);
        }
        // The sprite starts on a frame that is not part of the animation.
        m_original = KLSpriteFrame::createWithTexture(m_frames[0]->getTexture(), KLRect(4, 4, 4, 4));
        // Created with new and owned by the fixture; TearDown releases it.
        m_sprite = new RecordingSprite();
        ASSERT_TRUE(m_sprite->initWithSpriteFrame(m_original));
        // Whatever initialization recorded is cleared, so the record holds only frames shown by
        // the test's own steps.
        m_sprite->shown.clear();
    }

    void TearDown() override
    {
        if (m_sprite != nullptr)
        {
            m_sprite->release();
        }
        // The frames came from the shared frame cache, so it is purged only after the sprite that
        // uses them has been released.
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureGLTest::TearDown();
    }

    // The three frames, 0.1 s each, played `loops` times.
    KLAnimation* animation(unsigned int loops, bool restore)
    {
        // Returns an autoreleased animation; three frames of 1 unit each at 0.1 s per unit make
        // 0.3 s per loop.
        KLAnimation* result = KLAnimation::create();
        for (KLSpriteFrame* frame : m_frames)
        {
            result->addSpriteFrame(frame);
        }
        result->setDelayPerUnit(0.1f);
        result->setLoops(loops);
        result->setRestoreOriginalFrame(restore);
        return result;
    }

    std::vector<KLSpriteFrame*> m_frames;
    KLSpriteFrame* m_original = nullptr;
    RecordingSprite* m_sprite = nullptr;
};

TEST_F(AnimateTest, ShowsEachFrameAtItsTimeInEveryLoopAndRestoresTheOriginal)
{
    KLAnimate* animate = KLAnimate::create(animation(2, true));
    ASSERT_NE(animate, nullptr);
    // Two loops of 0.3 s give 0.6 s.
    EXPECT_NEAR(animate->getDuration(), 0.6f, 1e-6f);
    animate->startWithTarget(m_sprite);

    // Steps (the first one counts no time) and the frame each one brings, -1 for none.
    struct Step
    {
        float dt;
        int frame;
    };
    // Elapsed time traced: the first step leaves it at 0 and shows frame 0. Then 0.05 adds
    // nothing, 0.15 brings frame 1 and 0.25 frame 2. At 0.35 loop two begins with frame 0,
    // followed by 0.45 and 0.55 with frames 1 and 2. At 0.65 the step passes the 0.6 s end and
    // brings no new frame.
    const Step steps[] = {{0.5f, 0}, {0.05f, -1}, {0.1f, 1}, {0.1f, 2}, {0.1f, 0}, {0.1f, 1}, {0.1f, 2}, {0.1f, -1}};
    for (const Step& step : steps)
    {
        const size_t before = m_sprite->shown.size();
        animate->step(step.dt);
        if (step.frame < 0)
        {
            EXPECT_EQ(m_sprite->shown.size(), before);
        }
        else
        {
            ASSERT_EQ(m_sprite->shown.size(), before + 1);
            EXPECT_EQ(m_sprite->shown.back(), m_frames[step.frame]);
            EXPECT_TRUE(m_sprite->isFrameDisplayed(m_frames[step.frame]));
        }
    }
    EXPECT_TRUE(animate->isDone());

    // Because the animation was made with restore set, stopping puts the sprite back on its
    // starting frame.
    animate->stop();
    EXPECT_TRUE(m_sprite->isFrameDisplayed(m_original));
}

TEST_F(AnimateTest, LongStepShowsEveryPassedFrameAndKeepsTheLast)
{
    KLAnimate* animate = KLAnimate::create(animation(1, false));
    ASSERT_NE(animate, nullptr);
    animate->startWithTarget(m_sprite);
    animate->step(0.0f);
    // One 0.25 s step passes the frame starts at 0.1 s and 0.2 s, so both are shown in turn and
    // not only the last, giving all three frames in order.
    animate->step(0.25f);
    EXPECT_EQ(m_sprite->shown, m_frames);

    animate->stop();
    // With restore off, stop leaves the last frame of the animation on the sprite.
    EXPECT_TRUE(m_sprite->isFrameDisplayed(m_frames[2]));
}

TEST_F(AnimateTest, ReverseCopyAndOtherTargets)
{
    KLAnimate* animate = KLAnimate::create(animation(3, true));
    ASSERT_NE(animate, nullptr);
    // A null animation yields no action at all.
    EXPECT_EQ(KLAnimate::create(nullptr), nullptr);

    // The reversed frames are compared by rect rather than by pointer, and the loop count and
    // restore flag carry over unchanged.
    KLAnimate* reversed = static_cast<KLAnimate*>(animate->reverse());
    ASSERT_NE(reversed, nullptr);
    KLArray* frames = reversed->getAnimation()->getFrames();
    ASSERT_EQ(frames->count(), 3u);
    for (unsigned int i = 0; i < 3; ++i)
    {
        KLSpriteFrame* frame = static_cast<KLAnimationFrame*>(frames->objectAtIndex(i))->getSpriteFrame();
        EXPECT_TRUE(frame->getRect().equals(m_frames[2 - i]->getRect()));
    }
    EXPECT_EQ(reversed->getAnimation()->getLoops(), 3u);
    EXPECT_TRUE(reversed->getAnimation()->getRestoreOriginalFrame());

    KLAnimate* copy = static_cast<KLAnimate*>(animate->copy());
    // The copied action holds an animation of its own with the same duration; the copy belongs to
    // the caller and is released.
    EXPECT_NE(copy->getAnimation(), animate->getAnimation());
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());
    copy->release();

    // A target that is no sprite is left alone.
    KLNode* node = KLNode::create();
    // The step crosses a frame boundary on a plain node; the test passes as long as nothing fails
    // on the way.
    animate->startWithTarget(node);
    animate->step(0.0f);
    animate->step(0.15f);
    animate->stop();
}

} // namespace
