#pragma once
// Draws any number of sprites that share one texture with a single draw call. Its sprite
// children and their sprite descendants, to any depth, each own one quad of one texture
// atlas, and the atlas order is the drawing order: children with a negative z before their
// parent, the others after it. The descendants list holds every batched sprite in atlas
// order, so the sprite at position i has atlas index i. Before drawing, every sprite brings
// its quad up to date; the children themselves are never visited.
//
// The atlas addresses at most kKLTextureAtlasMaxQuads quads: once it cannot grow any more,
// further sprites are refused. A batch node needs a texture: none can be made from a null
// texture or from an image that does not load. Main thread only.

#include "kiln/base/KLTypes.h"
#include "kiln/nodes/KLNode.h"
#include "kiln/nodes/KLProtocols.h"

namespace kiln
{

class KLArray;
class KLSprite;
class KLTexture2D;
class KLTextureAtlas;

// The atlas capacity of a batch node created with capacity 0.
constexpr unsigned int kDefaultSpriteBatchCapacity = 29;

class KLSpriteBatchNode : public KLNode, public KLTextureProtocol
{
public:
    KLSpriteBatchNode();
    // Releases the atlas and the descendants.
    ~KLSpriteBatchNode() override;

    // Autoreleased; null for a null texture or a capacity the atlas cannot hold.
    static KLSpriteBatchNode* createWithTexture(KLTexture2D* tex, unsigned int capacity = kDefaultSpriteBatchCapacity);
    // The texture cache's texture of the image; null when it does not load.
    static KLSpriteBatchNode* create(const char* fileImage, unsigned int capacity = kDefaultSpriteBatchCapacity);

    // False for a null texture and for a capacity the atlas cannot hold.
    bool initWithTexture(KLTexture2D* tex, unsigned int capacity);

    // An empty texture and the default capacity.
    bool init() override;
    // The child must be a sprite on the batch node's texture with only such sprites below
    // it; anything else is refused, as is a sprite that no longer fits into the atlas.
    void addChild(KLNode* child) override;
    void addChild(KLNode* child, int zOrder) override;
    void addChild(KLNode* child, int zOrder, int tag) override;
    void removeChild(KLNode* child, bool cleanup) override;
    using KLNode::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Atlas positions follow at the next sortAllChildren.
    void reorderChild(KLNode* child, int zOrder) override;
    // Sorts the children and puts the atlas into drawing order.
    void sortAllChildren() override;
    void draw() override;
    void visit() override;

    KLTexture2D* getTexture() const override;
    void setTexture(KLTexture2D* texture) override;
    void setBlendFunc(_klBlendFunc blendFunc) override;
    _klBlendFunc getBlendFunc() const override;

    KLTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    // Every batched sprite in atlas order.
    KLArray* getDescendants() { return m_pobDescendants; }

    // Whether the sprite and every node below it are sprites on this batch node's texture.
    bool acceptsSprite(KLSprite* sprite);
    // Places the sprite and then its children, depth first, at the end of the atlas. False
    // when the atlas cannot grow; the sprites placed so far stay placed. A sprite with a sort
    // still pending below it, from before it joined, gets one itself, so that the batch's next
    // sort reaches that sort.
    bool appendChild(KLSprite* sprite);
    // Takes the sprite and its children out of the atlas and the descendants; the sprites
    // after them move down.
    void removeSpriteFromAtlas(KLSprite* sprite);
    // Puts the sprite's quad at the index without adding the sprite to the tree; nothing when
    // the atlas cannot grow to hold it.
    void insertQuadFromSprite(KLSprite* sprite, unsigned int index);
    // Sets the reorder flag.
    void reorderBatch(bool reorder);

protected:
    // Assigns atlas positions in drawing order, starting at *curIndex.
    void updateAtlasIndex(KLSprite* sprite, unsigned int* curIndex);
    // The entry of `parent`'s children as a sprite the walks place: one still below `parent` with its quad here. A
    // removal takes a sprite's quad out before its exit calls run, and an emptying keeps the children it has let go
    // of in the list until it ends. A child that is no sprite is passed over.
    KLSprite* placedChildOf(const KLSprite* parent, KLObject* entry) const;
    // The same for an entry of the batch's own children, taken as a sprite unchecked: addChild takes nothing else.
    KLSprite* placedChild(KLObject* entry) const;
    // Gives the sprite the next atlas position, swapping it with the sprite found there.
    void placeSprite(KLSprite* sprite, unsigned int* curIndex);
    // Exchanges two descendants and their quads.
    void swap(unsigned int oldIndex, unsigned int newIndex);
    // Grows the capacity by a third, at most up to what the atlas can address.
    bool increaseAtlasCapacity();

    KLTextureAtlas* m_pobTextureAtlas;
    _klBlendFunc m_blendFunc;
    // Filled by appendChild alone, with the sprite it is given and the sprites its walk finds: taken unchecked.
    KLArray* m_pobDescendants;

private:
    KLSpriteBatchNode(const KLSpriteBatchNode&) = delete;
    KLSpriteBatchNode& operator=(const KLSpriteBatchNode&) = delete;
};

} // namespace kiln
