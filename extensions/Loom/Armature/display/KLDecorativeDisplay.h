#pragma once
// One entry of a bone's display list: the display node the factory made, the data it was made
// from and, for sprite displays with contours, its collider detector.

#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/physics/KLColliderDetector.h"
#include "kiln/nodes/KLNode.h"

namespace kiln
{
namespace extension
{

class KLDecorativeDisplay : public KLObject
{
public:
    static KLDecorativeDisplay* create();

    KLDecorativeDisplay() = default;
    ~KLDecorativeDisplay() override;

    virtual bool init() { return true; }
    virtual KLNode* getDisplay() { return display; }
    virtual void setDisplay(KLNode* value);
    virtual KLDisplayData* getDisplayData() { return displayData; }
    virtual void setDisplayData(KLDisplayData* value);
    virtual KLColliderDetector* getColliderDetector() { return colliderDetector; }
    virtual void setColliderDetector(KLColliderDetector* value);

private:
    KLNode* display = nullptr;
    KLDisplayData* displayData = nullptr;
    KLColliderDetector* colliderDetector = nullptr;

    KLDecorativeDisplay(const KLDecorativeDisplay&) = delete;
    KLDecorativeDisplay& operator=(const KLDecorativeDisplay&) = delete;
};

} // namespace extension
} // namespace kiln
