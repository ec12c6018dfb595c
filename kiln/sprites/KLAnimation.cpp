/*
 * Implements the two reference-counted animation types. Each KLAnimationFrame takes its own
 * reference to its sprite frame and user-info dictionary through its setters, and gives them up on
 * destruction. Each KLAnimation holds one array of such frames and keeps a running sum of their
 * delay units. That sum is rebuilt by initWithAnimationFrames, raised by addSpriteFrame, and
 * multiplied by the seconds per unit to give a duration. The create functions pair new with init
 * and autorelease, while the copyWithZone overrides return an object the caller owns, reusing the
 * zone's copy object when one is given.
 */
#include "kiln/sprites/KLAnimation.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/sprites/KLSpriteFrame.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"

namespace kiln
{

// ---- KLAnimationFrame --------------------------------------------------------------------

KLAnimationFrame::KLAnimationFrame() : m_pSpriteFrame(nullptr), m_fDelayUnits(0.0f), m_pUserInfo(nullptr) {}

KLAnimationFrame::~KLAnimationFrame()
{
    if (m_pSpriteFrame != nullptr)
    {
        m_pSpriteFrame->release();
    }
    if (m_pUserInfo != nullptr)
    {
        m_pUserInfo->release();
    }
}

bool KLAnimationFrame::initWithSpriteFrame(KLSpriteFrame* spriteFrame, float delayUnits, KLDictionary* userInfo)
{
    // Each value goes through its retaining setter, so the frame takes its own reference to each
    // argument; a null argument is stored as null.
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

KLObject* KLAnimationFrame::copyWithZone(KLZone* pZone)
{
    // A zone that carries a copy object has that object re-initialised; otherwise a fresh frame
    // with reference count 1 is made.
    KLAnimationFrame* copy = pZone != nullptr && pZone->m_pCopyObject != nullptr
                                 ? static_cast<KLAnimationFrame*>(pZone->m_pCopyObject)
                                 : new KLAnimationFrame();
    KLSpriteFrame* spriteFrame =
        m_pSpriteFrame != nullptr ? static_cast<KLSpriteFrame*>(m_pSpriteFrame->copy()) : nullptr;
    KLDictionary* userInfo = m_pUserInfo != nullptr ? static_cast<KLDictionary*>(m_pUserInfo->copy()) : nullptr;
    copy->initWithSpriteFrame(spriteFrame, m_fDelayUnits, userInfo);
    // These releases drop the references handed back by copy(), leaving the copies held by the
    // frame's own retains from initWithSpriteFrame.
    if (spriteFrame != nullptr)
    {
        spriteFrame->release();
    }
    if (userInfo != nullptr)
    {
        userInfo->release();
    }
    return copy;
}

KLSpriteFrame* KLAnimationFrame::getSpriteFrame() const
{
    return m_pSpriteFrame;
}

void KLAnimationFrame::setSpriteFrame(KLSpriteFrame* spriteFrame)
{
    if (m_pSpriteFrame == spriteFrame)
    {
        return;
    }
    // Retaining the new object before releasing the old one keeps it alive even when the caller's
    // only reference runs through this frame; the early return above skips the pair when the same
    // object comes in.
    if (spriteFrame != nullptr)
    {
        spriteFrame->retain();
    }
    if (m_pSpriteFrame != nullptr)
    {
        m_pSpriteFrame->release();
    }
    m_pSpriteFrame = spriteFrame;
}

float KLAnimationFrame::getDelayUnits() const
{
    return m_fDelayUnits;
}

void KLAnimationFrame::setDelayUnits(float delayUnits)
{
    m_fDelayUnits = delayUnits;
}

KLDictionary* KLAnimationFrame::getUserInfo() const
{
    return m_pUserInfo;
}

void KLAnimationFrame::setUserInfo(KLDictionary* userInfo)
{
    if (m_pUserInfo == userInfo)
    {
        return;
    }
    if (userInfo != nullptr)
    {
        userInfo->retain();
    }
    if (m_pUserInfo != nullptr)
    {
        m_pUserInfo->release();
    }
    m_pUserInfo = userInfo;
}

// ---- KLAnimation -------------------------------------------------------------------------

KLAnimation::KLAnimation()
    : m_fTotalDelayUnits(0.0f), m_fDelayPerUnit(0.0f), m_fDuration(0.0f), m_pFrames(nullptr),
      m_bRestoreOriginalFrame(false), m_uLoops(1)
{
}

KLAnimation::~KLAnimation()
{
    if (m_pFrames != nullptr)
    {
        m_pFrames->release();
    }
}

// initWithAnimationFrames always returns true, so the result of init needs no check here.
KLAnimation* KLAnimation::create()
{
    KLAnimation* animation = new KLAnimation();
    animation->init();
    animation->autorelease();
    return animation;
}

KLAnimation* KLAnimation::createWithAnimationFrames(KLArray* arrayOfAnimationFrames, float delayPerUnit,
                                                    unsigned int loops)
{
    KLAnimation* animation = new KLAnimation();
    animation->initWithAnimationFrames(arrayOfAnimationFrames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

bool KLAnimation::init()
{
    // An empty array of capacity 1, no delay units, 0 seconds per unit and one loop.
    return initWithAnimationFrames(nullptr, 0.0f, 1);
}

bool KLAnimation::initWithAnimationFrames(KLArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops)
{
    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;

    // A new array holding the same animation frames: changing one through either animation
    // changes it for both.
    KLArray* frames = new KLArray();
    // Capacity is the source count, or 1 for a null or empty source, so the array is never made
    // with capacity 0.
    frames->initWithCapacity(klArrayCountOf(arrayOfAnimationFrames) > 0 ? klArrayCountOf(arrayOfAnimationFrames) : 1);
    m_fTotalDelayUnits = 0.0f;
    KLObject* object = nullptr;
    // Every element is cast to KLAnimationFrame without a check, so the source must hold animation
    // frames only; frames of 1, 2 and 0.5 units give a total of 3.5.
    KLARRAY_FOREACH(arrayOfAnimationFrames, object)
    {
        frames->addObject(object);
        m_fTotalDelayUnits += static_cast<KLAnimationFrame*>(object)->getDelayUnits();
    }
    // setFrames takes its own reference and releases any earlier array, so the local reference
    // from new is dropped next.
    setFrames(frames);
    frames->release();
    return true;
}

void KLAnimation::addSpriteFrame(KLSpriteFrame* pFrame)
{
    if (pFrame == nullptr)
    {
        return;
    }
    // An animation that never ran an init has no array yet, so one is made here.
    if (m_pFrames == nullptr)
    {
        m_pFrames = new KLArray();
    }
    KLAnimationFrame* animationFrame = new KLAnimationFrame();
    // Each added frame lasts one delay unit: with 0.1 seconds per unit, four added frames give a
    // duration of 0.4 seconds.
    animationFrame->initWithSpriteFrame(pFrame, 1.0f, nullptr);
    m_pFrames->addObject(animationFrame);
    animationFrame->release();
    m_fTotalDelayUnits += 1.0f;
}

void KLAnimation::addSpriteFrameWithFileName(const char* pszFileName)
{
    // A null texture means the image could not be loaded, and nothing is appended.
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage(pszFileName);
    if (texture == nullptr)
    {
        return;
    }
    const KLSize size = texture->getContentSize();
    // The rectangle covers the texture's whole content size, so a 64 × 32 texture gives (0, 0, 64,
    // 32).
    addSpriteFrame(KLSpriteFrame::createWithTexture(texture, KLRect(0.0f, 0.0f, size.width, size.height)));
}

KLObject* KLAnimation::copyWithZone(KLZone* pZone)
{
    // A zone that carries a copy object has that object re-initialised; otherwise a new animation
    // with reference count 1 is made.
    KLAnimation* copy = pZone != nullptr && pZone->m_pCopyObject != nullptr
                            ? static_cast<KLAnimation*>(pZone->m_pCopyObject)
                            : new KLAnimation();
    // initWithAnimationFrames builds the copy its own array and total, so the arrays differ while
    // the frame objects in them are the same.
    copy->initWithAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    copy->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return copy;
}

float KLAnimation::getTotalDelayUnits() const
{
    return m_fTotalDelayUnits;
}

float KLAnimation::getDelayPerUnit() const
{
    return m_fDelayPerUnit;
}

void KLAnimation::setDelayPerUnit(float delayPerUnit)
{
    m_fDelayPerUnit = delayPerUnit;
}

float KLAnimation::getDuration() const
{
    // Twelve units at 1/24 second each give 0.5 seconds; loops are not counted in.
    return m_fTotalDelayUnits * m_fDelayPerUnit;
}

KLArray* KLAnimation::getFrames() const
{
    return m_pFrames;
}

void KLAnimation::setFrames(KLArray* frames)
{
    if (m_pFrames == frames)
    {
        return;
    }
    if (frames != nullptr)
    {
        frames->retain();
    }
    if (m_pFrames != nullptr)
    {
        m_pFrames->release();
    }
    m_pFrames = frames;
}

bool KLAnimation::getRestoreOriginalFrame() const
{
    return m_bRestoreOriginalFrame;
}

void KLAnimation::setRestoreOriginalFrame(bool restoreOriginalFrame)
{
    m_bRestoreOriginalFrame = restoreOriginalFrame;
}

unsigned int KLAnimation::getLoops() const
{
    return m_uLoops;
}

void KLAnimation::setLoops(unsigned int loops)
{
    m_uLoops = loops;
}

} // namespace kiln
