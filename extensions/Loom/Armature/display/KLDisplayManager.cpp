#include "extensions/Loom/Armature/display/KLDisplayManager.h"

#include "extensions/Loom/Armature/KLArmature.h"
#include "extensions/Loom/Armature/KLBone.h"
#include "extensions/Loom/Armature/display/KLDisplayFactory.h"
#include "extensions/Loom/Armature/display/KLSkin.h"
#include "extensions/Loom/Armature/utils/KLArmatureDefine.h"
#include "extensions/Loom/Armature/utils/KLTransformHelper.h"
#include "kiln/base/KLLifeRef.h"
#include "kiln/particle_nodes/KLParticleSystem.h"
#include "kiln/sprites/KLSprite.h"

namespace kiln
{
namespace extension
{

KLDisplayManager* KLDisplayManager::create(KLBone* bone)
{
    KLDisplayManager* manager = new KLDisplayManager();
    manager->init(bone);
    manager->autorelease();
    return manager;
}

KLDisplayManager::~KLDisplayManager()
{
    releaseDisplayList();
    if (displayRenderNode != nullptr)
    {
        displayRenderNode->removeFromParentAndCleanup(true);
        klArmatureRelease(displayRenderNode);
    }
}

bool KLDisplayManager::init(KLBone* owner)
{
    bone = owner;
    initDisplayList(bone->getBoneData());
    return true;
}

void KLDisplayManager::followArmature()
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(decoDisplayList, object)
    {
        KLNode* node = static_cast<KLDecorativeDisplay*>(object)->getDisplay();
        if (KLSkin* skin = dynamic_cast<KLSkin*>(node))
        {
            if (skin->getBone() == bone)
            {
                skin->followBone();
            }
        }
        else if (dynamic_cast<KLParticleSystem*>(node) != nullptr)
        {
            node->setParent(klArmatureOutermost(bone));
        }
    }
}

void KLDisplayManager::forgetBone()
{
    setCurrentDecorativeDisplay(nullptr);
    displayIndex = -1;
    releaseDisplayList();
    decoDisplayList = new KLArray();
    bone = nullptr;
}

void KLDisplayManager::releaseDisplayList()
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(decoDisplayList, object)
    {
        KLColliderDetector* detector = static_cast<KLDecorativeDisplay*>(object)->getColliderDetector();
        if (detector != nullptr && detector->getBone() == bone)
        {
            detector->setBone(nullptr);
        }
        KLNode* node = static_cast<KLDecorativeDisplay*>(object)->getDisplay();
        if (KLSkin* skin = dynamic_cast<KLSkin*>(node))
        {
            if (skin->getBone() == bone)
            {
                skin->setBone(nullptr);
            }
        }
        else if (KLArmature* child = dynamic_cast<KLArmature*>(node))
        {
            if (child->getParentBone() == bone)
            {
                child->setParentBone(nullptr);
            }
        }
        else if (dynamic_cast<KLParticleSystem*>(node) != nullptr &&
                 dynamic_cast<KLArmature*>(node->getParent()) != nullptr)
        {
            node->setParent(nullptr);
        }
    }
    klArmatureRelease(decoDisplayList);
}

void KLDisplayManager::initDisplayList(KLBoneData* boneData)
{
    // The current entry belongs to the list about to go: show nothing rather than keep a
    // pointer into it.
    if (currentDecoDisplay != nullptr)
    {
        setCurrentDecorativeDisplay(nullptr);
        displayIndex = -1;
    }
    releaseDisplayList();
    decoDisplayList = new KLArray();
    // A manager whose bone has gone has nobody to make displays for.
    if (boneData == nullptr || bone == nullptr)
    {
        return;
    }
    KLObject* object = nullptr;
    KLARRAY_FOREACH(&boneData->displayDataList, object)
    {
        KLDecorativeDisplay* entry = KLDecorativeDisplay::create();
        entry->setDisplayData(static_cast<KLDisplayData*>(object));
        KLDisplayFactory::createDisplay(bone, entry);
        decoDisplayList->addObject(entry);
    }
}

void KLDisplayManager::changeDisplayWithIndex(int index, bool force)
{
    forceChangeDisplay = force;
    // An index from a file may lie past the list: nothing to show then.
    if (index >= static_cast<int>(decoDisplayList != nullptr ? decoDisplayList->count() : 0))
    {
        index = -1;
    }
    if (index == displayIndex)
    {
        return;
    }
    displayIndex = index;
    if (index >= 0)
    {
        setCurrentDecorativeDisplay(static_cast<KLDecorativeDisplay*>(decoDisplayList->objectAtIndex(index)));
        return;
    }
    if (displayRenderNode != nullptr)
    {
        displayRenderNode->removeFromParentAndCleanup(true);
    }
    setCurrentDecorativeDisplay(nullptr);
}

void KLDisplayManager::setCurrentDecorativeDisplay(KLDecorativeDisplay* decoDisplay)
{
    if (currentDecoDisplay != nullptr && currentDecoDisplay->getColliderDetector() != nullptr)
    {
        currentDecoDisplay->getColliderDetector()->setActive(false);
    }
    if (decoDisplay != nullptr && decoDisplay->getColliderDetector() != nullptr)
    {
        decoDisplay->getColliderDetector()->setActive(true);
    }

    currentDecoDisplay = decoDisplay;
    KLNode* node = decoDisplay != nullptr ? decoDisplay->getDisplay() : nullptr;

    if (displayRenderNode != nullptr)
    {
        if (dynamic_cast<KLArmature*>(displayRenderNode) != nullptr)
        {
            bone->setChildArmature(nullptr);
        }
        displayRenderNode->removeFromParentAndCleanup(true);
        klArmatureRelease(displayRenderNode);
    }

    displayRenderNode = node;
    if (node == nullptr)
    {
        displayRenderNodeType = DISPLAY_NONE;
        return;
    }

    // The manager's own reference is taken before anything is asked of the node, and the bone
    // (with this manager, which it owns) is held while the node is set up: the node's setters
    // are the game's to override and may take the bone out of its armature. They may also close
    // what keeps the bone by value (a character of the game's own), which takes the bone, this
    // manager and its node along whatever the bone's count: nothing of them is touched then.
    node->retain();
    displayRenderNodeType = decoDisplay->getDisplayData() != nullptr ? decoDisplay->getDisplayData()->displayType
                                                                     : static_cast<int>(DISPLAY_NONE);
    KLBone* heldBone = bone;
    const KLLifeHold hold(heldBone);
    KLArmature* armature = dynamic_cast<KLArmature*>(node);
    if (armature != nullptr && heldBone != nullptr)
    {
        heldBone->setChildArmature(armature);
        armature->setParentBone(heldBone);
        if (hold.get() == nullptr)
        {
            return;
        }
    }
    KLParticleSystem* particles = dynamic_cast<KLParticleSystem*>(node);
    if (particles != nullptr)
    {
        particles->resetSystem();
    }
    KLRGBAProtocol* rgba = dynamic_cast<KLRGBAProtocol*>(node);
    if (rgba != nullptr && heldBone != nullptr)
    {
        const klColor3B color = heldBone->getDisplayedColor();
        const GLubyte opacity = heldBone->getDisplayedOpacity();
        rgba->setColor(color);
        if (hold.get() == nullptr)
        {
            return;
        }
        rgba->setOpacity(opacity);
        if (hold.get() == nullptr)
        {
            return;
        }
    }
    node->setVisible(visible);
}

KLDecorativeDisplay* KLDisplayManager::getDecorativeDisplayByIndex(int index)
{
    if (decoDisplayList == nullptr || index < 0 || index >= static_cast<int>(decoDisplayList->count()))
    {
        return nullptr;
    }
    return static_cast<KLDecorativeDisplay*>(decoDisplayList->objectAtIndex(index));
}

void KLDisplayManager::setVisible(bool value)
{
    // Kept without a display too: the next display shown takes it.
    visible = value;
    if (displayRenderNode != nullptr)
    {
        displayRenderNode->setVisible(value);
    }
}

KLRect KLDisplayManager::getBoundingBox()
{
    return displayRenderNode != nullptr ? displayRenderNode->boundingBox() : KLRect(0.0f, 0.0f, 0.0f, 0.0f);
}

bool KLDisplayManager::containPoint(KLPoint& point)
{
    if (!visible || displayIndex < 0 || currentDecoDisplay == nullptr ||
        currentDecoDisplay->getDisplayData() == nullptr ||
        currentDecoDisplay->getDisplayData()->displayType != DISPLAY_SPRITE)
    {
        return false;
    }
    // The skin is the sprite shown; it has no child sprite of its own to test.
    KLSprite* sprite = dynamic_cast<KLSprite*>(displayRenderNode);
    if (sprite == nullptr)
    {
        return false;
    }
    KLPoint outPoint;
    return isSpriteContainPoint(sprite, point, outPoint);
}

bool KLDisplayManager::containPoint(float x, float y)
{
    KLPoint point(x, y);
    return containPoint(point);
}

} // namespace extension
} // namespace kiln
