#pragma once
// A bone's display list and its current display: switches the shown entry by index, keeps the
// current display node retained and visible as asked, and answers box and point queries.

#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "extensions/Loom/Armature/display/KLDecorativeDisplay.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLGeometry.h"
#include "kiln/nodes/KLNode.h"

namespace kiln
{
namespace extension
{

class KLBone;

class KLDisplayManager : public KLObject
{
public:
    static KLDisplayManager* create(KLBone* bone);

    KLDisplayManager() = default;
    ~KLDisplayManager() override;

    virtual void initDisplayList(KLBoneData* boneData);
    virtual void setCurrentDecorativeDisplay(KLDecorativeDisplay* decoDisplay);
    virtual KLDecorativeDisplay* getCurrentDecorativeDisplay() { return currentDecoDisplay; }
    // Null outside the list.
    virtual KLDecorativeDisplay* getDecorativeDisplayByIndex(int index);
    virtual void setVisible(bool visible);
    virtual bool isVisible() { return visible; }
    // Whether the world point lies on the shown skin.
    virtual bool containPoint(KLPoint& point);
    virtual bool containPoint(float x, float y);
    virtual bool isForceChangeDisplay() { return forceChangeDisplay; }
    virtual void setForceChangeDisplay(bool force) { forceChangeDisplay = force; }

    bool init(KLBone* bone);
    // Puts the displays where the bone now is: a skin follows the bone into its armature (or out
    // of one) and a particle system takes the outermost armature as its parent (none outside
    // one). The bone calls it whenever it is given an armature or loses it, which a child
    // armature's bones are whenever it is shown or stops being shown; the bone itself has the
    // armatures it carries follow.
    void followArmature();
    // An index at or past the end of the list shows nothing, as -1 does.
    void changeDisplayWithIndex(int index, bool force);
    // The bone is going: a manager someone still holds shows nothing and lets go of its list, as
    // the bone's displays would have gone with it, so that nothing it does later reaches the bone.
    void forgetBone();
    KLNode* getDisplayRenderNode() { return displayRenderNode; }
    int getDisplayRenderNodeType() { return displayRenderNodeType; }
    int getCurrentDisplayIndex() { return displayIndex; }
    KLArray* getDecorativeDisplayList() { return decoDisplayList; }
    KLRect getBoundingBox();

private:
    // A caller may still hold a display of the list: it forgets the bone and the armature.
    void releaseDisplayList();

    KLArray* decoDisplayList = nullptr;
    KLNode* displayRenderNode = nullptr;
    int displayRenderNodeType = DISPLAY_NONE;
    KLDecorativeDisplay* currentDecoDisplay = nullptr;
    int displayIndex = -1;
    bool forceChangeDisplay = false;
    bool visible = true;
    KLBone* bone = nullptr;

    KLDisplayManager(const KLDisplayManager&) = delete;
    KLDisplayManager& operator=(const KLDisplayManager&) = delete;
};

} // namespace extension
} // namespace kiln
