#pragma once
// Makes the display node of a display entry by its type and keeps the current display node in
// step with its bone every frame.

#include "kiln/nodes/KLNode.h"

#include <string>

namespace kiln
{
namespace extension
{

class KLArmature;
class KLBone;
class KLDecorativeDisplay;
class KLSkin;

class KLDisplayFactory
{
public:
    static void createDisplay(KLBone* bone, KLDecorativeDisplay* decoDisplay);
    static void updateDisplay(KLBone* bone, float dt, bool dirty);

    static void createSpriteDisplay(KLBone* bone, KLDecorativeDisplay* decoDisplay);
    static void initSpriteDisplay(KLBone* bone, KLDecorativeDisplay* decoDisplay, const char* displayName,
                                  KLSkin* skin);
    static void createArmatureDisplay(KLBone* bone, KLDecorativeDisplay* decoDisplay);
    static void createParticleDisplay(KLBone* bone, KLDecorativeDisplay* decoDisplay);
    static void updateArmatureDisplay(KLBone* bone, KLArmature* armature, float dt);
    static void updateParticleDisplay(KLBone* bone, KLNode* particleSystem, float dt);
};

// The name without its extension: cut at the last ".", when there is one.
std::string klArmatureNameWithoutExtension(const std::string& name);

// The armature in whose space the bone's transform lies: its own, or for a bone of a child
// armature the outermost armature carrying it through bones whose display lists hold the armature
// they carry (one set on a bone by hand is its own outermost). Null for a bone outside any
// armature.
KLArmature* klArmatureOutermost(KLBone* bone);

} // namespace extension
} // namespace kiln
