#pragma once
// The node that shows one rectangle of a texture as one textured, coloured quad. A sprite
// renders in one of two modes:
// - self-rendering: it keeps its quad in local coordinates and draws it itself with its own
//   blend function;
// - batched: it belongs to a KLSpriteBatchNode, recomputes its quad in the batch node's
//   space whenever it is dirty and writes it into the batch node's texture atlas at its
//   atlas index; the batch node draws all quads in one call.
// The rectangle may come from a sprite frame stored rotated and trimmed in its texture. A
// sprite without a texture shows a shared 2 × 2 white texture. Main thread only.

#include "kiln/base/KLAffineTransform.h"
#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLTypes.h"
#include "kiln/nodes/KLNodeRGBA.h"
#include "kiln/nodes/KLProtocols.h"

namespace kiln
{

class KLSpriteBatchNode;
class KLSpriteFrame;
class KLTexture2D;
class KLTextureAtlas;

// The atlas index of a sprite that has no quad in an atlas.
constexpr unsigned int KLSpriteIndexNotInitialized = 0xFFFFFFFFu;

class KLSprite : public KLNodeRGBA, public KLTextureProtocol
{
public:
    KLSprite();
    // Releases the texture.
    ~KLSprite() override;

    // Each returns an autoreleased sprite, or null when its initialiser fails.
    // No texture rectangle: the white fallback texture, zero content size.
    static KLSprite* create();
    // The whole image; null when it cannot be loaded.
    static KLSprite* create(const char* pszFileName);
    // Null for a null frame.
    static KLSprite* createWithSpriteFrame(KLSpriteFrame* pSpriteFrame);
    // The shared sprite-frame cache's frame; null for an unknown name.
    static KLSprite* createWithSpriteFrameName(const char* pszSpriteFrameName);

    // initWithTexture (null, zero rect).
    bool init() override;

    // The transform setters mark a batched sprite (and its subtree) dirty once until the next
    // batch draw.
    void setVertexZ(float fVertexZ) override;
    void setScaleX(float fScaleX) override;
    void setScaleY(float fScaleY) override;
    void setScale(float fScale) override;
    void setScale(float fScaleX, float fScaleY) override;
    void setPosition(const KLPoint& pos) override;
    using KLNode::setPosition;
    void setSkewX(float sx) override;
    void setSkewY(float sy) override;
    void setAnchorPoint(const KLPoint& anchor) override;
    void setVisible(bool bVisible) override;
    void setRotation(float fRotation) override;
    void setRotationX(float fRotationX) override;
    void setRotationY(float fRotationY) override;
    void ignoreAnchorPointForPosition(bool value) override;

    // In batched mode the child must be a sprite (with only sprites below it) on the batch
    // node's texture; other children are refused.
    void addChild(KLNode* pChild) override;
    void addChild(KLNode* pChild, int zOrder) override;
    void addChild(KLNode* pChild, int zOrder, int tag) override;
    void removeChild(KLNode* pChild, bool bCleanup) override;
    using KLNode::removeChild;
    void removeAllChildrenWithCleanup(bool bCleanup) override;
    void reorderChild(KLNode* pChild, int zOrder) override;
    void sortAllChildren() override;
    // Self-rendering only: batched sprites are drawn by their batch node.
    void draw() override;
    // Batched mode: recomputes the quad in the batch node's space when dirty, then passes the
    // call to the children.
    void updateTransform() override;

    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void setColor(const klColor3B& color3) override;
    void updateDisplayedColor(const klColor3B& parentColor) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override;

    // The texture's whole content size (a null texture gives the white fallback texture with
    // a zero rectangle).
    virtual bool initWithTexture(KLTexture2D* pTexture);
    virtual bool initWithTexture(KLTexture2D* pTexture, const KLRect& rect);
    virtual bool initWithTexture(KLTexture2D* pTexture, const KLRect& rect, bool rotated);
    // False for a null frame.
    virtual bool initWithSpriteFrame(KLSpriteFrame* pSpriteFrame);
    // False for a name the shared sprite-frame cache does not know.
    virtual bool initWithSpriteFrameName(const char* pszSpriteFrameName);
    // False when the image cannot be loaded.
    virtual bool initWithFile(const char* pszFilename);
    virtual bool initWithFile(const char* pszFilename, const KLRect& rect);

    // Nothing in batched mode. A null texture is replaced by the white fallback texture.
    void setTexture(KLTexture2D* texture) override;
    KLTexture2D* getTexture() const override;
    void setBlendFunc(_klBlendFunc blendFunc) override;
    _klBlendFunc getBlendFunc() const override;

    // A sprite left without a parent leaves the batch it names, with its children.
    void setParent(KLNode* parent) override;

    virtual KLSpriteBatchNode* getBatchNode();
    // Not retained; null returns to self-rendering.
    virtual void setBatchNode(KLSpriteBatchNode* pobSpriteBatchNode);

    // Points; untrimmed and not rotated.
    virtual void setTextureRect(const KLRect& rect);
    // The rect in points; the content size becomes the untrimmed size.
    virtual void setTextureRect(const KLRect& rect, bool rotated, const KLSize& untrimmedSize);
    virtual void setVertexRect(const KLRect& rect);

    virtual void setDisplayFrame(KLSpriteFrame* pNewFrame);
    virtual bool isFrameDisplayed(KLSpriteFrame* pFrame);
    // A new autoreleased frame describing what the sprite shows.
    virtual KLSpriteFrame* displayFrame();
    // Frame `frameIndex` of the shared animation cache's animation of that name; an unknown
    // name or an index out of range changes nothing.
    virtual void setDisplayFrameWithAnimationName(const char* animationName, int frameIndex);

    virtual bool isDirty();
    virtual void setDirty(bool bDirty);
    // The rect in points.
    virtual void setTextureCoords(KLRect rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool bValue);

    KLTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(KLTextureAtlas* pobTextureAtlas) { m_pobTextureAtlas = pobTextureAtlas; }
    const KLRect& getTextureRect() { return m_obRect; }
    bool isTextureRectRotated() { return m_bRectRotated; }
    unsigned int getAtlasIndex() { return m_uAtlasIndex; }
    void setAtlasIndex(unsigned int uAtlasIndex) { m_uAtlasIndex = uAtlasIndex; }
    const klV3F_C4B_T2F_Quad& getQuad() { return m_sQuad; }
    const KLPoint& getOffsetPosition() { return m_obOffsetPosition; }
    bool isFlipX() { return m_bFlipX; }
    bool isFlipY() { return m_bFlipY; }
    void setFlipX(bool bFlipX);
    void setFlipY(bool bFlipY);
    // Writes the displayed colour and opacity into the four vertices.
    void updateColor();

protected:
    // After a transform setter: marks a batched sprite dirty, once until it is redrawn.
    void markTransformChanged();
    // The quad's vertices in local coordinates, from the offset position and the rect.
    void setLocalQuadVertices();
    // Whether a batched sprite may take the node as a child.
    bool acceptsBatchedChild(KLNode* pChild);

    KLTextureAtlas* m_pobTextureAtlas;
    unsigned int m_uAtlasIndex;
    KLSpriteBatchNode* m_pobBatchNode;
    bool m_bDirty;
    bool m_bRecursiveDirty;
    bool m_bHasChildren;
    bool m_bShouldBeHidden;
    KLAffineTransform m_transformToBatch;
    _klBlendFunc m_sBlendFunc;
    KLTexture2D* m_pobTexture;
    KLRect m_obRect;
    bool m_bRectRotated;
    KLPoint m_obOffsetPosition;
    KLPoint m_obUnflippedOffsetPositionFromCenter;
    klV3F_C4B_T2F_Quad m_sQuad;
    bool m_bOpacityModifyRGB;
    bool m_bFlipX;
    bool m_bFlipY;

private:
    // The batch places its sprites and walks them at every sort and draw: it reads their links and flags directly.
    friend class KLSpriteBatchNode;

    // The entry of `parent`'s children as a sprite still below it, or null: an emptying keeps the children it has let
    // go of in the list until it ends, parentless or under the parent an exit call moved them to, and a child that is
    // no sprite is passed over. Only a sprite that has taken such a child pays for a checked cast: the children of any
    // other are sprites, as its addChild notes.
    static KLSprite* spriteStillBelow(const KLSprite* parent, KLObject* entry)
    {
        KLNode* child = static_cast<KLNode*>(entry);
        if (child->getParent() != parent)
        {
            return nullptr;
        }
        return parent->m_bMayHoldNonSprites ? dynamic_cast<KLSprite*>(child) : static_cast<KLSprite*>(child);
    }
    // Passes updateTransform to each of `parent`'s children still below it.
    static void updateTransformOfChildrenStillBelow(const KLNode* parent, KLArray* children);

    // The sprite has taken a child that is no sprite, as it may while in no batch, and may since have joined one
    // through setBatchNode, insertQuadFromSprite or appendChild, which take it as it is. Never cleared: a sprite that
    // has held one pays for the checked casts, which costs less than knowing when the last one has left.
    bool m_bMayHoldNonSprites;

    KLSprite(const KLSprite&) = delete;
    KLSprite& operator=(const KLSprite&) = delete;
};

} // namespace kiln
