#pragma once
// One bone of an armature: holds its definition, the pose its tween writes, its place in the
// bone hierarchy and the display that shows it. Every bone is a node child of its armature; the
// bone hierarchy is kept in the node's children list without making the bone the scene-graph
// parent. The bone draws nothing: the armature draws the bones' displays.

#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "kiln/base/KLAffineTransform.h"
#include "kiln/nodes/KLNodeRGBA.h"

#include <string>
#include <vector>

namespace kiln
{
namespace extension
{

class KLArmature;
class KLDisplayManager;
class KLTween;

class KLBone : public KLNodeRGBA
{
public:
    static KLBone* create();
    static KLBone* create(const char* name);

    KLBone() = default;
    ~KLBone() override;

    bool init() override;
    virtual bool init(const char* name);

    // Recomputes the world pose when dirty, updates the display and then the child bones.
    void update(float delta) override;
    void setZOrder(int z) override;
    KLAffineTransform nodeToWorldTransform() override;
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void setColor(const klColor3B& color) override;
    void updateDisplayedColor(const klColor3B& parentColor) override;

    virtual void setTransformDirty(bool dirty) { boneTransformDirty = dirty; }
    virtual bool isTransformDirty() { return boneTransformDirty; }
    virtual void setBlendFunc(const _klBlendFunc& value);
    virtual _klBlendFunc getBlendFunc() { return blendFunc; }
    virtual void setBlendDirty(bool dirty) { blendDirty = dirty; }
    virtual bool isBlendDirty() { return blendDirty; }
    virtual KLAffineTransform nodeToArmatureTransform() { return worldTransform; }
    // The collider bodies of the current display, or null.
    virtual KLArray* getColliderBodyList();
    virtual KLBoneData* getBoneData() { return boneData; }
    virtual void setBoneData(KLBoneData* data);
    virtual KLArmature* getArmature() { return armature; }
    virtual void setArmature(KLArmature* value);
    virtual KLArmature* getChildArmature() { return childArmature; }
    // Retains the armature shown on this bone. An armature that this bone's armature is, or
    // that carries it, is refused (with a line in the log): it would carry itself.
    virtual void setChildArmature(KLArmature* value);
    virtual KLDisplayManager* getDisplayManager() { return displayManager; }
    virtual void setDisplayManager(KLDisplayManager* value) { displayManager = value; }
    virtual bool isIgnoreMovementBoneData() { return ignoreMovementBoneData; }
    virtual void setIgnoreMovementBoneData(bool value) { ignoreMovementBoneData = value; }
    virtual void applyParentTransform(KLBone* parent);
    virtual KLFrameData* getTweenData() { return tweenData; }
    virtual std::string getName() { return name; }
    virtual void setName(const std::string& value) { name = value; }
    virtual KLBaseData* getWorldInfo() { return worldInfo; }

    void addChildBone(KLBone* child);
    void removeChildBone(KLBone* bone, bool recursion);
    void removeFromParentBone(bool recursion);
    void setParentBone(KLBone* parent) { parentBone = parent; }
    KLBone* getParentBone() { return parentBone; }
    void updateColor();
    void updateZOrder();
    void changeDisplayWithIndex(int index, bool force);
    KLNode* getDisplayRenderNode();
    int getDisplayRenderNodeType();
    KLTween* getTween() { return tween; }
    // The armatures that name this bone as their carrier, whether or not its display list holds
    // them (one may be set on it by hand): each forgets the bone when the bone goes. Kept by the
    // armatures themselves.
    void addCarriedArmature(KLArmature* carried);
    void removeCarriedArmature(KLArmature* carried);
    const std::vector<KLArmature*>& getCarriedArmatures() const { return carriedArmatures; }
    // The bone has been given an armature or lost it: its displays, and the armatures it carries
    // with theirs, follow it out of the atlases and the parent they had through the old one.
    void followArmature();
    // Calls `visit` with each bone in `bones` (an armature's top bones or a bone's children) that is still there
    // when its turn comes, once, as klArrayForEachOnce does. The mark is the bones' own: a push of colour or
    // opacity that a callback runs over the same bones meanwhile leaves it alone.
    template <class Visit> static void forEachBoneOnce(KLArray* bones, Visit visit)
    {
        klArrayForEachOnce(
            bones, [](KLObject* bone) -> unsigned int& { return static_cast<KLBone*>(bone)->updatePass; }, visit);
    }

private:
    // The world pose from the tweened pose (plus the bind pose for data of version 0.3 or later),
    // the node's own properties and the parent's transform.
    void updateWorldTransform();

    KLBoneData* boneData = nullptr;
    KLArmature* armature = nullptr;
    KLArmature* childArmature = nullptr;
    // Weak: an armature leaves this list when it stops naming the bone, or goes.
    std::vector<KLArmature*> carriedArmatures;
    KLDisplayManager* displayManager = nullptr;
    bool ignoreMovementBoneData = false;
    KLTween* tween = nullptr;
    KLFrameData* tweenData = nullptr;
    std::string name;
    KLBone* parentBone = nullptr;
    bool boneTransformDirty = true;
    KLAffineTransform worldTransform = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    KLBaseData* worldInfo = nullptr;
    KLBone* armatureParentBone = nullptr;
    float dataVersion = 0.0f;
    _klBlendFunc blendFunc = {1, 771};
    bool blendDirty = false;
    // The pass of the last walk over bones that updated this one.
    unsigned int updatePass = 0;

    KLBone(const KLBone&) = delete;
    KLBone& operator=(const KLBone&) = delete;
};

} // namespace extension
} // namespace kiln
