#include "extensions/Loom/Armature/KLBone.h"

#include "extensions/Loom/Armature/KLArmature.h"
#include "extensions/Loom/Armature/animation/KLTween.h"
#include "extensions/Loom/Armature/display/KLDisplayFactory.h"
#include "extensions/Loom/Armature/display/KLDisplayManager.h"
#include "extensions/Loom/Armature/utils/KLArmatureDefine.h"
#include "extensions/Loom/Armature/utils/KLTransformHelper.h"
#include "kiln/base/KLLifeRef.h"

#include <algorithm>
#include <cstdint>

namespace kiln
{
namespace extension
{

namespace
{
// Channels of a file may be any int: the product is taken wide, then cut to a byte.
GLubyte scaledChannel(int displayed, int tweened)
{
    return static_cast<GLubyte>((static_cast<int64_t>(displayed) * tweened / 255) & 0xff);
}

int wrappingSum(int a, int b)
{
    return static_cast<int>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b));
}
} // namespace

KLBone* KLBone::create()
{
    return create(nullptr);
}

KLBone* KLBone::create(const char* name)
{
    KLBone* bone = new KLBone();
    if (!bone->init(name))
    {
        bone->release();
        return nullptr;
    }
    bone->autorelease();
    return bone;
}

KLBone::~KLBone()
{
    klArmatureRelease(tweenData);
    // The child bones are node children of the armature, not of this bone: the list goes before
    // the node's destructor could treat them as its own. A child bone someone still holds must
    // not name this one as its parent.
    if (m_pChildren != nullptr)
    {
        KLObject* object = nullptr;
        KLARRAY_FOREACH(m_pChildren, object)
        {
            static_cast<KLBone*>(object)->setParentBone(nullptr);
        }
        m_pChildren->removeAllObjects();
    }
    klArmatureRelease(m_pChildren);
    if (tween != nullptr)
    {
        // The player may still hold the tween; it must not reach this bone any more.
        tween->clearBone();
    }
    klArmatureRelease(tween);
    // A child armature someone still holds forgets this bone, as when the bone stops showing it;
    // the display manager, which someone may hold as well, does the same for the pieces of its list.
    setChildArmature(nullptr);
    displayManager->forgetBone();
    // Those it carries without listing them, set on it by hand, are told here alone.
    while (!carriedArmatures.empty())
    {
        carriedArmatures.back()->setParentBone(nullptr);
    }
    klArmatureRelease(displayManager);
    klArmatureRelease(worldInfo);
    klArmatureRelease(boneData);
}

bool KLBone::init()
{
    return init(nullptr);
}

bool KLBone::init(const char* boneName)
{
    if (boneName != nullptr)
    {
        name = boneName;
    }
    klArmatureRelease(tweenData);
    tweenData = new KLFrameData();

    if (tween != nullptr)
    {
        tween->clearBone();
    }
    klArmatureRelease(tween);
    tween = new KLTween();
    tween->init(this);

    klArmatureRelease(displayManager);
    displayManager = new KLDisplayManager();
    displayManager->init(this);

    klArmatureRelease(worldInfo);
    worldInfo = new KLBaseData();

    klArmatureRelease(boneData);
    boneData = new KLBoneData();
    boneData->init();
    return true;
}

void KLBone::setBoneData(KLBoneData* data)
{
    if (data == nullptr)
    {
        return;
    }
    klArmatureAssign(boneData, data);
    name = boneData->name;
    m_nZOrder = boneData->zOrder;
    displayManager->initDisplayList(boneData);
}

void KLBone::setArmature(KLArmature* value)
{
    armature = value;
    // The tween raises its frame events through the player of this armature and no other: a bone
    // that leaves its armature, or outlives it, keeps no pointer to a player it may outlive.
    tween->setAnimation(armature != nullptr ? armature->getAnimation() : nullptr);
    if (armature != nullptr)
    {
        dataVersion = armature->getArmatureData() != nullptr ? armature->getArmatureData()->dataVersion : 0.0f;
        armatureParentBone = armature->getParentBone();
    }
    else
    {
        armatureParentBone = nullptr;
    }
    followArmature();
}

void KLBone::followArmature()
{
    displayManager->followArmature();
    // By index, over a list only armatures that start or stop naming this bone change: following
    // sets pointers of the engine's own and calls nothing a user writes.
    for (size_t i = 0; i < carriedArmatures.size(); ++i)
    {
        carriedArmatures[i]->followCarrier();
    }
}

void KLBone::setChildArmature(KLArmature* value)
{
    if (childArmature == value)
    {
        return;
    }
    if (value != nullptr && value->refusesBone(this, "shown on"))
    {
        return;
    }
    if (value == nullptr && childArmature != nullptr)
    {
        childArmature->setParentBone(nullptr);
    }
    klArmatureRetain(value);
    klArmatureRelease(childArmature);
    childArmature = value;
}

void KLBone::addCarriedArmature(KLArmature* carried)
{
    carriedArmatures.push_back(carried);
}

void KLBone::removeCarriedArmature(KLArmature* carried)
{
    carriedArmatures.erase(std::remove(carriedArmatures.begin(), carriedArmatures.end(), carried),
                           carriedArmatures.end());
}

void KLBone::update(float delta)
{
    if (parentBone != nullptr)
    {
        boneTransformDirty = boneTransformDirty || parentBone->isTransformDirty();
    }
    if (armatureParentBone != nullptr && !boneTransformDirty)
    {
        boneTransformDirty = armatureParentBone->isTransformDirty();
    }
    if (boneTransformDirty)
    {
        updateWorldTransform();
    }

    const bool displayDirty = boneTransformDirty || (armature != nullptr && armature->getArmatureTransformDirty());
    KLDisplayFactory::updateDisplay(this, delta, displayDirty);

    // Safe: each child bone is held while it updates, and each still there at its turn updates once, whatever a child
    // armature's callback removes, adds or moves.
    forEachBoneOnce(m_pChildren,
                    [delta](KLObject* child)
                    {
                        static_cast<KLBone*>(child)->update(delta);
                        return true;
                    });
    boneTransformDirty = false;
}

void KLBone::updateWorldTransform()
{
    float x = tweenData->x;
    float y = tweenData->y;
    float scaleX = tweenData->scaleX;
    float scaleY = tweenData->scaleY;
    float skewX = tweenData->skewX;
    float skewY = tweenData->skewY;
    if (dataVersion >= 0.3f)
    {
        // The bind pose is added on the way to the world pose only: written back into the tween
        // data it would be added again every time the bone is dirty without a new tween step.
        x += boneData->x;
        y += boneData->y;
        skewX += boneData->skewX;
        skewY += boneData->skewY;
        scaleX += boneData->scaleX;
        scaleY += boneData->scaleY;
        scaleX -= 1.0f;
        scaleY -= 1.0f;
    }
    worldInfo->x = x + m_obPosition.x;
    worldInfo->y = y + m_obPosition.y;
    worldInfo->scaleX = scaleX * m_fScaleX;
    worldInfo->scaleY = scaleY * m_fScaleY;
    worldInfo->skewX = skewX + m_fSkewX + m_fRotationX;
    worldInfo->skewY = skewY + m_fSkewY - m_fRotationY;

    if (parentBone != nullptr)
    {
        applyParentTransform(parentBone);
    }
    else if (armatureParentBone != nullptr)
    {
        applyParentTransform(armatureParentBone);
    }

    KLTransformHelper::nodeToMatrix(*worldInfo, worldTransform);
    if (armatureParentBone != nullptr && armature != nullptr)
    {
        worldTransform = KLAffineTransformConcat(worldTransform, armature->nodeToParentTransform());
    }
}

void KLBone::applyParentTransform(KLBone* parent)
{
    const float x = worldInfo->x;
    const float y = worldInfo->y;
    const KLAffineTransform& t = parent->worldTransform;
    worldInfo->x = (x * t.a + y * t.c) + parent->worldInfo->x;
    worldInfo->y = (x * t.b + y * t.d) + parent->worldInfo->y;
    worldInfo->scaleX = worldInfo->scaleX * parent->worldInfo->scaleX;
    worldInfo->scaleY = worldInfo->scaleY * parent->worldInfo->scaleY;
    worldInfo->skewX = worldInfo->skewX + parent->worldInfo->skewX;
    worldInfo->skewY = worldInfo->skewY + parent->worldInfo->skewY;
}

void KLBone::updateColor()
{
    KLNode* node = displayManager->getDisplayRenderNode();
    KLRGBAProtocol* display = dynamic_cast<KLRGBAProtocol*>(node);
    if (display == nullptr)
    {
        return;
    }
    const klColor3B color{scaledChannel(m_tDisplayedColor.r, tweenData->r),
                          scaledChannel(m_tDisplayedColor.g, tweenData->g),
                          scaledChannel(m_tDisplayedColor.b, tweenData->b)};
    const GLubyte opacity = scaledChannel(m_uDisplayedOpacity, tweenData->a);
    // The display is held for both calls and nothing of the bone is read between them: a display
    // of the game's may take the bone out of its armature, its last reference, or drop itself.
    node->retain();
    display->setColor(color);
    display->setOpacity(opacity);
    node->release();
}

void KLBone::updateZOrder()
{
    if (dataVersion >= 0.3f)
    {
        setZOrder(wrappingSum(tweenData->zOrder, boneData->zOrder));
    }
    else
    {
        setZOrder(tweenData->zOrder);
    }
}

void KLBone::setZOrder(int z)
{
    if (z != m_nZOrder)
    {
        KLNodeRGBA::setZOrder(z);
    }
}

KLAffineTransform KLBone::nodeToWorldTransform()
{
    if (armature == nullptr)
    {
        return worldTransform;
    }
    // The pose of a child armature's bone lies in the space of the outermost armature.
    return KLAffineTransformConcat(worldTransform, klArmatureOutermost(this)->nodeToWorldTransform());
}

void KLBone::setOpacity(GLubyte opacity)
{
    // Held: the cascade's callees, child bones and displays, may take this bone out of its armature,
    // or close the character that keeps it by value, which it then went with.
    const KLLifeHold self(this);
    KLNodeRGBA::setOpacity(opacity);
    if (self.get() != nullptr)
    {
        updateColor();
    }
}

void KLBone::updateDisplayedOpacity(GLubyte parentOpacity)
{
    m_uRealOpacity = 255;
    KLNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void KLBone::setColor(const klColor3B& color)
{
    // Held: the cascade's callees, child bones and displays, may take this bone out of its armature,
    // or close the character that keeps it by value, which it then went with.
    const KLLifeHold self(this);
    KLNodeRGBA::setColor(color);
    if (self.get() != nullptr)
    {
        updateColor();
    }
}

void KLBone::updateDisplayedColor(const klColor3B& parentColor)
{
    m_tRealColor = klColor3B{255, 255, 255};
    KLNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void KLBone::setBlendFunc(const _klBlendFunc& value)
{
    if (blendFunc.src != value.src || blendFunc.dst != value.dst)
    {
        blendFunc = value;
        blendDirty = true;
    }
}

KLArray* KLBone::getColliderBodyList()
{
    KLDecorativeDisplay* current = displayManager->getCurrentDecorativeDisplay();
    if (current == nullptr || current->getColliderDetector() == nullptr)
    {
        return nullptr;
    }
    return current->getColliderDetector()->getColliderBodyList();
}

void KLBone::addChildBone(KLBone* child)
{
    if (child == nullptr || child == this)
    {
        return;
    }
    if (m_pChildren == nullptr)
    {
        m_pChildren = KLArray::createWithCapacity(4);
        m_pChildren->retain();
    }
    if (!m_pChildren->containsObject(child))
    {
        m_pChildren->addObject(child);
        child->setParentBone(this);
    }
}

void KLBone::removeChildBone(KLBone* bone, bool recursion)
{
    if (m_pChildren == nullptr || bone == nullptr || !m_pChildren->containsObject(bone))
    {
        return;
    }
    if (recursion)
    {
        KLObject* object = nullptr;
        KLARRAY_FOREACH_REVERSE(bone->m_pChildren, object)
        {
            bone->removeChildBone(static_cast<KLBone*>(object), true);
        }
    }
    bone->setParentBone(nullptr);
    bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    m_pChildren->removeObject(bone);
}

void KLBone::removeFromParentBone(bool recursion)
{
    if (parentBone != nullptr)
    {
        parentBone->removeChildBone(this, recursion);
    }
}

void KLBone::changeDisplayWithIndex(int index, bool force)
{
    displayManager->changeDisplayWithIndex(index, force);
}

KLNode* KLBone::getDisplayRenderNode()
{
    return displayManager->getDisplayRenderNode();
}

int KLBone::getDisplayRenderNodeType()
{
    return displayManager->getDisplayRenderNodeType();
}

} // namespace extension
} // namespace kiln
