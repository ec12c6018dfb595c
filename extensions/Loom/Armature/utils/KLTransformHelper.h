#pragma once
// Conversions between a pose (position, skew in radians, scale) and a 2D affine matrix, and the
// pose arithmetic of bones and tweens. skewY is the direction of the local x axis, skewX the
// direction of the local y axis measured from the vertical. Main thread only.

#include "extensions/Loom/Armature/datas/KLDatas.h"
#include "kiln/base/KLAffineTransform.h"
#include "kiln/base/KLGeometry.h"

namespace kiln
{
class KLSprite;

namespace extension
{

class KLTransformHelper
{
public:
    static void nodeToMatrix(const KLBaseData& node, KLAffineTransform& matrix);
    // Writes position, skews and scales only.
    static void matrixToNode(const KLAffineTransform& matrix, KLBaseData& node);
    // The pose expressed in the parent pose's space. A parent whose matrix cannot be inverted
    // leaves the pose as it is.
    static void transformFromParent(KLBaseData& node, const KLBaseData& parentNode);
    static void nodeConcat(KLBaseData& target, const KLBaseData& source);
    static void nodeSub(KLBaseData& target, const KLBaseData& source);
};

// True when the world point lies inside the sprite's content rectangle, edges included; the
// point in the sprite's space is written to outPoint.
bool isSpriteContainPoint(KLSprite* sprite, KLPoint point, KLPoint& outPoint);

} // namespace extension
} // namespace kiln
