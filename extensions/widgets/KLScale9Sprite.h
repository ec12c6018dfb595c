#pragma once
// A node that stretches one image (a texture region or a sprite frame, possibly stored rotated
// in its sheet) to any size without distorting its borders. Cap insets cut the image into a
// 3 × 3 grid of sprites inside one batch node: on resizing, the corners keep their size, the
// top and bottom edges stretch horizontally, the left and right edges vertically, and the
// centre both ways. Cap insets are given in the image's own space, in points, origin at its
// top-left corner and y growing downward: origin = width of the left column and height of the
// top row, size = size of the centre cell; zero insets mean thirds.
//
// Colour and opacity given to the node replace those of its parts (a cascading parent's value
// is not multiplied in) and are ignored while the node shows no image. Layout is deferred to
// the next visit after a size change or a new cut. Main thread only.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLTypes.h"
#include "kiln/nodes/KLNodeRGBA.h"

namespace kiln
{

class KLSprite;
class KLSpriteBatchNode;
class KLSpriteFrame;

namespace extension
{

class KLScale9Sprite : public KLNodeRGBA
{
public:
    KLScale9Sprite();
    // Releases the nine parts and the batch node.
    ~KLScale9Sprite() override;

    // An empty node (no image); autoreleased, null when init fails.
    static KLScale9Sprite* create();

    // initWithBatchNode (null, zero rect, zero insets).
    bool init() override;
    // Marks the layout dirty.
    void setContentSize(const KLSize& size) override;
    // Lays the parts out when dirty, then visits as a node.
    void visit() override;

    GLubyte getOpacity() const override;
    // The setters do nothing while there is no image, not even store the value.
    void setOpacity(GLubyte opacity) override;
    // The base step, then the parent's opacity becomes the node's.
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    const klColor3B& getColor() const override;
    void setColor(const klColor3B& color) override;
    // The base step, then the parent's colour becomes the node's.
    void updateDisplayedColor(const klColor3B& parentColor) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    // The size of the image rectangle last cut.
    virtual KLSize getOriginalSize() const;
    virtual KLSize getPreferredSize() const;
    // Sets the content size and remembers it; each cut resets it to the image's size.
    virtual void setPreferredSize(const KLSize& size);
    virtual KLRect getCapInsets() const;
    // Cuts the image again with the new insets, keeping the content size; nothing without an
    // image.
    virtual void setCapInsets(const KLRect& capInsets);
    // The four insets as distances from the image's edges; setting one rebuilds the cap insets
    // from all four (all 0 means thirds).
    virtual float getInsetLeft() const;
    virtual void setInsetLeft(float insetLeft);
    virtual float getInsetTop() const;
    virtual void setInsetTop(float insetTop);
    virtual float getInsetRight() const;
    virtual void setInsetRight(float insetRight);
    virtual float getInsetBottom() const;
    virtual void setInsetBottom(float insetBottom);

    // Cuts the batch node's texture when there is one (a zero rect means the whole texture)
    // and centres the anchor; a null batch node leaves the node empty. True.
    virtual bool initWithBatchNode(KLSpriteBatchNode* batchnode, const KLRect& rect, bool rotated,
                                   const KLRect& capInsets);
    virtual bool initWithBatchNode(KLSpriteBatchNode* batchnode, const KLRect& rect, const KLRect& capInsets);
    // False when the image cannot be loaded; the node then keeps what it showed.
    virtual bool initWithFile(const char* file, const KLRect& rect, const KLRect& capInsets);
    virtual bool initWithFile(const char* file, const KLRect& rect);
    virtual bool initWithFile(const KLRect& capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    // False for a null frame or one without texture; the node then keeps what it showed.
    virtual bool initWithSpriteFrame(KLSpriteFrame* spriteFrame, const KLRect& capInsets);
    virtual bool initWithSpriteFrame(KLSpriteFrame* spriteFrame);
    // False for a name the shared sprite-frame cache does not know.
    virtual bool initWithSpriteFrameName(const char* spriteFrameName, const KLRect& capInsets);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);

    // Replaces the parts (and any other child of the node) with the nine parts of the rect of
    // the batch node's texture; the content and preferred sizes become the rect's size. False
    // for a null batch node or one without texture, which changes nothing.
    virtual bool updateWithBatchNode(KLSpriteBatchNode* batchnode, const KLRect& rect, bool rotated,
                                     const KLRect& capInsets);
    // The frame's image with default insets; the content size becomes the frame's size.
    virtual void setSpriteFrame(KLSpriteFrame* spriteFrame);

protected:
    // Scales and places the nine parts for the content size.
    void updatePositions();
    // The cap insets from the four distances, then setCapInsets.
    void updateCapInset();

    KLSize m_originalSize;
    KLSize m_preferredSize;
    KLRect m_capInsets;
    float m_insetLeft;
    float m_insetTop;
    float m_insetRight;
    float m_insetBottom;
    bool m_spritesGenerated;
    KLRect m_spriteRect;
    bool m_spriteFrameRotated;
    KLRect m_capInsetsInternal;
    bool m_positionsAreDirty;
    KLSpriteBatchNode* m_scale9Image;
    KLSprite* m_topLeft;
    KLSprite* m_top;
    KLSprite* m_topRight;
    KLSprite* m_left;
    KLSprite* m_centre;
    KLSprite* m_right;
    KLSprite* m_bottomLeft;
    KLSprite* m_bottom;
    KLSprite* m_bottomRight;
    bool m_opacityModifyRGB;
    GLubyte m_opacity;
    klColor3B m_color;

private:
    KLScale9Sprite(const KLScale9Sprite&) = delete;
    KLScale9Sprite& operator=(const KLScale9Sprite&) = delete;

    // Releases the nine parts and forgets them.
    void releaseParts();
    // Cuts the image rect r of the texture by the insets in effect into the nine parts.
    void createParts(const KLRect& r, bool rotated);
    // A new sprite (one reference, kept by the node) for the rect, added to the batch node.
    KLSprite* makePart(const KLRect& rect, bool rotated, int zOrder, int tag);
};

} // namespace extension
} // namespace kiln
