/*
 * Builds sprite frames and keeps their pixel values alongside point values. Every creation path
 * goes through initWithTexture or initWithTextureFilename, and both end in setGeometry, which
 * stores the pixel values as given and divides them by the director's content scale factor for the
 * point values. The texture pointer is managed only by setTexture, which retains it, and by the
 * destructor, which releases it. getTexture falls back to the texture cache by file name without
 * keeping the result. Copies are built again from the pixel values, so their point values use the
 * scale at copy time.
 */
#include "kiln/sprites/KLSpriteFrame.h"

#include "kiln/core/KLDirector.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureCache.h"

namespace kiln
{

namespace
{

float contentScaleFactor()
{
    return KLDirector::sharedDirector()->getContentScaleFactor();
}

} // namespace

KLSpriteFrame::KLSpriteFrame() : m_bRotated(false), m_pobTexture(nullptr) {}

KLSpriteFrame::~KLSpriteFrame()
{
    if (m_pobTexture != nullptr)
    {
        m_pobTexture->release();
    }
}

KLSpriteFrame* KLSpriteFrame::createWithTexture(KLTexture2D* pobTexture, const KLRect& rect)
{
    const float scale = contentScaleFactor();
    // Points are scaled up to pixels, and setGeometry divides them back down: with scale 2, rect
    // (10,20,30,40) becomes (20,40,60,80) in pixels and getRect returns (10,20,30,40).
    const KLRect rectInPixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                              rect.size.height * scale);
    // An untrimmed frame: no offset, and an original size equal to the rect's pixel size.
    return createWithTexture(pobTexture, rectInPixels, false, KLPointZero, rectInPixels.size);
}

KLSpriteFrame* KLSpriteFrame::createWithTexture(KLTexture2D* pobTexture, const KLRect& rect, bool rotated,
                                                const KLPoint& offset, const KLSize& originalSize)
{
    KLSpriteFrame* frame = new KLSpriteFrame();
    frame->initWithTexture(pobTexture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

bool KLSpriteFrame::initWithTexture(KLTexture2D* pobTexture, const KLRect& rect, bool rotated, const KLPoint& offset,
                                    const KLSize& originalSize)
{
    setTexture(pobTexture);
    setGeometry(rect, rotated, offset, originalSize);
    return true;
}

bool KLSpriteFrame::initWithTextureFilename(const char* filename, const KLRect& rect, bool rotated,
                                            const KLPoint& offset, const KLSize& originalSize)
{
    // Drops any texture from an earlier init so that the frame depends on the name alone; a null
    // file name stores an empty name, so getTexture then returns null.
    setTexture(nullptr);
    m_strTextureFilename = filename != nullptr ? filename : "";
    setGeometry(rect, rotated, offset, originalSize);
    return true;
}

void KLSpriteFrame::setGeometry(const KLRect& rect, bool rotated, const KLPoint& offset, const KLSize& originalSize)
{
    const float scale = contentScaleFactor();
    m_obRectInPixels = rect;
    // With scale 2, pixel rect (64,0,32,48) gives point rect (32,0,16,24); offset and original
    // size are divided the same way.
    m_obRect = KLRect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
    m_obOffsetInPixels = offset;
    m_obOffset = KLPoint(offset.x / scale, offset.y / scale);
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = KLSize(originalSize.width / scale, originalSize.height / scale);
    m_bRotated = rotated;
}

KLObject* KLSpriteFrame::copyWithZone(KLZone* /*pZone*/)
{
    KLSpriteFrame* copy = new KLSpriteFrame();
    copy->initWithTextureFilename(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated, m_obOffsetInPixels,
                                  m_obOriginalSizeInPixels);
    // initWithTextureFilename has just cleared the copy's texture, so this retains the shared
    // texture once more; the copy ends up with both the name and the texture.
    copy->setTexture(m_pobTexture);
    return copy;
}

KLTexture2D* KLSpriteFrame::getTexture()
{
    if (m_pobTexture != nullptr)
    {
        return m_pobTexture;
    }
    if (!m_strTextureFilename.empty())
    {
        // While no texture is held, each call asks the cache again.
        return KLTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    }
    return nullptr;
}

void KLSpriteFrame::setTexture(KLTexture2D* pobTexture)
{
    // Assigning the current texture again does nothing; otherwise retaining before releasing keeps
    // the new object alive even if the old reference was the last one holding it.
    if (m_pobTexture == pobTexture)
    {
        return;
    }
    if (pobTexture != nullptr)
    {
        pobTexture->retain();
    }
    if (m_pobTexture != nullptr)
    {
        m_pobTexture->release();
    }
    m_pobTexture = pobTexture;
}

} // namespace kiln
