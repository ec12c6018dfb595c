/*
 * Implements the sprite, a node that shows one rectangle of a texture as a single coloured,
 * textured quad. On its own, the quad holds local vertices and draw() sends them straight to GL.
 * Once a batch node is set, the sprite draws nothing itself; transform, colour and rectangle
 * changes mark it dirty, and updateTransform writes the quad, moved into batch space, into the
 * batch's texture atlas at m_uAtlasIndex. Rectangles arrive in points and are scaled to pixels by
 * the director's content scale factor for texture coordinates. The child handling keeps the
 * batch's atlas in step with the node tree, including children that a removal hands elsewhere.
 */
#include "kiln/sprites/KLSprite.h"

#include "kiln/base/KLArray.h"
#include "kiln/core/KLDirector.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/platform/KLImage.h"
#include "kiln/sprites/KLAnimation.h"
#include "kiln/sprites/KLAnimationCache.h"
#include "kiln/sprites/KLSpriteBatchNode.h"
#include "kiln/sprites/KLSpriteFrame.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "kiln/textures/KLTextureCache.h"

#include <cstring>
#include <utility>

namespace kiln
{

namespace
{

// The texture-cache key of the texture shown by sprites that have none.
constexpr const char* kWhiteImageKey = "kl_2x2_white_image";

float contentScaleFactor()
{
    return KLDirector::sharedDirector()->getContentScaleFactor();
}

KLRect rectInPixels(const KLRect& rect)
{
    // With a scale factor of 2, the point rectangle (10, 20, 30, 40) becomes (20, 40, 60, 80) in
    // pixels.
    const float scale = contentScaleFactor();
    return KLRect(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);
}

// The shared 2 × 2 white opaque texture, made from raw pixels on first use; null only when no
// texture can be made at all.
KLTexture2D* whiteTexture()
{
    // Stored under a fixed key, the texture is built once; later calls return the cached one.
    KLTextureCache* cache = KLTextureCache::sharedTextureCache();
    KLTexture2D* texture = cache->textureForKey(kWhiteImageKey);
    if (texture != nullptr)
    {
        return texture;
    }
    unsigned char pixels[16];
    // Sixteen bytes cover 2 × 2 pixels of four bytes each, with every channel at full value.
    std::memset(pixels, 0xFF, sizeof(pixels));
    KLImage* image = new KLImage();
    if (image->initWithImageData(pixels, sizeof(pixels), KLImage::kImageFormatRawData, 2, 2, 8))
    {
        texture = cache->addUIImage(image, kWhiteImageKey);
    }
    // The image is released whether or not it loaded; when its init fails, the result stays null.
    image->release();
    return texture;
}

} // namespace

KLSprite::KLSprite()
    : m_pobTextureAtlas(nullptr), m_uAtlasIndex(KLSpriteIndexNotInitialized), m_pobBatchNode(nullptr), m_bDirty(false),
      m_bRecursiveDirty(false), m_bHasChildren(false), m_bShouldBeHidden(false),
      m_transformToBatch(KLAffineTransformIdentity), m_sBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_pobTexture(nullptr), m_bRectRotated(false), m_sQuad{}, m_bOpacityModifyRGB(false), m_bFlipX(false),
      m_bFlipY(false), m_bMayHoldNonSprites(false)
{
}

KLSprite::~KLSprite()
{
    if (m_pobTexture != nullptr)
    {
        m_pobTexture->release();
    }
}

// ---- Creation --------------------------------------------------------------------------------

KLSprite* KLSprite::create()
{
    KLSprite* sprite = new KLSprite();
    // A failing init releases the new sprite and returns null instead of an autoreleased object.
    if (!sprite->init())
    {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

KLSprite* KLSprite::create(const char* pszFileName)
{
    KLSprite* sprite = new KLSprite();
    if (!sprite->initWithFile(pszFileName))
    {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

KLSprite* KLSprite::createWithSpriteFrame(KLSpriteFrame* pSpriteFrame)
{
    // Checked before allocation, so no sprite is made for a missing frame.
    if (pSpriteFrame == nullptr)
    {
        return nullptr;
    }
    KLSprite* sprite = new KLSprite();
    if (!sprite->initWithSpriteFrame(pSpriteFrame))
    {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

KLSprite* KLSprite::createWithSpriteFrameName(const char* pszSpriteFrameName)
{
    // A name the frame cache does not know gives a null frame, which createWithSpriteFrame turns
    // into a null result.
    return createWithSpriteFrame(KLSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName));
}

bool KLSprite::init()
{
    // A null texture makes setTexture fall back to the white texture, and the zero rectangle gives
    // a sprite of size 0.
    return initWithTexture(nullptr, KLRectZero);
}

bool KLSprite::initWithTexture(KLTexture2D* pTexture, const KLRect& rect, bool rotated)
{
    if (!KLNodeRGBA::init())
    {
        return false;
    }
    // The batch node is cleared before setTexture runs, because setTexture does nothing while
    // m_pobBatchNode is set.
    m_pobBatchNode = nullptr;
    m_bRecursiveDirty = false;
    setDirty(false);
    m_bOpacityModifyRGB = true;
    m_sBlendFunc = _klBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_bFlipX = m_bFlipY = false;
    setAnchorPoint(KLPoint(0.5f, 0.5f));
    m_obOffsetPosition = KLPointZero;
    m_bHasChildren = false;

    // The quad is zeroed and every corner set to opaque white, so the colours are defined before
    // any colour update.
    std::memset(&m_sQuad, 0, sizeof(m_sQuad));
    const klColor4B white = klColor4BMake(255, 255, 255, 255);
    m_sQuad.bl.colors = white;
    m_sQuad.br.colors = white;
    m_sQuad.tl.colors = white;
    m_sQuad.tr.colors = white;

    setShaderProgram(KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionTextureColor));
    // The texture is set before the rectangle, because setTextureCoords divides by the current
    // texture's pixel size.
    setTexture(pTexture);
    setTextureRect(rect, rotated, rect.size);
    // Coming last, this writes the local quad vertices and resets the atlas index.
    setBatchNode(nullptr);
    return true;
}

bool KLSprite::initWithTexture(KLTexture2D* pTexture, const KLRect& rect)
{
    return initWithTexture(pTexture, rect, false);
}

bool KLSprite::initWithTexture(KLTexture2D* pTexture)
{
    KLRect rect;
    if (pTexture != nullptr)
    {
        const KLSize size = pTexture->getContentSize();
        rect.size = size;
    }
    return initWithTexture(pTexture, rect);
}

bool KLSprite::initWithFile(const char* pszFilename)
{
    // A file that does not load returns false before the sprite is touched.
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage(pszFilename);
    if (texture == nullptr)
    {
        return false;
    }
    const KLSize size = texture->getContentSize();
    return initWithTexture(texture, KLRect(0.0f, 0.0f, size.width, size.height));
}

bool KLSprite::initWithFile(const char* pszFilename, const KLRect& rect)
{
    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage(pszFilename);
    if (texture == nullptr)
    {
        return false;
    }
    return initWithTexture(texture, rect);
}

bool KLSprite::initWithSpriteFrame(KLSpriteFrame* pSpriteFrame)
{
    if (pSpriteFrame == nullptr)
    {
        return false;
    }
    // The sprite starts from the frame's texture and rectangle, then takes the frame's offset,
    // rotation and original size through setDisplayFrame; the result is that of the init.
    const bool ok = initWithTexture(pSpriteFrame->getTexture(), pSpriteFrame->getRect());
    setDisplayFrame(pSpriteFrame);
    return ok;
}

bool KLSprite::initWithSpriteFrameName(const char* pszSpriteFrameName)
{
    return initWithSpriteFrame(KLSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName));
}

// ---- Texture and blending --------------------------------------------------------------------

void KLSprite::setTexture(KLTexture2D* texture)
{
    // A batched sprite draws from its batch node's texture.
    if (m_pobBatchNode != nullptr)
    {
        return;
    }
    if (texture == nullptr)
    {
        // A null texture is replaced by the white one, so a standalone sprite has something to
        // draw unless even that texture cannot be made.
        texture = whiteTexture();
    }
    if (m_pobTexture != texture)
    {
        if (texture != nullptr)
        {
            texture->retain();
        }
        if (m_pobTexture != nullptr)
        {
            m_pobTexture->release();
        }
        m_pobTexture = texture;
        // The blend function is chosen again from the new texture, overriding any earlier
        // setBlendFunc.
        updateBlendFunc();
    }
}

KLTexture2D* KLSprite::getTexture() const
{
    return m_pobTexture;
}

void KLSprite::updateBlendFunc()
{
    // Premultiplied textures already carry alpha in their colour, so the source factor is one and
    // updateColor scales colours by opacity; otherwise GL multiplies by source alpha and colours
    // stay unscaled.
    if (m_pobTexture != nullptr && m_pobTexture->hasPremultipliedAlpha())
    {
        m_sBlendFunc = _klBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(true);
    }
    else
    {
        m_sBlendFunc = _klBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    }
}

void KLSprite::setBlendFunc(_klBlendFunc blendFunc)
{
    m_sBlendFunc = blendFunc;
}

_klBlendFunc KLSprite::getBlendFunc() const
{
    return m_sBlendFunc;
}

// ---- Texture rectangle and frames ------------------------------------------------------------

void KLSprite::setTextureRect(const KLRect& rect)
{
    setTextureRect(rect, false, rect.size);
}

void KLSprite::setTextureRect(const KLRect& rect, bool rotated, const KLSize& untrimmedSize)
{
    m_bRectRotated = rotated;
    // The content size is the untrimmed size, while m_obRect keeps the trimmed region actually
    // drawn.
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // Flips mirror the frame's offset from the centre before the trimmed rectangle is centred in
    // the content size.
    KLPoint relativeOffset = m_obUnflippedOffsetPositionFromCenter;
    if (m_bFlipX)
    {
        relativeOffset.x = -relativeOffset.x;
    }
    if (m_bFlipY)
    {
        relativeOffset.y = -relativeOffset.y;
    }
    // With content 100 × 80, a rectangle of 60 × 40, offset (5, -3) and X flipped, the offset
    // position is (-5 + 20, -3 + 20) = (15, 17).
    m_obOffsetPosition.x = relativeOffset.x + (m_obContentSize.width - m_obRect.size.width) / 2;
    m_obOffsetPosition.y = relativeOffset.y + (m_obContentSize.height - m_obRect.size.height) / 2;

    // A batched sprite's vertices are written in batch space by updateTransform, so only the dirty
    // flag is set; a standalone sprite gets local vertices now.
    if (m_pobBatchNode != nullptr)
    {
        setDirty(true);
    }
    else
    {
        setLocalQuadVertices();
    }
}

void KLSprite::setLocalQuadVertices()
{
    // The local vertices span the trimmed rectangle placed at the offset position, with z at 0.
    const float x1 = m_obOffsetPosition.x;
    const float y1 = m_obOffsetPosition.y;
    const float x2 = x1 + m_obRect.size.width;
    const float y2 = y1 + m_obRect.size.height;
    m_sQuad.bl.vertices = klVertex3F{x1, y1, 0.0f};
    m_sQuad.br.vertices = klVertex3F{x2, y1, 0.0f};
    m_sQuad.tl.vertices = klVertex3F{x1, y2, 0.0f};
    m_sQuad.tr.vertices = klVertex3F{x2, y2, 0.0f};
}

void KLSprite::setVertexRect(const KLRect& rect)
{
    m_obRect = rect;
}

void KLSprite::setTextureCoords(KLRect rect)
{
    // Texture coordinates are fractions of the texture's pixel size: x 32 and width 64 in a
    // 256-pixel-wide texture give left 0.125 and right 0.375.
    rect = rectInPixels(rect);
    // A batched sprite reads the atlas texture because it holds none of its own; with no texture,
    // the coordinates are left as they were.
    KLTexture2D* texture = m_pobBatchNode != nullptr
                               ? (m_pobTextureAtlas != nullptr ? m_pobTextureAtlas->getTexture() : nullptr)
                               : m_pobTexture;
    if (texture == nullptr)
    {
        return;
    }
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());

    if (m_bRectRotated)
    {
        // Stored turned 90 degrees clockwise: the region spans height × width in the texture.
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.height) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // In a rotated region the sprite's X runs down the texture, so flipping X swaps top and
        // bottom, and flipping Y swaps left and right.
        if (m_bFlipX)
        {
            std::swap(top, bottom);
        }
        if (m_bFlipY)
        {
            std::swap(left, right);
        }
        m_sQuad.bl.texCoords = klTex2F{left, top};
        m_sQuad.br.texCoords = klTex2F{left, bottom};
        m_sQuad.tl.texCoords = klTex2F{right, top};
        m_sQuad.tr.texCoords = klTex2F{right, bottom};
    }
    else
    {
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.width) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (m_bFlipX)
        {
            std::swap(left, right);
        }
        if (m_bFlipY)
        {
            std::swap(top, bottom);
        }
        // Bottom corners take the larger v value, because rectangle origins are measured from the
        // top of the texture.
        m_sQuad.bl.texCoords = klTex2F{left, bottom};
        m_sQuad.br.texCoords = klTex2F{right, bottom};
        m_sQuad.tl.texCoords = klTex2F{left, top};
        m_sQuad.tr.texCoords = klTex2F{right, top};
    }
}

void KLSprite::setDisplayFrame(KLSpriteFrame* pNewFrame)
{
    if (pNewFrame == nullptr)
    {
        return;
    }
    // The offset is stored first, because setTextureRect reads it to place the quad.
    m_obUnflippedOffsetPositionFromCenter = pNewFrame->getOffset();
    KLTexture2D* newTexture = pNewFrame->getTexture();
    if (newTexture != m_pobTexture)
    {
        setTexture(newTexture);
    }
    m_bRectRotated = pNewFrame->isRotated();
    // The frame's original size becomes the content size, and its rectangle becomes the drawn
    // region.
    setTextureRect(pNewFrame->getRect(), m_bRectRotated, pNewFrame->getOriginalSize());
}

bool KLSprite::isFrameDisplayed(KLSpriteFrame* pFrame)
{
    if (pFrame == nullptr)
    {
        return false;
    }
    KLTexture2D* frameTexture = pFrame->getTexture();
    // Textures are compared by GL name, and the offset compared is the unflipped one; the
    // rectangle must equal m_obRect.
    return pFrame->getRect().equals(m_obRect) && frameTexture != nullptr && m_pobTexture != nullptr &&
           frameTexture->getName() == m_pobTexture->getName() &&
           pFrame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

KLSpriteFrame* KLSprite::displayFrame()
{
    // Builds a new frame from the current state, scaling the rectangle, offset and size from
    // points to pixels by the content scale factor.
    const float scale = contentScaleFactor();
    return KLSpriteFrame::createWithTexture(m_pobTexture, rectInPixels(m_obRect), m_bRectRotated,
                                            m_obUnflippedOffsetPositionFromCenter * scale,
                                            KLSize(m_obContentSize.width * scale, m_obContentSize.height * scale));
}

void KLSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex)
{
    KLAnimation* animation = KLAnimationCache::sharedAnimationCache()->animationByName(animationName);
    // An unknown name, a negative index, or an index at or past the frame count does nothing; with
    // three frames, index 3 is ignored.
    if (animation == nullptr || frameIndex < 0)
    {
        return;
    }
    KLArray* frames = animation->getFrames();
    if (static_cast<unsigned int>(frameIndex) >= klArrayCountOf(frames))
    {
        return;
    }
    KLAnimationFrame* frame = static_cast<KLAnimationFrame*>(frames->objectAtIndex(frameIndex));
    setDisplayFrame(frame->getSpriteFrame());
}

void KLSprite::setFlipX(bool bFlipX)
{
    if (m_bFlipX != bFlipX)
    {
        m_bFlipX = bFlipX;
        // Reapplying the current rectangle and content size recomputes the offset position and
        // texture coordinates for the new flip.
        setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
    }
}

void KLSprite::setFlipY(bool bFlipY)
{
    if (m_bFlipY != bFlipY)
    {
        m_bFlipY = bFlipY;
        setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
    }
}

// ---- Dirty flags -----------------------------------------------------------------------------

bool KLSprite::isDirty()
{
    return m_bDirty;
}

void KLSprite::setDirty(bool bDirty)
{
    m_bDirty = bDirty;
}

void KLSprite::markTransformChanged()
{
    // Only batched sprites need marking; m_bRecursiveDirty stops further changes before the next
    // updateTransform from walking the children again.
    if (m_pobBatchNode != nullptr && !m_bRecursiveDirty)
    {
        m_bRecursiveDirty = true;
        setDirty(true);
        if (m_bHasChildren)
        {
            setDirtyRecursively(true);
        }
    }
}

void KLSprite::setDirtyRecursively(bool bValue)
{
    m_bRecursiveDirty = bValue;
    setDirty(bValue);
    if (m_bHasChildren)
    {
        KLObject* object = nullptr;
        // Non-sprite children are passed over, and so are their own children.
        KLARRAY_FOREACH(m_pChildren, object)
        {
            if (KLSprite* child = dynamic_cast<KLSprite*>(object))
            {
                child->setDirtyRecursively(true);
            }
        }
    }
}

void KLSprite::setReorderChildDirtyRecursively()
{
    // The early return stops at a sprite already marked; otherwise the marking climbs through
    // sprite ancestors until it reaches the batch node.
    if (m_bReorderChildDirty)
    {
        return;
    }
    m_bReorderChildDirty = true;
    for (KLNode* node = m_pParent; node != nullptr && node != m_pobBatchNode; node = node->getParent())
    {
        if (KLSprite* sprite = dynamic_cast<KLSprite*>(node))
        {
            sprite->setReorderChildDirtyRecursively();
        }
    }
}

// ---- Transform setters -----------------------------------------------------------------------

void KLSprite::setVertexZ(float fVertexZ)
{
    KLNode::setVertexZ(fVertexZ);
    // Each transform setter updates the node first, then marks the sprite dirty so the batch
    // re-reads its quad.
    markTransformChanged();
}

void KLSprite::setScaleX(float fScaleX)
{
    KLNode::setScaleX(fScaleX);
    markTransformChanged();
}

void KLSprite::setScaleY(float fScaleY)
{
    KLNode::setScaleY(fScaleY);
    markTransformChanged();
}

void KLSprite::setScale(float fScale)
{
    KLNode::setScale(fScale);
    markTransformChanged();
}

void KLSprite::setScale(float fScaleX, float fScaleY)
{
    KLNode::setScale(fScaleX, fScaleY);
    markTransformChanged();
}

void KLSprite::setPosition(const KLPoint& pos)
{
    KLNode::setPosition(pos);
    markTransformChanged();
}

void KLSprite::setSkewX(float sx)
{
    KLNode::setSkewX(sx);
    markTransformChanged();
}

void KLSprite::setSkewY(float sy)
{
    KLNode::setSkewY(sy);
    markTransformChanged();
}

void KLSprite::setAnchorPoint(const KLPoint& anchor)
{
    KLNode::setAnchorPoint(anchor);
    markTransformChanged();
}

void KLSprite::setVisible(bool bVisible)
{
    KLNode::setVisible(bVisible);
    // Visibility counts as a transform change, because updateTransform collapses a hidden sprite's
    // quad to zero.
    markTransformChanged();
}

void KLSprite::setRotation(float fRotation)
{
    KLNode::setRotation(fRotation);
    markTransformChanged();
}

void KLSprite::setRotationX(float fRotationX)
{
    KLNode::setRotationX(fRotationX);
    markTransformChanged();
}

void KLSprite::setRotationY(float fRotationY)
{
    KLNode::setRotationY(fRotationY);
    markTransformChanged();
}

void KLSprite::ignoreAnchorPointForPosition(bool value)
{
    KLNode::ignoreAnchorPointForPosition(value);
}

// ---- Children --------------------------------------------------------------------------------

bool KLSprite::acceptsBatchedChild(KLNode* pChild)
{
    // A null child, one that already has a parent, or one for which isSelfOrAncestor holds is
    // refused; only sprites that the batch node accepts can join.
    if (pChild == nullptr || pChild->getParent() != nullptr || isSelfOrAncestor(pChild))
    {
        return false;
    }
    KLSprite* sprite = dynamic_cast<KLSprite*>(pChild);
    return sprite != nullptr && m_pobBatchNode->acceptsSprite(sprite);
}

void KLSprite::addChild(KLNode* pChild)
{
    KLNode::addChild(pChild);
}

void KLSprite::addChild(KLNode* pChild, int zOrder)
{
    KLNode::addChild(pChild, zOrder);
}

void KLSprite::addChild(KLNode* pChild, int zOrder, int tag)
{
    if (pChild == nullptr)
    {
        return;
    }
    if (m_pobBatchNode != nullptr)
    {
        // A refused child is dropped without notice and is not added to the node tree either.
        if (!acceptsBatchedChild(pChild))
        {
            return;
        }
        KLSprite* childSprite = static_cast<KLSprite*>(pChild);
        if (!m_pobBatchNode->appendChild(childSprite))
        {
            // The atlas could not grow: the batch takes no more sprites.
            m_pobBatchNode->removeSpriteFromAtlas(childSprite);
            return;
        }
        if (!m_bReorderChildDirty)
        {
            setReorderChildDirtyRecursively();
        }
    }
    else if (!m_bMayHoldNonSprites && dynamic_cast<KLSprite*>(pChild) == nullptr)
    {
        // Every child of a sprite comes through here: a sprite never marked holds sprites only.
        m_bMayHoldNonSprites = true;
    }
    KLNode::addChild(pChild, zOrder, tag);
    m_bHasChildren = true;
}

void KLSprite::reorderChild(KLNode* pChild, int zOrder)
{
    // An unchanged z order returns before any reordering work.
    if (pChild == nullptr || zOrder == pChild->getZOrder())
    {
        return;
    }
    // The batch is told to reorder only when this sprite was not already marked, so repeated
    // reorders before the next sort flag it once.
    if (m_pobBatchNode != nullptr && !m_bReorderChildDirty)
    {
        setReorderChildDirtyRecursively();
        m_pobBatchNode->reorderBatch(true);
    }
    KLNode::reorderChild(pChild, zOrder);
}

void KLSprite::removeChild(KLNode* pChild, bool bCleanup)
{
    // A child that an emptying under way has let go of is no child any more, wherever an exit call put it since.
    if (pChild == nullptr || pChild->getParent() != this || m_pChildren == nullptr ||
        !m_pChildren->containsObject(pChild))
    {
        return;
    }
    // Under a batch, a sprite child leaves the atlas before KLNode detaches it.
    if (m_pobBatchNode != nullptr)
    {
        if (KLSprite* sprite = dynamic_cast<KLSprite*>(pChild))
        {
            m_pobBatchNode->removeSpriteFromAtlas(sprite);
        }
    }
    KLNode::removeChild(pChild, bCleanup);
}

void KLSprite::removeAllChildrenWithCleanup(bool bCleanup)
{
    if (m_pobBatchNode != nullptr)
    {
        KLObject* object = nullptr;
        KLARRAY_FOREACH(m_pChildren, object)
        {
            // Safe: taking quads out calls no game code. Emptied again from an exit call, the sprite still lists the
            // children it let go of, which have left the batch or are where an exit call put them since.
            if (KLSprite* sprite = spriteStillBelow(this, object))
            {
                m_pobBatchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    // A child that the exit calls put back into a batch leaves it again as the removal lets it go (setParent).
    KLNode::removeAllChildrenWithCleanup(bCleanup);
    // Cleared after the node empties, so markTransformChanged stops walking children.
    m_bHasChildren = false;
}

void KLSprite::sortAllChildren()
{
    if (!m_bReorderChildDirty)
    {
        return;
    }
    // With no children, the flag is simply cleared.
    if (m_pChildren == nullptr)
    {
        m_bReorderChildDirty = false;
        return;
    }
    KLNode::sortAllChildren();
    if (m_pobBatchNode != nullptr)
    {
        KLObject* object = nullptr;
        KLARRAY_FOREACH(m_pChildren, object)
        {
            // Safe: sorting calls no game code. A child an emptying let go of sorts where it is now.
            KLNode* child = static_cast<KLNode*>(object);
            if (child->getParent() == this)
            {
                child->sortAllChildren();
            }
        }
    }
    m_bReorderChildDirty = false;
}

// ---- Batched transform -----------------------------------------------------------------------

void KLSprite::updateTransform()
{
    // Only a dirty sprite rewrites its quad; children are visited either way, and each decides
    // from its own flag.
    if (m_bDirty)
    {
        // The parent counts as a sprite parent only when it is not the batch node itself, so a
        // sprite directly under the batch uses its own transform.
        KLSprite* parentSprite =
            m_pParent != nullptr && m_pParent != m_pobBatchNode ? dynamic_cast<KLSprite*>(m_pParent) : nullptr;
        // A hidden sprite, or one whose sprite parent was hidden on this pass, gets a zero-area
        // quad at the origin and passes m_bShouldBeHidden down to its children.
        if (!m_bVisible || (parentSprite != nullptr && parentSprite->m_bShouldBeHidden))
        {
            m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = m_sQuad.bl.vertices =
                klVertex3F{0.0f, 0.0f, 0.0f};
            m_bShouldBeHidden = true;
        }
        else
        {
            m_bShouldBeHidden = false;
            if (parentSprite == nullptr)
            {
                m_transformToBatch = nodeToParentTransform();
            }
            else
            {
                // Parents update before their children here, so the parent's transform to the
                // batch is current and concatenation gives this sprite's.
                m_transformToBatch = KLAffineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);
            }

            const KLAffineTransform& t = m_transformToBatch;
            const float x1 = m_obOffsetPosition.x;
            const float y1 = m_obOffsetPosition.y;
            const float x2 = x1 + m_obRect.size.width;
            const float y2 = y1 + m_obRect.size.height;
            const float z = m_fVertexZ;
            // Each corner is the local corner under the affine transform, x' = x·a + y·c + tx and
            // y' = x·b + y·d + ty; a pure translation with tx 10 and ty 5 moves (0, 0) to (10, 5).
            m_sQuad.bl.vertices = klVertex3F{x1 * t.a + y1 * t.c + t.tx, x1 * t.b + y1 * t.d + t.ty, z};
            m_sQuad.br.vertices = klVertex3F{x2 * t.a + y1 * t.c + t.tx, x2 * t.b + y1 * t.d + t.ty, z};
            m_sQuad.tr.vertices = klVertex3F{x2 * t.a + y2 * t.c + t.tx, x2 * t.b + y2 * t.d + t.ty, z};
            m_sQuad.tl.vertices = klVertex3F{x1 * t.a + y2 * t.c + t.tx, x1 * t.b + y2 * t.d + t.ty, z};
        }

        if (m_pobTextureAtlas != nullptr)
        {
            // The quad is copied into the atlas slot at m_uAtlasIndex; a sprite without an atlas
            // updates only its own copy.
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        }
        m_bRecursiveDirty = false;
        setDirty(false);
    }
    updateTransformOfChildrenStillBelow(this, m_pChildren);
}

void KLSprite::updateTransformOfChildrenStillBelow(const KLNode* parent, KLArray* children)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(children, object)
    {
        // Safe: updating quads calls no game code. A child an emptying let go of is updated from where it is now, once
        // its new parent's quad is.
        KLNode* child = static_cast<KLNode*>(object);
        if (child->getParent() == parent)
        {
            child->updateTransform();
        }
    }
}

void KLSprite::setParent(KLNode* parent)
{
    KLNodeRGBA::setParent(parent);
    // Let go by a removal, the sprite is below no batch, whatever the removal's exit and clean-up calls put back
    // into one meanwhile (this sprite, or the parent it was leaving): it leaves the batch it names, with its
    // children.
    if (parent == nullptr && m_pobBatchNode != nullptr)
    {
        m_pobBatchNode->removeSpriteFromAtlas(this);
    }
}

void KLSprite::setBatchNode(KLSpriteBatchNode* pobSpriteBatchNode)
{
    m_pobBatchNode = pobSpriteBatchNode;
    // Leaving a batch drops the atlas and index and returns the quad to local coordinates, which
    // draw() can use.
    if (m_pobBatchNode == nullptr)
    {
        m_uAtlasIndex = KLSpriteIndexNotInitialized;
        setTextureAtlas(nullptr);
        m_bRecursiveDirty = false;
        setDirty(false);
        setLocalQuadVertices();
    }
    else
    {
        // Joining a batch starts from the identity transform until the next updateTransform
        // replaces it.
        m_transformToBatch = KLAffineTransformIdentity;
        setTextureAtlas(m_pobBatchNode->getTextureAtlas());
    }
}

KLSpriteBatchNode* KLSprite::getBatchNode()
{
    return m_pobBatchNode;
}

// ---- Drawing ---------------------------------------------------------------------------------

void KLSprite::draw()
{
    // A batched sprite is drawn through its batch node, so it returns here, as does a sprite
    // without a texture or shader.
    if (m_pobBatchNode != nullptr || m_pobTexture == nullptr || m_pShaderProgram == nullptr)
    {
        return;
    }
    klGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    klGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    klGLBindTexture2D(m_pobTexture->getName());
    klGLEnableVertexAttribs(kKLVertexAttribFlag_PosColorTex);

    // All three attributes read from one interleaved array: each pointer starts at a field of the
    // top-left vertex and steps by the size of a whole vertex.
    constexpr GLsizei stride = sizeof(klV3F_C4B_T2F);
    glVertexAttribPointer(kKLVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride, &m_sQuad.tl.vertices);
    glVertexAttribPointer(kKLVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &m_sQuad.tl.colors);
    glVertexAttribPointer(kKLVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, &m_sQuad.tl.texCoords);
    // The quad's vertices lie in strip order: top-left, bottom-left, top-right, bottom-right.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++drawCallCounter;
}

// ---- Colour ----------------------------------------------------------------------------------

void KLSprite::updateColor()
{
    klColor4B color4 =
        klColor4BMake(m_tDisplayedColor.r, m_tDisplayedColor.g, m_tDisplayedColor.b, m_uDisplayedOpacity);
    if (m_bOpacityModifyRGB)
    {
        // Colour (200, 100, 50) at opacity 128 with opacity modifying RGB gives (100, 50, 25,
        // 128), using integer division.
        color4.r = static_cast<GLubyte>(color4.r * m_uDisplayedOpacity / 255);
        color4.g = static_cast<GLubyte>(color4.g * m_uDisplayedOpacity / 255);
        color4.b = static_cast<GLubyte>(color4.b * m_uDisplayedOpacity / 255);
    }
    m_sQuad.bl.colors = color4;
    m_sQuad.br.colors = color4;
    m_sQuad.tl.colors = color4;
    m_sQuad.tr.colors = color4;

    if (m_pobBatchNode != nullptr)
    {
        // Without a valid atlas slot the quad cannot be written yet, so the sprite is marked dirty
        // for the next updateTransform.
        if (m_uAtlasIndex != KLSpriteIndexNotInitialized && m_pobTextureAtlas != nullptr)
        {
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        }
        else
        {
            setDirty(true);
        }
    }
}

// The four colour setters hold the sprite while the cascade runs: a child's update may let it go,
// and its own vertex colours are written afterwards.
void KLSprite::setOpacity(GLubyte opacity)
{
    retain();
    KLNodeRGBA::setOpacity(opacity);
    updateColor();
    release();
}

void KLSprite::updateDisplayedOpacity(GLubyte parentOpacity)
{
    retain();
    KLNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
    release();
}

void KLSprite::setColor(const klColor3B& color3)
{
    retain();
    KLNodeRGBA::setColor(color3);
    updateColor();
    release();
}

void KLSprite::updateDisplayedColor(const klColor3B& parentColor)
{
    retain();
    KLNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
    release();
}

void KLSprite::setOpacityModifyRGB(bool modify)
{
    // Only a change recomputes the colours, as when a texture swap changes premultiplication.
    if (m_bOpacityModifyRGB != modify)
    {
        m_bOpacityModifyRGB = modify;
        updateColor();
    }
}

bool KLSprite::isOpacityModifyRGB() const
{
    return m_bOpacityModifyRGB;
}

} // namespace kiln
