#include "extensions/Loom/Armature/KLArmature.h"

#include "extensions/Loom/Armature/animation/KLTween.h"
#include "extensions/Loom/Armature/display/KLDisplayManager.h"
#include "extensions/Loom/Armature/display/KLSkin.h"
#include "extensions/Loom/Armature/physics/KLColliderDetector.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLArmatureDefine.h"
#include "kiln/base/KLLifeRef.h"
#include "kiln/draw_nodes/klDrawingPrimitives.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/nodes/KLGrid.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kiln
{
namespace extension
{

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr unsigned int kInitialAtlasCapacity = 4;
const char* const kAnonymousArmature = "new_armature";

bool isDefaultBlend(const _klBlendFunc& blend)
{
    return blend.src == 1 && blend.dst == 771;
}
} // namespace

KLArmature* KLArmature::create()
{
    return create(nullptr);
}

KLArmature* KLArmature::create(const char* armatureName)
{
    KLArmature* armature = new KLArmature();
    if (!armature->init(armatureName))
    {
        armature->release();
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

KLArmature* KLArmature::create(const char* armatureName, KLBone* parent)
{
    KLArmature* armature = new KLArmature();
    if (!armature->init(armatureName, parent))
    {
        armature->release();
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

KLArmature::~KLArmature()
{
    nameCarrier(nullptr);
    forgetPlayer();
    letBonesGo();
    if (boneDic != nullptr)
    {
        boneDic->removeAllObjects();
    }
    klArmatureRelease(boneDic);
    if (topBoneList != nullptr)
    {
        topBoneList->removeAllObjects();
    }
    klArmatureRelease(topBoneList);
    klArmatureRelease(animation);
    klArmatureRelease(textureAtlasDic);
    klArmatureRelease(armatureData);
}

bool KLArmature::init()
{
    return init(nullptr);
}

bool KLArmature::init(const char* armatureName, KLBone* parent)
{
    // A carrier that would close a loop is refused: the armature is made anew on the one it had.
    if (!refusesBone(parent, "set on"))
    {
        nameCarrier(parent);
    }
    return init(armatureName);
}

bool KLArmature::init(const char* armatureName)
{
    forgetPlayer();
    letBonesGo();
    removeAllChildren();

    klArmatureRelease(animation);
    animation = new KLArmatureAnimation();
    animation->init(this);

    klArmatureRelease(boneDic);
    boneDic = new KLDictionary();
    klArmatureRelease(topBoneList);
    topBoneList = new KLArray();
    klArmatureRelease(textureAtlasDic);
    textureAtlasDic = new KLDictionary();
    // The atlas it last drew on went with the old dictionary.
    textureAtlas = nullptr;

    blendFunc = {1, 771};
    name = armatureName != nullptr ? armatureName : "";

    KLArmatureDataManager* manager = KLArmatureDataManager::sharedArmatureDataManager();
    if (!name.empty())
    {
        animation->setAnimationData(manager->getAnimationData(name.c_str()));
        // Without data of that name the armature stays empty, keeping its name.
        setArmatureData(manager->getArmatureData(name.c_str()));
        if (armatureData != nullptr)
        {
            KLDictElement* element = nullptr;
            KLDICT_FOREACH(&armatureData->boneDataDic, element)
            {
                KLBone* bone = createBone(element->getStrKey());
                if (bone != nullptr)
                {
                    poseOnFirstMovement(bone);
                }
            }
        }
        update(0.0f);
        updateOffsetPoint();
    }
    else
    {
        name = kAnonymousArmature;
        KLArmatureData* data = KLArmatureData::create();
        data->name = name;
        manager->addArmatureData(name.c_str(), data, "");
        KLAnimationData* animationData = KLAnimationData::create();
        animationData->name = name;
        manager->addAnimationData(name.c_str(), animationData, "");
        setArmatureData(data);
        animation->setAnimationData(animationData);
    }

    setShaderProgram(KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionTextureColor));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void KLArmature::poseOnFirstMovement(KLBone* bone)
{
    KLAnimationData* animationData = animation->getAnimationData();
    if (animationData == nullptr || animationData->movementNames.empty())
    {
        return;
    }
    KLMovementData* movement = animationData->getMovement(animationData->movementNames.front().c_str());
    KLMovementBoneData* track = movement != nullptr ? movement->getMovementBoneData(bone->getName().c_str()) : nullptr;
    if (track == nullptr || track->frameList.count() == 0)
    {
        return;
    }
    KLFrameData* frame = track->getFrameData(0);
    bone->getTweenData()->copy(frame);
    bone->changeDisplayWithIndex(frame->displayIndex, false);
}

void KLArmature::forgetPlayer()
{
    if (animation != nullptr)
    {
        animation->forgetArmature();
    }
}

void KLArmature::letBonesGo()
{
    KLObject* child = nullptr;
    KLARRAY_FOREACH(m_pChildren, child)
    {
        if (KLBone* bone = dynamic_cast<KLBone*>(child))
        {
            bone->setArmature(nullptr);
        }
    }
}

void KLArmature::setArmatureData(KLArmatureData* data)
{
    klArmatureAssign(armatureData, data);
}

KLBone* KLArmature::createBone(const char* boneName)
{
    return createBone(boneName, 0);
}

KLBone* KLArmature::createBone(const char* boneName, unsigned int depth)
{
    if (boneName == nullptr || armatureData == nullptr || depth > armatureData->boneDataDic.count())
    {
        return nullptr;
    }
    KLBone* existing = getBone(boneName);
    if (existing != nullptr)
    {
        return existing;
    }
    KLBoneData* boneData = armatureData->getBoneData(boneName);
    if (boneData == nullptr)
    {
        return nullptr;
    }
    const std::string parentName = boneData->parentName;
    if (!parentName.empty())
    {
        createBone(parentName.c_str(), depth + 1);
    }
    // A bone of that name may have come into being through a cycle in the parent names.
    existing = getBone(boneName);
    if (existing != nullptr)
    {
        return existing;
    }
    KLBone* bone = KLBone::create(boneName);
    addBone(bone, parentName.c_str());
    bone->setBoneData(boneData);
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

KLBone* KLArmature::getBone(const char* boneName) const
{
    if (boneName == nullptr || boneDic == nullptr)
    {
        return nullptr;
    }
    return static_cast<KLBone*>(boneDic->objectForKey(std::string(boneName)));
}

void KLArmature::addBone(KLBone* bone, const char* parentName)
{
    if (bone == nullptr)
    {
        return;
    }
    KLBone* parent = parentName != nullptr && parentName[0] != '\0' ? getBone(parentName) : nullptr;
    if (parent != nullptr)
    {
        parent->addChildBone(bone);
    }
    else
    {
        topBoneList->addObject(bone);
    }
    bone->setArmature(this);
    boneDic->setObject(bone, bone->getName());
    addChild(bone);
}

void KLArmature::removeBone(KLBone* bone, bool recursion)
{
    if (bone == nullptr)
    {
        return;
    }
    bone->retain();
    if (recursion)
    {
        removeDescendants(bone);
    }
    // The player must not step a tween whose bone is about to go.
    animation->removeTween(bone->getTween());
    bone->setArmature(nullptr);
    bone->removeFromParentBone(recursion);
    letGoOfChildBones(bone, recursion);
    if (topBoneList->containsObject(bone))
    {
        topBoneList->removeObject(bone);
    }
    if (getBone(bone->getName().c_str()) == bone)
    {
        boneDic->removeObjectForKey(bone->getName());
    }
    removeChild(bone, true);
    bone->release();
}

void KLArmature::removeDescendants(KLBone* bone)
{
    KLObject* object = nullptr;
    // Back to front: each removal takes the visited child out of the list, and nothing else.
    KLARRAY_FOREACH_REVERSE(bone->getChildren(), object)
    {
        removeBone(static_cast<KLBone*>(object), true);
    }
}

void KLArmature::letGoOfChildBones(KLBone* bone, bool recursion)
{
    KLArray* children = bone->getChildren();
    if (children == nullptr)
    {
        return;
    }
    KLObject* object = nullptr;
    if (recursion)
    {
        // Left by a bone with a parent, the list is empty already; a top bone's children go here.
        KLARRAY_FOREACH_REVERSE(children, object)
        {
            bone->removeChildBone(static_cast<KLBone*>(object), true);
        }
        return;
    }
    KLARRAY_FOREACH(children, object)
    {
        KLBone* child = static_cast<KLBone*>(object);
        child->setParentBone(nullptr);
        topBoneList->addObject(child);
    }
    children->removeAllObjects();
}

void KLArmature::changeBoneParent(KLBone* bone, const char* parentName)
{
    if (bone == nullptr)
    {
        return;
    }
    KLBone* oldParent = bone->getParentBone();
    if (oldParent != nullptr)
    {
        if (oldParent->getChildren() != nullptr)
        {
            oldParent->getChildren()->removeObject(bone);
        }
        bone->setParentBone(nullptr);
    }
    KLBone* parent = parentName != nullptr && parentName[0] != '\0' ? getBone(parentName) : nullptr;
    if (parent != nullptr)
    {
        parent->addChildBone(bone);
        if (topBoneList->containsObject(bone))
        {
            topBoneList->removeObject(bone);
        }
    }
    // Without a parent the bone is a top bone, listed once so that it is updated once a frame.
    else if (!topBoneList->containsObject(bone))
    {
        topBoneList->addObject(bone);
    }
}

void KLArmature::nameCarrier(KLBone* bone)
{
    if (parentBone == bone)
    {
        return;
    }
    if (parentBone != nullptr)
    {
        parentBone->removeCarriedArmature(this);
    }
    if (bone != nullptr)
    {
        bone->addCarriedArmature(this);
    }
    parentBone = bone;
}

bool KLArmature::carries(KLArmature* armature)
{
    if (armature == this)
    {
        return true;
    }
    // Reads pointers of the engine's own and calls nothing a user writes. Every route that sets
    // an armature on a bone asks this first, so the armatures below form no loop and the
    // search ends.
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(boneDic, element)
    {
        KLBone* bone = static_cast<KLBone*>(element->getObject());
        KLArmature* shown = bone->getChildArmature();
        if (shown != nullptr && shown->carries(armature))
        {
            return true;
        }
        for (KLArmature* carried : bone->getCarriedArmatures())
        {
            if (carried != shown && carried->carries(armature))
            {
                return true;
            }
        }
    }
    return false;
}

bool KLArmature::refusesBone(KLBone* bone, const char* how)
{
    KLArmature* owner = bone != nullptr ? bone->getArmature() : nullptr;
    if (owner == nullptr || !carries(owner))
    {
        return false;
    }
    KLLog("Armature \"%s\" not %s bone \"%s\": the bone is part of it or of an armature on it, so it "
          "would carry itself",
          name.c_str(), how, bone->getName().c_str());
    return true;
}

void KLArmature::setParentBone(KLBone* bone)
{
    if (refusesBone(bone, "set on"))
    {
        return;
    }
    nameCarrier(bone);
    // The atlas it last drew on belongs to the tree of its old carrier, which may go first.
    textureAtlas = nullptr;
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(boneDic, element)
    {
        static_cast<KLBone*>(element->getObject())->setArmature(this);
    }
}

void KLArmature::followCarrier()
{
    textureAtlas = nullptr;
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(boneDic, element)
    {
        static_cast<KLBone*>(element->getObject())->followArmature();
    }
}

KLTextureAtlas* KLArmature::getTextureAtlasWithTexture(KLTexture2D* texture)
{
    if (parentBone != nullptr && parentBone->getArmature() != nullptr)
    {
        return parentBone->getArmature()->getTextureAtlasWithTexture(texture);
    }
    // A skin without a texture has nothing to batch.
    if (texture == nullptr)
    {
        return nullptr;
    }
    const intptr_t key = static_cast<intptr_t>(texture->getName());
    KLTextureAtlas* atlas = static_cast<KLTextureAtlas*>(textureAtlasDic->objectForKey(key));
    if (atlas == nullptr)
    {
        atlas = KLTextureAtlas::create(texture, kInitialAtlasCapacity);
        if (atlas != nullptr)
        {
            textureAtlasDic->setObject(atlas, key);
        }
    }
    return atlas;
}

void KLArmature::update(float dt)
{
    // A movement callback may drop the last reference to this armature, or close the panel that
    // keeps it by value: then it went whatever its count, and nothing of it is read again.
    const KLLifeHold self(this);
    animation->update(dt);
    if (self.get() == nullptr)
    {
        return;
    }
    // Safe: each bone is held while it updates, and each still there at its turn updates once, whatever a child
    // armature's callback removes, adds or moves; one that inits the armature anew has updated the new bones already.
    KLArray* bones = topBoneList;
    KLBone::forEachBoneOnce(bones,
                            [this, &self, bones, dt](KLObject* bone)
                            {
                                static_cast<KLBone*>(bone)->update(dt);
                                return self.get() != nullptr && topBoneList == bones;
                            });
    if (self.get() != nullptr)
    {
        armatureTransformDirty = false;
    }
}

void KLArmature::onEnter()
{
    KLNodeRGBA::onEnter();
    scheduleUpdate();
}

void KLArmature::onExit()
{
    KLNodeRGBA::onExit();
    unscheduleUpdate();
}

void KLArmature::visit()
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
    }
    transform();
    sortAllChildren();
    draw();
    m_uOrderOfArrival = 0;
    if (gridActive)
    {
        m_pGrid->afterDraw(this);
    }
    kmGLPopMatrix();
}

void KLArmature::setupGLState()
{
    klGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    klGLBlendFunc(blendFunc.src, blendFunc.dst);
}

void KLArmature::flush()
{
    if (textureAtlas != nullptr)
    {
        textureAtlas->drawQuads();
        textureAtlas->removeAllQuads();
    }
}

void KLArmature::draw()
{
    if (m_pShaderProgram == nullptr)
    {
        return;
    }
    // A child armature whose carrying bone is in no armature draws as a root, as it keeps its
    // own atlases then.
    const bool root = (parentBone == nullptr || parentBone->getArmature() == nullptr) && batchNode == nullptr;
    if (root)
    {
        setupGLState();
    }
    // Safe: this is the armature's visit of its children, and walks them as a visit does: each child is held while
    // it is drawn, and each still there at its turn is drawn once, whatever a user's draw removes, adds or moves.
    bool whole = true;
    forEachChildOnce(m_pChildren, ChildWalk::Visit,
                     [this, &whole](KLObject* child)
                     {
                         whole = drawChild(static_cast<KLNode*>(child));
                         return whole;
                     });
    // An atlas that could not grow ended the frame's drawing.
    if (root && whole)
    {
        flush();
    }
}

bool KLArmature::drawChild(KLNode* child)
{
    KLBone* bone = dynamic_cast<KLBone*>(child);
    if (bone == nullptr)
    {
        flush();
        child->visit();
        setupGLState();
        return true;
    }
    KLNode* node = bone->getDisplayRenderNode();
    // A hidden bone hides its display, as a hidden node hides what it holds; a child armature
    // is drawn here rather than visited, so its own flag is read here too.
    if (node == nullptr || !bone->isVisible() || !node->isVisible())
    {
        return true;
    }
    switch (bone->getDisplayRenderNodeType())
    {
    case DISPLAY_SPRITE:
        return drawSkin(bone, static_cast<KLSkin*>(node));
    case DISPLAY_ARMATURE:
    {
        KLArmature* armature = static_cast<KLArmature*>(node);
        if (armature->getTextureAtlas() != textureAtlas)
        {
            flush();
        }
        // Held while drawn, as the display below: nodes it draws may change the bone's display.
        armature->retain();
        armature->draw();
        textureAtlas = armature->getTextureAtlas();
        armature->release();
        return true;
    }
    default:
        flush();
        node->retain();
        node->visit();
        node->release();
        setupGLState();
        return true;
    }
}

bool KLArmature::drawSkin(KLBone* bone, KLSkin* skin)
{
    KLTextureAtlas* atlas = skin->getTextureAtlas();
    // A skin whose bone has moved between armatures left its old atlas behind: it takes the one
    // of this tree.
    if (atlas == nullptr && skin->getBone() == bone && skin->getTexture() != nullptr)
    {
        atlas = getTextureAtlasWithTexture(skin->getTexture());
        skin->setTextureAtlas(atlas);
    }
    // A skin that never got an atlas (no texture, or no armature when it got its bone) has
    // nowhere to put its quad.
    if (atlas == nullptr)
    {
        return true;
    }
    const _klBlendFunc blend = bone->getBlendFunc();
    const bool ownBlend = !isDefaultBlend(blend);
    if (textureAtlas != atlas || ownBlend)
    {
        flush();
    }
    textureAtlas = atlas;
    if (atlas->getCapacity() == atlas->getTotalQuads() && !atlas->resizeCapacity(atlas->getCapacity() * 2))
    {
        return false;
    }
    skin->updateTransform();
    if (ownBlend)
    {
        klGLBlendFunc(blend.src, blend.dst);
        flush();
        klGLBlendFunc(blendFunc.src, blendFunc.dst);
    }
    return true;
}

KLRect KLArmature::boundingBox()
{
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    bool first = true;
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pChildren, object)
    {
        KLBone* bone = dynamic_cast<KLBone*>(object);
        if (bone == nullptr)
        {
            continue;
        }
        const KLRect r = bone->getDisplayManager()->getBoundingBox();
        if (r.size.width == 0.0f || r.size.height == 0.0f)
        {
            continue;
        }
        if (first)
        {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        }
        else
        {
            minX = std::min(minX, r.getMinX());
            minY = std::min(minY, r.getMinY());
            maxX = std::max(maxX, r.getMaxX());
            maxY = std::max(maxY, r.getMaxY());
        }
    }
    const KLRect box(minX, minY, maxX - minX, maxY - minY);
    return KLRectApplyAffineTransform(box, nodeToParentTransform());
}

void KLArmature::updateOffsetPoint()
{
    const KLRect rect = boundingBox();
    setContentSize(rect.size);
    offsetPoint = KLPoint(-rect.origin.x, -rect.origin.y);
    if (rect.size.width != 0.0f && rect.size.height != 0.0f)
    {
        setAnchorPoint(KLPoint(offsetPoint.x / rect.size.width, offsetPoint.y / rect.size.height));
    }
}

KLAffineTransform KLArmature::nodeToParentTransform()
{
    if (!m_bTransformDirty)
    {
        return m_sTransform;
    }
    armatureTransformDirty = true;

    float x = m_obPosition.x;
    float y = m_obPosition.y;
    if (m_bIgnoreAnchorPointForPosition)
    {
        x += m_obAnchorPointInPoints.x;
        y += m_obAnchorPointInPoints.y;
    }
    float cx = 1.0f;
    float sx = 0.0f;
    float cy = 1.0f;
    float sy = 0.0f;
    if (m_fRotationX != 0.0f || m_fRotationY != 0.0f)
    {
        const float radiansX = -m_fRotationX * kDegreesToRadians;
        const float radiansY = -m_fRotationY * kDegreesToRadians;
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }

    // The bounding box's origin moves to the node's origin.
    x += cy * offsetPoint.x * m_fScaleX + -sx * offsetPoint.y * m_fScaleY;
    y += sy * offsetPoint.x * m_fScaleX + cx * offsetPoint.y * m_fScaleY;

    const bool needsSkew = m_fSkewX != 0.0f || m_fSkewY != 0.0f;
    const float ax = m_obAnchorPointInPoints.x;
    const float ay = m_obAnchorPointInPoints.y;
    const bool hasAnchor = ax != 0.0f || ay != 0.0f;
    if (!needsSkew && hasAnchor)
    {
        x += cy * -ax * m_fScaleX + -sx * -ay * m_fScaleY;
        y += sy * -ax * m_fScaleX + cx * -ay * m_fScaleY;
    }

    m_sTransform = KLAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);
    if (needsSkew)
    {
        const KLAffineTransform skew = KLAffineTransformMake(1.0f, std::tan(m_fSkewY * kDegreesToRadians),
                                                             std::tan(m_fSkewX * kDegreesToRadians), 1.0f, 0.0f, 0.0f);
        m_sTransform = KLAffineTransformConcat(skew, m_sTransform);
        if (hasAnchor)
        {
            m_sTransform = KLAffineTransformTranslate(m_sTransform, -ax, -ay);
        }
    }
    // As for any node, an additional transform stays part of every recomputation until replaced.
    if (m_bAdditionalTransformDirty)
    {
        m_sTransform = KLAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
    }
    m_bTransformDirty = false;
    return m_sTransform;
}

void KLArmature::drawContour()
{
    std::vector<KLPoint> points;
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(boneDic, element)
    {
        KLBone* bone = static_cast<KLBone*>(element->getObject());
        KLArray* bodies = bone->getColliderBodyList();
        KLObject* object = nullptr;
        KLARRAY_FOREACH(bodies, object)
        {
            KLArray* vertices = static_cast<ColliderBody*>(object)->getCalculatedVertexList();
            points.clear();
            KLObject* vertexObject = nullptr;
            KLARRAY_FOREACH(vertices, vertexObject)
            {
                const KLContourVertex2* vertex = static_cast<KLContourVertex2*>(vertexObject);
                points.push_back(KLPoint(vertex->x, vertex->y));
            }
            if (!points.empty())
            {
                klDrawPoly(points.data(), static_cast<unsigned int>(points.size()), true);
            }
        }
    }
}

} // namespace extension
} // namespace kiln
