#pragma once
// The scene-graph node of a skeletal figure: builds its bones from the armature data of the data
// manager, owns its movement player, updates player and bone tree every frame and draws all its
// bones' displays itself, batching the quads of consecutive skins that share an atlas and the
// default blend. A bone's display may be another armature, which joins its parent's batch.

#include "extensions/Loom/Armature/KLBone.h"
#include "extensions/Loom/Armature/animation/KLArmatureAnimation.h"
#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/nodes/KLNodeRGBA.h"
#include "kiln/nodes/KLProtocols.h"

#include <string>

namespace kiln
{
class KLTexture2D;
class KLTextureAtlas;

namespace extension
{

class KLSkin;

class KLArmature : public KLNodeRGBA, public KLBlendProtocol
{
public:
    static KLArmature* create();
    // An empty or null name makes an empty armature called "new_armature".
    static KLArmature* create(const char* name);
    static KLArmature* create(const char* name, KLBone* parentBone);

    KLArmature() = default;
    ~KLArmature() override;

    bool init() override;
    virtual bool init(const char* name);
    virtual bool init(const char* name, KLBone* parentBone);
    virtual void addBone(KLBone* bone, const char* parentName);
    virtual KLBone* getBone(const char* name) const;
    // The bone leaves its parent bone for the named one; without a name, or with one the armature
    // lacks, it becomes a top bone.
    virtual void changeBoneParent(KLBone* bone, const char* parentName);
    // Without recursion the bone's child bones stay in the armature as top bones; with it they
    // leave the armature with it, hidden, as fully as it does.
    virtual void removeBone(KLBone* bone, bool recursion);
    virtual void updateOffsetPoint();
    void setBlendFunc(_klBlendFunc value) override { blendFunc = value; }
    _klBlendFunc getBlendFunc() const override { return blendFunc; }
    virtual void setAnimation(KLArmatureAnimation* value) { animation = value; }
    virtual KLArmatureAnimation* getAnimation() { return animation; }
    // All atlases of a tree of armatures live in its root, one per texture.
    virtual KLTextureAtlas* getTextureAtlasWithTexture(KLTexture2D* texture);
    virtual void drawContour();
    virtual KLArmatureData* getArmatureData() { return armatureData; }
    virtual void setArmatureData(KLArmatureData* data);
    virtual KLNode* getBatchNode() { return batchNode; }
    virtual void setBatchNode(KLNode* node) { batchNode = node; }
    virtual std::string getName() { return name; }
    virtual void setName(const std::string& value) { name = value; }
    virtual KLTextureAtlas* getTextureAtlas() { return textureAtlas; }
    virtual void setTextureAtlas(KLTextureAtlas* atlas) { textureAtlas = atlas; }
    virtual KLBone* getParentBone() { return parentBone; }
    // Sets this armature on the bone, or on nothing. A bone of this armature, or of one it
    // carries, is refused (with a line in the log): the armature would carry itself.
    virtual void setParentBone(KLBone* bone);
    // True when the armature is this one or sits, at any depth, on a bone of this one, set there
    // or shown there as the bone's child armature.
    bool carries(KLArmature* armature);
    // True, with one line in the log, when the bone belongs to this armature or to one it
    // carries: setting this armature on it (`how`: "set on", "shown on") would close a loop.
    bool refusesBone(KLBone* bone, const char* how);
    // The carrier bone has joined, left or lost an armature. The atlases this armature's skins
    // borrowed from that armature's tree, and the one it last drew on, may go with that armature:
    // they are forgotten, and the armature that draws it next gives it new ones.
    void followCarrier();
    virtual float getVersion() { return version; }
    virtual void setVersion(float value) { version = value; }
    virtual bool getArmatureTransformDirty() { return armatureTransformDirty; }

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void draw() override;
    void visit() override;
    KLRect boundingBox() override;
    KLAffineTransform nodeToParentTransform() override;

    KLBone* createBone(const char* boneName);
    KLDictionary* getBoneDic() { return boneDic; }
    KLArray* getTopBoneList() { return topBoneList; }
    const KLPoint& getOffsetPoint() const { return offsetPoint; }

private:
    // Parents first; a chain longer than the bone count can only be a cycle in the data.
    KLBone* createBone(const char* boneName, unsigned int depth);
    void poseOnFirstMovement(KLBone* bone);
    // Every bone forgets this armature, as it would on leaving it: a bone someone still holds
    // must not reach an armature it outlives.
    void letBonesGo();
    // The player may outlive this armature in someone else's hands as well.
    void forgetPlayer();
    // Names the carrier bone, which then tells this armature when it goes.
    void nameCarrier(KLBone* bone);
    // Removes the bone's descendants, deepest first, each as removeBone removes a bone.
    void removeDescendants(KLBone* bone);
    // The child bones of a bone being removed must not name it as their parent, whether or not
    // the bone had a parent of its own.
    void letGoOfChildBones(KLBone* bone, bool recursion);
    void setupGLState();
    // Draws the quads collected in the current atlas and empties it.
    void flush();
    // One child in the batching pass: false when an atlas cannot grow, which ends the frame's
    // drawing.
    bool drawChild(KLNode* child);
    bool drawSkin(KLBone* bone, KLSkin* skin);

    KLArmatureData* armatureData = nullptr;
    KLNode* batchNode = nullptr;
    std::string name;
    KLTextureAtlas* textureAtlas = nullptr;
    KLBone* parentBone = nullptr;
    float version = 0.0f;
    bool armatureTransformDirty = true;
    KLDictionary* boneDic = nullptr;
    KLArray* topBoneList = nullptr;
    _klBlendFunc blendFunc = {1, 771};
    KLPoint offsetPoint;
    KLArmatureAnimation* animation = nullptr;
    KLDictionary* textureAtlasDic = nullptr;

    KLArmature(const KLArmature&) = delete;
    KLArmature& operator=(const KLArmature&) = delete;
};

} // namespace extension
} // namespace kiln
