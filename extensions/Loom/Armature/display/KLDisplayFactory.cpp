#include "extensions/Loom/Armature/display/KLDisplayFactory.h"

#include "extensions/Loom/Armature/KLArmature.h"
#include "extensions/Loom/Armature/KLBone.h"
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/display/KLDecorativeDisplay.h"
#include "extensions/Loom/Armature/display/KLDisplayManager.h"
#include "extensions/Loom/Armature/display/KLSkin.h"
#include "extensions/Loom/Armature/physics/KLColliderDetector.h"
#include "extensions/Loom/Armature/utils/KLArmatureDataManager.h"
#include "extensions/Loom/Armature/utils/KLTransformHelper.h"
#include "kiln/particle_nodes/KLParticleSystemQuad.h"

namespace kiln
{
namespace extension
{

std::string klArmatureNameWithoutExtension(const std::string& name)
{
    const std::string::size_type dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

namespace
{
// Whether the armature is in the bone's display list: only such a carrier makes the armature's
// displays follow when it goes or changes armatures.
bool listsArmature(KLBone* carrier, KLArmature* armature)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(carrier->getDisplayManager()->getDecorativeDisplayList(), object)
    {
        if (static_cast<KLDecorativeDisplay*>(object)->getDisplay() == armature)
        {
            return true;
        }
    }
    return false;
}
} // namespace

KLArmature* klArmatureOutermost(KLBone* bone)
{
    KLArmature* armature = bone != nullptr ? bone->getArmature() : nullptr;
    while (armature != nullptr)
    {
        KLBone* carrier = armature->getParentBone();
        if (carrier == nullptr || carrier->getArmature() == nullptr || !listsArmature(carrier, armature))
        {
            break;
        }
        armature = carrier->getArmature();
    }
    return armature;
}

namespace
{
// Whether an armature of that name already carries this bone, directly or further out: showing
// it again would build armatures inside armatures without end.
bool armatureIsAncestor(KLBone* bone, const std::string& armatureName)
{
    KLArmature* armature = bone->getArmature();
    while (armature != nullptr)
    {
        if (armature->getName() == armatureName)
        {
            return true;
        }
        KLBone* carrier = armature->getParentBone();
        armature = carrier != nullptr ? carrier->getArmature() : nullptr;
    }
    return false;
}
} // namespace

void KLDisplayFactory::createDisplay(KLBone* bone, KLDecorativeDisplay* decoDisplay)
{
    switch (decoDisplay->getDisplayData()->displayType)
    {
    case DISPLAY_SPRITE:
        createSpriteDisplay(bone, decoDisplay);
        break;
    case DISPLAY_ARMATURE:
        createArmatureDisplay(bone, decoDisplay);
        break;
    case DISPLAY_PARTICLE:
        createParticleDisplay(bone, decoDisplay);
        break;
    default:
        break;
    }
}

void KLDisplayFactory::createSpriteDisplay(KLBone* bone, KLDecorativeDisplay* decoDisplay)
{
    KLDisplayData* displayData = decoDisplay->getDisplayData();
    const std::string name = klArmatureNameWithoutExtension(displayData->displayName);
    KLSkin* skin = name.empty() ? KLSkin::create() : KLSkin::createWithSpriteFrameName((name + ".png").c_str());
    decoDisplay->setDisplay(skin);
    if (skin == nullptr)
    {
        return;
    }
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, displayData->displayName.c_str(), skin);

    KLArmature* armature = bone->getArmature();
    if (armature == nullptr)
    {
        return;
    }
    KLArmatureData* armatureData = armature->getArmatureData();
    KLSpriteDisplayData* spriteData = dynamic_cast<KLSpriteDisplayData*>(displayData);
    if (armatureData != nullptr && armatureData->dataVersion >= 0.3f && spriteData != nullptr)
    {
        skin->setSkinData(spriteData->skinData);
    }
    else if (bone->getBoneData() != nullptr)
    {
        skin->setSkinData(*bone->getBoneData());
    }
}

void KLDisplayFactory::initSpriteDisplay(KLBone* bone, KLDecorativeDisplay* decoDisplay, const char* displayName,
                                         KLSkin* skin)
{
    const std::string textureName = klArmatureNameWithoutExtension(displayName != nullptr ? displayName : "");
    KLTextureData* textureData =
        KLArmatureDataManager::sharedArmatureDataManager()->getTextureData(textureName.c_str());
    if (textureData == nullptr)
    {
        return;
    }
    skin->setAnchorPoint(KLPoint(textureData->pivotX, textureData->pivotY));
    if (textureData->contourDataList.count() > 0)
    {
        KLColliderDetector* detector = KLColliderDetector::create(bone);
        detector->addContourDataList(&textureData->contourDataList);
        decoDisplay->setColliderDetector(detector);
    }
}

void KLDisplayFactory::createArmatureDisplay(KLBone* bone, KLDecorativeDisplay* decoDisplay)
{
    const std::string& name = decoDisplay->getDisplayData()->displayName;
    if (armatureIsAncestor(bone, name))
    {
        return;
    }
    decoDisplay->setDisplay(KLArmature::create(name.c_str(), bone));
}

void KLDisplayFactory::createParticleDisplay(KLBone* bone, KLDecorativeDisplay* decoDisplay)
{
    KLParticleSystemQuad* system = KLParticleSystemQuad::create(decoDisplay->getDisplayData()->displayName.c_str());
    if (system != nullptr)
    {
        system->removeFromParent();
        // The armature updates the system through the bone. It never enters the stage, so the
        // scheduler never holds it, and it goes with its armature.
        // The armature draws the system itself; the parent pointer only gives its emitter a
        // place in the world, so it is not added as a child. The bone's transform, and with it
        // the system's position, lies in the space of the outermost armature.
        system->setParent(klArmatureOutermost(bone));
    }
    decoDisplay->setDisplay(system);
}

void KLDisplayFactory::updateDisplay(KLBone* bone, float dt, bool dirty)
{
    KLNode* node = bone->getDisplayRenderNode();
    if (node == nullptr)
    {
        return;
    }
    switch (bone->getDisplayRenderNodeType())
    {
    case DISPLAY_PARTICLE:
        updateParticleDisplay(bone, node, dt);
        break;
    case DISPLAY_ARMATURE:
        updateArmatureDisplay(bone, static_cast<KLArmature*>(node), dt);
        break;
    case DISPLAY_SPRITE:
        if (dirty)
        {
            static_cast<KLSkin*>(node)->updateArmatureTransform();
        }
        break;
    default:
        node->setAdditionalTransform(bone->nodeToArmatureTransform());
        break;
    }

    if (!dirty)
    {
        return;
    }
    // A child armature's callbacks, just run, may have changed the bone's display.
    node = bone->getDisplayRenderNode();
    KLDecorativeDisplay* current = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    KLColliderDetector* detector = current != nullptr ? current->getColliderDetector() : nullptr;
    if (node == nullptr || detector == nullptr)
    {
        return;
    }
    KLAffineTransform t = node->nodeToParentTransform();
    const KLPoint anchor = KLPointApplyAffineTransform(node->getAnchorPointInPoints(), t);
    t.tx = anchor.x;
    t.ty = anchor.y;
    // A child armature's skins lie in the space of the outermost armature, as they are drawn.
    if (KLArmature* outermost = klArmatureOutermost(bone))
    {
        t = KLAffineTransformConcat(t, outermost->nodeToParentTransform());
    }
    detector->updateTransform(t);
}

void KLDisplayFactory::updateArmatureDisplay(KLBone* /*bone*/, KLArmature* armature, float dt)
{
    armature->sortAllChildren();
    armature->update(dt);
}

void KLDisplayFactory::updateParticleDisplay(KLBone* bone, KLNode* particleSystem, float dt)
{
    KLBaseData node;
    KLTransformHelper::matrixToNode(bone->nodeToArmatureTransform(), node);
    particleSystem->setPosition(KLPoint(node.x, node.y));
    particleSystem->setScaleX(node.scaleX);
    particleSystem->setScaleY(node.scaleY);
    particleSystem->update(dt);
}

} // namespace extension
} // namespace kiln
