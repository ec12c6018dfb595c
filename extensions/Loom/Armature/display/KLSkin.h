#pragma once
// The sprite a bone shows for a sprite display. It never joins the scene graph: the bone's
// updates keep its transform in armature space and the armature's draw has it append its quad
// to the armature's atlas for its texture.

#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "kiln/sprites/KLSprite.h"

#include <string>

namespace kiln
{
namespace extension
{

class KLArmature;
class KLBone;

class KLSkin : public KLSprite
{
public:
    static KLSkin* create();
    // Null when the frame is not in the shared sprite-frame cache.
    static KLSkin* createWithSpriteFrameName(const char* spriteFrameName);

    KLSkin() = default;
    ~KLSkin() override = default;

    bool initWithSpriteFrameName(const char* spriteFrameName) override;
    bool initWithFile(const char* filename) override;
    using KLSprite::initWithFile;
    // Writes the quad through the armature-space transform and appends it to the atlas.
    void updateTransform() override;
    // Through the outermost armature, in whose space a child armature's skins are placed.
    KLAffineTransform nodeToWorldTransform() override;

    virtual const KLBaseData& getSkinData() { return skinData; }
    virtual void setSkinData(const KLBaseData& data);
    virtual KLBone* getBone() { return bone; }
    virtual void setBone(KLBone* value);
    virtual std::string getDisplayName() { return displayName; }

    void updateArmatureTransform();
    // The bone has moved into, out of or between armatures: the skin takes the bone's armature
    // anew and lets go of the old atlas. The armature that draws it next gives it one, so none is
    // made for an armature that is about to go.
    void followBone();

private:
    KLBaseData skinData;
    KLBone* bone = nullptr;
    KLArmature* armature = nullptr;
    KLAffineTransform skinTransform = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    std::string displayName;

    KLSkin(const KLSkin&) = delete;
    KLSkin& operator=(const KLSkin&) = delete;
};

} // namespace extension
} // namespace kiln
