/*
 * A sprite drawn by the armature rather than by the scene graph. setSkinData stores the display's
 * local offset as skinTransform, and updateArmatureTransform joins it with the bone's
 * armature-space transform (and the armature's own, under a batch node) into m_sTransform.
 * updateTransform then maps the texture rect's corners through that transform and appends the quad
 * to the atlas that setBone took from the armature for the skin's texture. followBone only drops
 * the atlas and rereads the armature, so the next drawing armature must supply one.
 */
#include "extensions/Loom/Armature/display/KLSkin.h"

#include "extensions/Loom/Armature/KLArmature.h"
#include "extensions/Loom/Armature/KLBone.h"
#include "extensions/Loom/Armature/display/KLDisplayFactory.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "kiln/textures/KLTextureAtlas.h"

namespace kiln
{
namespace extension
{

namespace
{
// Skew in the base data is in radians, while the node rotations are in degrees.
constexpr float kRadiansToDegrees = 57.29578f;
} // namespace

KLSkin* KLSkin::create()
{
    KLSkin* skin = new KLSkin();
    if (!skin->init())
    {
        skin->release();
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

KLSkin* KLSkin::createWithSpriteFrameName(const char* spriteFrameName)
{
    KLSkin* skin = new KLSkin();
    if (!skin->initWithSpriteFrameName(spriteFrameName))
    {
        skin->release();
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

// Fails on a null name or on a frame the shared cache lacks; displayName is set even when
// initWithSpriteFrame then fails.
bool KLSkin::initWithSpriteFrameName(const char* spriteFrameName)
{
    if (spriteFrameName == nullptr)
    {
        return false;
    }
    KLSpriteFrame* frame = KLSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    if (frame == nullptr)
    {
        return false;
    }
    const bool result = initWithSpriteFrame(frame);
    displayName = spriteFrameName;
    return result;
}

bool KLSkin::initWithFile(const char* filename)
{
    const bool result = KLSprite::initWithFile(filename);
    // A null filename is stored as an empty name.
    displayName = filename != nullptr ? filename : "";
    return result;
}

void KLSkin::setSkinData(const KLBaseData& data)
{
    skinData.copy(&data);
    setScaleX(data.scaleX);
    setScaleY(data.scaleY);
    // Skew becomes the X rotation and the negated skew Y the Y rotation.
    setRotationX(data.skewX * kRadiansToDegrees);
    setRotationY(-data.skewY * kRadiansToDegrees);
    setPosition(KLPoint(data.x, data.y));
    // Taken after every setter so the cached local transform holds all five values at once.
    skinTransform = nodeToParentTransform();
    updateArmatureTransform();
}

void KLSkin::setBone(KLBone* value)
{
    bone = value;
    // The atlases belong to the armature: outside one the skin keeps none, and no pointer to an
    // armature it may outlive.
    armature = bone != nullptr ? bone->getArmature() : nullptr;
    setTextureAtlas(armature != nullptr ? armature->getTextureAtlasWithTexture(getTexture()) : nullptr);
}

void KLSkin::followBone()
{
    armature = bone != nullptr ? bone->getArmature() : nullptr;
    setTextureAtlas(nullptr);
}

void KLSkin::updateArmatureTransform()
{
    if (bone == nullptr)
    {
        return;
    }
    // Skin first, then bone: the skin's offset is applied in the bone's space before the bone's
    // place in the armature.
    m_sTransform = KLAffineTransformConcat(skinTransform, bone->nodeToArmatureTransform());
    // Under a batch node the quads share the batch node's space, so the armature's own transform
    // is folded in too.
    if (armature != nullptr && armature->getBatchNode() != nullptr)
    {
        m_sTransform = KLAffineTransformConcat(m_sTransform, armature->nodeToParentTransform());
    }
    // The cached inverse belongs to the transform just replaced.
    m_bInverseDirty = true;
}

// Each corner (x, y) goes to (x·a + y·c + tx, x·b + y·d + ty). For example, offset (0, 0), a 10×20
// rect and the identity moved by tx = 5 give bl (5, 0) and tr (15, 20).
void KLSkin::updateTransform()
{
    if (isVisible())
    {
        const float x1 = m_obOffsetPosition.x;
        const float y1 = m_obOffsetPosition.y;
        const float x2 = x1 + m_obRect.size.width;
        const float y2 = y1 + m_obRect.size.height;
        const KLAffineTransform& t = m_sTransform;
        const float z = m_fVertexZ;
        m_sQuad.bl.vertices = klVertex3F{x1 * t.a + y1 * t.c + t.tx, x1 * t.b + y1 * t.d + t.ty, z};
        m_sQuad.br.vertices = klVertex3F{x2 * t.a + y1 * t.c + t.tx, x2 * t.b + y1 * t.d + t.ty, z};
        m_sQuad.tl.vertices = klVertex3F{x1 * t.a + y2 * t.c + t.tx, x1 * t.b + y2 * t.d + t.ty, z};
        m_sQuad.tr.vertices = klVertex3F{x2 * t.a + y2 * t.c + t.tx, x2 * t.b + y2 * t.d + t.ty, z};
    }
    else
    {
        // A hidden skin keeps its quad slot but collapses it to a point, so it draws nothing.
        m_sQuad.bl.vertices = m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices =
            klVertex3F{0.0f, 0.0f, 0.0f};
    }
    if (m_pobTextureAtlas != nullptr)
    {
        // The index is the atlas's current quad count, so each call appends after the quads
        // already there.
        m_pobTextureAtlas->updateQuad(&m_sQuad, m_pobTextureAtlas->getTotalQuads());
    }
}

KLAffineTransform KLSkin::nodeToWorldTransform()
{
    KLAffineTransform world = nodeToParentTransform();
    // The skin lies in the space of the outermost armature, as its bone's pose does.
    KLArmature* outermost = klArmatureOutermost(bone);
    if (outermost != nullptr)
    {
        world = KLAffineTransformConcat(world, outermost->nodeToWorldTransform());
    }
    return world;
}

} // namespace extension
} // namespace kiln
