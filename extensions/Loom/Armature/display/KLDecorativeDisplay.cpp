/*
 * Keeps the three objects of one display-list entry. Each setter stores through klArmatureAssign,
 * and the destructor passes all three fields to klArmatureRelease.
 */
#include "extensions/Loom/Armature/display/KLDecorativeDisplay.h"

#include "extensions/Loom/Armature/utils/KLArmatureDefine.h"

namespace kiln
{
namespace extension
{

KLDecorativeDisplay* KLDecorativeDisplay::create()
{
    // For this class init always returns true, so its result goes unchecked.
    KLDecorativeDisplay* display = new KLDecorativeDisplay();
    display->init();
    display->autorelease();
    return display;
}

KLDecorativeDisplay::~KLDecorativeDisplay()
{
    klArmatureRelease(display);
    klArmatureRelease(displayData);
    klArmatureRelease(colliderDetector);
}

void KLDecorativeDisplay::setDisplay(KLNode* value)
{
    klArmatureAssign(display, value);
}

void KLDecorativeDisplay::setDisplayData(KLDisplayData* value)
{
    klArmatureAssign(displayData, value);
}

void KLDecorativeDisplay::setColliderDetector(KLColliderDetector* value)
{
    klArmatureAssign(colliderDetector, value);
}

} // namespace extension
} // namespace kiln
