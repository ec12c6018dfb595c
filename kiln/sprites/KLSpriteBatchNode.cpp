#include "kiln/sprites/KLSpriteBatchNode.h"

#include "kiln/base/KLArray.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/nodes/KLGrid.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "kiln/textures/KLTextureCache.h"

namespace kiln
{

namespace
{

bool sameTexture(KLTexture2D* a, KLTexture2D* b)
{
    return a == b || (a != nullptr && b != nullptr && a->getName() == b->getName());
}

// Straight alpha blends by the source alpha; premultiplied colours already carry it.
constexpr _klBlendFunc kBlendPremultiplied{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
constexpr _klBlendFunc kBlendStraight{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

} // namespace

KLSpriteBatchNode::KLSpriteBatchNode()
    : m_pobTextureAtlas(nullptr), m_blendFunc(kBlendPremultiplied), m_pobDescendants(nullptr)
{
}

KLSpriteBatchNode::~KLSpriteBatchNode()
{
    // Sprites that outlive the batch node must not keep pointing at it.
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pobDescendants, object)
    {
        static_cast<KLSprite*>(object)->setBatchNode(nullptr);
    }
    if (m_pobTextureAtlas != nullptr)
    {
        m_pobTextureAtlas->release();
    }
    if (m_pobDescendants != nullptr)
    {
        m_pobDescendants->release();
    }
}

KLSpriteBatchNode* KLSpriteBatchNode::createWithTexture(KLTexture2D* tex, unsigned int capacity)
{
    KLSpriteBatchNode* batchNode = new KLSpriteBatchNode();
    if (!batchNode->initWithTexture(tex, capacity))
    {
        batchNode->release();
        return nullptr;
    }
    batchNode->autorelease();
    return batchNode;
}

KLSpriteBatchNode* KLSpriteBatchNode::create(const char* fileImage, unsigned int capacity)
{
    return createWithTexture(KLTextureCache::sharedTextureCache()->addImage(fileImage), capacity);
}

bool KLSpriteBatchNode::initWithTexture(KLTexture2D* tex, unsigned int capacity)
{
    // Without a texture there is nothing to draw and no alpha kind to blend by.
    if (tex == nullptr)
    {
        return false;
    }
    if (capacity == 0)
    {
        capacity = kDefaultSpriteBatchCapacity;
    }
    KLTextureAtlas* atlas = new KLTextureAtlas();
    if (!atlas->initWithTexture(tex, capacity))
    {
        atlas->release();
        return false;
    }
    if (m_pobTextureAtlas != nullptr)
    {
        m_pobTextureAtlas->release();
    }
    m_pobTextureAtlas = atlas;

    m_blendFunc = tex->hasPremultipliedAlpha() ? kBlendPremultiplied : kBlendStraight;

    if (m_pChildren == nullptr)
    {
        m_pChildren = new KLArray();
    }
    m_pChildren->initWithCapacity(capacity);
    if (m_pobDescendants == nullptr)
    {
        m_pobDescendants = new KLArray();
    }
    m_pobDescendants->initWithCapacity(capacity);

    setShaderProgram(KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionTextureColor));
    return true;
}

bool KLSpriteBatchNode::init()
{
    KLTexture2D* texture = new KLTexture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

// ---- Texture and blending --------------------------------------------------------------------

KLTexture2D* KLSpriteBatchNode::getTexture() const
{
    return m_pobTextureAtlas != nullptr ? m_pobTextureAtlas->getTexture() : nullptr;
}

void KLSpriteBatchNode::setTexture(KLTexture2D* texture)
{
    if (m_pobTextureAtlas == nullptr)
    {
        return;
    }
    m_pobTextureAtlas->setTexture(texture);
    if (texture != nullptr && !texture->hasPremultipliedAlpha())
    {
        m_blendFunc = kBlendStraight;
    }
}

void KLSpriteBatchNode::setBlendFunc(_klBlendFunc blendFunc)
{
    m_blendFunc = blendFunc;
}

_klBlendFunc KLSpriteBatchNode::getBlendFunc() const
{
    return m_blendFunc;
}

// ---- Children --------------------------------------------------------------------------------

bool KLSpriteBatchNode::acceptsSprite(KLSprite* sprite)
{
    if (sprite == nullptr || !sameTexture(sprite->getTexture(), getTexture()))
    {
        return false;
    }
    KLObject* object = nullptr;
    KLARRAY_FOREACH(sprite->getChildren(), object)
    {
        // Safe: the walk calls no game code. A child let go already does not come along.
        if (static_cast<KLNode*>(object)->getParent() == sprite && !acceptsSprite(dynamic_cast<KLSprite*>(object)))
        {
            return false;
        }
    }
    return true;
}

void KLSpriteBatchNode::addChild(KLNode* child)
{
    KLNode::addChild(child);
}

void KLSpriteBatchNode::addChild(KLNode* child, int zOrder)
{
    KLNode::addChild(child, zOrder);
}

void KLSpriteBatchNode::addChild(KLNode* child, int zOrder, int tag)
{
    KLSprite* sprite = dynamic_cast<KLSprite*>(child);
    if (sprite == nullptr || m_pobTextureAtlas == nullptr || child->getParent() != nullptr || isSelfOrAncestor(child) ||
        !acceptsSprite(sprite))
    {
        return;
    }
    // Placed first, so that a sprite the atlas has no room for never joins the tree.
    if (!appendChild(sprite))
    {
        removeSpriteFromAtlas(sprite);
        return;
    }
    KLNode::addChild(child, zOrder, tag);
}

bool KLSpriteBatchNode::increaseAtlasCapacity()
{
    const unsigned int capacity = m_pobTextureAtlas->getCapacity();
    unsigned int quantity = (capacity + 1) * 4 / 3;
    if (quantity > kKLTextureAtlasMaxQuads)
    {
        quantity = kKLTextureAtlasMaxQuads;
    }
    if (quantity <= capacity)
    {
        return false;
    }
    return m_pobTextureAtlas->resizeCapacity(quantity);
}

bool KLSpriteBatchNode::appendChild(KLSprite* sprite)
{
    m_bReorderChildDirty = true;
    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity() && !increaseAtlasCapacity())
    {
        return false;
    }
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    m_pobDescendants->addObject(sprite);
    const unsigned int index = m_pobDescendants->count() - 1;
    sprite->setAtlasIndex(index);
    m_pobTextureAtlas->insertQuad(&sprite->getQuad(), index);

    KLObject* object = nullptr;
    KLARRAY_FOREACH(sprite->getChildren(), object)
    {
        // Safe: placing calls no game code. A child let go and added back while the sprite is emptied stands in the
        // list twice, and is placed once.
        KLSprite* child = KLSprite::spriteStillBelow(sprite, object);
        if (child == nullptr)
        {
            continue;
        }
        if (child->m_pobBatchNode != this && !appendChild(child))
        {
            return false;
        }
        // The sort walks down only through sprites that have one pending: a child that has one, still from outside
        // the batch, gives its parent one, so that the sort reaches it and z changes there reach the batch again.
        if (child->m_bReorderChildDirty)
        {
            sprite->m_bReorderChildDirty = true;
        }
    }
    return true;
}

void KLSpriteBatchNode::removeSpriteFromAtlas(KLSprite* sprite)
{
    // A sprite of another batch node, or one never placed, has no quad here.
    if (sprite == nullptr || sprite->getBatchNode() != this)
    {
        return;
    }
    // The descendants may hold the last reference.
    sprite->retain();
    m_pobTextureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);

    const unsigned int index = m_pobDescendants->indexOfObject(sprite);
    if (index != KL_INVALID_INDEX)
    {
        m_pobDescendants->removeObjectAtIndex(index);
        const unsigned int count = m_pobDescendants->count();
        for (unsigned int i = index; i < count; ++i)
        {
            KLSprite* after = static_cast<KLSprite*>(m_pobDescendants->objectAtIndex(i));
            after->setAtlasIndex(after->getAtlasIndex() - 1);
        }
    }

    KLObject* object = nullptr;
    KLARRAY_FOREACH(sprite->getChildren(), object)
    {
        // Safe: taking quads out calls no game code. A child let go already has left the batch, or is where an exit
        // call put it since.
        if (KLSprite* child = KLSprite::spriteStillBelow(sprite, object))
        {
            removeSpriteFromAtlas(child);
        }
    }
    sprite->release();
}

void KLSpriteBatchNode::removeChild(KLNode* child, bool cleanup)
{
    // A child that an emptying under way has let go of is no child any more, wherever an exit call put it since.
    if (child == nullptr || child->getParent() != this || m_pChildren == nullptr || !m_pChildren->containsObject(child))
    {
        return;
    }
    if (KLSprite* sprite = dynamic_cast<KLSprite*>(child))
    {
        removeSpriteFromAtlas(sprite);
    }
    KLNode::removeChild(child, cleanup);
}

void KLSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_pobDescendants == nullptr)
    {
        KLNode::removeAllChildrenWithCleanup(cleanup);
        return;
    }
    // Every sprite leaves the batch before the exit calls run, so that the descendants are exactly the sprites
    // the calls put back; each of those leaves again as the removal lets it go (KLSprite::setParent). The walk
    // calls no game code, and the sprites' parents hold what the descendants let go of.
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pobDescendants, object)
    {
        static_cast<KLSprite*>(object)->setBatchNode(nullptr);
    }
    m_pobDescendants->removeAllObjects();
    m_pobTextureAtlas->removeAllQuads();
    KLNode::removeAllChildrenWithCleanup(cleanup);
}

void KLSpriteBatchNode::reorderChild(KLNode* child, int zOrder)
{
    if (child == nullptr || zOrder == child->getZOrder())
    {
        return;
    }
    KLNode::reorderChild(child, zOrder);
}

void KLSpriteBatchNode::reorderBatch(bool reorder)
{
    m_bReorderChildDirty = reorder;
}

void KLSpriteBatchNode::insertQuadFromSprite(KLSprite* sprite, unsigned int index)
{
    if (sprite == nullptr || m_pobTextureAtlas == nullptr)
    {
        return;
    }
    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads())
    {
        if (!increaseAtlasCapacity())
        {
            return;
        }
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    m_pobTextureAtlas->insertQuad(&sprite->getQuad(), index);
    // The quad goes in again, now in the batch node's space.
    sprite->setDirty(true);
    sprite->updateTransform();
}

// ---- Ordering --------------------------------------------------------------------------------

void KLSpriteBatchNode::sortAllChildren()
{
    if (!m_bReorderChildDirty)
    {
        return;
    }
    if (m_pChildren != nullptr && m_pChildren->count() > 0)
    {
        KLNode::sortAllChildren();

        // Safe: sorting and placing call no game code. A child's sort touches no quad, and its placing no other
        // child's subtree: each child is sorted just before it is placed.
        unsigned int index = 0;
        KLObject* object = nullptr;
        KLARRAY_FOREACH(m_pChildren, object)
        {
            if (KLSprite* sprite = placedChild(object))
            {
                sprite->sortAllChildren();
                updateAtlasIndex(sprite, &index);
            }
        }
    }
    m_bReorderChildDirty = false;
}

KLSprite* KLSpriteBatchNode::placedChildOf(const KLSprite* parent, KLObject* entry) const
{
    KLSprite* sprite = KLSprite::spriteStillBelow(parent, entry);
    return sprite != nullptr && sprite->m_pobBatchNode == this ? sprite : nullptr;
}

KLSprite* KLSpriteBatchNode::placedChild(KLObject* entry) const
{
    KLSprite* sprite = static_cast<KLSprite*>(static_cast<KLNode*>(entry));
    return sprite->getParent() == this && sprite->m_pobBatchNode == this ? sprite : nullptr;
}

void KLSpriteBatchNode::updateAtlasIndex(KLSprite* sprite, unsigned int* curIndex)
{
    // The sprites this walk has not placed yet stand at *curIndex or after it. One placed already is listed twice
    // by its parent: let go and added back while the parent is emptied.
    if (sprite->getAtlasIndex() < *curIndex)
    {
        return;
    }
    bool placed = false;
    KLArray* children = sprite->m_pChildren;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(children, object)
    {
        // Safe: placing calls no game code.
        KLSprite* child = placedChildOf(sprite, object);
        if (child == nullptr)
        {
            continue;
        }
        if (!placed && child->getZOrder() >= 0)
        {
            placeSprite(sprite, curIndex);
            placed = true;
        }
        updateAtlasIndex(child, curIndex);
    }
    if (!placed)
    {
        placeSprite(sprite, curIndex);
    }
}

void KLSpriteBatchNode::placeSprite(KLSprite* sprite, unsigned int* curIndex)
{
    const unsigned int oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*curIndex);
    sprite->setOrderOfArrival(0);
    if (oldIndex != *curIndex)
    {
        swap(oldIndex, *curIndex);
    }
    ++*curIndex;
}

void KLSpriteBatchNode::swap(unsigned int oldIndex, unsigned int newIndex)
{
    const unsigned int count = m_pobDescendants->count();
    if (oldIndex >= count || newIndex >= count || count > m_pobTextureAtlas->getCapacity())
    {
        return;
    }
    KLObject** items = m_pobDescendants->m_pData->items;
    klV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();

    KLObject* item = items[oldIndex];
    const klV3F_C4B_T2F_Quad quad = quads[oldIndex];
    static_cast<KLSprite*>(items[newIndex])->setAtlasIndex(oldIndex);
    items[oldIndex] = items[newIndex];
    quads[oldIndex] = quads[newIndex];
    items[newIndex] = item;
    quads[newIndex] = quad;
}

// ---- Drawing ---------------------------------------------------------------------------------

void KLSpriteBatchNode::visit()
{
    if (!m_bVisible)
    {
        return;
    }
    kmGLPushMatrix();
    const bool gridActive = m_pGrid != nullptr && m_pGrid->isActive();
    if (gridActive)
    {
        m_pGrid->beforeDraw();
        transformAncestors();
    }
    sortAllChildren();
    transform();
    draw();
    if (gridActive)
    {
        m_pGrid->afterDraw(this);
    }
    kmGLPopMatrix();
    setOrderOfArrival(0);
}

void KLSpriteBatchNode::draw()
{
    if (m_pobTextureAtlas == nullptr || m_pobTextureAtlas->getTotalQuads() == 0 || m_pShaderProgram == nullptr)
    {
        return;
    }
    klGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();

    KLSprite::updateTransformOfChildrenStillBelow(this, m_pChildren);

    klGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_pobTextureAtlas->drawQuads();
}

} // namespace kiln
