/*
 * Cuts one texture region into nine sprites held in a retained batch node and stretches them to
 * the node's content size. updateWithBatchNode is the one cutting path: it clears the old parts,
 * settles the rect and the insets in effect, and calls createParts, which places each cell in
 * texture space and makes a sprite for it through makePart. Layout is lazy: setContentSize only
 * marks it dirty and the next visit runs updatePositions. The four inset distances feed
 * updateCapInset, which builds a cap rect and recuts through setCapInsets, while colour, opacity
 * and premultiply settings are stored and pushed to every coloured child of the batch node.
 */
#include "extensions/widgets/KLScale9Sprite.h"

#include "kiln/base/KLAffineTransform.h"
#include "kiln/base/KLArray.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteBatchNode.h"
#include "kiln/sprites/KLSpriteFrame.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"

namespace kiln
{
namespace extension
{

namespace
{

// The nine parts' tags in the batch node.
enum PartTag
{
    kTagCentre = 0,
    kTagTop = 1,
    kTagLeft = 2,
    kTagRight = 3,
    kTagBottom = 4,
    kTagTopRight = 5,
    kTagTopLeft = 6,
    kTagBottomRight = 7,
    kTagBottomLeft = 8,
};

// Corners draw over edges, edges over the centre.
constexpr int kZCentre = 0;
constexpr int kZEdge = 1;
constexpr int kZCorner = 2;

// A quarter turn, as the sheet tools store rotated frames.
constexpr float kQuarterTurn = 1.5707964f;

// sizable ÷ part; a zero-size part (a zero centre cell) collapses that axis instead of
// producing an infinite scale.
float stretchFactor(float sizable, float part)
{
    // Example: 60 points to fill with a 20-point centre gives 3; a zero-width centre gives 0.
    return part != 0.0f ? sizable / part : 0.0f;
}

// Nulls the pointer after the release, so a second call on the same field does nothing.
void releaseAndClear(KLSprite*& sprite)
{
    if (sprite != nullptr)
    {
        sprite->release();
        sprite = nullptr;
    }
}

} // namespace

// Colour starts white and opacity full; m_spritesGenerated stays false until the first cut, so
// that cut does not push them to the parts.
KLScale9Sprite::KLScale9Sprite()
    : m_insetLeft(0.0f), m_insetTop(0.0f), m_insetRight(0.0f), m_insetBottom(0.0f), m_spritesGenerated(false),
      m_spriteFrameRotated(false), m_positionsAreDirty(false), m_scale9Image(nullptr), m_topLeft(nullptr),
      m_top(nullptr), m_topRight(nullptr), m_left(nullptr), m_centre(nullptr), m_right(nullptr), m_bottomLeft(nullptr),
      m_bottom(nullptr), m_bottomRight(nullptr), m_opacityModifyRGB(false), m_opacity(255), m_color{255, 255, 255}
{
}

KLScale9Sprite::~KLScale9Sprite()
{
    releaseParts();
    if (m_scale9Image != nullptr)
    {
        m_scale9Image->release();
    }
}

void KLScale9Sprite::releaseParts()
{
    releaseAndClear(m_topLeft);
    releaseAndClear(m_top);
    releaseAndClear(m_topRight);
    releaseAndClear(m_left);
    releaseAndClear(m_centre);
    releaseAndClear(m_right);
    releaseAndClear(m_bottomLeft);
    releaseAndClear(m_bottom);
    releaseAndClear(m_bottomRight);
}

KLScale9Sprite* KLScale9Sprite::create()
{
    KLScale9Sprite* sprite = new KLScale9Sprite();
    if (!sprite->init())
    {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

// ---- Initialisation --------------------------------------------------------------------------

bool KLScale9Sprite::init()
{
    // With no batch node nothing is cut, and the result is still true.
    return initWithBatchNode(nullptr, KLRectZero, KLRectZero);
}

bool KLScale9Sprite::initWithBatchNode(KLSpriteBatchNode* batchnode, const KLRect& rect, bool rotated,
                                       const KLRect& capInsets)
{
    // The anchor is centred only when a cut happened; the layout is marked dirty and true returned
    // either way, so a batch node without texture still reports success.
    if (batchnode != nullptr && updateWithBatchNode(batchnode, rect, rotated, capInsets))
    {
        setAnchorPoint(KLPoint(0.5f, 0.5f));
    }
    m_positionsAreDirty = true;
    return true;
}

bool KLScale9Sprite::initWithBatchNode(KLSpriteBatchNode* batchnode, const KLRect& rect, const KLRect& capInsets)
{
    return initWithBatchNode(batchnode, rect, false, capInsets);
}

// A zero rect means the whole texture and zero insets mean thirds, both settled in
// updateWithBatchNode.
bool KLScale9Sprite::initWithFile(const char* file, const KLRect& rect, const KLRect& capInsets)
{
    // A missing image makes no batch node; cutting nothing would leave the node without parts,
    // so it keeps what it showed, as a plain sprite does.
    KLSpriteBatchNode* batchnode = KLSpriteBatchNode::create(file, 9);
    if (batchnode == nullptr)
    {
        return false;
    }
    return initWithBatchNode(batchnode, rect, capInsets);
}

bool KLScale9Sprite::initWithFile(const char* file, const KLRect& rect)
{
    return initWithFile(file, rect, KLRectZero);
}

// Insets first, then the file: the whole texture is cut with these insets.
bool KLScale9Sprite::initWithFile(const KLRect& capInsets, const char* file)
{
    return initWithFile(file, KLRectZero, capInsets);
}

bool KLScale9Sprite::initWithFile(const char* file)
{
    return initWithFile(file, KLRectZero);
}

bool KLScale9Sprite::initWithSpriteFrame(KLSpriteFrame* spriteFrame, const KLRect& capInsets)
{
    if (spriteFrame == nullptr)
    {
        return false;
    }
    // The batch node shares the frame's texture; the frame's rect and rotation say where in it the
    // image lies.
    KLSpriteBatchNode* batchnode = KLSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), 9);
    if (batchnode == nullptr)
    {
        return false;
    }
    return initWithBatchNode(batchnode, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool KLScale9Sprite::initWithSpriteFrame(KLSpriteFrame* spriteFrame)
{
    return initWithSpriteFrame(spriteFrame, KLRectZero);
}

bool KLScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName, const KLRect& capInsets)
{
    KLSpriteFrame* frame = KLSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    if (frame == nullptr)
    {
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool KLScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName)
{
    return initWithSpriteFrameName(spriteFrameName, KLRectZero);
}

// ---- Cutting ---------------------------------------------------------------------------------

KLSprite* KLScale9Sprite::makePart(const KLRect& rect, bool rotated, int zOrder, int tag)
{
    // The reference from new is the one kept in the part field; releaseParts drops it.
    KLSprite* part = new KLSprite();
    part->initWithTexture(m_scale9Image->getTexture(), rect, rotated);
    m_scale9Image->addChild(part, zOrder, tag);
    return part;
}

// Example: a 90 × 60 rect with zero insets uses (30, 20, 30, 20), so lw 30, th 20, cw 30, ch 20,
// rw 30 and bh 20; the centre cell is (30, 20, 30, 20) and the top-right corner (60, 0, 30, 20),
// in image space before the texture offset.
void KLScale9Sprite::createParts(const KLRect& r, bool rotated)
{
    const float w = r.size.width;
    const float h = r.size.height;
    const float lw = m_capInsetsInternal.origin.x;
    const float th = m_capInsetsInternal.origin.y;
    const float cw = m_capInsetsInternal.size.width;
    const float ch = m_capInsetsInternal.size.height;
    const float rw = w - (lw + cw);
    const float bh = h - (th + ch);

    KLRect centreBounds(lw, th, cw, ch);
    KLRect rightTopBounds(lw + cw, 0, rw, th);
    KLRect leftTopBounds(0, 0, lw, th);
    KLRect rightCentreBounds(lw + cw, th, rw, ch);
    KLRect leftCentreBounds(0, th, lw, ch);
    KLRect rightBottomBounds(lw + cw, th + ch, rw, bh);
    KLRect leftBottomBounds(0, th + ch, lw, bh);
    KLRect centreTopBounds(lw, 0, cw, th);
    KLRect centreBottomBounds(lw, th + ch, cw, bh);
    // Pointers to the nine rects, so one loop can move them in place while the names stay for the
    // makePart calls below.
    KLRect* const bounds[] = {&centreBounds,      &rightTopBounds,   &leftTopBounds,
                              &rightCentreBounds, &leftCentreBounds, &rightBottomBounds,
                              &leftBottomBounds,  &centreTopBounds,  &centreBottomBounds};

    if (!rotated)
    {
        // Shifts each cell by the rect's place in the texture: with r at (100, 200), the centre's
        // origin (30, 20) lands at (130, 220).
        const KLAffineTransform t = KLAffineTransformTranslate(KLAffineTransformIdentity, r.origin.x, r.origin.y);
        for (KLRect* b : bounds)
        {
            *b = KLRectApplyAffineTransform(*b, t);
        }
    }
    else
    {
        // A rotated frame lies turned a quarter clockwise in the texture: image point (x, y)
        // sits at (r.x + r.height − y, r.y + x). Each part keeps its upright size; the sprite
        // turns its texture coordinates itself.
        KLAffineTransform t =
            KLAffineTransformTranslate(KLAffineTransformIdentity, r.origin.x + r.size.height, r.origin.y);
        t = KLAffineTransformRotate(t, kQuarterTurn);
        for (KLRect* b : bounds)
        {
            // Only the mapped origin is taken; the mapped size would be swapped, and each part
            // keeps its upright size.
            const KLRect mapped = KLRectApplyAffineTransform(*b, t);
            b->origin = mapped.origin;
        }
    }

    m_centre = makePart(centreBounds, rotated, kZCentre, kTagCentre);
    m_top = makePart(centreTopBounds, rotated, kZEdge, kTagTop);
    m_bottom = makePart(centreBottomBounds, rotated, kZEdge, kTagBottom);
    m_left = makePart(leftCentreBounds, rotated, kZEdge, kTagLeft);
    m_right = makePart(rightCentreBounds, rotated, kZEdge, kTagRight);
    m_topLeft = makePart(leftTopBounds, rotated, kZCorner, kTagTopLeft);
    m_topRight = makePart(rightTopBounds, rotated, kZCorner, kTagTopRight);
    m_bottomLeft = makePart(leftBottomBounds, rotated, kZCorner, kTagBottomLeft);
    m_bottomRight = makePart(rightBottomBounds, rotated, kZCorner, kTagBottomRight);
}

bool KLScale9Sprite::updateWithBatchNode(KLSpriteBatchNode* batchnode, const KLRect& rect, bool rotated,
                                         const KLRect& capInsets)
{
    // Checked before anything is touched, so a failed call leaves parts, image and colour as they
    // were.
    if (batchnode == nullptr || batchnode->getTexture() == nullptr)
    {
        return false;
    }
    // The node's stored values, read now and reapplied to the new parts below.
    const GLubyte opacity = getOpacity();
    const klColor3B color = getColor();
    m_spriteFrameRotated = rotated;

    // Removes the batch node, and any other child, from this node, then drops the part references.
    removeAllChildrenWithCleanup(true);
    releaseParts();

    // The same batch node (a recut from setCapInsets) keeps its single reference; a new one is
    // retained before the old is released.
    if (m_scale9Image != batchnode)
    {
        batchnode->retain();
        if (m_scale9Image != nullptr)
        {
            m_scale9Image->release();
        }
        m_scale9Image = batchnode;
    }
    // The batch node may be the old one, so its old parts are taken off before the new ones are
    // added.
    m_scale9Image->removeAllChildrenWithCleanup(true);

    m_capInsets = capInsets;

    KLRect r = rect;
    // Example: a zero rect on a 128 × 64 texture becomes (0, 0, 128, 64).
    if (r.equals(KLRectZero))
    {
        const KLSize textureSize = m_scale9Image->getTextureAtlas()->getTexture()->getContentSize();
        r = KLRect(0.0f, 0.0f, textureSize.width, textureSize.height);
    }
    m_spriteRect = r;
    m_originalSize = r.size;
    m_preferredSize = m_originalSize;
    // m_capInsets keeps what the caller gave, zero included, for getCapInsets; only the internal
    // copy becomes thirds, e.g. (30, 20, 30, 20) for a 90 × 60 rect.
    m_capInsetsInternal = capInsets;
    if (m_capInsetsInternal.equals(KLRectZero))
    {
        m_capInsetsInternal = KLRect(r.size.width / 3, r.size.height / 3, r.size.width / 3, r.size.height / 3);
    }

    createParts(r, rotated);

    // The content size becomes the rect's size, which also marks the layout dirty; setCapInsets
    // restores its own size afterwards.
    setContentSize(r.size);
    // Added back, since every child was removed above.
    KLNode::addChild(m_scale9Image);

    // The first cut leaves the parts' own colour; later cuts carry the node's colour and opacity
    // over to the fresh parts.
    if (m_spritesGenerated)
    {
        // A new cut keeps the node's look.
        setOpacity(opacity);
        setColor(color);
    }
    m_spritesGenerated = true;
    return true;
}

void KLScale9Sprite::setSpriteFrame(KLSpriteFrame* spriteFrame)
{
    if (spriteFrame == nullptr)
    {
        return;
    }
    KLSpriteBatchNode* batchnode = KLSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), 9);
    // A frame whose texture gives no batch node fails here and changes nothing.
    if (!updateWithBatchNode(batchnode, spriteFrame->getRect(), spriteFrame->isRotated(), KLRectZero))
    {
        return;
    }
    // The distances are cleared only after a successful cut, to match its default insets.
    m_insetLeft = 0.0f;
    m_insetTop = 0.0f;
    m_insetRight = 0.0f;
    m_insetBottom = 0.0f;
}

// ---- Size and layout -------------------------------------------------------------------------

void KLScale9Sprite::setContentSize(const KLSize& size)
{
    // Positions are not touched here, so several size changes cost one layout at the next visit.
    KLNode::setContentSize(size);
    m_positionsAreDirty = true;
}

void KLScale9Sprite::visit()
{
    if (m_positionsAreDirty)
    {
        updatePositions();
        m_positionsAreDirty = false;
    }
    KLNode::visit();
}

// Example: parts cut in thirds from a 90 × 60 image (corners and centre 30 × 20) and a content
// size of 120 × 80 give sizable 60 × 40 and both scales 2; the right column starts at x 90 and the
// top row at y 60.
void KLScale9Sprite::updatePositions()
{
    // Without parts, before any image, there is nothing to place.
    if (m_topLeft == nullptr || m_topRight == nullptr || m_bottomRight == nullptr || m_bottomLeft == nullptr ||
        m_centre == nullptr)
    {
        return;
    }
    const KLSize size = m_obContentSize;
    const KLSize topLeftSize = m_topLeft->getContentSize();
    const KLSize centreSize = m_centre->getContentSize();
    const float sizableWidth = size.width - topLeftSize.width - m_topRight->getContentSize().width;
    const float sizableHeight = size.height - topLeftSize.height - m_bottomRight->getContentSize().height;

    const float horizontalScale = stretchFactor(sizableWidth, centreSize.width);
    const float verticalScale = stretchFactor(sizableHeight, centreSize.height);
    m_centre->setScaleX(horizontalScale);
    m_centre->setScaleY(verticalScale);

    const float rescaledWidth = centreSize.width * horizontalScale;
    const float rescaledHeight = centreSize.height * verticalScale;
    const float leftWidth = m_bottomLeft->getContentSize().width;
    // The left column's width and the bottom row's height are read from the bottom-left corner,
    // which is never scaled here.
    const float bottomHeight = m_bottomLeft->getContentSize().height;

    // The parts are made all together, so the five checked above vouch for the other four.
    KLSprite* const parts[] = {m_bottomLeft, m_bottomRight, m_topLeft, m_topRight, m_left,
                               m_right,      m_top,         m_bottom,  m_centre};
    for (KLSprite* part : parts)
    {
        // Bottom-left anchors make each position the part's lower-left corner in the node.
        part->setAnchorPoint(KLPoint(0.0f, 0.0f));
    }

    // The bottom row goes at y 0 and the top row above the stretched middle, so the cell cut at
    // texture y 0 ends up at the node's largest y.
    m_bottomLeft->setPosition(KLPoint(0.0f, 0.0f));
    m_bottomRight->setPosition(KLPoint(leftWidth + rescaledWidth, 0.0f));
    m_topLeft->setPosition(KLPoint(0.0f, bottomHeight + rescaledHeight));
    m_topRight->setPosition(KLPoint(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));
    m_left->setPosition(KLPoint(0.0f, bottomHeight));
    m_left->setScaleY(verticalScale);
    m_right->setPosition(KLPoint(leftWidth + rescaledWidth, bottomHeight));
    m_right->setScaleY(verticalScale);
    m_bottom->setPosition(KLPoint(leftWidth, 0.0f));
    m_bottom->setScaleX(horizontalScale);
    m_top->setPosition(KLPoint(leftWidth, bottomHeight + rescaledHeight));
    m_top->setScaleX(horizontalScale);
    m_centre->setPosition(KLPoint(leftWidth, bottomHeight));
}

KLSize KLScale9Sprite::getOriginalSize() const
{
    return m_originalSize;
}

KLSize KLScale9Sprite::getPreferredSize() const
{
    return m_preferredSize;
}

void KLScale9Sprite::setPreferredSize(const KLSize& size)
{
    setContentSize(size);
    m_preferredSize = size;
}

KLRect KLScale9Sprite::getCapInsets() const
{
    return m_capInsets;
}

void KLScale9Sprite::setCapInsets(const KLRect& capInsets)
{
    if (m_scale9Image == nullptr)
    {
        return;
    }
    // Saved because the recut resets the content size to the rect's size; a node stretched to 200
    // × 50 from a 90 × 60 image is recut and set back to 200 × 50.
    const KLSize contentSize = m_obContentSize;
    updateWithBatchNode(m_scale9Image, m_spriteRect, m_spriteFrameRotated, capInsets);
    setContentSize(contentSize);
}

// ---- Inset distances -------------------------------------------------------------------------

void KLScale9Sprite::updateCapInset()
{
    KLRect insets;
    // All four zero gives a zero rect, which the cut turns into thirds.
    if (m_insetLeft == 0.0f && m_insetTop == 0.0f && m_insetRight == 0.0f && m_insetBottom == 0.0f)
    {
        insets = KLRectZero;
    }
    else if (m_spriteFrameRotated)
    {
        // A rotated frame takes the bottom and left distances as the origin; the size is worked
        // out as in the upright case.
        insets = KLRect(m_insetBottom, m_insetLeft, m_spriteRect.size.width - m_insetRight - m_insetLeft,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    }
    else
    {
        // Example: a 90 × 60 rect with left 10, top 5, right 10 and bottom 5 gives (10, 5, 70,
        // 50); left 10 alone gives (10, 0, 80, 60), with a zero-width right column and zero-height
        // top and bottom rows.
        insets = KLRect(m_insetLeft, m_insetTop, m_spriteRect.size.width - m_insetLeft - m_insetRight,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    }
    setCapInsets(insets);
}

float KLScale9Sprite::getInsetLeft() const
{
    return m_insetLeft;
}

void KLScale9Sprite::setInsetLeft(float insetLeft)
{
    // Each setter recuts the image at once, so setting all four costs four cuts.
    m_insetLeft = insetLeft;
    updateCapInset();
}

float KLScale9Sprite::getInsetTop() const
{
    return m_insetTop;
}

void KLScale9Sprite::setInsetTop(float insetTop)
{
    m_insetTop = insetTop;
    updateCapInset();
}

float KLScale9Sprite::getInsetRight() const
{
    return m_insetRight;
}

void KLScale9Sprite::setInsetRight(float insetRight)
{
    m_insetRight = insetRight;
    updateCapInset();
}

float KLScale9Sprite::getInsetBottom() const
{
    return m_insetBottom;
}

void KLScale9Sprite::setInsetBottom(float insetBottom)
{
    m_insetBottom = insetBottom;
    updateCapInset();
}

// ---- Colour and opacity ----------------------------------------------------------------------

namespace
{

// Calls fn on every part of the batch node that has a colour.
template <typename Fn> void forEachColouredPart(KLSpriteBatchNode* batchnode, Fn fn)
{
    // Walks the batch node's children, which are the nine parts; a child without a colour is
    // skipped.
    KLObject* object = nullptr;
    KLARRAY_FOREACH(batchnode->getChildren(), object)
    {
        if (KLRGBAProtocol* rgba = dynamic_cast<KLRGBAProtocol*>(object))
        {
            fn(rgba);
        }
    }
}

} // namespace

GLubyte KLScale9Sprite::getOpacity() const
{
    return m_opacity;
}

void KLScale9Sprite::setOpacity(GLubyte opacity)
{
    // Before the first image the value is dropped, not stored, so getOpacity keeps its old value.
    if (m_scale9Image == nullptr)
    {
        return;
    }
    m_opacity = opacity;
    forEachColouredPart(m_scale9Image, [opacity](KLRGBAProtocol* part) { part->setOpacity(opacity); });
}

void KLScale9Sprite::updateDisplayedOpacity(GLubyte parentOpacity)
{
    // Held: a child's own update may close the panel holding this node, and the parts are set
    // after the children's walk.
    retain();
    KLNodeRGBA::updateDisplayedOpacity(parentOpacity);
    setOpacity(parentOpacity);
    release();
}

const klColor3B& KLScale9Sprite::getColor() const
{
    return m_color;
}

void KLScale9Sprite::setColor(const klColor3B& color)
{
    if (m_scale9Image == nullptr)
    {
        return;
    }
    m_color = color;
    forEachColouredPart(m_scale9Image, [&color](KLRGBAProtocol* part) { part->setColor(color); });
}

void KLScale9Sprite::updateDisplayedColor(const klColor3B& parentColor)
{
    // Held: a child's own update may close the panel holding this node, and the parts are set
    // after the children's walk.
    retain();
    KLNodeRGBA::updateDisplayedColor(parentColor);
    setColor(parentColor);
    release();
}

void KLScale9Sprite::setOpacityModifyRGB(bool value)
{
    if (m_scale9Image == nullptr)
    {
        return;
    }
    m_opacityModifyRGB = value;
    forEachColouredPart(m_scale9Image, [value](KLRGBAProtocol* part) { part->setOpacityModifyRGB(value); });
}

bool KLScale9Sprite::isOpacityModifyRGB() const
{
    return m_opacityModifyRGB;
}

} // namespace extension
} // namespace kiln
